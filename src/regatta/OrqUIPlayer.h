// COrqUIPlayer: a local player's in-race display (HUD). It builds an
// orthographic 3D scene drawn over the player's view with its own camera (the
// HUD field is 11 x 8.25 units, x from -5.5 to 5.5 and y from -4.125 to
// 4.125, whatever the window's shape), makes the panels and docks of the HUD,
// runs their per-frame updates while the player has a boat, and carries the
// HUD message line.
//
// The panels are placed in the HUD scene; the UI player keeps a reference to
// each as well. The player's panel actions (chat, rules, radar, heel,
// efficiency, compass) fold or unfold the matching dock; a panel's state is
// its dock's state word (the value the settings keep between races), or,
// without that dock, a flag kept here.
#pragma once

#include "game/GameUIPlayer.h"
#include "geometry/GmVec3.h"
#include "regatta/OrqHudMessage.h"

class COrqBoatInfoPanel;
class COrqChatDock;
class COrqCompassDock;
class COrqEfficiencyDock;
class COrqHeelDock;
class COrqHudDock;
class COrqIsafDock;
class COrqMainPanel;
class COrqPenaltyPanel;
class COrqRadarDock;
class COrqResultsPanel;
class COrqUIBase;
class CPlugFont;
class CScene2d;
class CScene3d;
class CSceneCamera;
class CSceneToyBoat;
class CSystemWindow;

class COrqUIPlayer : public CGameUIPlayer
{
    MW_DECLARE_CLASS(COrqUIPlayer, 0x21007000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_CameraTranslation = ClassId,
        Member_MainCamera = ClassId + 1,
    };
    // The panels a player's panel actions show and hide.
    enum EPanel : u32
    {
        Panel_Chat = 0,
        Panel_Isaf,
        Panel_Radar,
        Panel_Gite,
        Panel_Efficacite,
        Panel_Boussole,
        PanelCount,
    };
    // Every HUD element, in the order of the per-frame updates.
    enum EHudPart : u32
    {
        Hud_BoatInfo = 0,
        Hud_Main,
        Hud_Rules,
        Hud_Chat,
        Hud_Heel,
        Hud_Efficiency,
        Hud_Compass,
        Hud_Penalty,
        Hud_Results,
        Hud_Radar,
        HudPartCount,
    };

    static constexpr const char* FontName = "Vevudod.Font.knv";
    static constexpr const char* SceneName = "Lightning.Scene3d.Knv";
    static constexpr const char* ResultsSolid = "UIENDCOURSE.Solid.knv";
    static constexpr const char* MainSolid = "UIMain.Solid.knv";
    static constexpr const char* RulesSolid = "UIISAFNew.Solid.knv";
    static constexpr const char* PenaltySolid = "UIPenalty.Solid.knv";
    static constexpr const char* ChatSolid = "UIChat.Solid.knv";
    static constexpr const char* RadarSolid = "UIRadarNew.Solid.knv";
    static constexpr const char* HeelSolid = "UIGite.Solid.knv";
    static constexpr const char* EfficiencySolid = "UIEfficacite.Solid.knv";
    static constexpr const char* CompassSolid = "UICompas.Solid.knv";
    static constexpr const char* BoatInfoSolid = "UIBoatInfo.Solid.knv";

    COrqUIPlayer();
    // The font released, the camera switched off, out of its scene and
    // released, the overlay and HUD scenes released, then the panels.
    ~COrqUIPlayer() override;

    // CameraTranslation, whole or one component: stored and applied.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    // Three members by index: the node's (0), then CameraTranslation and
    // MainCamera; the game UI player's Player is not among them.
    u32 GetMemberId(u32 index) const override;
    u32 GetMemberCount() const override;

    // Builds the HUD scenes and camera over the window's viewport, the HUD
    // scene clearing with the race's clear colour.
    void Init(CSystemWindow* window, const GmVec3& clearColour);
    // The camera's current rotation with CameraTranslation.
    void ApplyCameraTranslation();

