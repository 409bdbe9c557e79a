/*
 * Serializes a timed game-state snapshot: the base times first, then the state time, the entry
 * count and the payload.
 */
#include "regatta/net/NetFormOrqGameState.h"

#include "foundation/base/ClassicArchive.h"
#include "regatta/net/OrqNetPayload.h"

NET_REGISTER_TIMED_CLASS(CNetFormOrqGameState, CNetFormTimed)

CNetFormOrqGameState::CNetFormOrqGameState()
{
    m_Payload.Reserve(PayloadReserve);
}

u32 CNetFormOrqGameState::Archive(CClassicArchive& ar)
{
    ArchiveTimes(ar);
    ar.ArchiveNat32(&m_StateTime);
    ar.ArchiveNat8(&m_EntryCount);
    OrqNetArchivePayload(ar, m_Payload, 2);
    // When reading, a payload too short for the announced entry count throws instead of being
    // returned.
    if (!ar.IsWriting() && !OrqNetIsGameStatePayloadWhole(m_Payload, m_EntryCount))
        throw CClassicBufferException(0, CFastString("game state entries beyond the payload"));
    return 0;
}
