// Leaving each game mode of the built data, the whole program run as the
// player starts it ("/brawler", "/adventure", "/galevin", "/editor") on the
// headless window: by the mode's own key and by closing the window. Either
// way the mode leaves once, the program ends with code 0, and nothing of the
// mode is left to the window's destroy message that the end of the program
// sends after the engines have shut down.
#include "shell/ShellFixture.h"

#include "InputEngine/Source/InputKeyTable.h"
#include "SalvorinPaths.h"
#include "foundation/LogCapture.h"
#include "input/InputKeyNames.h"
#include "platform/InputDevicesScripted.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace
{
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

    static u32 KeyCode(const char* name)
    {
        const u32 code = InputKeyCodeOf(name);
        if (code == 0)
            ADD_FAILURE() << name;
        return code;
    }

    CPlatformInputScript m_Input;
    CPlatformInputScript::CInstallScope m_InputScope{m_Input};
};

struct SModeExit
{
    const char* m_Line;
    // The key that leaves; null: the window is closed.
    const char* m_Key;
};

constexpr SModeExit s_ModeExits[] = {
    {"/novideo /brawler", "ESCAPE"},  {"/novideo /brawler", nullptr}, {"/novideo /adventure", "ESCAPE"},
    {"/novideo /adventure", nullptr}, {"/novideo /galevin", nullptr}, {"/novideo /editor", "ESCAPE"},
    {"/novideo /editor", nullptr},
};
} // namespace

TEST_F(ModeExitsTest, EachModeLeavesByItsKeyOrTheWindowAndTheProgramEnds)
{
    // The key goes down after some frames of play and comes up 10 loop
    // turns later; the window is closed at the same turn. A mode still
    // running 3000 turns later (about 50 s of frames) gets the window closed
    // so that the run ends, and fails.
    constexpr int PressAt = 60;
    constexpr int GiveUpAt = 3000;
    for (const SModeExit& way : s_ModeExits)
    {
        SCOPED_TRACE(std::string(way.m_Line) + (way.m_Key ? " by key" : " by closing the window"));
        const bool editor = std::strstr(way.m_Line, "/editor") != nullptr;
        bool started = false;
        bool gaveUp = false;
        CLogCapture log;
        const int code = Run(way.m_Line,
                             [&](int call, bool)
                             {
                                 if (call == 0)
                                     started = CApplication::Get().GetModeGame() != nullptr ||
                                               CApplication::Get().GetEditor() != nullptr;
                                 if (call == PressAt && way.m_Key)
                                     m_Input.Key(KeyCode(way.m_Key), true);
                                 if (call == PressAt + 10 && way.m_Key)
                                     m_Input.Key(KeyCode(way.m_Key), false);
                                 if (call == PressAt && !way.m_Key)
                                     PostClose();
                                 if (call >= GiveUpAt)
                                 {
                                     gaveUp = true;
                                     PostClose();
                                 }
                             });
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(m_Boxes.empty());
        EXPECT_TRUE(started);
        EXPECT_FALSE(gaveUp);
        // It left once, by the way asked.
        const std::string text = log.Text();
        const char* const left = editor ? "Exiting Game Editor...\r\n" : "Exiting Game.\r\n";
        const size_t at = text.find(left);
        EXPECT_NE(at, std::string::npos);
        EXPECT_EQ(text.find(left, at + 1), std::string::npos);
        // Nothing of the mode outlives the engines.
        EXPECT_EQ(CApplication::Get().GetModeGame(), nullptr);
        EXPECT_EQ(CApplication::Get().GetEditor(), nullptr);
        EXPECT_EQ(CApplication::Get().GetGame(), nullptr);
    }
}
