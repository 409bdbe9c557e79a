// The crew manager: crew trees found by name in the owner's solid and held
// by dependency links, the name lists handed to the manoeuvres, routes on the
// deck's path mesh (a straight line when none is found), the walk and the
// animations at the destination on the frame's game time, visibility, and
// the chunks.
#include "plug/func/MotionTeamManager.h"
#include "PathMeshTestUtil.h"
#include "anim/FakeMotionSceneAccess.h"
#include "anim/FuncKeysRoundTrip.h"
#include "anim/MotionEngine.h"
#include "anim/MotionPlayer.h"
#include "foundation/FuzzSeed.h"
#include "foundation/MwSchedulerTestUtil.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwRefBuffer.h"
#include "foundation/param/MwMemberPath.h"
#include "plug/func/FuncPathMesh.h"
#include "plug/func/FuncTreeSubVisualSequence.h"
#include "plug/func/MotionSkel.h"
#include "plug/func/MotionTrackTree.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Builds a crew tree named as given, with an identity rotation and moved to the given point. The
// raw pointer is then handed to a parent tree with AddChild or wrapped in a CMwNodRef.
CPlugTree* CrewTree(const char* name, const GmVec3& at)
{
    CPlugTree* tree = new CPlugTree;
    tree->SetIdName(name);
    GmIso4 location;
    location.SetIdentity();
    location.SetTranslation(at);
    tree->SetLocation(location);
    return tree;
}

// Builds a named deck location turned 0.5 about Y and then moved to the given point. The turn
// keeps its rotation away from identity, so comparing whole locations also checks that the
// rotation was taken.
CFuncPathMeshLocation* Location(const char* name, const GmVec3& at)
{
    auto* location = new CFuncPathMeshLocation;
    location->SetName(name);
    GmIso4 spot;
    spot.SetIdentity();
    spot.RotateY(0.5f);
    spot.SetTranslation(at);
    location->SetLocation(spot);
    return location;
}

// Copies the name texts in list order into std::strings, so a whole list can be compared at once
// and gtest can print it on failure.
std::vector<std::string> Strings(const CMotionTeamNames& names)
{
    std::vector<std::string> out;
    for (const CFastString& name : names)
        out.emplace_back(name.GetText());
    return out;
}

// A boat's crew: the mobil owner with a solid holding "Bow" and "Helm", a
// deck two units wide and twelve long along x with "Winch" and "Mast", and
// the animations "Idle", "Walk" and "Grind". The crew track is in a playing
// player of the owner.
class TeamManagerTest : public CSchedulerFixture
{
protected:
    // Registers the class infos once for the whole suite, before any fixture builds nodes or the
    // engine creates one by class id.
    static void SetUpTestSuite() { CMwClassInfo::InitAll(); }

    // Members are built in declaration order, not in the order of this list, so m_Access exists
    // before m_Scope is built from it.
    TeamManagerTest()
        : m_Scope(m_Access), m_Owner(new CMwNod), m_Solid(new CPlugSolid), m_Mesh(new CFuncPathMesh),
          m_Anims(new CMwRefBuffer), m_Player(new CMotionPlayer), m_Crew(new CMotionTeamManager)
    {
        // Bow and Helm sit at the centres of the deck cells (0,0) and (0,1); Helm's start is
        // exactly where "Mast" lies.
        CPlugTree* root = CrewTree("Root", {0.f, 0.f, 0.f});
        m_Bow = CrewTree("Bow", {0.5f, 0.f, 0.5f});
        m_Helm = CrewTree("Helm", {0.5f, 0.f, 1.5f});
        root->AddChild(m_Bow);
        root->AddChild(m_Helm);
        m_Solid->SetTree(root);
        // The fake access reads m_MobilTime through this pointer, so the owner's game time moves
        // whenever Frames adds to it.
        m_Access.AddMobil(m_Owner.Get(), &m_MobilTime);
        m_Access.SetMobilSolid(m_Owner.Get(), m_Solid.Get());

        // Twelve by two unit cells give a strip from x 0 to 12 and z 0 to 2; Bow's walk to the
        // winch runs 9 units along it.
        std::vector<std::pair<int, int>> cells;
        for (int x = 0; x < 12; ++x)
            for (int z = 0; z < 2; ++z)
                cells.emplace_back(x, z);
        CMwNodRef<CPlugVisual> deck(NewGridDeck(cells));
        m_Mesh->SetVisual(deck.Get());
        // Location indices follow append order: 0 is "Winch", in the last cell; 1 is "Mast", at
        // Helm's start.
        for (CFuncPathMeshLocation* location :
             {Location("Winch", {9.5f, 0.f, 0.5f}), Location("Mast", {0.5f, 0.f, 1.5f})})
        {
            m_Mesh->AppendLocation(location);
        }
        // Animation indices follow add order: 0 Idle, 1 Walk, 2 Grind; each crew member gets one
        // animation player per entry.
        for (const char* name : {"Idle", "Walk", "Grind"})
        {
            CMwNodRef<CFuncTreeSubVisualSequence> anim(new CFuncTreeSubVisualSequence);
            anim->SetIdName(name);
            m_Anims->Add(anim.Get());
        }

        // Bow becomes crew member and crew name 0, Helm becomes 1.
        m_Crew->AddTeamTree(m_Bow);
        m_Crew->AddTeamTree(m_Helm);
        m_Crew->SetFuncPathMesh(m_Mesh.Get());
        m_Crew->SetAnimList(m_Anims.Get());
        // The owner is set before the track joins the player, so the crew track has an owner from
        // the start.
        m_Player->SetOwner(m_Owner.Get());
        m_Player->AddTrack(m_Crew.Get());
        // The player must be playing for the scheduler frames to advance the crew track.
        m_Player->Play();
    }

