// Cut scenes: the basic cut scene started through the application (its own
// camera or a given one, the pilot mobil and its link, Time, Terminate, a
// main script that sleeps, destruction while playing, a second start, a
// scene missing) and the container prop of a level's cut scenes.
#include "GameStageTestUtil.h"
#include "foundation/MwMemberTestUtil.h"
#include "game/GameCutSceneBasic.h"
#include "game/GameCutSceneContainer.h"
#include "scene/SceneCamera.h"
#include "scene/SceneListener.h"
#include "scene/ScenePocLinkTargetSmooth.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// A 3D scene with the sectors "Harbour" and "Offing", an application and a
// cut scene of that scene; scripts bound to the cut scene record their runs
// (a main script may sleep first).
class GameCutSceneTest : public CGameTest
{
protected:
    GameCutSceneTest()
    {
        m_Offing = m_Scene->AddNewSector(1);
        m_Offing->SetIdName("Offing");
        m_CutScene->SetScene(m_Scene.Get());
    }

    CSceneSector* Harbour() const { return m_Scene->GetSector(0); }
    u32 UpdateCmdCount() const { return m_Core->GetSchemeBuffer(EMwScheme_Update)->GetCmdCount(); }

    // A main block of the cut scene's class: sleeps that long when asked,
    // then records the node it runs on.
    CMwNodRef<CMwCmdBlockMain> MakeScript(std::vector<CMwNod*>& ranOn, u32 sleepMs = 0)
    {
        CMwNodRef<CMwCmdBlockMain> main(new CMwCmdBlockMain);
        if (sleepMs)
            main->AddCmd(new CTestSleep([sleepMs](CTestSleep&) { return sleepMs; }));
        main->AddCmd(new CTestStatement(
            [&ranOn](CTestStatement& s)
            { ranOn.push_back(static_cast<CMwCmdBlockMain*>(s.GetMainBlock())->GetThisNod()); }));
        main->SetParentBlock(nullptr);
        return main;
    }

    CMwNodRef<CTestScene3d> m_Scene{new CTestScene3d};
    CSceneSector* m_Offing = nullptr;
    CMwNodRef<CGameApp> m_App{new CGameApp};
    CMwNodRef<CGameCutSceneBasic> m_CutScene{new CGameCutSceneBasic};
};
} // namespace

TEST_F(GameCutSceneTest, MembersChunksAndConstruction)
{
    EXPECT_EQ(m_CutScene->GetMemberCount(), 10u);
    for (u32 i = 0; i < 8; ++i)
        EXPECT_EQ(m_CutScene->GetMemberId(2 + i), 0x03022000u + i);
    EXPECT_EQ(MemberLabels({0x03022000, 0x03022001, 0x03022002, 0x03022003, 0x03022004, 0x03022005,
                            0x03022006, 0x03022007}),
              (std::vector<std::string>{"MainScript", "UpdateScript", "Scene", "CameraMobil",
                                        "Time from start", "CameraLink", "Camera", "Terminate"}));
    EXPECT_EQ(m_CutScene->GetChunkCount(), 3u);
    EXPECT_EQ(m_CutScene->GetChunkId(2), 0x03022000u);
    EXPECT_EQ(m_CutScene->GetChunkFlags(0x03022000), 3u);
    ASSERT_NE(m_CutScene->GetCameraMobil(), nullptr);
    EXPECT_NE(m_CutScene->GetCameraMobil()->GetItem(), nullptr);
    EXPECT_EQ(m_CutScene->GetCamera(), nullptr);

    CGameCutSceneContainer container;
    EXPECT_EQ(IdText(container.m_Id), "CutScenes");
    EXPECT_EQ(container.GetMemberCount(), 2u);
    EXPECT_EQ(container.GetMemberId(1), 0x03021000u);
    EXPECT_EQ(container.GetChunkCount(), 2u);
    EXPECT_EQ(container.GetChunkId(1), 0x03021000u);
}

