/*
 * Keeps a grid visual laid over the part of a ground plane that the camera sees. BuildGrid makes
 * either one grid on the node itself or vx x vz child nodes, each with its own grid, and keeps the
 * old shader and vertex-colour flag. Each view, UpdateForView casts the four corner rays of a
 * zoomed copy of the frustum onto the plane. It closes the shape when only two rays hit, then
 * FillGrid writes the node's own grid between the corners. Writing a grid count member goes
 * through VirtualSet and rebuilds the grid. The three callbacks share one context.
 */
#include "plug/tree/PlugTreeFrustrum.h"

#include "foundation/base/ClassicArchive.h"
#include "geometry/GmFrustum.h"
#include "light/GxLightAccess.h"
#include "plug/shader/PlugShader.h"
#include "plug/visual/PlugVisualGrid.h"
#include "plug/visual/PlugVisualMath.h"
#include "system/SystemNodArchive.h"

#include <algorithm>
#include <cmath>

MW_REGISTER_CLASS(CPlugTreeFrustrum, CPlugTree)

namespace
{
constexpr u32 Stored = MwAccess_Read | MwAccess_Write;
// VirtualSet is in this access, so writing these members goes through VirtualSet and rebuilds the
// grid.
constexpr u32 Rebuilding = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
constexpr u32 DefaultPoints = 50;
// The two older chunks rebuild a single 20 x 20 grid, whatever counts they read.
constexpr u32 OldChunkPoints = 20;
constexpr f32 GridExtent = 100.0f;
// A ray whose direction has a dot product with the plane normal of at most this size counts as
// parallel to the plane.
constexpr f32 ParallelLimit = 0.00001f;
constexpr f32 ZoomX = 1.02f;
constexpr f32 ZoomY = 1.2f;

GmVec3 NormalizedIfLong(GmVec3 v)
{
    PlugNormalizeIfLong(v);
    return v;
}
} // namespace

struct CPlugTreeFrustrum::SMwMembers
{
    static inline CMwMemberInfo Update =
        MwMemberValue(EMwType_Bool, Member_Update, "Update", MW_FIELD(CPlugTreeFrustrum, m_IsUpdated),
                      "Is Updated", Stored);
    static inline CMwMemberInfoAction ResetGrid = MwMemberAction(
        Member_ResetGrid, "ResetGrid", MW_ACTION(CPlugTreeFrustrum, ResetGrid), "Reset Grid", MwAccess_Write);
    static inline CMwMemberInfo FarZ = MwMemberValue(EMwType_Real, Member_FarZ, "FarZ",
                                                     MW_FIELD(CPlugTreeFrustrum, m_FarZ), "Far Z", Stored);
    static inline CMwMemberInfo NbVisualX =
        MwMemberValue(EMwType_Natural, Member_NbVisualX, "NbVisualX",
                      MW_FIELD(CPlugTreeFrustrum, m_NbVisualX), "NbVisualX", Rebuilding);
    static inline CMwMemberInfo NbVisualZ =
        MwMemberValue(EMwType_Natural, Member_NbVisualZ, "NbVisualZ",
                      MW_FIELD(CPlugTreeFrustrum, m_NbVisualZ), "NbVisualZ", Rebuilding);
    static inline CMwMemberInfo NbPointX =
        MwMemberValue(EMwType_Natural, Member_NbPointX, "NbPointX", MW_FIELD(CPlugTreeFrustrum, m_NbPointX),
                      "NbPointX", Rebuilding);
    static inline CMwMemberInfo NbPointZ =
        MwMemberValue(EMwType_Natural, Member_NbPointZ, "NbPointZ", MW_FIELD(CPlugTreeFrustrum, m_NbPointZ),
                      "NbPointZ", Rebuilding);
    static inline CMwMemberInfo* const Table[] = {&Update,    &ResetGrid, &FarZ,    &NbVisualX,
                                                  &NbVisualZ, &NbPointX,  &NbPointZ};
};
MW_REGISTER_MEMBERS(CPlugTreeFrustrum, CPlugTreeFrustrum::SMwMembers::Table)

