/*
 * Manages a crew of trees on a path mesh. Each added tree becomes a mate whose players are built
 * one per entry of the animation list. Actions name mates, a location on the mesh and a goal
 * animation. PlayActionIndex finds each mate's path, and StartTeamMate turns it into walk keys and
 * starts the walk animation. Run steps every active mate each frame: the mate follows its keys,
 * then plays the goal animation for its duration. The name lists are given to the actions as
 * pointers and handed again after changes; the reflected action list holds raw counted references.
 */
#include "plug/func/MotionTeamManager.h"

#include "anim/FuncKeysArchive.h"
#include "anim/FuncKeysSkel.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/param/MwMemberSteps.h"
#include "geometry/GmMat3.h"
#include "geometry/GmQuat.h"
#include "plug/func/FuncTree.h"
#include "plug/func/MotionSkel.h"
#include "plug/func/MotionTrackTree.h"
#include "plug/tree/PlugTree.h"
#include "system/SystemNodArchive.h"

#include <cmath>
#include <cstring>

MW_REGISTER_CLASS(CMotionTeamManager, CMotionTrack)

namespace
{
// Plain members are stored directly. SetComputed routes writes through VirtualSet, and
// ReadComputed routes reads through VirtualGet.
constexpr u32 Plain = MwAccess_Read | MwAccess_Write;
constexpr u32 SetComputed = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
constexpr u32 ReadComputed = MwAccess_Read | MwAccess_VirtualGet;

// The Id name of a node; empty without one.
CFastString IdNameOf(CMwNod* nod)
{
    CFastString name;
    if (MwId* id = nod ? nod->GetMwIdPtr() : nullptr; id && !id->IsUnassigned())
        id->GetNameInto(name);
    return name;
}

bool HasName(const CMotionTeamNames& names, const char* name)
{
    for (const CFastString& listed : names)
        if (std::strcmp(listed.GetText(), name) == 0)
            return true;
    return false;
}

void AppendName(CMotionTeamNames& names, const CFastString& name)
{
    const u32 count = names.GetCount();
    names.SetCount(count + 1);
    names[count] = name;
}
} // namespace

struct CMotionTeamManager::SMwMembers
{
    using C = CMotionTeamManager;
    static inline CMwMemberInfoClass FuncPathMesh =
        MwMemberClass(MemberFuncPathMesh, "FuncPathMesh", MW_FIELD(C, m_FuncPathMesh), "FuncPathMesh",
                      SetComputed, MwToolFlags_Default, &CFuncPathMesh::s_MwClassInfo);
    // Adding and removing go through VirtualAdd and VirtualSub, so a mate is made or dropped along
    // with its tree.
    static inline CMwMemberInfoContainer TeamTrees = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_FastBuffer), MemberTeamTrees, "TeamTrees",
        MW_FIELD(C, m_TeamTrees), "TeamTrees",
        MwAccess_Read | MwAccess_Add | MwAccess_Sub | MwAccess_VirtualAdd | MwAccess_VirtualSub,
        MwToolFlags_Default, MwAccess_Read, "TeamTree", &CPlugTree::s_MwClassInfo);
    // The animation list node (none while there is none).
    static inline CMwMemberInfoClass AnimList =
        MwMemberClass(MemberAnimList, "AnimList", MW_NO_FIELD, "AnimList", ReadComputed, MwToolFlags_Default,
                      &CMwRefBuffer::s_MwClassInfo);
    // Written through VirtualSet so the index is copied into every mate.
    static inline CMwMemberInfo WalkAnimIndex =
        MwMemberValue(EMwType_Natural, MemberWalkAnimIndex, "WalkAnimIndex", MW_FIELD(C, m_WalkAnimIndex),
                      "WalkAnimIndex", SetComputed);
    static inline CMwMemberInfoAction AddAction =
        MwMemberAction(MemberAddAction, "AddAction", MW_ACTION(C, AddAction), "AddAction", MwAccess_Write);
    // Has no add access; new actions come only from AddAction. Removing goes through VirtualSub.
    static inline CMwMemberInfoContainer ActionsList = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_FastBuffer), MemberActionsList, "ActionsList",
        MW_FIELD(C, m_ActionsList), "ActionsList", MwAccess_Read | MwAccess_Sub | MwAccess_VirtualSub,
        MwToolFlags_Default, MwAccess_Read, "Action", &CMotionTeamAction::s_MwClassInfo);
    // A plain field: writing it does not play the action.
    static inline CMwMemberInfo ActionToPlay =
        MwMemberValue(EMwType_Natural, MemberActionToPlay, "ActionToPlay", MW_FIELD(C, m_ActionIndex),
                      "ActionToPlay", Plain);
    static inline CMwMemberInfoAction PlayAction = MwMemberAction(
        MemberPlayAction, "PlayAction", MW_ACTION(C, PlayAction), "PlayAction", MwAccess_Write);
    static inline CMwMemberInfo* const Table[] = {&FuncPathMesh, &TeamTrees,   &AnimList,     &WalkAnimIndex,
                                                  &AddAction,    &ActionsList, &ActionToPlay, &PlayAction};
};
MW_REGISTER_MEMBERS(CMotionTeamManager, CMotionTeamManager::SMwMembers::Table)

