// CMotionLight: the track that hands the player's clock to a CFuncLight on a
// light description (a GxLight). Least form: the target, held by a dependency link,
// and the function (counted) with their setters; applying the function
// comes with the functions themselves.
#pragma once

#include "anim/FuncLight.h"
#include "anim/MotionTrack.h"

class CMotionLight : public CMotionTrack
{
    MW_DECLARE_CLASS(CMotionLight, 0x08038000)
public:
    CMotionLight() = default;

    // Animates its target, never the owner's place.
    bool MovesOwner() const override { return false; }

    void SetLight(CMwNod* target) { LinkTo(m_Target, target); }
    CMwNod* GetLight() const { return m_Target; }
    void SetFuncLight(CFuncLight* func) { m_FuncLight = func; }
    CFuncLight* GetFuncLight() const { return m_FuncLight.Get(); }

private:
    CMwNodRef<CFuncLight> m_FuncLight;
};
