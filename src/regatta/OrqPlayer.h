// COrqPlayer: the player of one boat in a race: the framework's player with
// the participant record it sails for and, while shown, the floating display
// of its boat's name and flag (BoatInfo), which follows the boat by itself.
#pragma once

#include "game/GamePlayer.h"

class COrqPlayerInfo;
class CSceneToyBoat;
class CSceneToyBoatInfo;

class COrqPlayer : public CGamePlayer
{
    MW_DECLARE_CLASS(COrqPlayer, 0x21003000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_BoatInfo = ClassId,
    };

    COrqPlayer();
    // Hides the boat info first.
    ~COrqPlayer() override;

    // BoatInfo: through SetBoatInfo.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // Nothing when shown already. A new display built for the player's boat
    // with the player's name and the participant's flag texture (an empty
    // bitmap without a game object or participant), put in the boat's
    // sector at the default location.
    void ShowBoatInfo();
    // Nothing when hidden. The display leaves its sector and is released.
    void HideBoatInfo();

    COrqPlayerInfo* GetPlayerInfo() const { return m_PlayerInfo; }
    void SetPlayerInfo(COrqPlayerInfo* info) { m_PlayerInfo = info; }
    CSceneToyBoatInfo* GetBoatInfo() const { return m_BoatInfo; }
    // Keeps the display (counted), releasing the old one; it is not placed.
    void SetBoatInfo(CSceneToyBoatInfo* info);
    // The player's mobil when it is a boat.
    CSceneToyBoat* GetBoat() const;

    COrqPlayerInfo* m_PlayerInfo = nullptr;  // not counted
    CSceneToyBoatInfo* m_BoatInfo = nullptr; // counted
};
