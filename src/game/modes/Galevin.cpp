/*
 * Runs the land-yacht game mode. It loads its media once at construction and shows a menu scene
 * until StartRace builds the players, their HUD scenes and cameras, places the yachts on the race
 * scene's start places and installs the logic and trick commands. The race is loaded by name or
 * from the game data folder; its triggers prop supplies the checkpoints, whose gate marks are
 * shown camera by camera through a render callback and a file-level pointer to the running game.
 * Per-pilot state lives in m_PilotStates, one entry per created player, and the HUD toys it points
 * at are watched as dependencies, so a toy deleted elsewhere is forgotten. ResetRace, ExitToMenu
 * and Exit take the race down in ordered steps, and every wind change is pushed to every yacht.
 */
#include "game/modes/Galevin.h"

#include "audio/AudioPort.h"
#include "audio/PlugMusic.h"
#include "audio/PlugSound.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/engine/MwEngineTable.h"
#include "foundation/nod/MwId.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwMemberSteps.h"
#include "game/GameMobil.h"
#include "game/GamePlayer.h"
#include "game/GameRecording.h"
#include "game/GameStageTriggers.h"
#include "game/GameTriggerGroup.h"
#include "game/modes/GalevinCheckPoint.h"
#include "game/modes/GalevinControlPlayer.h"
#include "game/modes/GalevinNetClient.h"
#include "game/modes/GalevinNetServer.h"
#include "game/modes/GalevinRace.h"
#include "hms/HmsCamera.h"
#include "hms/HmsCollisionManager.h"
#include "hms/HmsItem.h"
#include "input/InputPort.h"
#include "input/NamedEntry.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShaderGeneric.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFont.h"
#include "plug/tree/PlugTree.h"
#include "scene/Scene2d.h"
#include "scene/Scene3d.h"
#include "scene/SceneCamera.h"
#include "scene/SceneSector.h"
#include "scene/SceneToy.h"
#include "scene/toys/SceneToySandYacht.h"
#include "scene/toys/SceneToyWindIndicator.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include <cstring>
#include <utility>

MW_REGISTER_CLASS(CGalevin, CGameApp)

namespace
{
constexpr u32 Read = MwAccess_Read;
constexpr u32 ReadWrite = MwAccess_Read | MwAccess_Write;
// A write to a field with this access goes through VirtualSet, which for the wind fields hands the
// new value to every yacht.
constexpr u32 ReadSetByNod = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
} // namespace

struct CGalevin::SMwMembers
{
    using C = CGalevin;
    static inline CMwMemberInfoClass Race =
        MwMemberClass(Member_Race, "Race", MW_FIELD(C, m_Race), "Race", Read, MwToolFlags_Default,
                      &CGalevinRace::s_MwClassInfo);
    static inline CMwMemberInfoAction Reset =
        MwMemberAction(Member_Reset, "Reset", MW_ACTION(C, Reset), "Reset", MwAccess_Write);
    static inline CMwMemberInfo WindDirection =
        MwMemberValue(EMwType_Real, Member_WindDirection, "WindDirection", MW_FIELD(C, m_WindDirection),
                      "Wind Direction", ReadSetByNod);
    static inline CMwMemberInfo WindSpeed = MwMemberValue(
        EMwType_Real, Member_WindSpeed, "WindSpeed", MW_FIELD(C, m_WindSpeed), "Wind Speed", ReadSetByNod);
    // GameMobils is a fast buffer of game mobils; SetRaceScene empties it whenever the race scene
    // changes.
    static inline CMwMemberInfoContainer GameMobils =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_FastBuffer), Member_GameMobils, "GameMobils",
                          MW_FIELD(C, m_GameMobils), "Game Mobils", ReadWrite, MwToolFlags_Default, ReadWrite,
                          "GameMobil", &CGameMobil::s_MwClassInfo);
    static inline CMwMemberInfo SeaLevelBase =
        MwMemberValue(EMwType_Real, Member_SeaLevelBase, "SeaLevelBase", MW_FIELD(C, m_SeaLevelBase),
                      "Sea Level Base", ReadWrite);
    static inline CMwMemberInfo SeaLevelCoef =
        MwMemberValue(EMwType_Real, Member_SeaLevelCoef, "SeaLevelCoef", MW_FIELD(C, m_SeaLevelCoef),
                      "Sea Level Coef", ReadWrite);

    static inline CMwMemberInfo* Table[] = {&Race,       &Reset,        &WindDirection, &WindSpeed,
                                            &GameMobils, &SeaLevelBase, &SeaLevelCoef};
};
MW_REGISTER_MEMBERS(CGalevin, CGalevin::SMwMembers::Table)

const char* const CGalevin::HudSolidFiles[HudSolid_Count] = {
    "UIHeart.Solid.Knv",      "UIGoldPan.Solid.Knv",  "UIFanFemale1.Solid.Knv",
    "UIFanFemale2.Solid.Knv", "UIFanMale1.Solid.Knv", "UIFanMale2.Solid.Knv",
};
// Pink, orange, purple, blue, green and brown.
const f32 CGalevin::PilotColours[6][4] = {{0.85f, 0.3f, 0.5f, 1.f}, {0.95f, 0.55f, 0.2f, 1.f},
                                          {0.6f, 0.3f, 0.8f, 1.f},  {0.2f, 0.5f, 0.9f, 1.f},
                                          {0.2f, 0.7f, 0.35f, 1.f}, {0.45f, 0.35f, 0.25f, 1.f}};

