// The game object's start and exit, its configuration file and its menus.
#include "control/ControlLabel.h"
#include "foundation/base/Log.h"
#include "game/GameMenu.h"
#include "game/GameMenuFrame.h"
#include "hms/HmsZoneOverlay.h"
#include "platform/HeadlessSoundStart.h"
#include "platform/Registry.h"
#include "regatta/OrqConfig.h"
#include "regatta/OrqLanguages.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/SalvorinTestPort.h"
#include "regatta/net/OrqNetClient.h"
#include "scene/Scene2d.h"
#include "scene/Scene3d.h"
#include "system/SystemNodArchive.h"

#include "RegattaTestUtil.h"
#include "SalvorinInputTestUtil.h"
#include "foundation/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace
{
std::string ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The chunk in which the build before this one kept the sound volume.
constexpr u32 LegacySoundVolumeChunk = 0x2102D011;

// Four little-endian bytes.
std::string Dword(s32 value)
{
    std::string bytes;
    for (u32 i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>(static_cast<u32>(value) >> (8 * i)));
    return bytes;
}

// The sound volume kept in the registry, or none.
std::optional<s32> KeptSoundVolume()
{
    std::uint32_t value = 0;
    if (!PlatformRegQueryDword(OrqRegistryKey, CSalvorin::SoundVolumeSetting, value))
        return std::nullopt;
    return static_cast<s32>(value);
}
} // namespace

class SalvorinStartTest : public SalvorinInputFixture
{
protected:
    SalvorinStartTest()
    {
        std::filesystem::create_directories(m_Root.Native() + "/GameData");
        COrqLanguages::Get().BuildBuiltInTables();
        COrqLanguages::Get().Select("English");
    }
    ~SalvorinStartTest() override
    {
        m_Game = nullptr;
        COrqLanguages::Get().Clear();
    }

    // A game object with its window, input port and exit command, and no
    // configuration yet (as the start-up makes it). Its audio port plays on
    // a headless device, which holds the volume given, whatever the
    // environment the program was run in.
    CSalvorin& NewGame()
    {
        CHeadlessSoundStart sound;
        m_Game = WithTestServerPort(new CSalvorin);
        m_Game->Init(m_Window.Get(), m_Exit.Get());
        return *m_Game;
    }

    std::string Native(const std::string& name) const { return m_Root.Native() + "/GameData/" + name; }
    std::string ConfigPath() const { return Native(COrqConfig::FileName); }

    // The configuration file as it is on disk now, read into a new node (a
    // copy of the file is loaded, so the game's own node is not answered).
    CMwNodRef<COrqConfig> ReadConfigFile()
    {
        static u32 s_Copies = 0;
        const std::string copy = "Copy" + std::to_string(++s_Copies) + ".Knv";
        std::filesystem::copy_file(ConfigPath(), Native(copy),
                                   std::filesystem::copy_options::overwrite_existing);
        CMwNod* nod = nullptr;
        if (!LoadNodFromFile(copy.c_str(), nod, m_Engine.GameData(), CSystemNodArchive::LoadFlags_Load, 0) ||
            nod == nullptr || !nod->IsKindOf(COrqConfig::ClassId))
            return nullptr;
        return static_cast<COrqConfig*>(nod);
    }

    static u32 BindingsOf(const CInputBindingsConfig& bindings, const CInputDevice* device)
    {
        u32 count = 0;
        for (u32 i = 0; i < bindings.GetBindingCount(); ++i)
            if (bindings.GetBinding(i).m_DeviceId == device->GetId())
                ++count;
        return count;
    }

    // The game's configuration written uncompressed, with one more chunk
    // (its id and a 32-bit value) after the written ones, before the node's
    // end mark, as the build before this one wrote the sound volume.
    void WriteConfigWithChunk(CSalvorin& game, u32 chunkId, s32 value)
    {
        ASSERT_TRUE(SaveNodToFile(COrqConfig::FileName, game.GetConfig(), m_Engine.GameData(),
                                  CSystemNodArchive::Option_RFlag, 0, false));
        std::string bytes = ReadBytes(ConfigPath());
        ASSERT_GE(bytes.size(), 4u);
        const std::size_t end = bytes.size() - 4;
        ASSERT_EQ(bytes.substr(end), Dword(static_cast<s32>(MwChunk_End)))
            << "the node's end mark ends the file";
        bytes.insert(end, Dword(static_cast<s32>(chunkId)) + Dword(value));
        std::ofstream(ConfigPath(), std::ios::binary | std::ios::trunc) << bytes;
    }

