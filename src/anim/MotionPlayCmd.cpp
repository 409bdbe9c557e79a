/*
 * Holds the command keys of a trigger track by count and turns each played key into its command's
 * action. The base trigger track decides which keys to play; GetKeys gives it m_KeysCmd and
 * PlayKey acts on one key. Keys reach the track through SetKeysCmd, from SetOwner (empty keys when
 * it has none), from the archive chunk or from the KeysCmd member.
 */
#include "anim/MotionPlayCmd.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/cmd/MwScriptClassIds.h"
#include "foundation/param/MwMemberPath.h"
#include "script/MwCmdBlockMain.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CMotionPlayCmd, CMotionPlay)

struct CMotionPlayCmd::SMwMembers
{
    using C = CMotionPlayCmd;
    static inline CMwMemberInfoClass KeysCmd =
        MwMemberClass(MemberKeysCmd, "KeysCmd", MW_FIELD(C, m_KeysCmd), "KeysCmd",
                      MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet, MwToolFlags_Default,
                      &CFuncKeysCmd::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&KeysCmd};
};
MW_REGISTER_MEMBERS(CMotionPlayCmd, CMotionPlayCmd::SMwMembers::Table)

CMotionPlayCmd::~CMotionPlayCmd()
{
    // Drops the track's counted reference on its keys.
    MwStoreRef(m_KeysCmd, nullptr);
}

void CMotionPlayCmd::SetOwner(CMwNod* owner)
{
    // The new keys are held by a temporary reference while SetKeysCmd takes its own count.
    if (!m_KeysCmd)
        SetKeysCmd(CMwNodRef<CFuncKeysCmd>(new CFuncKeysCmd).Get());
    CMotionPlay::SetOwner(owner);
}

CFuncKeys* CMotionPlayCmd::GetKeys() const
{
    return m_KeysCmd;
}

void CMotionPlayCmd::PlayKey(u32 key)
{
    // A track without keys, or a key without a command, plays nothing.
    CMwCmd* cmd = m_KeysCmd ? m_KeysCmd->GetCmd(key) : nullptr;
    if (!cmd)
        return;
    if (cmd->IsKindOf(MwScriptClassId::CMwCmdBlockMain))
    {
        // The block may drop the key's command while it runs.
        CMwNodRef<CMwCmdBlockMain> script = static_cast<CMwCmdBlockMain*>(cmd);
        script->RunOnNod(GetOwner());
        return;
    }
    if (cmd->IsKindOf(MwScriptClassId::CMwCmdScript))
        return;
    cmd->Install();
}

void CMotionPlayCmd::SetKeysCmd(CFuncKeysCmd* keys)
{
    // With no keys the track is uninstalled before the old keys are released.
    if (!keys)
        UninstallAll();
    MwStoreRef(m_KeysCmd, keys);
}

u32 CMotionPlayCmd::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ChunkKeys)
        return CMotionPlay::ArchiveChunk(ar, chunkId);
    CMwNod* nod = m_KeysCmd;
    // Only a reference of the command keys' class is read or written; after a read, nod holds what
    // was read (possibly null) and SetKeysCmd stores it.
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CFuncKeysCmd::ClassId);
    if (!ar.IsWriting())
        SetKeysCmd(static_cast<CFuncKeysCmd*>(nod));
    return 0;
}

u32 CMotionPlayCmd::VirtualSet(CMwMemberPath* path, const void* value)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    // Only KeysCmd is handled here; a null path or any other member goes to the trigger track.
    if (!member || member->m_MemberId != MemberKeysCmd)
        return CMotionPlay::VirtualSet(path, value);
    path->Pop(nullptr);
    if (path->HasCurrent())
        return m_KeysCmd ? m_KeysCmd->ParamSet(path, value) : u32{MwParam_NullOrRange};
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    // Null clears the keys and uninstalls the track; a node of another class is refused and
    // nothing changes.
    if (nod && !nod->IsKindOf(CFuncKeysCmd::ClassId))
        return MwParam_NullOrRange;
    SetKeysCmd(static_cast<CFuncKeysCmd*>(nod));
    return MwParam_Ok;
}
