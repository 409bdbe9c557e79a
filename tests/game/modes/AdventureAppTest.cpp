// The adventure application: its record and members, the story it plays
// (gravity added only to a scene without fields, a story without a scene
// refused), where the two characters are placed for each shape of scene,
// the letterbox of the cut scenes and when input comes back, and the
// member set rules of "CurrentStory".
#include "CharacterPlayerTestUtil.h"
#include "foundation/LogCapture.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "game/GameEngine.h"
#include "game/modes/GameAdventureControlPlayer.h"
#include "game/modes/GameAdventureControlPlayerVorkadel.h"
#include "game/modes/GameStory.h"
#include "game/modes/OldGameAdventure.h"
#include "game/modes/OldGamePlayerAdventure.h"
#include "hms/HmsCamera.h"
#include "hms/HmsForceFieldUniform.h"
#include "scene/SceneCamera.h"
#include "scene/SceneField.h"
#include "scene/SceneLocation.h"

#include <string>
#include <vector>

namespace
{
// Walks the adventure class's member table one entry at a time and returns the first entry whose
// id matches. It returns nullptr both when the class info is missing and when the id is absent,
// which is why callers assert non-null before reading names.
const CMwMemberInfo* FindAdventureMember(u32 id)
{
    const CMwClassInfo* info = CMwClassInfo::FromClassId(COldGameAdventure::ClassId);
    for (u32 i = 0; info && i < info->GetMemberCount(); ++i)
        if (info->GetMemberTable()[i]->m_MemberId == id)
            return info->GetMemberTable()[i];
    return nullptr;
}

// Sets the member to the node through the member path.
u32 SetAdventureMember(CMwNod& nod, u32 id, CMwNod* value)
{
    CMwMemberPath path;
    path.SetFromMemberIds({id});
    // ResetCursor comes after SetFromMemberIds so that ParamSet starts walking the one-id path
    // from its first id. The result is ParamSet's status code, which the tests compare with
    // MwParam_Ok.
    path.ResetCursor();
    return nod.ParamSet(&path, value);
}

// Each test gets a fresh COldGameAdventure in m_Game on top of the character fixture's scene, core
// and frame stepping. The helpers read the game's players, their characters and the player camera.
class AdventureAppTest : public CCharacterPlayerFixture
{
protected:
    ~AdventureAppTest() override
    {
        // Exit runs before the reference is dropped. As the placement test shows, Exit empties the
        // players, clears the story and clears the story's link back to the game, so a story the
        // test still holds does not point at a released game.
        m_Game->Exit();
        m_Game = nullptr;
    }
    // A story of the scene given (the fixture's when none).
    CMwNodRef<CGameStory> NewStory(CScene3d* scene = nullptr)
    {
        CMwNodRef<CGameStory> story(new CGameStory);
        story->InitProps();
        story->SetScene(scene ? scene : m_Scene.Get());
        return story;
    }
    // Player 1 (keyboard control) and player 2 (computer control), each
    // with a walking character, as StartStory makes them.
    void AddPlayers()
    {
        // Two players are made, always in this order. Player 0 gets the keyboard control and
        // player 1 the computer control. Tests rely on this: they use GetPlayer(0) for the camera
        // and the cut scene, and expect player 1's control to be the computer one.
        for (u32 i = 0; i < 2; ++i)
        {
            CMwNodRef<COldGamePlayerAdventure> player(new COldGamePlayerAdventure);
            // Both branches are cast to the base pointer so the conditional operator has one
            // common type.
            CMwNodRef<CGameControlPlayer> control(
                i == 0 ? static_cast<CGameControlPlayer*>(new CGameAdventureControlPlayer)
                       : static_cast<CGameControlPlayer*>(new CGameAdventureControlPlayerVorkadel));
            player->SetControl(control.Get());
            player->SetMobil(NewWalkingCharacter().Get());
            m_Game->AddPlayer(player.Get());
        }
    }
    CSceneMobil* Character(u32 player) const { return m_Game->GetPlayer(player)->GetMobil(); }
    // Reads the translation of the character's location in whatever sector it is in now. The tests
    // compare only x and z of it.
    GmVec3 Where(u32 player) const
    {
        CSceneMobil* mobil = Character(player);
        return mobil->GetLocation(mobil->GetSector())->m_Trans;
    }
    // Returns m_Y1 of the player camera's draw rect, or -1 when there is no player camera or no
    // HMS camera. A positive value therefore also shows that a camera exists. A whole picture
    // reads 1 and a full letterbox reads 0.75.
    f32 HalfHeight() const
    {
        CSceneCamera* camera = m_Game->GetPlayerCamera();
        CHmsCamera* hms = camera ? camera->GetHmsCamera() : nullptr;
        return hms ? hms->GetDrawRect().m_Y1 : -1.f;
    }
    static u32 CountFields(CScene3d* scene) { return scene->GetFields().GetCount(); }