    CTempConfigFolder m_ConfigFolder;
};

// ---------------------------------------------------------------------------
// Start and exit.

TEST_F(SalvorinStartTest, StartInstallsTheGamePeriodsAndExitRestoresTheDefaultOnes)
{
    CLogCapture log;
    CSalvorin& game = NewGame();
    game.Start();
    for (u32 c = 0; c < MwPeriodClassCount; ++c)
        EXPECT_EQ(m_Core->GetPeriodByClass(c), g_MwGamePeriods[c].m_Period) << c;
    EXPECT_EQ(m_Core->GetSchemePeriodMs(128), 50u) << "the 10 ms steps run every 50 ms";
    EXPECT_EQ(m_Core->GetSchemePeriodMs(143), 50u);
    EXPECT_EQ(m_Core->GetSchemePeriodMs(131), 50u);
    EXPECT_TRUE(m_Core->IsTimeRunning());
    ASSERT_NE(game.GetConfig(), nullptr);
    EXPECT_EQ(game.GetRaceDesc(), game.GetConfig()->GetSoloRaceDesc());
    EXPECT_TRUE(std::filesystem::exists(ConfigPath()));

    // The menus are shown by the deferred command (here without a menu file).
    ASSERT_NE(game.GetDeferredStartCommand(), nullptr);
    EXPECT_TRUE(game.GetDeferredStartCommand()->IsInstalled());
    Frame(10);
    Frame(10);
    EXPECT_NE(log.Text().find("Cannot load Orq2 menu.\r\n"), std::string::npos) << log.Text();
    EXPECT_EQ(game.GetDeferredStartCommand(), nullptr);
    EXPECT_EQ(game.GetLoadingDisplay(), nullptr);

    CMwNodRef<CScene2d> scene = new CScene2d;
    scene->CreateSector(-1.f, -1.f, 1.f, 1.f);
    game.SetMenuScene2d(scene.Get());
    CMwNodRef<CGameMenu> menu = new CGameMenu;
    menu->NewFrame()->SetMenuLayer();
    game.ShowMenu(menu.Get(), false);
    CHmsZoneOverlay* overlay = scene->GetOverlayZone();
    auto inViewport = [&]()
    {
        const std::vector<CHmsZoneOverlay*> overlays = game.GetViewport()->GetOverlays();
        return std::find(overlays.begin(), overlays.end(), overlay) != overlays.end();
    };
    ASSERT_TRUE(inViewport());
    game.Exit();
    EXPECT_FALSE(inViewport()) << "the viewport does not keep the zone of a scene that goes";
    for (u32 c = 0; c < MwPeriodClassCount; ++c)
        EXPECT_EQ(m_Core->GetPeriodByClass(c), g_MwDefaultPeriods[c].m_Period) << c;
    EXPECT_EQ(game.GetMenuScene2d(), nullptr);
    EXPECT_EQ(m_Exit->m_RunCount, 1u);
}

// ---------------------------------------------------------------------------
// Configuration.

TEST_F(SalvorinStartTest, FirstStartWritesTheDefaultsAtOnceAndTheDeviceBindingsAtTheNextSave)
{
    CSalvorin& game = NewGame();
    game.m_MenuConcurrents = 5;
    ASSERT_FALSE(std::filesystem::exists(ConfigPath()));
    game.LoadConfig();
    COrqConfig* config = game.GetConfig();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(game.m_MenuConcurrents, 2u) << "the default settings";
    EXPECT_EQ(game.GetRaceDesc(), config->GetSoloRaceDesc());

    // In memory: the keyboard's and both pads' defaults.
    const CInputBindingsConfig& bindings = *config->GetBindings();
    EXPECT_GT(BindingsOf(bindings, Device(KeyboardIndex)), 0u);
    EXPECT_GT(BindingsOf(bindings, Device(PadIndex)), 0u);
    EXPECT_GT(BindingsOf(bindings, Device(SmallPadIndex)), 0u);
    EXPECT_EQ(BindingsOf(bindings, Device(MouseIndex)), 0u);

    // On disk: written before the bindings were added.
    CMwNodRef<COrqConfig> written = ReadConfigFile();
    ASSERT_TRUE(written);
    EXPECT_EQ(written->GetBindings()->GetBindingCount(), 0u);

    // A hidden menu saves the configuration, bindings included.
    game.HideMenu();
    written = ReadConfigFile();
    ASSERT_TRUE(written);
    EXPECT_EQ(written->GetBindings()->GetBindingCount(), bindings.GetBindingCount());
}

