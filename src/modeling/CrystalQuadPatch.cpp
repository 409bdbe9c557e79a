/*
 * Builds the quad patch's row-major grid of vertices. BuildVertices chooses the bicubic grid build
 * when a grid is attached, the curved build when a side edge is curved and not straight, and
 * otherwise a flat build from the four corners. Each build first sets the levels; SetLevels
 * reallocates the vertex records and every channel's built coordinates whenever nU nV changes. The
 * curved build blends side curves with Hermite weights and takes its normals from row and column
 * derivatives. Texture coordinates and borders index the same records, j nU + i.
 */
#include "modeling/CrystalQuadPatch.h"

#include "foundation/base/Log.h"
#include "geometry/GxBicubicGrid.h"
#include "modeling/CrystalEdge.h"
#include "modeling/CrystalEdgeCurve.h"
#include "modeling/CrystalVertex.h"

#include <algorithm>
#include <vector>

// Static, so the guide conflict is logged at most once for all patches until it is reset.
bool CCrystalQuadPatch::s_GuideConflictLogged = false;

namespace
{
// Side tangents and normals shorter than this are replaced.
constexpr f32 MinLength = 0.00001f;
} // namespace

CCrystalQuadPatch::CCrystalQuadPatch(CCrystalMesh* mesh) : CCrystalQuad(mesh)
{
    // The member defaults are levels 2, but no array exists yet, so oldCount is 0 and this call
    // always allocates the four corner records.
    SetLevels(0, 0);
}

CCrystalQuadPatch::~CCrystalQuadPatch() = default;

// Example: 9 points gives 3, because 2^3 + 1 = 9; 513 gives 0, past MaxGridLevel. 2 points also
// falls through to 0, which is the level of two points per direction.
u32 CCrystalQuadPatch::LevelOfPointCount(u32 points)
{
    for (u32 level = 1; level <= MaxGridLevel; ++level)
        if (points == (1u << level) + 1)
            return level;
    return 0;
}

// The levels are clamped to MaxGridLevel, at most 257 points per direction. Arrays are kept
// whenever the count is unchanged: levels (2, 1) and (1, 2) both hold 5 × 3 = 15 records.
void CCrystalQuadPatch::SetLevels(u32 levelU, u32 levelV)
{
    const u32 oldCount = m_BuiltVertices ? GetBuiltVertexCount() : 0;
    m_LevelU = std::min(levelU, MaxGridLevel);
    m_LevelV = std::min(levelV, MaxGridLevel);
    const u32 count = GetBuiltVertexCount();
    if (count == oldCount)
        return;
    // The records are value-initialised, and the capacity becomes exactly count, even if
    // ReserveBuilt had made it larger before.
    m_BuiltVertices.reset(new SCrystalBuiltVertex[count]());
    m_BuiltCapacity = count;
    // Each channel's built coordinates must match the record count, because BuildTexCoords writes
    // nU nV entries into each.
    for (SCrystalTexCoordChannel& channel : m_TexCoordChannels)
    {
        delete[] channel.m_Built;
        channel.m_Built = new GmVec2[count]();
    }
}

// Grows only; a larger array replaces the old records without copying them.
void CCrystalQuadPatch::ReserveBuilt(u32 count)
{
    if (count <= m_BuiltCapacity)
        return;
    m_BuiltVertices.reset(new SCrystalBuiltVertex[count]());
    m_BuiltCapacity = count;
}

void CCrystalQuadPatch::SetTargetLevel(u32 level)
{
    // AttachGrid writes m_TargetLevel directly, so a grid index there does not pass through this
    // clamp.
    m_TargetLevel = std::min(level, MaxLevel);
}

