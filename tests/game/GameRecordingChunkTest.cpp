// Replay and ghost chunks from damaged files: every malformed chunk fails as
// a short read does and leaves the object empty; a state record cut or
// damaged inside the stream stops playback when it is reached.
#include "game/GameRecordingTestUtil.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace
{
constexpr u32 EndMark = 0xFACADE01;

// The class chunk read alone; false when it failed.
bool ReadChunk(CMwNod& nod, u32 chunkId, const std::string& bytes)
{
    CClassicBufferMemory stream;
    stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
    CSystemNodArchive ar;
    ar.OpenRead(&stream);
    bool read = true;
    try
    {
        nod.ArchiveChunk(ar, chunkId);
    }
    catch (const CClassicBufferException&)
    {
        read = false;
    }
    ar.CloseRead();
    return read;
}

// A replay chunk: N bytes of stream, the offsets, the extra values.
std::string ReplayChunk(u32 n, const std::string& bytes, std::initializer_list<u32> offsets,
                        u32 extraCount = 0)
{
    std::string chunk = U32Bytes({n}) + bytes + U32Bytes({10, static_cast<u32>(offsets.size())}) +
                        U32Bytes(offsets) + U32Bytes({0, 7, 10, extraCount});
    for (u32 i = 0; i < extraCount && i < 4; ++i)
        chunk += U32Bytes({i});
    return chunk + U32Bytes({1000, 0xFFFFFFFF, 0});
}

// A ghost chunk: N bytes of stream, E, then the entries' bytes.
std::string GhostChunk(u32 n, const std::string& bytes, u32 count, std::initializer_list<u32> entries)
{
    return U32Bytes({n}) + bytes + U32Bytes({count}) + U32Bytes(entries);
}

using GameRecordingChunks = CRecordingTest;
} // namespace

TEST_F(GameRecordingChunks, MalformedChunksFailAndLeaveItEmpty)
{
    const std::string bytes(8, '\x55');
    const std::string validReplay = ReplayChunk(8, bytes, {0, 4, 8}, 2);
    const std::string validGhost = GhostChunk(8, bytes, 2, {0, 0, 8, 50});
    struct SCase
    {
        const char* m_Name;
        bool m_Ghost;
        std::string m_Chunk;
        bool m_Reads;
    };
    std::vector<SCase> cases = {
        {"replay_valid", false, validReplay, true},
        {"replay_size_beyond", false, ReplayChunk(0xFFFFFFF0, bytes, {0}), false},
        {"replay_samples_beyond", false, ReplayChunk(8, bytes, {0}).replace(16, 4, U32Bytes({0x40000000})),
         false},
        {"replay_extras_beyond", false, ReplayChunk(8, bytes, {0}, 0x40000000), false},
        {"replay_offset_beyond", false, ReplayChunk(8, bytes, {0, 9}), false},
        {"ghost_valid", true, validGhost, true},
        {"ghost_size_beyond", true, GhostChunk(0x7FFFFFFF, bytes, 2, {0, 0, 8, 50}), false},
        {"ghost_entries_beyond", true, GhostChunk(8, bytes, 0x20000000, {0, 0}), false},
        {"ghost_offset_beyond", true, GhostChunk(8, bytes, 2, {0, 0, 9, 50}), false},
    };
    // Every truncation of the valid chunks.
    for (const std::string* valid : {&validReplay, &validGhost})
        for (size_t cut = 0; cut < valid->size(); ++cut)
            cases.push_back({nullptr, valid == &validGhost, valid->substr(0, cut), false});

    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Name ? c.m_Name : "truncated to " + std::to_string(c.m_Chunk.size()));
        CMwNodRef<CGameReplay> replay = new CGameReplay;
        CMwNodRef<CGameGhost> ghost = new CGameGhost;
        CMwNod& nod = c.m_Ghost ? static_cast<CMwNod&>(*ghost) : *replay;
        const u32 chunkId = c.m_Ghost ? CGameGhost::ClassId : CGameReplay::ClassId;
        // Filled first, so that a failed read is seen to empty it.
        ASSERT_TRUE(ReadChunk(nod, chunkId, c.m_Ghost ? validGhost : validReplay));
        EXPECT_EQ(ReadChunk(nod, chunkId, c.m_Chunk), c.m_Reads);
        if (c.m_Ghost)
        {
            EXPECT_EQ(ghost->GetSize(), c.m_Reads ? 8u : 0u);
            EXPECT_EQ(ghost->GetIndex().GetCount(), c.m_Reads ? 2u : 0u);
        }
        else
        {
            EXPECT_EQ(replay->GetStream().GetSize(), c.m_Reads ? 8u : 0u);
            EXPECT_EQ(replay->GetFrameOffsets().GetCount(), c.m_Reads ? 3u : 0u);
            EXPECT_EQ(replay->GetExtraValues().GetCount(), c.m_Reads ? 2u : 0u);
        }
        if (c.m_Name)
            WriteReplayReadSeed(c.m_Name, ReplayReadForm(c.m_Ghost, false),
                                U32Bytes({chunkId}) + c.m_Chunk + U32Bytes({EndMark}));
    }
}

