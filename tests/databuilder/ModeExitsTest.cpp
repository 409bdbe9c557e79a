// Leaving each game mode of the built data, the whole program run as the
// player starts it ("/brawler", "/adventure", "/galevin", "/editor") on the
// headless window: by the mode's own keys and by closing the window; and the
// sailing game closed during a race. Either way the game leaves once (its
// Exit runs once, not only its exit command), the program ends with code 0,
// and what ran is let go while the engines still live, so nothing of it is
// left to the window's destroy message that the end of the program sends
// after the engines have shut down.
#include "shell/ShellFixture.h"

#include "InputEngine/Source/InputKeyTable.h"
#include "MenuFind.h"
#include "SalvorinPaths.h"
#include "control/ControlButton.h"
#include "foundation/LogCapture.h"
#include "foundation/engine/MwEngineTable.h"
#include "game/GameMenu.h"
#include "game/GameMenuFrame.h"
#include "game/modes/GameEditor.h"
#include "input/InputKeyNames.h"
#include "platform/InputDevicesScripted.h"
#include "regatta/OrqReferee.h"
#include "regatta/OrqRegatta.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Told when the last reference to the node it watches goes: whether the
// engines still lived then and, for a game application, how many times its
// Exit had run. A node still held when the watch ends is let go of.
class CReleaseWatch : public CMwNod
{
public:
    explicit CReleaseWatch(CMwNod* nod) : m_Nod(nod) { nod->DependantAdd(this); }
    ~CReleaseWatch() override
    {
        if (m_Nod != nullptr)
            m_Nod->DependantRemoveIfPresent(this);
    }
    CReleaseWatch(const CReleaseWatch&) = delete;
    CReleaseWatch& operator=(const CReleaseWatch&) = delete;

    void OnDependencyReleased(CMwNod* nod) override
    {
        m_Released = true;
        m_EnginesLived = CMwEngineTable::GetGlobal() != nullptr;
        if (nod->IsKindOf(CGameApp::ClassId))
            m_Exits = static_cast<CGameApp*>(nod)->GetExitCount();
        m_Nod = nullptr;
        CMwNod::OnDependencyReleased(nod); // the last dependant: the node goes
    }
    void OnDependencyDestroyed(CMwNod*) override { m_Nod = nullptr; }

    bool m_Released = false;
    bool m_EnginesLived = false;
    u32 m_Exits = 0;

private:
    CMwNod* m_Nod;
};

class ModeExitsTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        std::filesystem::copy(SALVORIN_BUILT_DATA, m_Root,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        PlatformForgetFolderListings();
    }

    static u32 KeyCode(const std::string& name)
    {
        const u32 code = InputKeyCodeOf(name.c_str());
        if (code == 0)
            ADD_FAILURE() << name;
        return code;
    }

    // Whether the log holds the line exactly once.
    static ::testing::AssertionResult LoggedOnce(const std::string& text, const char* line)
    {
        const size_t at = text.find(line);
        if (at == std::string::npos)
            return ::testing::AssertionFailure() << "never logged: " << line;
        if (text.find(line, at + 1) != std::string::npos)
            return ::testing::AssertionFailure() << "logged more than once: " << line;
        return ::testing::AssertionSuccess();
    }

    CPlatformInputScript m_Input;
    CPlatformInputScript::CInstallScope m_InputScope{m_Input};
};

struct SModeExit
{
    const char* m_Line;
    // The keys that leave, one after the other; null: the window is closed.
    const char* m_Keys;
};

constexpr SModeExit s_ModeExits[] = {
    {"/novideo /brawler", "ESCAPE"},
    {"/novideo /brawler", nullptr},
    {"/novideo /adventure", "ESCAPE"},
    {"/novideo /adventure", nullptr},
    // The land yacht opens on its menu: Down twice to "Exit", then Return.
    {"/novideo /galevin", "DOWN DOWN RETURN"},
    {"/novideo /galevin", nullptr},
    {"/novideo /editor", "ESCAPE"},
    {"/novideo /editor", nullptr},
};
} // namespace

