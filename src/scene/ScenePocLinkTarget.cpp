#include "scene/ScenePocLinkTarget.h"

#include "scene/SceneMobil.h"
#include "scene/SceneObject.h"

MW_REGISTER_CLASS(CScenePocLinkTarget, CScenePocLink)

struct CScenePocLinkTarget::SMwMembers
{
    using C = CScenePocLinkTarget;
    static constexpr u32 ReadWrite = MwAccess_Read | MwAccess_Write;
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

CScenePocLinkTarget::CScenePocLinkTarget()
{
    m_InterpolatedLocation.SetIdentity();
    m_PreviousDesiredLocation.SetIdentity();
    m_LookAtLocation.SetIdentity();
}

CScenePocLinkTarget::~CScenePocLinkTarget() = default;

void CScenePocLinkTarget::OnDependencyReleased(CMwNod* nod)
{
    CScenePocLink::OnDependencyReleased(nod);
}

u32 CScenePocLinkTarget::VirtualSet(CMwMemberPath* path, const void* value)
{
    return CScenePocLink::VirtualSet(path, value);
}

void CScenePocLinkTarget::Update()
{
    CScenePocLink::Update();
}

void CScenePocLinkTarget::SwitchOn()
{
    CScenePocLink::SwitchOn();
}

void CScenePocLinkTarget::ApplyLocation(const GmIso4& location)
{
    CScenePocLink::ApplyLocation(location);
}

void CScenePocLinkTarget::ApplyLocationBlended(const GmIso4& location, f32, u32, f32)
{
    CScenePocLink::ApplyLocation(location);
}

void CScenePocLinkTarget::SetTarget(CSceneMobil* target, const GmVec3& offset)
{
    m_Target = target;
    m_RelativeTargetPos = offset;
}

void CScenePocLinkTarget::UpdateLookAt() {}

void CScenePocLinkTarget::AimAndInterpolate() {}
