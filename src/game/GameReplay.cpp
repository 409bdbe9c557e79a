/*
 * Implements CGameReplay's recording, playback and chunk. A single command slot, m_Command, runs
 * either Sample in the sampling scheme or Play in the play scheme, so recording and playback
 * exclude each other and StopRecording ends whichever is running. Sample appends the stream
 * position to m_FrameOffsets and then writes that sample. Play turns elapsed measure-scheme
 * periods into a sample index and reads that sample and the next one into state slots 1 and 0. The
 * mobil list must be the same when recording and when playing, because samples are read back in
 * list order.
 */
#include "game/GameReplay.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/nod/MwId.h"
#include "game/GameApp.h"
#include "game/GameRecording.h"
#include "geometry/GmRecordBytes.h"
#include "light/GxLightAccess.h"
#include "scene/SceneMobil.h"
#include "scene/SceneSector.h"

MW_REGISTER_CLASS(CGameReplay, CMwNod)

namespace
{
constexpr u32 ReadByNod = MwAccess_Read | MwAccess_VirtualGet;
// One log line per program run, whichever replay fills up.
bool s_OverrunLogged = false;

// A list of u32 as the chunk carries it: its count, then the values. Read,
// the list holds exactly the values read.
void ArchiveList(CClassicArchive& ar, CFastBuffer<u32>& list)
{
    // When writing, the count comes from the list; when reading, the archive overwrites it.
    u32 count = list.GetCount();
    ar.ArchiveNat32(&count);
    if (!ar.IsWriting())
    {
        // The check comes before SetCount, so a damaged count fails the read instead of
        // allocating; in binary, a count of 1000 needs 4000 bytes left.
        GameCheckCount(ar, count, 4);
        list.Clear();
        list.SetCount(count);
    }
    // An empty list writes only its count.
    if (count != 0)
        ar.ArchiveNat32(list.GetData(), count);
}
} // namespace

struct CGameReplay::SMwMembers
{
    static inline CMwMemberInfo Duration =
        MwMemberValue(EMwType_Natural, Member_Duration, "Duration", MW_NO_FIELD, "Duration(ms)", ReadByNod);
    static inline CMwMemberInfo IsRunning =
        MwMemberValue(EMwType_Bool, Member_IsRunning, "IsRunning", MW_NO_FIELD, "Is running ?", ReadByNod);
    static inline CMwMemberInfo* const Table[] = {&Duration, &IsRunning};
};
MW_REGISTER_MEMBERS(CGameReplay, CGameReplay::SMwMembers::Table)

CGameReplay::CGameReplay()
{
    // The capacity is reserved once and Sample never grows it: sampling stops (with one log line)
    // when it runs short.
    m_Stream.Reserve(StreamCapacity);
}

CGameReplay::~CGameReplay()
{
    // Uninstalling the command stops the scheduler from calling Sample or Play on this replay once
    // it is gone.
    GameStopCommand(m_Command);
}

u32 CGameReplay::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_Duration:
        return MwAnswerValue<u32>(path, out, GetDuration());
    case Member_IsRunning:
        // The bool is answered as the u32 1 or 0.
        return MwAnswerValue<u32>(path, out, IsRunning() ? 1u : 0u);
    default:
        return CMwNod::VirtualGet(path, out);
    }
}

