// Screen effects: the cameras an effect collects from its scene (once each,
// handed over when the scene's effect is replaced, dropped when they go),
// the draw callbacks it hooks and leaves alone, StartStop, and the overlay
// effect's pass and chunk.
#include "foundation/param/MwMemberPath.h"
#include "hms/HmsCamera.h"
#include "hms/RecordingViewport.h"
#include "plug/PlugFuzzSeed.h"
#include "plug/func/FuncShader.h"
#include "plug/shader/PlugShaderApply.h"
#include "scene/SceneCamera.h"
#include "scene/SceneFxOverlay.h"

#include "SceneFxTestDrawer.h"
#include "SceneTestUtil.h"

#include <gtest/gtest.h>

namespace
{
// A shader function that records the times it is applied at.
class CTimeRecordingFunc : public CFuncShader
{
public:
    // Called with the time and the shader the function is applied to. Both are kept for
    // OverlayDrawsTheCameraThenItsPassAtTheGameTime to check.
    void UpdateAtTime(u32 timeMs, CMwNod* shader) override
    {
        m_Times.push_back(timeMs);
        m_Shader = shader;
    }
    std::vector<u32> m_Times;
    CMwNod* m_Shader = nullptr;
};

// An overlay that says when it is deleted.
class CWatchedOverlay : public CSceneFxOverlay
{
public:
    explicit CWatchedOverlay(bool* deleted) : m_Deleted(deleted) {}
    // The flag lives in the test, so it can still be read after the overlay is gone.
    ~CWatchedOverlay() override { *m_Deleted = true; }

private:
    bool* m_Deleted;
};

// A draw callback that does nothing. Only its address matters: it tells a camera's own callback
// apart from the effect's.
void OtherDraw(void*, CHmsCameraDrawer*) {}

// The viewport outlives the scene of the fixture and its cameras.
struct CFxViewport
{
    CMwNodRef<CHmsRecordingViewport> m_View{new CHmsRecordingViewport};
};

// CFxViewport is the first base. Bases are built in declaration order and destroyed in reverse,
// which keeps the viewport alive after the fixture's scene and cameras.
class SceneFxTest : public CFxViewport, public CSceneFixture
{
protected:
    // Each camera gets the fixture's viewport, and an effect takes its viewport from the cameras
    // it is given.
    CMwNodRef<CSceneCamera> NewCamera()
    {
        CMwNodRef<CSceneCamera> camera(new CSceneCamera);
        camera->GetHmsCamera()->SetViewport(m_View.Get());
        return camera;
    }
    // A shader plus a camera with a viewport is enough for StartStop to start the overlay.
    CMwNodRef<CSceneFxOverlay> BoundOverlay(CSceneCamera* camera)
    {
        CMwNodRef<CSceneFxOverlay> overlay(new CSceneFxOverlay);
        overlay->SetShader(m_Shader.Get());
        overlay->AddCamera(camera);
        return overlay;
    }
    // Sets one member by its id through ParamSet, so the member's own checks run, and returns the
    // ParamSet status. For node members the value is the node pointer itself. The cursor is reset
    // after the path is filled, so ParamSet reads from its first id.
    static u32 SetMember(CMwNod& nod, u32 memberId, const void* value)
    {
        CMwMemberPath path(1);
        path.SetFromMemberIds({memberId});
        path.ResetCursor();
        return nod.ParamSet(&path, value);
    }
    // A camera counts as hooked only if a callback is set and its target is this effect. A camera
    // that keeps a callback of its own fails the test.
    static bool HookedTo(CSceneCamera* camera, CSceneFx* fx)
    {
        return camera->GetHmsCamera()->GetCustomDraw() != nullptr &&
               camera->GetHmsCamera()->GetCustomDrawTarget() == fx;
    }

    // Shared by the overlays of a test. It has no function unless a test sets one.
    CMwNodRef<CPlugShaderApply> m_Shader{new CPlugShaderApply};
};
} // namespace

