/*
 * Builds and drives a local player's HUD. Init loads the font, adds a 2D overlay to the player's
 * view camera, copies or creates a 3D HUD scene and puts an orthographic camera on it. The Create
 * functions make each panel or dock, and Install builds it, places it in that scene and stores it
 * in m_Parts at its EHudPart slot. Update walks m_Parts in slot order through UpdatePart, which
 * casts each slot to the class its Create function makes, so a slot must only hold that class.
 * Panel actions reach a dock's slot through PanelParts and keep m_PanelShown in step with that
 * dock's resting state.
 */
#include "regatta/OrqUIPlayer.h"

#include "foundation/param/MwParamStruct.h"
#include "game/GameControlPlayer.h"
#include "game/GamePlayer.h"
#include "geometry/GmBox.h"
#include "geometry/GmFrustum.h"
#include "hms/HmsCamera.h"
#include "hms/HmsZone.h"
#include "light/GxLightAccess.h"
#include "plug/text/PlugFont.h"
#include "regatta/OrqBoatInfoPanel.h"
#include "regatta/OrqChatDock.h"
#include "regatta/OrqCompassDock.h"
#include "regatta/OrqControlPlayer.h"
#include "regatta/OrqEfficiencyDock.h"
#include "regatta/OrqHeelDock.h"
#include "regatta/OrqHudDock.h"
#include "regatta/OrqIsafDock.h"
#include "regatta/OrqLanguage.h"
#include "regatta/OrqMainPanel.h"
#include "regatta/OrqPenaltyPanel.h"
#include "regatta/OrqRadarDock.h"
#include "regatta/OrqResultsPanel.h"
#include "regatta/OrqUIBase.h"
#include "scene/Scene2d.h"
#include "scene/Scene3d.h"
#include "scene/SceneCamera.h"
#include "scene/SceneObjectLink.h"
#include "scene/SceneSector.h"
#include "scene/boat/SceneToyBoat.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(COrqUIPlayer, CGameUIPlayer)

struct COrqUIPlayer::SMwMembers
{
    using C = COrqUIPlayer;
    // Writable through VirtualSet, which also moves the camera at once; a plain field write would
    // not.
    static inline CMwMemberInfoVec3 CameraTranslation =
        MwMemberVec3(Member_CameraTranslation, "CameraTranslation", MW_FIELD(C, m_trMainCamera),
                     "CameraTranslation", MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet);
    // Read only: Init makes the camera and ReleaseCamera drops it.
    static inline CMwMemberInfoClass MainCamera =
        MwMemberClass(Member_MainCamera, "MainCamera", MW_FIELD(C, m_MainCamera), "MainCamera", MwAccess_Read,
                      MwToolFlags_Default, &CSceneCamera::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&CameraTranslation, &MainCamera};
};
MW_REGISTER_MEMBERS(COrqUIPlayer, COrqUIPlayer::SMwMembers::Table)

// The enumeration skips the game UI player: index 0 is the node's member,
// then the class's own, so that a browser or a script that walks or indexes
// the members finds CameraTranslation at 1 and MainCamera at 2.
u32 COrqUIPlayer::GetMemberId(u32 index) const
{
    const u32 nodCount = CMwNod::s_MwClassInfo.m_MemberCount;
    if (index < nodCount)
        return CMwNod::GetMemberId(index);
    index -= nodCount;
    // Past the class's own two members the id is 0; with one node member, index 2 gives ClassId +
    // 1 (MainCamera) and index 3 gives 0.
    return index < s_MwClassInfo.m_MemberCount ? ClassId + index : 0u;
}

u32 COrqUIPlayer::GetMemberCount() const
{
    // Kept equal to the range GetMemberId answers: the node's members plus this class's, with the
    // game UI player's members left out.
    return CMwNod::s_MwClassInfo.m_MemberCount + s_MwClassInfo.m_MemberCount;
}

