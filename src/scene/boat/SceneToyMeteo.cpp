/*
 * Models the wind or current over a scene and the arrow visuals that show it. A field-wide
 * direction and force, scaled by site intensity, hold everywhere; the first zone whose rectangle
 * contains a point overrides them with values interpolated across its grid. GetFlowAt then lets
 * the optional meteo elements act, applies the wind shadows of the other registered boats (wind
 * only), clamps the speed and adds the oscillation offsets that UpdateOscillation advances on each
 * update. Zones come from the zones chunk or a METEO_HEADER text. Both are read into a fresh list
 * that replaces the old one only once every zone has been read.
 */
#include "scene/boat/SceneToyMeteo.h"
#include "scene/boat/MeteoToyChunks.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/Log.h"
#include "foundation/base/MwRandom.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "hms/HmsItem.h"
#include "light/GxLightAccess.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderEnums.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFileText.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualTriangles.h"
#include "scene/SceneSector.h"
#include "scene/boat/BoatTokens.h"
#include "scene/boat/SceneToyBoat.h"
#include "scene/boat/SceneToyMeteoElements.h"
#include "system/SystemNodArchive.h"

#include <algorithm>
#include <cmath>
#include <cstring>

MW_REGISTER_CLASS(CSceneToyMeteo, CSceneToy)

namespace
{
// Pi and its multiples, shared by the angle folding, the arrow geometry and the degree conversions
// of the members.
constexpr f32 Pi = std::numbers::pi_v<f32>;
constexpr f32 TwoPi = 2.0f * Pi;
constexpr f32 DegreesToRadians = Pi * (1.0f / 180.0f);
constexpr f32 RadiansToDegrees = 180.0f / Pi;
// Access sets for the members: MeteoPlain reads and writes the field directly, SetByNod sends
// writes through VirtualSet, and MeteoComputed also sends reads through VirtualGet.
constexpr u32 MeteoPlain = MwAccess_Read | MwAccess_Write;
constexpr u32 SetByNod = MeteoPlain | MwAccess_VirtualSet;
constexpr u32 MeteoComputed = SetByNod | MwAccess_VirtualGet;
// Indexed by the meteo type value: 0 is wind, 1 is current.
constexpr const char* MeteoTypeNames[] = {"Vent", "Courant"};
// Bytes of one grid point in a binary chunk.
constexpr u32 PointBytes = 16;

// One turn taken off a above limit, then one added below -limit.
f32 FoldTurn(f32 a, f32 limit)
{
    // Takes off or adds at most one turn, so Wrap(1.5 pi) gives -0.5 pi. The input must lie within
    // one turn of the limit for the result to land in range.
    if (a > limit)
        a -= TwoPi;
    if (a < -limit)
        a += TwoPi;
    return a;
}

// The shortest turn d: into [-pi, pi].
f32 Wrap(f32 d)
{
    return FoldTurn(d, Pi);
}

// An angle brought back into [-2 pi, 2 pi].
f32 Reduce(f32 a)
{
    return FoldTurn(a, TwoPi);
}

// The oscillation's mix of three sines at phase a.
f32 OscillationWave(f32 a)
{
    const f64 x = a;
    // Each sine term is at most 1, so the sum stays within 0.8 + 0.3, that is [-1.1, 1.1]; the
    // amplitude therefore bounds the offset at about 1.1 times itself. The slow third term keeps
    // the pattern from repeating quickly.
    return static_cast<f32>((std::sin(0.5 * x) + std::sin(0.3 * x)) * 0.4 + std::sin(0.07 * x + 1.0) * 0.3);
}

// offset / size held within [0, 0.99999]; 0 when it is not a number (an
// infinite rectangle), so that it always indexes the grid.
f32 GridFraction(f32 offset, f32 size)
{
    const f32 f = offset / size;
    // The cap keeps the scaled index below Nx - 1, so the +1 neighbour in GetFlow is always a real
    // point. A NaN fails the > test and yields 0.
    return f > 0.0f ? std::min(f, 0.99999f) : 0.0f;
}

u32 GridCount(f32 size, f32 cell)
{
    // Points sit at every cell from 0, so size 100 with cell 30 gives 3 + 1 = 4 points, at 0, 30,
    // 60 and 90.
    return static_cast<u32>(size / cell) + 1;
}

struct SRandomHook
{
    void* m_Context = nullptr;
    MeteoRandomIntFunction m_Int = nullptr;
    MeteoRandomRealFunction m_Real = nullptr;
};
// Process-wide. It stays empty until SetMeteoRandomHook fills it.
SRandomHook g_RandomHook;
} // namespace

// ---------------------------------------------------------------------------
// Random hook

void SetMeteoRandomHook(void* context, MeteoRandomIntFunction intFunction,
                        MeteoRandomRealFunction realFunction)
{
    // Passing a null context turns the hook off again, since both draws test the context before
    // the function.
    g_RandomHook = SRandomHook{context, intFunction, realFunction};
}

s32 MeteoRandomInt(s32 a, s32 b)
{
    // The hook is used only when both the context and the matching function are set; otherwise the
    // library generator is used.
    if (g_RandomHook.m_Context && g_RandomHook.m_Int)
        return g_RandomHook.m_Int(g_RandomHook.m_Context, a, b);
    // In 64 bits: the step over the whole 32-bit range does not fit 32.
    const f64 r = GetMwRandom().Next();
    return static_cast<s32>(a + static_cast<s64>(r / 32768.0 * (static_cast<f64>(b) - a + 1.0)));
}

f32 MeteoRandomReal(f32 a, f32 b)
{
    if (g_RandomHook.m_Context && g_RandomHook.m_Real)
        return g_RandomHook.m_Real(g_RandomHook.m_Context, a, b);
    const f32 r = static_cast<f32>(GetMwRandom().Next());
    // Scales the generator's draw onto [a, b] linearly.
    return a + r / 32767.0f * (b - a);
}

void SetAdditiveDisplayShader(CPlugTree* tree)
{
    // The tree's shader is swapped for the apply class. Anything else that comes back is left
    // untouched.
    CPlugShader* shader = tree->ChangeShaderClass(CPlugShaderApply::ClassId);
    if (!shader || !shader->IsKindOf(CPlugShaderApply::ClassId))
        return;
    auto* apply = static_cast<CPlugShaderApply*>(shader);
    apply->SetUseAmbientDiffuse(false, false);
    apply->SetIsDoubleSided(true);
    apply->SetBiasZ(15);
    // One-one blending adds the arrow colours onto what lies below, so overlapping arrows brighten
    // instead of hiding each other. The Z bias lifts them off the water surface.
    apply->SetBlend(GxBlend_One, GxBlend_One);
    apply->SetReceivers(false, false);
}

// ---------------------------------------------------------------------------
// Grid points and zones

