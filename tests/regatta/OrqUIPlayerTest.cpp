// The in-race UI player: its class and members, the HUD scenes and camera
// built by Init, the panels, the per-frame update order and the HUD built by
// the game object at race start.
#include "regatta/OrqUIPlayer.h"

#include "game/GameControlPlayer.h"
#include "geometry/GmBox.h"
#include "geometry/GmFrustum.h"
#include "geometry/GmRect.h"
#include "hms/HmsCamera.h"
#include "hms/HmsZoneOverlay.h"
#include "regatta/OrqChatDock.h"
#include "regatta/OrqConfig.h"
#include "regatta/OrqControlPlayer.h"
#include "regatta/OrqEfficiencyDock.h"
#include "regatta/OrqHeelDock.h"
#include "regatta/OrqHudDock.h"
#include "scene/Scene2d.h"
#include "scene/SceneCamera.h"
#include "scene/SceneObjectLink.h"

#include "OrqRaceControlFixture.h"
#include "foundation/MwMemberTestUtil.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Records the order of the panels' per-frame steps.
class CRecordingUIPlayer : public COrqUIPlayer
{
public:
    // Parts in the order UpdatePart was called for them during one Update.
    std::vector<u32> m_Updates;

protected:
    // Records the part, then forwards it, so the panels still do their real per-frame work.
    void UpdatePart(u32 part, CSceneToyBoat* boat) override
    {
        m_Updates.push_back(part);
        COrqUIPlayer::UpdatePart(part, boat);
    }
};

// Compares each component with float tolerance.
void ExpectVec(const GmVec3& v, f32 x, f32 y, f32 z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}
} // namespace

class OrqUIPlayerTest : public COrqRaceControlFixture
{
protected:
    // A race player whose control has a view camera.
    COrqPlayer* PlayerWithCamera()
    {
        // The control and camera are held by the fixture's references for the whole test. Init
        // places the HUD overlay on this camera.
        m_Control = new COrqControlPlayer;
        m_ViewCamera = new CSceneCamera;
        m_Control->SetCamera(m_ViewCamera.Get());
        return NewPlayer(NewBoat(), m_Control.Get(), false);
    }

    CMwNodRef<COrqControlPlayer> m_Control;
    CMwNodRef<CSceneCamera> m_ViewCamera;
};

TEST_F(OrqUIPlayerTest, ClassAndMembers)
{
    CMwNodRef<COrqUIPlayer> ui = new COrqUIPlayer;
    // The UI player is of kind of each of these three class ids.
    for (u32 id : {0x21007000u, 0x03036000u, 0x01001000u})
        EXPECT_TRUE(ui->IsKindOf(id)) << std::hex << id;
    EXPECT_EQ(COrqUIPlayer::Member_CameraTranslation, 0x21007000u);
    EXPECT_EQ(COrqUIPlayer::Member_MainCamera, 0x21007001u);
    // Three members by index, the game UI player's Player not among them.
    std::vector<u32> ids;
    // Member ids by index: three are listed, and an index past the end answers 0.
    for (u32 i = 0; i < ui->GetMemberCount(); ++i)
        ids.push_back(ui->GetMemberId(i));
    EXPECT_EQ(ids, (std::vector<u32>{0x01001000u, 0x21007000u, 0x21007001u}));
    EXPECT_EQ(ui->GetMemberId(3), 0u);
    EXPECT_EQ(CMwNodRef<CGameUIPlayer>(new CGameUIPlayer)->GetMemberCount(), 2u) << "its parent keeps Player";

    COrqPlayer* player = PlayerWithCamera();
    // The UI is attached to the player before Init, since Init works on the camera of the player's
    // control.
    player->SetUI(ui.Get());
    ui->Init(nullptr, GmVec3{0.f, 0.f, 0.f});
    {
        // A node member answers the node itself.
        CMwMemberPath path(1);
        path.SetFromMemberIds({COrqUIPlayer::Member_MainCamera});
        path.ResetCursor();
        CMwValueHolder out;
        ASSERT_EQ(ui->ParamGet(&path, &out), 0u);
        EXPECT_EQ(out.m_Value, static_cast<const void*>(static_cast<CMwNod*>(ui->GetMainCamera())));
    }

    // Whole and one component, each applied to the camera.
    const GmVec3 moved{1.f, 2.f, 3.f};
    // Writing the whole vector moves the HMS camera at once.
    ASSERT_EQ(MemberSet(*ui, COrqUIPlayer::Member_CameraTranslation, &moved), 0u);
    ExpectVec(ui->GetMainCamera()->GetHmsCamera()->GetLocation().m_Trans, 1.f, 2.f, 3.f);
    const f32 y = -4.f;
    // The index {1} writes only y, so (1, 2, 3) becomes (1, -4, 3), both in the stored translation
    // and on the camera.
    ASSERT_EQ(MemberSet(*ui, COrqUIPlayer::Member_CameraTranslation, &y, {1}), 0u);
    ExpectVec(ui->GetCameraTranslation(), 1.f, -4.f, 3.f);
    ExpectVec(ui->GetMainCamera()->GetHmsCamera()->GetLocation().m_Trans, 1.f, -4.f, 3.f);
}