TEST_F(SalvorinStartTest, KeyboardBindingsOfTheFileAreKeptAndANewPadGetsItsDefaults)
{
    CSalvorin& game = NewGame();
    game.LoadConfig();
    CInputBindingsConfig* bindings = game.GetConfig()->GetBindings();
    const MwId keyboard = Device(KeyboardIndex)->GetId();
    const MwId smallPad = Device(SmallPadIndex)->GetId();
    // One keyboard binding of the player's own; the second pad never seen.
    for (u32 a = 0; a < bindings->GetActionCount(); ++a)
        bindings->Unbind(static_cast<s32>(a), keyboard);
    for (u32 a = 0; a < bindings->GetActionCount(); ++a)
        bindings->Unbind(static_cast<s32>(a), smallPad);
    const s32 action = bindings->FindActionIndex(game.GetRaceAction(0, 0));
    ASSERT_GE(action, 0);
    bindings->Bind(action, keyboard, KeyIndex("Q"));
    ASSERT_EQ(BindingsOf(*bindings, Device(KeyboardIndex)), 1u);
    ASSERT_EQ(BindingsOf(*bindings, Device(SmallPadIndex)), 0u);
    const u32 padBindings = BindingsOf(*bindings, Device(PadIndex));
    game.SaveConfig();

    // Held, so that the bindings read next cannot take the freed ones' address.
    CMwNodRef<CInputBindingsConfig> saved(bindings);
    game.LoadConfig();
    ASSERT_NE(game.GetConfig()->GetBindings(), saved.Get()) << "a new configuration read from the file";
    bindings = game.GetConfig()->GetBindings();
    EXPECT_EQ(BindingsOf(*bindings, Device(KeyboardIndex)), 1u) << "no default keyboard binding added";
    CFastBuffer<SInputBinding*> list;
    bindings->GetBindings(bindings->FindActionIndex(game.GetRaceAction(0, 0)), list);
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list[0]->m_Input, KeyIndex("Q"));
    EXPECT_EQ(BindingsOf(*bindings, Device(PadIndex)), padBindings);
    EXPECT_GT(BindingsOf(*bindings, Device(SmallPadIndex)), 0u) << "the new pad gets its defaults";
}

TEST_F(SalvorinStartTest, AnUnreadableConfigurationIsKeptAsideBeforeTheDefaultsAreWritten)
{
    const std::string garbage = "KNV but not a configuration";
    WriteData(COrqConfig::FileName, garbage);
    WriteData(std::string(COrqConfig::FileName) + ".bad", "an older one");
    CLogCapture log;
    CSalvorin& game = NewGame();
    game.LoadConfig();
    ASSERT_NE(game.GetConfig(), nullptr);
    EXPECT_EQ(ReadBytes(ConfigPath() + ".bad"), "an older one") << "an earlier kept file stays";
    EXPECT_EQ(ReadBytes(ConfigPath() + ".bad2"), garbage);
    EXPECT_NE(ReadBytes(ConfigPath()), garbage);
    EXPECT_TRUE(ReadConfigFile()) << "the defaults written";
    EXPECT_NE(log.Text().find("kept as"), std::string::npos) << log.Text();

    // A file of another class is no configuration either.
    CMwNodRef<COrqPlayerInfo> other = new COrqPlayerInfo;
    ASSERT_TRUE(SaveNodToFile(COrqConfig::FileName, other.Get(), m_Engine.GameData(), 0, 0, false));
    other = nullptr;
    const std::string otherBytes = ReadBytes(ConfigPath());
    game.SetConfig(nullptr);
    game.LoadConfig();
    ASSERT_NE(game.GetConfig(), nullptr);
    EXPECT_EQ(ReadBytes(ConfigPath() + ".bad3"), otherBytes);
}

