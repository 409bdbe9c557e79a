// The adventure's data on a copy of the built data folder: the game file
// loads as the adventure, the story and the character load by name as the
// application asks for them; started as "/adventure" with a scripted
// keyboard, the story starts with two walking characters at its locations,
// the arrow keys move player 1's character, "GRAVE" puts it back and
// "ESCAPE" ends the game; the characters stand on the flat ground and UP
// runs player 1's forward; jumps are hops that land on the ground, and each
// of player 1's cameras shows the character, also after a restart.
#include "DataProducts.h"
#include "ModeFigure.h"
#include "regatta/SalvorinGameFixture.h"

#include "InputEngine/Source/InputKeyTable.h"
#include "SalvorinPaths.h"
#include "anim/FuncKeysSkel.h"
#include "anim/FuncSkel.h"
#include "anim/MotionPlayer.h"
#include "foundation/LogCapture.h"
#include "foundation/base/Log.h"
#include "game/GameEngine.h"
#include "game/modes/GameAdventureControlPlayer.h"
#include "game/modes/GameAdventureControlPlayerVorkadel.h"
#include "game/modes/GameModes.h"
#include "game/modes/GameStory.h"
#include "game/modes/OldGameAdventure.h"
#include "game/modes/OldGamePlayerAdventure.h"
#include "input/InputEngine.h"
#include "input/InputKeyNames.h"
#include "platform/Clock.h"
#include "platform/InputDevicesScripted.h"
#include "plug/func/MotionGroupPlayers.h"
#include "plug/func/MotionManagerCharacterAdv.h"
#include "plug/func/MotionSkel.h"
#include "plug/solid/PlugSurface.h"
#include "plug/text/PlugFont.h"
#include "plug/tree/PlugTree.h"
#include "scene/Scene2d.h"
#include "scene/Scene3d.h"
#include "scene/SceneCamera.h"
#include "scene/SceneMotionAccess.h"
#include "scene/SceneSector.h"
#include "scene/toys/SceneToyCharacter.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"
#include "system/SystemWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{
// The walkers' origin above their soles: their eye view, which stands a
// fixed height above the origin, looks from the figure's eyes. The ground's
// top is at y 0.
constexpr f32 AdventureOrigin = ModeFigureEyeHeight - CGameAdventureControlPlayer::EyeHeight;

