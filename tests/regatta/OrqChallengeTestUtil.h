// Helpers of the competition tests: saving and loading a challenge through
// the chunk loop, raw chunk words, the entrant names of a match and the fuzz
// seeds the tests keep for the challenge_read target.
#pragma once

#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/MwTypes.h"
#include "regatta/OrqChallenge.h"

#include "foundation/MwArchiveTestUtil.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace challenge_test
{
// The challenge_read fuzz target's choice byte: bits 0 and 2 pick the class
// (the base, the championship, the tournament, the cup), bit 1 the text form.
enum : u8
{
    SeedBase = 0,
    SeedChampionship = 1,
    SeedText = 2,
    SeedTournament = 4,
    SeedCup = 5,
};

// With SALVORIN_WRITE_FUZZ_SEEDS naming a folder, the bytes are kept there as
// a seed of the challenge_read fuzz target behind its choice byte.
inline void WriteSeed(const char* name, u8 choice, const std::vector<u8>& bytes)
{
    const char* folder = std::getenv("SALVORIN_WRITE_FUZZ_SEEDS");
    if (folder == nullptr)
        return;
    std::ofstream out(std::filesystem::path(folder) / name, std::ios::binary);
    out.put(static_cast<char>(choice));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<u8> Save(COrqChallenge& challenge, bool text = false)
{
    CMemoryArchive out(text);
    challenge.Archive(out.Get());
    return out.Bytes();
}

// Reads the bytes into the node; false when the read fails.
inline bool Load(COrqChallenge& challenge, const std::vector<u8>& bytes, bool text = false)
{
    CMemoryArchive in(bytes, text);
    try
    {
        challenge.Archive(in.Get());
    }
    catch (const CClassicBufferException&)
    {
        return false;
    }
    return true;
}

// Raw little-endian words.
inline std::vector<u8> Words(std::initializer_list<u32> words)
{
    std::vector<u8> bytes;
    for (u32 w : words)
        for (u32 b = 0; b < 4; ++b)
            bytes.push_back(static_cast<u8>(w >> (8 * b)));
    return bytes;
}

inline std::vector<u8> operator+(std::vector<u8> a, const std::vector<u8>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The entrant chunk of entrants named "A", "B"... (binary form).
inline std::vector<u8> EntrantChunk(u32 count)
{
    std::vector<u8> bytes = Words({COrqChallenge::ChunkEntrants, count});
    for (u32 i = 0; i < count; ++i)
    {
        bytes = bytes + Words({10 + i, 1});
        bytes.push_back(static_cast<u8>('A' + i));
        bytes = bytes + Words({i, 0});
    }
    return bytes;
}

inline std::vector<std::string> EntrantNames(const SOrqChallengeMatch& match)
{
    std::vector<std::string> names;
    for (const SOrqChallengeMatchEntry* entry : match.m_Entries)
        names.push_back(entry->m_Entrant->m_Name.GetText());
    return names;
}

} // namespace challenge_test
