// The second racing mode's menus, built in code as models and floating texts
// in a 2D scene over the menu camera: the main page, the pilot selection,
// the race selection with its preview camera, and the loading page; their
// navigation with the input port's six default actions and their
// animations.
#include "game/modes/Galevin.h"

#include "anim/MotionCmdBase.h"
#include "anim/MotionPlayer.h"
#include "audio/AudioPort.h"
#include "audio/PlugMusic.h"
#include "audio/PlugSound.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "game/modes/GalevinRace.h"
#include "game/modes/SceneToyFloatingText.h"
#include "hms/HmsCamera.h"
#include "hms/HmsItem.h"
#include "hms/HmsViewport.h"
#include "input/InputHistory.h"
#include "input/InputPort.h"
#include "input/NamedEntry.h"
#include "plug/shader/PlugShaderGeneric.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "scene/Scene2d.h"
#include "scene/Scene3d.h"
#include "scene/SceneCamera.h"
#include "scene/SceneMobil.h"
#include "scene/SceneSector.h"
#include "system/SystemNodArchive.h"

#include <cmath>
#include <numbers>
#include <string>
#include <tuple>

// Indexed by the menu solid codes; the six pilot files come first, in slot order, as BuildMenuPage
// reads them from MenuSolid_PilotFirst.
const char* const CGalevin::MenuSolidFiles[MenuSolid_Count] = {
    "MenuPilotFemale1.Solid.knv", "MenuPilotFemale2.Solid.knv", "MenuPilotFemale3.Solid.knv",
    "MenuPilotMale1.Solid.knv",   "MenuPilotMale2.Solid.knv",   "MenuPilotMale3.Solid.knv",
    "MenuSelectPlayer.Solid.knv", "MenuRaceDemo.Solid.knv",     "MenuSelectRace.Solid.knv",
    "MenuArrowLeft.Solid.knv",    "MenuArrowRight.Solid.knv",   "MenuLoading.Solid.knv",
};
// Indexed by the menu sound codes; ShowMenu loads each one that is missing as non-3D and
// non-looping.
const char* const CGalevin::MenuSoundFiles[MenuSound_Count] = {
    "MenuMainChangeSelect.Sound.knv", "MenuMainSelect.Sound.knv",       "MenuPlayerChangeSelect.Sound.knv",
    "MenuPlayerSelect.Sound.knv",     "MenuRaceChangeSelect.Sound.knv", "MenuRaceSelect.Sound.knv",
};
// Pilot labels indexed by pilot slot 0 to 5; the line break and leading spaces lay each name over
// two lines.
const char* const CGalevin::PilotNames[PilotCount] = {
    "Ilona\n  Marsac",   " Selma\nTroviel", "Aude\n Lanvoy",
    "Bastien\n  Corlay", " Hugo\nPerrenot", "Mathis\n Quillec",
};