// ---------------------------------------------------------------------------
// Crew members

CMotionTeamMate::CMotionTeamMate() : m_WalkPath(new CFuncKeysPath)
{
    m_Destination.SetIdentity();
}

CMotionPlayer* CMotionTeamMate::GetAnimPlayer(u32 index) const
{
    return index < m_AnimPlayers.GetCount() ? m_AnimPlayers[index].Get() : nullptr;
}

// ---------------------------------------------------------------------------
// Life

CMotionTeamManager::CMotionTeamManager()
{
    AddFastCall(this, &CMotionTeamManager::Run, RunScheme);
}

CMotionTeamManager::~CMotionTeamManager()
{
    // The list is copied and emptied before the references go, so the reflected list never holds a
    // dropped action. Each action's name pointers into this manager are cleared.
    CFastBuffer<CMotionTeamAction*> actions = m_ActionsList;
    m_ActionsList.Clear();
    for (CMotionTeamAction* action : actions)
    {
        // The reflected list's reference, taken back and let go.
        const CMwNodRef<CMotionTeamAction> held = CMwNodRef<CMotionTeamAction>::Adopt(action);
        held->SetTeamMateNames(nullptr);
        held->SetLocationNames(nullptr);
        held->SetAnimNames(nullptr);
    }
    // Mates are dropped from the end so that the remaining indices stay valid. treeGoing false
    // takes the manager out of each tree's dependants.
    while (m_TeamMates.GetCount() != 0)
        DropMate(m_TeamMates.GetCount() - 1, false);
    // Retired players are released last, once every mate is gone.
    m_Retired.Clear();
}

bool CMotionTeamManager::GetDuration(f32& seconds)
{
    // The duration is always 10 seconds.
    seconds = 10.0f;
    return true;
}

u32 CMotionTeamManager::Now()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    // Gives 0 when there is no command core or no time.
    const u32* time = core ? core->GetClock().GetTime() : nullptr;
    return time ? *time : 0;
}

void CMotionTeamManager::SetOwner(CMwNod* owner)
{
    CMotionTrack::SetOwner(owner);
    // The names are read before the trees are added (adding may add names).
    const CMotionTeamNames names = m_TeamMateNames;
    for (const CFastString& name : names)
    {
        CPlugTree* tree = nullptr;
        // A false result from FindOwnerTree ends the loop; a true result with no tree skips that
        // name.
        if (!CMotionTrackTree::FindOwnerTree(owner, MwId::CreateFromName(name.GetText()), tree))
            break;
        if (tree)
            AddTeamTree(tree);
    }
    // Players built before an owner was known get it here.
    if (owner)
        for (CMotionTeamMate* mate : m_TeamMates)
            for (CMwNodRef<CMotionPlayer>& player : mate->m_AnimPlayers)
                if (player)
                    player->SetOwner(owner);
}

void CMotionTeamManager::OnLoaded()
{
    CMotionTrack::OnLoaded();
    HandNames();
}

void CMotionTeamManager::HandNamesTo(CMotionTeamAction* action) const
{
    // Pointers to this manager's own lists: actions see later changes, and the pointers must be
    // cleared before an action outlives the manager.
    action->SetTeamMateNames(&m_TeamMateNames);
    action->SetLocationNames(&m_LocationNames);
    action->SetAnimNames(&m_AnimNames);
}

void CMotionTeamManager::HandNames() const
{
    for (CMotionTeamAction* action : m_ActionsList)
        HandNamesTo(action);
}

// ---------------------------------------------------------------------------
// Crew trees

