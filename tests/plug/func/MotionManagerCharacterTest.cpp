// The motion side of the character managers: the group players' play by
// index and by Id (cross-fade, transition 0, -1, an index past the
// players), the Players member paths (play, stop, forwarding, a counted
// set), the manager's synchronisation with its function manager, the
// advanced manager's standard animations, the look-at step (the target in
// the character's frame; no character, no location, the object gone), the
// engine's rows and the chunks.
#include "plug/func/MotionManagerCharacter.h"
#include "anim/FakeMotionSceneAccess.h"
#include "anim/FuncGroup.h"
#include "anim/FuncGroupElem.h"
#include "anim/FuncKeysRoundTrip.h"
#include "anim/FuncManagerCharacter.h"
#include "anim/FuncManagerCharacterAdv.h"
#include "anim/MotionEngine.h"
#include "anim/MotionPlayer.h"
#include "foundation/FuzzSeed.h"
#include "foundation/MwSchedulerTestUtil.h"
#include "foundation/MwTestPaths.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "plug/func/MotionBone.h"
#include "plug/func/MotionGroupPlayers.h"
#include "plug/func/MotionManagerCharacterAdv.h"
#include "plug/tree/PlugTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using namespace MwTestPaths;

// Builds an MwId from a name. The tests compare these Ids with the Ids of players, groups, bones
// and tree nodes, so two calls with the same text must give equal Ids, as the checks against
// GetCurrentId and FindById assume.
MwId Name(const char* name)
{
    return MwId::CreateFromName(name);
}

// A function manager of the class (plain or advanced) whose groups list
// their elements by name.
CMwNodRef<CFuncManagerCharacter>
NewFuncManager(bool advanced, std::initializer_list<std::pair<const char*, std::vector<const char*>>> groups)
{
    // The flag only picks the class that is built. The groups are filled the same way for both
    // classes. CreateFor later takes the motion manager's class from this choice, as
    // StandardAnimsFindIdleAndRunOnly checks for the advanced one.
    CMwNodRef<CFuncManagerCharacter> manager =
        advanced ? new CFuncManagerCharacterAdv : new CFuncManagerCharacter;
    // Groups and their elements are added in list order. Element order becomes player order in the
    // motion groups the manager builds: Move's second element "Run" ends up as player 1.
    for (const auto& [groupName, elems] : groups)
    {
        // The local ref lasts only for this iteration. The group outlives it only through the
        // manager's AddFuncGroup, which the later lookups by name depend on.
        CMwNodRef<CFuncGroup> group = new CFuncGroup;
        group->SetId(Name(groupName));
        for (const char* elemName : elems)
        {
            CMwNodRef<CFuncGroupElem> elem = new CFuncGroupElem;
            elem->SetId(Name(elemName));
            group->AddFuncGroupElem(elem.Get());
        }
        manager->AddFuncGroup(group.Get());
    }
    return manager;
}

// Every test starts with a group of three players, Idle, Run and Walk at indices 0, 1 and 2, owned
// by the plain node m_Owner. The fake scene access stays installed through m_Scope while the test
// runs.
class MotionManagerCharacter : public CSchedulerFixture
{
protected:
    // Class info is registered once, before any node of the suite is created. Member lists, chunk
    // lists and class-id creation all read it.
    static void SetUpTestSuite() { CMwClassInfo::InitAll(); }

    // Members are initialised in declaration order, so m_Access exists before m_Scope takes it.
    // m_Owner and m_Group also get their default values before this body uses them.
    MotionManagerCharacter() : m_Scope(m_Access)
    {
        // This order fixes index 0 as Idle, 1 as Run and 2 as Walk. Later checks rely on it, such
        // as GetCurrentId being "Run" after PlayIndex(1), or PlayById("Walk") giving index 2.
        for (const char* name : {"Idle", "Run", "Walk"})
        {
            CMwNodRef<CMotionPlayer> player = new CMotionPlayer;
            *player->GetMwIdPtr() = Name(name);
            m_Group->AddPlayer(player.Get());
        }
        // The owner is set after the players are in. A player that replaces one later gets m_Owner
        // too, as PlayersMemberPaths checks.
        m_Group->SetOwner(m_Owner.Get());
    }

    // Returns a plain pointer. The group holds the reference, so the pointer is only good while
    // the slot keeps that player.
    CMotionPlayer* Player(u32 i) const { return m_Group->GetPlayer(i); }
    // The model tree: Root > Head > (EyeL, EyeR).
    CMwNodRef<CPlugTree> NewModelTree()
    {
        // Only the root is held by a ref. Each child is passed to AddChild as a fresh raw node,
        // and the tree must keep it alive, because head is used after it has been added.
        CMwNodRef<CPlugTree> root = NewNode("Root");
        CPlugTree* head = NewNode("Head");
        root->AddChild(head);
        head->AddChild(NewNode("EyeL"));
        head->AddChild(NewNode("EyeR"));
        return root;
    }
    static CPlugTree* NewNode(const char* name)
    {
        auto* node = new CPlugTree;
        node->SetId(Name(name));
        node->SetIsRooted(true);
        return node;
    }
    // A pure translation: an identity rotation with the position (x, y, z). The look-at test uses
    // it to place the character and the target.
    static GmIso4 At(f32 x, f32 y, f32 z)
    {
        GmIso4 location;
        location.SetIdentity();
        location.SetTranslation(x, y, z);
        return location;
    }

