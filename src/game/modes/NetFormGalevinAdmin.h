// CNetFormGalevinAdmin: the lobby and race commands of the land-yacht mode
// between host and guests (reliable, not compressed).
// Body: u8 kind, u32 number, archive string text, u32 value.
// Kinds (H host, G guest):
//   0 G->H hello              1 H->G one more lobby player
//   2 H->one G your turn      3 H<->G selection moved (value)
//   4 H<->G pilot confirmed   5 H->G loading page
//   6 H->G load the race (text, relative to the game data folder)
//   7 H->one G own number     8 H->G one more race player (number, 0 host)
//   9 H->G ready request      10 G->H race started here
//   11 G->H ready             12 H->G start the race
//   13 H->G reset the race    14 H<->G end the race
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "net/NetNod.h"

class CNetFormGalevinAdmin : public CNetNod
{
    MW_DECLARE_CLASS(CNetFormGalevinAdmin, 0x03065000)
public:
    enum EKind : u8
    {
        Kind_Hello = 0,
        Kind_LobbyPlayer = 1,
        Kind_YourTurn = 2,
        Kind_Select = 3,
        Kind_Confirm = 4,
        Kind_Loading = 5,
        Kind_LoadRace = 6,
        Kind_OwnNumber = 7,
        Kind_RacePlayer = 8,
        Kind_ReadyRequest = 9,
        Kind_RaceStarted = 10,
        Kind_Ready = 11,
        Kind_StartRace = 12,
        Kind_Reset = 13,
        Kind_EndRace = 14,
        Kind_Count = 15,
    };

    CNetFormGalevinAdmin() = default;
    explicit CNetFormGalevinAdmin(u8 kind, u32 number = 0, u32 value = 0, const char* text = nullptr);
    u32 Archive(CClassicArchive& ar) override;
    bool IsReliable() const override { return true; }

    // True for the kinds a guest sends (0, 3, 4, 10, 11, 14).
    static bool IsGuestKind(u32 kind);

    u8 m_Kind = 0;
    u32 m_Number = 0;
    CFastString m_Text;
    u32 m_Value = 0;
};
