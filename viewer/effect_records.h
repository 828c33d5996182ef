// The parameter records of the effect and alpha-channel commands: what
// their dialogs fill, and what a batch record stores after its type, byte
// for byte (little-endian 32-bit integers, Shift_JIS paths). A record read
// from a file is checked before it is run.
#pragma once

#include <cstddef>
#include <cstdint>

// Effects are numbered 0 to EFFECT_COUNT - 1 in the order of the Edit menu.
const int EFFECT_COUNT = 35;

struct EffectParams {
    std::int32_t effectIndex;
    std::int32_t p1;
    std::int32_t p2;
    std::int32_t p3;
    std::int32_t p4;
};
static_assert(sizeof(EffectParams) == 20, "five integers");
static_assert(offsetof(EffectParams, p1) == 4 && offsetof(EffectParams, p4) == 16, "record layout");

// The picture whose gray becomes the alpha channel.
const int ALPHA_IMPORT_PATH_SIZE = 260;
struct AlphaImportRecord {
    char path[ALPHA_IMPORT_PATH_SIZE];
};
static_assert(sizeof(AlphaImportRecord) == 260, "the path alone");

// 0 when the record names an effect; 1 otherwise. Any parameter value is
// accepted: the operations treat most values outside their range as the
// nearest one inside it, and one an operation cannot take (an axis or a
// curve other than 0 and 1) makes the effect fail when it runs.
inline int checkEffectParams(const EffectParams& record) {
    return record.effectIndex >= 0 && record.effectIndex < EFFECT_COUNT ? 0 : 1;
}

// 0 when the path is a text that ends inside the record and is not empty.
inline int checkAlphaImportRecord(const AlphaImportRecord& record) {
    if (!record.path[0]) return 1;
    for (int i = 1; i < ALPHA_IMPORT_PATH_SIZE; ++i)
        if (!record.path[i]) return 0;
    return 1;
}
