/*
 * Builds and uses a portal's opening: a rectangle fitted to the polygon of a plug tree's visual,
 * held in a local frame placed on the carrier corpus's location. Attach or BuildPolygonVisual
 * resolves the tree, registers the portal as a dependant of the tree and its visual, and fits the
 * frame. The dependency callbacks null those pointers when the nodes go, and IsVisibleFrom
 * rebuilds lazily while an item is attached. Linking computes a transfer isometry from this
 * opening to the linked one, which the transfer methods apply to locations along with a reflection
 * parity. The visibility, screen projection and crossing tests all work in the opening's frame.
 */
#include "hms/HmsPortal.h"

#include "foundation/base/ClassicArchive.h"
#include "geometry/GmBox.h"
#include "geometry/GmFrustum.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisual.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

MW_REGISTER_CLASS(CHmsPortal, CMwNod)

namespace
{
// Every reflected portal member below gets read and write access.
constexpr u32 PortalPlain = MwAccess_Read | MwAccess_Write;
// Tolerance for lengths, plane distances and depths throughout the file; lengths at or under it
// count as zero.
constexpr f32 Epsilon = 0.00001f;
// How far behind the opening, in its local z, a position may be and still count as crossing it.
constexpr f32 CrossingDepth = 5.f;

// this = a * b (b applied first).
GmIso4 Compose(const GmIso4& a, const GmIso4& b)
{
    GmIso4 out;
    out.SetProduct(b, a);
    return out;
}

GmIso4 Inverse(const GmIso4& iso)
{
    GmIso4 out;
    out.SetInverse(iso);
    return out;
}

// Transforms a point by the full isometry, translation included.
GmVec3 Apply(const GmIso4& iso, const GmVec3& p)
{
    GmVec3 out;
    out.SetTransformed(p, iso);
    return out;
}

// Every vertex of the visual, block by block.
template <class Visit>
void ForEachVertex(CPlugVisual& visual, Visit visit)
{
    // The loop relies on Vertex3DBlocksNext moving the cursor on, and below zero after the last
    // block; a block handed back with null data is skipped.
    s32 cursor = visual.Vertex3DBlocksBegin();
    while (cursor >= 0)
    {
        u32 count = 0;
        CPlugVertex* data = nullptr;
        visual.Vertex3DBlocksNext(cursor, count, data);
        for (u32 i = 0; data && i < count; ++i)
            visit(data[i]);
    }
}

// Pointers into the visual's own vertex blocks, so writing through them changes the visual; a null
// visual gives an empty list.
std::vector<CPlugVertex*> VerticesOf(CPlugVisual* visual)
{
    std::vector<CPlugVertex*> out;
    if (visual)
        ForEachVertex(*visual, [&](CPlugVertex& v) { out.push_back(&v); });
    return out;
}
} // namespace

