// The brawler's stage and application: the fighters spawned from the
// scene's templates and removed again, the enemy names, the chunks (the
// tuning order, a template of another class, the enemy count clamp) with
// the fuzz seeds they make, the members, and a fight started and left.
#include "../GameStageTestUtil.h"
#include "GalevinTestUtil.h"
#include "GameVorkadelTestUtil.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/cmd/MwCmdParamCopy.h"
#include "foundation/param/MwMemberPath.h"
#include "game/GameStageAudio.h"
#include "game/GameStageMobils.h"
#include "game/GameStageTriggers.h"
#include "game/modes/GameVorkadelCPIA.h"
#include "game/modes/GameVorkadelCPInput.h"
#include "hms/HmsItem.h"
#include "plug/func/MotionBone.h"
#include "plug/func/MotionManagerCharacter.h"
#include "plug/shader/PlugShader.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualIndexedLines.h"
#include "scene/SceneLocation.h"
#include "scene/toys/SceneMobilParticlesFX.h"

#include <cstring>
#include <set>

namespace
{
// Whether the mobil is placed in the sector: its item has one corpus, in
// the sector's zone, which the renderer walks.
bool VorkadelInZone(CSceneMobil* mobil, CSceneSector* sector)
{
    // All three must hold: the mobil's sector, exactly one corpus on its item, and that corpus in
    // the sector's zone.
    return mobil->GetSector() == sector && mobil->GetItem()->GetCorpusCount() == 1 &&
           mobil->GetItem()->GetCorpusZone(0) == sector->GetZone();
}

// Fixture with four fighter templates, Brennix, Grumok and the two ally names, one enemy location
// and an enemy template, with the stage set on the game.
class VorkadelStage : public CVorkadelFixture
{
protected:
    VorkadelStage() : m_Stage(new CGameVorkadelStage)
    {
        for (const char* name :
             {"Brennix", "Grumok", CGameVorkadelStage::AllyName1, CGameVorkadelStage::AllyName2})
        {
            CMwNodRef<CSceneToyCharacter> model = NewVorkadelCharacter();
            *model->GetMwIdPtr() = MwId::CreateFromName(name);
            // The templates stand one unit apart along x, at 0 to 3, since the size is read before
            // the push, all at z = 5.
            m_Sector->AddMobil(model.Get(), VorkadelAt(static_cast<f32>(m_Templates.size()), 0.f, 5.f));
            m_Templates.push_back(model);
        }
        m_Place = new CSceneLocation;
        // The location enemies spawn around, at (10, 0, 10).
        m_Sector->AddObject(m_Place.Get(), VorkadelAt(10.f, 0.f, 10.f));
        m_Stage->SetScene(m_Scene.Get());
        m_Stage->SetEnnemi(NewVorkadelCharacter().Get());
        m_Game->SetStage(m_Stage.Get());
    }
    ~VorkadelStage() override
    {
        // Props are stopped while the stage is still set on the game, then the stage is unset and
        // the location removed, which tests that take it out must put back.
        m_Stage->StopProps();
        m_Game->SetStage(nullptr);
        m_Sector->RemoveObject(m_Place.Get());
    }

    // Linear search by exact name; null when no player has it.
    CGameVorkadelPlayer* FindPlayer(const char* name) const
    {
        for (u32 i = 0; i < m_Game->GetPlayerCount(); ++i)
            if (std::strcmp(m_Game->GetPlayer(i)->GetName().GetText(), name) == 0)
                return static_cast<CGameVorkadelPlayer*>(m_Game->GetPlayer(i));
        return nullptr;
    }

