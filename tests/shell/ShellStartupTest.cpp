/*
 * Start-up tests run through the process entry. They cover how switches are read from the command
 * line, the scheme log, the single-instance lock in the runtime folder, the language and registry
 * files in the config folder, engine creation and teardown, and a window backend that cannot
 * start. Each test prepares files, locks or environment before Run, then checks the game, the
 * boxes, the log or the files it leaves. Games a run leaves behind are taken and deleted before
 * the next Run.
 */
#include "ShellFixture.h"
#include "foundation/LogCapture.h"

#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/engine/MwEngineTable.h"
#include "foundation/nod/MwId.h"
#include "modeling/CrystalTrianglePatch.h"
#include "platform/CommandLine.h"
#include "system/SystemKeyboard.h"
#include "system/SystemMouse.h"
#include "system/SystemWindow.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

TEST_F(ShellTest, SwitchesAreFoundAnywhereInTheLowerCasedCommandLine)
{
    // The lower-cased line is searched for each switch as a substring. Text before or after the
    // switch does no harm, but a space inside a switch breaks the match.
    const struct
    {
        const char* m_Line;
        u32 m_NoMenuBackground;
        u32 m_LogScores;
    } cases[] = {
        {"", 0, 0},
        {"/NoMenuBg", 1, 0},
        {"-x/LOGSCORESfoo /novideo", 0, 1},
        {"a/nomenubg/logscores", 1, 1},
        {"/nomenu bg /log scores", 0, 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Run(c.m_Line, [](int, bool) { PostClose(); }), 0) << c.m_Line;
        // TakeGame gives the game to the test, which deletes it so the next case starts without
        // one.
        CSalvorin* game = CApplication::Get().TakeGame();
        ASSERT_NE(game, nullptr) << c.m_Line;
        EXPECT_EQ(game->m_ConfigNoBackgroundMenuScene, c.m_NoMenuBackground) << c.m_Line;
        EXPECT_EQ(game->m_ConfigLogScoresToFile, c.m_LogScores) << c.m_Line;
        delete game;
    }
    // argv[0] is dropped and the rest are joined with single spaces, with "x y" kept as it is.
    const char* argv[] = {"salvorin2", "/novideo", "x y", "/logscores"};
    EXPECT_EQ(PlatformJoinCommandLine(4, argv), "/novideo x y /logscores");
}

// "/dumpschemes" opens the scheme log and switches the scheduler's layout
// watch on; the log is closed at the end. Without it neither happens.
TEST_F(ShellTest, DumpSchemesSwitchWritesTheSchemesToTheirLogFile)
{
    for (const char* line : {"/novideo", "/novideo /DumpSchemes"})
    {
        // Only the second line carries the switch.
        const bool on = std::strstr(line, "Dump") != nullptr;
        // Both start opposite to the expected result, so the checks fail if the script never ran.
        bool watching = !on;
        bool fileOpen = !on;
        EXPECT_EQ(Run(line,
                      [&](int, bool)
                      {
                          watching = CMwCmdBufferCore::GetInstance()->GetLayoutWatch();
                          fileOpen = GetLog().IsFileOpen();
                          // Writes the schemes, which reach the log only when it is open.
                          CMwCmdBufferCore::GetInstance()->LogSchemes();
                          PostClose();
                      }),
                  0)
            << line;
        delete CApplication::Get().TakeGame();
        EXPECT_EQ(watching, on) << line;
        EXPECT_EQ(fileOpen, on) << line;
        EXPECT_FALSE(GetLog().IsFileOpen()) << line;
        // No file after the plain run; the run with the switch creates it.
        EXPECT_EQ(std::filesystem::exists(m_Root / SchemeLogName), on) << line;
    }
    // The text comes from the run with the switch.
    std::ifstream file(m_Root / SchemeLogName);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Schemes: "), std::string::npos);
    EXPECT_NE(text.find("Scheme 2, per frame: "), std::string::npos);
}

