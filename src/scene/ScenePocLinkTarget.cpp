/*
 * Aims a linked object at a target mobil and can also shorten its placement against collision and
 * ease it there at a capped speed. Each Update runs the base link update with the dirty flag kept,
 * then rebuilds m_LookAtLocation from the target and then runs Interpolate before Aim. A placement
 * coming into ApplyLocation may be pulled in toward the look-at point when segment casts hit the
 * dynamic zone's collision. PlaceDesired records the resulting desired location, which Interpolate
 * chases when interpolating. The current and previous targets are held as dependencies, and the
 * release and destroy handlers null them.
 */
#include "scene/ScenePocLinkTarget.h"

#include "foundation/cmd/MwCmdBufferCore.h"
#include "geometry/GmBox.h"
#include "geometry/GmMat3.h"
#include "hms/HmsCollisionZone.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "hms/HmsPoc.h"
#include "hms/HmsPortal.h"
#include "hms/HmsZone.h"
#include "hms/HmsZoneDynamic.h"
#include "light/GxLightAccess.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "scene/SceneMobil.h"
#include "scene/ScenePoc.h"
#include "scene/SceneSector.h"

#include <algorithm>

MW_REGISTER_CLASS(CScenePocLinkTarget, CScenePocLink)

struct CScenePocLinkTarget::SMwMembers
{
    using C = CScenePocLinkTarget;
    static constexpr u32 ReadWrite = MwAccess_Read | MwAccess_Write;
    // The member is virtual-set, so writing it runs SetTarget through VirtualSet and updates the
    // dependency bookkeeping.
    static inline CMwMemberInfoClass Target =
        MwMemberClass(Member_Target, "Target", MW_FIELD(C, m_Target), "Target",
                      ReadWrite | MwAccess_VirtualSet, MwToolFlags_Default, &CSceneMobil::s_MwClassInfo);
    static inline CMwMemberInfoVec3 RelativeTargetPos =
        MwMemberVec3(Member_RelativeTargetPos, "RelativeTargetPos", MW_FIELD(C, m_RelativeTargetPos),
                     "RelativeTargetPos", ReadWrite);
    static inline CMwMemberInfo NeedCollisionDetection =
        MwMemberValue(EMwType_Bool, Member_NeedCollisionDetection, "NeedCollisionDetection",
                      MW_FIELD(C, m_NeedCollisionDetection), "Need Collision Detection", ReadWrite);
    static inline CMwMemberInfo Interpolate =
        MwMemberValue(EMwType_Bool, Member_Interpolate, "Interpolate", MW_FIELD(C, m_Interpolate),
                      "Interpolate", ReadWrite);
    static inline CMwMemberInfo MaxSpeed = MwMemberValue(EMwType_Real, Member_MaxSpeed, "MaxSpeed",
                                                         MW_FIELD(C, m_MaxSpeed), "MaxSpeed", ReadWrite);
    static inline CMwMemberInfo UseTargetBBox =
        MwMemberValue(EMwType_Bool, Member_UseTargetBBox, "UseTargetBBox", MW_FIELD(C, m_UseTargetBBox),
                      "Use Target BBox", ReadWrite);
    static inline CMwMemberInfo CollisionRadiusTest =
        MwMemberValue(EMwType_Real, Member_CollisionRadiusTest, "CollisionRadiusTest",
                      MW_FIELD(C, m_CollisionRadiusTest), "Collision Radius Test", ReadWrite);
    static inline CMwMemberInfo CameraRadius =
        MwMemberValue(EMwType_Real, Member_CameraRadius, "CameraRadius", MW_FIELD(C, m_CameraRadius),
                      "Camera Radius", ReadWrite);
    static inline CMwMemberInfo* Table[] = {
        &Target,   &RelativeTargetPos, &NeedCollisionDetection, &Interpolate,
        &MaxSpeed, &UseTargetBBox,     &CollisionRadiusTest,    &CameraRadius};
};
MW_REGISTER_MEMBERS(CScenePocLinkTarget, CScenePocLinkTarget::SMwMembers::Table)

namespace
{
// These are thresholds for degenerate lengths, with the second one compared against squared
// lengths.
constexpr f32 kTargetTiny = 1e-5f;
constexpr f32 kTargetTinySquared = 1e-10f;
// Interpolation ends once the shown position is this close to the desired one.
constexpr f32 kCaughtUp = 0.5f;

// Gives 0 when there is no command buffer core. Callers scale the value by 0.001, treating it as
// milliseconds, so 12345 becomes a switch time of 12.345.
u32 GameTimeNow()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    return core ? *core->GetClock().GetTime() : 0;
}
} // namespace

