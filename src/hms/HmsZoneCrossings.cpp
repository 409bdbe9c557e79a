// CHmsZone's item portal crossings: an item at a passable portal exists on
// both sides, one corpus per zone, kept in step through the portal's
// transfer; it gets its second corpus when it reaches the portal and loses
// it once it has left the portal on one side.
#include "foundation/cmd/MwCmdBufferCore.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsDynaBody.h"
#include "hms/HmsItem.h"
#include "hms/HmsPortal.h"
#include "hms/HmsZone.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr f32 AxisEpsilon = 1e-5f;
constexpr f32 FrontEpsilon = 1e-5f;
constexpr f32 NormalEpsilon = 1e-10f;
// Farther than this from the portal plane the item is not at the portal.
constexpr f32 CrossingDistance = 5.f;

// The bounding box of the item's solid tree; null for an item without one.
const GmBox* ItemTreeBox(const CHmsCorpus* corpus)
{
    const CHmsItem* item = corpus->GetItem();
    const CPlugSolid* solid = item ? item->GetSolid() : nullptr;
    const CPlugTree* tree = solid ? solid->GetTree() : nullptr;
    return tree ? &tree->GetBBox() : nullptr;
}

// The distance from the item's reference point (its tree box centre placed
// by the corpus) to the portal plane; false for an item without a tree.
bool ReferenceDistance(const CHmsCorpus* corpus, const CHmsPortal* portal, f32& out)
{
    const GmBox* box = ItemTreeBox(corpus);
    if (!box)
        return false;
    GmPlane plane;
    portal->GetPlaneInZone(plane);
    GmVec3 n = plane.m_Normal;
    const f32 d = plane.m_D;
    GmVec3 p0{0.f, 0.f, 0.f};
    if (std::fabs(n.x) > AxisEpsilon)
        p0 = {-(n.y + n.z + d) / n.x, 1.f, 1.f};
    else if (std::fabs(n.y) > AxisEpsilon)
        p0 = {1.f, -(n.x + n.z + d) / n.y, 1.f};
    else if (std::fabs(n.z) > AxisEpsilon)
        p0 = {1.f, 1.f, -(n.x + n.y + d) / n.z};
    const f32 squared = n.x * n.x + n.y * n.y + n.z * n.z;
    if (squared > NormalEpsilon)
        n = n * (1.f / std::sqrt(squared));
    GmVec3 reference;
    reference.SetTransformed(box->m_Center, corpus->GetLocation());
    const GmVec3 r = reference - p0;
    out = std::fabs(n.x * r.x + n.y * r.y + n.z * r.z);
    return true;
}

// Active flags of the item's pair: the main corpus, and the other one too
// when the portal clips in 3D.
void SetPairActive(CHmsItem* item, CHmsCorpus* main, CHmsCorpus* other, const CHmsPortal* portal)
{
    item->SetMainCorpus(main);
    main->SetActive(true);
    other->SetActive(portal->m_NeedClipping3D != 0);
}

// Velocities of the winner carried into the loser's zone axes.
void CopyVelocities(const CHmsCorpus* from, CHmsCorpus* to, const GmIso4& transfer)
{
    CHmsDynaBody* source = from->GetBody();
    CHmsDynaBody* target = to->GetBody();
    if (!source || !target)
        return;
    GmVec3 linear;
    GmVec3 angular;
    linear.SetInverseRotated(source->GetLinearVelocity(), transfer); // R v
    angular.SetInverseRotated(source->GetAngularVelocity(), transfer);
    target->SetLinearVelocity(linear);
    target->SetAngularVelocity(angular);
}

// The loser takes the winner's placement carried through the portal.
void FollowThrough(const CHmsCorpus* winner, CHmsCorpus* loser, const CHmsPortal* portal)
{
    GmIso4 location;
    u32 parity = 0;
    portal->TransferLocation(location, parity, winner->GetLocation(), 0);
    loser->SetLocation(location);
    CopyVelocities(winner, loser, portal->GetTransfer());
}
} // namespace

bool CHmsZone::TestPortalCrossing(const CHmsCorpus* corpus, const CHmsPortal* portal, bool& inFront,
                                  GmVec3& position) const
{
    inFront = false;
    position = {0.f, 0.f, 0.f};
    f32 dist = 0.f;
    if (!ReferenceDistance(corpus, portal, dist))
        return false;
    const GmIso4 frame = portal->GetOpeningInZone();
    position.SetRotated(corpus->GetLocation().m_Trans - frame.m_Trans, frame); // Rt v
    inFront = position.z > FrontEpsilon;
    return dist < CrossingDistance && std::fabs(position.x) < portal->GetHalfWidth() &&
           std::fabs(position.y) < portal->GetHalfHeight();
}

f32 CHmsZone::GetCrossingFraction(const CHmsCorpus* corpus, const CHmsPortal* portal) const
{
    f32 dist = 0.f;
    if (!ReferenceDistance(corpus, portal, dist))
        return 1.f;
    const GmVec3& h = ItemTreeBox(corpus)->m_HalfSize;
    const f32 length = std::sqrt(h.x * h.x + h.y * h.y + h.z * h.z);
    // A point box: on the plane or off it.
    if (!(length > 0.f))
        return dist > 0.f ? 1.f : 0.f;
    return std::min(dist / length, 1.f);
}

