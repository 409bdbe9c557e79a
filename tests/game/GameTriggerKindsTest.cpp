// The contact trigger's kinds: the zone's reactivation and the bonus's
// respawn on the game clock, the bumper's once-per-touch impulse, the force
// field's start and steps (and the starts it refuses), the cut-scene
// trigger's distance test; their members, chunks and inline forms.
#include "GameStageTestUtil.h"
#include "foundation/MwMemberTestUtil.h"
#include "game/GameCutScene.h"
#include "game/GameCutSceneBasic.h"
#include "game/GameCutSceneContainer.h"
#include "game/GameEngine.h"
#include "game/GameTriggerBonus.h"
#include "game/GameTriggerBumper.h"
#include "game/GameTriggerCutScene.h"
#include "game/GameTriggerForceField.h"
#include "game/GameTriggerGroup.h"
#include "game/GameTriggerScript.h"
#include "game/GameTriggerVolume.h"
#include "game/GameTriggerZone.h"
#include "hms/HmsDynaBody.h"
#include "plug/tree/PlugTree.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A cut scene that counts its starts and tells the application.
class CCountingCutScene : public CGameCutScene
{
public:
    void Start() override
    {
        ++m_Starts;
        CGameCutScene::Start();
    }
    void Update() override {}
    u32 m_Starts = 0;
};

// The stage of the trigger tests (scene with "Harbour", "Buoy", "Rock"),
// its triggers prop and a script of the prop's class that records its runs.
class GameTriggerKindsTest : public CGameTest
{
protected:
    GameTriggerKindsTest()
    {
        m_Stage->SetScene(m_Scene.Get());
        m_Stage->InitProps();
        m_Prop = static_cast<CGameStageTriggers*>(m_Stage->GetProp(0));
        m_Script->SetThisNod(m_Scene.Get());
    }
    ~GameTriggerKindsTest() override
    {
        for (const CMwNodRef<CSceneMobil>& mobil : m_Added)
            if (mobil->GetScene())
                mobil->Detach();
    }

    CSceneMobil* Buoy() const { return m_Scene->GetMobil(0); }
    CSceneMobil* Rock() const { return m_Scene->GetMobil(1); }
    CSceneSector* Harbour() const { return m_Scene->GetSector(0); }

    // The trigger joins the prop with the recording script, on Buoy.
    template <class T>
    CMwNodRef<T> MakeTrigger()
    {
        CMwNodRef<T> trigger(new T);
        m_Prop->AddTrigger(trigger.Get());
        trigger->SetScript(m_Script.Get());
        trigger->SetMobil(Buoy());
        return trigger;
    }

    // A mobil of the harbour at x: dynamic (a point body of mass 1, which
    // the scene's physics steps move) or still.
    CSceneMobil* AddBody(const char* name, f32 x, bool dynamic = true)
    {
        CSceneMobil* mobil = new CSceneMobil;
        mobil->SetIdName(name);
        if (dynamic)
            mobil->GetItem()->SetDynamicType(EHmsDynamicType_Point);
        GmIso4 at = GmIso4Identity;
        at.SetTranslation(x, 0.f, 0.f);
        Harbour()->AddMobil(mobil, at);
        m_Added.push_back(mobil);
        return mobil;
    }
    static CHmsDynaBody* BodyOf(CSceneMobil* mobil) { return CorpusOf(mobil)->GetBody(); }

    // Frames of 10 ms until the game time reaches ms.
    void RunUntil(u32 ms)
    {
        while (GameTime() < ms)
            Frame(10);
    }

    // A game whose players are the given mobils (null: a player without
    // one), all active.
    std::vector<CTestPlayer*> SetPlayers(std::initializer_list<CSceneMobil*> mobils)
    {
        m_Game = new CGameApp;
        m_Stage->SetGame(m_Game.Get());
        std::vector<CTestPlayer*> players;
        for (CSceneMobil* mobil : mobils)
        {
            CTestPlayer* player = new CTestPlayer;
            if (mobil)
                MwStoreRef(player->m_Mobil, mobil);
            m_Game->AddPlayer(player);
            players.push_back(player);
        }
        return players;
    }

    std::vector<CMwNod*> m_RanOn;
    CMwNodRef<CTestScene3d> m_Scene{new CTestScene3d};
    CMwNodRef<CTestStage> m_Stage{new CTestStage};
    CMwNodRef<CMwCmdBlockMain> m_Script = MakeRecordingScript(m_RanOn, CGameStageTriggers::ClassId);
    CGameStageTriggers* m_Prop = nullptr;
    CMwNodRef<CGameApp> m_Game;
    std::vector<CMwNodRef<CSceneMobil>> m_Added;
};

u32 SchemeCmdCount(CMwCmdBufferCore* core, u32 scheme)
{
    return core->GetSchemeBuffer(scheme)->GetCmdCount();
}
} // namespace

// ---------------------------------------------------------------------------
// Declarations