// The sound volume the player set is kept for this machine in the registry,
// outside the configuration file: a hidden menu keeps it, and the next game
// gives it to its audio port without the file, the minimum and a level
// between alike.
TEST_F(SalvorinStartTest, TheSoundVolumeIsKeptForTheNextGame)
{
    for (const f32 level : {0.f, 0.5f})
    {
        SCOPED_TRACE(level);
        std::filesystem::remove(ConfigPath());
        CSalvorin& game = NewGame();
        game.LoadConfig();
        ASSERT_NE(game.GetAudioPort(), nullptr);
        game.SetSoundVolume(level);
        const f32 set = game.GetSoundVolume();
        game.HideMenu();
        EXPECT_EQ(KeptSoundVolume(), game.GetAudioPort()->GetSoundVolume()) << "kept when the menu hides";
        m_Game = nullptr;

        std::filesystem::remove(ConfigPath());
        CSalvorin& next = NewGame();
        // The port may outlive a game: it starts the next one at full volume.
        next.SetSoundVolume(1.f);
        next.LoadConfig();
        EXPECT_EQ(next.GetSoundVolume(), set) << "read back";
        m_Game = nullptr;
    }
}

// A kept volume the port does not hold (out of -10000..0, not a 32-bit
// number) or none at all gives the next game full volume.
TEST_F(SalvorinStartTest, AKeptSoundVolumeOutOfRangeOrAbsentIsFullVolume)
{
    struct SCase
    {
        const char* m_What;
        std::uint32_t m_Type; // 0: no value
        std::string m_Data;
        s32 m_Port;
    };
    const SCase cases[] = {
        {"none", 0, "", 0},
        {"silent", PlatformReg_Dword, Dword(-10000), -10000},
        {"between", PlatformReg_Dword, Dword(-602), -602},
        {"full", PlatformReg_Dword, Dword(0), 0},
        {"above full", PlatformReg_Dword, Dword(1), 0},
        {"below silent", PlatformReg_Dword, Dword(-10001), 0},
        {"lowest", PlatformReg_Dword, Dword(-2147483647 - 1), 0},
        {"text", PlatformReg_String, "-602", 0},
        {"two bytes", PlatformReg_Binary, std::string("\xA6\xFD", 2), 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_What);
        std::filesystem::remove(m_ConfigFolder.Path() + "/" + PlatformRegistryFileName);
        if (c.m_Type != 0)
        {
            ASSERT_TRUE(
                PlatformRegSetValue(OrqRegistryKey, CSalvorin::SoundVolumeSetting, c.m_Type, c.m_Data));
        }
        CSalvorin& game = NewGame();
        ASSERT_NE(game.GetAudioPort(), nullptr);
        game.GetAudioPort()->SetSoundVolume(-300);
        game.LoadConfig();
        EXPECT_EQ(game.GetAudioPort()->GetSoundVolume(), c.m_Port);
        m_Game = nullptr;
    }
}

