/*
 * Extends the engine's host advert with regatta data. Archive works in both directions. It writes
 * or reads a flags byte that packs guest, accepting, list present and player count. A guest then
 * carries only the name of the host it joined. Otherwise the regatta name, a packed race-settings
 * word and, optionally, the participant list follow. ArchiveParticipants checks an incoming count
 * against the bytes left before it makes records, and corrects flags from another machine.
 * ShortenAdvertName trims the regatta name one byte per call while keeping the full name, which
 * RestoreNames puts back.
 */
#include "regatta/net/OrqNetMasterHost.h"

#include "foundation/base/ClassicArchive.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/Salvorin.h"
#include "regatta/net/OrqNetServerDesc.h"

// Created by the game only: no factory.
MW_REGISTER_ABSTRACT(COrqNetMasterHost, CNetMasterHost)

namespace
{
// Smallest body of a participant's record chunk: an empty name, flag, boat,
// the reserved word and four reals.
constexpr u32 RecordMinBytes = 4 + 4 + 4 + 4 + 16;
} // namespace

// Each advert owns its own race description, and its ping text starts as "?".
COrqNetMasterHost::COrqNetMasterHost() : m_RaceDesc(new COrqNetServerDesc), m_PingText("?") {}

COrqNetMasterHost::~COrqNetMasterHost() = default;

bool COrqNetMasterHost::IsAvailable() const
{
    // Only the low five bits of the kind are compared; kinds 1 and 2 are available.
    const u8 kind = m_Kind & 0x1F;
    return CNetMasterHost::IsAvailable() && (kind == 1 || kind == 2);
}

u32 COrqNetMasterHost::GetMaxPlayers() const
{
    if (m_IsGuest != 0)
        return 0;
    // A guest offers no places; a fleet race offers 8, any other race 2.
    return m_RaceDesc->m_FleetRace != 0 ? 8u : 2u;
}

u32 COrqNetMasterHost::Archive(CClassicArchive& ar)
{
    CNetMasterHost::Archive(ar);
    if (!IsAvailable())
        return 0;
    const bool writing = ar.IsWriting();
    u8 flags = 0;
    if (writing)
    {
        // The count is clamped to at least 1 and stored minus one in bits 3 to 5. For example, 5
        // players give (4 & 7) << 3 = 32.
        const u32 count = m_PlayerCount >= 1 && m_PlayerCount <= MaxPlayers ? m_PlayerCount : 1;
        flags =
            static_cast<u8>((m_IsGuest & 1) | (m_IsAccepting & 1) << 1 |
                            ((m_HasPlayerList != 0 && m_FullWrite != 0) ? 4 : 0) | ((count - 1) & 7) << 3);
    }
    ar.ArchiveNat8(&flags);
    const bool list = (flags & 4) != 0;
    if (!writing)
    {
        m_IsGuest = flags & 1;
        m_IsAccepting = (flags >> 1) & 1;
        m_HasPlayerList = list ? 1 : 0;
        // Reading turns the three bits back into a count from 1 to 8.
        m_PlayerCount = ((flags >> 3) & 7) + 1;
    }
    if (m_IsGuest != 0)
    {
        // Given IsAvailable, only kind 2 carries the joined host's name.
        if ((m_Kind & 0x1F) > 1)
            ar.ArchiveString(&m_JoinedHostName);
        return 0;
    }
    ar.ArchiveString(&m_RegattaName);
    u32 word = m_RaceDesc->PackSettings();
    ar.ArchiveNat32(&word);
    // On read, the peer's packed word is applied to the advert's own race description.
    if (!writing)
        m_RaceDesc->AssignPeerSettings(word);
    if (list)
        ArchiveParticipants(ar);
    return 0;
}

void COrqNetMasterHost::ArchiveParticipants(CClassicArchive& ar)
{
    const bool writing = ar.IsWriting();
    u32 count = static_cast<u32>(m_Participants.size());
    ar.ArchiveNat32(&count);
    if (!writing)
    {
        // Each record needs at least RecordMinBytes (32), and u64 keeps the product from
        // overflowing. For example, 8 participants need at least 256 bytes left.
        if (count > MaxPlayers || u64(count) * RecordMinBytes > ar.GetBuffer()->GetRemaining())
            throw CClassicBufferException(0, CFastString("advert participants beyond the data"));
        // The list is replaced only after the count passes both bounds.
        m_Participants.clear();
        for (u32 i = 0; i < count; ++i)
        {
            CMwNodRef<COrqPlayerInfo> info = new COrqPlayerInfo;
            info->m_PlayerType = EOrqPlayerType_Net;
            m_Participants.push_back(info);
        }
    }
    // Records are made by the engine's host-list reader (NewHost) and the
    // server browser from outside bytes, with nothing to hand them the game:
    // the game object is global here.
    CSalvorin* game = CSalvorin::Get();
    for (const CMwNodRef<COrqPlayerInfo>& info : m_Participants)
    {
        info->ArchiveChunk(ar, COrqPlayerInfo::ChunkRecordReserved);
        if (!writing)
        {
            // Another machine's indexes: made valid before anything uses them.
            if (game == nullptr || info->m_Flag >= game->GetFlagCodes().GetCount())
                info->m_Flag = COrqPlayerInfo::DefaultFlag;
            info->CheckBoat();
        }
    }
    // An advert that ends right after the record chunks is accepted, without boat, login or status
    // text.
    if (!writing && ar.GetBuffer()->GetRemaining() == 0)
        return;
    for (const CMwNodRef<COrqPlayerInfo>& info : m_Participants)
        info->ArchiveChunk(ar, COrqPlayerInfo::ChunkBoatLogin);
    // The status text is read only if bytes remain after the boat-and-login chunks.
    if (writing || ar.GetBuffer()->GetRemaining() != 0)
        ar.ArchiveString(&m_StatusText);
}

bool COrqNetMasterHost::ShortenAdvertName()
{
    if (m_IsGuest == 0 && m_RegattaName.GetLength() != 0)
    {
        if (m_FullRegattaName.GetLength() < m_RegattaName.GetLength())
            m_FullRegattaName = m_RegattaName;
        // The last byte is dropped. The full name is saved only while it is longer, so repeated
        // calls keep it: "Bay Cup" becomes "Bay Cu" and the full name stays "Bay Cup".
        m_RegattaName.SetBytes(m_RegattaName.GetLength() - 1, m_RegattaName.GetText());
        return true;
    }
    return CNetMasterHost::ShortenAdvertName();
}

void COrqNetMasterHost::RestoreNames()
{
    if (m_FullRegattaName.GetLength() != 0)
        m_RegattaName = m_FullRegattaName;
    // The saved name is cleared, so the next shortening saves the current name afresh.
    m_FullRegattaName = "";
    CNetMasterHost::RestoreNames();
}
