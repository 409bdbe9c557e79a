// The ghost on the manual clock: recording one mobil's states with their
// times, the chunk, and playback at the recorded pace.
#include "game/GameGhost.h"
#include "game/GameRecordingTestUtil.h"

#include "foundation/cmd/MwCmdBuffer.h"
#include "game/GameRecording.h"

#include <string>

namespace
{
class GameGhost : public CRecordingTest
{
protected:
    // Records the mobil until the ghost holds that many samples.
    void RecordSamples(u32 count)
    {
        m_Ghost->SetObject(m_Mobil.Get());
        Record(*m_Ghost, count, &m_Mobil);
    }
    u32 CommandsInSamplingScheme() { return m_Core->GetSchemeBuffer(GameScheme_Sample)->GetCmdCount(); }

    CRecordedMobil m_Mobil;
    CMwNodRef<CGameGhost> m_Ghost = new CGameGhost;
};
} // namespace

// Samples every 50 ms: times from the first sample, 13-byte records, the
// Duration and Size members; a second StartRecording keeps one command.
TEST_F(GameGhost, RecordingTimesAndSizes)
{
    EXPECT_EQ(m_Ghost->GetStream().GetCapacity(), CGameGhost::StreamCapacity);
    EXPECT_EQ(m_Ghost->GetStartTime(), CGameGhost::TimeUnset);
    EXPECT_EQ(ReadU32Member(*m_Ghost, CGameGhost::Member_Duration), 0u);
    m_Ghost->SetObject(m_Mobil.Get());
    // A second start replaces the command: one sample a step, one command
    // left in the scheme (a removal takes effect at the buffer's next run).
    const u32 before = CommandsInSamplingScheme();
    m_Ghost->StartRecording();
    m_Ghost->StartRecording();
    Frame(Period);
    EXPECT_EQ(CommandsInSamplingScheme(), before + 1);
    EXPECT_EQ(m_Ghost->GetIndex().GetCount(), 1u);
    m_Ghost->StopRecording();
    Frame(Period);
    EXPECT_EQ(CommandsInSamplingScheme(), before);
    m_Ghost->Clear();

    RecordSamples(4);
    for (u32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ(m_Ghost->GetIndex()[i].m_Offset, 13u * i);
        EXPECT_EQ(m_Ghost->GetIndex()[i].m_Time, Period * i);
    }
    EXPECT_EQ(ReadU32Member(*m_Ghost, CGameGhost::Member_Duration), 3 * Period);
    EXPECT_EQ(ReadU32Member(*m_Ghost, CGameGhost::Member_Size), 4u * 13u);
    EXPECT_TRUE(m_Ghost->CanPlay());
}

// Recording stops by itself at the first step after the object left its scene.
TEST_F(GameGhost, LeavingTheSceneStopsRecording)
{
    RecordSamples(1);
    m_Ghost->StartRecording();
    m_Mobil.Get()->Detach();
    Frame(Period);
    Frame(Period);
    EXPECT_EQ(m_Ghost->GetRecordCommand(), nullptr);
    EXPECT_EQ(m_Ghost->GetIndex().GetCount(), 1u);
}

// Played at step time StartTime + 120 with samples 50 ms apart: sample 2 in
// slot 1 and sample 3 in slot 0, each with its time after StartTime; the
// object made a zombie in collision group 5.
TEST_F(GameGhost, PlaybackFollowsTheRecordedPace)
{
    RecordSamples(6);
    m_Mobil.MoveTo(-1.f);
    u32 stops = 0;
    struct CCountingGhost : CGameGhost
    {
        u32* m_Stops = nullptr;
        void Stop() override { ++*m_Stops; }
    };
    CMwNodRef<CCountingGhost> ghost = new CCountingGhost;
    ghost->m_Stops = &stops;
    ASSERT_TRUE(ReadChunks(*ghost, WriteChunks(*m_Ghost)));
    ghost->SetObject(m_Mobil.Get());
    ghost->StartPlayback(0, true);
    EXPECT_TRUE(m_Mobil.Get()->IsZombie());
    EXPECT_EQ(m_Mobil.Get()->GetItem()->GetCollisionGroup(), CGameGhost::PlaybackCollisionGroup);
    EXPECT_FALSE(ghost->CanPlay());

    // The first step fixes StartTime off the 50 ms grid (the sampling
    // scheme at 10 ms for it), the next at StartTime + 120 (back at 50 ms).
    const u32 start = Origin + 30;
    m_Core->SetPeriod(GetSchemePeriodClass(GameScheme_Sample), 10, 1);
    SetTime(start);
    EXPECT_EQ(ghost->GetStartTime(), start);
    EXPECT_EQ(m_Mobil.SlotX(1), 0.f);
    m_Core->SetPeriod(GetSchemePeriodClass(GameScheme_Sample), Period, 1);
    SetTime(start + 120);
    EXPECT_EQ(m_Mobil.SlotX(1), 20.f);
    EXPECT_EQ(m_Mobil.SlotTime(1), start + 100);
    EXPECT_EQ(m_Mobil.SlotX(0), 30.f);
    EXPECT_EQ(m_Mobil.SlotTime(0), start + 150);
    EXPECT_EQ(stops, 0u);
    // From the end on, the last sample and Stop at each step.
    SetTime(start + 270);
    EXPECT_EQ(m_Mobil.SlotX(1), 50.f);
    EXPECT_EQ(m_Mobil.SlotX(0), 50.f);
    EXPECT_EQ(stops, 1u);
    Frame(Period);
    EXPECT_EQ(stops, 2u);
    ghost->StopPlayback();

    ghost->StartPlayback(0, false);
    EXPECT_EQ(m_Mobil.Get()->GetItem()->GetCollisionGroup(), 0u);
    ghost->StopPlayback();
}