TEST_F(ModeExitsTest, EachModeLeavesByItsKeysOrTheWindowAndTheProgramEnds)
{
    // The keys go down one after the other after some frames of play, each
    // held 5 loop turns, 10 turns apart; the window is closed at the turn the
    // first key would go down. A mode still running 3000 turns later (about
    // 50 s of frames) gets the window closed so that the run ends, and fails.
    constexpr int PressAt = 60;
    constexpr int KeyTurns = 10;
    constexpr int GiveUpAt = 3000;
    for (const SModeExit& way : s_ModeExits)
    {
        SCOPED_TRACE(std::string(way.m_Line) + (way.m_Keys ? std::string(" by ") + way.m_Keys
                                                           : std::string(" by closing the window")));
        std::vector<std::string> keys;
        std::istringstream names(way.m_Keys ? way.m_Keys : "");
        for (std::string name; names >> name;)
            keys.push_back(name);
        const bool editor = std::strstr(way.m_Line, "/editor") != nullptr;
        std::unique_ptr<CReleaseWatch> watch;
        bool gaveUp = false;
        CLogCapture log;
        const int code = Run(way.m_Line,
                             [&](int call, bool)
                             {
                                 if (call == 0)
                                 {
                                     CMwNod* running = CApplication::Get().GetModeGame();
                                     if (running == nullptr)
                                         running = CApplication::Get().GetEditor();
                                     if (running != nullptr)
                                         watch = std::make_unique<CReleaseWatch>(running);
                                 }
                                 const int turn = call - PressAt;
                                 if (turn >= 0 && turn % KeyTurns < 6 &&
                                     turn / KeyTurns < static_cast<int>(keys.size()))
                                 {
                                     const std::string& key = keys[turn / KeyTurns];
                                     if (turn % KeyTurns == 0)
                                         m_Input.Key(KeyCode(key), true);
                                     if (turn % KeyTurns == 5)
                                         m_Input.Key(KeyCode(key), false);
                                 }
                                 if (call == PressAt && keys.empty())
                                     PostClose();
                                 if (call >= GiveUpAt)
                                 {
                                     gaveUp = true;
                                     PostClose();
                                 }
                             });
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(m_Boxes.empty());
        ASSERT_NE(watch, nullptr) << "the mode did not start";
        EXPECT_FALSE(gaveUp);
        // It left once, by the way asked: the editor's leave runs once (a
        // second call does nothing and says nothing); an application's Exit
        // says so only the first time, so its runs are counted.
        EXPECT_TRUE(LoggedOnce(log.Text(), editor ? "Exiting Game Editor...\r\n" : "Exiting Game.\r\n"));
        // Nothing of the mode outlives the engines: its last reference went
        // while they lived.
        EXPECT_TRUE(watch->m_Released) << "the mode is still held after the end of the program";
        EXPECT_TRUE(watch->m_EnginesLived) << "the mode was let go after the engines";
        if (!editor)
        {
            EXPECT_EQ(watch->m_Exits, 1u) << "the mode's Exit runs";
        }
        EXPECT_EQ(CApplication::Get().GetGame(), nullptr);
    }
}

// The sailing game closed by the window's close during a race: the race's
// own leave runs once, the race is let go while the engines live, and the
// program ends with code 0.
TEST_F(ModeExitsTest, TheSailingGameClosedDuringARaceLeavesOnce)
{
    constexpr int MenuFrames = 200;
    constexpr int RaceFrames = 20;
    int raceFrom = -1;
    bool raced = false;
    std::unique_ptr<CReleaseWatch> regatta;
    std::unique_ptr<CReleaseWatch> referee;
    CLogCapture log;
    const int code = Run("/novideo",
                         [&](int call, bool)
                         {
                             CSalvorin* game = CApplication::Get().GetGame();
                             if (game == nullptr)
                                 return;
                             if (raceFrom < 0)
                             {
                                 CGameMenu* menu = game->GetMainMenu();
                                 if (menu == nullptr || game->GetShownMenu() != menu)
                                 {
                                     if (call > MenuFrames)
                                     {
                                         ADD_FAILURE() << "the main menu is not shown";
                                         PostClose();
                                         raceFrom = call;
                                     }
                                     return;
                                 }
                                 // "Single race", then "Start race" on the race page as it is.
                                 raceFrom = call;
                                 if (auto* single = MenuFindOf<CControlButton>(menu->GetMainFrame(), "SingleRace"))
                                     single->DoAction();
                                 if (auto* start = MenuFindOf<CControlButton>(menu->FindFrame("Race"), "StartRace"))
                                     start->DoAction();
                                 if (game->GetRaceRegatta() == nullptr || game->GetReferee() == nullptr)
                                 {
                                     ADD_FAILURE() << "the race did not start\n" << log.Text();
                                     PostClose();
                                     return;
                                 }
                                 regatta = std::make_unique<CReleaseWatch>(game->GetRaceRegatta());
                                 referee = std::make_unique<CReleaseWatch>(game->GetReferee());
                                 return;
                             }
                             if (call == raceFrom + RaceFrames)
                             {
                                 raced = game->GetRaceRegatta() != nullptr && game->m_GameMode == 1;
                                 PostClose();
                             }
                         });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(m_Boxes.empty());
    ASSERT_TRUE(raced) << "no race ran until the window was closed\n" << log.Text();
    EXPECT_TRUE(LoggedOnce(log.Text(), "Exiting Game.\r\n"));
    // The game object stays until the process ends (the test ends it).
    CSalvorin* game = CApplication::Get().GetGame();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->GetExitCount(), 1u) << "the game's Exit runs";
    for (const auto* watch : {regatta.get(), referee.get()})
    {
        ASSERT_NE(watch, nullptr);
        EXPECT_TRUE(watch->m_Released) << "the race is still held after the end of the program";
        EXPECT_TRUE(watch->m_EnginesLived) << "the race was let go after the engines";
    }
}