TEST_F(GameTriggerKindsTest, MembersChunksAndDefaults)
{
    struct SKind
    {
        CMwNodRef<CGameTriggerContact> m_Trigger;
        std::vector<u32> m_OwnMembers;
        std::vector<std::pair<u32, u32>> m_OwnChunks; // id, flags
    };
    const SKind kinds[] = {
        {new CGameTriggerZone, {0x03035000, 0x03035001}, {{0x03035000, 1}, {0x03035001, 3}}},
        {new CGameTriggerBonus, {0x0302A000, 0x0302A001}, {{0x0302A000, 3}}},
        {new CGameTriggerBumper, {0x0302B000}, {{0x0302B000, 3}}},
        {new CGameTriggerForceField,
         {0x0302C000},
         {{0x0302C000, 1}, {0x0302C001, 1}, {0x0302C002, 1}, {0x0302C003, 3}}},
        {new CGameTriggerCutScene, {0x0302D000, 0x0302D001}, {{0x0302D000, 3}}},
    };
    for (const SKind& kind : kinds)
    {
        CGameTriggerContact& trigger = *kind.m_Trigger;
        SCOPED_TRACE(trigger.GetClassInfo()->GetName());
        ASSERT_EQ(trigger.GetMemberCount(), 13u + kind.m_OwnMembers.size());
        for (u32 i = 0; i < kind.m_OwnMembers.size(); ++i)
            EXPECT_EQ(trigger.GetMemberId(13 + i), kind.m_OwnMembers[i]);
        ASSERT_EQ(trigger.GetChunkCount(), 4u + kind.m_OwnChunks.size());
        for (u32 i = 0; i < kind.m_OwnChunks.size(); ++i)
        {
            EXPECT_EQ(trigger.GetChunkId(4 + i), kind.m_OwnChunks[i].first);
            EXPECT_EQ(trigger.GetChunkFlags(kind.m_OwnChunks[i].first), kind.m_OwnChunks[i].second);
        }
    }
    EXPECT_EQ(
        MemberLabels(
            {0x03035000, 0x03035001, 0x0302A000, 0x0302A001, 0x0302B000, 0x0302C000, 0x0302D000, 0x0302D001}),
        (std::vector<std::string>{"IsReactivating", "Reactivate Time", "Is Respawning", "Respawning Time",
                                  "Intensity", "Speed Factor", "CutScene", "Distance"}));
    EXPECT_STREQ(CMwMemberInfo::FromMemberId(0x0302C000)->m_FieldName, "m_SpeedFactor");
    EXPECT_STREQ(CMwMemberInfo::FromMemberId(0x0302B000)->m_FieldName, "m_Intensity");
    const auto* range = static_cast<const CMwMemberInfoRealRange*>(CMwMemberInfo::FromMemberId(0x0302C000));
    EXPECT_EQ(range->m_Min, 0.1f);
    EXPECT_EQ(range->m_Max, 2.0f);

    CGameTriggerBumper bumper;
    EXPECT_EQ(bumper.m_Intensity, 1000.f);
    EXPECT_EQ(bumper.m_Direction, (GmVec3{0.f, 1.f, 0.f}));
    CGameTriggerForceField field;
    EXPECT_EQ(field.m_SpeedFactor, 0.5f);
    EXPECT_EQ(field.m_TargetDirection, (GmVec3{0.f, 1.f, 0.f}));
    CGameTriggerCutScene cut;
    EXPECT_EQ(cut.m_Distance, 3.f);
    CGameTriggerZone zone;
    EXPECT_FALSE(zone.m_IsReactivating);
    EXPECT_EQ(zone.m_ReactivateTime, 0.f);
}

