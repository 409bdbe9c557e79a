// Triggers: the base (members, script refusal, activation with and without
// the "Trigger" variable, its chunks) and the contact trigger (its mobils
// and their naming and items, switching and the test command, contact tests
// on scripted contact lists, the inline forms and their log lines).
#include "GameStageTestUtil.h"
#include "foundation/LogCapture.h"
#include "foundation/MwMemberTestUtil.h"
#include "plug/tree/PlugTree.h"

#include <gtest/gtest.h>

namespace
{
// A stage with the test scene (sector "Harbour", mobils "Buoy" and "Rock")
// and a triggers prop holding one contact trigger; a script of the prop's
// class records the nodes it ran on.
class GameTriggerTest : public CGameTest
{
protected:
    GameTriggerTest()
    {
        m_Stage->SetScene(m_Scene.Get());
        m_Stage->InitProps();
        m_Prop = static_cast<CGameStageTriggers*>(m_Stage->GetProp(0));
        m_Prop->AddTrigger(m_Trigger.Get());
        m_Trigger->SetScript(m_Script.Get());
    }

    CSceneMobil* Buoy() const { return m_Scene->GetMobil(0); }
    CSceneMobil* Rock() const { return m_Scene->GetMobil(1); }
    CSceneSector* Harbour() const { return m_Scene->GetSector(0); }

    // A game with players whose mobils stand in the harbour.
    CTestPlayer* AddPlayer(const char* mobilName)
    {
        if (!m_Game)
        {
            m_Game = new CGameApp;
            m_Stage->SetGame(m_Game.Get());
        }
        CTestPlayer* player = new CTestPlayer;
        CSceneMobil* mobil = AddSceneMobil(Harbour(), mobilName, 20.f);
        MwStoreRef(player->m_Mobil, mobil);
        m_Game->AddPlayer(player);
        return player;
    }

    std::vector<CMwNod*> m_RanOn;
    std::vector<CMwNod*> m_TriggerSeen;
    CMwNodRef<CTestScene3d> m_Scene{new CTestScene3d};
    CMwNodRef<CTestStage> m_Stage{new CTestStage};
    CMwNodRef<CGameTriggerContact> m_Trigger{new CGameTriggerContact};
    CMwNodRef<CMwCmdBlockMain> m_Script = [this]
    {
        CMwNodRef<CMwCmdBlockMain> script =
            MakeRecordingScript(m_RanOn, CGameStageTriggers::ClassId, &m_TriggerSeen);
        script->SetThisNod(m_Scene.Get()); // any node: a trigger takes only a script that has one
        return script;
    }();
    CGameStageTriggers* m_Prop = nullptr;
    CMwNodRef<CGameApp> m_Game;
};
} // namespace

TEST_F(GameTriggerTest, MembersAndChunksAsDeclared)
{
    EXPECT_EQ(m_Trigger->GetMemberCount(), 13u);
    for (u32 i = 0; i < 8; ++i)
        EXPECT_EQ(m_Trigger->GetMemberId(1 + i), 0x03025000u + i);
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(m_Trigger->GetMemberId(9 + i), 0x03028000u + i);
    EXPECT_EQ(m_Trigger->GetChunkCount(), 4u);
    EXPECT_EQ(m_Trigger->GetChunkId(3), 0x03028000u);
    EXPECT_EQ(m_Trigger->GetChunkFlags(0x03025000), 1u);
    EXPECT_EQ(m_Trigger->GetChunkFlags(0x03025001), 3u);
    EXPECT_EQ(m_Trigger->GetChunkFlags(0x03028000), 3u);
    EXPECT_EQ(MemberLabels({0x03025000, 0x03025001, 0x03025002, 0x03025003, 0x03025004, 0x03025005,
                            0x03025006, 0x03025007, 0x03028000, 0x03028001, 0x03028002, 0x03028003}),
              (std::vector<std::string>{"SwitchOn", "SwitchOff", "Is Active", "Script", "Activate",
                                        "Script Has Param", "Switch On At Begin", "StageProp", "Mobil",
                                        "Last Collided Mobil", "Collision Mobil", "Collide With All"}));
    EXPECT_TRUE(m_Trigger->m_CollideWithAll);
    EXPECT_EQ(m_Trigger->GetScript(), m_Script.Get());
    EXPECT_EQ(m_Script->GetRefCount(), 1u); // a dependency, not counted
    CMwMemberPath path;
    path.SetFromMemberIds({CGameTrigger::Member_StageProp});
    CMwValueHolder out;
    EXPECT_EQ(m_Trigger->ParamGet(&path, &out), MwParam_Ok);
    EXPECT_EQ(out.m_Value, static_cast<const void*>(m_Prop));
}