    // The fake scene that the look-at test fills with characters and objects. SetMotionSceneAccess
    // can swap it out for a while.
    CFakeMotionSceneAccess m_Access;
    CFakeMotionSceneAccessScope m_Scope;
    // A plain node, not a character. As the owner it leaves the bones unbound, which the look-at
    // test shows before it switches to a real character.
    CMwNodRef<CMwNod> m_Owner = new CMwNod;
    CMwNodRef<CMotionGroupPlayers> m_Group = new CMotionGroupPlayers;
};

// For each of the three class ids, the engine must make a node of exactly that class, and the
// factory's name must match the class info name. On failure the id is printed in hex.
TEST_F(MotionManagerCharacter, TheMotionEngineMakesTheThreeClasses)
{
    CMwNodRef<CMotionEngine> engine(new CMotionEngine);
    for (u32 id : {CMotionManagerCharacter::ClassId, CMotionManagerCharacterAdv::ClassId,
                   CMotionGroupPlayers::ClassId})
    {
        CMwNodRef<CMwNod> nod = engine->CreateNodByClassId(id, nullptr, nullptr);
        ASSERT_TRUE(nod) << std::hex << id;
        EXPECT_EQ(nod->GetClassId(), id);
        EXPECT_STREQ(CMotionEngine::FindFactory(id)->m_Name, nod->GetClassInfo()->GetName());
    }
}

// The member and chunk lists of the three classes, ancestors' first.
TEST_F(MotionManagerCharacter, MemberAndChunkLists)
{
    // Both lambdas collect ids by index, so the vector comparisons check order as well as content.
    auto members = [](CMwNod& nod)
    {
        std::vector<u32> ids;
        for (u32 i = 0; i < nod.GetMemberCount(); ++i)
            ids.push_back(nod.GetMemberId(i));
        return ids;
    };
    auto chunks = [](CMwNod& nod)
    {
        std::vector<u32> ids;
        for (u32 i = 0; i < nod.GetChunkCount(); ++i)
            ids.push_back(nod.GetChunkId(i));
        return ids;
    };
    CMwNodRef<CMotionManagerCharacter> manager = new CMotionManagerCharacter;
    CMwNodRef<CMotionManagerCharacterAdv> advanced = new CMotionManagerCharacterAdv;
    EXPECT_EQ(members(*m_Group), (std::vector<u32>{0x01001000, 0x08048000, 0x08048001, 0x08048002}));
    EXPECT_EQ(chunks(*m_Group), (std::vector<u32>{0x01001000, 0x08048000, 0x08048001}));
    const std::vector<u32> managerMembers = {0x01001000, 0x08046000, 0x08046001, 0x08046002, 0x08046003,
                                             0x08046004, 0x08046005, 0x08046006, 0x08046007};
    EXPECT_EQ(members(*manager), managerMembers);
    // The plain and advanced managers share one member list. Their chunk lists differ only by one
    // more chunk at the end of the advanced one.
    EXPECT_EQ(members(*advanced), managerMembers);
    EXPECT_EQ(chunks(*manager),
              (std::vector<u32>{0x01001000, 0x08046000, 0x08046001, 0x08046002, 0x08046003}));
    EXPECT_EQ(chunks(*advanced),
              (std::vector<u32>{0x01001000, 0x08046000, 0x08046001, 0x08046002, 0x08046003, 0x08047000}));
    // The flags tell chunks that are only read apart from chunks that are also written. One chunk
    // of each kind is pinned here.
    EXPECT_EQ(manager->GetChunkFlags(0x08046001), u32(MwChunk_Read));
    EXPECT_EQ(manager->GetChunkFlags(0x08046003), u32(MwChunk_ReadWrite));
    // Labels are looked up in the member info table by member id, so these strings are what an
    // editor shows for the transition and the Play procedure.
    EXPECT_STREQ(CMwMemberInfo::FromMemberId(CMotionGroupPlayers::MemberTransitionDuration)->m_Label,
                 "TransitionDuration(ms)");
    EXPECT_STREQ(CMwMemberInfo::FromMemberId(CMotionGroupPlayers::MemberPlay)->m_Label, "Play motion");
}

TEST_F(MotionManagerCharacter, PlayIndexCrossFadesOnePlayerAtATime)
{
    // With the default 200 ms transition, the weight starts at 0 and rises with elapsed time:
    // after 100 ms it is 100/200 = 0.5 (within 0.05), and after 250 ms, past 200, it stays at
    // exactly 1.
    EXPECT_EQ(m_Group->GetTransitionDuration(), 200u);
    EXPECT_EQ(m_Group->GetCurrentIndex(), -1);
    m_Group->PlayIndex(0);
    EXPECT_TRUE(Player(0)->IsPlaying());
    EXPECT_EQ(Player(0)->GetWeight(), 0.0f) << "fading in";
    Frame(100);
    EXPECT_NEAR(Player(0)->GetWeight(), 0.5f, 0.05f);
    Frame(150);
    EXPECT_EQ(Player(0)->GetWeight(), 1.0f);

    // The current index again: nothing (no new fade).
    m_Group->PlayIndex(0);
    EXPECT_EQ(Player(0)->GetWeight(), 1.0f);
    EXPECT_TRUE(Player(0)->IsPlaying());

    // Another index: the old player pauses and fades out, the new one fades in.
    m_Group->PlayIndex(1);
    EXPECT_EQ(m_Group->GetCurrentIndex(), 1);
    EXPECT_TRUE(Player(0)->IsPaused());
    EXPECT_TRUE(Player(1)->IsPlaying());
    Frame(100);
    // Halfway through the 200 ms fade, the old player's falling weight and the new one's rising
    // weight sum to about 1. Each should be near 0.5.
    EXPECT_NEAR(Player(0)->GetWeight() + Player(1)->GetWeight(), 1.0f, 0.05f);
    Frame(150);
    // By 250 ms the fade-out is over, so the old player goes from paused to stopped.
    EXPECT_TRUE(Player(0)->IsStopped());
    EXPECT_EQ(Player(1)->GetWeight(), 1.0f);
    EXPECT_EQ(m_Group->GetCurrentId(), Name("Run"));

    // -1 fades the current player out and plays nothing.
    m_Group->PlayIndex(-1);
    EXPECT_EQ(m_Group->GetCurrentIndex(), -1);
    EXPECT_TRUE(m_Group->GetCurrentId().IsUnassigned());
    // 250 ms is more than the 200 ms fade, so Run's fade-out has finished and none of the three
    // players is left playing or paused.
    Frame(250);
    for (u32 i = 0; i < 3; ++i)
        EXPECT_TRUE(Player(i)->IsStopped()) << i;

    // An index past the players plays nothing and counts as -1.
    m_Group->PlayIndex(2);
    m_Group->PlayIndex(7);
    EXPECT_EQ(m_Group->GetCurrentIndex(), -1);
    EXPECT_TRUE(Player(2)->IsPaused()) << "faded out as for -1";
    m_Group->PlayIndex(-5);
    EXPECT_EQ(m_Group->GetCurrentIndex(), -1);
}