TEST_F(OrqUIPlayerTest, InitBuildsTheHudOverTheViewWithoutItsFiles)
{
    CMwNodRef<COrqUIPlayer> ui = new COrqUIPlayer;
    PlayerWithCamera()->SetUI(ui.Get());
    // The colour given to Init becomes the HUD scene's clear colour, checked below.
    ui->Init(nullptr, GmVec3{0.2f, 0.3f, 0.4f});

    // The overlay over the whole view of the player's camera.
    CScene2d* overlay = ui->GetOverlayScene();
    ASSERT_NE(overlay, nullptr);
    // The overlay is added to the control's view camera and covers it from -1 to 1 on both axes.
    ASSERT_EQ(m_ViewCamera->GetOverlayCount(), 1u);
    EXPECT_EQ(m_ViewCamera->GetOverlay(0), overlay);
    const f32* rect = overlay->GetOverlayRect();
    EXPECT_FLOAT_EQ(rect[0], -1.f);
    EXPECT_FLOAT_EQ(rect[1], -1.f);
    EXPECT_FLOAT_EQ(rect[2], 1.f);
    EXPECT_FLOAT_EQ(rect[3], 1.f);

    // No font or lighting scene on disk: an empty scene with one sector.
    EXPECT_EQ(ui->GetFont(), nullptr);
    // Without a font or lighting scene, the HUD scene is built empty with one sector, and the font
    // stays null.
    CScene3d* hud = ui->GetHudScene();
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->GetSectorCount(), 1u);
    ExpectVec(hud->m_CameraClearColor, 0.2f, 0.3f, 0.4f);

    CSceneCamera* camera = ui->GetMainCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_FALSE(camera->HasListener());
    EXPECT_FLOAT_EQ(camera->GetFov(), 60.f);
    EXPECT_TRUE(camera->IsCameraOn());
    // Init sets the default translation (0, 0, -2).
    ExpectVec(ui->GetCameraTranslation(), 0.f, 0.f, -2.f);
    CHmsCamera* hms = camera->GetHmsCamera();
    ASSERT_NE(hms, nullptr);
    ExpectVec(hms->GetLocation().m_Trans, 0.f, 0.f, -2.f);
    // Every frame the camera's link places it on its carrier: the
    // translation lasts, and so does a new one.
    ASSERT_NE(camera->GetActiveLink(), nullptr);
    // A link update writes the stored translation to the camera, so a member write survives the
    // next frame instead of being reset.
    camera->GetActiveLink()->Update();
    ExpectVec(hms->GetLocation().m_Trans, 0.f, 0.f, -2.f);
    const GmVec3 moved{0.f, 1.f, -3.f};
    ASSERT_EQ(MemberSet(*ui, COrqUIPlayer::Member_CameraTranslation, &moved), 0u);
    camera->GetActiveLink()->Update();
    ExpectVec(hms->GetLocation().m_Trans, 0.f, 1.f, -3.f);
    const GmVec3 back{0.f, 0.f, -2.f};
    // The default translation is put back.
    ASSERT_EQ(MemberSet(*ui, COrqUIPlayer::Member_CameraTranslation, &back), 0u);
    EXPECT_FALSE(hms->DoesRatioFollowViewport());
    EXPECT_EQ(hms->m_Clear.m_ClearColor, 0u) << "the race stays under the HUD";
    // Depth and stencil are still cleared each frame, only the colour is not.
    EXPECT_EQ(hms->m_Clear.m_ClearDepth, 1u);
    EXPECT_EQ(hms->m_Clear.m_ClearStencil, 1u);

    // The 11 x 8.25 field: the frustum of the box (0, 0, 5) +- (5.5, 4.125, 5).
    GmFrustum expected{};
    // The expected frustum comes from the same SetOrtho on the box centred at (0, 0, 5) with half
    // sizes (5.5, 4.125, 5): x from -5.5 to 5.5, y from -4.125 to 4.125, z from 0 to 10. The ratio
    // is 11 / 8.25, about 1.333.
    expected.SetOrtho(GmBox{GmVec3{0.f, 0.f, 5.f}, GmVec3{5.5f, 4.125f, 5.f}});
    const GmFrustum& frustum = hms->GetFrustum();
    EXPECT_TRUE(frustum.IsOrtho());
    EXPECT_FLOAT_EQ(frustum.m_MinSlopeX, expected.m_MinSlopeX);
    EXPECT_FLOAT_EQ(frustum.m_MaxSlopeX, expected.m_MaxSlopeX);
    EXPECT_FLOAT_EQ(frustum.m_MinSlopeY, expected.m_MinSlopeY);
    EXPECT_FLOAT_EQ(frustum.m_MaxSlopeY, expected.m_MaxSlopeY);
    EXPECT_FLOAT_EQ(frustum.m_Near, expected.m_Near);
    EXPECT_FLOAT_EQ(frustum.m_Far, expected.m_Far);
    EXPECT_FLOAT_EQ(hms->GetRatio(), 11.f / 8.25f);
}

