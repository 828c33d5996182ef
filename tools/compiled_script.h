// The compiled script file (.sce): a 48-byte header, then compiled code, a
// macro library or a define table. All integers are little-endian.
#pragma once

#include <cstdint>

#include "core/byte_order.h"

const uint32_t SCRIPT_KIND_CODE = 0x10000000;
const uint32_t SCRIPT_KIND_MACRO_LIBRARY = 0x10000001;
const uint32_t SCRIPT_KIND_DEFINE_TABLE = 0x10000002;
const uint32_t SCRIPT_KIND_BIT = 0x10000000;

const int COMPILED_HEADER_SIZE = 48;

struct CompiledScriptHeader {
    char magic[4];           // "KIB\0"
    uint32_t kind;
    uint32_t codeSize;       // recordCount in a define table
    uint32_t dataSize;
    uint32_t offsetTableSize;
    uint8_t reserved[12];
    uint16_t sourceTime[8];  // SYSTEMTIME of the source's last write, local time
};
static_assert(sizeof(CompiledScriptHeader) == 48, "header layout");

// One macro of a macro library; the data area of a library is a list of them.
struct MacroRecord {
    char name[32];
    uint32_t bodyOffset;         // from the start of the code area
    uint32_t bodyLength;
    uint32_t reserved;
    uint32_t parameterCount;
    uint32_t parameterUse[16];   // code offset of the tag of the last pN, 0 when unused
    uint8_t parameterKinds[16];  // operand kind masks from #type
};
static_assert(sizeof(MacroRecord) == 128, "macro record layout");

// One constant; the same record is the compiler's define table in memory.
struct DefineRecord {
    char name[64];
    uint8_t type;  // 0 defined without a value, 1 numeric
    uint8_t reserved[2];
    uint8_t used;
    int32_t value;
    uint32_t nameHash;
};
static_assert(sizeof(DefineRecord) == 76, "define record layout");