void CHmsZone::UpdatePortalCrossings()
{
    const u32 movableStart = m_Corpuss.GetBucketStart(EHmsCorpusCategory_Movable);
    const u32 movableEnd = m_Corpuss.GetBucketStart(EHmsCorpusCategory_MovableEmitter) +
                           m_Corpuss.GetBucketSize(EHmsCorpusCategory_MovableEmitter);
    const u32 carriers = m_Corpuss.GetBucketSize(EHmsCorpusCategory_PortalCarrier);
    for (u32 c = 0; c < carriers; ++c)
    {
        const CHmsItem* carrier = m_Corpuss.GetElement(EHmsCorpusCategory_PortalCarrier, c)->GetItem();
        if (!carrier)
            continue;
        for (u32 p = 0; p < carrier->GetPortalCount(); ++p)
        {
            const CHmsPortal* portal = carrier->GetPortal(p);
            if (!portal || !portal->m_CanPassThrough)
                continue;
            // The farZone zone is that of the linked portal; a portal without
            // one, or one leading back here (a mirror), lets nothing pass.
            const CHmsPortal* linked = portal->GetLinkedPortal();
            CHmsZone* farZone = linked ? linked->GetZone() : nullptr;
            if (!farZone || farZone == this)
                continue;
            for (u32 m = movableStart; m < movableEnd; ++m)
            {
                CHmsCorpus* corpus = m_Corpuss.GetData()[m];
                CHmsItem* item = corpus->GetItem();
                if (!item || item->GetIsVisionStatic() || item->GetChangeTick() < m_CrossingTick ||
                    item->IsCrossed())
                    continue;
                bool inFront = false;
                GmVec3 position;
                if (TestPortalCrossing(corpus, portal, inFront, position))
                    CrossPortal(corpus, portal, farZone, position);
                else if (inFront)
                    LeavePortal(corpus, farZone);
            }
        }
    }
    StoreSchedulerTick(&m_CrossingTick);
}

void CHmsZone::CrossPortal(CHmsCorpus* corpus, const CHmsPortal* portal, CHmsZone* farZone,
                           const GmVec3& position)
{
    CHmsItem* item = corpus->GetItem();
    CHmsCorpus* other = nullptr;
    for (u32 i = 0; i < item->GetCorpusCount() && !other; ++i)
    {
        CHmsCorpus* candidate = item->GetCorpus(i);
        if (candidate != corpus && candidate->GetZone() == farZone)
            other = candidate;
    }
    if (!other)
    {
        // Entering: a second corpus in the farZone zone at the transferred
        // placement; the main corpus stays.
        GmIso4 location;
        u32 parity = 0;
        portal->TransferLocation(location, parity, corpus->GetLocation(), 0);
        farZone->AddItem(item, location);
        CHmsCorpus* added = nullptr;
        for (u32 i = 0; i < item->GetCorpusCount(); ++i)
            if (item->GetCorpus(i) != corpus && item->GetCorpusZone(i) == farZone)
                added = item->GetCorpus(i);
        corpus->SetLastPortal(const_cast<CHmsPortal*>(portal));
        corpus->SetChangeLevel(0);
        corpus->SetActive(true);
        if (added)
        {
            added->SetLastPortal(portal->GetLinkedPortal());
            CopyVelocities(corpus, added, portal->GetTransfer());
            added->SetActive(portal->m_NeedClipping3D != 0);
        }
    }
    else if (other->GetChangeLevel() == corpus->GetChangeLevel())
    {
        // Both sides moved alike: they meet at a blend weighted by how farZone
        // the item is from the plane.
        const f32 fraction = GetCrossingFraction(corpus, portal);
        GmIso4 transfer;
        u32 parity = 0;
        portal->TransferLocation(transfer, parity, GmIso4Identity, 0);
        corpus->BlendAcrossPortal(fraction, other, transfer);
        if (position.z < 0.f)
            SetPairActive(item, other, corpus, portal);
        else
            SetPairActive(item, corpus, other, portal);
    }
    else if (corpus->GetChangeLevel() > other->GetChangeLevel())
    {
        FollowThrough(corpus, other, portal);
        SetPairActive(item, corpus, other, portal);
    }
    else
    {
        FollowThrough(other, corpus, portal->GetLinkedPortal());
        SetPairActive(item, other, corpus, portal);
    }
    if (other)
    {
        corpus->SetChangeLevel(0);
        other->SetChangeLevel(0);
    }
    item->SetCrossed(true);
}

void CHmsZone::LeavePortal(CHmsCorpus* corpus, CHmsZone* farZone)
{
    CHmsItem* item = corpus->GetItem();
    for (u32 i = 0; i < item->GetCorpusCount(); ++i)
    {
        CHmsCorpus* other = item->GetCorpus(i);
        if (other != corpus && other->GetZone() == farZone)
        {
            farZone->RemoveCorpus(other);
            break;
        }
    }
    for (u32 i = 0; i < item->GetCorpusCount(); ++i)
        item->GetCorpus(i)->SetActive(item->GetCorpus(i) == corpus);
}
