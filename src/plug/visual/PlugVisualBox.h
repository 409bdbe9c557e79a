// CPlugVisualBox: a box of twelve triangles (36 vertices, two triangles a
// face, each vertex with its face normal) around the bounding box, with three
// texture layouts (the whole texture on every face, or a 3 x 2 atlas). It is
// not in the class registry: it reports and archives as a triangle visual;
// the resource engine makes it by its own id.
#pragma once

#include "geometry/GmBox.h"
#include "plug/visual/PlugVisualTriangles.h"

class CPlugVisualBox : public CPlugVisualTriangles
{
public:
    // The id the resource engine makes it for.
    static constexpr u32 ResourceClassId = 0x09008000;
    static constexpr u32 BoxVertexCount = 36;

    CPlugVisualBox() = default;
    CPlugVisualBox(const CPlugVisualBox& src) = default;

    CPlugVisual* CreateCopy() const override;
    // 36 entries by the layout: 0 the whole texture a face, 1 and 2 the atlas;
    // other layouts leave the entries zero.
    void GetTexCoordsCopy(GmVec2*& out, u32 layout) override;

    void SetHalfSize(const GmVec3& half, const f32 (&color)[4]);
    // 36 new vertices of the colour around the origin.
    void FillBox(f32 hx, f32 hy, f32 hz, const f32 (&color)[4]);
    // The positions are moved onto the box; normals and colours stay.
    void SetFromBBox(const GmBox& box);
    void SetColor(const f32 (&color)[4]);

private:
    // Writes the 36 positions between the corners lo and hi.
    void PlaceCorners(const GmVec3& lo, const GmVec3& hi);
};