const char* const CGalevin::HudSoundFiles[HudSound_Count] = {
    "UIHeart.Sound.Knv", "UIGoldPan.Sound.Knv", "UIKiss.Sound.Knv",  "UIGroovy.Sound.Knv",
    "UIYeah.Sound.Knv",  "UIGreat.Sound.Knv",   "UISwing.Sound.Knv",
};

namespace
{
// The node of the file when it loads and is of the class; null otherwise.
template <class T>
CMwNodRef<T> LoadByName(const char* name, u32 classId)
{
    CMwNod* loaded = nullptr;
    const bool ok = LoadNodByName(name, loaded, classId);
    // held takes the reference to whatever was loaded, so the node is referenced while the check
    // runs; any failure yields an empty reference.
    CMwNodRef<CMwNod> held(loaded);
    if (!ok || loaded == nullptr || !loaded->IsKindOf(classId))
        return {};
    return CMwNodRef<T>(static_cast<T*>(loaded));
}

// The wind of a land yacht, with twice the wind speed as its reference
// speed (CGalevin::ApplyGas makes the top speed from it).
void GiveWind(CSceneToySandYacht* yacht, f32 direction, f32 speed)
{
    // A wind speed of 4 gives a reference speed of 8.
    yacht->SetWind(direction, speed);
    yacht->m_ReferenceSpeed = 2.f * speed;
}

// The far side of the camera's frustum at that distance (the highest z of
// an orthographic box).
void SetCameraFar(CSceneCamera* camera, f32 farZ)
{
    // A camera without an HMS camera is left as it is.
    CHmsCamera* hms = camera ? camera->GetHmsCamera() : nullptr;
    if (hms == nullptr)
        return;
    GmFrustum& frustum = hms->m_Frustum;
    if (!frustum.IsOrtho())
    {
        // A perspective frustum takes the distance directly as its far plane.
        frustum.m_Far = farZ;
        return;
    }
    // The box's centre z and half-size z: its lowest z is kept.
    const f32 nearZ = frustum.m_Near - frustum.m_Far;
    // For a box with centre 10 and half-size 5, the lowest z is 5; a far z of 100 gives centre
    // 52.5 and half-size 47.5, which still reaches from 5 to 100.
    frustum.m_Near = (nearZ + farZ) * 0.5f;
    frustum.m_Far = (farZ - nearZ) * 0.5f;
}

void StopMusic(CAudioPort* port, CPlugMusic* music)
{
    if (port != nullptr && music != nullptr)
        port->StopMusic(music);
}

// The demo music stopped and faded in again.
void RestartMusic(CAudioPort* port, CPlugMusic* music)
{
    if (port == nullptr || music == nullptr)
        return;
    // Stopping first makes the fade-in start the music again each time.
    port->StopMusic(music);
    port->FadeInMusic(music);
}

void StopCommand(CMwNodRef<CMwCmdFastCall>& command)
{
    // The command is uninstalled but kept, so StartRace can reinstall the same command rather than
    // make a new one.
    if (command && command->IsInstalled())
        command->Uninstall();
}

CGameStageTriggers* FindTriggers(CGalevinRace* race)
{
    if (race == nullptr)
        return nullptr;
    return static_cast<CGameStageTriggers*>(race->FindProp(CGameStageTriggers::ClassId));
}

} // namespace

CGalevin::CGalevin()
{
    // The folders are registered before any load, so the bare names below resolve through them; a
    // file that fails to load leaves an empty reference, and the settings are applied only to the
    // nodes that did load.
    AddMediaFolders();
    m_MenuMusic = LoadByName<CPlugMusic>(MenuMusicFile, CPlugMusic::ClassId);
    if (m_MenuMusic)
        m_MenuMusic->SetIsLooping(true);
    m_DemoMusic = LoadByName<CPlugMusic>(DemoMusicFile, CPlugMusic::ClassId);
    if (m_DemoMusic)
        m_DemoMusic->SetIsLooping(true);
    for (u32 i = 0; i < HudSolid_Count; ++i)
        m_HudSolids[i] = LoadByName<CPlugSolid>(HudSolidFiles[i], CPlugSolid::ClassId);
    for (u32 i = 0; i < HudSound_Count; ++i)
    {
        m_HudSounds[i] = LoadByName<CPlugSound>(HudSoundFiles[i], CPlugSound::ClassId);
        if (m_HudSounds[i])
        {
            // HUD sounds get 3D type 0 and play once, without looping.
            m_HudSounds[i]->SetType3d(0);
            m_HudSounds[i]->SetIsLooping(false);
        }
    }
    m_Font = LoadByName<CPlugFont>(FontFile, CPlugFont::ClassId);
}

CGalevin::~CGalevin()
{
    // The session goes first, then every command is stopped and forgotten.
    DeleteSession();
    GameStopCommand(m_PointsCommand);
    GameStopCommand(m_GoldPansCommand);
    GameStopCommand(m_LogicCommand);
    GameStopCommand(m_TrickCommand);
    GameStopCommand(m_MenuCommand);
    // The toys stay in their scenes; they are no longer watched.
    auto forget = [this](CSceneToy*& toy)
    {
        if (toy != nullptr)
            toy->DependantRemoveIfPresent(this);
        toy = nullptr;
    };
    forget(m_TrickText);
    for (CGalevinPilotState& state : m_PilotStates)
    {
        forget(state.m_HeartIcon);
        forget(state.m_PointsText);
        forget(state.m_GoldPanIcon);
        forget(state.m_GoldPansText);
    }
    // The gate callbacks are removed, and the file-level game pointer cleared, while m_Race still
    // names the race.
    UnmarkGates();
    if (m_Race && m_Race->GetGame() == this)
        m_Race->SetGame(nullptr);
    m_GameMobils.Clear();
    // The in-game action entries are deleted here and their slots nulled.
    for (CNamedEntry*& entry : m_InGameActions)
    {
        delete entry;
        entry = nullptr;
    }
}

