// Stages: the cycle and its order, the game and scene and what the props are
// told, one prop per class, the members, the chunks (current and old forms,
// malformed ones), props named twice in a file and a whole stage file whose
// contact triggers end bound to the mobils of its scene.
#include "GameStageTestUtil.h"
#include "foundation/LogCapture.h"
#include "foundation/MwMemberTestUtil.h"
#include "game/GameEngine.h"
#include "game/GameStageAudio.h"
#include "game/GameStageMobils.h"

#include <gtest/gtest.h>

namespace
{
class GameStageTest : public CGameTest
{
protected:
    // Two logging props P1 and P2 adopted by the stage.
    void AddLoggingProps()
    {
        // Distinct classes are not needed: AddProp is bypassed through the
        // props chunk's rule only, so each is of its own class here.
        m_P1 = new CLoggingProp(m_Log, "P1");
        m_Stage->AddProp(m_P1);
        CGameStageProps* p2 = new CSecondProp(m_Log);
        m_Stage->AddProp(p2);
    }

    // A logging prop of another class than CLoggingProp.
    class CSecondProp : public CLoggingProp
    {
    public:
        explicit CSecondProp(std::vector<std::string>& log) : CLoggingProp(log, "P2") {}
        bool IsKindOf(u32 classId) const override
        {
            return classId == 0x03FFF000 || CLoggingProp::IsKindOf(classId);
        }
        u32 GetClassId() const override { return 0x03FFF000; }
    };

    std::vector<std::string> m_Log; // outlives the stage, whose end the props log
    CMwNodRef<CTestStage> m_Stage{new CTestStage};
    CLoggingProp* m_P1 = nullptr;
};

// The props of a stage read from bytes, as pointers.
std::vector<CGameStageProps*> Props(const CGameStage& stage)
{
    std::vector<CGameStageProps*> props;
    for (u32 i = 0; i < stage.GetPropCount(); ++i)
        props.push_back(stage.GetProp(i));
    return props;
}
} // namespace

TEST_F(GameStageTest, ResetStopsRunsTheMainScriptBeginsAndStartsInOrder)
{
    m_Stage->Reset(); // nothing held: nothing happens
    EXPECT_TRUE(m_Log.empty());

    AddLoggingProps();
    CMwNodRef<CMwCmdBlockMain> script(new CMwCmdBlockMain);
    script->SetThisClassId(CGameStage::ClassId);
    script->AddCmd(new CTestStatement(
        [this](CTestStatement& s)
        {
            EXPECT_EQ(static_cast<CMwCmdBlockMain*>(s.GetMainBlock())->GetThisNod(), m_Stage.Get());
            m_Log.push_back("script");
        }));
    script->SetParentBlock(nullptr);
    m_Stage->SetMainScript(script.Get());
    EXPECT_EQ(MemberSet(*m_Stage, CGameStage::Member_Reset, nullptr), MwParam_Ok);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"P1.Stop", "P2.Stop", "script", "P1.Begin", "P2.Begin",
                                               "P1.Start", "P2.Start"}));

    // A main script of another this class refuses the stage; the props still begin.
    m_Log.clear();
    script->SetThisClassId(CGameStageTriggers::ClassId);
    m_Stage->Reset();
    EXPECT_EQ(m_Log, (std::vector<std::string>{"P1.Stop", "P2.Stop", "P1.Begin", "P2.Begin", "P1.Start",
                                               "P2.Start"}));
}

