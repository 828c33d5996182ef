// Text tables: line ends, empty and comment lines, separators, trimming and
// blank skipping, from buffers and from files.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "core/file_system.h"
#include "core/sjis_string.h"
#include "core/text_table.h"
#include "tests/support/fixtures.h"

namespace {

// Rows as texts: cells joined by '|', a kind-1 row as "<empty>".
std::vector<std::string> rowsOf(const TextTable& t) {
    std::vector<std::string> v;
    for (int r = 0; r < t.rowCount(); ++r) {
        // A kind-1 row must report no cells. It becomes "<empty>" so that it cannot be confused
        // with a row of one empty cell, which comes out as "".
        if (t.row(r)->kind == 1) {
            // EXPECT and not ASSERT: the ASSERT macros return without a value and so do not
            // compile in a function that returns one.
            EXPECT_EQ(t.cellCount(r), 0);
            v.push_back("<empty>");
            continue;
        }
        std::string s;
        // Flags 0 read each cell raw. Empty cells still get their '|', so "1,,3," cut at commas
        // becomes "1||3|".
        for (int c = 0; c < t.cellCount(r); ++c) s += (c ? "|" : "") + std::string(t.cell(r, c, 0));
        v.push_back(s);
    }
    return v;
}

typedef std::vector<std::string> Rows;

// One input with its expected rows. A separator of 0 means the line is not split, and lineFlags
// and cellFlags go to parse() as its third and fourth arguments.
struct ParseCase {
    const char* what;
    std::string text;
    char separator;
    int lineFlags;
    int cellFlags;
    Rows rows;
};

TEST(TextTable, LinesAndCellsFollowTheFlags) {
    // A line end at the end of the text opens one more row: "a\nb\n" gives "a", "b" and an empty
    // third row, which TT_SKIP_EMPTY drops. A line of three spaces is not empty, so with TT_TRIM
    // it stays as a row with one empty cell.
    const ParseCase cases[] = {
        {"two LF lines", "a\nb\n", 0, 0, 0, {"a", "b", "<empty>"}},
        {"two LF lines, empty skipped", "a\nb\n", 0, TT_SKIP_EMPTY, 0, {"a", "b"}},
        {"CR LF and a last line without end", "a\r\n\r\nb", 0, 0, 0, {"a", "<empty>", "b"}},
        {"lone CR stays in the line", std::string("a\rb\n"), 0, TT_SKIP_EMPTY, 0, {"a\rb"}},
        {"empty text", "", 0, 0, 0, {"<empty>"}},
        {"empty text, empty skipped", "", 0, TT_SKIP_EMPTY, 0, {}},
        {"commas", "1,,3,\n", ',', TT_SKIP_EMPTY, 0, {"1||3|"}},
        {"no separator keeps TABs and commas", "a\tb,c", 0, 0, 0, {"a\tb,c"}},
        {"TABs", "x\ty\t\tz", '\t', 0, 0, {"x|y||z"}},
        {"spaces trimmed to one empty cell", "   \n", ',', TT_SKIP_EMPTY, TT_TRIM, {""}},
        {"trim removes spaces only", " \ta, b \n", ',', TT_SKIP_EMPTY, TT_TRIM, {"\ta| b"}},
        {"comments kept", "//c\nx\n", 0, TT_SKIP_EMPTY, 0, {"//c", "x"}},
        {"comments dropped", "//c\n/x\n", 0, TT_SKIP_EMPTY | TT_SKIP_COMMENTS, 0, {"/x"}},
        // "ソ" ends in 0x5C and "、" is no comma; a lead byte never splits.
        {"double-byte characters", "ソ,表\t\n", ',', TT_SKIP_EMPTY, 0, {"ソ|表\t"}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.what);
        TextTable t(nullptr, c.separator, 0);
        // A buffer is read up to the given length: the byte after it is not text.
        std::string buffer = c.text + "X";
        // A length of 0 makes parse() take its first argument as a file path, so an empty text
        // cannot be passed as a buffer and goes through an empty file.
        if (c.text.empty()) {
            std::string path = lmtest::scratchPath("tt_empty.txt");
            // CREATE_ALWAYS cuts a leftover file to zero bytes. The handle shares nothing, so it
            // must be closed before parse() can open the file.
            HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            CloseHandle(h);
            ASSERT_EQ(t.parse(path.c_str(), 0, c.lineFlags, c.cellFlags), 0);
        } else {
            // The length leaves out the added 'X'. If parse() read one byte too far, "a\nb\n"
            // would end in a row "X" instead of the empty one.
            ASSERT_EQ(t.parse(buffer.c_str(), static_cast<unsigned>(c.text.size()), c.lineFlags, c.cellFlags), 0);
        }
        EXPECT_EQ(rowsOf(t), c.rows);
    }
}

TEST(TextTable, SecondSeparatorAppliesAfterTheFirstCell) {
    // The first cell ends at the TAB, so its comma stays in "a,b". After that only the comma
    // splits, and the later TAB stays in "d\te".
    TextTable t(nullptr, '\t', ',');
    ASSERT_EQ(t.parse("a,b\tc,d\te", 11, 0, 0), 0);
    EXPECT_EQ(rowsOf(t), (Rows{"a,b|c|d\te"}));
}

TEST(TextTable, SingleByteModeSplitsAtEveryByte) {
    CharsetMode single;
    // Mode 1 treats each byte as a character. "ソ" is the bytes 0x83 0x5C, and 0x5C is the
    // backslash used as separator, so the cut falls inside it and leaves 0x83 alone.
    single.setMode(1);
    TextTable t(&single, '\\', 0);
    ASSERT_EQ(t.parse("ソa", 3, 0, 0), 0);
    EXPECT_EQ(rowsOf(t), (Rows{"\x83|a"}));
    // Without a CharsetMode the table reads double-byte text, so the same three bytes stay one
    // cell.
    TextTable dbcs(nullptr, '\\', 0);
    ASSERT_EQ(dbcs.parse("ソa", 3, 0, 0), 0);
    EXPECT_EQ(rowsOf(dbcs), (Rows{"ソa"}));
}

TEST(TextTable, CellAccessorsSkipBlanksAndMissHarmlessly) {
    TextTable t(nullptr, ',', 0);
    const char text[] = "  12,\t 7x,//note, \tソ\n";
    // The length drops the closing NUL. The line yields four cells, columns 0 to 3.
    ASSERT_EQ(t.parse(text, sizeof text - 1, TT_SKIP_EMPTY, 0), 0);
    EXPECT_STREQ(t.cell(0, 0, 0), "  12");
    EXPECT_STREQ(t.cell(0, 0, TT_SKIP_SPACES), "12");
    // Skipping stops at the first character its flags do not cover: with spaces alone the leading
    // TAB stops it at once, and with TABs alone the space after it remains.
    EXPECT_STREQ(t.cell(0, 1, TT_SKIP_SPACES), "\t 7x");
    EXPECT_STREQ(t.cell(0, 1, TT_SKIP_TABS), " 7x");
    EXPECT_STREQ(t.cell(0, 1, TT_SKIP_SPACES | TT_SKIP_TABS), "7x");
    EXPECT_STREQ(t.cell(0, 3, TT_SKIP_SPACES | TT_SKIP_TABS), "ソ");
    EXPECT_EQ(t.cellInt(0, 0, 0), 12);
    // The number is read from " 7x": the leading space and the trailing letter do not disturb it.
    EXPECT_EQ(t.cellInt(0, 1, TT_SKIP_TABS), 7);
    EXPECT_EQ(t.isCommentCell(0, 2, 0), 1);
    EXPECT_EQ(t.isCommentCell(0, 0, 0), 0);
    // Column 4 is one past the last cell. A miss gives nullptr for a text and 0 for a number, a
    // comment test or a count.
    EXPECT_EQ(t.cell(0, 4, 0), nullptr);
    EXPECT_EQ(t.cell(1, 0, 0), nullptr);
    EXPECT_EQ(t.cell(-1, 0, 0), nullptr);
    EXPECT_EQ(t.cellInt(5, 5, 0), 0);
    EXPECT_EQ(t.isCommentCell(5, 0, 0), 0);
    EXPECT_EQ(t.cellCount(9), 0);
}

TEST(TextTable, EveryCellIsReachedInAnyOrderAndOnlyInItsRow) {
    // One row of many cells, then rows of one, none (an empty line) and three.
    std::string text;
    const int many = 3000;
    for (int c = 0; c < many; ++c) text += "c" + std::to_string(c) + ",";
    // This makes five rows: 3001 cells ending in "last", then "solo", an empty row, three cells,
    // and the empty row that the final line end opens.
    text += "last\nsolo\n\nx,y,z\n";
    TextTable t(nullptr, ',', 0);
    ASSERT_EQ(t.parse(text.c_str(), static_cast<unsigned>(text.size()), 0, 0), 0);
    ASSERT_EQ(t.rowCount(), 5);
    ASSERT_EQ(t.cellCount(0), many + 1);
    // Going backwards means no lookup can rely on the previous one having stopped just before it.
    for (int c = many; c >= 0; --c) {
        SCOPED_TRACE(c);
        ASSERT_STREQ(t.cell(0, c, 0), c == many ? "last" : ("c" + std::to_string(c)).c_str());
    }
    // Steps of 7 end at 2996, so the column holding "last" is never compared with "c3000".
    for (int c = 0; c <= many; c += 7) ASSERT_STREQ(t.cell(0, c, 0), ("c" + std::to_string(c)).c_str());
    // A column past a row's end is no cell, never one of the next row's.
    EXPECT_EQ(t.cell(0, many + 1, 0), nullptr);
    EXPECT_STREQ(t.cell(1, 0, 0), "solo");
    EXPECT_EQ(t.cell(1, 1, 0), nullptr);
    EXPECT_EQ(t.cell(2, 0, 0), nullptr);
    EXPECT_EQ(t.cell(3, -1, 0), nullptr);
    EXPECT_STREQ(t.cell(3, 2, 0), "z");
    EXPECT_EQ(t.cell(3, 3, 0), nullptr);
    EXPECT_EQ(t.cell(4, 0, 0), nullptr);  // the empty row after the last line end
    // The cells of a row read by its list are the same texts.
    int column = 0;
    // The pointers are compared, not the characters: the list and cell() must give the same stored
    // text, in the same order.
    for (KeyedListNode* node = t.row(3)->cells.head(); node; node = node->next, ++column)
        EXPECT_EQ(node->data, static_cast<const void*>(t.cell(3, column, 0)));

    // A second parse replaces every row and cell.
    ASSERT_EQ(t.parse("a,b\n", 4, TT_SKIP_EMPTY, 0), 0);
    EXPECT_EQ(rowsOf(t), (Rows{"a|b"}));
    EXPECT_EQ(t.cell(0, 2, 0), nullptr);
    EXPECT_EQ(t.cell(1, 0, 0), nullptr);
}

TEST(TextTable, FilesAreReadWholeAndAMissingFileChangesNothing) {
    std::string path = lmtest::scratchPath("tt_list.lst");
    // Of these lines the comment, the blank one and the empty rest after the last CR LF are
    // skipped, which leaves two rows.
    const char text[] = "//#dir\r\nimage\\a.bmp,6,3\r\n\r\nimage\\b.bmp,-1\r\n";
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    WriteFile(h, text, sizeof text - 1, &put, nullptr);
    CloseHandle(h);
    TextTable t(nullptr, ',', 0);
    ASSERT_EQ(t.parse(path.c_str(), 0, TT_SKIP_EMPTY | TT_SKIP_COMMENTS, TT_TRIM), 0);
    EXPECT_EQ(rowsOf(t), (Rows{"image\\a.bmp|6|3", "image\\b.bmp|-1"}));
    EXPECT_EQ(t.cellInt(1, 1, 0), -1);
    // A file that cannot be opened returns 1 and leaves the two rows of the earlier parse in
    // place.
    EXPECT_EQ(t.parse(lmtest::scratchPath("tt_missing.lst").c_str(), 0, 0, 0), 1);
    EXPECT_EQ(t.rowCount(), 2);
    t.clear();
    EXPECT_EQ(t.rowCount(), 0);
    EXPECT_EQ(t.cell(0, 0, 0), nullptr);
}

}  // namespace