CScenePocLinkTarget::CScenePocLinkTarget()
{
    m_InterpolatedLocation.SetIdentity();
    m_PreviousDesiredLocation.SetIdentity();
    m_DesiredLocation.SetIdentity();
    m_LookAtLocation.SetIdentity();
}

CScenePocLinkTarget::~CScenePocLinkTarget()
{
    if (m_Target)
        m_Target->DependantRemoveIfPresent(this);
    if (m_PreviousTarget)
        m_PreviousTarget->DependantRemoveIfPresent(this);
    m_Target = nullptr;
    m_PreviousTarget = nullptr;
}

void CScenePocLinkTarget::SetTarget(CSceneMobil* target, const GmVec3& offset)
{
    // Up to two targets stay dependencies. The new one is added, the oldest previous one is
    // dropped, and the current one becomes the previous one.
    if (target)
        target->DependantAdd(this);
    if (m_PreviousTarget)
        m_PreviousTarget->DependantRemoveIfPresent(this);
    m_PreviousTarget = m_Target;
    m_Target = target;
    SetDirty();
    m_SwitchTime = static_cast<f32>(GameTimeNow()) * 0.001f;
    m_RelativeTargetPos = offset;
}

void CScenePocLinkTarget::OnDependencyReleased(CMwNod* nod)
{
    // A released target is both nulled and taken off the node's dependant list. When one node is
    // both the current and the previous target, only m_Target is cleared on this call.
    if (nod && nod == m_Target)
    {
        m_Target = nullptr;
        nod->DependantRemoveAndCollect(this);
        return;
    }
    if (nod && nod == m_PreviousTarget)
    {
        m_PreviousTarget = nullptr;
        nod->DependantRemoveAndCollect(this);
        return;
    }
    CScenePocLink::OnDependencyReleased(nod);
}

void CScenePocLinkTarget::OnDependencyDestroyed(CMwNod* nod)
{
    // A target deleted outright leaves no pointer behind.
    if (nod && (nod == m_Target || nod == m_PreviousTarget))
    {
        // A destroyed node is only nulled here and is not asked to remove this link, because the
        // node itself is going away.
        if (nod == m_Target)
            m_Target = nullptr;
        if (nod == m_PreviousTarget)
            m_PreviousTarget = nullptr;
        return;
    }
    CScenePocLink::OnDependencyDestroyed(nod);
}

u32 CScenePocLinkTarget::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Target)
        return CScenePocLink::VirtualSet(path, value);
    u32 result = MwParam_Ok;
    // A deeper path goes to the current target (none: nothing).
    if (MwForwardPastNod(path, m_Target, result,
                         [&](CMwNod& target) { return target.ParamSet(path, value); }))
        return result;
    // A null value clears the target. The current relative offset is kept for the new target.
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    if (nod && !nod->IsKindOf(CSceneMobil::ClassId))
        return MwParam_NotFound;
    SetTarget(static_cast<CSceneMobil*>(nod), m_RelativeTargetPos);
    return MwParam_Ok;
}

void CScenePocLinkTarget::SwitchOn()
{
    if (m_Interpolate)
    {
        // With interpolation on, the shown and desired locations start at the object's current
        // location so nothing jumps. The first-frame flag makes Interpolate only record a baseline
        // on its next call.
        if (const GmIso4* current = CurrentLocationOf(m_Object))
        {
            m_InterpolatedLocation = *current;
            m_DesiredLocation = *current;
        }
        m_FirstInterpolationFrame = 1;
        m_Interpolating = 1;
    }
    CScenePocLink::SwitchOn();
}

void CScenePocLinkTarget::Update()
{
    // The base update's effect on m_Dirty is overwritten with the value from before it, so Aim
    // still sees a change made earlier. The flag is then cleared once the frame is done.
    const u32 dirty = m_Dirty;
    CScenePocLink::Update();
    m_Dirty = dirty;
    if (m_Target)
        UpdateLookAt();
    AimAndInterpolate();
    m_Dirty = 0;
}

CHmsPoc* CScenePocLinkTarget::GetPoc() const
{
    return m_Object && m_Object->IsKindOf(CScenePoc::ClassId) ? static_cast<CScenePoc*>(m_Object)->GetHmsPoc()
                                                              : nullptr;
}

CHmsZone* CScenePocLinkTarget::GetPocZone() const
{
    CHmsPoc* poc = GetPoc();
    return poc ? poc->GetZone() : nullptr;
}