// Member ids run from ClassId to ClassId + 16 in table order; only SeeThroughOpacity carries a
// range, 0 to 1.
struct CHmsPortal::SMwMembers
{
    using C = CHmsPortal;
    static inline CMwMemberInfo NeedClipping2D = MwMemberValue(
        EMwType_Bool, ClassId, "NeedClipping2D", MW_FIELD(C, m_NeedClipping2D), "Clipping 2D", PortalPlain);
    static inline CMwMemberInfo NeedClipping3D =
        MwMemberValue(EMwType_Bool, ClassId + 1, "NeedClipping3D", MW_FIELD(C, m_NeedClipping3D),
                      "Clipping 3D", PortalPlain);
    static inline CMwMemberInfo CanSeeThrough =
        MwMemberValue(EMwType_Bool, ClassId + 2, "CanSeeThrough", MW_FIELD(C, m_CanSeeThrough),
                      "Can see through", PortalPlain);
    static inline CMwMemberInfoRealRange SeeThroughOpacity =
        MwMemberRealRange(ClassId + 3, "SeeThroughOpacity", MW_FIELD(C, m_SeeThroughOpacity),
                          "See through opacity", PortalPlain, MwToolFlags_Default, 0.f, 1.f);
    static inline CMwMemberInfo IsVisualVisible =
        MwMemberValue(EMwType_Bool, ClassId + 4, "IsVisualVisible", MW_FIELD(C, m_IsVisualVisible),
                      "Visual visible", PortalPlain);
    static inline CMwMemberInfo IsPickingPossible =
        MwMemberValue(EMwType_Bool, ClassId + 5, "IsPickingPossible", MW_FIELD(C, m_IsPickingPossible),
                      "Picking allowed through portal", PortalPlain);
    static inline CMwMemberInfo CanPassThrough =
        MwMemberValue(EMwType_Bool, ClassId + 6, "CanPassThrough", MW_FIELD(C, m_CanPassThrough),
                      "Objects can pass through", PortalPlain);
    static inline CMwMemberInfo SoundCanPassThrough =
        MwMemberValue(EMwType_Bool, ClassId + 7, "SoundCanPassThrough", MW_FIELD(C, m_SoundCanPassThrough),
                      "Sound can pass through", PortalPlain);
    static inline CMwMemberInfo IsDirectPathSet =
        MwMemberValue(EMwType_Bool, ClassId + 8, "IsDirectPathSet", MW_FIELD(C, m_IsDirectPathSet),
                      "Direct path set", PortalPlain);
    static inline CMwMemberInfo DirectOcclusion =
        MwMemberValue(EMwType_Integer, ClassId + 9, "DirectOcclusion", MW_FIELD(C, m_DirectOcclusion),
                      "Direct occlusion", PortalPlain);
    static inline CMwMemberInfo DirectOcclusionSpectralRatio = MwMemberValue(
        EMwType_Real, ClassId + 10, "DirectOcclusionSpectralRatio",
        MW_FIELD(C, m_DirectOcclusionSpectralRatio), "Direct occlusion spectral ratio", PortalPlain);
    static inline CMwMemberInfo DirectOcclusionRatio =
        MwMemberValue(EMwType_Real, ClassId + 11, "DirectOcclusionRatio", MW_FIELD(C, m_DirectOcclusionRatio),
                      "Direct occlusion ratio", PortalPlain);
    static inline CMwMemberInfo IndirectOcclusion =
        MwMemberValue(EMwType_Integer, ClassId + 12, "IndirectOcclusion", MW_FIELD(C, m_IndirectOcclusion),
                      "Indirect occlusion", PortalPlain);
    static inline CMwMemberInfo IndirectOcclusionSpectralRatio = MwMemberValue(
        EMwType_Real, ClassId + 13, "IndirectOcclusionSpectralRatio",
        MW_FIELD(C, m_IndirectOcclusionSpectralRatio), "Indirect occlusion spectral ratio", PortalPlain);
    static inline CMwMemberInfo IndirectOcclusionRatio =
        MwMemberValue(EMwType_Real, ClassId + 14, "IndirectOcclusionRatio",
                      MW_FIELD(C, m_IndirectOcclusionRatio), "Indirect occlusion ratio", PortalPlain);
    static inline CMwMemberInfo IndirectObstruction =
        MwMemberValue(EMwType_Integer, ClassId + 15, "IndirectObstruction",
                      MW_FIELD(C, m_IndirectObstruction), "Indirect obstruction", PortalPlain);
    static inline CMwMemberInfo IndirectObstructionSpectralRatio = MwMemberValue(
        EMwType_Real, ClassId + 16, "IndirectObstructionSpectralRatio",
        MW_FIELD(C, m_IndirectObstructionSpectralRatio), "Indirect obstruction spectral ratio", PortalPlain);
    static inline CMwMemberInfo* Table[] = {&NeedClipping2D,
                                            &NeedClipping3D,
                                            &CanSeeThrough,
                                            &SeeThroughOpacity,
                                            &IsVisualVisible,
                                            &IsPickingPossible,
                                            &CanPassThrough,
                                            &SoundCanPassThrough,
                                            &IsDirectPathSet,
                                            &DirectOcclusion,
                                            &DirectOcclusionSpectralRatio,
                                            &DirectOcclusionRatio,
                                            &IndirectOcclusion,
                                            &IndirectOcclusionSpectralRatio,
                                            &IndirectOcclusionRatio,
                                            &IndirectObstruction,
                                            &IndirectObstructionSpectralRatio};
};
MW_REGISTER_MEMBERS(CHmsPortal, CHmsPortal::SMwMembers::Table)

CHmsPortal::CHmsPortal() = default;

