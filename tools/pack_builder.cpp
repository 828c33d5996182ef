#include "tools/pack_builder.h"

#include <windows.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/file_handle.h"
#include "core/file_replacement.h"
#include "core/file_system.h"
#include "core/pack_archive.h"
#include "core/sjis_string.h"
#include "core/text_table.h"
#include "tools/script_compiler.h"

namespace {

// Text file modes of writeExportText.
enum { EXPORT_ID = 0, EXPORT_OFFSET = 1, EXPORT_SIZE = 2, EXPORT_DEFINES = 3 };

const uint64_t ARCHIVE_LIMIT = 0xFFFFFFFFull;
const int TIME_RECORD_SIZE = static_cast<int>(sizeof(PackTimeRecord));
const int TABLE_ENTRY_SIZE = static_cast<int>(sizeof(PackTableEntry));

// Cuts text to fit a buffer of size bytes without splitting a double-byte character.
void copyCut(char* out, const char* text, size_t size) {
    size_t n = 0;
    for (const char* p = text; *p;) {
        size_t step = isLeadByte(static_cast<unsigned char>(*p)) && p[1] ? 2 : 1;
        if (n + step >= size) break;
        std::memcpy(out + n, p, step);
        n += step;
        p += step;
    }
    out[n] = 0;
}

int sameTime(const uint16_t* a, const uint16_t* b) {
    // Year, month, day, hour, minute, second of two SYSTEMTIMEs.
    static const int fields[] = {0, 1, 3, 4, 5, 6};
    for (int f : fields)
        if (a[f] != b[f]) return 0;
    return 1;
}

void appendLine(std::string& text, const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0) return;
    text.append(line, static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1);
    text.append("\r\n");
}

// The local last-write time of folder + path to the second; all zero when
// the file cannot be read.
PackTimeRecord sourceTime(const char* folder, const char* path) {
    PackTimeRecord t;
    std::memset(&t, 0, sizeof t);
    char source[PATH_SIZE];
    SYSTEMTIME st;
    int n = std::snprintf(source, sizeof source, "%s%s", folder, path);
    if (n < 0 || n >= PATH_SIZE || fileTimeOf(source, &st) != 0) return t;
    t.year = st.wYear;
    t.month = st.wMonth;
    t.day = st.wDay;
    t.hour = st.wHour;
    t.minute = st.wMinute;
    t.second = st.wSecond;
    return t;
}

}  // namespace

const char* const PACK_NOT_DISK_FILE = "lst: ディスク上のファイルではありません。[%s]";

PackBuilder::PackBuilder(const CharsetMode* application, HWND__* compilerWindow, int deleteMadeJab)
    : application_(application),
      compilerWindow_(compilerWindow),
      deleteMadeJab_(deleteMadeJab),
      longestIdentifier_(0),
      prefix_(""),
      progress_(),
      stopRequested_(0),
      threadCount_(0) {
    std::memset(listTime_, 0, sizeof listTime_);
}

PackBuilder::~PackBuilder() { errors_.clear(); }

void PackBuilder::bindProgress(HWND__* window, int listNameId, int fileNameId, int percentId, int barId) {
    progress_ = JobProgress{window, listNameId, fileNameId, percentId, barId};
}

const PackEntry* PackBuilder::entry(int index) const {
    if (index < 0 || index >= entryCount()) return nullptr;
    return &entries_[static_cast<size_t>(index)];
}

int PackBuilder::isLead(unsigned char c) const {
    return application_ ? application_->isLeadByte(c) : isLeadByte(c);
}

void PackBuilder::queueError(const char* format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    char* block = static_cast<char*>(allocBlock(PACK_TEXT_SIZE));
    copyCut(block, text, PACK_TEXT_SIZE);
    errors_.append(block);
}

// ---------------------------------------------------------------------------
// List files

struct PackBuilder::ListState {
    int customAlignment;  // toggled by every A line
    int alignment;
    int compression;
    int defineStyle;
    uint32_t key;
    int userValue;
    int makeJab;
    int stripBin;
    int cleanText;
    int placeholders;  // numbers the next placeholder
    int inBlock;
};