TEST_F(MotionManagerCharacter, TransitionZeroSwitchesAtOnceAndPlayByIdFindsTheName)
{
    // With a zero transition there is no fade: the new player starts at weight 1, and the old one
    // is stopped at once instead of paused.
    m_Group->SetTransitionDuration(0);
    // PlayById looks up the player whose Id matches. "Run" is at index 1.
    m_Group->PlayById(Name("Run"));
    EXPECT_EQ(m_Group->GetCurrentIndex(), 1);
    EXPECT_TRUE(Player(1)->IsPlaying());
    EXPECT_EQ(Player(1)->GetWeight(), 1.0f);
    m_Group->PlayIndex(2);
    EXPECT_TRUE(Player(1)->IsStopped()) << "stopped at once";
    EXPECT_TRUE(Player(2)->IsPlaying());
    EXPECT_EQ(Player(2)->GetWeight(), 1.0f);

    // An Id no player has: the current player goes and nothing plays.
    m_Group->SetTransitionDuration(200);
    m_Group->PlayById(Name("Swim"));
    EXPECT_EQ(m_Group->GetCurrentIndex(), -1);
    EXPECT_TRUE(Player(2)->IsPaused());
    Frame(250);
    EXPECT_TRUE(Player(2)->IsStopped());
    EXPECT_FALSE(Player(0)->IsPlaying());
}

TEST_F(MotionManagerCharacter, PlayersMemberPaths)
{
    CMwMemberPath path;
    // Players[1]/Play plays it through the group.
    Fill(path, {M(CMotionGroupPlayers::MemberPlayers), I(1), M(CMotionPlayer::MemberPlay)});
    ASSERT_EQ(m_Group->ParamSet(&path, nullptr), u32(MwParam_Ok));
    EXPECT_EQ(m_Group->GetCurrentIndex(), 1);
    EXPECT_EQ(Player(1)->GetWeight(), 0.0f) << "faded in by the group";
    // Players[1]/Stop: the group forgets it, the player stops.
    Fill(path, {M(CMotionGroupPlayers::MemberPlayers), I(1), M(CMotionPlayer::MemberStop)});
    ASSERT_EQ(m_Group->ParamSet(&path, nullptr), u32(MwParam_Ok));
    EXPECT_EQ(m_Group->GetCurrentIndex(), -1);
    EXPECT_TRUE(Player(1)->IsStopped());
    // Another path goes on in the player.
    const u32 paused = CMotionPlayer::EPlayState_Paused;
    Fill(path, {M(CMotionGroupPlayers::MemberPlayers), I(2), M(CMotionPlayer::MemberSavePlayState)});
    ASSERT_EQ(m_Group->ParamSet(&path, &paused), u32(MwParam_Ok));
    EXPECT_EQ(Player(2)->GetSavePlayState(), paused);
    // Index 3 is past the three players, so the path is refused with NullOrRange and nothing is
    // played.
    Fill(path, {M(CMotionGroupPlayers::MemberPlayers), I(3), M(CMotionPlayer::MemberPlay)});
    EXPECT_EQ(m_Group->ParamSet(&path, nullptr), u32(MwParam_NullOrRange));

    // The Play procedure plays the argument's Id.
    CMwNodRef<CMotionPlayer> named = new CMotionPlayer;
    *named->GetMwIdPtr() = Name("Walk");
    CMwNod* argument = named.Get();
    Fill(path, {M(CMotionGroupPlayers::MemberPlay), Arg(&argument, MwPathKind_ArgNod)});
    ASSERT_EQ(m_Group->ParamSet(&path, nullptr), u32(MwParam_Ok));
    EXPECT_EQ(m_Group->GetCurrentIndex(), 2);

    // Setting Players[0] itself: the new player is counted, the old one
    // released.
    CMwNodRef<CMotionPlayer> old = Player(0);
    CMwNodRef<CMotionPlayer> fresh = new CMotionPlayer;
    ASSERT_EQ(old->GetRefCount(), 2u);
    Fill(path, {M(CMotionGroupPlayers::MemberPlayers), I(0)});
    // After the replacement, fresh is held by the group and the test (2). Old drops to the test's
    // ref alone (1), and the group's owner passes to fresh.
    ASSERT_EQ(m_Group->ParamSet(&path, fresh.Get()), u32(MwParam_Ok));
    EXPECT_EQ(Player(0), fresh.Get());
    EXPECT_EQ(fresh->GetRefCount(), 2u);
    EXPECT_EQ(old->GetRefCount(), 1u);
    EXPECT_EQ(fresh->GetOwner(), m_Owner.Get());
    Fill(path, {M(CMotionGroupPlayers::MemberPlayers), I(0)});
    // m_Owner is a plain node, not a player, so the set is refused with NotFound and fresh stays
    // in slot 0.
    EXPECT_EQ(m_Group->ParamSet(&path, m_Owner.Get()), u32(MwParam_NotFound)) << "not a player";
    Fill(path, {M(CMotionGroupPlayers::MemberPlayers), I(0)});
    // Null empties the slot, and the group's reference to fresh goes. PlayIndex(0) afterwards
    // still records index 0 even though nothing plays.
    ASSERT_EQ(m_Group->ParamSet(&path, nullptr), u32(MwParam_Ok));
    EXPECT_EQ(fresh->GetRefCount(), 1u);
    m_Group->PlayIndex(0);
    EXPECT_EQ(m_Group->GetCurrentIndex(), 0) << "an empty slot plays nothing";

    // Reading Players[1] gives the player.
    CMwValueHolder out;
    Fill(path, {M(CMotionGroupPlayers::MemberPlayers), I(1)});
    // ParamGet writes the player in the slot into the holder's m_Value.
    ASSERT_EQ(m_Group->ParamGet(&path, &out), u32(MwParam_Ok));
    EXPECT_EQ(out.m_Value, Player(1));
}