void CMotionTeamManager::AddTeamTree(CPlugTree* tree)
{
    if (!tree)
        return;
    // Players retired while a tree was going are released here, outside the tree's notification.
    ReleaseRetired();
    bool listed = false;
    for (CPlugTree* held : m_TeamTrees)
        listed = listed || held == tree;
    if (!listed)
    {
        // m_TeamTrees and m_TeamMates stay parallel: a tree and its mate share one index.
        m_TeamTrees.Add(tree);
        // As a dependant, the manager drops the mate when the tree goes.
        tree->DependantAdd(this);
        auto* mate = new CMotionTeamMate;
        mate->m_Tree = tree;
        mate->m_TreeName = IdNameOf(tree);
        mate->m_WalkAnimIndex = m_WalkAnimIndex;
        m_TeamMates.Add(mate);
        BuildPlayers(*mate);
    }
    // The name is added even for a tree already listed, but never twice.
    const CFastString name = IdNameOf(tree);
    if (!HasName(m_TeamMateNames, name.GetText()))
        AppendName(m_TeamMateNames, name);
    HandNames();
}

void CMotionTeamManager::DropMate(u32 index, bool treeGoing)
{
    CMotionTeamMate* mate = m_TeamMates[index];
    CPlugTree* tree = m_TeamTrees[index];
    m_TeamMates.RemoveAt(index);
    m_TeamTrees.RemoveAt(index);
    // When the tree itself is going, it is the one notifying its dependants, so it is left alone.
    if (!treeGoing && tree)
        tree->DependantRemoveIfPresent(this);
    // Only the first matching name is removed.
    for (u32 i = 0; i < m_TeamMateNames.GetCount(); ++i)
        if (std::strcmp(m_TeamMateNames[i].GetText(), mate->m_TreeName.GetText()) == 0)
        {
            m_TeamMateNames.RemoveRange(i, 1);
            break;
        }
    for (CMwNodRef<CMotionPlayer>& player : mate->m_AnimPlayers)
    {
        if (!player)
            continue;
        // Every player is stopped. When the tree is going, it stays alive in m_Retired until the
        // next ReleaseRetired.
        player->Stop();
        if (treeGoing)
        {
            // Its track leaves the tree's dependants when it goes: not
            // while the tree tells them.
            const u32 count = m_Retired.GetCount();
            m_Retired.SetCount(count + 1);
            m_Retired[count] = player.Get();
        }
    }
    // Deleting the mate releases any player that was not retired.
    delete mate;
}

void CMotionTeamManager::ReleaseRetired()
{
    m_Retired.Clear();
}

void CMotionTeamManager::RemoveTeamTree(u32 index)
{
    // An index out of range is ignored.
    if (index >= m_TeamTrees.GetCount())
        return;
    ReleaseRetired();
    DropMate(index, false);
    HandNames();
}

void CMotionTeamManager::OnDependencyDestroyed(CMwNod* nod)
{
    // Walks from the end, so that DropMate's removal does not shift entries still to be visited.
    for (u32 i = m_TeamTrees.GetCount(); i-- > 0;)
        if (m_TeamTrees[i] == nod)
        {
            DropMate(i, true);
            HandNames();
        }
    CMotionTrack::OnDependencyDestroyed(nod);
}

void CMotionTeamManager::OnDependencyReleased(CMwNod* nod)
{
    for (u32 i = m_TeamTrees.GetCount(); i-- > 0;)
        if (m_TeamTrees[i] == nod)
        {
            DropMate(i, true);
            HandNames();
        }
    CMotionTrack::OnDependencyReleased(nod);
}

CMotionTeamMate* CMotionTeamManager::FindMate(const CFastString& name) const
{
    // Matches the tree's current id name, not the name stored when the mate was made.
    for (CMotionTeamMate* mate : m_TeamMates)
        if (mate->m_Tree && std::strcmp(IdNameOf(mate->m_Tree).GetText(), name.GetText()) == 0)
            return mate;
    return nullptr;
}

u32 CMotionTeamManager::SetTeamVisible(bool visible)
{
    m_bTeamVisible = visible ? 1 : 0;
    for (CPlugTree* tree : m_TeamTrees)
        tree->SetFlag(CPlugTree::Flag_IsVisible, visible);
    // Returns the number of crew trees.
    return m_TeamTrees.GetCount();
}

void CMotionTeamManager::SetTeamShader(CPlugShader* shader)
{
    for (CPlugTree* tree : m_TeamTrees)
        tree->SetShader(shader);
}