// A second copy that shares the first one's runtime folder ends at once,
// without a window or a box, but says why on the standard error and how a
// second copy is run, and ends with its own exit code.
TEST_F(ShellTest, ASecondInstanceEndsAtOnceAndSaysWhy)
{
    // The lock lives in the run subfolder, which SetUp made the runtime folder.
    const std::filesystem::path lock = m_Root / "run" / "LumeronMutexUnique";
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // A non-blocking exclusive flock held by the test stands for a running first copy.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    bool scripted = false;
    testing::internal::CaptureStderr();
    // The script stays uncalled because the entry ends before the loop.
    const int code = Run("", [&](int, bool) { scripted = true; });
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, AppExitSecondInstance);
    EXPECT_NE(code, 0);
    EXPECT_FALSE(scripted);
    EXPECT_EQ(CApplication::Get().GetGame(), nullptr);
    EXPECT_TRUE(m_Boxes.empty());
    EXPECT_NE(said.find("already running"), std::string::npos) << said;
    EXPECT_NE(said.find(lock.string()), std::string::npos) << "the lock that is held: " << said;
    EXPECT_NE(said.find("XDG_RUNTIME_DIR="), std::string::npos) << "how to run a second copy: " << said;
    EXPECT_NE(said.find("XDG_CONFIG_HOME="), std::string::npos) << said;
    // A holder that ends (as a crashed instance does) leaves the lock free.
    ::close(fd);
    testing::internal::CaptureStderr();
    // Closing the descriptor freed the lock, so this run gets it and starts normally.
    EXPECT_EQ(Run("", [](int, bool) { PostClose(); }), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("already running"), std::string::npos);
    EXPECT_NE(CApplication::Get().GetGame(), nullptr);
}

TEST_F(ShellTest, SpanishMainMenuAloneMakesTheLanguageSpanish)
{
    u32 type = 0;
    std::string data;
    // With both menus present, no Language value is written.
    WriteFile("GameData/Menus/Menu/MainMenu_es.Menu.Knv");
    WriteFile("GameData/Menus/Menu/MainMenu_en.Menu.Knv");
    ASSERT_EQ(Run("", [](int, bool) { PostClose(); }), 0);
    EXPECT_FALSE(PlatformRegQueryValue("Software\\Morvane\\Salvorin 2", "Language", type, data));

    // With only the Spanish menu left, the start writes the Language value.
    delete CApplication::Get().TakeGame();
    std::filesystem::remove(m_Root / "GameData/Menus/Menu/MainMenu_en.Menu.Knv");
    PlatformForgetFolderListings();
    ASSERT_EQ(Run("", [](int, bool) { PostClose(); }), 0);
    ASSERT_TRUE(PlatformRegQueryValue("Software\\Morvane\\Salvorin 2", "Language", type, data));
    EXPECT_EQ(type, PlatformReg_String);
    EXPECT_EQ(data, "Espa\xF1ol");
}