int PackBuilder::parseList(const char* listPath, int options, const char* prefix) {
    entries_.clear();
    longestIdentifier_ = 0;
    prefix_ = prefix ? prefix : "";
    std::vector<unsigned char> text;
    {
        FileHandle file(listPath);
        if (file.open(FileHandle::READ) != 0) {
            queueError("lst: ファイルが開けません。[%s]", listPath);
            return 1;
        }
        unsigned int size = file.size();
        if (size == 0) {
            queueError("lst: ファイル サイズが 0 です。[%s]", listPath);
            return 1;
        }
        SYSTEMTIME time;
        file.lastWriteTime(&time);
        std::memcpy(listTime_, &time, sizeof listTime_);
        text.resize(size);
        unsigned int got = 0;
        if (file.read(text.data(), 0, size, &got) != 0 || got != size) {
            queueError("lst: ファイルが開けません。[%s]", listPath);
            return 1;
        }
    }

    ListState state = {};
    state.alignment = PACK_ALIGNMENT;
    state.compression = PACK_STORED;
    const char* p = reinterpret_cast<const char*>(text.data());
    const size_t size = text.size();
    size_t start = 0;
    // Lines end at LF or CR LF. A last line without a line end is read too: a
    // list saved without one would otherwise lose its last entry unnoticed.
    while (start < size) {
        const void* lf = std::memchr(p + start, '\n', size - start);
        size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - p) : size;
        size_t n = end - start;
        if (lf && n > 0 && p[end - 1] == '\r') --n;
        std::string line(p + start, n < 0x7FFFFFFF ? n : 0x7FFFFFFF);
        if (parseLine(state, line.c_str(), static_cast<int>(line.size()), options) != 0) return 1;
        start = end + 1;
    }
    if (state.inBlock) {
        queueError("lst: /* に対応する */ が見つかりません。");
        return 1;
    }
    return 0;
}

int PackBuilder::parseLine(ListState& state, const char* line, int length, int options) {
    if (length == 0) return 0;
    if (line[0] == '/' && line[1] == '*') {
        if (state.inBlock) {
            queueError("lst: /**/ 内に /* は記述できません。");
            return 1;
        }
        state.inBlock = 1;
        return 0;
    }
    if (line[0] == '*' && line[1] == '/') {
        if (!state.inBlock) {
            queueError("lst: */ に対応する /* が見つかりません。");
            return 1;
        }
        state.inBlock = 0;
        return 0;
    }
    if (line[0] == '/' && line[1] == '/') {
        // "//#X:value"; outside a block a directive also needs a value.
        bool form = length >= 5 && line[2] == '#' && line[4] == ':' &&
                    ((line[3] >= 'A' && line[3] <= 'Z') || (line[3] >= 'a' && line[3] <= 'z'));
        if (form && (state.inBlock || length >= 6)) return parseDirective(state, line, length);
        return 0;
    }
    if (state.inBlock) return 0;
    return addEntry(line, length, options, state);
}