// The build before this one wrote the sound volume into the configuration
// file as one more chunk: such a file still reads whole, its volume goes to
// the audio port and into the registry at once, and the next save leaves
// the chunk out.
TEST_F(SalvorinStartTest, AFileOfTheLastBuildKeepsItsSettingsAndItsVolumeMovesToTheRegistry)
{
    CSalvorin& first = NewGame();
    first.LoadConfig();
    first.m_MenuConcurrents = 5;
    first.GetConfig()->m_SiteUnlocked[3] = 1;
    first.GetConfig()->m_Login = "skipper";
    WriteConfigWithChunk(first, LegacySoundVolumeChunk, -602);
    m_Game = nullptr;

    CLogCapture log;
    CSalvorin& game = NewGame();
    ASSERT_NE(game.GetAudioPort(), nullptr);
    game.GetAudioPort()->SetSoundVolume(0);
    game.m_MenuConcurrents = 2;
    game.LoadConfig();
    ASSERT_NE(game.GetConfig(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(ConfigPath() + ".bad")) << log.Text();
    EXPECT_EQ(game.m_MenuConcurrents, 5u);
    EXPECT_EQ(game.GetConfig()->m_SiteUnlocked[3], 1u);
    EXPECT_STREQ(game.GetConfig()->m_Login.GetText(), "skipper");
    EXPECT_EQ(game.GetAudioPort()->GetSoundVolume(), -602);
    EXPECT_EQ(KeptSoundVolume(), -602) << "kept the new way as soon as it is read";

    game.SetSoundVolume(0.25f);
    const s32 set = game.GetAudioPort()->GetSoundVolume();
    game.SaveConfig();
    EXPECT_EQ(KeptSoundVolume(), set);
    CMwNodRef<COrqConfig> written = ReadConfigFile();
    ASSERT_TRUE(written);
    EXPECT_FALSE(written->GetLegacySoundVolume().has_value()) << "the file holds no volume any more";
}

// A game that found no sound device leaves the kept volume as it was: the
// port without a device holds none of its own to keep. Also when the volume
// came from the chunk of a file of the last build, and after the knob moved.
TEST_F(SalvorinStartTest, AStartWithoutASoundDeviceKeepsTheKeptVolume)
{
    for (const bool fromOldFile : {false, true})
    {
        SCOPED_TRACE(fromOldFile ? "volume in the settings file's old chunk" : "volume in the registry");
        std::filesystem::remove(m_ConfigFolder.Path() + "/" + PlatformRegistryFileName);
        std::filesystem::remove(ConfigPath());
        CSalvorin& first = NewGame();
        first.LoadConfig();
        if (fromOldFile)
            WriteConfigWithChunk(first, LegacySoundVolumeChunk, -602);
        else
            ASSERT_TRUE(PlatformRegSetDword(OrqRegistryKey, CSalvorin::SoundVolumeSetting,
                                            static_cast<std::uint32_t>(-602)));
        m_Game = nullptr;

        CSalvorin& game = NewGame();
        CAudioPort* port = game.GetAudioPort();
        ASSERT_NE(port, nullptr);
        // The sound card is gone: the port starts again and finds no device.
        CSoundRef<CSoundDeviceHeadless> none =
            CSoundRef<CSoundDeviceHeadless>::Adopt(new CSoundDeviceHeadless);
        none->FailCall(ESoundCall::Open, SoundErr_Generic);
        SetSoundStartupDevice(CSoundRef<ISoundDevice>(none.Get()));
        port->Init(nullptr);
        SetSoundStartupDevice(nullptr);
        ASSERT_FALSE(port->IsReady());

        game.LoadConfig();
        EXPECT_EQ(KeptSoundVolume(), -602) << "read, not replaced";
        game.HideMenu();
        EXPECT_EQ(KeptSoundVolume(), -602) << "the menu hid";
        game.SetSoundVolume(0.5f);
        game.SaveConfig();
        EXPECT_EQ(KeptSoundVolume(), -602) << "the knob moved without a device";
        m_Game = nullptr;
    }
}

// A file with a chunk that no build wrote is unreadable as before: kept
// aside, the defaults in its place.
TEST_F(SalvorinStartTest, AFileWithAnotherUnknownChunkIsKeptAside)
{
    CSalvorin& first = NewGame();
    first.LoadConfig();
    first.m_MenuConcurrents = 5;
    WriteConfigWithChunk(first, LegacySoundVolumeChunk + 1, -602);
    const std::string bytes = ReadBytes(ConfigPath());
    m_Game = nullptr;

    CLogCapture log;
    CSalvorin& game = NewGame();
    game.LoadConfig();
    ASSERT_NE(game.GetConfig(), nullptr);
    EXPECT_EQ(ReadBytes(ConfigPath() + ".bad"), bytes);
    EXPECT_EQ(game.m_MenuConcurrents, 2u) << "the defaults";
    EXPECT_NE(log.Text().find("kept as"), std::string::npos) << log.Text();
}

// The menu participants take the chosen boat of each class.
TEST_F(SalvorinStartTest, MenuParticipantsTakeTheChosenBoats)
{
    WriteBoatList("2.000000\r\n"
                  "2\r\nAlpha\r\n1\r\nBravo\r\n1\r\n"
                  "2\r\nCharlie\r\n1\r\nDelta\r\n1\r\n"
                  "1\r\nEcho\r\n1\r\n"
                  "3\r\nFoxtrot\r\n1\r\nGolf\r\n1\r\nHotel\r\n1\r\n");
    CSalvorin& game = NewGame();
    ReloadCatalogues();
    const char* chosen[CSalvorin::BoatClassCount] = {"bravo", "Delta", "Nobody", "HOTEL"};
    for (u32 t = 0; t < CSalvorin::BoatClassCount; ++t)
        game.m_ChosenBoatNames[t] = chosen[t];
    game.LoadConfig();
    // Read again from the file with boat class 1 current.
    game.GetRaceDesc()->SetBoatType(1);
    game.SaveConfig();
    game.LoadConfig();
    const u32 boats[CSalvorin::BoatClassCount] = {1, 1, 0, 2};
    const char* names[CSalvorin::BoatClassCount] = {"Bravo", "Delta", "Echo", "Hotel"};
    for (u32 t = 0; t < CSalvorin::BoatClassCount; ++t)
    {
        EXPECT_EQ(game.GetMenuParticipant(t)->m_Boat, boats[t]) << t;
        EXPECT_STREQ(game.GetMenuParticipant(t)->m_BoatName.GetText(), names[t]) << "in class " << t;
    }
    EXPECT_EQ(game.GetBoatType(), 1u) << "the boat type is given back";
}

// The player's name at start: this copy's registry value "PlayerName" when
// it names someone, else the name the race page shows (the first record of
// the current class), else the network profile's, else "Player 1". Every
// record of the local player takes it: the settings file is shared by the
// copies of the game on one machine, the registry is this copy's own.
TEST_F(SalvorinStartTest, ThePlayersNameAtStartIsThisCopysOwn)
{
    // Longer than the other settings' texts.
    const std::string longName(135, 'k');
    const struct
    {
        std::string m_Registry; // "": no name
        const char* m_Lead;
        const char* m_Profile;
        std::string m_Name;
    } cases[] = {
        {"Kip", "Ann", "Bob", "Kip"}, {"", "Ann", "Player 1Kip", "Ann"}, {" ", "Ann", "Bob", "Ann"},
        {"", "", "Bob", "Bob"},       {"", " ", "", "Player 1"},         {longName, "Ann", "Bob", longName},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_Registry + "/" + c.m_Lead + "/" + c.m_Profile);
        ASSERT_TRUE(PlatformRegSetValue(OrqRegistryKey, "PlayerName", PlatformReg_String, c.m_Registry));
        {
            CSalvorin& game = NewGame();
            game.LoadConfig();
            for (u32 list = 0; list < CSalvorin::SavedListCount; ++list)
                game.GetSavedListLead(list)->m_Name = c.m_Lead;
            game.GetProfileRecord()->m_Name = c.m_Profile;
            game.SaveConfig();
            m_Game = nullptr;
        }
        CSalvorin& game = NewGame();
        game.LoadConfig();
        EXPECT_STREQ(game.GetProfileRecord()->m_Name.GetText(), c.m_Name.c_str());
        for (u32 list = 0; list < CSalvorin::SavedListCount; ++list)
            EXPECT_STREQ(game.GetSavedListLead(list)->m_Name.GetText(), c.m_Name.c_str()) << list;
        m_Game = nullptr;
    }
}

