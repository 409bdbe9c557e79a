// The fuzz targets that the replay program holds: each target's entry
// (LLVMFuzzerTestOneInput of fuzz/<target>.cpp, renamed by the build) by the
// target's name. The table is made by the build (cmake/Fuzz.cmake).
#pragma once

#include <cstddef>
#include <cstdint>

struct SFuzzReplayTarget
{
    const char* m_Name;
    int (*m_Entry)(const uint8_t* data, size_t size);
};

extern const SFuzzReplayTarget g_FuzzReplayTargets[];
extern const size_t g_FuzzReplayTargetCount;