// ---------------------------------------------------------------- members

void CGalevin::OnDependencyReleased(CMwNod* nod)
{
    // Any HUD slot holding the node is cleared before the base application handles it.
    ForgetToy(nod);
    CGameApp::OnDependencyReleased(nod);
}

void CGalevin::OnDependencyDestroyed(CMwNod* nod)
{
    ForgetToy(nod);
    CGameApp::OnDependencyDestroyed(nod);
}

void CGalevin::ForgetToy(const CMwNod* nod)
{
    if (nod == nullptr)
        return;
    // Every slot holding the node is cleared, even when one toy sits in several slots.
    if (nod == m_TrickText)
        m_TrickText = nullptr;
    for (CGalevinPilotState& state : m_PilotStates)
        for (CSceneToy** slot :
             {&state.m_HeartIcon, &state.m_PointsText, &state.m_GoldPanIcon, &state.m_GoldPansText})
            if (*slot == nod)
                *slot = nullptr;
}

u32 CGalevin::VirtualSet(CMwMemberPath* path, const void* value)
{
    switch (MwCurrentMemberId(path))
    {
    // Popping the path ends the walk at this member; SetWind keeps the other wind value as it is.
    case Member_WindDirection:
        path->Pop(nullptr);
        SetWind(*static_cast<const f32*>(value), m_WindSpeed);
        return MwParam_Ok;
    case Member_WindSpeed:
        path->Pop(nullptr);
        SetWind(m_WindDirection, *static_cast<const f32*>(value));
        return MwParam_Ok;
    default:
        return CGameApp::VirtualSet(path, value);
    }
}

// ---------------------------------------------------------------- life cycle

void CGalevin::Start()
{
    CGameApp::Start();
    // The menu gets its own 3D scene with a single sector and a camera that is switched on before
    // the menu is shown.
    m_MenuScene = new CScene3d;
    m_MenuScene->AddNewSector();
    m_MenuCamera = new CSceneCamera;
    m_MenuCamera->Setup(m_MenuScene.Get(), GetWindow(), CameraFieldOfView, true);
    m_MenuCamera->SwitchOn();
    ShowMenu();
}

u32 CGalevin::AddPlayer(CGamePlayer* player)
{
    // A yacht is loaded only for a player without a mobil; what is set up afterwards is the
    // player's own mobil, read back from the player.
    if (player != nullptr && player->GetMobil() == nullptr)
    {
        CMwNodRef<CSceneToySandYacht> yacht =
            LoadByName<CSceneToySandYacht>(YachtFile, CSceneToySandYacht::ClassId);
        if (yacht)
            player->SetMobil(yacht.Get());
        // The player moves its own copy of the loaded yacht.
        if (player->GetMobil() != nullptr && player->GetMobil()->IsKindOf(CSceneToySandYacht::ClassId))
        {
            auto* own = static_cast<CSceneToySandYacht*>(player->GetMobil());
            GiveWind(own, m_WindDirection, m_WindSpeed);
            own->SetupWheels(true);
            own->SetSailAutomatic(true);
        }
    }
    // Before the add, the player count equals the new player's index. With m_LocalPlayerIndex 1 in
    // a hosted game, the first player (count 0) becomes a zombie and the second (count 1) does
    // not.
    if (player != nullptr && player->GetMobil() != nullptr &&
        (m_GameKind == GalevinGame_Host || m_GameKind == GalevinGame_Guest) &&
        GetPlayerCount() != m_LocalPlayerIndex)
        player->GetMobil()->SetZombie(true);
    return CGameApp::AddPlayer(player);
}

CGamePlayer* CGalevin::CreatePlayer()
{
    CMwNodRef<CGamePlayer> player(new CGamePlayer);
    // In single and split-screen games every player gets a control; otherwise only the player
    // whose index will equal m_LocalPlayerIndex does.
    if (m_GameKind == GalevinGame_Single || m_GameKind == GalevinGame_SplitScreen ||
        GetPlayerCount() == m_LocalPlayerIndex)
    {
        CMwNodRef<CGalevinControlPlayer> control(new CGalevinControlPlayer);
        player->SetControl(control.Get());
    }
    AddPlayer(player.Get());
    // The pilot state is appended after AddPlayer, one per created player, so pilot states and
    // players share indices.
    m_PilotStates.Add(CGalevinPilotState{});
    return player.Get();
}

void CGalevin::SetWind(f32 direction, f32 speed)
{
    m_WindDirection = direction;
    m_WindSpeed = speed;
    // The wind is stored even when there are no yachts; AddPlayer gives it to yachts added later.
    for (u32 i = 0; i < GetPlayerCount(); ++i)
        if (CSceneToySandYacht* yacht = GetYacht(i))
            GiveWind(yacht, direction, speed);
}

void CGalevin::SetRace(CGalevinRace* race)
{
    // Setting the same race again changes nothing and does not rebuild the collision.
    if (race == m_Race.Get())
        return;
    // Gates are unmarked while m_Race still names the old race, since UnmarkGates walks that
    // race's checkpoints.
    UnmarkGates();
    if (m_Race && m_Race->GetGame() == this)
        m_Race->SetGame(nullptr);
    m_Race = race;
    SetRaceScene(race ? race->GetScene() : nullptr);
}

