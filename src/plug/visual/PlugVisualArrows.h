// Arrow visuals built in code: CPlugVisualArrows appends ten-vertex arrows
// along +z (optionally placed), CPlugVisualAxisArrows the three coloured
// arrows of the x, y and z axes. Neither is in the class registry: both report
// and archive as an indexed triangle visual; the resource engine makes the
// axis arrows by their own id.
#pragma once

#include "plug/visual/PlugVisualIndexedTriangles.h"

class CPlugVisualArrows : public CPlugVisualIndexedTriangles
{
public:
    // Vertices and indices of one arrow.
    static constexpr u32 ArrowVertexCount = 10;
    static constexpr u32 ArrowIndexCount = 48;

    // Lit by its vertex colours.
    CPlugVisualArrows();
    CPlugVisualArrows(const CPlugVisualArrows& src) = default;

    // Turns the ambient and diffuse colours of a generic shader off.
    void AdaptShader(CPlugShader* shader) override;
    CPlugVisual* CreateCopy() const override;

    // Appends an arrow of tip length L, head radius L kR, head base height
    // L kz and shaft radius L kR kr.
    void AddArrow(const f32 (&color)[4], const GmIso4* location, f32 length, f32 headRadius, f32 headBase,
                  f32 shaftRadius);
    // Appends an arrow of tip length L, head radius R, head length H and
    // shaft radius r.
    void AddArrowAbsolute(const f32 (&color)[4], const GmIso4* location, f32 length, f32 headRadius,
                          f32 headLength, f32 shaftRadius);
    // Shaft vertices (first .. first + 6) get half of r, g, b; the head ring
    // the full colour.
    void SetArrowColor(u16 first, const f32 (&color)[4]);

private:
    void AppendArrow(const f32 (&color)[4], const GmIso4* location, f32 length, f32 headRadius, f32 headBase,
                     f32 shaftRadius);
};

class CPlugVisualAxisArrows : public CPlugVisualArrows
{
public:
    // The id the resource engine makes it for.
    static constexpr u32 ResourceClassId = 0x0900A000;

    CPlugVisualAxisArrows() = default;
    CPlugVisualAxisArrows(const CPlugVisualAxisArrows& src) = default;

    CPlugVisual* CreateCopy() const override;

    // Red arrow along +x, green along +y, blue along +z, each colour k.
    void BuildAxisArrows(f32 k, f32 length, f32 headRadius, f32 headBase, f32 shaftRadius);
};
