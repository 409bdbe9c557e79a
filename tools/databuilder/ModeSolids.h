// Solids of the game modes' data: boxes drawn in one colour, collision
// shapes, rooted collidable nodes, and solids holding them; and the camera
// tours of their scenes.
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmVec3.h"

#include <span>
#include <utility>

class CPlugSolid;
class CScene3d;
class CSceneSector;
class CPlugSurfaceGeom;
class CPlugTree;
class CPlugVisualIndexedTriangles;

// An axis-aligned box between two corners, flat-shaded.
CPlugVisualIndexedTriangles* ModeBoxVisual(const GmVec3& lo, const GmVec3& hi);
// Boxes, each between its two corners, flat-shaded, in one visual (which one
// shader colours).
CPlugVisualIndexedTriangles* ModeBoxesVisual(std::span<const std::pair<GmVec3, GmVec3>> boxes);
// A collision surface: a sphere of the radius or a box of the half sizes,
// of the ground kind.
CPlugSurfaceGeom* ModeShape(u32 type, const GmVec3& size, u16 material = 0);
// A rooted, named, collidable node at the position in its parent (placed by
// its location when that is not the origin), drawn as a box of one colour
// (when a size is given) and colliding through its shape (when one is given).
CPlugTree* ModeNode(const char* name, const GmVec3& at, const GmVec3* drawn, const f32 (&rgba)[4],
                    CPlugSurfaceGeom* shape = nullptr);
// A walking character's collision node "Feet", placed under a root that
// stands the given height above the character's origin: a 0.3 m sphere whose
// bottom is at the origin (material 9, flags 2, as loading leaves the
// surface), drawn in the colour. A box against the ground's box only reports
// that they overlap (no depth, a fixed sideways normal), so a box body could
// neither tell the ground from a wall nor be pushed out of it and would sink
// through under gravity; the sphere gets the ground's normal and depth.
CPlugTree* ModeFeetNode(f32 rootHeight, const f32 (&rgba)[4]);
// A solid holding the tree, of the mass.
CPlugSolid* ModeSolid(CPlugTree* root, f32 mass);
// A named path of the scene through the points in order, as a tension
// B-spline kept upright; key times are the distance along it over the speed
// (a path motion finds the path by its name).
void ModeTourPath(CScene3d* scene, CSceneSector* sector, const char* name, std::span<const GmVec3> points,
                  f32 speed);
