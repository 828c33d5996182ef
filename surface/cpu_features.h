// The processor feature test of the 32-bit build: what CPUID reports, of
// which the engine uses only the MMX bit. The 64-bit build has no such test.
#pragma once

#if LM_BITS == 32

enum CpuFeature {
    CPU_MMX = 0x01,
    CPU_SSE = 0x02,
    CPU_SSE2 = 0x04,
    CPU_SSE3 = 0x08,
    CPU_SSSE3 = 0x10,
    CPU_SSE41 = 0x20,
    CPU_SSE42 = 0x40,
};

struct CpuInfo {
    int vendor;              // 0 "GenuineIntel", 1 "AuthenticAMD", -1 any other
    unsigned int features;   // CpuFeature bits
    char vendorName[64];     // "Intel", "AMD" or "Unknown"
};

// 0 when the feature bits could be read; 1 when the processor has no CPUID
// leaf beyond 0 (or no CPUID at all): the features then stay 0.
int detectCpu(CpuInfo* info);

// The record made from what CPUID leaves 0 and 1 returned, each as EAX, EBX,
// ECX, EDX; leaf 1 is not looked at when leaf 0 names no higher leaf.
int decodeCpuId(const unsigned int leaf0[4], const unsigned int leaf1[4], CpuInfo* info);

#endif