namespace
{
// The menu's clear colour as RGBA between 0 and 1, each channel a byte value over 255.
constexpr f32 MenuClear[4] = {243.f / 255.f, 233.f / 255.f, 166.f / 255.f, 1.f};
// The two sizes every menu text is given through SetFontAndText.
constexpr f32 MenuTextSize0 = 0.2f;
constexpr f32 MenuTextSize1 = 1.0f;
// The y of the top row (index 0) and of the bottom row (index 1) of pilot slots.
constexpr f32 PilotRowY[2] = {0.0833333f, -0.625f};
// The x of the three columns; column 0 lies at +0.5, so pilot 0 sits toward larger x.
constexpr f32 PilotModelX[3] = {0.5f, 0.f, -0.5f};
// Each pilot's label place, above its model: 0.2 over the top row and -0.5 over the bottom row at
// -0.625.
constexpr GmVec3 PilotLabelAt[CGalevin::PilotCount] = {{0.75f, 0.2f, 0.f},  {0.2f, 0.2f, 0.f},
                                                       {-0.25f, 0.2f, 0.f}, {0.75f, -0.5f, 0.f},
                                                       {0.3f, -0.5f, 0.f},  {-0.25f, -0.5f, 0.f}};
// Where a single player's chosen pilot ends its glide after the choice.
constexpr GmVec3 GlideEnd = {0.f, -0.2708333f, 0.f};
// A numbered cursor's number, from the pilot's place: beside the cursor's
// frame, half way down it, on the side away from the pilot's name (the
// names stand above the places, toward larger x).
constexpr GmVec3 PilotNumberOffset = {-0.19f, -0.29f, 0.f};
// Pilot slots' positions: pilots 0-2 on the top row, 3-5 on the bottom.
GmVec3 PilotModelAt(u32 pilot)
{
    // Pilot 4 gives x = PilotModelX[1] = 0 and y = PilotRowY[1] = -0.625; the modulo keeps any
    // larger index within the two rows.
    return {PilotModelX[pilot % 3], PilotRowY[pilot / 3 % 2], 0.f};
}

// The node of the file when it loads and is of the class; null otherwise.
template <class T>
CMwNodRef<T> LoadMenuNod(const char* name, u32 classId)
{
    // The reference takes hold of whatever was loaded, so a node that fails the checks is let go
    // when the function returns.
    CMwNod* loaded = nullptr;
    const bool ok = LoadNodByName(name, loaded, classId);
    CMwNodRef<CMwNod> held(loaded);
    // A failed load, a null node or a node of another class all give an empty reference.
    if (!ok || loaded == nullptr || !loaded->IsKindOf(classId))
        return {};
    return CMwNodRef<T>(static_cast<T*>(loaded));
}

void SetViewportClear(CHmsViewport* viewport, const f32 (&rgba)[4])
{
    if (viewport == nullptr)
        return;
    viewport->m_Clear.m_Red = rgba[0];
    viewport->m_Clear.m_Green = rgba[1];
    viewport->m_Clear.m_Blue = rgba[2];
    viewport->m_Clear.m_Alpha = rgba[3];
}

void PlaceMenuMobil(CSceneMobil* mobil, const GmVec3& position, f32 scale)
{
    if (mobil == nullptr)
        return;
    // A uniform scale on the rotation, then the position as translation.
    GmIso4 at;
    at.SetIdentity();
    at.m_Rot.Scale(scale);
    at.SetTranslation(position.x, position.y, position.z);
    mobil->SetLocation(at);
}

void ShowMenuMobil(CSceneMobil* mobil, bool shown)
{
    if (mobil == nullptr)
        return;
    if (shown)
        mobil->Show();
    else
        mobil->Hide();
}

// The colour (1, 1, 1, alpha) on the shader of the mobil's tree, or on its
// sub-trees' shaders when its own has none.
void SetMenuMobilAlpha(CSceneMobil* mobil, f32 alpha)
{
    CPlugTree* tree = mobil ? mobil->GetTree() : nullptr;
    if (tree == nullptr)
        return;
    const f32 rgba[4] = {1.f, 1.f, 1.f, alpha};
    const auto apply = [&rgba](CPlugTree* node)
    {
        CPlugShader* shader = node ? node->GetShader() : nullptr;
        // Only generic shaders take the colour; others are left untouched.
        if (shader != nullptr && shader->IsKindOf(CPlugShaderGeneric::ClassId))
            static_cast<CPlugShaderGeneric*>(shader)->SetColors(rgba, true, true);
    };
    // A shader on the tree itself wins; only without one are the direct children's shaders set,
    // and deeper nodes are left as they are.
    if (tree->GetShader() != nullptr)
        apply(tree);
    else
        for (u32 i = 0; i < tree->GetChildCount(); ++i)
            apply(tree->GetChild(i));
}

void AnimateMenuText(CSceneMobil* mobil, bool floating)
{
    // The mobil must be a floating text or null; the cast does not check its kind.
    auto* text = static_cast<CSceneToyFloatingText*>(mobil);
    if (text == nullptr)
        return;
    if (floating)
    {
        // Starts only when no animation command is installed, so calling it every frame does not
        // restart the float.
        if (text->GetAnimationCommand() == nullptr || !text->GetAnimationCommand()->IsInstalled())
            text->StartAnimation();
    }
    else
        text->StopAnimation();
}
} // namespace

f32 CGalevin::MenuBlinkAlpha(f32 seconds)
{
    // A blink between 0 and 1 with a one-second period: 0 s gives 0.5, 0.25 s gives 1, 0.75 s
    // gives 0.
    return (std::sin(2.f * std::numbers::pi_v<f32> * seconds) + 1.f) / 2.f;
}

u32 CGalevin::MenuNow() const
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    // The core timer's milliseconds; 0 when there is no core.
    return core ? *core->GetTimer().GetTime() : 0;
}

void CGalevin::SetMenuSolid(u32 index, CPlugSolid* solid)
{
    // An index out of range is ignored.
    if (index < MenuSolid_Count)
        m_MenuSolids[index] = solid;
}

void CGalevin::SetMenuSound(u32 index, CPlugSound* sound)
{
    if (index < MenuSound_Count)
        m_MenuSounds[index] = sound;
}

