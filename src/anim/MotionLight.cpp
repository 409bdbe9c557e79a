/*
 * Implements the light track. When an owner is set, the scene access looks up the owner's light
 * description, and the track targets it if it is a GxLight. Each run applies the function light at
 * the clock's normed value to that light and carries m_ApplyState from one run to the next. When
 * the light is destroyed or released, all of the track's commands are uninstalled.
 */
#include "anim/MotionLight.h"

#include "anim/MotionCmdBase.h"
#include "anim/MotionSceneAccess.h"
#include "foundation/param/MwMemberSteps.h"
#include "light/GxLight.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CMotionLight, CMotionTrack)

struct CMotionLight::SMwMembers
{
    using C = CMotionLight;
    static inline CMwMemberInfoClass FuncLight =
        MwMemberClass(MemberFuncLight, "FuncLight", MW_FIELD(C, m_FuncLight), "FuncLight",
                      MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet, MwToolFlags_Default,
                      &CFuncLight::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&FuncLight};
};
MW_REGISTER_MEMBERS(CMotionLight, CMotionLight::SMwMembers::Table)

CMotionLight::CMotionLight()
{
    AddFastCall(this, &CMotionLight::Run, RunScheme);
}

CMotionLight::~CMotionLight() = default;

void CMotionLight::SetOwner(CMwNod* owner)
{
    // The base runs first, so the owner is set before the light lookup.
    CMotionTrack::SetOwner(owner);
    CMotionSceneAccess* access = GetMotionSceneAccess();
    CMwNod* description = access && owner ? access->GetLightDescription(owner) : nullptr;
    if (description && description->IsKindOf(GxLight::ClassId))
        SetLight(description);
}

bool CMotionLight::GetDuration(f32& seconds)
{
    // Always answers, giving the function's period, or 0 when there is no function.
    seconds = m_FuncLight ? m_FuncLight->GetPeriod() : 0.0f;
    return true;
}

void CMotionLight::SetFuncLight(CFuncLight* func)
{
    // Setting the same function keeps the apply state.
    if (func == m_FuncLight.Get())
        return;
    m_FuncLight = func;
    // A new function starts from an empty apply state.
    m_ApplyState.reset();
}

void CMotionLight::Run()
{
    const CMotionCmdBase* clock = GetBaseCmd();
    // The target must still be a GxLight, since it is cast to one below.
    if (!clock || !m_FuncLight || !m_Target || !m_Target->IsKindOf(GxLight::ClassId))
        return;
    // The function stays alive for the call even when a member set drops it.
    CMwNodRef<CFuncLight> func = m_FuncLight;
    func->Apply(clock->GetNormedValue(), static_cast<GxLight&>(*m_Target), m_ApplyState);
}

void CMotionLight::OnDependencyDestroyed(CMwNod* nod)
{
    // Tested before the base handler runs, so the comparison sees the target as it was.
    const bool light = nod && nod == m_Target;
    CMotionTrack::OnDependencyDestroyed(nod);
    if (light)
        UninstallAll();
}

void CMotionLight::OnDependencyReleased(CMwNod* nod)
{
    const bool light = nod && nod == m_Target;
    CMotionTrack::OnDependencyReleased(nod);
    if (light)
        UninstallAll();
}

u32 CMotionLight::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ChunkFunc)
        return CMotionTrack::ArchiveChunk(ar, chunkId);
    CMwNod* nod = m_FuncLight.Get();
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CFuncLight::ClassId);
    // When reading, the loaded reference goes through SetFuncLight, which resets the apply state
    // if the function changed.
    if (!ar.IsWriting())
        SetFuncLight(static_cast<CFuncLight*>(nod));
    return 0;
}

u32 CMotionLight::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != MemberFuncLight)
        return CMotionTrack::VirtualSet(path, value);
    // Keeps the function alive while a longer path is forwarded to it.
    CMwNodRef<CFuncLight> func = m_FuncLight;
    u32 result = MwParam_Ok;
    if (MwForwardPastNod(path, func.Get(), result, [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
        return result;
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    // A null value clears the function light, and any other class is refused unchanged.
    if (nod && !nod->IsKindOf(CFuncLight::ClassId))
        return MwParam_NullOrRange;
    SetFuncLight(static_cast<CFuncLight*>(nod));
    return MwParam_Ok;
}