TEST_F(MotionManagerCharacter, TheFunctionManagerAddsWhatIsMissingAndRemovesNothing)
{
    CMwNodRef<CFuncManagerCharacter> func =
        NewFuncManager(false, {{"Move", {"Idle", "Run"}}, {"Face", {"Smile"}}});
    // CreateFor builds one group players per function group and one player per element, with the
    // same Ids. Move gets Idle and Run, and Face gets Smile.
    CMwNodRef<CMotionManagerCharacter> manager = CMotionManagerCharacter::CreateFor(func.Get());
    EXPECT_EQ(manager->GetClassId(), CMotionManagerCharacter::ClassId);
    // The ref in this test is the only one: CreateFor hands over the manager without keeping a
    // count of its own.
    EXPECT_EQ(manager->GetRefCount(), 1u) << "answered without a reference of its own";
    EXPECT_EQ(manager->GetFuncManager(), func.Get());
    // The manager keeps a counted link to its function manager: 2 is the test's ref plus the
    // manager's.
    EXPECT_EQ(func->GetRefCount(), 2u);
    // The owner is set after the players were made. It still reaches the existing players, as the
    // check on Run's owner shows.
    manager->SetOwner(m_Owner.Get());
    ASSERT_EQ(manager->GetGroupPlayersCount(), 2u);
    CMotionGroupPlayers* move = manager->FindGroupPlayers(Name("Move"));
    ASSERT_TRUE(move);
    EXPECT_EQ(move, manager->GetGroupPlayers(0));
    ASSERT_EQ(move->GetPlayerCount(), 2u);
    EXPECT_EQ(*move->GetPlayer(1)->GetMwIdPtr(), Name("Run"));
    EXPECT_EQ(move->GetPlayer(1)->GetOwner(), m_Owner.Get());
    // A mark of 1 means that the group or player matches an entry of the current function manager.
    EXPECT_EQ(move->GetPlayer(1)->GetKeptMark(), 1u);
    EXPECT_EQ(move->GetKeptMark(), 1u);
    EXPECT_EQ(manager->FindGroupPlayers(Name("Hands")), nullptr);

    // The same manager twice: no duplicate.
    manager->SetFuncManager(func.Get());
    EXPECT_EQ(manager->GetGroupPlayersCount(), 2u);
    EXPECT_EQ(move->GetPlayerCount(), 2u);
    EXPECT_EQ(func->GetRefCount(), 2u);

    // Another description: what it adds is made (with the owner), what it
    // lacks stays unmarked.
    CMwNodRef<CFuncManagerCharacter> other =
        NewFuncManager(false, {{"Move", {"Run", "Walk"}}, {"Hands", {"Wave"}}});
    // Switching releases the old function manager (count 1 again). Move gains Walk as player 2,
    // and Hands is added, giving 3 groups. Idle and Face have no match any more: they stay, with
    // mark 0.
    manager->SetFuncManager(other.Get());
    EXPECT_EQ(func->GetRefCount(), 1u);
    ASSERT_EQ(manager->GetGroupPlayersCount(), 3u);
    ASSERT_EQ(move->GetPlayerCount(), 3u);
    EXPECT_EQ(move->GetPlayer(0)->GetKeptMark(), 0u) << "Idle stays, unmarked";
    EXPECT_EQ(move->GetPlayer(2)->GetKeptMark(), 1u);
    EXPECT_EQ(move->GetPlayer(2)->GetOwner(), m_Owner.Get());
    EXPECT_EQ(manager->FindGroupPlayers(Name("Face"))->GetKeptMark(), 0u);
    EXPECT_EQ(manager->FindGroupPlayers(Name("Hands"))->GetPlayer(0)->GetOwner(), m_Owner.Get());

    // Face is at index 1. After it goes, Move and Hands are left, and the returned 2 equals that
    // count.
    EXPECT_EQ(manager->RemoveGroupPlayers(1), 2u);
    EXPECT_EQ(manager->FindGroupPlayers(Name("Face")), nullptr);
    // A null function manager removes no groups players: both stay.
    manager->SetFuncManager(nullptr);
    EXPECT_EQ(manager->GetFuncManager(), nullptr);
    EXPECT_EQ(manager->GetGroupPlayersCount(), 2u);

    // Without a function manager, CreateFor makes the plain class with no groups.
    CMwNodRef<CMotionManagerCharacter> bare = CMotionManagerCharacter::CreateFor(nullptr);
    EXPECT_EQ(bare->GetClassId(), CMotionManagerCharacter::ClassId);
    EXPECT_EQ(bare->GetGroupPlayersCount(), 0u);
}