void CGalevin::SetRaceScene(CScene3d* scene)
{
    // A new scene, or none, drops the water surface and the game mobils, and static collision is
    // built again.
    m_RaceScene = scene;
    m_WaterSurface = nullptr;
    m_GameMobils.Clear();
    if (CHmsCollisionManager* collision = CHmsCollisionManager::GetShared())
        collision->BuildStaticCollision();
}

bool CGalevin::LoadRace(const char* fileName)
{
    // The race is looked up by name through the search folders first, then loaded as a file from
    // the game data folder.
    CMwNodRef<CGalevinRace> race = LoadByName<CGalevinRace>(fileName, CGalevinRace::ClassId);
    if (!race)
    {
        CSystemEngine* system = GetSystemEngine();
        CSystemFids* folder = system ? system->GetGameDataFolder() : nullptr;
        CMwNod* loaded = nullptr;
        const bool ok = folder != nullptr && fileName != nullptr &&
                        LoadNodFromFile(fileName, loaded, folder, CSystemNodArchive::LoadFlags_Load, 1);
        CMwNodRef<CMwNod> held(loaded);
        if (ok && loaded != nullptr && loaded->IsKindOf(CGalevinRace::ClassId))
            race = static_cast<CGalevinRace*>(loaded);
    }
    if (!race)
        return false;
    SetRace(race.Get());
    // The file name is kept only for a race that loaded.
    m_RaceFileName = fileName;
    return true;
}

void CGalevin::StartRace()
{
    // 1. Out of the menu.
    HideMenu();
    m_InRace = 1;
    // 2. A new set of players.
    if (GetPlayerCount() != 0)
    {
        // The old players go, the HUD toys are dropped except the trick text, and the pilot states
        // are cleared so that CreatePlayer builds one for each new player.
        RemoveAllPlayers();
        DropHudToys(false);
        m_PilotStates.Clear();
    }
    // 3. The player count of the game kind.
    if (m_GameKind == GalevinGame_Single)
        m_PlayerCount = 1;
    else if (m_GameKind == GalevinGame_SplitScreen)
        m_PlayerCount = 2;
    // 4. The players and their inputs.
    for (u32 i = 0; i < m_PlayerCount; ++i)
        CreatePlayer();
    // A player without a chosen pilot gets pilot 0's colour.
    for (u32 i = 0; i < GetPlayerCount(); ++i)
        PaintYacht(i, i < m_ChosenPilots.GetCount() ? m_ChosenPilots[i] : 0);
    BindInputs();
    // 5. The race.
    if (!m_RaceScene)
    {
        // With no scene even after the default race, Exit runs and none of the later steps do.
        LoadRace(DefaultRaceFile);
        if (!m_RaceScene)
        {
            Exit();
            return;
        }
    }
    // 6. Controls attached, yachts on their start places.
    for (u32 i = 0; i < GetPlayerCount(); ++i)
    {
        // The yacht is placed before the camera is put behind it, so the camera follows the start
        // place.
        CGalevinControlPlayer* control = GetControl(i);
        if (control != nullptr)
            control->Attach(this);
        PlaceYacht(i);
        if (control != nullptr)
            control->PlaceCameraBehindYacht();
    }
    // 7. A HUD scene over each control's camera, in its part of the screen.
    const bool wholeScreen =
        GetPlayerCount() == 1 || m_GameKind == GalevinGame_Host || m_GameKind == GalevinGame_Guest;
    u32 controlIndex = 0;
    for (u32 i = 0; i < GetPlayerCount(); ++i)
    {
        CGalevinControlPlayer* control = GetControl(i);
        if (control == nullptr)
            continue;
        GmRect rect = {-1.f, -1.f, 1.f, 1.f};
        // In split screen the first control draws in the top half (y 0 to 1) and every later one
        // in the bottom half (y -1 to 0).
        if (!wholeScreen)
            rect = controlIndex == 0 ? GmRect{-1.f, 0.f, 1.f, 1.f} : GmRect{-1.f, -1.f, 1.f, 0.f};
        // Only players with a control advance the half-screen index.
        ++controlIndex;
        CMwNodRef<CScene2d> hud(new CScene2d);
        hud->CreateSector(rect.m_X0, rect.m_Y0, rect.m_X1, rect.m_Y1);
        control->SetHudScene(hud.Get());
        if (CSceneCamera* camera = control->GetCamera())
        {
            if (CHmsCamera* hms = camera->GetHmsCamera())
                hms->SetDrawRect(rect.m_X0, rect.m_Y0, rect.m_X1, rect.m_Y1);
            camera->AddOverlay(hud.Get());
            SetCameraFar(camera, CameraFarDistance);
        }
    }
    // 8. Each control's wind indicator and sun flare are drawn for the
    // cameras of their own list only, and that list holds the control's
    // camera: in split screen a pilot sees only the own yacht's indicator.
    for (u32 i = 0; i < GetPlayerCount(); ++i)
    {
        CGalevinControlPlayer* control = GetControl(i);
        if (control == nullptr)
            continue;
        CSceneMobil* own[2] = {control->GetWindIndicator(), control->GetSunFlare()};
        for (CSceneMobil* mobil : own)
        {
            if (mobil == nullptr)
                continue;
            mobil->EnableCameraCallback();
            mobil->AddCamera(control->GetCamera());
        }
    }
    // 9. The application's overlay scene.
    if (GetOverlayScene() == nullptr)
    {
        // An overlay scene is made only when the application has none.
        CMwNodRef<CScene2d> overlay(new CScene2d);
        overlay->CreateSector(-1.f, -1.f, 1.f, 1.f);
        SetOverlayScene(overlay.Get());
    }
    // 10. The HUD solids ready to draw.
    if (CHmsViewport* viewport = GetViewport())
    {
        for (const CMwNodRef<CPlugSolid>& solid : m_HudSolids)
            if (solid && solid->GetTree() != nullptr)
                viewport->PreloadTree(solid->GetTree());
    }
    // 11. The logo of a single player.
    if (GetPlayerCount() == 1)
    {
        // The logo sits at (0.7, 0.8) in the overlay with its bounding-box visibility test turned
        // off; the overlay is added to the first control's camera even when the logo did not load.
        CMwNodRef<CPlugSolid> logo = LoadByName<CPlugSolid>(LogoFile, CPlugSolid::ClassId);
        CScene2d* overlay = GetOverlayScene();
        if (logo && overlay != nullptr && overlay->GetSector() != nullptr)
        {
            if (CPlugTree* tree = logo->GetTree())
                tree->SetFlag(CPlugTree::Flag_TestBBoxVisibility, false);
            CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
            mobil->SetSolid(logo.Get());
            GmIso4 location;
            location.SetIdentity();
            location.SetTranslation(0.7f, 0.8f, 0.f);
            overlay->GetSector()->AddMobil(mobil.Get(), location);
        }
        CGalevinControlPlayer* first = GetControl(0);
        if (overlay != nullptr && first != nullptr && first->GetCamera() != nullptr)
            first->GetCamera()->AddOverlay(overlay);
    }
    // 12. One shadow group for the race.
    if (CHmsViewport* viewport = GetViewport())
    {
        CExactArray<CHmsShadowGroup>& groups = viewport->GetShadowGroups();
        // The viewport keeps exactly one shadow group during a race.
        groups.SetCount(1);
        groups[0].SetSize(RaceShadowTextureWidth, RaceShadowTextureHeight);
    }
    // 13. The race commands, the clock and the input history.
    if (!m_LogicCommand)
    {
        // Both commands are made together, so checking m_LogicCommand covers the trick command
        // too.
        m_LogicCommand = new CMwCmdFastCall(this, &CGalevin::StepLogic);
        m_LogicCommand->SetScheme(EMwScheme_GameModeStep);
        m_TrickCommand = new CMwCmdFastCall(this, &CGalevin::StepTricks);
        m_TrickCommand->SetScheme(TrickScheme);
    }
    // Commands that were only uninstalled by ExitToMenu are reinstalled here.
    if (!m_LogicCommand->IsInstalled())
        m_LogicCommand->Install();
    if (!m_TrickCommand->IsInstalled())
        m_TrickCommand->Install();
    RestartClock(false);
    if (CInputPort* port = GetInputPort())
        port->RestartHistory(EInputHistoryMode_GameTime);
    // 14. The race's music.
    RestartMusic(GetAudioPort(), m_DemoMusic.Get());
    // 15. The race's game and its reset.
    if (m_Race)
    {
        m_Race->SetGame(this);
        ResetRace();
    }
}