namespace
{
// The HUD field: 11 x 8.25 units seen along z from 0 to 10.
constexpr GmVec3 HudBoxCentre{0.f, 0.f, 5.f};
// Half sizes around the centre: x from -5.5 to 5.5, y from -4.125 to 4.125, z from 0 to 10.
constexpr GmVec3 HudBoxHalfSize{5.5f, 4.125f, 5.f};
// Init writes this into m_trMainCamera, replacing anything VirtualSet stored before.
constexpr GmVec3 HudCameraTranslation{0.f, 0.f, -2.f};
// Passed to Setup; Init then gives the camera an orthographic frustum when it has an Hms camera.
constexpr f32 HudCameraFov = 60.f;
// Panel actions to HUD parts.
constexpr u32 PanelParts[COrqUIPlayer::PanelCount] = {
    COrqUIPlayer::Hud_Chat, COrqUIPlayer::Hud_Rules,      COrqUIPlayer::Hud_Radar,
    COrqUIPlayer::Hud_Heel, COrqUIPlayer::Hud_Efficiency, COrqUIPlayer::Hud_Compass};

// Loads a node of the class by name; the caller takes it (counted), or null.
CMwNodRef<CMwNod> LoadByName(const char* name, u32 classId)
{
    CMwNod* loaded = nullptr;
    const bool ok = LoadNodByName(name, loaded, classId);
    // The node is held before the checks, so each early return below drops it through this
    // reference.
    CMwNodRef<CMwNod> held(loaded);
    // An empty reference on a failed load, a null node or a node of another class, so callers can
    // test the result as a bool.
    if (!ok || !loaded || !loaded->IsKindOf(classId))
        return {};
    return held;
}
} // namespace

COrqUIPlayer::COrqUIPlayer()
{
    // The message line gets its owner before any Show or Update reaches it.
    m_Message.SetOwner(this);
}

COrqUIPlayer::~COrqUIPlayer()
{
    // The HUD scene holds the panels as well: ours go first.
    for (CMwNodRef<COrqUIBase>& part : m_Parts)
        part.Reset();
    m_Font.Reset();
    // Runs while m_HudScene is still held, so the camera can be taken out of the scene before the
    // scene is released.
    ReleaseCamera();
    m_OverlayScene.Reset();
    m_HudScene.Reset();
}

void COrqUIPlayer::ReleaseCamera()
{
    // The pointer is null after the store below, so a second call returns here.
    if (!m_MainCamera)
        return;
    m_MainCamera->SwitchOff();
    // Without a HUD scene the camera is only switched off and released.
    if (CScene3d* scene = GetHudScene())
        scene->RemoveCamera(m_MainCamera);
    MwStoreRef(m_MainCamera, nullptr);
}

u32 COrqUIPlayer::VirtualSet(CMwMemberPath* path, const void* value)
{
    // Every other member, MainCamera included, goes to the game UI player.
    if (MwCurrentMemberId(path) != Member_CameraTranslation)
        return CGameUIPlayer::VirtualSet(path, value);
    if (!value)
        return MwParam_NullOrRange;
    // Pops this member so StructSet sees only what remains of the path: the whole vector, or one
    // of the three floats starting at x.
    path->Pop(nullptr);
    const u32 status = CMwParamStruct::StructSet(&m_trMainCamera.x, 3, path, value);
    // The camera moves only on MwParam_Ok.
    if (status == MwParam_Ok)
        ApplyCameraTranslation();
    return status;
}

CScene2d* COrqUIPlayer::GetOverlayScene() const
{
    // Init only stores a CScene2d here; null before Init or when the player had no view camera.
    return static_cast<CScene2d*>(m_OverlayScene.Get());
}

CScene3d* COrqUIPlayer::GetHudScene() const
{
    // Null before Init; afterwards either the checked copy or a new CScene3d.
    return static_cast<CScene3d*>(m_HudScene.Get());
}

CPlugFont* COrqUIPlayer::GetFont() const
{
    // Null when the font failed to load or was of another class.
    return static_cast<CPlugFont*>(m_Font.Get());
}

