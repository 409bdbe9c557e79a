// CGalevin: the application of the second racing mode. One or two local
// pilots (split screen) race land yachts over a sandy course, pass
// checkpoints, count laps, take bonuses and score points for jumps, spins,
// flips and wheelies. Only the game engine's factory makes one, from a data
// file that names the class.
//
// The operations are spread over files named after the class and the topic:
// Galevin.cpp (members, life cycle, players, race start, reset, leaving,
// exit), GalevinRaceRules.cpp (checkpoints, laps, bonuses and the boost end)
// and GalevinTricks.cpp (the trick step, scoring, point counting and the HUD
// effects).
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "game/GameApp.h"
#include "game/modes/GalevinPilotState.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec3.h"
#include "net/NetConfig.h"

#include <vector>

class CGalevinBonus;
class CGalevinCheckPoint;
class CGalevinControlPlayer;
class CGalevinNetClient;
class CGalevinNetServer;
class CGalevinRace;
class CInputDevice;
class CInputPort;
struct CInputSample;
class CGameMobil;
class CGamePlayer;
class CGameTrigger;
class CHmsCamera;
class CMwNod;
class CPlugFont;
class CPlugMusic;
class CPlugSolid;
class CPlugSound;
class CScene2d;
class CScene3d;
class CSceneCamera;
class CSceneMobil;
class CSceneSector;
class CSceneToy;
class CSceneToySandYacht;
class CSystemEngine;
struct CNamedEntry;

// Who plays on this computer.
enum EGalevinGameKind : u32
{
    GalevinGame_Single = 0,
    GalevinGame_SplitScreen = 1,
    GalevinGame_Host = 2,
    GalevinGame_Guest = 3,
};

class CGalevin : public CGameApp
{
    MW_DECLARE_CLASS(CGalevin, 0x03060000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_Race = ClassId,
        Member_Reset,
        Member_WindDirection,
        Member_WindSpeed,
        Member_GameMobils,
        Member_SeaLevelBase,
        Member_SeaLevelCoef,
    };

    // The HUD effects of ShowEffect: 0..6 below, 7..32 the trick messages.
    enum EEffect : u32
    {
        Effect_Heart = 0,
        Effect_GoldPan = 1,
        Effect_FanFemale1 = 2,
        Effect_FanFemale2 = 3,
        Effect_FanMale1 = 4,
        Effect_FanMale2 = 5,
        Effect_Groovy = 6,
        Effect_FirstTrick = 7,
        Effect_LastTrick = 32,
        Effect_Count = 33,
    };
    // The HUD solids, in field order.
    enum EHudSolid : u32
    {
        HudSolid_Heart = 0,
        HudSolid_GoldPan,
        HudSolid_FanFemale1,
        HudSolid_FanFemale2,
        HudSolid_FanMale1,
        HudSolid_FanMale2,
        HudSolid_Count,
    };
    // The HUD sounds, in field order.
    enum EHudSound : u32
    {
        HudSound_Heart = 0,
        HudSound_GoldPan,
        HudSound_Kiss,
        HudSound_Groovy,
        HudSound_Yeah,
        HudSound_Great,
        HudSound_Swing,
        HudSound_Count,
    };
    // The in-game input actions, in field order.
    enum EInGameAction : u32
    {
        Action_Exit = 0,
        Action_Reset,
        Action_Wind1,
        Action_Wind2,
        Action_Wind3,
        Action_Count,
    };

    static constexpr const char* VersionText = "v0.0 - 18/06/2001";
    static constexpr const char* ApplicationName = "Galevin";
    static constexpr const char* MenuMusicFile = "Menu.Music.knv";
    static constexpr const char* DemoMusicFile = "Demo.Music.knv";
    static constexpr const char* FontFile = "Comic.Font.knv";
    static constexpr const char* YachtFile = "Blue.SandYacht.Knv";
    static constexpr const char* DefaultRaceFile = "Level01.Galevin.Knv";
    static constexpr const char* LogoFile = "GalevinLogo.Solid.knv";
    static constexpr const char* BonusGroupName = "Bonuses";
    static constexpr const char* RaceFolder = "Galevin\\";
    // The per-frame buffer of the trick and menu commands.
    static constexpr u32 TrickScheme = 13;
    static const char* const HudSolidFiles[HudSolid_Count];
    static const char* const HudSoundFiles[HudSound_Count];

