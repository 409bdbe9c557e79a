// The game object's start and exit, its configuration file and its menus:
// the main menu shown at start and after every race, the in-game menu that
// pauses a race.
#include "InputEngine/Source/InputDevice.h"
#include "audio/AudioPort.h"
#include "control/ControlContainer.h"
#include "control/ControlLabel.h"
#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "game/GameMenu.h"
#include "game/GameMenuFrame.h"
#include "hms/HmsViewport.h"
#include "hms/HmsZoneOverlay.h"
#include "input/InputBindingsConfig.h"
#include "input/InputPort.h"
#include "platform/Registry.h"
#include "regatta/OrqConfig.h"
#include "regatta/OrqLanguage.h"
#include "regatta/OrqLanguages.h"
#include "regatta/OrqMenuUtil.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/Salvorin.h"
#include "regatta/net/OrqNetClient.h"
#include "regatta/net/OrqNetGameRoom.h"
#include "regatta/net/OrqNetServer.h"
#include "regatta/net/OrqNetServerDesc.h"
#include "regatta/net/OrqNetServerListRoom.h"
#include "scene/Scene2d.h"
#include "scene/Scene3d.h"
#include "scene/toys/SceneToyDisplayProgress.h"
#include "system/SystemEngine.h"
#include "system/SystemFids.h"
#include "system/SystemFileStream.h"
#include "system/SystemNodArchive.h"

#include <cstring>
#include <string>