void CScenePocLinkTarget::UpdateLookAt()
{
    if (!m_Target)
        return;
    CHmsItem* item = m_Target->GetItem();
    CHmsZone* pocZone = GetPocZone();
    // A target with no first corpus leaves the look-at location as it was.
    CHmsCorpus* first = item->GetCorpus(0);
    if (!first)
        return; // taken out of its scene: the look-at location stays as it was
    if (CHmsCorpus* near = pocZone ? item->FindCorpus(pocZone) : nullptr)
        m_LookAtLocation = near->GetLocation();
    else
    {
        // The target stands in another zone: its location carried through
        // the portal it straddles, else through the one the camera crossed.
        const CHmsPortal* portal = first->GetLastPortal();
        // The poc's portal is used only when the target corpus crossed none. If that portal lies
        // in a different zone from the target's corpus, its linked portal is used so the transfer
        // starts on the target's side.
        if (CHmsPoc* poc = portal ? nullptr : GetPoc())
        {
            portal = poc->GetLastPortal();
            if (portal && portal->GetZone() != first->GetZone())
                portal = portal->GetLinkedPortal();
        }
        m_LookAtLocation = first->GetLocation();
        if (portal)
            portal->TransferLocationInPlace(m_LookAtLocation);
    }

    if (m_UseTargetBBox)
    {
        CPlugSolid* solid = item->GetSolid();
        if (CPlugTree* tree = solid ? solid->GetTree() : nullptr)
        {
            // The tree's box is moved into place by the look-at location, and the box centre then
            // replaces only the translation. The rotation stays the target's own.
            GmBox box = tree->GetBBox();
            box.Transform(m_LookAtLocation);
            m_LookAtLocation.m_Trans = box.m_Center;
        }
    }
    GmVec3 offset = m_RelativeTargetPos;
    // With the flag set, the offset is turned into the target's axes, so it follows the target's
    // heading. Otherwise it stays a world offset.
    if (m_TargetOffsetInTargetAxes)
        offset.Rotate(m_LookAtLocation);
    m_LookAtLocation.m_Trans += offset;
    if (m_IsFixedMobilY)
        m_LookAtLocation.m_Trans.y = m_FixedMobilYVal;
}

void CScenePocLinkTarget::ApplyLocation(const GmIso4& location)
{
    CHmsCollisionZone* collision = nullptr;
    // Collision applies only with a target and an object whose sector's zone is dynamic. In every
    // other case the location is placed unchanged.
    if (m_NeedCollisionDetection && m_Target && m_Object)
    {
        CSceneSector* sector = m_Object->GetSector();
        CHmsZone* zone = sector ? sector->GetZone() : nullptr;
        if (zone && zone->IsKindOf(CHmsZoneDynamic::ClassId))
            collision = zone->GetCollisionZone();
    }
    if (!collision)
    {
        PlaceDesired(location);
        return;
    }
    constexpr u32 buildGroup = CHmsCollisionZone::BuildGroupIndex + 1;
    const GmVec3& lookAt = m_LookAtLocation.m_Trans;
    // Each cast runs from the look-at point toward the placement. A hit's parameter is the
    // fraction of that segment left clear.
    const GmVec3 segment = location.m_Trans - lookAt;
    u32 hits = 0;
    f32 nearest = 1.f;
    const auto cast = [&](const GmVec3& start)
    {
        f32 param = 1.f;
        if (!collision->CastSegment(buildGroup, start, segment, param))
            return;
        ++hits;
        nearest = std::min(nearest, param);
    };
    cast(lookAt);
    // With a test radius, four more casts start from points offset along the placement's side and
    // up axes, so the nearest hit among up to five casts is used.
    if (m_CollisionRadiusTest > kTargetTiny)
    {
        const GmVec3 side = location.m_Rot.GetColumn(0) * m_CollisionRadiusTest;
        const GmVec3 up = location.m_Rot.GetColumn(1) * m_CollisionRadiusTest;
        cast(lookAt + side);
        cast(lookAt - side);
        cast(lookAt + up);
        cast(lookAt - up);
    }
    if (hits)
        ApplyLocationBlended(location, nearest, hits, 0.f);
    else
        PlaceDesired(location);
}

void CScenePocLinkTarget::ApplyLocationBlended(const GmIso4& location, f32 fraction, u32, f32)
{
    const GmVec3& lookAt = m_LookAtLocation.m_Trans;
    const GmVec3 way = location.m_Trans - lookAt;
    const f32 length = way.GetLength();
    // A hit that would leave less than m_MinDist snaps the placement onto the look-at point
    // itself. With a segment of 4 and a MinDist of 0.1 the limit is 0.025: a hit at 0.02 places at
    // the look-at point, while a hit at 0.5 places 2 units away from it.
    if (length > kTargetTiny && fraction < m_MinDist / length)
        fraction = 0.f;
    GmIso4 placed = location;
    placed.m_Trans = lookAt + way * fraction;
    PlaceDesired(placed);
}