CSceneSector* CGalevin::GetStartLocation(u32 playerIndex, GmIso4& location) const
{
    // The location stays the identity when no start place supplies one.
    location.SetIdentity();
    CScene3d* scene = m_RaceScene.Get();
    if (scene == nullptr)
        return nullptr;
    const CFastBuffer<CSceneObject*>& locations = scene->GetLocations();
    const u32 count = locations.GetCount();
    CSceneSector* first = scene->GetSectorCount() != 0 ? scene->GetSector(0) : nullptr;
    // Each player with a start place of its own uses it, together with its sector, or the first
    // sector when the place has none.
    if (playerIndex < count && locations[playerIndex] != nullptr)
    {
        CSceneObject* start = locations[playerIndex];
        if (const GmIso4* place = start->GetLocation())
            location = *place;
        return start->GetSector() != nullptr ? start->GetSector() : first;
    }
    // With fewer than two start places, extra players start at the identity in the first sector.
    if (count < 2 || locations[playerIndex % 2] == nullptr)
        return first;
    if (const GmIso4* place = locations[playerIndex % 2]->GetLocation())
        location = *place;
    const f32 back = StartRowSpacing * static_cast<f32>(playerIndex / 2);
    // Extra players alternate between the first two places and move back along the place's column
    // 2. For example, player 4 with two places uses place 0 and is set back 2 × StartRowSpacing.
    location.m_Trans = location.m_Trans - location.m_Rot.GetColumn(2) * back;
    return first;
}

void CGalevin::PlaceYacht(u32 playerIndex)
{
    CSceneToySandYacht* yacht = GetYacht(playerIndex);
    if (yacht == nullptr)
        return;
    // The yacht is detached first so that it sits in only one sector after the add.
    yacht->Detach();
    GmIso4 location;
    if (CSceneSector* sector = GetStartLocation(playerIndex, location))
        sector->AddMobil(yacht, location);
}