class AdventureDataTest : public SalvorinGameFixture
{
protected:
    static void SetUpTestSuite() { CMwClassInfo::InitAll(); }
    AdventureDataTest() : m_InstallScope(m_Script) {}
    void SetUp() override
    {
        std::filesystem::copy(SALVORIN_BUILT_DATA, m_Root.Native(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        m_Engines->AddEngine(CGameEngine::EngineId, new CGameEngine);
        m_Engines->AddEngine(CInputEngine::EngineId, new CInputEngine);
        m_Window = new CSystemWindow;
        // As the scene engine does at start: animations move their mobils.
        CSceneMotionAccess::Install();
    }
    void TearDown() override
    {
        if (m_App)
            m_App->Exit();
        if (m_App)
            m_App->RemoveAllPlayers();
        m_App = nullptr;
        CSceneMotionAccess::Uninstall();
    }

    // A key pressed or released through the scripted keyboard, by its name
    // in the key table.
    void Key(const char* name, bool down)
    {
        if (const SInputKey* key = FindInputKey(name))
            m_Script.Key(key->m_Code, down);
        else
            ADD_FAILURE() << name;
    }
    void Frames(u32 count)
    {
        for (u32 i = 0; i < count; ++i)
            Frame(10);
    }
    COldGameAdventure* Game() const { return static_cast<COldGameAdventure*>(m_App.Get()); }
    CSceneToyCharacter* Character(u32 player) const
    {
        auto* adventurer = static_cast<COldGamePlayerAdventure*>(Game()->GetPlayer(player));
        return adventurer->GetCharacter();
    }
    GmIso4 Where(u32 player) const
    {
        CSceneToyCharacter* character = Character(player);
        const GmIso4* at = character->GetLocation(character->GetSector());
        return at ? *at : GmIso4Identity;
    }

    CPlatformInputScript m_Script;
    CPlatformInputScript::CInstallScope m_InstallScope;
    CMwNodRef<CSystemWindow> m_Window;
    CMwNodRef<CGameApp> m_App;
};

TEST_F(AdventureDataTest, FilesLoadByTheNamesTheApplicationUses)
{
    GetSystemEngine()->AddSearchFolder(CGameApp::ClassId, ""); // as the mode start does
    CMwNod* loaded = nullptr;
    ASSERT_TRUE(LoadNodByName("Modes\\Adventure.Game.Knv", loaded, CGameApp::ClassId));
    const CMwNodRef<CMwNod> game(loaded);
    ASSERT_TRUE(loaded->IsKindOf(COldGameAdventure::ClassId));
    // Its construction registered the mode's folders and found the font.
    EXPECT_NE(static_cast<COldGameAdventure*>(loaded)->GetFont(), nullptr);

    CMwNod* story = nullptr;
    ASSERT_TRUE(LoadNodByName(COldGameAdventure::StoryName, story, CGameStory::ClassId));
    const CMwNodRef<CMwNod> heldStory(story);
    CScene3d* scene = static_cast<CGameStory*>(story)->GetScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetSectorCount(), 1u);
    EXPECT_EQ(scene->GetLocations().GetCount(), 2u);
    EXPECT_EQ(scene->GetFields().GetCount(), 0u); // the application adds gravity
    const MwId logo = MwId::CreateFromName("Logo");
    bool hasLogo = false;
    for (u32 i = 0; i < scene->GetMobilCount(); ++i)
        if (const MwId* id = scene->GetMobil(i)->GetMwIdPtr(); id && *id == logo)
            hasLogo = true;
    EXPECT_TRUE(hasLogo);

    CMwNod* character = nullptr;
    ASSERT_TRUE(LoadNodByName(COldGameAdventure::CharacterName, character, CSceneToyCharacter::ClassId));
    const CMwNodRef<CMwNod> heldCharacter(character);
    auto* diza = static_cast<CSceneToyCharacter*>(character);
    ASSERT_GE(diza->GetManagerCount(), 1u);
    CMotionManagerCharacter* manager = diza->GetManager(0);
    ASSERT_TRUE(manager->IsKindOf(CMotionManagerCharacterAdv::ClassId));
    CMotionGroupPlayers* move = manager->FindGroupPlayers(MwId::CreateFromName("Move"));
    ASSERT_NE(move, nullptr);
    // Each animation moves the bones of the character's jointed figure (a
    // skeleton track on them); the run and the walk back also carry it.
    for (const char* name : {"Idle", "Run", "WalkBack", "Falling"})
    {
        SCOPED_TRACE(name);
        const s32 index = move->FindPlayer(MwId::CreateFromName(name));
        ASSERT_GE(index, 0);
        CMotionPlayer* player = move->GetPlayer(static_cast<u32>(index));
        ASSERT_GE(player->GetTrackCount(), 1u);
        ASSERT_TRUE(player->GetTrack(0)->IsKindOf(CMotionSkel::ClassId));
        CFuncKeysSkel* keys = static_cast<CMotionSkel*>(player->GetTrack(0))->GetKeysSkel();
        ASSERT_NE(keys, nullptr);
        ASSERT_NE(keys->GetSkel(), nullptr);
        EXPECT_EQ(keys->GetSkel()->GetBoneCount(), 11u); // unarmed: no sword
        for (u32 bone = 0; bone < keys->GetSkel()->GetBoneCount(); ++bone)
            EXPECT_NE(diza->GetTree()->FindById(keys->GetSkel()->GetBoneId(bone)), nullptr) << bone;
        EXPECT_EQ(player->GetTrackCount(),
                  std::strcmp(name, "Run") == 0 || std::strcmp(name, "WalkBack") == 0 ? 2u : 1u);
    }
}

// Under the application's gravity the characters land on the flat ground and
// stay on it; holding UP runs player 1's character forward along its facing.
TEST_F(AdventureDataTest, CharacterStandsAndRunsForwardOnTheGround)
{
    CPlugSurface::InitPairTables(); // as the program's start-up does
    m_App = StartGameMode("/adventure", m_Window.Get(), nullptr, nullptr, nullptr);
    ASSERT_NE(m_App.Get(), nullptr);
    ASSERT_EQ(Game()->GetPlayerCount(), 2u);
    ASSERT_NE(Character(0), nullptr);
    auto* walker = static_cast<COldGamePlayerAdventure*>(Game()->GetPlayer(0));

    // Placed a little above the ground (whose top is at y 0): it lands.
    Frames(100);
    EXPECT_EQ(walker->m_Airborne, 0u);
    const GmIso4 landed = Where(0);
    EXPECT_GT(landed.m_Trans.y, AdventureOrigin - 0.05f);
    EXPECT_LT(landed.m_Trans.y, AdventureOrigin + 0.1f);
    for (u32 player : {0u, 1u})
        EXPECT_GT(Where(player).m_Trans.y, AdventureOrigin - 0.05f) << player;

    // Two seconds of UP: it runs forward along its facing, evenly (each
    // tenth of a second about 0.4 m once under way, not in bursts and
    // stops), and never sinks nor falls.
    const GmVec3 facing = landed.m_Rot.GetColumn(2);
    Key("UP", true);
    f32 lowest = landed.m_Trans.y;
    for (u32 i = 0; i < 20; ++i)
    {
        const GmVec3 from = Where(0).m_Trans;
        Frames(10);
        lowest = std::min(lowest, Where(0).m_Trans.y);
        EXPECT_EQ(walker->m_Airborne, 0u) << i;
        const f32 step = (Where(0).m_Trans - from).Dot(facing);
        if (i >= 3)
        {
            EXPECT_GT(step, 0.3f) << "after " << (i + 1) * 100 << " ms";
            EXPECT_LT(step, 0.5f) << "after " << (i + 1) * 100 << " ms";
        }
    }
    EXPECT_EQ(walker->m_Run, 1u);
    Key("UP", false);
    Frames(2);
    const GmIso4 ran = Where(0);
    EXPECT_GT(lowest, AdventureOrigin - 0.05f);
    EXPECT_LT(ran.m_Trans.y, AdventureOrigin + 0.1f);
    const GmVec3 moved = ran.m_Trans - landed.m_Trans;
    EXPECT_GT(moved.Dot(facing), 4.f); // 4 m/s for 2 s, a little lost to starting
    EXPECT_LT(moved.Dot(facing), 9.f);
    EXPECT_LT((moved - facing * moved.Dot(facing)).GetLength(), 0.5f); // no sideways drift

    // Released, it stands where it stopped.
    Frames(50);
    EXPECT_LT((Where(0).m_Trans - ran.m_Trans).GetLength(), 0.2f);
    EXPECT_GT(Where(0).m_Trans.y, AdventureOrigin - 0.05f);
    EXPECT_EQ(walker->m_Airborne, 0u);
}

// The character's limbs show its moves: standing, its feet stay; running,
// they stride in turn; jumping, it draws its legs up and throws its arms
// out.
TEST_F(AdventureDataTest, LimbsShowTheCharactersMoves)
{
    CPlugSurface::InitPairTables();
    m_App = StartGameMode("/adventure", m_Window.Get(), nullptr, nullptr, nullptr);
    ASSERT_NE(m_App.Get(), nullptr);
    ASSERT_EQ(Game()->GetPlayerCount(), 2u);
    auto* walker = static_cast<COldGamePlayerAdventure*>(Game()->GetPlayer(0));
    CSceneToyCharacter* diza = Character(0);
    ASSERT_NE(diza, nullptr);
    // A point of the figure in the character's frame (origin AdventureOrigin above its soles,
    // facing +z, its left +x).
    auto point = [diza](const char* node)
    {
        CPlugTree* tree = diza->GetTree()->FindById(MwId::CreateFromName(node));
        GmIso4 at = GmIso4Identity;
        if (tree != nullptr)
            tree->GetGlobalLocation(at, true);
        return at.m_Trans;
    };
    ASSERT_NE(diza->GetTree()->FindById(MwId::CreateFromName("FootL")), nullptr);
    Frames(100);
    ASSERT_EQ(walker->m_Airborne, 0u);
    auto strideRange = [&](u32 frames, f32& lo, f32& hi, f32& rightAtLeftAhead)
    {
        lo = 10.f;
        hi = -10.f;
        for (u32 i = 0; i < frames; ++i)
        {
            Frames(1);
            const f32 z = point("FootL").z;
            lo = std::min(lo, z);
            if (z > hi)
            {
                hi = z;
                rightAtLeftAhead = point("FootR").z;
            }
        }
    };
    f32 lo = 0.f, hi = 0.f, right = 0.f;
    strideRange(60, lo, hi, right);
    EXPECT_LT(hi - lo, 0.05f) << "standing";

    walker->m_Run = 1;
    Frames(30);
    strideRange(60, lo, hi, right);
    EXPECT_GT(hi - lo, 0.6f) << "running";
    EXPECT_LT(right, hi - 0.5f);

    walker->m_Run = 0;
    walker->m_Jump = 1;
    const f32 elbowStanding = point("LowerArmL").x;
    const f32 footStanding = point("FootL").y;
    Frames(30);
    EXPECT_EQ(walker->m_Airborne, 1u);
    auto* manager = static_cast<CMotionManagerCharacterAdv*>(diza->GetActiveManager());
    EXPECT_EQ(manager->GetMoveGroup()->GetCurrentIndex(),
              manager->GetStandardIndex(CMotionManagerCharacterAdv::EStandardAnim_Falling));
    EXPECT_GT(point("FootL").y, footStanding + 0.1f);
    EXPECT_GT(point("LowerArmL").x, elbowStanding + 0.15f);
}

TEST_F(AdventureDataTest, ModeStartsTakesKeysResetsAndExits)
{
    CPlugSurface::InitPairTables(); // as the program's start-up does
    const SGameModeRow* row = FindGameMode("/novideo /adventure");
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->m_File, "Modes\\Adventure.Game.Knv");
    m_App = StartGameMode("/adventure", m_Window.Get(), nullptr, nullptr, nullptr);
    ASSERT_NE(m_App.Get(), nullptr);
    ASSERT_EQ(m_App->GetClassId(), COldGameAdventure::ClassId);
    COldGameAdventure* game = Game();
    ASSERT_NE(game->GetStory(), nullptr);
    ASSERT_EQ(game->GetPlayerCount(), 2u);
    ASSERT_NE(Character(0), nullptr);
    ASSERT_NE(Character(1), nullptr);
    EXPECT_TRUE(game->GetPlayer(0)->GetControl()->IsKindOf(CGameAdventureControlPlayer::ClassId));
    EXPECT_TRUE(game->GetPlayer(1)->GetControl()->IsKindOf(CGameAdventureControlPlayerVorkadel::ClassId));
    CScene3d* scene = game->GetStory()->GetScene();
    EXPECT_EQ(scene->GetFields().GetCount(), 1u); // gravity in its one sector
    const GmIso4 start = Where(0);
    EXPECT_NEAR(start.m_Trans.x, 0.f, 1e-4f);
    EXPECT_NEAR(start.m_Trans.z, 0.f, 1e-4f);
    EXPECT_NEAR(Where(1).m_Trans.x, 3.f, 1e-4f);

