// Writes an engine file saved in memory as a seed of the knv_read fuzz target
// when SALVORIN_WRITE_FUZZ_SEEDS names a folder (the seed's first byte 0
// chooses the ordinary load), and saves and loads nodes through such files.
#pragma once

#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwNod.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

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

// Saves the node as an engine file in memory (also as the seed of that name)
// and loads it back.
inline CMwNodRef<CMwNod> SaveAndLoadWithSeed(CMwNod& nod, const char* seedName)
{
    CSystemEngine engine;
    CClassicBufferMemory stream;
    EXPECT_TRUE(CSystemNodArchive(&engine).SaveToMemoryKeepFid(&stream, &nod, 0));
    WriteKnvReadSeed(seedName, stream);
    CMwNod* out = nullptr;
    CSystemNodArchive loader(&engine);
    loader.SetLoadFlags(CSystemNodArchive::LoadFlags_Load);
    EXPECT_TRUE(loader.LoadFromMemoryKeepFid(&stream, out));
    return CMwNodRef<CMwNod>(out);
}
