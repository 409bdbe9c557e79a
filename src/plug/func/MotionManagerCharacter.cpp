/*
 * Keeps a character's animation group players in step with its function manager, sends member
 * paths into the bones and group players, and runs the look-at step. SetFuncManager matches
 * function groups to group players by Id, makes the missing ones and gives each the owner.
 * SetOwner asks the scene access whether the owner is a character and binds the three bones to its
 * model tree. SetLookAtObject joins the object's dependants and makes the fast-call command whose
 * run, UpdateLookAt, aims the bones; Install and Uninstall only switch that command. The groups
 * chunk reads the group list before the function manager, so the synchronisation that follows sees
 * the loaded players.
 */
#include "plug/func/MotionManagerCharacter.h"

#include "anim/FuncManagerCharacter.h"
#include "anim/FuncManagerCharacterAdv.h"
#include "anim/FuncNodList.h"
#include "anim/MotionSceneAccess.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwMemberSteps.h"
#include "plug/func/MotionBone.h"
#include "plug/func/MotionGroupPlayers.h"
#include "plug/func/MotionManagerCharacterAdv.h"
#include "plug/tree/PlugTree.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CMotionManagerCharacter, CMotion)

namespace
{
// Members whose writes must go through VirtualSet rather than the field: the function manager and
// the look-at object need their setters' side effects (synchronising, the dependency link).
constexpr u32 SetByHandler = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
// Read and routed set, add and sub, but no plain write: the group list and the bones are reached
// only through IntoMemberNods, which passes the path on into the held nodes.
constexpr u32 CharacterByHandler =
    MwAccess_Read | MwAccess_VirtualSet | MwAccess_VirtualAdd | MwAccess_VirtualSub;

// The model tree of the node when the installed access answers it as a
// character (the tree null when it has none or it is not a tree); false for
// any other node or without an access.
bool CharacterTree(CMwNod* nod, CPlugTree*& tree)
{
    // Cleared first, so a false return never leaves the caller with an earlier tree.
    tree = nullptr;
    CMotionSceneAccess* access = GetMotionSceneAccess();
    CMwNod* model = nullptr;
    if (!nod || !access || !access->GetCharacterTree(nod, model))
        return false;
    // A character whose model is missing or not a tree still counts as a character; SetOwner then
    // binds the bones to null.
    if (model && model->IsKindOf(CPlugTree::ClassId))
        tree = static_cast<CPlugTree*>(model);
    return true;
}
} // namespace

struct CMotionManagerCharacter::SMwMembers
{
    using C = CMotionManagerCharacter;
    static inline CMwMemberInfoAction Install =
        MwMemberAction(MemberInstall, "Install", MW_ACTION(C, Install), "Install", MwAccess_Write);
    static inline CMwMemberInfoAction Uninstall =
        MwMemberAction(MemberUninstall, "Uninstall", MW_ACTION(C, Uninstall), "Uninstall", MwAccess_Write);
    static inline CMwMemberInfoClass FuncManager =
        MwMemberClass(MemberFuncManager, "FuncManager", MW_FIELD(C, m_FuncManager), "FuncManager",
                      SetByHandler, MwToolFlags_Default, &CFuncManagerCharacter::s_MwClassInfo);
    static inline CMwMemberInfoContainer GroupPlayers = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_FastBuffer), MemberGroupPlayers, "GroupPlayers",
        MW_FIELD(C, m_GroupPlayers), "GroupPlayers", CharacterByHandler, MwToolFlags_Default, MwAccess_Read,
        "GroupPlayer", &CMotionGroupPlayers::s_MwClassInfo);
    static inline CMwMemberInfoClass EyeLeft =
        MwMemberClass(MemberEyeLeft, "EyeLeft", MW_FIELD(C, m_EyeLeft), "EyeLeft", CharacterByHandler,
                      MwToolFlags_Default, &CMotionBone::s_MwClassInfo);
    static inline CMwMemberInfoClass EyeRight =
        MwMemberClass(MemberEyeRight, "EyeRight", MW_FIELD(C, m_EyeRight), "EyeRight", CharacterByHandler,
                      MwToolFlags_Default, &CMotionBone::s_MwClassInfo);
    static inline CMwMemberInfoClass Head =
        MwMemberClass(MemberHead, "Head", MW_FIELD(C, m_Head), "Head", CharacterByHandler,
                      MwToolFlags_Default, &CMotionBone::s_MwClassInfo);
    // A scene object (a class of a module above this one): any node is
    // taken, and the scene access answers a location for scene objects only.
    static inline CMwMemberInfoClass LookAtObject =
        MwMemberClass(MemberLookAtObject, "LookAtObject", MW_FIELD(C, m_LookAtObject), "LookAtObject",
                      SetByHandler, MwToolFlags_Default, &CMwNod::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Install, &Uninstall, &FuncManager, &GroupPlayers,
                                                  &EyeLeft, &EyeRight,  &Head,        &LookAtObject};
};
MW_REGISTER_MEMBERS(CMotionManagerCharacter, CMotionManagerCharacter::SMwMembers::Table)