    // Each makes its panel from its solid, places it in the HUD scene and
    // gives it the game player as owner; a dock then takes its state. The
    // penalty panel shows its rule texts on the rules dock, whichever of the
    // two is made first.
    COrqResultsPanel* CreateResultsPanel();
    COrqMainPanel* CreateMainPanel();
    COrqPenaltyPanel* CreatePenaltyPanel();
    COrqBoatInfoPanel* CreateBoatInfoPanel();
    COrqIsafDock* CreateRulesDock(u32 state);
    COrqChatDock* CreateChatDock(u32 state);
    COrqRadarDock* CreateRadarDock(u32 state);
    COrqHeelDock* CreateHeelDock(u32 state);
    COrqEfficiencyDock* CreateEfficiencyDock(u32 state);
    COrqCompassDock* CreateCompassDock(u32 state);

    // Without a boat nothing; else each existing panel's update in the
    // EHudPart order, then the message line's. The first update with a boat
    // tells the player how the sails are trimmed: "Automatic Sails Mode"
    // (the trim keys do nothing then) or "Manual Sails Mode".
    void Update() override;

    COrqHudMessage& GetMessage() { return m_Message; }
    const COrqHudMessage& GetMessage() const { return m_Message; }

    // Panels out of range are ignored (and read as 0). A panel's state is
    // its dock's state word once a running turn is over, whether the turn
    // came from a panel action or from a click on the dock's handle.
    void TogglePanel(u32 panel);
    // Puts the dock in that state at once (a dock still turning keeps on).
    void SetPanelShown(u32 panel, bool shown);
    bool IsPanelShown(u32 panel) const;
    // The chat action: the chat dock asked for entry mode (without a chat
    // dock the panel is only marked shown and typing).
    void OpenChat();
    // While the player types a chat line the game's key actions are off.
    bool IsChatTyping() const { return m_ChatTyping; }
    void SetChatTyping(bool typing) { m_ChatTyping = typing; }
    // The rules panel's visibility flag (what it shows of the incidents).
    void ToggleIsafVisible() { m_IsafVisible = !m_IsafVisible; }
    bool IsIsafVisible() const { return m_IsafVisible; }

    // The whole display drawn or not (the game's in-game menu stands alone
    // over the race): its camera switched on or off, its overlay scenes and
    // the radar's shown or hidden. Shown at creation.
    void SetDisplayShown(bool shown);
    bool IsDisplayShown() const { return m_DisplayShown; }

    COrqUIBase* GetHudPart(u32 part) const;
    COrqMainPanel* GetMainPanel() const;
    COrqChatDock* GetChatDock() const;
    // The dock a panel action works on, or null.
    COrqHudDock* GetPanelDock(u32 panel) const;
    CScene2d* GetOverlayScene() const;
    CScene3d* GetHudScene() const;
    CPlugFont* GetFont() const;
    CSceneCamera* GetMainCamera() const { return m_MainCamera; }
    const GmVec3& GetCameraTranslation() const { return m_trMainCamera; }

protected:
    // One panel's per-frame step.
    virtual void UpdatePart(u32 part, CSceneToyBoat* boat);

private:
    // Sets the panel up from its solid, builds it, places it in the HUD scene
    // with the game player as owner, and keeps it.
    void Install(u32 part, COrqUIBase* panel, const char* solid);
    void ReleaseCamera();

    GmVec3 m_trMainCamera{0.f, 0.f, 0.f};
    CSceneCamera* m_MainCamera = nullptr; // counted
    CMwNodRef<CMwNod> m_OverlayScene;     // CScene2d
    CMwNodRef<CMwNod> m_HudScene;         // CScene3d
    CMwNodRef<CMwNod> m_Font;             // CPlugFont
    CMwNodRef<COrqUIBase> m_Parts[HudPartCount];
    COrqHudMessage m_Message;
    bool m_PanelShown[PanelCount] = {};
    bool m_ChatTyping = false;
    bool m_IsafVisible = true;
    bool m_DisplayShown = true;
    bool m_SailModeTold = false;
};