TEST_F(GameTriggerTest, ScriptWithoutThisNodIsRefusedWithALogLine)
{
    CMwNodRef<CMwCmdBlockMain> bare(new CMwCmdBlockMain);
    CLogCapture log;
    CMwNod* value = bare.Get();
    EXPECT_EQ(MemberSet(*m_Trigger, CGameTrigger::Member_Script, value), MwParam_Ok);
    EXPECT_EQ(log.Text(), "Cannot set trigger script : No nod.\r\n");
    EXPECT_EQ(m_Trigger->GetScript(), m_Script.Get());
    EXPECT_EQ(bare->GetRefCount(), 1u);

    // Released by everything else, the script is forgotten.
    m_Script.Reset();
    EXPECT_EQ(m_Trigger->GetScript(), nullptr);
}

// Activation: the first variable named "Trigger" gets the trigger when
// asked, then the script runs on the stage prop; without the variable it
// still runs, and on a prop of another class than its this class it does not.
TEST_F(GameTriggerTest, ActivateHandsTheTriggerToTheScript)
{
    m_Trigger->Activate(); // ScriptHasParam off: the variable is left alone
    m_Trigger->m_ScriptHasParam = 1;
    EXPECT_EQ(MemberSet(*m_Trigger, CGameTrigger::Member_Activate, nullptr), MwParam_Ok);
    EXPECT_EQ(m_RanOn, (std::vector<CMwNod*>{m_Prop, m_Prop}));
    EXPECT_EQ(m_TriggerSeen, (std::vector<CMwNod*>{nullptr, m_Trigger.Get()}));

    std::vector<CMwNod*> ranOn;
    CMwNodRef<CMwCmdBlockMain> plain = MakeRecordingScript(ranOn, CGameStageTriggers::ClassId);
    plain->SetThisNod(m_Scene.Get());
    m_Trigger->SetScript(plain.Get());
    m_Trigger->Activate();
    EXPECT_EQ(ranOn, (std::vector<CMwNod*>{m_Prop}));

    plain->SetThisClassId(CGameStage::ClassId);
    m_Trigger->Activate();
    EXPECT_EQ(ranOn.size(), 1u);
}

// The base's chunks: the old one without SwitchOnAtBegin, the current one
// with it; a script read is taken as it is; a loaded trigger is off.
TEST_F(GameTriggerTest, ChunksRoundTripAndALoadedTriggerIsOff)
{
    m_Trigger->m_ScriptHasParam = 1;
    m_Trigger->m_SwitchOnAtBegin = 1;
    m_Trigger->m_CollideWithAll = 0;
    m_Trigger->SwitchOn();
    CMwNodRef<CMwCmdBlockMain> plain(new CMwCmdBlockMain);
    plain->SetThisNod(m_Scene.Get());
    m_Trigger->SetScript(plain.Get());
    for (bool text : {false, true})
    {
        CMwNodRef<CGameTriggerContact> back(new CGameTriggerContact);
        CScriptTestArchive out(true, text);
        m_Trigger->ArchiveChunk(out, CGameTrigger::Chunk_Current);
        m_Trigger->ArchiveChunk(out, CGameTriggerContact::ClassId);
        CScriptTestArchive in(out.Bytes(), true, text);
        back->ArchiveChunk(in, CGameTrigger::Chunk_Current);
        back->ArchiveChunk(in, CGameTriggerContact::ClassId);
        EXPECT_EQ(IdText(back->m_Id), "Trigger0");
        EXPECT_TRUE(back->m_ScriptHasParam);
        EXPECT_TRUE(back->m_SwitchOnAtBegin);
        EXPECT_FALSE(back->m_CollideWithAll);
        EXPECT_FALSE(back->IsActive());
        ASSERT_NE(back->GetScript(), nullptr);
        EXPECT_EQ(back->GetScript()->GetThisNod(), nullptr); // taken without the this-node test
    }
    // The old chunk: script, identifier, ScriptHasParam; never written.
    EXPECT_TRUE(WriteChunk(*m_Trigger, CGameTrigger::Chunk_Old).empty());
    CScriptTestArchive old;
    CMwNod* none = nullptr;
    old.ArchiveNodRef(none);
    MwId id = MwId::CreateFromName("Old");
    id.Archive(old);
    u32 yes = 1;
    old.ArchiveBool(&yes);
    CMwNodRef<CGameTriggerContact> back(new CGameTriggerContact);
    EXPECT_TRUE(ReadChunk(*back, CGameTrigger::Chunk_Old, old.Bytes()));
    EXPECT_EQ(IdText(back->m_Id), "Old");
    EXPECT_TRUE(back->m_ScriptHasParam);
    EXPECT_FALSE(back->m_SwitchOnAtBegin);
}