    CMwNodRef<COldGameAdventure> m_Game{new COldGameAdventure};
};

TEST_F(AdventureAppTest, RecordMembersAndDefaults)
{
    const CMwClassInfo* info = CMwClassInfo::FromClassId(COldGameAdventure::ClassId);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->GetName(), "COldGameAdventure");
    EXPECT_TRUE(m_Game->IsKindOf(CGameApp::ClassId));
    EXPECT_TRUE(m_Game->IsKindOf(0x03004000)); // CGameProcess
    EXPECT_TRUE(m_Game->IsKindOf(0x01093000)); // CMwCmdContainer
    // A separate engine builds the class from its id. This checks that the factory can make it,
    // and not only that class info exists.
    CMwNodRef<CMwNod> made(CGameEngine().CreateNodByClassId(COldGameAdventure::ClassId, nullptr, nullptr));
    ASSERT_NE(made.Get(), nullptr);
    EXPECT_EQ(made->GetClassId(), COldGameAdventure::ClassId);

    // The eleven members in id order, the ids counting up by one from 0x03049000. Each row gives
    // the id, the member name and the label.
    const struct
    {
        u32 m_Id;
        const char* m_Name;
        const char* m_Label;
    } members[] = {
        {0x03049000, "CurrentStory", "Current Story"},
        {0x03049001, "BeginCutScene", "Begin Cut Scene"},
        {0x03049002, "EndCutScene", "End Cut Scene"},
        {0x03049003, "ShowText", "Show Text"},
        {0x03049004, "TextPosition", "Text Position"},
        {0x03049005, "TextSize", "Text Size"},
        {0x03049006, "TextLifeTime", "Text Lifetime"},
        {0x03049007, "FadeInLength", "FadeIn Length"},
        {0x03049008, "FadeOutBegin", "FadeOut Begin"},
        {0x03049009, "FadeOutLength", "FadeOut Length"},
        {0x0304900A, "PathRestartTime", "Path Restart Time"},
    };
    for (const auto& row : members)
    {
        const CMwMemberInfo* member = FindAdventureMember(row.m_Id);
        ASSERT_NE(member, nullptr) << row.m_Name;
        EXPECT_STREQ(member->m_Name, row.m_Name);
        EXPECT_STREQ(member->m_Label, row.m_Label);
    }
    // Defaults read straight after construction, before any story is set.
    EXPECT_FLOAT_EQ(m_Game->m_TextSize, 0.04f);
    EXPECT_FLOAT_EQ(m_Game->m_TextLifeTime, 1.f);
    EXPECT_EQ(m_Game->m_FadeInLength, 1000u);
    EXPECT_EQ(m_Game->m_FadeOutBegin, 5000u);
    EXPECT_EQ(m_Game->m_FadeOutLength, 1000u);
    EXPECT_EQ(m_Game->m_PathRestartTime, 2000u);
    // Input is on before any cut scene has begun.
    EXPECT_TRUE(m_Game->IsInputEnabled());
}

