// CMotionTrackVisual: the track that hands the player's clock to a CFuncVisual on a
// visual (a CPlugVisual). Least form: the target, held by a dependency link,
// and the function (counted) with their setters; applying the function
// comes with the functions themselves.
#pragma once

#include "plug/func/FuncVisual.h"
#include "anim/MotionTrack.h"

class CMotionTrackVisual : public CMotionTrack
{
    MW_DECLARE_CLASS(CMotionTrackVisual, 0x08040000)
public:
    CMotionTrackVisual() = default;

    // Animates its target, never the owner's place.
    bool MovesOwner() const override { return false; }

    void SetVisual(CMwNod* target) { LinkTo(m_Target, target); }
    CMwNod* GetVisual() const { return m_Target; }
    void SetFuncVisual(CFuncVisual* func) { m_FuncVisual = func; }
    CFuncVisual* GetFuncVisual() const { return m_FuncVisual.Get(); }

private:
    CMwNodRef<CFuncVisual> m_FuncVisual;
};
