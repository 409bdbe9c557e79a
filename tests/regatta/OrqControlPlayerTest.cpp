// The human boat control: race actions to helm, sheets, sails and panels,
// the three camera views and the per-frame camera and helm step.
#include "regatta/OrqControlPlayer.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "hms/HmsItem.h"
#include "input/NamedEntry.h"
#include "plug/text/PlugFileText.h"
#include "plug/tree/PlugTree.h"
#include "regatta/OrqInputActions.h"
#include "regatta/net/OrqNetServerDesc.h"
#include "scene/SceneCamera.h"
#include "scene/ScenePocLinkTarget.h"
#include "scene/ScenePocLinkWatcher.h"
#include "scene/boat/SceneToySea.h"

#include "OrqRaceControlFixture.h"
#include "RegattaCourseTestUtil.h"
#include "geometry/GmTestAngles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

namespace
{
constexpr f32 Degree = Pi / 180.0f;

// A polar shaped as the game's: from 30 degrees in to head to wind the
// speed falls straight to none; 11.97 on a beam reach in a wind of 20.
CMwNodRef<CPlugFileText> GameShapedPolar()
{
    CMwNodRef<CPlugFileText> polar(new CPlugFileText);
    polar->SetText("VPP_FILE 1 20 25 0 0 0.523599 3.73 0.575959 3.73 0.628319 6.16 0.680678 7.74 "
                   "0.733038 8.83 0.785398 9.61 0.872665 10.43 1.047198 11.24 1.570796 11.97 2.094395 11.3 "
                   "2.617994 9.35 3.141593 8.35 3.665191 9.35 4.188790 11.3 4.712389 11.97 5.235988 11.24 "
                   "5.410521 10.43 5.497787 9.61 5.550147 8.83 5.602507 7.74 5.654867 6.16 5.707227 3.73 "
                   "5.759587 3.73 6.283185 0 0 0 1 10 2 0 5 6.283185 5 0 0");
    return polar;
}
} // namespace

class OrqControlPlayerTest : public COrqRaceControlFixture
{
protected:
    // A boat, its human control (camera set up, started) and a player with a
    // race display (or none).
    void Build(bool withDisplay = true, const std::function<void(CBoatParam&)>& configure = {})
    {
        m_Boat = NewBoat();
        if (configure)
            configure(*m_Boat->GetBoatParam());
        m_Control = new COrqControlPlayer;
        m_Control->SetBoat(m_Boat);
        m_Control->SetInputSlot(0);
        m_Player = NewPlayer(m_Boat, m_Control.Get(), withDisplay);
        m_Control->SetupCamera(m_Scene.Get(), nullptr);
        m_Control->Start();
        m_Actions.reset(COrqControlPlayer::GetRaceActions(0));
    }

    void Act(u32 action, u32 pressed, f32 value = 0.0f)
    {
        m_Control->OnInputAction(&m_Actions[action], pressed, value);
    }
    void Press(u32 action) { Act(action, 1); }
    void Release(u32 action) { Act(action, 0); }

    COrqUIPlayer* Display() const { return static_cast<COrqUIPlayer*>(m_Player->GetUI()); }
    const char* Message() const { return Display()->GetMessage().GetText().GetText(); }
    const GmVec3& LinkPosition(u32 view) const
    {
        return m_Control->m_CameraLinks[view]->GetRelativeLocation().m_Trans;
    }

    CSceneToyBoat* m_Boat = nullptr;
    CMwNodRef<COrqControlPlayer> m_Control;
    COrqPlayer* m_Player = nullptr;
    std::unique_ptr<CNamedEntry[]> m_Actions;
};

TEST_F(OrqControlPlayerTest, RaceActionTables)
{
    for (u32 player : {0u, 1u})
    {
        std::unique_ptr<CNamedEntry[]> actions(COrqControlPlayer::GetRaceActions(player));
        ASSERT_NE(actions, nullptr);
        EXPECT_STREQ(actions[0].m_Name.GetText(), "TrillerLeft");
        EXPECT_STREQ(actions[1].m_Name.GetText(), "1P-TrillerRight");
        EXPECT_STREQ(actions[2].m_Name.GetText(), "Triller Reset");
        EXPECT_STREQ(actions[32].m_Name.GetText(), "Camera");
        for (u32 k = 0; k < OrqRaceAction_Count; ++k)
        {
            EXPECT_EQ(actions[k].m_Id, k);
            EXPECT_EQ(actions[k].m_Key2, player);
            const bool analog = (k >= 22 && k <= 24) || k == 31 || k == 32;
            EXPECT_EQ(actions[k].m_Kind, analog ? u32(EInputKind_Axis) : u32(EInputKind_Button)) << k;
        }
    }
    EXPECT_EQ(COrqControlPlayer::GetRaceActions(2), nullptr);
}

