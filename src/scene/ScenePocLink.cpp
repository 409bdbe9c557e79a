/*
 * Specializes the object link for point objects. ComputeMobilLocation finds the mobil as seen from
 * the point object's zone, using the mobil's corpora and the portals last crossed. Along the way
 * it may move the point object or add a corpus to the mobil. In chase mode, PlaceFromMobil keeps
 * the object inside a cone behind and above the mobil and clamps it to a distance band on a plane
 * above it, then aims it. The link also sends its field of view to a linked camera, and for light
 * trees it folds relative locations into the tree node.
 */
#include "scene/ScenePocLink.h"

#include "geometry/GmMat3.h"
#include "hms/HmsCamera.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsDynaBody.h"
#include "hms/HmsItem.h"
#include "hms/HmsPoc.h"
#include "hms/HmsPortal.h"
#include "hms/HmsZone.h"
#include "light/GxLightAccess.h"
#include "plug/tree/PlugTree.h"
#include "plug/tree/PlugTreeLight.h"
#include "scene/SceneCamera.h"
#include "scene/SceneLight.h"
#include "scene/SceneMobil.h"

#include <cmath>
#include <numbers>

MW_REGISTER_CLASS(CScenePocLink, CSceneObjectLink)

struct CScenePocLink::SMwMembers
{
    using C = CScenePocLink;
    static constexpr u32 ReadWrite = MwAccess_Read | MwAccess_Write;
    static inline CMwMemberInfo PlaneDist = MwMemberValue(EMwType_Real, Member_PlaneDist, "PlaneDist",
                                                          MW_FIELD(C, m_PlaneDist), "PlaneDist", ReadWrite);
    static inline CMwMemberInfo MinDist =
        MwMemberValue(EMwType_Real, Member_MinDist, "MinDist", MW_FIELD(C, m_MinDist), "MinDist", ReadWrite);
    static inline CMwMemberInfo MaxDist =
        MwMemberValue(EMwType_Real, Member_MaxDist, "MaxDist", MW_FIELD(C, m_MaxDist), "MaxDist", ReadWrite);
    // Tools keep LookAtFactor and ConeAperture between 0 and 1.
    static inline CMwMemberInfoRealRange LookAtFactor =
        MwMemberRealRange(Member_LookAtFactor, "LookAtFactor", MW_FIELD(C, m_LookAtFactor), "LookAtFactor",
                          ReadWrite, MwToolFlags_Default, 0.f, 1.f);
    static inline CMwMemberInfoRealRange ConeAperture =
        MwMemberRealRange(Member_ConeAperture, "ConeAperture", MW_FIELD(C, m_ConeAperture), "ConeAperture",
                          ReadWrite, MwToolFlags_Default, 0.f, 1.f);
    // CollisionMobil and CameraFov also have virtual sets, so reflected writes to them go through
    // VirtualSet.
    static inline CMwMemberInfoClass CollisionMobil = MwMemberClass(
        Member_CollisionMobil, "CollisionMobil", MW_FIELD(C, m_CollisionMobil), "Collision Mobil",
        ReadWrite | MwAccess_VirtualSet, MwToolFlags_Default, &CSceneMobil::s_MwClassInfo);
    static inline CMwMemberInfo CameraFov =
        MwMemberValue(EMwType_Real, Member_CameraFov, "CameraFov", MW_FIELD(C, m_CameraFov), "CameraFov",
                      ReadWrite | MwAccess_VirtualSet);
    static inline CMwMemberInfo FixedMobilY =
        MwMemberValue(EMwType_Bool, Member_FixedMobilY, "FixedMobilY", MW_FIELD(C, m_IsFixedMobilY),
                      "FixedMobilY", ReadWrite);
    static inline CMwMemberInfo FixedMobilYVal =
        MwMemberValue(EMwType_Real, Member_FixedMobilYVal, "FixedMobilYVal", MW_FIELD(C, m_FixedMobilYVal),
                      "FixedMobilYVal", ReadWrite);
    static inline CMwMemberInfo* Table[] = {&PlaneDist,    &MinDist,      &MaxDist,
                                            &LookAtFactor, &ConeAperture, &CollisionMobil,
                                            &CameraFov,    &FixedMobilY,  &FixedMobilYVal};
};
MW_REGISTER_MEMBERS(CScenePocLink, CScenePocLink::SMwMembers::Table)

namespace
{
// Up is world y. Vectors whose squared length is below kLinkTinySquared are treated as having no
// direction.
constexpr GmVec3 kUp{0.f, 1.f, 0.f};
constexpr f32 kLinkTinySquared = 1e-10f;

GmVec3 NormalizedIfLong(const GmVec3& v)
{
    // A short vector is returned unchanged, which avoids dividing by a near-zero length.
    return v.GetSquaredLength() > kLinkTinySquared ? v.GetNormalized() : v;
}

CHmsPoc* PocOf(CSceneObject* object)
{
    // Any object that is not a poc gives no point object.
    return object && object->IsKindOf(CScenePoc::ClassId) ? static_cast<CScenePoc*>(object)->GetHmsPoc()
                                                          : nullptr;
}

GmIso4 Identity()
{
    GmIso4 location;
    location.SetIdentity();
    return location;
}
} // namespace

