// CPlugVisualSphere: a latitude-longitude sphere built in code, with its
// texture mapping, and the builder of subdivided (geodesic) spheres.
#pragma once

#include "geometry/GmColor.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"

class CPlugVisualSphere : public CPlugVisualIndexedTriangles
{
    MW_DECLARE_CLASS(CPlugVisualSphere, 0x0900B000)

public:
    CPlugVisualSphere() = default;
    CPlugVisualSphere(const CPlugVisualSphere& src) = default;

    CPlugVisual* CreateCopy() const override;
    // A new array of one entry per vertex filled by FillUVSphereTexCoords;
    // the choice is ignored.
    void GetTexCoordsCopy(GmVec2*& out, u32 choice) override;

    // The sphere of 8 segments, radius 1, blue.
    virtual void BuildDefault();

    // Sphere of a segments from pole to pole (at least 3) and 2a - 1 vertices
    // a ring, the last repeating the first; the poles are repeated once per
    // cap triangle. Existing texture-coordinate sets are refilled.
    void BuildUVSphere(u32 segments, f32 radius, const f32 (&color)[4]);
    // Texture coordinates of a sphere built by BuildUVSphere into set, at most
    // one per vertex: u along the longitude, v from the normal's height.
    void FillUVSphereTexCoords(GmVec2* set) const;
    // Scales every position so that vertex 0 lies at distance r.
    void SetRadius(f32 radius);

    // The geodesic builder: the caller sizes the vertex and index arrays and
    // sets both counters first.
    void Subdivide(u32 level, u16 a, u16 b, u16 c);
    u16 AddMidpointVertex(u16 i, u16 j);
    u16 AddUniqueVertex(const CPlugVertex& vertex);
    void AddTriangle(u16 a, u16 b, u16 c);

    u32 m_BuildVertexCount = 0;
    u32 m_BuildIndexCount = 0;
};