TEST_F(SalvorinStartTest, TheUnlockNameComesFromTheSettings)
{
    const struct
    {
        const char* m_Value; // null: no value
        const char* m_Name;
    } cases[] = {
        {nullptr, "OpenAllWaters"}, {"Thirteen char", "Thirteen char"},
        {"short", "OpenAllWaters"}, {"Fourteen chars", "OpenAllWaters"},
        {"", "OpenAllWaters"},
    };
    EXPECT_EQ(std::strlen(CSalvorin::DefaultUnlockName), CSalvorin::UnlockNameLength);
    for (const auto& c : cases)
    {
        CTempConfigFolder folder;
        if (c.m_Value != nullptr)
        {
            ASSERT_TRUE(PlatformRegSetValue(OrqRegistryKey, CSalvorin::UnlockNameSetting, PlatformReg_String,
                                            c.m_Value));
        }
        EXPECT_STREQ(CSalvorin::GetUnlockName(), c.m_Name) << (c.m_Value ? c.m_Value : "none");
    }
}

// ---------------------------------------------------------------------------
// Menus.

class SalvorinMenusTest : public SalvorinStartTest
{
protected:
    // A main menu file: a main frame with a version label, another label and
    // a background scene, and a second frame with a background scene.
    void WriteMainMenu(const char* versionLabelName)
    {
        CMwNodRef<CGameMenu> menu = new CGameMenu;
        CMwNodRef<CGameMenuFrame> main = menu->NewFrame();
        main->SetIdName("Main");
        main->SetMenuLayer();
        CMwNodRef<CGameMenuFrame> options = menu->NewFrame();
        options->SetIdName("Options");
        for (CGameMenuFrame* frame : {main.Get(), options.Get()})
        {
            CMwNodRef<CScene3d> scene = new CScene3d;
            scene->AddNewSector();
            frame->SetFrameScene(scene.Get());
        }
        CMwNodRef<CControlLabel> version = new CControlLabel;
        version->SetIdName(versionLabelName);
        main->AddChild(version.Get());
        CMwNodRef<CControlLabel> title = new CControlLabel;
        title->SetIdName("Title");
        main->AddChild(title.Get());
        const std::string path = m_Engine.Path("Menus\\Menu\\MainMenu_en.Menu.Knv");
        ASSERT_TRUE(SaveNodToFile(path.c_str(), menu.Get(), nullptr, 0, 0, false));
        // Read again from the file by a fresh engine.
        menu = nullptr;
        m_Engine.Restart();
        m_Engine->AddSearchFolder(CGameMenu::ClassId, "Menus\\Menu\\");
    }