void CCrystalQuadPatch::AttachGrid(std::unique_ptr<CGxBicubicGrid> grid)
{
    // A null grid is ignored, and any grid already attached stays.
    if (!grid)
        return;
    m_BicubicGrid = std::move(grid);
    const u32 selected = m_BicubicGrid->m_SelectedGrid;
    m_TargetLevel = selected;
    const bool held = selected < CGxBicubicGrid::MaxGrids;
    // A selected index at or past MaxGrids gives levels (0, 0).
    SetLevels(held ? LevelOfPointCount(m_BicubicGrid->m_Widths[selected]) : 0,
              held ? LevelOfPointCount(m_BicubicGrid->m_Heights[selected]) : 0);
}

s32 CCrystalQuadPatch::AddTexCoordChannel()
{
    const u32 index = m_TexCoordChannels.GetCount();
    m_TexCoordChannels.AddCount(1);
    SCrystalTexCoordChannel& channel = m_TexCoordChannels[index];
    channel.m_Corners[0].Set(0.0f, 0.0f);
    channel.m_Corners[1].Set(1.0f, 0.0f);
    channel.m_Corners[2].Set(0.0f, 1.0f);
    channel.m_Corners[3].Set(1.0f, 1.0f);
    const u32 nU = GetCountU();
    const u32 nV = GetCountV();
    // The array is sized for the current levels; at level 0 nU is 2, so the coordinates run 0 and
    // 1 along that direction.
    channel.m_Built = new GmVec2[nU * nV];
    for (u32 j = 0; j < nV; ++j)
        for (u32 i = 0; i < nU; ++i)
            channel.m_Built[j * nU + i].Set(f32(i) / f32(nU - 1), f32(j) / f32(nV - 1));
    return s32(index);
}

// Example at levels (1, 1), where nU = nV = 3: corners 0, 1, 2, 3 are records 0, 2, 6 and 8.
SCrystalBuiltVertex* CCrystalQuadPatch::GetBuiltVertex(u32 corner)
{
    const u32 nU = GetCountU();
    const u32 nV = GetCountV();
    switch (corner)
    {
    case 0:
        return &m_BuiltVertices[0];
    case 1:
        return &m_BuiltVertices[nU - 1];
    case 2:
        return &m_BuiltVertices[(nV - 1) * nU];
    case 3:
        return &m_BuiltVertices[nU * nV - 1];
    default:
        return nullptr;
    }
}

u32 CCrystalQuadPatch::GetGridSize(u32 side) const
{
    return side % 2 ? GetCountV() : GetCountU();
}

// Example with nU = nV = 3: side (0,1) forward gives 0, 1, 2; side (0,2) forward gives 6, 3, 0 (C
// to A); side (2,3) forward gives 8, 7, 6 (D to C); side (1,3) forward gives 2, 5, 8. So a forward
// walk follows A -> B -> D -> C -> A. Any other pair leaves first 0 and count 0.
void CCrystalQuadPatch::GetBorder(SCrystalBorder& out, u32 a, u32 b, bool forward)
{
    const s32 nU = s32(GetCountU());
    const s32 nV = s32(GetCountV());
    const s32 last = nU * nV - 1;
    out.m_Vertices = m_BuiltVertices.get();
    out.m_StepIncrement = 0;
    const u32 lo = std::min(a, b);
    const u32 hi = std::max(a, b);
    s32 first = 0;
    s32 step = 0;
    u32 count = 0;
    if (lo == 0 && hi == 1)
    {
        first = forward ? 0 : nU - 1;
        step = forward ? 1 : -1;
        count = u32(nU);
    }
    else if (lo == 0 && hi == 2)
    {
        first = forward ? (nV - 1) * nU : 0;
        step = forward ? -nU : nU;
        count = u32(nV);
    }
    else if (lo == 2 && hi == 3)
    {
        first = forward ? last : (nV - 1) * nU;
        step = forward ? -1 : 1;
        count = u32(nU);
    }
    else if (lo == 1 && hi == 3)
    {
        first = forward ? nU - 1 : last;
        step = forward ? nU : -nU;
        count = u32(nV);
    }
    out.m_First = u32(first);
    out.m_Step = step;
    out.m_Count = count;
}