    // Adds a manoeuvre moving the crew member to the location, playing the
    // animation there for the duration; answers its index.
    u32 AddAction(u32 mate, u32 location, u32 anim, f32 duration)
    {
        // Appends one manoeuvre holding a single info; the new manoeuvre is always the last, at
        // count minus one.
        m_Crew->AddAction();
        const u32 index = m_Crew->GetActionCount() - 1;
        CMotionTeamAction* action = m_Crew->GetAction(index);
        action->AddTeamMate();
        CMotionTeamActionInfo* info = action->GetTeamMate(action->GetTeamMateCount() - 1);
        // The indices select into the crew names, location names and animation names; a negative
        // duration keeps the animation until the next manoeuvre.
        info->SetTeamMateNameIndex(mate);
        info->SetDestinationIndex(location);
        info->SetAnimAtDestIndex(anim);
        info->SetAnimAtGoalDuration(duration);
        return index;
    }
    CMotionTeamMate& Mate(u32 i) { return *m_Crew->GetTeamMate(i); }
    bool Playing(u32 mate, u32 anim) { return Mate(mate).GetAnimPlayer(anim)->IsPlaying(); }
    const GmVec3& Where(CPlugTree* tree) { return tree->GetLocation().m_Trans; }
    const GmIso4& Spot(u32 i) { return m_Mesh->GetLocations()[i]->GetLocation(); }
    // Advances the owner's game time and the scheduler by the same step, so with the default 100
    // ms, ten frames make one second.
    void Frames(u32 count, u32 ms = 100)
    {
        for (u32 i = 0; i < count; ++i)
        {
            m_MobilTime += ms;
            Frame(ms);
        }
    }

    CFakeMotionSceneAccess m_Access;
    CFakeMotionSceneAccessScope m_Scope;
    u32 m_MobilTime = 0;
    CMwNodRef<CMwNod> m_Owner;
    CMwNodRef<CPlugSolid> m_Solid;
    CPlugTree* m_Bow = nullptr;
    CPlugTree* m_Helm = nullptr;
    CMwNodRef<CFuncPathMesh> m_Mesh;
    CMwNodRef<CMwRefBuffer> m_Anims;
    CMwNodRef<CMotionPlayer> m_Player;
    CMwNodRef<CMotionTeamManager> m_Crew;
};
} // namespace

TEST_F(TeamManagerTest, MadeByIdAndListsItsCrewLocationsAndAnimations)
{
    CMotionEngine engine;
    CMwNodRef<CMwNod> made = engine.CreateNodByClassId(CMotionTeamManager::ClassId, nullptr);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetClassId(), CMotionTeamManager::ClassId);

    EXPECT_EQ(m_Crew->GetTeamTreeCount(), 2u);
    EXPECT_EQ(Strings(m_Crew->GetTeamMateNames()), (std::vector<std::string>{"Bow", "Helm"}));
    EXPECT_EQ(Strings(m_Crew->GetLocationNames()), (std::vector<std::string>{"Winch", "Mast"}));
    EXPECT_EQ(Strings(m_Crew->GetAnimNames()), (std::vector<std::string>{"Idle", "Walk", "Grind"}));
    ASSERT_EQ(Mate(0).m_AnimPlayers.GetCount(), 3u);
    CMotionTrack* track = Mate(0).GetAnimPlayer(2)->GetTrack(0);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(static_cast<CMotionTrackTree*>(track)->GetTree(), m_Bow);
    EXPECT_EQ(static_cast<CMotionTrackTree*>(track)->GetFuncTree(), m_Anims->GetAt(2));
    f32 seconds = 0.f;
    EXPECT_TRUE(m_Crew->GetDuration(seconds));
    EXPECT_EQ(seconds, 10.f);

    // Adding a crew tree twice keeps one crew member; none for the deck
    // keeps the location names.
    m_Crew->AddTeamTree(m_Bow);
    EXPECT_EQ(m_Crew->GetTeamTreeCount(), 2u);
    m_Crew->SetFuncPathMesh(nullptr);
    EXPECT_EQ(Strings(m_Crew->GetLocationNames()), (std::vector<std::string>{"Winch", "Mast"}));
}

