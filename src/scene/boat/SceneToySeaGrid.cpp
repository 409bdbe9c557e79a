// The per-view grid of CSceneToySea: the view's frustum projected on the
// slab the swells can reach, rows spaced for perspective, every vertex
// lifted to the swells' height and coloured by their foam.
#include "foundation/cmd/MwCmdBufferCore.h"
#include "geometry/GmFrustum.h"
#include "plug/tree/PlugTreeFrustrum.h"
#include "plug/visual/PlugVisualGrid.h"
#include "plug/visual/PlugVisualMath.h"
#include "scene/boat/SceneToyMeteo.h"
#include "scene/boat/SceneToySea.h"
#include "scene/boat/SceneToySeaHouleTable.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

// Filled by ComputeCorners, then BuildViewGrid derives the left side and K from the corners.
struct CSceneToySea::SCorners
{
    // P0, P3 the near edge (lower screen corners), P1, P2 the far edge.
    GmVec3 m_P[4];
    // Length of the left side and the row-spacing factor.
    f32 m_LeftSide = 0.0f;
    // 1 gives evenly spaced rows; larger when the far edge is longer than the near edge.
    f32 m_K = 1.0f;
};

namespace
{
// Converts the game clock's milliseconds to seconds.
constexpr f32 OneMs = 0.001f;

GmVec3 Lerp(const GmVec3& a, const GmVec3& b, f32 t)
{
    return a * (1.0f - t) + b * t;
}

// Row fraction w of row fraction u: rows tighter towards the camera when the
// far edge is longer than the near edge.
f32 RowSpacing(f32 k, f32 u)
{
    // The ends stay fixed: w(0) = 0, w(1) = 1. With k = 2 and u = 0.5: 2 x 0.5 / (1 x 0.5 + 1) =
    // 0.667, so half the rows cover two thirds of the way from the far edge and the rest pack near
    // the camera.
    return k * u / ((k - 1.0f) * u + 1.0f);
}

// The grid's vertices when its counts fit them; null otherwise.
CPlugVertex* GridVertices(CPlugVisualGrid& grid)
{
    return grid.HasValidCounts() ? grid.GetVertices() : nullptr;
}

GmVec2* GridTexCoords(CPlugVisualGrid& grid)
{
    // Only the first texture coordinate set is written; a grid with none gets positions and
    // colours only.
    return grid.GetTexCoordSetCount() ? grid.GetTexCoordSet(0) : nullptr;
}

CPlugVisualGrid* AsGrid(CPlugVisual* visual)
{
    return visual && visual->IsKindOf(CPlugVisualGrid::ClassId) ? static_cast<CPlugVisualGrid*>(visual)
                                                                : nullptr;
}

// normalise(dc x dr) when long enough.
GmVec3 NormalOf(const GmVec3& dc, const GmVec3& dr)
{
    GmVec3 n = dc.Cross(dr);
    PlugNormalizeIfLong(n);
    return n;
}
} // namespace

u32 CSceneToySea::ViewGridCallback(void* context, CPlugTreeFrustrum* tree, const GmFrustum& frustum,
                                   const GmBox&, const GmIso4&, const GmIso4& camera, bool& visible)
{
    // A failed build hides the tree for this view; on success visible is left as it was.
    if (!static_cast<CSceneToySea*>(context)->BuildViewGrid(tree, frustum, camera))
        visible = false;
    return 0;
}