TEST_F(SceneFxTest, OverlayHasThreeMembersAndStartStopNeedsACameraAndAShader)
{
    CMwNodRef<CSceneFxOverlay> overlay(new CSceneFxOverlay);
    // Member 1 is the base effect's StartStop, and member 2 is the overlay's shader.
    ASSERT_EQ(overlay->GetMemberCount(), 3u);
    EXPECT_EQ(overlay->GetMemberId(1), u32(CSceneFx::Member_StartStop));
    EXPECT_EQ(overlay->GetMemberId(2), u32(CSceneFxOverlay::Member_Shader));
    ASSERT_EQ(overlay->GetChunkCount(), 2u);
    EXPECT_EQ(overlay->GetChunkId(1), CSceneFxOverlay::ClassId);

    // Unbound (no viewport, then no shader): StartStop does nothing.
    EXPECT_EQ(SetMember(*overlay, CSceneFx::Member_StartStop, nullptr), u32(MwParam_Ok));
    // StartStop returned Ok without starting, because with no camera there is no viewport.
    EXPECT_FALSE(overlay->IsRunning());
    CMwNodRef<CSceneCamera> camera = NewCamera();
    overlay->AddCamera(camera.Get());
    // Adding a camera gives the overlay its viewport.
    EXPECT_EQ(overlay->GetViewport(), m_View.Get());
    EXPECT_FALSE(overlay->IsBound()) << "no shader";
    SetMember(*overlay, CSceneFx::Member_StartStop, nullptr);
    EXPECT_FALSE(overlay->IsRunning());

    // Bound: StartStop twice starts and then stops, hooking and unhooking.
    EXPECT_EQ(SetMember(*overlay, CSceneFxOverlay::Member_Shader, m_Shader.Get()), u32(MwParam_Ok));
    EXPECT_EQ(overlay->GetShader(), m_Shader.Get());
    // Writing StartStop toggles the overlay: the first write starts it and hooks the camera, and
    // the second stops it and unhooks.
    SetMember(*overlay, CSceneFx::Member_StartStop, nullptr);
    EXPECT_TRUE(overlay->IsRunning());
    EXPECT_TRUE(HookedTo(camera.Get(), overlay.Get()));
    SetMember(*overlay, CSceneFx::Member_StartStop, nullptr);
    EXPECT_FALSE(overlay->IsRunning());
    EXPECT_FALSE(camera->GetHmsCamera()->HasCustomDraw());

    // Asked for the state it is in: false, nothing changes.
    EXPECT_FALSE(overlay->SetRunning(false));
    // SetRunning returns true only when the state changes.
    EXPECT_TRUE(overlay->SetRunning(true));
    EXPECT_FALSE(overlay->SetRunning(true));
    // Started through SetRunning, the camera is hooked just as by StartStop.
    EXPECT_TRUE(HookedTo(camera.Get(), overlay.Get()));
    // A node that is not a shader is refused.
    EXPECT_NE(SetMember(*overlay, CSceneFxOverlay::Member_Shader, camera.Get()), u32(MwParam_Ok));
    // The refused write leaves the shader that was set.
    EXPECT_EQ(overlay->GetShader(), m_Shader.Get());
}

TEST_F(SceneFxTest, ACameraWithItsOwnCallbackKeepsIt)
{
    CMwNodRef<CSceneCamera> own = NewCamera();
    CMwNodRef<CSceneCamera> free = NewCamera();
    int target = 0;
    // This camera has its own callback and target before the overlay is made.
    own->GetHmsCamera()->SetCustomDraw(&OtherDraw, &target);
    CMwNodRef<CSceneFxOverlay> overlay = BoundOverlay(own.Get());
    overlay->AddCamera(free.Get());

    // Starting hooks only the camera without a callback; the other keeps its own callback and
    // target.
    ASSERT_TRUE(overlay->SetRunning(true));
    EXPECT_EQ(own->GetHmsCamera()->GetCustomDraw(), &OtherDraw);
    EXPECT_EQ(own->GetHmsCamera()->GetCustomDrawTarget(), &target);
    EXPECT_TRUE(HookedTo(free.Get(), overlay.Get()));

    // Stopping unhooks the camera it hooked and still leaves the other alone.
    ASSERT_TRUE(overlay->SetRunning(false));
    EXPECT_EQ(own->GetHmsCamera()->GetCustomDraw(), &OtherDraw);
    EXPECT_EQ(own->GetHmsCamera()->GetCustomDrawTarget(), &target);
    EXPECT_FALSE(free->GetHmsCamera()->HasCustomDraw());
}

