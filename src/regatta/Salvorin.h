// CSalvorin: the game object, one at a time (CSalvorin::Get). It owns the
// configuration, the participant records, the race description being
// prepared or sailed, the race's regatta, referee and rules engine, the
// menus' and the race's input and the network sessions; its reflected
// members are what the menu files read and drive.
//
// Its operations are spread over files named after it and their topic:
// Salvorin.cpp (construction, destruction, registry and default settings),
// SalvorinMembers.cpp (member table and computed members), SalvorinStart.cpp
// (start, configuration, menus), SalvorinInput.cpp (input actions, bindings
// and the per-frame input), SalvorinRaceScene.cpp, SalvorinRaceFlow.cpp and
// SalvorinHud.cpp (race set-up, flow and displays), SalvorinNet.cpp (race
// news for the other machines), SalvorinScores.cpp (results and
// championships), SalvorinChallengeRace.cpp (a challenge match's result
// from the race sailed), SalvorinCatalogues.cpp, SalvorinBoats.cpp,
// SalvorinSound.cpp, SalvorinScreenshot.cpp and SalvorinRandom.cpp. All of
// them are built; the network session (switching networking on and off,
// hosting, loading a network race, host migration, chat) is SalvorinNet.cpp.
// The declarations are grouped by
// job, a heading line a group; the fields follow in their own order.
#pragma once

#include "foundation/base/FastBucketBuffer.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "game/GameApp.h"
#include "regatta/MouseMoveFilter.h"
#include "regatta/OrqPenaltySink.h"
#include "scene/boat/BoatNetState.h"

#include <vector>

class CGameReplay;
class CGameMenu;
class CInputBindingsConfig;
class CInputDevice;
class CInputMap;
class CMwCmdFastCall;
struct CNamedEntry;
class COrqChallenge;
class COrqChallengeRoom;
struct SOrqChallengeMatch;
struct SOrqChallengeResultRecord;
class COrqCompetitor;
class COrqConfig;
class COrqIncident;
class CNetAddress;
class CNetClientSlot;
class CNetFormOrqChat;
class COrqNetClient;
class COrqNetGameRoom;
class COrqNetMasterHost;
class COrqNetMasterServer;
class COrqNetServer;
class COrqNetServerDesc;
class COrqNetServerListRoom;
class COrqUITextDisplay;
class COrqPairRecord;
class COrqPlayerInfo;
class CPlugBitmap;
class CPlugTree;
struct GmRect;
class CSceneToy;
class CSceneToyBoat;

class CSalvorin : public CGameApp, public IOrqPenaltySink
{
    MW_DECLARE_CLASS(CSalvorin, 0x21001000)
    MW_DECLARE_MEMBERS();

public:
    static constexpr u32 BoatClassCount = 4;
    static constexpr u32 SetSize = 8;
    // Race actions per local player; each has a binding-text member.
    static constexpr u32 RaceActionCount = 31;

    // Member ids, in table order.
    enum : u32
    {
        Member_TextDisplay = ClassId,
        Member_StartReplayRecord,
        Member_StopReplayRecord,
        Member_Replay,
        Member_StartChallenge,
        Member_ChallengeRoom,
        Member_StartSinglePlayer,
        Member_StartSplitScreen,
        Member_OnEndRace,
        Member_HideInGameMenu,
        Member_IsInternet,
        Member_IsNetworkEnabled,
        Member_IsServer,
        Member_IsSplitScreen,
        Member_IsLastServerAvailable,
        Member_Disconnect,
        Member_NetServerListRoom,
        Member_NetRoom,
        Member_NetDesc,
        Member_RegattaName,
        Member_MasterServer,
        Member_Server,
        Member_Client,
        Member_StartNetGame,
        Member_Unused, // names nothing: reads nothing, refuses writes
        Member_ConfigDefaultClientPort,
        Member_ConfigDefaultServerPort,
        Member_ConfigForceUseLocalAddress,
        Member_ConfigForceServerAddress,
        Member_PlayerInfos,
        Member_CurrentMenuPlayerIndex,
        Member_CurrentISAFRuleEngine,
        Member_CurrentRegatta,
        Member_MenuPlanDeau,
        Member_MenuConcurrents,
        Member_MenuParcours,
        Member_MenuLongueur,
        Member_MenuTours,
        Member_MenuDepart,
        Member_MenuLevel,
        Member_MenuWeather,
        Member_MenuWindForce,
        Member_TestGite,
        Member_TestEfficacite,
        Member_TestBarreIndicatorCurrent,
        Member_TestBarreIndicatorGoal,
        Member_TestVoileIndicatorCurrent,
        Member_TestVoileIndicatorGoal,
        Member_UIIsafBehavior,
        Member_UIChatAutoHide,
        Member_MenuOptionsResolution,
        Member_MenuOptionsColorDepth,
        Member_MenuOptionsTexturesQuality,
        Member_MenuOptionsShaderQuality,
        Member_MenuOptionsAntialiasing,
        Member_MenuOptionsSeaQuality,
        Member_MenuOptionsShowCharacters,
        Member_MenuOptionsBoatQuality,
        Member_ApplyDisplaySettings,
        Member_SaveConfig,
        Member_MenuVariant,
        Member_MenuDisplayIntro,
        Member_MenuLanguage,
        Member_NotAvailable,
        Member_SwapBoatInfo,
        Member_MouseSensitivity,
        Member_MouseLookAtSensitivity,
        Member_MouseFilterPow,
        Member_MouseFilterDiv,
        Member_MouseMoveHistory,
        Member_ConfigureActionIndex,
        Member_ConfigurePlayer1ActionIndex,
        Member_ConfigurePlayer2ActionIndex,
        Member_P1Bindings, // P1_BoolTrillerLeft; the 31 race actions of player 1 follow
        Member_P2Bindings = Member_P1Bindings + RaceActionCount,
        Member_MenuSelectedBoatType = Member_P2Bindings + RaceActionCount,
        Member_Viewport,
        Member_SoundVolume,
        Member_SoundToggle,
        Member_SiteUnlocked0,
        Member_Force7Unlocked = Member_SiteUnlocked0 + 5,
        Member_NbBoatsLocked0,
        Member_ChampionshipUnlockedIacc = Member_NbBoatsLocked0 + 4,
        Member_ChampionshipUnlockedMulti,
        Member_ChampionshipUnlockedMelge,
        Member_ChampionshipUnlockedCorel,
        Member_CurrentChampionship,
        Member_ChampNextRace,
        Member_ChampRaceCount,
        Member_PrepareChampionshipRace,
        Member_ResetCurrentChampionship,
        Member_ConfigNoBackgroundMenuScene,
        Member_ConfigLogScoresToFile,
        Member_PlayReplay,
        Member_ResetKeyBindings,
        Member_End,
    };
    static constexpr u32 OwnMemberCount = Member_End - ClassId;

    // ==== The game object: life, the framework's start and exit, its overrides ====
    CSalvorin();
    ~CSalvorin() override;

    // The game object alive now, or null: the one game object of the
    // process. Code that is handed the game (the regatta, the referee and its
    // competitors, the players) uses that; this global serves the menu
    // objects, panels and docks (the game is their singleton) and nodes the
    // class factory makes while a file or a peer's bytes are read (the
    // configuration, participant records, network descriptions and rooms).
    static CSalvorin* Get();
    // A game application as the sailing game (null for none or another
    // application): what a HUD element or player reaches through its owner.
    static CSalvorin* FromGame(CGameApp* game);

    // The framework's start, the game's period table in the scheduler and
    // its timed buffers started with a reset.
    void Start() override;
    // The scheduler's default period table again, then the framework's exit.
    void Exit() override;