    static constexpr f32 DefaultWindSpeed = 70.f;
    static constexpr f32 DefaultSeaLevelBase = -0.2f;
    static constexpr f32 DefaultSeaLevelCoef = 0.5f;
    // A yacht below SeaLevelBase less this is put back on its start place.
    static constexpr f32 FallOutDepth = 3.f;
    // Players past the start locations start this far behind them, per row.
    static constexpr f32 StartRowSpacing = 10.f;
    static constexpr f32 CameraFieldOfView = 60.f;
    static constexpr f32 CameraFarDistance = 5000.f;
    static constexpr u32 RaceShadowTextureWidth = 256;
    static constexpr u32 RaceShadowTextureHeight = 1024;
    static constexpr u32 ExitShadowTextureSize = 128;
    static constexpr u32 BoostDurationMs = 1000;
    static constexpr f32 BoostSpeedFactor = 2.5f;

    CGalevin();
    // Releases every node held, then the application's own destruction.
    ~CGalevin() override;

    // ---- Overrides ----
    // A released trick text or HUD toy of a pilot is forgotten; other nodes go
    // to the application's.
    void OnDependencyReleased(CMwNod* nod) override;
    void OnDependencyDestroyed(CMwNod* nod) override;
    // WindDirection and WindSpeed go through SetWind; the rest to the
    // application's.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    // The menu scene and camera, then the menu.
    void Start() override;
    void Exit() override;
    // The player's land yacht when it has no mobil, then the application's.
    u32 AddPlayer(CGamePlayer* player) override;
    void HideMenu() override;

    // ---- Life cycle (Galevin.cpp) ----
    // Stores both; every player's land yacht gets the wind, and twice the
    // speed as its reference speed (its top speed follows at the next logic
    // step, ApplyGas).
    void SetWind(f32 direction, f32 speed);
    // Keeps the race (counted) and takes its scene as the race scene.
    void SetRace(CGalevinRace* race);
    // Keeps the scene (counted), forgets the game mobils and rebuilds the
    // managed scene's static collision.
    void SetRaceScene(CScene3d* scene);
    // The race file through the search folders, else from the game data
    // folder; false when neither gives a race.
    bool LoadRace(const char* fileName);
    void SetInRace(bool inRace) { m_InRace = inRace ? 1u : 0u; }
    // A new player (with a control when it plays on this computer) and its
    // pilot state.
    CGamePlayer* CreatePlayer();
    void StartRace();
    // Every yacht back to its start place; the race reset.
    void Reset();
    // Triggers off, scripts, the bonus group on, the pilot states reset, the
    // props started.
    void ResetRace();
    void ExitToMenu();
    // The engine's default folders and the mode's own (on the global system
    // engine by default).
    void AddMediaFolders(CSystemEngine* engine = nullptr);
    // The start place of player i by the placement rule: the sector (null
    // without a race scene or sector) and the location in it.
    CSceneSector* GetStartLocation(u32 playerIndex, GmIso4& location) const;
    // Detaches the yacht and adds it to its start place (nothing without
    // yacht or start sector).
    void PlaceYacht(u32 playerIndex);
    // The hull of the player's yacht in the colour of the pilot (a shader of
    // its own: the yachts are copies of one file).
    void PaintYacht(u32 playerIndex, u32 pilot);
    // The mark of each checkpoint of the race (the node NextMarkName of its
    // mobil) shows in each pilot's view on that pilot's next checkpoint
    // alone: in split screen each half its own pilot's. A camera of no pilot
    // sees the marks of every pilot's next checkpoint, and so does the mark's
    // flag until a camera draws the gate. Runs after the race reset and
    // every checkpoint rule.
    void MarkNextCheckPoints();
    // The gates' marks no longer follow the cameras (the race is left).
    void UnmarkGates();
    // The render callback of a gate's item: its mark as the drawing camera's
    // pilot expects (the context is the gate's mobil).
    static void OnGateRender(void* context, CHmsCamera* camera, bool* visible);
    void ShowGateMark(const CSceneMobil* gate, const CHmsCamera* camera);
    // The index of the player whose control's camera it is; -1 for another
    // camera.
    s32 FindCameraPlayer(const CHmsCamera* camera) const;
    // Whether the gate's mobil is that of the player's next checkpoint (any
    // pilot's for -1).
    bool IsNextGateOf(const CSceneMobil* gate, s32 playerIndex) const;
    // The colours of the six pilots: their figures on the menus and their
    // yachts' hulls.
    static const f32 PilotColours[6][4];
    static constexpr const char* NextMarkName = "NextMark";
    static constexpr const char* HullName = "Hull";