    static CControlLabel* Label(CGameMenuFrame* frame, u32 index)
    {
        return static_cast<CControlLabel*>(frame->GetChild(index));
    }
};

TEST_F(SalvorinMenusTest, ShowMenusLoadsTheMainMenuAndItsVersionLabel)
{
    for (u32 noBackground : {0u, 1u})
    {
        SCOPED_TRACE(noBackground);
        WriteMainMenu("Label63");
        CSalvorin& game = NewGame();
        game.m_ConfigNoBackgroundMenuScene = noBackground;
        game.m_GameMode = 1;
        game.ShowMenus();

        CGameMenu* menu = game.GetMainMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(game.GetShownMenu(), menu);
        ASSERT_EQ(menu->GetFrameCount(), 2u);
        CGameMenuFrame* main = menu->GetMainFrame();
        ASSERT_NE(main, nullptr);
        EXPECT_FALSE(main->IsVisible()) << "the main frame's tree is hidden";
        ASSERT_EQ(main->GetChildCount(), 2u);
        EXPECT_STREQ(Label(main, 0)->GetLabel().GetText(), "v1.4");
        EXPECT_STRNE(Label(main, 1)->GetLabel().GetText(), "v1.4");
        for (u32 f = 0; f < menu->GetFrameCount(); ++f)
            EXPECT_EQ(menu->GetFrame(f)->GetFrameScene() != nullptr, noBackground == 0) << f;

        ASSERT_NE(game.GetMenuScene2d(), nullptr);
        EXPECT_TRUE(game.GetMenuScene2d()->GetOverlayZone()->m_UseZBuffer);
        ASSERT_NE(game.GetMenuScene3d(), nullptr);
        EXPECT_EQ(game.GetMenuScene3d()->GetSectorCount(), 1u);
        EXPECT_EQ(game.m_GameMode, 0u);
        EXPECT_TRUE(game.GetMenuInputCommand()->IsInstalled());
        EXPECT_FALSE(game.GetRaceInputCommand()->IsInstalled());
        EXPECT_EQ(game.GetViewport()->GetPicker(), &game.GetPicker());
        EXPECT_EQ(game.GetLoadingDisplay(), nullptr);

        // Released: the next showing reads the file again.
        game.ReleaseMenus();
        EXPECT_EQ(game.GetMainMenu(), nullptr);
        EXPECT_EQ(game.GetShownMenu(), nullptr);
        EXPECT_EQ(game.GetMenuScene2d(), nullptr);
        EXPECT_EQ(game.GetMenuScene3d(), nullptr);
        m_Game = nullptr;
    }
}