// SetMobil names an unnamed mobil after the trigger and prepares its item;
// the member takes only a mobil; the collision mobil decides CollideWithAll.
TEST_F(GameTriggerTest, MobilsAreNamedPreparedAndDecideCollideWithAll)
{
    CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
    m_Trigger->SetMobil(mobil.Get());
    EXPECT_EQ(IdText(*mobil->GetMwIdPtr()), "MobilTrigger0");
    EXPECT_EQ(mobil->GetItem()->GetCollisionGroup(), 1u);
    EXPECT_EQ(mobil->GetItem()->GetContactInterest(), 1u);
    EXPECT_EQ(mobil->GetRefCount(), 1u);

    CMwNodRef<CGameTriggerContact> unnamedTrigger(new CGameTriggerContact);
    CMwNodRef<CSceneMobil> other(new CSceneMobil);
    other->GetItem()->SetCollisionGroup(3);
    unnamedTrigger->SetMobil(other.Get());
    EXPECT_EQ(IdText(*other->GetMwIdPtr()), "MobilUnassigned");
    EXPECT_EQ(other->GetItem()->GetCollisionGroup(), 3u);

    // The member: none and other classes ignored; a mobil goes to SetMobil.
    CMwNod* value = m_Scene.Get();
    EXPECT_EQ(MemberSet(*m_Trigger, CGameTriggerContact::Member_Mobil, value), MwParam_Ok);
    EXPECT_EQ(MemberSet(*m_Trigger, CGameTriggerContact::Member_Mobil, nullptr), MwParam_Ok);
    EXPECT_EQ(m_Trigger->GetMobil(), mobil.Get());
    value = Buoy();
    EXPECT_EQ(MemberSet(*m_Trigger, CGameTriggerContact::Member_Mobil, value), MwParam_Ok);
    EXPECT_EQ(m_Trigger->GetMobil(), Buoy());
    EXPECT_EQ(IdText(*Buoy()->GetMwIdPtr()), "Buoy");

    value = Rock();
    EXPECT_EQ(MemberSet(*m_Trigger, CGameTriggerContact::Member_CollisionMobil, value), MwParam_Ok);
    EXPECT_FALSE(m_Trigger->m_CollideWithAll);
    const u32 on = 1;
    EXPECT_EQ(MemberSet(*m_Trigger, CGameTriggerContact::Member_CollideWithAll, &on), MwParam_Ok);
    EXPECT_EQ(m_Trigger->GetCollisionMobil(), Rock()); // the plain flag leaves the mobil
    m_Trigger->SetCollisionMobil(Rock());
    EXPECT_FALSE(m_Trigger->m_CollideWithAll);
    m_Trigger->SetCollisionMobil(nullptr);
    EXPECT_TRUE(m_Trigger->m_CollideWithAll);

    // A mobil that goes is forgotten.
    m_Trigger->SetCollisionMobil(Rock());
    Rock()->Detach(); // the scene held the last reference
    EXPECT_EQ(m_Trigger->GetCollisionMobil(), nullptr);
}