void CMeteoGridPoint::ComputeArrow()
{
    // Angle 0 points towards -z and angles turn towards +x. The tip lies at distance m_Force, and
    // the two base corners lie 0.2 * m_Force to either side, perpendicular to it.
    const f32 a = m_Angle;
    m_Tip[0] = m_Force * std::sin(a);
    m_Tip[1] = -m_Force * std::cos(a);
    const f32 base = 0.2f * m_Force;
    m_Left[0] = base * std::sin(a + Pi / 2);
    m_Left[1] = -base * std::cos(a + Pi / 2);
    m_Right[0] = base * std::sin(a - Pi / 2);
    m_Right[1] = -base * std::cos(a - Pi / 2);
    // Cleared here so that WritePointVertices recomputes only the points whose angle or force
    // changed.
    m_bDirty = 0;
}

CMeteoZone::~CMeteoZone()
{
    if (!m_Tree)
        return;
    // A tree under a parent is handed to that parent's DeleteChild. Only a tree without a parent
    // is deleted here.
    if (CPlugTree* parent = m_Tree->GetParent())
        parent->DeleteChild(m_Tree);
    else
        delete m_Tree;
}

void CMeteoZone::GetFlow(f32 x, f32 z, f32& angle, f32& factor) const
{
    // An outside or empty zone reports -1 for both values. SampleOrDefaults tests for that pair.
    if (!Contains(x, z) || m_Points.GetCount() == 0)
    {
        factor = -1.0f;
        angle = -1.0f;
        return;
    }
    const f32 u = GridFraction(x - m_X0, m_SizeX);
    const f32 v = GridFraction(z - m_Z0, m_SizeZ);
    // Example: Nx = 5 and u = 0.3 give fx = 1.2, so i = 1 and tx = 0.2; the result mixes columns 1
    // and 2 at 80 and 20 percent.
    const f32 fx = u * static_cast<f32>(m_Nx - 1);
    const f32 fz = v * static_cast<f32>(m_Nz - 1);
    const u32 i = static_cast<u32>(fx);
    const u32 j = static_cast<u32>(fz);
    const f32 tx = fx - static_cast<f32>(i);
    const f32 tz = fz - static_cast<f32>(j);
    // A single row or column is its own neighbour.
    const u32 i1 = m_Nx > 1 ? i + 1 : i;
    const u32 j1 = m_Nz > 1 ? j + 1 : j;
    // The points are stored row by row: index i + Nx * j, with i along x and j along z.
    const CMeteoGridPoint& p00 = m_Points[i + m_Nx * j];
    const CMeteoGridPoint& p01 = m_Points[i + m_Nx * j1];
    const CMeteoGridPoint& p10 = m_Points[i1 + m_Nx * j];
    const CMeteoGridPoint& p11 = m_Points[i1 + m_Nx * j1];

    // Bilinear: first along z within each of the two columns, then along x between the two
    // results.
    const f32 fa = p00.m_Force + (p01.m_Force - p00.m_Force) * tz;
    const f32 fb = p10.m_Force + (p11.m_Force - p10.m_Force) * tz;
    factor = fa + (fb - fa) * tx;

    // Blending through Wrap takes the short way round. Angles near +pi and -pi then meet at pi,
    // not through 0.
    const f32 da = Reduce(p00.m_Angle + Wrap(p01.m_Angle - p00.m_Angle) * tz);
    const f32 db = Reduce(p10.m_Angle + Wrap(p11.m_Angle - p10.m_Angle) * tz);
    angle = Reduce(da + Wrap(db - da) * tx);
}

void CMeteoZone::SetCounts(u32 nx, u32 nz)
{
    m_Nx = nx;
    m_Nz = nz;
    m_Points.Clear();
    // Discards the old points. The callers fill every point afterwards.
    m_Points.SetCount(nx * nz);
}

template <class Sample>
void CMeteoZone::Regrid(f32 s, Sample sample)
{
    // Every point is placed and filled by the sampler, which gets the point's world position.
    // Positions are kept relative to the corner.
    m_CellSize = s;
    SetCounts(GridCount(m_SizeX, s), GridCount(m_SizeZ, s));
    for (u32 j = 0; j < m_Nz; ++j)
        for (u32 i = 0; i < m_Nx; ++i)
        {
            CMeteoGridPoint& p = m_Points[i + m_Nx * j];
            p.m_X = static_cast<f32>(i) * s;
            p.m_Z = static_cast<f32>(j) * s;
            sample(m_X0 + p.m_X, m_Z0 + p.m_Z, p.m_Angle, p.m_Force);
            // Marked dirty so that the next vertex write recomputes each arrow.
            p.m_bDirty = 1;
        }
}

void CMeteoZone::SampleOrDefaults(const CMeteoZone& old, f32 x, f32 z, f32& angle, f32& force) const
{
    // The sentinel comes from GetFlow, for points outside the old rectangle or an old grid with no
    // points.
    old.GetFlow(x, z, angle, force);
    if (force == -1.0f && angle == -1.0f)
    {
        angle = m_DefaultAngle;
        force = m_DefaultForce;
    }
}

void CMeteoZone::SetGrid(const GmVec3& corner, const GmVec3& size, f32 defaultAngle, f32 defaultForce,
                         f32 cellSize)
{
    // The negated test also rejects a NaN cell size.
    if (!(cellSize > 0.0f))
        return;
    m_X0 = corner.x;
    m_Z0 = corner.z;
    m_SizeX = size.x;
    m_SizeZ = size.z;
    m_X1 = m_X0 + m_SizeX;
    m_Z1 = m_Z0 + m_SizeZ;
    m_DefaultAngle = defaultAngle;
    m_DefaultForce = defaultForce;
    // A fresh grid: every point takes the defaults.
    Regrid(cellSize,
           [this](f32, f32, f32& angle, f32& force)
           {
               angle = m_DefaultAngle;
               force = m_DefaultForce;
           });
    BuildVisual();
}

void CMeteoZone::Resize(const GmVec3& corner1, const GmVec3& corner2)
{
    // A zone needs a grid from SetGrid or a read before it can be resized.
    if (!(m_CellSize > 0.0f))
        return;
    // The old grid is copied aside so that the new points can be sampled from it. CopyGridFrom
    // leaves m_Tree alone, so this copy owns no tree and its destructor deletes nothing.
    CMeteoZone old;
    old.CopyGridFrom(*this);
    m_X0 = corner1.x;
    m_Z0 = corner1.z;
    m_X1 = corner2.x;
    m_Z1 = corner2.z;
    // corner1 is taken as the low corner. A corner2 below it gives a negative size.
    m_SizeX = m_X1 - m_X0;
    m_SizeZ = m_Z1 - m_Z0;
    // Points inside the old rectangle keep the interpolated old values. New ground gets the
    // defaults.
    Regrid(m_CellSize,
           [&old, this](f32 x, f32 z, f32& angle, f32& force) { SampleOrDefaults(old, x, z, angle, force); });
    BuildVisual();
}

void CMeteoZone::SetCellSize(f32 s)
{
    if (!(s > 0.0f))
        return;
    CMeteoZone old;
    old.CopyGridFrom(*this);
    // Same resampling as Resize, at the new spacing over the unchanged rectangle.
    Regrid(s,
           [&old, this](f32 x, f32 z, f32& angle, f32& force) { SampleOrDefaults(old, x, z, angle, force); });
    BuildVisual();
}

