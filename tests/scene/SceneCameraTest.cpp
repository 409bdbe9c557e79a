// Scene cameras: the set-up (viewport of the window, field of view, the
// listener, the default link to a hidden carrier), the overlays and their
// dependency handling, the scene's settings, the moves between scenes and
// through the carrier's mover, and the mobil's camera list.
#include "scene/SceneCamera.h"
#include "foundation/param/MwMemberPath.h"
#include "hms/HmsCamera.h"
#include "hms/HmsListener.h"
#include "hms/HmsZoneOverlay.h"
#include "hms/RecordingViewport.h"
#include "plug/PlugFuzzSeed.h"
#include "scene/Scene2d.h"
#include "scene/SceneListener.h"
#include "scene/ScenePocLinkTarget.h"
#include "system/SystemWindow.h"

#include "SceneTestUtil.h"

#include <cmath>
#include <numbers>

namespace
{
// The renderer's viewport of the one window the tests make; outlives the
// scenes of the fixture, as the renderer's does.
struct CWindowViewport
{
    CWindowViewport()
    {
        s_Window = m_Window.Get();
        s_Viewport = m_Viewport.Get();
        HmsSetWindowViewportHook(&ViewportOfWindow);
    }
    ~CWindowViewport()
    {
        HmsSetWindowViewportHook(nullptr);
        s_Window = nullptr;
        s_Viewport = nullptr;
    }
    static CHmsViewport* ViewportOfWindow(CSystemWindow* window)
    {
        return window == s_Window ? s_Viewport : nullptr;
    }

    static inline CSystemWindow* s_Window = nullptr;
    static inline CHmsViewport* s_Viewport = nullptr;
    CMwNodRef<CSystemWindow> m_Window{new CSystemWindow};
    CMwNodRef<CHmsRecordingViewport> m_Viewport{new CHmsRecordingViewport};
};

class SceneCameraTest : public CWindowViewport, public CSceneFixture
{
protected:
    // A camera of the window, listed by the scene (no link, not placed).
    CMwNodRef<CSceneCamera> WindowCamera(CScene* scene)
    {
        CMwNodRef<CSceneCamera> camera(new CSceneCamera);
        camera->CreateHmsCameraForWindow(m_Window.Get());
        scene->AddCamera(camera.Get());
        return camera;
    }
    static CMwNodRef<CScene2d> Overlay()
    {
        CMwNodRef<CScene2d> scene(new CScene2d);
        scene->CreateSector(-1.f, -1.f, 1.f, 1.f);
        return scene;
    }
    static f32 FovOf(const CSceneCamera& camera)
    {
        const f32 top = camera.GetHmsCamera()->GetFrustum().m_MaxSlopeY;
        return static_cast<f32>(std::atan(static_cast<double>(top)) * 360.0 / std::numbers::pi);
    }
    static u32 SetSceneMember(CScene3d& scene, u32 memberId, const void* value)
    {
        CMwMemberPath path(1);
        path.SetFromMemberIds({memberId});
        path.ResetCursor();
        return scene.ParamSet(&path, value);
    }
};
} // namespace

TEST_F(SceneCameraTest, ClassHasNineMembersAndNoChunksOfItsOwn)
{
    CMwNodRef<CSceneCamera> camera(new CSceneCamera);
    EXPECT_EQ(camera->GetMemberCount(), 9u);
    EXPECT_EQ(camera->GetMemberId(8), u32(CSceneCamera::Member_Overlays));
    EXPECT_EQ(camera->GetChunkCount(), CMwNodRef<CScenePoc>(new CSceneListener)->GetChunkCount());
    EXPECT_FALSE(camera->HasListener());
    EXPECT_FALSE(camera->IsCameraOn());
    ASSERT_NE(camera->GetHmsCamera(), nullptr);
    EXPECT_EQ(camera->GetHmsCamera()->GetViewport(), nullptr);
}