// The zone's current chunk stores ReactivateTime only with IsReactivating;
// a file without it keeps the constructed 0. The old chunk is read only.
TEST_F(GameTriggerKindsTest, ChunksRoundTrip)
{
    CGameTriggerZone zone;
    zone.m_ReactivateTime = 2.5f;
    EXPECT_EQ(WriteChunk(zone, CGameTriggerZone::Chunk_Current).size(), 4u);
    CGameTriggerZone backZone;
    EXPECT_TRUE(ReadChunk(backZone, CGameTriggerZone::Chunk_Current, WriteChunk(zone, 0x03035001)));
    EXPECT_EQ(backZone.m_ReactivateTime, 0.f);
    zone.m_IsReactivating = 1;
    EXPECT_TRUE(ReadChunk(backZone, CGameTriggerZone::Chunk_Current, WriteChunk(zone, 0x03035001)));
    EXPECT_TRUE(backZone.m_IsReactivating);
    EXPECT_EQ(backZone.m_ReactivateTime, 2.5f);
    EXPECT_TRUE(WriteChunk(zone, CGameTriggerZone::Chunk_Old).empty());
    CScriptTestArchive old;
    f32 seconds = 4.f;
    old.ArchiveReal(&seconds);
    EXPECT_TRUE(ReadChunk(backZone, CGameTriggerZone::Chunk_Old, old.Bytes()));
    EXPECT_EQ(backZone.m_ReactivateTime, 4.f);

    CGameTriggerBonus bonus, backBonus;
    bonus.m_IsRespawning = 1;
    bonus.m_RespawningTime = 1.5f;
    EXPECT_TRUE(ReadChunk(backBonus, 0x0302A000, WriteChunk(bonus, 0x0302A000)));
    EXPECT_TRUE(backBonus.m_IsRespawning);
    EXPECT_EQ(backBonus.m_RespawningTime, 1.5f);

    CGameTriggerBumper bumper, backBumper;
    bumper.m_Intensity = 250.f;
    bumper.m_Direction.Set(1.f, 2.f, 3.f);
    EXPECT_EQ(WriteChunk(bumper, 0x0302B000).size(), 16u);
    EXPECT_TRUE(ReadChunk(backBumper, 0x0302B000, WriteChunk(bumper, 0x0302B000, true), true));
    EXPECT_EQ(backBumper.m_Intensity, 250.f);
    EXPECT_EQ(backBumper.m_Direction, (GmVec3{1.f, 2.f, 3.f}));

    CGameTriggerForceField field, backField;
    field.m_SpeedFactor = 1.25f;
    field.m_TargetDirection.Set(0.f, 0.f, 1.f);
    for (u32 empty : {0x0302C000u, 0x0302C001u, 0x0302C002u})
    {
        EXPECT_TRUE(WriteChunk(field, empty).empty());
        EXPECT_TRUE(ReadChunk(backField, empty, {}));
    }
    EXPECT_TRUE(ReadChunk(backField, 0x0302C003, WriteChunk(field, 0x0302C003)));
    EXPECT_EQ(backField.m_SpeedFactor, 1.25f);
    EXPECT_EQ(backField.m_TargetDirection, (GmVec3{0.f, 0.f, 1.f}));
}

// The bumper's and the force field's current form carry one more word, and
// their mobil ends in collision group 0 after reading either form; the
// other kinds use the contact trigger's forms as they are.
TEST_F(GameTriggerKindsTest, InlineFormsOfTheBumperAndTheForceField)
{
    CMwNodRef<CGameTriggerZone> zone = MakeTrigger<CGameTriggerZone>();
    CScriptTestArchive zoneForm;
    zone->ArchiveInline(zoneForm);
    for (const bool bumperKind : {true, false})
    {
        SCOPED_TRACE(bumperKind);
        CMwNodRef<CGameTriggerContact> source =
            bumperKind ? CMwNodRef<CGameTriggerContact>(MakeTrigger<CGameTriggerBumper>().Get())
                       : CMwNodRef<CGameTriggerContact>(MakeTrigger<CGameTriggerForceField>().Get());
        for (const bool current : {true, false})
        {
            CScriptTestArchive out;
            if (current)
            {
                source->ArchiveInline(out);
                EXPECT_EQ(out.Bytes().size(), zoneForm.Bytes().size() + 4);
            }
            else
                source->ArchiveOldInline(out);
            CMwNodRef<CGameTriggerContact> back =
                bumperKind ? CMwNodRef<CGameTriggerContact>(new CGameTriggerBumper)
                           : CMwNodRef<CGameTriggerContact>(new CGameTriggerForceField);
            back->SetStageProp(m_Prop);
            Buoy()->GetItem()->SetCollisionGroup(0);
            CScriptTestArchive in(out.Bytes(), true, false);
            if (current)
                back->ArchiveInline(in);
            else
                back->ArchiveOldInline(in);
            EXPECT_EQ(back->GetMobil(), Buoy());
            EXPECT_EQ(Buoy()->GetItem()->GetCollisionGroup(), 0u);
        }
    }
}

// ---------------------------------------------------------------------------
// Zone and bonus

// Activated at 10 000 ms with 2.0 s, the zone is on again at the first run
// of the slow-logic scheme at or after 12 000 ms; its mobil is hidden
// throughout. Without IsReactivating it stays off.
TEST_F(GameTriggerKindsTest, ZoneReactivatesAfterItsTime)
{
    CMwNodRef<CGameTriggerZone> zone = MakeTrigger<CGameTriggerZone>();
    zone->m_IsReactivating = 1;
    zone->m_ReactivateTime = 2.f;
    zone->SetCollisionMobil(Rock());
    RunUntil(9991);
    zone->SwitchOn();
    EXPECT_FALSE(Buoy()->IsVisible());
    AddContact(Buoy(), Rock());
    Frame(10); // the contact step at 10 000 ms fires it
    EXPECT_EQ(m_RanOn, (std::vector<CMwNod*>{m_Prop}));
    EXPECT_FALSE(zone->IsActive());
    EXPECT_EQ(zone->GetActivationTime(), 10.f);
    EXPECT_EQ(Buoy()->GetItem()->GetCollisionGroup(), 0u);
    ASSERT_NE(zone->GetReactivationCommand(), nullptr);
    EXPECT_EQ(zone->GetReactivationCommand()->GetBuffer(), m_Core->GetSchemeBuffer(EMwScheme_SlowLogic));
    CorpusOf(Buoy())->ClearContacts();
    RunUntil(11991);
    EXPECT_FALSE(zone->IsActive());
    RunUntil(12101);
    EXPECT_TRUE(zone->IsActive());
    EXPECT_EQ(zone->GetReactivationCommand(), nullptr);
    EXPECT_FALSE(Buoy()->IsVisible());
    EXPECT_EQ(m_RanOn.size(), 1u);

    // Without IsReactivating: off for good.
    zone->m_IsReactivating = 0;
    zone->Activate();
    RunUntil(20000);
    EXPECT_FALSE(zone->IsActive());
    EXPECT_EQ(zone->GetReactivationCommand(), nullptr);
}

