/*
 * Carries yacht states between computers: WriteGalevinPlayerState appends index-and-state records,
 * Archive sends them as raw bytes after the timed header and game time, and ApplyGalevinGameState
 * reads each received record into a zombie yacht of the receiving application. Records have no
 * length field, so the applier measures each yacht's own state before reading and stops at the
 * first record it refuses.
 */
#include "game/modes/NetFormGalevinGameState.h"

#include "foundation/base/ClassicArchive.h"
#include "game/GamePlayer.h"
#include "game/modes/Galevin.h"
#include "scene/SceneMobil.h"
#include "scene/toys/SceneToySandYacht.h"

#include <vector>

NET_REGISTER_TIMED_CLASS(CNetFormGalevinGameState, CNetFormTimed)

CNetFormGalevinGameState::CNetFormGalevinGameState()
{
    m_Records.Reserve(RecordsReserve);
}

u32 CNetFormGalevinGameState::Archive(CClassicArchive& ar)
{
    ArchiveTimes(ar);
    ar.ArchiveNat32(&m_GameTime);
    CClassicBuffer* stream = ar.GetBuffer();
    if (stream == nullptr)
        return 0;
    if (ar.IsWriting())
    {
        // The records go out with no count or length; the reader takes everything left in the
        // packet as records.
        if (m_Records.GetSize() != 0)
            stream->Write(m_Records.GetData(), m_Records.GetSize());
        return 0;
    }
    // The rest of the body: bounded by the packet it came in.
    m_Records.Clear();
    const u32 size = stream->GetRemaining();
    if (size != 0)
    {
        // EndWrite is told how many bytes Read really delivered, zero when no room was reserved.
        u8* at = m_Records.BeginWrite(size);
        const u32 got = at != nullptr ? stream->Read(at, size) : 0;
        m_Records.EndWrite(got);
    }
    m_Records.Rewind();
    return 0;
}

void CNetFormGalevinGameState::WriteGalevinPlayerState(u32 playerIndex, CSceneMobil& mobil)
{
    m_Records.Write(&playerIndex, 4);
    mobil.WriteState(m_Records, true);
}

void CNetFormGalevinGameState::AppendRecords(const u8* bytes, u32 size)
{
    if (bytes != nullptr && size != 0)
        m_Records.Write(bytes, size);
}

namespace
{
// The bytes this yacht's own state takes: a record from a peer shorter than
// that is truncated and is not read at all.
u32 GalevinOwnStateSize(CSceneToySandYacht& yacht)
{
    CClassicBufferMemory scratch;
    yacht.WriteState(scratch, true);
    return scratch.GetSize();
}

// One record into the yacht, as its state now: both state slots take it,
// with the same time, so the zombie shows it as it is.
void ReadGalevinYachtStateNow(CSceneToySandYacht& yacht, CClassicBufferMemory& stream, u32 time)
{
    const u32 start = stream.GetPosition();
    // Slot 1 reads first and advances; rewinding lets slot 0 read the same bytes, and restoring
    // the end position lets the next record follow.
    yacht.ReadState(stream, 1, time);
    const u32 end = stream.GetPosition();
    stream.SetPosition(start);
    yacht.ReadState(stream, 0, time);
    stream.SetPosition(end);
}
} // namespace

SGalevinStateResult ApplyGalevinGameState(CGalevin& app, CNetFormGalevinGameState& form, s64 senderIndex,
                                          CNetFormGalevinGameState* accepted)
{
    SGalevinStateResult result;
    CClassicBufferMemory& stream = form.m_Records;
    // The smaller of the race's count and the application's players: with m_PlayerCount 4 and only
    // 3 players, index 3 stops the form with BadIndex.
    const u32 players = app.m_PlayerCount < app.GetPlayerCount() ? app.m_PlayerCount : app.GetPlayerCount();
    while (stream.GetRemaining() != 0)
    {
        const u32 start = stream.GetPosition();
        if (stream.GetRemaining() < 4)
        {
            result.m_Stop = EGalevinStateStop::ShortRecord;
            break;
        }
        u32 index = 0;
        stream.Read(&index, 4);
        CSceneToySandYacht* yacht = index < players ? app.GetYacht(index) : nullptr;
        if (yacht == nullptr)
        {
            result.m_Stop = EGalevinStateStop::BadIndex;
            break;
        }
        // A negative senderIndex accepts any index; with senderIndex 2, a record for index 1 stops
        // the form with NotSender.
        if (senderIndex >= 0 && static_cast<s64>(index) != senderIndex)
        {
            result.m_Stop = EGalevinStateStop::NotSender;
            break;
        }
        if (!yacht->IsZombie())
        {
            result.m_Stop = EGalevinStateStop::Simulated;
            break;
        }
        if (stream.GetRemaining() < GalevinOwnStateSize(*yacht))
        {
            result.m_Stop = EGalevinStateStop::ShortRecord;
            break;
        }
        // A read that still throws after the size check ends the form as ShortRecord instead of
        // escaping.
        try
        {
            ReadGalevinYachtStateNow(*yacht, stream, form.m_GameTime);
        }
        catch (const CClassicBufferException&)
        {
            result.m_Stop = EGalevinStateStop::ShortRecord;
            break;
        }
        ++result.m_Applied;
        if (accepted != nullptr)
            accepted->AppendRecords(stream.GetData() + start, stream.GetPosition() - start);
    }
    // Whatever was refused is dropped with the form.
    stream.SetPosition(stream.GetSize());
    return result;
}