void CMeteoZone::Translate(f32 dx, f32 dz)
{
    // The point positions are relative to m_X0 and m_Z0, so the whole grid moves with the bounds.
    m_X0 += dx;
    m_X1 += dx;
    m_Z0 += dz;
    m_Z1 += dz;
    // The visual is rebuilt only if one exists, so a zone that was never built stays without a
    // tree.
    if (m_Tree)
        BuildVisual();
}

void CMeteoZone::CopyGridFrom(const CMeteoZone& zone)
{
    m_X0 = zone.m_X0;
    m_Z0 = zone.m_Z0;
    m_X1 = zone.m_X1;
    m_Z1 = zone.m_Z1;
    m_SizeX = zone.m_SizeX;
    m_SizeZ = zone.m_SizeZ;
    m_CellSize = zone.m_CellSize;
    m_DefaultAngle = zone.m_DefaultAngle;
    m_DefaultForce = zone.m_DefaultForce;
    m_Nx = zone.m_Nx;
    m_Nz = zone.m_Nz;
    m_Height = zone.m_Height;
    std::copy(std::begin(zone.m_Colour), std::end(zone.m_Colour), m_Colour);
    m_ZoneVisible = zone.m_ZoneVisible;
    // Copies every grid value but not m_Tree, so two zones never share a visual.
    m_Points = zone.m_Points;
}

void CMeteoZone::CopyFrom(const CMeteoZone& zone)
{
    // Copying onto itself is skipped.
    if (&zone == this)
        return;
    CopyGridFrom(zone);
    for (CMeteoGridPoint& p : m_Points)
        p.m_bDirty = 1;
    BuildVisual();
}

bool CMeteoZone::OverlapsBox(const GmVec3& a, const GmVec3& b) const
{
    // a is the low corner and b the high one. The test includes the edges, so boxes that only
    // touch count as overlapping.
    return a.x <= m_X1 && b.x >= m_X0 && a.z <= m_Z1 && b.z >= m_Z0;
}

void CMeteoZone::Paint(const GmVec3& a, const GmVec3& b, f32 radius, f32 targetAngle, f32 targetForce,
                       f32 strength, f32 innerFraction)
{
    GmVec3 start = a;
    // When both ends coincide, moving the start slightly gives the stroke a nonzero length for the
    // direction division below.
    if (std::fabs(a.x - b.x) < 0.00001f && std::fabs(a.y - b.y) < 0.00001f && std::fabs(a.z - b.z) < 0.00001f)
        start.x -= 0.01f;
    if (m_Points.GetCount() == 0 || !(m_CellSize > 0.0f))
        return;
    // Turns a world interval into the half-open index range [first, last), clamped to the point
    // count. The +1 includes the cell that holds the far edge.
    const auto range = [this](f32 lo, f32 hi, f32 origin, u32 count, u32& first, u32& last)
    {
        const f32 from = std::trunc((lo - origin) / m_CellSize);
        const f32 to = std::trunc((hi - origin) / m_CellSize) + 1.0f;
        const f32 top = static_cast<f32>(count);
        first = static_cast<u32>(std::clamp(from, 0.0f, top));
        last = static_cast<u32>(std::clamp(to, 0.0f, top));
    };
    u32 i0 = 0, i1 = 0, j0 = 0, j1 = 0;
    // The box around the stroke, widened by the brush radius on every side, limits the loop to
    // points the brush can reach.
    range(std::min(start.x, b.x) - radius, std::max(start.x, b.x) + radius, m_X0, m_Nx, i0, i1);
    range(std::min(start.z, b.z) - radius, std::max(start.z, b.z) + radius, m_Z0, m_Nz, j0, j1);

    const f32 inner = radius * innerFraction;
    const f32 sx = b.x - start.x;
    const f32 sz = b.z - start.z;
    const f32 length = std::sqrt(sx * sx + sz * sz);
    const f32 dx = sx / length;
    const f32 dz = sz / length;
    for (u32 j = j0; j < j1; ++j)
        for (u32 i = i0; i < i1; ++i)
        {
            // Point positions here are spread as i * size / count from the corner, measured
            // relative to the stroke start.
            const f32 px = m_X0 + static_cast<f32>(i) * m_SizeX / static_cast<f32>(m_Nx) - start.x;
            const f32 pz = m_Z0 + static_cast<f32>(j) * m_SizeZ / static_cast<f32>(m_Nz) - start.z;
            // This is the projection onto the stroke. Before 0 the distance is measured to the
            // start, beyond the length to the end, and in between to the line itself.
            const f32 along = px * dx + pz * dz;
            f32 distance = 0.0f;
            if (along < 0.0f)
                distance = std::sqrt(px * px + pz * pz);
            else if (along > length)
                distance = std::sqrt((px - sx) * (px - sx) + (pz - sz) * (pz - sz));
            else
                distance = std::fabs(px * dz - pz * dx);
            if (!(distance < radius))
                continue;
            f32 weight = strength;
            // Full strength inside the inner radius, falling linearly to 0 at the radius. Example:
            // radius 10, innerFraction 0.5 and distance 7.5 give weight = strength * 0.5. With
            // innerFraction 1, every point that passes the radius test has distance below inner,
            // so this division is never reached.
            if (distance > inner)
                weight = strength * (1.0f - (distance - inner) / (radius - inner));
            const u32 k = i + m_Nx * j;
            CMeteoGridPoint& p = m_Points[k];
            // A target of -1 leaves that quantity untouched, so a brush can change only the force
            // or only the angle.
            if (targetForce != -1.0f)
                p.m_Force += weight * (targetForce - p.m_Force);
            if (targetAngle != -1.0f)
                p.m_Angle = Reduce(p.m_Angle + weight * Wrap(targetAngle - p.m_Angle));
            p.m_bDirty = 1;
            // Only this point's three vertices are rewritten; the whole visual is not rebuilt.
            UpdatePointVisual(k);
        }
}

namespace
{
void SetVertex(CPlugVertex& vertex, f32 x, f32 y, f32 z, const f32 (&colour)[4])
{
    // Every arrow vertex has an upward normal and the zone's colour.
    vertex.m_Position = GmVec3{x, y, z};
    vertex.m_Normal = GmVec3{0.0f, 1.0f, 0.0f};
    std::copy(std::begin(colour), std::end(colour), vertex.m_Color);
}
} // namespace

void CMeteoZone::WritePointVertices(CPlugVertex* vertices, u32 k, f32 t)
{
    // Each point owns vertices 3k to 3k + 2: tip, left and right. t scales the arrow's offsets
    // from the point.
    CMeteoGridPoint& p = m_Points[k];
    if (p.m_bDirty)
        p.ComputeArrow();
    const f32 cx = m_X0 + p.m_X;
    const f32 cz = m_Z0 + p.m_Z;
    const f32* vectors[3] = {p.m_Tip, p.m_Left, p.m_Right};
    for (u32 c = 0; c < 3; ++c)
    {
        // The point keeps its vertex indices alongside the written vertices.
        p.m_VertexIndex[c] = 3 * k + c;
        SetVertex(vertices[3 * k + c], cx + t * vectors[c][0], m_Height, cz + t * vectors[c][1], m_Colour);
    }
}