CScenePocLink::CScenePocLink() = default;

CScenePocLink::~CScenePocLink()
{
    // Releases the counted reference kept on the collision mobil.
    MwStoreRef(m_CollisionMobil, nullptr);
}

CHmsCamera* CScenePocLink::GetLinkedCamera(CSceneObject* object)
{
    // Only a scene camera whose point object is a managed camera qualifies.
    if (!object || !object->IsKindOf(CSceneCamera::ClassId))
        return nullptr;
    CHmsPoc* poc = static_cast<CSceneCamera*>(object)->GetHmsPoc();
    return poc && poc->IsKindOf(CHmsCamera::ClassId) ? static_cast<CHmsCamera*>(poc) : nullptr;
}

void CScenePocLink::SetCameraFov(f32 degrees)
{
    m_CameraFov = degrees;
    // The value is always stored but reaches the camera only while the link is on. SwitchOn sends
    // the stored value, so a value set while off takes effect then.
    if (!IsOn())
        return;
    if (CHmsCamera* camera = GetLinkedCamera(m_Object))
        camera->SetFovY(degrees);
}

void CScenePocLink::SwitchOn()
{
    CSceneObjectLink::SwitchOn();
    if (CHmsCamera* camera = GetLinkedCamera(m_Object))
        camera->SetFovY(m_CameraFov);
}

void CScenePocLink::SetCollisionMobil(CSceneMobil* mobil)
{
    MwStoreRef(m_CollisionMobil, mobil);
}

u32 CScenePocLink::VirtualSet(CMwMemberPath* path, const void* value)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_CollisionMobil:
    {
        u32 result = MwParam_Ok;
        // A deeper path goes to the current collision mobil (none: nothing).
        if (MwForwardPastNod(path, m_CollisionMobil, result,
                             [&](CMwNod& mobil) { return mobil.ParamSet(path, value); }))
            return result;
        // A deeper path has been handled, so the value is the new mobil itself. Null clears it,
        // and a node of another class is refused with NotFound.
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        if (nod && !nod->IsKindOf(CSceneMobil::ClassId))
            return MwParam_NotFound;
        SetCollisionMobil(static_cast<CSceneMobil*>(nod));
        return MwParam_Ok;
    }
    case Member_CameraFov:
    {
        f32 degrees = 0.f;
        // A value that cannot be taken as a real is refused without changing the stored field of
        // view.
        if (!MwTakeValue(path, value, degrees))
            return MwParam_NullOrRange;
        SetCameraFov(degrees);
        return MwParam_Ok;
    }
    default:
        return CSceneObjectLink::VirtualSet(path, value);
    }
}

u32 CScenePocLink::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // This class's own chunk is archived as the base link's chunk, so both use the same stored
    // layout.
    if (chunkId == ClassId)
        return CSceneObjectLink::ArchiveChunk(ar, CSceneObjectLink::ClassId);
    return CSceneObjectLink::ArchiveChunk(ar, chunkId);
}

void CScenePocLink::SetTree(CPlugTree* tree)
{
    CSceneObjectLink::SetTree(tree);
    // Decides whether SetRelativeLocation folds into the tree node.
    m_IsLightTree = tree && tree->IsKindOf(CPlugTreeLight::ClassId) ? 1u : 0u;
}

void CScenePocLink::OnTreeFoundAgain(CPlugTree* tree)
{
    // A light tree found again for a scene light hands that tree's light to the light object. Any
    // other pairing is ignored.
    if (!tree->IsKindOf(CPlugTreeLight::ClassId) || !m_Object || !m_Object->IsKindOf(CSceneLight::ClassId))
        return;
    static_cast<CSceneLight*>(m_Object)->SetGxLight(static_cast<CPlugTreeLight*>(tree)->GetLight());
}

void CScenePocLink::SetRelativeLocation(const GmIso4& location)
{
    // For a light tree, the location is folded into the tree node's own location and the link's
    // relative location becomes the identity. Otherwise the location is stored. Both paths mark
    // the link dirty.
    CPlugTree* node = m_IsLightTree ? GetTree() : nullptr;
    if (node)
    {
        m_RelativeLocation.SetIdentity();
        // A node not yet using its location starts from the identity, so the first fold gives the
        // location itself.
        if (!node->UsesLocation())
        {
            node->SetUseLocation(true);
            node->SetLocation(Identity());
        }
        GmIso4 nodeLocation = node->GetLocation();
        nodeLocation.PreMultiply(location);
        // Re-orthonormalized so that repeated premultiplication does not let the rotation drift.
        nodeLocation.m_Rot.Orthonormalize();
        node->SetLocation(nodeLocation);
    }
    else
        m_RelativeLocation = location;
    SetDirty();
}