void CGalevin::ShowMenu()
{
    // 1. Out of the race; the menu command; the game time stands still.
    m_InRace = 0;
    if (!m_MenuCommand)
    {
        // Made once and kept; later calls only reinstall it.
        m_MenuCommand = new CMwCmdFastCall(this, &CGalevin::StepMenu);
        m_MenuCommand->SetScheme(TrickScheme);
    }
    if (!m_MenuCommand->IsInstalled())
        m_MenuCommand->Install();
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    // Speed 0 stops the game clock in the menus; StartPreviewFlight raises it to 1 for the preview
    // and RemovePreviewCamera puts the old speed back.
    if (core != nullptr)
        core->SetTimeSpeed(0.f);
    // 2. The "Menu" map of the six default actions.
    if (CInputPort* port = GetInputPort())
    {
        port->RemoveAllInputMaps();
        // An empty map of the default kind, so the menu sees only the default actions; the history
        // restarted by frame count feeds StepMenuInput.
        CInputMap* map = port->AddInputMap(CInputPort::MapKindDefault, "Menu");
        port->EndInputMap();
        port->RestartHistory(EInputHistoryMode_FrameCount);
        port->SetInputMap(map);
    }
    // 3. The menu's clear colour.
    SetViewportClear(GetViewport(), MenuClear);
    // 4. The menu resources (a missing one leaves its model or sound out).
    for (u32 i = 0; i < MenuSolid_Count; ++i)
    {
        // Only missing solids load; each loaded tree is preloaded into the viewport when both
        // exist.
        if (!m_MenuSolids[i])
            m_MenuSolids[i] = LoadMenuNod<CPlugSolid>(MenuSolidFiles[i], CPlugSolid::ClassId);
        if (m_MenuSolids[i] && GetViewport() != nullptr && m_MenuSolids[i]->GetTree() != nullptr)
            GetViewport()->PreloadTree(m_MenuSolids[i]->GetTree());
    }
    for (u32 i = 0; i < MenuSound_Count; ++i)
        if (!m_MenuSounds[i])
        {
            m_MenuSounds[i] = LoadMenuNod<CPlugSound>(MenuSoundFiles[i], CPlugSound::ClassId);
            if (m_MenuSounds[i])
            {
                m_MenuSounds[i]->SetType3d(0);
                m_MenuSounds[i]->SetIsLooping(false);
            }
        }
    // 5. The menu music again.
    if (CAudioPort* audio = GetAudioPort(); audio != nullptr && m_MenuMusic)
    {
        audio->StopMusic(m_MenuMusic.Get());
        audio->FadeInMusic(m_MenuMusic.Get());
    }
    // 6. Page 0 (always built on entry).
    m_SelectingPlayer = 0;
    // Clearing the flag lets this build through BuildMenuPage's interval check.
    m_HasBuilt = 0;
    BuildMenuPage(MenuPage_Main);
}

CSceneMobil* CGalevin::AddMenuModel(CPlugSolid* solid, f32 x, f32 y)
{
    // Null without a solid or a menu scene; callers keep null in their lists.
    if (solid == nullptr || !m_Menu2d)
        return nullptr;
    CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
    CMwNodRef<CPlugSolid> instance(solid->Instantiate());
    // The instance when Instantiate gives one, otherwise the shared solid itself.
    mobil->SetSolid(instance ? instance.Get() : solid);
    GmIso4 at;
    at.SetIdentity();
    at.SetTranslation(x, y, 0.f);
    m_Menu2d->AddMobil(mobil.Get(), at);
    // Kept in the model list until EmptyMenuScene clears it.
    m_MenuModels.push_back(mobil);
    return mobil.Get();
}

CSceneMobil* CGalevin::AddMenuText(const char* text, f32 x, f32 y)
{
    // Null without a font or a menu scene; the text is not put in any list here, so callers that
    // animate or relabel it keep it themselves.
    if (!m_Font || !m_Menu2d)
        return nullptr;
    CMwNodRef<CSceneToyFloatingText> toy(new CSceneToyFloatingText);
    toy->SetFontAndText(m_Font.Get(), MenuTextSize0, MenuTextSize1, text);
    GmIso4 at;
    at.SetIdentity();
    at.SetTranslation(x, y, 0.f);
    m_Menu2d->AddMobil(toy.Get(), at);
    return toy.Get();
}

void CGalevin::AddMenuLogo()
{
    CMwNodRef<CPlugSolid> logo = LoadMenuNod<CPlugSolid>(LogoFile, CPlugSolid::ClassId);
    if (!logo)
        return;
    // The logo's bounding-box visibility test is turned off.
    if (CPlugTree* tree = logo->GetTree())
        tree->SetFlag(CPlugTree::Flag_TestBBoxVisibility, false);
    AddMenuModel(logo.Get(), 0.f, 0.8f);
}

void CGalevin::EmptyMenuScene()
{
    // Floating texts and labels stop animating before the references to them are dropped.
    for (const CMwNodRef<CSceneMobil>& text : m_MenuTexts)
        AnimateMenuText(text.Get(), false);
    for (CMwNodRef<CSceneMobil>& label : m_PilotLabels)
    {
        AnimateMenuText(label.Get(), false);
        label = nullptr;
    }
    for (CMwNodRef<CSceneMobil>& model : m_PilotModels)
        model = nullptr;
    // Every list is cleared and every mobil removed from the scene; the scene itself stays over
    // the menu camera.
    m_MenuTexts.clear();
    m_MenuModels.clear();
    m_PilotCursors.clear();
    m_PilotCursorNumbers.clear();
    m_SelectRaceModel = nullptr;
    if (m_Menu2d)
        m_Menu2d->RemoveAllMobils();
}

