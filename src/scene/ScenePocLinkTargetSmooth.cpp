/*
 * Drives the smooth target link each frame. The desired camera position comes from the mobil and
 * its relative location, and a spring chases it in fixed steps. With a collision mobil, the
 * proxy's corpus position is read back and the proxy is then sent ahead to where the spring would
 * go, sliding along a contact's tangent. The spring's value and m_RememberedZone persist between
 * frames; on a zone change the value is either carried through the last portal or snapped to the
 * desired position. The result goes through ApplyLocation, then AimAndInterpolate turns and
 * optionally speed-limits the camera.
 */
#include "scene/ScenePocLinkTargetSmooth.h"

#include "foundation/cmd/MwCmdBufferCore.h"
#include "geometry/GmMat3.h"
#include "hms/HmsContact.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "hms/HmsPoc.h"
#include "hms/HmsPortal.h"
#include "light/GxLightAccess.h"
#include "scene/SceneMobil.h"
#include "scene/SceneSector.h"

#include <cmath>

MW_REGISTER_CLASS(CScenePocLinkTargetSmooth, CScenePocLinkTarget)

struct CScenePocLinkTargetSmooth::SMwMembers
{
    static constexpr u32 Access = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
    static inline CMwMemberInfo Ki = MwMemberValue(EMwType_Real, Member_Ki, "Ki", MW_NO_FIELD, "Ki", Access);
    static inline CMwMemberInfo Ka = MwMemberValue(EMwType_Real, Member_Ka, "Ka", MW_NO_FIELD, "Ka", Access);
    static inline CMwMemberInfo* Table[] = {&Ki, &Ka};
};
MW_REGISTER_MEMBERS(CScenePocLinkTargetSmooth, CScenePocLinkTargetSmooth::SMwMembers::Table)

namespace
{
// Below this length a contact normal or a slide direction counts as zero and is skipped.
constexpr f32 kSmoothTiny = 1e-5f;
// A spring this far behind the desired position ignores contacts.
constexpr f32 kContactRange = 5.f;

// Stiffness k gets damping 2·√k; for k = 40 the damping is about 12.65.
void SetSpringConstants(GmSpringVec3& spring, f32 stiffness)
{
    spring.m_Stiffness = stiffness;
    spring.m_Damping = 2.f * std::sqrt(stiffness);
}

// Zero when no command buffer core exists, and then StepSpring still takes its single step.
f32 FrameSeconds()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    return core ? core->GetTimer().GetFrameSeconds() : 0.f;
}

GmIso4 At(const GmVec3& position)
{
    GmIso4 location;
    location.SetIdentity();
    location.m_Trans = position;
    return location;
}
} // namespace

CScenePocLinkTargetSmooth::CScenePocLinkTargetSmooth()
{
    // The values that stay are stiffness 1500 and damping 77.459663, which is 2·√1500, so the pair
    // keeps the ratio SetSpringConstants gives.
    SetSpringConstants(m_Spring, 40.f);
    m_Spring.Reset();
    m_Spring.m_Stiffness = 1500.f;
    m_Spring.m_Damping = 77.459663f;
}

u32 CScenePocLinkTargetSmooth::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_Ki:
        return MwAnswerValue(path, out, m_Spring.m_Stiffness);
    case Member_Ka:
        return MwAnswerValue(path, out, m_Spring.m_Damping);
    default:
        return CScenePocLinkTarget::VirtualGet(path, out);
    }
}

u32 CScenePocLinkTargetSmooth::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 member = MwCurrentMemberId(path);
    if (member != Member_Ki && member != Member_Ka)
        return CScenePocLinkTarget::VirtualSet(path, value);
    // Both members write straight into the spring; a value MwTakeValue refuses answers
    // MwParam_NullOrRange.
    f32& field = member == Member_Ki ? m_Spring.m_Stiffness : m_Spring.m_Damping;
    return MwTakeValue(path, value, field) ? MwParam_Ok : MwParam_NullOrRange;
}

// Example: dt 0.025 covers 0.01, 0.02, 0.03 and stops once covered plus 0.0001 reaches dt, so
// three steps; dt 0 still takes one.
u32 CScenePocLinkTargetSmooth::StepSpring(GmSpringVec3& spring, f32 dt)
{
    u32 steps = 0;
    f32 covered = 0.f;
    do
    {
        spring.Step(SpringStep);
        covered += SpringStep;
        ++steps;
    } while (covered + StepTolerance < dt);
    return steps;
}

GmIso4 CScenePocLinkTargetSmooth::ComputeDesiredLocation()
{
    GmIso4 desired;
    GmVec3 velocity;
    ComputeMobilLocation(desired, velocity);
    // Off: only the forward column is kept and rebuilt upright, and the relative location is then
    // applied in those levelled axes.
    if (!m_UseMobilRotation)
    {
        // The heading kept, upright about +Y.
        const GmVec3 forward = desired.m_Rot.GetColumn(2);
        desired.m_Rot.SetFromUpDir(GmVec3{0.f, 1.f, 0.f}, forward);
    }
    desired.PostMultiply(m_RelativeLocation);
    return desired;
}

void CScenePocLinkTargetSmooth::PlaceCollisionMobil(const GmIso4& location)
{
    CSceneMobil* proxy = GetCollisionMobil();
    CSceneSector* sector = m_Object ? m_Object->GetSector() : nullptr;
    if (!proxy || !sector)
        return;
    // Detached first when already in a scene, so AddMobil gives it one fresh corpus at the
    // location in the camera's sector.
    if (proxy->GetScene())
        proxy->Detach();
    sector->AddMobil(proxy, location);
}