// A replay whose last sample's state record is cut plays the samples before
// it and stops when it reaches it.
TEST_F(GameRecordingChunks, CutRecordStopsReplayPlayback)
{
    CRecordedMobil mobil;
    CMwNodRef<CGameReplay> replay = new CGameReplay;
    replay->AddRecordedNod(mobil.Get());
    Record(*replay, 3, &mobil);
    replay->GetStream().SetSize(replay->GetStream().GetSize() - 5);
    WriteReplayReadSeed("replay_cut_record", ReplayReadForm(false, false), WriteChunks(*replay));

    mobil.MakeZombie();
    mobil.MoveTo(-1.f);
    replay->StartPlayback();
    SetTime(replay->GetStartTime());
    EXPECT_TRUE(replay->IsRunning());
    EXPECT_EQ(mobil.SlotX(1), 0.f);
    EXPECT_EQ(mobil.SlotX(0), 10.f);
    SetTime(replay->GetStartTime() + 2 * Period);
    EXPECT_FALSE(replay->IsRunning());
    EXPECT_EQ(mobil.SlotX(1), 0.f);
}

// A ghost whose records are cut at the end of the stream, or carry a value
// that is not a number, stops playing at the step that reaches them.
TEST_F(GameRecordingChunks, DamagedRecordStopsGhostPlayback)
{
    CRecordedMobil mobil;
    CMwNodRef<CGameGhost> recorded = new CGameGhost;
    recorded->SetObject(mobil.Get());
    Record(*recorded, 3, &mobil);
    const std::string records(reinterpret_cast<const char*>(recorded->GetStream().GetData()), 39);
    const u32 nan = std::bit_cast<u32>(std::numeric_limits<f32>::quiet_NaN());
    const std::string damaged = records.substr(0, 27) + U32Bytes({nan}) + records.substr(31);
    const struct
    {
        const char* m_Name;
        std::string m_Chunk;
    } cases[] = {
        {"ghost_cut_record", GhostChunk(34, records.substr(0, 34), 3, {0, 0, 13, 50, 26, 100})},
        {"ghost_nan_record", GhostChunk(39, damaged, 3, {0, 0, 13, 50, 26, 100})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        WriteReplayReadSeed(c.m_Name, ReplayReadForm(true, false),
                            U32Bytes({CGameGhost::ClassId}) + c.m_Chunk + U32Bytes({EndMark}));
        CMwNodRef<CGameGhost> ghost = new CGameGhost;
        ASSERT_TRUE(ReadChunk(*ghost, CGameGhost::ClassId, c.m_Chunk));
        mobil.MoveTo(-1.f);
        ghost->SetObject(mobil.Get());
        ghost->StartPlayback(0, false);
        SetTime(Origin);
        EXPECT_NE(ghost->GetPlayCommand(), nullptr);
        EXPECT_EQ(mobil.SlotX(1), 0.f);
        EXPECT_EQ(mobil.SlotX(0), 10.f);
        SetTime(Origin + Period);
        EXPECT_EQ(ghost->GetPlayCommand(), nullptr);
        EXPECT_EQ(mobil.SlotX(1), 10.f);
        EXPECT_EQ(mobil.SlotX(0), 10.f);
    }
}