TEST_F(AdventureAppTest, GravityOnlyForASceneWithoutFields)
{
    // Two sectors and no field: one uniform field of (0, -9.81, 0) each.
    m_Scene->AddNewSector(0);
    // The fixture's scene now has two sectors and no fields, so SetStory should add one gravity
    // field per sector.
    CMwNodRef<CGameStory> story = NewStory();
    // SetStory links both ways: the game holds the story and the story points back at the game.
    ASSERT_TRUE(m_Game->SetStory(story.Get()));
    EXPECT_EQ(m_Game->GetStory(), story.Get());
    EXPECT_EQ(story->GetGame(), m_Game.Get());
    ASSERT_EQ(CountFields(m_Scene.Get()), 2u);
    for (u32 i = 0; i < 2; ++i)
    {
        auto* field = static_cast<CSceneField*>(m_Scene->GetFields()[i]);
        ASSERT_TRUE(field->GetForceField()->IsKindOf(CHmsForceFieldUniform::ClassId));
        const GmVec3 g = static_cast<CHmsForceFieldUniform*>(field->GetForceField())->m_FieldValue;
        EXPECT_FLOAT_EQ(g.y, -9.81f);
        EXPECT_FLOAT_EQ(g.x, 0.f);
        EXPECT_FLOAT_EQ(g.z, 0.f);
        // Field i belongs to sector i, so the fields are added in sector order.
        EXPECT_EQ(field->GetSector(), m_Scene->GetSector(i));
    }
    // Set again (the scene has fields now): none added.
    ASSERT_TRUE(m_Game->SetStory(story.Get()));
    EXPECT_EQ(CountFields(m_Scene.Get()), 2u);

    // A story without a scene is refused: the current one stays.
    CLogCapture log;
    CMwNodRef<CGameStory> empty(new CGameStory);
    EXPECT_FALSE(m_Game->SetStory(empty.Get()));
    // StartStory with a story that has no scene is refused too. The old story stays and no players
    // are made.
    m_Game->StartStory(empty.Get());
    EXPECT_EQ(m_Game->GetStory(), story.Get());
    EXPECT_EQ(m_Game->GetPlayerCount(), 0u);
    EXPECT_NE(log.Text().find("story without a scene"), std::string::npos);
}

TEST_F(AdventureAppTest, ActorsPlacedForEachShapeOfScene)
{
    // l1 and l2 are the positions of the first and second location.
    const GmVec3 l1{2.f, 0.f, 3.f}, l2{-4.f, 0.f, 5.f};
    // sectors, locations, player 1 at, its sector, player 2 at, its sector
    const struct
    {
        u32 m_Sectors;
        u32 m_Locations;
        GmVec3 m_At1;
        u32 m_Sector1;
        GmVec3 m_At2;
        u32 m_Sector2;
    } cases[] = {
        {2, 0, {0.f, 0.f, 0.f}, 0, {0.f, 0.f, 0.f}, 1},
        {1, 0, {0.f, 0.f, 0.f}, 0, {0.f, 0.f, 0.f}, 0},
        {1, 1, l1, 0, {0.f, 0.f, 0.f}, 0},
        {2, 2, l1, 0, l2, 1},
    };
    // Traced per row. With 2 sectors and 0 locations, both players are at the origin, player 1 in
    // sector 0 and player 2 in sector 1. With 1 sector and 0 locations, both are at the origin in
    // sector 0. With 1 sector and 1 location, player 1 is on l1 and player 2 at the origin, both
    // in sector 0. With 2 sectors and 2 locations, each player stands on the location in its own
    // sector.
    for (const auto& row : cases)
    {
        SCOPED_TRACE(testing::Message() << row.m_Sectors << " sectors, " << row.m_Locations << " locations");
        CMwNodRef<CScene3d> scene(new CScene3d);
        for (u32 i = 0; i < row.m_Sectors; ++i)
            scene->AddNewSector(0);
        const GmVec3 at[2] = {l1, l2};
        // Location i goes into sector i, or into sector 0 when the scene has fewer sectors. It is
        // placed at at[i].
        for (u32 i = 0; i < row.m_Locations; ++i)
            scene->GetSector(i < row.m_Sectors ? i : 0)
                ->AddObject(CMwNodRef<CSceneLocation>(new CSceneLocation).Get(),
                            SceneAt(at[i].x, at[i].y, at[i].z));
        CMwNodRef<CGameStory> story = NewStory(scene.Get());
        ASSERT_TRUE(m_Game->SetStory(story.Get()));
        // Two new players are added every row. The Exit at the end of the row empties them, so
        // GetPlayer(0) and GetPlayer(1) always refer to this row's pair.
        AddPlayers();
        m_Game->PlaceActors();
        for (u32 p = 0; p < 2; ++p)
        {
            const GmVec3 want = p == 0 ? row.m_At1 : row.m_At2;
            EXPECT_EQ(Character(p)->GetSector(), scene->GetSector(p == 0 ? row.m_Sector1 : row.m_Sector2))
                << p;
            EXPECT_NEAR(Where(p).x, want.x, 1e-5f) << p;
            EXPECT_NEAR(Where(p).z, want.z, 1e-5f) << p;
        }
        // Player 1's camera and step are set up; player 2's control thinks.
        EXPECT_NE(m_Game->GetPlayerCamera(), nullptr);
        EXPECT_TRUE(
            static_cast<COldGamePlayerAdventure*>(m_Game->GetPlayer(0))->GetStepCommand()->IsInstalled());
        EXPECT_TRUE(
            static_cast<COldGamePlayerAdventure*>(m_Game->GetPlayer(1))->GetStepCommand()->IsInstalled());
        ASSERT_NE(m_Game->GetLogicCommand(), nullptr);
        EXPECT_TRUE(m_Game->GetLogicCommand()->IsInstalled());
        // Exit resets the players, the story and the story's back link, so the same m_Game can
        // take the next row's story.
        m_Game->Exit();
        EXPECT_EQ(m_Game->GetPlayerCount(), 0u);
        EXPECT_EQ(m_Game->GetStory(), nullptr);
        EXPECT_EQ(story->GetGame(), nullptr);
    }
}