    // The framework's; the race flow completes them (match-race side, the
    // in-game menu).
    u32 AddPlayer(CGamePlayer* player) override;
    void HideMenu() override;
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // ==== Settings: the configuration, registry settings and defaults, display and sound ====
    // The saved configuration (counted); none until it is loaded.
    COrqConfig* GetConfig() const;
    void SetConfig(COrqConfig* config);

    // The configuration file in the game-data folder, and the name an
    // unreadable one is moved to (a number follows when that name is taken).
    static constexpr const char* ConfigBadSuffix = ".bad";
    // Save options of the configuration: compressed body, header flag 'R'.
    static constexpr u32 ConfigSaveOptions = 10;

    // Loads the configuration file, or makes a default configuration and
    // writes it at once (an unreadable file is moved aside first); then the
    // sound volume, the race description, the default bindings of the
    // devices the bindings do not mention, the local player's name, the race
    // participants and the menu participants' boats.
    void LoadConfig();

    // The members' actions: the configuration saved (and the sound volume
    // kept), the display options applied to the game's viewport.
    void SaveConfig();
    void ApplyDisplaySettings();

    // Reads the five network settings under the game's registry key.
    void ReadRegistrySettings();
    // The default settings: menu and mouse values, the class participants'
    // names and colours, the display options, the race participants and,
    // with a configuration, its bindings.
    void ResetDefaultSettings();
    // The texts of the enumerated members from the current language.
    static void SetEnumTexts();
    // The settings' number form: the leading decimal digits (none: 0).
    static u32 ParseSettingNumber(const char* text);
    // The settings' yes form: a first character '1', 'O', 'Y', 'o' or 'y'.
    static bool ParseSettingYes(const char* text);

    // The display options' fixed defaults (ResetDefaultSettings); the
    // textures' and the sea's quality default to GetDefaultQualityLevel.
    static constexpr u32 DefaultResolution = 0;
    static constexpr u32 DefaultColorDepth = 1;
    static constexpr u32 DefaultShowCharacters = 1;
    static constexpr u32 DefaultBoatQuality = 2;
    static constexpr u32 DefaultShaderQuality = 2;
    static constexpr u32 DefaultAntialiasing = 0;
    // The viewport's device kind (PC1 without a viewport).
    u32 GetDefaultQualityLevel() const;

    // The display options applied to the viewport (the action applies them
    // to the game's one; nothing without a viewport).
    void ApplyDisplaySettingsTo(CHmsViewport& viewport);
    static constexpr u32 ResolutionCount = 5;
    static const u32 s_ResolutionWidths[ResolutionCount];
    static const u32 s_ResolutionHeights[ResolutionCount];
    // The index of the display mode nearest to (width, height): oversize
    // width weighs 3, oversize height 2, undersize 1; the first of equal
    // cost wins; -1 when every mode costs 100000 or more.
    static s32 FindNearestDisplayMode(const CExactArray<CHmsDisplayMode>& modes, u32 width, u32 height);

    // Sound.
    void SetSoundOn(bool on);
    bool IsSoundOn() const;
    // A linear level 0..1, kept by the audio port in hundredths of a decibel.
    void SetSoundVolume(f32 level);
    f32 GetSoundVolume() const;
    static s32 LevelToMillibels(f32 level);
    static f32 MillibelsToLevel(s32 millibels);
    // The sound volume kept for this machine, outside the configuration
    // file: the registry value "SoundVolume" under the game's key, a Dword
    // in the port's hundredths of a decibel. LoadConfig gives it to the port
    // (ReadKeptSoundVolume: full volume when it is absent or out of the
    // port's range), or the volume of a configuration file of the build
    // before this one, which it keeps at once; SaveConfig keeps the port's
    // while the port has a device (without one the kept volume stays).
    static constexpr const char* SoundVolumeSetting = "SoundVolume";
    // A kept volume as the port takes it: one outside the port's range is
    // full volume.
    static s32 KeptVolumeOrFull(s32 millibels);
    static s32 ReadKeptSoundVolume();
    // Writes the value only when the one kept does not already read as it
    // (none kept, or one out of range, reads as full volume); a log line
    // when it cannot be written.
    static void KeepSoundVolume(s32 millibels);
    void RestoreSoundVolume(const COrqConfig& config);

    // ==== Input: actions, key bindings and the per-frame input (SalvorinInput.cpp) ====
    // The 14 menu actions and the race actions of both local players (once).
    void CreateMenuActions();
    // Default bindings of one device in the configuration's bindings: a
    // keyboard binds both players' keys, a pad the actions of `player`.
    void BindDefaultInputs(CInputDevice* device, u32 player);
    // The "Menu" and "Game" maps of the input port.
    void BuildMenuInputMap();
    void BuildRaceInputMap();
    void BindMouseMenuActions(u32 index, const CInputDevice& device);
    // The map made current (built on first use) and its command installed.
    void ActivateMenuInput();
    void ActivateRaceInput();
    void ActivateInputMap(CInputMap*& map, void (CSalvorin::*build)(), CMwCmdFastCall* command);
    void StopMenuInput();
    void StopRaceInput();
    void RemoveMenuInputMap();
    void RemoveRaceInputMap();
    // Both maps removed, the action records freed, every map of the port deleted.
    void ReleaseInputs();
    // Every binding of the configuration dropped, then the default bindings
    // of the devices present; the configuration saved.
    void ResetKeyBindings();
    // The default bindings of the first keyboard and the first two pads
    // when the bindings mention none of their inputs.
    void BindMissingDefaults();
    // Starts capturing a binding for the configuration's action `index`.
    void StartConfigureAction(u32 index);
    // The same for race action `index` of local player `player` (0, 1).
    void ConfigurePlayerAction(u32 player, u32 index);
    // The binding text of race action `action` of local player `player` (0, 1).
    void FormatBindingText(CFastString& text, u32 player, u32 action) const;
    // The bodies of the per-frame input commands.
    void UpdateMenuInput();
    void UpdateRaceInput();
    void CaptureBinding();
    // One mouse axis sample through its filter (0 horizontal, 1 vertical,
    // 2 wheel); answers the filtered value.
    f32 FilterMouseMotion(u32 filter, f32 value);
    // The in-game menu is the shown menu.
    bool IsInGameMenuShown() const;

    CNamedEntry* GetMenuAction(u32 action) const;
    CNamedEntry* GetRaceAction(u32 player, u32 action) const;
    CInputMap* GetMenuInputMap() const { return m_MenuInputMap; }
    CInputMap* GetRaceInputMap() const { return m_RaceInputMap; }
    CMwCmdFastCall* GetMenuInputCommand() const { return m_MenuInputCommand.Get(); }
    CMwCmdFastCall* GetRaceInputCommand() const { return m_RaceInputCommand.Get(); }
    CMwCmdFastCall* GetBindingCaptureCommand() const { return m_BindingCaptureCommand.Get(); }

    // ==== Menus: the menu files, the deferred first showing, the selection frames ====
    // The menu files: prefix + the language's code (text 117) + ".Menu.Knv".
    static constexpr u32 LanguageCodeSlot = 117;
    static constexpr const char* MainMenuPrefix = "MainMenu_";
    static constexpr const char* InGameMenuPrefix = "InGame_";
    static constexpr const char* MenuFileSuffix = ".Menu.Knv";
    static constexpr const char* LoadingDisplayFile = "ProgressBar.Toy.Knv";
    // The main frame's label that shows the version, and the version.
    static constexpr const char* VersionLabelName = "Label63";
    static constexpr const char* VersionText = "v1.4";
    // The in-game menu's titles: the race paused, or a network race going on.
    static constexpr const char* PauseTitleName = "PauseTitle";
    static constexpr const char* NetPauseTitleName = "NetPauseTitle";
    // The in-game menu's lines that say what the replay is doing, one shown
    // at a time (none without a recording), in the order of EReplayState
    // from ReplayState_Recording on.
    static constexpr u32 ReplayStateLineCount = 4;
    static constexpr const char* ReplayStateLineNames[ReplayStateLineCount] = {
        "ReplayRecording", "ReplayStopped", "ReplayPlaying", "ReplayPlayed"};