TEST_F(GameStageTest, GameAndSceneAreCountedAndToldToThePropsNoneStopsThemAfter)
{
    AddLoggingProps();
    CMwNodRef<CGameApp> game(new CGameApp);
    m_Stage->SetGame(game.Get());
    EXPECT_EQ(game->GetRefCount(), 2u);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"P1.OnGameSet", "P2.OnGameSet"}));
    m_Log.clear();
    m_Stage->SetGame(nullptr);
    EXPECT_EQ(game->GetRefCount(), 1u);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"P1.OnGameSet", "P2.OnGameSet", "P1.Stop", "P2.Stop"}));

    m_Log.clear();
    CMwNodRef<CScene3d> scene(new CScene3d);
    CMwNod* value = scene.Get();
    EXPECT_EQ(MemberSet(*m_Stage, CGameStage::Member_Scene, value), MwParam_Ok);
    EXPECT_EQ(m_Stage->GetScene(), scene.Get());
    EXPECT_EQ(scene->GetRefCount(), 2u);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"P1.OnSceneSet", "P2.OnSceneSet"}));
    CMwNod* wrong = game.Get();
    EXPECT_EQ(MemberSet(*m_Stage, CGameStage::Member_Scene, wrong), MwParam_NotFound);

    // The stage's end tells the props and stops them, then lets them go.
    m_Log.clear();
    CMwNodRef<CLoggingProp> p1(m_P1);
    m_Stage.Reset();
    EXPECT_EQ(m_Log, (std::vector<std::string>{"P1.OnGameSet", "P2.OnGameSet", "P1.Stop", "P2.Stop"}));
    EXPECT_EQ(p1->GetRefCount(), 1u);
    EXPECT_EQ(p1->GetStage(), nullptr);
    EXPECT_EQ(scene->GetRefCount(), 1u);
}

TEST_F(GameStageTest, OnePropPerClassAndFindPropByKind)
{
    CMwNodRef<CGameStageAudio> audio(new CGameStageAudio);
    m_Stage->AddProp(audio.Get());
    m_Stage->InitProps(); // the test stage's default: a triggers prop
    ASSERT_EQ(m_Stage->GetPropCount(), 2u);
    CGameStageProps* triggers = m_Stage->GetProp(1);
    EXPECT_EQ(triggers->GetStage(), m_Stage.Get());
    EXPECT_EQ(IdText(*triggers->GetMwIdPtr()), "Triggers");

    CMwNodRef<CGameStageTriggers> second(new CGameStageTriggers);
    m_Stage->AddProp(second.Get());
    EXPECT_EQ(m_Stage->GetPropCount(), 2u);
    EXPECT_EQ(second->GetRefCount(), 1u); // let go again
    EXPECT_EQ(second->GetStage(), nullptr);
    EXPECT_EQ(m_Stage->FindProp(CGameStageTriggers::ClassId), triggers);
    EXPECT_EQ(m_Stage->FindProp(CGameStageProps::ClassId), audio.Get()); // the first, whatever its kind
    EXPECT_EQ(m_Stage->FindProp(CGameStageMobils::ClassId), nullptr);
}

TEST_F(GameStageTest, FindSectorByIdentifier)
{
    CMwNodRef<CTestScene3d> scene(new CTestScene3d);
    EXPECT_EQ(m_Stage->FindSector(MwId::CreateFromName("Harbour")), nullptr); // no scene yet
    m_Stage->SetScene(scene.Get());
    EXPECT_EQ(m_Stage->FindSector(MwId::CreateFromName("Harbour")), scene->GetSector(0));
    EXPECT_EQ(m_Stage->FindSector(MwId::CreateFromName("Lagoon")), nullptr);
}

TEST_F(GameStageTest, MembersAndChunksAsDeclared)
{
    EXPECT_EQ(m_Stage->GetMemberCount(), 7u);
    const u32 memberIds[] = {0x01001000, 0x03038000, 0x03038001, 0x03038002,
                             0x03038003, 0x03038004, 0x03038005};
    for (u32 i = 0; i < 7; ++i)
        EXPECT_EQ(m_Stage->GetMemberId(i), memberIds[i]) << i;
    EXPECT_EQ(
        MemberLabels({0x03038000, 0x03038001, 0x03038002, 0x03038003, 0x03038004, 0x03038005, 0x0303A000,
                      0x0303C000, 0x0303B000, 0x0303B001, 0x0303B002, 0x0303B003}),
        (std::vector<std::string>{"Game", "Scene", "Main Script", "Scripts", "Props", "Reset", "Triggers",
                                  "Mobils", "Sounds", "Musics", "Moods", "Interactive Musics"}));
    EXPECT_EQ(m_Stage->GetChunkCount(), 6u);
    const std::pair<u32, u32> chunks[] = {{0x01001000, 1}, {0x03038000, 1}, {0x03038001, 1},
                                          {0x03038002, 3}, {0x03038003, 3}, {0x03038004, 3}};
    for (u32 i = 0; i < 6; ++i)
    {
        EXPECT_EQ(m_Stage->GetChunkId(i), chunks[i].first) << i;
        EXPECT_EQ(m_Stage->GetChunkFlags(chunks[i].first), chunks[i].second) << i;
    }
    EXPECT_EQ(m_Stage->GetChunkFlags(0x03038005), 0xFACADE01u);
    EXPECT_EQ(m_Stage->GetMwIdPtr(), nullptr);

    // The engine's table makes the four concrete classes of the stages.
    CGameEngine engine;
    for (u32 id : {0x03028000u, 0x0303A000u, 0x0303B000u, 0x0303C000u})
    {
        CMwNodRef<CMwNod> nod = engine.CreateNodByClassId(id, nullptr);
        ASSERT_TRUE(nod) << std::hex << id;
        EXPECT_EQ(nod->GetClassId(), id);
    }
}

