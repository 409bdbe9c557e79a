// CFuncPathMesh: the walkable deck of a boat on which its crew moves between
// named spots. Least form until the path search is built: the node keeps
// the visual its floor is made from (counted) and how many times it was
// given one; it builds no mesh yet.
//
// The visual is held as a plain node: visuals live in a layer above this one.
#pragma once

#include "anim/Func.h"

class CFuncPathMesh : public CFunc
{
    MW_DECLARE_CLASS(CFuncPathMesh, 0x05020000)
public:
    CFuncPathMesh() = default;
    ~CFuncPathMesh() override = default;

    // Takes the new visual before the old one is dropped; a visual (not
    // none) rebuilds the floor.
    void SetVisual(CMwNod* visual);
    CMwNod* GetVisual() const { return m_Visual.Get(); }
    u32 GetRebuildCount() const { return m_RebuildCount; }

private:
    CMwNodRef<CMwNod> m_Visual;
    u32 m_RebuildCount = 0;
};
