// The player's road through the built data, the whole program run headless
// on a fresh copy of the data folder: the main menu after the deferred
// start, the race page set through its choosers, "Start race" pressed, a
// race on the manual clock with the human boat braked until every computer
// boat has finished under the referee, the results, Escape and "Leave race"
// back to the main menu, and the configuration file written. The main
// menu's music plays while the menu shows (the port's music list), and
// stops for the race; the race fires its gun and the boats play their loops.
#include "foundation/LogCapture.h"
#include "foundation/MwMemberTestUtil.h"
#include "shell/ShellFixture.h"

#include "MenuFind.h"
#include "SalvorinPaths.h"
#include "TestPrecondition.h"
#include "audio/AudioMusicMidi.h"
#include "audio/AudioPort.h"
#include "audio/PlugMusic.h"
#include "control/ControlButton.h"
#include "control/ControlContainer.h"
#include "control/ControlEnum.h"
#include "control/GameMenuLabelized.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "game/GameMenu.h"
#include "game/GameMenuFrame.h"
#include "platform/Clock.h"
#include "platform/InputDevicesScripted.h"
#include "platform/render/RenderProfile.h"
#include "platform/render/RenderStartup.h"
#include "platform/sound/SoundStartup.h"
#include "regatta/OrqCompetitor.h"
#include "regatta/OrqConfig.h"
#include "regatta/OrqISAFRuleEngine.h"
#include "regatta/OrqPairRecord.h"
#include "regatta/OrqPlayer.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/OrqReferee.h"
#include "regatta/OrqRegatta.h"
#include "regatta/net/OrqNetServerDesc.h"
#include "scene/boat/SceneToyBoat.h"
#include "scene/boat/SceneToyMeteo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace
{
// One frame of the game's period table (its simulation steps every 50 ms).
constexpr u32 FrameMs = 50;
// The computer boats have this long after the signal to finish.
constexpr u32 RaceLimitMs = 30 * 60 * 1000;
// The keyboard's scan code of Escape.
constexpr u32 EscapeScanCode = 0x01;
// The display's one mode.
constexpr u32 SmallWidth = 64;
constexpr u32 SmallHeight = 48;
// Frames the program may take to show a menu it waits for.
constexpr int MenuFrames = 40;

// The in-race display binds every sub-tree of its panels' solids by name,
// and the sprites find their shader and programs.
const char* const s_BadLines[] = {"Cannot load Orq2 menu.",
                                  "Ref error",
                                  "Unrecognized format file",
                                  "AudioPort error : Unable to load segment",
                                  "Cannot find UI Tree ",
                                  "Sprite shader:",
                                  "sprite shader could not be loaded"};

// The chooser of a labelled line: its second child.
CControlEnum* FindRoadChooser(CGameMenuFrame* frame, const char* name)
{
    CControl* line = frame != nullptr ? MenuFind(frame, name) : nullptr;
    if (line == nullptr || !line->IsKindOf(CGameMenuLabelized::ClassId))
        return nullptr;
    auto* container = static_cast<CGameMenuLabelized*>(line);
    if (container->GetChildCount() != 2 || !container->GetChild(1)->IsKindOf(CControlEnum::ClassId))
        return nullptr;
    return static_cast<CControlEnum*>(container->GetChild(1));
}

// Steps the chooser as clicks do until it shows the index; false when it
// never does. The value is read first: an earlier line may have changed it.
bool Choose(CControlEnum& chooser, u32 index)
{
    chooser.RefreshValue();
    for (u32 step = 0; step <= chooser.GetValueCount() && chooser.GetEnumIndex() != index; ++step)
        chooser.Incr();
    return chooser.GetEnumIndex() == index;
}

// The bytes of samples of a menu sound of the built data (its canonical
// 44-byte WAV header off).
u64 MenuSoundBytes(const char* name)
{
    const fs::path file = fs::path(SALVORIN_BUILT_DATA) / "GameData" / "OrqCommon" / "Media" / "Sound" / name;
    std::error_code error;
    const u64 size = fs::file_size(file, error);
    return error || size < 44 ? 0 : size - 44;
}

// Whether the game's sound device has played a buffer of the sound's size.
::testing::AssertionResult SoundPlayed(const char* name)
{
    const u64 bytes = MenuSoundBytes(name);
    if (bytes == 0)
        return ::testing::AssertionFailure() << "no sound file " << name;
    const CSoundDeviceHeadless* device = GetSoundStartupDevice();
    if (device == nullptr)
        return ::testing::AssertionFailure() << "the game opened no headless sound device";
    for (const SSoundBufferRecord& buffer : device->GetBufferRecords())
        if (buffer.m_Description.m_BufferBytes == bytes && buffer.m_Plays > 0)
            return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << " (" << bytes << " bytes) was never played";
}

// Whether the main menu's music (a MIDI music) is in the game's music list.
// Without a sound font the port makes no MIDI music: outside CI that is a
// pass.
::testing::AssertionResult MenuMusicPlays(CSalvorin& game)
{
    CGameMenu* menu = game.GetMainMenu();
    CPlugMusic* music = menu ? menu->GetMusic() : nullptr;
    CAudioPort* port = game.GetAudioPort();
    if (music == nullptr || port == nullptr)
        return ::testing::AssertionFailure() << "no menu music or no audio port";
    if (!MidiFindSoundFont().empty() || TestPreconditionsRequired())
    {
        CMwNod* object = music->GetNativeMusic();
        if (object == nullptr || !object->IsKindOf(CAudioMusicMidi::ClassId))
            return ::testing::AssertionFailure() << "the menu music has no MIDI music object";
    }
    if (music->GetNativeMusic() && !port->IsMusicPlaying(music))
        return ::testing::AssertionFailure() << "the menu music is not in the port's music list";
    return ::testing::AssertionSuccess();
}

// The main menu on screen with its main frame alone on the page stack.
::testing::AssertionResult MainMenuShown(CSalvorin& game)
{
    CGameMenu* menu = game.GetMainMenu();
    if (menu == nullptr || game.GetShownMenu() != menu)
        return ::testing::AssertionFailure() << "the main menu is not shown";
    if (menu->GetStack().size() != 1 || menu->GetStack()[0] != menu->GetMainFrame())
        return ::testing::AssertionFailure() << menu->GetStack().size() << " pages on the stack";
    return ::testing::AssertionSuccess();
}

struct SRoadCase
{
    const char* m_Name;
    u32 m_FleetRace; // the race kind chooser: 0 match race, 1 fleet race
    u32 m_Boats;
    const char* m_Regatta;
};

void PrintTo(const SRoadCase& road, std::ostream* out)
{
    *out << road.m_Name;
}

const SRoadCase s_RoadCases[] = {
    {"FleetOfThree", 1, 3, "Short_Fleet.Regatta.Knv"},
    {"MatchRaceOfTwo", 0, 2, "Short_MR.Regatta.Knv"},
};

class RoadTest : public ShellTest, public testing::WithParamInterface<SRoadCase>
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        fs::copy(SALVORIN_BUILT_DATA, m_Root, fs::copy_options::recursive);
        PlatformForgetFolderListings();
        m_Clock.SetMilliseconds(1000000);
        // A display of one small mode: the recording device clears and
        // presents every pixel of every frame, and the road is thousands
        // of frames long.
        m_Profile.m_DesktopMode.m_Width = SmallWidth;
        m_Profile.m_DesktopMode.m_Height = SmallHeight;
        m_Profile.m_WindowWidth = SmallWidth;
        m_Profile.m_WindowHeight = SmallHeight;
        m_Modes = {{SmallWidth, SmallHeight}};
    }

    static u32 Now() { return *CMwCmdBufferCore::GetInstance()->GetClock().GetTime(); }

    // The race page set for the case and "Start race" pressed; false (with
    // the failure reported) when the road breaks.
    bool StartRace(CSalvorin& game)
    {
        const SRoadCase& road = GetParam();
        CGameMenu* menu = game.GetMainMenu();
        CControlButton* single = MenuFindOf<CControlButton>(menu->GetMainFrame(), "SingleRace");
        if (single == nullptr)
        {
            ADD_FAILURE() << "no \"Single race\" button";
            return false;
        }
        single->DoAction();
        CGameMenuFrame* page = menu->FindFrame("Race");
        if (page == nullptr || menu->GetTopFrame() != page)
        {
            ADD_FAILURE() << "\"Single race\" does not open the race page";
            return false;
        }
        // Heard: the button's click and the page's show sound.
        EXPECT_TRUE(SoundPlayed("MenuClick.wav"));
        EXPECT_TRUE(SoundPlayed("MenuShow.wav"));

        // The race kind first: a match race takes no opponents beyond one.
        // Then "Short", one lap, one minute, "Sunny", "Force 4".
        const std::pair<const char*, u32> choices[] = {
            {"RaceKind", road.m_FleetRace},
            {"Opponents", road.m_Boats - 2},
            {"CourseLength", 0},
            {"Laps", 0},
            {"StartDelay", 0},
            {"Weather", 1},
            {"WindForce", 2},
        };
        for (const auto& [name, index] : choices)
        {
            CControlEnum* chooser = FindRoadChooser(page, name);
            if (chooser == nullptr || !Choose(*chooser, index))
            {
                ADD_FAILURE() << "the chooser " << name << " does not reach " << index;
                return false;
            }
        }
        const COrqNetServerDesc* desc = game.GetRaceDesc();
        EXPECT_STREQ(desc->GetRegattaFileName().GetText(), road.m_Regatta);
        EXPECT_EQ(desc->m_Laps, 0u);
        EXPECT_EQ(desc->m_StartDelay, 0u);
        EXPECT_EQ(desc->m_Weather, 1u);
        EXPECT_EQ(desc->m_WindForce, 2u);
        EXPECT_EQ(game.m_MenuConcurrents, road.m_Boats - 2);

        CControlButton* start = MenuFindOf<CControlButton>(page, "StartRace");
        if (start == nullptr)
        {
            ADD_FAILURE() << "no \"Start race\" button";
            return false;
        }
        start->DoAction();
        if (game.GetPlayerCount() != road.m_Boats || game.GetReferee() == nullptr)
        {
            ADD_FAILURE() << game.GetPlayerCount() << " boats, referee "
                          << (game.GetReferee() != nullptr ? "set" : "missing") << "\n"
                          << m_Log->Text();
            return false;
        }

        COrqRegatta* regatta = game.GetRaceRegatta();
        EXPECT_EQ(MenuNameOf(*regatta), road.m_Regatta);
        EXPECT_EQ(regatta->IsMatchRace(), road.m_FleetRace == 0);
        // Force 4 blows 13 knots: the field's force times its intensity.
        const CSceneToyMeteo* wind = regatta->GetWind();
        EXPECT_NEAR(wind->GetForceGlobale() * wind->GetSiteIntensity(), 13.f, 1e-3f);
        EXPECT_EQ(regatta->GetStartTime(), Now() + 60000u) << "one minute to the signal";

        // The human boat stays where it starts.
        CSceneMobil* human = game.GetPlayer(0)->GetMobil();
        const u32 brake = 1;
        if (human == nullptr || !human->IsKindOf(CSceneToyBoat::ClassId) ||
            MemberSet(*human, CSceneToyBoat::Member_Brake, &brake) != MwParam_Ok)
        {
            ADD_FAILURE() << "the human boat cannot be braked";
            return false;
        }
        m_HumanStart = human->GetLocation()->m_Trans;
        return true;
    }

    // Whether every computer boat has finished.
    static bool ComputersFinished(const COrqReferee& referee)
    {
        for (u32 k = 0; k < referee.GetCompetitorCount(); ++k)
        {
            const COrqCompetitor* competitor = referee.GetCompetitor(k);
            if (!competitor->IsHuman() && competitor->GetStatus() != COrqReferee::Status_Finished)
                return false;
        }
        return true;
    }

    // The results of the race just sailed: every computer boat listed by
    // increasing time, the human boat last and not timed.
    void CheckResults(CSalvorin& game)
    {
        const COrqReferee& referee = *game.GetReferee();
        ASSERT_NE(referee.GetRulesEngine(), nullptr);
        const CSalvorin::RaceFinisherList& finishers = referee.GetRulesEngine()->m_Results;
        ASSERT_EQ(finishers.GetCount(), GetParam().m_Boats - 1);
        for (u32 i = 0; i < finishers.GetCount(); ++i)
        {
            const COrqPairRecord& result = *finishers[i];
            ASSERT_NE(result.m_PlayerInfo, nullptr) << i;
            EXPECT_EQ(result.m_PlayerInfo->m_PlayerType, u32(EOrqPlayerType_Computer)) << i;
            // The race clock counts down to the signal: a later finish is
            // further below zero.
            EXPECT_LT(result.m_Time, 0.f) << i;
            if (i > 0)
            {
                EXPECT_LE(result.m_Time, finishers[i - 1]->m_Time) << i;
            }
        }

        CSalvorin::RaceResultList list;
        ASSERT_TRUE(game.BuildRaceResults(list, finishers, referee.m_Competitors));
        CSalvorin::SortRaceResults(list);
        ASSERT_EQ(list.GetCount(), GetParam().m_Boats);
        for (u32 i = 0; i + 1 < list.GetCount(); ++i)
        {
            EXPECT_EQ(list[i].m_PlayerInfo, finishers[i]->m_PlayerInfo) << i;
            EXPECT_STREQ(list[i].m_PlayerInfo->m_RaceTimeText.GetText(),
                         CSalvorin::FormatRaceTime(finishers[i]->m_Time).GetText())
                << i;
        }
        const COrqPlayerInfo* local = list[list.GetCount() - 1].m_PlayerInfo;
        EXPECT_EQ(local, game.GetRaceParticipant(0));
        EXPECT_STREQ(local->m_RaceTimeText.GetText(), "---");
    }

    CPlatformClockManual m_Clock;
    // The input devices the game's input engine opens: the keyboard the
    // race's Escape is pressed on.
    CPlatformInputScript m_Input;
    CLogCapture* m_Log = nullptr;
    GmVec3 m_HumanStart{};
};

