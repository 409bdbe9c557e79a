// CGameControlPlayerNet: a control that moves its mobil from the network
// state a game receives; the base adds only a reflected real.
#pragma once

#include "game/GameControlPlayer.h"

class CGameControlPlayerNet : public CGameControlPlayer
{
    MW_DECLARE_CLASS(CGameControlPlayerNet, 0x03012000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_Bidon = ClassId,
    };

    CGameControlPlayerNet();
    ~CGameControlPlayerNet() override;

    f32 m_Bidon = 0.f;
};
