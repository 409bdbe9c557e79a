/*
 * Applies a visual function, at the player's clock value, to the visual of the owner's solid node
 * with the track's Id. The node is found with CMotionTrackTree::FindOwnerTree whenever the owner
 * or the Id changes. The constructor queues Run once. The track installs with a function plus
 * either a visual or an assigned Id, reports the function's period as its duration, and uninstalls
 * when its visual goes away.
 */
#include "plug/func/MotionTrackVisual.h"

#include "anim/MotionCmdBase.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberSteps.h"
#include "plug/func/MotionTrackTree.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CMotionTrackVisual, CMotionTrack)

struct CMotionTrackVisual::SMwMembers
{
    using C = CMotionTrackVisual;
    static inline CMwMemberInfoClass Visual =
        MwMemberClass(MemberVisual, "Visual", MW_FIELD(C, m_Target), "Visual", MwAccess_Read,
                      MwToolFlags_Default, &CPlugVisual::s_MwClassInfo);
    static inline CMwMemberInfoClass FuncVisual =
        MwMemberClass(MemberFuncVisual, "FuncVisual", MW_FIELD(C, m_FuncVisual), "FuncVisual",
                      MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet, MwToolFlags_Default,
                      &CFuncVisual::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Visual, &FuncVisual};
};
MW_REGISTER_MEMBERS(CMotionTrackVisual, CMotionTrackVisual::SMwMembers::Table)

CMotionTrackVisual::CMotionTrackVisual()
{
    AddFastCall(this, &CMotionTrackVisual::Run, RunScheme);
}

CMotionTrackVisual::~CMotionTrackVisual() = default;

void CMotionTrackVisual::Resolve()
{
    CPlugTree* tree = nullptr;
    if (CMotionTrackTree::FindOwnerTree(GetOwner(), m_TreeId, tree))
        SetVisual(tree ? tree->GetVisual() : nullptr);
}

void CMotionTrackVisual::SetOwner(CMwNod* owner)
{
    CMotionTrack::SetOwner(owner);
    Resolve();
}

void CMotionTrackVisual::SetTreeId(MwId id)
{
    m_TreeId = id;
    Resolve();
}

void CMotionTrackVisual::SetFuncVisual(CFuncVisual* func)
{
    if (func == m_FuncVisual.Get())
        return;
    m_FuncVisual = func;
    // The state slot belongs to the previous function, so it is emptied only when the function
    // really changes.
    m_ApplyState.reset();
}

bool CMotionTrackVisual::GetDuration(f32& seconds)
{
    // Without a function the track gives no duration.
    if (!m_FuncVisual)
        return false;
    seconds = m_FuncVisual->GetPeriod();
    return true;
}

void CMotionTrackVisual::InstallAll()
{
    // An assigned Id is enough here, because Resolve can still supply the visual once the owner is
    // set. Run skips until a visual is linked.
    if (m_FuncVisual && (m_Target || !m_TreeId.IsUnassigned()))
        CMotionTrack::InstallAll();
}

void CMotionTrackVisual::Run()
{
    const CMotionCmdBase* clock = GetBaseCmd();
    if (!clock || !m_Target || !m_FuncVisual)
        return;
    // The function stays alive for the call even when a member set drops it.
    CMwNodRef<CFuncVisual> func = m_FuncVisual;
    func->Apply(clock->GetNormedValue(), GetVisual(), m_ApplyState);
}

void CMotionTrackVisual::OnDependencyDestroyed(CMwNod* nod)
{
    // The check runs before the base call handles the lost dependency, so it compares against the
    // visual as it was linked.
    const bool visual = nod && nod == m_Target;
    CMotionTrack::OnDependencyDestroyed(nod);
    if (visual)
        UninstallAll();
}

void CMotionTrackVisual::OnDependencyReleased(CMwNod* nod)
{
    const bool visual = nod && nod == m_Target;
    CMotionTrack::OnDependencyReleased(nod);
    if (visual)
        UninstallAll();
}

u32 CMotionTrackVisual::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // ChunkFuncOld holds only the function reference, while ChunkFunc follows it with the node's
    // Id. Reading goes through SetFuncVisual and SetTreeId, so the state slot and the lookup
    // follow the values read.
    if (chunkId != ChunkFunc && chunkId != ChunkFuncOld)
        return CMotionTrack::ArchiveChunk(ar, chunkId);
    CMwNod* nod = m_FuncVisual.Get();
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CFuncVisual::ClassId);
    if (!ar.IsWriting())
        SetFuncVisual(static_cast<CFuncVisual*>(nod));
    if (chunkId == ChunkFunc)
    {
        MwId id = m_TreeId;
        id.Archive(ar);
        if (!ar.IsWriting())
            SetTreeId(id);
    }
    return 0;
}

u32 CMotionTrackVisual::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != MemberFuncVisual)
        return CMotionTrack::VirtualSet(path, value);
    CMwNodRef<CFuncVisual> func = m_FuncVisual;
    u32 result = MwParam_Ok;
    if (MwForwardPastNod(path, func.Get(), result, [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
        return result;
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    // Null clears the function. A node of another class returns MwParam_NullOrRange and changes
    // nothing.
    if (nod && !nod->IsKindOf(CFuncVisual::ClassId))
        return MwParam_NullOrRange;
    SetFuncVisual(static_cast<CFuncVisual*>(nod));
    return MwParam_Ok;
}