    // "MainMenu_" or "InGame_" + the current language's code + ".Menu.Knv".
    static CFastString GetMenuFileName(const char* prefix);
    // Hides and lets go of the main menu and the menu scenes.
    void ReleaseMenus();

    // Deferred first showing of the menus.
    // The per-frame command's body: shows the menus on its second run (the
    // count is process-wide), then uninstalls and forgets the command.
    void RunDeferredStart();
    // Creates the command (scheme EMwScheme_Update), not installed.
    void CreateDeferredStartCommand();
    CMwCmdFastCall* GetDeferredStartCommand() const;
    // Shows the menus (completed with the game's start).
    virtual void ShowMenus();

    // The "not available" notice in the menu 2D scene for 750 ms.
    static constexpr u32 NotAvailableLifeTime = 750;
    void ShowNotAvailable();
    CSceneToy* GetNotAvailableToy() const;
    // The menu frames "BoatSelect", "FlagSelect" and "Sites".
    void OpenBoatSelect(u32 playerIndex);
    void OpenFlagSelect(u32 playerIndex);
    void OpenSiteSelect();
    u32 m_CurrentMenuPlayerIndex = 0;

    // Where chat lines go: the menu chat and the race's text display.
    void SetMenuChat(CMwNod* chat) { m_MenuChat = chat; }
    void SetRaceTextDisplay(CMwNod* display) { m_RaceTextDisplay = display; }
    CMwNod* GetMenuChat() const { return m_MenuChat.Get(); }
    CMwNod* GetRaceTextDisplay() const { return m_RaceTextDisplay.Get(); }
    // Escape in the menus: while the player types in the menu chat's line,
    // the line is left (true) and the page stays.
    bool LeaveMenuChatLine();

    // The member's action: the in-game menu hidden.
    void HideInGameMenu();

    // ==== Players: participant records, catalogues of boats, flags and sites, race displays ====
    // Catalogue and network calls of the participant records and the
    // configuration (overridable, so that a stand-in catalogue can answer).
    virtual bool IsBoatIndexValid(u32 index) const;
    // The boat's name in the current class (and whether it is an add-on).
    virtual CFastString GetBoatName(u32 index, u32* custom = nullptr) const;
    // Index of the first boat of the class (-1: the current one) named so
    // ignoring case; 0 when none is.
    virtual u32 FindBoatByName(const char* name, s32 boatClass) const;
    virtual void OnPlayerInfoChanged(COrqPlayerInfo* info);
    // Registers the game's named input actions in the bindings.
    virtual void SetupBindingsConfig(CInputBindingsConfig* bindings);
    virtual void BuildRaceParticipants();

    COrqPlayerInfo* GetClassParticipant(u32 boatClass, u32 index) const;
    COrqPlayerInfo* GetMenuParticipant(u32 index) const;
    COrqPlayerInfo* GetChampionshipEntrant(u32 boatClass, u32 index) const;
    // The local player's records: the first of the menu participants (the
    // profile), and the first of each of the eight saved lists (the class
    // sets, then the championship entrants), 0 to 7; null past them.
    COrqPlayerInfo* GetProfileRecord() const { return GetMenuParticipant(0); }
    static constexpr u32 SavedListCount = 2 * BoatClassCount;
    COrqPlayerInfo* GetSavedListLead(u32 list) const;

    // The local player's name: the one the race page shows (the first record
    // of the race) and the network sessions take (the profile's). Every
    // record of the local player holds it, so that no record keeps an older
    // name for a later page or session. The settings file is shared by every
    // copy of the game on the machine (the last to quit writes it); this
    // copy's own registry value "PlayerName" keeps the name its player
    // typed, whatever its length (the 128-byte limit of the other settings
    // does not apply: the line, the lobby and the network take any length).
    static constexpr const char* PlayerNameSetting = "PlayerName";
    // The name the records take when none of them names the player.
    static constexpr const char* DefaultPlayerName = "Player 1";
    // Whether the text names nobody: empty, or blanks and control bytes only.
    static bool IsBlankName(const CFastString& name);
    // A name typed for the local player: into the profile and the first
    // record of each saved list (each record changed is told), and into this
    // copy's registry. A blank name changes nothing (false).
    bool SetLocalPlayerName(const CFastString& name);
    // At start, once the settings file is read: the local player's name is
    // this copy's registry value, else the race page's record's (the first
    // of the current class), else the profile's, else DefaultPlayerName;
    // every record of the local player takes it.
    void TakeLocalPlayerName();

    // A race message on the human player's display (and in split screen on
    // the second local player's, at the head of the computer group).
    void ShowMessage(const char* text, u32 colorKind, u32 historyFlag, u32 hold);
    // A local player's race HUD: its UI player over the game window, the
    // HUD camera drawing in the rectangle, the panels with the docks' saved
    // states; its chat dock becomes the race chat display.
    void CreateUIPlayers(CGamePlayer* player, const GmRect& rect);
    // The first human's docks, as the player left them, into the
    // configuration's panel states (the next race builds its HUD from them).
    void KeepHudPanelStates();
    // Every local player's race display drawn or not (not while the in-game
    // menu stands over the race).
    void ShowRaceDisplays(bool shown);
    bool m_IsSplitScreen = false;
    // The race participants (member PlayerInfos), in four buckets by
    // PlayerType: 0 human, 1 computer, 2 network, 3 spectator. The records
    // are held by the participant sets and the network descriptions.
    CFastBucketBuffer<COrqPlayerInfo*> m_CurrentPlayerInfos;

    // Catalogues (SalvorinCatalogues.cpp, SalvorinBoats.cpp).
    struct SBoatEntry
    {
        CFastString m_Name;
        u32 m_Listed = 0; // shown in the boat selection
        u32 m_Custom = 0; // an add-on from "Custom\"
    };
    using BoatList = CFastBuffer<SBoatEntry>;
    static constexpr u32 BuiltInFlagCount = 164;
    static constexpr u32 DefaultFlag = 123; // "POL"
    static const char* const s_BuiltInFlagCodes[BuiltInFlagCount];
    static const char* const s_BoatListFile; // below the game-data folder
    static const char* const s_FlagListFile;
    static const char* const s_AddOnFolder;

    // Reads the boat list file (when present) and appends the add-ons.
    void LoadBoatList();
    // Reads the flag list file, or takes the built-in codes.
    void LoadFlagList();
    // The plain texts of the two files, as they are read. False (lists
    // unchanged, one log line) for a text whose counts do not fit its tokens.
    bool ReadBoatListText(const CFastString& text);
    bool ReadFlagListText(const CFastString& text);
    // The five site names, in site order.
    void BuildSiteNames();

