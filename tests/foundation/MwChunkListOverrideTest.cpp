// A chunk list that gives inherited chunks other flags: the ids stay in the
// enumeration, the loop neither writes nor reads a chunk turned off.
#include "foundation/nod/MwChunkListOverride.h"
#include "foundation/base/ClassicBuffer.h"

#include "MwArchiveTestUtil.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Each of the two chunks archives one u32, picked by id minus ClassId: 0x6000A000 is m_Values[0]
// and 0x6000A001 is m_Values[1]. Any other id goes on to CMwNod.
class CTestOverrideParentNod : public CMwNod
{
public:
    static constexpr u32 ClassId = 0x6000A000;
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_ReadWrite}, {ClassId + 1, MwChunk_ReadWrite})
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        if (chunkId == ClassId || chunkId == ClassId + 1)
        {
            ar.ArchiveNat32(&m_Values[chunkId - ClassId]);
            return 0;
        }
        return CMwNod::ArchiveChunk(ar, chunkId);
    }
    u32 m_Values[2] = {};
};

// Gives the parent's second chunk the flags 0 and adds the child's own chunk as read-only.
class CTestOverrideChildNod : public CTestOverrideParentNod
{
public:
    static constexpr u32 ClassId = 0x6000B000;
    MW_CHUNK_LIST_OVERRIDING(CTestOverrideParentNod, ({CTestOverrideParentNod::ClassId + 1, 0}),
                             {ClassId, MwChunk_Read})
};

// Lays each word out little-endian, as an archive writes it; 0x6000A000 becomes 00 A0 00 60.
std::vector<u8> Words(std::initializer_list<u32> words)
{
    std::vector<u8> bytes;
    for (u32 word : words)
        for (u32 i = 0; i < 4; ++i)
            bytes.push_back(static_cast<u8>(word >> (8 * i)));
    return bytes;
}
} // namespace

TEST(MwChunkListOverride, InheritedIdsStayEnumeratedWithTheirNewFlags)
{
    CTestOverrideChildNod nod;
    // Four ids: CMwNod's one chunk, the parent's two and the child's one.
    ASSERT_EQ(nod.GetChunkCount(), 4u);
    const u32 ids[] = {0x01001000, 0x6000A000, 0x6000A001, 0x6000B000};
    const u32 flags[] = {MwChunk_Read, MwChunk_ReadWrite, 0, MwChunk_Read};
    for (u32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ(nod.GetChunkId(i), ids[i]) << i;
        EXPECT_EQ(nod.GetChunkFlags(ids[i]), flags[i]) << i;
    }
    EXPECT_EQ(nod.GetChunkId(4), MwChunk_End);
    EXPECT_EQ(nod.GetChunkFlags(0x6000C000), MwChunk_End);
    // The parent keeps its own flags.
    EXPECT_EQ(CTestOverrideParentNod().GetChunkFlags(0x6000A001), MwChunk_ReadWrite);
}

TEST(MwChunkListOverride, LoopSkipsTheChunkOnWritingAndRefusesItOnReading)
{
    CTestOverrideChildNod nod;
    nod.m_Values[0] = 5;
    nod.m_Values[1] = 9;
    CMemoryArchive out;
    nod.Archive(out.Get());
    // Only 0x6000A000 is written, because CMwNod's chunk and the child's chunk are read-only and
    // 0x6000A001 has the flags 0.
    EXPECT_EQ(out.Bytes(), Words({0x6000A000, 5, MwChunk_End}));

    CMemoryArchive in(Words({0x6000A001, 9, MwChunk_End}));
    CTestOverrideChildNod back;
    // The chunk with the flags 0 is refused before its value is read, so m_Values[1] keeps its 0.
    EXPECT_THROW(back.Archive(in.Get()), CClassicBufferException);
    EXPECT_EQ(back.m_Values[1], 0u);
}
