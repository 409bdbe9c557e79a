/*
 * Reads the vendor text and feature word through the processor's identification instruction and
 * tests them for an Intel vendor with SSE. The overload that takes both values holds the test
 * itself, so it can be run on given values.
 */
#include "vision/Dx8Processor.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

u32 Dx8IsGenuineIntelWithSse(const char* vendor, u32 featureEdx)
{
    constexpr u32 SseBit = 1u << 25;
    return std::memcmp(vendor, "GenuineIntel", 12) == 0 && (featureEdx & SseBit) != 0 ? 1 : 0;
}

u32 Dx8IsGenuineIntelWithSse()
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    // Leaf 0 gives the vendor text, and leaf 1 gives the feature word; a failing query answers 0.
    if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0)
        return 0;
    char vendor[12];
    // The vendor text comes in EBX, EDX, ECX order.
    std::memcpy(vendor, &ebx, 4);
    std::memcpy(vendor + 4, &edx, 4);
    std::memcpy(vendor + 8, &ecx, 4);
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0)
        return 0;
    return Dx8IsGenuineIntelWithSse(vendor, edx);
#else
    return 0;
#endif
}