// ---------------------------------------------------------------------------
// Path mesh, animations, actions

void CMotionTeamManager::SetFuncPathMesh(CFuncPathMesh* mesh)
{
    m_FuncPathMesh = mesh;
    // A null mesh keeps the old location names.
    if (!mesh)
        return;
    m_LocationNames.Clear();
    for (const CMwNodRef<CFuncPathMeshLocation>& location : mesh->GetLocations())
        AppendName(m_LocationNames, location->GetName());
    HandNames();
}

void CMotionTeamManager::BuildPlayers(CMotionTeamMate& mate)
{
    // Old players are stopped before they are released. The current player is cleared because it
    // pointed into the list.
    for (CMwNodRef<CMotionPlayer>& player : mate.m_AnimPlayers)
        if (player)
            player->Stop();
    mate.m_CurrentPlayer = nullptr;
    mate.m_AnimPlayers.Clear();
    // One player per list entry: an entry that is neither a tree function nor skeleton keys leaves
    // an empty player, so player indices still match the list.
    const u32 count = m_AnimList ? m_AnimList->GetCount() : 0;
    mate.m_AnimPlayers.SetCount(count);
    for (u32 i = 0; i < count; ++i)
    {
        CMwNod* nod = m_AnimList->GetAt(i);
        CMwNodRef<CMotionPlayer> player(new CMotionPlayer);
        if (nod && nod->IsKindOf(CFuncTree::ClassId))
        {
            auto* func = static_cast<CFuncTree*>(nod);
            CMwNodRef<CMotionTrackTree> track(new CMotionTrackTree);
            track->SetTree(mate.m_Tree);
            track->SetFuncTree(func);
            player->AddTrack(track.Get());
            // Seconds to whole milliseconds, truncated: a period of 1.2345 s gives 1234.
            player->GetBaseCmd()->SetPeriod(static_cast<u32>(func->GetPeriod() * 1000.0f));
        }
        else if (nod && nod->IsKindOf(CFuncKeysSkel::ClassId))
            AddSkelTrack(mate, *player, static_cast<CFuncKeysSkel*>(nod));
        if (GetOwner())
            player->SetOwner(GetOwner());
        mate.m_AnimPlayers[i] = player.Get();
    }
}

CFuncSkel* CMotionTeamManager::MateSkel(CMotionTeamMate& mate, CFuncSkel* skel)
{
    if (!skel)
        return nullptr;
    // The mate's skeleton is reused while it comes from the same source skeleton with the same
    // bone count.
    if (mate.m_SkelSource.Get() == skel && mate.m_Skel && mate.m_Skel->GetBoneCount() == skel->GetBoneCount())
        return mate.m_Skel.Get();
    CMwNodRef<CFuncSkel> own(new CFuncSkel);
    CExactArray<MwId>& ids = own->GetBoneIds();
    ids.SetCount(skel->GetBoneCount());
    for (u32 i = 0; i < skel->GetBoneCount(); ++i)
    {
        const MwId bone = skel->GetBoneId(i);
        // Only named bones can be the crew member's own; the others stay.
        ids[i] = bone.IsName()
                     ? MwId::CreateFromName(
                           CFastString(mate.m_TreeName.GetText(), bone.GetName().GetText(), "").GetText())
                     : bone;
    }
    mate.m_Skel = own;
    mate.m_SkelSource = skel;
    return own.Get();
}

void CMotionTeamManager::AddSkelTrack(CMotionTeamMate& mate, CMotionPlayer& player, CFuncKeysSkel* keys)
{
    // The keys' skeleton is replaced by the mate's own ids, so the same keys drive each mate's
    // bones.
    CFuncSkel* own = MateSkel(mate, keys->GetSkel());
    if (!own)
        return;
    // The local reference takes the new track, which starts with count 0.
    CMwNodRef<CMotionTrack> track(CMotionSkel::MakeForKeys(keys));
    auto* skel = static_cast<CMotionSkel*>(track.Get());
    // The pose that SetKeysSkel made for the keys' skeleton is moved onto the mate's skeleton, so
    // Register finds the mate's nodes.
    if (CFuncSkelValues* pose = skel->GetPose())
        pose->SetSkel(own);
    player.AddTrack(track.Get());
    f32 seconds = 0.0f;
    // Rounded to the nearest millisecond: 1.2345 s gives 1234.5 + 0.5, which is 1235.
    if (skel->GetDuration(seconds) && seconds > 0.0f)
        player.GetBaseCmd()->SetPeriod(static_cast<u32>(seconds * 1000.0f + 0.5f));
}