void CMeteoZone::BuildVisual()
{
    // An existing triangles visual is reused. A new one is made when the tree is new or holds a
    // visual of another kind.
    CPlugVisualTriangles* visual = nullptr;
    if (!m_Tree)
    {
        m_Tree = new CPlugTree;
        visual = new CPlugVisualTriangles;
    }
    else if (CPlugVisual* held = m_Tree->GetVisual(); held && held->IsKindOf(CPlugVisualTriangles::ClassId))
        visual = static_cast<CPlugVisualTriangles*>(held);
    else
        visual = new CPlugVisualTriangles;
    // The reference keeps the visual alive while it is built and handed to the tree.
    CMwNodRef<CPlugVisualTriangles> hold(visual);

    const u32 count = m_Points.GetCount();
    // Three vertices per point; resized to match the current grid on each build.
    visual->SetVertexCount(3 * count);
    CPlugVertex* vertices = visual->GetVertices();
    for (u32 k = 0; k < count; ++k)
        WritePointVertices(vertices, k, k == 0 ? m_CellSize : m_CellSize * 0.5f);

    visual->RemoveAllTexCoords();
    visual->AddTexCoords(1.0f, 1.0f, 0.0f, 0.0f);
    visual->SetUseNormal(false);
    visual->SetUseColorVertex(true);
    visual->SetIsGeometryStatic(false);
    visual->SetIsIndexationStatic(false);
    GmBox box;
    // A flat box at the drawing height covering the zone's rectangle.
    box.m_Center = GmVec3{(m_X0 + m_X1) * 0.5f, m_Height, (m_Z0 + m_Z1) * 0.5f};
    box.m_HalfSize = GmVec3{(m_X1 - m_X0) * 0.5f, 0.0f, (m_Z1 - m_Z0) * 0.5f};
    visual->SetBBox(box);

    m_Tree->SetVisual(visual, nullptr, false);
    SetAdditiveDisplayShader(m_Tree);
    // The tree is left hidden after every build.
    m_Tree->SetFlag(CPlugTree::Flag_IsVisible, false);
}

void CMeteoZone::UpdatePointVisual(u32 index)
{
    CPlugVisual* visual = m_Tree ? m_Tree->GetVisual() : nullptr;
    if (!visual || !visual->IsKindOf(CPlugVisualTriangles::ClassId) || index >= m_Points.GetCount())
        return;
    auto* triangles = static_cast<CPlugVisualTriangles*>(visual);
    // A vertex buffer too short for this point's three vertices is left untouched, so the write
    // cannot run past it.
    if (triangles->GetVertexCount() < 3 * (index + 1))
        return;
    WritePointVertices(triangles->GetVertices(), index, m_CellSize * 0.5f);
}

void CMeteoZone::SetColour(const f32 (&colour)[4])
{
    // Recorded first, so that later rebuilds keep the colour even when no visual exists yet.
    std::copy(std::begin(colour), std::end(colour), m_Colour);
    CPlugVisual* visual = m_Tree ? m_Tree->GetVisual() : nullptr;
    if (!visual || !visual->IsKindOf(CPlugVisualTriangles::ClassId))
        return;
    auto* triangles = static_cast<CPlugVisualTriangles*>(visual);
    CPlugVertex* vertices = triangles->GetVertices();
    // Recolours every vertex in place without a rebuild.
    for (u32 v = 0; v < triangles->GetVertexCount(); ++v)
        std::copy(std::begin(colour), std::end(colour), vertices[v].m_Color);
}

void CMeteoZone::SetHeight(f32 height)
{
    m_Height = height;
    // The height is baked into the vertex positions, so a built visual must be rebuilt.
    if (m_Tree)
        BuildVisual();
}

bool CMeteoZone::IsSoundGrid(u32 nx, u32 nz, f32 x0, f32 z0, f32 x1, f32 z1, u64 limit)
{
    // Rejects zero counts and empty, inverted or NaN rectangles; the negated tests catch NaN
    // bounds. The 64-bit product cannot overflow for two 32-bit counts. Example: 1000 x 1000
    // points need a limit of at least one million.
    if (nx == 0 || nz == 0 || !(x1 > x0) || !(z1 > z0))
        return false;
    return static_cast<u64>(nx) * nz <= limit;
}

void CMeteoZone::Archive(CClassicArchive& ar)
{
    f32 reals[9] = {m_X0, m_Z0, m_X1, m_Z1, m_SizeX, m_SizeZ, m_CellSize, m_DefaultAngle, m_DefaultForce};
    u32 counts[2] = {m_Nx, m_Nz};
    if (ar.IsWriting())
    {
        // Layout: the nine reals, the two counts, the colour, then four reals per point in the
        // order x, z, force, angle.
        ar.WriteReal(reals, 9);
        ar.WriteNat32(counts, 2);
        ar.WriteReal(m_Colour, 4);
        for (const CMeteoGridPoint& p : m_Points)
        {
            const f32 values[4] = {p.m_X, p.m_Z, p.m_Force, p.m_Angle};
            ar.WriteReal(values, 4);
        }
        return;
    }
    ar.ReadReal(reals, 9);
    ar.ReadNat32(counts, 2);
    // The colour is read into the zone before the check, so a rejected grid still leaves the new
    // colour.
    ar.ReadReal(m_Colour, 4);
    const CClassicBuffer* stream = ar.GetBuffer();
    // What remains is measured in points: 16 bytes each (four 32-bit reals) in binary, one unit
    // each in text. A grid larger than that is refused before any points are allocated.
    const u64 remaining = stream ? stream->GetRemaining() / (ar.IsText() ? 1u : PointBytes) : 0;
    if (!IsSoundGrid(counts[0], counts[1], reals[0], reals[1], reals[2], reals[3], remaining))
    {
        CFastString text;
        text.Format("MeteoZone: a %u x %u grid on an empty rectangle or beyond the bytes that remain",
                    counts[0], counts[1]);
        throw CClassicBufferException(0, text);
    }
    m_X0 = reals[0];
    m_Z0 = reals[1];
    m_X1 = reals[2];
    m_Z1 = reals[3];
    // The stored sizes in reals[4] and reals[5] are not used. The sizes are recomputed from the
    // bounds, which keeps them consistent with the rectangle.
    m_SizeX = m_X1 - m_X0;
    m_SizeZ = m_Z1 - m_Z0;
    m_CellSize = reals[6];
    m_DefaultAngle = reals[7];
    m_DefaultForce = reals[8];
    SetCounts(counts[0], counts[1]);
    for (CMeteoGridPoint& p : m_Points)
    {
        f32 values[4] = {};
        ar.ReadReal(values, 4);
        p.m_X = values[0];
        p.m_Z = values[1];
        p.m_Force = values[2];
        p.m_Angle = values[3];
    }
}

