// Zones and items for the managed-scene tests: a zone that counts the calls
// of its notification slots, reading one chunk from bytes, and round trips
// of nodes through memory files.
#pragma once

#include "foundation/MwMemberTestUtil.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/param/MwMemberPath.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "hms/HmsZone.h"
#include "plug/PlugFuzzSeed.h"
#include "system/KnvTestUtil.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A zone that notes the notification slots the item setters call.
class CCountingZone : public CHmsZone
{
public:
    void OnCollisionGroupChanging(CHmsCorpus*) override { m_Calls.push_back("group changing"); }
    void OnCollisionGroupChanged(CHmsCorpus*) override { m_Calls.push_back("group changed"); }
    void OnContactInterestChanging(CHmsCorpus*) override { m_Calls.push_back("interest changing"); }
    void OnContactInterestChanged(CHmsCorpus*) override { m_Calls.push_back("interest changed"); }
    std::vector<std::string> m_Calls;
};

// The items of the corpuses of a zone, bucket by bucket ("a b|c|...").
inline std::string ZoneLayout(CHmsZone& zone, const std::vector<std::pair<CHmsItem*, const char*>>& names)
{
    CFastBucketBuffer<CHmsCorpus*>& buckets = zone.GetCorpusBuckets();
    std::string s;
    for (u32 b = 0; b < buckets.GetBucketCount(); ++b)
    {
        if (b)
            s += '|';
        for (u32 i = 0; i < buckets.GetBucketSize(b); ++i)
        {
            const CHmsItem* item = buckets.GetElement(b, i)->GetItem();
            for (const auto& [named, name] : names)
                if (named == item)
                    s += name;
        }
    }
    return s;
}

// Sets a member through its reflected path.
template <class T>
u32 SetMember(CMwNod& nod, u32 memberId, const T& value)
{
    return MemberSet(nod, memberId, &value);
}

// Reads one chunk of a node from the bytes.
inline void ReadChunk(CMwNod& nod, u32 chunkId, const std::vector<u8>& bytes)
{
    CClassicBufferMemory stream;
    stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
    CClassicArchive ar;
    ar.OpenRead(&stream);
    nod.ArchiveChunk(ar, chunkId);
}

// Little-endian words as bytes.
inline std::vector<u8> Words(std::initializer_list<u32> words)
{
    std::vector<u8> bytes;
    for (u32 w : words)
        for (u32 i = 0; i < 4; ++i)
            bytes.push_back(static_cast<u8>(w >> (8 * i)));
    return bytes;
}

// A saved file as a seed of the archive fuzz target (when asked for).
inline void WriteKnvReadSeed(const char* name, const std::string& bytes)
{
    CClassicBufferMemory stream;
    stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
    WriteKnvReadSeed(name, stream);
}

// An engine over a temporary folder, with round trips through memory files.
class CHmsArchiveTest : public testing::Test
{
protected:
    CHmsArchiveTest() : m_Engine(m_Root) {}

    std::string Save(CMwNod* nod)
    {
        CClassicBufferMemory stream;
        EXPECT_TRUE(SaveNodToMemory(&stream, nod, CSystemNodArchive::Option_RFlag));
        std::string bytes(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
        m_Engine->RemoveMemoryFid(&stream);
        return bytes;
    }
    template <class T>
    CMwNodRef<T> Load(const std::string& bytes)
    {
        CClassicBufferMemory stream;
        stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
        CMwNod* out = nullptr;
        {
            CSystemNodArchive archive(m_Engine.Get());
            archive.LoadFromMemory(&stream, out);
        }
        m_Engine->RemoveMemoryFid(&stream);
        CMwNodRef<CMwNod> held(out);
        EXPECT_TRUE(out && out->IsKindOf(T::ClassId));
        return CMwNodRef<T>(out && out->IsKindOf(T::ClassId) ? static_cast<T*>(out) : nullptr);
    }

    CSystemTempFolder m_Root;
    CKnvTestEngine m_Engine;
};