// Setup: the window's viewport through the renderer's hook, the field of
// view, a target link to an invisible carrier of collision group none in the
// first sector, the camera listed by the scene; one listener on the same
// carrier, switched with the camera.
TEST_F(SceneCameraTest, SetupWithAListenerAndNoMobilToFollow)
{
    CSceneAudioPort port(false);
    CMwNodRef<CScene3d> scene(new CScene3d); // let go before the port
    CSceneSector* first = scene->AddNewSector(0);
    scene->AddNewSector(0);
    CMwNodRef<CSceneCamera> camera(new CSceneCamera);
    camera->Setup(scene.Get(), m_Window.Get(), 60.f, true);

    EXPECT_EQ(camera->GetHmsCamera()->GetViewport(), m_Viewport.Get());
    EXPECT_NEAR(FovOf(*camera), 60.f, 1e-3f) << "the default link keeps the set-up field of view";
    EXPECT_EQ(camera->GetScene(), scene.Get());
    ASSERT_EQ(scene->GetCameraCount(), 1u);
    EXPECT_EQ(scene->GetCamera(0), camera.Get());
    EXPECT_EQ(camera->GetSector(), first);

    CSceneObjectLink* link = camera->GetActiveLink();
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->IsKindOf(CScenePocLinkTarget::ClassId));
    EXPECT_TRUE(link->IsOn());
    CSceneMobil* carrier = camera->GetActiveLinkMobil();
    ASSERT_NE(carrier, nullptr);
    EXPECT_FALSE(carrier->IsVisible());
    ASSERT_NE(carrier->GetTree(), nullptr);
    EXPECT_EQ(carrier->GetItem()->GetCollisionGroup(), 0u);
    EXPECT_EQ(carrier->GetSector(), first);
    EXPECT_TRUE(scene->HasMobil(carrier));
    EXPECT_NE(carrier->GetMover(), nullptr);

    ASSERT_TRUE(camera->HasListener());
    CSceneListener* listener = camera->GetListener();
    EXPECT_EQ(listener->GetAudioPort(), port.operator->());
    EXPECT_EQ(listener->GetActiveLinkMobil(), carrier);
    EXPECT_EQ(listener->GetSector(), first);
    EXPECT_EQ(carrier->GetObjectLinkCount(), 2u);

    camera->SwitchOn();
    EXPECT_TRUE(camera->IsCameraOn());
    EXPECT_TRUE(listener->IsOn());
    EXPECT_EQ(port->GetListener(), listener->GetListener());
    camera->SwitchOff();
    EXPECT_FALSE(camera->IsCameraOn());
    EXPECT_FALSE(listener->IsOn());
    EXPECT_EQ(port->GetListener(), nullptr);
}

// The carrier's mover moves the camera: the direct moves end in the link's
// next update.
TEST_F(SceneCameraTest, DirectMovesGoThroughTheCarriersMover)
{
    CMwNodRef<CSceneCamera> camera(new CSceneCamera);
    camera->Setup(m_Scene.Get(), m_Window.Get(), 90.f, false);
    camera->SwitchOn();
    camera->SetLocationThroughLink(SceneAt(3, 0, 0));
    Frame(10);
    GmVec3 position{0.f, 0.f, 0.f};
    camera->GetHmsPosition(position);
    EXPECT_EQ(position, (GmVec3{3.f, 0.f, 0.f}));
    EXPECT_EQ(camera->GetActiveLinkMobil()->GetLocation(nullptr)->m_Trans, (GmVec3{3.f, 0.f, 0.f}));

    camera->Translate({0.f, 0.f, 2.f});
    Frame(10);
    camera->GetHmsPosition(position);
    EXPECT_EQ(position, (GmVec3{3.f, 0.f, 2.f}));

    // Every target link carrying the camera looks at the new target.
    CMwNodRef<CSceneMobil> target(new CSceneMobil);
    m_Sector->AddMobil(target.Get(), SceneAt(0, 0, 10));
    camera->RetargetTargetLinks(target.Get());
    auto* link = static_cast<CScenePocLinkTarget*>(camera->GetActiveLink());
    EXPECT_EQ(link->GetTarget(), target.Get());
    camera->SwitchOff();
}

