// Writes an engine file saved in memory as a seed of the knv_read fuzz target
// when SALVORIN_WRITE_FUZZ_SEEDS names a folder (the seed's first byte 0
// chooses the ordinary load).
#pragma once

#include "foundation/base/ClassicBufferMemory.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

inline void WriteKnvReadSeed(const char* name, CClassicBufferMemory& stream)
{
    const char* folder = std::getenv("SALVORIN_WRITE_FUZZ_SEEDS");
    if (folder == nullptr)
        return;
    std::ofstream out(std::filesystem::path(folder) / name, std::ios::binary);
    out.put(0);
    out.write(reinterpret_cast<const char*>(stream.GetData()),
              static_cast<std::streamsize>(stream.GetSize()));
}

// The same for bytes saved into a string.
inline void WriteKnvReadSeedBytes(const char* name, const std::string& bytes)
{
    CClassicBufferMemory stream;
    stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
    WriteKnvReadSeed(name, stream);
}