bool CMeteoZone::ReadText(CBoatTokens& tokens)
{
    // Token order: default angle, default force, cell size, the rectangle x0 z0 x1 z1, the counts
    // nx and nz, then x z angle force for each point. Angle comes before force here, the reverse
    // of the binary order.
    m_DefaultAngle = tokens.NextReal();
    m_DefaultForce = tokens.NextReal();
    m_CellSize = tokens.NextReal();
    const f32 x0 = tokens.NextReal();
    const f32 z0 = tokens.NextReal();
    const f32 x1 = tokens.NextReal();
    const f32 z1 = tokens.NextReal();
    s32 nx = 0;
    s32 nz = 0;
    tokens.Next().ToIntegerOrHex(nx, false);
    tokens.Next().ToIntegerOrHex(nz, false);
    // A failed grid leaves the defaults and cell size read, but not the bounds or the points.
    if (nx < 0 || nz < 0 ||
        !IsSoundGrid(static_cast<u32>(nx), static_cast<u32>(nz), x0, z0, x1, z1, tokens.GetRemaining()))
        return false;
    m_X0 = x0;
    m_Z0 = z0;
    m_X1 = x1;
    m_Z1 = z1;
    m_SizeX = x1 - x0;
    m_SizeZ = z1 - z0;
    SetCounts(static_cast<u32>(nx), static_cast<u32>(nz));
    for (CMeteoGridPoint& p : m_Points)
    {
        p.m_X = tokens.NextReal();
        p.m_Z = tokens.NextReal();
        p.m_Angle = tokens.NextReal();
        p.m_Force = tokens.NextReal();
    }
    return true;
}

// ---------------------------------------------------------------------------
// The field

struct CSceneToyMeteo::SMwMembers
{
    using C = CSceneToyMeteo;
    // The meteo type is written through VirtualSet, so a change goes through SetMeteoType.
    static inline CMwMemberInfoEnum MeteoType =
        MwMemberEnum(Member_MeteoType, "MeteoType", MW_FIELD(C, m_MeteoType), "Meteo Type", SetByNod,
                     MwToolFlags_Default, "", MeteoTypeNames);
    static inline CMwMemberInfoClass MeteoFile =
        MwMemberClass(Member_MeteoFile, "MeteoFile", MW_FIELD(C, m_TextMeteoFile), "MeteoFile", SetByNod,
                      MwToolFlags_Default, &CPlugFileText::s_MwClassInfo);
    // Has no field: it is read and written in degrees through VirtualGet and VirtualSet.
    static inline CMwMemberInfo DirectionGlobale =
        MwMemberValue(EMwType_Real, Member_DirectionGlobale, "DirectionGlobale", MW_NO_FIELD,
                      "DirectionGlobale", MeteoComputed);
    static inline CMwMemberInfo ForceGlobale =
        MwMemberValue(EMwType_Real, Member_ForceGlobale, "ForceGlobale", MW_FIELD(C, m_ForceGlobale),
                      "ForceGlobale", SetByNod);
    static inline CMwMemberInfo SiteIntensity =
        MwMemberValue(EMwType_Real, Member_SiteIntensity, "SiteIntensity", MW_FIELD(C, m_SiteIntensity),
                      "SiteIntensity", SetByNod);
    static inline CMwMemberInfo VisualHeight =
        MwMemberValue(EMwType_Real, Member_VisualHeight, "VisualHeight", MW_FIELD(C, m_VisualHeight),
                      "VisualHeight", SetByNod);
    static inline CMwMemberInfo ZoneVisible =
        MwMemberValue(EMwType_Bool, Member_ZoneVisible, "ZoneVisible", MW_FIELD(C, m_ZoneAreVisible),
                      "ZoneVisible", SetByNod);
    static inline CMwMemberInfo UseMeteoElements =
        MwMemberValue(EMwType_Bool, Member_UseMeteoElements, "UseMeteoElements",
                      MW_FIELD(C, m_bUseMeteoElements), "UseMeteoElements", MeteoPlain);
    // Read only as a value, but VirtualSet forwards paths that go past it into the elements' own
    // members.
    static inline CMwMemberInfoClass MeteoElements = MwMemberClass(
        Member_MeteoElements, "MeteoElements", MW_FIELD(C, m_pMeteoElements), "MeteoElements",
        MwAccess_Read | MwAccess_VirtualSet, MwToolFlags_Default, &CSceneToyMeteoElements::s_MwClassInfo);
    static inline CMwMemberInfo UseOscillation =
        MwMemberValue(EMwType_Bool, Member_UseOscillation, "UseOscillation", MW_FIELD(C, m_bUseOscillation),
                      "UseOscillation", MeteoPlain);
    // Has no field: stored in radians and shown in degrees.
    static inline CMwMemberInfo OscillationAmplitude =
        MwMemberValue(EMwType_Real, Member_OscillationAmplitude, "OscillationAmplitude", MW_NO_FIELD,
                      "OscillationAmplitude", MeteoComputed);
    static inline CMwMemberInfo OscillationSpeed =
        MwMemberValue(EMwType_Real, Member_OscillationSpeed, "OscillationSpeed",
                      MW_FIELD(C, m_OscillationSpeed), "OscillationSpeed", MeteoPlain);
    static inline CMwMemberInfo* const Table[] = {
        &MeteoType,     &MeteoFile,      &DirectionGlobale,     &ForceGlobale,
        &SiteIntensity, &VisualHeight,   &ZoneVisible,          &UseMeteoElements,
        &MeteoElements, &UseOscillation, &OscillationAmplitude, &OscillationSpeed};
};
MW_REGISTER_MEMBERS(CSceneToyMeteo, CSceneToyMeteo::SMwMembers::Table)

namespace
{
// The chunk list that the MeteoToyChunks helpers count, index and flag.
constexpr SMwChunk MeteoChunks[] = {{CSceneToyMeteo::ChunkZones, MwChunk_ReadWrite},
                                    {CSceneToyMeteo::ChunkElements, MwChunk_ReadWrite},
                                    {CSceneToyMeteo::ChunkOscillation, MwChunk_ReadWrite},
                                    {CSceneToyMeteo::ChunkForceOscillation, MwChunk_ReadWrite},
                                    {CSceneToyMeteo::ChunkType, MwChunk_ReadWrite}};
} // namespace

CSceneToyMeteo::CSceneToyMeteo()
{
    // UpdateOscillation runs on each update pass.
    m_Mechs.AddFastCall(this, &CSceneToyMeteo::UpdateOscillation, EMwScheme_Update);
    if (CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance())
        m_LastTime = core->GetClock().GetLiveTime();
}

CSceneToyMeteo::~CSceneToyMeteo()
{
    // The owned references are released, and clearing the zones destroys each zone with its tree.
    MwStoreRef(m_TextMeteoFile, nullptr);
    m_Zones.clear();
    MwStoreRef(m_pMeteoElements, nullptr);
    // A boat that outlives the field must not tell it anything more.
    for (CSceneToyBoat* boat : m_Boats)
        boat->DependantRemoveIfPresent(this);
}

u32 CSceneToyMeteo::GetChunkCount() const
{
    // The three chunk queries all use the same chunk list.
    return MeteoToyChunks::Count(*this, MeteoChunks);
}

