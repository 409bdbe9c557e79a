// Terrains and balls of the managed-scene benchmarks: crystal surfaces over a
// height function (front faces up), sphere solids, collidable tree nodes.
#pragma once

#include "BenchSchedulerClock.h"

#include "geometry/GmSurf.h"
#include "plug/solid/PlugSolid.h"
#include "plug/solid/PlugSurfaceCrystal.h"
#include "plug/solid/PlugSurfaceGeom.h"
#include "plug/tree/PlugTree.h"

// A collidable node carrying the surface.
inline CPlugTree* NewCollidableNode(CPlugSurface* surface)
{
    surface->UpdateBBox();
    CPlugTree* tree = new CPlugTree;
    tree->SetSurface(surface);
    tree->SetFlag(CPlugTree::Flag_IsCollidable, true);
    tree->UpdateBBox(true);
    return tree;
}

// quadsX x quadsZ unit quads from (x0, z0) in the x-z plane at height
// height(x, z), two triangles a quad, as one crystal surface.
template <class Height>
CPlugSurfaceCrystal* NewTerrainSurface(u32 x0, u32 z0, u32 quadsX, u32 quadsZ, Height height)
{
    CPlugSurfaceCrystal* surface = new CPlugSurfaceCrystal;
    GmSurf& mesh = surface->GetMesh();
    mesh.InitMesh();
    const u32 row = quadsX + 1;
    mesh.m_Vertices.SetCount(row * (quadsZ + 1));
    for (u32 j = 0; j <= quadsZ; ++j)
        for (u32 i = 0; i <= quadsX; ++i)
        {
            const f32 x = static_cast<f32>(x0 + i);
            const f32 z = static_cast<f32>(z0 + j);
            mesh.m_Vertices[j * row + i] = {x, height(x, z), z};
        }
    mesh.m_Triangles.SetCount(2 * quadsX * quadsZ);
    u32 t = 0;
    for (u32 j = 0; j < quadsZ; ++j)
        for (u32 i = 0; i < quadsX; ++i)
        {
            const u32 a = j * row + i;
            const u32 corners[2][3] = {{a, a + row, a + row + 1}, {a, a + row + 1, a + 1}};
            for (const auto& tri : corners)
            {
                mesh.m_Triangles[t] = {{0.0f, 1.0f, 0.0f}, 0.0f, {tri[0], tri[1], tri[2]}, 0, 0};
                mesh.ComputeTrianglePlane(t);
                ++t;
            }
        }
    mesh.BuildMeshTree();
    return surface;
}

// A solid whose root node carries a sphere of the radius.
inline CPlugSolid* NewBallSolid(f32 radius)
{
    CPlugSurfaceGeom* sphere = new CPlugSurfaceGeom;
    sphere->SetSurfType(GmSurfType_Sphere);
    sphere->SetRadius(radius);
    CPlugSolid* solid = new CPlugSolid;
    solid->SetTree(NewCollidableNode(sphere));
    return solid;
}

// The physics benchmarks' scheduler: the collision pair tables set up and
// every frame a fixed step of periodMs, each Frame() one step on.
class CHmsBenchScheduler : public CBenchSchedulerClock
{
public:
    explicit CHmsBenchScheduler(u32 periodMs) : m_PeriodMs(periodMs)
    {
        CPlugSurface::InitPairTables();
        GetCore()->SetFixedFrameTime(true, periodMs);
    }
    void Frame() { CBenchSchedulerClock::Frame(m_PeriodMs); }

private:
    u32 m_PeriodMs;
};