bool CSceneToySea::BuildViewGrid(CPlugTreeFrustrum* tree, const GmFrustum& frustum, const GmIso4& camera)
{
    // No table or no tree: the view does not draw the sea.
    if (!m_HouleTable || !tree)
        return false;
    // Corner rays exist for perspective views only: an orthographic view
    // draws the grid as the last perspective view left it.
    if (frustum.IsOrtho())
        return true;
    SCorners corners;
    const bool placed = ComputeCorners(frustum, camera, tree->GetFarZ(), corners);
    // The clock advances before the placed check, so a view whose corners fail still moves sea
    // time.
    AdvanceClock();
    if (!placed)
        return false;
    const GmVec3* p = corners.m_P;
    corners.m_LeftSide = (p[1] - p[0]).GetLength();
    const f32 nearEdge = (p[3] - p[0]).GetLength();
    // Near edge 100 and far edge 600 give K = 0.8 + 0.2 x 6 = 2.0; equal edges give 1.0; a
    // zero-length near edge falls back to 1.
    corners.m_K = nearEdge > 0.0f ? 0.8f + 0.2f * (p[2] - p[1]).GetLength() / nearEdge : 1.0f;
    // Updated before the fill so swells and texture rotation follow the current wind.
    UpdateWind();
    if (CPlugVisualGrid* grid = AsGrid(tree->GetVisual()))
        FillSingleGrid(*grid, corners);
    else
        FillTiles(*tree, corners);
    // The vertices are written in world coordinates, so the toy's location is reset to identity.
    SetLocation(GmIso4Identity, nullptr);
    tree->UpdateBBox(true);
    return true;
}

bool CSceneToySea::ComputeCorners(const GmFrustum& frustum, const GmIso4& camera, f32 farZ,
                                  SCorners& corners) const
{
    GmFrustum wide = frustum;
    // Widening the frustum makes the grid reach past the screen edges.
    wide.SetZoom(Widening, Widening);
    const f32 n = wide.m_Near;
    // Corner order 0 (min x, min y), 1 (min x, max y), 2 (max x, max y), 3 (max x, min y): 0 and 3
    // are the lower screen corners, as SCorners expects.
    const f32 xs[4] = {wide.m_MinSlopeX, wide.m_MinSlopeX, wide.m_MaxSlopeX, wide.m_MaxSlopeX};
    const f32 ys[4] = {wide.m_MinSlopeY, wide.m_MaxSlopeY, wide.m_MaxSlopeY, wide.m_MinSlopeY};
    const GmVec3& c = camera.m_Trans;
    const GmVec3 c0 = camera.m_Rot.GetColumn(0);
    const GmVec3 up{0.0f, 1.0f, 0.0f};
    // Horizontal and perpendicular to the camera's first column: for c0 = (x, y, z) it is (-z, 0,
    // x), whose dot with c0 is 0.
    const GmVec3 forward{-c0.z, 0.0f, c0.x};
    const f32 amplitude = m_HouleTable->GetTotalAmplitude();
    // The slab the swells can reach; amplitude 4 with the camera at height 10 gives top 2, bottom
    // -2, and a camera lower than 2 lowers the top to its height.
    const f32 top = std::min(amplitude * 0.5f, c.y);
    const f32 bottom = -amplitude * 0.5f;

    GmVec3 d[4];
    GmVec3* P = corners.m_P;
    bool usable[4];
    bool parallel[4];
    for (u32 i = 0; i < 4; ++i)
    {
        // The ray through the corner of the near plane, turned into world space.
        d[i] = PlugRotate(camera.m_Rot, GmVec3{xs[i] * n, ys[i] * n, n});
        PlugNormalizeIfLong(d[i]);
        parallel[i] = std::fabs(d[i].y) <= ParallelLimit;
        usable[i] = false;
        P[i] = c;
        if (parallel[i])
            continue;
        const f32 t2 = (bottom - c.y) / d[i].y;
        const GmVec3 q2 = c + d[i] * t2;
        // Far corners take the bottom-plane hit, usable only in front of the camera: a ray
        // pointing up gives t2 at or below 0.
        if (i == 1 || i == 2)
        {
            P[i] = q2;
            usable[i] = t2 > 0.0f;
            continue;
        }
        // Near corners: the bottom-plane hit pulled towards the camera to the
        // nearer of the two hits along the horizontal forward axis.
        const GmVec3 q1 = c + d[i] * ((top - c.y) / d[i].y);
        // Keeps q2's component along the camera's first column and its height, and takes the
        // nearer forward distance of the two hits. Near corners are marked usable without a sign
        // check on t.
        P[i] = c0 * c0.Dot(q2) + up * q2.y + forward * std::min(forward.Dot(q1), forward.Dot(q2));
        usable[i] = true;
    }
    // The next corner when usable, else the previous: corner 1 gets 2 or 0, corner 2 gets 3 or 1.
    const auto neighbour = [&](u32 i) { return usable[(i + 1) % 4] ? (i + 1) % 4 : (i + 3) % 4; };
    // Both lower rays reach the water while both upper rays miss: the horizon is on screen.
    if (usable[0] && usable[3] && !usable[1] && !usable[2])
    {
        // The horizon: far corners laid FarZ beyond the near ones.
        GmVec3 rebuilt[2];
        for (u32 i = 1; i <= 2; ++i)
        {
            const u32 j = neighbour(i);
            // From the far corner's backward hit through its near neighbour, so the rebuilt corner
            // lies farZ beyond the near corner, away from the camera.
            GmVec3 direction = parallel[i] ? d[i] : P[j] - P[i];
            if (!parallel[i])
                PlugNormalizeIfLong(direction);
            rebuilt[i - 1] = P[j] + direction * farZ;
        }
        P[1] = rebuilt[0];
        P[2] = rebuilt[1];
        return true;
    }
    // Otherwise a ray parallel to the water is laid along its own direction
    // from a usable neighbour; without one the view has no grid.
    bool rebuiltAll = true;
    for (u32 i = 0; i < 4; ++i)
    {
        if (!parallel[i])
            continue;
        const u32 j = neighbour(i);
        if (!usable[j])
        {
            rebuiltAll = false;
            continue;
        }
        P[i] = P[j] + d[i] * farZ;
    }
    // False when a parallel ray had no usable neighbour; BuildViewGrid then hides the view.
    return rebuiltAll;
}