u32 CSceneToyMeteo::GetChunkId(u32 index) const
{
    return MeteoToyChunks::Id(*this, index, MeteoChunks);
}

u32 CSceneToyMeteo::GetChunkFlags(u32 chunkId) const
{
    return MeteoToyChunks::Flags(*this, chunkId, MeteoChunks);
}

// ---- Flow ----

bool CSceneToyMeteo::GetFlowAt(const GmVec3& position, f32& direction, f32& speed, f32& speedBeforeShadows,
                               const CSceneToyBoat* askingBoat) const
{
    const f32 x = position.x;
    const f32 z = position.z;
    // Example: force 10 and site intensity 0.5 give a base speed of 5. A containing zone with
    // factor 0.8 then makes the speed 4.
    const f32 base = m_ForceGlobale * m_SiteIntensity;
    direction = m_DirectionGlobale;
    speed = base;
    // Zones are searched in list order and only the first containing zone counts, so overlaps are
    // settled by order.
    for (const std::unique_ptr<CMeteoZone>& zone : m_Zones)
        if (zone->Contains(x, z))
        {
            f32 factor = 0.0f;
            zone->GetFlow(x, z, direction, factor);
            speed = base * factor;
            break;
        }
    if (m_bUseMeteoElements && m_pMeteoElements)
        m_pMeteoElements->ApplyToFlow(x, z, direction, speed);
    // Captured before the shadows, so callers can tell the open wind from what other boats leave
    // of it.
    speedBeforeShadows = speed;
    if (m_MeteoType == MeteoType_Vent)
        for (CSceneToyBoat* boat : m_Boats)
        {
            // A boat never shadows itself.
            if (boat == askingBoat)
                continue;
            f32 change = 0.0f;
            f32 factor = 1.0f;
            // Each shadow turns the direction by its change and multiplies the speed. Several
            // shadows therefore compound.
            if (boat->GetWindShadow(position, change, factor))
            {
                direction += change;
                speed *= factor;
            }
        }
    // The clamp comes before the oscillation. speedBeforeShadows never gets the offset.
    speed = std::max(speed, 0.0f);
    speedBeforeShadows = std::max(speedBeforeShadows, 0.0f);
    if (m_bUseOscillation)
    {
        direction += m_DirectionOffset;
        speed += m_ForceOffset;
    }
    // True only when the oscillation offsets were applied.
    return m_bUseOscillation != 0;
}

void CSceneToyMeteo::UpdateOscillation()
{
    const u32 now = GameTimeNow();
    if (m_bUseOscillation)
    {
        // Time is counted in milliseconds and accumulates only while the oscillation is on. The
        // phase then resumes where it stopped instead of jumping.
        m_AccumulatedTime += now - m_LastTime;
        const f64 s = static_cast<f64>(m_AccumulatedTime) * 0.001;
        // Example: 20000 ms accumulated at speed 0.5 gives phase 10.
        const f32 a = static_cast<f32>(s * m_OscillationSpeed);
        const f32 b = static_cast<f32>(s * m_ForceOscillationSpeed);
        m_DirectionOffset = OscillationWave(a) * m_OscillationAmplitude;
        m_ForceOffset = OscillationWave(b) * m_ForceOscillationAmplitude;
    }
    // Updated even while the oscillation is off, so turning it on does not count the idle time.
    m_LastTime = now;
}

// ---- Boats ----

// By address only: a boat being destroyed no longer answers as a boat.
s32 CSceneToyMeteo::FindBoat(const CMwNod* boat) const
{
    // Linear search.
    for (u32 i = 0; i < m_Boats.GetCount(); ++i)
        if (static_cast<const CMwNod*>(m_Boats[i]) == boat)
            return static_cast<s32>(i);
    return -1;
}

void CSceneToyMeteo::RemoveBoatAt(u32 index)
{
    // The last entry moves into the gap. Boat order is not kept, and the list must not be empty.
    const u32 last = m_Boats.GetCount() - 1;
    m_Boats[index] = m_Boats[last];
    m_Boats.RemoveLast();
}

void CSceneToyMeteo::AddBoat(CSceneToyBoat* boat)
{
    if (!boat)
        return;
    // The boat is told about the field so that its destruction or release comes back through the
    // callbacks below.
    boat->DependantAdd(this);
    m_Boats.Add(boat);
}

void CSceneToyMeteo::RemoveBoat(CSceneToyBoat* boat)
{
    if (!boat)
        return;
    // Unregisters from the boat first, then drops the boat from the list. A boat not in the list
    // is only unregistered.
    boat->DependantRemoveIfPresent(this);
    if (const s32 index = FindBoat(boat); index >= 0)
        RemoveBoatAt(static_cast<u32>(index));
}

void CSceneToyMeteo::OnDependencyDestroyed(CMwNod* nod)
{
    // A destroyed boat is only dropped from the list; it is not called back.
    if (const s32 index = FindBoat(nod); index >= 0)
    {
        RemoveBoatAt(static_cast<u32>(index));
        return;
    }
    CSceneToy::OnDependencyDestroyed(nod);
}

void CSceneToyMeteo::OnDependencyReleased(CMwNod* nod)
{
    if (const s32 index = FindBoat(nod); index >= 0)
    {
        RemoveBoatAt(static_cast<u32>(index));
        // A released boat is also told to drop the field from its dependants.
        nod->DependantRemoveAndCollect(this);
        return;
    }
    CSceneToy::OnDependencyReleased(nod);
}

// ---- Setters ----

void CSceneToyMeteo::SetForceGlobale(f32 force)
{
    m_ForceGlobale = force;
    // The force oscillation amplitude is 10 percent of the effective force: 10 * 0.5 * 0.1 = 0.5.
    // Changing either factor updates it.
    m_ForceOscillationAmplitude = m_ForceGlobale * m_SiteIntensity * 0.1f;
    if (m_pMeteoElements)
        m_pMeteoElements->m_Force = m_ForceGlobale * m_SiteIntensity;
}

void CSceneToyMeteo::SetSiteIntensity(f32 intensity)
{
    m_SiteIntensity = intensity;
    m_ForceOscillationAmplitude = m_ForceGlobale * m_SiteIntensity * 0.1f;
    if (m_pMeteoElements)
        m_pMeteoElements->m_Force = m_ForceGlobale * m_SiteIntensity;
}

void CSceneToyMeteo::SetDirectionGlobale(f32 radians)
{
    m_DirectionGlobale = radians;
    if (m_pMeteoElements)
        m_pMeteoElements->m_Direction = radians;
}

void CSceneToyMeteo::SetMeteoType(u32 type)
{
    // Repeating the current type, or giving a type past the current, changes nothing.
    if (type == m_MeteoType || type > MeteoType_Courant)
        return;
    // The branch depends on the old type. Leaving current for wind attaches the elements and turns
    // on oscillation and elements. Leaving wind for current detaches them and turns both off.
    if (m_MeteoType == MeteoType_Courant)
    {
        AttachElements();
        m_bUseOscillation = 1;
        m_bUseMeteoElements = 1;
    }
    else
    {
        DetachElements();
        m_bUseOscillation = 0;
        m_bUseMeteoElements = 0;
    }
    m_MeteoType = type;
}