    // ---- Input and logic step (GalevinInput.cpp) ----
    // Every binding of a race: the in-game entries on the keyboard and each
    // control's keys and pad, in a new "InGame" map made current.
    void BindInputs();
    // One control's entries (made once) and its keys and pad.
    void BindPlayerInputs(u32 playerIndex, CGamePlayer* player);
    // One control's pad inputs: the known pad's own buttons, or the default
    // ones with a log line.
    void BindPadInputs(CInputPort* port, CGalevinControlPlayer* control, u32 deviceIndex, CInputDevice* pad);
    // The timed logic step: the samples of the step, each control's
    // steering, springs and yacht inputs, the boost end.
    void StepLogic();
    // One input sample of the logic step; false when it left the race (the
    // step ends there).
    bool HandleLogicSample(const CInputSample& sample);
    // The yacht's top speed: the reference speed, times the boost's factor
    // while a boost runs, times the gas; the sail pulls toward it, so without
    // gas the yacht slows to a stop and stays. The only setter of the top
    // speed in a race.
    void ApplyGas(u32 playerIndex);
    // The in-game entry of an action; null before the first binding.
    CNamedEntry* GetInGameAction(u32 action) const
    {
        return action < Action_Count ? m_InGameActions[action] : nullptr;
    }
    // The pad the bindings know by its id.
    static constexpr const char* KnownPadId = "b300044f-0000-0000-0000-504944564944";
    static constexpr f32 WindSpeeds[3] = {50.f, 100.f, 150.f};

    // ---- Network session (GalevinNet.cpp) ----
    // The admin form of that kind to the host (a guest) or to every guest.
    void SendAdminToHost(u32 kind);
    void SendAdminToGuests(u32 kind);
    // The host's reset of a network race.
    void ResetNetworkRace();
    static constexpr u32 AdminExit = 14;
    // How long a guest waits for a host to answer its session query, and
    // how often it asks again meanwhile (frame time).
    static constexpr u32 SessionWaitLimitMs = 10000;
    static constexpr u32 SessionQueryIntervalMs = 1000;
    static constexpr u16 DefaultServerPort = 2350;
    // The host session on or off (game kind host, the clock restarted, the
    // network step at scheme 130 and the state sending at scheme 143).
    void ToggleServer();
    // The guest session on or off: a session query, then the wait for a
    // host (stepped at scheme 130, at most SessionWaitLimitMs), the connect
    // to the first host found.
    void ToggleClient();
    // Deletes the session there is (its commands too); back to game kind
    // single player.
    void DeleteSession();
    // The commands' bodies: the session's network step, its state sending.
    void StepNetSession();
    void SendNetStates();
    // The lobby's pages as the session asks for them (not held back by the
    // interval between builds, which only guards input repeats).
    void BuildSessionPage(u32 page);
    // The switches "/host" and "/join" (or "/join=a.b.c.d", the session
    // query sent to that address alone) of the command line, after Start.
    void ApplySessionSwitches(const char* commandLine);
    CGalevinNetServer* GetHostSession() const { return m_HostSession.Get(); }
    CGalevinNetClient* GetGuestSession() const { return m_GuestSession.Get(); }
    CMwCmdFastCall* GetSessionStepCommand() const { return m_SessionStepCommand.Get(); }
    CMwCmdFastCall* GetSessionSendCommand() const { return m_SessionSendCommand.Get(); }
    bool IsWaitingForHost() const { return m_WaitingForHost != 0; }
    // The file name of the race last loaded by LoadRace.
    const CFastString& GetRaceFileName() const { return m_RaceFileName; }
    // The sessions' settings (the game record, port 2350 for the host; the
    // client's own ports chosen by the system).
    CNetConfig m_NetConfig = MakeDefaultNetConfig();
    // Where the guest's session query goes: 0 for the broadcast target (and
    // 127.0.0.1), else this IPv4 address (host order).
    u32 m_SessionQueryTarget = 0;
    static CNetConfig MakeDefaultNetConfig();