void CScenePocLink::ClearLightTreeFlagFor(CMwNod* nod)
{
    // Once the stored tree is destroyed or released, the flag stops SetRelativeLocation from using
    // it.
    if (nod && nod == GetStoredTree())
        m_IsLightTree = 0;
}

void CScenePocLink::OnDependencyDestroyed(CMwNod* nod)
{
    ClearLightTreeFlagFor(nod);
    CSceneObjectLink::OnDependencyDestroyed(nod);
}

void CScenePocLink::OnDependencyReleased(CMwNod* nod)
{
    ClearLightTreeFlagFor(nod);
    CSceneObjectLink::OnDependencyReleased(nod);
}

void CScenePocLink::ComputeMobilLocation(GmIso4& location, GmVec3& velocity)
{
    CHmsPoc* poc = PocOf(m_Object);
    // Without a point object or a mobil, the base computes the location.
    if (!poc || !m_Mobil)
    {
        CSceneObjectLink::ComputeMobilLocation(location, velocity);
        return;
    }
    // These defaults are what the caller gets when no usable corpus is found below.
    location.SetIdentity();
    velocity = GmVec3{0.f, 0.f, 0.f};
    CHmsItem* item = m_Mobil->GetItem();
    CHmsZone* pocZone = poc->GetZone();
    CHmsCorpus* near = pocZone ? item->FindCorpus(pocZone) : nullptr;
    CHmsPortal* lastPortal = poc->GetLastPortal();

    // A point object that never crossed a portal joins the mobil's zone.
    if (!lastPortal && !near)
    {
        // A mobil with no corpus leaves the identity and zero velocity.
        near = item->GetCorpus(0);
        if (!near)
            return;
        pocZone = near->GetZone();
        poc->SetZoneAndLocation(pocZone, Identity());
    }

    // The zone the mobil's location is taken in, and the portal that
    // carries a location of that zone into the point object's zone.
    CHmsZone* usedZone = pocZone;
    const CHmsPortal* through = nullptr;
    // A mobil corpus in the point object's zone is read directly, and the crossed flag is cleared.
    // A crossed point object reads the mobil beyond its last portal. Otherwise a corpus whose last
    // portal links into the point object's zone is searched for. lastPortal is non-null in both of
    // the last two branches, because a null lastPortal without near takes the join step above.
    if (near)
        poc->SetCrossed(false);
    else if (poc->IsCrossed())
    {
        usedZone = lastPortal->GetZone();
        through = lastPortal;
    }
    else
    {
        for (u32 i = 0; i < item->GetCorpusCount() && !through; ++i)
        {
            CHmsCorpus* corpus = item->GetCorpus(i);
            const CHmsPortal* straddled = corpus->GetLastPortal();
            const CHmsPortal* linked = straddled ? straddled->GetLinkedPortal() : nullptr;
            if (linked && linked->GetZone() == pocZone)
            {
                usedZone = corpus->GetZone();
                through = straddled;
            }
        }
        // When no corpus straddles into the point object's zone, the mobil's item is added to that
        // zone. It is placed at its far-zone location carried through the portal, or at the
        // identity if it has none there.
        if (!through)
        {
            // The mobil gains a corpus on the point object's side as well.
            usedZone = lastPortal->GetZone();
            through = lastPortal;
            GmIso4 placed = Identity();
            if (const GmIso4* there = usedZone ? item->GetLocationInZone(usedZone) : nullptr)
            {
                placed = *there;
                lastPortal->TransferLocationInPlace(placed);
            }
            if (pocZone)
                pocZone->AddItem(item, placed);
        }
    }

    CHmsCorpus* corpus = usedZone ? item->FindCorpus(usedZone) : nullptr;
    // The mobil has nothing left in the far zone, so it is read in the point object's own zone
    // without a portal.
    if (!corpus)
    {
        // Nothing of the mobil on the far side any more: its corpus here.
        corpus = pocZone ? item->FindCorpus(pocZone) : nullptr;
        through = nullptr;
        if (!corpus)
            return;
    }

    const GmIso4& corpusLocation = corpus->GetLocation();
    location.m_Trans = corpusLocation.m_Trans;
    // With an up-vector reference, the rotation is built from that up and the corpus's third
    // column. Otherwise the full corpus rotation is used unless only the position is wanted, which
    // keeps the identity rotation.
    if (m_UpVectorRef)
        location.m_Rot.SetFromUpDir(*m_UpVectorRef, corpusLocation.m_Rot.GetColumn(2));
    else if (!m_UseOnlyMobilPosition)
        location.m_Rot = corpusLocation.m_Rot;
    // The fixed height replaces y in the zone the location is read in, before the tree location
    // and the portal transfer.
    if (m_IsFixedMobilY)
        location.m_Trans.y = m_FixedMobilYVal;
    ApplyTreeLocation(location);
    // Velocity comes from the corpus's dynamic body, if it has one.
    if (CHmsDynaBody* body = corpus->GetBody())
        velocity = body->GetLinearVelocity();
    // Carries the location through the portal into the point object's zone.
    if (through)
        through->TransferLocationInPlace(location);
}