// Scripts set by member are bound to the cut scene (its class as this
// class, itself as this node); a longer path sets a member of the current
// script; the chunk binds what it reads the same way.
TEST_F(GameCutSceneTest, ScriptsAreBoundToTheCutScene)
{
    std::vector<CMwNod*> ranOn;
    CMwNodRef<CMwCmdBlockMain> main = MakeScript(ranOn), update = MakeScript(ranOn);
    CMwNod* value = main.Get();
    EXPECT_EQ(MemberSet(*m_CutScene, CGameCutSceneBasic::Member_MainScript, value), MwParam_Ok);
    value = update.Get();
    EXPECT_EQ(MemberSet(*m_CutScene, CGameCutSceneBasic::Member_UpdateScript, value), MwParam_Ok);
    for (CMwCmdBlockMain* script : {main.Get(), update.Get()})
    {
        EXPECT_EQ(script->GetThisClassId(), CGameCutSceneBasic::ClassId);
        EXPECT_EQ(script->GetThisNod(), m_CutScene.Get());
        EXPECT_EQ(script->GetRefCount(), 2u);
    }
    value = m_Scene.Get();
    EXPECT_EQ(MemberSet(*m_CutScene, CGameCutSceneBasic::Member_Scene, value), MwParam_Ok);
    EXPECT_EQ(m_CutScene->GetScene(), m_Scene.Get());
    value = m_App.Get(); // not a script
    EXPECT_EQ(MemberSet(*m_CutScene, CGameCutSceneBasic::Member_MainScript, value), MwParam_NotFound);
    EXPECT_EQ(m_CutScene->GetMainScript(), main.Get());

    // Read back (plain scripts: the recording statements are not stored).
    CMwNodRef<CMwCmdBlockMain> plainMain(new CMwCmdBlockMain), plainUpdate(new CMwCmdBlockMain);
    m_CutScene->SetMainScript(plainMain.Get());
    m_CutScene->SetUpdateScript(plainUpdate.Get());
    CMwNodRef<CGameCutSceneBasic> back(new CGameCutSceneBasic);
    CScriptTestArchive out;
    m_CutScene->ArchiveChunk(out, CGameCutSceneBasic::ClassId);
    CScriptTestArchive in(out.Bytes(), true, false);
    back->ArchiveChunk(in, CGameCutSceneBasic::ClassId);
    ASSERT_NE(back->GetMainScript(), nullptr);
    ASSERT_NE(back->GetUpdateScript(), nullptr);
    ASSERT_NE(back->GetScene(), nullptr);
    for (CMwCmdBlockMain* script : {back->GetMainScript(), back->GetUpdateScript()})
    {
        EXPECT_EQ(script->GetThisClassId(), CGameCutSceneBasic::ClassId);
        EXPECT_EQ(script->GetThisNod(), back.Get());
    }
}

// Without scripts: the start tells the application, installs one update
// command, makes a 60-degree camera with a listener that follows the pilot
// mobil in the first sector; Time reads the ms since the start; the frame
// after Terminate is set ends it and lets the camera go.
TEST_F(GameCutSceneTest, CutSceneWithoutScriptsPlaysUntilTerminate)
{
    const u32 commands = UpdateCmdCount();
    const u32 mobils = m_Scene->GetMobilCount();
    Frame(40);
    m_App->StartCutScene(m_CutScene.Get());
    EXPECT_EQ(m_CutScene->GetGame(), m_App.Get());
    EXPECT_TRUE(m_App->IsInCutScene());
    EXPECT_EQ(m_App->GetCutScene(), m_CutScene.Get());
    ASSERT_NE(m_CutScene->GetUpdateCommand(), nullptr);
    EXPECT_EQ(m_CutScene->GetUpdateCommand()->GetBuffer(), m_Core->GetSchemeBuffer(EMwScheme_Update));
    EXPECT_EQ(UpdateCmdCount(), commands + 1);
    EXPECT_EQ(m_CutScene->GetStartTime(), GameTime());
    CSceneCamera* camera = m_CutScene->GetCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetFov(), 60.f);
    EXPECT_TRUE(camera->HasListener());
    EXPECT_EQ(camera->GetSector(), Harbour());
    EXPECT_EQ(m_CutScene->GetCameraMobil()->GetSector(), Harbour());
    ASSERT_NE(m_CutScene->GetCameraLink(), nullptr);
    EXPECT_TRUE(m_CutScene->GetCameraLink()->IsOn());
    EXPECT_EQ(camera->GetActiveLink(), m_CutScene->GetCameraLink());
    EXPECT_EQ(m_CutScene->GetCameraLink()->GetMobil(), m_CutScene->GetCameraMobil());
    EXPECT_EQ(m_CutScene->GetTime(), 0u);

    Frame(30);
    EXPECT_EQ(m_CutScene->GetTime(), 30u);
    EXPECT_EQ(ReadU32Member(*m_CutScene, CGameCutSceneBasic::Member_Time), 30u);
    const u32 on = 1;
    EXPECT_EQ(MemberSet(*m_CutScene, CGameCutSceneBasic::Member_Terminate, &on), MwParam_Ok);
    Frame(20);
    EXPECT_FALSE(m_App->IsInCutScene());
    EXPECT_EQ(m_App->GetCutScene(), nullptr);
    EXPECT_EQ(m_CutScene->GetUpdateCommand(), nullptr);
    EXPECT_EQ(m_CutScene->GetCamera(), nullptr);
    EXPECT_EQ(m_CutScene->GetCameraLink(), nullptr);
    EXPECT_EQ(m_CutScene->GetCameraMobil()->GetScene(), nullptr);
    EXPECT_EQ(m_CutScene->GetCameraMobil()->GetObjectLinkCount(), 0u);
    EXPECT_EQ(m_Scene->GetMobilCount(), mobils);
    Frame(10);
    EXPECT_EQ(UpdateCmdCount(), commands);
}