TEST_F(TeamManagerTest, ActionsOutOfRangeOrWithoutADeckDoNothing)
{
    // Only manoeuvre 0 exists, so index 1 is out of range and starts nobody.
    AddAction(0, 0, 2, -1.f);
    m_Crew->PlayActionIndex(1);
    EXPECT_EQ(Mate(0).m_Active, 0u);
    // Without a deck, even a valid manoeuvre starts nobody.
    m_Crew->SetFuncPathMesh(nullptr);
    m_Crew->PlayActionIndex(0);
    EXPECT_EQ(Mate(0).m_Active, 0u);
    // Both calls are counted as played even though neither moved anyone, and the last recorded
    // index is 0.
    EXPECT_EQ(m_Crew->GetPlayedActionCount(), 2u);
    EXPECT_EQ(m_Crew->GetLastPlayedAction(), 0u);
}

TEST_F(TeamManagerTest, WalksTheRouteThenPlaysTheDestinationAnimationForItsDuration)
{
    // Manoeuvre 2 of three: with no WalkAnimIndex, animation 2 plays on the way.
    AddAction(1, 0, 0, -1.f);
    AddAction(1, 1, 0, -1.f);
    // Bow (member 0) goes to the winch and grinds for 2 s. Helm's manoeuvres exist only so that
    // this one is number 2 of three.
    const u32 grind = AddAction(0, 0, 0, 2.f);
    // One frame first, so the manoeuvre starts at 0.1 s of game time rather than 0.
    Frames(1);
    m_Crew->PlayActionIndex(grind);
    EXPECT_EQ(Mate(1).m_Active, 0u) << "not in this manoeuvre";
    CMotionTeamMate& bow = Mate(0);
    EXPECT_EQ(bow.m_Walking, 1u);
    EXPECT_TRUE(Playing(0, 2));
    ASSERT_GE(bow.m_Waypoints.GetCount(), 2u);
    // Nine units along the strip at 3 units a second.
    const CExactArray<f32>& times = bow.m_WalkPath->GetXs();
    // From x 0.5 to 9.5 is 9 units, so the last key is at 9 / 3 = 3 s.
    EXPECT_NEAR(times[times.GetCount() - 1], 3.f, 1e-5f);
    // 15 frames is 1.5 s, half of 3 s, so x is 0.5 + 4.5.
    Frames(15);
    EXPECT_NEAR(Where(m_Bow).x, 0.5f + 4.5f, 0.05f) << "half way";
    // 30 frames in all is exactly 3.0 s after the start.
    Frames(15);
    EXPECT_EQ(bow.m_Walking, 1u) << "at 3.0 s the last key is reached, not passed";
    // The next frame passes the last key: walking ends and the location is set.
    Frames(1);
    EXPECT_EQ(bow.m_Walking, 0u);
    EXPECT_EQ(std::memcmp(&m_Bow->GetLocation(), &Spot(0), sizeof(GmIso4)), 0) << "the location taken whole";
    EXPECT_FALSE(Playing(0, 2));
    EXPECT_TRUE(Playing(0, 0));
    EXPECT_EQ(bow.m_Active, 1u);
    // Idle started on the frame that ended the walk; 19 more frames is 1.9 s, still under the 2 s
    // duration.
    Frames(19);
    EXPECT_TRUE(Playing(0, 0));
    // The 20th frame reaches 2.0 s, so the animation stops and the crew member is no longer
    // active.
    Frames(1);
    EXPECT_FALSE(Playing(0, 0)) << "stopped after 2 s of game time";
    EXPECT_EQ(bow.m_Active, 0u);
}

TEST_F(TeamManagerTest, AlreadyThereStartsOrKeepsTheDestinationAnimationAndPlaysUntilTheNext)
{
    // Helm already stands exactly at "Mast", so no route is needed.
    m_Helm->SetLocation(Spot(1));
    const u32 idle = AddAction(1, 1, 0, -1.f);
    const u32 grind = AddAction(1, 1, 2, -1.f);
    // A walk animation is set, to show it is not played when there is nothing to walk.
    m_Crew->SetWalkAnimIndex(1);
    m_Crew->PlayActionIndex(idle);
    CMotionTeamMate& helm = Mate(1);
    EXPECT_EQ(helm.m_Walking, 0u);
    EXPECT_EQ(helm.m_WalkPath->GetKeyCount(), 0u);
    EXPECT_TRUE(Playing(1, 0));
    EXPECT_FALSE(Playing(1, 1)) << "no walk";
    // 100 frames is 10 s of game time.
    Frames(100);
    EXPECT_TRUE(Playing(1, 0)) << "duration -1: until the next manoeuvre";
    // Replaying the same manoeuvre does not restart the animation that is already running.
    m_Crew->PlayActionIndex(idle);
    EXPECT_TRUE(Playing(1, 0)) << "the same animation is kept";
    // A different animation at the same destination stops Idle and starts Grind.
    m_Crew->PlayActionIndex(grind);
    EXPECT_FALSE(Playing(1, 0));
    EXPECT_TRUE(Playing(1, 2));
}