// Unregisters from the tree and the visual so that neither notifies this portal once it is gone.
CHmsPortal::~CHmsPortal()
{
    DropDependencies();
}

u32 CHmsPortal::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Each handled chunk returns 0; any other chunk id goes to the base.
    switch (chunkId)
    {
    // Read-only per the chunk list; it lacks CanSeeThrough and SeeThroughOpacity, which ClassId +
    // 2 holds alongside the same five flags, so those two keep their defaults when only this chunk
    // is read.
    case ClassId:
        ar.ArchiveBool(&m_NeedClipping2D);
        ar.ArchiveBool(&m_NeedClipping3D);
        ar.ArchiveBool(&m_IsVisualVisible);
        ar.ArchiveBool(&m_IsPickingPossible);
        ar.ArchiveBool(&m_CanPassThrough);
        return 0;
    // The sound fields; the order of the calls is the order in the stream, so reading and writing
    // stay in step only while it is kept.
    case ClassId + 1:
        ar.ArchiveBool(&m_SoundCanPassThrough);
        ar.ArchiveBool(&m_IsDirectPathSet);
        ar.ArchiveInt32(&m_DirectOcclusion);
        ar.ArchiveReal(&m_DirectOcclusionSpectralRatio);
        ar.ArchiveReal(&m_DirectOcclusionRatio);
        ar.ArchiveInt32(&m_IndirectOcclusion);
        ar.ArchiveReal(&m_IndirectOcclusionSpectralRatio);
        ar.ArchiveReal(&m_IndirectOcclusionRatio);
        ar.ArchiveInt32(&m_IndirectObstruction);
        ar.ArchiveReal(&m_IndirectObstructionSpectralRatio);
        return 0;
    case ClassId + 2:
        ar.ArchiveBool(&m_NeedClipping2D);
        ar.ArchiveBool(&m_NeedClipping3D);
        ar.ArchiveBool(&m_CanSeeThrough);
        ar.ArchiveReal(&m_SeeThroughOpacity);
        ar.ArchiveBool(&m_IsVisualVisible);
        ar.ArchiveBool(&m_IsPickingPossible);
        ar.ArchiveBool(&m_CanPassThrough);
        return 0;
    default:
        return CMwNod::ArchiveChunk(ar, chunkId);
    }
}

void CHmsPortal::OnDependencyDestroyed(CMwNod* nod)
{
    // The visual was taken from the tree, so losing the tree drops the visual too, unregistering
    // from it first.
    if (nod == m_Tree)
    {
        m_Tree = nullptr;
        if (m_Visual)
            m_Visual->DependantRemoveIfPresent(this);
        m_Visual = nullptr;
        return;
    }
    // A destroyed visual only clears the pointer; the tree stays, and IsVisibleFrom rebuilds from
    // it while an item is attached.
    if (nod == m_Visual)
    {
        m_Visual = nullptr;
        return;
    }
    CMwNod::OnDependencyDestroyed(nod);
}

void CHmsPortal::OnDependencyReleased(CMwNod* nod)
{
    // The tree let go by its last holder goes as a deleted one does.
    if (nod == m_Tree)
    {
        // The removal below uses the parameter nod, not m_Tree, so nulling m_Tree inside
        // OnDependencyDestroyed does not lose the node to unregister from.
        OnDependencyDestroyed(nod);
        nod->DependantRemoveAndCollect(this);
        return;
    }
    if (nod == m_Visual)
    {
        m_Visual = nullptr;
        nod->DependantRemoveAndCollect(this);
        return;
    }
    CMwNod::OnDependencyReleased(nod);
}

void CHmsPortal::DropDependencies()
{
    // Each unregistration comes before the nulling; BuildPolygonVisual calls this first, so a
    // rebuild never registers the portal twice with the same node.
    if (m_Tree)
        m_Tree->DependantRemoveIfPresent(this);
    if (m_Visual)
        m_Visual->DependantRemoveIfPresent(this);
    m_Tree = nullptr;
    m_Visual = nullptr;
}

void CHmsPortal::Attach(CHmsItem* item, CPlugTree* tree)
{
    // The old reference is reset first, so a null tree leaves an empty reference; the frame is
    // then fitted at once from whatever the new reference resolves to.
    m_TreeRef = CPlugTreeRef();
    if (tree)
        CPlugTreeRef::Make(*tree, tree->IsRootedNode() ? 0u : 1u, m_TreeRef);
    m_Item = item;
    BuildPolygonVisual();
}