void CSceneToyMeteo::AttachElements()
{
    // An elements toy is made only if none is held.
    if (!m_pMeteoElements)
        MwStoreRef(m_pMeteoElements, new CSceneToyMeteoElements);
    // Attaching copies the global force without the site intensity, unlike the force setters.
    m_pMeteoElements->m_Force = m_ForceGlobale;
    m_pMeteoElements->m_Direction = m_DirectionGlobale;
    CSceneSector* sector = GetSector();
    // The elements are added to this toy's sector only when they sit elsewhere, which keeps them
    // from being added twice.
    if (sector && m_pMeteoElements->GetSector() != sector)
        sector->AddMobil(m_pMeteoElements, GmIso4Identity);
}

void CSceneToyMeteo::DetachElements()
{
    if (!m_pMeteoElements)
        return;
    // The elements leave their sector before the reference is dropped.
    if (CSceneSector* sector = m_pMeteoElements->GetSector())
        sector->RemoveMobil(m_pMeteoElements);
    MwStoreRef(m_pMeteoElements, nullptr);
}

void CSceneToyMeteo::SetZoneVisible(bool visible)
{
    // Remembered for zones added later, and pushed to every current zone.
    m_ZoneAreVisible = visible ? 1 : 0;
    for (std::unique_ptr<CMeteoZone>& zone : m_Zones)
        zone->SetZoneVisible(visible);
}

void CSceneToyMeteo::SetZoneColor(const f32 (&colour)[4])
{
    // AddZone copies this colour into new zones.
    std::copy(std::begin(colour), std::end(colour), m_ZoneColour);
    for (std::unique_ptr<CMeteoZone>& zone : m_Zones)
        zone->SetColour(colour);
}

void CSceneToyMeteo::SetVisualHeight(f32 height)
{
    // AddZone also copies this height into new zones.
    m_VisualHeight = height;
    for (std::unique_ptr<CMeteoZone>& zone : m_Zones)
        zone->SetHeight(height);
}

void CSceneToyMeteo::SetMeteoElementCount(u32 n)
{
    // Ignored for current and when no elements are held.
    if (m_MeteoType == MeteoType_Vent && m_pMeteoElements)
        m_pMeteoElements->SetNbMeteoElement(n);
}

// ---- Zones ----

CMeteoZone* CSceneToyMeteo::AddZone(const GmVec3& corner, const GmVec3& size, f32 cellSize)
{
    // A non-positive or NaN cell size yields no zone.
    if (!(cellSize > 0.0f))
        return nullptr;
    auto zone = std::make_unique<CMeteoZone>();
    // A new zone starts with the field's colour, height and visibility. The global direction and
    // the site intensity become its default angle and force.
    std::copy(std::begin(m_ZoneColour), std::end(m_ZoneColour), zone->m_Colour);
    zone->m_Height = m_VisualHeight;
    zone->m_ZoneVisible = m_ZoneAreVisible;
    zone->SetGrid(corner, size, m_DirectionGlobale, m_SiteIntensity, cellSize);
    // The tree goes under the toy before the zone joins the list. The returned pointer is valid
    // until the zone is removed or the list is replaced.
    AddTree(zone->GetTree());
    m_Zones.push_back(std::move(zone));
    return m_Zones.back().get();
}

void CSceneToyMeteo::RemoveZone(CMeteoZone* zone)
{
    // Found by address. A pointer not in the list is ignored.
    const auto it = std::find_if(m_Zones.begin(), m_Zones.end(),
                                 [zone](const std::unique_ptr<CMeteoZone>& z) { return z.get() == zone; });
    if (it != m_Zones.end())
        m_Zones.erase(it);
}

CMeteoZone* CSceneToyMeteo::FindZone(f32 x, f32 z, u32& index) const
{
    for (u32 i = 0; i < m_Zones.size(); ++i)
        if (m_Zones[i]->Contains(x, z))
        {
            index = i;
            return m_Zones[i].get();
        }
    // Index and pointer both mark that no zone was found.
    index = CMeteoZone::NotFound;
    return nullptr;
}

void CSceneToyMeteo::TakeZones(std::vector<std::unique_ptr<CMeteoZone>>& fresh)
{
    // The old zones are destroyed first. After the swap the caller's vector is left empty.
    m_Zones.clear();
    m_Zones.swap(fresh);
    for (std::unique_ptr<CMeteoZone>& zone : m_Zones)
        AddTree(zone->GetTree());
}

void CSceneToyMeteo::ArchiveZones(CClassicArchive& ar)
{
    // The field-wide values come first, then the zone count, then each zone in list order.
    ar.ArchiveReal(&m_DirectionGlobale);
    ar.ArchiveReal(&m_SiteIntensity);
    ar.ArchiveReal(&m_ForceGlobale);
    ar.ArchiveReal(m_ZoneColour, 4);
    if (ar.IsWriting())
    {
        u32 count = static_cast<u32>(m_Zones.size());
        ar.WriteNat32(&count);
        for (std::unique_ptr<CMeteoZone>& zone : m_Zones)
            zone->Archive(ar);
        return;
    }
    u32 count = 0;
    ar.ReadNat32(&count);
    const CClassicBuffer* stream = ar.GetBuffer();
    const u64 remaining = stream ? stream->GetRemaining() / (ar.IsText() ? 1u : PointBytes) : 0;
    // Each zone takes at least one point unit of what remains, so a larger count cannot be real
    // and is refused before anything is allocated.
    if (count > remaining)
    {
        CFastString text;
        text.Format("SceneToyMeteo: %u zones, beyond the bytes that remain", count);
        throw CClassicBufferException(0, text);
    }
    // Zones are read into a separate list. A throw partway through then leaves the current zones
    // untouched.
    std::vector<std::unique_ptr<CMeteoZone>> fresh;
    fresh.reserve(count);
    for (u32 i = 0; i < count; ++i)
    {
        fresh.push_back(std::make_unique<CMeteoZone>());
        fresh.back()->Archive(ar);
    }
    for (std::unique_ptr<CMeteoZone>& zone : fresh)
        zone->BuildVisual();
    TakeZones(fresh);
}

// ---- "METEO_HEADER" texts ----

