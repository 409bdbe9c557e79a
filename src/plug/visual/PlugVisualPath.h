// CPlugVisualPath: a path drawn as a thin tube of square cross-section. It is
// a grid of 5 points a row: each row is a ring of five vertices around the
// path (the fifth repeats the first), the rows follow the path.
#pragma once

#include "plug/visual/PlugVisualGrid.h"

class CPlugVisualPath : public CPlugVisualGrid
{
    MW_DECLARE_CLASS(CPlugVisualPath, 0x0903C000)

public:
    static constexpr u32 SectionPoints = 5;

    CPlugVisualPath();
    ~CPlugVisualPath() override;

    // A straight tube from `from` to `to` of half width w; with the head, a
    // cone 20w long centred on the middle widens from w to 8w along the path.
    void SetArrow(const GmVec3& from, const GmVec3& to, bool head, f32 w, const f32 color[4]);
    // A smooth tube through the n points (n >= 2) in `sections` (>= 2) rings.
    void SetCurvedPath(const GmVec3* points, u32 n, u32 sections, f32 w, const f32 color[4]);
    void SetPathColor(const f32 color[4]);

    // The frame (u, v) of a section whose path runs along d.
    static void GetSectionFrame(const GmVec3& d, GmVec3& u, GmVec3& v);

private:
    void WritePathSection(u32 first, const GmVec3& centre, const GmVec3& u, const GmVec3& v, f32 w,
                          const f32 color[4]);
    void WriteCurvedSection(u32 first, const GmVec3& centre, const GmVec3& u, const GmVec3& v, f32 w,
                            const f32 color[4]);
};
