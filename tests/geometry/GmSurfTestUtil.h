// Surfaces and placements shared by the collision and mesh tests.
#pragma once

#include <initializer_list>

#include "geometry/GmCollide.h"
#include "geometry/GmIso4.h"
#include "geometry/GmSurf.h"

inline GmSurf MakeSphere(f32 r, u16 material = 1)
{
    GmSurf s;
    s.InitSphere();
    s.m_Radius = r;
    s.m_Material = material;
    return s;
}

inline GmSurf MakeEllipsoid(const GmVec3& radii, u16 material = 2)
{
    GmSurf s;
    s.InitEllipsoid();
    s.m_Radii = radii;
    s.m_Material = material;
    return s;
}

inline GmSurf MakeBox(const GmVec3& centre, const GmVec3& half, u16 material = 6)
{
    GmSurf s;
    s.InitBox();
    s.m_Box = {centre, half};
    s.m_Material = material;
    return s;
}

// A polygon from its vertices (counter-clockwise seen from the front).
inline GmSurf MakePolygon(std::initializer_list<GmVec3> vertices, u32 twoSided = 0, u16 material = 5)
{
    GmSurf s;
    s.InitPolygon(static_cast<u32>(vertices.size()));
    u32 i = 0;
    for (const GmVec3& v : vertices)
        s.m_Polygon.m_Vertices[i++] = v;
    s.m_Polygon.m_TwoSided = twoSided;
    s.m_Material = material;
    s.ComputePolygonNormal();
    return s;
}

// A mesh from vertices and index triples; planes computed, material 10 + the
// triangle's index, tree built.
inline GmSurf MakeMesh(std::initializer_list<GmVec3> vertices, std::initializer_list<u32> indices)
{
    GmSurf s;
    s.InitMesh();
    s.m_Vertices.SetCount(static_cast<u32>(vertices.size()));
    u32 i = 0;
    for (const GmVec3& v : vertices)
        s.m_Vertices[i++] = v;
    s.m_Triangles.SetCount(static_cast<u32>(indices.size() / 3));
    const u32* idx = indices.begin();
    for (u32 t = 0; t < s.m_Triangles.GetCount(); ++t)
    {
        GmMeshTriangle& tri = s.m_Triangles[t];
        tri = {};
        for (u32 k = 0; k < 3; ++k)
            tri.m_Indices[k] = idx[3 * t + k];
        tri.m_Material = static_cast<u16>(10 + t);
        s.ComputeTrianglePlane(t);
    }
    s.BuildMeshTree();
    return s;
}

// A flat grid of n x n unit quads in the plane z = 0, facing +z, two triangles a quad.
inline GmSurf MakeGrid(u32 n, f32 size = 1.0f)
{
    GmSurf s;
    s.InitMesh();
    s.m_Vertices.SetCount((n + 1) * (n + 1));
    for (u32 y = 0; y <= n; ++y)
        for (u32 x = 0; x <= n; ++x)
            s.m_Vertices[y * (n + 1) + x] = {static_cast<f32>(x) * size, static_cast<f32>(y) * size, 0.0f};
    s.m_Triangles.SetCount(2 * n * n);
    u32 t = 0;
    for (u32 y = 0; y < n; ++y)
        for (u32 x = 0; x < n; ++x)
        {
            const u32 a = y * (n + 1) + x;
            const u32 quad[2][3] = {{a, a + 1, a + n + 2}, {a, a + n + 2, a + n + 1}};
            for (const auto& tri : quad)
            {
                s.m_Triangles[t] = {};
                for (u32 k = 0; k < 3; ++k)
                    s.m_Triangles[t].m_Indices[k] = tri[k];
                s.m_Triangles[t].m_Material = static_cast<u16>(t);
                s.ComputeTrianglePlane(t);
                ++t;
            }
        }
    s.BuildMeshTree();
    return s;
}

inline GmIso4 MakeTranslation(f32 x, f32 y, f32 z)
{
    GmIso4 iso = GmIso4Identity;
    iso.m_Trans.Set(x, y, z);
    return iso;
}

// The surface placed by loc (flagged placed; loc must outlive the result).
inline GmPlacedSurf Place(const GmSurf& s, const GmIso4& loc)
{
    return {&s, &loc, 1};
}

// The surface unplaced (at the shared identity).
inline GmPlacedSurf Unplaced(const GmSurf& s)
{
    return {&s, &GmIso4Identity, 0};
}