    // The arrow keys reach player 1's intentions through the logic step.
    auto* walker = static_cast<COldGamePlayerAdventure*>(game->GetPlayer(0));
    Frames(10);
    Key("UP", true);
    Frames(10);
    EXPECT_EQ(walker->m_Run, 1u);
    Key("UP", false);
    Key("DOWN", true);
    Frames(10);
    EXPECT_EQ(walker->m_Run, 0u);
    EXPECT_EQ(walker->m_WalkBack, 1u);
    Key("DOWN", false);
    Frames(10);
    EXPECT_EQ(walker->m_WalkBack, 0u);

    // LEFT turns the character.
    const GmVec3 facing = Where(0).m_Rot.GetColumn(2);
    Key("LEFT", true);
    Frames(50);
    Key("LEFT", false);
    Frames(2);
    EXPECT_LT(Where(0).m_Rot.GetColumn(2).Dot(facing), 0.9f);

    // GRAVE puts the story back: same players, the character at its place.
    CGamePlayer* first = game->GetPlayer(0);
    {
        CLogCapture log;
        Key("GRAVE", true);
        Frames(3);
        Key("GRAVE", false);
        Frames(3);
        EXPECT_NE(log.Text().find("Reseting story.\r\n"), std::string::npos);
    }
    ASSERT_EQ(game->GetPlayerCount(), 2u);
    EXPECT_EQ(game->GetPlayer(0), first);
    EXPECT_NEAR(Where(0).m_Trans.z, start.m_Trans.z, 0.2f);