    CMwNodRef<CGameVorkadelStage> m_Stage;
    CMwNodRef<CSceneLocation> m_Place;
    std::vector<CMwNodRef<CSceneToyCharacter>> m_Templates;
};

// RunScripts spawns four fighters from the templates and ten enemies, 14 players; the values set
// before it override the stage's defaults.
TEST_F(VorkadelStage, RunScriptsSpawnsTheFighters)
{
    m_Stage->m_BrennixLife = 30.f;
    m_Stage->m_GrumokDamage = 3.f;
    m_Stage->m_AllieLife = 12.f;
    m_Stage->m_FoeRange = 1.1f;
    m_Stage->RunScripts();
    ASSERT_EQ(m_Game->GetPlayerCount(), 14u);
    struct SRow
    {
        const char* name;
        u32 keyboard, side, canAttack;
        f32 life, damage;
    };
    // Only Brennix gets the keyboard control, every other fighter a computer control; allies
    // cannot attack and deal 0; the ally names are split into two literals so the hex escape does
    // not swallow the digit after it.
    for (const SRow& row : {SRow{"Brennix", 1, 0, 1, 30.f, 2.f}, SRow{"Grumok", 0, 0, 1, 20.f, 3.f},
                            SRow{"Alli\xE9"
                                 "1",
                                 0, 0, 0, 12.f, 0.f},
                            SRow{"Alli\xE9"
                                 "2",
                                 0, 0, 0, 12.f, 0.f}})
    {
        CGameVorkadelPlayer* player = FindPlayer(row.name);
        ASSERT_NE(player, nullptr) << row.name;
        EXPECT_EQ(player->GetControl()->IsKindOf(CGameVorkadelCPInput::ClassId), row.keyboard != 0)
            << row.name;
        EXPECT_TRUE(player->GetControl()->IsKindOf(row.keyboard ? CGameVorkadelCPInput::ClassId
                                                                : CGameVorkadelCPIA::ClassId));
        EXPECT_EQ(player->m_Side, row.side);
        EXPECT_EQ(player->m_CanAttack, row.canAttack);
        EXPECT_FLOAT_EQ(player->m_Life, row.life);
        EXPECT_FLOAT_EQ(player->m_Damage, row.damage);
        EXPECT_EQ(player->m_Game, m_Game.Get());
        EXPECT_EQ(player->GetMobil()->GetSector(), m_Sector);
    }
    // The keyboard fighter is the player hero, and GetHeros returns its template, the first of the
    // four.
    EXPECT_EQ(m_Stage->GetPlayerHeros(), FindPlayer("Brennix"));
    EXPECT_EQ(m_Stage->GetHeros(), m_Templates[0].Get());
    for (const auto& model : m_Templates) // the templates leave the scene
        EXPECT_EQ(model->GetSector(), nullptr);
    for (u32 i = 0; i < 10; ++i)
    {
        const std::string name = "Ennemi" + std::to_string(i);
        CGameVorkadelPlayer* enemy = FindPlayer(name.c_str());
        ASSERT_NE(enemy, nullptr) << name;
        EXPECT_EQ(enemy->m_Side, 1u);
        EXPECT_FLOAT_EQ(enemy->m_Range, 1.1f);
        const GmVec3 at = enemy->GetMobil()->GetLocation(m_Sector)->m_Trans;
        // The enemies spread around the location: each within 3 of (10, 10) in x and in z.
        EXPECT_LE(std::fabs(at.x - 10.f), 3.f);
        EXPECT_LE(std::fabs(at.z - 10.f), 3.f);
    }
    EXPECT_EQ(m_Stage->GetEnnemi()->GetSector(), nullptr); // the enemy template is not placed
    // StopProps removes every spawned player and fighter and clears the player hero.
    m_Stage->StopProps();
    EXPECT_EQ(m_Game->GetPlayerCount(), 0u);
    EXPECT_EQ(m_Stage->GetFighterCount(), 0u);
    EXPECT_EQ(m_Stage->GetPlayerHeros(), nullptr);
}

// A fighter is a copy of its template: its character manager's head and
// eyes bind in the copy's own tree, and with a look-at object the head turns
// toward it in the fighter's frame.
TEST_F(VorkadelStage, FightersHeadsBindInTheirOwnTreesAndLookAt)
{
    // Builds a tree node whose id is made from the given name; the manager's bones bind by these
    // ids.
    auto node = [](const char* name)
    {
        auto* tree = new CPlugTree;
        tree->SetId(MwId::CreateFromName(name));
        return tree;
    };
    CSceneToyCharacter* model = m_Templates[0].Get(); // Brennix, at (0, 0, 5) facing +z
    CPlugTree* body = node("Body");
    CPlugTree* head = node("Head");
    body->AddChild(head);
    head->AddChild(node("EyeL"));
    head->AddChild(node("EyeR"));
    // Template tree: Body, Head under it, EyeL and EyeR under Head; the manager's head and eyes
    // take the same ids.
    model->SetTree(body);
    CMotionManagerCharacter* modelManager = model->GetManager(0);
    modelManager->GetHead()->SetId(MwId::CreateFromName("Head"));
    modelManager->GetEyeLeft()->SetId(MwId::CreateFromName("EyeL"));
    modelManager->GetEyeRight()->SetId(MwId::CreateFromName("EyeR"));

    m_Stage->RunScripts();
    CGameVorkadelPlayer* hero = FindPlayer("Brennix");
    ASSERT_NE(hero, nullptr);
    auto* fighter = static_cast<CSceneToyCharacter*>(hero->GetMobil());
    // The fighter is a new character, not the template, so its bones must resolve in its own
    // copied tree.
    ASSERT_NE(fighter, model);
    ASSERT_NE(fighter->GetTree(), nullptr);
    CPlugTree* ownHead = fighter->GetTree()->FindById(MwId::CreateFromName("Head"));
    ASSERT_NE(ownHead, nullptr);
    CMotionManagerCharacter* manager = fighter->GetManager(0);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetCharacter(), fighter);
    // Head and eyes resolve to the copy's nodes, found by the same ids under the copy's Head.
    EXPECT_EQ(manager->GetHead()->GetNode(), ownHead);
    EXPECT_EQ(manager->GetEyeLeft()->GetNode(), ownHead->FindById(MwId::CreateFromName("EyeL")));
    EXPECT_EQ(manager->GetEyeRight()->GetNode(), ownHead->FindById(MwId::CreateFromName("EyeR")));