void CSceneToySea::AdvanceClock()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    // Without a command buffer or timer the sea clock stays where it is.
    if (!core || !core->GetClock().m_Timer)
        return;
    const CMwGameClock& clock = core->GetClock();
    // Milliseconds since the start of the frame.
    const u32 step = *clock.GetTime() - clock.GetFrameStartTime();
    const f32 dt = static_cast<f32>(step) * OneMs;
    // A step at or above LongestStep is dropped whole rather than clamped, so a long stall does
    // not jump the swells forward.
    if (dt < LongestStep)
        m_Clock += dt;
}

void CSceneToySea::UpdateWind()
{
    // Without meteo the table's wind and the texture rotation keep their last values.
    if (!m_Meteo)
        return;
    const f32 direction = m_Meteo->GetDirectionGlobale();
    const f32 strength = m_Meteo->GetForceGlobale() * m_Meteo->GetSiteIntensity();
    // A new direction resets the table's wind and sets the texture rotation to pi - direction, so
    // direction 0 turns the texture by pi; a change of strength alone leaves the rotation alone.
    if (direction != m_LastWindDirection)
    {
        m_LastWindDirection = direction;
        m_HouleTable->SetWind(direction, strength);
        m_TextureRotation.SetIdentity();
        m_TextureRotation.Rotate(std::numbers::pi_v<f32> - direction);
    }
    if (strength != m_LastWindStrength)
    {
        m_LastWindStrength = strength;
        m_HouleTable->SetWind(direction, strength);
    }
}

f32 CSceneToySea::Fade(f32 s, f32 w) const
{
    // Along the left side: w = 1 (near edge) gives distance 0, w = 0 (far edge) the whole side.
    const f32 distance = s * (1.0f - w);
    if (distance <= m_MinTextureView)
        return 1.0f;
    if (distance > m_MaxTextureView)
        return m_CoefMinView;
    // With MinTextureView 100, MaxTextureView 300 and CoefMinView 0.2, distance 200 gives 0.5 and
    // distance 280 gives 0.2. Equal bounds never reach this line, so there is no division by zero.
    return std::max(1.0f - (distance - m_MinTextureView) / (m_MaxTextureView - m_MinTextureView),
                    m_CoefMinView);
}