TEST_F(AdventureAppTest, PlayersWithoutCharactersAreSkipped)
{
    CMwNodRef<CGameStory> story = NewStory();
    ASSERT_TRUE(m_Game->SetStory(story.Get()));
    // The player is given a character and then has it cleared, so it reaches PlaceActors with
    // none.
    CMwNodRef<COldGamePlayerAdventure> bare(new COldGamePlayerAdventure);
    bare->SetMobil(NewWalkingCharacter().Get());
    bare->SetMobil(nullptr);
    // The qualified call runs CGameApp's AddPlayer directly, with no virtual dispatch to another
    // version.
    m_Game->CGameApp::AddPlayer(bare.Get());
    m_Game->PlaceActors();
    // Restart must also leave the player without a character and without an installed step.
    m_Game->Restart();
    EXPECT_EQ(bare->GetMobil(), nullptr);
    EXPECT_FALSE(bare->GetStepCommand() && bare->GetStepCommand()->IsInstalled());
    // No camera yet: a cut scene and a text change nothing and crash nothing.
    m_Game->BeginCutScene();
    // 600 ms is longer than the 500 ms letterbox transition, so any narrowing or widening would
    // have finished.
    Frame(600);
    m_Game->EndCutScene();
    Frame(600);
    EXPECT_TRUE(m_Game->IsInputEnabled());
    EXPECT_FALSE(m_Game->IsInCutScene());
    m_Game->m_ShowText.Set("text");
    // With no camera, DisplayText makes no text scene.
    m_Game->DisplayText();
    EXPECT_EQ(m_Game->GetTextScene(), nullptr);
}