void CGalevin::PaintYacht(u32 playerIndex, u32 pilot)
{
    CSceneToySandYacht* yacht = GetYacht(playerIndex);
    CPlugTree* hull =
        yacht && yacht->GetTree() ? yacht->GetTree()->FindById(MwId::CreateFromName(HullName)) : nullptr;
    CPlugShader* shared = hull ? hull->GetShader() : nullptr;
    // Only a hull with a generic shader is painted.
    if (shared == nullptr || !shared->IsKindOf(CPlugShaderGeneric::ClassId))
        return;
    // The hull receives its own copy of the shader, so the colour reaches this yacht alone.
    CPlugShader* own = hull->SetShaderDuplicate(shared);
    // A pilot number at or above PilotCount falls back to colour 0.
    if (own != nullptr && own->IsKindOf(CPlugShaderGeneric::ClassId))
        static_cast<CPlugShaderGeneric*>(own)->SetColors(PilotColours[pilot < PilotCount ? pilot : 0], true,
                                                         true);
}

namespace
{
// The game whose race's gates show their marks camera by camera (the mode
// runs one race at a time); null while no race marks its gates.
CGalevin* s_GateMarkGame = nullptr;

// The mark node of a gate's mobil; null when it has none.
CPlugTree* GateMarkNode(const CSceneMobil* gate)
{
    // The mark is the tree node whose id is made from NextMarkName.
    CPlugTree* tree = gate ? gate->GetTree() : nullptr;
    return tree ? tree->FindById(MwId::CreateFromName(CGalevin::NextMarkName)) : nullptr;
}

// Calls the function on every checkpoint of the race's triggers.
template <class F>
void ForEachCheckPoint(CGalevinRace* race, F&& function)
{
    CGameStageTriggers* triggers = FindTriggers(race);
    // A missing race or triggers prop means the function is never called.
    for (u32 i = 0; triggers != nullptr && i < triggers->GetTriggerCount(); ++i)
    {
        CGameTrigger* trigger = triggers->GetTrigger(i);
        if (trigger != nullptr && trigger->IsKindOf(CGalevinCheckPoint::ClassId))
            function(static_cast<CGalevinCheckPoint*>(trigger));
    }
}
} // namespace

void CGalevin::MarkNextCheckPoints()
{
    ForEachCheckPoint(m_Race.Get(),
                      [this](CGalevinCheckPoint* checkPoint)
                      {
                          CPlugTree* node = GateMarkNode(checkPoint->GetMobil());
                          if (node == nullptr)
                              return;
                          // Until a camera draws the gate: shown while it is
                          // some pilot's next.
                          node->SetFlag(CPlugTree::Flag_IsVisible, IsNextGateOf(checkPoint->GetMobil(), -1));
                          CHmsItem* item = checkPoint->GetMobil()->GetItem();
                          // The callback is set only on items that have none, so an item's
                          // existing callback stays.
                          if (item != nullptr && item->m_RenderCallback == nullptr)
                              item->m_RenderCallback = &CGalevin::OnGateRender;
                      });
    // The file-level pointer lets the plain callback reach this game.
    s_GateMarkGame = this;
}

void CGalevin::UnmarkGates()
{
    ForEachCheckPoint(m_Race.Get(),
                      [](CGalevinCheckPoint* checkPoint)
                      {
                          CSceneMobil* mobil = checkPoint->GetMobil();
                          CHmsItem* item = mobil ? mobil->GetItem() : nullptr;
                          // Only this class's callback is removed; any other callback is left in
                          // place.
                          if (item != nullptr && item->m_RenderCallback == &CGalevin::OnGateRender)
                              item->m_RenderCallback = nullptr;
                      });
    // The pointer is cleared only when it names this game.
    if (s_GateMarkGame == this)
        s_GateMarkGame = nullptr;
}

void CGalevin::OnGateRender(void* context, CHmsCamera* camera, bool* visible)
{
    // The gate itself is drawn whatever its mark shows.
    (void)visible;
    // The context is taken as the gate's mobil; calls arriving with no running game are ignored.
    if (s_GateMarkGame != nullptr && context != nullptr)
        s_GateMarkGame->ShowGateMark(static_cast<const CSceneMobil*>(context), camera);
}

void CGalevin::ShowGateMark(const CSceneMobil* gate, const CHmsCamera* camera)
{
    // A camera that belongs to no pilot gets -1, which shows the mark when the gate is any pilot's
    // next.
    if (CPlugTree* node = GateMarkNode(gate))
        node->SetFlag(CPlugTree::Flag_IsVisible, IsNextGateOf(gate, FindCameraPlayer(camera)));
}

s32 CGalevin::FindCameraPlayer(const CHmsCamera* camera) const
{
    // A null camera matches no pilot and gives -1.
    for (u32 i = 0; camera != nullptr && i < GetPlayerCount(); ++i)
    {
        const CGalevinControlPlayer* control = GetControl(i);
        const CSceneCamera* own = control ? control->GetCamera() : nullptr;
        if (own != nullptr && own->GetHmsCamera() == camera)
            return static_cast<s32>(i);
    }
    return -1;
}

bool CGalevin::IsNextGateOf(const CSceneMobil* gate, s32 playerIndex) const
{
    const auto isNext = [gate](const CGalevinPilotState* state)
    { return state != nullptr && state->m_NextCheckPoint != nullptr && state->m_NextCheckPoint->GetMobil() == gate; };
    // An index beyond the pilot states finds no state and gives false.
    if (playerIndex >= 0)
        return isNext(GetPilotState(static_cast<u32>(playerIndex)));
    for (u32 i = 0; i < m_PilotStates.GetCount(); ++i)
        if (isNext(&m_PilotStates[i]))
            return true;
    return false;
}