// Also drops the loaded solids and sounds, so ShowMenu loads them again.
void CGalevin::ReleaseMenuScene()
{
    if (m_Menu2d)
    {
        EmptyMenuScene();
        // Taken off the camera's overlays before the scene's reference is dropped.
        if (m_MenuCamera)
            m_MenuCamera->RemoveOverlay(m_Menu2d.Get());
        m_Menu2d = nullptr;
    }
    for (CMwNodRef<CPlugSolid>& solid : m_MenuSolids)
        solid = nullptr;
    for (CMwNodRef<CPlugSound>& sound : m_MenuSounds)
        sound = nullptr;
}

void CGalevin::RemovePreviewCamera()
{
    // Their flights stop with them.
    for (CSceneObject* object : {static_cast<CSceneObject*>(m_PreviewCamera.Get()),
                                 static_cast<CSceneObject*>(m_PreviewTarget.Get())})
        if (object != nullptr && object->GetMotion() != nullptr)
            object->GetMotion()->Stop();
    // The camera is switched off and detached only when it is in a sector.
    if (m_PreviewCamera)
    {
        m_PreviewCamera->SwitchOff();
        if (m_PreviewCamera->GetSector() != nullptr)
            m_PreviewCamera->Detach();
    }
    m_PreviewCamera = nullptr;
    if (m_PreviewTarget && m_PreviewTarget->GetSector() != nullptr)
        m_PreviewTarget->Detach();
    m_PreviewTarget = nullptr;
    // The game time's speed from before the flight: still in the menus,
    // running under a network session, whose step is timed.
    if (m_TimeSpeedBeforePreview >= 0.f)
        if (CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance())
            core->SetTimeSpeed(m_TimeSpeedBeforePreview);
    m_TimeSpeedBeforePreview = -1.f;
}

void CGalevin::SetupPreviewCamera()
{
    m_PreviewCamera = new CSceneCamera;
    // A camera in the race scene with the race's field of view.
    m_PreviewCamera->Setup(m_RaceScene.Get(), GetWindow(), CameraFieldOfView, true);
    if (CHmsCamera* hms = m_PreviewCamera->GetHmsCamera())
    {
        // The preview occupies the rectangle from (-0.6, -0.6) to (0.6, 0.3).
        hms->SetDrawRect(-0.6f, -0.6f, 0.6f, 0.3f);
        hms->m_Clear.m_ClearColor = 1;
        if (CHmsViewport* viewport = GetViewport())
        {
            // The camera clears with the viewport's colour as it is now, copied before the
            // viewport takes the menu colour below.
            hms->m_Clear.m_Red = viewport->m_Clear.m_Red;
            hms->m_Clear.m_Green = viewport->m_Clear.m_Green;
            hms->m_Clear.m_Blue = viewport->m_Clear.m_Blue;
            hms->m_Clear.m_Alpha = viewport->m_Clear.m_Alpha;
        }
    }
    SetViewportClear(GetViewport(), MenuClear);
    m_PreviewCamera->SwitchOn();
}

namespace
{
// The path as the motion of the object, its clock of the period started at
// the phase (a fraction of the period); false when the path gives no player.
bool StartPathMotion(CSceneObject* object, CMwNod* path, f32 phase, u32 periodMs)
{
    object->AddMotion(path, false);
    CMotion* motion = object->GetMotion();
    // Only a motion player has the clock that sets period and phase.
    if (motion == nullptr || !motion->IsKindOf(CMotionPlayer::ClassId))
        return false;
    auto* player = static_cast<CMotionPlayer*>(motion);
    CMotionCmdBase* clock = player->GetBaseCmd();
    if (clock == nullptr)
        return false;
    clock->SetPeriod(periodMs);
    // The phase is a fraction of the period: 0.5 starts half a lap ahead.
    clock->SetPhase(phase);
    player->Play();
    return true;
}
} // namespace

void CGalevin::StartPreviewFlight()
{
    if (!m_PreviewCamera || !m_RaceScene)
        return;
    CScene3d* scene = m_RaceScene.Get();
    CSceneSector* sector = m_PreviewCamera->GetSector();
    // A flight needs the scene's first path and the camera's sector.
    if (scene->GetPathCount() == 0 || scene->GetPath(0) == nullptr || sector == nullptr)
        return;
    CMwNod* path = scene->GetPath(0);
    if (!StartPathMotion(m_PreviewCamera.Get(), path, 0.f, PreviewPathPeriodMs))
        return;
    // The target: nothing to draw or collide, half a lap ahead.
    m_PreviewTarget = new CSceneMobil;
    m_PreviewTarget->CreateSolid();
    m_PreviewTarget->SetTreeVisible(false);
    m_PreviewTarget->GetItem()->SetCollisionGroup(EHmsCollisionGroup_None);
    sector->AddMobil(m_PreviewTarget.Get(), GmIso4Identity);
    // The target runs the same path and period half a lap ahead, and the camera's target links aim
    // at it.
    StartPathMotion(m_PreviewTarget.Get(), path, 0.5f, PreviewPathPeriodMs);
    m_PreviewCamera->RetargetTargetLinks(m_PreviewTarget.Get());
    if (CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance())
    {
        // The speed is saved only once, so a second flight before RemovePreviewCamera keeps the
        // first saved speed; then 1, so the flight moves while the menu stands still.
        if (m_TimeSpeedBeforePreview < 0.f)
            m_TimeSpeedBeforePreview = core->GetClock().GetSpeed();
        core->SetTimeSpeed(1.f);
    }
}