TEST_F(OrqControlPlayerTest, HeldHelmMovesTheRudderTargetAtItsRateWithinTheMaximum)
{
    Build();
    Press(OrqRaceAction_TrillerLeft);
    Advance(1000);
    EXPECT_NEAR(m_Boat->m_fTargetAngleBarre, 0.3f, 1e-4f);

    Release(OrqRaceAction_TrillerLeft);
    Advance(500);
    EXPECT_NEAR(m_Boat->m_fTargetAngleBarre, 0.3f, 1e-4f);

    // Right while left is held: the helm switches to the right.
    Press(OrqRaceAction_TrillerLeft);
    Press(OrqRaceAction_TrillerRight);
    EXPECT_EQ(m_Control->m_HelmFlags, u32(COrqControlPlayer::Helm_Right));
    Advance(1000);
    EXPECT_NEAR(m_Boat->m_fTargetAngleBarre, 0.0f, 1e-4f);

    // Held long enough, the target stops at the boat's maximum.
    Release(OrqRaceAction_TrillerRight);
    Press(OrqRaceAction_TrillerLeft);
    Advance(5000);
    EXPECT_FLOAT_EQ(m_Boat->m_fTargetAngleBarre, m_Boat->GetBoatParam()->m_fMaxRudderAngle);

    Press(OrqRaceAction_TrillerReset);
    EXPECT_EQ(m_Control->m_HelmFlags, 0u);
    EXPECT_EQ(m_Boat->m_fTargetAngleBarre, 0.0f);

    // Manual helm ends an automatic turn.
    Press(OrqRaceAction_TrillerRight);
    m_Boat->m_eAutoTurn = 1;
    m_Control->Update();
    EXPECT_EQ(m_Boat->m_eAutoTurn, 0u);
    EXPECT_LT(m_Boat->m_fTargetAngleBarre, 0.0f);
}

// Close-hauled on starboard at 44 degrees in a wind of 19.7, at the polar
// speed, on a polar shaped as the game's (from 30 degrees in to head to
// wind the speed falls straight to none): the player heads up with the
// right helm key. Held two seconds and let go, the rudder stays at -0.6 and
// the boat runs out of way short of the wind; held on, it tacks. Either
// way the boat is sailing on port tack within 30 s.
TEST_F(OrqControlPlayerTest, HelmIntoTheWindGetsTheBoatOntoTheOtherTack)
{
    CMwNodRef<CPlugFileText> polar = GameShapedPolar();
    Build();
    m_Boat->SetVppFile(polar.Get());
    m_Boat->m_fVentDir = 44.0f * Degree;
    m_Boat->m_fVentIntense = 19.7f;
    Frame(10);
    for (u32 heldMs : {2000u, 30000u})
    {
        m_Boat->SetLocation(GmIso4Identity);
        m_Boat->m_fSpeed = 5.64f;
        m_Boat->m_fAngleBarre = 0.0f;
        m_Boat->SetTargetAngleBarre(0.0f);
        Press(OrqRaceAction_TrillerRight);
        bool sailing = false;
        for (u32 ms = 0; ms < 30000 && !sailing; ms += 100)
        {
            if (ms == heldMs)
                Release(OrqRaceAction_TrillerRight);
            Advance(100);
            sailing = m_Boat->m_fIncidentWindDir < -30.0f * Degree && m_Boat->m_fSpeed > 2.0f;
        }
        EXPECT_TRUE(sailing) << "held " << heldMs << " ms: incident " << m_Boat->m_fIncidentWindDir / Degree
                             << " speed " << m_Boat->m_fSpeed;
        EXPECT_LT(m_Boat->m_fTargetAngleBarre, -0.59f) << "the helm was never eased";
        Release(OrqRaceAction_TrillerRight);
    }
}

