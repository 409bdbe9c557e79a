/*
 * Builds and moves an axis display made of a line visual, with one coloured segment per axis, and
 * a CPlugTreeAxesPlane child carrying a translucent quad and grid lines. The constructor attaches
 * both, and BuildAxes fills the six line vertices and a box around the origin. SetSize only stores
 * a new half-length. PlaceAt rewrites vertex positions in place so that the axes centre on a point
 * and the plane lies flat at one of its coordinates. PlaceAt relies on BuildAxes having written
 * two vertices per axis in s_AxisLines order.
 */
#include "plug/visual/PlugTreeAxisGizmo.h"

#include "plug/visual/PlugTreeAxesPlane.h"
#include "plug/visual/PlugVisualLines.h"

#include <algorithm>

namespace
{
constexpr u32 AxisVertexCount = 6;
constexpr u32 QuadVertexCount = 4;

struct SAxisLine
{
    GmVec3 m_Direction;
    f32 m_Color[4];
};
constexpr SAxisLine s_AxisLines[3] = {
    {{1.0f, 0.0f, 0.0f}, {1.0f, 0.5f, 0.8f, 1.0f}},
    {{0.0f, 1.0f, 0.0f}, {0.5f, 1.0f, 0.8f, 1.0f}},
    {{0.0f, 0.0f, 1.0f}, {0.5f, 0.5f, 1.0f, 1.0f}},
};

// Any axis other than 0 or 1 selects z, so callers keep the index below 3 themselves.
f32& Coordinate(GmVec3& v, u32 axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}
} // namespace

CPlugTreeAxisGizmo::CPlugTreeAxisGizmo()
    : m_AxesVisual(new CPlugVisualLines), m_AxesPlane(new CPlugTreeAxesPlane)
{
    AddChild(m_AxesPlane);
    m_AxesVisual->SetUseColorVertex(true);
    AddVisualChild(m_AxesVisual.Get());
}

CPlugTreeAxisGizmo::~CPlugTreeAxisGizmo() = default;

void CPlugTreeAxisGizmo::BuildAxes()
{
    m_AxesPlane->SetDefault();
    m_AxisLength = DefaultAxisLength;
    GmBox box;
    box.m_Center.Set(0.0f, 0.0f, 0.0f);
    box.m_HalfSize.Set(DefaultAxisLength, DefaultAxisLength, DefaultAxisLength);
    SetBBox(box);
    for (const SAxisLine& line : s_AxisLines)
    {
        CPlugVertex from;
        from.m_Normal.Set(0.0f, 1.0f, 0.0f);
        std::copy_n(line.m_Color, 4, from.m_Color);
        CPlugVertex to = from;
        from.m_Position = line.m_Direction * -DefaultAxisLength;
        to.m_Position = line.m_Direction * DefaultAxisLength;
        m_AxesVisual->AddLineVertices(from, to);
    }
    m_AxesVisual->SetBBox(box);
    UpdateBBox(true);
}

void CPlugTreeAxisGizmo::SetSize(const GmVec2& size)
{
    // Only the length is stored; no vertex moves until the next PlaceAt.
    m_AxisLength = std::max(size.x / 2.0f, size.y / 2.0f);
}

void CPlugTreeAxisGizmo::PlaceAt(const GmVec3& p, u32 axis, bool positive)
{
    if (m_AxesVisual->GetVertexCount() >= AxisVertexCount)
    {
        CPlugVertex* v = m_AxesVisual->GetVertices();
        for (u32 k = 0; k < 3; ++k)
        {
            // Vertices 2k and 2k+1 are the two ends of axis k, in the order BuildAxes added them.
            // For example, a length of 5 and p = (1,2,3) put the x axis from (-4,2,3) to (6,2,3).
            v[2 * k].m_Position = p - s_AxisLines[k].m_Direction * m_AxisLength;
            v[2 * k + 1].m_Position = p + s_AxisLines[k].m_Direction * m_AxisLength;
        }
    }
    if (axis < 3)
    {
        GmVec3 point = p;
        // For example, p = (1,2,3), axis 2 and positive give a level of 3.005, so every quad and
        // grid vertex gets z = 3.005 and keeps its other two coordinates.
        const f32 level = Coordinate(point, axis) + (positive ? PlaneOffset : -PlaneOffset);
        if (CPlugVertex* quad = m_AxesPlane->GetQuadVertices())
        {
            for (u32 i = 0; i < QuadVertexCount; ++i)
                Coordinate(quad[i].m_Position, axis) = level;
        }
        CPlugVisualLines* lines = m_AxesPlane->GetPlaneLines();
        CPlugVertex* v = lines->GetVertices();
        for (u32 i = 0; i < lines->GetVertexCount(); ++i)
            Coordinate(v[i].m_Position, axis) = level;
    }
    UpdateBBox(true);
}
