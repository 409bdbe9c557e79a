// The replay on the manual clock: its samples, the full stream, the chunk,
// and which samples playback reads frame by frame.
#include "game/GameReplay.h"
#include "game/GameRecordingTestUtil.h"

#include "game/GameMobil.h"
#include "system/SystemNodArchive.h"

#include <string>
#include <utility>
#include <vector>

namespace
{
class GameReplay : public CRecordingTest
{
protected:
    CMwNodRef<CGameReplay> m_Replay = new CGameReplay;
    CMwNodRef<CNumberingApp> m_App = new CNumberingApp;
};

using Reads = std::vector<std::pair<u32, u32>>;
} // namespace

// A new replay is idle with its stream reserved; recording without game or
// mobils takes empty samples, all at offset 0, one period each.
TEST_F(GameReplay, EmptySamplesGrowTheDurationByOnePeriod)
{
    EXPECT_EQ(m_Replay->GetStream().GetCapacity(), CGameReplay::StreamCapacity);
    EXPECT_EQ(ReadU32Member(*m_Replay, CGameReplay::Member_Duration), 0u);
    EXPECT_EQ(ReadU32Member(*m_Replay, CGameReplay::Member_IsRunning), 0u);
    m_Replay->StartRecording();
    EXPECT_EQ(ReadU32Member(*m_Replay, CGameReplay::Member_IsRunning), 1u);
    EXPECT_EQ(m_Replay->GetStartTime(), Origin);
    for (u32 samples = 1; samples <= 4; ++samples)
    {
        while (m_Replay->GetFrameOffsets().GetCount() < samples)
            Frame(Period);
        EXPECT_EQ(ReadU32Member(*m_Replay, CGameReplay::Member_Duration), samples * Period);
    }
    for (u32 offset : m_Replay->GetFrameOffsets())
        EXPECT_EQ(offset, 0u);
    EXPECT_EQ(m_Replay->GetStream().GetSize(), 0u);
    m_Replay->StopRecording();
    EXPECT_FALSE(m_Replay->IsRunning());
}

// The sampler stops taking samples once fewer than 400 bytes are left, logs
// that once, and stays installed.
TEST_F(GameReplay, FullStreamLogsOnceAndKeepsRecording)
{
    m_App->m_Padding = CGameReplay::StreamCapacity - 4 - 300;
    m_Replay->SetGame(m_App.Get());
    CLogCapture log;
    m_Replay->StartRecording();
    for (u32 i = 0; i < 5; ++i)
        Frame(Period);
    EXPECT_EQ(m_Replay->GetFrameOffsets().GetCount(), 1u);
    EXPECT_EQ(m_App->m_Written, 1u);
    EXPECT_EQ(log.Text(), "Replay buffer overrun!\r\n");
    EXPECT_TRUE(m_Replay->IsRunning());
    // A second replay filling up logs nothing more in this run.
    CMwNodRef<CGameReplay> second = new CGameReplay;
    second->SetGame(m_App.Get());
    second->StartRecording();
    for (u32 i = 0; i < 3; ++i)
        Frame(Period);
    EXPECT_EQ(log.Text(), "Replay buffer overrun!\r\n");
}

// Playback reads sample index into slot 1 and the next into slot 0; a frame
// with the same index reads nothing; past the end the last sample stays.
TEST_F(GameReplay, PlaybackReadsTheSamplesOfTheCurrentPeriod)
{
    m_App->m_ReplayValue = 77;
    m_Replay->SetGame(m_App.Get());
    Record(*m_Replay, 4);
    EXPECT_EQ(m_Replay->GetReplayValue(), 77u);

    SetTime(Origin);
    m_Replay->StartPlayback();
    EXPECT_EQ(m_Replay->GetLastPlayedIndex(), -1);
    struct SStep
    {
        u32 m_Time;
        s32 m_Index;
        Reads m_Reads;
    };
    const SStep steps[] = {
        {Origin, 0, {{1, 0}, {0, 1}}},        {Origin + 20, 0, {}},
        {Origin + 50, 1, {{1, 1}, {0, 2}}},   {Origin + 170, 3, {{1, 3}, {0, 3}}},
        {Origin + 500, 10, {{1, 3}, {0, 3}}}, {Origin + 520, 10, {}},
    };
    for (const SStep& step : steps)
    {
        m_App->m_Reads.clear();
        SetTime(step.m_Time);
        EXPECT_EQ(m_Replay->GetLastPlayedIndex(), step.m_Index) << step.m_Time;
        EXPECT_EQ(m_App->m_Reads, step.m_Reads) << step.m_Time;
    }
    EXPECT_EQ(m_App->m_ReplayValueSeen, 77u);
    EXPECT_TRUE(m_Replay->IsAtEnd());
    // A restart goes back to the first sample.
    m_App->m_Reads.clear();
    m_Replay->StartPlayback();
    SetTime(Origin);
    EXPECT_EQ(m_App->m_Reads, (Reads{{1, 0}, {0, 1}}));
    EXPECT_FALSE(m_Replay->IsAtEnd());
    m_Replay->StopRecording();
}

