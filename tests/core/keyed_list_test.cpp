// Ownership, order and key rules of the general container.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/keyed_list.h"

namespace {

char* text(const char* s) {
    char* block = static_cast<char*>(allocBlock(std::strlen(s) + 1));
    std::strcpy(block, s);
    return block;
}

std::vector<std::string> order(const KeyedList& list) {
    std::vector<std::string> out;
    for (KeyedListNode* n = list.head(); n; n = n->next)
        out.push_back(std::to_string(n->key) + "=" + (n->data ? static_cast<char*>(n->data) : "-"));
    return out;
}

TEST(KeyedList, AppendedTextIsACopyEndedWhereAsked) {
    KeyedList list;
    char source[] = "*.png;*.jpg";
    char* whole = list.appendText(source);
    char* part = list.appendText(source + 2, 3);
    source[2] = 'X';
    EXPECT_EQ(order(list), (std::vector<std::string>{"0=*.png;*.jpg", "1=png"}));
    EXPECT_EQ(list.find(0), whole);
    EXPECT_EQ(list.find(1), part);
    EXPECT_STREQ(list.appendText(""), "");
}

TEST(KeyedList, LookupsOnMissingOrNullDataGiveNull) {
    KeyedList list;
    EXPECT_EQ(list.find(0), nullptr);
    list.put(7, nullptr);
    EXPECT_EQ(list.find(7), nullptr);
    EXPECT_EQ(list.lookup(8), nullptr);
    EXPECT_EQ(list.findInt(7), 0);
    EXPECT_EQ(list.findInt(99), 0);
}

TEST(KeyedList, FindIntReadsLeadingDigitsLikeAtoi) {
    KeyedList list;
    list.put(1, text("12abc"));
    list.put(2, text("  -40"));
    EXPECT_EQ(list.findInt(1), 12);
    EXPECT_EQ(list.findInt(2), -40);
}

TEST(KeyedList, RemoveTakesOnlyTheFirstOfDuplicateKeys) {
    KeyedList list;
    list.append(text("first"));
    list.append(text("second"));
    // The list never makes keys unique; give both nodes key 5.
    list.head()->key = 5;
    list.tail()->key = 5;
    list.remove(5);
    EXPECT_STREQ(static_cast<char*>(list.find(5)), "second");
    EXPECT_EQ(list.count(), 1);
}

TEST(KeyedList, PutReplacesAndMovesToTheTail) {
    KeyedList list;
    list.put(1, text("one"));
    list.put(2, text("two"));
    list.put(1, text("uno"));
    EXPECT_EQ(order(list), (std::vector<std::string>{"2=two", "1=uno"}));
    EXPECT_EQ(list.count(), 2);
}

TEST(KeyedList, AppendAfterARemovalReusesTheCountAsKey) {
    KeyedList list;
    list.append(text("a"));
    list.append(text("b"));
    list.append(text("c"));
    list.remove(0);
    list.append(text("d"));  // key 2 again: replaces "c"
    EXPECT_EQ(order(list), (std::vector<std::string>{"1=b", "2=d"}));
    EXPECT_EQ(list.count(), 2);

    KeyedList renumbered;
    renumbered.append(text("a"));
    renumbered.append(text("b"));
    renumbered.append(text("c"));
    renumbered.remove(0);
    renumbered.renumber(0);
    renumbered.append(text("d"));
    EXPECT_EQ(order(renumbered), (std::vector<std::string>{"0=b", "1=c", "2=d"}));
}

TEST(KeyedList, SetDataSwapsWithoutFreeing) {
    KeyedList list;
    list.append(text("x"));
    list.append(text("y"));
    EXPECT_EQ(list.setData(9, nullptr), 1);
    void* a = list.find(0);
    void* b = list.find(1);
    EXPECT_EQ(list.setData(0, b), 0);
    EXPECT_EQ(list.setData(1, a), 0);
    EXPECT_EQ(order(list), (std::vector<std::string>{"0=y", "1=x"}));
}

TEST(KeyedList, FindNodeStartsAtTheGivenNodeInclusive) {
    KeyedList list;
    list.append(text("a"));
    list.append(text("b"));
    KeyedListNode* second = list.findNode(1);
    EXPECT_EQ(list.findNode(1, second), second);
    EXPECT_EQ(list.findNode(0, second), nullptr);
}

TEST(KeyedList, ClearEmptiesAndKeepsInvariants) {
    KeyedList list;
    list.clear();
    EXPECT_EQ(list.count(), 0);
    list.append(text("a"));
    list.append(nullptr);
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.head(), nullptr);
    EXPECT_EQ(list.tail(), nullptr);
    list.append(text("again"));
    EXPECT_EQ(list.head(), list.tail());
}

}  // namespace