    u32 GetBoatCount(u32 boatClass) const;
    // -1: the current class; above 3: class 0.
    const BoatList& GetBoatList(s32 boatClass) const;
    BoatList& GetBoatList(s32 boatClass);
    bool IsBoatListed(u32 index) const;
    bool IsBoatAvailable(u32 index) const;
    u32 GetLevel() const;
    u32 GetSiteIndex();
    void SetSiteIndex(u32 site);
    // Whether the configuration lets the player race at the site (every
    // site without a configuration).
    bool IsSiteUnlocked(u32 site) const;
    // The site a menu step to `site` lands on: a locked site is refused with
    // the not-available notice and the step goes on, in its direction, to
    // the next unlocked site (the current one when no other is unlocked).
    u32 ChooseMenuSite(u32 site);
    u32 GetSiteCount() const { return m_SiteNames.GetCount(); }
    // The site's name as the players read it (the site member's text: "La
    // Trinit\xE9", "S.Francisco"), "" past the sites.
    static const char* GetSiteTitle(u32 site);
    const CFastBuffer<CFastString>& GetSiteNames() const { return m_SiteNames; }
    const CFastBuffer<CFastString>& GetFlagCodes() const { return m_FlagCodes; }
    CFastBuffer<CFastString>& GetFlagCodes() { return m_FlagCodes; }
    // The flag's bitmap, or a new checker bitmap.
    CMwNodRef<CPlugBitmap> GetFlagTexture(u32 index) const;
    // The boat's icon, boat 0's as the fallback; none for a class above 3.
    CMwNodRef<CPlugBitmap> GetBoatIcon(u32 boatClass, u32 index) const;

    // The boat node of the current class's entry (an add-on dressed on its
    // base boat), kept once in the loaded boats; none when it cannot load.
    CSceneToyBoat* LoadBoats(u32 index);
    void ReleaseBoats();
    // Dresses an add-on boat's tree with the images of its add-on folder.
    void DressAddOnBoat(CSceneToyBoat* boat, const CFastString& addOnName);
    // The same on any tree (the menus' previews dress a copy of a solid).
    void GetHullTexture(const CFastString& addOnName, CPlugTree* tree);
    u32 GetLoadedBoatCount() const { return m_LoadedBoats.GetCount(); }
    CSceneToyBoat* GetLoadedBoat(u32 index) const;

    // ==== Race set-up and flow: description, scene, course, referee, start, step, end ====
    // The current race description (one of the configuration's), or null;
    // the current boat class is its boat type, 0 without one.
    COrqNetServerDesc* GetRaceDesc() const { return m_RaceDesc; }
    void SetRaceDesc(COrqNetServerDesc* desc) { m_RaceDesc = desc; }
    u32 GetBoatType() const;

    // The unlock name of a single-player start: the setting "UnlockName"
    // (exactly UnlockNameLength characters), else the default.
    static constexpr u32 UnlockNameLength = 13;
    static constexpr const char* UnlockNameSetting = "UnlockName";
    static constexpr const char* DefaultUnlockName = "OpenAllWaters";
    // Read from the settings each time it is asked for (the text stays
    // valid until the next call).
    static const char* GetUnlockName();

    // The members' actions: the three ways to start a race, its end and the
    // swap of the boats' information labels.
    void StartChallenge();
    void StartSinglePlayer();
    void StartSplitScreen();
    void OnEndRace();
    void SwapBoatInfo();
    // Stores the regatta (counted).
    void SetCurrentRegatta(CMwNod* regatta);
    // Shows the test indicator values on the first player's race display.
    void ShowTestIndicators();
    // The body of the race's per-frame step.
    void RaceStep();

    CMwNod* GetCurrentRegatta() const { return m_CurrentRegatta.Get(); }
    // The race's rain mobil (counted), or null; the human control shows it
    // in the follow and on-board views only.
    CMwNod* GetRain() const { return m_Rain.Get(); }
    void SetRain(CMwNod* rain) { m_Rain = rain; }

    // Race scene (SalvorinRaceScene.cpp).
    // The game's data folders per class, in search order, then the engine's
    // default media folders; every earlier search folder is cleared. The
    // loader's engine by default; nothing without one.
    static void SetupSearchFolders(CSystemEngine* engine = nullptr);
    // The game's search folders, then the regatta and swell-table folders
    // of the race description's site (of site 0 without a description).
    void SetupSiteFolders(CSystemEngine* engine = nullptr);
    // The folder of the site's regattas and of its swell tables (any site
    // other than 1 to 4 counts as 0).
    static const char* GetSiteRegattaFolder(u32 site);
    static const char* GetSiteSwellFolder(u32 site);

    // What a race world is built from, composed of its weather (1 to 4),
    // wind force (1 to 5, any other as 1), the viewport's device kind and
    // the sea quality (above 4 counts as 0).
    struct SRaceSceneNames
    {
        CFastString m_SiteScene;  // CScene3d
        CFastString m_SeaShader;  // CPlugShader
        CFastString m_SkyShader;  // CPlugShader
        CFastString m_SwellTable; // CSceneToySeaHouleTable
        CFastString m_RainVeil;   // CSceneFxOverlay; empty in a weather without rain
        f32 m_WindStrength = 8.0f;
        u32 m_SeaGrid = 20; // points per side of the sea's one grid tile
    };
    static SRaceSceneNames ComposeRaceSceneNames(u32 weather, u32 windForce, u32 deviceKind, u32 seaQuality);
    static constexpr const char* RainTextureName = "RainDrop.Texture.knv";
    // The textures of the boats' wakes and of their bows' splashes; without
    // them the boats leave none.
    static constexpr const char* WakeTextureName = "Wake.Texture.Knv";
    static constexpr const char* SplashTextureName = "Splash.Texture.Knv";
    static constexpr u32 RainParticleCount = 400;
    // A race description's weather: 1 to 4 as given, any other value drawn
    // from the game's generator (1 to 4).
    u32 ChooseWeather(u32 weather);
    // A race description's wind force: 0 drawn from the game's generator (1
    // to 5 in a network game or with Force 7 unlocked, else 1 to 4), any
    // other value as given.
    u32 ChooseWindForce(u32 windForce);
    // A file name without any folder: no separator, no "..", no drive, not
    // empty.
    static bool IsBareFileName(const char* name);
    // Builds the race world: the previous race torn down, the race step
    // installed, the regatta loaded and dressed (weather, wind, site scene,
    // sky, sea), the in-game menu loaded and the laps set. False (one log
    // line, nothing current) when the regatta cannot be had: a name that is
    // not a bare file name, a file that does not load, or a scene without a
    // sea or a wind field.
    bool SetupRaceScene();
    // The race's regatta loaded, dressed for the chosen weather and wind
    // and made current; false (one log line) as for SetupRaceScene.
    bool LoadRaceRegatta();
    // The rain's veil over the pictures: in a weather with rain the screen
    // effect of that name becomes the scene's and runs; in the others (or
    // without the file) the scene has none.
    static void SetupWeatherEffect(CScene3d* scene, const SRaceSceneNames& names);
    // The race scene's cameras handed to its screen effect, which draws
    // them while it runs (a camera that joined the scene since it started
    // is hooked too).
    void HookWeatherEffect();