// Two activations before the reactivation: one pending command, timed
// from the second.
TEST_F(GameTriggerKindsTest, ZoneActivatedTwiceKeepsOnePendingReactivation)
{
    CMwNodRef<CGameTriggerZone> zone = MakeTrigger<CGameTriggerZone>();
    zone->m_IsReactivating = 1;
    zone->m_ReactivateTime = 1.f;
    const u32 before = SchemeCmdCount(m_Core, EMwScheme_SlowLogic);
    RunUntil(1001);
    zone->Activate();
    CMwCmdFastCall* pending = zone->GetReactivationCommand();
    RunUntil(1501);
    EXPECT_EQ(MemberSet(*zone, CGameTrigger::Member_Activate, nullptr), MwParam_Ok);
    EXPECT_EQ(zone->GetReactivationCommand(), pending);
    EXPECT_EQ(SchemeCmdCount(m_Core, EMwScheme_SlowLogic), before + 1);
    const f32 second = zone->GetActivationTime();
    EXPECT_GE(second, 1.49f);
    RunUntil(static_cast<u32>(second * 1000.f) + 991);
    EXPECT_FALSE(zone->IsActive());
    RunUntil(static_cast<u32>(second * 1000.f) + 1101);
    EXPECT_TRUE(zone->IsActive());
}

// A bonus hides its mobil when set and when touched, and shows it when on;
// activated again while its respawn waits, it waits from the new
// activation.
TEST_F(GameTriggerKindsTest, BonusRespawnIsRetimedByANewActivation)
{
    CMwNodRef<CGameTriggerBonus> bonus = MakeTrigger<CGameTriggerBonus>();
    EXPECT_FALSE(Buoy()->IsVisible());
    bonus->m_IsRespawning = 1;
    bonus->m_RespawningTime = 1.f;
    bonus->SwitchOn();
    EXPECT_TRUE(Buoy()->IsVisible());
    RunUntil(2001);
    bonus->Activate();
    EXPECT_FALSE(bonus->IsActive());
    EXPECT_FALSE(Buoy()->IsVisible());
    const u32 first = bonus->GetActivationTime();
    CMwCmdFastCall* respawn = bonus->GetRespawnCommand();
    ASSERT_NE(respawn, nullptr);
    RunUntil(first + 501);
    bonus->Activate();
    EXPECT_EQ(bonus->GetRespawnCommand(), respawn);
    const u32 second = bonus->GetActivationTime();
    EXPECT_GE(second, first + 500);
    RunUntil(first + 1201);
    EXPECT_FALSE(bonus->IsActive());
    RunUntil(second + 1101);
    EXPECT_TRUE(bonus->IsActive());
    EXPECT_TRUE(Buoy()->IsVisible());
    EXPECT_EQ(bonus->GetRespawnCommand(), nullptr);
    EXPECT_EQ(m_RanOn.size(), 2u);
}

// Destroyed while its reactivation or respawn waits, the trigger leaves no
// command of its own in the scheduler.
TEST_F(GameTriggerKindsTest, DestroyingAPendingZoneOrBonusLeavesNoCommand)
{
    const u32 before = SchemeCmdCount(m_Core, EMwScheme_SlowLogic);
    for (const bool zoneKind : {true, false})
    {
        SCOPED_TRACE(zoneKind);
        CMwNodRef<CGameTriggerContact> trigger;
        if (zoneKind)
        {
            CMwNodRef<CGameTriggerZone> zone(new CGameTriggerZone);
            zone->m_IsReactivating = 1;
            zone->m_ReactivateTime = 0.5f;
            trigger = zone.Get();
        }
        else
        {
            CMwNodRef<CGameTriggerBonus> bonus(new CGameTriggerBonus);
            bonus->m_IsRespawning = 1;
            bonus->m_RespawningTime = 0.5f;
            trigger = bonus.Get();
        }
        trigger->Activate();
        Frame(10);
        EXPECT_EQ(SchemeCmdCount(m_Core, EMwScheme_SlowLogic), before + 1);
        trigger.Reset();
        Frame(10);
        Frame(200); // a command left behind would run on the dead trigger
        EXPECT_EQ(SchemeCmdCount(m_Core, EMwScheme_SlowLogic), before);
    }
}

// ---------------------------------------------------------------------------
// Bumper