// The main script runs once on the cut scene at the start, the update
// script at every frame; Stop while the main script sleeps does nothing,
// and with Terminate set the cut scene ends at the first frame after the
// script has finished.
TEST_F(GameCutSceneTest, StopWaitsForTheMainScript)
{
    std::vector<CMwNod*> mainRuns, updateRuns;
    CMwNodRef<CMwCmdBlockMain> main = MakeScript(mainRuns, 100), update = MakeScript(updateRuns);
    m_CutScene->SetMainScript(main.Get());
    m_CutScene->SetUpdateScript(update.Get());
    m_App->StartCutScene(m_CutScene.Get());
    EXPECT_EQ(main->GetRunCount(), 1u); // asleep
    Frame(10);
    Frame(10);
    EXPECT_EQ(updateRuns, (std::vector<CMwNod*>{m_CutScene.Get(), m_CutScene.Get()}));

    m_CutScene->Stop();
    EXPECT_TRUE(m_CutScene->IsPlaying());
    m_CutScene->m_Terminate = 1;
    while (main->GetRunCount() != 0 && GameTime() < 1000)
    {
        Frame(10);
        if (main->GetRunCount() != 0)
        {
            EXPECT_TRUE(m_App->IsInCutScene());
        }
    }
    EXPECT_EQ(mainRuns, (std::vector<CMwNod*>{m_CutScene.Get()}));
    Frame(10);
    EXPECT_FALSE(m_CutScene->IsPlaying());
    EXPECT_FALSE(m_App->IsInCutScene());
    EXPECT_EQ(updateRuns.size(), 2u); // none once Terminate is set
}

// Destroyed while its main script sleeps, a playing cut scene still ends:
// the application forgets it and no update command stays behind.
TEST_F(GameCutSceneTest, DestroyingAPlayingCutSceneEndsIt)
{
    std::vector<CMwNod*> mainRuns;
    CMwNodRef<CMwCmdBlockMain> main = MakeScript(mainRuns, 500);
    m_CutScene->SetMainScript(main.Get());
    m_App->StartCutScene(m_CutScene.Get());
    Frame(10);
    CMwNodRef<CSceneMobil> pilot(m_CutScene->GetCameraMobil());
    CMwNodRef<CMwCmdFastCall> update(m_CutScene->GetUpdateCommand());
    m_CutScene.Reset();
    EXPECT_FALSE(m_App->IsInCutScene());
    EXPECT_EQ(m_App->GetCutScene(), nullptr);
    EXPECT_EQ(pilot->GetScene(), nullptr);
    Frame(10);
    const std::vector<CMwCmd*> left = BufferCmds(*m_Core->GetSchemeBuffer(EMwScheme_Update));
    EXPECT_EQ(std::count(left.begin(), left.end(), update.Get()), 0);
    for (u32 i = 0; i < 60; ++i)
        Frame(10); // the script wakes without its this node
    EXPECT_TRUE(mainRuns.empty() || mainRuns[0] == nullptr);
}