// Playing takes two samples and an object: with one sample, or without an
// object, nothing is read.
TEST_F(GameGhost, OneSampleOrNoObjectDoesNotPlay)
{
    RecordSamples(1);
    EXPECT_FALSE(m_Ghost->CanPlay());
    m_Mobil.MoveTo(-1.f);
    m_Ghost->StartPlayback(0, false);
    for (u32 i = 0; i < 3; ++i)
        Frame(Period);
    EXPECT_EQ(m_Mobil.SlotX(1), -1.f);
    EXPECT_EQ(m_Ghost->GetStartTime(), CGameGhost::TimeUnset);
    m_Ghost->StopPlayback();

    CMwNodRef<CGameGhost> lone = new CGameGhost;
    lone->StartPlayback(0, true);
    EXPECT_EQ(lone->GetPlayCommand(), nullptr);
}

// The chunk: N, the bytes, E, then each entry's offset and time as
// little-endian u32; read back, the same stream and index.
TEST_F(GameGhost, ChunkRoundTrip)
{
    RecordSamples(3);
    CSystemNodArchive ar;
    CClassicBufferMemory stream;
    ar.OpenWrite(&stream);
    m_Ghost->ArchiveChunk(ar, CGameGhost::ClassId);
    ar.CloseWrite();
    const std::string bytes(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
    const std::string records(reinterpret_cast<const char*>(m_Ghost->GetStream().GetData()), 39);
    EXPECT_EQ(bytes, U32Bytes({39}) + records + U32Bytes({3, 0, 0, 13, 50, 26, 100}));

    for (bool text : {false, true})
    {
        CMwNodRef<CGameGhost> copy = new CGameGhost;
        const std::string chunks = WriteChunks(*m_Ghost, text);
        ASSERT_TRUE(ReadChunks(*copy, chunks, text));
        EXPECT_TRUE(copy->GetStream().IsEqual(m_Ghost->GetStream()));
        ASSERT_EQ(copy->GetIndex().GetCount(), 3u);
        for (u32 i = 0; i < 3; ++i)
        {
            EXPECT_EQ(copy->GetIndex()[i].m_Offset, m_Ghost->GetIndex()[i].m_Offset);
            EXPECT_EQ(copy->GetIndex()[i].m_Time, m_Ghost->GetIndex()[i].m_Time);
        }
        WriteReplayReadSeed(text ? "ghost_text" : "ghost_binary", ReplayReadForm(true, text), chunks);
    }
}

// With fewer than 200 bytes left the step takes no sample, logs that once in
// the run, and recording goes on.
TEST_F(GameGhost, FullStreamLogsOnceAndKeepsRecording)
{
    const u32 size = CGameGhost::StreamCapacity - CGameGhost::SampleRoom + 50;
    ASSERT_TRUE(ReadChunks(*m_Ghost, U32Bytes({CGameGhost::ClassId, size}) + std::string(size, '\0') +
                                         U32Bytes({0, 0xFACADE01})));
    CLogCapture log;
    m_Ghost->SetObject(m_Mobil.Get());
    m_Ghost->StartRecording();
    for (u32 i = 0; i < 3; ++i)
        Frame(Period);
    EXPECT_EQ(m_Ghost->GetIndex().GetCount(), 0u);
    EXPECT_EQ(m_Ghost->GetSize(), size);
    EXPECT_EQ(log.Text(), "Ghost buffer overrun!\r\n");
    EXPECT_NE(m_Ghost->GetRecordCommand(), nullptr);
    m_Ghost->StopRecording();
}
