/*
 * Queries CPUID leaves 0 and 1 and turns the raw registers into a CpuInfo record. detectCpu does
 * the querying and passes both register sets to decodeCpuId, which touches no hardware and so
 * gives the same record for the same input.
 */
#include "surface/cpu_features.h"

#if LM_BITS == 32

#include <cpuid.h>

#include <cstring>

int decodeCpuId(const unsigned int leaf0[4], const unsigned int leaf1[4], CpuInfo* info) {
    std::memset(info, 0, sizeof *info);
    // The vendor text is EBX, EDX, ECX.
    char vendor[13];
    std::memcpy(vendor, &leaf0[1], 4);
    std::memcpy(vendor + 4, &leaf0[3], 4);
    std::memcpy(vendor + 8, &leaf0[2], 4);
    vendor[12] = '\0';
    if (std::strcmp(vendor, "GenuineIntel") == 0) {
        info->vendor = 0;
        std::strcpy(info->vendorName, "Intel");
    } else if (std::strcmp(vendor, "AuthenticAMD") == 0) {
        info->vendor = 1;
        std::strcpy(info->vendorName, "AMD");
    } else {
        info->vendor = -1;
        std::strcpy(info->vendorName, "Unknown");
    }
    // EAX of leaf 0 is the highest basic leaf; at 0 the vendor fields are already filled and
    // features stays 0.
    if (leaf0[0] == 0) return 1;
    const unsigned int ecx = leaf1[2], edx = leaf1[3];
    const struct {
        unsigned int reg;
        int bit;
        unsigned int feature;
    } bits[] = {
        {edx, 23, CPU_MMX}, {edx, 25, CPU_SSE},   {edx, 26, CPU_SSE2},  {ecx, 0, CPU_SSE3},
        {ecx, 9, CPU_SSSE3}, {ecx, 19, CPU_SSE41}, {ecx, 20, CPU_SSE42},
    };
    // Shift binds tighter than &, so EDX 0x00800000 >> 23 & 1 gives 1 and sets CPU_MMX.
    for (const auto& b : bits)
        if (b.reg >> b.bit & 1) info->features |= b.feature;
    return 0;
}

int detectCpu(CpuInfo* info) {
    unsigned int leaf0[4] = {0, 0, 0, 0}, leaf1[4] = {0, 0, 0, 0};
    // __get_cpuid tests first that the processor has the instruction at all.
    if (!__get_cpuid(0, &leaf0[0], &leaf0[1], &leaf0[2], &leaf0[3])) {
        std::memset(info, 0, sizeof *info);
        info->vendor = -1;
        std::strcpy(info->vendorName, "Unknown");
        return 1;
    }
    // When skipped, leaf1 keeps its zeros.
    if (leaf0[0] != 0) __get_cpuid(1, &leaf1[0], &leaf1[1], &leaf1[2], &leaf1[3]);
    return decodeCpuId(leaf0, leaf1, info);
}

#endif