TEST_F(TeamManagerTest, LegsOfThreeSixAndThreeTakeFourSecondsFacingEachLeg)
{
    CMotionTeamMate& bow = Mate(0);
    // Bow takes the turned rotation of "Mast" and then moves to the origin. Its start is not
    // identity, so the first key's facing must come from the first leg.
    m_Bow->SetLocation(Spot(1)); // turned: the first key faces the first leg
    GmIso4 start = m_Bow->GetLocation();
    start.SetTranslation(0.f, 0.f, 0.f);
    m_Bow->SetLocation(start);
    // StartTeamMate uses these waypoints as they stand; the four keys below come from them, not
    // from a search.
    bow.m_Waypoints.Clear();
    for (const GmVec3& p : {GmVec3{0, 0, 0}, GmVec3{3, 0, 0}, GmVec3{3, 0, 6}, GmVec3{0, 0, 6}})
        bow.m_Waypoints.Add(PathMeshWaypoint{p.x, p.y, p.z, 0});
    Frames(1);
    // Action 7 and NoIndex as the animation exercise indices that match no player.
    m_Crew->StartTeamMate(bow, GameTime(), Spot(0), 7, CMotionTeamMate::NoIndex, -1.f);
    const CExactArray<f32>& times = bow.m_WalkPath->GetXs();
    ASSERT_EQ(times.GetCount(), 4u);
    // The legs of 3, 6 and 3 units at 3 units a second put the keys at 1, 1 + 2 = 3 and 3 + 1 = 4
    // seconds.
    EXPECT_FLOAT_EQ(times[1], 1.f);
    EXPECT_FLOAT_EQ(times[2], 3.f);
    EXPECT_FLOAT_EQ(times[3], 4.f);
    GmIso4 first;
    u32 lower = 0;
    bow.m_WalkPath->GetLocation(0.f, first, lower);
    // Z along +x, Y up.
    EXPECT_NEAR(first.m_Rot.m[0 * 3 + 2], 1.f, 1e-5f);
    EXPECT_NEAR(first.m_Rot.m[1 * 3 + 1], 1.f, 1e-5f);
    EXPECT_EQ(bow.m_CurrentPlayer, nullptr) << "no walk animation: action 7 has no player";
    // 40 frames is exactly 4.0 s: the last key is reached at (0, 0, 6) but walking has not ended.
    Frames(40);
    EXPECT_EQ(bow.m_Walking, 1u);
    EXPECT_NEAR(Where(m_Bow).x, 0.f, 1e-4f);
    EXPECT_NEAR(Where(m_Bow).z, 6.f, 1e-4f);
    // One frame past the last key ends the walk; with no destination animation, the crew member
    // goes inactive.
    Frames(1);
    EXPECT_EQ(bow.m_Walking, 0u);
    EXPECT_EQ(bow.m_Active, 0u) << "no animation at the destination";
}

TEST_F(TeamManagerTest, AFailedSearchWalksTheStraightLine)
{
    // Two floors with a gap between them: the winch lies past the gap.
    std::vector<std::pair<int, int>> cells = {{0, 0}, {5, 0}};
    CMwNodRef<CPlugVisual> deck(NewGridDeck(cells));
    m_Mesh->SetVisual(deck.Get());
    const u32 action = AddAction(0, 0, CMotionTeamMate::NoIndex, -1.f);
    CMotionTeamMate& bow = Mate(0);
    // A leftover waypoint shows that the list is replaced, not appended to.
    bow.m_Waypoints.Add(PathMeshWaypoint{7.f, 7.f, 7.f, 7});
    m_Crew->PlayActionIndex(action);
    // The straight line has only the start at x 0.5 and the winch at x 9.5: 9 units at 3 units a
    // second puts key 1 at 3 s.
    ASSERT_EQ(bow.m_Waypoints.GetCount(), 2u);
    EXPECT_EQ(bow.m_Waypoints[0].x, 0.5f);
    EXPECT_EQ(bow.m_Waypoints[1].x, 9.5f);
    EXPECT_EQ(bow.m_Walking, 1u);
    EXPECT_NEAR(bow.m_WalkPath->GetXs()[1], 3.f, 1e-5f);
}