    // Two texts at once, in the font of the data, each for its life time.
    game->m_ShowText.Set("Diza");
    game->DisplayText();
    game->DisplayText();
    ASSERT_NE(game->GetTextScene(), nullptr);
    EXPECT_EQ(game->GetTextScene()->GetMobilCount(), 2u);
    Frames(150);
    EXPECT_EQ(game->GetTextScene()->GetMobilCount(), 0u);

    // During a cut scene the keys are dropped, intentions cleared; ESCAPE
    // still ends the game when it is the oldest sample of its step.
    Key("UP", true);
    Frames(3);
    EXPECT_EQ(walker->m_Run, 1u);
    game->BeginCutScene();
    EXPECT_FALSE(game->IsInputEnabled());
    EXPECT_EQ(walker->m_Run, 0u);
    Key("UP", false);
    Key("UP", true);
    Key("ESCAPE", true);
    Frames(3);
    EXPECT_EQ(walker->m_Run, 0u);
    EXPECT_NE(game->GetStory(), nullptr); // the ESCAPE after the UP was dropped
    Key("ESCAPE", false);
    Key("UP", false);
    Frames(3);

    // ESCAPE ends the game: the story is let go.
    Key("ESCAPE", true);
    Frames(3);
    EXPECT_EQ(game->GetStory(), nullptr);
    EXPECT_EQ(game->GetLogicCommand(), nullptr);
}