f32 CSceneToySea::SamplePoint(const SCorners& corners, f32 w, f32 v, f32 fade, CPlugVertex& vertex,
                              GmVec2* uv) const
{
    const GmVec3* p = corners.m_P;
    // Bilinear: w runs from the far edge (P1, P2) to the near edge (P0, P3), v from the left side
    // to the right.
    GmVec3 position = Lerp(Lerp(p[1], p[0], w), Lerp(p[2], p[3], w), v);
    // Writes the swells' height into position.y and returns the foam at the sea clock.
    f32 foam = m_HouleTable->GetHeightAndFoam(position.x, position.z, position.y, m_Clock);
    foam = std::clamp(foam, 0.0f, 1.0f) * fade;
    vertex.m_Position = position;
    if (uv)
    {
        // Full foam (1) gives no shift; no foam shifts both coordinates by CoefMovTexture before
        // the wind rotation.
        const f32 m = (1.0f - foam) * m_CoefMovTexture;
        *uv = m_TextureRotation.Apply(GmVec2{position.x + m, position.z + m});
    }
    return foam;
}

void CSceneToySea::FillSingleGrid(CPlugVisualGrid& grid, const SCorners& corners)
{
    CPlugVertex* vertices = GridVertices(grid);
    // A grid whose counts do not fit its vertices is left untouched.
    if (!vertices)
        return;
    grid.AddFlags(CPlugVisual::Flag_DynamicVerticesChanged);
    if (m_ResetColours)
    {
        grid.SetVerticesColor(0.0f, 0.0f, 0.0f, 0.0f);
        m_ResetColours = false;
    }
    GmVec2* uv = GridTexCoords(grid);
    const u32 nx = grid.GetNbPointX();
    const u32 ny = grid.GetNbPointZ();
    for (u32 r = 0; r < ny; ++r)
    {
        // Row 0 is the far edge and row ny - 1 the near edge.
        const f32 w = RowSpacing(corners.m_K, static_cast<f32>(r) / static_cast<f32>(ny - 1));
        const f32 fade = Fade(corners.m_LeftSide, w);
        for (u32 c = 0; c < nx; ++c)
        {
            const u32 index = r * nx + c;
            CPlugVertex& vertex = vertices[index];
            const f32 foam = SamplePoint(corners, w, static_cast<f32>(c) / static_cast<f32>(nx - 1), fade,
                                         vertex, uv ? uv + index : nullptr);
            // Each component moves towards the foam by t; with t 0.25, colour 0.2 and foam 0.6 it
            // becomes 0.3. The choice of t uses component 0 for all four.
            const f32 t = vertex.m_Color[0] <= foam ? m_Valtest2 : m_Valtest1;
            for (f32& component : vertex.m_Color)
                component = (1.0f - t) * component + t * foam;
        }
    }
    // Normals are computed after every position is placed, since they read neighbouring vertices.
    ComputeInteriorNormals(grid);
}