TEST_F(SalvorinMenusTest, OnlyALabelNamedLabel63ShowsTheVersion)
{
    WriteMainMenu("Label64");
    CSalvorin& game = NewGame();
    game.ShowMenus();
    ASSERT_NE(game.GetMainMenu(), nullptr);
    CGameMenuFrame* main = game.GetMainMenu()->GetMainFrame();
    ASSERT_EQ(main->GetChildCount(), 2u);
    EXPECT_STRNE(Label(main, 0)->GetLabel().GetText(), "v1.4");
}

TEST_F(SalvorinMenusTest, AMissingMenuFileLeavesTheGameWithoutAMenu)
{
    CLogCapture log;
    CSalvorin& game = NewGame();
    game.ShowMenus();
    EXPECT_NE(log.Text().find("Cannot load Orq2 menu.\r\n"), std::string::npos) << log.Text();
    EXPECT_EQ(game.GetMainMenu(), nullptr);
    EXPECT_EQ(game.GetMenuScene2d(), nullptr);
    EXPECT_EQ(game.GetLoadingDisplay(), nullptr);
}

TEST_F(SalvorinStartTest, TheInGameMenuPausesOnlyARaceWithoutNetwork)
{
    CSalvorin& game = InputGame();
    CMwNodRef<CGameMenu> inGame = new CGameMenu;
    CMwNodRef<CGameMenuFrame> page = inGame->NewFrame();
    page->SetMenuLayer();
    // Its two titles: the race paused, or a network race going on.
    CMwNodRef<CControlLabel> paused = new CControlLabel;
    paused->SetIdName(CSalvorin::PauseTitleName);
    CMwNodRef<CControlLabel> goesOn = new CControlLabel;
    goesOn->SetIdName(CSalvorin::NetPauseTitleName);
    ASSERT_TRUE(page->AddChild(paused.Get()));
    ASSERT_TRUE(page->AddChild(goesOn.Get()));
    game.SetInGameMenu(inGame.Get());
    EXPECT_EQ(game.GetInGameMenu(), inGame.Get());

    for (bool network : {false, true})
    {
        SCOPED_TRACE(network);
        CMwNodRef<COrqNetClient> session = network ? new COrqNetClient(&game, "me") : nullptr;
        game.SetNetworkSessions(nullptr, session.Get());
        EXPECT_EQ(game.HasNetworkSession(), network);
        game.m_GameMode = 1;
        game.ActivateRaceInput();
        m_Core->SetTimeSpeed(1.0f);

        game.ShowInGameMenu();
        EXPECT_EQ(game.GetShownMenu(), inGame.Get());
        EXPECT_TRUE(game.IsInGameMenuShown());
        ASSERT_NE(game.GetMenuScene2d(), nullptr);
        EXPECT_FALSE(game.GetMenuScene2d()->GetOverlayZone()->m_UseZBuffer);
        EXPECT_TRUE(game.IsCursorShown());
        EXPECT_EQ(game.m_GameMode, 0u);
        EXPECT_TRUE(game.GetMenuInputCommand()->IsInstalled());
        EXPECT_FALSE(game.GetRaceInputCommand()->IsInstalled());
        EXPECT_EQ(m_Core->GetClock().GetSpeed(), network ? 1.0f : 0.0f);
        EXPECT_EQ(paused->IsVisible(), !network);
        EXPECT_EQ(goesOn->IsVisible(), network);

        game.HideInGameMenu();
        EXPECT_EQ(game.GetShownMenu(), nullptr);
        EXPECT_EQ(game.m_GameMode, 1u);
        EXPECT_FALSE(game.GetMenuInputCommand()->IsInstalled());
        EXPECT_TRUE(game.GetRaceInputCommand()->IsInstalled());
        EXPECT_EQ(m_Core->GetClock().GetSpeed(), 1.0f);
        game.StopRaceInput();
    }
    game.SetNetworkSessions(nullptr, nullptr);

    // Without an in-game menu nothing is paused.
    game.SetInGameMenu(nullptr);
    game.ShowInGameMenu();
    EXPECT_EQ(m_Core->GetClock().GetSpeed(), 1.0f);
    EXPECT_EQ(game.GetShownMenu(), nullptr);
}