void CMotionTeamManager::SetAnimList(CMwRefBuffer* list)
{
    // Retired players are released before every player is rebuilt.
    ReleaseRetired();
    m_AnimList = list;
    for (CMotionTeamMate* mate : m_TeamMates)
        BuildPlayers(*mate);
    // The names are rebuilt one per entry; an entry without an id gives an empty name.
    m_AnimNames.Clear();
    if (list)
        for (u32 i = 0; i < list->GetCount(); ++i)
            AppendName(m_AnimNames, IdNameOf(list->GetAt(i)));
    HandNames();
}

void CMotionTeamManager::AddAnim(CMwNod* func)
{
    // Only tree functions and skeleton keys are accepted.
    if (!func || !(func->IsKindOf(CFuncTree::ClassId) || func->IsKindOf(CFuncKeysSkel::ClassId)))
        return;
    if (!m_AnimList)
        m_AnimList = new CMwRefBuffer;
    m_AnimList->Add(func);
    // Rebuilds every mate's players and the animation names.
    SetAnimList(m_AnimList.Get());
}

void CMotionTeamManager::RemoveAnim(u32 index)
{
    if (!m_AnimList || index >= m_AnimList->GetCount())
        return;
    m_AnimList->RemoveAt(index);
    SetAnimList(m_AnimList.Get());
}

void CMotionTeamManager::AddAnimName(const char* name)
{
    // Adds a name only; no player is built and the list is left as it is.
    AppendName(m_AnimNames, CFastString(name));
    for (CMotionTeamAction* action : m_ActionsList)
        action->SetAnimNames(&m_AnimNames);
}

void CMotionTeamManager::SetWalkAnimIndex(u32 index)
{
    m_WalkAnimIndex = index;
    for (CMotionTeamMate* mate : m_TeamMates)
        mate->m_WalkAnimIndex = index;
}

void CMotionTeamManager::AddAction()
{
    CMwNodRef<CMotionTeamAction> action(new CMotionTeamAction);
    HandNamesTo(action.Get());
    // Detach moves the reference into the reflected list. RemoveAction and the destructor take it
    // back with Adopt.
    m_ActionsList.Add(action.Detach());
}

void CMotionTeamManager::RemoveAction(u32 index)
{
    if (index >= m_ActionsList.GetCount())
        return;
    // The reflected list's reference, taken back and let go.
    const CMwNodRef<CMotionTeamAction> action = CMwNodRef<CMotionTeamAction>::Adopt(m_ActionsList[index]);
    m_ActionsList.RemoveAt(index);
    action->SetTeamMateNames(nullptr);
    action->SetLocationNames(nullptr);
    action->SetAnimNames(nullptr);
}

// ---------------------------------------------------------------------------
// Manoeuvres

void CMotionTeamManager::PlayActionIndex(u32 index)
{
    // The index and count are recorded even when the action or the mesh is missing.
    m_LastPlayedAction = index;
    ++m_PlayedActionCount;
    ReleaseRetired();
    CFuncPathMesh* mesh = m_FuncPathMesh.Get();
    if (index >= m_ActionsList.GetCount() || !mesh)
        return;
    const u32 now = Now();
    // The action stays while its crew starts, whatever the players do.
    CMwNodRef<CMotionTeamAction> action(m_ActionsList[index]);
    const CFuncPathMesh::LocationList& locations = mesh->GetLocations();
    for (u32 i = 0; i < action->GetTeamMateCount(); ++i)
    {
        const CMotionTeamActionInfo* info = action->GetTeamMate(i);
        // A mate name with no crew tree, or a location index past the mesh's locations, is
        // skipped.
        CMotionTeamMate* mate = FindMate(info->GetTeamMateName());
        const u32 at = info->GetLocationNameIndex();
        if (!mate || at >= locations.GetCount())
            continue;
        const GmIso4& destination = locations[at]->GetLocation();
        const GmVec3 position = mate->m_Tree->GetLocation().m_Trans;
        const GmVec3& goal = destination.m_Trans;
        // The path search starts from the mesh triangle under the mate's current position.
        if (!mesh->FindPath(mate->m_Waypoints, mesh->GetTriangleId(position), position, goal))
        {
            // No way found: the straight line.
            mate->m_Waypoints.Clear();
            mate->m_Waypoints.Add(
                PathMeshWaypoint{position.x, position.y, position.z, CFuncPathMesh::NoTriangle});
            mate->m_Waypoints.Add(PathMeshWaypoint{goal.x, goal.y, goal.z, CFuncPathMesh::NoTriangle});
        }
        StartTeamMate(*mate, now, destination, index, info->GetAnimIndexAtGoal(),
                      info->GetAnimAtGoalDuration());
    }
}