// A camera given through SetCamera (a second one is ignored) follows the
// pilot in the scene's first sector while the cut scene plays, then goes
// back to its own sector with its old link on again.
TEST_F(GameCutSceneTest, GivenCameraReturnsWithItsOldLink)
{
    CMwNodRef<CSceneCamera> camera(new CSceneCamera), other(new CSceneCamera);
    camera->Setup(m_Scene.Get(), nullptr, 70.f, false);
    camera->MoveToLinkedMobil(m_Offing);
    CSceneObjectLink* oldLink = camera->GetActiveLink();
    ASSERT_NE(oldLink, nullptr);
    ASSERT_EQ(camera->GetSector(), m_Offing);
    m_CutScene->SetCamera(camera.Get());
    m_CutScene->SetCamera(other.Get());
    EXPECT_EQ(m_CutScene->GetCamera(), camera.Get());
    m_CutScene->Stop(); // not playing: the camera stays given
    EXPECT_EQ(m_CutScene->GetCamera(), camera.Get());
    EXPECT_EQ(camera->GetSector(), m_Offing);

    m_App->StartCutScene(m_CutScene.Get());
    EXPECT_EQ(camera->GetSector(), Harbour());
    EXPECT_EQ(camera->GetActiveLink(), m_CutScene->GetCameraLink());
    EXPECT_FALSE(oldLink->IsOn());
    EXPECT_EQ(camera->GetFov(), 70.f); // not set up again
    m_CutScene->Stop();
    EXPECT_FALSE(m_App->IsInCutScene());
    EXPECT_EQ(camera->GetSector(), m_Offing);
    EXPECT_EQ(camera->GetActiveLink(), oldLink);
    EXPECT_TRUE(oldLink->IsOn());
    EXPECT_EQ(m_CutScene->GetCamera(), camera.Get()); // kept for the next start
    camera->Detach();
}

// A second start without a stop keeps the one update command and moves
// StartTime.
TEST_F(GameCutSceneTest, SecondStartKeepsOneUpdateCommand)
{
    const u32 commands = UpdateCmdCount();
    m_App->StartCutScene(m_CutScene.Get());
    CMwCmdFastCall* command = m_CutScene->GetUpdateCommand();
    CScenePocLinkTargetSmooth* link = m_CutScene->GetCameraLink();
    const u32 first = m_CutScene->GetStartTime();
    Frame(50);
    m_App->StartCutScene(m_CutScene.Get());
    EXPECT_EQ(m_CutScene->GetUpdateCommand(), command);
    EXPECT_EQ(m_CutScene->GetCameraLink(), link);
    EXPECT_EQ(UpdateCmdCount(), commands + 1);
    EXPECT_EQ(m_CutScene->GetStartTime(), first + 50);
    EXPECT_EQ(m_CutScene->GetTime(), 0u);
    m_CutScene->Stop();
    EXPECT_EQ(m_CutScene->GetUpdateCommand(), nullptr);
}

// A cut scene without a scene, or whose scene has no sector, writes one
// line and ends at once: the application's flags are clear.
TEST_F(GameCutSceneTest, CutSceneWithoutSceneEndsAtOnce)
{
    CMwNodRef<CScene3d> empty(new CScene3d);
    for (CScene3d* scene : {static_cast<CScene3d*>(nullptr), empty.Get()})
    {
        m_CutScene->SetScene(scene);
        CLogCapture log;
        m_App->StartCutScene(m_CutScene.Get());
        EXPECT_NE(log.Text().find("Cut scene has no scene.\r\n"), std::string::npos);
        EXPECT_FALSE(m_App->IsInCutScene());
        EXPECT_EQ(m_App->GetCutScene(), nullptr);
        EXPECT_EQ(m_CutScene->GetUpdateCommand(), nullptr);
        EXPECT_EQ(m_CutScene->GetCamera(), nullptr);
    }
}

// ---------------------------------------------------------------------------
// Container