int PackBuilder::parseDirective(ListState& state, const char* line, int length) {
    const char* value = line + 5;
    long number = 0;
    if (!std::strchr("ACDEFJSTZ", line[3])) return 0;  // another letter: a plain comment
    if (length >= PACK_TEXT_SIZE) {
        queueError("lst: 行が長すぎます。[%s]", line);
        return 1;
    }
    switch (line[3]) {
    case 'A':
        // A negative alignment is refused like 0: the padding would be meaningless.
        if (rangedValue(value, 10, 1, LONG_MAX, "lst: アライメント (%d) が不正な値です", &number) != 0) return 1;
        state.customAlignment = !state.customAlignment;
        state.alignment = state.customAlignment ? static_cast<int>(number) : PACK_ALIGNMENT;
        return 0;
    case 'C':
        if (rangedValue(value, 0, PACK_STORED, PACK_LZSS, "lst: 圧縮レベル (%d) が不正な値です", &number) != 0)
            return 1;
        state.compression = static_cast<int>(number);
        return 0;
    case 'D':
        if (rangedValue(value, 0, 0, 4, "lst: 定義の出力書式 (%d) が不正な値です", &number) != 0) return 1;
        state.defineStyle = static_cast<int>(number);
        return 0;
    case 'E': {
        // At least eight hexadecimal digits after a lower-case "0x". A key that
        // is not wholly hexadecimal or does not fit 32 bits is refused too: read
        // as far as it goes, a typing error would scramble with another key.
        bool good = length >= 15 && value[0] == '0' && value[1] == 'x';
        uint64_t key = 0;
        const char* q = value + 2;
        for (; good && *q && *q != ' ' && *q != '\t'; ++q) {
            int digit = (*q >= '0' && *q <= '9')   ? *q - '0'
                        : (*q >= 'a' && *q <= 'f') ? *q - 'a' + 10
                        : (*q >= 'A' && *q <= 'F') ? *q - 'A' + 10
                                                   : -1;
            if (digit < 0) good = false;
            key = key * 16 + static_cast<uint64_t>(digit < 0 ? 0 : digit);
            if (key > 0xFFFFFFFFull) good = false;
        }
        while (good && (*q == ' ' || *q == '\t')) ++q;
        if (!good || *q) {
            queueError("lst: 暗号化キーの書式が間違っています。[%s]", line);
            return 1;
        }
        state.key = static_cast<uint32_t>(key);
        return 0;
    }
    case 'F':
        state.userValue = static_cast<int>(std::strtol(value, nullptr, 0));
        return 0;
    case 'J':
        state.makeJab = std::strtol(value, nullptr, 0) != 0;
        return 0;
    case 'S':
        state.stripBin = std::strtol(value, nullptr, 0) != 0;
        return 0;
    case 'T':
        if (rangedValue(value, 10, 0, 1, "lst: テキストのクリーン指定 (%d) が不正な値です。", &number) != 0) return 1;
        state.cleanText = static_cast<int>(number);
        return 0;
    case 'Z':
        if (rangedValue(value, 10, 1, LONG_MAX, "lst: ダミー ファイル数 (%d) が不正な値です。", &number) != 0) return 1;
        return addPlaceholders(state, number);
    default:
        return 0;
    }
}

// A directive's number as strtol reads it in base; outside low to high the
// message is queued with it.
int PackBuilder::rangedValue(const char* value, int base, long low, long high, const char* message, long* out) {
    long v = std::strtol(value, nullptr, base);
    if (v < low || v > high) {
        queueError(message, static_cast<int>(v));
        return 1;
    }
    *out = v;
    return 0;
}

int PackBuilder::addPlaceholders(ListState& state, long count) {
    // Checked before anything is appended: a count of two thousand million
    // fails here instead of exhausting memory.
    uint64_t total = entries_.size() + static_cast<uint64_t>(count);
    if (total > static_cast<uint64_t>(PACK_MAX_ENTRIES)) {
        queueError("lst: ファイル数の上限を超えています。(%u > %d)", static_cast<unsigned int>(total),
                   PACK_MAX_ENTRIES);
        return 1;
    }
    for (long i = 0; i < count; ++i) {
        PackEntry e;
        std::memset(&e, 0, sizeof e);
        std::snprintf(e.path, sizeof e.path, "dummy_%04d", state.placeholders++);
        std::snprintf(e.rawLine, sizeof e.rawLine, "\"%s\"", e.path);
        e.alignment = state.alignment;
        e.compression = PACK_STORED;
        e.scrambleKey = state.key;
        e.userValue = state.userValue;
        e.placeholder = 1;
        if (appendEntry(e, e.path, e.rawLine) != 0) return 1;
    }
    return 0;
}

// Names the entry prefix + name, upper case with '\', '/' and '.' made '_',
// and appends it; line is what a refusal shows.
int PackBuilder::appendEntry(PackEntry& e, const char* name, const char* line) {
    char upper[PACK_TEXT_SIZE];
    std::strcpy(upper, name);
    upperCaseReplacing('_', "\\/.", upper);
    int n = std::snprintf(e.identifier, sizeof e.identifier, "%s%s", prefix_, upper);
    if (n < 0 || n >= PACK_TEXT_SIZE) {
        queueError("lst: 識別子が長すぎます。[%s]", line);
        return 1;
    }
    e.identifierLength = n;
    if (n > longestIdentifier_) longestIdentifier_ = n;
    entries_.push_back(e);
    return 0;
}