void CHmsPortal::Detach()
{
    // Clearing the item first also keeps IsVisibleFrom from rebuilding the visual later.
    m_Item = nullptr;
    DropDependencies();
    m_TreeRef = CPlugTreeRef();
}

CHmsCorpus* CHmsPortal::GetCarrierCorpus() const
{
    // An item with no corpora gives null as well.
    return m_Item && m_Item->GetCorpusCount() > 0 ? m_Item->GetCorpus(0) : nullptr;
}

GmIso4 CHmsPortal::GetCarrierLocation() const
{
    const CHmsCorpus* carrier = GetCarrierCorpus();
    // Without a carrier the local frame is used as if it were already in zone space.
    return carrier ? carrier->GetLocation() : GmIso4Identity;
}

CHmsZone* CHmsPortal::GetZone() const
{
    const CHmsCorpus* carrier = GetCarrierCorpus();
    return carrier ? carrier->GetZone() : nullptr;
}

CHmsZone* CHmsPortal::GetLinkedZone() const
{
    return m_LinkedPortal ? m_LinkedPortal->GetZone() : nullptr;
}

void CHmsPortal::BuildPolygonVisual()
{
    // Dropping first unregisters from the previous tree and visual, which may differ from the ones
    // resolved below.
    DropDependencies();
    m_Tree = m_TreeRef.Resolve();
    m_Visual = m_Tree ? m_Tree->GetVisual() : nullptr;
    // Registering makes the tree and the visual call OnDependencyDestroyed or OnDependencyReleased
    // on this portal when they go.
    if (m_Tree)
        m_Tree->DependantAdd(this);
    if (m_Visual)
        m_Visual->DependantAdd(this);
    // A tree without a visual still reaches ComputePlane, which then finds no positions and clears
    // the frame.
    ComputePlane();
}

void CHmsPortal::ClearFrame()
{
    m_HasFrame = false;
    m_LocalFrame = GmIso4Identity;
    m_Plane = GmPlane{{0.f, 0.f, 1.f}, 0.f};
    m_HalfWidth = 0.f;
    m_HalfHeight = 0.f;
}

void CHmsPortal::ComputePlane()
{
    // Copies the positions out of the vertex blocks; a null visual gives zero positions and so no
    // frame.
    std::vector<GmVec3> positions;
    for (const CPlugVertex* v : VerticesOf(m_Visual))
        positions.push_back(v->m_Position);
    ComputePlaneFromPositions(positions.data(), static_cast<u32>(positions.size()));
}

