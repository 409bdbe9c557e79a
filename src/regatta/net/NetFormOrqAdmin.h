// CNetFormOrqAdmin: the lobby and race commands between host and guests.
// Body: u8 command, u32 payload length n, n payload bytes. Commands (H host,
// G guest): 0 player ids (G: u32 count wanted; H: id list), 1 the host's ids,
// 2 a guest's players joined, 3 a guest reconnected, 4 a guest's players left
// (player lists), 5 load the race (H: settings word and 4 seed bytes; G:
// empty, loaded), 6 start time, 7 finish, 8 add a penalty, 9 remove a penalty,
// 10 the takeover candidates, 11 (H, empty) the race starts without the
// guest's players, who were not ready: its connection closes next (a guest
// that does not know the code ignores it, as every unknown code).
#pragma once

#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/MwTypes.h"
#include "net/NetNod.h"

class CNetFormOrqAdmin : public CNetNod
{
    MW_DECLARE_CLASS(CNetFormOrqAdmin, 0x2100A000)
public:
    enum ECommand : u8
    {
        Command_PlayerIds = 0,
        Command_HostPlayerIds = 1,
        Command_PlayersJoined = 2,
        Command_Reconnected = 3,
        Command_PlayersLeft = 4,
        Command_LoadRace = 5,
        Command_Start = 6,
        Command_Finish = 7,
        Command_AddPenalty = 8,
        Command_RemovePenalty = 9,
        Command_Candidates = 10,
        Command_LeftOut = 11,
    };
    static constexpr u32 PayloadReserve = 512;

    CNetFormOrqAdmin();
    u32 Archive(CClassicArchive& ar) override;
    bool IsReliable() const override { return true; }

    u8 m_Command = 0;
    CClassicBufferMemory m_Payload;
};
