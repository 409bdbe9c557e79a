// CGameVorkadelCPIA: the computer control of every brawler fighter but the
// keyboard hero. Every think (100 ms) it probes the way ahead with a ray
// drawn by the application (red on a hit, green otherwise), and every 0.3
// to 2.0 s it draws a new random set of intentions for its fighter.
#pragma once

#include "foundation/nod/MwId.h"
#include "game/GameControlPlayerIA.h"

class CGameVorkadelCPIA : public CGameControlPlayerIA
{
    MW_DECLARE_CLASS(CGameVorkadelCPIA, 0x03024000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_Action1 = ClassId,
    };
    static constexpr u32 ProbeGroup = 4;
    static constexpr f32 ProbeHeight = 0.4f;
    static constexpr f32 ProbeLength = 10.f;

    CGameVorkadelCPIA();
    ~CGameVorkadelCPIA() override;

    MwId* GetMwIdPtr() override { return &m_Id; }
    void Think() override;
    // The random draws of one decision at game time t.
    void Decide(u32 t);
    // The member action: nothing.
    void Action1() {}

    MwId m_Id;
    u32 m_NextDecision = 0;
};