void CMotionTeamManager::StartTeamMate(CMotionTeamMate& mate, u32 now, const GmIso4& destination, u32 action,
                                       u32 anim, f32 duration)
{
    // A goal animation the mate has no player for becomes NoIndex.
    if (!mate.GetAnimPlayer(anim))
        anim = NoIndex;
    // A mate already near the destination skips the walk and goes straight to its goal animation.
    if (mate.m_Tree->GetLocation().IsNear(destination))
    {
        mate.m_Active = 0;
        mate.m_Walking = 0;
        mate.m_ActionIndex = action;
        mate.m_WalkPath->RemoveAllKeys();
        mate.m_DestinationAnimDuration = duration;
        // When the goal animation is the same as before, its player is not stopped; Play is called
        // on it again below.
        if (anim != mate.m_DestinationAnimIndex)
        {
            if (mate.m_CurrentPlayer)
                mate.m_CurrentPlayer->Stop();
            mate.m_CurrentPlayer = nullptr;
            mate.m_DestinationAnimIndex = anim;
        }
        mate.m_StartTime = now;
        // Without a goal animation the mate stays inactive.
        if (anim == NoIndex)
            return;
        mate.m_Active = 1;
        mate.m_CurrentPlayer = mate.GetAnimPlayer(anim);
        mate.m_CurrentPlayer->Play();
        mate.m_AnimStartTime = now;
        return;
    }

    // A walk starts: the running animation stops first.
    if (mate.m_Active && mate.m_CurrentPlayer)
        mate.m_CurrentPlayer->Stop();
    mate.m_CurrentPlayer = nullptr;
    mate.m_Active = 1;
    mate.m_Walking = 1;
    mate.m_ActionIndex = action;
    mate.m_DestinationAnimIndex = anim;
    mate.m_DestinationAnimDuration = duration;
    CFuncKeysPath& path = *mate.m_WalkPath;
    path.RemoveAllKeys();
    const GmVec3 zero = {0.0f, 0.0f, 0.0f};
    const GmVec3 up = {0.0f, 1.0f, 0.0f};
    GmVec3 previous = mate.m_Tree->GetLocation().m_Trans;
    GmQuat rotation;
    rotation.SetIdentity();
    f32 t = 0.0f;
    // The first key is the tree's position at t = 0 with the identity rotation. Waypoint 0 is not
    // used; the walk starts from the tree itself.
    path.InsertKey(t, previous, rotation, zero);
    for (u32 i = 1; i < mate.m_Waypoints.GetCount(); ++i)
    {
        const PathMeshWaypoint& w = mate.m_Waypoints[i];
        const GmVec3 point = {w.x, w.y, w.z};
        const GmVec3 v = point - previous;
        const f32 length = v.GetLength();
        // A segment shorter than 0.00001, or a vertical one with no flat part, keeps the previous
        // rotation.
        if (length >= 0.00001f)
        {
            const GmVec3 flat = {v.x, 0.0f, v.z};
            if (flat.GetSquaredLength() > 0.0f)
            {
                GmMat3 facing;
                // The facing turns about the up axis only, toward the segment's flat direction.
                facing.SetFromUpDir(up, flat);
                rotation.SetFromMat3(facing);
            }
        }
        // Each waypoint gives a key at the start of its segment, already turned toward that
        // segment.
        path.InsertKey(t, previous, rotation, zero);
        // A segment of length 3 at speed 1.5 adds 2 to t.
        t += length / mate.m_Speed;
        previous = point;
    }
    // The last key sits on the last point with the last rotation.
    path.InsertKey(t, previous, rotation, zero);
    // The walk ends by setting this exact location.
    mate.m_Destination = destination;
    u32 walk = mate.GetAnimPlayer(mate.m_WalkAnimIndex) ? mate.m_WalkAnimIndex : NoIndex;
    if (walk == NoIndex && mate.GetAnimPlayer(action))
        walk = action;
    if (walk != NoIndex)
    {
        mate.m_CurrentPlayer = mate.GetAnimPlayer(walk);
        mate.m_CurrentPlayer->Play();
    }
    mate.m_StartTime = now;
}