TEST_F(GameStageTest, ScriptsAreAddedAndRemovedThroughTheStage)
{
    CMwNodRef<CMwCmdBlockMain> a(new CMwCmdBlockMain), b(new CMwCmdBlockMain), c(new CMwCmdBlockMain);
    for (CMwCmdBlockMain* script : {a.Get(), b.Get(), c.Get()})
    {
        CMwMemberPath path;
        path.SetFromMemberIds({CGameStage::Member_Scripts});
        EXPECT_EQ(m_Stage->ParamAdd(&path, script), MwParam_Ok);
    }
    ASSERT_EQ(m_Stage->GetScriptCount(), 3u);
    EXPECT_EQ(b->GetRefCount(), 2u);
    const u32 one = 1;
    CMwMemberPath sub;
    sub.SetFromMemberIds({CGameStage::Member_Scripts});
    EXPECT_EQ(m_Stage->ParamSub(&sub, &one), MwParam_Ok);
    ASSERT_EQ(m_Stage->GetScriptCount(), 2u);
    EXPECT_EQ(m_Stage->GetScript(0), a.Get());
    EXPECT_EQ(m_Stage->GetScript(1), c.Get());
    EXPECT_EQ(b->GetRefCount(), 1u);
    const u32 five = 5;
    sub.ResetCursor();
    EXPECT_EQ(m_Stage->ParamSub(&sub, &five), MwParam_NullOrRange);
    CMwMemberPath add;
    add.SetFromMemberIds({CGameStage::Member_Scripts});
    CMwNod* wrong = m_Stage.Get();
    EXPECT_EQ(m_Stage->ParamAdd(&add, wrong), MwParam_NotFound);
}

// The current chunks read back what they wrote: the scene and the game
// (a file without a game stops the props), the scripts given the stage as
// their this node, the props adopted once all are read (version 7 reads as 10).
TEST_F(GameStageTest, CurrentChunksRoundTrip)
{
    CMwNodRef<CScene3d> scene(new CScene3d);
    CMwNodRef<CMwCmdBlockMain> main(new CMwCmdBlockMain), extra(new CMwCmdBlockMain);
    m_Stage->SetScene(scene.Get());
    m_Stage->SetMainScript(main.Get());
    m_Stage->AddScript(extra.Get());
    m_Stage->AddProp(new CGameStageTriggers);
    m_Stage->AddProp(new CGameStageMobils);

    for (bool text : {false, true})
    {
        SCOPED_TRACE(text);
        CMwNodRef<CTestStage> back(new CTestStage);
        back->AddProp(new CLoggingProp(m_Log, "Old"));
        m_Log.clear();
        EXPECT_TRUE(ReadChunk(*back, CGameStage::Chunk_SceneGame,
                              WriteChunk(*m_Stage, CGameStage::Chunk_SceneGame, text), text));
        ASSERT_NE(back->GetScene(), nullptr);
        EXPECT_TRUE(back->GetScene()->IsKindOf(CScene3d::ClassId));
        EXPECT_EQ(back->GetScene()->GetRefCount(), 1u);
        EXPECT_EQ(back->GetGame(), nullptr);
        EXPECT_EQ(m_Log, (std::vector<std::string>{"Old.OnGameSet", "Old.Stop"}));

        EXPECT_TRUE(ReadChunk(*back, CGameStage::Chunk_Scripts,
                              WriteChunk(*m_Stage, CGameStage::Chunk_Scripts, text), text));
        ASSERT_NE(back->GetMainScript(), nullptr);
        EXPECT_EQ(back->GetMainScript()->GetThisNod(), back.Get());
        ASSERT_EQ(back->GetScriptCount(), 1u);
        EXPECT_EQ(back->GetScript(0)->GetThisNod(), back.Get());
        EXPECT_NE(back->GetScript(0), back->GetMainScript());

        std::vector<u8> props = WriteChunk(*m_Stage, CGameStage::Chunk_Props, text);
        if (!text)
        {
            ASSERT_GE(props.size(), 8u);
            EXPECT_EQ(props[0], 10u);
            EXPECT_EQ(props[4], 2u);
            props[0] = 7; // an older version reads the same
        }
        EXPECT_TRUE(ReadChunk(*back, CGameStage::Chunk_Props, props, text));
        ASSERT_EQ(back->GetPropCount(), 2u); // the old prop is replaced
        EXPECT_TRUE(back->GetProp(0)->IsKindOf(CGameStageTriggers::ClassId));
        EXPECT_TRUE(back->GetProp(1)->IsKindOf(CGameStageMobils::ClassId));
        for (CGameStageProps* prop : Props(*back))
        {
            EXPECT_EQ(prop->GetStage(), back.Get());
            EXPECT_EQ(prop->GetRefCount(), 1u);
        }
    }
}