CPlugTreeFrustrum::CPlugTreeFrustrum()
    : m_GroundPlane{{0, 1, 0}, 0}, m_FarZ(1000.0f), m_NbVisualX(1), m_NbVisualZ(1), m_NbPointX(DefaultPoints),
      m_NbPointZ(DefaultPoints), m_IsUpdated(1), m_CallbackContext(nullptr), m_ViewUpdateCallback(nullptr),
      m_BeforeFillCallback(nullptr), m_AfterFillCallback(nullptr)
{
    // OnLoaded treats a loaded node without this flag as one that still needs this setup.
    SetFlag(Flag_HasViewUpdate, true);
    SetFlag(Flag_TestBBoxVisibility, false);
}

CPlugTreeFrustrum::~CPlugTreeFrustrum() = default;

// ---------------------------------------------------------------- archive and members

u32 CPlugTreeFrustrum::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case ClassId:
    {
        ar.ArchiveReal(&m_FarZ);
        // The oldest chunk holds one node reference after the far distance; it is read and
        // dropped.
        CSystemNodArchive::ArchiveDroppedNodRef(ar);
        BuildGrid(1, 1, OldChunkPoints, OldChunkPoints);
        return 0;
    }
    case ClassId + 1:
        ar.ArchiveReal(&m_FarZ);
        ar.ArchiveNat32(&m_NbPointX);
        ar.ArchiveNat32(&m_NbPointZ);
        // BuildGrid overwrites the point counts just read with 20 each.
        BuildGrid(1, 1, OldChunkPoints, OldChunkPoints);
        return 0;
    case ClassId + 2:
        ar.ArchiveReal(&m_FarZ);
        ar.ArchiveNat32(&m_NbVisualX);
        ar.ArchiveNat32(&m_NbVisualZ);
        ar.ArchiveNat32(&m_NbPointX);
        ar.ArchiveNat32(&m_NbPointZ);
        // No rebuild here: the counts read are kept as they are.
        return 0;
    default:
        return CPlugTree::ArchiveChunk(ar, chunkId);
    }
}

void CPlugTreeFrustrum::OnLoaded()
{
    CPlugTree::OnLoaded();
    // A node that already has the flag is left as loaded. Otherwise, each child visual without a
    // texture coordinate set gets one. The node's own visual is not changed.
    if (HasFlag(Flag_HasViewUpdate))
        return;
    SetFlag(Flag_HasViewUpdate, true);
    SetFlag(Flag_TestBBoxVisibility, false);
    for (CPlugTree* child : m_Childs)
    {
        CPlugVisual* visual = child->GetVisual();
        if (visual && visual->GetTexCoordSetCount() == 0)
            visual->AddTexCoords(1, 1, 0, 0);
    }
}

u32 CPlugTreeFrustrum::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    // Only the four contiguous ids NbVisualX to NbPointZ rebuild; every other member goes to
    // CPlugTree.
    if (id < Member_NbVisualX || id > Member_NbPointZ)
        return CPlugTree::VirtualSet(path, value);
    u32 n;
    // A value that can't be taken leaves the grid untouched.
    if (!MwTakeValue(path, value, n))
        return MwParam_NullOrRange;
    // Only the written count changes, and BuildGrid may round it. Example: with m_NbVisualX 2,
    // writing NbPointX 101 gives 50 points per grid and m_NbPointX 100.
    BuildGrid(id == Member_NbVisualX ? n : m_NbVisualX, id == Member_NbVisualZ ? n : m_NbVisualZ,
              id == Member_NbPointX ? n : m_NbPointX, id == Member_NbPointZ ? n : m_NbPointZ);
    return MwParam_Ok;
}

// ---------------------------------------------------------------- grid

void CPlugTreeFrustrum::ResetGrid()
{
    BuildGrid(1, 1, DefaultPoints, DefaultPoints);
}