TEST_F(GameTriggerTest, SwitchingInstallsOneTestCommandAndMakesTheTreeCollidable)
{
    m_Trigger->SetMobil(Buoy());
    Buoy()->SetTree(new CPlugTree);
    m_Trigger->SwitchOn();
    CMwCmdFastCall* command = m_Trigger->GetTestCommand();
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->IsInstalled());
    EXPECT_EQ(command->GetBuffer(), m_Core->GetSchemeBuffer(EMwScheme_ContactTriggers));
    EXPECT_TRUE(m_Trigger->IsActive());
    EXPECT_TRUE(Buoy()->GetTree()->HasFlag(CPlugTree::Flag_IsCollidable));
    m_Trigger->SwitchOn();
    EXPECT_EQ(m_Trigger->GetTestCommand(), command);
    EXPECT_EQ(MemberSet(*m_Trigger, CGameTrigger::Member_SwitchOff, nullptr), MwParam_Ok);
    EXPECT_EQ(m_Trigger->GetTestCommand(), nullptr);
    EXPECT_FALSE(m_Trigger->IsActive());
}

// CollideWithAll: every active player in contact during one step fires once,
// in the players' order; LastCollidedMobil is the last. An inactive player
// in contact does not fire; with a collision mobil only it is tested.
TEST_F(GameTriggerTest, ContactTestsFireOncePerPlayerInContactEachStep)
{
    m_Trigger->SetMobil(Buoy());
    CTestPlayer* first = AddPlayer("First");
    CTestPlayer* idle = AddPlayer("Idle");
    CTestPlayer* second = AddPlayer("Second");
    idle->m_Active = false;
    AddContact(Buoy(), first->GetMobil());
    AddContact(Buoy(), idle->GetMobil());
    AddContact(Buoy(), second->GetMobil());
    m_Trigger->m_ScriptHasParam = 1;

    m_Trigger->TestContacts(); // off: nothing
    EXPECT_TRUE(m_RanOn.empty());
    m_Trigger->SwitchOn();
    m_Trigger->TestContacts(); // one step
    EXPECT_EQ(m_RanOn, (std::vector<CMwNod*>{m_Prop, m_Prop}));
    EXPECT_EQ(m_TriggerSeen, (std::vector<CMwNod*>{m_Trigger.Get(), m_Trigger.Get()}));
    EXPECT_EQ(m_Trigger->GetLastCollidedMobil(), second->GetMobil());
    // Still in contact: the test command fires again at each step of its scheme.
    m_RanOn.clear();
    Frame(10);
    EXPECT_FALSE(m_RanOn.empty());
    EXPECT_EQ(m_RanOn.size() % 2, 0u);

    // With a collision mobil, only it.
    m_RanOn.clear();
    m_Trigger->SetCollisionMobil(Rock());
    m_Trigger->TestContacts();
    EXPECT_TRUE(m_RanOn.empty());
    AddContact(Buoy(), Rock());
    m_Trigger->TestContacts();
    EXPECT_EQ(m_RanOn.size(), 1u);
    EXPECT_EQ(m_Trigger->GetLastCollidedMobil(), Rock());

    // Off again: no more steps.
    m_RanOn.clear();
    m_Trigger->SwitchOff();
    Frame(10);
    EXPECT_TRUE(m_RanOn.empty());
}

// A test that misses a link fires nothing: no game, a trigger mobil out of
// the scene, a prop without stage.
TEST_F(GameTriggerTest, ContactTestsWithSomethingMissingFireNothing)
{
    m_Trigger->SetMobil(Buoy());
    m_Trigger->SwitchOn();
    CMwNodRef<CSceneMobil> player(new CSceneMobil);
    Harbour()->AddMobil(player.Get(), GmIso4Identity);
    AddContact(Buoy(), player.Get());
    m_Trigger->TestContacts(); // CollideWithAll without a game
    EXPECT_TRUE(m_RanOn.empty());
    CTestPlayer* p = AddPlayer("P");
    MwStoreRef(p->m_Mobil, static_cast<CSceneMobil*>(nullptr));
    m_Trigger->TestContacts(); // a player without a mobil
    EXPECT_TRUE(m_RanOn.empty());

    m_Trigger->SetCollisionMobil(player.Get());
    CMwNodRef<CSceneMobil> keep(Buoy());
    Buoy()->Detach();
    m_Trigger->TestContacts(); // the trigger mobil in no sector
    EXPECT_TRUE(m_RanOn.empty());
}