    // Race flow (SalvorinRaceFlow.cpp).
    // The start line and the finish line laid for boatCount boats of
    // boatSize (length + width): (boatCount + 6) x boatSize long, their line
    // mobil in the regatta's scene, boatCount fleet start slots.
    void SetupCourse(f32 boatSize, u32 boatCount);
    // A new race player sailing the participant with its control by type
    // (human, computer, remote) and its own copy of the boat; added to the
    // game. Null without a boat or a participant.
    CGamePlayer* CreatePlayerControls(CSceneToyBoat* boat, COrqPlayerInfo* info);
    // The player takes the boat (its own copy), placed in the regatta's
    // scene and bound to its sea, wind and current.
    void SetupPlayerMobil(CGamePlayer* player, CSceneToyBoat* boat, bool zombie, bool firstHuman);
    // The referee of the race with every player as a competitor; none for
    // a course it could not judge (no components, a line end, an In mark or
    // a component's mobil missing: one log line).
    void CreateReferee();
    // True when the referee can judge the regatta's course.
    static bool IsCourseRefereeable(const class COrqRegatta* regatta, bool logMissing);
    // The regatta's start time: the game clock plus 1, 3 or 5 minutes.
    void ScheduleStart();
    // Boat labels shown, the race scene made unpickable, its screen effect
    // given the cameras, the clock restarted.
    void BeginRace();
    // Releases every piece of the race (players, referee, regatta, in-game
    // menu, race step, overlay zone, replay recording).
    void TeardownRace();
    // The player of that id leaves the running race.
    void DropPlayer(s32 id);
    void ReleaseRegatta();
    void ReleaseReferee();
    // The challenge room the menus set competitions up in (counted), made
    // when none is held yet.
    COrqChallengeRoom* GetChallengeRoom() const;
    COrqChallengeRoom* MakeChallengeRoom();
    // Shown over the main page when the menus come back from a race: the
    // championship page after a championship race (the championship then
    // let go), the challenge room's page while its competition is current.
    // The race description put aside by a challenge's match comes back first.
    void ShowCompetitionPage();
    static constexpr const char* ChampionshipPageName = "Championship";
    static constexpr const char* ChallengePageName = "ChallengeRoom";
    // A match of the current challenge was loaded since the menus last showed.
    bool m_ChallengeMatchLoaded = false;
    // A challenge's matches are sailed on a race description of their own, a
    // copy of the current one with the match's settings, by the challenge
    // room's entrants (when the room's competition is the one sailed), so
    // that the race page's settings stay the player's: the description in
    // use before and the race page's participants come back with the menus
    // (LeaveChallengeRaceDesc, from ShowCompetitionPage).
    void UseChallengeRaceDesc();
    void LeaveChallengeRaceDesc();
    // Makes the challenge current (counted); none clears it.
    // (The race classes are named here, as the file includes none of them.)
    void SetChallenge(class COrqChallenge* challenge);
    class COrqChallenge* GetCurrentChallenge() const;
    class COrqReferee* GetReferee() const;
    class COrqRegatta* GetRaceRegatta() const;
    // The race's participant k in bucket order (null past the end).
    COrqPlayerInfo* GetRaceParticipant(u32 k) const;
    // The race participants become these records, each in the bucket of its
    // PlayerType, in the order given (the challenge room's start).
    void SetRaceParticipants(COrqPlayerInfo* const* infos, u32 count);
    // Takes the record out of the race participants (nothing when absent).
    void RemoveRaceParticipant(const COrqPlayerInfo* info);
    // The race's level from the race description (0 without one).
    u32 GetRaceLevel() const;
    // The steps a race start takes from outside: the race scene, and one
    // catalogue boat of the current class (none when it cannot load).
    virtual bool BuildRaceScene();
    virtual CSceneToyBoat* LoadRaceBoat(u32 index);
    // The participant's boat, else boat 0; none (one log line) when both fail.
    CSceneToyBoat* LoadParticipantBoat(COrqPlayerInfo* info);
    // Participants `first` to `count` - 1 get their boats and controls; false
    // (the start given up, back to the menus) when a boat cannot be loaded.
    bool CreateOtherPlayers(u32 first, u32 count);
    // The race scene for a start; false (after AbortRaceStart) without one.
    bool StartRaceScene();
    // A start that cannot go on: one log line, the race torn down, the menus.
    void AbortRaceStart(const char* why);
    // The last steps of every start: race input, labels, countdown.
    void FinishRaceStart();
    // The network race built here (LoadNetRace's part in the race flow):
    // the race participants by ascending id with boats and controls, the course sized on the first
    // boat, the local players' views (split screen: lower then upper half),
    // the referee, the race input and the race begun; no start scheduled.
    // False when the start had to be given up (back to the menus).
    bool BuildNetRace();

    // Pauses the race under the in-game menu (a network race goes on); the
    // race displays step aside while the menu is shown.
    void ShowInGameMenu();
    // Shows the in-game menu's title that says whether the race is paused.
    static void ShowPauseTitle(CGameMenu& menu, bool paused);
    // Ends the race and goes back to the menus.
    void LeaveRace();
    // Loads the next match of the current challenge.
    void LoadChallengeRace();
    // A current challenge with matches still to sail.
    bool HasChallengeMatchesLeft() const;
    CGameMenu* GetInGameMenu() const;
    void SetInGameMenu(CGameMenu* menu);

    // Replay recording: a new replay of the race's boats (none outside a
    // race) recording from now (a recording being watched ends first), the
    // race shown again when asked for from the in-game menu; its end (which
    // also ends a recording being watched).
    void StartReplayRecord();
    void StopReplayRecord();
    // The race's last recording watched on its boats from its first sample,
    // on a clock of its own: the recording stops, the race stands still
    // (its clock stopped, no rules judged, no messages, no race keys), the
    // boats leave their own sailing (zombies moved by the replay, each
    // frame the frame's time further) and the race time shown is the one
    // recorded. At its end the boats are put back where the race left them
    // and the in-game menu says the recording was played: "Resume" races on
    // from there. Nothing without a recording that has samples, once its
    // boats left, while it is watched, or in a network race (which cannot
    // stand still).
    void PlayReplay();
    CGameReplay* GetReplay() const;
    // What the replay is doing, for the race display and the in-game menu.
    enum EReplayState : u32
    {
        ReplayState_None = 0, // no recording of this race's boats
        ReplayState_Recording,
        ReplayState_Stopped, // recorded, not watched since
        ReplayState_Playing,
        ReplayState_Played, // watched to its end (or stopped while watched)
    };
    EReplayState GetReplayState() const;
    // While watched: the time played from the recording's first sample (ms).
    u32 GetReplayPlayedMs() const { return m_ReplayPlayedMs; }
    // The game's record in each replay sample: the number of recorded
    // boats, the race clock (seconds before the start, as the regatta keeps
    // it), then each boat's state record (position, heading, speed, sails)
    // in the recording's order. Read back, the records go to the boats'
    // previous (slot 1) or last (slot 0) states, which they blend frame by
    // frame, and slot 1's clock becomes the race time shown; a sample of
    // another number of boats ends playback.
    void WriteReplayState(CClassicBuffer* stream, u32 flag) override;
    void ReadReplayState(CClassicBuffer* stream, u32 stateSlot, u32 replayValue) override;

    // ==== Network: the master-server session, network sessions, race news for the other machines ====
    bool IsInternet() const;
    // On: a master-server session on the host description with the master
    // address and the configuration's connection values, identifying itself
    // at once when the address names a host. Off: the values go back into
    // the configuration and the session is deleted.
    void SetInternet(bool on);
    // The master-server setting "host" or "host:port" (a port of 1 to 65535
    // digits; anything else after the last colon is part of the host): the
    // host and the port, 0xFFFFFFFF (the HTTP client's 80) without one.
    static void SplitMasterServerAddress(const CFastString& address, CFastString& host, u32& port);
    COrqNetMasterHost* GetNetDesc() const;
    COrqNetMasterServer* GetMasterServer() const;

    // Republishes the race description when this machine hosts a network
    // race; nothing otherwise.
    virtual void UpdateHostDesc();
    // The members that set the race description (its name and settings):
    // on a network game's guest the host's, shown but not changed.
    static bool IsRaceSettingMember(u32 memberId);
    // Networking is on and this machine does not host: the race is the
    // host's.
    bool IsNetworkGuest() const;

    // A network game is under way: a server or a client session exists.
    bool HasNetworkSession() const;
    // The sessions of a network game (none, none: no network game);
    // SetNetworkEnabled makes them (tests set their own).
    void SetNetworkSessions(COrqNetServer* server, COrqNetClient* client);

    // A network session (server or client) exists; the network room's
    // player count (0 without a room).
    virtual bool IsNetworkGame() const;
    virtual u32 GetNetRoomPlayerCount() const;