TEST_F(MotionManagerCharacter, StandardAnimsFindIdleAndRunOnly)
{
    CMwNodRef<CFuncManagerCharacter> func =
        NewFuncManager(true, {{"Face", {"Run"}}, {"Move", {"Idle", "Run"}}});
    // The advanced function manager gives the advanced motion class. The static_cast below is
    // valid only because the class id was asserted first.
    CMwNodRef<CMotionManagerCharacter> made = CMotionManagerCharacter::CreateFor(func.Get());
    ASSERT_EQ(made->GetClassId(), CMotionManagerCharacterAdv::ClassId);
    auto* manager = static_cast<CMotionManagerCharacterAdv*>(made.Get());
    manager->SetOwner(m_Owner.Get());
    // Before the binding, no move group: nothing plays.
    manager->PlayIdle();
    CMotionGroupPlayers* move = manager->FindGroupPlayers(Name("Move"));
    EXPECT_EQ(move->GetCurrentIndex(), -1);

    // Binding looks up the Move group and finds the standard animations there by name. Only Idle
    // (0) and Run (1) exist, so the other five stay at -1. Face also has a "Run" element, but it
    // is not the move group.
    manager->BindStandardAnims();
    EXPECT_EQ(manager->GetMoveGroup(), move);
    using E = CMotionManagerCharacterAdv;
    EXPECT_EQ(manager->GetStandardIndex(E::EStandardAnim_Idle), 0);
    EXPECT_EQ(manager->GetStandardIndex(E::EStandardAnim_Run), 1);
    for (auto anim : {E::EStandardAnim_Falling, E::EStandardAnim_Walk, E::EStandardAnim_WalkBack,
                      E::EStandardAnim_StrafeLeft, E::EStandardAnim_StrafeRight})
        EXPECT_EQ(manager->GetStandardIndex(anim), -1) << anim;

    manager->PlayRun();
    EXPECT_EQ(move->GetCurrentIndex(), 1);
    EXPECT_TRUE(move->GetPlayer(1)->IsPlaying());
    // The absent ones do nothing: Run plays on.
    manager->PlayFalling();
    manager->PlayWalk();
    manager->PlayWalkBack();
    manager->PlayStrafeLeft();
    manager->PlayStrafeRight();
    EXPECT_EQ(move->GetCurrentIndex(), 1);
    EXPECT_TRUE(move->GetPlayer(1)->IsPlaying());
    manager->PlayIdle();
    EXPECT_EQ(move->GetCurrentIndex(), 0);

    // The move group removed: the calls do nothing.
    manager->RemoveGroupPlayers(1);
    EXPECT_EQ(manager->GetMoveGroup(), nullptr);
    manager->PlayRun();
}