    // ---- Menus (GalevinMenu.cpp) ----
    enum EMenuPage : u32
    {
        MenuPage_Main = 0,
        MenuPage_Pilots = 1,
        MenuPage_Race = 2,
        MenuPage_Loading = 3,
    };
    enum EMenuSolid : u32
    {
        MenuSolid_PilotFirst = 0, // six pilots
        MenuSolid_SelectPlayer = 6,
        MenuSolid_RaceDemo,
        MenuSolid_SelectRace,
        MenuSolid_ArrowLeft,
        MenuSolid_ArrowRight,
        MenuSolid_Loading,
        MenuSolid_Count,
    };
    enum EMenuSound : u32
    {
        MenuSound_MainChangeSelect = 0,
        MenuSound_MainSelect,
        MenuSound_PlayerChangeSelect,
        MenuSound_PlayerSelect,
        MenuSound_RaceChangeSelect,
        MenuSound_RaceSelect,
        MenuSound_Count,
    };
    static constexpr u32 PilotCount = 6;
    static constexpr u32 MenuBuildIntervalMs = 50;
    static constexpr u32 LoadingWaitMs = 2000;
    static constexpr u32 PreviewPathPeriodMs = 30000;
    static const char* const MenuSolidFiles[MenuSolid_Count];
    static const char* const MenuSoundFiles[MenuSound_Count];
    // The two-line name labels of the six pilots.
    static const char* const PilotNames[PilotCount];

    // Enters the menus: the "Menu" map, the menu resources, page 0.
    void ShowMenu();
    // Builds a page, unless the last build was less than 50 ms of frame time
    // ago.
    void BuildMenuPage(u32 page);
    // Moves the selection (the cursor on the pilot page) with its sound; an
    // index outside the page's items does nothing.
    void SelectMenuItem(u32 index, bool notify);
    // Records the selecting player's pilot; nothing when every slot is taken.
    void ConfirmPilot();
    // A numbered cursor on the first pilot and one chosen-pilot slot.
    void AddPilotCursor(u32 number);
    // The lobby's player count, shown by item 12 when the page has one.
    void SetLobbyPlayerCount(s32 count);
    // The menu command: navigation, the loading wait and the animations.
    void StepMenu();
    // The blinking alpha (sin(2 pi t) + 1) / 2 at t seconds.
    static f32 MenuBlinkAlpha(f32 seconds);

    u32 GetMenuPage() const { return m_MenuPage; }
    u32 GetMenuSelection() const { return m_MenuSelection; }
    u32 GetMenuItemCount() const { return m_MenuItemCount; }
    u32 GetSelectingPlayer() const { return m_SelectingPlayer; }
    u32 GetChosenRace() const { return m_ChosenRace; }
    u32 GetPageTime() const { return m_PageTime; }
    CScene2d* GetMenu2dScene() const { return m_Menu2d.Get(); }
    CSceneCamera* GetPreviewCamera() const { return m_PreviewCamera.Get(); }
    CSceneMobil* GetPreviewTarget() const { return m_PreviewTarget.Get(); }
    CPlugSolid* GetMenuSolid(u32 index) const
    {
        return index < MenuSolid_Count ? m_MenuSolids[index].Get() : nullptr;
    }
    // Counted; an index out of range changes nothing.
    void SetMenuSolid(u32 index, CPlugSolid* solid);
    CPlugSound* GetMenuSound(u32 index) const
    {
        return index < MenuSound_Count ? m_MenuSounds[index].Get() : nullptr;
    }
    void SetMenuSound(u32 index, CPlugSound* sound);
    // The page's texts, models, cursors and labels in the menu scene.
    const std::vector<CMwNodRef<CSceneMobil>>& GetMenuTexts() const { return m_MenuTexts; }
    const std::vector<CMwNodRef<CSceneMobil>>& GetMenuModels() const { return m_MenuModels; }
    const std::vector<CMwNodRef<CSceneMobil>>& GetPilotCursors() const { return m_PilotCursors; }
    // The numbers of the numbered cursors (null entries for plain cursors).
    const std::vector<CMwNodRef<CSceneMobil>>& GetPilotCursorNumbers() const { return m_PilotCursorNumbers; }
    CSceneMobil* GetPilotModel(u32 pilot) const
    {
        return pilot < PilotCount ? m_PilotModels[pilot].Get() : nullptr;
    }
    CSceneMobil* GetPilotLabel(u32 pilot) const
    {
        return pilot < PilotCount ? m_PilotLabels[pilot].Get() : nullptr;
    }
    // The network session's hooks of the menus.
    void StartNetworkRace();
    void NetConfirmPilot();
    void StartNetworkLoading();
    void SendMenuSelection(u32 index);
    void CloseSession();

