// CSalvorin: the game object, one at a time (CSalvorin::Get). Least form: its
// constructor, the two start-up flags the application writes, Start and Exit
// as far as they touch the scheduler, the settings and participant sets the
// configuration archives, and the catalogue and network calls that the
// participant record and the configuration make, which do nothing yet (no
// boat index is valid, a boat lookup answers 0); the game application
// completes it in place.
#pragma once

#include "foundation/base/FastBucketBuffer.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"
#include "game/GameApp.h"

class CGameReplay;
class CInputBindingsConfig;
class CMwCmdFastCall;
class COrqConfig;
class COrqNetServerDesc;
class COrqPlayerInfo;
class CPlugBitmap;
class CSceneToy;
class CSceneToyBoat;

class CSalvorin : public CGameApp
{
public:
    static constexpr u32 BoatClassCount = 4;
    static constexpr u32 SetSize = 8;

    CSalvorin();
    ~CSalvorin() override;

    // The game object alive now, or null.
    static CSalvorin* Get();

    // The framework's start, the game's period table in the scheduler and
    // its timed buffers started with a reset.
    void Start() override;
    // The scheduler's default period table again, then the framework's exit.
    void Exit() override;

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

    // The current race description (one of the configuration's), or null;
    // the current boat class is its boat type, 0 without one.
    COrqNetServerDesc* GetRaceDesc() const { return m_RaceDesc; }
    void SetRaceDesc(COrqNetServerDesc* desc) { m_RaceDesc = desc; }
    u32 GetBoatType() const;

    COrqPlayerInfo* GetClassParticipant(u32 boatClass, u32 index) const;
    COrqPlayerInfo* GetMenuParticipant(u32 index) const;
    COrqPlayerInfo* GetChampionshipEntrant(u32 boatClass, u32 index) const;

    // ==== Screenshots, random generator, replay recording, catalogues ====
    // (SalvorinScreenshot.cpp, SalvorinRandom.cpp, SalvorinCatalogues.cpp,
    // SalvorinBoats.cpp). Keep these declarations stable: add, don't rename.

    // ---- Screenshots ----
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

    // ---- The game's random generator ----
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

    // ---- Replay recording ----
    void StartReplayRecord();
    void StopReplayRecord();
    CGameReplay* GetReplay() const;
    // Where chat lines go: the menu chat and the race's text display.
    void SetMenuChat(CMwNod* chat) { m_MenuChat = chat; }
    void SetRaceTextDisplay(CMwNod* display) { m_RaceTextDisplay = display; }
    CMwNod* GetMenuChat() const { return m_MenuChat.Get(); }
    CMwNod* GetRaceTextDisplay() const { return m_RaceTextDisplay.Get(); }

    // ---- Configuration and host description (used by the catalogues) ----
    // The saved configuration (counted); none until it is loaded.
    COrqConfig* GetConfig() const;
    void SetConfig(COrqConfig* config);
    // Republishes the race description when this machine hosts a network
    // race; nothing otherwise.
    virtual void UpdateHostDesc();

    // ---- Catalogues ----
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
    u32 GetSiteCount() const { return m_SiteNames.GetCount(); }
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
    u32 GetLoadedBoatCount() const { return m_LoadedBoats.GetCount(); }
    CSceneToyBoat* GetLoadedBoat(u32 index) const;

    // The "not available" notice in the menu 2D scene for 750 ms.
    static constexpr u32 NotAvailableLifeTime = 750;
    void ShowNotAvailable();
    CSceneToy* GetNotAvailableToy() const;
    // The menu frames "BoatSelect", "FlagSelect" and "Sites".
    void OpenBoatSelect(u32 playerIndex);
    void OpenFlagSelect(u32 playerIndex);
    void OpenSiteSelect();
    u32 m_CurrentMenuPlayerIndex = 0;

    // A race message on the human player's display (and in split screen on
    // the second local player's, at the head of the computer group).
    void ShowMessage(const char* text, u32 colorKind, u32 historyFlag, u32 hold);
    bool m_IsSplitScreen = false;
    // The race participants (member PlayerInfos), in four buckets by
    // PlayerType: 0 human, 1 computer, 2 network, 3 spectator. The records
    // are held by the participant sets and the network descriptions.
    CFastBucketBuffer<COrqPlayerInfo*> m_CurrentPlayerInfos;

    // ---- Sound ----
    void SetSoundOn(bool on);
    bool IsSoundOn() const;
    // A linear level 0..1, kept by the audio port in hundredths of a decibel.
    void SetSoundVolume(f32 level);
    f32 GetSoundVolume() const;
    static s32 LevelToMillibels(f32 level);
    static f32 MillibelsToLevel(s32 millibels);

    // ---- Deferred first showing of the menus ----
    // The per-frame command's body: shows the menus on its second run (the
    // count is process-wide), then uninstalls and forgets the command.
    void RunDeferredStart();
    // Creates the command (scheme EMwScheme_Update), not installed.
    void CreateDeferredStartCommand();
    CMwCmdFastCall* GetDeferredStartCommand() const;
    // Shows the menus (completed with the game's start).
    virtual void ShowMenus();
    // ==== end of the screenshot, random and catalogue block ====

    u32 m_NoMenuBackground = 0; // switch "/nomenubg"
    u32 m_LogScores = 0;        // switch "/logscores"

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
    CFastString m_ChosenBoatNames[BoatClassCount];   // the local player's boat per class

private:
    CMwNodRef<COrqPlayerInfo> m_ClassParticipants[BoatClassCount][SetSize];
    CMwNodRef<COrqPlayerInfo> m_MenuParticipants[SetSize];
    CMwNodRef<COrqPlayerInfo> m_ChampionshipEntrants[BoatClassCount][SetSize];
    COrqNetServerDesc* m_RaceDesc = nullptr; // not counted: the configuration owns it

    // ==== Screenshot, random and catalogue fields ====
    // (nodes held as CMwNod so that this header needs none of their classes)
    u32 m_ScreenshotCounter = 0;
    u32 m_RandomState = 0;
    CMwNodRef<CMwNod> m_Config; // COrqConfig
    CMwNodRef<CMwNod> m_Replay; // CGameReplay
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
    // ==== end ====
};