    // The network objects (SalvorinNet.cpp): the host and guest sessions
    // (SetNetworkSessions), the lobby and the server browser's room.
    COrqNetServer* GetServer() const;
    COrqNetClient* GetClient() const;
    COrqNetGameRoom* GetNetRoom() const;
    COrqNetServerListRoom* GetNetServerListRoom() const;
    // This machine hosts: the advert's guest flag is clear.
    bool IsServer() const;
    // The local players: two in split screen, else one (the first menu
    // participants).
    u32 GetLocalPlayerCount() const { return m_IsSplitScreen ? 2 : 1; }
    // The advert refreshed; with keepAlive and a master-server session, a
    // keep-alive sent.
    void PublishAdvert(bool keepAlive);
    // The lobby: made once (the local participants join it, not ready; the
    // host object back to the lobby when this machine hosts); released.
    void CreateGameRoom();
    void ReleaseGameRoom();
    void CreateServerListRoom();
    void ReleaseServerListRoom();
    // A system line (chat kind 2) to the other machines (hosting: every
    // guest but `except`), then shown here. Nothing without both sessions.
    void SendSystemMessage(const char* text, CNetClientSlot* except);
    // A guest that lost its host in the lobby: the menus back to the server
    // list page (the top page popped unless it is that page), the lobby
    // released and the participants rebuilt; without a shown menu the race
    // is left. The page asked for is kept (GetNetMenuRequest).
    static constexpr const char* ServerListPage = "ClientServerList";
    void ReturnToServerList();
    const CFastString& GetNetMenuRequest() const { return m_NetMenuRequest; }
    // A guest whose players the host has taken in: the shown menu opens the
    // lobby page over the server list, where the players tick their ready
    // boxes (the host starts only with every guest ready). Nothing without a
    // shown menu with pages, or when the lobby page is already on top.
    static constexpr const char* LobbyPage = "ServerPlayerList";
    void ShowNetLobby();

    // Loads the network race on every machine (the host from StartRace, a
    // guest on the host's word): the loading display, the race scene, the
    // participants by ascending id with their boats and controls, the local
    // players' views, the referee; on the host the start is scheduled and
    // the takeover candidates are measured. Counted (GetLoadNetRaceCalls).
    void LoadNetRace();
    // A guest lost its host while racing: the next takeover candidate hosts
    // here, or is joined; none left ends the race's network play.
    void MigrateHost();
    // A chat form from another machine (or this one) shown: only for a
    // sender the game room knows; in the menu chat, else in the race chat
    // dock (kinds 0 and 1) or as a race message (kind 2). Each shown line is
    // kept too (the last ShownChatLineLimit).
    void ShowChatLine(const CNetFormOrqChat& form);
    struct SNetChatLine
    {
        u32 m_Kind = 0;
        u32 m_Sender = 0;
        CFastString m_Text;
    };
    static constexpr u32 ShownChatLineLimit = 64;
    u32 GetLoadNetRaceCalls() const { return m_LoadNetRaceCalls; }
    u32 GetMigrateHostCalls() const { return m_MigrateHostCalls; }
    const CFastBuffer<SNetChatLine>& GetShownChatLines() const { return m_ShownChatLines; }
    // A chat line typed here (kind 0, from the first local participant) to
    // the other machines, then shown here. Nothing without both sessions.
    void SendChat(const char* text, s32 target);
    // What the race chat dock and the menu chat send through.
    static void SendChatFromControls(const char* text, s32 target);

    // Leaves the network game: hosting stops, a guest disconnects.
    void Disconnect();
    // Hosting: the race starts (the host's StartRace).
    void StartNetGame();
    // On: the host and guest sessions made and started with the registry's
    // ports (exactly them without a master server), the advert set, the
    // machine a guest, the server browser's room made. Off: all of it
    // released. Networking on never fails for taken ports: the host session
    // that could not start is kept stopped, and hosting is refused.
    void SetNetworkEnabled(bool on);
    // Hosting (true: the lobby made, this machine's ids from the host
    // session) or a guest again (the host session stopped, its guests
    // dropped). Hosting is refused (a log line, still a guest) when the host
    // session could not start.
    void SetServer(bool host);
    bool IsNetServerStarted() const { return m_NetServerStarted; }
    // The address the advert publishes with a master-server session: the
    // forced address unless empty or "0.0.0.0:0", else the host session's
    // own stream address (proxy or forced local address), else the address
    // the master server saw; a last byte 0 and a port 0 are taken from the
    // host session's own stream address.
    CNetAddress ChooseAdvertAddress() const;

    // Race news for the other machines (SalvorinNet.cpp): a penalty just given
    // to a boat sailed here, the removal of a cleared or cancelled one, and a
    // finish. With both sessions, the host sends it to every guest, a guest
    // to its host (admin commands 7 to 9, the boat's player id). A send log,
    // when installed (tests), gets each call with its values too.
    enum ENetRaceSend : u32
    {
        NetRaceSend_AddPenalty = 0,
        NetRaceSend_RemovePenalty = 1,
        NetRaceSend_FinishResult = 2,
    };
    struct SNetRaceSend
    {
        u32 m_Kind = 0;
        const COrqCompetitor* m_Competitor = nullptr; // not counted
        s32 m_IncidentId = -1;
        u32 m_IncidentKind = 0;
        u32 m_Rule = 0;
        f32 m_Time = 0.0f; // the incident's or the result's
    };
    void SendAddPenalty(const COrqIncident* incident, const COrqCompetitor* competitor);
    void SendRemovePenalty(const COrqIncident* incident, const COrqCompetitor* competitor);
    void SendFinishResult(const COrqPairRecord* result, const COrqCompetitor* competitor);
    // The rules engine's news (as the referee's penalty sink), sent on as above.
    void OnPenaltyAdded(const COrqIncident* incident, const COrqCompetitor* competitor) override
    {
        SendAddPenalty(incident, competitor);
    }
    void OnPenaltyRemoved(const COrqIncident* incident, const COrqCompetitor* competitor) override
    {
        SendRemovePenalty(incident, competitor);
    }
    void OnFinished(const COrqPairRecord* result, const COrqCompetitor* competitor) override
    {
        SendFinishResult(result, competitor);
    }
    // The list that the sends are appended to (not owned; none by default:
    // a game that runs for hours keeps nothing). Its competitor pointers are
    // not counted: the installer reads them while the race lasts.
    void SetNetRaceSendLog(CFastBuffer<SNetRaceSend>* log) { m_NetRaceSendLog = log; }
    CFastBuffer<SNetRaceSend>* GetNetRaceSendLog() const { return m_NetRaceSendLog; }

    // ==== Scores: race results, scores log, championship progress (SalvorinScores.cpp) ====
    // One entry of a race's result list: the ranking key (larger first) and
    // the participant.
    struct SRaceResult
    {
        u32 m_Key = 0;
        COrqPlayerInfo* m_PlayerInfo = nullptr; // not counted
    };
    using RaceResultList = CFastBuffer<SRaceResult>;
    using RaceFinisherList = CFastBuffer<CMwNodRef<COrqPairRecord>>;
    using RaceCompetitorList = CFastBuffer<CMwNodRef<COrqCompetitor>>;
    static constexpr u32 ChampionshipFinished = 999;
    static constexpr u32 ChampionshipRaceColumns = 8;
    static const u32 s_ChampionshipRaceCounts[BoatClassCount];
    static const u32 s_ChampionshipPoints[SetSize];
    static const u32 s_NetworkPoints[SetSize];
    // The score mark of a network participant at the start of a network race.
    static constexpr u32 NetParticipantMark = 0xFFFFFFFEu;

