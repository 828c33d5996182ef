/*
 * Builds, checks, saves and loads the operations a batch run carries out, and turns its pattern
 * text into extensions. An operation starts zeroed with its type set, and a dialog then fills the
 * record that follows the type. Saving and loading move the 1,024-byte operations whole, and
 * neither looks at what the records hold. That is left to checkBatchOperation, which picks the
 * command's own range check by type and which the run calls before each step. List positions and
 * types differ in three places, so code that starts from a position converts it first.
 */
#include "viewer/batch_records.h"

#include <cstring>

#include "core/byte_order.h"
#include "core/file_replacement.h"
#include "core/file_system.h"
#include "formats/image_file.h"
#include "formats/picture_info.h"
#include "viewer/effect_records.h"
#include "viewer/effect_table.h"
#include "viewer/geometry_records.h"
#include "viewer/view_state.h"

namespace {

const char BATCH_MAGIC[4] = {'K', 'I', 'B', 0};

// The names of the types before the effects, which take the effects' names.
const char* const COMMAND_NAMES[BATCH_FIRST_EFFECT] = {
    "ファイルの保存",
    "画像解像度",
    "キャンバス サイズ",
    "切り抜き",
    "トリミング",
    "キャンバスの回転 - 左に 90 度",
    "キャンバスの回転 - 180 度",
    "キャンバスの回転 - 右に 90 度",
    "キャンバスの回転 - 左右に反転",
    "キャンバスの回転 - 上下に反転",
    "キャンバスの回転 - 角度を指定",
    "結合と分割 - 結合",
    "結合と分割 - 分割",
    "αチャンネル操作 - 新規作成",
    "αチャンネル操作 - 削除",
    "αチャンネル操作 - インポート",
    "αチャンネル操作 - RGB チャンネルと入れ替え",
    "αチャンネル操作 - 階調の反転",
    "ロスレス回転",
};

// Puts the value together byte by byte, lowest first, so it works at any alignment and whatever
// the machine's byte order. putWord is its inverse.
std::uint32_t word(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void putWord(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The format must be one that can save, and saveFormat must be one it knows. caps starts zeroed,
// so a format for which nothing is filled in counts as having no save formats.
int checkSaveChoice(const SaveChoice& c) {
    ImageFile formats(0);
    FormatCaps caps = {};
    formats.getCaps(c.formatId, &caps);
    int bits = 0;
    if (caps.saveFormatCount <= 0 || !formats.getSaveFormat(c.formatId, c.saveFormat, &bits)) return 1;
    if (c.bits != 1 && c.bits != 4 && c.bits != 8 && c.bits != 16 && c.bits != 24 && c.bits != 32) return 1;
    if (c.option != 0 && c.option != 1) return 1;
    // Quality counts for JPEG only; with another format any value in the field passes.
    if (c.formatId == FORMAT_JPEG && (c.quality < 1 || c.quality > 100)) return 1;
    return 0;
}

// A path field: a text that ends inside its bytes and is not empty.
int checkPathField(const char* path, int size) {
    if (!path[0]) return 1;
    // Without a zero inside the field, later string calls would read on past it.
    return std::memchr(path, 0, static_cast<size_t>(size)) ? 0 : 1;
}

}  // namespace

BatchOperation makeBatchOperation(int type) {
    BatchOperation op;
    std::memset(&op, 0, sizeof op);
    op.type = type;
    return op;
}

BatchOperation batchOperationAt(int position) {
    BatchOperation op = makeBatchOperation(batchOperationType(position));
    // The effect's record needs its index as well as the type: type 25 gives index 6.
    if (op.type >= BATCH_FIRST_EFFECT) batchRecord<EffectParams>(op)->effectIndex = op.type - BATCH_FIRST_EFFECT;
    return op;
}

// Rotation by an angle sits between the turns and the flips in the list.
int batchOperationType(int position) {
    // Positions 8, 9 and 10 give types 10, 8 and 9; every other position is its own type.
    if (position < 0 || position >= BATCH_TYPE_COUNT) return -1;
    if (position == 8) return BATCH_ANGLE;
    if (position == 9) return BATCH_FLIP_LEFT_RIGHT;
    if (position == 10) return BATCH_FLIP_TOP_BOTTOM;
    return position;
}

// The exact inverse of batchOperationType: type 10 goes back to position 8, type 8 to 9 and type 9
// to 10.
int batchListIndex(int type) {
    if (type < 0 || type >= BATCH_TYPE_COUNT) return -1;
    if (type == BATCH_ANGLE) return 8;
    if (type == BATCH_FLIP_LEFT_RIGHT) return 9;
    if (type == BATCH_FLIP_TOP_BOTTOM) return 10;
    return type;
}

const char* batchOperationName(int position) {
    int type = batchOperationType(position);
    if (type < 0) return "";
    // The table is in type order, so it is indexed by the converted type: position 8 shows the
    // name for type 10.
    if (type < BATCH_FIRST_EFFECT) return COMMAND_NAMES[type];
    const char* name = effectName(type - BATCH_FIRST_EFFECT);
    return name ? name : "";
}

int checkBatchOperation(const BatchOperation& op) {
    switch (op.type) {
    case BATCH_SAVE: return checkSaveChoice(*batchRecord<SaveChoice>(op));
    case BATCH_RESIZE: return checkResizeParams(*batchRecord<ResizeParams>(op));
    case BATCH_CANVAS: return checkCanvasParams(*batchRecord<CanvasParams>(op));
    case BATCH_CROP: return checkCropParams(*batchRecord<CropParams>(op));
    case BATCH_TRIM: return checkTrimParams(*batchRecord<TrimParams>(op));
    case BATCH_ANGLE: return checkAngleParams(*batchRecord<AngleParams>(op));
    case BATCH_JOIN: {
        const JoinParams& p = *batchRecord<JoinParams>(op);
        // The path is tested first, so checkJoinParams only sees one that ends inside its field.
        return checkPathField(p.path, sizeof p.path) || checkJoinParams(p);
    }
    case BATCH_SPLIT: return checkSplitParams(*batchRecord<SplitParams>(op));
    case BATCH_ALPHA_IMPORT: return checkAlphaImportRecord(*batchRecord<AlphaImportRecord>(op));
    case BATCH_LOSSLESS: return checkTransformParams(*batchRecord<TransformParams>(op));
    // These two lie in the effect range but run with a fixed effect and no record, so they must
    // return before the general effect check below.
    case BATCH_GRAY_SCALE:
    case BATCH_INVERT: return 0;
    default: break;
    }
    if (op.type >= BATCH_FIRST_EFFECT && op.type < BATCH_TYPE_COUNT)
        return checkEffectParams(*batchRecord<EffectParams>(op));
    // What is left are commands without a record, such as the turns and flips, for which a known
    // type is enough.
    return op.type >= 0 && op.type < BATCH_TYPE_COUNT ? 0 : 1;
}

int saveBatchFile(const char* path, const std::vector<BatchOperation>& ops) {
    if (!path || ops.empty()) return 1;
    unsigned char header[BATCH_HEADER_SIZE];
    std::memcpy(header, BATCH_MAGIC, 4);
    putWord(header + 4, BATCH_RECORD_WORD);
    putWord(header + 8, BATCH_RECORD_WORD);
    putWord(header + 12, static_cast<std::uint32_t>(ops.size()));
    FileReplacement out(path);
    out.write(header, 0, sizeof header);
    unsigned int offset = BATCH_HEADER_SIZE;
    for (const BatchOperation& op : ops) {
        unsigned char bytes[BATCH_OPERATION_SIZE];
        std::memcpy(bytes, &op, sizeof bytes);
        // Overwrites the copied type so that it is stored lowest byte first, as parseBatchFile
        // reads it.
        putWord(bytes, static_cast<std::uint32_t>(op.type));
        out.write(bytes, offset, sizeof bytes);
        offset += BATCH_OPERATION_SIZE;
    }
    return out.commit();
}

int parseBatchFile(const unsigned char* bytes, std::size_t size, std::vector<BatchOperation>& ops) {
    if (!bytes || size < BATCH_HEADER_SIZE) return 1;
    if (std::memcmp(bytes, BATCH_MAGIC, 4) != 0 || word(bytes + 4) != BATCH_RECORD_WORD ||
        word(bytes + 8) < BATCH_RECORD_WORD)
        return 1;
    // The check below divides the bytes after the header instead of multiplying the count, which
    // could overflow. A file of 2,064 bytes has room for (2064 - 16) / 1024 = 2 records, so a
    // count of 3 is refused, while bytes after the counted records are ignored.
    std::uint32_t count = word(bytes + 12);
    // The records must all be there: a count past the end refuses the file.
    if (count == 0 || count > (size - BATCH_HEADER_SIZE) / BATCH_OPERATION_SIZE) return 1;
    std::vector<BatchOperation> loaded(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const unsigned char* p = bytes + BATCH_HEADER_SIZE + static_cast<std::size_t>(i) * BATCH_OPERATION_SIZE;
        std::memcpy(&loaded[i], p, BATCH_OPERATION_SIZE);
        loaded[i].type = static_cast<std::int32_t>(word(p));
    }
    // The caller's list changes only here, after every check has passed.
    ops.swap(loaded);
    return 0;
}

int loadBatchFile(const char* path, std::vector<BatchOperation>& ops) {
    if (!path) return 1;
    std::vector<unsigned char> bytes;
    // More records than anyone builds in a dialog would not fit this limit.
    const std::uint64_t limit = BATCH_HEADER_SIZE + 65536ull * BATCH_OPERATION_SIZE;
    // One byte more than the limit is asked for, so that a file that is too long can be told from
    // one that just fits.
    if (readWholeFile(path, bytes, 0, limit + 1) != 0 || bytes.size() > limit) return 1;
    return parseBatchFile(bytes.data(), bytes.size(), ops);
}

// Cuts the text at each semicolon, trims spaces, drops one leading asterisk and skips pieces left
// empty. " *.PNG ;;*" gives just ".png". Duplicates are kept, and a null or empty text gives an
// empty list, for which the run lists no files.
std::vector<std::string> batchExtensions(const char* patterns) {
    std::vector<std::string> out;
    if (!patterns) return out;
    const char* p = patterns;
    while (*p) {
        const char* end = p;
        while (*end && *end != ';') ++end;
        std::string piece(p, end);
        size_t first = piece.find_first_not_of(' ');
        size_t last = piece.find_last_not_of(' ');
        piece = first == std::string::npos ? std::string() : piece.substr(first, last - first + 1);
        // "*.bmp" gives ".bmp"; the wildcard is all a piece may start with.
        if (!piece.empty() && piece[0] == '*') piece.erase(0, 1);
        if (!piece.empty()) {
            for (char& c : piece)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            out.push_back(piece);
        }
        // Steps over a semicolon but stays on the closing zero, so the loop ends there instead of
        // reading past the text.
        p = *end ? end + 1 : end;
    }
    return out;
}
