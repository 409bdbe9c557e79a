// Solids of the game modes' data: boxes drawn in one colour, collision
// shapes, rooted collidable nodes, and solids holding them.
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmVec3.h"

class CPlugSolid;
class CPlugSurfaceGeom;
class CPlugTree;
class CPlugVisualIndexedTriangles;

// An axis-aligned box between two corners, flat-shaded.
CPlugVisualIndexedTriangles* ModeBoxVisual(const GmVec3& lo, const GmVec3& hi);
// A collision surface: a sphere of the radius or a box of the half sizes,
// of the ground kind.
CPlugSurfaceGeom* ModeShape(u32 type, const GmVec3& size, u16 material = 0);
// A rooted, named, collidable node, drawn as a box of one colour (when a
// size is given) and colliding through its shape (when one is given).
CPlugTree* ModeNode(const char* name, const GmVec3& at, const GmVec3* drawn, const f32 (&rgba)[4],
                    CPlugSurfaceGeom* shape = nullptr);
// A solid holding the tree, of the mass.
CPlugSolid* ModeSolid(CPlugTree* root, f32 mass);