void CMotionTeamManager::Run()
{
    // One time value for every mate in this run.
    const u32 now = Now();
    for (u32 i = 0; i < m_TeamMates.GetCount(); ++i)
        if (m_TeamMates[i]->m_Active)
            StepMate(*m_TeamMates[i], now);
}

void CMotionTeamManager::StepMate(CMotionTeamMate& mate, u32 now)
{
    if (mate.m_Walking)
    {
        // Elapsed milliseconds to seconds: a start of 1000 and a now of 3500 give 2.5. Unsigned
        // subtraction keeps this right across a wrap of the clock.
        const f32 t = static_cast<f32>(now - mate.m_StartTime) * 0.001f;
        const CExactArray<f32>& times = mate.m_WalkPath->GetXs();
        const f32 end = times.GetCount() != 0 ? times[times.GetCount() - 1] : 0.0f;
        // Past the last key, the mate snaps to its destination and switches to the goal animation,
        // or goes inactive without one.
        if (t > end)
        {
            mate.m_Tree->SetLocation(mate.m_Destination);
            if (mate.m_CurrentPlayer)
                mate.m_CurrentPlayer->Stop();
            mate.m_CurrentPlayer = nullptr;
            mate.m_Walking = 0;
            if (CMotionPlayer* player = mate.GetAnimPlayer(mate.m_DestinationAnimIndex))
            {
                mate.m_CurrentPlayer = player;
                player->Play();
                mate.m_AnimStartTime = now;
            }
            else
                mate.m_Active = 0;
            return;
        }
        GmIso4 location;
        u32 lower = 0;
        mate.m_WalkPath->GetLocation(t, location, lower);
        mate.m_Tree->SetLocation(location);
        return;
    }
    // A duration of -1 lets the goal animation play without an end.
    if (mate.m_DestinationAnimDuration == -1.0f)
        return;
    // A duration of 2 stops the animation once 2000 ms have passed since it started.
    if (static_cast<f32>(now - mate.m_AnimStartTime) * 0.001f >= mate.m_DestinationAnimDuration)
    {
        if (mate.m_CurrentPlayer)
            mate.m_CurrentPlayer->Stop();
        mate.m_CurrentPlayer = nullptr;
        mate.m_Active = 0;
    }
}

// ---------------------------------------------------------------------------
// Archive

void CMotionTeamManager::ArchiveNames(CClassicArchive& ar, CMotionTeamNames& names)
{
    // The count comes first; on a read it sizes the list before the strings are read.
    u32 count = names.GetCount();
    ar.ArchiveNat32(&count);
    if (!ar.IsWriting())
    {
        // A string takes at least its u32 length in binary, a character in text.
        FuncCheckCount(ar, count, ar.IsText() ? 1u : 4u, "Crew names");
        names.Clear();
        names.SetCount(count);
    }
    for (u32 i = 0; i < count; ++i)
        ar.ArchiveString(&names[i]);
}

void CMotionTeamManager::ReadActions(CClassicArchive& ar)
{
    u32 version = 0;
    // The version is read but not checked.
    ar.ArchiveNat32(&version);
    u32 count = 0;
    ar.ArchiveNat32(&count);
    FuncCheckCount(ar, count, ar.IsText() ? 1u : 4u, "Crew manoeuvres");
    CExactArray<CMwNodRef<CMotionTeamAction>> read;
    read.SetCount(count);
    u32 kept = 0;
    for (u32 i = 0; i < count; ++i)
    {
        CMwNod* nod = nullptr;
        CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CMotionTeamAction::ClassId);
        // Null references are dropped; kept counts only the actions that were read.
        if (nod)
            read[kept++] = static_cast<CMotionTeamAction*>(nod);
    }
    // The old actions go through RemoveAction, which releases their references and clears their
    // name pointers, once every new reference is read. OnLoaded hands the names to the new
    // actions.
    while (m_ActionsList.GetCount() != 0)
        RemoveAction(m_ActionsList.GetCount() - 1);
    for (u32 i = 0; i < kept; ++i)
        m_ActionsList.Add(read[i].Detach());
}