void CSceneToySea::FillTiles(CPlugTreeFrustrum& tree, const SCorners& corners)
{
    const u32 a = tree.GetNbVisualX();
    const u32 b = tree.GetNbVisualZ();
    // The tiles must fill a by b children exactly; the product is taken in 64 bits so it cannot
    // wrap.
    if (a == 0 || b == 0 || static_cast<u64>(a) * b != tree.GetChildCount())
        return;
    // The first tile's point counts set the shape every tile must have.
    const CPlugVisualGrid* first = AsGrid(tree.GetChild(0) ? tree.GetChild(0)->GetVisual() : nullptr);
    if (!first)
        return;
    const u32 columns = first->GetNbPointX();
    const u32 rows = first->GetNbPointZ();
    const auto tile = [&](u32 tx, u32 tz) -> CPlugVisualGrid*
    {
        CPlugTree* child = tree.GetChild(tz * a + tx);
        CPlugVisualGrid* grid = AsGrid(child ? child->GetVisual() : nullptr);
        return grid && GridVertices(*grid) && grid->GetNbPointX() == columns && grid->GetNbPointZ() == rows
                   ? grid
                   : nullptr;
    };
    // Every tile is checked before any is written, so one bad tile leaves all of them unchanged.
    for (u32 k = 0; k < a * b; ++k)
        if (!tile(k % a, k / a))
            return;
    // Neighbouring tiles share their edge rows: with 5 rows and b = 2, allRows is 8 and tile 1's
    // row 0 gives 4 / 8 = 0.5, as tile 0's row 4 does.
    const f32 allRows = static_cast<f32>(b * (rows - 1));
    const f32 allColumns = static_cast<f32>(a * (columns - 1));
    for (u32 tz = 0; tz < b; ++tz)
        for (u32 tx = 0; tx < a; ++tx)
        {
            CPlugVisualGrid& grid = *tile(tx, tz);
            grid.AddFlags(CPlugVisual::Flag_DynamicVerticesChanged);
            CPlugVertex* vertices = grid.GetVertices();
            GmVec2* uv = GridTexCoords(grid);
            for (u32 r = 0; r < rows; ++r)
            {
                const f32 w = RowSpacing(corners.m_K, static_cast<f32>(r + tz * (rows - 1)) / allRows);
                const f32 fade = Fade(corners.m_LeftSide, w);
                for (u32 c = 0; c < columns; ++c)
                {
                    const u32 index = r * columns + c;
                    CPlugVertex& vertex = vertices[index];
                    const f32 v = static_cast<f32>(c + tx * (columns - 1)) / allColumns;
                    const f32 foam = SamplePoint(corners, w, v, fade, vertex, uv ? uv + index : nullptr);
                    // Tiles set every colour component straight to the foam, without the blending
                    // of the single grid.
                    std::fill(std::begin(vertex.m_Color), std::end(vertex.m_Color), foam);
                }
            }
            ComputeInteriorNormals(grid);
        }
    // Seam normals are computed only between tiles side by side along x.
    for (u32 tz = 0; tz < b; ++tz)
        for (u32 tx = 0; tx + 1 < a; ++tx)
            ComputeSeamNormals(*tile(tx, tz), *tile(tx + 1, tz));
}

void CSceneToySea::ComputeInteriorNormals(CPlugVisualGrid& grid)
{
    CPlugVertex* v = grid.GetVertices();
    const u32 nx = grid.GetNbPointX();
    const u32 ny = grid.GetNbPointZ();
    // Border vertices keep their old normal: the central differences need a neighbour on each
    // side.
    for (u32 r = 1; r + 1 < ny; ++r)
        for (u32 c = 1; c + 1 < nx; ++c)
        {
            const GmVec3 dc = v[r * nx + c + 1].m_Position - v[r * nx + c - 1].m_Position;
            const GmVec3 dr = v[(r + 1) * nx + c].m_Position - v[(r - 1) * nx + c].m_Position;
            v[r * nx + c].m_Normal = NormalOf(dc, dr);
        }
}

// The left tile's last column and the right tile's first column hold the same points; the normal
// spans both tiles and is written to both copies. Both tiles must have the same counts, as
// FillTiles ensures.
void CSceneToySea::ComputeSeamNormals(CPlugVisualGrid& left, CPlugVisualGrid& right)
{
    CPlugVertex* l = left.GetVertices();
    CPlugVertex* rv = right.GetVertices();
    const u32 nx = left.GetNbPointX();
    const u32 ny = left.GetNbPointZ();
    for (u32 r = 1; r + 1 < ny; ++r)
    {
        const GmVec3 dc = rv[r * nx + 1].m_Position - l[r * nx + nx - 2].m_Position;
        const GmVec3 dr = l[(r + 1) * nx + nx - 1].m_Position - l[(r - 1) * nx + nx - 1].m_Position;
        const GmVec3 normal = NormalOf(dc, dr);
        l[r * nx + nx - 1].m_Normal = normal;
        rv[r * nx].m_Normal = normal;
    }
}
