// Ownership, order and key rules of the general container.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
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
    // No operation of the list makes two keys equal; the test writes them.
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

// The key rules written out plainly over a vector of (key, text): every
// lookup from the front, append's key the count, put and append removing the
// first node of their key first.
class PlainList {
public:
    void put(int key, const std::string& text) {
        remove(key);
        nodes_.push_back({key, text});
    }
    void append(const std::string& text) { put(static_cast<int>(nodes_.size()), text); }
    void remove(int key) {
        for (size_t i = 0; i < nodes_.size(); ++i)
            if (nodes_[i].first == key) {
                nodes_.erase(nodes_.begin() + static_cast<long>(i));
                return;
            }
    }
    void renumber(int first) {
        for (auto& node : nodes_) node.first = first++;
    }
    void clear() { nodes_.clear(); }
    std::vector<std::string> order() const {
        std::vector<std::string> out;
        for (const auto& node : nodes_) out.push_back(std::to_string(node.first) + "=" + node.second);
        return out;
    }

private:
    std::vector<std::pair<int, std::string>> nodes_;
};

// Each step: "a" appends, "pK" puts key K, "rK" removes key K, "nK" renumbers
// from K, "c" clears; the texts are numbered by step.
TEST(KeyedList, MixedOperationsFollowTheKeyRules) {
    const char* const cases[] = {
        "a a a a a",
        "a a a r2 a",            // the last removed: the next append takes its key
        "a a a r0 a a",          // removed from the front: appends replace the node of their key
        "a a a r1 a r2 a",
        "a a a n1 a",            // keys 1, 2, 3: the append of key 3 replaces the last
        "a a n5 a a",
        "a a n5 n0 a",
        "p1 a a",                // a put of key 1 first: the append of key 1 replaces it
        "p0 p1 p2 a",
        "a a p0 a",              // the put moves key 0 to the tail; the count's key is free
        "a a a p1 a a",
        "p3 p2 p1 a a a a",
        "a a a c a a",
        "a a r0 r1 a a",         // emptied by removals
        "a a r5 a",              // a missing key removes nothing
    };
    for (const char* steps : cases) {
        SCOPED_TRACE(steps);
        KeyedList list;
        PlainList plain;
        int step = 0;
        for (const char* p = steps; *p; ++p) {
            if (*p == ' ') continue;
            const char op = *p;
            const int number = op == 'a' || op == 'c' ? 0 : std::atoi(p + 1);
            while (p[1] && p[1] != ' ') ++p;
            const std::string label = "s" + std::to_string(step++);
            switch (op) {
            case 'a': list.append(text(label.c_str())); plain.append(label); break;
            case 'p': list.put(number, text(label.c_str())); plain.put(number, label); break;
            case 'r': list.remove(number); plain.remove(number); break;
            case 'n': list.renumber(number); plain.renumber(number); break;
            default: list.clear(); plain.clear(); break;
            }
            ASSERT_EQ(order(list), plain.order()) << "after step " << step;
            ASSERT_EQ(list.count(), static_cast<int>(plain.order().size()));
        }
    }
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
