// Reads a text file (or buffer) into rows of cells: lines end at LF or CR LF,
// cells are split at one separator byte (TAB or ','), or a line is one cell.
// No quoting, no escapes. Rows and cells carry the keys 0, 1, 2... in order.
#pragma once

#include <vector>

#include "core/keyed_list.h"

class CharsetMode;

// Line flags of parse.
const int TT_SKIP_EMPTY = 0x1;     // empty lines make no row
const int TT_SKIP_COMMENTS = 0x2;  // lines starting "//" make no row
// Cell flags: TT_TRIM for parse (spaces around each line), the skips for cell().
const int TT_TRIM = 0x10;
const int TT_SKIP_SPACES = 0x1000;
const int TT_SKIP_TABS = 0x2000;

struct TextTableRow {
    unsigned int kind;  // 0 a line with text, 1 an empty line
    KeyedList cells;    // NUL-terminated cell texts
};

class TextTable {
public:
    // charset may be null (the code page's lead bytes). second 0: same as first.
    TextTable(const CharsetMode* charset, char firstSeparator, char secondSeparator);
    ~TextTable();
    TextTable(const TextTable&) = delete;
    TextTable& operator=(const TextTable&) = delete;

    // length 0: source is a path and the whole file is read; else the first
    // length bytes of source. 1 when the file cannot be read (table unchanged).
    int parse(const char* source, unsigned int length, int lineFlags, int cellFlags);
    int rowCount() const;
    int cellCount(int row) const;
    // The cell text after the skipped blanks, or null; valid until the next parse.
    const char* cell(int row, int column, int flags) const;
    int cellInt(int row, int column, int flags) const;
    int isCommentCell(int row, int column, int flags) const;
    const TextTableRow* row(int row) const;
    void clear();

private:
    void addRow(const char* line, size_t length, int cellFlags);
    void splitCells(TextTableRow* row, const char* line, size_t length);
    void appendCell(TextTableRow* row, const char* text, size_t length);
    bool isLead(unsigned char c) const;

    const CharsetMode* charset_;
    KeyedList* rows_;
    std::vector<TextTableRow*> index_;  // rows by key, for direct access
    // Every cell text in file order, and where each row's cells begin in it:
    // a cell is reached without walking its row.
    std::vector<const char*> cells_;
    std::vector<size_t> firstCell_;
    char first_;
    char second_;
};
