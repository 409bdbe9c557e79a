// Member access and in-memory archive round trips for the boat record tests.
#pragma once

#include "foundation/MwMemberTestUtil.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "plug/PlugFuzzSeed.h"
#include "system/KnvTestUtil.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <string>

inline u32 BoatSet(CMwNod& nod, u32 memberId, const void* value)
{
    return MemberSet(nod, memberId, value);
}

template <class T>
T BoatGet(CMwNod& nod, u32 memberId)
{
    return MemberGet<T>(nod, memberId);
}

// A node member's value: the node itself.
inline CMwNod* BoatGetNod(CMwNod& nod, u32 memberId)
{
    CMwMemberPath path;
    path.SetFromMemberIds({memberId});
    CMwValueHolder holder;
    EXPECT_EQ(nod.ParamGet(&path, &holder), 0u) << std::hex << memberId;
    return static_cast<CMwNod*>(const_cast<void*>(holder.m_Value));
}

class CBoatArchiveTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { CMwClassInfo::InitAll(); }
    CBoatArchiveTest() : m_Engine(m_Root) {}

    // The node saved in memory; seedName also writes it as a knv_read seed.
    std::string Save(CMwNod* nod, const char* seedName = nullptr)
    {
        CClassicBufferMemory stream;
        EXPECT_TRUE(SaveNodToMemory(&stream, nod, CSystemNodArchive::Option_RFlag));
        if (seedName)
            WriteKnvReadSeed(seedName, stream);
        std::string bytes(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
        m_Engine->RemoveMemoryFid(&stream);
        return bytes;
    }
    // The node loaded from bytes; null when the load failed.
    CMwNodRef<CMwNod> Load(const std::string& bytes)
    {
        CClassicBufferMemory stream;
        stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
        CMwNod* out = nullptr;
        {
            CSystemNodArchive archive(m_Engine.Get());
            archive.LoadFromMemory(&stream, out);
        }
        m_Engine->RemoveMemoryFid(&stream);
        return CMwNodRef<CMwNod>(out);
    }
    template <class T>
    CMwNodRef<T> RoundTrip(T* nod, const char* seedName)
    {
        CMwNodRef<CMwNod> back = Load(Save(nod, seedName));
        EXPECT_TRUE(back && back->IsKindOf(T::ClassId));
        return CMwNodRef<T>(back && back->IsKindOf(T::ClassId) ? static_cast<T*>(back.Get()) : nullptr);
    }
    // Bytes of one chunk, written alone into a binary memory archive.
    static std::string ChunkBytes(CMwNod& nod, u32 chunkId)
    {
        CClassicBufferMemory stream;
        CClassicArchive ar;
        ar.OpenWrite(&stream);
        nod.ArchiveChunk(ar, chunkId);
        ar.CloseWrite();
        return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
    }
    // Reads one chunk from bytes through ar (binary).
    static void ReadChunk(CClassicArchive& ar, CMwNod& nod, u32 chunkId, const std::string& bytes)
    {
        CClassicBufferMemory stream;
        stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
        ar.OpenRead(&stream);
        try
        {
            nod.ArchiveChunk(ar, chunkId);
        }
        catch (...)
        {
            ar.CloseRead(); // the stream is the caller's
            throw;
        }
        ar.CloseRead();
    }

    CSystemTempFolder m_Root;
    CKnvTestEngine m_Engine;
};