// The push resets the touching item and gives it 1000 along world Y,
// passed in the item's own axes (here turned). Touched continuously, the
// bumper pushes once; after one step without contact the next touch pushes
// again (a push resets the item, which empties its own contact list: the
// still ball below carries a marker contact to show it).
TEST_F(GameTriggerKindsTest, BumperPushesOncePerTouch)
{
    CMwNodRef<CGameTriggerBumper> bumper = MakeTrigger<CGameTriggerBumper>();
    CSceneMobil* boat = AddBody("Boat", 1.f);
    GmIso4 turned = GmIso4Identity; // the item's Y along world Z, its Z along world X
    turned.m_Rot.SetFromDirUp(GmVec3{1.f, 0.f, 0.f}, GmVec3{0.f, 0.f, 1.f});
    turned.m_Trans.Set(1.f, 0.f, 0.f);
    boat->SetLocation(turned);
    BodyOf(boat)->SetLinearVelocity(GmVec3{7.f, 0.f, 0.f});
    AddContact(Buoy(), boat);
    bumper->TestContactWith(boat, CorpusOf(Buoy()));
    EXPECT_EQ(BodyOf(boat)->GetLinearVelocity(), (GmVec3{0.f, 1000.f, 0.f}));
    EXPECT_EQ(m_RanOn.size(), 1u);
    CorpusOf(Buoy())->ClearContacts();

    CSceneMobil* ball = AddBody("Ball", 2.f, false);
    bumper->SetCollisionMobil(ball);
    RunUntil(101);
    bumper->SwitchOn();
    std::vector<bool> pushed;
    // One step of the contact scheme, the ball in contact as a physics step
    // leaves it (the scene's physics step empties the list after it).
    auto step = [&](bool contact)
    {
        CorpusOf(Buoy())->ClearContacts();
        if (contact)
            AddContact(Buoy(), ball);
        CorpusOf(ball)->GetContacts().Add(CHmsContact{});
        Frame(10);
        pushed.push_back(CorpusOf(ball)->GetContacts().GetCount() == 0);
        CorpusOf(ball)->ClearContacts();
    };
    for (const bool contact : {true, true, true, false, true, true})
        step(contact);
    EXPECT_EQ(pushed, (std::vector<bool>{true, false, false, false, true, false}));
    ASSERT_EQ(bumper->GetBumpList().GetCount(), 2u);
    EXPECT_EQ(bumper->GetBumpList()[1].m_Mobil, ball);
    EXPECT_EQ(m_RanOn.size(), 6u); // the script runs at every touch

    // Off: collision group 0, interest 1.
    bumper->SwitchOff();
    EXPECT_EQ(Buoy()->GetItem()->GetCollisionGroup(), 0u);
    EXPECT_EQ(Buoy()->GetItem()->GetContactInterest(), 1u);
}

// A bump whose mobil or trigger mobil is missing or out of the zone pushes
// nothing and does not fail.
TEST_F(GameTriggerKindsTest, BumperWithoutItsMobilsPushesNothing)
{
    CMwNodRef<CGameTriggerBumper> bumper(new CGameTriggerBumper);
    m_Prop->AddTrigger(bumper.Get());
    bumper->Activate(); // no last collided mobil
    CSceneMobil* ball = AddBody("Ball", 1.f);
    bumper->SetCollisionMobil(ball);
    CMwNodRef<CSceneMobil> away(new CSceneMobil);
    bumper->SetMobil(away.Get()); // a trigger mobil in no zone
    AddContact(Buoy(), ball);
    CGameTriggerContact& contact = *bumper;
    contact.TestContactWith(ball, CorpusOf(Buoy())); // sets the last collided mobil and activates
    EXPECT_EQ(bumper->GetLastCollidedMobil(), ball);
    EXPECT_EQ(BodyOf(ball)->GetLinearVelocity(), (GmVec3{0.f, 0.f, 0.f}));
}

// ---------------------------------------------------------------------------
// Force field

