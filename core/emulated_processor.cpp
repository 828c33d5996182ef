/*
 * Recognises the emulator by the processor's brand string, which CPUID returns as 16 bytes from
 * each of three leaves.
 */
#include "core/emulated_processor.h"

#include <cpuid.h>

#include <cstring>

bool onEmulatedProcessor() {
    if (__get_cpuid_max(0x80000000, nullptr) < 0x80000004) return false;
    unsigned int words[12] = {};
    for (unsigned int i = 0; i < 3; ++i)
        __get_cpuid(0x80000002 + i, &words[i * 4], &words[i * 4 + 1], &words[i * 4 + 2], &words[i * 4 + 3]);
    // The 49th byte ends the text even when all 48 are used.
    char brand[49] = {};
    std::memcpy(brand, words, 48);
    return std::strstr(brand, "QEMU TCG") != nullptr;
}