    // The result list of a race from the finishing results (in finishing
    // order) and the referee's competitors; false (every participant at 0
    // points and "---") when no boat finished.
    bool BuildRaceResults(RaceResultList& list, const RaceFinisherList& finishers,
                          const RaceCompetitorList& competitors);
    // Larger keys first.
    static void SortRaceResults(RaceResultList& list);
    // "hh:mm:ss.cc" of minus the race clock at the finish.
    static CFastString FormatRaceTime(f32 time);
    // Championship points and progress of the race just left.
    bool FinishChampionshipRace(const RaceFinisherList& finishers, const RaceCompetitorList& competitors);
    void FinishChampionshipRace();
    // Marks the network race's participants among the menu participants.
    void MarkNetParticipants();
    // Network points, submission and scores log of the race just left (with
    // a master-server session or the log switch); a race not scored clears
    // the leaver marks, so that no later race lists its leavers.
    bool ComputeRaceScores(const RaceFinisherList& finishers, const RaceCompetitorList& competitors);
    void ComputeRaceScores();
    // The scores log's name: "Scores_" + the regatta id's text, kept to
    // letters, digits, '-' and '_', + ".txt".
    static CFastString GetScoresLogName(const CFastString& regattaId);
    // Writes the scores log in the current folder; false when it cannot.
    bool WriteScoresLog(const RaceResultList& list) const;
    // Clears the leaver marks left on the menu participants.
    void ClearNetParticipantMarks();

    // ==== A challenge match's result from the race sailed (SalvorinChallengeRace.cpp) ====
    // One boat of the challenge match being sailed: the record sailing it,
    // the entrant's Id and whether a local player sails it.
    struct SChallengeSailor
    {
        CMwNodRef<COrqPlayerInfo> m_Info;
        u32 m_Id = 0;
        bool m_Human = false;
    };
    using ChallengeSailorList = CFastBuffer<SChallengeSailor>;
    // The record that sails the challenge entrant of that Id: the challenge
    // room's player of that Id while the room's competition is current,
    // else the class 0 participant at that place; null beyond both.
    COrqPlayerInfo* FindChallengeParticipant(u32 entrantId) const;
    // Whether a local (human) player sails one of the match's entrants.
    bool IsSailedByHuman(const SOrqChallengeMatch& match) const;
    // Settles the competition's matches that no local player sails by the
    // competition's own simulation (passing over those already recorded),
    // from the current one on, until a match a local player sails or the end.
    void SettleComputerMatches(COrqChallenge& challenge) const;
    // The match's finishing order from the race: the finishers in finishing
    // order (their elapsed times), then the boats that did not finish (the
    // time sailed when the race was left, from the race clock): computers
    // first, a local player who left the race after them (leaving loses),
    // each group by race position (boats not racing after those racing),
    // then by entry order. Boats that sailed for no entrant are left out.
    static void RankChallengeRace(const ChallengeSailorList& sailors, const RaceFinisherList& finishers,
                                  const RaceCompetitorList& competitors, f32 raceClock,
                                  CFastBuffer<SOrqChallengeResultRecord>& records);
    // Records the challenge match being sailed from the race (RankChallengeRace)
    // with the competition's points, moves to the next match and settles the
    // computers' matches that follow. False (nothing recorded) when no match
    // of the current challenge is being sailed.
    bool RecordChallengeRace(const RaceFinisherList& finishers, const RaceCompetitorList& competitors,
                             f32 raceClock);
    // The same from the race's rules engine and referee (from LeaveRace).
    void RecordChallengeRace();
    // Whether the race sailed now is a match of the current challenge.
    bool IsSailingChallengeMatch() const;
    const ChallengeSailorList& GetChallengeSailors() const { return m_ChallengeSailors; }

    // The members' actions on the current championship.
    void PrepareChampionshipRace();
    void ResetCurrentChampionship();
    // Stores the championship (0 none, 1 to 4).
    void SetCurrentChampionship(u32 championship);
    // Whether the configuration opens the class's championship (every one
    // without a configuration).
    bool IsChampionshipUnlocked(u32 boatClass) const;
    // The championship the championship page shows: 0 none chosen yet, 1 to 4.
    u32 m_MenuChampionship = 0;

    // ==== Screenshots and the game's random generator (SalvorinScreenshot.cpp, SalvorinRandom.cpp) ====
    static constexpr u32 ScreenshotLimit = 10000; // Shot0000 .. Shot9999
    // The counter becomes the first number whose file is free in the
    // screenshot folder (0 when the folder does not exist).
    void InitScreenshotCounter();
    // "Shot" + the counter on four digits.
    void FormatShotName(CFastString& out) const;
    // Asks the viewport to capture the next frame as the next numbered file;
    // 0 when a capture is pending, there is no viewport or an old file of
    // that name cannot be deleted.
    u32 TakeScreenshot();
    // The program's folder (the game-data folder's parent) + "Screenshots\";
    // empty without a game-data folder.
    static CFastString GetScreenshotFolder();
    u32 GetScreenshotCounter() const { return m_ScreenshotCounter; }
    void SetScreenshotCounter(u32 counter) { m_ScreenshotCounter = counter; }

    // state = state * 1164525 + 1013904223, then a + state mod (b - a + 1).
    u32 NextRandom(u32 a, u32 b);
    // a + (b - a) * state / 4294967295 after one step.
    f32 NextRandomReal(f32 a, f32 b);
    u32 GetRandomState() const { return m_RandomState; }
    void SetRandomState(u32 state) { m_RandomState = state; }
    // Seeds the game's state and the process generator from the performance
    // counter.
    void SeedRandomFromClock();
    // Makes this object the gusts' random source (and removes it).
    void InstallRandomSource();
    void RemoveRandomSource();

    // ==== Fields (in construction order) ====
    CFastBuffer<SNetRaceSend>* m_NetRaceSendLog = nullptr;
    u32 m_ConfigNoBackgroundMenuScene = 0; // switch "/nomenubg"
    u32 m_ConfigLogScoresToFile = 0;       // switch "/logscores"

    // Registry settings.
    static constexpr u32 DefaultServerPort = 2350;
    u32 m_ConfigDefaultClientPort = 0;
    u32 m_ConfigDefaultServerPort = DefaultServerPort;
    u32 m_ConfigForceUseLocalAddress = 0;
    CFastString m_ConfigForceServerAddress;
    CFastString m_MasterServerAddress; // empty: no master server is built in

    // Mouse: horizontal, vertical and wheel filters.
    static constexpr u32 MouseFilterCount = 3;
    CMouseMoveFilter m_MouseFilters[MouseFilterCount];
    f32 m_MouseLookAtSensitivity = 4.0f;
    f32 m_MouseFilterPow = 1.2f;
    f32 m_MouseFilterDiv = 10.0f;
    s32 m_ConfiguringActionIndex = -1; // none
    u32 m_CaptureStartTime = 0;
    u32 m_RightButtonHeld = 0;
    u32 m_GameMode = 0; // 0 menus, 1 race input

    // Test values of the heel, efficiency, helm and sail indicators.
    f32 m_TestGite = 0.0f;
    f32 m_TestEfficacite = 0.5f;
    f32 m_TestBarreIndicatorCurrent = 0.0f;
    f32 m_TestBarreIndicatorGoal = 0.0f;
    f32 m_TestVoileIndicatorCurrent = 0.0f;
    f32 m_TestVoileIndicatorGoal = 0.0f;