// The old chunks: the scene, then the triggers prop (made before or after
// the scene reference) with its counter and its triggers in the old or the
// current inline form; a prop already held is used, and the triggers are
// named from the counter read.
TEST_F(GameStageTest, OldTriggerChunksFillTheTriggersProp)
{
    CMwNodRef<CTestScene3d> scene(new CTestScene3d);
    CMwNodRef<CGameTriggerContact> trigger(new CGameTriggerContact);
    trigger->m_Id = MwId::CreateFromName("Gate");
    CMwNodRef<CTestStage> source(new CTestStage);
    source->SetScene(scene.Get());
    source->InitProps();
    auto* sourceProp = static_cast<CGameStageTriggers*>(source->GetProp(0));
    sourceProp->AddTrigger(trigger.Get());
    trigger->SetMobil(scene->GetMobil(0));
    CMwNodRef<CGameTriggerContact> unnamed(new CGameTriggerContact);
    sourceProp->AddTrigger(unnamed.Get()); // named "Trigger0"
    sourceProp->SetNameCounter(41);

    for (const bool current : {false, true})
    {
        SCOPED_TRACE(current);
        // Layout of both: scene, counter, n, n times trigger and its inline form.
        std::vector<u8> bytes;
        {
            CScriptTestArchive ar;
            CMwNod* sceneNod = scene.Get();
            ar.ArchiveNodRef(sceneNod);
            sourceProp->ArchiveTriggerList(ar, current);
            bytes = ar.Bytes();
        }
        CMwNodRef<CTestStage> back(new CTestStage);
        CMwNodRef<CGameStageAudio> audio(new CGameStageAudio);
        back->AddProp(audio.Get());
        ASSERT_TRUE(
            ReadChunk(*back, current ? CGameStage::Chunk_Triggers : CGameStage::Chunk_OldTriggers, bytes));
        ASSERT_EQ(back->GetPropCount(), 2u);
        auto* prop = static_cast<CGameStageTriggers*>(back->FindProp(CGameStageTriggers::ClassId));
        ASSERT_NE(prop, nullptr);
        EXPECT_EQ(prop->GetNameCounter(), 41u);
        ASSERT_EQ(prop->GetTriggerCount(), 2u);
        auto* gate = static_cast<CGameTriggerContact*>(prop->GetTrigger(0));
        EXPECT_EQ(IdText(gate->m_Id), "Gate");
        EXPECT_EQ(gate->GetStageProp(), prop);
        EXPECT_EQ(gate->GetRefCount(), 1u);
        // Bound in the scene read first (a new one: the file's body).
        ASSERT_NE(gate->GetMobil(), nullptr);
        EXPECT_EQ(IdText(*gate->GetMobil()->GetMwIdPtr()), "Buoy");
        EXPECT_EQ(gate->GetMobil(), back->GetScene()->GetMobil(0));
        EXPECT_EQ(IdText(prop->GetTrigger(1)->m_Id), "Trigger0");

        // A prop already held is filled, no second one made.
        ASSERT_TRUE(
            ReadChunk(*back, current ? CGameStage::Chunk_Triggers : CGameStage::Chunk_OldTriggers, bytes));
        EXPECT_EQ(back->GetPropCount(), 2u);
    }
}