    // ---- Race rules (GalevinRaceRules.cpp) ----
    // Index of the player (among the first player-count ones) whose mobil is
    // the trigger's last collided mobil; -1 when none.
    s32 FindTriggerPlayer(CGameTrigger* trigger) const;
    // The checkpoint and lap rule.
    void OnCheckPoint(CGalevinCheckPoint* checkPoint);
    // Laps of that pilot + 1 (nothing for a player without pilot state).
    void AddLap(u32 playerIndex);
    // The bonus rule.
    void OnBonus(CGalevinBonus* bonus);
    // The boost start of that player (ApplyGas raises the top speed while
    // it runs).
    void StartBoost(u32 playerIndex);
    // Every boost that began more than BoostDurationMs before the step ends
    // (the top speed falls back at the same step's ApplyGas).
    void StepBoostEnd();

    // ---- Tricks, points and HUD effects (GalevinTricks.cpp) ----
    // The per-frame trick command (scheme 13).
    void StepTricks();
    // The exit countdown at the head of the trick step: one step less; true
    // when the race was left (then the step does nothing else).
    bool StepExitCountdownForTricks();
    // One player's part of the trick step.
    void StepTricksPlayer(u32 playerIndex);
    // Puts the yacht back on its start place (fall-out).
    void RespawnAtStart(u32 playerIndex);
    // Puts the yacht 4.0 above where it is, facing its take-off direction.
    void RespawnInPlace(u32 playerIndex);
    // The take-off words.
    void StartJump(u32 playerIndex);
    // Quarter turns of the frame, from the yacht's up and forward axes.
    static void CountRotation(CGalevinPilotState& state, const GmVec3& up, const GmVec3& forward);
    // The points of a landing and its message kind (0 for none).
    static u32 ScoreJump(const CGalevinPilotState& state, u32* messageKind);
    // The landing: message and points.
    void LandJump(u32 playerIndex);
    // The wheelie timing of a yacht on the ground.
    void StepWheelie(u32 playerIndex);
    // The HUD effect of the kind for the player.
    void ShowEffect(u32 kind, u32 playerIndex);
    // The heart and the level points (or the gold pan and the gold pans) on
    // the pilot's HUD: made once, kept while the race runs (no life time),
    // the number written again at each call. Nothing without HUD.
    void ShowHudCount(bool heart, u32 playerIndex);
    // A toy holding an instance of the solid in the pilot's HUD scene.
    CSceneToy* SpawnHudIcon(CPlugSolid* solid, u32 playerIndex, u32 lifeMs, f32 x, f32 y);
    void AddPoints(u32 count, u32 playerIndex);
    void AddGoldPans(u32 count, u32 playerIndex);
    // The counting commands (scheme 22).
    void StepPoints();
    void StepGoldPans();
    // Plays a free instance of the sound through the audio port.
    void PlayHudSound(CPlugSound* sound);
    // The text of a trick message kind (7..32); null for another kind.
    static const char* GetTrickText(u32 kind);
    // The HUD resources the construction loads by name, set by their holder
    // (counted; an index out of range changes nothing).
    void SetFont(CPlugFont* font);
    void SetHudSolid(u32 index, CPlugSolid* solid);
    void SetHudSound(u32 index, CPlugSound* sound);
    // Appends one pilot state (node words null, no boost nor wheelie) for a
    // player added without CreatePlayer; answers it.
    CGalevinPilotState& AddPilotState();

