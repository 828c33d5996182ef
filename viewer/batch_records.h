// Batch processing's records: one BatchOperation per entry of the list to
// run (its type, then its command's parameter record), the .batch file
// that keeps a list, and the available list's order and names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

const int BATCH_OPERATION_SIZE = 1024;
const int BATCH_TYPE_COUNT = 54;
const int BATCH_HEADER_SIZE = 16;
const std::uint32_t BATCH_RECORD_WORD = 256;

// The types.
const int BATCH_SAVE = 0;
const int BATCH_RESIZE = 1;
const int BATCH_CANVAS = 2;
const int BATCH_CROP = 3;
const int BATCH_TRIM = 4;
const int BATCH_ROTATE_LEFT = 5;
const int BATCH_ROTATE_180 = 6;
const int BATCH_ROTATE_RIGHT = 7;
const int BATCH_FLIP_LEFT_RIGHT = 8;
const int BATCH_FLIP_TOP_BOTTOM = 9;
const int BATCH_ANGLE = 10;
const int BATCH_JOIN = 11;
const int BATCH_SPLIT = 12;
const int BATCH_ALPHA_NEW = 13;
const int BATCH_ALPHA_DELETE = 14;
const int BATCH_ALPHA_IMPORT = 15;
const int BATCH_ALPHA_SWAP = 16;
const int BATCH_ALPHA_INVERT = 17;
const int BATCH_LOSSLESS = 18;
const int BATCH_FIRST_EFFECT = 19;
const int BATCH_GRAY_SCALE = 25;
const int BATCH_INVERT = 26;

// Zero-filled before use: the type, the command's record, zeros.
struct BatchOperation {
    std::int32_t type;
    unsigned char record[BATCH_OPERATION_SIZE - 4];
};
static_assert(sizeof(BatchOperation) == BATCH_OPERATION_SIZE, "one record is 1,024 bytes");

// A zeroed operation of that type.
BatchOperation makeBatchOperation(int type);
// What adding the available list's position p starts from before its dialog
// fills the record: the position's type, and for an effect type its effect
// index (type - 19).
BatchOperation batchOperationAt(int position);
// The command's record inside the operation.
template <typename Record>
Record* batchRecord(BatchOperation& op) {
    static_assert(sizeof(Record) <= sizeof op.record, "fits the operation");
    return reinterpret_cast<Record*>(op.record);
}
template <typename Record>
const Record* batchRecord(const BatchOperation& op) {
    return reinterpret_cast<const Record*>(op.record);
}

// The available list's position p (0-53) to its type and back; -1 outside.
int batchOperationType(int position);
int batchListIndex(int type);
// The name at position p (Shift_JIS), "" outside.
const char* batchOperationName(int position);

// 0 when the operation's type is known and its record lies inside its
// command's ranges; 1 otherwise (it must not run).
int checkBatchOperation(const BatchOperation& op);

// The .batch file: "KIB\0", 256, 256, the count, then the records. Written
// through a temporary file; 0 written, 1 failed (the old file stays whole).
int saveBatchFile(const char* path, const std::vector<BatchOperation>& ops);
// 0 loaded into ops; 1 for a file that cannot be read or is damaged (short,
// another header, no records, a count past its end): ops is then unchanged.
int loadBatchFile(const char* path, std::vector<BatchOperation>& ops);
// The same on bytes already read.
int parseBatchFile(const unsigned char* bytes, std::size_t size, std::vector<BatchOperation>& ops);

// The patterns text ("*.bmp;*.PNG") as lower-case extensions with their dot
// (".bmp", ".png"), as the folder listing compares them.
std::vector<std::string> batchExtensions(const char* patterns);