u32 CGameReplay::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CMwNod::ArchiveChunk(ar, chunkId);
    const bool reading = !ar.IsWriting();
    try
    {
        // Reading and writing follow the same field order; changing that order changes the chunk
        // format.
        GameArchiveStream(ar, m_Stream);
        u32 mark = ChunkMark;
        ar.ArchiveNat32(&mark);
        ArchiveList(ar, m_FrameOffsets);
        // An offset equal to the size is an empty last sample.
        if (reading)
            for (u32 offset : m_FrameOffsets)
                if (offset > m_Stream.GetSize())
                    throw CClassicBufferException();
        ar.ArchiveNat32(&m_Reserved);
        ar.ArchiveNat32(&m_ReplayValue);
        if (m_ReplayValue > MaxReplayValue)
            m_ReplayValue = 0;
        mark = ChunkMark;
        ar.ArchiveNat32(&mark);
        ArchiveList(ar, m_ExtraValues);
        ar.ArchiveNat32(&m_StartTime);
        CMwNod* attachment = m_Attachment.Get();
        // The reference goes through a plain pointer, and m_Attachment is replaced only on
        // reading, so writing leaves the counted reference untouched.
        ar.ArchiveNodRef(attachment);
        if (reading)
            m_Attachment = attachment;
        ar.ArchiveNat32(&m_AttachmentValue);
    }
    catch (const CClassicBufferException&)
    {
        // Samples read before the failure are dropped so no offset outlives its stream, but
        // scalars such as m_ReplayValue and m_StartTime keep what was read; the exception still
        // reaches the caller.
        if (reading)
            ClearSamples();
        throw;
    }
    return 0;
}

void CGameReplay::ClearSamples()
{
    m_Stream.Clear();
    m_FrameOffsets.SetCount(0);
    m_ExtraValues.SetCount(0);
}

void CGameReplay::AddRecordedNod(CSceneMobil* mobil)
{
    // While a command runs, the list stays fixed, because every sample is written and read in the
    // list's order.
    if (m_Command)
        return;
    for (const CSceneMobil* listed : m_RecordedNods)
        if (listed == mobil)
            return;
    m_RecordedNods.Add(mobil);
}

void CGameReplay::SetAttachment(CMwNod* nod, u32 value)
{
    m_Attachment = nod;
    m_AttachmentValue = value;
}

CMwNod* CGameReplay::GetAttachment(u32* value) const
{
    if (value)
        *value = m_AttachmentValue;
    return m_Attachment.Get();
}

void CGameReplay::StartRecording()
{
    if (m_Command)
        return;
    // Play and IsAtEnd count sample periods from this frame time.
    m_StartTime = GameFrameTime();
    m_FrameOffsets.SetCount(0);
    m_Stream.Clear();
    m_ReplayValue = m_Game ? m_Game->GetReplayValue() : 0;
    GameStartCommand(m_Command, this, &CGameReplay::Sample, GameScheme_Sample);
}

void CGameReplay::StopRecording()
{
    GameStopCommand(m_Command);
}

void CGameReplay::StartPlayback()
{
    if (!m_Command)
        GameStartCommand(m_Command, this, &CGameReplay::Play, GameScheme_ReplayPlay);
    // This is reset even when a command already runs, so the next Play reads its sample even if
    // that index was shown before.
    m_LastPlayedIndex = -1;
}

void CGameReplay::StartPlaybackNow()
{
    if (m_Command)
        return;
    m_StartTime = GameFrameTime();
    StartPlayback();
}

bool CGameReplay::IsAtEnd() const
{
    const u32 now = GameFrameTime();
    // At or before the start time, the replay counts as at its end only when it has no samples.
    if (m_StartTime >= now)
        return IsEmpty();
    const u32 period = GameSchemePeriodMs(GameScheme_ReplayMeasure);
    // Periods are counted by boundaries crossed: with a 10 ms period, start 95 and now 120 gives
    // 12 - 9 = 3, which is the end of a 3-sample replay.
    return now / period - m_StartTime / period >= m_FrameOffsets.GetCount();
}

u32 CGameReplay::GetDuration() const
{
    // For example, 50 samples with a 20 ms period last 1000 ms.
    return m_FrameOffsets.GetCount() * GameSchemePeriodMs(GameScheme_ReplayMeasure);
}