void CGalevin::PlayMenuSound(u32 sound)
{
    PlayHudSound(GetMenuSound(sound));
}

void CGalevin::BuildMenuPage(u32 page)
{
    const u32 now = MenuNow();
    // Builds closer than the interval to the last one are dropped; unsigned subtraction keeps it
    // right across timer wrap. With an interval of 500, a build at 1000 and another at 1200, the
    // second is dropped.
    if (m_HasBuilt && now - m_LastBuildTime < MenuBuildIntervalMs)
        return;
    m_HasBuilt = 1;
    m_LastBuildTime = now;
    // The menu scene, made once over the menu camera, emptied.
    if (!m_Menu2d)
    {
        m_Menu2d = new CScene2d;
        // The sector spans -1 to 1 on both axes, the space all menu placements use.
        m_Menu2d->CreateSector(-1.f, -1.f, 1.f, 1.f);
        if (m_MenuCamera)
            m_MenuCamera->AddOverlay(m_Menu2d.Get());
    }
    EmptyMenuScene();

    switch (page)
    {
    case MenuPage_Main:
        // Only these three texts enter the text list, so StepMenuAnimations floats the one whose
        // index is the selection.
        for (const auto& [text, x, y] :
             {std::tuple{"Single Player", 0.4f, 0.1f}, std::tuple{"Split Screen", 0.4f, -0.1f},
              std::tuple{"Exit", 0.15f, -0.3f}})
            m_MenuTexts.push_back(CMwNodRef<CSceneMobil>(AddMenuText(text, x, y)));
        m_MenuItemCount = 3;
        m_LobbyPlayerCount = -1;
        AddMenuLogo();
        break;
    case MenuPage_Pilots:
        for (u32 p = 0; p < PilotCount; ++p)
        {
            const GmVec3 at = PilotModelAt(p);
            // Models and labels are stored by pilot index, which SelectMenuItem and ConfirmPilot
            // use as the selection.
            m_PilotModels[p] = AddMenuModel(GetMenuSolid(MenuSolid_PilotFirst + p), at.x, at.y);
            m_PilotLabels[p] = AddMenuText(PilotNames[p], PilotLabelAt[p].x, PilotLabelAt[p].y);
        }
        m_MenuTexts.push_back(CMwNodRef<CSceneMobil>(AddMenuText("Select Player", 0.4f, 0.5f)));
        AddMenuLogo();
        m_ChosenPilots.Clear();
        if (m_GameKind == GalevinGame_Single)
        {
            m_PilotCursors.push_back(CMwNodRef<CSceneMobil>(
                AddMenuModel(GetMenuSolid(MenuSolid_SelectPlayer), PilotModelX[0], PilotRowY[0])));
            // An empty number keeps the cursor and number lists aligned by index; the single
            // player has one chosen pilot.
            m_PilotCursorNumbers.push_back(CMwNodRef<CSceneMobil>());
            m_ChosenPilots.Add(0);
        }
        else if (m_GameKind == GalevinGame_SplitScreen)
        {
            AddPilotCursor(1);
            AddPilotCursor(2);
        }
        m_MenuItemCount = PilotCount;
        m_SelectingPlayer = 0;
        // A guest may not select until allowed; every other kind may.
        m_MaySelect = m_GameKind != GalevinGame_Guest ? 1u : 0u;
        m_LobbyPlayerCount = m_GameKind == GalevinGame_Single        ? 1
                             : m_GameKind == GalevinGame_SplitScreen ? 2
                                                                     : -1;
        break;
    case MenuPage_Race:
    {
        // Without a loaded race the default one is loaded first.
        if (!m_RaceScene)
            LoadRace(DefaultRaceFile);
        RemovePreviewCamera();
        // Without a race there is nothing to preview.
        if (m_RaceScene)
        {
            SetupPreviewCamera();
            StartPreviewFlight();
        }
        // The select model is kept for its blink; both arrows stand at the same place.
        m_SelectRaceModel = AddMenuModel(GetMenuSolid(MenuSolid_SelectRace), 0.f, 0.f);
        m_MenuTexts.push_back(CMwNodRef<CSceneMobil>(AddMenuText("Select Race", 0.4f, 0.5f)));
        m_MenuTexts.push_back(CMwNodRef<CSceneMobil>(AddMenuText("Davuvuru Vedade", 0.45f, -0.8f)));
        AddMenuModel(GetMenuSolid(MenuSolid_ArrowLeft), 0.f, -0.15f);
        AddMenuModel(GetMenuSolid(MenuSolid_ArrowRight), 0.f, -0.15f);
        m_MenuItemCount = 1;
        AddMenuLogo();
        break;
    }
    case MenuPage_Loading:
    {
        RemovePreviewCamera();
        // The loading page clears in black.
        SetViewportClear(GetViewport(), {0.f, 0.f, 0.f, 1.f});
        AddMenuModel(GetMenuSolid(MenuSolid_Loading), 0.f, 0.f);
        if (m_GameKind == GalevinGame_SplitScreen)
        {
            for (u32 i = 0; i < 2 && i < m_ChosenPilots.GetCount(); ++i)
            {
                // An out-of-range choice shows pilot 0; player 1 goes at x 0.5 and player 2 at
                // -0.5.
                const u32 pilot = m_ChosenPilots[i] < PilotCount ? m_ChosenPilots[i] : 0;
                const f32 x = i == 0 ? 0.5f : -0.5f;
                AddMenuModel(GetMenuSolid(MenuSolid_PilotFirst + pilot), x, PilotRowY[0]);
                AddMenuText(PilotNames[pilot], x + 0.25f, 0.2f);
            }
            m_MenuTexts.push_back(CMwNodRef<CSceneMobil>(AddMenuText("Vs", 0.05f, 0.05f)));
        }
        break;
    }
    default:
        // An unknown page leaves the scene empty and the page and selection unchanged, though the
        // build time has already been taken.
        return;
    }
    m_MenuPage = page;
    // Every page built starts at item 0.
    m_MenuSelection = 0;
}

