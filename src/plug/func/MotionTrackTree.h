// CMotionTrackTree: the track that hands the player's clock to a CFuncTree on a
// tree node (a CPlugTree). Least form: the target, held by a dependency link,
// and the function (counted) with their setters; applying the function
// comes with the functions themselves.
#pragma once

#include "plug/func/FuncTree.h"
#include "anim/MotionTrack.h"

class CMotionTrackTree : public CMotionTrack
{
    MW_DECLARE_CLASS(CMotionTrackTree, 0x08042000)
public:
    CMotionTrackTree() = default;

    void SetTree(CMwNod* target) { LinkTo(m_Target, target); }
    CMwNod* GetTree() const { return m_Target; }
    void SetFuncTree(CFuncTree* func) { m_FuncTree = func; }
    CFuncTree* GetFuncTree() const { return m_FuncTree.Get(); }

private:
    CMwNodRef<CFuncTree> m_FuncTree;
};
