/*
 * Holds a triangle and its corner normals and evaluates points over it. Each point is lifted along
 * a blended normal by a replaceable displacement function that also supplies the colour.
 */
#include "modeling/CrystalTriangleSurface.h"

#include "modeling/CrystalFace.h"

// The default lifts nothing and paints white, so positions stay on the flat triangle.
f32 CCrystalDisplacement::Evaluate(f32 /*u*/, f32 /*v*/, f32 color[3]) const
{
    color[0] = color[1] = color[2] = 1.0f;
    return 0.0f;
}

CCrystalTriangleSurface::CCrystalTriangleSurface()
    : m_Polygon{}, m_Sides{}, m_Normals{}, m_Displacement(std::make_unique<CCrystalDisplacement>())
{
    m_Polygon.m_Count = 3;
}

void CCrystalTriangleSurface::Set(const GmVec3& p0, const GmVec3& p1, const GmVec3& p2, const GmVec3& n0,
                                  const GmVec3& n1, const GmVec3& n2)
{
    m_Polygon.m_Vertices[0] = p0;
    m_Polygon.m_Vertices[1] = p1;
    m_Polygon.m_Vertices[2] = p2;
    m_Sides[0] = p1 - p0;
    m_Sides[1] = p2 - p1;
    m_Sides[2] = p0 - p2;
    m_Normals[0] = n0;
    m_Normals[1] = n1;
    m_Normals[2] = n2;
}

void CCrystalTriangleSurface::SetDisplacement(std::unique_ptr<CCrystalDisplacement> displacement)
{
    m_Displacement = displacement ? std::move(displacement) : std::make_unique<CCrystalDisplacement>();
}

void CCrystalTriangleSurface::Evaluate(SCrystalBuiltVertex& out, f32 u, f32 v) const
{
    const f32 w0 = (1.0f - u) * (1.0f - v);
    const f32 w1 = u * (1.0f - v);
    const f32 w2 = (1.0f - u) * v;
    const GmVec3 n = (m_Normals[0] * w0 + m_Normals[1] * w1 + m_Normals[2] * w2) * 4.0f;
    f32 color[3];
    const f32 d = m_Displacement->Evaluate(u, v, color) * (16.0f * w0 * w1 * w2);
    // Since -E2 is P2 - P0, this is P0 + u (P1 - P0) + v (P2 - P0). At u = v = 0, the displacement
    // factor is 0 and N = 4 N0.
    out.m_Position = m_Polygon.m_Vertices[0] + m_Sides[0] * u - m_Sides[2] * v + n * d;
    out.m_Normal = n;
    out.m_Normal.Normalize();
    out.m_Color[0] = color[0];
    out.m_Color[1] = color[1];
    out.m_Color[2] = color[2];
    out.m_Color[3] = 1.0f;
}