int PackBuilder::addEntry(const char* line, int length, int options, const ListState& state) {
    if (length >= PACK_TEXT_SIZE) {
        queueError("lst: 行が長すぎます。[%s]", line);
        return 1;
    }
    if (length < 4) {
        queueError("lst: ファイル名の書式が間違っています。[%s]", line);
        return 1;
    }
    if (line[0] != '"') {
        queueError("lst: ファイル名の書式 (行頭) が間違っています。[%s]", line);
        return 1;
    }
    if (line[length - 2] != '"' || line[length - 1] != ',') {
        queueError("lst: ファイル名の書式 (行末) が間違っています。[%s]", line);
        return 1;
    }
    if (options & (PACK_ID_FILE | PACK_DEF_ID_FILE)) {
        // Identifiers are made of these characters only, so paths use '/'.
        for (int i = 1; i < length - 2; ++i) {
            unsigned char c = static_cast<unsigned char>(line[i]);
            if (isLead(c)) {
                queueError("lst: ファイル名に全角文字は使用できません。[%s]", line);
                return 1;
            }
            bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '/' || c == '_';
            if (!allowed) {
                queueError("lst: ファイル名に使用できない文字(%c)が含まれています。[%s]", c, line);
                return 1;
            }
        }
    }
    if (entries_.size() + 1 > static_cast<size_t>(PACK_MAX_ENTRIES)) {
        queueError("lst: ファイル数の上限を超えています。(%d > %d)", static_cast<int>(entries_.size() + 1),
                   PACK_MAX_ENTRIES);
        return 1;
    }

    PackEntry e;
    std::memset(&e, 0, sizeof e);
    std::memcpy(e.rawLine, line, static_cast<size_t>(length));
    char work[PACK_TEXT_SIZE];
    std::memcpy(work, line, static_cast<size_t>(length) + 1);
    replaceChar('\\', '/', work);
    firstQuoted(e.path, work);
    // A device is opened as a file would be, and a serial port may never
    // answer: such a name is refused before anything opens it.
    if (isDeviceName(e.path)) {
        queueError(PACK_NOT_DISK_FILE, line);
        return 1;
    }

    char name[PACK_TEXT_SIZE];
    defineName(e.path, state.defineStyle, name);
    const char* from = name;
    if (state.stripBin && std::strncmp(name, "bin\\", 4) == 0) from += 4;
    e.alignment = state.alignment;
    e.compression = state.compression;
    e.scrambleKey = state.key;
    e.userValue = state.userValue;
    e.makeJab = state.makeJab;
    e.stripBin = state.stripBin;
    e.cleanText = state.cleanText;
    return appendEntry(e, from, line);
}

// The name an identifier is made of, by define style: 0 the path, 1 the path
// without extension, 2 the file name, 3 the file name without extension, 4 the
// last folder and the file name without extension. Only the file name's last
// '.' starts an extension, and a name without one is kept whole: a file at the
// list's top or without extension keeps its name instead of leaving the
// identifier as the bare prefix.
void PackBuilder::defineName(const char* path, int style, char* out) const {
    int last = -1, previous = -1, dot = -1;
    for (int i = 0; path[i];) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        if (isLead(c) && path[i + 1]) {
            i += 2;
            continue;
        }
        if (c == '\\') {
            previous = last;
            last = i;
            dot = -1;
        } else if (c == '.') {
            dot = i;
        }
        ++i;
    }
    int from = 0;
    if (style == 2 || style == 3) from = last + 1;
    else if (style == 4) from = previous + 1;
    int to = static_cast<int>(std::strlen(path));
    if ((style == 1 || style == 3 || style == 4) && dot > last + 1) to = dot;
    std::memcpy(out, path + from, static_cast<size_t>(to - from));
    out[to - from] = 0;
}

// ---------------------------------------------------------------------------
// Texts