// From the start to the main menu again through one race of the case.
TEST_P(RoadTest, MainMenuToAFinishedRaceAndBack)
{
    enum EStage
    {
        Stage_Start,
        Stage_Race,
        Stage_Escape,
        Stage_InGameMenu,
        Stage_Done
    };
    CLogCapture log;
    m_Log = &log;
    CPlatformClockScope clockScope(m_Clock);
    CPlatformInputScript::CInstallScope inputScope(m_Input);
    EStage stage = Stage_Start;
    int stageCalls = 0;
    u32 raceFrames = 0;
    u32 signal = 0;
    std::chrono::steady_clock::duration raceWall{};
    std::chrono::steady_clock::time_point raceBegan;
    auto next = [&](EStage to)
    {
        stage = to;
        stageCalls = 0;
    };
    auto stop = [&]()
    {
        next(Stage_Done);
        PostClose();
    };

    const int code =
        Run("",
            [&](int, bool)
            {
                m_Clock.StepMilliseconds(FrameMs);
                ++stageCalls;
                CSalvorin* game = CApplication::Get().GetGame();
                if (game == nullptr || stage == Stage_Done)
                    return;
                switch (stage)
                {
                case Stage_Start:
                    // The deferred start shows the main menu a frame after the start.
                    if (!MainMenuShown(*game))
                    {
                        if (stageCalls > MenuFrames)
                        {
                            ADD_FAILURE() << MainMenuShown(*game).message() << "\n" << log.Text();
                            stop();
                        }
                        return;
                    }
                    for (const char* line : s_BadLines)
                        EXPECT_EQ(log.Text().find(line), std::string::npos) << line << "\n" << log.Text();
                    EXPECT_TRUE(MenuMusicPlays(*game));
                    {
                        // The main menu may go while the race runs: its music is held here.
                        const CMwNodRef<CPlugMusic> music(game->GetMainMenu()->GetMusic());
                        if (!StartRace(*game))
                            return stop();
                        EXPECT_FALSE(game->GetAudioPort()->IsMusicPlaying(music.Get()))
                            << "the menu music stops for the race";
                    }
                    signal = game->GetRaceRegatta()->GetStartTime();
                    raceBegan = std::chrono::steady_clock::now();
                    return next(Stage_Race);
                case Stage_Race:
                    ++raceFrames;
                    if (game->GetReferee() == nullptr || game->GetPlayerCount() != GetParam().m_Boats)
                    {
                        ADD_FAILURE() << "the race ended by itself\n" << log.Text();
                        return stop();
                    }
                    if (ComputersFinished(*game->GetReferee()))
                    {
                        raceWall = std::chrono::steady_clock::now() - raceBegan;
                        CheckResults(*game);
                        // Heard: the gun of the start signals and the boats' deck loop.
                        EXPECT_TRUE(SoundPlayed("Gun.wav"));
                        EXPECT_TRUE(SoundPlayed("BoatDeck.wav"));
                        CSceneMobil* human = game->GetPlayer(0)->GetMobil();
                        const GmVec3& at = human->GetLocation()->m_Trans;
                        EXPECT_NEAR(at.x, m_HumanStart.x, 1e-3f) << "the braked boat moved";
                        EXPECT_NEAR(at.z, m_HumanStart.z, 1e-3f) << "the braked boat moved";
                        m_Input.Key(EscapeScanCode, true);
                        return next(Stage_Escape);
                    }
                    if (Now() > signal + RaceLimitMs)
                    {
                        // Reported, and the road goes on: the way back is checked
                        // all the same.
                        std::ostringstream statuses;
                        for (u32 k = 0; k < game->GetReferee()->GetCompetitorCount(); ++k)
                        {
                            const COrqCompetitor* competitor = game->GetReferee()->GetCompetitor(k);
                            statuses << "\n  boat " << k << ": status " << competitor->GetStatus() << ", lap "
                                     << competitor->GetLap() << ", speed " << competitor->GetSpeed();
                            if (CSceneToyBoat* b = competitor->GetBoat())
                                statuses << ", heading " << b->m_fHeading << ", wind " << b->m_fVentDir
                                         << ", incident " << b->m_fIncidentWindDir << ", rudder "
                                         << b->m_fAngleBarre << " (target " << b->m_fTargetAngleBarre
                                         << "), at " << b->GetLocation()->m_Trans.x << ","
                                         << b->GetLocation()->m_Trans.z;
                        }
                        ADD_FAILURE() << "not every computer boat finished in 30 minutes" << statuses.str();
                        raceWall = std::chrono::steady_clock::now() - raceBegan;
                        m_Input.Key(EscapeScanCode, true);
                        return next(Stage_Escape);
                    }
                    return;
                case Stage_Escape:
                {
                    // Escape in the race opens the in-game menu; the key comes up
                    // once it shows.
                    CGameMenu* menu = game->GetInGameMenu();
                    if (menu == nullptr || game->GetShownMenu() != menu)
                    {
                        if (stageCalls <= MenuFrames)
                            return;
                        ADD_FAILURE() << "Escape does not show the in-game menu ("
                                      << (menu == nullptr ? "none loaded" : "loaded") << ")";
                        if (menu == nullptr)
                            return stop();
                        // The way back is checked all the same.
                        game->ShowInGameMenu();
                    }
                    EXPECT_EQ(game->m_GameMode, 0u);
                    m_Input.Key(EscapeScanCode, false);
                    return next(Stage_InGameMenu);
                }
                case Stage_InGameMenu:
                {
                    // A few frames with the menu up, then "Leave race" as a click.
                    if (stageCalls < 4)
                        return;
                    CGameMenu* menu = game->GetInGameMenu();
                    if (menu == nullptr || game->GetShownMenu() != menu)
                    {
                        ADD_FAILURE() << "the in-game menu went away by itself";
                        return stop();
                    }
                    CControlButton* leave = MenuFindOf<CControlButton>(menu->GetMainFrame(), "LeaveRace");
                    if (leave == nullptr)
                    {
                        ADD_FAILURE() << "no \"Leave race\" button";
                        return stop();
                    }
                    leave->DoAction();
                    EXPECT_TRUE(MainMenuShown(*game));
                    EXPECT_TRUE(MenuMusicPlays(*game));
                    EXPECT_EQ(game->GetPlayerCount(), 0u);
                    EXPECT_EQ(game->GetReferee(), nullptr);
                    EXPECT_EQ(game->m_GameMode, 0u);
                    return stop();
                }
                case Stage_Done:
                    return;
                }
            });
    m_Log = nullptr;
    EXPECT_EQ(code, 0);
    EXPECT_EQ(stage, Stage_Done);
    for (const char* line : s_BadLines)
        EXPECT_EQ(log.Text().find(line), std::string::npos) << line << "\n" << log.Text();
    EXPECT_TRUE(fs::is_regular_file(m_Root / "GameData" / "Orq2.Config.Knv"));
    RecordProperty("RaceFrames", static_cast<int>(raceFrames));
    RecordProperty("RaceWallMs",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(raceWall).count()));
}

INSTANTIATE_TEST_SUITE_P(Races, RoadTest, testing::ValuesIn(s_RoadCases),
                         [](const testing::TestParamInfo<SRoadCase>& info) { return info.param.m_Name; });
} // namespace