// A damaged registry file is kept aside, with a line in the log naming it,
// before the game's first write takes its place; the value before the
// damage goes on.
TEST_F(ShellTest, ADamagedRegistryFileIsKeptAsideWithALogLine)
{
    const std::filesystem::path file = m_Root / "config" / PlatformRegistryFileName;
    // Writes a value first, so the file exists with known contents.
    ASSERT_TRUE(
        PlatformRegSetValue("Software\\Morvane\\Salvorin 2", "PlayerName", PlatformReg_String, "Kip"));
    std::string bytes;
    ASSERT_TRUE(PlatformReadWholeFile(file.string(), bytes));
    // The appended text damages the file.
    bytes += "1 27 6";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    // Only the Spanish menu is present, so the game writes Language, which is its first write.
    WriteFile("GameData/Menus/Menu/MainMenu_es.Menu.Knv");
    CLogCapture log;
    testing::internal::CaptureStderr();
    ASSERT_EQ(Run("", [](int, bool) { PostClose(); }), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    std::string aside;
    // The .bad copy holds exactly the damaged bytes.
    EXPECT_TRUE(PlatformReadWholeFile(file.string() + ".bad", aside));
    EXPECT_EQ(aside, bytes);
    EXPECT_NE(log.Text().find("kept as " + file.string() + ".bad"), std::string::npos) << log.Text();
    EXPECT_NE(said.find("kept as " + file.string() + ".bad"), std::string::npos) << said;
    std::string text;
    // PlayerName from before the damage remains, next to the Language value the game wrote.
    EXPECT_TRUE(PlatformRegQueryText("Software\\Morvane\\Salvorin 2", "PlayerName", text));
    EXPECT_EQ(text, "Kip");
    EXPECT_TRUE(PlatformRegQueryText("Software\\Morvane\\Salvorin 2", "Language", text));
}

TEST_F(ShellTest, EnginesAreMadeInOrderAndGoneAfterShutdown)
{
    std::vector<u32> order;
    std::vector<u32> restores;
    bool patchTables = false;
    ASSERT_EQ(Run("",
                  [&](int call, bool)
                  {
                      if (call == 0)
                      {
                          // The modeling module's shared tables are built at start-up.
                          patchTables = CCrystalTrianglePatch::GetIndexTable(5) != nullptr;
                          CMwEngineTable* table = CMwEngineTable::GetGlobal();
                          ASSERT_NE(table, nullptr);
                          // Engines in the order the table registered them.
                          for (u32 i = 0; i < table->GetRegisteredCount(); ++i)
                              order.push_back(table->GetRegistered(i)->GetEngineId());
                      }
                      // Call 1 comes before the first frame, each later one after one more.
                      restores.push_back(m_Viewport->m_RestoreCount);
                      if (call == 4)
                          PostClose();
                  }),
              0);
    // The input engine (0x13) is the eleventh.
    const std::vector<u32> expected = {0x01000000, 0x09000000, 0x0B000000, 0x10000000, 0x0C000000,
                                       0x08000000, 0x05000000, 0x06000000, 0x0A000000, 0x03000000,
                                       0x13000000, 0x07000000, 0x12000000, 0x21000000};
    // The fourteen engines, in registration order.
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(patchTables);
    // After shutdown the shared tables and global singletons are gone.
    EXPECT_EQ(CCrystalTrianglePatch::GetIndexTable(5), nullptr);
    EXPECT_EQ(CMwEngineTable::GetGlobal(), nullptr);
    EXPECT_EQ(GetMwIdNameTable(), nullptr);
    EXPECT_EQ(CMwCmdBufferCore::GetInstance(), nullptr);
    ASSERT_NE(CApplication::Get().GetGame(), nullptr);
    EXPECT_EQ(CApplication::Get().GetGame()->GetExitCommand(), nullptr);
    // Restored once, after the first frame, never again.
    EXPECT_EQ(restores, (std::vector<u32>{0, 0, 1, 1, 1}));
}

TEST_F(ShellTest, AnEngineWhoseSlotIsTakenIsNotMadeAgain)
{
    // A table that exists before the start already holds a managed-scene engine.
    CMwEngineTable* table = new CMwEngineTable;
    table->AddRef();
    CMwEngine* hms = new CMwEngine;
    table->AddEngine(0x06000000, hms);
    ASSERT_EQ(Run("",
                  [&](int call, bool)
                  {
                      if (call == 0)
                      {
                          // The slot keeps the engine the test put there, and the registered count
                          // is still 14.
                          EXPECT_EQ(table->GetEngine(0x06), hms);
                          EXPECT_EQ(table->GetRegisteredCount(), 14u);
                          PostClose();
                      }
                  }),
              0);
    table->Release();
}

TEST_F(ShellTest, AWindowSystemThatCannotStartShowsTheBoxAndStartsNoEngine)
{
    // SDL's video subsystem fails with a driver that does not exist.
    ::setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    // SDL is chosen so that its video start fails on the missing driver.
    PlatformSelectWindowBackend(EPlatformWindowBackend::Sdl);
    // This failure returns 0, unlike the viewport failure, and the script must not run.
    EXPECT_EQ(Run("", [](int, bool) { FAIL() << "no loop expected"; }), 0);
    ::unsetenv("SDL_VIDEODRIVER");
    ASSERT_EQ(m_Boxes.size(), 1u);
    EXPECT_EQ(m_Boxes[0].m_Text, "Window Registration Failed!");
    EXPECT_EQ(m_Boxes[0].m_Caption, "Error!");
    // No engine table was made.
    EXPECT_EQ(CMwEngineTable::GetGlobal(), nullptr);
    EXPECT_EQ(CApplication::Get().GetGame(), nullptr);
    // The lock was let go: the next start runs.
    PlatformSelectWindowBackend(EPlatformWindowBackend::Headless);
    EXPECT_EQ(Run("", [](int, bool) { PostClose(); }), 0);
    EXPECT_NE(CApplication::Get().GetGame(), nullptr);
}