// Overlays: unique, the camera a dependant of each, their zones in the
// viewport; a 2D scene whose last reference goes leaves both lists.
TEST_F(SceneCameraTest, OverlaysAreUniqueAndLeaveWithTheirLastReference)
{
    CMwNodRef<CSceneCamera> camera = WindowCamera(m_Scene.Get());
    CMwNodRef<CScene2d> menus = Overlay();
    CMwNodRef<CScene2d> cursor = Overlay();
    EXPECT_EQ(camera->AddOverlay(menus.Get()), 0u);
    EXPECT_EQ(camera->AddOverlay(cursor.Get()), 1u);
    EXPECT_EQ(camera->AddOverlay(menus.Get()), 0u) << "listed: its index, nothing added";
    EXPECT_EQ(camera->GetOverlayCount(), 2u);
    EXPECT_EQ(menus->GetDependantCount(), 1u);
    EXPECT_EQ(m_Viewport->GetOverlays(),
              (std::vector<CHmsZoneOverlay*>{menus->GetOverlayZone(), cursor->GetOverlayZone()}));

    menus.Reset(); // the last reference: the scene goes
    ASSERT_EQ(camera->GetOverlayCount(), 1u);
    EXPECT_EQ(camera->GetOverlay(0), cursor.Get());
    EXPECT_EQ(m_Viewport->GetOverlays(), std::vector<CHmsZoneOverlay*>{cursor->GetOverlayZone()});

    // Through the member: an add runs AddOverlay, a remove at an index
    // RemoveOverlay of that element.
    CMwNodRef<CScene2d> display = Overlay();
    CMwMemberPath path(1);
    path.SetFromMemberIds({CSceneCamera::Member_Overlays});
    path.ResetCursor();
    EXPECT_EQ(camera->ParamAdd(&path, display.Get()), u32(MwParam_Ok));
    EXPECT_EQ(camera->GetOverlayCount(), 2u);
    path.ResetCursor();
    const u32 index = 0;
    EXPECT_EQ(camera->ParamSub(&path, &index), u32(MwParam_Ok));
    ASSERT_EQ(camera->GetOverlayCount(), 1u);
    EXPECT_EQ(camera->GetOverlay(0), display.Get());
    EXPECT_EQ(cursor->GetDependantCount(), 0u);
    EXPECT_EQ(m_Viewport->GetOverlays(), std::vector<CHmsZoneOverlay*>{display->GetOverlayZone()});

    camera->RemoveOverlay(cursor.Get()); // not listed: nothing
    EXPECT_EQ(camera->GetOverlayCount(), 1u);
    camera->ClearOverlays();
    EXPECT_EQ(camera->GetOverlayCount(), 0u);
    EXPECT_EQ(display->GetDependantCount(), 0u);
    EXPECT_TRUE(m_Viewport->GetOverlays().empty());
}

// The scene's far distance and clear colour reach its cameras when they
// join it and whenever the members are written.
TEST_F(SceneCameraTest, SceneSettingsReachTheCameras)
{
    struct SCase
    {
        const char* m_Name;
        bool m_Ortho;
        f32 m_Near;    // perspective: the near plane; box: its lowest z
        f32 m_CentreZ; // expected (box only)
        f32 m_HalfZ;
    };
    const SCase cases[] = {
        {"perspective", false, 0.5f, 0.f, 0.f},
        {"box", true, 0.5f, 400.25f, 399.75f},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        CMwNodRef<CScene3d> scene(new CScene3d);
        CMwNodRef<CSceneCamera> camera(new CSceneCamera);
        camera->CreateHmsCameraForWindow(m_Window.Get());
        GmFrustum& frustum = camera->GetHmsCamera()->m_Frustum;
        if (c.m_Ortho)
            frustum.SetOrtho(GmBox{{0.f, 0.f, 1.f}, {2.f, 2.f, 0.5f}});
        scene->AddCamera(camera.Get());
        f32 nearZ = 0.f;
        f32 farZ = 0.f;
        frustum.GetDepths(nearZ, farZ);
        EXPECT_FLOAT_EQ(farZ, 1500.f) << "the default far distance on joining";

        const f32 far800 = 800.f;
        ASSERT_EQ(SetSceneMember(*scene, CScene3d::Member_CameraFarZ, &far800), u32(MwParam_Ok));
        frustum.GetDepths(nearZ, farZ);
        EXPECT_FLOAT_EQ(nearZ, c.m_Near);
        EXPECT_FLOAT_EQ(farZ, 800.f);
        if (c.m_Ortho)
        {
            EXPECT_FLOAT_EQ(frustum.GetBox().m_Center.z, c.m_CentreZ);
            EXPECT_FLOAT_EQ(frustum.GetBox().m_HalfSize.z, c.m_HalfZ);
            EXPECT_FLOAT_EQ(frustum.GetBox().m_HalfSize.x, 2.f) << "x and y kept";
        }
        else
        {
            EXPECT_EQ(frustum.IsOrtho(), false);
        }
    }

    const GmVec3 colour{0.25f, 0.5f, 0.75f};
    CMwNodRef<CSceneCamera> camera = WindowCamera(m_Scene.Get());
    ASSERT_EQ(SetSceneMember(*m_Scene, CScene3d::Member_CameraClearColor, &colour), u32(MwParam_Ok));
    EXPECT_EQ(m_Viewport->m_Clear.m_Red, 0.25f);
    EXPECT_EQ(m_Viewport->m_Clear.m_Green, 0.5f);
    EXPECT_EQ(m_Viewport->m_Clear.m_Blue, 0.75f);
    EXPECT_EQ(m_Viewport->m_Clear.m_Alpha, 1.f);
}

