/*
 * Records the movement of one scene mobil and plays it back. Recording installs Sample as a
 * command in the sampling scheme. Each call appends the mobil's state to a byte stream and adds an
 * index entry holding the stream offset and the time since the first sample. Playback installs
 * Play, which uses the elapsed time to pick the entries for the current step and the next one and
 * has the mobil read them into two slots. Play calls Stop once it is past the last entry. Reading
 * a chunk checks every offset, and a damaged chunk leaves the ghost cleared.
 */
#include "game/GameGhost.h"

#include "foundation/base/ClassicArchive.h"
#include "game/GameRecording.h"
#include "geometry/GmRecordBytes.h"
#include "hms/HmsItem.h"
#include "light/GxLightAccess.h"
#include "scene/SceneMobil.h"

#include <vector>

MW_REGISTER_CLASS(CGameGhost, CMwNod)

namespace
{
// Duration and Size have no field; they are computed and answered only through VirtualGet.
constexpr u32 ReadByNod = MwAccess_Read | MwAccess_VirtualGet;
// One log line per program run, whichever ghost fills up.
bool s_OverrunLogged = false;
} // namespace

struct CGameGhost::SMwMembers
{
    static inline CMwMemberInfo Duration =
        MwMemberValue(EMwType_Natural, Member_Duration, "Duration", MW_NO_FIELD, "Duration(ms)", ReadByNod);
    static inline CMwMemberInfo Size =
        MwMemberValue(EMwType_Natural, Member_Size, "Size", MW_NO_FIELD, "Size(Bytes)", ReadByNod);
    static inline CMwMemberInfo* const Table[] = {&Duration, &Size};
};
MW_REGISTER_MEMBERS(CGameGhost, CGameGhost::SMwMembers::Table)

CGameGhost::CGameGhost()
{
    // The stream capacity is reserved once, and Sample refuses to sample when less than SampleRoom
    // bytes would remain.
    m_Stream.Reserve(StreamCapacity);
}

CGameGhost::~CGameGhost()
{
    // Both commands are stopped before the members are released.
    StopPlayback();
    StopRecording();
}

u32 CGameGhost::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_Duration:
        return MwAnswerValue<u32>(path, out, GetDuration());
    case Member_Size:
        return MwAnswerValue<u32>(path, out, GetSize());
    default:
        return CMwNod::VirtualGet(path, out);
    }
}

u32 CGameGhost::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CMwNod::ArchiveChunk(ar, chunkId);
    if (ar.IsWriting())
    {
        GameArchiveStream(ar, m_Stream);
        u32 count = m_Index.GetCount();
        ar.ArchiveNat32(&count);
        // Each entry becomes 8 bytes: the offset in the first four and the time in the next four.
        std::vector<u8> bytes(static_cast<size_t>(count) * EntryBytes);
        for (u32 i = 0; i < count; ++i)
        {
            GmStoreU32(&bytes[i * EntryBytes], m_Index[i].m_Offset);
            GmStoreU32(&bytes[i * EntryBytes + 4], m_Index[i].m_Time);
        }
        ar.WriteData(bytes.data(), count * EntryBytes);
        return 0;
    }
    try
    {
        GameArchiveStream(ar, m_Stream);
        u32 count = 0;
        ar.ArchiveNat32(&count);
        // The product is taken in 64 bits, so a count above 0x1FFFFFFF cannot wrap before it is
        // checked against the bytes left.
        GameCheckBytes(ar, static_cast<u64>(count) * EntryBytes);
        std::vector<u8> bytes(static_cast<size_t>(count) * EntryBytes);
        ar.ReadData(bytes.data(), count * EntryBytes);
        m_Index.SetCount(count);
        for (u32 i = 0; i < count; ++i)
        {
            m_Index[i].m_Offset = GmLoadU32(&bytes[i * EntryBytes]);
            m_Index[i].m_Time = GmLoadU32(&bytes[i * EntryBytes + 4]);
            // An offset equal to the stream size is allowed; a larger one is treated like a short
            // read.
            if (m_Index[i].m_Offset > m_Stream.GetSize())
                throw CClassicBufferException();
        }
    }
    catch (const CClassicBufferException&)
    {
        // Any failed read clears the stream and the index before the exception goes on, so a
        // half-read ghost is never kept.
        Clear();
        throw;
    }
    return 0;
}

