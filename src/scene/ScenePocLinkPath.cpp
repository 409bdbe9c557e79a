/*
 * Registers the path link with its one Path member and ties the motion made from that path to the
 * linked object's on/off life. SwitchOn hands the object the path's motion and plays it, but only
 * when the link goes from off to on. SwitchOff and the destructor hand the object no motion.
 * Update leaves placement to that motion and only refreshes the look-at point and the aim.
 */
#include "scene/ScenePocLinkPath.h"

#include "anim/Motion.h"
#include "light/GxLightAccess.h"
#include "scene/SceneObject.h"
#include "scene/ScenePath.h"

MW_REGISTER_CLASS(CScenePocLinkPath, CScenePocLinkTarget)

struct CScenePocLinkPath::SMwMembers
{
    // The member is virtual-set, so a write goes through VirtualSet and SetPath's counted store
    // rather than straight into the field.
    static inline CMwMemberInfoClass Path =
        MwMemberClass(Member_Path, "Path", MW_FIELD(CScenePocLinkPath, m_Path), "Path",
                      MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet, MwToolFlags_Default,
                      &CScenePath::s_MwClassInfo);
    static inline CMwMemberInfo* Table[] = {&Path};
};
MW_REGISTER_MEMBERS(CScenePocLinkPath, CScenePocLinkPath::SMwMembers::Table)

CScenePocLinkPath::CScenePocLinkPath() = default;

CScenePocLinkPath::~CScenePocLinkPath()
{
    // The object keeps no motion of a link that goes.
    if (IsOn() && m_Object)
        m_Object->AddMotion(nullptr, false);
    MwStoreRef(m_Path, nullptr);
}

void CScenePocLinkPath::SetPath(CScenePath* path)
{
    MwStoreRef(m_Path, path);
}

u32 CScenePocLinkPath::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Path)
        return CScenePocLinkTarget::VirtualSet(path, value);
    u32 result = MwParam_Ok;
    // A deeper path goes to the current path (none: nothing).
    if (MwForwardPastNod(path, m_Path, result, [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
        return result;
    // A null value is accepted and clears the path. A node that is not a scene path is refused,
    // and the current path stays.
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    if (nod && !nod->IsKindOf(CScenePath::ClassId))
        return MwParam_NotFound;
    SetPath(static_cast<CScenePath*>(nod));
    return MwParam_Ok;
}

void CScenePocLinkPath::SwitchOn()
{
    const bool wasOn = IsOn();
    CScenePocLinkTarget::SwitchOn();
    // Only an off-to-on transition hands over the motion, so switching on a link that is already
    // on neither rebuilds nor restarts it.
    if (wasOn || !IsOn())
        return;
    m_Object->AddMotion(m_Path, false);
    if (CMotion* motion = m_Object->GetMotion())
        motion->Play();
}

void CScenePocLinkPath::SwitchOff()
{
    if (m_Object)
        m_Object->AddMotion(nullptr, false);
    CSceneObjectLink::SwitchOff();
}

void CScenePocLinkPath::Update()
{
    // The look-at point follows the target, so the aim does too.
    if (m_Target)
        UpdateLookAt();
    AimAndInterpolate();
}