GmVec3 CScenePocLink::ApplyChaseCone(const GmIso4& mobil, const GmVec3& position) const
{
    // An aperture at NoConeAperture or above turns the cone off.
    if (m_ConeAperture >= NoConeAperture)
        return position;
    const GmVec3& target = mobil.m_Trans;
    // Example: an aperture of 0.5 gives π/4, so k ≈ -0.707 and k2 = 0.5. The cone then keeps
    // positions within 45° of the ideal offset direction.
    const f32 aperture = m_ConeAperture * std::numbers::pi_v<f32> / 2.f;
    const f32 k = -std::cos(aperture);
    const f32 k2 = k * k;
    const GmVec3 forward = mobil.m_Rot.GetColumn(2);
    const GmVec3 forwardFlat = forward - kUp * forward.Dot(kUp);
    // Above the mobil by PlaneDist, and back along its forward flattened to the horizontal by the
    // middle of the band. Example: PlaneDist 3, MinDist 4, MaxDist 8 and forward (0,0,1) give
    // (0,3,-6).
    const GmVec3 ideal = kUp * m_PlaneDist - forwardFlat * (0.5f * (m_MinDist + m_MaxDist));
    const GmVec3 n = NormalizedIfLong(ideal);
    const GmVec3 d = NormalizedIfLong(target - position);
    const f32 c = n.Dot(d);
    // c is the cosine between the ideal direction and the direction from the position to the
    // mobil. Sitting exactly on the ideal offset gives c = -1.
    if (c > -0.001f)
        return target + ideal; // level with or ahead of the mobil
    // c ≤ k means the angle from the ideal direction is at most the aperture.
    if (c <= k)
        return position; // inside the cone
    // g is the part of d perpendicular to n, and the position is moved along it. The smaller root
    // of the quadratic gives the step. With no real root, the position falls back to the ideal
    // offset.
    const GmVec3 g = NormalizedIfLong(n.Cross(d).Cross(n));
    const f32 b = -2.f * k2 * g.Dot(d);
    const f32 disc = b * b - 4.f * k2 * (k2 - c * c);
    if (disc < 0.f)
        return target + ideal;
    const f32 t = (-b - std::sqrt(disc)) / (2.f * k2);
    return position + g * t;
}

GmIso4 CScenePocLink::ComputeChaseLocation(const GmIso4& mobil, const GmVec3& position) const
{
    const GmVec3& target = mobil.m_Trans;
    GmVec3 p = ApplyChaseCone(mobil, position);
    // Onto the horizontal plane above the mobil.
    const GmVec3 q = target + kUp * m_PlaneDist;
    p = p + kUp * (q - p).Dot(kUp);
    // Within the distance band about the point above the mobil.
    GmVec3 r = p - q;
    // A position right on q has no direction to scale, so it is nudged one unit along z first.
    if (r.GetSquaredLength() <= kLinkTinySquared)
    {
        p.z += 1.f;
        r = p - q;
    }
    const f32 squared = r.GetSquaredLength();
    // Example: with MinDist 4 and MaxDist 8, a horizontal distance of 2 is pushed out to 4, 10 is
    // pulled in to 8, and 6 is kept.
    if (squared < m_MinDist * m_MinDist)
        p = q + r * (m_MinDist / std::sqrt(squared));
    else if (squared > m_MaxDist * m_MaxDist)
        p = q + r * (m_MaxDist / std::sqrt(squared));
    // Example: LookAtFactor 0.5 and PlaneDist 3 aim 1.5 above the mobil.
    const GmVec3 lookAt = target + kUp * (m_LookAtFactor * m_PlaneDist);
    GmIso4 location;
    location.SetLookAt(p, lookAt, kUp);
    return location;
}

void CScenePocLink::PlaceFromMobil(GmIso4& location)
{
    if (!m_UseChaseMode)
    {
        CSceneObjectLink::PlaceFromMobil(location);
        return;
    }
    // On entry, location is the mobil's location, and chase mode overwrites it. The chase starts
    // from the object's current position, or from the mobil's own position if the object has none.
    const GmIso4* current = m_Object->GetLocation(nullptr);
    location = ComputeChaseLocation(location, current ? current->m_Trans : location.m_Trans);
}
