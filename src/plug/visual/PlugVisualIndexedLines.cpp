/*
 * Draws line segments, each a pair of indices; the normal's x of each vertex holds a half width
 * and its y a second value passed in by the builders. AddLine, AddPoint and ContinueLine append
 * vertices and segments one by one. BuildBoxOutline and BuildOrientedBoxOutline replace the whole
 * geometry with eight corners and the twelve edges of a box. Loading drops pairs that leave the
 * vertices and falls back to one segment when none remain. m_Mode decides whether the bounding box
 * widens points by their half widths, and the triangle index queries see no indices here.
 */
#include "plug/visual/PlugVisualIndexedLines.h"

#include "foundation/base/ClassicArchive.h"
#include "plug/visual/PlugVisualMath.h"
#include "plug/visual/PlugVisualUnlit.h"

#include <algorithm>

MW_REGISTER_CLASS(CPlugVisualIndexedLines, CPlugVisualIndexed)

namespace
{
// The twelve edges of a box outline as vertex pairs.
constexpr u16 s_BoxEdges[24] = {0, 1, 1, 3, 3, 2, 2, 0, 4, 5, 5, 7, 7, 6, 6, 4, 0, 4, 1, 5, 2, 6, 3, 7};
} // namespace

u32 CPlugVisualIndexedLines::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Chunk ClassId + 1 holds only the mode; everything else, including the index chunk ClassId,
    // goes to the indexed base.
    if (chunkId != ClassId + 1)
        return CPlugVisualIndexed::ArchiveChunk(ar, chunkId);
    ar.ArchiveNat32(&m_Mode);
    return 0;
}

void CPlugVisualIndexedLines::OnLoaded()
{
    // The base call runs this class's pair-wise drop, so the fallback also covers files whose
    // segments were all out of range.
    CPlugVisualIndexed::OnLoaded();
    // A file with vertices but no segments draws its first two vertices.
    if (m_Vertices.GetCount() >= 2 && !m_Indices.GetCount())
    {
        m_Indices.Add(0);
        m_Indices.Add(1);
    }
}

// Keeps whole pairs in order; with 3 vertices, (0,1), (2,4) and a stray index keep 2 and drop 3.
u32 CPlugVisualIndexedLines::DropIndicesBeyondVertices()
{
    const u32 vertices = m_Vertices.GetCount();
    const u32 n = m_Indices.GetCount() / 2 * 2;
    u32 kept = 0;
    for (u32 s = 0; s < n; s += 2)
        if (m_Indices[s] < vertices && m_Indices[s + 1] < vertices)
        {
            m_Indices[kept] = m_Indices[s];
            m_Indices[kept + 1] = m_Indices[s + 1];
            kept += 2;
        }
    const u32 dropped = m_Indices.GetCount() - kept;
    if (dropped)
        m_Indices.SetCount(kept);
    return dropped;
}

u32 CPlugVisualIndexedLines::GetKind() const
{
    return EPlugVisualKind_IndexedLines;
}

void CPlugVisualIndexedLines::AdaptShader(CPlugShader* shader)
{
    PlugAdaptShaderUnlit(shader);
}

CPlugVisual* CPlugVisualIndexedLines::CreateCopy() const
{
    return nullptr;
}

u32 CPlugVisualIndexedLines::GetTexCoordEntryCount() const
{
    return 0;
}

u32 CPlugVisualIndexedLines::GetIndexCount(u16**)
{
    return 0;
}

void CPlugVisualIndexedLines::CopyIndices(u16*) {}

void CPlugVisualIndexedLines::Inverse() {}

void CPlugVisualIndexedLines::Transform(const GmIso4& m)
{
    CPlugVisual::Transform(m);
    // A mirroring matrix calls Inverse, which does nothing for lines.
    if (m.m_Rot.GetDeterminant() < 0)
        Inverse();
    // The half width follows the first element of the rotation only.
    const f32 scale = m.m_Rot.m[0];
    for (CPlugVertex& v : m_Vertices)
    {
        PlugPlacePoint(v.m_Position, m);
        v.m_Normal.x *= scale;
    }
    m_Flags |= Flag_GeometryChanged;
}

bool CPlugVisualIndexedLines::RayIntersect(const GmVec3& origin, const GmVec3& direction, bool, f32& distance,
                                           GmVec3* normal, SPlugRayHit* hit)
{
    // Segments are taken as consecutive vertices, not from the index buffer, and the first one hit
    // in vertex order answers.
    for (u32 i = 0; i + 1 < m_Vertices.GetCount(); ++i)
    {
        const CPlugVertex& a = m_Vertices[i];
        const CPlugVertex& b = m_Vertices[i + 1];
        // A sphere around the segment's middle: length 4 with half widths 0 gives radius 1.
        const f32 r = ((b.m_Position - a.m_Position).GetLength() + a.m_Normal.x + b.m_Normal.x) / 4;
        const GmVec3 toMiddle = (a.m_Position + b.m_Position) * 0.5f - origin;
        // The middle's projection on the direction, which is the distance only for a unit
        // direction.
        const f32 d = toMiddle.Dot(direction);
        const GmVec3 q = toMiddle - direction * d;
        if (!(r * r > q.GetSquaredLength()))
            continue;
        distance = d;
        if (hit)
        {
            std::fill_n(hit->m_Corner, 3, static_cast<u16>(i));
            hit->m_U = 0;
            hit->m_V = 0;
        }
        if (normal)
            normal->Set(0, 0, -1);
        return true;
    }
    return false;
}

