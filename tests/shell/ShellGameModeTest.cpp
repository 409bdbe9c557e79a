// The game-mode switches: "/galevin" starts the second racing mode from its
// game file in place of the sailing game; without the file the game cannot
// start.
#include "ShellFixture.h"
#include "game/modes/GalevinTestPort.h"

#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwClassInfo.h"
#include "game/modes/Galevin.h"
#include "game/modes/GameModes.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

namespace
{
// The bytes of a game file whose main node is a new second racing mode.
std::vector<u8> GalevinGameFileBytes()
{
    CMwClassInfo::InitAll();
    CSystemEngine engine;
    CMwNodRef<CGalevin> game(WithTestGalevinPort(new CGalevin));
    CClassicBufferMemory stream;
    EXPECT_TRUE(
        CSystemNodArchive(&engine).SaveToMemoryKeepFid(&stream, game.Get(), CSystemNodArchive::Option_RFlag));
    return std::vector<u8>(stream.GetData(), stream.GetData() + stream.GetSize());
}
} // namespace

TEST_F(ShellTest, GameModeSwitchesAreFoundAnywhereInTheLine)
{
    u32 count = 0;
    const SGameModeRow* rows = GetGameModeRows(count);
    ASSERT_GE(count, 1u);
    EXPECT_STREQ(rows[0].m_Switch, "/galevin");
    EXPECT_STREQ(rows[0].m_File, "Modes\\Galevin.Game.Knv");
    EXPECT_EQ(FindGameMode("x /novideo/galevin y"), &rows[0]);
    EXPECT_EQ(FindGameMode("/gale vin"), nullptr);
    EXPECT_EQ(FindGameMode(""), nullptr);
    EXPECT_EQ(FindGameMode(nullptr), nullptr);
}

// The mode's file in the data folder: the process runs a CGalevin and no
// sailing game until the window is closed.
TEST_F(ShellTest, GalevinSwitchStartsTheModeFromItsFile)
{
    const std::vector<u8> bytes = GalevinGameFileBytes();
    ASSERT_FALSE(bytes.empty());
    std::filesystem::create_directories(m_Root / "GameData" / "Modes");
    std::ofstream(m_Root / "GameData" / "Modes" / "Galevin.Game.Knv", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    PlatformForgetFolderListings();

    u32 classId = 0;
    bool menuCamera = false;
    EXPECT_EQ(Run("/NoVideo /Galevin",
                  [&](int call, bool)
                  {
                      CGameApp* mode = CApplication::Get().GetModeGame();
                      if (call == 0 && mode != nullptr)
                      {
                          classId = mode->GetClassId();
                          menuCamera = static_cast<CGalevin*>(mode)->GetMenuSceneCamera() != nullptr;
                      }
                      PostClose();
                  }),
              0);
    EXPECT_TRUE(m_Boxes.empty());
    EXPECT_EQ(CApplication::Get().GetGame(), nullptr);
    EXPECT_EQ(classId, CGalevin::ClassId);
    EXPECT_TRUE(menuCamera);
    // Let go at shutdown, before the engines it used.
    EXPECT_EQ(CApplication::Get().GetModeGame(), nullptr);
}

// No file: the landed box, exit code 1, no game of either kind.
TEST_F(ShellTest, GalevinSwitchWithoutItsFileCannotStart)
{
    EXPECT_EQ(Run("/galevin", [](int, bool) { PostClose(); }), 1);
    EXPECT_EQ(s_ExitCode, 1);
    ASSERT_EQ(m_Boxes.size(), 1u);
    EXPECT_EQ(m_Boxes[0].m_Text, "Could not start the game.\r\n  System error!");
    EXPECT_EQ(CApplication::Get().GetGame(), nullptr);
    EXPECT_EQ(CApplication::Get().GetModeGame(), nullptr);
    EndStoppedRun();
}