TEST_F(OrqControlPlayerTest, AnalogHelmScalesTheMaximumRudderAngle)
{
    Build();
    m_Boat->GetBoatParam()->m_fMaxRudderAngle = 0.8726f;
    Act(OrqRaceAction_Triller, 0, 0.5f);
    EXPECT_NEAR(m_Boat->m_fTargetAngleBarre, 0.4363f, 1e-5f);
    Act(OrqRaceAction_Triller, 0, -1.0f);
    EXPECT_NEAR(m_Boat->m_fTargetAngleBarre, -0.8726f, 1e-5f);
}

TEST_F(OrqControlPlayerTest, SheetKeysBothActInOneFrameWithinTheBoatsLimits)
{
    Build();
    CBoatParam* param = m_Boat->GetBoatParam();
    param->m_MaxBorder = 0.2f;
    param->m_MaxChoquer = 1.5f;
    m_Boat->m_bAutoTrim = 0; // the sheets are the player's
    m_Boat->m_fSheetLetOut = 1.0f;

    Press(OrqRaceAction_SailBorder);
    Press(OrqRaceAction_SailChoquer);
    Advance(1000); // -0.1 and +0.4 a second
    EXPECT_NEAR(m_Boat->m_fSheetLetOut, 1.3f, 1e-4f);

    Advance(1000);
    EXPECT_FLOAT_EQ(m_Boat->m_fSheetLetOut, 1.5f);

    Release(OrqRaceAction_SailChoquer);
    Advance(20000);
    EXPECT_FLOAT_EQ(m_Boat->m_fSheetLetOut, 0.2f);
    Release(OrqRaceAction_SailBorder);
    EXPECT_EQ(m_Control->m_HelmFlags, 0u);
}

// On a beam reach with manual trim, the sheet let out to the top of the
// trim bar, then eased by the panel's button: the boat stops within 15 s.
// Every trim command after that acts: holding the sheet-in key or turning
// automatic trim on gets the boat sailing again; the ease key hands the
// sheets back to the player's let-out (as far out as the wind allows, so
// the boat stays stopped).
TEST_F(OrqControlPlayerTest, TrimCommandsActAfterTheSheetsWereEased)
{
    CMwNodRef<CPlugFileText> polar = GameShapedPolar();
    Build();
    m_Player->SetGame(&Game());
    m_Desc->SetLevel(0);
    m_Boat->SetVppFile(polar.Get());
    CMwNodRef<CPlugTree> mainsail(new CPlugTree); // lets the mainsail's sheet turn
    m_Boat->GetBuiltInSail(CSceneToyBoat::Sail_GrandVoile).AttachTree(mainsail.Get());
    m_Boat->m_fVentDir = 90.0f * Degree;
    m_Boat->m_fVentIntense = 19.7f;
    const CBoatParam* param = m_Boat->GetBoatParam();

    const struct
    {
        u32 m_Action;
        bool m_Held;
        bool m_Sails;
    } cases[] = {
        {OrqRaceAction_SailBorder, true, true},
        {OrqRaceAction_AutoSail, false, true},
        {OrqRaceAction_SailChoquer, true, false},
    };
    for (const auto& c : cases)
    {
        m_Boat->SetLocation(GmIso4Identity);
        m_Boat->m_fSpeed = 5.4f;
        m_Boat->m_bAutoTrim = 0;
        m_Boat->m_fSheetLetOut = param->m_MaxChoquer;
        m_Boat->SetSailStateChoquer();
        Advance(15000);
        ASSERT_LT(m_Boat->m_fSpeed, 0.05f) << c.m_Action;

        Press(c.m_Action);
        Advance(20000);
        if (c.m_Held)
            Release(c.m_Action);
        EXPECT_EQ(m_Boat->m_eSailState, 0u) << c.m_Action;
        if (c.m_Sails)
            EXPECT_GT(m_Boat->m_fSpeed, 3.0f) << c.m_Action;
        else
            EXPECT_FLOAT_EQ(m_Boat->m_fSheetLetOut, param->m_MaxChoquer) << c.m_Action;
    }
}

