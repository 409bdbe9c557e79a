// CCrystalTriangle: the corner base of the three-cornered faces. Corners A, B,
// C wind A -> B -> C; sides 0 = A-B, 1 = B-C, 2 = C-A.
#pragma once

#include "modeling/CrystalCornerFace.h"

inline constexpr u8 CrystalTriangleWinding[3] = {0, 1, 2};

class CCrystalTriangle : public TCrystalCornerFace<3, CrystalTriangleWinding>
{
public:
    using TCrystalCornerFace::TCrystalCornerFace;

    // Appends a channel with corners (0,0), (1,0), (0,1).
    s32 AddTexCoordChannel() override;
    // (B - A) × (C - A), normalised.
    void UpdateNormal() override;
};