    u32 m_MenuVariant = 0;
    u32 m_MenuDisplayIntro = 0;
    u32 m_ShowBoatInfoNext = 1; // what the next SwapBoatInfo does
    u32 m_MatchRaceSide = 0;
    // The boats the start line and the fleet slots were laid out for by the
    // last SetupCourse: the fleet start divides the line among them.
    u32 m_StartBoatCount = 0;
    u32 m_ChampRaceCount = 0;
    u32 m_CurrentChampionship = 0; // 0 none, 1 to 4: boat class 0 to 3
    // The single race's opponents (m_MenuConcurrents) while a championship,
    // which races with ChampionshipConcurrents, is current.
    u32 m_SingleRaceConcurrents = 2;
    static constexpr u32 ChampionshipConcurrents = 2;
    // The fleet race's opponents (m_MenuConcurrents) while a match race,
    // which has none but one, is chosen: the fleet gets them back when it is
    // chosen again; the largest fleet when none was chosen in this run.
    u32 m_FleetConcurrents = MaxConcurrents;
    static constexpr u32 MaxConcurrents = 6;
    u32 m_IsLastServerAvailable = 0;

    // Settings the configuration archives.
    u32 m_MenuConcurrents = 2; // boats in the race minus 2, 0 to 6
    f32 m_MouseSensitivity = 1.0f;
    u32 m_UIIsafBehavior = 0;                        // 0 to 1
    u32 m_UIChatAutoHide = 0;                        // 0 to 4
    u32 m_MenuOptionsResolution = 0;                 // 0 to 4
    u32 m_MenuOptionsColorDepth = 0;                 // 0 to 1
    u32 m_MenuOptionsTexturesQuality = 0;            // 0 to 2
    u32 m_MenuOptionsShaderQuality = 0;              // 0 to 2
    u32 m_MenuOptionsAntialiasing = 0;               // 0 to 1
    u32 m_MenuOptionsSeaQuality = 0;                 // 0 to 4
    u32 m_MenuOptionsShowCharacters = 0;             // 0 to 2
    u32 m_MenuOptionsBoatQuality = 0;                // 0 to 2
    u32 m_ChampionshipProgress[BoatClassCount] = {}; // next race per class championship; 999 finished
    // The championship (1 to 4) whose last race was left before any boat
    // finished, so not counted; 0 when the last one counted.
    u32 m_UncountedChampionship = 0;
    CFastString m_ChosenBoatNames[BoatClassCount]; // the local player's boat per class

private:
    // The part of VirtualSet for the members that take a word.
    u32 SetWordMember(u32 id, u32 word);

    // Watching a recording: one frame further (its end puts the race back
    // and shows the in-game menu); the end itself, the boats put back where
    // the race left them (not while the race is torn down: its boats may be
    // gone); the race's time speed: stopped under the in-game menu (not in
    // a network race) and while a recording is watched, else running.
    void StepReplayPlayback();
    void EndReplayPlayback(bool restoreBoats);
    void ApplyRaceTimeSpeed();
    // The in-game menu's line that says what the replay is doing.
    void ShowReplayState(CGameMenu& menu) const;

    CMwNodRef<COrqPlayerInfo> m_ClassParticipants[BoatClassCount][SetSize];
    CMwNodRef<COrqPlayerInfo> m_MenuParticipants[SetSize];
    CMwNodRef<COrqPlayerInfo> m_ChampionshipEntrants[BoatClassCount][SetSize];
    COrqNetServerDesc* m_RaceDesc = nullptr; // not counted: the configuration owns it
    CMwNodRef<COrqNetServerDesc> m_ChallengeRaceDesc;
    COrqNetServerDesc* m_DescBeforeChallenge = nullptr; // not counted, as m_RaceDesc

    // Nodes of the race and the network (held as CMwNod where their class
    // lands later).
    CMwNodRef<COrqUITextDisplay> m_DefaultTextDisplay;
    CMwNodRef<CMwNod> m_Rain;
    CMwNodRef<CMwNod> m_Referee;
    CMwNodRef<CMwNod> m_CurrentRegatta;
    CMwNodRef<CMwNod> m_RuleEngine;
    CMwNodRef<COrqChallengeRoom> m_ChallengeRoom;
    CMwNodRef<CMwNod> m_CurrentChallenge;
    CMwNodRef<CMwNod> m_InGameMenu;
    CMwNodRef<CMwNod> m_NetDesc; // COrqNetMasterHost, made by the constructor
    CMwNodRef<COrqNetServer> m_Server;
    CMwNodRef<COrqNetClient> m_Client;
    CMwNodRef<COrqNetGameRoom> m_NetRoom;
    CMwNodRef<COrqNetServerListRoom> m_NetServerListRoom;
    CMwNodRef<CMwNod> m_MasterServer; // COrqNetMasterServer
    // The per-frame commands (scheme EMwScheme_Update), installed only while
    // in use; the deferred start is the catalogue block's.
    CMwNodRef<CMwCmdFastCall> m_RaceStepCommand;
    CMwNodRef<CMwCmdFastCall> m_RaceInputCommand;
    CMwNodRef<CMwCmdFastCall> m_MenuInputCommand;
    CMwNodRef<CMwCmdFastCall> m_BindingCaptureCommand;
    // The input actions (owned arrays) and the two maps (owned by the port).
    CNamedEntry* m_MenuActions = nullptr;
    CNamedEntry* m_RaceActions[2] = {};
    CInputMap* m_MenuInputMap = nullptr;
    CInputMap* m_RaceInputMap = nullptr;

    // Screenshot, random and catalogue fields (nodes held as CMwNod so that
    // this header needs none of their classes).
    u32 m_ScreenshotCounter = 0;
    u32 m_RandomState = 0;
    CMwNodRef<CMwNod> m_Config; // COrqConfig
    CMwNodRef<CMwNod> m_Replay; // CGameReplay
    // A recording being watched: the time played, the race clock of the
    // sample shown, the boats' states the race goes on from afterwards.
    bool m_ReplayPlaying = false;
    bool m_ReplayPlayed = false;
    u32 m_ReplayPlayedMs = 0;
    u32 m_ReplayRealTime = 0; // the scheduler's real time of the last step
    f32 m_ReplayRaceClock = 0.f;
    std::vector<CBoatNetState> m_ReplayResume;
    CMwNodRef<CMwNod> m_MenuChat;
    CMwNodRef<CMwNod> m_RaceTextDisplay;
    BoatList m_BoatLists[BoatClassCount];
    CFastBuffer<CFastString> m_FlagCodes;
    CFastBuffer<CFastString> m_SiteNames;
    CFastBuffer<CMwNodRef<CMwNod>> m_LoadedBoats; // CSceneToyBoat
    CMwNodRef<CMwNod> m_NotAvailableToy;          // CSceneToy
    // The deferred start command (a CMwCmdFastCall on this object): the
    // holder uninstalls it when the object dies before the command's run.
    struct SDeferredStartHolder
    {
        CMwNodRef<CMwNod> m_Command;
        SDeferredStartHolder() = default;
        SDeferredStartHolder(const SDeferredStartHolder&) = delete;
        SDeferredStartHolder& operator=(const SDeferredStartHolder&) = delete;
        ~SDeferredStartHolder();
    } m_DeferredStartCommand;
    // The network session's records.
    bool m_NetServerStarted = false;
    u32 m_LoadNetRaceCalls = 0;
    u32 m_MigrateHostCalls = 0;
    CFastBuffer<SNetChatLine> m_ShownChatLines;
    CFastString m_NetMenuRequest;
    // Participant records made for one race only (challenge entrants beyond
    // the class set), held until the race is torn down.
    CFastBuffer<CMwNodRef<COrqPlayerInfo>> m_RaceOnlyParticipants;
    // The challenge match the race sails (its competition counted, the match
    // its own) and its boats, until the race is left or torn down.
    CMwNodRef<CMwNod> m_SailedChallenge;
    SOrqChallengeMatch* m_SailedMatch = nullptr;
    ChallengeSailorList m_ChallengeSailors;
};