// The collision mobil's body starts at the edge of the radius (k = 1): the
// first step keeps its own velocity and heading. Nearer in, the step blends
// the pull towards the trigger mobil with its own motion.
TEST_F(GameTriggerKindsTest, ForceFieldStepsFromItsStart)
{
    CMwNodRef<CGameTriggerForceField> field = MakeTrigger<CGameTriggerForceField>();
    Buoy()->SetTree(new CPlugTree);
    GmBox box;
    box.m_Center.Set(0.f, 0.f, 0.f);
    box.m_HalfSize.Set(2.f, 1.f, 1.f);
    Buoy()->GetTree()->SetBBox(box);
    CSceneMobil* boat = AddBody("Boat", 2.f);
    BodyOf(boat)->SetLinearVelocity(GmVec3{0.f, 0.f, 3.f});
    field->SetCollisionMobil(boat);
    field->SwitchOn();
    field->Activate();
    ASSERT_NE(field->GetForceCommand(), nullptr);
    EXPECT_EQ(field->GetForceCommand()->GetBuffer(), m_Core->GetSchemeBuffer(EMwScheme_ForceFields));
    EXPECT_EQ(field->GetSquaredRadius(), 4.f);
    EXPECT_EQ(field->GetInitialSpeed(), 3.f);
    EXPECT_EQ(field->GetInitialDistance(), 2.f);
    EXPECT_EQ(field->GetInitialHeading(), (GmVec3{0.f, 0.f, 1.f}));
    EXPECT_EQ(Buoy()->GetItem()->GetCollisionGroup(), 0u);
    field->ForceStep();
    EXPECT_EQ(BodyOf(boat)->GetLinearVelocity(), (GmVec3{0.f, 0.f, 3.f}));
    const GmIso4& at = CorpusOf(boat)->GetLocation();
    EXPECT_NEAR(at.m_Rot.GetColumn(2).z, 1.f, 1e-6f);
    EXPECT_NEAR(at.m_Rot.GetColumn(1).y, 1.f, 1e-6f);

    // At x = 1: k = 0.25, m = 0.75; w = (-0.75, 0, 0.75) normalised; speed
    // 0.5 x 2 x 0.75 + 0.25 x 3; heading 0.75 (0, 1, 0) + 0.25 (0, 0, 1).
    GmIso4 nearer = GmIso4Identity;
    nearer.m_Trans.Set(1.f, 0.f, 0.f);
    CorpusOf(boat)->SetLocation(nearer);
    BodyOf(boat)->SetLinearVelocity(GmVec3{0.f, 0.f, 3.f});
    field->ForceStep();
    const f32 s = 0.5f * 2.f * 0.75f + 0.25f * 3.f;
    const f32 h = std::sqrt(0.5f);
    const GmVec3 v = BodyOf(boat)->GetLinearVelocity();
    EXPECT_NEAR(v.x, -h * s, 1e-5f);
    EXPECT_NEAR(v.y, 0.f, 1e-6f);
    EXPECT_NEAR(v.z, h * s, 1e-5f);
    const GmVec3 z = CorpusOf(boat)->GetLocation().m_Rot.GetColumn(2);
    const f32 n = std::sqrt(0.75f * 0.75f + 0.25f * 0.25f);
    EXPECT_NEAR(z.y, 0.75f / n, 1e-5f);
    EXPECT_NEAR(z.z, 0.25f / n, 1e-5f);

    // Touched again while it runs: the same force goes on.
    CMwCmdFastCall* running = field->GetForceCommand();
    field->Activate();
    EXPECT_EQ(field->GetForceCommand(), running);

    // Off: the collision mobil is dropped (CollideWithAll on) and the force ends.
    field->SwitchOff();
    EXPECT_EQ(field->GetForceCommand(), nullptr);
    EXPECT_EQ(field->GetCollisionMobil(), nullptr);
    EXPECT_TRUE(field->m_CollideWithAll);
}

// Starts that have nothing to steer, or a trigger box of width 0, install
// nothing; a force whose collision mobil leaves the zone stops.
TEST_F(GameTriggerKindsTest, ForceFieldRefusesStartsItCannotRun)
{
    CMwNodRef<CGameTriggerForceField> field = MakeTrigger<CGameTriggerForceField>();
    Buoy()->SetTree(new CPlugTree);
    GmBox box;
    box.m_Center.Set(0.f, 0.f, 0.f);
    box.m_HalfSize.Set(0.f, 1.f, 1.f);
    Buoy()->GetTree()->SetBBox(box);
    const u32 before = SchemeCmdCount(m_Core, EMwScheme_ForceFields);

    field->Activate(); // no collision mobil
    EXPECT_EQ(field->GetForceCommand(), nullptr);
    CSceneMobil* boat = AddBody("Boat", 2.f);
    field->SetCollisionMobil(boat);
    field->Activate(); // width 0
    EXPECT_EQ(field->GetForceCommand(), nullptr);
    box.m_HalfSize.x = 2.f;
    Buoy()->GetTree()->SetBBox(box);
    CMwNodRef<CSceneMobil> loose(new CSceneMobil);
    field->SetCollisionMobil(loose.Get());
    field->Activate(); // a collision mobil in no sector
    EXPECT_EQ(field->GetForceCommand(), nullptr);
    Frame(10);
    EXPECT_EQ(SchemeCmdCount(m_Core, EMwScheme_ForceFields), before);

    field->SetCollisionMobil(boat);
    field->Activate();
    ASSERT_NE(field->GetForceCommand(), nullptr);
    CMwNodRef<CSceneMobil> keep(boat);
    boat->Detach();
    m_Added.clear();
    Frame(10); // the step finds no corpus and stops
    EXPECT_EQ(field->GetForceCommand(), nullptr);
}

// ---------------------------------------------------------------------------
// Cut-scene trigger

