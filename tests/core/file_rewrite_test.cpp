// Whole-file rewriters: content rules, and a failed rewrite that leaves the old
// file whole with no temporary file behind.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "core/file_replacement.h"
#include "core/file_system.h"
#include "core/keyed_list.h"
#include "tests/support/file_times.h"
#include "tests/support/fixtures.h"

namespace {

using lmtest::LONG_AGO;
using lmtest::asNumber;
using lmtest::setWriteTime;
using lmtest::writeTime;

std::string folderFor(const char* name) {
    std::string folder = lmtest::scratchPath(name);
    deleteFolder(folder.c_str(), 1);
    makeFolderPath(folder.c_str());
    return folder + "\\";
}

void writeText(const std::string& path, const std::string& bytes) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    DWORD put = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(h);
}

std::string readText(const std::string& path) {
    std::vector<unsigned char> bytes;
    if (readWholeFile(path.c_str(), bytes) != 0) return "<missing>";
    return std::string(bytes.begin(), bytes.end());
}

int filesIn(const std::string& folder) {
    KeyedList list;
    listFolder(folder.c_str(), nullptr, nullptr, &list, LIST_FILES);
    return list.count();
}

TEST(FileRewrite, PrependAndAppendJoinWholeFiles) {
    std::string dir = folderFor("rw_join");
    writeText(dir + "target.txt", "body\r\n");
    writeText(dir + "head.txt", "head\r\n");
    writeText(dir + "tail.txt", "tail\r\n");
    SetFileAttributesA((dir + "target.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(prependFile((dir + "target.txt").c_str(), (dir + "head.txt").c_str()), 0);
    EXPECT_EQ(readText(dir + "target.txt"), "head\r\nbody\r\n");
    EXPECT_EQ(appendFileContents((dir + "target.txt").c_str(), (dir + "tail.txt").c_str(), 0), 0);
    EXPECT_EQ(readText(dir + "target.txt"), "head\r\nbody\r\ntail\r\n");
    EXPECT_EQ(appendFileContents((dir + "head.txt").c_str(), (dir + "tail.txt").c_str(), 1), 0);
    EXPECT_EQ(readText(dir + "tail.txt"), "tail\r\nhead\r\n");
    EXPECT_EQ(readText(dir + "head.txt"), "head\r\n");
    // Appending to a file that does not exist yet makes it.
    EXPECT_EQ(appendFileContents((dir + "all.txt").c_str(), (dir + "head.txt").c_str(), 0), 0);
    EXPECT_EQ(readText(dir + "all.txt"), "head\r\n");
    // A missing source changes nothing.
    EXPECT_EQ(prependFile((dir + "target.txt").c_str(), (dir + "none.txt").c_str()), 1);
    EXPECT_EQ(appendFileContents((dir + "target.txt").c_str(), (dir + "none.txt").c_str(), 0), 1);
    EXPECT_EQ(readText(dir + "target.txt"), "head\r\nbody\r\ntail\r\n");
    EXPECT_EQ(filesIn(dir), 4);  // no temporary files left
}

TEST(FileRewrite, LineEndsBecomeCrLf) {
    std::string dir = folderFor("rw_lines");
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"a\rb", "a\r\nb"},
        {"a\nb\n", "a\r\nb\r\n"},
        {"\r\r\n\n", "\r\n\r\n\r\n"},
        {"ソ\n表\r", "ソ\r\n表\r\n"},
        {"end\r", "end\r\n"},
        // No trail byte is a CR or LF: after a lead byte they are line ends.
        {"\x81\rb", "\x81\r\nb"},
        {"\x81\nb", "\x81\r\nb"},
        {"\x81\r\nb\n", "\x81\r\nb\r\n"},
    };
    for (const Case& c : cases) {
        writeText(dir + "t.txt", c.in);
        EXPECT_EQ(normalizeLineEnds((dir + "t.txt").c_str()), 0);
        EXPECT_EQ(readText(dir + "t.txt"), c.out) << c.in;
    }
    // A file that already has CR LF only is left alone, not rewritten.
    writeText(dir + "ok.txt", "one\r\ntwo\r\n");
    setWriteTime(dir + "ok.txt", LONG_AGO);
    const unsigned long long longAgo = asNumber(LONG_AGO);
    ASSERT_EQ(writeTime(dir + "ok.txt"), longAgo);
    EXPECT_EQ(normalizeLineEnds((dir + "ok.txt").c_str()), 0);
    EXPECT_EQ(writeTime(dir + "ok.txt"), longAgo);
    // The same check sees a rewrite.
    writeText(dir + "lf.txt", "one\ntwo\n");
    setWriteTime(dir + "lf.txt", LONG_AGO);
    EXPECT_EQ(normalizeLineEnds((dir + "lf.txt").c_str()), 0);
    EXPECT_NE(writeTime(dir + "lf.txt"), longAgo);
    EXPECT_EQ(normalizeLineEnds((dir + "missing.txt").c_str()), 1);
    EXPECT_EQ(filesIn(dir), 3);
}