// The weights (1 - v)(1 - t), (1 - v)t, v(1 - t) and vt sum to 1, so t = 0.5, v = 0 gives the
// midpoint of corners 0 and 1. nU and nV are never below 2, so nU - 1 and nV - 1 are never zero.
void CCrystalQuadPatch::BuildTexCoords()
{
    const u32 nU = GetCountU();
    const u32 nV = GetCountV();
    for (SCrystalTexCoordChannel& channel : m_TexCoordChannels)
    {
        const GmVec2* uv = channel.m_Corners;
        for (u32 j = 0; j < nV; ++j)
        {
            const f32 v = f32(j) / f32(nV - 1);
            for (u32 i = 0; i < nU; ++i)
            {
                const f32 t = f32(i) / f32(nU - 1);
                channel.m_Built[j * nU + i] = uv[0] * ((1.0f - v) * (1.0f - t)) + uv[1] * ((1.0f - v) * t) +
                                              uv[2] * (v * (1.0f - t)) + uv[3] * (v * t);
            }
        }
    }
}

void CCrystalQuadPatch::BuildVertices()
{
    if (m_BicubicGrid)
    {
        BuildFromGrid();
        return;
    }
    CCrystalEdge* edges[4];
    // Only edges that are curved and not marked straight count; a face whose edges are all
    // straight takes the flat build.
    const u32 found = CollectEdges(4, edges);
    CCrystalEdge* curved[4];
    u32 count = 0;
    for (u32 i = 0; i < found; ++i)
        if (edges[i]->m_IsCurved && !edges[i]->m_IsStraight)
            curved[count++] = edges[i];
    if (count == 0)
        BuildFlat();
    else
        BuildCurved(curved, count);
}

u32 CCrystalQuadPatch::GridToBuild() const
{
    const CGxBicubicGrid& grid = *m_BicubicGrid;
    // While a grid is attached, m_TargetLevel serves as a sub-grid index, and it is used only when
    // the grid holds that sub-grid.
    return m_TargetLevel < grid.m_GridCount && m_TargetLevel < CGxBicubicGrid::MaxGrids ? m_TargetLevel
                                                                                        : grid.m_SelectedGrid;
}

void CCrystalQuadPatch::BuildFromGrid()
{
    CGxBicubicGrid& grid = *m_BicubicGrid;
    const u32 index = GridToBuild();
    const bool held = index < CGxBicubicGrid::MaxGrids;
    const u32 width = held ? grid.m_Widths[index] : 0;
    const u32 height = held ? grid.m_Heights[index] : 0;
    // A width or height that is not 2^k + 1 gives level 0, so nU nV can be smaller than width ×
    // height; ReserveBuilt then makes room for every generated point.
    SetLevels(LevelOfPointCount(width), LevelOfPointCount(height));
    ReserveBuilt(width * height);

    const GmVec3& a = m_Corners[0]->m_Position;
    const GmVec3& b = m_Corners[1]->m_Position;
    const GmVec3& c = m_Corners[2]->m_Position;
    const GmVec3& d = m_Corners[3]->m_Position;
    // The grid gets the corners, the same four side differences that CCrystalQuad::UpdateNormal
    // crosses, and the face normal before it generates any point.
    grid.m_Corners[0] = a;
    grid.m_Corners[1] = b;
    grid.m_Corners[2] = c;
    grid.m_Corners[3] = d;
    grid.m_Edges[0] = b - a;
    grid.m_Edges[1] = c - a;
    grid.m_Edges[2] = c - d;
    grid.m_Edges[3] = b - d;
    grid.m_Normal = m_Normal;

    std::vector<SGxBicubicVertex> points(size_t(width) * height);
    // The count is clipped to the capacity, so no record past the array is written.
    const u32 written = std::min(grid.GenerateVertices(points.data(), index), m_BuiltCapacity);
    for (u32 k = 0; k < written; ++k)
    {
        SCrystalBuiltVertex& out = m_BuiltVertices[k];
        out.m_Position = points[k].m_Position;
        out.m_Normal = points[k].m_Normal;
        // The first four extra values of each point become the record's colour.
        std::copy_n(points[k].m_Extra, 4, out.m_Color);
    }
}