void CGameGhost::Stop() {}

void CGameGhost::Sample()
{
    if (m_Object == nullptr || m_Object->GetSector() == nullptr)
    {
        StopRecording();
        return;
    }
    const u32 time = GameStepTime();
    // The first sample sets the start time, so its index time is 0.
    if (m_StartTime == TimeUnset)
        m_StartTime = time;
    // For example, with a capacity of 500,000 and 499,800 bytes used, 499,800 + 200 reaches the
    // capacity, so no sample is taken.
    if (m_Stream.GetSize() + SampleRoom >= m_Stream.GetCapacity())
    {
        GameLogOnce(s_OverrunLogged, "Ghost buffer overrun!");
        return;
    }
    m_Index.Add({m_Stream.GetPosition(), time - m_StartTime});
    // The size grows by SampleRoom so WriteState has room at the position, and is then cut back to
    // where the writing stopped.
    m_Stream.SetSize(m_Stream.GetSize() + SampleRoom);
    m_Object->WriteState(m_Stream, time);
    m_Stream.SetSize(m_Stream.GetPosition());
}

void CGameGhost::Clear()
{
    m_Stream.Clear();
    m_Index.SetCount(0);
    m_StartTime = TimeUnset;
}

void CGameGhost::StartRecording()
{
    StopRecording();
    GameStartCommand(m_RecordCommand, this, &CGameGhost::Sample, GameScheme_Sample);
    // The clock restarts at the next Sample, while the samples already taken are kept.
    m_StartTime = TimeUnset;
}

void CGameGhost::StopRecording()
{
    GameStopCommand(m_RecordCommand);
}

void CGameGhost::StartPlayback(u32 /*unused*/, bool collide)
{
    if (m_Object == nullptr)
        return;
    StopPlayback();
    GameStartCommand(m_PlayCommand, this, &CGameGhost::Play, GameScheme_Sample);
    m_StartTime = TimeUnset;
    m_Object->SetZombie(true);
    m_Object->SetTreeVisible(true);
    // Without collide, the played object is put in collision group 0.
    m_Object->GetItem()->SetCollisionGroup(collide ? PlaybackCollisionGroup : 0);
}

void CGameGhost::StopPlayback()
{
    GameStopCommand(m_PlayCommand);
}

u32 CGameGhost::GetDuration() const
{
    const u32 count = m_Index.GetCount();
    // Entries are appended in time order, so the last entry holds the largest time.
    return count != 0 ? m_Index[count - 1].m_Time : 0;
}

u32 CGameGhost::EntryAt(u32 quotient, bool& end) const
{
    // The cast makes quotients of 0x80000000 and above count as negative, so they give entry 0,
    // the same as quotient 0.
    if (static_cast<s32>(quotient) <= 0)
        return 0;
    if (quotient >= m_Index.GetCount())
    {
        end = true;
        return m_Index.GetCount() - 1;
    }
    return quotient;
}

bool CGameGhost::ReadEntry(u32 entry, u32 slot)
{
    m_Stream.SetPosition(m_Index[entry].m_Offset);
    // Adding the start time to the entry's time gives the step time the read state belongs to.
    if (GameReadMobilState(*m_Object, m_Stream, slot, m_Index[entry].m_Time + m_StartTime))
        return true;
    StopPlayback();
    return false;
}

void CGameGhost::Play()
{
    // Playing takes two samples at least: their distance is the pace.
    if (m_Object == nullptr || m_Index.GetCount() < 2)
        return;
    const u32 time = GameStepTime();
    if (m_StartTime == TimeUnset)
        m_StartTime = time;
    // For example, entries at 0 ms and 20 ms give an interval of 20, and at an elapsed time of 50
    // slot 1 reads entry 50 / 20 = 2.
    const u32 interval = m_Index[1].m_Time - m_Index[0].m_Time;
    if (interval == 0)
        return;
    const u32 elapsed = time - m_StartTime;
    bool end = false;
    if (!ReadEntry(EntryAt(elapsed / interval, end), 1))
        return;
    // Slot 0 gets the entry one sampling period later; either lookup can set end.
    if (!ReadEntry(EntryAt((elapsed + GameSchemePeriodMs(GameScheme_Sample)) / interval, end), 0))
        return;
    // The command keeps running, so Stop is called again at every later step.
    if (end)
        Stop();
}