void COrqUIPlayer::Init(CSystemWindow* window, const GmVec3& clearColour)
{
    // The overlay over the player's own view.
    CGameControlPlayer* control = m_GamePlayer ? m_GamePlayer->GetControl() : nullptr;
    // Without a game player, a control or a view camera no overlay is made and GetOverlayScene
    // stays null.
    if (CSceneCamera* viewCamera = control ? control->GetCamera() : nullptr)
    {
        CMwNodRef<CScene2d> overlay = new CScene2d;
        overlay->CreateSector(-1.f, -1.f, 1.f, 1.f);
        viewCamera->AddOverlay(overlay.Get());
        m_OverlayScene = overlay.Get();
    }

    if (CMwNodRef<CMwNod> font = LoadByName(FontName, CPlugFont::ClassId))
        m_Font = font.Get();

    // The HUD scene: a copy of the lighting scene, or an empty one.
    CMwNodRef<CMwNod> scene;
    if (CMwNodRef<CMwNod> loaded = LoadByName(SceneName, CScene3d::ClassId))
    {
        CMwNod* copy = loaded.Get();
        // DuplicateNod hands back a new node in copy; it is used only when the call succeeded and
        // gave a different CScene3d, so the loaded scene itself never becomes the HUD scene.
        if (DuplicateNod(copy, false) && copy && copy != loaded.Get() && copy->IsKindOf(CScene3d::ClassId))
            scene = copy;
        else if (copy && copy != loaded.Get())
        {
            // Taking a counted reference and letting it go at once releases a copy of the wrong
            // class.
            CMwNodRef<CMwNod> dropped(copy); // a copy of another class goes
        }
    }
    // Reached when the scene failed to load, or its copy failed or was of another class.
    if (!scene)
    {
        // Without the lighting scene's settings the display draws without
        // fog: its panels keep their colours at any depth.
        CMwNodRef<CScene3d> empty = new CScene3d;
        CSceneSector* sector = empty->AddNewSector();
        if (CHmsZone* zone = sector ? sector->GetZone() : nullptr)
            zone->SetFogFormula(EHmsFogFormula_None);
        scene = empty.Get();
    }
    m_HudScene = scene.Get();
    CScene3d* hud = GetHudScene();
    // A copied scene with no sector gets one here.
    if (hud->GetSectorCount() == 0)
        hud->AddNewSector();
    hud->m_CameraClearColor = clearColour;

    // A second Init keeps the existing camera and only resets its translation, frustum and clear
    // settings.
    if (!m_MainCamera)
    {
        MwStoreRef(m_MainCamera, new CSceneCamera);
        m_MainCamera->Setup(hud, window, HudCameraFov, false);
    }
    m_trMainCamera = HudCameraTranslation;
    ApplyCameraTranslation();

    if (CHmsCamera* camera = m_MainCamera->GetHmsCamera())
    {
        GmFrustum frustum{};
        frustum.SetOrtho(GmBox{HudBoxCentre, HudBoxHalfSize});
        camera->SetFrustum(frustum);
        // The field stays 11 x 8.25 whatever the viewport's shape.
        camera->SetRatioFollowsViewport(false);
        // Drawn over the race: its colour kept, depth and stencil cleared.
        camera->m_Clear.m_ClearColor = 0;
        camera->m_Clear.m_ClearDepth = 1;
        camera->m_Clear.m_ClearStencil = 1;
    }
    // Switched on whatever m_DisplayShown says; only SetDisplayShown turns it off.
    m_MainCamera->SwitchOn();
}

void COrqUIPlayer::ApplyCameraTranslation()
{
    // Before Init the value just waits in m_trMainCamera, and Init then overwrites it.
    if (!m_MainCamera)
        return;
    const CHmsCamera* camera = m_MainCamera->GetHmsCamera();
    // Only the translation is replaced; the rotation comes from the camera's current location, or
    // identity without an Hms camera.
    GmIso4 location = camera ? camera->GetLocation() : GmIso4Identity;
    location.m_Trans = m_trMainCamera;
    m_MainCamera->SetLocation(location);
    // The camera follows its carrier (at the origin of the display's scene)
    // every frame: the translation lasts as the link's place relative to it.
    if (CSceneObjectLink* link = m_MainCamera->GetActiveLink())
    {
        GmIso4 relative = link->GetRelativeLocation();
        relative.m_Trans = m_trMainCamera;
        link->SetRelativeLocation(relative);
    }
}

// ---------------------------------------------------------------------------
// Panels

void COrqUIPlayer::Install(u32 part, COrqUIBase* panel, const char* solid)
{
    // Keeps the new panel alive through Install; after the slot is assigned, m_Parts holds its own
    // reference.
    CMwNodRef<COrqUIBase> held(panel);
    // A solid already named by the panel's Setup is kept; only an unnamed panel is initialised
    // from solid.
    if (panel->GetSolidName().GetLength() == 0)
        panel->Init(solid, nullptr, 0);
    panel->BuildVisual();
    if (CScene3d* scene = GetHudScene())
        panel->PlaceInScene(scene);
    panel->SetOwner(m_GamePlayer);
    // Assigning the slot replaces any panel already made for that part.
    m_Parts[part] = panel;
}

COrqResultsPanel* COrqUIPlayer::CreateResultsPanel()
{
    // Returned as a raw pointer; the reference lives in m_Parts.
    COrqResultsPanel* panel = new COrqResultsPanel;
    panel->Setup(ResultsSolid, nullptr);
    Install(Hud_Results, panel, ResultsSolid);
    return panel;
}

COrqMainPanel* COrqUIPlayer::CreateMainPanel()
{
    COrqMainPanel* panel = new COrqMainPanel;
    panel->Setup(MainSolid, nullptr);
    Install(Hud_Main, panel, MainSolid);
    return panel;
}