void CPlugVisualIndexedLines::UpdateBBox()
{
    if (!m_Vertices.GetCount())
        return;
    // Start from the float extremes so the first vertex sets both corners; an empty visual keeps
    // its old box.
    GmVec3 lo{3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
    GmVec3 hi = -lo;
    for (const CPlugVertex& v : m_Vertices)
    {
        // With a non-zero mode, p (1,0,0) and half width 0.5 span 0.5 to 1.5 in x and -0.5 to 0.5
        // in y and z.
        const f32 w = m_Mode ? v.m_Normal.x : 0.0f;
        const GmVec3& p = v.m_Position;
        lo.Set(std::min(lo.x, p.x - w), std::min(lo.y, p.y - w), std::min(lo.z, p.z - w));
        hi.Set(std::max(hi.x, p.x + w), std::max(hi.y, p.y + w), std::max(hi.z, p.z + w));
    }
    m_BBox.SetCorners(lo, hi);
}

void CPlugVisualIndexedLines::SetMode(u32 mode)
{
    // Flags are raised only when the mode actually changes.
    if (mode == m_Mode)
        return;
    m_Mode = mode;
    m_Flags |= Flags_Changed;
}

void CPlugVisualIndexedLines::AddLine(const GmVec3& p0, const GmVec3& p1, const f32 (&c0)[4],
                                      const f32 (&c1)[4], f32 w0, f32 w1, f32 x0, f32 x1)
{
    // The new segment starts at the vertex count before the append; each vertex stores w and x in
    // its normal slot.
    const u16 first = static_cast<u16>(m_Vertices.GetCount());
    CPlugVertex v{p0, {w0, x0, 0}, {}};
    std::copy_n(c0, 4, v.m_Color);
    m_Vertices.Add(v);
    v = {p1, {w1, x1, 0}, {}};
    std::copy_n(c1, 4, v.m_Color);
    m_Vertices.Add(v);
    m_Indices.Add(first);
    m_Indices.Add(static_cast<u16>(first + 1));
}

void CPlugVisualIndexedLines::AddPoint(u16 from, const GmVec3& p, const f32 (&color)[4], f32 w, f32 x)
{
    // Appends one vertex and a segment joining the existing vertex `from` to it.
    CPlugVertex v{p, {w, x, 0}, {}};
    std::copy_n(color, 4, v.m_Color);
    m_Vertices.Add(v);
    m_Indices.Add(from);
    m_Indices.Add(static_cast<u16>(m_Vertices.GetCount() - 1));
}

void CPlugVisualIndexedLines::ContinueLine(const GmVec3& p, const f32 (&color)[4], f32 w, f32 x)
{
    // Needs at least one vertex: the segment starts from the last one.
    AddPoint(static_cast<u16>(m_Vertices.GetCount() - 1), p, color, w, x);
}

void CPlugVisualIndexedLines::BuildBoxOutline(const GmBox& box, const f32 (&color)[4])
{
    CPlugVertex* vertices = new CPlugVertex[8];
    for (u32 i = 0; i < 8; ++i)
    {
        const GmVec3& c = box.m_Center;
        const GmVec3& h = box.m_HalfSize;
        // Bit 2 of i picks +x, bit 1 +y and bit 0 +z: i = 5 gives (+x, -y, +z); s_BoxEdges joins
        // corners differing in one bit.
        vertices[i].m_Position.Set(i & 4 ? c.x + h.x : c.x - h.x, i & 2 ? c.y + h.y : c.y - h.y,
                                   i & 1 ? c.z + h.z : c.z - h.z);
        // Normal x of 1 is the half width UpdateBBox and RayIntersect read.
        vertices[i].m_Normal.Set(1, 0, 0);
        std::copy_n(color, 4, vertices[i].m_Color);
    }
    // SetGeometry adopts the index array, which is filled through m_Indices afterwards.
    SetGeometry(8, vertices, 24, new u16[24]);
    std::copy_n(s_BoxEdges, 24, m_Indices.GetData());
}

void CPlugVisualIndexedLines::BuildOrientedBoxOutline(const GmIso4& m, const GmVec3& halfExtents)
{
    const f32 ex = halfExtents.x, ey = halfExtents.y, ez = halfExtents.z;
    // Corners 0 to 3 form the +y face and 4 to 7 the -y face, so the same edge table still joins
    // neighbours.
    const GmVec3 corners[8] = {{-ex, ey, ez},  {-ex, ey, -ez},  {ex, ey, ez},  {ex, ey, -ez},
                               {-ex, -ey, ez}, {-ex, -ey, -ez}, {ex, -ey, ez}, {ex, -ey, -ez}};
    // Normal slots and colours are not written: vertices that exist keep
    // theirs, new ones start cleared.
    const u32 old = std::min(m_Vertices.GetCount(), 8u);
    CPlugVertex* vertices = new CPlugVertex[8]();
    std::copy_n(m_Vertices.GetData(), old, vertices);
    for (u32 i = 0; i < 8; ++i)
    {
        vertices[i].m_Position = corners[i];
        PlugPlacePoint(vertices[i].m_Position, m);
    }
    SetGeometry(8, vertices, 24, new u16[24]);
    std::copy_n(s_BoxEdges, 24, m_Indices.GetData());
}
