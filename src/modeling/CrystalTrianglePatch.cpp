/*
 * Subdivides a triangle into a row-by-row grid of built vertices. The grid is filled either from
 * the flat triangle surface or, when sides are curved, by sweeping Hermite rows between two sides
 * and averaging the sweeps. Index tables for levels 0 to MaxLevel live in file-level statics
 * shared by all patches, and BuildIndexTables must run before GetTriangleIndices returns data.
 * SetLevel sizes the built vertices and every channel's built coordinates, so it must come before
 * the build methods, which address records through RowStart.
 */
#include "modeling/CrystalTrianglePatch.h"

#include "modeling/CrystalEdge.h"
#include "modeling/CrystalEdgeCurve.h"
#include "modeling/CrystalTriangleSurface.h"
#include "modeling/CrystalVertex.h"

#include <algorithm>

namespace
{
// The shared index tables of levels 0 to 5: three u16 per triangle.
std::unique_ptr<u16[]> s_IndexTables[CCrystalTrianglePatch::MaxLevel + 1];
u32 s_IndexTableCounts[CCrystalTrianglePatch::MaxLevel + 1] = {};

// Rows of tangents and points are shortened to this factor of their chord.
constexpr f32 RowTangentLimit = 3.0f;
// Sweep normals shorter than this are added as they are.
constexpr f32 MinNormalLength = 0.00001f;

// A vector longer than limit shortened to it.
GmVec3 LimitLength(const GmVec3& v, f32 limit)
{
    const f32 length = v.GetLength();
    // A zero-length vector is returned unchanged, so nothing is divided by zero; with a limit of
    // 0, any nonzero vector becomes zero.
    return length > limit ? v * (limit / length) : v;
}
} // namespace

CCrystalTrianglePatch::CCrystalTrianglePatch(CCrystalMesh* mesh) : CCrystalTriangle(mesh)
{
    // With no built vertices yet, SetLevel always allocates: level 3 gives n = 9 and 9 * 10 / 2 =
    // 45 records.
    SetLevel(3);
}

CCrystalTrianglePatch::~CCrystalTrianglePatch() = default;

void CCrystalTrianglePatch::BuildIndexTables()
{
    for (u32 level = 0; level <= MaxLevel; ++level)
    {
        // Levels that already have a table are skipped, so repeated calls rebuild nothing.
        if (s_IndexTables[level])
            continue;
        // This gives (n - 1)^2 = 4^L triangles: a row of m points yields 2(m - 2) + 1 triangles,
        // and summing over m = n down to 2 gives (n - 1)^2.
        const u32 count = 1u << (2 * level);
        std::unique_ptr<u16[]> table(new u16[3 * count]);
        u16* out = table.get();
        auto add = [&out](u32 a, u32 b, u32 c)
        {
            *out++ = u16(a);
            *out++ = u16(b);
            *out++ = u16(c);
        };
        if (level == 0)
        {
            add(0, 1, 2);
        }
        else
        {
            const u32 n = SidePointsOf(level);
            for (u32 r = 0; r + 1 < n; ++r)
            {
                const u32 m = n - r;
                const u32 row = RowStart(n, r);
                const u32 next = RowStart(n, r + 1);
                // Each step adds an upward triangle and the downward one beside it, both in A -> B
                // -> C winding. The row's last upward triangle has no downward partner, so it is
                // added after the loop.
                for (u32 k = 0; k + 3 <= m; ++k)
                {
                    add(row + k, row + k + 1, next + k);
                    add(next + k, row + k + 1, next + k + 1);
                }
                // For level 1 (n = 3), row 0 (records 0 to 2, next row at 3) gives (0,1,3) and
                // (3,1,4), then (1,2,4); row 1 gives only (3,4,5), four triangles in all.
                add(row + m - 2, row + m - 1, next + m - 2);
            }
        }
        s_IndexTables[level] = std::move(table);
        s_IndexTableCounts[level] = count;
    }
}

void CCrystalTrianglePatch::FreeIndexTables()
{
    for (u32 level = 0; level <= MaxLevel; ++level)
    {
        s_IndexTables[level].reset();
        s_IndexTableCounts[level] = 0;
    }
}

const u16* CCrystalTrianglePatch::GetIndexTable(u32 level)
{
    return level <= MaxLevel ? s_IndexTables[level].get() : nullptr;
}