bool CHmsPortal::ComputePlaneFromPositions(const GmVec3* positions, u32 count)
{
    // Cleared up front so that every failing return leaves the identity frame, zero half sizes and
    // no frame flag.
    ClearFrame();
    if (count < 3)
        return false;
    // u becomes the unit direction to the first vertex more than 1e-5 from a; n then comes from
    // the first later vertex whose offset from a is not parallel to u.
    const GmVec3 a = positions[0];
    u32 i = 1;
    GmVec3 u{0.f, 0.f, 0.f};
    for (; i < count; ++i)
    {
        const GmVec3 edge = positions[i] - a;
        const f32 length = edge.GetLength();
        if (length > Epsilon)
        {
            u = edge * (1.f / length);
            break;
        }
    }
    bool found = false;
    GmVec3 n{0.f, 0.f, 0.f};
    // Starts after the vertex that gave u; if none did, i is already count and this loop never
    // runs.
    for (++i; i < count; ++i)
    {
        n = u.Cross(positions[i] - a);
        const f32 length = n.GetLength();
        if (length > Epsilon)
        {
            n *= 1.f / length;
            found = true;
            break;
        }
    }
    if (!found)
        return false;

    GmVec3 xAxis;
    GmVec3 yAxis;
    // With n within 1e-5 of the world y axis, projecting up onto the plane would give almost
    // nothing, so the axes come from u instead.
    if (1.f - std::fabs(n.y) <= Epsilon)
    {
        xAxis = u;
        yAxis = n.Cross(u);
    }
    else
    {
        // World up (0,1,0) minus its part along n, that is up projected onto the plane; the length
        // check keeps a near-zero vector from being normalized.
        yAxis = {-n.y * n.x, 1.f - n.y * n.y, -n.y * n.z};
        if (yAxis.GetSquaredLength() > 1e-10f)
            yAxis.Normalize();
        // x, y and n then become the three columns of the local rotation.
        xAxis = yAxis.Cross(n);
    }
    m_LocalFrame.m_Rot.SetColumn(0, xAxis);
    m_LocalFrame.m_Rot.SetColumn(1, yAxis);
    m_LocalFrame.m_Rot.SetColumn(2, n);

    f32 minX = std::numeric_limits<f32>::max();
    f32 minY = std::numeric_limits<f32>::max();
    f32 maxX = -std::numeric_limits<f32>::max();
    f32 maxY = -std::numeric_limits<f32>::max();
    for (u32 k = 0; k < count; ++k)
    {
        const f32 px = xAxis.Dot(positions[k]);
        const f32 py = yAxis.Dot(positions[k]);
        minX = std::min(minX, px);
        maxX = std::max(maxX, px);
        minY = std::min(minY, py);
        maxY = std::max(maxY, py);
    }
    // The centre of the bounding rectangle in the plane, measured from a so that it lies in the
    // plane through a. Example: (0,0,0), (4,0,0), (4,2,0), (0,2,0) give u=(1,0,0), n=(0,0,1),
    // y=(0,1,0), x=(1,0,0), centre (2,1,0), half sizes 2 and 1, and D 0.
    const f32 cx = (minX + maxX) * 0.5f - xAxis.Dot(a);
    const f32 cy = (minY + maxY) * 0.5f - yAxis.Dot(a);
    const GmVec3 centre = a + xAxis * cx + yAxis * cy;
    m_LocalFrame.m_Trans = centre;
    // From here on the polygon is treated as this rectangle, whatever its own outline.
    m_HalfWidth = (maxX - minX) * 0.5f;
    m_HalfHeight = (maxY - minY) * 0.5f;
    m_Plane.m_Normal = n;
    // D makes n·centre + D zero, so the plane passes through the centre.
    m_Plane.m_D = -n.Dot(centre);
    m_HasFrame = true;
    return true;
}

void CHmsPortal::LinkTo(CHmsPortal* other)
{
    // A null other clears the link but leaves the transfer and the mirror flag as they were.
    m_LinkedPortal = other;
    if (other)
        ComputeTransfer(other);
}

void CHmsPortal::LinkBoth(CHmsPortal* a, CHmsPortal* b)
{
    // Both must be non-null. b's transfer is the inverse of a's rather than computed anew, so
    // going from a to b and back undoes the move.
    a->LinkTo(b);
    b->m_LinkedPortal = a;
    b->m_IsMirror = a->m_IsMirror;
    b->m_Transfer.SetInverse(a->m_Transfer);
}

void CHmsPortal::UpdateTransfers(CHmsPortal* a, CHmsPortal* b)
{
    // Recomputes after the carriers have moved; the links stay as they are, and b again gets the
    // inverse of a's transfer.
    a->ComputeTransfer(b);
    b->m_IsMirror = a->m_IsMirror;
    b->m_Transfer.SetInverse(a->m_Transfer);
}

GmIso4 CHmsPortal::GetOpeningInZone() const
{
    // The local frame is applied first, then the carrier's location.
    return Compose(GetCarrierLocation(), m_LocalFrame);
}

void CHmsPortal::ComputeTransfer(CHmsPortal* other)
{
    // b is this opening, and a is the other's with its z column negated. For a non-mirror x is
    // negated too, and the two flips make a half turn about y; a mirror keeps the single flip,
    // which is a reflection.
    GmIso4 a = other->GetOpeningInZone();
    const GmIso4 b = other == this ? a : GetOpeningInZone();
    a.m_Rot.SetColumn(2, -a.m_Rot.GetColumn(2));
    m_IsMirror = other == this;
    if (!m_IsMirror)
        a.m_Rot.SetColumn(0, -a.m_Rot.GetColumn(0));
    // The transfer takes a location into this opening's frame, then out through the flipped frame
    // of the other. Example: with this opening at identity and the other at translation (10,0,0),
    // a point (1,0,-2), 2 behind this opening, maps to (9,0,2), 2 in front of the other.
    m_Transfer = Compose(a, Inverse(b));
}

