// CMotionTeamManager: the crew track of a boat. Each crew member is a node
// (tree) of the owner's solid that walks over the deck's path mesh to a named
// location and plays an animation there. A crew manoeuvre
// (CMotionTeamAction) says, for each crew member, where to go, what to play
// on arrival and for how long; PlayActionIndex starts one.
//
// The crew trees are held by dependency links: a tree that goes away is
// removed as RemoveTeamTree does. A crew member is chosen by the info's crew
// name (the member whose tree has that Id name), so crew names read from a
// file that match no tree of the owner's solid move nobody. The manager
// hands its three name lists (crew, locations, animations) to every action;
// an action it removes, and every action when it goes, is handed none, so an
// action that outlives it never reads freed lists.
//
// A route is searched on the path mesh from the triangle under the crew
// member to the location; when no route is found the crew member walks the
// straight line to it. The walk follows keys of a CFuncKeysPath at 3 units a
// second, facing along each leg on the horizontal, playing the walking
// animation (WalkAnimIndex, else animation a of manoeuvre a); on arrival the
// crew member takes the location and plays its animation for the duration
// (-1: until the next manoeuvre).
//
// The crew run is a fast call in per-frame buffer 24 on the frame's game
// time. It runs while the track's player plays: the owner makes a motion
// player for the track (CMotionPlayer::CreateForObject, or AddTrack on its
// own player) and plays it.
//
// The path mesh and the animation list (its functions named by their Id) are
// given by the owner at run time and held counted. A tree function of the
// list (CFuncTreeSubVisualSequence) plays on the crew member's tree through a
// tree track. A keyed skeleton animation (CFuncKeysSkel) plays through a
// skeleton track (CMotionSkel) on the crew member's own bones: each named bone
// of its skeleton is the owner's node of that name prefixed by the crew
// member's name (bone "UpperArmL" of "Helm" is the node "HelmUpperArmL"), so
// one list of animations serves every crew member of a solid whose node ids
// are unique. Chunks: 0x08044000 (actions, crew names), 0x08044001
// (location names), 0x08044002 (read only: the older animation list, of
// which only the functions' Id names are kept), 0x08044003 (walk animation
// index, animation names). Node lists are written u32 10 (a version, ignored
// when read), count, references; name lists count, strings. Counts are
// checked against the bytes left before anything is allocated; null entries
// are dropped and a reference of another class fails the read.
#pragma once

#include "anim/FuncKeysPath.h"
#include "anim/FuncSkel.h"
#include "anim/MotionPlayer.h"
#include "anim/MotionTeamAction.h"
#include "anim/MotionTrack.h"
#include "foundation/base/ExactArray.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/nod/MwRefBuffer.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmIso4.h"
#include "plug/func/FuncPathMesh.h"

class CFuncKeysSkel;
class CPlugShader;
class CPlugTree;
class CMwCmdFastCall;

// One crew member of a crew manager.
struct CMotionTeamMate
{
    static constexpr u32 NoIndex = 0xFFFFFFFFu;

    u32 m_StartTime = 0;
    CPlugTree* m_Tree = nullptr; // the manager's dependency link
    CFastString m_TreeName;      // its Id name when it became a crew tree
    CFastBuffer<PathMeshWaypoint> m_Waypoints;
    CMwNodRef<CFuncKeysPath> m_WalkPath;
    u32 m_Active = 0;
    u32 m_Walking = 0;
    f32 m_Speed = 3.0f;
    GmIso4 m_Destination;
    u32 m_ActionIndex = NoIndex;
    CExactArray<CMwNodRef<CMotionPlayer>> m_AnimPlayers;
    u32 m_WalkAnimIndex = NoIndex;
    u32 m_DestinationAnimIndex = NoIndex;
    u32 m_AnimStartTime = 0;
    f32 m_DestinationAnimDuration = -1.0f;
    CMotionPlayer* m_CurrentPlayer = nullptr; // one of m_AnimPlayers
    // The crew member's own skeleton (its bone ids prefixed by its name) made
    // from the animations' skeleton m_SkelSource.
    CMwNodRef<CFuncSkel> m_Skel;
    CMwNodRef<CFuncSkel> m_SkelSource;

    CMotionTeamMate();
    // The player at the index, or null (none, or out of range).
    CMotionPlayer* GetAnimPlayer(u32 index) const;
};

class CMotionTeamManager : public CMotionTrack
{
    MW_DECLARE_CLASS(CMotionTeamManager, 0x08044000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMotionTrack, {ClassId, MwChunk_ReadWrite}, {ClassId + 1, MwChunk_ReadWrite},
                  {ClassId + 2, MwChunk_Read}, {ClassId + 3, MwChunk_ReadWrite})

public:
    static constexpr u32 NoAction = 0xFFFFFFFFu;
    static constexpr u32 NoIndex = CMotionTeamMate::NoIndex;
    static constexpr u32 MemberFuncPathMesh = ClassId;
    static constexpr u32 MemberTeamTrees = ClassId + 1;
    static constexpr u32 MemberAnimList = ClassId + 2;
    static constexpr u32 MemberWalkAnimIndex = ClassId + 3;
    static constexpr u32 MemberAddAction = ClassId + 4;
    static constexpr u32 MemberActionsList = ClassId + 5;
    static constexpr u32 MemberActionToPlay = ClassId + 6;
    static constexpr u32 MemberPlayAction = ClassId + 7;
    static constexpr u32 ChunkActions = ClassId;
    static constexpr u32 ChunkLocationNames = ClassId + 1;
    static constexpr u32 ChunkOldAnims = ClassId + 2;
    static constexpr u32 ChunkAnims = ClassId + 3;
    static constexpr u32 ListVersion = 10;
    static constexpr u32 RunScheme = 24;
    static constexpr f32 WalkSpeed = 3.0f;