bool CScenePocLinkTargetSmooth::FindContact(CHmsZone* pocZone, GmVec3& normal)
{
    CSceneMobil* proxy = GetCollisionMobil();
    if (!proxy)
        return false;
    // Without a camera zone no corpus is sought, so the proxy is re-placed at the camera's current
    // location, just as when it sits in another zone.
    CHmsCorpus* corpus = pocZone ? proxy->GetItem()->FindCorpus(pocZone) : nullptr;
    if (!corpus)
    {
        if (const GmIso4* current = CurrentLocationOf(m_Object))
            PlaceCollisionMobil(*current);
        return false;
    }
    // The first contact with a usable normal wins; later ones are not looked at.
    for (const CHmsContact& contact : corpus->GetContacts())
    {
        if (contact.m_Normal.GetLength() <= kSmoothTiny)
            continue;
        // The normal is kept in the corpus's own axes.
        normal.SetRotated(contact.m_Normal.GetNormalized(), corpus->GetLocation().m_Rot);
        return true;
    }
    return false;
}

bool CScenePocLinkTargetSmooth::StepWithCollisionMobil(const GmIso4& desired, f32 dt, bool contact,
                                                       const GmVec3& normal)
{
    CSceneMobil* proxy = GetCollisionMobil();
    // Farther than kContactRange from the desired position, the contact is dropped so the spring
    // pulls the camera back freely.
    if ((m_Spring.m_Value - desired.m_Trans).GetLength() > kContactRange)
        contact = false;
    if (!contact)
    {
        // The spring steps, but its value is then replaced by the proxy corpus's position in the
        // remembered zone; with no such corpus the proxy is put at the desired location and the
        // value snaps there.
        StepSpring(m_Spring, dt);
        // The value is where the physics left the proxy.
        CHmsCorpus* corpus = m_RememberedZone ? proxy->GetItem()->FindCorpus(m_RememberedZone) : nullptr;
        if (corpus)
            m_Spring.m_Value = corpus->GetLocation().m_Trans;
        else
        {
            PlaceCollisionMobil(desired);
            m_Spring.m_Value = desired.m_Trans;
        }
    }
    const GmVec3 current = m_Spring.m_Value;
    // A copy steps ahead so the proxy can be sent to where the spring would go, leaving the
    // physics to stop it; the real spring is not advanced here.
    GmSpringVec3 ahead = m_Spring;
    StepSpring(ahead, dt);
    GmVec3 predicted = ahead.m_Value;
    if (contact)
    {
        // Slide along the wall: the predicted motion's part along the
        // contact's tangent, limited by how far the desired position moved.
        const GmVec3 motion = predicted - current;
        const GmVec3 across = normal.Cross(motion);
        predicted = current;
        if (across.GetLength() > kSmoothTiny)
        {
            const GmVec3 tangent = across.GetNormalized().Cross(normal);
            // Example: normal (1,0,0) and motion (0.3,0,0.4) give tangent (0,0,1). If the desired
            // position moved 0.1 since the previous desired location and lies 1 away along the
            // tangent, the limit is 0.2, so the proxy moves 0.2 along +Z although the full motion
            // is 0.5 long. Motion straight into the wall gives no tangent, and the proxy stays.
            f32 limit = 2.f * (m_PreviousDesiredLocation.m_Trans - desired.m_Trans).GetLength();
            limit = std::fmin(limit, std::fabs((desired.m_Trans - current).Dot(tangent)));
            const f32 length = motion.GetLength();
            predicted = current + tangent * (length < limit ? length : limit);
        }
    }
    proxy->SetLocation(At(predicted), m_Object->GetSector());
    return contact;
}

void CScenePocLinkTargetSmooth::Update()
{
    // Nothing runs without a mobil in a scene. The contact is looked up before the desired
    // location is computed, and FindContact may re-place the proxy.
    if (!CanRun() || !m_Mobil || !m_Mobil->GetScene())
        return;
    GmVec3 normal{0.f, 0.f, 0.f};
    bool contact = FindContact(GetPocZone(), normal);
    const GmIso4 desired = ComputeDesiredLocation();
    if (!m_Object)
        return;

    CHmsZone* pocZone = GetPocZone();
    // The first frame also comes here, since m_RememberedZone starts null, and snaps the spring to
    // the desired position.
    if (pocZone != m_RememberedZone)
    {
        // Carried through the portal just crossed, else started afresh.
        CHmsPoc* poc = GetPoc();
        CHmsPortal* portal = poc ? poc->GetLastPortal() : nullptr;
        if (m_RememberedZone && portal)
        {
            GmIso4 carried = At(m_Spring.m_Value);
            portal->TransferLocationInPlace(carried);
            m_Spring.m_Value = carried.m_Trans;
        }
        else
            m_Spring.m_Value = desired.m_Trans;
        m_RememberedZone = pocZone;
        m_PreviousDesiredLocation = desired;
        // The contact found in the old zone is dropped, and resetting the previous desired
        // location makes the slide limit start from zero movement.
        contact = false;
    }

    m_Spring.m_Target = desired.m_Trans;
    const f32 dt = FrameSeconds();
    if (m_Target)
        UpdateLookAt();
    // With a contact the previous desired location is left unchanged, so while the camera is held
    // the slide limit grows with the desired position's movement since the last free frame.
    if (!GetCollisionMobil())
        StepSpring(m_Spring, dt);
    else if (StepWithCollisionMobil(desired, dt, contact, normal))
    {
        AimAndInterpolate();
        return;
    }
    m_PreviousDesiredLocation = desired;
    // Only the translation comes from the spring; the rotation handed over is identity until
    // AimAndInterpolate turns the camera.
    ApplyLocation(At(m_Spring.m_Value));
    AimAndInterpolate();
}