CMotionManagerCharacter::CMotionManagerCharacter()
{
    // The bones live as long as the manager, so SetOwner, UpdateLookAt and the archive chunks use
    // them without null checks.
    MwStoreRef(m_EyeLeft, new CMotionBone);
    MwStoreRef(m_EyeRight, new CMotionBone);
    MwStoreRef(m_Head, new CMotionBone);
}

CMotionManagerCharacter::~CMotionManagerCharacter()
{
    // The command is uninstalled before its reference goes, so its run, UpdateLookAt, is not left
    // installed for a manager being destroyed.
    if (m_LookAtCmd)
        m_LookAtCmd->Uninstall();
    m_LookAtCmd = nullptr;
    // Leaving the object's dependants keeps it from notifying a destroyed manager.
    if (m_LookAtObject)
        m_LookAtObject->DependantRemoveIfPresent(this);
    m_LookAtObject = nullptr;
    MwStoreRef(m_FuncManager, nullptr);
    FuncReleaseAll(m_GroupPlayers);
    MwStoreRef(m_EyeLeft, nullptr);
    MwStoreRef(m_EyeRight, nullptr);
    MwStoreRef(m_Head, nullptr);
}

CMotionManagerCharacter* CMotionManagerCharacter::CreateFor(CFuncManagerCharacter* funcManager)
{
    // Only the function manager's kind picks the class: a null manager gets the plain manager,
    // which then keeps no function manager.
    CMotionManagerCharacter* manager = funcManager && funcManager->IsKindOf(CFuncManagerCharacterAdv::ClassId)
                                           ? new CMotionManagerCharacterAdv
                                           : new CMotionManagerCharacter;
    manager->SetFuncManager(funcManager);
    return manager;
}

void CMotionManagerCharacter::SetFuncManager(CFuncManagerCharacter* funcManager)
{
    // The reference is stored before the null check, so a null argument releases the old manager
    // but leaves the group players and their marks as they were.
    MwStoreRef(m_FuncManager, funcManager);
    if (!funcManager)
        return;
    // Every kept mark is cleared before the pass, so afterwards only groups still named by the
    // function manager carry the mark Synchronise sets; the others stay in the list with mark 0.
    for (CMotionGroupPlayers* group : m_GroupPlayers)
        if (group)
            group->SetKeptMark(0);
    for (u32 i = 0; i < funcManager->GetGroupCount(); ++i)
    {
        const CFuncGroup* funcGroup = funcManager->GetGroup(i);
        if (!funcGroup)
            continue;
        // An existing group keeps its players and current index; Synchronise only adds the players
        // that are missing.
        if (CMotionGroupPlayers* group = FindGroupPlayers(funcGroup->GetId()))
        {
            group->Synchronise(*funcGroup);
            continue;
        }
        // The local reference holds the new group until FuncAppendCounted takes the list's own
        // count.
        CMwNodRef<CMotionGroupPlayers> group = new CMotionGroupPlayers;
        group->SetId(funcGroup->GetId());
        // The owner is given before Synchronise, so the group has it before any player is
        // appended.
        if (GetOwner())
            group->SetOwner(GetOwner());
        group->Synchronise(*funcGroup);
        FuncAppendCounted(m_GroupPlayers, group.Get());
    }
}

void CMotionManagerCharacter::SetOwner(CMwNod* owner)
{
    CMotion::SetOwner(owner);
    CPlugTree* tree = nullptr;
    // Recomputed on each call, so an owner that is no longer a character clears it; the bones then
    // keep their last binding, since Bind runs only for a character.
    m_Character = CharacterTree(owner, tree) ? owner : nullptr;
    // Group players get the owner whether or not it is a character.
    for (u32 i = 0; i < m_GroupPlayers.GetCount(); ++i)
        if (CMotionGroupPlayers* group = m_GroupPlayers[i])
            group->SetOwner(owner);
    if (!m_Character)
        return;
    m_EyeLeft->Bind(tree);
    m_EyeRight->Bind(tree);
    m_Head->Bind(tree);
}