void CGameReplay::Sample()
{
    // The capacity must exceed the size plus SampleRoom: with capacity 576000 and size 575600 the
    // test 576000 <= 576000 holds and the sample is skipped.
    if (m_Stream.GetCapacity() <= m_Stream.GetSize() + SampleRoom)
    {
        GameLogOnce(s_OverrunLogged, "Replay buffer overrun!");
        return;
    }
    // The position marks the end of the previous sample, because each sample trims the size to
    // where its writes ended.
    m_FrameOffsets.Add(m_Stream.GetPosition());
    // The size grows by the room checked above before the writes, and is cut back to the bytes
    // actually written afterwards.
    m_Stream.SetSize(m_Stream.GetSize() + SampleRoom);
    if (m_Game)
        m_Game->WriteReplayState(&m_Stream, 0);
    // One step time is used for every mobil in the sample.
    const u32 time = GameStepTime();
    for (CSceneMobil* mobil : m_RecordedNods)
    {
        CSceneSector* sector = mobil->GetSector();
        const MwId* id = sector ? sector->GetMwIdPtr() : nullptr;
        u8 bytes[4];
        // The identifier always takes 4 bytes (Unassigned when there is no sector), so the player
        // can skip a fixed 4.
        GmStoreU32(bytes, id ? id->GetValue() : MwId::Unassigned);
        m_Stream.Write(bytes, 4);
        mobil->WriteState(m_Stream, time);
    }
    m_Stream.SetSize(m_Stream.GetPosition());
}

void CGameReplay::Play()
{
    // With no samples nothing is read, and the command stays installed.
    if (m_FrameOffsets.GetCount() == 0)
        return;
    const u32 now = GameFrameTime();
    const u32 period = GameSchemePeriodMs(GameScheme_ReplayMeasure);
    // Before the start time, the first sample is shown.
    const u32 index = now > m_StartTime ? now / period - m_StartTime / period : 0;
    // A cut record uninstalls the player command.
    if (!PlayIndex(index))
        StopRecording();
}

bool CGameReplay::PlayIndex(u32 index)
{
    const u32 count = m_FrameOffsets.GetCount();
    // Repeating the index played last reads nothing and counts as success; -1 matches no index.
    if (static_cast<s32>(index) == m_LastPlayedIndex)
        return true;
    m_LastPlayedIndex = static_cast<s32>(index);
    // With 5 samples, index 7 shows 4 and its next is 4, while index 2 shows 2 and its next is 3.
    const u32 shown = index < count ? index : count - 1;
    const u32 next = shown + 1 < count ? shown + 1 : count - 1;
    // The second read is skipped when the first fails.
    return ReadSample(shown, 1) && ReadSample(next, 0);
}

bool CGameReplay::PlayAt(u32 ms)
{
    if (m_FrameOffsets.GetCount() == 0)
        return false;
    // For example, 250 ms with a 20 ms period gives index 12.
    return PlayIndex(ms / GameSchemePeriodMs(GameScheme_ReplayMeasure));
}

bool CGameReplay::IsPastEnd(u32 ms) const
{
    return ms / GameSchemePeriodMs(GameScheme_ReplayMeasure) >= m_FrameOffsets.GetCount();
}

bool CGameReplay::ReadSample(u32 index, u32 slot)
{
    // Reading goes from the sample's start: the application's record first, then each mobil's
    // record.
    m_Stream.SetPosition(m_FrameOffsets[index]);
    try
    {
        if (m_Game)
            m_Game->ReadReplayState(&m_Stream, slot, m_ReplayValue);
    }
    catch (const CClassicBufferException&)
    {
        return false;
    }
    try
    {
        for (CSceneMobil* mobil : m_RecordedNods)
        {
            // The sector's identifier stands before each state.
            if (m_Stream.GetRemaining() < 4)
                return false;
            // The sector identifier is skipped without being checked.
            m_Stream.Skip(4);
            // Each mobil's state is read with time 0, not the step time stored in the record.
            if (!GameReadMobilState(*mobil, m_Stream, slot, 0))
                return false;
        }
    }
    catch (const CClassicBufferException&)
    {
        return false; // a cut record ends the playback
    }
    return true;
}
