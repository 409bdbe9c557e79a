// Saves a node into a memory file and loads it back, in the binary or the
// text form of the archive, through a system engine of the test's own
// (a save with the R flag is binary, one without it text).
#pragma once

#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwNod.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include <cstring>
#include <vector>

// Rewrites every little-endian occurrence of one class id in the bytes of a
// binary file (an inline node's class); the number of places rewritten.
inline u32 ReplaceClassId(std::vector<u8>& bytes, u32 from, u32 to)
{
    const u8 fromBytes[4] = {u8(from), u8(from >> 8), u8(from >> 16), u8(from >> 24)};
    const u8 toBytes[4] = {u8(to), u8(to >> 8), u8(to >> 16), u8(to >> 24)};
    u32 replaced = 0;
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(&bytes[i], fromBytes, 4) == 0)
        {
            std::memcpy(&bytes[i], toBytes, 4);
            ++replaced;
        }
    return replaced;
}

class CFuncRoundTrip
{
public:
    // The bytes of the memory file of nod.
    std::vector<u8> Save(CMwNod* nod, bool text)
    {
        CClassicBufferMemory stream;
        CSystemNodArchive archive(&m_Engine);
        if (!archive.SaveToMemory(&stream, nod, text ? 0u : u32{CSystemNodArchive::Option_RFlag}))
            return {};
        m_Engine.RemoveMemoryFid(&stream);
        return std::vector<u8>(stream.GetData(), stream.GetData() + stream.GetSize());
    }
    // The node loaded from the bytes; null when the load fails.
    CMwNodRef<CMwNod> Load(const std::vector<u8>& bytes)
    {
        CClassicBufferMemory stream;
        if (!bytes.empty())
            stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
        CMwNod* out = nullptr;
        {
            CSystemNodArchive archive(&m_Engine);
            archive.LoadFromMemory(&stream, out);
        }
        m_Engine.RemoveMemoryFid(&stream);
        return out;
    }
    template <class T>
    CMwNodRef<T> Copy(T* nod, bool text)
    {
        CMwNodRef<CMwNod> loaded = Load(Save(nod, text));
        if (!loaded || !loaded->IsKindOf(T::ClassId))
            return nullptr;
        return static_cast<T*>(loaded.Get());
    }

private:
    CSystemEngine m_Engine;
};