void CGalevin::Reset()
{
    // The clock restarts before the yachts are placed again.
    RestartClock(false);
    for (u32 i = 0; i < GetPlayerCount(); ++i)
    {
        CGamePlayer* player = GetPlayer(i);
        CSceneMobil* mobil = player ? player->GetMobil() : nullptr;
        // A player whose mobil is not in a sector is skipped.
        if (mobil == nullptr || mobil->GetSector() == nullptr)
            continue;
        if (CSceneToySandYacht* yacht = GetYacht(i))
        {
            PlaceYacht(i);
            // Back on its start place at rest: it keeps no speed of the race.
            if (CHmsItem* item = yacht->GetItem())
                item->ResetDynamics();
            GiveWind(yacht, m_WindDirection, m_WindSpeed);
            if (CGalevinControlPlayer* control = GetControl(i))
                control->PlaceCameraBehindYacht();
        }
    }
    // The race music starts again from a fade-in.
    RestartMusic(GetAudioPort(), m_DemoMusic.Get());
    if (m_Race)
        ResetRace();
}

void CGalevin::ResetRace()
{
    if (!m_Race)
        return;
    CGameStageTriggers* triggers = FindTriggers(m_Race.Get());
    // 1. Triggers off, the scripts run.
    if (triggers != nullptr)
        triggers->SwitchOffAll();
    // The scripts run while every trigger is off.
    m_Race->RunScripts();
    // 2. The bonuses come on together.
    triggers = FindTriggers(m_Race.Get());
    // The triggers prop is looked up again after the scripts, so the bonus group is searched in
    // whatever prop the race holds by then.
    if (triggers != nullptr)
    {
        // The named trigger is switched on only when it is a trigger group.
        CGameTrigger* group = triggers->FindTrigger(MwId::CreateFromName(BonusGroupName));
        if (group != nullptr && group->IsKindOf(CGameTriggerGroup::ClassId))
            group->SwitchOn();
    }
    // A race that names no first checkpoint takes the first checkpoint of
    // its triggers: without one no lap could ever be counted.
    if (m_Race->GetMainCheckPoint() == nullptr)
        m_Race->SetMainCheckPoint(m_Race->FindFirstCheckPoint());
    // 3. The pilots start again.
    CGalevinCheckPoint* main = m_Race->GetMainCheckPoint();
    DropHudToys(true);
    // The loop is bounded by both counts, so a player count above the number of pilot states
    // resets only the existing states.
    for (u32 i = 0; i < m_PlayerCount && i < m_PilotStates.GetCount(); ++i)
    {
        const u32 pilot = i < m_ChosenPilots.GetCount() ? m_ChosenPilots[i] : 0;
        m_PilotStates[i].Reset(pilot, main);
        // The HUD shows the points and the gold pans from the start.
        ShowHudCount(true, i);
        ShowHudCount(false, i);
    }
    // Of the checkpoints, only the main one is switched on here; the rest stay off from step 1.
    if (main != nullptr)
        main->SwitchOn();
    // The marks are set after the pilot states are reset, so their first visibility follows the
    // new next checkpoints.
    MarkNextCheckPoints();
    // 4. The props start.
    m_Race->StartProps();
}

void CGalevin::ExitToMenu()
{
    // 1. The session ends with the race.
    DeleteSession();
    // 2. The counting commands and the race preview.
    GameStopCommand(m_PointsCommand);
    GameStopCommand(m_GoldPansCommand);
    RemovePreviewCamera();
    // 3. The race.
    if (m_Race)
    {
        // The race is taken down only when one is set; the menu is shown again in either case.
        RemoveAllPlayers();
        DropHudToys(true);
        m_PilotStates.Clear();
        SetRace(nullptr);
        // These commands are uninstalled but kept, ready for the next StartRace.
        StopCommand(m_LogicCommand);
        StopCommand(m_TrickCommand);
        StopMusic(GetAudioPort(), m_DemoMusic.Get());
        SetOverlayScene(nullptr);
    }
    m_InRace = 0;
    // 4. Back to the menu.
    if (m_MenuCamera)
        m_MenuCamera->SwitchOn();
    ShowMenu();
}

void CGalevin::HideMenu()
{
    StopMusic(GetAudioPort(), m_MenuMusic.Get());
    // The menu command is uninstalled and kept, while the menu camera is only switched off.
    ReleaseMenuScene();
    if (m_MenuCamera)
        m_MenuCamera->SwitchOff();
    StopCommand(m_MenuCommand);
}

void CGalevin::Exit()
{
    // 1. Counting, HUD toys.
    GameStopCommand(m_PointsCommand);
    // Unlike ExitToMenu, Exit stops and forgets every race command.
    GameStopCommand(m_GoldPansCommand);
    DropHudToys(true);
    // 2. The session.
    DeleteSession();
    // 3. Menu and music.
    HideMenu();
    StopMusic(GetAudioPort(), m_DemoMusic.Get());
    // 4. The shadow groups as the engine keeps them.
    if (CHmsViewport* viewport = GetViewport())
    {
        CExactArray<CHmsShadowGroup>& groups = viewport->GetShadowGroups();
        groups.SetCount(1);
        // On exit the viewport keeps one square shadow group of ExitShadowTextureSize.
        groups[0].SetSize(ExitShadowTextureSize, ExitShadowTextureSize);
    }
    // 5. The race commands.
    GameStopCommand(m_LogicCommand);
    GameStopCommand(m_TrickCommand);
    // 6. The players' cameras.
    for (u32 i = 0; i < GetPlayerCount(); ++i)
        if (CGamePlayer* player = GetPlayer(i))
            if (CGameControlPlayer* control = player->GetControl())
                control->RemoveCamera();
    // 7. The race and its collision.
    SetRace(nullptr);
    // The scene is cleared here as well, because SetRace(nullptr) returns early when no race is
    // set and then leaves m_RaceScene as it was.
    m_RaceScene = nullptr;
    // Static collision is disabled, not rebuilt.
    if (CHmsCollisionManager* collision = CHmsCollisionManager::GetShared())
        collision->DisableStaticCollision();
    // 8.
    CGameApp::Exit();
}