u32 CCrystalTrianglePatch::GetIndexTableCount(u32 level)
{
    return level <= MaxLevel ? s_IndexTableCounts[level] : 0;
}

void CCrystalTrianglePatch::SetLevel(u32 level)
{
    level = std::min(level, MaxLevel);
    if (level == m_Level && m_BuiltVertices)
        return;
    const u32 oldCount = m_BuiltVertices ? BuiltCountOf(m_Level) : 0;
    m_Level = level;
    const u32 count = BuiltCountOf(level);
    if (count == oldCount)
        return;
    m_BuiltVertices.reset(new SCrystalBuiltVertex[count]());
    for (SCrystalTexCoordChannel& channel : m_TexCoordChannels)
    {
        delete[] channel.m_Built;
        channel.m_Built = new GmVec2[count]();
    }
}

s32 CCrystalTrianglePatch::AddTexCoordChannel()
{
    const u32 index = m_TexCoordChannels.GetCount();
    m_TexCoordChannels.AddCount(1);
    SCrystalTexCoordChannel& channel = m_TexCoordChannels[index];
    channel.m_Corners[0].Set(0.0f, 0.0f);
    channel.m_Corners[1].Set(1.0f, 0.0f);
    channel.m_Corners[2].Set(0.0f, 1.0f);
    channel.m_Corners[3].Set(0.0f, 0.0f);
    const u32 n = SidePointsOf(m_Level);
    channel.m_Built = new GmVec2[BuiltCountOf(m_Level)];
    const f32 step = 1.0f / f32(n - 1);
    // Every record is written. For example, at level 1 (n = 3, step 0.5), vertex (1, 1) is record
    // RowStart(3, 1) + 1 = 4 and gets (0.5, 0.5).
    for (u32 r = 0; r < n; ++r)
        for (u32 k = 0; k < n - r; ++k)
            channel.m_Built[RowStart(n, r) + k].Set(f32(k) * step, f32(r) * step);
    return s32(index);
}

SCrystalBuiltVertex* CCrystalTrianglePatch::GetBuiltVertex(u32 corner)
{
    const u32 n = SidePointsOf(m_Level);
    // Corner A is the first record of row 0, B the last of row 0, and C the single record of the
    // last row; any other corner number gives null.
    switch (corner)
    {
    case 0:
        return &m_BuiltVertices[0];
    case 1:
        return &m_BuiltVertices[n - 1];
    case 2:
        return &m_BuiltVertices[BuiltCountOf(m_Level) - 1];
    default:
        return nullptr;
    }
}

u32 CCrystalTrianglePatch::GetGridSize(u32 /*axis*/) const
{
    return SidePointsOf(m_Level);
}

void CCrystalTrianglePatch::GetBorder(SCrystalBorder& out, u32 a, u32 b, bool forward)
{
    const u32 n = SidePointsOf(m_Level);
    const u32 last = BuiltCountOf(m_Level) - 1;
    out.m_Vertices = m_BuiltVertices.get();
    out.m_Count = n;
    // The argument order is ignored. Forward always follows the winding A -> B, B -> C, C -> A, so
    // for side 0-2 forward starts at C.
    const u32 lo = std::min(a, b);
    const u32 hi = std::max(a, b);
    if (lo == 0 && hi == 1)
    {
        out.m_First = forward ? 0 : n - 1;
        out.m_Step = forward ? 1 : -1;
        out.m_StepIncrement = 0;
    }
    else if (lo == 1 && hi == 2)
    {
        // This side visits the row ends n - 1, 2n - 2, 3n - 4, ..., whose gaps n - 1, n - 2, ...
        // shrink by one per row; backward from the last record the gaps are -1, -2, ....
        out.m_First = forward ? n - 1 : last;
        out.m_Step = forward ? s32(n) : 0;
        out.m_StepIncrement = -1;
    }
    else if (lo == 0 && hi == 2)
    {
        // Row starts S(r) differ by n - r, so from C to A the gaps are -2, -3, ..., -n, and from A
        // to C they are n, n - 1, ..., 2.
        out.m_First = forward ? last : 0;
        out.m_Step = forward ? -1 : s32(n) + 1;
        out.m_StepIncrement = -1;
    }
    else
    {
        out.m_First = 0;
        out.m_Count = 0;
        out.m_Step = 0;
        out.m_StepIncrement = 0;
    }
}

