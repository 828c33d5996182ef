// What the command-line items ask for at start: the tool switches only with
// their exact item count, "/f", and "/a<n>" for an archive entry.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "core/keyed_list.h"
#include "viewer/startup_options.h"

namespace {

// Each item is appended as its own writable copy from allocBlock, not as a pointer to the string
// literal.
void fill(KeyedList& list, std::initializer_list<const char*> items) {
    for (const char* item : items) {
        // One byte more than strlen, for the null that strcpy also writes: "/f" takes 3 bytes.
        char* copy = static_cast<char*>(allocBlock(std::strlen(item) + 1));
        std::strcpy(copy, item);
        list.append(copy);
    }
}

// One table row: the items and the options they must give. The items member only refers to the
// array behind its braces, which lives as long as the table, so a Case copied out must not outlive
// it.
struct Case {
    const char* what;
    std::initializer_list<const char*> items;
    int toolMode;
    int fullScreen;
    // -1 stands for no entry asked for, since 0 is a real result, as "/ax" shows.
    int archiveIndex;
    int loadMode;
};

// The count covers the whole list, switch included: "/nux" needs 3 items, "/hbx" 4 and "/b2t" 2.
// In the last row "/f" comes before "/b2t", so full screen is already set when the tool mode is
// found.
TEST(StartupOptions, ToolSwitchesNeedTheirExactItemCount) {
    const Case cases[] = {
        {"no item", {}, TOOL_MODE_NONE, 0, -1, -1},
        {"a picture", {"a.png"}, TOOL_MODE_NONE, 0, -1, -1},
        {"/nux among 3", {"a.txt", "/nux", "17"}, TOOL_MODE_SCRIPT_COMPILE, 0, -1, -1},
        {"/nux first among 3", {"/nux", "x", "1"}, TOOL_MODE_SCRIPT_COMPILE, 0, -1, -1},
        {"/nux among 2", {"a.txt", "/nux"}, TOOL_MODE_NONE, 0, -1, -1},
        {"/nux among 4", {"a.txt", "/nux", "1", "2"}, TOOL_MODE_NONE, 0, -1, -1},
        {"/hbx among 4", {"a.lst", "/hbx", "449", "FID_"}, TOOL_MODE_PACK, 0, -1, -1},
        {"/hbx among 3", {"a.lst", "/hbx", "449"}, TOOL_MODE_NONE, 0, -1, -1},
        {"/b2t among 2", {"a.bin", "/b2t"}, TOOL_MODE_BINARY_TO_TEXT, 0, -1, -1},
        {"/b2t among 3", {"a.bin", "/b2t", "x"}, TOOL_MODE_NONE, 0, -1, -1},
        {"switches are case-sensitive", {"a.bin", "/B2T"}, TOOL_MODE_NONE, 0, -1, -1},
        {"a tool switch ends the walk", {"/f", "/b2t"}, TOOL_MODE_BINARY_TO_TEXT, 1, -1, -1},
    };
    for (const Case& c : cases) {
        // A new list for each row, as items left from the row before would change the count.
        KeyedList items;
        fill(items, c.items);
        StartupOptions options = readStartupOptions(items);
        EXPECT_EQ(options.toolMode, c.toolMode) << c.what;
        EXPECT_EQ(options.fullScreen, c.fullScreen) << c.what;
        EXPECT_EQ(options.archiveIndex, c.archiveIndex) << c.what;
        EXPECT_EQ(options.loadMode, c.loadMode) << c.what;
    }
}

// "/a" with nothing after it leaves both fields at -1, while "/ax" is long enough to count and its
// missing digits read as 0.
TEST(StartupOptions, FullScreenAndArchiveEntrySwitches) {
    const Case cases[] = {
        {"picture then /f", {"a.png", "/f"}, TOOL_MODE_NONE, 1, -1, -1},
        {"/f alone", {"/f"}, TOOL_MODE_NONE, 1, -1, -1},
        {"other short items do nothing", {"a.png", "/x", "ab"}, TOOL_MODE_NONE, 0, -1, -1},
        {"/F is not /f", {"a.png", "/F"}, TOOL_MODE_NONE, 0, -1, -1},
        {"/a3", {"a.lzh", "/a3"}, TOOL_MODE_NONE, 0, 3, 0},
        {"/a alone is too short", {"a.lzh", "/a"}, TOOL_MODE_NONE, 0, -1, -1},
        {"/ax reads as entry 0", {"a.lzh", "/ax"}, TOOL_MODE_NONE, 0, 0, 0},
        {"a later /a replaces an earlier one", {"a.lzh", "/a3", "/a12"}, TOOL_MODE_NONE, 0, 12, 0},
        {"/a with /f", {"a.lzh", "/a7", "/f"}, TOOL_MODE_NONE, 1, 7, 0},
        {"the first item counts too", {"/a5"}, TOOL_MODE_NONE, 0, 5, 0},
    };
    for (const Case& c : cases) {
        KeyedList items;
        fill(items, c.items);
        StartupOptions options = readStartupOptions(items);
        EXPECT_EQ(options.toolMode, c.toolMode) << c.what;
        EXPECT_EQ(options.fullScreen, c.fullScreen) << c.what;
        EXPECT_EQ(options.archiveIndex, c.archiveIndex) << c.what;
        EXPECT_EQ(options.loadMode, c.loadMode) << c.what;
    }
}

TEST(StartupOptions, ItemsAreReadByPosition) {
    KeyedList items;
    fill(items, {"list.lst", "/hbx", "449", "FID_"});
    // Compares text, not pointers, because fill stored copies.
    EXPECT_STREQ(startupItem(items, 0), "list.lst");
    EXPECT_STREQ(startupItem(items, 3), "FID_");
    // With four items the last position is 3, so 4 is the first past the end.
    EXPECT_EQ(startupItem(items, 4), nullptr);
    EXPECT_EQ(startupItem(items, -1), nullptr);
}

}  // namespace