bool CGalevin::StepExitCountdownForTricks()
{
    // A countdown of 3 returns false, false, then true on the step that takes it from 1 to 0 and
    // runs ExitToMenu; at 0 nothing happens.
    if (m_ExitCountdown == 0)
        return false;
    const u32 was = m_ExitCountdown--;
    if (was != 1)
        return false;
    ExitToMenu();
    return true;
}

void CGalevin::AddMediaFolders(CSystemEngine* engine)
{
    if (engine == nullptr)
        engine = GetSystemEngine();
    if (engine == nullptr)
        return;
    // Once per engine: every application of the mode asks for the same folders.
    CFastString folder;
    // RaceFolder is the last folder this function adds, so finding it among the race class's
    // search folders means the rest are already there.
    for (s32 it = engine->GetFirstSearchFolder(CGalevinRace::ClassId); it >= 0;)
    {
        engine->GetNextSearchFolder(it, folder);
        if (it >= 0 && folder.GetText() != nullptr && std::strcmp(folder.GetText(), RaceFolder) == 0)
            return;
    }
    AddDefaultMediaFolders(engine);
    engine->AddSearchFolder(CSceneToySandYacht::ClassId, "Mobil\\Vehicle\\SandYacht\\");
    engine->AddSearchFolder(CPlugSolid::ClassId, "Media\\Solid\\");
    engine->AddSearchFolder(CPlugMusic::ClassId, "Media\\Audio\\Music\\");
    engine->AddSearchFolder(CPlugSound::ClassId, "Media\\Audio\\Sound\\");
    engine->AddSearchFolder(CPlugBitmap::ClassId, "Media\\Texture\\");
    engine->AddSearchFolder(CPlugFont::ClassId, "Media\\Font\\");
    engine->AddSearchFolder(CGalevinRace::ClassId, RaceFolder);
}

// ---------------------------------------------------------------- input, logic, menus

CGalevinPilotState* CGalevin::GetPilotState(u32 playerIndex)
{
    // An index past the pilot states gives null rather than an element.
    return playerIndex < m_PilotStates.GetCount() ? &m_PilotStates[playerIndex] : nullptr;
}

const CGalevinPilotState* CGalevin::GetPilotState(u32 playerIndex) const
{
    return playerIndex < m_PilotStates.GetCount() ? &m_PilotStates[playerIndex] : nullptr;
}

CSceneToySandYacht* CGalevin::GetYacht(u32 playerIndex) const
{
    // An index out of range, or a player whose mobil is not a land yacht, gives null.
    if (playerIndex >= GetPlayerCount())
        return nullptr;
    CGamePlayer* player = GetPlayer(playerIndex);
    CSceneMobil* mobil = player ? player->GetMobil() : nullptr;
    if (mobil == nullptr || !mobil->IsKindOf(CSceneToySandYacht::ClassId))
        return nullptr;
    return static_cast<CSceneToySandYacht*>(mobil);
}

CGalevinControlPlayer* CGalevin::GetControl(u32 playerIndex) const
{
    // An index out of range, or a control of another class, gives null.
    if (playerIndex >= GetPlayerCount())
        return nullptr;
    CGamePlayer* player = GetPlayer(playerIndex);
    CGameControlPlayer* control = player ? player->GetControl() : nullptr;
    if (control == nullptr || !control->IsKindOf(CGalevinControlPlayer::ClassId))
        return nullptr;
    return static_cast<CGalevinControlPlayer*>(control);
}

CScene2d* CGalevin::GetHudScene(u32 playerIndex) const
{
    CGalevinControlPlayer* control = GetControl(playerIndex);
    return control ? control->GetHudScene() : nullptr;
}

void CGalevin::DropWatchedToy(CSceneToy*& toy)
{
    // The slot is emptied before anything else, so a dependency callback during Detach no longer
    // finds the toy in it.
    CSceneToy* dropped = std::exchange(toy, nullptr);
    if (dropped == nullptr)
        return;
    dropped->DependantRemoveIfPresent(this);
    // Leaving its scene may delete it: nothing of it is read after.
    dropped->Detach();
}

void CGalevin::WatchToy(CSceneToy*& slot, CSceneToy* toy)
{
    // The same toy is not watched twice, so only one DependantAdd is ever made per slot.
    if (slot == toy)
        return;
    DropWatchedToy(slot);
    slot = toy;
    if (toy != nullptr)
        toy->DependantAdd(this);
}

void CGalevin::DropHudToys(bool trickText)
{
    // StartRace passes false, which keeps the trick text across the new set of players.
    if (trickText)
        DropWatchedToy(m_TrickText);
    for (CGalevinPilotState& state : m_PilotStates)
    {
        DropWatchedToy(state.m_HeartIcon);
        DropWatchedToy(state.m_PointsText);
        DropWatchedToy(state.m_GoldPanIcon);
        DropWatchedToy(state.m_GoldPansText);
    }
}
