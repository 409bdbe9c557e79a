// CGameAdventureControlPlayerVorkadel: the computer control of the adventure
// mode's second player. It does not plan: at random moments (300 to 2000 ms
// apart) it flips one of seven intentions of its player (a
// COldGamePlayerAdventure; with another kind of player nothing is written).
// Its draws come from the process-wide generator.
#pragma once

#include "foundation/nod/MwId.h"
#include "game/GameControlPlayerIA.h"

class CGameApp;
class CGamePlayer;
class COldGamePlayerAdventure;

class CGameAdventureControlPlayerVorkadel : public CGameControlPlayerIA
{
    MW_DECLARE_CLASS(CGameAdventureControlPlayerVorkadel, 0x0304C000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_ToggleCameraLink = ClassId,
        Member_Bool1,
        Member_Action1,
    };
    static constexpr u32 ToggleCount = 7;

    CGameAdventureControlPlayerVorkadel();
    ~CGameAdventureControlPlayerVorkadel() override;

    MwId* GetMwIdPtr() override { return &m_Id; }

    // Every 100 ms: once the game time of the step passes the next decision,
    // a new decision time, then one toggle flipped and applied.
    void Think() override;

    void SetupCameraForGame(CGameApp* game);
    void SelectCameraLink(u32 index);
    void NextCameraLink();
    // The "Action1" member: nothing.
    void Action1();

    COldGamePlayerAdventure* GetAdventurePlayer() const;

    MwId m_Id;
    u32 m_Bool1 = 0;
    u32 m_InitialCameraLink = 1;
    u32 m_Toggles[ToggleCount] = {};
    u32 m_NextDecision = 0;          // ms
    CGamePlayer* m_Leader = nullptr; // not counted
};
