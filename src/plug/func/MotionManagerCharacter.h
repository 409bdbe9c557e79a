// CMotionManagerCharacter: plays a walking character's animations. The
// function side (CFuncManagerCharacter) names the groups and their
// animations; the manager keeps one CMotionGroupPlayers per group (one
// player per animation), synchronised by Id, and turns the character's head
// and eyes toward a look-at object.
//
// The character is the owner when the scene access answers it as one
// (GetCharacterTree: a walking character, or a crew member of a boat): the
// three bones then bind to their nodes in its model tree. The look-at step
// runs each frame in buffer 26 (the visual update) while the manager is
// installed and has a look-at object: the object's location in the
// character's frame (GetCharacterLocation) is aimed at by the head, the
// left eye and the right eye, in that order. Without a character (no access, or the
// owner is not one) or when either location is missing it does nothing.
//
// The look-at object is held by a dependency link: when it is destroyed or
// released the manager forgets it.
#pragma once

#include "anim/Motion.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "foundation/nod/MwId.h"
#include "foundation/param/MwMemberInfo.h"

class CFuncManagerCharacter;
class CMotionBone;
class CMotionGroupPlayers;

class CMotionManagerCharacter : public CMotion
{
    MW_DECLARE_CLASS(CMotionManagerCharacter, 0x08046000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMotion, {ClassId, MwChunk_ReadWrite}, {ClassId + 1, MwChunk_Read},
                  {ClassId + 2, MwChunk_Read}, {ClassId + 3, MwChunk_ReadWrite})

public:
    static constexpr u32 MemberInstall = ClassId;
    static constexpr u32 MemberUninstall = ClassId + 1;
    static constexpr u32 MemberFuncManager = ClassId + 2;
    static constexpr u32 MemberGroupPlayers = ClassId + 3;
    static constexpr u32 MemberEyeLeft = ClassId + 4;
    static constexpr u32 MemberEyeRight = ClassId + 5;
    static constexpr u32 MemberHead = ClassId + 6;
    static constexpr u32 MemberLookAtObject = ClassId + 7;
    // The version 10 (ignored when read), the group players (u32 count, one
    // reference each), the function manager (then synchronised).
    static constexpr u32 ChunkGroups = ClassId;
    // Older forms: the three bones' ids and one more (dropped); the three
    // bones' bodies and one more (dropped).
    static constexpr u32 ChunkBoneIds = ClassId + 1;
    static constexpr u32 ChunkBonesOld = ClassId + 2;
    // The bodies of the left eye, the right eye and the head.
    static constexpr u32 ChunkBones = ClassId + 3;
    // The buffer of the look-at step.
    static constexpr u32 LookAtScheme = 26;

    // The three bones made, no function manager.
    CMotionManagerCharacter();
    // Uninstalls and drops the look-at command, leaves the look-at object,
    // releases the function manager and the group players, and drops the
    // bones.
    ~CMotionManagerCharacter() override;

    // A new manager for the function manager (the advanced one for a
    // CFuncManagerCharacterAdv), synchronised with it; not counted.
    static CMotionManagerCharacter* CreateFor(CFuncManagerCharacter* funcManager);

    // Keeps the function manager (counted) and, with one, makes the group
    // players and players it names that are missing (matched by Id, kept
    // marks set); nothing is removed.
    virtual void SetFuncManager(CFuncManagerCharacter* funcManager);
    // Binds the standard animations; nothing here.
    virtual void BindStandardAnims() {}

    // The owner goes to every group players; a character's model tree binds
    // the bones.
    void SetOwner(CMwNod* owner) override;

    void Install();
    void Uninstall();
    bool IsInstalled() const { return m_IsInstalled != 0; }
    // Leaves the old object's dependants and joins the new one's; with an
    // object the look-at command is made (when missing) and installed when
    // the manager is; with none it is uninstalled.
    void SetLookAtObject(CMwNod* object);
    CMwNod* GetLookAtObject() const { return m_LookAtObject; }
    // The look-at step (the command's run).
    void UpdateLookAt();

    // The first group players with the Id, or null.
    CMotionGroupPlayers* FindGroupPlayers(MwId id) const;
    // Releases group players i and closes the gap; the new count.
    u32 RemoveGroupPlayers(u32 index);

    u32 GetGroupPlayersCount() const { return m_GroupPlayers.GetCount(); }
    CMotionGroupPlayers* GetGroupPlayers(u32 index) const
    {
        return index < m_GroupPlayers.GetCount() ? m_GroupPlayers[index] : nullptr;
    }
    CFuncManagerCharacter* GetFuncManager() const { return m_FuncManager; }
    // The owner when the access answers it as a character, else null.
    CMwNod* GetCharacter() const { return m_Character; }
    CMotionBone* GetEyeLeft() const { return m_EyeLeft; }
    CMotionBone* GetEyeRight() const { return m_EyeRight; }
    CMotionBone* GetHead() const { return m_Head; }
    CMwCmd* GetLookAtCmd() const { return m_LookAtCmd.Get(); }

    void OnDependencyDestroyed(CMwNod* nod) override;
    void OnDependencyReleased(CMwNod* nod) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // FuncManager: SetFuncManager; LookAtObject: SetLookAtObject; a path
    // that goes on past a node member goes on in that node; the group
    // players and the bones themselves are not replaced.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;

protected:
    // True while the group players are the manager's (not removed since).
    bool HoldsGroupPlayers(const CMotionGroupPlayers* group) const;

private:
    // A set, add or remove that goes into the bones or the group players:
    // true with the node's answer in result; false for other members.
    template <class Operation>
    bool IntoMemberNods(CMwMemberPath* path, u32& result, Operation operation);
    void ForgetLookAtObject();

    CMwNod* m_Character = nullptr;                    // not counted
    CFastBuffer<CMotionGroupPlayers*> m_GroupPlayers; // each counted
    CFuncManagerCharacter* m_FuncManager = nullptr;   // counted
    CMwNodRef<CMwCmdFastCall> m_LookAtCmd;
    u32 m_IsInstalled = 0;
    CMwNod* m_LookAtObject = nullptr;  // dependency link
    CMotionBone* m_EyeLeft = nullptr;  // owned (one reference)
    CMotionBone* m_EyeRight = nullptr; // owned
    CMotionBone* m_Head = nullptr;     // owned
};