    CMotionTeamManager();
    // Hands none to every action and releases them, then deletes the crew
    // members (releasing their players) and leaves the crew trees.
    ~CMotionTeamManager() override;

    // Stores the owner; for a mobil each crew name known is looked up as a
    // node Id of its solid, and every node found becomes a crew tree.
    void SetOwner(CMwNod* owner) override;
    bool GetDuration(f32& seconds) override;
    void OnLoaded() override;
    void OnDependencyDestroyed(CMwNod* nod) override;
    void OnDependencyReleased(CMwNod* nod) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;

    // Starts manoeuvre i: nothing for an index at or beyond the action count
    // or without a path mesh.
    void PlayActionIndex(u32 index);
    // PlayActionIndex with ActionToPlay.
    void PlayAction() { PlayActionIndex(m_ActionIndex); }
    // Sets or clears bit 3 (IsVisible) of every crew tree's flags; answers
    // the number of crew trees.
    u32 SetTeamVisible(bool visible);
    void SetTeamShader(CPlugShader* shader);

    // A tree not yet a crew tree is appended with a new crew member; its Id
    // name joins the crew names when absent.
    void AddTeamTree(CPlugTree* tree);
    // Removes crew tree i, its crew member and its name.
    void RemoveTeamTree(u32 index);
    // The deck (none allowed): its locations' names become the location
    // names; none keeps the names known.
    void SetFuncPathMesh(CFuncPathMesh* mesh);
    CFuncPathMesh* GetFuncPathMesh() const { return m_FuncPathMesh.Get(); }
    // The animations every crew member can play (none allowed): one player
    // per animation for each crew member, the names their Id names.
    void SetAnimList(CMwRefBuffer* list);
    CMwRefBuffer* GetAnimList() const { return m_AnimList.Get(); }
    void AddAnim(CMwNod* func);
    void RemoveAnim(u32 index);
    void AddAnimName(const char* name);
    void SetWalkAnimIndex(u32 index);
    u32 GetWalkAnimIndex() const { return m_WalkAnimIndex; }
    void AddAction();
    void RemoveAction(u32 index);
    u32 GetActionCount() const { return m_ActionsList.GetCount(); }
    CMotionTeamAction* GetAction(u32 index) const
    {
        return index < m_ActionsList.GetCount() ? m_ActionsList[index] : nullptr;
    }
    u32 GetActionToPlay() const { return m_ActionIndex; }
    void SetActionToPlay(u32 index) { m_ActionIndex = index; }

    u32 GetTeamTreeCount() const { return m_TeamTrees.GetCount(); }
    CPlugTree* GetTeamTree(u32 index) const { return m_TeamTrees[index]; }
    CMotionTeamMate* GetTeamMate(u32 index) const { return m_TeamMates[index]; }
    const CMotionTeamNames& GetTeamMateNames() const { return m_TeamMateNames; }
    const CMotionTeamNames& GetLocationNames() const { return m_LocationNames; }
    const CMotionTeamNames& GetAnimNames() const { return m_AnimNames; }

    // The manoeuvre asked last (whether or not it could start) and how many
    // were asked.
    u32 GetLastPlayedAction() const { return m_LastPlayedAction; }
    u32 GetPlayedActionCount() const { return m_PlayedActionCount; }
    bool IsTeamVisible() const { return m_bTeamVisible != 0; }

    // One crew run.
    void Run();
    // Starts the crew member on its waypoints (the first its position) at
    // now: already at the destination it plays the animation there (or
    // keeps it), otherwise it walks there.
    void StartTeamMate(CMotionTeamMate& mate, u32 now, const GmIso4& destination, u32 action, u32 anim,
                       f32 duration);

private:
    void HandNamesTo(CMotionTeamAction* action) const;
    void HandNames() const;
    void BuildPlayers(CMotionTeamMate& mate);
    // The crew member's own skeleton of the animations' skeleton (made once
    // for that skeleton); null without one.
    static CFuncSkel* MateSkel(CMotionTeamMate& mate, CFuncSkel* skel);
    // The player's skeleton track of the keys on the crew member's bones,
    // its period the keys' length.
    static void AddSkelTrack(CMotionTeamMate& mate, CMotionPlayer& player, CFuncKeysSkel* keys);
    void StepMate(CMotionTeamMate& mate, u32 now);
    // The crew member whose tree has the name as Id, or null.
    CMotionTeamMate* FindMate(const CFastString& name) const;
    // Drops crew member i, its tree and its crew name; its players wait in
    // m_Retired when the tree is going (its dependants are being told).
    void DropMate(u32 index, bool treeGoing);
    void ReleaseRetired();
    void ReadActions(CClassicArchive& ar);
    void ArchiveNames(CClassicArchive& ar, CMotionTeamNames& names);
    void ReadOldAnims(CClassicArchive& ar);
    static u32 Now();

    CFastBuffer<CMotionTeamAction*> m_ActionsList; // counted (MwStoreRef)
    CMwNodRef<CFuncPathMesh> m_FuncPathMesh;
    CFastBuffer<CPlugTree*> m_TeamTrees; // dependency links
    CMotionTeamNames m_TeamMateNames;
    CMotionTeamNames m_LocationNames;
    CMotionTeamNames m_AnimNames;
    CFastBuffer<CMotionTeamMate*> m_TeamMates; // owned
    CMwNodRef<CMwRefBuffer> m_AnimList;
    u32 m_WalkAnimIndex = NoIndex;
    u32 m_ActionIndex = 0;
    u32 m_LastPlayedAction = NoAction;
    u32 m_PlayedActionCount = 0;
    u32 m_bTeamVisible = 1;
    CExactArray<CMwNodRef<CMotionPlayer>> m_Retired;
};