namespace
{
// The whole screen, for the loading display and the menu 2D scene.
constexpr GmRect s_FullScreen = {-1.f, -1.f, 1.f, 1.f};
// Names tried for an unreadable configuration: ".bad", then ".bad2" to ".bad9".
constexpr u32 BadNameTries = 9;

void LogText(const char* text)
{
    LogLine.Clear();
    LogLine << text << "\r\n";
    LogFlush();
}

// The node of that name and class through the search folders, or none.
template <class T>
CMwNodRef<T> LoadNamed(const CFastString& name)
{
    CMwNod* nod = nullptr;
    if (!LoadNodByName(name.GetText(), nod, T::ClassId) || nod == nullptr)
        return nullptr;
    CMwNodRef<CMwNod> held = nod;
    if (!nod->IsKindOf(T::ClassId))
        return nullptr;
    return static_cast<T*>(nod);
}

CSystemFids* GameDataFolder()
{
    CSystemEngine* engine = GetSystemEngine();
    return engine != nullptr ? engine->GetGameDataFolder() : nullptr;
}

// A new 2D scene over the whole screen whose overlay zone uses the Z buffer
// or not.
CMwNodRef<CScene2d> NewMenuScene2d(bool useZBuffer)
{
    CMwNodRef<CScene2d> scene = new CScene2d;
    scene->CreateSector(s_FullScreen.m_X0, s_FullScreen.m_Y0, s_FullScreen.m_X1, s_FullScreen.m_Y1);
    if (CHmsZoneOverlay* overlay = scene->GetOverlayZone())
        overlay->m_UseZBuffer = useZBuffer ? 1u : 0u;
    return scene;
}

// Whether any of the bindings is of that device.
bool HasBindingOfDevice(const CInputBindingsConfig& bindings, const CInputDevice& device)
{
    const MwId id = device.GetId();
    for (u32 i = 0; i < bindings.GetBindingCount(); ++i)
        if (bindings.GetBinding(i).m_DeviceId == id)
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Start and exit.

void CSalvorin::Start()
{
    CGameApp::Start();
    if (CMwCmdBufferCore* scheduler = CMwCmdBufferCore::GetInstance())
    {
        scheduler->SetPeriods(g_MwGamePeriods);
        scheduler->StartTime(true);
    }
    LoadConfig();
    ApplyDisplaySettings();
    // The menus appear on the command's second run, once a frame has passed.
    if (CMwCmdFastCall* command = GetDeferredStartCommand(); command != nullptr && !command->IsInstalled())
        command->Install();
}

void CSalvorin::Exit()
{
    if (CMwCmdBufferCore* scheduler = CMwCmdBufferCore::GetInstance())
        scheduler->SetPeriods(nullptr);
    TeardownRace();
    m_NetServerListRoom = nullptr;
    m_NetRoom = nullptr;
    SetNetworkEnabled(false);
    // The viewport does not count its overlays: the zone leaves it before
    // its scene goes.
    if (CScene2d* scene = GetMenuScene2d(); scene != nullptr && GetViewport() != nullptr)
        GetViewport()->OverlayRemove(scene->GetOverlayZone());
    SetMenuScene2d(nullptr);
    CGameApp::Exit();
}

// ---------------------------------------------------------------------------
// Configuration.

const char* CSalvorin::GetUnlockName()
{
    static std::string s_Name;
    if (!PlatformRegQueryText(OrqRegistryKey, UnlockNameSetting, s_Name) || s_Name.size() != UnlockNameLength)
        s_Name = DefaultUnlockName;
    return s_Name.c_str();
}

bool CSalvorin::IsBlankName(const CFastString& name)
{
    const char* text = name.GetText() != nullptr ? name.GetText() : "";
    for (u32 i = 0; i < name.GetLength(); ++i)
        if (static_cast<u8>(text[i]) > ' ')
            return false;
    return true;
}

namespace
{
// The local player's records take the name; each one changed is told.
void NameLocalRecords(const CSalvorin& game, const CFastString& name)
{
    auto take = [&name](COrqPlayerInfo* record)
    {
        if (record == nullptr || record->m_Name.Compare(name) == 0)
            return;
        record->m_Name = name;
        record->NotifyChanged();
    };
    take(game.GetProfileRecord());
    for (u32 list = 0; list < CSalvorin::SavedListCount; ++list)
        take(game.GetSavedListLead(list));
}
} // namespace

bool CSalvorin::SetLocalPlayerName(const CFastString& name)
{
    if (IsBlankName(name))
        return false;
    NameLocalRecords(*this, name);
    const std::string text(name.GetText(), name.GetLength());
    std::string kept;
    if (PlatformRegQueryText(OrqRegistryKey, PlayerNameSetting, kept, std::string::npos) && kept == text)
        return true;
    if (!PlatformRegSetValue(OrqRegistryKey, PlayerNameSetting, PlatformReg_String, text))
    {
        LogLine.Clear();
        LogLine << "The player's name could not be kept in this copy's settings: another copy's may come "
                   "back at the next start.\r\n";
        LogFlush();
    }
    return true;
}

void CSalvorin::TakeLocalPlayerName()
{
    CFastString name;
    std::string kept;
    if (PlatformRegQueryText(OrqRegistryKey, PlayerNameSetting, kept, std::string::npos))
        name.SetBytes(static_cast<u32>(kept.size()), kept.data());
    const COrqPlayerInfo* shown = GetClassParticipant(GetBoatType() % BoatClassCount, 0);
    if (IsBlankName(name) && shown != nullptr)
        name = shown->m_Name;
    if (IsBlankName(name) && GetProfileRecord() != nullptr)
        name = GetProfileRecord()->m_Name;
    if (IsBlankName(name))
        name = DefaultPlayerName;
    NameLocalRecords(*this, name);
}

void CSalvorin::LoadConfig()
{
    // 1. The old configuration goes (so that its file is read again), and
    // with it the race description when it is one of its own.
    if (const COrqConfig* previous = GetConfig())
    {
        const COrqNetServerDesc* desc = GetRaceDesc();
        if (desc != nullptr && (desc == previous->GetSoloRaceDesc() || desc == previous->GetHostRaceDesc() ||
                                desc == previous->GetGuestRaceDesc()))
            SetRaceDesc(nullptr);
    }
    SetConfig(nullptr);

    // 2.
    CSystemFids* data = GameDataFolder();
    CFastString dataPath;
    if (data != nullptr)
        data->GetFullPath(dataPath);
    const CFastString path(dataPath.GetText(), COrqConfig::FileName, "");
    const bool exists = data != nullptr && FileExists(path.GetText()) != 0;
    if (exists)
    {
        CSystemNodArchive archive;
        archive.SetExpectedClassId(COrqConfig::ClassId);
        CMwNod* nod = nullptr;
        if (archive.LoadFromFile(COrqConfig::FileName, nod, data, CSystemNodArchive::LoadFlags_Load, 0) &&
            nod != nullptr)
        {
            const CMwNodRef<CMwNod> held = nod;
            if (nod->IsKindOf(COrqConfig::ClassId))
                SetConfig(static_cast<COrqConfig*>(nod));
        }
    }

    // 3. An unreadable file is kept under a name of its own: it may hold
    // unlocks, profiles and championship progress.
    if (GetConfig() == nullptr)
    {
        if (exists)
        {
            bool moved = false;
            CFastString bad;
            for (u32 i = 1; i <= BadNameTries && !moved; ++i)
            {
                bad = CFastString(path.GetText(), ConfigBadSuffix, "");
                if (i > 1)
                    bad.AppendFormat("%u", i);
                moved = ReplaceFile(path.GetText(), bad.GetText(), true) != 0;
            }
            LogLine.Clear();
            if (moved)
                LogLine.AppendFormat("Cannot read %s: kept as %s, default configuration written.\r\n",
                                     path.GetText(), bad.GetText());
            else
                LogLine.AppendFormat("Cannot read %s nor move it aside: default configuration written.\r\n",
                                     path.GetText());
            LogFlush();
        }
        CMwNodRef<COrqConfig> config = new COrqConfig;
        SetConfig(config.Get());
        ResetDefaultSettings();
        if (data != nullptr)
        {
            CSystemNodArchive archive;
            archive.SaveToFile(COrqConfig::FileName, config.Get(), data, ConfigSaveOptions, 0, true);
        }
    }
    COrqConfig* config = GetConfig();

    // The sound volume, kept outside the file.
    RestoreSoundVolume(*config);

    // 4.
    SetRaceDesc(config->GetSoloRaceDesc());

    // 5. Default bindings only for a device the bindings do not mention
    // (a newly plugged pad gets them at the next start).
    BindMissingDefaults();

    // The player's name: this copy's own, one name in every record of the
    // local player (the file may come from another copy, or from a game
    // that kept two names).
    TakeLocalPlayerName();

    // 6.
    BuildRaceParticipants();

    // 7.
    if (COrqNetServerDesc* desc = GetRaceDesc())
    {
        const u32 kept = desc->GetBoatType();
        for (u32 t = 0; t < BoatClassCount; ++t)
        {
            desc->SetBoatType(t);
            if (COrqPlayerInfo* participant = GetMenuParticipant(t))
                participant->SetBoat(FindBoatByName(m_ChosenBoatNames[t].GetText(), static_cast<s32>(t)));
        }
        desc->SetBoatType(kept);
    }
}

void CSalvorin::SaveConfig()
{
    if (COrqConfig* config = GetConfig())
    {
        CSystemNodArchive archive;
        archive.SaveNod(config, ConfigSaveOptions, 0, true);
        // The sound volume is kept at the same moments, outside the file;
        // a port without a device holds no volume of its own, and the one
        // kept stays for a game with sound.
        if (CAudioPort* port = GetAudioPort(); port != nullptr && port->IsReady())
            KeepSoundVolume(port->GetSoundVolume());
    }
}

// ---------------------------------------------------------------------------
// Menus.

CFastString CSalvorin::GetMenuFileName(const char* prefix)
{
    const char* code = COrqLanguage::GetString(LanguageCodeSlot);
    CFastString name(prefix, code != nullptr ? code : "", MenuFileSuffix);
    return name;
}

void CSalvorin::HideMenu()
{
    CGameApp::HideMenu();
    SaveConfig();
}

void CSalvorin::ShowMenus()
{
    // 1.
    if (GetLoadingDisplay() == nullptr)
    {
        CMwNodRef<CSceneToyDisplayProgress> display =
            LoadNamed<CSceneToyDisplayProgress>(CFastString(LoadingDisplayFile));
        SetLoadingDisplay(display.Get(), s_FullScreen);
    }
    StartLoading(LoadingMenuBytes);

    // 2.
    CMwNodRef<CGameMenu> menu = GetMainMenu();
    if (GetShownMenu() == nullptr)
        menu = LoadNamed<CGameMenu>(GetMenuFileName(MainMenuPrefix));
    if (!menu)
    {
        LogText("Cannot load Orq2 menu.");
        // The file reader is not left reporting to a display that is gone.
        StopLoading();
        SetLoadingDisplay(nullptr, s_FullScreen);
        return;
    }

    // 3.
    if (GetMenuScene2d() == nullptr)
        SetMenuScene2d(NewMenuScene2d(true).Get());
    // 4.
    if (GetMenuScene3d() == nullptr)
    {
        CMwNodRef<CScene3d> scene = new CScene3d;
        scene->AddNewSector();
        SetMenuScene3d(scene.Get());
    }
    // 5.
    if (m_ConfigNoBackgroundMenuScene != 0)
        for (u32 i = 0; i < menu->GetFrameCount(); ++i)
            if (CGameMenuFrame* frame = menu->GetFrame(i))
                frame->SetFrameScene(nullptr);

    // 6.
    SetMainMenu(menu.Get());
    if (CGameMenuFrame* mainFrame = menu->GetMainFrame())
    {
        mainFrame->SetTreeVisible(false);
        CControl* label = OrqMenuFindControl(*mainFrame, VersionLabelName);
        if (label != nullptr && label->IsKindOf(CControlLabel::ClassId))
            static_cast<CControlLabel*>(label)->SetLabel(VersionText);
    }

    // 7.
    StopRaceInput();
    ActivateMenuInput();
    m_GameMode = 0;
    ShowMainMenu();
    ShowCompetitionPage();
    AttachPicker();
    if (CSceneToyDisplayProgress* display = GetLoadingDisplay())
        display->SetProgress(1.0f);
    StopLoading();
    SetLoadingDisplay(nullptr, s_FullScreen);
}

void CSalvorin::ReleaseMenus()
{
    SetMenuChat(nullptr);
    HideMenu();
    SetMainMenu(nullptr);
    SetMenuScene3d(nullptr);
    SetMenuScene2d(nullptr);
}

// ---------------------------------------------------------------------------
// The in-game menu.

bool CSalvorin::HasNetworkSession() const
{
    return m_Server || m_Client;
}

void CSalvorin::SetNetworkSessions(COrqNetServer* server, COrqNetClient* client)
{
    m_Server = server;
    m_Client = client;
}

CGameMenu* CSalvorin::GetInGameMenu() const
{
    return static_cast<CGameMenu*>(m_InGameMenu.Get());
}

void CSalvorin::SetInGameMenu(CGameMenu* menu)
{
    m_InGameMenu = menu;
}

void CSalvorin::ShowInGameMenu()
{
    CGameMenu* menu = GetInGameMenu();
    // Without a menu to come back through, the race is not paused.
    if (menu == nullptr)
        return;
    HideCursor();
    StopRaceInput();
    ActivateMenuInput();
    if (GetMenuScene2d() == nullptr)
        SetMenuScene2d(NewMenuScene2d(false).Get());
    ShowMenu(menu, true);
    // The display's texts would meet the menu's: the menu stands alone over
    // the race.
    ShowRaceDisplays(false);
    m_GameMode = 0;
    // A network race goes on behind the menu: its title says so.
    const bool network = HasNetworkSession();
    ShowPauseTitle(*menu, !network);
    ShowReplayState(*menu);
    ApplyRaceTimeSpeed();
}

void CSalvorin::ShowPauseTitle(CGameMenu& menu, bool paused)
{
    CGameMenuFrame* frame = menu.GetMainFrame();
    if (frame == nullptr)
        return;
    if (CControl* title = OrqMenuFindControl(*frame, PauseTitleName))
        title->SetTreeVisible(paused);
    if (CControl* title = OrqMenuFindControl(*frame, NetPauseTitleName))
        title->SetTreeVisible(!paused);
}

void CSalvorin::ShowReplayState(CGameMenu& menu) const
{
    CGameMenuFrame* frame = menu.GetMainFrame();
    if (frame == nullptr)
        return;
    // The lines in the order of the states after ReplayState_None.
    const u32 state = GetReplayState();
    for (u32 i = 0; i < ReplayStateLineCount; ++i)
        if (CControl* line = OrqMenuFindControl(*frame, ReplayStateLineNames[i]))
            line->SetTreeVisible(state == i + 1);
}

void CSalvorin::HideInGameMenu()
{
    HideMenu();
    ShowRaceDisplays(true);
    ShowCursor();
    StopMenuInput();
    ActivateRaceInput();
    m_GameMode = 1;
    ApplyRaceTimeSpeed();
}

void CSalvorin::BindMissingDefaults()
{
    COrqConfig* config = GetConfig();
    if (CInputPort* port = GetInputPort();
        port != nullptr && config != nullptr && config->GetBindings() != nullptr)
    {
        struct SDefaultDevice
        {
            u32 m_Kind;
            u32 m_Nth;
            u32 m_Player;
        };
        constexpr SDefaultDevice devices[] = {
            {EInputDeviceKind_Keyboard, 0, 0},
            {EInputDeviceKind_Pad, 0, 0},
            {EInputDeviceKind_Pad, 1, 1},
        };
        for (const SDefaultDevice& entry : devices)
        {
            u32 index = 0;
            CInputDevice* device = nullptr;
            if (port->FindDeviceByKind(entry.m_Kind, entry.m_Nth, index, device) && device != nullptr &&
                !HasBindingOfDevice(*config->GetBindings(), *device))
                BindDefaultInputs(device, entry.m_Player);
        }
    }
}