TEST_F(OrqUIPlayerTest, UpdatesThePanelsInOrderOnlyWithABoat)
{
    CMwNodRef<CRecordingUIPlayer> ui = new CRecordingUIPlayer;
    CMwNodRef<COrqControlPlayer> control = new COrqControlPlayer;
    // The player starts with no boat, so Update must skip all per-frame work.
    COrqPlayer* player = NewPlayer(nullptr, control.Get(), false);
    player->SetUI(ui.Get());
    // Made in the race's creation order, plus the boat information panel.
    ui->CreateResultsPanel();
    ui->CreateMainPanel();
    ui->CreateRulesDock(1);
    ui->CreatePenaltyPanel();
    ui->CreateChatDock(0);
    ui->CreateRadarDock(1);
    ui->CreateHeelDock(1);
    ui->CreateEfficiencyDock(0);
    ui->CreateCompassDock(1);
    ui->CreateBoatInfoPanel();

    // The message is shown, then 16000 ms pass. Without a boat it is not timed out.
    ui->GetMessage().Show("Start", 0, 1, 0);
    Advance(16000);
    ui->Update();
    EXPECT_TRUE(ui->m_Updates.empty()) << "no boat, no updates";
    EXPECT_STREQ(ui->GetMessage().GetText().GetText(), "Start") << "nor message timing";

    CSceneToyBoat* boat = NewBoat();
    boat->m_fGite = 0.25f;
    // Giving the player the boat enables the per-frame work on the next Update.
    MwStoreRef(player->m_Mobil, static_cast<CSceneMobil*>(boat));
    ui->Update();
    // The update order differs from the creation order above: boat information first, radar last.
    const std::vector<u32> order = {COrqUIPlayer::Hud_BoatInfo, COrqUIPlayer::Hud_Main,
                                    COrqUIPlayer::Hud_Rules,    COrqUIPlayer::Hud_Chat,
                                    COrqUIPlayer::Hud_Heel,     COrqUIPlayer::Hud_Efficiency,
                                    COrqUIPlayer::Hud_Compass,  COrqUIPlayer::Hud_Penalty,
                                    COrqUIPlayer::Hud_Results,  COrqUIPlayer::Hud_Radar};
    EXPECT_EQ(ui->m_Updates, order);
    // The timed-out line gave way to the first update's sail trim notice.
    EXPECT_STREQ(ui->GetMessage().GetText().GetText(), "Automatic Sails Mode");

    // The panels: solid, owner, side and state.
    struct SCase
    {
        u32 part;
        const char* solid;
    };
    const SCase cases[] = {
        {COrqUIPlayer::Hud_Results, "UIENDCOURSE.Solid.knv"},
        {COrqUIPlayer::Hud_Main, "UIMain.Solid.knv"},
        {COrqUIPlayer::Hud_Rules, "UIISAFNew.Solid.knv"},
        {COrqUIPlayer::Hud_Penalty, "UIPenalty.Solid.knv"},
        {COrqUIPlayer::Hud_Chat, "UIChat.Solid.knv"},
        {COrqUIPlayer::Hud_Radar, "UIRadarNew.Solid.knv"},
        {COrqUIPlayer::Hud_Heel, "UIGite.Solid.knv"},
        {COrqUIPlayer::Hud_Efficiency, "UIEfficacite.Solid.knv"},
        {COrqUIPlayer::Hud_Compass, "UICompas.Solid.knv"},
        {COrqUIPlayer::Hud_BoatInfo, "UIBoatInfo.Solid.knv"},
    };
    for (const SCase& c : cases)
    {
        // Each part is found by its id, built from its own solid and owned by the player.
        COrqUIBase* part = ui->GetHudPart(c.part);
        ASSERT_NE(part, nullptr) << c.solid;
        EXPECT_STREQ(part->GetSolidName().GetText(), c.solid);
        EXPECT_EQ(part->GetOwner(), player) << c.solid;
    }
    // The states match the values passed to the create calls (rules 1, chat 0, efficiency 0,
    // compass 1). The sides are not taken from those calls.
    EXPECT_EQ(ui->GetPanelDock(COrqUIPlayer::Panel_Isaf)->GetSide(), 1u);
    EXPECT_EQ(ui->GetPanelDock(COrqUIPlayer::Panel_Chat)->GetSide(), 1u);
    EXPECT_EQ(ui->GetPanelDock(COrqUIPlayer::Panel_Radar)->GetSide(), 0u);
    EXPECT_EQ(ui->GetPanelDock(COrqUIPlayer::Panel_Isaf)->GetState(), 1u);
    EXPECT_EQ(ui->GetPanelDock(COrqUIPlayer::Panel_Chat)->GetState(), 0u);
    EXPECT_EQ(ui->GetPanelDock(COrqUIPlayer::Panel_Efficacite)->GetState(), 0u);
    EXPECT_EQ(ui->GetPanelDock(COrqUIPlayer::Panel_Boussole)->GetState(), 1u);

    // A panel action folds its dock over one second.
    ui->TogglePanel(COrqUIPlayer::Panel_Radar);
    EXPECT_TRUE(ui->GetPanelDock(COrqUIPlayer::Panel_Radar)->IsAnimating());
    Advance(1100);
    EXPECT_EQ(ui->GetPanelDock(COrqUIPlayer::Panel_Radar)->GetState(), 0u);
}

