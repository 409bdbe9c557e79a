// CPlugVisualQuads2D: quads of four 2D vertices; quad q is vertices 4q to
// 4q + 3. With its corners A and B a quad places its vertices at (A.x, B.y),
// (B.x, B.y), (A.x, A.y) and (B.x, A.y), taking the fourth, third, first and
// second colour; texture coordinates follow the same pattern. Drawn as the
// triangles (f, f + 1, f + 2) and (f + 1, f + 3, f + 2) of each quad.
#pragma once

#include "plug/visual/PlugVisual2D.h"

class CPlugVisualQuads2D : public CPlugVisual2D
{
    MW_DECLARE_CLASS(CPlugVisualQuads2D, 0x0904B000)

public:
    using Color = f32[4]; // r, g, b, a

    CPlugVisualQuads2D();
    ~CPlugVisualQuads2D() override;

    u32 GetKind() const override;
    // 2D visuals are not copied: null.
    CPlugVisual* CreateCopy() const override;
    // Six indices per whole quad, as many as CopyIndices writes.
    u32 GetIndexCount(u16** indices) override;
    void CopyIndices(u16* destination) override;
    // (0, 0), (1, 0), (0, 1), (1, 1) for the vertices of each whole quad.
    void GetTexCoordsCopy(GmVec2*& out, u32 choice) override;

    // Room for n quads (4n vertices).
    void SetQuadCount(u32 count);
    // Vertices first .. first + 3 around the centre: (cx + w/2, cy - h/2),
    // (cx - w/2, cy - h/2), (cx + w/2, cy + h/2), (cx - w/2, cy + h/2), each
    // with its corner direction and the one colour.
    void SetQuadCentered(f32 cx, f32 cy, f32 width, f32 height, const Color& color, u32 firstVertex);
    void SetQuadPositions(u32 quad, const GmVec2& a, const GmVec2& b);
    // In every texture-coordinate set.
    void SetQuadTexCoords(u32 quad, const GmVec2& uvA, const GmVec2& uvB);
    void SetQuadColors(u32 quad, const Color& c1, const Color& c2, const Color& c3, const Color& c4);
    // Positions, corner directions, colours and the texture coordinates.
    void SetQuad(u32 quad, const GmVec2& a, const GmVec2& uvA, const GmVec2& b, const GmVec2& uvB,
                 const Color& c1, const Color& c2, const Color& c3, const Color& c4);
    // Positions, corner directions and colours; texture coordinates kept.
    void SetQuadRect(u32 quad, const GmVec2& a, const GmVec2& b, const Color& c1, const Color& c2,
                     const Color& c3, const Color& c4);

    u32 GetQuadCount() const { return m_Vertices2D.GetCount() / 4; }

private:
    // Whether vertices first .. first + 3 exist.
    bool HasCorners(u32 first) const;
    void WriteCorners(u32 first, const GmVec2& a, const GmVec2& b, const Color& c1, const Color& c2,
                      const Color& c3, const Color& c4);
};
