/*
 * Applies a tree function to a node of the owner's solid at the player's clock value. The node
 * comes from its Id: SetOwner and SetTreeId both call Resolve, which links the node only once a
 * lookup gives an answer. SetFuncTree swaps the counted function and empties the apply state.
 * InstallAll, Run and the dependency callbacks all require both node and function. SetPhysics
 * moves the single run command between the frame and simulation buffers.
 */
#include "plug/func/MotionTrackTree.h"

#include "anim/MotionCmdBase.h"
#include "anim/MotionSceneAccess.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "foundation/param/MwMemberSteps.h"
#include "plug/solid/PlugSolid.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CMotionTrackTree, CMotionTrack)

struct CMotionTrackTree::SMwMembers
{
    using C = CMotionTrackTree;
    static inline CMwMemberInfoClass Tree =
        MwMemberClass(MemberTree, "Tree", MW_FIELD(C, m_Target), "Tree", MwAccess_Read, MwToolFlags_Default,
                      &CPlugTree::s_MwClassInfo);
    static inline CMwMemberInfoClass FuncTree = MwMemberClass(
        MemberFuncTree, "FuncTree", MW_FIELD(C, m_FuncTree), "FuncTree",
        MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet, MwToolFlags_Default, &CFuncTree::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Tree, &FuncTree};
};
MW_REGISTER_MEMBERS(CMotionTrackTree, CMotionTrackTree::SMwMembers::Table)

CMotionTrackTree::CMotionTrackTree()
{
    // The command is kept so that SetPhysics can move it to another buffer.
    m_Cmd = AddFastCall(this, &CMotionTrackTree::Run, FrameScheme);
}

CMotionTrackTree::~CMotionTrackTree() = default;

bool CMotionTrackTree::FindOwnerTree(CMwNod* owner, MwId id, CPlugTree*& out)
{
    CMotionSceneAccess* access = GetMotionSceneAccess();
    // A false result leaves the caller's node untouched. A true result with a null out tells the
    // caller to clear its node, which happens when the solid is not a CPlugSolid or has no node
    // with that Id.
    if (!owner || id.IsUnassigned() || !access || !access->IsMobil(owner))
        return false;
    CMwNod* solid = access->GetMobilSolid(owner);
    out = solid && solid->IsKindOf(CPlugSolid::ClassId) ? static_cast<CPlugSolid*>(solid)->FindTreeById(id)
                                                        : nullptr;
    return true;
}

CPlugTree* CMotionTrackTree::GetTree() const
{
    return static_cast<CPlugTree*>(m_Target);
}

void CMotionTrackTree::Resolve()
{
    CPlugTree* tree = nullptr;
    // Only an answered lookup changes the link, so an unassigned Id or an owner that is not a
    // mobil keeps the current node.
    if (FindOwnerTree(GetOwner(), m_TreeId, tree))
        SetTree(tree);
}

void CMotionTrackTree::SetOwner(CMwNod* owner)
{
    CMotionTrack::SetOwner(owner);
    Resolve();
}

void CMotionTrackTree::SetTreeId(MwId id)
{
    m_TreeId = id;
    Resolve();
}

void CMotionTrackTree::SetFuncTree(CFuncTree* func)
{
    if (func == m_FuncTree.Get())
        return;
    m_FuncTree = func;
    // The state slot belongs to the previous function, so a new function starts from an empty
    // slot. Setting the same function returns early and keeps the slot.
    m_ApplyState.reset();
}

void CMotionTrackTree::InstallAll()
{
    if (m_Target && m_FuncTree)
        CMotionTrack::InstallAll();
}

void CMotionTrackTree::SetPhysics(bool physics)
{
    const u32 scheme = physics ? PhysicsScheme : FrameScheme;
    if (scheme == m_Scheme)
        return;
    m_Scheme = scheme;
    // The command stays installed across the move only if it was installed and not already due for
    // removal.
    m_Cmd->ChangeScheme(scheme, m_Cmd->IsInstalled() && !m_Cmd->IsRemovalPending());
}

void CMotionTrackTree::Run()
{
    const CMotionCmdBase* clock = GetBaseCmd();
    if (!clock || !m_Target || !m_FuncTree)
        return;
    // The function stays alive for the call even when a member set drops it.
    CMwNodRef<CFuncTree> func = m_FuncTree;
    func->Apply(clock->GetNormedValue(), GetTree(), m_ApplyState);
}

void CMotionTrackTree::OnDependencyDestroyed(CMwNod* nod)
{
    // The check runs before the base call handles the lost dependency, so it compares against the
    // node as it was linked.
    const bool tree = nod && nod == m_Target;
    CMotionTrack::OnDependencyDestroyed(nod);
    if (tree)
        UninstallAll();
}

void CMotionTrackTree::OnDependencyReleased(CMwNod* nod)
{
    const bool tree = nod && nod == m_Target;
    CMotionTrack::OnDependencyReleased(nod);
    if (tree)
        UninstallAll();
}

u32 CMotionTrackTree::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ChunkFunc)
        return CMotionTrack::ArchiveChunk(ar, chunkId);
    // Reading goes through SetFuncTree and then SetTreeId, so the state slot is reset and the node
    // is looked up again. The function reference comes before the Id.
    CMwNod* nod = m_FuncTree.Get();
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CFuncTree::ClassId);
    if (!ar.IsWriting())
        SetFuncTree(static_cast<CFuncTree*>(nod));
    MwId id = m_TreeId;
    id.Archive(ar);
    if (!ar.IsWriting())
        SetTreeId(id);
    return 0;
}

u32 CMotionTrackTree::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != MemberFuncTree)
        return CMotionTrack::VirtualSet(path, value);
    CMwNodRef<CFuncTree> func = m_FuncTree;
    u32 result = MwParam_Ok;
    // A path that goes past FuncTree is set on the held function, and the local reference keeps
    // that function alive for the call.
    if (MwForwardPastNod(path, func.Get(), result, [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
        return result;
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    // Null clears the function. A node of another class returns MwParam_NullOrRange and changes
    // nothing.
    if (nod && !nod->IsKindOf(CFuncTree::ClassId))
        return MwParam_NullOrRange;
    SetFuncTree(static_cast<CFuncTree*>(nod));
    return MwParam_Ok;
}