void CPlugTreeFrustrum::BuildGrid(u32 vx, u32 vz, u32 px, u32 pz)
{
    // Held in a reference so the shader is still at hand after the old children or the node's
    // visual are removed.
    CMwNodRef<CPlugShader> shader;
    bool colorVertex = false;
    if (GetChildCount())
    {
        const CPlugTree* first = GetChild(0);
        colorVertex = first->GetVisual() && first->GetVisual()->HasFlag(CPlugVisual::Flag_UseColorVertex);
        shader = first->GetShader();
        DeleteAllChilds();
    }
    else
    {
        colorVertex = m_Visual && m_Visual->HasFlag(CPlugVisual::Flag_UseColorVertex);
        shader = m_Shader;
        // The node's own visual is dropped, so a split grid lives only in the children.
        SetVisual(nullptr, nullptr, false);
    }
    vx = std::max(vx, 1u);
    vz = std::max(vz, 1u);
    // Integer division rounds down. Example: px 100 and vx 3 give 33 points per grid when
    // MinPoints is no larger, so m_NbPointX becomes 99.
    const u32 cx = std::max(px / vx, CPlugVisualGrid::MinPoints);
    const u32 cz = std::max(pz / vz, CPlugVisualGrid::MinPoints);
    m_NbVisualX = vx;
    m_NbVisualZ = vz;
    m_NbPointX = vx * cx;
    m_NbPointZ = vz * cz;
    const auto newGrid = [&]
    {
        CMwNodRef<CPlugVisualGrid> grid = new CPlugVisualGrid;
        grid->Build(cx, cz, GridExtent, GridExtent);
        grid->AddTexCoords(1, 1, 0, 0);
        grid->SetUseColorVertex(colorVertex);
        return grid;
    };
    // The product is taken in 64 bits so that vx * vz can't wrap. A single grid goes on the node
    // with the shader set after it. A split grid gets one new child per cell, each sharing the
    // shader.
    if (static_cast<u64>(vx) * vz == 1)
    {
        SetVisual(newGrid().Get(), nullptr, true);
        if (shader)
            SetShader(shader.Get());
    }
    else
        for (u64 k = 0, n = static_cast<u64>(vx) * vz; k < n; ++k)
        {
            CPlugTree* node = new CPlugTree;
            node->SetVisual(newGrid().Get(), shader.Get(), true);
            AddChild(node);
        }
    shader.Reset();
    UpdateBBox(true);
}

u32 CPlugTreeFrustrum::FillGrid(const GmVec3 corners[4])
{
    // Without a grid of valid counts as the node's own visual, nothing is written and the
    // before-fill callback is not called.
    if (!m_Visual || !m_Visual->IsKindOf(CPlugVisualGrid::ClassId))
        return 0;
    CPlugVisualGrid& grid = *static_cast<CPlugVisualGrid*>(m_Visual);
    if (!grid.HasValidCounts())
        return 0;
    if (m_BeforeFillCallback)
        m_BeforeFillCallback(m_CallbackContext, this);
    const GmVec3 &p0 = corners[0], &p1 = corners[1], &p2 = corners[2], &p3 = corners[3];
    const f32 far = (p3 - p0).GetLength();
    // w is the length of edge P1-P2 over that of P0-P3; a zero-length P0-P3 gives 1, which means
    // no correction.
    const f32 w = far > 0 ? (p2 - p1).GetLength() / far : 1.0f;
    const u32 columns = grid.GetNbPointX();
    const u32 rows = grid.GetNbPointZ();
    CPlugVertex* vertices = grid.GetVertices();
    GmVec2* uv = grid.GetTexCoordSetCount() ? grid.GetTexCoordSet(0) : nullptr;
    for (u32 i = 0; i < rows; ++i)
    {
        const f32 b = static_cast<f32>(i) / static_cast<f32>(rows - 1);
        const f32 denominator = (w - 1) * b + 1;
        // Row parameter b runs from 0 at P1-P2 to 1 at P0-P3. Example: with w 0.5 and b 0.5, the
        // denominator is 0.75 and corrected is 1/3. The middle row therefore sits a third of the
        // way along. With w 1, corrected equals b.
        const f32 corrected = denominator != 0 ? w * b / denominator : b;
        const GmVec3 start = p1 + (p0 - p1) * corrected;
        const GmVec3 end = p2 + (p3 - p2) * corrected;
        for (u32 j = 0; j < columns; ++j)
        {
            const f32 k = static_cast<f32>(j) / static_cast<f32>(columns - 1);
            // Vertices are stored row by row, columns within a row.
            const u32 index = i * columns + j;
            vertices[index].m_Position = start + (end - start) * k;
            if (uv)
                uv[index] = {vertices[index].m_Position.x, vertices[index].m_Position.z};
        }
    }
    grid.AddFlags(CPlugVisual::Flag_GeometryChanged);
    return m_AfterFillCallback ? m_AfterFillCallback(m_CallbackContext, this) : 0;
}

// ---------------------------------------------------------------- per view