void CGalevin::AddPilotCursor(u32 number)
{
    CSceneMobil* cursor = AddMenuModel(GetMenuSolid(MenuSolid_SelectPlayer), PilotModelX[0], PilotRowY[0]);
    if (cursor != nullptr)
    {
        // The number beside the cursor.
        const GmVec3 at = PilotModelAt(0) + PilotNumberOffset;
        CMwNodRef<CSceneMobil> label(AddMenuText(std::to_string(number).c_str(), at.x, at.y));
        // Only player 1's cursor and number are shown at first.
        if (number != 1)
        {
            cursor->Hide();
            ShowMenuMobil(label.Get(), false);
        }
        m_PilotCursorNumbers.push_back(label);
    }
    else
        m_PilotCursorNumbers.push_back(CMwNodRef<CSceneMobil>());
    m_PilotCursors.push_back(CMwNodRef<CSceneMobil>(cursor));
    // Each cursor adds one chosen-pilot slot, starting at pilot 0.
    m_ChosenPilots.Add(0);
}

void CGalevin::SelectMenuItem(u32 index, bool notify)
{
    // An index at or past the item count is ignored.
    if (index >= m_MenuItemCount)
        return;
    if (m_MenuPage == MenuPage_Main)
        PlayMenuSound(MenuSound_MainChangeSelect);
    else if (m_MenuPage == MenuPage_Pilots)
    {
        // Only the cursor of the player now choosing moves to the slot.
        if (m_SelectingPlayer < m_PilotCursors.size())
        {
            const GmVec3 at = PilotModelAt(index);
            PlaceMenuMobil(m_PilotCursors[m_SelectingPlayer].Get(), at, 1.f);
            PlaceMenuMobil(m_PilotCursorNumbers[m_SelectingPlayer].Get(), at + PilotNumberOffset, 1.f);
        }
        PlayMenuSound(MenuSound_PlayerChangeSelect);
        // Networked games send the move only when asked to, so a received selection is not sent
        // back.
        if (notify && (m_GameKind == GalevinGame_Host || m_GameKind == GalevinGame_Guest))
            SendMenuSelection(index);
    }
    // On the race page the selection changes with no sound.
    m_MenuSelection = index;
}

void CGalevin::ConfirmPilot()
{
    // Nothing once every player has chosen.
    if (m_SelectingPlayer >= m_ChosenPilots.GetCount())
        return;
    m_ChosenPilots[m_SelectingPlayer] = m_MenuSelection;
    const u32 chosen = m_SelectingPlayer++;
    // The page time restarts, timing the glide or the wait before the race page.
    m_PageTime = MenuNow();
    const bool remaining = m_SelectingPlayer < m_ChosenPilots.GetCount();
    // A single player's other pilots and the cursor are hidden; the glide starts at the pilot's
    // slot and the label keeps its offset from the model.
    if (m_GameKind == GalevinGame_Single)
    {
        const u32 pilot = m_MenuSelection;
        for (u32 p = 0; p < PilotCount; ++p)
            if (p != pilot)
                ShowMenuMobil(m_PilotModels[p].Get(), false);
        m_GlideStart = PilotModelAt(pilot);
        m_GlideOffset = PilotLabelAt[pilot] - m_GlideStart;
        for (const CMwNodRef<CSceneMobil>& cursor : m_PilotCursors)
            ShowMenuMobil(cursor.Get(), false);
    }
    else if (remaining && m_SelectingPlayer < m_PilotCursors.size())
    {
        // The next player's cursor on the first pilot, the previous one's
        // hidden.
        ShowMenuMobil(m_PilotCursors[m_SelectingPlayer].Get(), true);
        ShowMenuMobil(m_PilotCursorNumbers[m_SelectingPlayer].Get(), true);
        if (chosen < m_PilotCursors.size())
        {
            ShowMenuMobil(m_PilotCursors[chosen].Get(), false);
            ShowMenuMobil(m_PilotCursorNumbers[chosen].Get(), false);
        }
    }
    // The next player starts on pilot 0.
    if (remaining)
    {
        m_MenuSelection = 0;
        if (m_SelectingPlayer < m_PilotCursors.size())
        {
            PlaceMenuMobil(m_PilotCursors[m_SelectingPlayer].Get(), PilotModelAt(0), 1.f);
            PlaceMenuMobil(m_PilotCursorNumbers[m_SelectingPlayer].Get(), PilotModelAt(0) + PilotNumberOffset,
                           1.f);
        }
    }
}