TEST_F(MotionManagerCharacter, LookAtAimsTheHeadAndEyesInTheCharactersFrame)
{
    CMwNodRef<CPlugTree> model = NewModelTree();
    CMwNodRef<CMwNod> character = new CMwNod;
    // The character needs both entries: as a character with its model, so the bones can bind by
    // Id, and as an object with a location, which the look-at step reads every frame.
    m_Access.AddCharacter(character.Get(), model.Get());
    m_Access.AddObject(character.Get(), At(0.0f, 0.0f, 10.0f), nullptr);
    CMwNodRef<CMwNod> target = new CMwNod;
    m_Access.AddObject(target.Get(), At(10.0f, 0.0f, 10.0f), nullptr);

    CMwNodRef<CMotionManagerCharacter> manager = new CMotionManagerCharacter;
    // Bone Ids are set before the owner, because binding to the model's nodes happens when the
    // owner is set.
    manager->GetHead()->SetId(Name("Head"));
    manager->GetEyeLeft()->SetId(Name("EyeL"));
    manager->GetEyeRight()->SetId(Name("EyeR"));
    // A plain owner is no character: the bones stay unbound.
    manager->SetOwner(m_Owner.Get());
    EXPECT_EQ(manager->GetCharacter(), nullptr);
    EXPECT_EQ(manager->GetHead()->GetNode(), nullptr);
    manager->SetOwner(character.Get());
    ASSERT_EQ(manager->GetCharacter(), character.Get());
    CPlugTree* head = model->FindById(Name("Head"));
    ASSERT_EQ(manager->GetHead()->GetNode(), head);
    ASSERT_EQ(manager->GetEyeLeft()->GetNode(), model->FindById(Name("EyeL")));

    // Installing without a look-at object makes no command yet. Setting the first object makes one
    // and installs it, since the manager is already installed.
    manager->Install();
    EXPECT_EQ(manager->GetLookAtCmd(), nullptr) << "made with the first look-at object";
    manager->SetLookAtObject(target.Get());
    ASSERT_TRUE(manager->GetLookAtCmd());
    EXPECT_TRUE(manager->GetLookAtCmd()->IsInstalled());
    Frame(16);
    // The target is 10 units along +x of the character: the head turns a
    // quarter round (along the world's position it would turn an eighth).
    const GmVec3 z = head->GetLocation().m_Rot.GetColumn(2);
    EXPECT_NEAR(z.x, 1.0f, 1e-4f);
    EXPECT_NEAR(z.z, 0.0f, 1e-4f);

    // Uninstalled: the step no longer runs.
    manager->Uninstall();
    EXPECT_FALSE(manager->GetLookAtCmd()->IsInstalled());
    manager->Install();
    EXPECT_TRUE(manager->GetLookAtCmd()->IsInstalled());

    // The character without a location, then not answered as a character,
    // then no access: the step does nothing.
    GmIso4 rest;
    // The head is reset to identity, so a frame that skips the step leaves z at (0,0,1). Each
    // check below tells a skipped step from one that ran.
    rest.SetIdentity();
    head->SetLocation(rest);
    // Clearing the placements leaves the character with no location, so the step has nothing to
    // measure the target from.
    m_Access.FindObject(character.Get())->m_Placements.clear();
    Frame(16);
    EXPECT_NEAR(head->GetLocation().m_Rot.GetColumn(2).z, 1.0f, 1e-6f);
    // The location is put back and the character entry removed, so the only missing piece is the
    // character lookup.
    m_Access.AddObject(character.Get(), At(0.0f, 0.0f, 10.0f), nullptr);
    m_Access.RemoveCharacter(character.Get());
    Frame(16);
    EXPECT_NEAR(head->GetLocation().m_Rot.GetColumn(2).z, 1.0f, 1e-6f);
    m_Access.AddCharacter(character.Get(), model.Get());
    // The access is set back after the check, so later frames and the scope work against m_Access
    // again.
    SetMotionSceneAccess(nullptr);
    Frame(16);
    EXPECT_NEAR(head->GetLocation().m_Rot.GetColumn(2).z, 1.0f, 1e-6f);
    SetMotionSceneAccess(&m_Access);

    // The look-at object released away: the manager forgets it and the step
    // does nothing.
    EXPECT_EQ(target->GetDependantCount(), 1u);
    target = nullptr;
    EXPECT_EQ(manager->GetLookAtObject(), nullptr);
    EXPECT_FALSE(manager->GetLookAtCmd()->IsInstalled());
    // With no object, UpdateLookAt and the next frame must leave the head at rest.
    manager->UpdateLookAt();
    Frame(16);
    EXPECT_NEAR(head->GetLocation().m_Rot.GetColumn(2).z, 1.0f, 1e-6f);

    // Destroyed while held elsewhere: forgotten too; none uninstalls.
    auto* doomed = new CMwNod;
    m_Access.AddObject(doomed, At(1.0f, 0.0f, 0.0f), nullptr);
    manager->SetLookAtObject(doomed);
    EXPECT_TRUE(manager->GetLookAtCmd()->IsInstalled());
    delete doomed;
    EXPECT_EQ(manager->GetLookAtObject(), nullptr);
    manager->SetLookAtObject(nullptr);
    EXPECT_FALSE(manager->GetLookAtCmd()->IsInstalled());
}

TEST_F(MotionManagerCharacter, MemberPathsOfTheManager)
{
    CMwNodRef<CFuncManagerCharacter> func = NewFuncManager(false, {{"Move", {"Idle"}}});
    CMwNodRef<CMotionManagerCharacter> manager = new CMotionManagerCharacter;
    CMwMemberPath path;
    Fill(path, {M(CMotionManagerCharacter::MemberFuncManager)});
    // Setting the member runs the same synchronisation as SetFuncManager, building the Move group
    // and taking a counted link (2).
    ASSERT_EQ(manager->ParamSet(&path, func.Get()), u32(MwParam_Ok));
    EXPECT_EQ(manager->GetGroupPlayersCount(), 1u) << "synchronised";
    EXPECT_EQ(func->GetRefCount(), 2u);
    Fill(path, {M(CMotionManagerCharacter::MemberFuncManager)});
    // m_Owner is not a function manager, so the set is refused and the current one is kept.
    EXPECT_EQ(manager->ParamSet(&path, m_Owner.Get()), u32(MwParam_NotFound));

    // GroupPlayers[0]/TransitionDuration goes on; the entry itself is not replaced.
    const u32 ms = 50;
    Fill(path, {M(CMotionManagerCharacter::MemberGroupPlayers), I(0),
                M(CMotionGroupPlayers::MemberTransitionDuration)});
    // The path continues into group 0, so the group's own member takes the value. Replacing the
    // entry itself is refused below.
    ASSERT_EQ(manager->ParamSet(&path, &ms), u32(MwParam_Ok));
    EXPECT_EQ(manager->GetGroupPlayers(0)->GetTransitionDuration(), 50u);
    Fill(path, {M(CMotionManagerCharacter::MemberGroupPlayers), I(0)});
    EXPECT_EQ(manager->ParamSet(&path, m_Group.Get()), u32(MwParam_NotFound));
    // A bone's member goes on; the bone itself is kept.
    const f32 degrees = 30.0f;
    Fill(path, {M(CMotionManagerCharacter::MemberHead), M(CMotionBone::MemberMaxAlpha)});
    // The value is in degrees and is stored in radians: 30 × π / 180 ≈ 0.5235988.
    ASSERT_EQ(manager->ParamSet(&path, &degrees), u32(MwParam_Ok));
    EXPECT_NEAR(manager->GetHead()->m_MaxAlpha, 0.5235988f, 1e-6f);
    CMotionBone* head = manager->GetHead();
    Fill(path, {M(CMotionManagerCharacter::MemberHead)});
    // The bone slot itself cannot be set. The refusal leaves the same bone object in place.
    EXPECT_EQ(manager->ParamSet(&path, nullptr), u32(MwParam_NotFound));
    EXPECT_EQ(manager->GetHead(), head);

    // LookAtObject set, and a path past it goes on in the object.
    CMwNodRef<CMotionPlayer> object = new CMotionPlayer;
    Fill(path, {M(CMotionManagerCharacter::MemberLookAtObject)});
    ASSERT_EQ(manager->ParamSet(&path, object.Get()), u32(MwParam_Ok));
    EXPECT_EQ(manager->GetLookAtObject(), object.Get());
    const u32 paused = CMotionPlayer::EPlayState_Paused;
    Fill(path, {M(CMotionManagerCharacter::MemberLookAtObject), M(CMotionPlayer::MemberSavePlayState)});
    ASSERT_EQ(manager->ParamSet(&path, &paused), u32(MwParam_Ok));
    EXPECT_EQ(object->GetSavePlayState(), paused);
    // The Install action.
    Fill(path, {M(CMotionManagerCharacter::MemberInstall)});
    // Install through the path installs the manager and, since an object is already set, its
    // look-at command too.
    ASSERT_EQ(manager->ParamSet(&path, nullptr), u32(MwParam_Ok));
    EXPECT_TRUE(manager->IsInstalled());
    EXPECT_TRUE(manager->GetLookAtCmd()->IsInstalled());
}