TEST_F(OrqControlPlayerTest, CameraViewsFromTheBoatParameters)
{
    CSceneToyBoat* boat = NewBoat();
    CBoatParam* param = boat->GetBoatParam();
    param->m_CameraFollow = {1.0f, 30.0f, -50.0f};
    param->m_CameraInside = {0.0f, 3.0f, -2.0f};
    param->m_CameraAerial = {0.0f, 150.0f, -1.0f};
    param->m_CameraFollowReal = 5.0f;
    param->m_CameraInsideReal = 2.0f;
    param->m_CameraAerialReal = 3.0f;
    CMwNodRef<COrqControlPlayer> control(new COrqControlPlayer);
    control->SetBoat(boat);
    NewPlayer(boat, control.Get(), false);
    control->SetupCamera(m_Scene.Get(), nullptr);

    CSceneCamera* camera = control->GetCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetFov(), 60.0f);
    EXPECT_TRUE(camera->HasListener());
    EXPECT_TRUE(camera->IsCameraOn());

    ASSERT_EQ(control->m_CameraLinks.GetCount(), 3u);
    auto* follow = static_cast<CScenePocLinkTarget*>(control->m_CameraLinks[0]);
    auto* inside = control->m_CameraLinks[1];
    auto* aerial = static_cast<CScenePocLinkTarget*>(control->m_CameraLinks[2]);
    EXPECT_TRUE(follow->IsKindOf(CScenePocLinkTarget::ClassId));
    EXPECT_TRUE(inside->IsKindOf(CScenePocLinkWatcher::ClassId));
    EXPECT_TRUE(aerial->IsKindOf(CScenePocLinkTarget::ClassId));
    EXPECT_EQ(follow->GetRelativeLocation().m_Trans, GmVec3(1.0f, 30.0f, -50.0f));
    EXPECT_EQ(inside->GetRelativeLocation().m_Trans, GmVec3(0.0f, 3.0f, -2.0f));
    EXPECT_EQ(aerial->GetRelativeLocation().m_Trans, GmVec3(0.0f, 150.0f, -1.0f));
    EXPECT_EQ(follow->GetCameraFov(), 40.0f);
    EXPECT_EQ(static_cast<CScenePocLink*>(inside)->GetCameraFov(), 60.0f);
    EXPECT_EQ(aerial->GetCameraFov(), 60.0f);
    EXPECT_EQ(follow->GetTarget(), boat);
    EXPECT_EQ(control->m_ViewPlacements[0].m_TargetOffset, GmVec3(0.0f, 4.0f, 0.0f));
    EXPECT_EQ(control->m_ViewPlacements[2].m_TargetOffset, GmVec3(0.0f, 0.0f, 0.0f));
    for (u32 v = 0; v < 3; ++v)
        EXPECT_EQ(control->m_CameraLinks[v]->GetMobil(), boat);

    // The follow view is on; the view speeds are the boat's.
    EXPECT_EQ(control->GetCurrentView(), 0u);
    EXPECT_TRUE(follow->IsOn());
    EXPECT_FALSE(inside->IsOn());
    EXPECT_EQ(control->m_ViewSpeeds[1], 2.0f);
    EXPECT_EQ(control->m_CameraSpeed, 5.0f);
}

TEST_F(OrqControlPlayerTest, CameraWithoutBoatKeepsTheDefaultPlacements)
{
    CMwNodRef<COrqControlPlayer> control(new COrqControlPlayer);
    control->SetupCamera(m_Scene.Get(), nullptr);
    ASSERT_NE(control->GetCamera(), nullptr);
    EXPECT_EQ(control->m_CameraLinks.GetCount(), 0u);
    ASSERT_EQ(control->m_ViewPlacements.GetCount(), 3u);
    EXPECT_EQ(control->m_ViewPlacements[0].m_Location.m_Trans, GmVec3(4.0f, 20.0f, -90.0f));
    EXPECT_EQ(control->m_ViewPlacements[1].m_Location.m_Trans, GmVec3(0.0f, 2.0f, -8.0f));
    EXPECT_EQ(control->m_ViewPlacements[2].m_Location.m_Trans, GmVec3(0.0f, 180.0f, -5.0f));
    EXPECT_EQ(control->m_ViewSpeeds[0], 4.0f);
    EXPECT_EQ(control->m_ViewSpeeds[1], 1.0f);
    EXPECT_EQ(control->m_ViewSpeeds[2], 1.0f);
    // Nothing to cycle, centre or move.
    control->CycleCamera();
    control->CamCenter();
    control->m_CameraFlags = COrqControlPlayer::Camera_ZoomIn;
    control->Start();
    Advance(200);
    EXPECT_EQ(control->GetCurrentView(), 0u);
}