COrqPenaltyPanel* COrqUIPlayer::CreatePenaltyPanel()
{
    COrqPenaltyPanel* panel = new COrqPenaltyPanel;
    panel->Setup(PenaltySolid, nullptr);
    Install(Hud_Penalty, panel, PenaltySolid);
    // Null when the rules dock is not made yet; CreateRulesDock links the two later.
    panel->SetRulesDock(static_cast<COrqIsafDock*>(m_Parts[Hud_Rules].Get()));
    return panel;
}

COrqBoatInfoPanel* COrqUIPlayer::CreateBoatInfoPanel()
{
    COrqBoatInfoPanel* panel = new COrqBoatInfoPanel;
    panel->Setup(BoatInfoSolid, nullptr);
    Install(Hud_BoatInfo, panel, BoatInfoSolid);
    return panel;
}

COrqIsafDock* COrqUIPlayer::CreateRulesDock(u32 state)
{
    COrqIsafDock* dock = new COrqIsafDock;
    dock->Setup(RulesSolid, nullptr);
    Install(Hud_Rules, dock, RulesSolid);
    dock->SetState(state);
    // Any non-zero state word counts as shown.
    m_PanelShown[Panel_Isaf] = state != 0;
    if (auto* penalty = static_cast<COrqPenaltyPanel*>(m_Parts[Hud_Penalty].Get()))
        penalty->SetRulesDock(dock);
    return dock;
}

COrqChatDock* COrqUIPlayer::CreateChatDock(u32 state)
{
    COrqChatDock* dock = new COrqChatDock;
    // The chat and radar docks are set up with this UI player as well; the other docks and panels
    // are not.
    dock->Setup(ChatSolid, nullptr, this);
    Install(Hud_Chat, dock, ChatSolid);
    dock->SetState(state);
    m_PanelShown[Panel_Chat] = state != 0;
    return dock;
}

COrqRadarDock* COrqUIPlayer::CreateRadarDock(u32 state)
{
    COrqRadarDock* dock = new COrqRadarDock;
    dock->Setup(RadarSolid, nullptr, this);
    Install(Hud_Radar, dock, RadarSolid);
    dock->SetState(state);
    m_PanelShown[Panel_Radar] = state != 0;
    return dock;
}

COrqCompassDock* COrqUIPlayer::CreateCompassDock(u32 state)
{
    COrqCompassDock* dock = new COrqCompassDock;
    dock->Setup(CompassSolid, nullptr);
    Install(Hud_Compass, dock, CompassSolid);
    dock->SetState(state);
    m_PanelShown[Panel_Boussole] = state != 0;
    return dock;
}

COrqHeelDock* COrqUIPlayer::CreateHeelDock(u32 state)
{
    COrqHeelDock* dock = new COrqHeelDock;
    dock->Setup(HeelSolid, nullptr);
    Install(Hud_Heel, dock, HeelSolid);
    dock->SetState(state);
    m_PanelShown[Panel_Gite] = state != 0;
    return dock;
}

COrqEfficiencyDock* COrqUIPlayer::CreateEfficiencyDock(u32 state)
{
    COrqEfficiencyDock* dock = new COrqEfficiencyDock;
    dock->Setup(EfficiencySolid, nullptr);
    Install(Hud_Efficiency, dock, EfficiencySolid);
    dock->SetState(state);
    m_PanelShown[Panel_Efficacite] = state != 0;
    return dock;
}

COrqUIBase* COrqUIPlayer::GetHudPart(u32 part) const
{
    // Null for an index past HudPartCount and for a part never created.
    return part < HudPartCount ? m_Parts[part].Get() : nullptr;
}

COrqMainPanel* COrqUIPlayer::GetMainPanel() const
{
    return static_cast<COrqMainPanel*>(m_Parts[Hud_Main].Get());
}

COrqChatDock* COrqUIPlayer::GetChatDock() const
{
    return static_cast<COrqChatDock*>(m_Parts[Hud_Chat].Get());
}

// PanelParts gives the slot: Panel_Radar (2) maps to Hud_Radar, Panel_Chat (0) to Hud_Chat.
COrqHudDock* COrqUIPlayer::GetPanelDock(u32 panel) const
{
    // Every panel an action names is a dock.
    return panel < PanelCount ? static_cast<COrqHudDock*>(m_Parts[PanelParts[panel]].Get()) : nullptr;
}

// ---------------------------------------------------------------------------
// Per-frame step