TEST_F(TeamManagerTest, CrewMembersAreFoundByNameNotByPosition)
{
    // A manager read with the crew names "Ghost" and "Helm", and a solid
    // that has no "Ghost": the infos name the crew member to move.
    CMwNodRef<CPlugTree> ghost(CrewTree("Ghost", {0, 0, 0}));
    // Copy writes the model out and reads it back, so the copy holds names but no tree pointers.
    CFuncRoundTrip trip;
    CMwNodRef<CMotionTeamManager> model(new CMotionTeamManager);
    model->AddTeamTree(ghost.Get());
    model->AddTeamTree(m_Helm);
    model->AddAction();
    model->GetAction(0)->AddTeamMate();
    // SetDestinationName gives a name alone; its index is found once the deck's location names
    // reach the copy.
    model->GetAction(0)->GetTeamMate(0)->SetTeamMateNameIndex(1); // "Helm"
    model->GetAction(0)->GetTeamMate(0)->SetDestinationName("Winch");
    CMwNodRef<CMotionTeamManager> copy = trip.Copy(model.Get(), false);
    ASSERT_TRUE(copy);
    EXPECT_EQ(Strings(copy->GetTeamMateNames()), (std::vector<std::string>{"Ghost", "Helm"}));
    // Until an owner's solid is available to search, no crew tree is resolved.
    EXPECT_EQ(copy->GetTeamTreeCount(), 0u);
    // Given the owner, "Helm" is found in its solid, "Ghost" is not: Helm is
    // crew member 0 though it is crew name 1.
    copy->SetFuncPathMesh(m_Mesh.Get());
    CMwNodRef<CMotionPlayer> player(new CMotionPlayer);
    player->SetOwner(m_Owner.Get());
    player->AddTrack(copy.Get());
    ASSERT_EQ(copy->GetTeamTreeCount(), 1u);
    EXPECT_EQ(copy->GetTeamTree(0), m_Helm);
    // "Winch" resolves to location 0 once SetFuncPathMesh has handed over the deck's names.
    EXPECT_EQ(copy->GetAction(0)->GetTeamMate(0)->GetLocationNameIndex(), 0u);
    // The info names crew name 1, "Helm", which plays as crew member 0 because "Ghost" was not
    // found.
    copy->PlayActionIndex(0);
    EXPECT_EQ(copy->GetTeamMate(0)->m_Walking, 1u) << "Helm walks";
    // The player is released before the copy, so it lets go of its track first.
    player.Reset();
}

TEST_F(TeamManagerTest, ACrewTreeThatGoesAwayIsRemoved)
{
    const u32 action = AddAction(1, 0, 2, -1.f);
    m_Crew->PlayActionIndex(action);
    ASSERT_EQ(Mate(1).m_Walking, 1u);
    // The solid lets go of its tree: Helm goes while walking.
    m_Solid->SetTree(nullptr);
    EXPECT_EQ(m_Crew->GetTeamTreeCount(), 0u);
    EXPECT_EQ(m_Crew->GetTeamMateNames().GetCount(), 0u) << "removed as RemoveTeamTree does";
    Frames(5);
    m_Crew->PlayActionIndex(action);
}

TEST_F(TeamManagerTest, VisibilityShaderAndMembers)
{
    // A user flag set beforehand checks that visibility changes only Flag_IsVisible and keeps
    // every other bit.
    m_Bow->SetFlag(CPlugTree::Flag_UserFlagA, true);
    const u32 before = m_Bow->GetFlags();
    // The result counts the crew trees changed: both of them.
    EXPECT_EQ(m_Crew->SetTeamVisible(false), 2u);
    EXPECT_EQ(m_Bow->GetFlags(), before & ~u32(CPlugTree::Flag_IsVisible));
    EXPECT_FALSE(m_Helm->HasFlag(CPlugTree::Flag_IsVisible));
    EXPECT_EQ(m_Crew->SetTeamVisible(true), 2u);
    EXPECT_EQ(m_Bow->GetFlags(), before | CPlugTree::Flag_IsVisible);
    // A crew tree that shows a shader shows the crew's; one without keeps none.
    CMwNodRef<CPlugShaderMaterial> own(new CPlugShaderMaterial);
    CMwNodRef<CPlugVisual> box(NewGridDeck({{0, 0}}));
    // Only Bow gets a visual with its own shader; Helm has none.
    m_Bow->SetVisual(box.Get(), own.Get(), false);
    ASSERT_EQ(m_Bow->GetShader(), own.Get());
    CMwNodRef<CPlugShaderMaterial> shader(new CPlugShaderMaterial);
    // The crew shader replaces Bow's own shader; Helm, with no shader, is left with none.
    m_Crew->SetTeamShader(shader.Get());
    EXPECT_EQ(m_Bow->GetShader(), shader.Get());
    EXPECT_EQ(m_Helm->GetShader(), nullptr);

    // PlayAction starts ActionToPlay; WalkAnimIndex reaches every crew member.
    AddAction(0, 1, 0, -1.f);
    AddAction(0, 0, 0, -1.f);
    CMwMemberPath path;
    const u32 one = 1;
    path.SetFromMemberIds({CMotionTeamManager::MemberActionToPlay});
    // Setting ActionToPlay only selects a manoeuvre; PlayAction below starts it.
    EXPECT_EQ(m_Crew->ParamSet(&path, &one), MwParam_Ok);
    path.SetFromMemberIds({CMotionTeamManager::MemberWalkAnimIndex});
    // The walk index is passed on to each crew member, as member 1 shows.
    EXPECT_EQ(m_Crew->ParamSet(&path, &one), MwParam_Ok);
    EXPECT_EQ(Mate(1).m_WalkAnimIndex, 1u);
    path.SetFromMemberIds({CMotionTeamManager::MemberPlayAction});
    EXPECT_EQ(m_Crew->ParamSet(&path, nullptr), MwParam_Ok);
    EXPECT_EQ(m_Crew->GetLastPlayedAction(), 1u);
    // Bow walks with animation 1, the walk animation just set.
    EXPECT_TRUE(Playing(0, 1));
    path.SetFromMemberIds({CMotionTeamManager::MemberActionsList});
    const u32 first = 0;
    // ParamSub on the list removes the element at the given index.
    EXPECT_EQ(m_Crew->ParamSub(&path, &first), MwParam_Ok);
    EXPECT_EQ(m_Crew->GetActionCount(), 1u);
}