// A props chunk naming one prop twice holds it once (one reference), with a
// log line; the stage's end lets it go once.
TEST_F(GameStageTest, PropNamedTwiceInAFileIsHeldOnce)
{
    CMwNodRef<CGameStageMobils> mobils(new CGameStageMobils);
    std::vector<u8> bytes;
    {
        CScriptTestArchive ar;
        u32 words[2] = {CGameStage::PropsVersion, 3};
        ar.ArchiveNat32(words, 2);
        CMwNod* nod = mobils.Get();
        for (int i = 0; i < 3; ++i)
            ar.ArchiveNodRef(nod); // the body once, then its index twice
        bytes = ar.Bytes();
    }
    CLogCapture log;
    ASSERT_TRUE(ReadChunk(*m_Stage, CGameStage::Chunk_Props, bytes));
    ASSERT_EQ(m_Stage->GetPropCount(), 1u);
    CMwNodRef<CGameStageProps> held(m_Stage->GetProp(0));
    EXPECT_EQ(held->GetRefCount(), 2u);
    EXPECT_NE(log.Text().find("Stage prop listed twice: the second entry is dropped\r\n"), std::string::npos);
    m_Stage.Reset();
    EXPECT_EQ(held->GetRefCount(), 1u);
    EXPECT_EQ(held->GetStage(), nullptr);
}

// Malformed chunks fail cleanly and leave the lists as they were: counts
// beyond the bytes, none or a node of another class inside a list.
TEST_F(GameStageTest, MalformedChunksFail)
{
    auto words = [](std::initializer_list<u32> values, std::initializer_list<CMwNod*> nods = {})
    {
        CScriptTestArchive ar;
        for (u32 value : values)
            ar.ArchiveNat32(&value);
        for (CMwNod* nod : nods)
            ar.ArchiveNodRef(nod);
        return ar.Bytes();
    };
    CMwNodRef<CScene3d> scene(new CScene3d);
    CMwNodRef<CGameStageMobils> prop(new CGameStageMobils);
    struct SCase
    {
        const char* m_Name;
        u32 m_Chunk;
        std::vector<u8> m_Bytes;
    };
    const SCase cases[] = {
        {"props count beyond the bytes", CGameStage::Chunk_Props, words({10, 0x40000000})},
        {"props holding none", CGameStage::Chunk_Props, words({10, 1}, {nullptr})},
        {"props holding a scene", CGameStage::Chunk_Props, words({10, 1}, {scene.Get()})},
        {"scripts count beyond the bytes", CGameStage::Chunk_Scripts, words({0xFFFFFFFF, 0x20000000})},
        {"scripts holding none", CGameStage::Chunk_Scripts, words({0xFFFFFFFF, 1}, {nullptr})},
        {"scripts holding a prop", CGameStage::Chunk_Scripts, words({0xFFFFFFFF, 1}, {prop.Get()})},
        {"scene of another class", CGameStage::Chunk_SceneGame, words({}, {prop.Get()})},
        {"old triggers count beyond the bytes", CGameStage::Chunk_Triggers,
         words({0xFFFFFFFF, 0, 0x10000000})},
        {"old triggers holding none", CGameStage::Chunk_OldTriggers, words({0xFFFFFFFF, 0, 1}, {nullptr})},
        {"old triggers holding a scene", CGameStage::Chunk_Triggers,
         words({0xFFFFFFFF, 0, 1}, {scene.Get()})},
        {"cut short", CGameStage::Chunk_Props, words({10})},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        CMwNodRef<CTestStage> stage(new CTestStage);
        EXPECT_FALSE(ReadChunk(*stage, c.m_Chunk, c.m_Bytes));
        EXPECT_EQ(stage->GetScriptCount(), 0u);
        for (CGameStageProps* held : Props(*stage))
            EXPECT_EQ(held->GetRefCount(), 1u);
        auto* triggers = static_cast<CGameStageTriggers*>(stage->FindProp(CGameStageTriggers::ClassId));
        EXPECT_EQ(triggers ? triggers->GetTriggerCount() : 0u, 0u);
        EXPECT_EQ(stage->GetPropCount(), triggers ? 1u : 0u);
    }

    // The props' own chunks, read into a fresh prop of the row's class.
    CMwNodRef<CGameStageAudio> audio(new CGameStageAudio);
    const SCase propCases[] = {
        {"triggers count beyond the bytes", CGameStageTriggers::ClassId, words({0, 0x10000000})},
        {"triggers holding none", CGameStageTriggers::ClassId, words({0, 1}, {nullptr})},
        {"triggers holding a prop", CGameStageTriggers::ClassId, words({0, 1}, {audio.Get()})},
        {"sounds holding none", CGameStageAudio::ClassId, words({1}, {nullptr})},
        {"moods count beyond the bytes", CGameStageAudio::ClassId, words({0, 0, 0x40000000})},
        {"musics holding a prop", CGameStageAudio::ClassId, words({0, 1}, {audio.Get()})},
    };
    for (const SCase& c : propCases)
    {
        SCOPED_TRACE(c.m_Name);
        CMwNodRef<CMwNod> prop(NewNodFromClassId(c.m_Chunk));
        ASSERT_TRUE(prop);
        EXPECT_FALSE(ReadChunk(*prop, c.m_Chunk, c.m_Bytes));
        if (c.m_Chunk == CGameStageTriggers::ClassId)
            EXPECT_EQ(static_cast<CGameStageTriggers*>(prop.Get())->GetTriggerCount(), 0u);
        else
            EXPECT_EQ(static_cast<CGameStageAudio*>(prop.Get())->GetSounds().GetCount(), 0u);
    }
}

