// Shared pieces of the visual and tree function tests: vectors compared
// within a tolerance, the tail of a node's member and chunk lists, a chunk's
// bytes, round trips in both archive forms kept as fuzz seeds, and members
// set and read through paths.
#pragma once

#include "anim/FuncKeysRoundTrip.h"
#include "foundation/FuzzSeed.h"
#include "foundation/MwArchiveTestUtil.h"
#include "foundation/param/MwMemberPath.h"
#include "geometry/GmVec3.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

inline void FuncExpectVec(const GmVec3& v, f32 x, f32 y, f32 z, f32 eps = 1e-5f)
{
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

// The last ids of a node's member list, in order.
inline std::vector<u32> FuncLastMemberIds(const CMwNod& nod, u32 n)
{
    std::vector<u32> ids;
    const u32 count = nod.GetMemberCount();
    for (u32 i = count >= n ? count - n : 0; i < count; ++i)
        ids.push_back(nod.GetMemberId(i));
    return ids;
}

// The last ids of a node's chunk list with their flags.
inline std::vector<std::pair<u32, u32>> FuncLastChunks(const CMwNod& nod, u32 n)
{
    std::vector<std::pair<u32, u32>> chunks;
    const u32 count = nod.GetChunkCount();
    for (u32 i = count >= n ? count - n : 0; i < count; ++i)
        chunks.emplace_back(nod.GetChunkId(i), nod.GetChunkFlags(nod.GetChunkId(i)));
    return chunks;
}

// The body of one chunk as the binary archive writes it.
inline std::vector<u8> FuncChunkBytes(CMwNod& nod, u32 chunkId)
{
    CMemoryArchive out;
    nod.ArchiveChunk(out.Get(), chunkId);
    return out.Bytes();
}

// Saves and loads the function in both forms, keeping each file as a seed of
// the function reader's fuzz target.
template <class T>
std::vector<CMwNodRef<T>> FuncRoundTrips(T* nod, const std::string& seed)
{
    CFuncRoundTrip roundTrip;
    std::vector<CMwNodRef<T>> copies;
    for (bool text : {false, true})
    {
        const std::vector<u8> bytes = roundTrip.Save(nod, text);
        WriteFuzzSeed((seed + (text ? "_text" : "_binary")).c_str(), bytes);
        CMwNodRef<CMwNod> loaded = roundTrip.Load(bytes);
        EXPECT_TRUE(loaded && loaded->GetClassId() == T::ClassId) << seed << " text " << text;
        if (loaded && loaded->GetClassId() == T::ClassId)
            copies.push_back(static_cast<T*>(loaded.Get()));
    }
    return copies;
}

inline u32 FuncSetMember(CMwNod& nod, u32 memberId, const void* value)
{
    CMwMemberPath path(1);
    path.Append(reinterpret_cast<uptr>(CMwMemberInfo::FromMemberId(memberId)), MwPathKind_Member);
    path.ResetCursor();
    return nod.ParamSet(&path, value);
}

inline CMwNod* FuncGetNodMember(CMwNod& nod, u32 memberId)
{
    CMwMemberPath path(1);
    path.Append(reinterpret_cast<uptr>(CMwMemberInfo::FromMemberId(memberId)), MwPathKind_Member);
    path.ResetCursor();
    CMwValueHolder out;
    EXPECT_EQ(nod.ParamGet(&path, &out), MwParam_Ok);
    return static_cast<CMwNod*>(const_cast<void*>(out.m_Value));
}