void CHmsPortal::TransferLocation(GmIso4& out, u32& outParity, const GmIso4& location, u32 parity) const
{
    // Parity counts reflections modulo 2: each pass through a mirror flips it, so two mirror
    // passes restore it.
    out = Compose(m_Transfer, location);
    outParity = parity ^ (m_IsMirror ? 1u : 0u);
}

void CHmsPortal::TransferLocationInPlace(GmIso4& location, u32& parity) const
{
    // out and location are the same object here; Compose returns its result by value before the
    // assignment.
    TransferLocation(location, parity, location, parity);
}

void CHmsPortal::TransferLocationInPlace(GmIso4& location) const
{
    // Moves the location without tracking parity.
    location = Compose(m_Transfer, location);
}

void CHmsPortal::GetPlaneInZone(GmPlane& out) const
{
    // m_Plane is in the carrier's local space, as the vertex positions are; the carrier location
    // brings it into the zone.
    out.SetTransformed(m_Plane, GetCarrierLocation());
}

void CHmsPortal::GetPlaneIn(GmPlane& out, const GmIso4& m) const
{
    // m is applied after the carrier location, for example a view isometry to get the plane in
    // view space.
    out.SetTransformed(m_Plane, Compose(m, GetCarrierLocation()));
}

bool CHmsPortal::IsVisibleFrom(const GmFrustum& frustum, const GmIso4& view, bool& inOpening)
{
    inOpening = false;
    // Rebuilds after the tree or the visual went away, but only while an item is attached.
    if (!m_Visual && m_Item)
        BuildPolygonVisual();
    if (!m_HasFrame || !m_Visual)
        return false;
    const GmIso4 m = Compose(view, GetCarrierLocation());
    GmPlane plane;
    plane.SetTransformed(m_Plane, m);
    // D is the plane's value at the view origin: below -1e-5 the eye is behind the opening, and
    // the portal is not visible.
    const f32 d = plane.m_D;
    if (d < -Epsilon)
        return false;
    // When the eye is within the near distance of the plane and the normal's view z is negative,
    // the eye's position in the opening frame is tested against the rectangle instead of the box.
    if (d < frustum.m_Near + Epsilon && plane.m_Normal.z < 0.f)
    {
        const GmVec3 eye = Apply(Inverse(Compose(m, m_LocalFrame)), {0.f, 0.f, 0.f});
        if (std::fabs(eye.x) < m_HalfWidth && std::fabs(eye.y) < m_HalfHeight)
        {
            // inOpening holds only when the normal lies mostly along view z, with more than 0.8 of
            // its length.
            inOpening = std::fabs(plane.m_Normal.z) > 0.8f;
            return true;
        }
    }
    // Otherwise the portal is visible when the visual's bounding box, moved into view space, meets
    // the frustum.
    GmBox box;
    box.SetTransformed(m_Visual->GetBBox(), m);
    return frustum.IntersectsBox(box, false);
}