void CMotionTeamManager::ReadOldAnims(CClassicArchive& ar)
{
    u32 version = 0;
    ar.ArchiveNat32(&version);
    u32 count = 0;
    ar.ArchiveNat32(&count);
    FuncCheckCount(ar, count, ar.IsText() ? 1u : 4u, "Crew animations");
    CMotionTeamNames names;
    for (u32 i = 0; i < count; ++i)
    {
        // Each reference is read and dropped; only its id name is kept.
        CMwNod* nod = CSystemNodArchive::ArchiveDroppedNodRef(ar);
        if (!nod)
            continue;
        // A reference that is not a tree function throws with its index.
        if (!nod->IsKindOf(CFuncTree::ClassId))
            FuncThrowRead("Crew animations", "reference of a wrong class at", i);
        AppendName(names, IdNameOf(nod));
    }
    // Replaces the animation names as a whole.
    m_AnimNames = names;
}

u32 CMotionTeamManager::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case ChunkActions:
        // Actions are written as version, count and references. The crew names follow them in both
        // directions.
        if (!ar.IsWriting())
            ReadActions(ar);
        else
        {
            u32 version = ListVersion;
            ar.ArchiveNat32(&version);
            u32 count = m_ActionsList.GetCount();
            ar.ArchiveNat32(&count);
            for (CMotionTeamAction* action : m_ActionsList)
            {
                CMwNod* nod = action;
                ar.ArchiveNodRef(nod);
            }
        }
        ArchiveNames(ar, m_TeamMateNames);
        return 0;
    case ChunkLocationNames:
        ArchiveNames(ar, m_LocationNames);
        return 0;
    case ChunkOldAnims:
        ReadOldAnims(ar);
        return 0;
    case ChunkAnims:
        ar.ArchiveNat32(&m_WalkAnimIndex);
        // On a read, the index is copied into every mate.
        if (!ar.IsWriting())
            SetWalkAnimIndex(m_WalkAnimIndex);
        ArchiveNames(ar, m_AnimNames);
        return 0;
    default:
        return CMotionTrack::ArchiveChunk(ar, chunkId);
    }
}

// ---------------------------------------------------------------------------
// Members

u32 CMotionTeamManager::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    if (MwCurrentMemberId(path) != MemberAnimList)
        return CMotionTrack::VirtualGet(path, out);
    return MwAnswerNod(path, out, m_AnimList.Get());
}

u32 CMotionTeamManager::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    if (id == MemberFuncPathMesh)
    {
        // The local reference keeps the mesh alive while a longer path is forwarded to it.
        CMwNodRef<CFuncPathMesh> held = m_FuncPathMesh;
        u32 result = MwParam_Ok;
        if (MwForwardPastNod(path, held.Get(), result,
                             [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
            return result;
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        // A node of another class is refused; null clears the mesh, but the location names are
        // kept.
        if (nod && !nod->IsKindOf(CFuncPathMesh::ClassId))
            return MwParam_NullOrRange;
        SetFuncPathMesh(static_cast<CFuncPathMesh*>(nod));
        return MwParam_Ok;
    }
    if (id == MemberWalkAnimIndex)
    {
        u32 index = 0;
        // A value that cannot be taken as a natural is refused.
        if (!MwTakeValue(path, value, index))
            return MwParam_NullOrRange;
        SetWalkAnimIndex(index);
        return MwParam_Ok;
    }
    return CMotionTrack::VirtualSet(path, value);
}

u32 CMotionTeamManager::VirtualAdd(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != MemberTeamTrees)
        return CMotionTrack::VirtualAdd(path, value);
    // The member id is popped before the value is checked.
    path->Pop(nullptr);
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    // Only a non-null tree can be added.
    if (!nod || !nod->IsKindOf(CPlugTree::ClassId))
        return MwParam_NullOrRange;
    AddTeamTree(static_cast<CPlugTree*>(nod));
    return MwParam_Ok;
}

u32 CMotionTeamManager::VirtualSub(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    if (id != MemberTeamTrees && id != MemberActionsList)
        return CMotionTrack::VirtualSub(path, value);
    path->Pop(nullptr);
    u32 index = 0;
    // The element index comes from the path and value; an index that cannot be read is refused.
    if (!MwPopElementIndex(path, value, index))
        return MwParam_NullOrRange;
    const u32 count = id == MemberTeamTrees ? m_TeamTrees.GetCount() : m_ActionsList.GetCount();
    // An index past the chosen list's count is refused before anything is removed.
    if (index >= count)
        return MwParam_NullOrRange;
    if (id == MemberTeamTrees)
        RemoveTeamTree(index);
    else
        RemoveAction(index);
    return MwParam_Ok;
}
