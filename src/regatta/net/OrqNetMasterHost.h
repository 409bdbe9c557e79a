// COrqNetMasterHost: the game's host advert: whether this machine hosts, may
// be joined, how many play, which race, who takes part and how far the race
// has gone. After the base's kind byte, address and host name (only when the
// record is available): a flags byte (bit 0 guest, bit 1 accepting, bit 2
// player list, bits 3-5 players - 1); a guest's joined host name (kind above
// 1); a host's regatta name and race settings word, then with the list u32
// count, each participant's record body (chunk 0x2102A000), each one's boat
// and login (chunk 0x2102A004) and the status text. Read from others: at most
// 8 participants, the count within the bytes left, flag and boat indexes
// made valid before use.
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "net/NetMasterHost.h"

#include <vector>

class COrqNetServerDesc;
class COrqPlayerInfo;

class COrqNetMasterHost : public CNetMasterHost
{
    MW_DECLARE_CLASS(COrqNetMasterHost, 0x21012000)
public:
    static constexpr u32 MaxPlayers = 8;
    static constexpr u8 KindFlags = 2;

    COrqNetMasterHost();
    ~COrqNetMasterHost() override;

    u32 Archive(CClassicArchive& ar) override;
    bool IsAvailable() const override;
    u8 GetKindFlags() const override { return static_cast<u8>(CNetMasterHost::GetKindFlags() | KindFlags); }
    bool ShortenAdvertName() override;
    void RestoreNames() override;

    // 0 for a guest; a host: 8 in a fleet race, else 2.
    u32 GetMaxPlayers() const;
    COrqNetServerDesc* GetRaceDesc() const { return m_RaceDesc.Get(); }

    u32 m_IsGuest = 1; // 1: this machine does not host; 0: it hosts
    u32 m_IsAccepting = 0;
    u32 m_HasPlayerList = 0;
    u32 m_PlayerCount = 1; // 1..8
    CFastString m_RegattaName;
    CMwNodRef<COrqNetServerDesc> m_RaceDesc;
    std::vector<CMwNodRef<COrqPlayerInfo>> m_Participants;
    CFastString m_StatusText;
    CFastString m_JoinedHostName;
    u32 m_IsReachable = 0;
    CFastString m_PingText;
    u32 m_PingPending = 0;
    u32 m_FullWrite = 0; // while set, Archive writes the participants

private:
    void ArchiveParticipants(CClassicArchive& ar);
    CFastString m_FullRegattaName; // kept while the advert is made
};