    // 10 units along the fighter's +x: a quarter turn of the head.
    CMwNodRef<CSceneMobil> target(new CSceneMobil);
    // Ten units along +x from the fighter at (0, 0, 5), so the head's forward axis should turn
    // from +z to +x.
    m_Sector->AddMobil(target.Get(), VorkadelAt(10.f, 0.f, 5.f));
    manager->SetLookAtObject(target.Get());
    manager->UpdateLookAt();
    const GmVec3 z = ownHead->GetLocation().m_Rot.GetColumn(2);
    EXPECT_NEAR(z.x, 1.0f, 1e-4f);
    EXPECT_NEAR(z.z, 0.0f, 1e-4f);
    EXPECT_NEAR(head->GetLocation().m_Rot.GetColumn(2).z, 1.0f, 1e-6f) << "the template's head stays";
    // The look-at object is cleared before the target leaves the sector.
    manager->SetLookAtObject(nullptr);
    m_Sector->RemoveObject(target.Get());
}

TEST_F(VorkadelStage, MissingOrWrongTemplatesAreLeftOut)
{
    // With Grumok detached and the only mobil of that name a plain mobil, Grumok is left out; with
    // the location removed no enemy spawns, so 3 players remain: Brennix and the two allies.
    m_Templates[1]->Detach(); // no "Grumok"
    CMwNodRef<CSceneMobil> plain(new CSceneMobil);
    *plain->GetMwIdPtr() = MwId::CreateFromName("Grumok"); // not a character toy
    m_Sector->AddMobil(plain.Get(), VorkadelAt(0.f, 0.f, 0.f));
    m_Sector->RemoveObject(m_Place.Get()); // no location: no enemy
    m_Stage->RunScripts();
    EXPECT_EQ(m_Game->GetPlayerCount(), 3u);
    EXPECT_EQ(FindPlayer("Grumok"), nullptr);
    // Takes the plain mobil out and puts the location back at (10, 0, 10), since the fixture's
    // destructor removes it.
    plain->Detach();
    m_Sector->AddObject(m_Place.Get(), VorkadelAt(10.f, 0.f, 10.f));
}