TEST_F(OrqUIPlayerTest, GameBuildsTheHudAtRaceStart)
{
    CSalvorin& game = Game();
    CMwNodRef<COrqConfig> config = new COrqConfig;
    // Saved states: chat, compass, efficiency, heel, rules, radar.
    const u32 saved[6] = {0, 1, 0, 1, 0, 1};
    // The saved values are written by index; the panels array below gives the dock for each index.
    for (u32 i = 0; i < 6; ++i)
        config->m_PanelShown[i] = saved[i];
    game.SetConfig(config.Get());
    COrqPlayer* player = PlayerWithCamera();
    // The rect given here becomes the main camera's draw rect.
    game.CreateUIPlayers(player, GmRect{0.f, -1.f, 1.f, 1.f});
    CGameUIPlayer* holder = player->GetUI();
    ASSERT_NE(holder, nullptr);
    ASSERT_TRUE(holder->IsKindOf(COrqUIPlayer::ClassId));
    auto* ui = static_cast<COrqUIPlayer*>(holder);
    const GmRect& rect = ui->GetMainCamera()->GetHmsCamera()->GetDrawRect();
    EXPECT_FLOAT_EQ(rect.m_X0, 0.f);
    EXPECT_FLOAT_EQ(rect.m_Y0, -1.f);
    EXPECT_FLOAT_EQ(rect.m_X1, 1.f);
    EXPECT_FLOAT_EQ(rect.m_Y1, 1.f);
    // Only the boat information panel is left out when the HUD is built this way.
    EXPECT_EQ(ui->GetHudPart(COrqUIPlayer::Hud_BoatInfo), nullptr) << "not in a race";
    for (u32 part : {COrqUIPlayer::Hud_Results, COrqUIPlayer::Hud_Main, COrqUIPlayer::Hud_Rules,
                     COrqUIPlayer::Hud_Penalty, COrqUIPlayer::Hud_Chat, COrqUIPlayer::Hud_Radar,
                     COrqUIPlayer::Hud_Heel, COrqUIPlayer::Hud_Efficiency, COrqUIPlayer::Hud_Compass})
        EXPECT_NE(ui->GetHudPart(part), nullptr) << part;
    // The game sends race text to the chat dock.
    EXPECT_EQ(game.GetRaceTextDisplay(), ui->GetChatDock());
    const u32 panels[6] = {COrqUIPlayer::Panel_Chat,       COrqUIPlayer::Panel_Boussole,
                           COrqUIPlayer::Panel_Efficacite, COrqUIPlayer::Panel_Gite,
                           COrqUIPlayer::Panel_Isaf,       COrqUIPlayer::Panel_Radar};
    // Each dock starts in the state saved at the same index: chat 0, compass 1, efficiency 0, heel
    // 1, rules 0, radar 1.
    for (u32 i = 0; i < 6; ++i)
        EXPECT_EQ(ui->GetPanelDock(panels[i])->GetState(), saved[i]) << i;

    // A message from the game reaches the line.
    ui->GetMessage().Show("Go", 0, 0, 0);
    EXPECT_STREQ(ui->GetMessage().GetText().GetText(), "Go");
    // The game's config is cleared before the local reference releases the config.
    game.SetConfig(nullptr);
}