void CGalevin::SetLobbyPlayerCount(s32 count)
{
    m_LobbyPlayerCount = count;
    // Only with at least 13 items and texts is text 12 rebuilt, e.g. a count of 3 gives "3
    // Players".
    if (m_MenuItemCount >= 13 && m_MenuTexts.size() > 12 && m_MenuTexts[12])
    {
        const std::string text = std::to_string(count) + " Players";
        static_cast<CSceneToyFloatingText*>(m_MenuTexts[12].Get())->BuildText(text.c_str());
    }
}

void CGalevin::StepMenu()
{
    // 1. A race left by its countdown.
    if (m_ExitCountdown != 0)
    {
        // Any nonzero countdown leaves the race at the next menu step.
        m_ExitCountdown = 0;
        ExitToMenu();
        return;
    }
    // 2. A host's main page waits.
    if (m_GameKind == GalevinGame_Host && m_MenuPage == MenuPage_Main)
        return;
    const u32 now = MenuNow();
    // 3. The loading page's wait.
    if (m_MenuPage == MenuPage_Loading)
    {
        // The loading page waits LoadingWaitMs from the page time.
        if (now - m_PageTime < LoadingWaitMs)
            return;
        if (m_GameKind == GalevinGame_Single || m_GameKind == GalevinGame_SplitScreen)
            StartRace();
        else if (m_GameKind == GalevinGame_Host && !m_LoadingStarted)
        {
            m_LoadingStarted = 1;
            StartNetworkRace();
        }
        return;
    }
    // 4. The presses of the frame.
    StepMenuInput();
    // The presses may have started the race or hidden the menu, and then no animation runs.
    if (m_InRace || !m_MenuCommand || !m_MenuCommand->IsInstalled())
        return;
    // 5. The animations.
    StepMenuAnimations(now);
}

void CGalevin::StepMenuInput()
{
    CInputPort* port = GetInputPort();
    if (port == nullptr)
        return;
    CInputSampleRange range = port->GetNextSampleRange();
    const bool networked = m_GameKind == GalevinGame_Host || m_GameKind == GalevinGame_Guest;
    while (const CInputSample* sample = range.Next())
    {
        // Releases and samples without an entry are skipped: the menu acts on presses only.
        if (sample->m_Value == 0 || sample->m_Action == nullptr)
            continue;
        u32 action = EInputDefaultAction_Count;
        // An entry that is none of the default actions stays at the count and matches no branch.
        for (u32 a = 0; a < EInputDefaultAction_Count; ++a)
            if (sample->m_Action == CInputPort::GetDefaultAction(a))
                action = a;
        // Page and selection are read per sample, so a sample that builds a new page changes how
        // the following samples of the range are read.
        const u32 page = m_MenuPage;
        const u32 sel = m_MenuSelection;
        if (page == MenuPage_Main)
        {
            if (action == EInputDefaultAction_Up && sel > 0)
                SelectMenuItem(sel - 1, true);
            else if (action == EInputDefaultAction_Down && sel + 1 < m_MenuItemCount)
                SelectMenuItem(sel + 1, true);
            else if (action == EInputDefaultAction_Select)
            {
                // Item 0 starts a single game and item 1 split screen; any other item leaves, and
                // no further samples are read.
                if (sel == 0 || sel == 1)
                {
                    m_GameKind = sel == 0 ? GalevinGame_Single : GalevinGame_SplitScreen;
                    PlayMenuSound(MenuSound_MainSelect);
                    m_PageTime = MenuNow();
                    BuildMenuPage(MenuPage_Pilots);
                }
                else
                {
                    HideMenu();
                    Exit();
                    return;
                }
            }
        }
        else if (page == MenuPage_Pilots)
        {
            if (action == EInputDefaultAction_Cancel)
            {
                if (networked)
                    CloseSession();
                BuildMenuPage(MenuPage_Main);
                continue;
            }
            if (networked && !m_MaySelect)
                continue;
            // The slots form two rows of three: up and down move by 3 (from 4 up to 1), left and
            // right by 1 across the rows, so right from 2 reaches 3.
            if (action == EInputDefaultAction_Up && sel > 2)
                SelectMenuItem(sel - 3, true);
            else if (action == EInputDefaultAction_Down && sel < 3)
                SelectMenuItem(sel + 3, true);
            else if (action == EInputDefaultAction_Left && sel > 0)
                SelectMenuItem(sel - 1, true);
            else if (action == EInputDefaultAction_Right && sel < 5)
                SelectMenuItem(sel + 1, true);
            else if (action == EInputDefaultAction_Select)
            {
                // Network games have no fixed count, so only the chosen-pilot slots limit them.
                const u32 wanted = m_GameKind == GalevinGame_Single        ? 1
                                   : m_GameKind == GalevinGame_SplitScreen ? 2
                                                                           : ~0u;
                if (m_SelectingPlayer >= wanted || m_SelectingPlayer >= m_ChosenPilots.GetCount())
                    continue;
                PlayMenuSound(MenuSound_PlayerSelect);
                ConfirmPilot();
                if (m_GameKind == GalevinGame_Host)
                {
                    NetConfirmPilot();
                    // A host may not select again after its choice; a guest keeps the right.
                    m_MaySelect = 0;
                }
                else if (m_GameKind == GalevinGame_Guest)
                    NetConfirmPilot();
            }
        }
        else if (page == MenuPage_Race)
        {
            if (action == EInputDefaultAction_Cancel)
            {
                if (networked)
                    CloseSession();
                RemovePreviewCamera();
                BuildMenuPage(MenuPage_Main);
            }
            else if (action == EInputDefaultAction_Select && m_GameKind != GalevinGame_Guest)
            {
                m_ChosenRace = sel;
                PlayMenuSound(MenuSound_RaceSelect);
                m_PageTime = MenuNow();
                BuildMenuPage(MenuPage_Loading);
                // Cleared after the build so StepMenu's host branch starts the network race once.
                m_LoadingStarted = 0;
                if (m_GameKind == GalevinGame_Host)
                    StartNetworkLoading();
            }
        }
    }
}