void CMotionManagerCharacter::Install()
{
    // With no command yet this only records the state; SetLookAtObject reads it to install the
    // command it makes later.
    m_IsInstalled = 1;
    if (m_LookAtCmd)
        m_LookAtCmd->Install();
}

void CMotionManagerCharacter::Uninstall()
{
    m_IsInstalled = 0;
    if (m_LookAtCmd)
        m_LookAtCmd->Uninstall();
}

void CMotionManagerCharacter::SetLookAtObject(CMwNod* object)
{
    // Leaving first also covers setting the same object again: it is removed and then added back.
    if (m_LookAtObject)
        m_LookAtObject->DependantRemoveIfPresent(this);
    m_LookAtObject = object;
    // With no object the command is kept and only uninstalled, so a later object reuses it.
    if (!object)
    {
        if (m_LookAtCmd)
            m_LookAtCmd->Uninstall();
        return;
    }
    object->DependantAdd(this);
    if (!m_LookAtCmd)
    {
        // Made once and bound to UpdateLookAt; the scheme puts its run in buffer 26.
        m_LookAtCmd = new CMwCmdFastCall(this, &CMotionManagerCharacter::UpdateLookAt);
        m_LookAtCmd->SetScheme(LookAtScheme);
    }
    if (m_IsInstalled)
        m_LookAtCmd->Install();
}

void CMotionManagerCharacter::ForgetLookAtObject()
{
    // Called from the object's own destroy or release notification, so the dependency link is not
    // removed here, unlike in SetLookAtObject.
    m_LookAtObject = nullptr;
    if (m_LookAtCmd)
        m_LookAtCmd->Uninstall();
}

void CMotionManagerCharacter::OnDependencyDestroyed(CMwNod* nod)
{
    // The base handler runs after, whether or not the node was the look-at object.
    if (nod && nod == m_LookAtObject)
        ForgetLookAtObject();
    CMotion::OnDependencyDestroyed(nod);
}

void CMotionManagerCharacter::OnDependencyReleased(CMwNod* nod)
{
    if (nod && nod == m_LookAtObject)
        ForgetLookAtObject();
    CMotion::OnDependencyReleased(nod);
}

void CMotionManagerCharacter::UpdateLookAt()
{
    CMotionSceneAccess* access = GetMotionSceneAccess();
    CPlugTree* tree = nullptr;
    // The owner is asked again: the access may have gone or changed.
    if (!access || !m_LookAtObject || !m_Character || !CharacterTree(m_Character, tree))
        return;
    const GmIso4* target = access->GetLocation(m_LookAtObject, nullptr);
    const GmIso4* character = access->GetCharacterLocation(m_Character);
    if (!target || !character)
        return;
    // Pre-multiplying by the inverse of the character's location brings the target into the
    // character's frame, the frame the bones aim in.
    GmIso4 local = *target;
    local.PreMultiplyInverse(*character);
    m_Head->Aim(local);
    m_EyeLeft->Aim(local);
    m_EyeRight->Aim(local);
}

CMotionGroupPlayers* CMotionManagerCharacter::FindGroupPlayers(MwId id) const
{
    // Null entries are skipped; with duplicate Ids the first one wins, which is also the group
    // SetFuncManager synchronises.
    for (CMotionGroupPlayers* group : m_GroupPlayers)
        if (group && group->GetId() == id)
            return group;
    return nullptr;
}

u32 CMotionManagerCharacter::RemoveGroupPlayers(u32 index)
{
    // A CMotionManagerCharacterAdv move-group pointer to the removed group is then refused by
    // HoldsGroupPlayers.
    return FuncRemoveCounted(m_GroupPlayers, index);
}

