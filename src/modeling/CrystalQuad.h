// CCrystalQuad: the corner base of the four-cornered faces. Corners in grid
// order: 0 = A at (0,0), 1 = B at (1,0), 2 = C at (0,1), 3 = D at (1,1); the
// winding is A -> B -> D -> C, A-D and B-C are diagonals. Sides 0 = A-B,
// 1 = A-C, 2 = C-D, 3 = B-D.
#pragma once

#include "modeling/CrystalCornerFace.h"

inline constexpr u8 CrystalQuadWinding[4] = {0, 1, 3, 2};

class CCrystalQuad : public TCrystalCornerFace<4, CrystalQuadWinding>
{
public:
    using TCrystalCornerFace::TCrystalCornerFace;

    // (B - A) × (C - A) + (C - D) × (B - D), normalised.
    void UpdateNormal() override;
    // Both halves A-B-C and D-C-B are non-degenerate and face the same way
    // (normals within about 2.56 degrees).
    bool IsValid() const override;
};
