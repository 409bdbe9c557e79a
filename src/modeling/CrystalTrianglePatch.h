// CCrystalTrianglePatch: the triangle patch (kind 3), a triangle that
// subdivides itself into a triangular grid. Here it holds its level.
#pragma once

#include "modeling/CrystalTriangle.h"

class CCrystalTrianglePatch : public CCrystalTriangle
{
public:
    using CCrystalTriangle::CCrystalTriangle;

    u32 GetKind() const override { return ECrystalFace_TrianglePatch; }
    u32 AllowsStraightEdges() const override { return 0; }

    void SetLevel(u32 level) { m_Level = level; }
    u32 GetLevel() const { return m_Level; }

    u32 m_Level = 0;
};