bool CMotionManagerCharacter::HoldsGroupPlayers(const CMotionGroupPlayers* group) const
{
    // Compares pointers only, so a new group with the same Id does not count.
    if (!group)
        return false;
    for (const CMotionGroupPlayers* held : m_GroupPlayers)
        if (held == group)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Archive

u32 CMotionManagerCharacter::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case ChunkGroups:
    {
        // Written as 10; the value read back is not checked.
        u32 version = 10;
        ar.ArchiveNat32(&version);
        FuncArchiveCountedList(ar, m_GroupPlayers, "Character manager group players");
        // A plain copy is passed, so a loaded reference reaches m_FuncManager only through
        // SetFuncManager, which counts it and synchronises.
        CMwNod* funcManager = m_FuncManager;
        CSystemNodArchive::ArchiveNodRefOfClass(ar, funcManager, CFuncManagerCharacter::ClassId);
        // After reading, the owner is given again so the loaded group players get it and the bones
        // rebind.
        if (!ar.IsWriting() && GetOwner())
            SetOwner(GetOwner());
        // Runs on write too, synchronising again with the same manager; on read it matches the
        // loaded groups by Id, so only missing groups and players are made.
        SetFuncManager(static_cast<CFuncManagerCharacter*>(funcManager));
        return 0;
    }
    case ChunkBoneIds:
    {
        MwId dropped;
        // The fourth id, from the older form, is read into a local and dropped.
        for (MwId* id : {m_EyeLeft->GetMwIdPtr(), m_EyeRight->GetMwIdPtr(), m_Head->GetMwIdPtr(), &dropped})
            id->Archive(ar);
        return 0;
    }
    case ChunkBonesOld:
    case ChunkBones:
        m_EyeLeft->Archive(ar);
        m_EyeRight->Archive(ar);
        m_Head->Archive(ar);
        // The older form carries a fourth bone body, read into a throwaway bone so the stream
        // stays in step.
        if (chunkId == ChunkBonesOld)
        {
            CMwNodRef<CMotionBone> dropped = new CMotionBone;
            dropped->Archive(ar);
        }
        return 0;
    default:
        return CMotion::ArchiveChunk(ar, chunkId);
    }
}

// ---------------------------------------------------------------------------
// Members

template <class Operation>
bool CMotionManagerCharacter::IntoMemberNods(CMwMemberPath* path, u32& result, Operation operation)
{
    const u32 id = MwCurrentMemberId(path);
    if (id == MemberEyeLeft || id == MemberEyeRight || id == MemberHead)
    {
        CMotionBone* bone = id == MemberEyeLeft ? m_EyeLeft : id == MemberEyeRight ? m_EyeRight : m_Head;
        // False means the path ends at the bone itself; replacing a bone is refused with NotFound.
        if (!MwForwardPastNod(path, bone, result, operation))
            result = MwParam_NotFound;
        return true;
    }
    if (id == MemberGroupPlayers)
    {
        // Group players go through FuncIntoCountedList, whose answer is returned as it is.
        result = FuncIntoCountedList(m_GroupPlayers, path, operation);
        return true;
    }
    return false;
}

u32 CMotionManagerCharacter::VirtualSet(CMwMemberPath* path, const void* value)
{
    u32 result = MwParam_Ok;
    // The bones and group players are tried first; every other member goes to the switch.
    if (IntoMemberNods(path, result, [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
        return result;
    switch (MwCurrentMemberId(path))
    {
    case MemberFuncManager:
    {
        // A path that ends at FuncManager falls through to replace it: a node of another class is
        // refused, and null is accepted and releases the manager.
        if (MwForwardPastNod(path, m_FuncManager, result,
                             [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
            return result;
        // The value is taken as the node pointer itself, not as a pointer to one.
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        if (nod && !nod->IsKindOf(CFuncManagerCharacter::ClassId))
            return MwParam_NotFound;
        SetFuncManager(static_cast<CFuncManagerCharacter*>(nod));
        return MwParam_Ok;
    }
    case MemberLookAtObject:
        if (MwForwardPastNod(path, m_LookAtObject, result,
                             [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
            return result;
        // Any node or null; null uninstalls the look-at command.
        SetLookAtObject(static_cast<CMwNod*>(const_cast<void*>(value)));
        return MwParam_Ok;
    default:
        return CMotion::VirtualSet(path, value);
    }
}

u32 CMotionManagerCharacter::VirtualAdd(CMwMemberPath* path, const void* value)
{
    u32 result = MwParam_Ok;
    // Only the bones and group players take an add here; FuncManager and LookAtObject have no add
    // access and go to the base.
    if (IntoMemberNods(path, result, [&](CMwNod& nod) { return nod.ParamAdd(path, value); }))
        return result;
    return CMotion::VirtualAdd(path, value);
}

u32 CMotionManagerCharacter::VirtualSub(CMwMemberPath* path, const void* value)
{
    u32 result = MwParam_Ok;
    if (IntoMemberNods(path, result, [&](CMwNod& nod) { return nod.ParamSub(path, value); }))
        return result;
    return CMotion::VirtualSub(path, value);
}