// A player's mobil centre strictly nearer than Distance fires it: off, and
// the stage's game starts its cut scene; its script does not run.
TEST_F(GameTriggerKindsTest, CutSceneTriggerFiresNearerThanItsDistance)
{
    CMwNodRef<CCountingCutScene> cutScene(new CCountingCutScene);
    for (const f32 x : {3.0f, 2.9f})
    {
        SCOPED_TRACE(x);
        CMwNodRef<CGameTriggerCutScene> trigger = MakeTrigger<CGameTriggerCutScene>();
        CMwNod* value = cutScene.Get();
        EXPECT_EQ(MemberSet(*trigger, CGameTriggerCutScene::Member_CutScene, value), MwParam_Ok);
        CSceneMobil* player = AddBody("Player", x, false);
        SetPlayers({player});
        trigger->SwitchOn();
        ASSERT_NE(trigger->GetDistanceCommand(), nullptr);
        EXPECT_EQ(trigger->GetDistanceCommand()->GetBuffer(), m_Core->GetSchemeBuffer(EMwScheme_SlowLogic));
        EXPECT_EQ(trigger->GetTestCommand(), nullptr); // no contact test
        Frame(110);
        const bool fired = x < 3.f;
        EXPECT_EQ(cutScene->m_Starts, fired ? 1u : 0u);
        EXPECT_EQ(trigger->IsActive(), !fired);
        EXPECT_EQ(trigger->GetDistanceCommand() == nullptr, fired);
        EXPECT_EQ(m_Game->GetCutScene(), fired ? cutScene.Get() : nullptr);
        EXPECT_TRUE(m_RanOn.empty());
        trigger->SwitchOff();
        m_Prop->RemoveTrigger(0);
        m_Game->EndCutScene();
        cutScene->Stop();
    }
    EXPECT_EQ(cutScene->GetRefCount(), 1u);
}

// Inactive players are passed over; an active player without a mobil ends
// the walk; without a game, or a cut scene, the trigger fires nothing.
TEST_F(GameTriggerKindsTest, CutSceneTriggerWalkEndsAtAPlayerWithoutMobil)
{
    CMwNodRef<CCountingCutScene> cutScene(new CCountingCutScene);
    CMwNodRef<CGameTriggerCutScene> trigger = MakeTrigger<CGameTriggerCutScene>();
    trigger->SetCutScene(cutScene.Get());
    trigger->DistanceTest(); // no game: nothing
    CSceneMobil* near = AddBody("Near", 1.f, false);
    std::vector<CTestPlayer*> players = SetPlayers({near, nullptr, near});
    players[0]->m_Active = false;
    trigger->SwitchOn();
    trigger->DistanceTest();
    EXPECT_EQ(cutScene->m_Starts, 0u);
    EXPECT_TRUE(trigger->IsActive());

    players[1]->m_Active = false;
    trigger->DistanceTest();
    EXPECT_EQ(cutScene->m_Starts, 1u);
    EXPECT_FALSE(trigger->IsActive());
    cutScene->Stop();

    // Without a cut scene it only switches off.
    trigger->SetCutScene(nullptr);
    trigger->SwitchOn();
    trigger->Activate();
    EXPECT_FALSE(trigger->IsActive());
    EXPECT_EQ(m_Game->GetCutScene(), nullptr);
}

// The chunk: the cut scene's reference and Distance.
TEST_F(GameTriggerKindsTest, CutSceneTriggerChunkRoundTrip)
{
    CMwNodRef<CGameTriggerCutScene> trigger(new CGameTriggerCutScene), back(new CGameTriggerCutScene);
    trigger->m_Distance = 7.5f;
    EXPECT_TRUE(ReadChunk(*back, 0x0302D000, WriteChunk(*trigger, 0x0302D000)));
    EXPECT_EQ(back->m_Distance, 7.5f);
    EXPECT_EQ(back->GetCutScene(), nullptr);
}

// ---------------------------------------------------------------------------
// Engine rows and whole files

TEST_F(GameTriggerKindsTest, EngineRowsMakeEveryKind)
{
    CGameEngine engine;
    for (u32 id : {0x03021000u, 0x03022000u, 0x03026000u, 0x03027000u, 0x0302A000u, 0x0302B000u, 0x0302C000u,
                   0x0302D000u, 0x03033000u, 0x03035000u})
    {
        CMwNodRef<CMwNod> nod = engine.CreateNodByClassId(id, nullptr);
        ASSERT_NE(nod.Get(), nullptr) << std::hex << id;
        EXPECT_EQ(nod->GetClassId(), id);
    }
}

