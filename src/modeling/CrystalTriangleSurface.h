// CCrystalTriangleSurface: a triangle given by its corners P0, P1, P2, its
// side vectors and three corner normals, evaluated at (u, v) with u towards
// P1 and v towards P2; an owned displacement function lifts the inside of
// the triangle along the blended normal and gives each point its colour.
#pragma once

#include "geometry/GmSurf.h"
#include "geometry/GmVec3.h"

#include <memory>

struct CPlugVertex;
using SCrystalBuiltVertex = CPlugVertex;

// The displacement of a triangle surface at (u, v) and the colour there. The
// default is no displacement and white.
class CCrystalDisplacement
{
public:
    CCrystalDisplacement() = default;
    CCrystalDisplacement(const CCrystalDisplacement&) = delete;
    CCrystalDisplacement& operator=(const CCrystalDisplacement&) = delete;
    virtual ~CCrystalDisplacement() = default;

    // Returns the displacement and writes the red, green and blue of (u, v).
    virtual f32 Evaluate(f32 u, f32 v, f32 color[3]) const;
};

class CCrystalTriangleSurface
{
public:
    // The default displacement function; corners, sides and normals zero.
    CCrystalTriangleSurface();
    CCrystalTriangleSurface(const CCrystalTriangleSurface&) = delete;
    CCrystalTriangleSurface& operator=(const CCrystalTriangleSurface&) = delete;

    // Corners P0, P1, P2 (their side vectors E0 = P1 - P0, E1 = P2 - P1,
    // E2 = P0 - P2 follow) and the corner normals N0, N1, N2.
    void Set(const GmVec3& p0, const GmVec3& p1, const GmVec3& p2, const GmVec3& n0, const GmVec3& n1,
             const GmVec3& n2);
    // Takes ownership; null restores the default function.
    void SetDisplacement(std::unique_ptr<CCrystalDisplacement> displacement);

    // For u, v >= 0 and u + v <= 1: with w0 = (1 - u)(1 - v), w1 = u(1 - v),
    // w2 = (1 - u) v, N = 4 (w0 N0 + w1 N1 + w2 N2) and D the displacement
    // times 16 w0 w1 w2: position P0 + u E0 - v E2 + D N, normal N
    // normalised, the function's colour with alpha 1.
    void Evaluate(SCrystalBuiltVertex& out, f32 u, f32 v) const;

    const GmVec3& GetCorner(u32 i) const { return m_Polygon.m_Vertices[i]; }
    const GmVec3& GetSide(u32 i) const { return m_Sides[i]; }

private:
    // The three corners, as a polygon surface record holds them.
    GmSurfPolygon m_Polygon;
    GmVec3 m_Sides[3];
    GmVec3 m_Normals[3];
    std::unique_ptr<CCrystalDisplacement> m_Displacement;
};