void PackBuilder::cleanText(std::vector<unsigned char>& text) const {
    if (text.empty()) return;  // a length of 0 would make the table read a path
    TextTable table(application_, 0, 0);
    table.parse(reinterpret_cast<const char*>(text.data()), static_cast<unsigned int>(text.size()),
                TT_SKIP_EMPTY | TT_SKIP_COMMENTS, TT_TRIM);
    std::vector<unsigned char> out;
    out.reserve(text.size() + 2 * static_cast<size_t>(table.rowCount()));
    for (int r = 0; r < table.rowCount(); ++r) {
        const char* cell = table.cell(r, 0, 0);
        if (cell) out.insert(out.end(), cell, cell + std::strlen(cell));
        out.push_back('\r');
        out.push_back('\n');
    }
    text.swap(out);
}

int PackBuilder::writeExportText(FileReplacement* file, int mode) {
    std::string text;
    text.reserve((entries_.size() + 1) * 64);
    const int count = entryCount();
    for (int i = 0; i < count; ++i) {
        const PackEntry& e = entries_[static_cast<size_t>(i)];
        switch (mode) {
        case EXPORT_ID:
            appendLine(text, "\t%s,", e.identifier);
            break;
        case EXPORT_OFFSET:
            appendLine(text, "\t%8u,\t\t// %s", e.offset, e.identifier);
            break;
        case EXPORT_SIZE:
            appendLine(text, "\t%8u,\t\t// %s", e.storedSize, e.identifier);
            break;
        default: {
            // The numbers stand in one column, the "//" of a placeholder included.
            int pad = longestIdentifier_ - 2 * e.placeholder - e.identifierLength;
            appendLine(text, "%s#define %s%*s %d", e.placeholder ? "//" : "", e.identifier, pad > 0 ? pad : 0, "",
                       i);
        }
        }
    }
    switch (mode) {
    case EXPORT_ID:
        appendLine(text, "\t%sMAX", prefix_);
        break;
    case EXPORT_OFFSET: {
        const PackEntry* last = count ? &entries_.back() : nullptr;
        appendLine(text, "\t%8u", last ? last->offset + last->storedSize : 0u);
        break;
    }
    case EXPORT_SIZE:
        appendLine(text, "\t%8d", 0);
        break;
    default: {
        int pad = longestIdentifier_ - (static_cast<int>(std::strlen(prefix_)) + 3);
        appendLine(text, "#define %sMAX%*s %d", prefix_, pad > 0 ? pad : 0, "", count);
    }
    }
    if (text.size() > ARCHIVE_LIMIT || file->create() != 0) return 1;
    return file->write(text.data(), 0, static_cast<uint32_t>(text.size()));
}

// ---------------------------------------------------------------------------
// Incremental builds

int PackBuilder::isListChanged(const char* datPath) const {
    FileHandle dat(datPath);
    uint16_t stored[8];
    unsigned int got = 0;
    if (dat.open(FileHandle::READ) != 0 || dat.read(stored, 16, sizeof stored, &got) != 0 || got != sizeof stored)
        return 1;
    return sameTime(stored, listTime_) ? 0 : 1;
}

int PackBuilder::sourcesChanged(const char* listFolder, const char* datPath) const {
    FileHandle dat(datPath);
    if (dat.open(FileHandle::READ) != 0) return 1;
    const uint64_t size = dat.size();
    PackHeader header;
    unsigned int got = 0;
    if (size <= 16 || size < sizeof header || dat.read(&header, 0, sizeof header, &got) != 0 || got != sizeof header)
        return 1;
    const uint64_t count = entries_.size();
    if (std::memcmp(header.magic, "KIB\0", 4) != 0 || header.count != count ||
        size != header.tableOffset + count * (TABLE_ENTRY_SIZE + TIME_RECORD_SIZE))
        return 1;
    std::vector<PackTimeRecord> times(entries_.size());
    const uint32_t at = static_cast<uint32_t>(header.tableOffset + count * TABLE_ENTRY_SIZE);
    const unsigned int bytes = static_cast<unsigned int>(count * TIME_RECORD_SIZE);
    if (bytes && (dat.read(times.data(), at, bytes, &got) != 0 || got != bytes)) return 1;
    // A missing source reads as all zero, which no stored time of a source is.
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].placeholder) continue;
        PackTimeRecord now = sourceTime(listFolder, entries_[i].path);
        if (now.year == 0 || std::memcmp(&now, &times[i], sizeof now) != 0) return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The build