// Playback on the game's own clock, whatever the game time: a moment reads
// its period's sample into slot 1 and the next into slot 0, the same moment
// again nothing, a moment past the end the last sample; a rewind reads again.
TEST_F(GameReplay, PlayAtReadsTheSamplesOfTheMomentGiven)
{
    m_Replay->SetGame(m_App.Get());
    EXPECT_FALSE(m_Replay->PlayAt(0)) << "no samples";
    Record(*m_Replay, 4);
    const u32 frozen = GameTime();
    const std::pair<u32, Reads> steps[] = {
        {0, {{1, 0}, {0, 1}}},   {20, {}},  {50, {{1, 1}, {0, 2}}}, {170, {{1, 3}, {0, 3}}},
        {500, {{1, 3}, {0, 3}}}, {520, {}},
    };
    for (const auto& [ms, reads] : steps)
    {
        m_App->m_Reads.clear();
        EXPECT_TRUE(m_Replay->PlayAt(ms));
        EXPECT_EQ(m_App->m_Reads, reads) << ms;
        EXPECT_EQ(m_Replay->IsPastEnd(ms), ms >= 4 * Period) << ms;
    }
    EXPECT_EQ(GameTime(), frozen);
    EXPECT_FALSE(m_Replay->IsRunning()) << "no player command";
    m_App->m_Reads.clear();
    m_Replay->RewindPlayback();
    EXPECT_TRUE(m_Replay->PlayAt(520));
    EXPECT_EQ(m_App->m_Reads, (Reads{{1, 3}, {0, 3}}));
}

// Playing a replay without samples reads nothing; recording does not start
// while the replay plays, nor restart while it records.
TEST_F(GameReplay, NoSamplesAndBusyReplay)
{
    m_Replay->SetGame(m_App.Get());
    m_Replay->StartPlayback();
    CMwCmdFastCall* player = m_Replay->GetCommand();
    Frame(Period);
    EXPECT_TRUE(m_App->m_Reads.empty());
    EXPECT_TRUE(m_Replay->IsAtEnd());
    m_Replay->StartRecording();
    EXPECT_EQ(m_Replay->GetCommand(), player);
    Frame(Period);
    EXPECT_TRUE(m_Replay->IsEmpty());
    m_Replay->StopRecording();

    Record(*m_Replay, 2);
    m_Replay->StartRecording();
    const u32 start = m_Replay->GetStartTime();
    Frame(Period);
    m_Replay->StartRecording();
    EXPECT_EQ(m_Replay->GetStartTime(), start);
    m_Replay->StopRecording();
}

// The chunk field by field: N and the bytes, 10, the offsets, the reserved
// word, the replay value (above 10,000 it becomes 0 once written), 10, the
// extra values, the start time, the attachment, its value.
TEST_F(GameReplay, ChunkLayout)
{
    m_App->m_ReplayValue = 12000;
    m_Replay->SetGame(m_App.Get());
    Record(*m_Replay, 2);
    EXPECT_EQ(m_Replay->GetReplayValue(), 12000u);
    CSystemNodArchive ar;
    CClassicBufferMemory stream;
    ar.OpenWrite(&stream);
    m_Replay->ArchiveChunk(ar, CGameReplay::ClassId);
    ar.CloseWrite();
    const std::string expected = U32Bytes({8, 0, 1, 10, 2, 0, 4, 0, 12000, 10, 0, Origin, 0xFFFFFFFF, 0});
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize()), expected);
    EXPECT_EQ(m_Replay->GetReplayValue(), 0u);
}