void CScenePocLinkTarget::PlaceDesired(const GmIso4& location)
{
    m_DesiredLocation = location;
    // Goes to the object link's ApplyLocation directly, so this class's collision step is not run
    // again.
    CSceneObjectLink::ApplyLocation(location);
}

void CScenePocLinkTarget::Interpolate()
{
    if (!m_Interpolate || !m_Interpolating || !m_Object)
        return;
    const GmIso4 desired = m_DesiredLocation;
    // The first frame records the baseline desired location and time and does not move the object.
    if (m_FirstInterpolationFrame)
    {
        m_PreviousDesiredLocation = desired;
        m_LastInterpolationTime = GameTimeNow();
        m_FirstInterpolationFrame = 0;
        return;
    }
    const u32 now = GameTimeNow();
    if (now > m_LastInterpolationTime)
    {
        const f32 moved = (desired.m_Trans - m_PreviousDesiredLocation.m_Trans).GetLength();
        // The step closes the gap to the last desired position and then adds the distance the
        // desired location moved, taken along its forward axis.
        GmVec3 step = (m_PreviousDesiredLocation.m_Trans - m_InterpolatedLocation.m_Trans) +
                      desired.m_Rot.GetColumn(2) * moved;
        const f32 dt = static_cast<f32>(now - m_LastInterpolationTime) * 0.001f;
        const f32 length = step.GetLength();
        // The step is capped at m_MaxSpeed times dt. With dt 0.02 s and MaxSpeed 10 the cap is
        // 0.2, so a 1-unit step is scaled by 0.2. When the clock has not advanced, no step is
        // taken but the shown location is still applied.
        if (length / dt > m_MaxSpeed)
            step = step * (m_MaxSpeed * dt / length);
        m_InterpolatedLocation.m_Trans = m_InterpolatedLocation.m_Trans + step;
        m_LastInterpolationTime = now;
        m_PreviousDesiredLocation = desired;
    }
    CSceneObjectLink::ApplyLocation(m_InterpolatedLocation);
    // Interpolation stops once the shown position is within kCaughtUp of the desired one, and
    // later frames then skip it.
    if ((desired.m_Trans - m_InterpolatedLocation.m_Trans).GetLength() < kCaughtUp)
        m_Interpolating = 0;
}

void CScenePocLinkTarget::Aim()
{
    if (!m_Target || !m_Object)
        return;
    const GmVec3 up = m_UpVectorRef ? *m_UpVectorRef : m_LookAtLocation.m_Rot.GetColumn(1);
    const u32 tick = m_LastAimTick;
    // The tick is stored before the early return, so the next call compares against this one. Aim
    // rotates only when the link is dirty or when the mobil's or target's item changed since the
    // last aim.
    const bool changed = m_Mobil && m_Mobil->GetItem()->GetChangeTick() >= tick;
    const bool targetChanged = m_Target->GetItem()->GetChangeTick() >= tick;
    StoreSchedulerTick(&m_LastAimTick);
    if (!m_Dirty && !changed && !targetChanged)
        return;
    const GmIso4* current = CurrentLocationOf(m_Object);
    if (!current)
        return;
    GmIso4 location = *current;
    const GmVec3 dir = m_LookAtLocation.m_Trans - location.m_Trans;
    const f32 distance = dir.GetLength();
    if (distance <= kTargetTiny)
        return;
    const GmVec3 forward = dir * (1.f / distance);
    // Without an up vector the side is world Y crossed with forward, (fz, 0, -fx), which keeps the
    // object level.
    const GmVec3 side = m_UseUpVector ? up.Cross(forward) : GmVec3{forward.z, 0.f, -forward.x};
    // When looking along the up axis the side vanishes, so only the direction is set.
    if (side.GetLength() < kTargetTiny)
        location.m_Rot.SetFromDir(forward);
    else
    {
        GmVec3 upright = forward.Cross(side);
        if (upright.GetSquaredLength() > kTargetTinySquared)
            upright = upright.GetNormalized();
        location.m_Rot.SetFromDirUp(forward, upright);
    }
    CSceneObjectLink::ApplyLocation(location);
}

void CScenePocLinkTarget::AimAndInterpolate()
{
    // Interpolate places the position first, and Aim then turns whatever location
    // CurrentLocationOf reports toward the look-at point.
    Interpolate();
    Aim();
}
