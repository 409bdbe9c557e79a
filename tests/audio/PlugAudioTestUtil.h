// Helpers of the audio resource tests: a listener that records the change
// codes it is told, member paths that go through chain elements, and raw
// chunk bodies.
#pragma once

#include "foundation/MwMemberTestUtil.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberPath.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

// A node that records the change codes it receives.
class CAudioNoticeLog : public CMwNod
{
public:
    void OnNodChanged(const u32* code, CMwNod*, const void*) override
    {
        m_Codes.push_back(code ? *code : 0u);
    }
    std::vector<u32> m_Codes;
};

// One element of a member path: a member id, or an index.
struct SAudioPathStep
{
    u32 m_Value;
    bool m_IsIndex = false;
};
inline SAudioPathStep AudioIndex(u32 index)
{
    return {index, true};
}

// The node a class member (or a container element) refers to.
inline CMwNod* AudioGetNod(CMwNod& nod, u32 memberId, std::initializer_list<u32> indices = {})
{
    CMwMemberPath path(1 + static_cast<u32>(indices.size()));
    path.SetFromMemberIds({memberId});
    for (u32 index : indices)
        path.Append(index, MwPathKind_Index);
    path.ResetCursor();
    CMwValueHolder out;
    EXPECT_EQ(nod.ParamGet(&path, &out), MwParam_Ok) << std::hex << memberId;
    return static_cast<CMwNod*>(const_cast<void*>(out.m_Value));
}

// Builds the path of the steps, first step first.
inline void AudioPath(CMwMemberPath& path, std::initializer_list<SAudioPathStep> steps)
{
    path.Reserve(static_cast<u32>(steps.size()));
    for (const SAudioPathStep& step : steps)
    {
        if (step.m_IsIndex)
            path.Append(step.m_Value, MwPathKind_Index);
        else
            path.Append(reinterpret_cast<uptr>(CMwMemberInfo::FromMemberId(step.m_Value)), MwPathKind_Member);
    }
    path.ResetCursor();
}

inline u32 AudioPathSet(CMwNod& nod, std::initializer_list<SAudioPathStep> steps, const void* value)
{
    CMwMemberPath path;
    AudioPath(path, steps);
    return nod.ParamSet(&path, value);
}

inline u32 AudioPathAdd(CMwNod& nod, std::initializer_list<SAudioPathStep> steps, const void* value)
{
    CMwMemberPath path;
    AudioPath(path, steps);
    return nod.ParamAdd(&path, value);
}

inline u32 AudioPathSub(CMwNod& nod, std::initializer_list<SAudioPathStep> steps, const void* value)
{
    CMwMemberPath path;
    AudioPath(path, steps);
    return nod.ParamSub(&path, value);
}

// Runs one chunk of the node over the bytes (reading) and answers whether it
// went through without a refused read.
inline bool AudioReadChunk(CMwNod& nod, u32 chunkId, const std::vector<u8>& bytes)
{
    CClassicBufferMemory stream;
    stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
    CClassicArchive ar;
    ar.OpenRead(&stream);
    try
    {
        nod.ArchiveChunk(ar, chunkId);
    }
    catch (const CClassicBufferException&)
    {
        return false;
    }
    return true;
}

// The bytes one chunk of the node writes.
inline std::vector<u8> AudioWriteChunk(CMwNod& nod, u32 chunkId)
{
    CClassicBufferMemory stream;
    CClassicArchive ar;
    ar.OpenWrite(&stream);
    nod.ArchiveChunk(ar, chunkId);
    return std::vector<u8>(stream.GetData(), stream.GetData() + stream.GetSize());
}

// Little-endian words as bytes.
inline std::vector<u8> AudioWords(std::initializer_list<u32> words)
{
    std::vector<u8> bytes;
    for (u32 w : words)
        for (u32 i = 0; i < 4; ++i)
            bytes.push_back(static_cast<u8>(w >> (8 * i)));
    return bytes;
}