TEST_F(OrqControlPlayerTest, ABoatThatGoesTakesItsCameraLinksWithIt)
{
    CSceneToyBoat* boat = NewBoat(); // held by the scene only
    CMwNodRef<COrqControlPlayer> control(new COrqControlPlayer);
    control->SetBoat(boat);
    control->SetupCamera(m_Scene.Get(), nullptr);
    control->Start();
    ASSERT_EQ(control->m_CameraLinks.GetCount(), 3u);
    std::unique_ptr<CNamedEntry[]> actions(COrqControlPlayer::GetRaceActions(0));

    boat->Detach(); // the scene lets go: the boat and its links are deleted
    EXPECT_EQ(control->GetBoat(), nullptr);
    EXPECT_EQ(control->m_CameraLinks.GetCount(), 0u);
    for (u32 action : {OrqRaceAction_CamChange, OrqRaceAction_CamIn, OrqRaceAction_TrillerLeft,
                       OrqRaceAction_SailAction1, OrqRaceAction_AutoSail, OrqRaceAction_Triller})
        control->OnInputAction(&actions[action], 1, 0.5f);
    Advance(200);
    control.Reset();
}

TEST_F(OrqControlPlayerTest, CamChangeCyclesTheViewsWithRainAndLightEmission)
{
    CMwNodRef<CSceneMobil> rain(new CSceneMobil);
    Game().SetRain(rain.Get());
    Build(true,
          [](CBoatParam& param)
          {
              param.m_CameraInsideReal = 2.0f;
              param.m_CameraAerialReal = 3.0f;
          });
    m_Player->SetGame(&Game());
    ASSERT_EQ(m_Control->m_CameraLinks.GetCount(), 3u);

    struct SStep
    {
        u32 m_View;
        f32 m_Speed;
        bool m_RainShown;
        bool m_LightEmitter;
    };
    const SStep steps[] = {{1, 2.0f, true, false}, {2, 3.0f, false, true}, {0, 4.0f, true, true}};
    for (const SStep& step : steps)
    {
        Press(OrqRaceAction_CamChange);
        EXPECT_EQ(m_Control->GetCurrentView(), step.m_View);
        EXPECT_EQ(m_Control->m_CameraSpeed, step.m_Speed);
        for (u32 v = 0; v < 3; ++v)
            EXPECT_EQ(m_Control->m_CameraLinks[v]->IsOn(), v == step.m_View);
        EXPECT_EQ(rain->IsVisible(), step.m_RainShown) << step.m_View;
        EXPECT_EQ(m_Boat->GetItem()->GetIsLightEmitter(), step.m_LightEmitter) << step.m_View;
    }
}

TEST_F(OrqControlPlayerTest, FollowZoomNeverComesNearerThanTheMinimum)
{
    Build();
    m_Boat->GetBoatParam()->m_CameraFollowMinZoom = 12.0f;
    const f32 start = LinkPosition(0).GetLength();

    Press(OrqRaceAction_CamIn);
    Advance(1000); // 4 units a second times the view's factor 4
    EXPECT_NEAR(LinkPosition(0).GetLength(), start - 16.0f, 1e-2f);
    Advance(60000);
    EXPECT_NEAR(LinkPosition(0).GetLength(), 12.0f, 1e-3f);

    // A step long enough to pass the target lands at the minimum on the
    // same side.
    const GmVec3 side = LinkPosition(0).GetNormalized();
    m_Control->m_CameraSpeed = 1000.0f;
    Advance(100);
    EXPECT_NEAR(LinkPosition(0).GetLength(), 12.0f, 1e-3f);
    EXPECT_GT(LinkPosition(0).Dot(side), 0.0f);

    // Zooming out has no limit; analog zoom in keeps the minimum too.
    Release(OrqRaceAction_CamIn);
    m_Control->m_CameraSpeed = 4.0f;
    Press(OrqRaceAction_CamOut);
    Advance(1000);
    EXPECT_NEAR(LinkPosition(0).GetLength(), 28.0f, 1e-2f);
    Release(OrqRaceAction_CamOut);
    Act(OrqRaceAction_CameraZoomInOut, 0, -100.0f);
    Frame(10);
    EXPECT_NEAR(LinkPosition(0).GetLength(), 12.0f, 1e-3f);
    EXPECT_EQ(m_Control->m_CameraFlags, 0u); // analog values act once
}

