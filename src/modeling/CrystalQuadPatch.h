// CCrystalQuadPatch: the quad patch (kind 1), a quad that subdivides itself
// along its curved edges. Here it holds the level the mesh asks for.
#pragma once

#include "modeling/CrystalQuad.h"

class CCrystalQuadPatch : public CCrystalQuad
{
public:
    using CCrystalQuad::CCrystalQuad;

    u32 GetKind() const override { return ECrystalFace_QuadPatch; }
    u32 AllowsStraightEdges() const override { return 0; }

    // The level a curved direction is built at.
    void SetTargetLevel(u32 level) { m_TargetLevel = level; }
    u32 GetTargetLevel() const { return m_TargetLevel; }

    u32 m_TargetLevel = 0;
};