    // ---- Reads ----
    CGalevinRace* GetRace() const { return m_Race.Get(); }
    CScene3d* GetRaceScene() const { return m_RaceScene.Get(); }
    f32 GetWindDirection() const { return m_WindDirection; }
    f32 GetWindSpeed() const { return m_WindSpeed; }
    bool IsInRace() const { return m_InRace != 0; }
    u32 GetPilotStateCount() const { return m_PilotStates.GetCount(); }
    // Null for an index that names no pilot state.
    CGalevinPilotState* GetPilotState(u32 playerIndex);
    const CGalevinPilotState* GetPilotState(u32 playerIndex) const;
    // The player's land yacht; null without player or without a land yacht.
    CSceneToySandYacht* GetYacht(u32 playerIndex) const;
    // The player's control of this mode; null without.
    CGalevinControlPlayer* GetControl(u32 playerIndex) const;
    // The HUD scene of the player's control; null without.
    CScene2d* GetHudScene(u32 playerIndex) const;
    CPlugSolid* GetHudSolid(u32 index) const
    {
        return index < HudSolid_Count ? m_HudSolids[index].Get() : nullptr;
    }
    CPlugSound* GetHudSound(u32 index) const
    {
        return index < HudSound_Count ? m_HudSounds[index].Get() : nullptr;
    }
    CPlugFont* GetFont() const { return m_Font.Get(); }
    CPlugMusic* GetMenuMusic() const { return m_MenuMusic.Get(); }
    CPlugMusic* GetDemoMusic() const { return m_DemoMusic.Get(); }
    CScene3d* GetMenuScene() const { return m_MenuScene.Get(); }
    CSceneCamera* GetMenuSceneCamera() const { return m_MenuCamera.Get(); }
    CSceneToy* GetTrickText() const { return m_TrickText; }
    CMwCmdFastCall* GetLogicCommand() const { return m_LogicCommand.Get(); }
    CMwCmdFastCall* GetTrickCommand() const { return m_TrickCommand.Get(); }
    CMwCmdFastCall* GetMenuCommand() const { return m_MenuCommand.Get(); }
    CMwCmdFastCall* GetPointsCommand() const { return m_PointsCommand.Get(); }
    CMwCmdFastCall* GetGoldPansCommand() const { return m_GoldPansCommand.Get(); }
    const CFastBuffer<CMwNodRef<CGameMobil>>& GetGameMobils() const { return m_GameMobils; }

    // ---- Settings read by the rules (public as the Parts' fields) ----
    f32 m_SeaLevelCoef = DefaultSeaLevelCoef;
    f32 m_SeaLevelBase = DefaultSeaLevelBase;
    u32 m_OwnClientNumber = 0;
    u32 m_LocalPlayerIndex = 0;
    // 0, or the steps after which the race is left (1 or 2).
    u32 m_ExitCountdown = 0;
    u32 m_MaySelect = 0;
    u32 m_LoadingStarted = 0;
    s32 m_LobbyPlayerCount = -1;
    u32 m_GameKind = GalevinGame_Single;
    u32 m_PlayerCount = 1;
    // The pilot chosen for each player in the menus (pilot 0 when none).
    CFastBuffer<u32> m_ChosenPilots;

    // ---- HUD toys kept by the application (the trick text, the pilots'
    // icons and texts): watched as dependencies, forgotten when released ----
    // Drops the toy in the slot (DropWatchedToy), then keeps and watches the
    // new one.
    void WatchToy(CSceneToy*& slot, CSceneToy* toy);
    // Stops watching the toy and removes it from its scene; clears the slot.
    void DropWatchedToy(CSceneToy*& toy);
    // Every pilot's HUD toys, and with the flag the trick text, dropped.
    void DropHudToys(bool trickText);

private:
    void InstallSessionCommands();
    // The guest's wait for a host: queries, the time limit, the connect.
    void StepHostWait();

    CMwNodRef<CGalevinNetServer> m_HostSession;
    CMwNodRef<CGalevinNetClient> m_GuestSession;
    CMwNodRef<CMwCmdFastCall> m_SessionStepCommand;
    CMwNodRef<CMwCmdFastCall> m_SessionSendCommand;
    u32 m_WaitingForHost = 0;
    u32 m_WaitStart = 0;
    u32 m_LastQuery = 0;
    CFastString m_RaceFileName;

    // A watched toy that is going away leaves its slot.
    void ForgetToy(const CMwNod* nod);