void CCrystalTrianglePatch::BuildTexCoords()
{
    const u32 n = SidePointsOf(m_Level);
    const f32 step = 1.0f / f32(n - 1);
    for (SCrystalTexCoordChannel& channel : m_TexCoordChannels)
    {
        const GmVec2 uv0 = channel.m_Corners[0];
        const GmVec2 du = channel.m_Corners[1] - uv0;
        const GmVec2 dv = channel.m_Corners[2] - uv0;
        for (u32 r = 0; r < n; ++r)
            for (u32 k = 0; k < n - r; ++k)
                channel.m_Built[RowStart(n, r) + k] = uv0 + du * (f32(k) * step) + dv * (f32(r) * step);
    }
}

void CCrystalTrianglePatch::BuildVertices()
{
    CCrystalEdge* edges[3];
    const u32 found = CollectEdges(3, edges);
    CCrystalEdge* curved[3];
    u32 count = 0;
    // An edge marked straight is treated as flat even when it is also marked curved.
    for (u32 i = 0; i < found; ++i)
        if (edges[i]->m_IsCurved && !edges[i]->m_IsStraight)
            curved[count++] = edges[i];
    if (count == 0)
        BuildFlat();
    else
        BuildCurved(curved, count);
}

void CCrystalTrianglePatch::BuildFlat()
{
    CCrystalTriangleSurface surface;
    surface.Set(m_Corners[0]->m_Position, m_Corners[1]->m_Position, m_Corners[2]->m_Position,
                m_Corners[0]->GetSmoothedNormal(this), m_Corners[1]->GetSmoothedNormal(this),
                m_Corners[2]->GetSmoothedNormal(this));
    const u32 n = SidePointsOf(m_Level);
    const f32 step = 1.0f / f32(1u << m_Level);
    for (u32 r = 0; r < n; ++r)
    {
        for (u32 k = 0; k < n - r; ++k)
        {
            SCrystalBuiltVertex& vertex = m_BuiltVertices[RowStart(n, r) + k];
            surface.Evaluate(vertex, f32(k) * step, f32(r) * step);
            // The surface's blended normal is replaced by the face normal, so every flat record
            // carries the same normal.
            vertex.m_Normal = m_Normal;
        }
    }
    if (m_Level != 0)
    {
        BlendCornerColors();
        return;
    }
    // At level 0 records 0, 1 and 2 are the corners.
    for (u32 i = 0; i < 3; ++i)
        std::copy_n(m_Corners[i]->m_Color, 4, m_BuiltVertices[i].m_Color);
}

