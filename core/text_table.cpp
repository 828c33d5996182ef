/*
 * Turns text from a file or a buffer into rows of cell strings that are looked up by row and
 * column. parse cuts the text into lines, addRow makes a row of each kept line, and splitCells
 * copies its cells out, so the source is not needed afterwards. The row lists hold the cells,
 * while index_, cells_ and firstCell_ hold pointers and offsets into the same data for direct
 * access. These must grow and be cleared together, and a new parse ends the life of pointers
 * handed out before.
 */
#include "core/text_table.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/file_system.h"
#include "core/sjis_string.h"

TextTable::TextTable(const CharsetMode* charset, char firstSeparator, char secondSeparator)
    : charset_(charset), rows_(nullptr), first_(firstSeparator), second_(secondSeparator) {}

TextTable::~TextTable() { clear(); }

bool TextTable::isLead(unsigned char c) const { return charset_ ? charset_->isLeadByte(c) != 0 : isLeadByte(c) != 0; }

// Leaves the table as newly constructed, so repeated calls do nothing. The rows must still exist
// while index_ is walked, hence the list is deleted last.
void TextTable::clear() {
    if (!rows_) return;
    // A row's cells belong to the row: released before the list frees it.
    for (TextTableRow* row : index_) row->cells.clear();
    index_.clear();
    cells_.clear();
    firstCell_.clear();
    delete rows_;
    rows_ = nullptr;
}

static char* copyText(const char* text, size_t length) {
    char* copy = static_cast<char*>(allocBlock(length + 1));
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

void TextTable::appendCell(TextTableRow* row, const char* text, size_t length) {
    char* copy = copyText(text, length);
    row->cells.append(copy);
    // The same pointer goes into both places; cells_ only refers to it and frees nothing.
    cells_.push_back(copy);
}

// The first separator applies until the row has a cell, the second from then on: with '=' and ','
// the line "k=a,b" gives "k", "a" and "b". A first separator of 0 leaves the line whole.
void TextTable::splitCells(TextTableRow* row, const char* line, size_t length) {
    size_t start = 0;
    for (size_t i = 0; i < length;) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (isLead(c)) {
            i += i + 1 < length ? 2 : 1;
            continue;
        }
        char separator = row->cells.count() == 0 || second_ == 0 ? first_ : second_;
        if (separator != 0 && line[i] == separator) {
            appendCell(row, line + start, i - start);
            start = i + 1;
        }
        ++i;
    }
    // Runs even when nothing is left, so a separator at the end makes an empty last cell: "a," has
    // two cells.
    appendCell(row, line + start, length - start);
}

void TextTable::addRow(const char* line, size_t length, int cellFlags) {
    TextTableRow* row = static_cast<TextTableRow*>(allocBlock(sizeof(TextTableRow)));
    // Set before trimming, so a line of spaces trimmed to nothing is still kind 0, with one empty
    // cell, while an empty line is kind 1 with no cells.
    row->kind = length == 0 ? 1 : 0;
    // The block is raw memory, so the list inside it has to be constructed in place before use.
    new (&row->cells) KeyedList();
    // Must come before the row's cells are added, as it records the index the first of them will
    // get.
    firstCell_.push_back(cells_.size());
    if (length > 0) {
        if (cellFlags & TT_TRIM) {
            while (length > 0 && line[0] == ' ') ++line, --length;
            while (length > 0 && line[length - 1] == ' ') --length;
        }
        splitCells(row, line, length);
    }
    rows_->append(row);
    index_.push_back(row);
}

int TextTable::parse(const char* source, unsigned int length, int lineFlags, int cellFlags) {
    std::vector<unsigned char> file;
    const char* text = source;
    size_t size = length;
    if (length == 0) {
        // Read before clear(), so a file that cannot be read leaves the old rows in place.
        if (readWholeFile(source, file) != 0) return 1;
        text = reinterpret_cast<const char*>(file.data());
        size = file.size();
    }
    clear();
    rows_ = new KeyedList();

    size_t start = 0;
    // Runs one step past the last byte to emit the line that has no LF. Text ending in LF
    // therefore yields a final empty line: "a\n" makes two rows unless TT_SKIP_EMPTY is set.
    for (size_t i = 0;; ++i) {
        bool atEnd = i >= size;
        if (!atEnd && text[i] != '\n') continue;
        // The line runs from start to its terminator: LF, or CR LF.
        size_t end = i;
        if (!atEnd && end > start && text[end - 1] == '\r') --end;
        const char* line = text + start;
        size_t n = end - start;
        if (n == 0) {
            if (!(lineFlags & TT_SKIP_EMPTY)) addRow(line, 0, cellFlags);
        } else if (!((lineFlags & TT_SKIP_COMMENTS) && n >= 2 && line[0] == '/' && line[1] == '/')) {
            addRow(line, n, cellFlags);
        }
        if (atEnd) break;
        start = i + 1;
    }
    return 0;
}

int TextTable::rowCount() const { return static_cast<int>(index_.size()); }

const TextTableRow* TextTable::row(int row) const {
    if (row < 0 || static_cast<size_t>(row) >= index_.size()) return nullptr;
    return index_[row];
}

int TextTable::cellCount(int row) const {
    const TextTableRow* r = this->row(row);
    return r ? r->cells.count() : 0;
}

const char* TextTable::cell(int row, int column, int flags) const {
    const TextTableRow* r = this->row(row);
    if (!r || column < 0 || column >= r->cells.count()) return nullptr;
    // firstCell_ gives the row's offset in cells_; the column was checked against the row's own
    // count, so the index cannot reach into the next row.
    const char* text = cells_[firstCell_[row] + column];
    if (isLead(static_cast<unsigned char>(*text))) return text;
    while ((*text == ' ' && (flags & TT_SKIP_SPACES)) || (*text == '\t' && (flags & TT_SKIP_TABS))) ++text;
    return text;
}

// A missing cell and one that does not start with a number both give 0; cell() tells them apart by
// returning null.
int TextTable::cellInt(int row, int column, int flags) const {
    const char* text = cell(row, column, flags);
    return text ? std::atoi(text) : 0;
}

int TextTable::isCommentCell(int row, int column, int flags) const {
    const char* text = cell(row, column, flags);
    return text && text[0] == '/' && text[1] == '/' ? 1 : 0;
}