void CGalevin::StepMenuAnimations(u32 now)
{
    const f32 alpha = MenuBlinkAlpha(static_cast<f32>(now) / 1000.f);
    if (m_MenuPage == MenuPage_Main)
    {
        // On the main page only the selected text floats.
        for (u32 i = 0; i < m_MenuTexts.size(); ++i)
            AnimateMenuText(m_MenuTexts[i].Get(), i == m_MenuSelection);
        return;
    }
    if (m_MenuPage == MenuPage_Pilots)
    {
        const bool single = m_GameKind == GalevinGame_Single;
        const bool allChosen =
            m_SelectingPlayer >= m_ChosenPilots.GetCount() && m_ChosenPilots.GetCount() != 0;
        u32 shownLabel = m_MenuSelection;
        if (single && allChosen)
        {
            const u32 pilot = m_ChosenPilots[0] < PilotCount ? m_ChosenPilots[0] : 0;
            shownLabel = pilot;
            // m counts half-seconds since the choice: the glide runs for the first 500 ms, holds,
            // and at 1500 ms the race page is built. At 250 ms, m is 0.5, the scale 1.25 and the
            // model half way.
            const f32 m = static_cast<f32>(now - m_PageTime) * 0.002f;
            if (m >= 3.f)
            {
                BuildMenuPage(MenuPage_Race);
                return;
            }
            const f32 t = m < 1.f ? m : 1.f;
            const f32 scale = 1.f + t / 2.f;
            const GmVec3 position = m_GlideStart + (GlideEnd - m_GlideStart) * t;
            PlaceMenuMobil(m_PilotModels[pilot].Get(), position, scale);
            // The label follows the model at its offset, drifting a further 0.1 toward larger x.
            PlaceMenuMobil(m_PilotLabels[pilot].Get(), position + m_GlideOffset + GmVec3{0.1f * t, 0.f, 0.f},
                           scale);
        }
        else if (!single && allChosen && now - m_PageTime > 100)
        {
            m_SelectingPlayer = 0;
            BuildMenuPage(MenuPage_Race);
            return;
        }
        for (u32 i = 0; i < m_PilotCursors.size(); ++i)
        {
            // The choosing player's cursor blinks; the others stay opaque.
            SetMenuMobilAlpha(m_PilotCursors[i].Get(), i == m_SelectingPlayer ? alpha : 1.f);
        }
        for (u32 p = 0; p < PilotCount; ++p)
        {
            // Only one label shows and floats: the pilot under the cursor, or the chosen pilot
            // once a single player has chosen.
            ShowMenuMobil(m_PilotLabels[p].Get(), p == shownLabel);
            AnimateMenuText(m_PilotLabels[p].Get(), p == shownLabel);
        }
        return;
    }
    // The race select model blinks on the race page.
    if (m_MenuPage == MenuPage_Race && m_SelectRaceModel)
        SetMenuMobilAlpha(m_SelectRaceModel.Get(), alpha);
}
