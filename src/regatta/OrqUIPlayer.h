// COrqUIPlayer: a local player's in-race display. Least form until the race
// HUD completes it: the framework's display holder with the message line.
#pragma once

#include "game/GameUIPlayer.h"
#include "regatta/OrqHudMessage.h"

class COrqUIPlayer : public CGameUIPlayer
{
    MW_DECLARE_CLASS(COrqUIPlayer, 0x21007000)
public:
    COrqUIPlayer();
    ~COrqUIPlayer() override;

    COrqHudMessage& GetMessage() { return m_Message; }

private:
    COrqHudMessage m_Message;
};
