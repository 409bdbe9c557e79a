// CPlugVisualQuads: a quad list, vertices 4k .. 4k + 3 forming quad k with
// corners c0 and c3 diagonally opposite; drawn as the triangles (c0, c1, c2)
// and (c1, c3, c2). Builders for flat quads and view volumes.
#pragma once

#include "plug/visual/PlugVisual3D.h"

struct GmFrustum;

class CPlugVisualQuads : public CPlugVisual3D
{
    MW_DECLARE_CLASS(CPlugVisualQuads, 0x09027000)

public:
    CPlugVisualQuads() = default;
    CPlugVisualQuads(const CPlugVisualQuads& src) = default;

    u32 GetKind() const override;
    CPlugVisual* CreateCopy() const override;
    u32 GetIndexCount(u16** indices) override;
    void CopyIndices(u16* destination) override;
    bool GetVertexAtTexCoord(const GmVec2& point, CPlugVertex& vertex, u32 set, u32& start) override;
    void GetTexCoordsCopy(GmVec2*& out, u32 choice) override;
    void GetVertexNeighbours(u16 vertex, CFastBuffer<u16>& list) override;

    // Writes vertices first .. first + 3, which must exist: a quad in the
    // plane z facing -z.
    void SetQuadXY(f32 cx, f32 cy, f32 z, f32 width, f32 height, const f32 (&color)[4], u32 first);
    // The face normal of every complete quad written to its four corners.
    void ComputeQuadNormals();
    // The six faces of a view volume, coloured at the near and far planes.
    void SetFrustumQuads(const GmFrustum& frustum, const f32 (&nearColor)[4], const f32 (&farColor)[4]);
};