// The end of the last entry rounded up to the next multiple of 2,048; in 64
// bits, since the rounding may pass 4 GB.
uint64_t PackBuilder::tableOffset64() const {
    uint64_t end = 0;
    if (!entries_.empty()) end = static_cast<uint64_t>(entries_.back().offset) + entries_.back().storedSize;
    return (end + PACK_ALIGNMENT - 1) / PACK_ALIGNMENT * PACK_ALIGNMENT;
}

int PackBuilder::writeTimeTable(const char* listFolder, FileReplacement* dat, uint32_t at) {
    std::vector<PackTimeRecord> times(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i)
        if (!entries_[i].placeholder) times[i] = sourceTime(listFolder, entries_[i].path);
    return dat->write(times.data(), at, static_cast<uint32_t>(times.size() * sizeof(PackTimeRecord)));
}

// The entry table, the time table on request and last the header block,
// whose other bytes stay zero. The gap before the table reads as zeros.
int PackBuilder::writeTables(const char* listFolder, FileReplacement* dat, int options) {
    const uint64_t tableAt = tableOffset64();
    const uint64_t count = entries_.size();
    const uint64_t end =
        tableAt + count * (TABLE_ENTRY_SIZE + ((options & PACK_TIME_TABLE) ? TIME_RECORD_SIZE : 0));
    if (end > ARCHIVE_LIMIT) {
        queueError("dat: アーカイブのファイル サイズが 4 GB を超えました。[%s]", dat->target());
        return 1;
    }
    const uint32_t at = static_cast<uint32_t>(tableAt);
    std::vector<PackTableEntry> table(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) {
        table[i].offset = entries_[i].offset;
        table[i].storedSize = entries_[i].storedSize;
        table[i].compression = entries_[i].compression;
        table[i].userValue = entries_[i].userValue;
    }
    const uint32_t tableBytes = static_cast<uint32_t>(count * TABLE_ENTRY_SIZE);
    if (dat->write(table.data(), at, tableBytes) != 0 ||
        ((options & PACK_TIME_TABLE) && writeTimeTable(listFolder, dat, at + tableBytes) != 0))
        return writeFailed(dat);

    unsigned char block[PACK_HEADER_BLOCK] = {};
    PackHeader header;
    std::memset(&header, 0, sizeof header);
    std::memcpy(header.magic, "KIB\0", 4);
    header.tableOffset = at;
    header.count = static_cast<uint32_t>(count);
    std::memcpy(header.listTime, listTime_, sizeof header.listTime);
    std::memcpy(block, &header, sizeof header);
    if (dat->write(block, 0, sizeof block) != 0) return writeFailed(dat);
    return 0;
}

int PackBuilder::writeFailed(FileReplacement* dat) {
    queueError("dat: ファイルが開けません。[%s]", dat->target());
    return 1;
}

// ---------------------------------------------------------------------------
// Outputs named as inputs

int PackBuilder::refuseSharedFiles(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs) {
    int shared = firstSharedFile(outputs, inputs);
    if (shared < 0) return 0;
    refusedOutput_ = outputs[shared];
    return 1;
}

// ---------------------------------------------------------------------------
// Putting the outputs in place

namespace {

// Where each output comes from: the archive, a text file by its export mode,
// the define table.
const int OUTPUT_ARCHIVE = -1;
const int OUTPUT_TABLE = -2;

}  // namespace