TEST_F(SceneFxTest, ReplacingTheScenesEffectHandsItsCamerasOver)
{
    // The test holds no reference to the first overlay. The scene takes the only one, so replacing
    // the effect deletes it, which the flag shows.
    bool firstDeleted = false;
    auto* first = new CWatchedOverlay(&firstDeleted);
    first->SetShader(m_Shader.Get());
    // For a node member, the value passed is the node pointer itself.
    ASSERT_EQ(SetMember(*m_Scene, CScene3d::Member_SceneFx, static_cast<CMwNod*>(first)), u32(MwParam_Ok));
    ASSERT_EQ(m_Scene->GetSceneFx(), first);

    // Cameras joining the scene are handed to its effect.
    CMwNodRef<CSceneCamera> a = NewCamera();
    CMwNodRef<CSceneCamera> b = NewCamera();
    // Cameras added to the scene are passed on to the scene's effect.
    m_Scene->AddCamera(a.Get());
    m_Scene->AddCamera(b.Get());
    ASSERT_EQ(first->GetCameraCount(), 2u);
    ASSERT_TRUE(first->SetRunning(true));
    ASSERT_TRUE(HookedTo(a.Get(), first));

    CMwNodRef<CSceneFxOverlay> second(new CSceneFxOverlay);
    // The new effect takes over the old one's cameras in the same order, and the viewport with
    // them.
    ASSERT_EQ(SetMember(*m_Scene, CScene3d::Member_SceneFx, second.Get()), u32(MwParam_Ok));
    EXPECT_EQ(m_Scene->GetSceneFx(), second.Get());
    EXPECT_TRUE(firstDeleted);
    ASSERT_EQ(second->GetCameraCount(), 2u);
    EXPECT_EQ(second->GetCamera(0), a.Get());
    EXPECT_EQ(second->GetCamera(1), b.Get());
    EXPECT_EQ(second->GetViewport(), m_View.Get());
    // The deleted effect left no callback behind.
    EXPECT_FALSE(a->GetHmsCamera()->HasCustomDraw());
    // Deleting the running effect removed its callback from every camera it had hooked.
    EXPECT_FALSE(b->GetHmsCamera()->HasCustomDraw());

    // A node that is not an effect is refused.
    EXPECT_NE(SetMember(*m_Scene, CScene3d::Member_SceneFx, a.Get()), u32(MwParam_Ok));
    // The refused node leaves the current effect in place.
    EXPECT_EQ(m_Scene->GetSceneFx(), second.Get());
}

TEST_F(SceneFxTest, ACameraThatGoesLeavesTheListAndTheLastEntryTakesItsPlace)
{
    CMwNodRef<CSceneCamera> a = NewCamera();
    CMwNodRef<CSceneCamera> b = NewCamera();
    CMwNodRef<CSceneCamera> c = NewCamera();
    CMwNodRef<CSceneFxOverlay> overlay = BoundOverlay(a.Get());
    overlay->AddCamera(b.Get());
    overlay->AddCamera(c.Get());
    ASSERT_TRUE(overlay->SetRunning(true));

    a.Reset(); // its last reference: the camera goes
    // The list was a, b, c. Removing a moves the last entry, c, into its slot, giving c, b.
    ASSERT_EQ(overlay->GetCameraCount(), 2u);
    EXPECT_EQ(overlay->GetCamera(0), c.Get());
    EXPECT_EQ(overlay->GetCamera(1), b.Get());

    // A camera deleted outright goes the same way.
    CSceneCamera* last = b.Detach();
    // Deleting b without going through its reference still takes it off the list, leaving c alone.
    delete last;
    ASSERT_EQ(overlay->GetCameraCount(), 1u);
    EXPECT_EQ(overlay->GetCamera(0), c.Get());
    // The one dependant on c is the overlay. Resetting the overlay, its last reference, removes
    // that dependency and the callback it had put on c.
    EXPECT_EQ(c->GetDependantCount(), 1u);
    overlay.Reset();
    EXPECT_EQ(c->GetDependantCount(), 0u);
    EXPECT_FALSE(c->GetHmsCamera()->HasCustomDraw());
}