void CCrystalTrianglePatch::BuildCurved(CCrystalEdge* const* curved, u32 count)
{
    CCrystalVertex* const corners[3] = {m_Corners[0], m_Corners[1], m_Corners[2]};
    auto sideEdge = [&](u32 x, u32 y) -> CCrystalEdge*
    {
        for (u32 i = 0; i < count; ++i)
            if ((curved[i]->m_VertexA == corners[x] && curved[i]->m_VertexB == corners[y]) ||
                (curved[i]->m_VertexA == corners[y] && curved[i]->m_VertexB == corners[x]))
                return curved[i];
        return nullptr;
    };

    const u32 n = SidePointsOf(m_Level);
    const u32 total = BuiltCountOf(m_Level);
    for (u32 i = 0; i < total; ++i)
    {
        SCrystalBuiltVertex& vertex = m_BuiltVertices[i];
        vertex.m_Position.Set(0.0f, 0.0f, 0.0f);
        vertex.m_Normal.Set(0.0f, 0.0f, 0.0f);
        // Records are zeroed because each sweep adds its contribution on top; the colour set here
        // is overwritten by BlendCornerColors.
        std::copy_n(corners[0]->m_Color, 4, vertex.m_Color);
    }

    // Sides A-B, C-A, B-C as (X, Y, Z): the sweep runs rows from X-Y to Z.
    static constexpr u32 Sweeps[3][3] = {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}};
    u32 sweeps = 0;
    for (const auto& sweep : Sweeps)
    {
        const u32 x = sweep[0];
        const u32 y = sweep[1];
        const u32 z = sweep[2];
        const CCrystalEdge* edge = sideEdge(x, y);
        if (!edge)
            continue;
        ++sweeps;
        GmVec3 tx;
        GmVec3 ty;
        GetEdgeTangentAt(edge, corners[x], tx);
        GetEdgeTangentAt(edge, corners[y], ty);
        // Tangents are taken along the edge's own direction, so an edge stored from Y to X is
        // flipped to run X to Y.
        if (edge->m_VertexA == corners[y])
        {
            tx = -tx;
            ty = -ty;
        }
        const CCrystalEdge* edgeXZ = sideEdge(x, z);
        const CCrystalEdge* edgeYZ = sideEdge(y, z);
        for (u32 i = 0; i < n; ++i)
        {
            const f32 s = f32(i) / f32(n - 1);
            GmVec3 p0, d0, p1, d1;
            // Row i starts on side X-Z and ends on side Y-Z at fraction s; a side with no curved
            // edge is passed as null.
            EvaluateFaceSide(edgeXZ, corners[x], corners[z], s, p0, d0);
            EvaluateFaceSide(edgeYZ, corners[y], corners[z], s, p1, d1);
            GmVec3 t0 = tx;
            GmVec3 t1 = ty;
            // The first row is the curved side itself and the last is the single point Z, so only
            // the rows between have their end tangents capped at three times their chord.
            if (i > 0 && i + 1 < n)
            {
                const f32 limit = RowTangentLimit * (p1 - p0).GetLength();
                t0 = LimitLength(t0, limit);
                t1 = LimitLength(t1, limit);
            }
            const GmVec3 halfT0 = t0 * 0.5f;
            const GmVec3 halfT1 = t1 * 0.5f;
            const u32 m = n - i;
            for (u32 j = 0; j < m; ++j)
            {
                const f32 t = m > 1 ? f32(j) / f32(m - 1) : 0.0f;
                u32 weights[3];
                // The three weights sum to n - 1 and fix the record's grid place, so each sweep
                // writes every record exactly once. For sweep C-A (X = 2, Y = 0, Z = 1), row i is
                // the line with weight i on B.
                weights[x] = n - 1 - i - j;
                weights[y] = j;
                weights[z] = i;
                SCrystalBuiltVertex& vertex = m_BuiltVertices[RowStart(n, weights[2]) + weights[1]];
                vertex.m_Position += SCrystalHermite::At(t).Combine(p0, p1, halfT0, halfT1);
                const GmVec3 derivative = SCrystalHermite::DerivativeAt(t).Combine(p0, p1, halfT0, halfT1);
                // The row derivative crossed with the side derivatives, blended along the row,
                // gives the surface normal at this point.
                GmVec3 normal = derivative.Cross(d0 * (1.0f - t) + d1 * t);
                const f32 length = normal.GetLength();
                if (length > MinNormalLength)
                    normal *= 1.0f / length;
                vertex.m_Normal += normal;
            }
        }
    }

    if (sweeps > 1)
    {
        const f32 scale = 1.0f / f32(sweeps);
        for (u32 i = 0; i < total; ++i)
        {
            SCrystalBuiltVertex& vertex = m_BuiltVertices[i];
            vertex.m_Position *= scale;
            vertex.m_Normal *= scale;
            vertex.m_Normal.Normalize();
        }
    }
    BlendCornerColors();
}

void CCrystalTrianglePatch::BlendCornerColors()
{
    const f32* colors[3];
    for (u32 i = 0; i < 3; ++i)
        colors[i] = m_HasColor ? m_Color : m_Corners[i]->m_Color;
    const u32 n = SidePointsOf(m_Level);
    for (u32 r = 0; r < n; ++r)
    {
        const u32 m = n - r;
        const f32 wC = f32(r) / f32(n - 1);
        for (u32 k = 0; k < m; ++k)
        {
            // The single point of the last row is corner C alone.
            const f32 f = m > 1 ? f32(k) / f32(m - 1) : 0.0f;
            const f32 wB = (1.0f - wC) * f;
            // Here wB = (1 - wC) k / (n - 1 - r) = k / (n - 1). At level 1, record (1, 0) has wC =
            // 0.5, wB = 0 and wA = 0.5.
            const f32 wA = (1.0f - wC) * (1.0f - f);
            SCrystalBuiltVertex& vertex = m_BuiltVertices[RowStart(n, r) + k];
            for (u32 c = 0; c < 3; ++c)
                vertex.m_Color[c] = wA * colors[0][c] + wB * colors[1][c] + wC * colors[2][c];
            vertex.m_Color[3] = colors[0][3];
        }
    }
}