bool CHmsPortal::ProjectToScreen(const GmIso4& view, GmFrustum& frustum) const
{
    // The rectangle corners go from the opening frame through the carrier and then the view.
    const GmIso4 m = Compose(Compose(view, GetCarrierLocation()), m_LocalFrame);
    f32 nearDepth = 0.f;
    f32 farDepth = 0.f;
    frustum.GetDepths(nearDepth, farDepth);
    // nearest starts at the far depth, so corners beyond it leave the far depth as the new near.
    f32 nearest = farDepth;
    f32 minX = std::numeric_limits<f32>::max();
    f32 minY = std::numeric_limits<f32>::max();
    f32 maxX = -std::numeric_limits<f32>::max();
    f32 maxY = -std::numeric_limits<f32>::max();
    u32 clipped = 0;
    const f32 w = m_HalfWidth;
    const f32 h = m_HalfHeight;
    for (const GmVec3& corner :
         {GmVec3{w, h, 0.f}, GmVec3{-w, h, 0.f}, GmVec3{w, -h, 0.f}, GmVec3{-w, -h, 0.f}})
    {
        const GmVec3 p = Apply(m, corner);
        f32 depth = p.z;
        // A corner before the near depth is projected as if it lay at the near depth, and it pulls
        // the new near to that depth.
        if (depth >= nearDepth)
            nearest = std::min(nearest, depth);
        else
        {
            depth = nearDepth;
            nearest = nearDepth;
            ++clipped;
        }
        // Slopes: x and y are divided by depth, matching the frustum's slope bounds.
        const f32 sx = p.x / depth;
        const f32 sy = p.y / depth;
        minX = std::min(minX, sx);
        maxX = std::max(maxX, sx);
        minY = std::min(minY, sy);
        maxY = std::max(maxY, sy);
    }
    // With every corner clipped the frustum is left as it was; the same happens below when the
    // normal has no x or y part.
    if (clipped == 4)
        return true;
    if (clipped > 0)
    {
        const GmVec3 normal = m.m_Rot.GetColumn(2);
        const bool openX = std::fabs(normal.x) > Epsilon;
        const bool openY = std::fabs(normal.y) > Epsilon;
        if (!openX && !openY)
            return true;
        // The bound on the side the normal points away from opens fully.
        if (openX && normal.x < 0.f)
            maxX = 1.f;
        else if (openX)
            minX = -1.f;
        if (openY && normal.y < 0.f)
            maxY = 1.f;
        else if (openY)
            minY = -1.f;
    }
    // Clamping to the current slopes keeps the result from widening the frustum; std::clamp needs
    // each min slope to be no greater than its max. Example: corners at depths 2, 2, 3 and 3 with
    // a near of 0.5 give a new near of 2.
    minX = std::clamp(minX, frustum.m_MinSlopeX, frustum.m_MaxSlopeX);
    maxX = std::clamp(maxX, frustum.m_MinSlopeX, frustum.m_MaxSlopeX);
    minY = std::clamp(minY, frustum.m_MinSlopeY, frustum.m_MaxSlopeY);
    maxY = std::clamp(maxY, frustum.m_MinSlopeY, frustum.m_MaxSlopeY);
    frustum.SetPerspective(minX, minY, maxX, maxY, nearest, farDepth);
    return true;
}

bool CHmsPortal::IsCrossedBy(const GmVec3& position) const
{
    // Without a frame the half sizes are zero anyway, so no position could pass.
    if (!m_HasFrame)
        return false;
    // Crossed means a local z in (-5, -1e-5) and strictly within the half sizes. Example: with
    // half sizes 2 and 1, local (1, 0.5, -3) is crossed; (1, 0.5, -6) and (2, 0, -3) are not.
    const GmVec3 local = Apply(Inverse(GetOpeningInZone()), position);
    return std::fabs(local.z) < CrossingDepth && local.z < -Epsilon && std::fabs(local.x) < m_HalfWidth &&
           std::fabs(local.y) < m_HalfHeight;
}

void CHmsPortal::WeldToPortal(CHmsPortal* other)
{
    // A null other, or either polygon without vertices, changes nothing.
    if (!other)
        return;
    const std::vector<CPlugVertex*> mine = VerticesOf(m_Visual);
    const std::vector<CPlugVertex*> theirs = VerticesOf(other->m_Visual);
    if (mine.empty() || theirs.empty())
        return;
    for (CPlugVertex* v : mine)
    {
        // Nearest by squared distance; the first one found wins ties.
        CPlugVertex* nearest = theirs.front();
        f32 best = (nearest->m_Position - v->m_Position).GetSquaredLength();
        for (CPlugVertex* candidate : theirs)
        {
            const f32 d = (candidate->m_Position - v->m_Position).GetSquaredLength();
            if (d < best)
            {
                best = d;
                nearest = candidate;
            }
        }
        // The other's vertex takes the average of position, normal and the four colour channels,
        // then this vertex becomes a full copy of it. An other vertex nearest to several of these
        // is averaged again each time, and vertices welded earlier keep the value it had then.
        // Neither portal's frame is recomputed here.
        nearest->m_Position = (nearest->m_Position + v->m_Position) * 0.5f;
        nearest->m_Normal = (nearest->m_Normal + v->m_Normal) * 0.5f;
        for (u32 k = 0; k < 4; ++k)
            nearest->m_Color[k] = (nearest->m_Color[k] + v->m_Color[k]) * 0.5f;
        *v = *nearest;
    }
}