TEST_F(OrqControlPlayerTest, OrbitAndHeightOfTheFollowView)
{
    Build();
    const GmVec3 start = LinkPosition(0);
    Press(OrqRaceAction_CamOrbitRight);
    Advance(1000);
    const GmVec3 turned = LinkPosition(0);
    EXPECT_NEAR(turned.y, start.y, 1e-4f);
    EXPECT_NEAR(turned.GetLength(), start.GetLength(), 1e-2f);
    const f32 cosAngle = (turned.x * start.x + turned.z * start.z) /
                         (std::hypot(turned.x, turned.z) * std::hypot(start.x, start.z));
    EXPECT_NEAR(cosAngle, std::cos(Pi / 4.0f), 1e-4f);

    // Left while right is held switches; the way back restores the start.
    Press(OrqRaceAction_CamOrbitLeft);
    EXPECT_EQ(m_Control->m_CameraFlags, u32(COrqControlPlayer::Camera_OrbitLeft));
    Advance(1000);
    EXPECT_NEAR(LinkPosition(0).x, start.x, 1e-2f);
    EXPECT_NEAR(LinkPosition(0).z, start.z, 1e-2f);
    Release(OrqRaceAction_CamOrbitLeft);

    // Down is held at 0.2, up at 500.
    Press(OrqRaceAction_CamDown);
    Advance(10000);
    EXPECT_FLOAT_EQ(LinkPosition(0).y, 0.2f);
    Release(OrqRaceAction_CamDown);
    Press(OrqRaceAction_CamUp);
    Advance(40000);
    EXPECT_FLOAT_EQ(LinkPosition(0).y, 500.0f);
    Release(OrqRaceAction_CamUp);

    // CamCenter puts the placement back.
    Press(OrqRaceAction_CamCenter);
    EXPECT_EQ(LinkPosition(0), start);
}

// Centred, then turned round a boat heeled 20 degrees in short taps, at
// its own height and held down at the lowest, over a sea that rises 5 m in
// 100 m: the follow camera stays above the water all the way round.
TEST_F(OrqControlPlayerTest, FollowCameraStaysAboveTheSeaRoundAHeeledBoat)
{
    Build();
    CMwNodRef<CSceneToySea> sea = MakePlaneSea(0.0f, 0.05f);
    m_Boat->SetSea(sea.Get());
    GmIso4 heeled = GmIso4Identity;
    heeled.m_Rot.RotateZ(20.0f * Degree);
    CSceneCamera* camera = m_Control->GetCamera();

    Press(OrqRaceAction_CamCenter);
    for (bool low : {false, true})
    {
        if (low)
        {
            Press(OrqRaceAction_CamDown);
            Advance(10000);
            Release(OrqRaceAction_CamDown);
        }
        for (u32 tap = 0; tap < 24; ++tap) // 15 degrees a tap
        {
            m_Boat->SetLocation(heeled);
            Press(OrqRaceAction_CamOrbitRight);
            Advance(333);
            Release(OrqRaceAction_CamOrbitRight);
            m_Boat->SetLocation(heeled);
            Frame(10);
            const GmVec3 eye = camera->GetLocation(nullptr)->m_Trans;
            f32 water = 0.0f;
            sea->GetHeight(eye.x, eye.z, water);
            EXPECT_GT(eye.y, water + 0.5f)
                << (low ? "low, tap " : "tap ") << tap << " at " << eye.x << ", " << eye.z;
        }
    }
}