// A quick tap of the restart key restarts the story and leaves player 1's
// walker standing where the restart put it: the release reaches the walker
// as the press did (the key's code is walk back), whether it comes in the
// press's step or is already read for a later one when the restart clears
// the port.
TEST_F(AdventureDataTest, RestartTapLeavesTheWalkerStanding)
{
    CPlugSurface::InitPairTables();
    m_App = StartGameMode("/adventure", m_Window.Get(), nullptr, nullptr, nullptr);
    ASSERT_NE(m_App.Get(), nullptr);
    ASSERT_EQ(Game()->GetPlayerCount(), 2u);
    auto* walker = static_cast<COldGamePlayerAdventure*>(Game()->GetPlayer(0));
    const SInputKey* grave = FindInputKey("GRAVE");
    ASSERT_NE(grave, nullptr);
    Frames(100); // landed
    const GmVec3 start = Where(0).m_Trans;
    const struct
    {
        const char* m_Name;
        u32 m_ReleaseAfter; // ms
    } taps[] = {{"released with the press", 0}, {"released 25 ms after the press", 25}};
    for (const auto& tap : taps)
    {
        SCOPED_TRACE(tap.m_Name);
        Key("UP", true); // away from the start, so that the restart shows
        Frames(50);
        Key("UP", false);
        Frames(5);
        ASSERT_GT((Where(0).m_Trans - start).GetLength(), 0.5f);
        CLogCapture log;
        const u32 now = PlatformClock().GetMilliseconds();
        m_Script.Send(CPlatformInputScript::KeyboardSlot, grave->m_Code, 0x80, now);
        m_Script.Send(CPlatformInputScript::KeyboardSlot, grave->m_Code, 0, now + tap.m_ReleaseAfter);
        Frames(10);
        EXPECT_NE(log.Text().find("Reseting story.\r\n"), std::string::npos);
        EXPECT_EQ(walker->m_WalkBack, 0u);
        Frames(150);
        EXPECT_EQ(walker->m_WalkBack, 0u);
        const GmVec3 moved = Where(0).m_Trans - start;
        EXPECT_LT(std::hypot(moved.x, moved.z), 0.2f) << "walked " << moved.z << " m along z";
    }
}