bool CSceneToyMeteo::ParseMeteoText(const CPlugFileText& file)
{
    CBoatTokens tokens(file.GetText());
    // A text not starting with this token leaves everything untouched.
    if (std::strcmp(tokens.Next().GetText(), "METEO_HEADER") != 0)
        return false;
    s32 unused = 0;
    // This integer is read to move past it but not kept.
    tokens.Next().ToIntegerOrHex(unused, false);
    const f32 direction = tokens.NextReal();
    const f32 site = tokens.NextReal();
    s32 ez = 0;
    s32 ex = 0;
    // The extents come in z-then-x order.
    tokens.Next().ToIntegerOrHex(ez, false);
    tokens.Next().ToIntegerOrHex(ex, false);
    u32 count = 0;
    // NextCount reports whether a sound count was read. A failure skips the zone loop and reaches
    // the log below.
    bool sound = tokens.NextCount(count);
    std::vector<std::unique_ptr<CMeteoZone>> fresh;
    for (u32 i = 0; sound && i < count; ++i)
    {
        fresh.push_back(std::make_unique<CMeteoZone>());
        sound = fresh.back()->ReadText(tokens);
    }
    // Any failure keeps the current zones, direction and site intensity. The partly read list is
    // discarded.
    if (!sound)
    {
        LogLine.Clear();
        LogLine.AppendFormat("MeteoFile: bad zone count or grid at token %u, zones kept\r\n",
                             tokens.GetIndex());
        LogFlush();
        return false;
    }
    m_DirectionGlobale = direction;
    m_SiteIntensity = site;
    for (std::unique_ptr<CMeteoZone>& zone : fresh)
    {
        zone->BuildVisual();
        // Shifts by half the extents. Example: ex = 200 and ez = 100 move every zone by -100 in x
        // and -50 in z. Because BuildVisual has just made the tree, Translate rebuilds it at the
        // new place.
        zone->Translate(-static_cast<f32>(ex) / 2.0f, -static_cast<f32>(ez) / 2.0f);
        // File zones take the field's colour, not the colour stored in the file.
        zone->SetColour(m_ZoneColour);
    }
    TakeZones(fresh);
    return true;
}

void CSceneToyMeteo::ReadMeteoFile(CPlugFileText* file)
{
    // Setting the same file again does not parse it again.
    if (file == m_TextMeteoFile)
        return;
    MwStoreRef(m_TextMeteoFile, file);
    // A null file clears the reference and keeps the current zones.
    if (file)
        ParseMeteoText(*file);
}

// ---- Members ----

u32 CSceneToyMeteo::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_DirectionGlobale:
        // Both angle members are kept in radians and shown in degrees.
        return MwAnswerValue<f32>(path, out, m_DirectionGlobale * RadiansToDegrees);
    case Member_OscillationAmplitude:
        return MwAnswerValue<f32>(path, out, m_OscillationAmplitude * RadiansToDegrees);
    default:
        return CSceneToy::VirtualGet(path, out);
    }
}

u32 CSceneToyMeteo::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    if (id == Member_MeteoElements)
    {
        // Read only: only the elements' own members can be written through it.
        u32 result = MwParam_NotFound;
        // Only paths that go past the elements are answered. Setting the member itself stays not
        // found.
        MwForwardPastNod(path, m_pMeteoElements, result,
                         [&](CMwNod& nod) { return nod.ParamSet(path, value); });
        return result;
    }
    if (id == Member_MeteoFile)
    {
        u32 result = MwParam_Ok;
        // A path that goes into the file is forwarded. Otherwise the value is the new file node
        // itself.
        if (MwForwardPastNod(path, m_TextMeteoFile, result,
                             [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
            return result;
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        // A node of any other class is refused. Null is accepted and clears the file.
        if (nod && !nod->IsKindOf(CPlugFileText::ClassId))
            return MwParam_NullOrRange;
        ReadMeteoFile(static_cast<CPlugFileText*>(nod));
        return MwParam_Ok;
    }
    switch (id)
    {
    case Member_MeteoType:
    case Member_ZoneVisible:
    {
        u32 word = 0;
        // Both members take a 32-bit word; a nonzero word means visible.
        if (!MwTakeValue(path, value, word))
            return MwParam_NullOrRange;
        if (id == Member_MeteoType)
            SetMeteoType(word);
        else
            SetZoneVisible(word != 0);
        return MwParam_Ok;
    }
    case Member_DirectionGlobale:
    case Member_ForceGlobale:
    case Member_SiteIntensity:
    case Member_VisualHeight:
    case Member_OscillationAmplitude:
    {
        f32 real = 0.0f;
        if (!MwTakeValue(path, value, real))
            return MwParam_NullOrRange;
        if (id == Member_DirectionGlobale)
            SetDirectionGlobale(real * DegreesToRadians);
        else if (id == Member_ForceGlobale)
            SetForceGlobale(real);
        else if (id == Member_SiteIntensity)
            SetSiteIntensity(real);
        else if (id == Member_VisualHeight)
            SetVisualHeight(real);
        else
            m_OscillationAmplitude = real * DegreesToRadians;
        return MwParam_Ok;
    }
    default:
        return CSceneToy::VirtualSet(path, value);
    }
}

// ---- Archive ----

u32 CSceneToyMeteo::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case ChunkZones:
        ArchiveZones(ar);
        return 0;
    case ChunkElements:
    {
        ar.ArchiveBool(&m_bUseMeteoElements);
        if (ar.IsWriting())
        {
            CMwNod* nod = m_pMeteoElements;
            // The elements are written as a node reference.
            ar.ArchiveNodRef(nod);
            return 0;
        }
        // The current elements leave their sector before the read reference replaces them. The new
        // ones are not placed in a sector here; OnAddedToScene attaches them for wind.
        DetachElements();
        CMwNod* nod = nullptr;
        // Only a node of the elements class is read in.
        CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CSceneToyMeteoElements::ClassId);
        MwStoreRef(m_pMeteoElements, static_cast<CSceneToyMeteoElements*>(nod));
        return 0;
    }
    case ChunkOscillation:
        ar.ArchiveBool(&m_bUseOscillation);
        ar.ArchiveReal(&m_OscillationSpeed);
        ar.ArchiveReal(&m_OscillationAmplitude);
        return 0;
    case ChunkForceOscillation:
        ar.ArchiveReal(&m_ForceOscillationSpeed);
        return 0;
    case ChunkType:
    {
        u32 type = m_MeteoType;
        ar.ArchiveNat32(&type);
        // Reading goes through SetMeteoType. When the read type differs from the current one, its
        // switch overrides the element and oscillation flags read by earlier chunks.
        if (!ar.IsWriting())
            SetMeteoType(type);
        return 0;
    }
    default:
        return CSceneToy::ArchiveChunk(ar, chunkId);
    }
}

// ---- Scene ----

void CSceneToyMeteo::OnLoaded()
{
    CSceneToy::OnLoaded();
    // Recomputed because the force and site intensity may have been read without going through
    // their setters.
    m_ForceOscillationAmplitude = m_ForceGlobale * m_SiteIntensity * 0.1f;
    // An item without a solid gets one, with a hidden tree, so that zone trees have somewhere to
    // attach.
    if (!GetItem()->GetSolid())
    {
        GetItem()->SetSolid(new CPlugSolid);
        auto* tree = new CPlugTree;
        SetTree(tree);
        tree->SetFlag(CPlugTree::Flag_IsVisible, false);
    }
}

void CSceneToyMeteo::OnAddedToScene()
{
    CSceneToy::OnAddedToScene();
    // The field stays at the world origin. Zone rectangles are therefore in world coordinates.
    SetLocation(GmIso4Identity, nullptr);
    // Only wind places the elements in the sector when the toy enters the scene.
    if (m_MeteoType == MeteoType_Vent)
        AttachElements();
}