TEST_F(OrqControlPlayerTest, OnBoardPitchStaysWithinASixthOfATurnForKeysAndMouse)
{
    Build();
    Press(OrqRaceAction_CamChange);
    ASSERT_EQ(m_Control->GetCurrentView(), 1u);
    Press(OrqRaceAction_CamUp);
    Advance(2000);
    EXPECT_FLOAT_EQ(m_Control->m_InsidePitch, -Pi / 3.0f);
    Release(OrqRaceAction_CamUp);

    // A long drag of the mouse, down then up, in the steps of its frames:
    // the view stops at the deck below and the rig above, upright, instead
    // of turning over (through the hull, then onto the sky).
    CSceneCamera* camera = m_Control->GetCamera();
    for (const f32 step : {-0.3f, 0.3f})
    {
        for (u32 frame = 0; frame < 60; ++frame)
        {
            Act(OrqRaceAction_CameraUpDown, 0, step);
            Frame(10);
            ASSERT_LE(std::fabs(m_Control->m_InsidePitch), Pi / 3.0f + 1e-6f) << step << ", frame " << frame;
            const GmMat3& eye = camera->GetLocation(nullptr)->m_Rot;
            // Upright, and looking no steeper than a sixth of a turn.
            EXPECT_GT(eye.GetColumn(1).y, 0.49f) << step << ", frame " << frame;
            EXPECT_LE(std::fabs(eye.GetColumn(2).y), std::sin(Pi / 3.0f) + 1e-4f)
                << step << ", frame " << frame;
        }
        EXPECT_FLOAT_EQ(m_Control->m_InsidePitch, step < 0.0f ? Pi / 3.0f : -Pi / 3.0f) << step;
    }
    Press(OrqRaceAction_CamCenter);
    Act(OrqRaceAction_CameraUpDown, 0, 0.5f);
    Frame(10);
    EXPECT_FLOAT_EQ(m_Control->m_InsidePitch, -0.5f);

    // The link turns by the pitch about X (then the yaw about Y).
    const GmMat3& rot = m_Control->m_CameraLinks[1]->GetRelativeLocation().m_Rot;
    GmMat3 expected = GmMat3Identity;
    expected.RotateX(m_Control->m_InsidePitch);
    for (u32 i = 0; i < 9; ++i)
        EXPECT_NEAR(rot.m[i], expected.m[i], 1e-5f);

    Act(OrqRaceAction_CameraLeftRight, 0, 0.25f);
    Frame(10);
    EXPECT_FLOAT_EQ(m_Control->m_InsideYaw, -0.25f);

    Press(OrqRaceAction_CamCenter);
    EXPECT_EQ(m_Control->m_InsideYaw, 0.0f);
    EXPECT_EQ(m_Control->m_InsidePitch, 0.0f);

    // With the boat's on-board camera tree the view sits at CameraInside
    // plus the tree's translation, every frame.
    CMwNodRef<CPlugTree> crew(new CPlugTree);
    GmIso4 at = GmIso4Identity;
    at.SetTranslation(1.0f, 0.5f, 2.0f);
    crew->SetLocation(at);
    m_Boat->m_EquipierToFollow = crew.Get();
    Frame(10);
    const GmVec3 seat = m_Boat->GetBoatParam()->m_CameraInside + GmVec3(1.0f, 0.5f, 2.0f);
    EXPECT_EQ(LinkPosition(1), seat);
    m_Boat->m_EquipierToFollow = nullptr;
}

TEST_F(OrqControlPlayerTest, DirectionPadBits)
{
    Build();
    const u32 L = COrqControlPlayer::Camera_OrbitLeft, R = COrqControlPlayer::Camera_OrbitRight,
              U = COrqControlPlayer::Camera_Up, D = COrqControlPlayer::Camera_Down;
    const struct
    {
        f32 m_Value;
        u32 m_Bits;
    } cases[] = {
        {-1.0f, 0},      {0.0f, L | U},   {0.1f, L | U}, {0.11f, L},     {0.3f, L | D},
        {0.375f, L | D}, {0.5f, D},       {0.6f, R | D}, {0.62f, R | D}, {0.7f, R},
        {0.85f, R | U},  {0.875f, R | U}, {0.9f, U},
    };
    for (const auto& c : cases)
    {
        m_Control->m_CameraFlags = L | R | U | D | COrqControlPlayer::Camera_ZoomIn;
        Act(OrqRaceAction_Camera, 0, c.m_Value);
        EXPECT_EQ(m_Control->m_CameraFlags, c.m_Bits | COrqControlPlayer::Camera_ZoomIn) << c.m_Value;
    }
}

TEST_F(OrqControlPlayerTest, SailActionTogglesSheetsWithItsMessage)
{
    Build();
    ASSERT_EQ(m_Boat->m_eSailState, 0u);
    Press(OrqRaceAction_SailAction1);
    EXPECT_EQ(m_Boat->m_eSailState, 1u);
    EXPECT_STREQ(Message(), "Sails Eased Off");
    Release(OrqRaceAction_SailAction1); // acts on the press only
    Press(OrqRaceAction_SailAction1);
    EXPECT_EQ(m_Boat->m_eSailState, 0u);
    EXPECT_STREQ(Message(), "Sails Trimmed On");
}

TEST_F(OrqControlPlayerTest, AutoSailTogglesBelowLevelThreeOnly)
{
    Build();
    m_Player->SetGame(&Game());
    m_Desc->SetLevel(0);
    m_Boat->m_bAutoTrim = 1;
    Press(OrqRaceAction_AutoSail);
    EXPECT_EQ(m_Boat->m_bAutoTrim, 0u);
    EXPECT_STREQ(Message(), "Manual Sails Mode");
    Press(OrqRaceAction_AutoSail);
    EXPECT_EQ(m_Boat->m_bAutoTrim, 1u);
    EXPECT_STREQ(Message(), "Automatic Sails Mode");

    m_Desc->SetLevel(3);
    for (int i = 0; i < 2; ++i)
    {
        Press(OrqRaceAction_AutoSail);
        EXPECT_EQ(m_Boat->m_bAutoTrim, 0u);
        EXPECT_STREQ(Message(), "Manual Sails Mode");
    }
}

