/*
 * Plain quad whose new texture channels start at the unit-square corners.
 */
#include "modeling/CrystalQuadFace.h"

s32 CCrystalQuadFace::AddTexCoordChannel()
{
    static constexpr GmVec2 Corners[CornerCount] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    return AppendChannel(Corners, CornerCount);
}