// The current inline form names the mobils by identifier, the old one by
// name; writing always gives the reference forms with flags 0x11.
TEST_F(GameTriggerTest, InlineFormsRoundTripInTheStageScene)
{
    m_Trigger->SetMobil(Buoy());
    m_Trigger->SetCollisionMobil(Rock());
    for (const bool current : {true, false})
    {
        SCOPED_TRACE(current);
        CScriptTestArchive out;
        if (current)
            m_Trigger->ArchiveInline(out);
        else
            m_Trigger->ArchiveOldInline(out);
        const std::vector<u8> bytes = out.Bytes();
        ASSERT_GE(bytes.size(), current ? 9u : 1u);
        EXPECT_EQ(bytes[current ? 8 : 0], 0x11u);

        CMwNodRef<CGameTriggerContact> back(new CGameTriggerContact);
        back->SetStageProp(m_Prop);
        CScriptTestArchive in(bytes, true, false);
        if (current)
            back->ArchiveInline(in);
        else
            back->ArchiveOldInline(in);
        EXPECT_EQ(back->GetMobil(), Buoy());
        EXPECT_EQ(back->GetCollisionMobil(), Rock());
        EXPECT_FALSE(back->m_CollideWithAll);
    }
    CMwNodRef<CGameTriggerContact> empty(new CGameTriggerContact);
    CScriptTestArchive out;
    empty->ArchiveInline(out);
    EXPECT_EQ(out.Bytes(), (std::vector<u8>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// Names not in the scene are logged and leave the trigger without them.
TEST_F(GameTriggerTest, InlineFormsLogMobilsNotInTheScene)
{
    CMwNodRef<CSceneMobil> stray(new CSceneMobil), lost(new CSceneMobil);
    stray->SetIdName("Stray");
    lost->SetIdName("Lost");
    CMwNodRef<CGameTriggerContact> source(new CGameTriggerContact);
    source->SetMobil(stray.Get());
    source->SetCollisionMobil(lost.Get());
    for (const bool current : {true, false})
    {
        CScriptTestArchive out;
        if (current)
            source->ArchiveInline(out);
        else
            source->ArchiveOldInline(out);
        CMwNodRef<CGameTriggerContact> back(new CGameTriggerContact);
        back->SetStageProp(m_Prop);
        CLogCapture log;
        CScriptTestArchive in(out.Bytes(), true, false);
        if (current)
            back->ArchiveInline(in);
        else
            back->ArchiveOldInline(in);
        EXPECT_EQ(log.Text(), "Trigger mobil Stray cannot be found in scene\r\n"
                              "Trigger collision mobil Lost cannot be found in scene\r\n");
        EXPECT_EQ(back->GetMobil(), nullptr);
        EXPECT_EQ(back->GetCollisionMobil(), nullptr);
    }
}

// The form that stores the mobil by itself (read only): the mobil is placed
// in the stage's sector with the stored identifier, or stays out of the
// scene when there is none.
TEST_F(GameTriggerTest, InlineInstanceIsPlacedInItsSector)
{
    for (const char* sectorName : {"Harbour", "Nowhere"})
    {
        SCOPED_TRACE(sectorName);
        CMwNodRef<CSceneMobil> model(new CSceneMobil);
        model->SetIdName("Flag");
        CScriptTestArchive out;
        u32 zero = 0;
        out.ArchiveNat32(&zero);
        out.ArchiveNat32(&zero);
        u8 flags = CGameTriggerContact::InlineHasMobil;
        out.ArchiveNat8(&flags);
        CSceneMobil* nod = model.Get();
        CSceneMobil::ArchiveInstance(nod, out);
        MwId sector = MwId::CreateFromName(sectorName);
        sector.Archive(out);
        f32 floats[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 6, 0, 0};
        out.ArchiveReal(floats, 12);
        u32 no = 0;
        out.ArchiveBool(&no);

        CMwNodRef<CGameTriggerContact> back(new CGameTriggerContact);
        back->SetStageProp(m_Prop);
        CScriptTestArchive in(out.Bytes(), true, false);
        back->ArchiveInline(in);
        ASSERT_NE(back->GetMobil(), nullptr);
        EXPECT_EQ(IdText(*back->GetMobil()->GetMwIdPtr()), "Flag");
        const bool inHarbour = std::string(sectorName) == "Harbour";
        EXPECT_EQ(back->GetMobil()->GetSector(), inHarbour ? Harbour() : nullptr);
        if (inHarbour)
        {
            EXPECT_EQ(back->GetMobil()->GetLocation(Harbour())->m_Trans.x, 6.f);
            back->GetMobil()->Detach();
        }
    }
}