TEST_F(VorkadelStage, EnemyNamesGroupTheirDigits)
{
    // Digits past three are grouped by threes from the right with a space: 1000 gets one
    // separator, 1234567 two.
    EXPECT_STREQ(CGameVorkadelStage::EnemyName(0).GetText(), "Ennemi0");
    EXPECT_STREQ(CGameVorkadelStage::EnemyName(999).GetText(), "Ennemi999");
    EXPECT_STREQ(CGameVorkadelStage::EnemyName(1000).GetText(), "Ennemi1 000");
    EXPECT_STREQ(CGameVorkadelStage::EnemyName(1234567).GetText(), "Ennemi1 234 567");
}

// The tuning chunk writes m_MaxEnnemis as a u32, then ten f32 values, 44 bytes in all.
TEST_F(VorkadelStage, TuningChunkStoresAllieLifeAfterTheFoeValues)
{
    CMwNodRef<CGameVorkadelStage> stage(new CGameVorkadelStage);
    stage->m_MaxEnnemis = 7;
    f32* reals[] = {&stage->m_BrennixDamage, &stage->m_BrennixRange, &stage->m_BrennixLife,
                    &stage->m_GrumokDamage,  &stage->m_GrumokRange,  &stage->m_GrumokLife,
                    &stage->m_AllieLife,     &stage->m_FoeDamage,    &stage->m_FoeRange,
                    &stage->m_FoeLife}; // member order
    for (u32 i = 0; i < 10; ++i)
        *reals[i] = static_cast<f32>(i + 1);
    const std::vector<u8> bytes = WriteChunk(*stage, CGameVorkadelStage::Chunk_Tuning);
    ASSERT_GE(bytes.size(), 44u);
    u32 count = 0;
    std::memcpy(&count, bytes.data(), 4);
    EXPECT_EQ(count, 7u);
    f32 stored[10];
    std::memcpy(stored, bytes.data() + 4, 40);
    // In the chunk AllieLife comes after the foe values: 1 to 6, then the foe's 8, 9, 10, then
    // AllieLife's 7.
    const f32 expected[] = {1, 2, 3, 4, 5, 6, 8, 9, 10, 7}; // AllieLife (7) last
    for (u32 i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ(stored[i], expected[i]) << i;
}

// A stage saved and loaded keeps its enemy count, foe life, name and enemy template; each saved
// form is also written out as a fuzz seed.
TEST_F(VorkadelStage, FileRoundTripAndSeeds)
{
    CMwNodRef<CGameVorkadelStage> saved(new CGameVorkadelStage);
    saved->SetEnnemi(NewVorkadelCharacter().Get());
    saved->m_MaxEnnemis = 3;
    saved->m_FoeLife = 6.5f;
    saved->m_Name.Set("Arena");
    const std::vector<u8> bytes = SaveKnv(*saved);
    WriteGameModeSeed("vorkadel-stage", "CGameVorkadelStage::ClassId", bytes);
    const CMwNodRef<CMwNod> back = LoadKnv(bytes);
    ASSERT_TRUE(back && back->IsKindOf(CGameVorkadelStage::ClassId));
    auto* stage = static_cast<CGameVorkadelStage*>(back.Get());
    EXPECT_EQ(stage->m_MaxEnnemis, 3u);
    EXPECT_FLOAT_EQ(stage->m_FoeLife, 6.5f);
    EXPECT_STREQ(stage->m_Name.GetText(), "Arena");
    EXPECT_NE(stage->GetEnnemi(), nullptr);

    // The application's chunk holds the stage with its body.
    CMwNodRef<CGameVorkadel> writer(new CGameVorkadel);
    writer->SetStage(saved.Get());
    const std::vector<u8> app = SaveKnv(*writer);
    writer->SetStage(nullptr);
    WriteGameModeSeed("vorkadel-app", "CGameVorkadel::ClassId", app);
    CLogCapture appLog;
    const CMwNodRef<CMwNod> game = LoadKnv(app);
    ASSERT_TRUE(game && game->IsKindOf(CGameVorkadel::ClassId)) << appLog.Text() << LogText();
    auto* loaded = static_cast<CGameVorkadel*>(game.Get());
    ASSERT_NE(loaded->GetStage(), nullptr);
    // The loaded stage has no game until a fight starts, and the current stage is the loaded one.
    EXPECT_EQ(loaded->GetStage()->GetGame(), nullptr); // set when the fight starts
    EXPECT_EQ(loaded->GetCurrentStage(), loaded->GetStage());
    loaded->SetStage(nullptr);
}

// An enemy template must be a character: the setter refuses a plain mobil, and one stored
// unchecked is dropped on load with a logged line.
TEST_F(VorkadelStage, EnemyTemplateOfAnotherClassIsDropped)
{
    // A plain mobil where the template goes.
    CMwNodRef<CSceneMobil> plain(new CSceneMobil);
    {
        CMwNodRef<CGameVorkadelStage> writer(new CGameVorkadelStage);
        writer->SetEnnemi(plain.Get()); // refused through the setter too
        EXPECT_EQ(writer->GetEnnemi(), nullptr);
    }
    CLogCapture log;
    CMwNodRef<CGameVorkadelStage> wrong(new CGameVorkadelStage);
    wrong->SetEnnemiUnchecked(plain.Get());
    const std::vector<u8> bytes = SaveKnv(*wrong);
    WriteGameModeSeed("vorkadel-stage-enemy-of-another-class", "CGameVorkadelStage::ClassId", bytes);
    const CMwNodRef<CMwNod> back = LoadKnv(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(static_cast<CGameVorkadelStage*>(back.Get())->GetEnnemi(), nullptr);
    EXPECT_NE(log.Text().find("enemy template of class"), std::string::npos) << log.Text();
}

// Node members take the node itself as the value of a member-path write, as
// a member copy or a script hands it over: the template, then the
// application's stage.
TEST_F(VorkadelStage, MemberPathWritesOfNodeMembersTakeTheNodeItself)
{
    // A member copy from one stage's Ennemi member to another's hands over the template node
    // itself.
    const CMwNodRef<CSceneToyCharacter> model = NewVorkadelCharacter();
    CMwNodRef<CGameVorkadelStage> source(new CGameVorkadelStage);
    source->SetEnnemi(model.Get());
    CMwNodRef<CGameVorkadelStage> target(new CGameVorkadelStage);
    CMwNodRef<CMwMemberPath> sourcePath(new CMwMemberPath);
    CMwNodRef<CMwMemberPath> targetPath(new CMwMemberPath);
    ASSERT_EQ(sourcePath->SetFromMemberIds({CGameVorkadelStage::Member_Ennemi}), 0u);
    ASSERT_EQ(targetPath->SetFromMemberIds({CGameVorkadelStage::Member_Ennemi}), 0u);
    CMwNodRef<CMwCmdParamCopy> copy(new CMwCmdParamCopy);
    copy->SetSource(source.Get(), sourcePath.Get());
    copy->SetTarget(target.Get(), targetPath.Get());
    copy->Run();
    EXPECT_EQ(target->GetEnnemi(), model.Get());

    // Of another class: dropped with its line; null clears.
    CLogCapture log;
    CMwNodRef<CSceneMobil> plain(new CSceneMobil);
    CMwMemberPath path;
    ASSERT_EQ(path.SetFromMemberIds({CGameVorkadelStage::Member_Ennemi}), 0u);
    // ParamSet returns 0 even when it refuses a mobil of another class; the refusal shows only as
    // a null template and the logged line.
    EXPECT_EQ(target->ParamSet(&path, plain.Get()), 0u);
    EXPECT_EQ(target->GetEnnemi(), nullptr);
    EXPECT_NE(log.Text().find("enemy template of class"), std::string::npos) << log.Text();
    path.ResetCursor();
    EXPECT_EQ(target->ParamSet(&path, model.Get()), 0u);
    EXPECT_EQ(target->GetEnnemi(), model.Get());
    path.ResetCursor();
    // A null value clears the template.
    EXPECT_EQ(target->ParamSet(&path, nullptr), 0u);
    EXPECT_EQ(target->GetEnnemi(), nullptr);

    CMwMemberPath stagePath;
    ASSERT_EQ(stagePath.SetFromMemberIds({CGameVorkadel::Member_Stage}), 0u);
    // The application's Stage member takes a stage node the same way; the second write puts the
    // fixture's stage back.
    EXPECT_EQ(m_Game->ParamSet(&stagePath, target.Get()), 0u);
    EXPECT_EQ(m_Game->GetStage(), target.Get());
    stagePath.ResetCursor();
    EXPECT_EQ(m_Game->ParamSet(&stagePath, m_Stage.Get()), 0u);
    EXPECT_EQ(m_Game->GetStage(), m_Stage.Get());
}

// A count of 0xFFFFFFF0 stored unchecked is clamped to MaxEnnemisLimit on load, with a log line
// naming 4096; the checked setter clamps 5000 to 4096 as well.
TEST_F(VorkadelStage, MaxEnnemisIsClamped)
{
    CLogCapture log;
    CMwNodRef<CGameVorkadelStage> stage(new CGameVorkadelStage);
    stage->SetMaxEnnemisUnchecked(0xFFFFFFF0u);
    const std::vector<u8> bytes = SaveKnv(*stage);
    WriteGameModeSeed("vorkadel-stage-enemy-count-past-clamp", "CGameVorkadelStage::ClassId", bytes);
    const CMwNodRef<CMwNod> back = LoadKnv(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(static_cast<CGameVorkadelStage*>(back.Get())->m_MaxEnnemis,
              CGameVorkadelStage::MaxEnnemisLimit);
    EXPECT_NE(log.Text().find("4096 made"), std::string::npos) << log.Text();
    stage->SetMaxEnnemis(5000);
    EXPECT_EQ(stage->m_MaxEnnemis, 4096u);
}

// AddDefaultProps adds three props in this order: mobils, triggers, audio.
TEST_F(VorkadelStage, DefaultPropsInOrder)
{
    CMwNodRef<CGameVorkadelStage> stage(new CGameVorkadelStage);
    stage->AddDefaultProps();
    ASSERT_EQ(stage->GetPropCount(), 3u);
    EXPECT_TRUE(stage->GetProp(0)->IsKindOf(CGameStageMobils::ClassId));
    EXPECT_TRUE(stage->GetProp(1)->IsKindOf(CGameStageTriggers::ClassId));
    EXPECT_TRUE(stage->GetProp(2)->IsKindOf(CGameStageAudio::ClassId));
}

TEST_F(VorkadelStage, StartPublishesAndExitLetsGo)
{
    // Two enemies and the four template fighters make six players.
    m_Stage->m_MaxEnnemis = 2;
    m_Game->Start();
    EXPECT_EQ(GetVorkadelGame(), m_Game.Get());
    EXPECT_EQ(GetVorkadelSector(), m_Sector);
    EXPECT_EQ(m_Game->GetPlayerCount(), 6u);
    // The hit sparks effect is placed in the fighting sector, not stand-alone.
    ASSERT_NE(m_Game->GetHitSparks(), nullptr);
    EXPECT_FALSE(m_Game->GetHitSparks()->IsStandAlone());
    EXPECT_EQ(m_Game->GetHitSparks()->GetSector(), m_Sector);
    EXPECT_TRUE(m_Game->GetLogicCommand()->IsInstalled());
    EXPECT_TRUE(m_Game->GetDisplayCommand()->IsInstalled());
    // The line buffers are drawn by a mobil of the first sector.
    const CMwNodRef<CSceneMobil> lines(m_Game->GetHitLines());
    ASSERT_NE(lines.Get(), nullptr);
    EXPECT_TRUE(VorkadelInZone(lines.Get(), m_Sector));
    // The computer controls draw their probes; the shown buffer holds them.
    bool drawn = false;
    for (u32 i = 0; i < 30; ++i)
    {
        Frame(100); // the fighters, their controls and the steps run
        // The buffer shown is the other of the two: the filling index XOR 1.
        const u32 shown = m_Game->GetLineBufferIndex() ^ 1u;
        // 30 frames of 100 ms give many chances for a computer probe to land in a visible buffer.
        drawn |=
            m_Game->GetLineTree(shown)->IsVisible() && m_Game->GetLineBuffer(shown)->GetVertexCount() > 0;
    }
    EXPECT_TRUE(drawn);
    // Reset brings back six players and keeps the same line mobil, still placed in the sector's
    // zone.
    m_Game->Reset();
    EXPECT_EQ(m_Game->GetPlayerCount(), 6u);
    EXPECT_EQ(m_Game->GetHitLines(), lines.Get());
    EXPECT_TRUE(VorkadelInZone(lines.Get(), m_Sector));
    EXPECT_EQ(m_Game->GetHitSparks()->GetSector(), m_Sector);
    for (u32 i = 0; i < 5; ++i)
        Frame(100);
    CMwNodRef<CGameVorkadelStage> keep(m_Stage);
    // Exit clears the published game, the players and the stage, and takes the line mobil out of
    // the sector with no corpus left.
    m_Game->Exit();
    EXPECT_EQ(GetVorkadelGame(), nullptr);
    EXPECT_EQ(m_Game->GetPlayerCount(), 0u);
    EXPECT_EQ(m_Game->GetStage(), nullptr);
    EXPECT_EQ(m_Game->GetHitLines(), nullptr);
    EXPECT_EQ(lines->GetSector(), nullptr);
    EXPECT_EQ(lines->GetItem()->GetCorpusCount(), 0u);
    // Sets the stage back, as the fixture's destructor stops its props and unsets it from the
    // game.
    m_Game->SetStage(m_Stage.Get());
}

// The hit line mobil exists before any fight: two line buffers, one filled while the other is
// shown, swapped by DisplayStep.
TEST_F(VorkadelStage, HitLinesAlternateBetweenTwoBuffers)
{
    // Two child trees with colour-vertex lines, no box test, bias Z 31; the
    // buffer being filled (1 at first) hidden.
    CSceneMobil* mobil = m_Game->GetHitLines();
    ASSERT_NE(mobil, nullptr);
    ASSERT_EQ(mobil->GetTree()->GetChilds().GetCount(), 2u);
    EXPECT_FALSE(mobil->GetTree()->HasFlag(CPlugTree::Flag_TestBBoxVisibility));
    for (u32 i = 0; i < 2; ++i)
    {
        CPlugTree* tree = m_Game->GetLineTree(i);
        EXPECT_FALSE(tree->HasFlag(CPlugTree::Flag_TestBBoxVisibility)) << i;
        EXPECT_EQ(tree->GetShader()->GetBiasZ(), CGameVorkadel::LineBiasZ) << i;
        EXPECT_TRUE(m_Game->GetLineBuffer(i)->HasFlag(CPlugVisual::Flag_UseColorVertex)) << i;
    }
    // Buffer 1 is filled first and stays hidden while it is being filled.
    EXPECT_EQ(m_Game->GetLineBufferIndex(), 1u);
    EXPECT_FALSE(m_Game->GetLineTree(1)->IsVisible());

    const f32 red[4] = {1.f, 0.f, 0.f, 1.f};
    const f32 green[4] = {0.f, 1.f, 0.f, 1.f};
    // A line goes into the filling buffer as two vertices with their own colour; the red shows in
    // the first vertex's first colour component.
    m_Game->AddHitLine({0.f, 0.4f, 0.f}, {0.f, 0.4f, 10.f}, red);
    ASSERT_EQ(m_Game->GetLineBuffer(1)->GetVertexCount(), 2u);
    EXPECT_FLOAT_EQ(m_Game->GetLineBuffer(1)->GetVertices()[1].m_Position.z, 10.f);
    EXPECT_FLOAT_EQ(m_Game->GetLineBuffer(1)->GetVertices()[0].m_Color[0], 1.f);
    struct SSwap
    {
        u32 m_Ms;      // clock step before the display step
        u32 m_Filling; // buffer being filled after it
        bool m_Visible[2];
        u32 m_Vertices[2];
    };
    // A swap happens only once the clock is past the last swap plus 100 ms: first at 10 (next due
    // 110), then at 120 (next due 220), then at 230; a shown buffer is visible only when it holds
    // vertices, and the buffer taken for filling is emptied.
    const SSwap swaps[] = {
        {10, 0, {false, true}, {0, 2}},  // 10 > 0: swapped, the red line shown
        {50, 0, {false, true}, {2, 2}},  // 60 < 110: no swap; a green line goes into 0
        {60, 1, {true, false}, {2, 0}},  // 120 > 110: the green line shown, 1 emptied
        {110, 0, {false, false}, {0, 0}} // nothing drawn meanwhile: both hidden
    };
    for (const SSwap& swap : swaps)
    {
        Frame(swap.m_Ms);
        m_Game->DisplayStep();
        // The green line goes in after the display step at time 60, into buffer 0, the one being
        // filled.
        if (swap.m_Ms == 50)
            m_Game->AddHitLine({1.f, 0.f, 0.f}, {2.f, 0.f, 0.f}, green);
        SCOPED_TRACE(GameTime());
        EXPECT_EQ(m_Game->GetLineBufferIndex(), swap.m_Filling);
        for (u32 i = 0; i < 2; ++i)
        {
            EXPECT_EQ(m_Game->GetLineTree(i)->IsVisible(), swap.m_Visible[i]) << i;
            EXPECT_EQ(m_Game->GetLineBuffer(i)->GetVertexCount(), swap.m_Vertices[i]) << i;
            // Each vertex gets one index, so index and vertex counts match.
            EXPECT_EQ(m_Game->GetLineBuffer(i)->GetIndices().GetCount(), swap.m_Vertices[i]) << i;
        }
    }
    EXPECT_EQ(mobil->GetSector(), nullptr); // no fight started: not in a scene
}

// The application's class record: its name, CGameApp as parent, the listed ids it counts as a kind
// of, and three own members after the 15 inherited ones.
TEST_F(VorkadelStage, ApplicationRecordKindTestAndMembers)
{
    const CMwClassInfo* info = CMwClassRegistry::Global().Find(CGameVorkadel::ClassId);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->GetName(), "CGameVorkadel");
    EXPECT_EQ(info->GetParent(), &CGameApp::s_MwClassInfo);
    for (u32 id : {0x0300C000u, 0x03005000u, 0x03004000u, 0x01093000u, 0x01001000u})
        EXPECT_TRUE(m_Game->IsKindOf(id)) << std::hex << id;
    EXPECT_FALSE(m_Game->IsKindOf(CGameVorkadelStage::ClassId));
    // The application's 15, then "Stage", "Reset" and "Players".
    ASSERT_EQ(m_Game->GetMemberCount(), 18u);
    const struct
    {
        const char* m_Name;
        u32 m_Rights;
    } rows[] = {
        {"Stage", MwAccess_Read | MwAccess_Write}, {"Reset", MwAccess_Write}, {"Players", MwAccess_Read}};
    for (u32 i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(rows[i].m_Name);
        // The own members sit at member indices 15 to 17, with ids 0x0300C000 plus 0, 1 and 2.
        EXPECT_EQ(m_Game->GetMemberId(15 + i), 0x0300C000u + i);
        const CMwMemberInfo* member = CMwMemberInfo::FromMemberId(0x0300C000u + i);
        ASSERT_NE(member, nullptr);
        EXPECT_STREQ(member->m_Name, rows[i].m_Name);
        EXPECT_STREQ(member->m_Label, rows[i].m_Name);
        // Stage is read and write, Reset write only, Players read only.
        EXPECT_EQ(member->m_Flags & MwAccess_Rights, rows[i].m_Rights);
    }
    // "Players" reads the application's own list, as it changes.
    const CMwMemberInfo* players = CMwMemberInfo::FromMemberId(CGameVorkadel::Member_Players);
    ASSERT_NE(players->AsContainer(), nullptr);
    EXPECT_EQ(players->AsContainer()->m_ElemClassInfo, &CGamePlayer::s_MwClassInfo);
    // GetField returns the application's own player list, not a copy: the hero added below shows
    // in it without reading the member again.
    const auto* list = static_cast<const CFastBuffer<CGamePlayer*>*>(players->GetField(m_Game.Get()));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 0u);
    CGameVorkadelPlayer* hero = Fighter("Brennix", 0, VorkadelAt(0.f, 0.f, 0.f));
    ASSERT_EQ(list->GetCount(), 1u);
    EXPECT_EQ((*list)[0], hero);
    // CGameApp's Players member reads the same list.
    EXPECT_EQ(list, CMwMemberInfo::FromMemberId(CGameApp::Member_Players)->GetField(m_Game.Get()));
}
} // namespace