TEST_F(SceneFxTest, ReapplyingTheSceneSettingsListsEachCameraOnce)
{
    CMwNodRef<CSceneFxOverlay> overlay(new CSceneFxOverlay);
    m_Scene->SetSceneFx(overlay.Get());
    CMwNodRef<CSceneCamera> a = NewCamera();
    CMwNodRef<CSceneCamera> b = NewCamera();
    m_Scene->AddCamera(a.Get());
    m_Scene->AddCamera(b.Get());
    // The dependant count after both cameras joined, to compare against after the settings are set
    // again.
    const u32 dependants = a->GetDependantCount();

    const f32 farZ = 800.f;
    const GmVec3 clear{0.5f, 0.5f, 0.5f};
    // Setting the scene's camera settings twice over must still leave one entry and one dependency
    // per camera.
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_EQ(SetMember(*m_Scene, CScene3d::Member_CameraFarZ, &farZ), u32(MwParam_Ok));
        ASSERT_EQ(SetMember(*m_Scene, CScene3d::Member_CameraClearColor, &clear), u32(MwParam_Ok));
    }
    EXPECT_EQ(overlay->GetCameraCount(), 2u);
    EXPECT_EQ(a->GetDependantCount(), dependants);
    EXPECT_EQ(b->GetDependantCount(), dependants);
}

TEST_F(SceneFxTest, OverlayDrawsTheCameraThenItsPassAtTheGameTime)
{
    CMwNodRef<CSceneFxOverlay> overlay(new CSceneFxOverlay);
    CFxRecordingDrawer drawer;
    // Without a shader, Render draws nothing, not even the camera.
    overlay->Render(&drawer);
    EXPECT_EQ(drawer.Ops(), "") << "no shader: nothing";

    CMwNodRef<CTimeRecordingFunc> function(new CTimeRecordingFunc);
    m_Shader->SetFuncShader(function.Get());
    overlay->SetShader(m_Shader.Get());
    // Game time moves on by a 250 ms frame before the render.
    Frame(250);
    overlay->Render(&drawer);
    // The camera's scene is drawn first, then the shader over the screen.
    EXPECT_EQ(drawer.Ops(), "RenderCamera DrawToScreen");
    EXPECT_EQ(drawer.m_Passes[1].m_Other, m_Shader.Get());
    ASSERT_EQ(function->m_Times.size(), 1u);
    // Rendering applies the shader's function once, at the current game time, and passes it the
    // shader.
    EXPECT_EQ(function->m_Times[0], GameTime());
    EXPECT_EQ(function->m_Shader, m_Shader.Get());
    // The function is taken off the fixture's shader before the test's reference to it ends.
    m_Shader->SetFuncShader(nullptr);
}

TEST_F(SceneFxTest, OverlayChunkKeepsItsShader)
{
    CMwNodRef<CSceneFxOverlay> overlay(new CSceneFxOverlay);
    overlay->SetShader(m_Shader.Get());
    CMwNodRef<CMwNod> back = SaveAndLoadWithSeed(*overlay, "scene_fx_overlay");
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->IsKindOf(CSceneFxOverlay::ClassId));
    CPlugShader* shader = static_cast<CSceneFxOverlay*>(back.Get())->GetShader();
    ASSERT_NE(shader, nullptr);
    EXPECT_TRUE(shader->IsKindOf(CPlugShaderApply::ClassId));
    // A loaded overlay is not running.
    EXPECT_FALSE(static_cast<CSceneFxOverlay*>(back.Get())->IsRunning());
}