void CPlugTreeFrustrum::UpdateForView(const GmFrustum& frustum, const GmBox& viewBox, const GmIso4& view,
                                      const GmIso4& camera, bool& visible)
{
    // A node with m_IsUpdated at 0 is skipped, and visible is left unchanged.
    if (!m_IsUpdated)
        return;
    if (m_ViewUpdateCallback)
    {
        // The callback replaces the whole computation, FillGrid included, and its result is
        // ignored.
        m_ViewUpdateCallback(m_CallbackContext, this, frustum, viewBox, view, camera, visible);
        return;
    }
    GmFrustum wide = frustum;
    wide.SetZoom(ZoomX, ZoomY);
    // The far rectangle, in order around it: (min, max), (min, min), (max, min), (max, max).
    const f32 scale = wide.IsOrtho() ? 1.0f : wide.m_Far;
    const f32 xs[4] = {wide.m_MinSlopeX, wide.m_MinSlopeX, wide.m_MaxSlopeX, wide.m_MaxSlopeX};
    const f32 ys[4] = {wide.m_MaxSlopeY, wide.m_MinSlopeY, wide.m_MinSlopeY, wide.m_MaxSlopeY};
    const GmVec3& origin = camera.m_Trans;
    const GmVec3& normal = m_GroundPlane.m_Normal;
    GmVec3 directions[4];
    GmVec3 points[4];
    bool hits[4];
    bool parallel[4];
    u32 hitCount = 0;
    for (u32 c = 0; c < 4; ++c)
    {
        directions[c] =
            NormalizedIfLong(PlugRotate(camera.m_Rot, GmVec3{xs[c] * scale, ys[c] * scale, wide.m_Far}));
        const f32 along = normal.Dot(directions[c]);
        parallel[c] = std::fabs(along) <= ParallelLimit;
        hits[c] = false;
        if (parallel[c])
        {
            // A parallel ray never meets the plane, so its corner is placed m_FarZ along the ray
            // and not counted as a hit.
            points[c] = origin + directions[c] * m_FarZ;
            continue;
        }
        // Ray-plane intersection, t = -(n·o + d) / (n·dir). Only t > 0, in front of the camera,
        // counts as a hit, but the point is kept either way.
        const f32 t = -(normal.Dot(origin) + m_GroundPlane.m_D) / along;
        points[c] = origin + directions[c] * t;
        hits[c] = t > 0;
        hitCount += hits[c];
    }
    // No corner on the ground: the node is reported invisible and the grid is not touched.
    // Otherwise visible is left unchanged.
    if (hitCount == 0)
    {
        visible = false;
        return;
    }
    // With exactly two hits, each missed corner is moved m_FarZ beyond a hitting neighbour, the
    // next one if it hits and the previous one otherwise. The direction is the corner's own ray
    // when it is parallel, and otherwise the direction from the missed point to the neighbour.
    // Example: hits at 1 and 2 give corner 0 neighbour 1 and corner 3 neighbour 2. With one or
    // three hits, the points are used as they are.
    if (hitCount == 2)
    {
        GmVec3 closed[4] = {points[0], points[1], points[2], points[3]};
        for (u32 c = 0; c < 4; ++c)
        {
            if (hits[c])
                continue;
            const u32 m = hits[(c + 1) % 4] ? (c + 1) % 4 : (c + 3) % 4;
            const GmVec3 direction = parallel[c] ? directions[c] : NormalizedIfLong(points[m] - points[c]);
            closed[c] = points[m] + direction * m_FarZ;
        }
        // The points are copied back only after all four are computed, so each replacement uses
        // the original neighbours.
        std::copy_n(closed, 4, points);
    }
    FillGrid(points);
}

void CPlugTreeFrustrum::SetViewUpdateCallback(void* context, ViewUpdateCallback callback)
{
    // All three setters write the one shared context, so the last setter called sets it for every
    // callback.
    m_CallbackContext = context;
    m_ViewUpdateCallback = callback;
}

void CPlugTreeFrustrum::SetBeforeFillCallback(void* context, BeforeFillCallback callback)
{
    m_CallbackContext = context;
    m_BeforeFillCallback = callback;
}

void CPlugTreeFrustrum::SetAfterFillCallback(void* context, AfterFillCallback callback)
{
    m_CallbackContext = context;
    m_AfterFillCallback = callback;
}