TEST_F(TeamManagerTest, ActionsLeftBehindReadNoFreedLists)
{
    AddAction(0, 0, 0, -1.f);
    AddAction(1, 1, 0, -1.f);
    // Extra references keep both manoeuvres alive after the manager lets go of them.
    CMwNodRef<CMotionTeamAction> removed(m_Crew->GetAction(0));
    CMwNodRef<CMotionTeamAction> shared(m_Crew->GetAction(1));
    EXPECT_EQ(shared->GetTeamMateNames(), &m_Crew->GetTeamMateNames());
    // Removal takes the name lists from the removed manoeuvre, although it is still referenced.
    m_Crew->RemoveAction(0);
    EXPECT_EQ(removed->GetTeamMateNames(), nullptr);
    EXPECT_EQ(removed->GetLocationNames(), nullptr);
    EXPECT_EQ(removed->GetAnimNames(), nullptr);
    // The player holds the crew track, so it is released first; once the manager is gone, the
    // shared manoeuvre and its infos hold no lists.
    m_Player.Reset();
    m_Crew.Reset();
    EXPECT_EQ(shared->GetTeamMateNames(), nullptr);
    EXPECT_EQ(shared->GetTeamMate(0)->GetTeamMateNames(), nullptr);
    shared->AddTeamMate(); // hands the lists it holds: none
}