void CCrystalQuadPatch::BuildFlat()
{
    // At level 0 the grid is 2 × 2, so record j 2 + i is exactly corner index 0 to 3.
    SetLevels(0, 0);
    BuildCornerRecords(m_BuiltVertices.get(), 4);
}

namespace
{
// The end tangents of one side of the quad from corner `from` to corner
// `to`: the curved edge's own, turned to point from -> to, or the corner
// difference (the fallback axis when it is shorter than MinLength).
void SideTangents(const CCrystalEdge* edge, const CCrystalVertex* from, const CCrystalVertex* to,
                  const GmVec3& fallback, GmVec3& atFrom, GmVec3& atTo)
{
    if (edge)
    {
        GetEdgeTangentAt(edge, from, atFrom);
        GetEdgeTangentAt(edge, to, atTo);
        if (edge->m_VertexA != from)
        {
            atFrom = -atFrom;
            atTo = -atTo;
        }
        return;
    }
    // When both corners share a position the difference is too short, so the fixed axis given by
    // the caller is used instead.
    GmVec3 d = to->m_Position - from->m_Position;
    if (d.GetLength() < MinLength)
        d = fallback;
    atFrom = d;
    atTo = d;
}
} // namespace

void CCrystalQuadPatch::BuildCurved(CCrystalEdge* const* curved, u32 count)
{
    CCrystalVertex* const a = m_Corners[0];
    CCrystalVertex* const b = m_Corners[1];
    CCrystalVertex* const c = m_Corners[2];
    CCrystalVertex* const d = m_Corners[3];
    // An edge matches a side in either direction; a side with no curved edge gets null, and its
    // tangents then come from the corner difference.
    auto sideEdge = [&](const CCrystalVertex* x, const CCrystalVertex* y) -> CCrystalEdge*
    {
        for (u32 i = 0; i < count; ++i)
            if ((curved[i]->m_VertexA == x && curved[i]->m_VertexB == y) ||
                (curved[i]->m_VertexA == y && curved[i]->m_VertexB == x))
                return curved[i];
        return nullptr;
    };
    const CCrystalEdge* ab = sideEdge(a, b);
    const CCrystalEdge* cd = sideEdge(c, d);
    const CCrystalEdge* ac = sideEdge(a, c);
    const CCrystalEdge* bd = sideEdge(b, d);
    const bool curvedU = ab || cd;
    const bool curvedV = ac || bd;
    // A direction is subdivided only when a side running along it is curved: with only A-B curved
    // and target 3, nU = 9 and nV = 2.
    SetLevels(curvedU ? m_TargetLevel : 0, curvedV ? m_TargetLevel : 0);

    const GmVec3 axisU = {1.0f, 0.0f, 0.0f};
    const GmVec3 axisV = {0.0f, 1.0f, 0.0f};
    GmVec3 tabA, tabB, tcdC, tcdD, tacA, tacC, tbdB, tbdD;
    SideTangents(ab, a, b, axisU, tabA, tabB);
    SideTangents(cd, c, d, axisU, tcdC, tcdD);
    SideTangents(ac, a, c, axisV, tacA, tacC);
    SideTangents(bd, b, d, axisV, tbdB, tbdD);

    const bool guideU = (ab && ab->m_Guide) || (cd && cd->m_Guide);
    const bool guideV = (ac && ac->m_Guide) || (bd && bd->m_Guide);
    // With guides in both directions only the U guide shapes the positions below; the static flag
    // keeps this line to one per run.
    if (guideU && guideV && !s_GuideConflictLogged)
    {
        s_GuideConflictLogged = true;
        LogLine.Clear();
        LogLine << "Error : Guide not compatible on quad -> You may have graphical discontinuity."
                << "\r\n";
        LogFlush();
    }

    const u32 nU = GetCountU();
    const u32 nV = GetCountV();
    // The side points depend on one parameter each: evaluated once per
    // column (A-B, C-D) and once per row (A-C, B-D).
    std::vector<GmVec3> pointsAB(nU), pointsCD(nU), pointsAC(nV), pointsBD(nV);
    // The second result of EvaluateFaceSide is not used here.
    GmVec3 unused;
    for (u32 i = 0; i < nU; ++i)
    {
        const f32 t = f32(i) / f32(nU - 1);
        EvaluateFaceSide(ab, a, b, t, pointsAB[i], unused);
        EvaluateFaceSide(cd, c, d, t, pointsCD[i], unused);
    }
    for (u32 j = 0; j < nV; ++j)
    {
        const f32 v = f32(j) / f32(nV - 1);
        EvaluateFaceSide(ac, a, c, v, pointsAC[j], unused);
        EvaluateFaceSide(bd, b, d, v, pointsBD[j], unused);
    }

    const f32* ca = a->m_Color;
    const f32* cb = b->m_Color;
    const f32* cc = c->m_Color;
    const f32* cdc = d->m_Color;
    for (u32 j = 0; j < nV; ++j)
    {
        const f32 v = f32(j) / f32(nV - 1);
        const SCrystalHermite hv = SCrystalHermite::At(v);
        const SCrystalHermite dhv = SCrystalHermite::DerivativeAt(v);
        // The row curve's end tangents blend the A-B and C-D tangents by v and are halved; ta and
        // tb do the same by t for the column curve.
        const GmVec3 ts = (tabA * (1.0f - v) + tcdC * v) * 0.5f;
        const GmVec3 te = (tabB * (1.0f - v) + tcdD * v) * 0.5f;
        for (u32 i = 0; i < nU; ++i)
        {
            const f32 t = f32(i) / f32(nU - 1);
            const SCrystalHermite hu = SCrystalHermite::At(t);
            const SCrystalHermite dhu = SCrystalHermite::DerivativeAt(t);
            const GmVec3 ta = (tacA * (1.0f - t) + tbdB * t) * 0.5f;
            const GmVec3 tb = (tacC * (1.0f - t) + tbdD * t) * 0.5f;

            SCrystalBuiltVertex& out = m_BuiltVertices[j * nU + i];
            // A U guide takes the position from the column curve between pointsAB[i] and
            // pointsCD[i]; otherwise it comes from the row curve between pointsAC[j] and
            // pointsBD[j].
            out.m_Position = guideU ? hv.Combine(pointsAB[i], pointsCD[i], ta, tb)
                                    : hu.Combine(pointsAC[j], pointsBD[j], ts, te);
            const GmVec3 rowDerivative = dhu.Combine(pointsAC[j], pointsBD[j], ts, te);
            const GmVec3 columnDerivative = dhv.Combine(pointsAB[i], pointsCD[i], ta, tb);
            // The normal crosses the derivative along t with the derivative along v; when that is
            // nearly zero, corner A's normal is used.
            GmVec3 normal = rowDerivative.Cross(columnDerivative);
            const f32 length = normal.GetLength();
            out.m_Normal = length > MinLength ? normal * (1.0f / length) : a->m_Normal;
            // A face colour overrides the corner blend for every record.
            if (m_HasColor)
            {
                std::copy_n(m_Color, 4, out.m_Color);
                continue;
            }
            // Bilinear weights summing to 1: t = 0.25, v = 0.5 gives 0.375, 0.125, 0.375, 0.125.
            const f32 wa = (1.0f - t) * (1.0f - v);
            const f32 wb = t * (1.0f - v);
            const f32 wc = (1.0f - t) * v;
            const f32 wd = t * v;
            for (u32 k = 0; k < 3; ++k)
                out.m_Color[k] = wa * ca[k] + wb * cb[k] + wc * cc[k] + wd * cdc[k];
            // Alpha is taken from corner A alone, not blended.
            out.m_Color[3] = ca[3];
        }
    }
}