void COrqUIPlayer::SetDisplayShown(bool shown)
{
    m_DisplayShown = shown;
    // Without a camera only the flag, the overlay and the radar change.
    if (m_MainCamera)
    {
        if (shown)
            m_MainCamera->SwitchOn();
        else
            m_MainCamera->SwitchOff();
    }
    if (CScene2d* overlay = GetOverlayScene())
        overlay->SetVisible(shown);
    // The radar dock refreshes its own scene's visibility too.
    if (auto* radar = static_cast<COrqRadarDock*>(m_Parts[Hud_Radar].Get()))
        radar->RefreshSceneShown();
}

void COrqUIPlayer::Update()
{
    CSceneMobil* mobil = m_GamePlayer ? m_GamePlayer->GetMobil() : nullptr;
    // No game player or no mobil: no panel updates and no message-line update this frame.
    if (!mobil)
        return;
    // A mobil of another class still runs the panels, with a null boat.
    CSceneToyBoat* boat =
        mobil->IsKindOf(CSceneToyBoat::ClassId) ? static_cast<CSceneToyBoat*>(mobil) : nullptr;
    for (u32 part = 0; part < HudPartCount; ++part)
        if (m_Parts[part])
            UpdatePart(part, boat);
    // Told once per UI player; frames without a boat leave it for later.
    if (boat && !m_SailModeTold)
    {
        // Logged: the chat history keeps it after the line moves on.
        m_SailModeTold = true;
        const u32 text =
            boat->m_bAutoTrim ? COrqControlPlayer::TextAutoSailsOn : COrqControlPlayer::TextAutoSailsOff;
        m_Message.Show(COrqLanguage::GetString(text), 0, 0, 0);
    }
    m_Message.Update();
}

void COrqUIPlayer::UpdatePart(u32 part, CSceneToyBoat* boat)
{
    COrqUIBase* panel = m_Parts[part].Get();
    // The chat dock updates without the boat; every other part gets it, possibly null.
    switch (part)
    {
    case Hud_BoatInfo:
        static_cast<COrqBoatInfoPanel*>(panel)->Update(boat);
        break;
    case Hud_Main:
        static_cast<COrqMainPanel*>(panel)->Update(boat);
        break;
    case Hud_Rules:
        static_cast<COrqIsafDock*>(panel)->Update(boat);
        break;
    case Hud_Chat:
        static_cast<COrqChatDock*>(panel)->Update();
        break;
    case Hud_Heel:
        static_cast<COrqHeelDock*>(panel)->Update(boat);
        break;
    case Hud_Efficiency:
        static_cast<COrqEfficiencyDock*>(panel)->Update(boat);
        break;
    case Hud_Compass:
        static_cast<COrqCompassDock*>(panel)->Update(boat);
        break;
    case Hud_Penalty:
        static_cast<COrqPenaltyPanel*>(panel)->Update(boat);
        break;
    case Hud_Results:
        static_cast<COrqResultsPanel*>(panel)->Update(boat);
        break;
    case Hud_Radar:
        static_cast<COrqRadarDock*>(panel)->Update(boat);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Panel actions

void COrqUIPlayer::TogglePanel(u32 panel)
{
    if (panel >= PanelCount)
        return;
    if (COrqHudDock* dock = GetPanelDock(panel))
    {
        // A dock already turning ignores the action: the state follows it.
        dock->Toggle();
        m_PanelShown[panel] = dock->GetRestingState() != 0;
        return;
    }
    // Without a dock the kept flag alone flips.
    SetPanelShown(panel, !m_PanelShown[panel]);
}

void COrqUIPlayer::SetPanelShown(u32 panel, bool shown)
{
    if (panel >= PanelCount)
        return;
    m_PanelShown[panel] = shown;
    // A dock that is turning keeps its animation, but the flag is still set.
    if (COrqHudDock* dock = GetPanelDock(panel); dock && !dock->IsAnimating())
        dock->SetState(shown ? 1 : 0);
    // Hiding the chat also ends typing mode.
    if (panel == Panel_Chat && !shown)
        m_ChatTyping = false;
}

bool COrqUIPlayer::IsPanelShown(u32 panel) const
{
    if (panel >= PanelCount)
        return false;
    // The dock's resting state takes precedence over the flag, which can lag behind when the dock
    // was turned from its handle.
    if (const COrqHudDock* dock = GetPanelDock(panel))
        return dock->GetRestingState() != 0;
    return m_PanelShown[panel];
}

void COrqUIPlayer::OpenChat()
{
    m_PanelShown[Panel_Chat] = true;
    // With a chat dock m_ChatTyping is left to the dock; only without one is it set here.
    if (COrqChatDock* dock = GetChatDock())
        dock->OpenEntry();
    else
        m_ChatTyping = true;
}