TEST_F(TeamManagerTest, ChunksKeepActionsAndNames)
{
    AddAction(0, 1, 2, 2.5f);
    m_Crew->SetWalkAnimIndex(1);
    for (bool text : {false, true})
    {
        CFuncRoundTrip trip;
        // Both encodings are also saved as fuzz seeds.
        WriteFuzzSeed(text ? "team_manager_text" : "team_manager_binary", trip.Save(m_Crew.Get(), text));
        CMwNodRef<CMotionTeamManager> back = trip.Copy(m_Crew.Get(), text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(back->GetWalkAnimIndex(), 1u);
        EXPECT_EQ(Strings(back->GetTeamMateNames()), (std::vector<std::string>{"Bow", "Helm"}));
        EXPECT_EQ(Strings(back->GetLocationNames()), (std::vector<std::string>{"Winch", "Mast"}));
        EXPECT_EQ(Strings(back->GetAnimNames()), (std::vector<std::string>{"Idle", "Walk", "Grind"}));
        ASSERT_EQ(back->GetActionCount(), 1u);
        // The read-back manager holds the only reference to its manoeuvre.
        EXPECT_EQ(back->GetAction(0)->GetRefCount(), 1u);
        const CMotionTeamActionInfo* info = back->GetAction(0)->GetTeamMate(0);
        // The indices found again from the names handed down after reading.
        EXPECT_EQ(info->GetTeamMateNameIndex(), 0u);
        EXPECT_EQ(info->GetLocationNameIndex(), 1u);
        EXPECT_EQ(info->GetAnimIndexAtGoal(), 2u);
        EXPECT_EQ(info->GetAnimAtGoalDuration(), 2.5f);
    }
    // A name count beyond the bytes left fails the read.
    CFuncRoundTrip trip;
    // Binary save: the name counts are written as four little-endian bytes.
    std::vector<u8> bytes = trip.Save(m_Crew.Get(), false);
    const u8 count[4] = {3, 0, 0, 0}; // the animation names, last in the file
    bool found = false;
    // The search runs backwards from the end, so the match found is the last count of 3: that of
    // the three animation names.
    for (size_t i = bytes.size() - 4; i-- > 0 && !found;)
        if (std::memcmp(&bytes[i], count, 4) == 0)
        {
            // Setting the top byte turns 3 into 0x7F000003, far more names than the bytes that
            // remain.
            bytes[i + 3] = 0x7F;
            found = true;
        }
    ASSERT_TRUE(found);
    EXPECT_FALSE(trip.Load(bytes));
}

TEST_F(TeamManagerTest, AnimationsAddedOrRemovedRebuildThePlayersAndNames)
{
    CMwNodRef<CFuncTreeSubVisualSequence> hoist(new CFuncTreeSubVisualSequence);
    hoist->SetIdName("Hoist");
    // Adding a function appends its name and rebuilds every crew member's players, giving four.
    m_Crew->AddAnim(hoist.Get());
    EXPECT_EQ(Strings(m_Crew->GetAnimNames()), (std::vector<std::string>{"Idle", "Walk", "Grind", "Hoist"}));
    ASSERT_EQ(Mate(1).m_AnimPlayers.GetCount(), 4u);
    // Removing index 0 shifts the rest down, so "Hoist" becomes index 2 and its player follows.
    m_Crew->RemoveAnim(0);
    EXPECT_EQ(Strings(m_Crew->GetAnimNames()), (std::vector<std::string>{"Walk", "Grind", "Hoist"}));
    ASSERT_EQ(Mate(1).m_AnimPlayers.GetCount(), 3u);
    auto* track = static_cast<CMotionTrackTree*>(Mate(1).GetAnimPlayer(2)->GetTrack(0));
    EXPECT_EQ(track->GetFuncTree(), hoist.Get());
    EXPECT_EQ(track->GetTree(), m_Helm);

    // A name added alone reaches the manoeuvres.
    AddAction(0, 0, CMotionTeamMate::NoIndex, -1.f);
    CMotionTeamActionInfo* info = m_Crew->GetAction(0)->GetTeamMate(0);
    // The info holds the name "Wave" before any list has it; adding the name alone resolves it to
    // index 3.
    info->SetAnimName("Wave");
    m_Crew->AddAnimName("Wave");
    EXPECT_EQ(info->GetAnimIndexAtGoal(), 3u);
    EXPECT_EQ(Mate(0).m_AnimPlayers.GetCount(), 3u) << "no player for a name alone";
}

TEST_F(TeamManagerTest, OlderAnimationChunkGivesOnlyTheFunctionsNames)
{
    // One manoeuvre with animation index 2, so the older chunk's names must be handed to it after
    // the read.
    AddAction(0, 1, 2, 2.5f);
    CFuncRoundTrip trip;
    const std::vector<u8> saved = trip.Save(m_Crew.Get(), true);
    std::string text(saved.begin(), saved.end());
    // The newer chunk (walk index, names) replaced by the older one: u32 10,
    // then two tree functions, each with its Id only.
    const size_t newer = text.find("8044003\r\n");
    ASSERT_NE(newer, std::string::npos);
    const std::string end = "facade01\r\n";
    // Checks that the save really ends with the terminator that the rebuilt text also ends with.
    ASSERT_EQ(text.compare(text.size() - end.size(), end.size(), end), 0);
    // The argument is the second node's text, so one builder gives both a tree function and
    // another kind of node.
    auto older = [&](const std::string& second)
    {
        std::string bytes = text.substr(0, newer) + "8044002\r\n10\r\n2\r\n" +
                            "3\r\n5031000\r\n5031001\r\n2\r\n1073741824\r\nOldIdle\r\nfacade01\r\n" +
                            "4\r\n" + second + end;
        const size_t count = bytes.find("\r\n3\r\n0\r\n");
        bytes.replace(count, 7, "\r\n5\r\n0\r\n");
        return std::vector<u8>(bytes.begin(), bytes.end());
    };
    const std::vector<u8> bytes = older("5031000\r\n5031001\r\n2\r\n1073741824\r\nOldRun\r\nfacade01\r\n");
    WriteFuzzSeed("team_manager_older_anims_text", bytes);
    // Load reads the built bytes; the result is checked as the crew manager itself.
    CMwNodRef<CMwNod> back = trip.Load(bytes);
    ASSERT_TRUE(back);
    auto* crew = static_cast<CMotionTeamManager*>(back.Get());
    // The names come from the functions' Ids, in file order.
    EXPECT_EQ(Strings(crew->GetAnimNames()), (std::vector<std::string>{"OldIdle", "OldRun"}));
    EXPECT_EQ(crew->GetAction(0)->GetAnimNames(), &crew->GetAnimNames()) << "handed to the actions";
    EXPECT_EQ(crew->GetAnimList(), nullptr) << "the functions themselves are not kept";
    // A node that is not a tree function (a manoeuvre, read whole) fails the read.
    EXPECT_TRUE(trip.Load(older("5031000\r\nfacade01\r\n")));
    EXPECT_FALSE(trip.Load(older("8045000\r\nfacade01\r\n")));
}

// A keyed skeleton animation of the list plays through a skeleton track on
// the crew member's own bones (its skeleton's bone names prefixed by the crew
// member's name), whatever other crew member has bones of the same names;
// its period is the keys' length.
TEST_F(TeamManagerTest, SkeletonAnimationsTurnOnlyTheCrewMembersOwnBones)
{
    for (CPlugTree* mate : {m_Bow, m_Helm})
    {
        // Each arm is named after its crew member plus "Arm", rooted, and one unit above it.
        CPlugTree* arm =
            CrewTree((std::string(mate == m_Bow ? "Bow" : "Helm") + "Arm").c_str(), {0.f, 1.f, 0.f});
        arm->SetIsRooted(true);
        mate->AddChild(arm);
    }
    // Both arms are reachable by name from the owner's solid.
    CPlugTree* bowArm = m_Solid->FindTreeById(MwId::CreateFromName("BowArm"));
    CPlugTree* helmArm = m_Solid->FindTreeById(MwId::CreateFromName("HelmArm"));
    ASSERT_NE(bowArm, nullptr);
    ASSERT_NE(helmArm, nullptr);

    CMwNodRef<CFuncSkel> skel(new CFuncSkel);
    // One bone named "Arm"; a crew member's prefix makes it that member's own arm.
    skel->GetBoneIds().SetCount(1);
    skel->GetBoneIds()[0] = MwId::CreateFromName("Arm");
    CMwNodRef<CFuncKeysSkel> wave(new CFuncKeysSkel);
    wave->SetIdName("Wave");
    wave->SetSkel(skel.Get());
    CExactArray<TransQuat> pose;
    pose.SetCount(1);
    pose[0].m_Trans = {0.f, 1.f, 0.f};
    pose[0].m_Quat.SetIdentity();
    // Keys at 0 and 2 s turn the arm from identity to 1.5 rad about x, at a fixed height of 1.
    wave->AddKey(0.f, pose);
    pose[0].m_Quat.RotateX(1.5f);
    wave->AddKey(2.f, pose);
    m_Crew->AddAnim(wave.Get());
    ASSERT_EQ(Strings(m_Crew->GetAnimNames()), (std::vector<std::string>{"Idle", "Walk", "Grind", "Wave"}));

    CMotionPlayer* player = Mate(0).GetAnimPlayer(3);
    ASSERT_NE(player, nullptr);
    // The period is the keys' length: 2 s, written as 2000.
    EXPECT_EQ(player->GetBaseCmd()->GetPeriod(), 2000u);
    auto* track = static_cast<CMotionSkel*>(player->GetTrack(0));
    ASSERT_TRUE(track->IsKindOf(CMotionSkel::ClassId));
    EXPECT_EQ(track->GetKeysSkel(), wave.Get());
    // For crew member 0, the bone "Arm" becomes "BowArm".
    EXPECT_EQ(track->GetPose()->GetSkel()->GetBoneId(0), MwId::CreateFromName("BowArm"));
    EXPECT_EQ(Mate(0).m_Skel.Get(),
              static_cast<CMotionSkel*>(Mate(0).GetAnimPlayer(3)->GetTrack(0))->GetPose()->GetSkel())
        << "one skeleton a crew member";

    // The bow waves where it stands: its arm turns on, the helm's stays.
    m_Bow->SetLocation(Spot(0));
    const u32 waving = AddAction(0, 0, 3, -1.f);
    Frames(1);
    m_Crew->PlayActionIndex(waving);
    ASSERT_TRUE(Playing(0, 3));
    // At 0.5 s the keys are a quarter through, at about 0.375 rad.
    Frames(5); // half a second
    const GmMat3 early = bowArm->GetLocation().m_Rot;
    Frames(5);
    const GmMat3 later = bowArm->GetLocation().m_Rot;
    // Element 4 is the cosine of the turn about x. At 1 s, about 0.75 rad, it is near 0.73: below
    // 0.9 and well apart from the earlier value.
    EXPECT_GT(std::fabs(early.m[4] - later.m[4]), 0.05f) << "the arm turns about x as the keys go on";
    EXPECT_LT(later.m[4], 0.9f);
    // The pose's translation keeps the arm one unit up while it turns.
    EXPECT_NEAR(bowArm->GetLocation().m_Trans.y, 1.f, 1e-4f);
    // Helm's arm, with a bone of the same name, stays unturned.
    EXPECT_FLOAT_EQ(helmArm->GetLocation().m_Rot.m[4], 1.f) << "the helm's arm is not the bow's";
}