TEST_F(OrqControlPlayerTest, UnwreckOnlyForACapsizedBoatHeeledBeyondThreeDegrees)
{
    Build();
    const struct
    {
        u32 m_Capsized;
        u32 m_Requested;
        f32 m_HeelDegrees;
        u32 m_Expected;
    } cases[] = {
        {1, 0, 90.0f, 1},
        {1, 0, -3.5f, 1},
        {1, 0, 2.9f, 0},
        {0, 0, 90.0f, 0},
    };
    for (const auto& c : cases)
    {
        m_Boat->m_bCapsized = c.m_Capsized;
        m_Boat->m_bUnwreckRequested = c.m_Requested;
        m_Boat->m_fGite = c.m_HeelDegrees / CSceneToyBoat::RadiansToDegrees;
        Press(OrqRaceAction_UnWreckShip);
        EXPECT_EQ(m_Boat->m_bUnwreckRequested, c.m_Expected) << c.m_HeelDegrees;
    }
}

TEST_F(OrqControlPlayerTest, PanelActionsToggleTheRaceDisplay)
{
    Build();
    COrqUIPlayer* display = Display();
    const u32 panels[] = {OrqRaceAction_ChatPanel,       OrqRaceAction_IsafPanel,
                          OrqRaceAction_RadarPanel,      OrqRaceAction_GitePanel,
                          OrqRaceAction_EfficacitePanel, OrqRaceAction_BoussolePanel};
    for (u32 i = 0; i < 6; ++i)
    {
        Press(panels[i]);
        for (u32 p = 0; p < COrqUIPlayer::PanelCount; ++p)
            EXPECT_EQ(display->IsPanelShown(p), p == i) << i;
        Press(panels[i]);
        EXPECT_FALSE(display->IsPanelShown(i));
    }
    Press(OrqRaceAction_Chat);
    EXPECT_TRUE(display->IsChatTyping());
    EXPECT_TRUE(display->IsPanelShown(COrqUIPlayer::Panel_Chat));
    // While typing the key types; once the line is left it acts.
    const bool visible = display->IsIsafVisible();
    Press(OrqRaceAction_IsafVisible);
    EXPECT_EQ(display->IsIsafVisible(), visible);
    display->SetChatTyping(false);
    Press(OrqRaceAction_IsafVisible);
    EXPECT_NE(display->IsIsafVisible(), visible);
}

// Typing a chat line: the keys press no race action, a key held before
// typing still releases, and leaving entry mode gives the keys back.
TEST_F(OrqControlPlayerTest, ChatTypingHoldsBackRaceKeyPresses)
{
    Build();
    Press(OrqRaceAction_TrillerLeft);
    Display()->SetChatTyping(true);
    Release(OrqRaceAction_TrillerLeft);
    EXPECT_EQ(m_Control->m_HelmFlags, 0u);
    Press(OrqRaceAction_TrillerRight);
    EXPECT_EQ(m_Control->m_HelmFlags, 0u);
    Display()->SetChatTyping(false);
    Press(OrqRaceAction_TrillerRight);
    EXPECT_EQ(m_Control->m_HelmFlags, u32(COrqControlPlayer::Helm_Right));
}

TEST_F(OrqControlPlayerTest, WithoutRaceDisplayPanelsAndMessagesDoNothing)
{
    Build(false);
    for (u32 action : {OrqRaceAction_Chat, OrqRaceAction_IsafVisible, OrqRaceAction_ChatPanel,
                       OrqRaceAction_BoussolePanel, OrqRaceAction_AutoSail, OrqRaceAction_SailAction1})
        Press(action);
    EXPECT_EQ(m_Boat->m_eSailState, 1u); // the boat still acts
    EXPECT_EQ(m_Boat->m_bAutoTrim, 0u);
}

TEST_F(OrqControlPlayerTest, WritesTheBoatsStateIntoMemoryStreams)
{
    Build();
    CClassicBufferMemory stream;
    m_Control->WriteNetState(&stream);
    EXPECT_GT(stream.GetSize(), 0u);
}