TEST(FileRewrite, ReplaceCountsUnescapedMatches) {
    std::string dir = folderFor("rw_replace");
    struct Case {
        const char* text;
        const char* find;
        const char* with;
        int rc;
        int count;
        const char* result;
    };
    const Case cases[] = {
        {"abcabc", "bc", "X", 0, 2, "aXaX"},           // a match ending at the last byte
        {"a-b-c", "-", "\\n", 0, 2, "a\r\nb\r\nc"},      // escapes in the replacement
        {"x\ty", "\\t", "\\\\", 0, 1, "x\\y"},           // and in the find text
        {"AAA", "AA", "B", 0, 1, "BA"},                  // matches do not overlap
        {"none", "zz", "y", 0, 0, "none"},
        {"text", "t", "", 1, 0, "text"},                 // empty replacement refused
        {"text", "", "y", 1, 0, "text"},
        {"\x83\x40\x83", "\x83", "Z", 0, 0, "\x83\x40\x83"},  // a single byte never at a lead byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        writeText(dir + "r.txt", c.text);
        int count = -1;
        EXPECT_EQ(replaceInFile((dir + "r.txt").c_str(), c.find, c.with, &count), c.rc);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(readText(dir + "r.txt"), c.result);
    }
    int count = -1;
    int fault = 0;
    EXPECT_EQ(replaceInFile((dir + "missing.txt").c_str(), "a", "b", &count, &fault), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(fault, REWRITE_NOT_READ);
}

// Replace compares only where a character of the file begins and ends: the
// trail byte of a double-byte character (0x40-0x7E are ASCII letters and
// signs, 0x5C the backslash) never starts or ends a match.
TEST(FileRewrite, ReplaceMatchesWholeCharactersOnly) {
    std::string dir = folderFor("rw_replace_sjis");
    struct Case {
        const char* what;
        std::string text;
        const char* find;
        const char* with;
        int count;
        std::string result;
    };
    const Case cases[] = {
        {"a letter after the Ｂ whose trail byte is a", "\x82\x61" "a\r\n", "a", "b", 1, "\x82\x61" "b\r\n"},
        {"a capital after the ア whose trail byte is A", "\x83\x41" "A", "A", "B", 1, "\x83\x41" "B"},
        {"a backslash after the ソ whose trail byte is one", "\x83\x5C\\", "\\\\", "/", 1, "\x83\x5C/"},
        {"two letters, the first a trail byte", "\x82\x61" "a", "aa", "X", 0, "\x82\x61" "a"},
        {"a text across two characters", "\x83\x40\x83\x41", "\x40\x83", "Z", 0, "\x83\x40\x83\x41"},
        {"a text that would take a lead byte alone", "a\x83\x41", "a\\x83", "Z", 0, "a\x83\x41"},
        {"double-byte characters themselves", "\x83\x41\x83\x41", "\x83\x41", "A", 2, "AA"},
        {"a find text ending in the last character", "x\x83\x5C", "x\x83\x5C", "y", 1, "y"},
        // A CR is no trail byte: the line end after a lead byte is found.
        {"a line end after a lead byte", "\x81\r\nb", "\\n", "|", 1, "\x81|b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeText(dir + "r.txt", c.text);
        int count = -1;
        EXPECT_EQ(replaceInFile((dir + "r.txt").c_str(), c.find, c.with, &count), 0);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(readText(dir + "r.txt"), c.result);
    }
}

TEST(FileRewrite, FailedReplacementKeepsTheOldFile) {
    std::string dir = folderFor("rw_fail");
    std::string path = dir + "busy.txt";
    writeText(path, "old\nlines\n");
    // Another program holds the file open without letting it be replaced.
    HANDLE busy = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(busy, INVALID_HANDLE_VALUE);
    int fault = 0;
    EXPECT_EQ(normalizeLineEnds(path.c_str(), &fault), 1);
    EXPECT_EQ(fault, REWRITE_NOT_WRITTEN);
    int count = -1;
    fault = 0;
    EXPECT_EQ(replaceInFile(path.c_str(), "old", "new", &count, &fault), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(fault, REWRITE_NOT_WRITTEN);
    CloseHandle(busy);
    EXPECT_EQ(readText(path), "old\nlines\n");
    EXPECT_EQ(filesIn(dir), 1);
}

}  // namespace
