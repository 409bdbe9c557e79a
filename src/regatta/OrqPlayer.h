// COrqPlayer: the player of one boat in a race. Least form kept until the
// race players' own work completes it: the framework's player with the
// participant record it sails for.
#pragma once

#include "game/GamePlayer.h"

class COrqPlayerInfo;

class COrqPlayer : public CGamePlayer
{
    MW_DECLARE_CLASS(COrqPlayer, 0x21003000)
public:
    COrqPlayer();
    ~COrqPlayer() override;

    COrqPlayerInfo* GetPlayerInfo() const { return m_PlayerInfo; }
    void SetPlayerInfo(COrqPlayerInfo* info) { m_PlayerInfo = info; }

    COrqPlayerInfo* m_PlayerInfo = nullptr; // not counted
};