int PackBuilder::build(const char* datPath, const char* listPath, const char* scriptFolder, const char* textFolder,
                       const char* exportName, int options, const char* prefix) {
    errors_.clear();
    refusedOutput_.clear();
    if (!(options & PACK_INDEPENDENT)) options &= ~PACK_TIME_TABLE;
    if (!(options & PACK_DEF_ID_FILE)) options &= ~PACK_FOR_SCRIPT;
    if (!scriptFolder) scriptFolder = "";
    if (!textFolder) textFolder = "";
    char listFolder[PATH_SIZE];
    fileFolderOf(listFolder, listPath);  // a list without folder: the current one

    char name[PATH_SIZE];
    if (exportName) {
        copyCut(name, exportName, sizeof name);
    } else {
        // The .dat's file name less its last four characters (".dat").
        copyCut(name, datPath + fileNamePart(datPath, nullptr), sizeof name);
        size_t n = std::strlen(name);
        name[n > 4 ? n - 4 : 0] = 0;
    }
    // Every output, in the order it is made and put in place.
    static const struct {
        int option;
        const char* format;
        int kind;
    } exports[] = {{PACK_ID_FILE, "%sfid_%s_id.txt", EXPORT_ID},
                   {PACK_OFFSET_FILE, "%sfid_%s_offset.txt", EXPORT_OFFSET},
                   {PACK_SIZE_FILE, "%sfid_%s_size.txt", EXPORT_SIZE},
                   {PACK_DEF_ID_FILE, "%sfid_%s.txt", EXPORT_DEFINES},
                   {PACK_FOR_SCRIPT, "%sfid_%s.sce", OUTPUT_TABLE}};
    std::vector<std::string> outputs;
    std::vector<int> kinds;
    if (!(options & PACK_NO_DAT)) {
        outputs.push_back(datPath);
        kinds.push_back(OUTPUT_ARCHIVE);
    }
    for (const auto& e : exports) {
        if (!(options & e.option)) continue;
        char path[1024];
        std::snprintf(path, sizeof path, e.format, e.kind == OUTPUT_TABLE ? scriptFolder : textFolder, name);
        outputs.push_back(path);
        kinds.push_back(e.kind);
    }

    // Nothing is read or written for a build that would replace its own list.
    if (refuseSharedFiles(outputs, std::vector<std::string>(1, listPath)) != 0) return 1;
    if (parseList(listPath, options, prefix) != 0) return 1;
    if (entries_.empty()) return 0;
    // A packed file that is an output would be read and then replaced.
    std::vector<std::string> sources;
    sourcePaths(listFolder, sources);
    if (refuseSharedFiles(outputs, sources) != 0) return 1;
    if ((options & PACK_INCREMENTAL) && isListChanged(datPath) == 0 && sourcesChanged(listFolder, datPath) == 0)
        return 0;

    // Every output is made aside; none is put in place before all are made.
    std::vector<std::unique_ptr<FileReplacement>> files;
    std::vector<FileReplacement*> all;
    for (const std::string& path : outputs) {
        files.emplace_back(new FileReplacement(path.c_str()));
        all.push_back(files.back().get());
    }
    FileReplacement* defines = nullptr;
    for (size_t i = 0; i < files.size(); ++i) {
        FileReplacement* file = all[i];
        if (kinds[i] == OUTPUT_ARCHIVE) {
            if (file->create() != 0) return writeFailed(file);
            int packed = packEntries(listFolder, (options & PACK_INDEPENDENT) ? PACK_HEADER_BLOCK : 0, file);
            if (packed != 0) return packed;
            if ((options & PACK_INDEPENDENT) && writeTables(listFolder, file, options) != 0) return 1;
        } else if (kinds[i] == OUTPUT_TABLE) {
            // The compiler reads the #define list where it waits to be put in
            // place, reports it by the list's name, and writes the table to a
            // temporary file beside the table's own.
            if (file->create() != 0) {
                queueError("txt: エクスポートに失敗しました。[%s]", file->target());
                return 1;
            }
            ScriptCompiler compiler(application_, compilerWindow_, nullptr);
            compiler.reportSourceAs(defines->target());
            if (defines->close() != 0 ||
                compiler.compile(textFolder, file->temporaryPath(), defines->temporaryPath(), 0) != 0) {
                queueError("txt: 定義ファイルのコンパイルに失敗しました。[%s]\n%s", defines->target(),
                           compiler.errorText());
                return 1;
            }
        } else {
            if (outputs[i].size() >= static_cast<size_t>(PATH_SIZE) || writeExportText(file, kinds[i]) != 0) {
                queueError("txt: エクスポートに失敗しました。[%s]", outputs[i].c_str());
                return 1;
            }
            if (kinds[i] == EXPORT_DEFINES) defines = file;
        }
    }
    if (stopRequested_) return 2;

    const char* failed = nullptr;
    if (commitTogether(all, &failed) != 0) {
        if (!(options & PACK_NO_DAT) && failed == all[0]->target()) return writeFailed(all[0]);
        queueError("txt: エクスポートに失敗しました。[%s]", failed);
        return 1;
    }
    return 0;
}