// A whole stage file: its scene, main script and props, among them a
// triggers prop whose contact triggers name mobils of the scene. The
// triggers prop is read before the stage adopts it; the triggers end bound
// to the mobils of the scene read, and a name not in it is logged.
TEST_F(GameStageTest, StageFileBindsItsContactTriggers)
{
    CMwNodRef<CTestScene3d> scene(new CTestScene3d);
    m_Stage->SetScene(scene.Get());
    m_Stage->InitProps();
    auto* prop = static_cast<CGameStageTriggers*>(m_Stage->GetProp(0));
    CMwNodRef<CGameTriggerContact> gate(new CGameTriggerContact), lost(new CGameTriggerContact);
    prop->AddTrigger(gate.Get());
    prop->AddTrigger(lost.Get());
    gate->SetMobil(scene->GetMobil(0));
    gate->SetCollisionMobil(scene->GetMobil(1));
    gate->m_SwitchOnAtBegin = 1;
    CMwNodRef<CSceneMobil> stray(new CSceneMobil);
    stray->SetIdName("Stray");
    lost->SetMobil(stray.Get());
    m_Stage->AddProp(new CGameStageAudio);

    for (bool text : {false, true})
    {
        SCOPED_TRACE(text);
        CLogCapture log;
        CMwNodRef<CMwNod> nod =
            LoadKnv(SaveKnv(*m_Stage, text ? "stage_contact_text" : "stage_contact", text));
        ASSERT_TRUE(nod && nod->IsKindOf(CTestStage::ClassId));
        auto* back = static_cast<CTestStage*>(nod.Get());
        ASSERT_NE(back->GetScene(), nullptr);
        ASSERT_EQ(back->GetPropCount(), 2u);
        auto* backProp = static_cast<CGameStageTriggers*>(back->FindProp(CGameStageTriggers::ClassId));
        ASSERT_NE(backProp, nullptr);
        EXPECT_EQ(backProp->GetStage(), back);
        ASSERT_EQ(backProp->GetTriggerCount(), 2u);
        auto* backGate = static_cast<CGameTriggerContact*>(backProp->GetTrigger(0));
        EXPECT_EQ(IdText(backGate->m_Id), "Trigger0");
        EXPECT_EQ(backGate->GetMobil(), back->GetScene()->GetMobil(0));
        EXPECT_EQ(backGate->GetCollisionMobil(), back->GetScene()->GetMobil(1));
        EXPECT_FALSE(backGate->m_CollideWithAll);
        EXPECT_FALSE(backGate->IsActive()); // loaded off
        auto* backLost = static_cast<CGameTriggerContact*>(backProp->GetTrigger(1));
        EXPECT_EQ(backLost->GetMobil(), nullptr);
        EXPECT_NE(log.Text().find("Trigger mobil Stray cannot be found in scene\r\n"), std::string::npos);

        // Playing it: the reset switches the gate on.
        back->Reset();
        EXPECT_TRUE(backGate->IsActive());
        EXPECT_FALSE(backLost->IsActive());
    }
}