TEST_F(AdventureAppTest, LetterboxNarrowsAndWidensInHalfASecond)
{
    CMwNodRef<CGameStory> story = NewStory();
    ASSERT_TRUE(m_Game->SetStory(story.Get()));
    AddPlayers();
    m_Game->PlaceActors();
    // The camera must exist before the heights can mean anything, because HalfHeight returns -1
    // without one.
    ASSERT_GT(HalfHeight(), 0.f);
    EXPECT_FLOAT_EQ(HalfHeight(), 1.f);
    auto* first = static_cast<COldGamePlayerAdventure*>(m_Game->GetPlayer(0));
    // Running and on the ground, so the test can show that BeginCutScene clears intentions and
    // sets m_Airborne.
    first->m_Run = 1;
    first->m_Airborne = 0;

    Frame(10);
    m_Game->BeginCutScene();
    // GetLetterboxStart is the time the narrowing began. The half height falls by 0.5 per 1000 ms.
    // After 250 ms it is 1 - 0.5 * 0.001 * 250 = 0.875, and it reaches 0.75 at 500 ms.
    const u32 begin = m_Game->GetLetterboxStart();
    EXPECT_TRUE(m_Game->IsInCutScene());
    EXPECT_FALSE(m_Game->IsInputEnabled());
    EXPECT_EQ(first->m_Run, 0u); // intentions cleared
    EXPECT_EQ(first->m_Airborne, 1u);
    Frame(250);
    EXPECT_NEAR(HalfHeight(), 1.f - 0.5f * 0.001f * static_cast<f32>(GameTime() - begin), 1e-4f);
    EXPECT_GT(HalfHeight(), 0.75f);
    // 760 ms after the start the height stays clamped at 0.75, and the letterbox command has been
    // removed.
    Frame(260);
    EXPECT_FLOAT_EQ(HalfHeight(), 0.75f);
    EXPECT_FALSE(m_Game->GetLetterboxCommand()->IsInstalled());

    m_Game->EndCutScene();
    // Widening restarts the clock. After 250 ms the height is 0.75 + 0.5 * 0.001 * 250 = 0.875.
    const u32 end = m_Game->GetLetterboxStart();
    Frame(250);
    EXPECT_NEAR(HalfHeight(), 0.75f + 0.5f * 0.001f * static_cast<f32>(GameTime() - end), 1e-4f);
    EXPECT_FALSE(m_Game->IsInputEnabled()); // only once the picture is whole again
    EXPECT_TRUE(m_Game->IsInCutScene());
    // Past 500 ms the picture is whole, input returns and the cut scene ends.
    Frame(260);
    EXPECT_FLOAT_EQ(HalfHeight(), 1.f);
    EXPECT_TRUE(m_Game->IsInputEnabled());
    EXPECT_FALSE(m_Game->IsInCutScene());
}

TEST_F(AdventureAppTest, CurrentStoryMemberStartsStoriesAndScenes)
{
    // Null: nothing.
    EXPECT_EQ(SetAdventureMember(*m_Game, COldGameAdventure::Member_CurrentStory, nullptr), MwParam_Ok);
    EXPECT_EQ(m_Game->GetStory(), nullptr);

    // A scene is wrapped in a new story, which starts (its players made;
    // their default character is not in this folder).
    EXPECT_EQ(SetAdventureMember(*m_Game, COldGameAdventure::Member_CurrentStory, m_Scene.Get()), MwParam_Ok);
    ASSERT_NE(m_Game->GetStory(), nullptr);
    EXPECT_EQ(m_Game->GetStory()->GetScene(), m_Scene.Get());
    // Starting the story made the same two players that AddPlayers makes, and player 1's control
    // is named "Bot1".
    EXPECT_EQ(m_Game->GetPlayerCount(), 2u);
    EXPECT_STREQ(m_Game->GetPlayer(1)->GetControl()->GetMwIdPtr()->GetName().GetText(), "Bot1");

    // Another kind of node: nothing changes.
    CMwNodRef<CSceneLocation> other(new CSceneLocation);
    CGameStory* was = m_Game->GetStory();
    // The status is MwParam_Ok even though the node is ignored, so only GetStory shows whether
    // anything changed.
    EXPECT_EQ(SetAdventureMember(*m_Game, COldGameAdventure::Member_CurrentStory, other.Get()), MwParam_Ok);
    EXPECT_EQ(m_Game->GetStory(), was);
}

TEST_F(AdventureAppTest, LoadStoryReportsAMissingFile)
{
    CLogCapture log;
    EXPECT_FALSE(m_Game->LoadStory("Nowhere.Story.Knv", true));
    // The message is matched exactly, including its trailing "\r\n".
    EXPECT_NE(log.Text().find("Could not load Story 'Nowhere.Story.Knv' !\r\n"), std::string::npos);
    // A failed load sets no story.
    EXPECT_EQ(m_Game->GetStory(), nullptr);
}
} // namespace