// Player 1's camera: where it stands and whether it shows the character
// (the middle of the figure within 40 degrees of its view axis, from above
// the ground and not from inside the figure).
class AdventureCameraTest : public AdventureDataTest
{
protected:
    void Start()
    {
        CPlugSurface::InitPairTables();
        m_App = StartGameMode("/adventure", m_Window.Get(), nullptr, nullptr, nullptr);
        ASSERT_NE(m_App.Get(), nullptr);
        ASSERT_EQ(Game()->GetPlayerCount(), 2u);
        m_Walker = static_cast<COldGamePlayerAdventure*>(Game()->GetPlayer(0));
        m_Control = m_Walker->GetControl();
        ASSERT_NE(m_Control, nullptr);
        ASSERT_NE(m_Control->GetCamera(), nullptr);
        Frames(100); // landed
        ASSERT_EQ(m_Walker->m_Airborne, 0u);
    }
    GmIso4 Camera() const
    {
        CSceneCamera* camera = m_Control->GetCamera();
        const GmIso4* at = camera->GetLocation(camera->GetSector());
        return at ? *at : GmIso4Identity;
    }
    void Press(const char* key)
    {
        Key(key, true);
        Frames(3);
        Key(key, false);
    }
    // The camera of the current link, settled, shows the character: the eye
    // view from its head (the figure hidden), the others from outside.
    void ExpectCameraShowsWalker(const char* when)
    {
        SCOPED_TRACE(std::string(when) + ", camera link " + std::to_string(m_Control->m_ActiveLink));
        const GmIso4 camera = Camera();
        const GmVec3 middle = Where(0).m_Trans + GmVec3{0.f, ModeFigureHipHeight - AdventureOrigin, 0.f};
        if (m_Control->m_ActiveLink == CGameAdventureControlPlayer::EyeLink)
        {
            EXPECT_LT((camera.m_Trans -
                       (Where(0).m_Trans + GmVec3{0.f, CGameAdventureControlPlayer::EyeHeight, 0.f}))
                          .GetLength(),
                      0.2f);
            return;
        }
        const GmVec3 toWalker = middle - camera.m_Trans;
        EXPECT_GT(camera.m_Trans.y, 0.3f);
        EXPECT_GT(toWalker.GetLength(), 1.f);
        EXPECT_LT(toWalker.GetLength(), 30.f);
        EXPECT_GT(camera.m_Rot.GetColumn(2).Dot(toWalker.GetNormalized()),
                  std::cos(40.f * 3.1415927f / 180.f));
    }
    // Page Down through the three links, each checked once settled.
    void ExpectEachCameraShowsWalker(const char* when)
    {
        for (u32 i = 0; i < 3; ++i)
        {
            Press("NEXT");
            Frames(60);
            ExpectCameraShowsWalker(when);
        }
    }

    COldGamePlayerAdventure* m_Walker = nullptr;
    CGameControlPlayer* m_Control = nullptr;
};

// The eye view looks from the walker's head: player 1's first camera stands
// between the neck and the crown of the figure. A jump, standing or
// running, is a hop of under a metre that carries the walker some 3 m on
// and lands it within a second.
TEST_F(AdventureCameraTest, TheEyeViewLooksFromTheHeadAndAJumpIsAHop)
{
    Start();
    ASSERT_EQ(m_Control->m_ActiveLink, CGameAdventureControlPlayer::EyeLink);
    CPlugTree* head = Character(0)->GetTree()->FindById(MwId::CreateFromName("Head"));
    ASSERT_NE(head, nullptr);
    GmIso4 neck = GmIso4Identity; // the head's joint, in the character's frame
    head->GetGlobalLocation(neck, true);
    const f32 eyeAboveNeck = Camera().m_Trans.y - (Where(0).m_Trans.y + neck.m_Trans.y);
    EXPECT_GT(eyeAboveNeck, 0.f) << "the eye view stands below the head";
    EXPECT_LT(eyeAboveNeck, 0.25f) << "the eye view stands above the head";

    for (const bool running : {false, true})
    {
        SCOPED_TRACE(running ? "running" : "standing");
        if (running)
        {
            Key("UP", true);
            Frames(50);
        }
        const GmIso4 from = Where(0);
        Press("INSERT");
        f32 top = from.m_Trans.y;
        u32 landedAfter = 0;
        for (u32 frame = 3; frame < 200 && landedAfter == 0; ++frame)
        {
            Frames(1);
            top = std::max(top, Where(0).m_Trans.y);
            if (frame > 10 && m_Walker->m_Airborne == 0)
                landedAfter = frame * 10;
        }
        Key("UP", false);
        const GmVec3 moved = Where(0).m_Trans - from.m_Trans;
        EXPECT_GT(top - from.m_Trans.y, 0.5f) << "no hop";
        EXPECT_LT(top - from.m_Trans.y, 1.f) << "more than a hop";
        EXPECT_GT(landedAfter, 0u) << "not landed after 2 s";
        EXPECT_LT(landedAfter, 1000u);
        EXPECT_GT(moved.Dot(from.m_Rot.GetColumn(2)), 2.f);
        EXPECT_LT(moved.Dot(from.m_Rot.GetColumn(2)), 5.f);
        EXPECT_LT(std::fabs(moved.y), 0.1f) << "landed off the ground";
        Frames(50);
    }
}