    CMwNodRef<CGalevinRace> m_Race;
    CMwNodRef<CScene3d> m_RaceScene;
    CMwNod* m_WaterSurface = nullptr; // never set
    CFastBuffer<CMwNodRef<CGameMobil>> m_GameMobils;
    CNamedEntry* m_InGameActions[Action_Count] = {};
    CMwNodRef<CMwCmdFastCall> m_LogicCommand;
    CMwNodRef<CMwCmdFastCall> m_TrickCommand;
    CMwNodRef<CPlugMusic> m_DemoMusic;
    f32 m_WindDirection = 0.f;
    f32 m_WindSpeed = DefaultWindSpeed;
    CMwNodRef<CScene3d> m_MenuScene;
    CMwNodRef<CSceneCamera> m_MenuCamera;
    u32 m_InRace = 0;
    CMwNodRef<CMwCmdFastCall> m_MenuCommand;
    s32 m_MenuInputSet = -1;
    CMwNodRef<CPlugMusic> m_MenuMusic;
    CFastBuffer<CGalevinPilotState> m_PilotStates;
    CSceneToy* m_TrickText = nullptr; // a dependency
    CMwNodRef<CPlugSolid> m_HudSolids[HudSolid_Count];
    CMwNodRef<CPlugSound> m_HudSounds[HudSound_Count];
    CMwNodRef<CPlugFont> m_Font;
    CMwNodRef<CMwCmdFastCall> m_PointsCommand;
    CMwNodRef<CMwCmdFastCall> m_GoldPansCommand;

    // ---- Menu state (GalevinMenu.cpp) ----
    // A mobil of the menu scene holding an instance of the solid at (x, y);
    // null without solid or scene.
    CSceneMobil* AddMenuModel(CPlugSolid* solid, f32 x, f32 y);
    // A floating text of the menu scene at (x, y); null without font or scene.
    CSceneMobil* AddMenuText(const char* text, f32 x, f32 y);
    void AddMenuLogo();
    // The preview camera and its target gone, their flights stopped; the
    // game time back to its speed from before the flight.
    void RemovePreviewCamera();
    // Every mobil of the menu scene detached, the page's lists emptied.
    void EmptyMenuScene();
    // The menu scene off the menu camera and let go, with the menu solids
    // and sounds (the next ShowMenu loads them again).
    void ReleaseMenuScene();
    // Page 2's preview of the race: its camera on the race scene, drawing
    // into the page's picture.
    void SetupPreviewCamera();
    // With paths in the race scene: the preview camera runs along the first
    // one and looks at a hidden target running half a lap ahead of it; the
    // game time runs.
    void StartPreviewFlight();
    void PlayMenuSound(u32 sound);
    void StepMenuInput();
    void StepMenuAnimations(u32 now);
    u32 MenuNow() const;

    CMwNodRef<CScene2d> m_Menu2d;
    u32 m_MenuPage = MenuPage_Main;
    u32 m_MenuSelection = 0;
    u32 m_MenuItemCount = 0;
    u32 m_ChosenRace = 0;
    u32 m_SelectingPlayer = 0;
    GmVec3 m_GlideStart = {0.f, 0.f, 0.f};
    GmVec3 m_GlideOffset = {0.f, 0.f, 0.f};
    u32 m_PageTime = 0;
    CMwNodRef<CSceneCamera> m_PreviewCamera;
    CMwNodRef<CSceneMobil> m_PreviewTarget;
    // The game time's speed when the preview's flight started it; negative
    // while no flight runs.
    f32 m_TimeSpeedBeforePreview = -1.f;
    CMwNodRef<CPlugSolid> m_MenuSolids[MenuSolid_Count];
    CMwNodRef<CPlugSound> m_MenuSounds[MenuSound_Count];
    u32 m_LastBuildTime = 0;
    u32 m_HasBuilt = 0;
    std::vector<CMwNodRef<CSceneMobil>> m_MenuTexts;
    std::vector<CMwNodRef<CSceneMobil>> m_MenuModels;
    std::vector<CMwNodRef<CSceneMobil>> m_PilotCursors;
    // The number beside each numbered cursor (null for the single player's).
    std::vector<CMwNodRef<CSceneMobil>> m_PilotCursorNumbers;
    CMwNodRef<CSceneMobil> m_PilotModels[PilotCount];
    CMwNodRef<CSceneMobil> m_PilotLabels[PilotCount];
    CMwNodRef<CSceneMobil> m_SelectRaceModel;
};

// The land-yacht mode's steps after its start: "/host" starts a host
// session, "/join" a guest session. False for another application.
bool GalevinAfterStart(CGameApp* game, const char* commandLine);