// A stage file whose triggers prop holds every kind (a group with two of
// them among them) and a cut-scene container: read back, the kinds, their
// data and their mobils in the scene read come back (the file seeds the
// stage fuzz target).
TEST_F(GameTriggerKindsTest, StageFileWithEveryKind)
{
    CMwNodRef<CGameCutSceneContainer> cutScenes(new CGameCutSceneContainer);
    CMwNodRef<CGameCutSceneBasic> cutScene(new CGameCutSceneBasic);
    cutScene->SetScene(m_Scene.Get());
    cutScenes->AddCutScene(cutScene.Get());
    m_Stage->AddProp(cutScenes.Get());

    CMwNodRef<CGameTriggerZone> zone(new CGameTriggerZone); // no script: the recording one is not stored
    m_Prop->AddTrigger(zone.Get());
    zone->SetMobil(Buoy());
    zone->m_IsReactivating = 1;
    zone->m_ReactivateTime = 2.f;
    zone->m_SwitchOnAtBegin = 1;
    CMwNodRef<CGameTriggerBonus> bonus(new CGameTriggerBonus);
    m_Prop->AddTrigger(bonus.Get());
    bonus->SetMobil(Rock());
    CMwNodRef<CGameTriggerBumper> bumper(new CGameTriggerBumper);
    m_Prop->AddTrigger(bumper.Get());
    bumper->m_Intensity = 300.f;
    CMwNodRef<CGameTriggerForceField> field(new CGameTriggerForceField);
    m_Prop->AddTrigger(field.Get());
    field->SetMobil(Rock());
    field->SetCollisionMobil(Buoy());
    CMwNodRef<CGameTriggerCutScene> cut(new CGameTriggerCutScene);
    m_Prop->AddTrigger(cut.Get());
    cut->SetCutScene(cutScene.Get());
    cut->m_Distance = 5.f;
    CMwNodRef<CGameTriggerScript> script(new CGameTriggerScript);
    m_Prop->AddTrigger(script.Get());
    CMwNodRef<CGameTriggerGroup> group(new CGameTriggerGroup);
    m_Prop->AddTrigger(group.Get());
    group->m_SwitchOnAtBegin = 1;
    CMwNodRef<CGameTriggerVolume> volume(new CGameTriggerVolume);
    group->AddTrigger(volume.Get());
    group->AddTrigger(bumper.Get());

    for (const bool text : {false, true})
    {
        SCOPED_TRACE(text);
        CMwNodRef<CMwNod> nod =
            LoadKnv(SaveKnv(*m_Stage, text ? "stage_trigger_kinds_text" : "stage_trigger_kinds", text));
        ASSERT_TRUE(nod && nod->IsKindOf(CTestStage::ClassId));
        auto* back = static_cast<CTestStage*>(nod.Get());
        auto* prop = static_cast<CGameStageTriggers*>(back->FindProp(CGameStageTriggers::ClassId));
        ASSERT_NE(prop, nullptr);
        ASSERT_EQ(prop->GetTriggerCount(), 6u);
        const u32 kinds[] = {CGameTriggerZone::ClassId,       CGameTriggerBonus::ClassId,
                             CGameTriggerForceField::ClassId, CGameTriggerCutScene::ClassId,
                             CGameTriggerScript::ClassId,     CGameTriggerGroup::ClassId};
        for (u32 i = 0; i < 6; ++i)
            EXPECT_EQ(prop->GetTrigger(i)->GetClassId(), kinds[i]);
        CScene3d* scene = back->GetScene();
        auto* backZone = static_cast<CGameTriggerZone*>(prop->GetTrigger(0));
        EXPECT_EQ(backZone->GetMobil(), scene->GetMobil(0));
        EXPECT_EQ(backZone->m_ReactivateTime, 2.f);
        EXPECT_FALSE(scene->GetMobil(0)->IsVisible()); // a loaded zone hides its mobil
        EXPECT_EQ(scene->GetMobil(0)->GetItem()->GetCollisionGroup(), 0u);
        auto* backField = static_cast<CGameTriggerForceField*>(prop->GetTrigger(2));
        EXPECT_EQ(backField->GetMobil(), scene->GetMobil(1));
        EXPECT_EQ(backField->GetCollisionMobil(), scene->GetMobil(0));
        auto* backCut = static_cast<CGameTriggerCutScene*>(prop->GetTrigger(3));
        EXPECT_EQ(backCut->m_Distance, 5.f);
        auto* backCutScenes =
            static_cast<CGameCutSceneContainer*>(back->FindProp(CGameCutSceneContainer::ClassId));
        ASSERT_NE(backCutScenes, nullptr);
        ASSERT_EQ(backCutScenes->GetCutSceneCount(), 1u);
        EXPECT_EQ(backCut->GetCutScene(), backCutScenes->GetCutScene(0));
        auto* backGroup = static_cast<CGameTriggerGroup*>(prop->GetTrigger(5));
        ASSERT_EQ(backGroup->GetTriggerCount(), 2u);
        EXPECT_TRUE(backGroup->GetTrigger(0)->IsKindOf(CGameTriggerVolume::ClassId));
        EXPECT_EQ(static_cast<CGameTriggerBumper*>(backGroup->GetTrigger(1))->m_Intensity, 300.f);
        EXPECT_EQ(backGroup->GetTrigger(1)->GetStageProp(), prop);

        // Playing it: the reset switches the zone and the group's members on.
        back->Reset();
        EXPECT_TRUE(backZone->IsActive());
        EXPECT_TRUE(backGroup->GetTrigger(1)->IsActive());
        back->StopProps();
        EXPECT_FALSE(backGroup->GetTrigger(1)->IsActive());
    }
}
