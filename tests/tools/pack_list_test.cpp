// List files: every directive's effect on the entries after it, block
// comments, identifiers by define style, and the table of list errors, each
// of which stops the build with its message and leaves the old archive whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/chunk_codec.h"
#include "core/pack_archive.h"
#include "tests/tools/pack_test_support.h"
#include "tools/pack_builder.h"

using namespace packtest;

namespace {

// Holds copies of what the builder gathered, because parse() creates its builder as a local that
// is gone by the time a test looks at the results.
struct Parsed {
    int result;
    std::vector<PackEntry> entries;
    std::vector<std::string> errors;
};

// Writes only the list, not the sources it names, so a result of 0 also shows that reading a list
// does not need those files to exist. Each caller needs its own folder name, because freshFolder()
// empties the folder first.
Parsed parse(const char* name, const std::string& list, int options, const char* prefix = "FID_") {
    std::string folder = freshFolder(name);
    writeText(folder + "list.lst", list);
    TestBuilder builder;
    Parsed p;
    p.result = builder.parseList((folder + "list.lst").c_str(), options, prefix);
    // Entries and errors are collected whatever the result was, so a test can print the first
    // error when the parse fails unexpectedly.
    for (int i = 0; i < builder.entryCount(); ++i) p.entries.push_back(*builder.entry(i));
    p.errors = errorTexts(builder);
    return p;
}

TEST(PackList, DirectivesHoldForTheEntriesAfterThem) {
    // Settings stay in force until a later directive changes them, so each entry shows the sum of
    // all the lines above it. "f.bin" sits inside the block comment and must give no entry, which
    // is why it has no row in the expected table.
    const char* list =
        "// a plain comment\r\n"
        "\"a.bin\",\r\n"
        "//#A:16\r\n"
        "\"b.bin\",\r\n"
        "//#C:5\r\n"
        "\"c.bin\",\r\n"
        "//#A:64\r\n"  // the second A line turns custom alignment off
        "\"d.bin\",\r\n"
        "//#A:32\r\n"
        "//#F:7\r\n"
        "\"e.bin\",\r\n"
        "/* a block\r\n"
        "//#C:10\r\n"  // read inside a block too
        "\"f.bin\",\r\n"
        "//#F:\r\n"  // inside a block a directive needs no value: F 0
        "*/\r\n"
        "\"g.bin\",\r\n"
        "//#C:\r\n"    // outside a block a line this short is a comment
        "//#Q:3\r\n"   // no such directive: a comment
        "//#F:0x10\r\n"
        "//#E:0xA1B2C3D4\r\n"
        "\"h.bin\",\r\n"
        "//#E:0x00000000\r\n"
        "//#F:-010\r\n"  // octal, as C reads it
        "\"i.bin\",\r\n"
        "//#J:1\r\n"
        "//#S:2\r\n"
        "//#T:1\r\n"
        "\"j.txt\",\r\n";
    Parsed p = parse("directives", list, 0);
    // The empty check matters: indexing errors[0] on an empty vector would be undefined if the
    // parse failed without a message.
    ASSERT_EQ(p.result, 0) << (p.errors.empty() ? "" : p.errors[0]);
    // Alignment 2048 and compression -1 are the values before any directive. The user value runs
    // 0, then 7 from "//#F:7", back to 0 from the bare F line in the block, 16 from 0x10 and -8
    // from -010. Compression goes from 5 to 10 through the C line inside the block.
    struct Expected {
        const char* path;
        int alignment, compression, userValue;
        uint32_t key;
        int flags;  // J, S, T as bits 1, 2, 4
    } expected[] = {
        {"a.bin", 2048, -1, 0, 0, 0},  {"b.bin", 16, -1, 0, 0, 0},  {"c.bin", 16, 5, 0, 0, 0},
        {"d.bin", 2048, 5, 0, 0, 0},   {"e.bin", 32, 5, 7, 0, 0},   {"g.bin", 32, 10, 0, 0, 0},
        {"h.bin", 32, 10, 16, 0xA1B2C3D4u, 0}, {"i.bin", 32, 10, -8, 0, 0}, {"j.txt", 32, 10, -8, 0, 7},
    };
    // Must stop the test on a mismatch, since the loop below indexes expected by the entry's
    // number.
    ASSERT_EQ(p.entries.size(), sizeof expected / sizeof expected[0]);
    for (size_t i = 0; i < p.entries.size(); ++i) {
        const PackEntry& e = p.entries[i];
        const Expected& x = expected[i];
        EXPECT_STREQ(e.path, x.path);
        EXPECT_EQ(e.alignment, x.alignment) << x.path;
        EXPECT_EQ(e.compression, x.compression) << x.path;
        EXPECT_EQ(e.userValue, x.userValue) << x.path;
        EXPECT_EQ(e.scrambleKey, x.key) << x.path;
        // The shifts bind tighter than the ors, so "j.txt" gives 1 | 1 << 1 | 1 << 2 = 7. Its list
        // line is "//#S:2", so the value must arrive as 1: a plain 2 would give 1 | 4 | 4 = 5.
        EXPECT_EQ(e.makeJab | e.stripBin << 1 | e.cleanText << 2, x.flags) << x.path;
        EXPECT_EQ(e.placeholder, 0);
    }
}

// Also checks that the path and the raw line part ways: the path gets backslashes, while the raw
// line keeps the slash as written and drops the line end.
TEST(PackList, LineEndsAndTheLastLineWithoutOne) {
    // LF alone ends a line too; a list saved without a final line end keeps its
    // last entry.
    Parsed p = parse("line_ends", "\"a.bin\",\n\"sub/b.bin\",\r\n\"c.bin\",", 0);
    ASSERT_EQ(p.result, 0);
    ASSERT_EQ(p.entries.size(), 3u);
    EXPECT_STREQ(p.entries[1].path, "sub\\b.bin");
    EXPECT_STREQ(p.entries[1].rawLine, "\"sub/b.bin\",");
    EXPECT_STREQ(p.entries[2].path, "c.bin");
}

// All styles go through one list, so S carries over from row to row: it is 1 from the
// "bin/se/a.wav" row until the "//#S:0" row turns it off for the rest. A new row has to allow for
// the S value left by those above it.
TEST(PackList, IdentifiersByDefineStyle) {
    struct Case {
        const char* directives;
        const char* path;
        const char* identifier;
    } cases[] = {
        {"//#D:0", "bg/sub/bg001.bmp", "FID_BG_SUB_BG001_BMP"},
        {"//#D:1", "bg/sub/bg001.bmp", "FID_BG_SUB_BG001"},
        {"//#D:2", "bg/sub/bg001.bmp", "FID_BG001_BMP"},
        {"//#D:3", "bg/sub/bg001.bmp", "FID_BG001"},
        {"//#D:4", "bg/sub/bg001.bmp", "FID_SUB_BG001"},
        {"//#D:0x4", "bg001.bmp", "FID_BG001"},  // no folder: the name alone
        {"//#D:1\r\n//#S:1", "bin/se/a.wav", "FID_SE_A"},
        {"//#D:0\r\n//#S:1", "bin.wav", "FID_BIN_WAV"},
        {"//#D:0\r\n//#S:1", "BIN/x.wav", "FID_BIN_X_WAV"},  // "bin\" is compared in lower case only
        {"//#D:0\r\n//#S:0", "bin/x.wav", "FID_BIN_X_WAV"},
        // A name the style would leave empty keeps its text: the top file's
        // name, a file without extension, a '.' in a folder's name.
        {"//#D:2", "top.bmp", "FID_TOP_BMP"},
        {"//#D:1", "data/readme", "FID_DATA_README"},
        {"//#D:3", "data/readme", "FID_README"},
        {"//#D:4", "my.dir/file", "FID_MY_DIR_FILE"},
        {"//#D:1", "my.dir/file.ext", "FID_MY_DIR_FILE"},
        {"//#D:0", "mixed_Case.Name", "FID_MIXED_CASE_NAME"},
    };
    std::string list;
    // Each case becomes its directives followed by one quoted entry, so entry i belongs to case i.
    // This holds only while no case's directives add entries of their own.
    for (const Case& c : cases) list += std::string(c.directives) + "\r\n\"" + c.path + "\",\r\n";
    list += "//#D:3\r\n//#Z:1\r\n";  // placeholders ignore D and S
    Parsed p = parse("define_styles", list, PACK_ID_FILE);
    ASSERT_EQ(p.result, 0) << (p.errors.empty() ? "" : p.errors[0]);
    const size_t n = sizeof cases / sizeof cases[0];
    // The extra entry is the placeholder from the Z line appended after the cases.
    ASSERT_EQ(p.entries.size(), n + 1);
    for (size_t i = 0; i < n; ++i) {
        EXPECT_STREQ(p.entries[i].identifier, cases[i].identifier) << cases[i].directives << " " << cases[i].path;
        EXPECT_EQ(p.entries[i].identifierLength, static_cast<int>(std::strlen(cases[i].identifier)));
    }
    EXPECT_STREQ(p.entries[n].identifier, "FID_DUMMY_0000");
}

// The numbering goes on over the real entry and the second Z line: 0000 and 0001, then "a.bin",
// then 0002 and 0003. Placeholders take alignment, key and user value from the directives, but
// stay stored and without the J flag although C and J are set.
TEST(PackList, PlaceholdersAreNumberedAcrossDirectives) {
    Parsed p = parse("placeholders",
                     "//#A:16\r\n//#C:6\r\n//#E:0x01020304\r\n//#F:9\r\n//#J:1\r\n//#Z:2\r\n\"a.bin\",\r\n//#Z:2\r\n",
                     0, "X_");
    ASSERT_EQ(p.result, 0);
    ASSERT_EQ(p.entries.size(), 5u);
    // The null keeps the place of "a.bin" at index 2, so names and entries share their indices;
    // the loop below leaves that index out.
    const char* names[] = {"dummy_0000", "dummy_0001", nullptr, "dummy_0002", "dummy_0003"};
    for (int i : {0, 1, 3, 4}) {
        const PackEntry& e = p.entries[static_cast<size_t>(i)];
        EXPECT_STREQ(e.path, names[i]);
        // A placeholder's raw line is its quoted name without the comma that a listed entry has.
        EXPECT_EQ(std::string(e.rawLine), std::string("\"") + names[i] + "\"");
        // Index 9 is the last digit of "dummy_0002", so this comparison works for numbers below
        // 10.
        EXPECT_EQ(std::string(e.identifier), std::string("X_DUMMY_000") + names[i][9]);
        EXPECT_EQ(e.placeholder, 1);
        EXPECT_EQ(e.alignment, 16);
        EXPECT_EQ(e.compression, PACK_STORED);
        EXPECT_EQ(e.scrambleKey, 0x01020304u);
        EXPECT_EQ(e.userValue, 9);
        EXPECT_EQ(e.makeJab, 0);
    }
    // The real entry between the placeholders does get the compression of 6, which shows that the
    // C line was in force for them too.
    EXPECT_EQ(p.entries[2].placeholder, 0);
    EXPECT_EQ(p.entries[2].compression, 6);
}

// 32767 placeholders and one file make exactly 32768, the largest count accepted. The error table
// below has the other side of the edge, where one more gives 32769.
TEST(PackList, TheEntryLimitHoldsThirtyTwoThousandSevenHundredSixtyEight) {
    Parsed full = parse("limit", "//#Z:32767\r\n\"a.bin\",\r\n", 0);
    EXPECT_EQ(full.result, 0);
    EXPECT_EQ(full.entries.size(), 32768u);
}

// One list error: the list's text (null: no list file at all), the build
// options and the one message expected (%s: the list's path).
struct ListError {
    // Names the case in failures, and also picks the expected text when message is null: a name
    // starting with "identifier" expects the identifier error, any other the line error.
    const char* what;
    const char* list;
    int options;
    // Used as a printf format, so a literal percent sign would have to be doubled. Null stands for
    // a message built from the list's own text, cut to length.
    const char* message;
};

// The line comes out three bytes longer than length, for the two quotes and the comma.
std::string longLine(char fill, size_t length) { return "\"" + std::string(length, fill) + "\","; }

TEST(PackList, ErrorsStopTheBuildWithTheirMessageAndKeepTheArchive) {
    // These three strings must outlive the table, which keeps bare pointers into them. This one
    // makes a line of 263 bytes, past the limit of 259.
    const std::string longEntry = longLine('a', 260);
    // The line is 243 bytes and passes the line limit; with the prefix of 24 the identifier
    // reaches at least 264 bytes, so the identifier check is what refuses it.
    const std::string longName = longLine('b', 240);
    const std::string lotsOfEntries = [] {
        std::string s;
        // The loop includes 32768 itself and so writes 32769 entries, one over the limit.
        for (int i = 0; i <= 32768; ++i) s += "\"f" + std::to_string(i) + ".bin\",\r\n";
        return s;
    }();
    const ListError cases[] = {
        {"no list", nullptr, 0, "lst: ファイルが開けません。[%s]"},
        {"empty list", "", 0, "lst: ファイル サイズが 0 です。[%s]"},
        {"nested block", "/*\r\n/*\r\n*/\r\n", 0, "lst: /**/ 内に /* は記述できません。"},
        {"block end alone", "\"a.bin\",\r\n*/\r\n", 0, "lst: */ に対応する /* が見つかりません。"},
        {"block left open", "/* open\r\n\"a.bin\",\r\n", 0, "lst: /* に対応する */ が見つかりません。"},
        {"short entry", "\"\",\r\n", 0, "lst: ファイル名の書式が間違っています。[\"\",]"},
        {"no opening quote", "a.bin\",\r\n", 0, "lst: ファイル名の書式 (行頭) が間違っています。[a.bin\",]"},
        {"no comma", "\"a.bin\"\r\n", 0, "lst: ファイル名の書式 (行末) が間違っています。[\"a.bin\"]"},
        {"blank after the comma", "\"a.bin\", \r\n", 0,
         "lst: ファイル名の書式 (行末) が間違っています。[\"a.bin\", ]"},
        {"backslash in id mode", "\"bg\\a.bmp\",\r\n", PACK_ID_FILE,
         "lst: ファイル名に使用できない文字(\\)が含まれています。[\"bg\\a.bmp\",]"},
        {"minus in def_id mode", "\"a-b.bmp\",\r\n", PACK_DEF_ID_FILE,
         "lst: ファイル名に使用できない文字(-)が含まれています。[\"a-b.bmp\",]"},
        {"space in id mode", "\"a b.bmp\",\r\n", PACK_ID_FILE,
         "lst: ファイル名に使用できない文字( )が含まれています。[\"a b.bmp\",]"},
        {"double-byte name in id mode", "\"背景.bmp\",\r\n", PACK_ID_FILE,
         "lst: ファイル名に全角文字は使用できません。[\"背景.bmp\",]"},
        {"alignment 0", "//#A:0\r\n", 0, "lst: アライメント (0) が不正な値です"},
        {"negative alignment", "//#A:-16\r\n", 0, "lst: アライメント (-16) が不正な値です"},
        {"compression 11", "//#C:0x0B\r\n", 0, "lst: 圧縮レベル (11) が不正な値です"},
        {"compression -2", "//#C:-2\r\n", 0, "lst: 圧縮レベル (-2) が不正な値です"},
        {"define style 5", "//#D:5\r\n", 0, "lst: 定義の出力書式 (5) が不正な値です"},
        {"key of four digits", "//#E:0x1234\r\n", 0, "lst: 暗号化キーの書式が間違っています。[//#E:0x1234]"},
        {"key without 0x", "//#E:1234567890\r\n", 0, "lst: 暗号化キーの書式が間違っています。[//#E:1234567890]"},
        {"key with 0X", "//#E:0X12345678\r\n", 0, "lst: 暗号化キーの書式が間違っています。[//#E:0X12345678]"},
        {"key with a letter past f", "//#E:0x1234567G\r\n", 0,
         "lst: 暗号化キーの書式が間違っています。[//#E:0x1234567G]"},
        {"key past 32 bits", "//#E:0x123456789\r\n", 0, "lst: 暗号化キーの書式が間違っています。[//#E:0x123456789]"},
        {"text cleaning 2", "//#T:2\r\n", 0, "lst: テキストのクリーン指定 (2) が不正な値です。"},
        {"no placeholders", "//#Z:0\r\n", 0, "lst: ダミー ファイル数 (0) が不正な値です。"},
        {"two thousand million placeholders", "\"a.bin\",\r\n//#Z:2000000000\r\n", 0,
         "lst: ファイル数の上限を超えています。(2000000001 > 32768)"},
        {"one placeholder too many", "\"a.bin\",\r\n//#Z:32768\r\n", 0,
         "lst: ファイル数の上限を超えています。(32769 > 32768)"},
        {"one entry too many", lotsOfEntries.c_str(), 0, "lst: ファイル数の上限を超えています。(32769 > 32768)"},
        // Devices are refused by their name, before anything opens them
        // (a serial port may never answer); NUL alone answers at once.
        {"a device", "\"NUL\",\r\n", 0, "lst: ディスク上のファイルではありません。[\"NUL\",]"},
        {"a device with an extension in a folder", "\"sub/nul.txt\",\r\n", 0,
         "lst: ディスク上のファイルではありません。[\"sub/nul.txt\",]"},
        {"a device in id mode", "\"Nul.bin\",\r\n", PACK_ID_FILE, "lst: ディスク上のファイルではありません。[\"Nul.bin\",]"},
        // Refused while the list is read: packing, which names every source
        // it cannot take, would also name the missing file after it.
        {"a device before a missing file", "\"nul\",\r\n\"missing.bin\",\r\n", 0,
         "lst: ディスク上のファイルではありません。[\"nul\",]"},
        {"line past 259 bytes", longEntry.c_str(), 0, nullptr},
        {"identifier past 259 bytes", longName.c_str(), 0, nullptr},
    };
    // One folder serves all cases and is emptied just once, so anything a failed build leaves
    // behind is still there for the check at the end.
    std::string folder = freshFolder("list_errors");
    const Bytes oldArchive = {'o', 'l', 'd'};
    writeFile(folder + "list.dat", oldArchive);
    const std::string prefix(24, 'P');
    for (const ListError& c : cases) {
        std::string list = folder + "list.lst";
        // Removes the list of the case before, so that a case with a null list really runs without
        // a file.
        DeleteFileA(list.c_str());
        if (c.list) writeText(list, c.list);
        std::string expected;
        if (c.message) {
            char text[1024];
            // The path is passed for each message; a format without %s ignores the extra argument.
            std::snprintf(text, sizeof text, c.message, list.c_str());
            expected = text;
        } else {
            // Long lines are refused; the message shows as much as fits 259 bytes.
            std::string what = std::string(c.what).find("identifier") == 0 ? "lst: 識別子が長すぎます。["
                                                                             : "lst: 行が長すぎます。[";
            // Both long messages exceed 259 bytes, so the cut takes off the end of the quoted line
            // and the closing bracket.
            expected = (what + c.list + "]").substr(0, 259);
        }
        // A new builder for each case keeps earlier errors out of the count below.
        TestBuilder builder;
        // Runs the whole build, not just the parse, because the old archive could be harmed only
        // by a build that goes on to write its output.
        int result = builder.build((folder + "list.dat").c_str(), list.c_str(), folder.c_str(), folder.c_str(),
                                   nullptr, c.options | PACK_INDEPENDENT, prefix.c_str());
        EXPECT_EQ(result, 1) << c.what;
        std::vector<std::string> errors = errorTexts(builder);
        // Exactly one message is wanted: the build must stop at the first error instead of adding
        // others that follow from it.
        ASSERT_EQ(errors.size(), 1u) << c.what;
        EXPECT_EQ(errors[0], expected) << c.what;
        EXPECT_TRUE(readFile(folder + "list.dat") == oldArchive) << c.what;
    }
    std::vector<std::string> left = filesIn(folder);
    // No case may leave a partial archive or an identifier file, even those run with the options
    // that ask for one. The list still here is the last case's.
    EXPECT_EQ(left, (std::vector<std::string>{"list.dat", "list.lst"}));
}

}  // namespace
