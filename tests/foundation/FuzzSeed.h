// Writes fuzz seeds from the tests: when SALVORIN_WRITE_FUZZ_SEEDS names a
// folder, the bytes a test saved are kept there under the name given, for
// the corpus of the fuzz target that reads them (fuzz/corpus/<target>/).
// Without the variable nothing is written.
#pragma once

#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/MwTypes.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// The bytes as they are, after the prefix bytes (none by default).
inline void WriteFuzzSeed(const char* name, const void* data, size_t size, const std::string& prefix = {})
{
    const char* folder = std::getenv("SALVORIN_WRITE_FUZZ_SEEDS");
    if (folder == nullptr)
        return;
    std::ofstream out(std::filesystem::path(folder) / name, std::ios::binary);
    out.write(prefix.data(), static_cast<std::streamsize>(prefix.size()));
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline void WriteFuzzSeed(const char* name, const std::vector<u8>& bytes)
{
    WriteFuzzSeed(name, bytes.data(), bytes.size());
}

// An engine file saved in memory as a seed of the knv_read target, whose
// first byte 0 chooses the ordinary load.
inline void WriteKnvReadSeed(const char* name, CClassicBufferMemory& stream)
{
    WriteFuzzSeed(name, stream.GetData(), stream.GetSize(), std::string(1, '\0'));
}

// The same for bytes saved into a string.
inline void WriteKnvReadSeedBytes(const char* name, const std::string& bytes)
{
    WriteFuzzSeed(name, bytes.data(), bytes.size(), std::string(1, '\0'));
}
