// Path and text functions on Shift_JIS text. "ソ" is 0x83 0x5C: its trail byte
// is a backslash, which must never be taken for a separator.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <windows.h>

#include "core/keyed_list.h"
#include "core/sjis_string.h"

namespace {

// Runs the path and text functions over strings where a byte-wise reading gives a different answer
// from a character-wise one, and checks both the text written and the return code. The first test
// pins what the rest stand on: literals are stored as Shift_JIS bytes and the process runs on code
// page 932. Larger groups are tables walked by a loop, with the path traced so a failure names its
// row. Output buffers are reused from call to call, so each check must directly follow the call it
// judges.
TEST(SjisString, LiteralsReachTheProgramAsShiftJis) {
    EXPECT_EQ(std::string("ソ"), std::string("\x83\x5C"));
    EXPECT_EQ(GetACP(), 932u);
}

// An empty folder or stem also stands for a return code of 1; the loop derives the expected code
// from the text.
struct PathCase {
    const char* path;
    const char* folder;       // folderOf
    const char* name;         // fileNameOf without parent
    const char* nameParent;   // fileNameOf with parent
    const char* stem;         // stripExtension, name only
    const char* extension;    // extensionOf, lower case
};

// These functions know only the backslash and the last dot of the whole path. In "C:\a.b\noext"
// that dot sits in the folder, so the extension comes out as ".b\noext" and the stem is empty.
// "only.txt" has no backslash, so folder and name are both empty, yet the stem is still found.
const PathCase PATH_CASES[] = {
    {"C:\\ソ\\絵.BMP", "C:\\ソ\\", "絵.BMP", "ソ\\絵.BMP", "絵", ".bmp"},
    {"C:\\a\\ソ", "C:\\a\\", "ソ", "a\\ソ", "", ""},
    {"C:\\a.b\\noext", "C:\\a.b\\", "noext", "a.b\\noext", "", ".b\\noext"},
    {"only.txt", "", "", "", "only", ".txt"},
    {"C:\\x\\file", "C:\\x\\", "file", "x\\file", "", ""},
};

TEST(SjisString, PathPiecesStepOverDoubleByteCharacters) {
    for (const PathCase& c : PATH_CASES) {
        char out[PATH_SIZE];
        SCOPED_TRACE(c.path);
        EXPECT_EQ(folderOf(out, c.path), c.folder[0] ? 0 : 1);
        EXPECT_STREQ(out, c.folder);
        fileNameOf(out, c.path, 0);
        EXPECT_STREQ(out, c.name);
        fileNameOf(out, c.path, 1);
        EXPECT_STREQ(out, c.nameParent);
        EXPECT_EQ(stripExtension(out, c.path, 1), c.stem[0] ? 0 : 1);
        EXPECT_STREQ(out, c.stem);
        // The return value is the extension's length in bytes, dot included: 4 for ".bmp", 0 when
        // there is none.
        EXPECT_EQ(extensionOf(out, c.path, 1), static_cast<int>(std::string(c.extension).size()));
        EXPECT_STREQ(out, c.extension);
    }
}

TEST(SjisString, TrailingBackslashIsAddedAfterATrailByte) {
    // The path already ends in byte 0x5C, but as the second half of ソ. A test of the last byte
    // alone would add nothing here.
    char path[PATH_SIZE] = "C:\\ソ";
    EXPECT_EQ(addTrailingBackslash(path), 0);
    EXPECT_STREQ(path, "C:\\ソ\\");
    // A second call must change nothing and still report success, so callers may apply it
    // repeatedly.
    EXPECT_EQ(addTrailingBackslash(path), 0);
    EXPECT_STREQ(path, "C:\\ソ\\");
    char empty[PATH_SIZE] = "";
    EXPECT_EQ(addTrailingBackslash(empty), 1);
    EXPECT_STREQ(empty, "");
    char full[PATH_SIZE];
    // 259 characters and the terminator take 260 bytes. A refused call returns 1 and leaves the
    // path as it was.
    std::string long259(259, 'a');
    std::strcpy(full, long259.c_str());
    EXPECT_EQ(addTrailingBackslash(full), 1);  // would not fit
    EXPECT_EQ(std::string(full), long259);
}

TEST(SjisString, ChangeExtensionCutsAtTheLastDot) {
    // The cut falls at the last dot anywhere in the path, so the dot in folder "a.b" takes
    // "\noext" away with it. changeNameExtension, tested below, keeps to the file name instead.
    char a[PATH_SIZE] = "C:\\a.b\\noext";
    EXPECT_EQ(changeExtension(a, ".png"), 0);
    EXPECT_STREQ(a, "C:\\a.png");
    // With no dot to cut at, the extension is appended.
    char b[PATH_SIZE] = "C:\\x\\file";
    changeExtension(b, ".png");
    EXPECT_STREQ(b, "C:\\x\\file.png");
    char c[PATH_SIZE] = "C:\\ソ\\絵.bmp";
    changeExtension(c, ".jpg");
    EXPECT_STREQ(c, "C:\\ソ\\絵.jpg");
    char d[PATH_SIZE];
    // Nothing can be cut here, so 257 + 4 gives 261 characters, over the 259 that fit; the path
    // must stay whole rather than be shortened.
    std::string long257(257, 'a');
    std::strcpy(d, long257.c_str());
    EXPECT_EQ(changeExtension(d, ".png"), 1);
    EXPECT_EQ(std::string(d), long257);
}

// Names made from a path look at the file's own name: a '.' in a folder is
// no extension, and '/' ends a folder as '\' does.
TEST(SjisString, NameFormsLookAtTheFileNameAlone) {
    struct Case {
        const char* path;
        const char* folder;     // fileFolderOf
        const char* extension;  // nameExtensionOf, lower case
        const char* changed;    // changeNameExtension to ".png"
        const char* bare;       // changeNameExtension to ""
    };
    // The rows mix both separators in one path and put dots in folders. "x.tar.gz" shows that just
    // the last extension is taken: ".gz" goes and "x.tar" stays.
    const Case cases[] = {
        {"C:\\a.b\\noext", "C:\\a.b\\", "", "C:\\a.b\\noext.png", "C:\\a.b\\noext"},
        {"C:/a.b/noext", "C:/a.b/", "", "C:/a.b/noext.png", "C:/a.b/noext"},
        {"C:\\x.y/sounds.v2\\Click.WAV", "C:\\x.y/sounds.v2\\", ".wav", "C:\\x.y/sounds.v2\\Click.png",
         "C:\\x.y/sounds.v2\\Click"},
        {"C:\\ソ\\絵.BMP", "C:\\ソ\\", ".bmp", "C:\\ソ\\絵.png", "C:\\ソ\\絵"},
        {"C:\\a.b\\ソ", "C:\\a.b\\", "", "C:\\a.b\\ソ.png", "C:\\a.b\\ソ"},
        {"x.tar.gz", "", ".gz", "x.tar.png", "x.tar"},
        {"noext", "", "", "noext.png", "noext"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        char out[PATH_SIZE];
        EXPECT_EQ(fileFolderOf(out, c.path), c.folder[0] ? 0 : 1);
        EXPECT_STREQ(out, c.folder);
        EXPECT_EQ(nameExtensionOf(out, c.path, 1), static_cast<int>(std::strlen(c.extension)));
        EXPECT_STREQ(out, c.extension);
        std::strcpy(out, c.path);
        EXPECT_EQ(changeNameExtension(out, ".png"), 0);
        EXPECT_STREQ(out, c.changed);
        // The function edits in place, so the path is copied in afresh before the second change.
        std::strcpy(out, c.path);
        // An empty extension strips the old one; a name that has none is left alone and still
        // counts as success.
        EXPECT_EQ(changeNameExtension(out, ""), 0);
        EXPECT_STREQ(out, c.bare);
    }
    char full[PATH_SIZE];
    std::string long257(257, 'a');
    std::strcpy(full, long257.c_str());
    EXPECT_EQ(changeNameExtension(full, ".png"), 1);
    EXPECT_EQ(std::string(full), long257);
}

TEST(SjisString, ParentFolderAndJoin) {
    char out[PATH_SIZE];
    EXPECT_EQ(parentFolderOf("C:\\a\\ソ", out), 0);
    EXPECT_STREQ(out, "C:\\a\\");
    // A bare drive returns 1 but still fills the output with its root, so the code alone does not
    // mean the output is unusable.
    EXPECT_EQ(parentFolderOf("C:", out), 1);
    EXPECT_STREQ(out, "C:\\");

    EXPECT_EQ(joinPath("C:\\one\\two\\", "..\\name", out), 0);
    EXPECT_STREQ(out, "C:\\one\\name");
    // Without a leading "..\" the result is 1 even though the joined path is complete. The
    // overlong join below also returns 1, and the empty output is what tells the two apart.
    EXPECT_EQ(joinPath("C:\\one\\", "name", out), 1);
    EXPECT_STREQ(out, "C:\\one\\name");
    // Each "..\" removes one folder: first "two\", then "ソ\", whose own trail byte must not count
    // as an extra level.
    EXPECT_EQ(joinPath("C:\\ソ\\two\\", "..\\..\\x", out), 0);
    EXPECT_STREQ(out, "C:\\x");
    std::string longBase(200, 'b');
    std::string longRel(100, 'r');
    EXPECT_EQ(joinPath(longBase.c_str(), longRel.c_str(), out), 1);
    EXPECT_STREQ(out, "");
}

// Only a path from a drive's root or a share is whole; the rest depends on
// a current folder (the process's, or a drive's).
TEST(SjisString, AWholePathStartsAtADrivesRootOrAShare) {
    // A drive needs a letter, a colon and a separator, which rules out "C:a" and "1:\a". Two
    // separators with nothing after them name no share.
    const struct {
        const char* path;
        int whole;
    } rows[] = {
        {"C:\\a", 1}, {"z:/a", 1}, {"C:\\", 1}, {"\\\\server\\share", 1}, {"//server/share", 1},
        {"C:a", 0},    {"C:", 0},   {"\\a", 0},  {"/a", 0},                {"\\\\", 0},
        {"a\\b", 0}, {".\\a", 0}, {"", 0},    {"1:\\a", 0},
    };
    for (const auto& row : rows) EXPECT_EQ(isWholePath(row.path), row.whole) << row.path;
    EXPECT_EQ(isWholePath(nullptr), 0);
}

TEST(SjisString, CaseAndReplacementLeaveDoubleByteCharactersAlone) {
    // 0x83 0x61 is a double-byte character whose trail byte is 'a'.
    char text[] = "ab\x83\x61z\\";
    EXPECT_EQ(toUpperAscii(text), 1);
    EXPECT_STREQ(text, "AB\x83\x61Z\\");
    char soText[] = "x\\ソ";
    // The replacement comes first and the character to replace second. Of the two 0x5C bytes in
    // the text, just the real backslash changes.
    replaceChar('/', '\\', soText);
    EXPECT_STREQ(soText, "x/ソ");
    char up[] = "a-b_c\x83\x61";
    // Characters found in the set become '_', and other single-byte letters are raised to upper
    // case.
    upperCaseReplacing('_', "-_ ", up);
    EXPECT_STREQ(up, "A_B_C\x83\x61");
    // Offsets count bytes: 'a' is at 0, ソ fills 1 and 2, and the backslash is at 3. A plain byte
    // search would stop at 2.
    EXPECT_EQ(findChar("aソ\\", "\\"), 3);
    EXPECT_EQ(findChar("aソ\\", "ソ"), 1);
    EXPECT_EQ(findChar("abc", "ソ"), -1);
    EXPECT_EQ(findSubstring("abcabc", "ca"), 2);
    EXPECT_EQ(findSubstring("abc", ""), 0);
    EXPECT_EQ(findSubstring("abc", "x"), -1);
}

// Paths compare as the file system reads names: letters in any case are one
// character, a trail byte that looks like a letter is part of its own.
TEST(SjisString, SamePathIgnoresLetterCaseButNeverFoldsATrailByte) {
    // Folding byte by byte would turn 83 61 into 83 41 and make ヂ equal to ア, so two different
    // files would pass as one.
    struct Case {
        const char* a;
        const char* b;
        int same;
    } cases[] = {
        {"C:\\four\\b.bmp", "C:\\FOUR\\B.BMP", 1},
        {"C:\\four\\b.bmp", "C:\\four\\b.bmp", 1},
        {"C:\\four\\b.bmp", "C:\\four\\c.bmp", 0},
        {"C:\\four\\b.bmp", "C:\\four\\b.bmp.", 0},
        {"ア.bmp", "ヂ.bmp", 0},  // 83 41 and 83 61
        {"エ.bmp", "ト.bmp", 0},  // 83 47 and 83 67
        {"アb.bmp", "アB.BMP", 1},
        {"ソ\\x", "ソ\\X", 1},
        {"Ａ.bmp", "ａ.bmp", 1},  // full-width letters have case too
        {"ｱ.bmp", "ア.bmp", 0},    // half-width kana is another character
        {"a-b.bmp", "ab.bmp", 0},  // no word sort: a hyphen is a character
        {"x\x81", "x\x82", 0},     // not Shift_JIS: bytes alone decide
        {"x\x81", "x\x81", 1},
        {"", "", 1},
        {"", "a", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(samePath(c.a, c.b), c.same);
        // Swapping the arguments must not change the answer.
        EXPECT_EQ(samePath(c.b, c.a), c.same);
    }
}

TEST(SjisString, SplitKeepsEmptyPiecesAndDoubleByteSeparators) {
    KeyedList list;
    // Three separators give four pieces, stored under keys 0 to 3 in text order; the trailing
    // comma yields a last, empty one.
    splitString("a,,ソ\\,", ',', &list);
    ASSERT_EQ(list.count(), 4);
    EXPECT_STREQ(static_cast<char*>(list.find(0)), "a");
    EXPECT_STREQ(static_cast<char*>(list.find(1)), "");
    EXPECT_STREQ(static_cast<char*>(list.find(2)), "ソ\\");
    EXPECT_STREQ(static_cast<char*>(list.find(3)), "");
    KeyedList backslash;
    splitString("ソ\\b", '\\', &backslash);  // the trail byte of ソ is no separator
    ASSERT_EQ(backslash.count(), 2);
    EXPECT_STREQ(static_cast<char*>(backslash.find(0)), "ソ");
    // Empty text has no separator and so still gives one empty piece, not an empty list.
    KeyedList empty;
    splitString("", ',', &empty);
    EXPECT_EQ(empty.count(), 1);
}

// "\n" becomes carriage return and line feed. "\x" takes up to two hex digits: "\x4" gives byte 4,
// and with no digit the escape vanishes. An unknown escape or a lone final backslash is kept as
// written.
TEST(SjisString, UnescapeConsumesOnlyWhatExists) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a\\\\b", "a\\b"},
        {"a\\nb", "a\r\nb"},
        {"\\t", "\t"},
        {"\\x41\\x4a", "AJ"},
        {"\\x4", "\x04"},
        {"ab\\x", "ab"},
        {"ab\\", "ab\\"},
        {"\\q", "\\q"},
        {"ソ\\n", "ソ\r\n"},
    };
    for (const Case& c : cases) {
        char out[64];
        int n = unescape(out, c.in);
        EXPECT_STREQ(out, c.out) << c.in;
        EXPECT_EQ(n, static_cast<int>(std::string(c.out).size())) << c.in;
    }
}

TEST(SjisString, HashIsThePolynomialOverSignedBytes) {
    EXPECT_EQ(hashString(""), 0);
    EXPECT_EQ(hashString("ab"), 'a' * 37 + 'b');
    // 0x83 counts as -125, 0x5C as 92.
    EXPECT_EQ(hashString("ソ"), 125 * 37 - 92);
    unsigned char bytes[] = {0xFF};
    // 0xFF counts as -1, so the hash is 1; read as unsigned it would be 255.
    EXPECT_EQ(hashBytes(bytes, 1), 1);
}

TEST(SjisString, ScannersKeepToTheirLimitsAndMissingTextLeavesTheOutputAlone) {
    EXPECT_EQ(spanOfChars("  \tx", " \t"), 3);
    EXPECT_EQ(spanOfChars("x", ""), 0);
    EXPECT_EQ(spanOfChars(nullptr, " "), 0);
    // The limit of 3 covers indexes 0 to 2, so 'd' at index 3 is out of reach; a limit of -1
    // searches to the end.
    EXPECT_EQ(findCharWithin("abcdef", 3, 'd'), -1);
    EXPECT_EQ(findCharWithin("abcdef", -1, 'd'), 3);
    EXPECT_EQ(findCharWithin(nullptr, -1, 'd'), -1);
    char t1[] = "a.b.c";
    EXPECT_EQ(cutAtLastChar(t1, '.'), 2);
    EXPECT_STREQ(t1, "a.b");
    char t2[] = "abc";
    EXPECT_EQ(cutAtLastChar(t2, '.'), 2);
    EXPECT_STREQ(t2, "a");
    char t3[] = "a";
    EXPECT_EQ(cutAtLastChar(t3, 'a'), 0);
    char out[8] = "keep";
    EXPECT_EQ(firstQuoted(out, "say \"hi\" now"), 0);
    EXPECT_STREQ(out, "hi");
    // An unclosed quote returns 1 and writes nothing, so the buffer still holds "hi" from the call
    // before.
    EXPECT_EQ(firstQuoted(out, "one \"quote"), 1);
    EXPECT_STREQ(out, "hi");
}

TEST(SjisString, CharsetModeOneIsSingleByte) {
    CharsetMode mode;
    // Without a call to setMode, 0x82 counts as the first half of a double-byte character.
    EXPECT_EQ(mode.isLeadByte(0x82), 1);
    mode.setMode(1);
    EXPECT_EQ(mode.isLeadByte(0x82), 0);
}

}  // namespace