TEST_F(SceneCameraTest, ACameraMovesFromOneSceneToAnother)
{
    CMwNodRef<CScene3d> other(new CScene3d);
    other->m_CameraFarZ = 300.f;
    CMwNodRef<CSceneCamera> camera = WindowCamera(m_Scene.Get());
    other->AddCamera(camera.Get());
    EXPECT_EQ(m_Scene->GetCameraCount(), 0u);
    ASSERT_EQ(other->GetCameraCount(), 1u);
    EXPECT_EQ(camera->GetScene(), other.Get());
    EXPECT_FLOAT_EQ(camera->GetHmsCamera()->GetFrustum().m_Far, 300.f);
    other->AddCamera(camera.Get());
    EXPECT_EQ(other->GetCameraCount(), 1u);
    EXPECT_EQ(camera->GetRefCount(), 2u);
}

// A camera placed in a sector without a viewport.
TEST_F(SceneCameraTest, CreateHmsCameraPlacesTheCameraWithoutViewport)
{
    CMwNodRef<CSceneCamera> camera(new CSceneCamera);
    camera->CreateHmsCameraForWindow(m_Window.Get());
    camera->CreateHmsCamera(m_Sector);
    EXPECT_EQ(camera->GetHmsCamera()->GetViewport(), nullptr);
    EXPECT_EQ(camera->GetSector(), m_Sector);
    EXPECT_EQ(camera->GetScene(), m_Scene.Get());
    EXPECT_EQ(m_Scene->GetCameraCount(), 1u);
}

// The mobil's list of cameras: unique, the mobil a dependant of each; a
// camera released leaves the list (and goes), a mobil destroyed stops
// depending on its cameras.
TEST_F(SceneCameraTest, MobilCameraListFollowsTheCamerasLife)
{
    CMwNodRef<CSceneCamera> camera(new CSceneCamera);
    CMwNodRef<CSceneMobil> first(new CSceneMobil);
    CMwNodRef<CSceneMobil> second(new CSceneMobil);
    first->AddCamera(camera.Get());
    first->AddCamera(camera.Get());
    second->AddCamera(camera.Get());
    EXPECT_EQ(first->GetCameraCount(), 1u);
    EXPECT_EQ(camera->GetDependantCount(), 2u);

    second.Reset();
    EXPECT_EQ(camera->GetDependantCount(), 1u) << "a mobil destroyed stops depending";

    CHmsCamera* hms = camera->GetHmsCamera();
    EXPECT_TRUE(first->HasCamera(hms));
    camera.Reset();
    EXPECT_EQ(first->GetCameraCount(), 0u);
}

// Archived as a point of contact: the on-state comes back, with a managed
// camera; the listener and the overlays are not stored.
TEST_F(SceneCameraTest, RoundTripKeepsThePointOfContact)
{
    CMwNodRef<CSceneCamera> camera(new CSceneCamera);
    CMwNodRef<CScene2d> overlay = Overlay();
    camera->AddOverlay(overlay.Get());
    camera->SwitchOn();
    CMwNodRef<CMwNod> loaded = SaveAndLoadWithSeed(*camera, "scene_camera");
    ASSERT_TRUE(loaded && loaded->IsKindOf(CSceneCamera::ClassId));
    auto* copy = static_cast<CSceneCamera*>(loaded.Get());
    EXPECT_TRUE(copy->IsOn());
    EXPECT_NE(copy->GetHmsCamera(), nullptr);
    EXPECT_EQ(copy->GetOverlayCount(), 0u);
    EXPECT_FALSE(copy->HasListener());
    camera->SwitchOff();
    copy->SwitchOff();
}