// Written and read back, in both forms: the same stream bytes, offsets,
// start time and replay value (one above 10,000 comes back as 0), and the
// attachment with its value.
TEST_F(GameReplay, ChunkRoundTrip)
{
    m_App->m_Padding = 3;
    m_Replay->SetGame(m_App.Get());
    Record(*m_Replay, 3);
    // The seeds carry no attachment: a memory archive without a file's node
    // table reads only the null reference.
    WriteReplayReadSeed("replay_binary", ReplayReadForm(false, false), WriteChunks(*m_Replay));
    WriteReplayReadSeed("replay_text", ReplayReadForm(false, true), WriteChunks(*m_Replay, true));
    CMwNodRef<CGameMobil> attachment = new CGameMobil;
    attachment->m_SavedLocation.m_Trans.x = 5.f;
    m_Replay->SetAttachment(attachment.Get(), 9);
    for (const auto& [value, back] : {std::pair{10000u, 10000u}, {12000u, 0u}})
        for (bool text : {false, true})
        {
            m_Replay->SetReplayValue(value);
            CClassicBufferMemory file;
            ASSERT_TRUE(CSystemNodArchive(&m_System).SaveToMemoryKeepFid(
                &file, m_Replay.Get(), text ? u32{CSystemNodArchive::Option_Text} : 0u));
            file.Rewind();
            CMwNod* loaded = nullptr;
            ASSERT_TRUE(CSystemNodArchive(&m_System).LoadFromMemoryKeepFid(&file, loaded));
            CMwNodRef<CMwNod> hold(loaded);
            ASSERT_TRUE(loaded->IsKindOf(CGameReplay::ClassId));
            const CGameReplay& copy = *static_cast<CGameReplay*>(loaded);
            EXPECT_TRUE(copy.GetStream().IsEqual(m_Replay->GetStream()));
            EXPECT_EQ(copy.GetStream().GetSize(), 3u * 7u);
            ASSERT_EQ(copy.GetFrameOffsets().GetCount(), 3u);
            for (u32 i = 0; i < 3; ++i)
                EXPECT_EQ(copy.GetFrameOffsets()[i], 7u * i);
            EXPECT_EQ(copy.GetStartTime(), Origin);
            EXPECT_EQ(copy.GetReplayValue(), back);
            u32 attachedValue = 0;
            CMwNod* attached = copy.GetAttachment(&attachedValue);
            ASSERT_NE(attached, nullptr);
            ASSERT_TRUE(attached->IsKindOf(CGameMobil::ClassId));
            EXPECT_EQ(static_cast<CGameMobil*>(attached)->GetSavedLocation().m_Trans.x, 5.f);
            EXPECT_EQ(attached->GetRefCount(), 1u); // the replay's reference
            EXPECT_EQ(attachedValue, 9u);
        }
}

// Each recorded mobil's state follows its sector's identifier in a sample;
// playback skips the identifier and gives the mobil the states of the sample
// and of the next one.
TEST_F(GameReplay, RecordedMobilsPlayBack)
{
    CRecordedMobil mobil;
    m_Replay->SetGame(m_App.Get());
    m_Replay->AddRecordedNod(mobil.Get());
    m_Replay->AddRecordedNod(mobil.Get());
    EXPECT_EQ(m_Replay->GetRecordedNods().GetCount(), 1u);
    Record(*m_Replay, 3, &mobil);
    // The application's number, the identifier, the 13-byte record.
    const u32 sampleSize = 4 + 4 + 13;
    EXPECT_EQ(m_Replay->GetStream().GetSize(), 3 * sampleSize);
    EXPECT_EQ(m_Replay->GetFrameOffsets()[2], 2 * sampleSize);

    mobil.MoveTo(-1.f);
    m_Replay->StartPlayback();
    SetTime(m_Replay->GetStartTime() + Period);
    EXPECT_EQ(m_App->m_Reads, (Reads{{1, 1}, {0, 2}}));
    EXPECT_EQ(mobil.SlotX(1), 10.f);
    EXPECT_EQ(mobil.SlotX(0), 20.f);
    EXPECT_TRUE(m_Replay->IsRunning());
    m_Replay->StopRecording();
}