// The chunk: count, then the references; read with count 0 it leaves an
// empty list, a count beyond the bytes fails before the list changes. An
// add at the list stores nothing; a remove past the end removes nothing.
TEST_F(GameCutSceneTest, ContainerChunkAndMembers)
{
    CMwNodRef<CGameCutSceneContainer> container(new CGameCutSceneContainer);
    container->AddCutScene(m_CutScene.Get());
    CMwNodRef<CGameCutSceneBasic> second(new CGameCutSceneBasic);
    container->AddCutScene(second.Get());

    CMwMemberPath add;
    add.SetFromMemberIds({CGameCutSceneContainer::Member_CutScenes});
    CMwNodRef<CGameCutSceneBasic> third(new CGameCutSceneBasic);
    EXPECT_EQ(container->ParamAdd(&add, third.Get()), MwParam_Ok);
    EXPECT_EQ(container->GetCutSceneCount(), 2u);
    EXPECT_EQ(third->GetRefCount(), 1u);

    CMwMemberPath sub;
    sub.SetFromMemberIds({CGameCutSceneContainer::Member_CutScenes});
    u32 index = 2;
    EXPECT_EQ(container->ParamSub(&sub, &index), MwParam_NullOrRange);
    EXPECT_EQ(container->GetCutSceneCount(), 2u);
    CMwMemberPath sub0;
    sub0.SetFromMemberIds({CGameCutSceneContainer::Member_CutScenes});
    index = 0;
    EXPECT_EQ(container->ParamSub(&sub0, &index), MwParam_Ok);
    ASSERT_EQ(container->GetCutSceneCount(), 1u);
    EXPECT_EQ(container->GetCutScene(0), second.Get());
    EXPECT_EQ(m_CutScene->GetRefCount(), 1u);

    CMwNodRef<CGameCutSceneContainer> back(new CGameCutSceneContainer);
    {
        CScriptTestArchive out;
        container->ArchiveChunk(out, CGameCutSceneContainer::ClassId);
        CScriptTestArchive in(out.Bytes(), true, false);
        back->ArchiveChunk(in, CGameCutSceneContainer::ClassId);
    }
    ASSERT_EQ(back->GetCutSceneCount(), 1u);
    ASSERT_NE(back->GetCutScene(0), nullptr);
    EXPECT_TRUE(back->GetCutScene(0)->IsKindOf(CGameCutSceneBasic::ClassId));
    EXPECT_EQ(back->GetCutScene(0)->GetRefCount(), 1u);

    CScriptTestArchive huge;
    u32 count = 0xFFFFFFFFu;
    huge.ArchiveNat32(&count);
    EXPECT_FALSE(ReadChunk(*back, CGameCutSceneContainer::ClassId, huge.Bytes()));
    EXPECT_EQ(back->GetCutSceneCount(), 1u);
    CScriptTestArchive zero;
    count = 0;
    zero.ArchiveNat32(&count);
    EXPECT_TRUE(ReadChunk(*back, CGameCutSceneContainer::ClassId, zero.Bytes()));
    EXPECT_EQ(back->GetCutSceneCount(), 0u);
}

// A container and its cut scene saved as a file and loaded back (the file
// seeds the stage fuzz target).
TEST_F(GameCutSceneTest, ContainerLoadsBackAsAFile)
{
    CMwNodRef<CGameCutSceneContainer> container(new CGameCutSceneContainer);
    CMwNodRef<CMwCmdBlockMain> main(new CMwCmdBlockMain);
    m_CutScene->SetMainScript(main.Get());
    m_CutScene->m_Id = MwId::CreateFromName("Arrival");
    container->AddCutScene(m_CutScene.Get());
    CMwNodRef<CMwNod> back = LoadKnv(SaveKnv(*container, "cut_scene_container"));
    ASSERT_TRUE(back && back->IsKindOf(CGameCutSceneContainer::ClassId));
    auto* backContainer = static_cast<CGameCutSceneContainer*>(back.Get());
    ASSERT_EQ(backContainer->GetCutSceneCount(), 1u);
    auto* cutScene = static_cast<CGameCutSceneBasic*>(backContainer->GetCutScene(0));
    ASSERT_TRUE(cutScene->IsKindOf(CGameCutSceneBasic::ClassId));
    EXPECT_EQ(IdText(cutScene->m_Id), "Arrival");
    ASSERT_NE(cutScene->GetMainScript(), nullptr);
    EXPECT_EQ(cutScene->GetMainScript()->GetThisNod(), cutScene);
    ASSERT_NE(cutScene->GetScene(), nullptr);
    EXPECT_TRUE(cutScene->GetScene()->IsKindOf(CTestScene3d::ClassId));
}