// Running, turning and jumping never take the character off the ground of
// the stage: it hops (no higher than 2.5 m) and lands on the ground.
TEST_F(AdventureCameraTest, WalkerJumpingAboutStaysOnTheStage)
{
    Start();
    const struct
    {
        const char* m_Name;
        bool m_Left;
        u32 m_JumpEvery; // frames of 10 ms between jumps; 0: one jump
        u32 m_Frames;
    } plays[] = {{"up, then left and a jump", true, 0, 1500}, {"straight on, jumping", false, 100, 1500}};
    for (const auto& play : plays)
    {
        SCOPED_TRACE(play.m_Name);
        Key("UP", true);
        Frames(150);
        if (play.m_Left)
            Key("LEFT", true);
        f32 highest = -100.f;
        for (u32 frame = 0; frame < play.m_Frames; frame += 10)
        {
            if (frame == 0 || (play.m_JumpEvery != 0 && frame % play.m_JumpEvery == 0))
                Key("INSERT", true);
            Frames(10);
            Key("INSERT", false);
            const GmVec3 at = Where(0).m_Trans;
            highest = std::max(highest, at.y);
            ASSERT_GT(at.y, AdventureOrigin - 0.3f)
                << "fell at frame " << frame << " at " << at.x << ", " << at.z;
        }
        EXPECT_GT(highest, AdventureOrigin + 0.5f) << "it did jump";
        EXPECT_LT(highest, AdventureOrigin + 2.5f);
        Key("UP", false);
        Key("LEFT", false);
        Frames(100);
        EXPECT_EQ(m_Walker->m_Airborne, 0u);
        Press("GRAVE");
        Frames(50);
    }
}

// Each camera of the Page Down cycle shows the character: at the start, with
// the character turned about, and after a restart that follows a run about
// the stage; the restart puts the character back at its place.
TEST_F(AdventureCameraTest, EachCameraShowsTheWalkerAndARestartPutsThemBack)
{
    Start();
    const GmIso4 start = Where(0);
    ASSERT_EQ(m_Control->m_ActiveLink, CGameAdventureControlPlayer::EyeLink);
    ExpectEachCameraShowsWalker("at the start");

    Press("NEXT");
    Press("NEXT"); // the path view
    Key("UP", true);
    Frames(150);
    Key("LEFT", true);
    Press("INSERT");
    Frames(300);
    Key("UP", false);
    Key("LEFT", false);
    Frames(100);
    EXPECT_GT((Where(0).m_Trans - start.m_Trans).GetLength(), 2.f);

    // Turned about, the character is still shown by each camera.
    const GmVec3 facing = Where(0).m_Rot.GetColumn(2);
    Key("LEFT", true);
    Frames(200);
    Key("LEFT", false);
    Frames(10);
    EXPECT_LT(Where(0).m_Rot.GetColumn(2).Dot(facing), -0.9f);
    ExpectEachCameraShowsWalker("turned about");

    Press("GRAVE");
    Frames(60);
    EXPECT_LT((Where(0).m_Trans - start.m_Trans).GetLength(), 0.1f);
    EXPECT_GT(Where(0).m_Rot.GetColumn(2).Dot(start.m_Rot.GetColumn(2)), 0.999f);
    ExpectCameraShowsWalker("after the restart");
    ExpectEachCameraShowsWalker("after the restart");
}
} // namespace