TEST_F(MotionManagerCharacter, ChunksRoundTripAndRefusals)
{
    CFuncRoundTrip files;
    // Each of the four combinations, plain or advanced, binary or text, is saved, written as a
    // fuzz seed and loaded back.
    for (bool advanced : {false, true})
        for (bool text : {false, true})
        {
            CMwNodRef<CFuncManagerCharacter> func =
                NewFuncManager(advanced, {{"Move", {"Idle", "Run"}}, {"Face", {"Smile"}}});
            CMwNodRef<CMotionManagerCharacter> manager = CMotionManagerCharacter::CreateFor(func.Get());
            manager->GetHead()->SetId(Name("Head"));
            manager->GetEyeRight()->m_MaxAlpha = 0.5f;
            manager->GetGroupPlayers(0)->SetTransitionDuration(120);
            const std::vector<u8> bytes = files.Save(manager.Get(), text);
            const std::string seed =
                std::string(advanced ? "motion_manager_character_adv" : "motion_manager_character") +
                (text ? "_text" : "_binary");
            WriteFuzzSeed(seed.c_str(), bytes);
            CMwNodRef<CMwNod> loaded = files.Load(bytes);
            ASSERT_TRUE(loaded && loaded->GetClassId() == manager->GetClassId()) << seed;
            auto* copy = static_cast<CMotionManagerCharacter*>(loaded.Get());
            ASSERT_TRUE(copy->GetFuncManager());
            EXPECT_EQ(copy->GetFuncManager()->GetClassId(), func->GetClassId());
            // Only the loaded manager holds its function manager. Groups and players read from the
            // file are not doubled by the synchronisation that follows, so both counts are 1 and
            // the group count stays at 2.
            EXPECT_EQ(copy->GetFuncManager()->GetRefCount(), 1u);
            ASSERT_EQ(copy->GetGroupPlayersCount(), 2u) << "read, then synchronised without duplicates";
            CMotionGroupPlayers* move = copy->FindGroupPlayers(Name("Move"));
            ASSERT_TRUE(move);
            EXPECT_EQ(move->GetRefCount(), 1u);
            EXPECT_EQ(move->GetTransitionDuration(), 120u);
            ASSERT_EQ(move->GetPlayerCount(), 2u);
            EXPECT_EQ(move->GetPlayer(1)->GetRefCount(), 1u);
            EXPECT_EQ(copy->GetHead()->GetId(), Name("Head"));
            EXPECT_NEAR(copy->GetEyeRight()->m_MaxAlpha, 0.5f, 1e-5f);

            const std::vector<u8> groupBytes = files.Save(move, text);
            WriteFuzzSeed(text ? "motion_group_players_text" : "motion_group_players_binary", groupBytes);
            // The group players alone must also survive a save and load, keeping its Id and both
            // players.
            CMwNodRef<CMotionGroupPlayers> group = files.Copy(move, text);
            ASSERT_TRUE(group);
            EXPECT_EQ(group->GetId(), Name("Move"));
            EXPECT_EQ(group->GetPlayerCount(), 2u);
        }

    // The older form of the group players: no transition (the default kept).
    {
        CMwNodRef<CMotionGroupPlayers> group = new CMotionGroupPlayers;
        group->SetId(Name("Move"));
        group->AddPlayer(CMwNodRef<CMotionPlayer>(new CMotionPlayer).Get());
        group->SetTransitionDuration(120);
        std::vector<u8> older = files.Save(group.Get(), false);
        // The test requires exactly one replacement, so the newer chunk is read as the older form
        // that has no transition.
        ASSERT_EQ(
            ReplaceClassId(older, CMotionGroupPlayers::ChunkPlayers, CMotionGroupPlayers::ChunkPlayersOld),
            1u);
        // The file must have at least 8 bytes before it is indexed at size − 8 and before the four
        // bytes ahead of the final four are erased.
        ASSERT_GE(older.size(), 8u);
        // The first of those four bytes holds 120, the duration set above. Erasing them leaves a
        // body with no transition, so the loaded group keeps the default of 200.
        ASSERT_EQ(older[older.size() - 8], 120u) << "the transition, last before the end mark";
        older.erase(older.end() - 8, older.end() - 4);
        CMwNodRef<CMwNod> loaded = files.Load(older);
        ASSERT_TRUE(loaded && loaded->IsKindOf(CMotionGroupPlayers::ClassId));
        auto* copy = static_cast<CMotionGroupPlayers*>(loaded.Get());
        EXPECT_EQ(copy->GetId(), Name("Move"));
        EXPECT_EQ(copy->GetPlayerCount(), 1u);
        EXPECT_EQ(copy->GetTransitionDuration(), 200u);
        WriteFuzzSeed("motion_group_players_older_binary", older);
    }

    // The older forms of the bones: their ids and one more (dropped), or
    // their bodies and one more (read and dropped).
    {
        CMwNodRef<CMotionManagerCharacter> manager = new CMotionManagerCharacter;
        manager->GetEyeLeft()->m_MaxAlpha = 0.25f;
        manager->GetHead()->SetId(Name("Head"));
        const std::vector<u8> bytes = files.Save(manager.Get(), false);
        const u8 chunk[] = {0x03, 0x60, 0x04, 0x08};
        const u8 end[] = {0x01, 0xDE, 0xCA, 0xFA};
        // The file is split at the bones' chunk: the bytes before it, the bodies between that
        // chunk's marker and the final four end bytes, and the first body up to and including its
        // own end bytes.
        auto at = std::search(bytes.begin(), bytes.end(), std::begin(chunk), std::end(chunk));
        ASSERT_NE(at, bytes.end());
        ASSERT_TRUE(std::equal(bytes.end() - 4, bytes.end(), std::begin(end)))
            << "the bones' chunk comes last";
        const std::vector<u8> before(bytes.begin(), at);
        const std::vector<u8> bodies(at + 4, bytes.end() - 4);
        const auto firstEnd = std::search(bodies.begin(), bodies.end(), std::begin(end), std::end(end));
        ASSERT_NE(firstEnd, bodies.end());
        const std::vector<u8> firstBody(bodies.begin(), firstEnd + 4);

        // Built from the other marker: all bone bodies plus one extra copy of the first. The
        // loaded values match the saved ones, so the extra body is read and dropped.
        std::vector<u8> withBodies = before;
        withBodies.insert(withBodies.end(), {0x02, 0x60, 0x04, 0x08});
        withBodies.insert(withBodies.end(), bodies.begin(), bodies.end());
        withBodies.insert(withBodies.end(), firstBody.begin(), firstBody.end());
        withBodies.insert(withBodies.end(), std::begin(end), std::end(end));
        WriteFuzzSeed("motion_manager_character_older_bones_binary", withBodies);
        CMwNodRef<CMwNod> loaded = files.Load(withBodies);
        ASSERT_TRUE(loaded && loaded->IsKindOf(CMotionManagerCharacter::ClassId));
        auto* copy = static_cast<CMotionManagerCharacter*>(loaded.Get());
        EXPECT_EQ(copy->GetEyeLeft()->m_MaxAlpha, 0.25f);
        EXPECT_EQ(copy->GetHead()->GetId(), Name("Head"));

        std::vector<u8> withIds = before;
        withIds.insert(withIds.end(), {0x01, 0x60, 0x04, 0x08});
        for (const char* name : {"EyeL", "EyeR", "Head", "Jaw"})
        {
            // Each entry is a fixed twelve-byte prefix whose ninth byte is the name's length,
            // followed by the name's characters.
            withIds.insert(withIds.end(), {2, 0, 0, 0, 0, 0, 0, 0x40, u8(std::strlen(name)), 0, 0, 0});
            withIds.insert(withIds.end(), name, name + std::strlen(name));
        }
        withIds.insert(withIds.end(), std::begin(end), std::end(end));
        WriteFuzzSeed("motion_manager_character_bone_ids_binary", withIds);
        loaded = files.Load(withIds);
        ASSERT_TRUE(loaded && loaded->IsKindOf(CMotionManagerCharacter::ClassId));
        copy = static_cast<CMotionManagerCharacter*>(loaded.Get());
        // The first three names go to the left eye, right eye and head in that order. The fourth,
        // "Jaw", is dropped.
        EXPECT_EQ(copy->GetEyeLeft()->GetId(), Name("EyeL"));
        EXPECT_EQ(copy->GetEyeRight()->GetId(), Name("EyeR"));
        EXPECT_EQ(copy->GetHead()->GetId(), Name("Head"));
    }

    // A file whose group players lack a group of its function manager gets
    // it when read.
    CMwNodRef<CFuncManagerCharacter> func = NewFuncManager(false, {{"Move", {"Idle"}}});
    CMwNodRef<CMotionManagerCharacter> manager = CMotionManagerCharacter::CreateFor(func.Get());
    // Saved while the function manager has one group. These bytes are also the base for the
    // class-replacement cases at the end.
    std::vector<u8> bytes = files.Save(manager.Get(), false);
    {
        CMwNodRef<CFuncGroup> face = new CFuncGroup;
        face->SetId(Name("Face"));
        func->AddFuncGroup(face.Get());
        // Copy saves and loads the manager. The file now holds one group players while the saved
        // function manager has two groups, so the sync after the read adds Face, giving 2.
        CMwNodRef<CMotionManagerCharacter> copy = files.Copy(manager.Get(), false);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->GetGroupPlayersCount(), 2u);
    }

    // References of another class fail the read: a group players, a
    // function manager, a player.
    for (auto [from, to] : {std::pair{CMotionGroupPlayers::ClassId, CMotionPlayer::ClassId},
                            std::pair{CFuncManagerCharacter::ClassId, CFuncGroup::ClassId},
                            std::pair{CMotionPlayer::ClassId, CMotionGroupPlayers::ClassId}})
    {
        std::vector<u8> foreign = bytes;
        // At least one id must be replaced, so each case really changes a reference's class, and
        // the load must then return nothing.
        ASSERT_GT(ReplaceClassId(foreign, from, to), 0u) << std::hex << from;
        EXPECT_FALSE(files.Load(foreign)) << std::hex << from;
    }
}
} // namespace
