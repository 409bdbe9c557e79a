// The application base: its reflected members, players, menus, clock, cut
// scenes and exit, on the manual scheduler clock with a stand-in viewport.
#include "game/GameAppTestFixture.h"
#include "game/GameTestUtil.h"

#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "game/GameCutScene.h"
#include "game/GameMenu.h"
#include "game/GamePlayer.h"
#include "plug/visual/PlugVisualQuads2D.h"

#include <string>
#include <vector>

namespace
{
// A cut scene that tells the application as the real ones do.
class CTestCutScene : public CGameCutScene
{
public:
    void Start() override
    {
        ++m_Starts;
        GetGame()->BeginCutScene();
    }
    void Stop() override
    {
        ++m_Stops;
        GetGame()->EndCutScene();
    }
    void Update() override {}
    u32 m_Starts = 0;
    u32 m_Stops = 0;
};

// Returns a raw new player with only its id set. Callers hold it in a CMwNodRef, so the reference
// counts in the player test start at 1 before AddPlayer and reach 2 after it.
CGamePlayer* NewPlayer(s32 id)
{
    CGamePlayer* player = new CGamePlayer;
    player->m_PlayerId = id;
    return player;
}
} // namespace

// Checks the reflected member table. Member 0 has its own id, and members 1 to 14 follow the rows
// table in order, each with id 0x03005000 plus its row index and with the name, label and access
// rights listed.
TEST(GameAppClassTest, MembersIdsLabelsAndAccess)
{
    CMwClassInfo::InitAll();
    struct SRow
    {
        const char* m_Name;
        const char* m_Label;
        u32 m_Rights;
    };
    constexpr u32 R = MwAccess_Read;
    constexpr u32 W = MwAccess_Write;
    const SRow rows[] = {
        {"Exit", "Exit", W},
        {"Viewport", "Viewport", R},
        {"AudioPort", "AudioPort", R},
        {"MainMenu", "Main Menu", R},
        {"ActiveTriggers", "Active Triggers", R},
        {"Players", "Players", R},
        {"NbPlayers", "Nb players", R},
        {"BeginCutScene", "Begin Cut Scene", W},
        {"EndCutScene", "End Cut Scene", W},
        {"ShowMainMenu", "ShowMainMenu", W},
        {"Start", "Start", W},
        {"StartCutScene", "StartCutScene", W},
        {"StopCutScene", "StopCutScene", W},
        {"CursorShader", "Picker Shader", R | W},
    };
    CMwNodRef<CGameApp> app = new CGameApp;
    // There are 15 members: the one at index 0 plus the 14 rows. The loop bound 14 and the offset
    // i + 1 must change together with the table.
    ASSERT_EQ(app->GetMemberCount(), 15u);
    EXPECT_EQ(app->GetMemberId(0), 0x01001000u);
    for (u32 i = 0; i < 14; ++i)
    {
        SCOPED_TRACE(rows[i].m_Name);
        // For example, row 3, "MainMenu", is member index 4 with id 0x03005003.
        EXPECT_EQ(app->GetMemberId(i + 1), 0x03005000u + i);
        const CMwMemberInfo* member = CMwMemberInfo::FromMemberId(0x03005000u + i);
        ASSERT_NE(member, nullptr);
        EXPECT_STREQ(member->m_Name, rows[i].m_Name);
        EXPECT_STREQ(member->m_Label, rows[i].m_Label);
        EXPECT_EQ(member->m_Flags & MwAccess_Rights, rows[i].m_Rights);
    }
    // Players maps to a field named m_Players, while Exit's field name equals its member name.
    // Field names therefore cannot be derived from names or labels.
    EXPECT_STREQ(CMwMemberInfo::FromMemberId(CGameApp::Member_Players)->m_FieldName, "m_Players");
    EXPECT_STREQ(CMwMemberInfo::FromMemberId(CGameApp::Member_Exit)->m_FieldName, "Exit");
    // Each of these ids must be in the application's class chain. The check after the loop shows
    // that IsKindOf rejects an id outside it.
    for (u32 id : {0x03005000u, 0x03004000u, 0x01093000u, 0x01001000u})
        EXPECT_TRUE(app->IsKindOf(id)) << std::hex << id;
    EXPECT_FALSE(app->IsKindOf(0x03008000u));
    EXPECT_EQ(app->GetMwIdPtr(), nullptr);
}

TEST_F(GameAppFixture, PlayersAreAddedRemovedAndFound)
{
    EXPECT_EQ(NbPlayers(), 0u);
    // The players a and c share id 7, so the find and remove checks can tell the first match from
    // a later one.
    CMwNodRef<CGamePlayer> a = NewPlayer(7), b = NewPlayer(8), c = NewPlayer(7);
    EXPECT_EQ(m_App->AddPlayer(a.Get()), 0u);
    EXPECT_EQ(m_App->AddPlayer(b.Get()), 1u);
    EXPECT_EQ(NbPlayers(), 2u);
    // AddPlayer returns the index the player lands at and accepts a second player with an id
    // already present.
    EXPECT_EQ(m_App->AddPlayer(c.Get()), 2u);
    EXPECT_EQ(a->GetGame(), m_App.Get());
    // The list takes its own reference, so the count is the test's 1 plus the application's 1.
    EXPECT_EQ(a->GetRefCount(), 2u);

    EXPECT_EQ(m_App->FindPlayer(7), a.Get()); // the first of two with that id
    EXPECT_EQ(m_App->FindPlayerIndex(8), 1);
    EXPECT_EQ(m_App->FindPlayer(9), nullptr);

    // Removal fills the freed slot with the last player rather than shifting the others. For
    // example, with [a, b, c], removing a gives [c, b], so b keeps index 1 but c moves from 2 to
    // 0.
    m_App->RemovePlayer(a.Get());
    ASSERT_EQ(m_App->GetPlayerCount(), 2u);
    EXPECT_EQ(m_App->GetPlayer(0), c.Get()); // the last moved into the gap
    EXPECT_EQ(m_App->GetPlayer(1), b.Get());
    EXPECT_EQ(a->GetGame(), nullptr);
    // Removal also clears the player's back pointer to the game and drops the list's reference.
    EXPECT_EQ(a->GetRefCount(), 1u);

    m_App->RemovePlayer(a.Get()); // not in the list: nothing happens
    EXPECT_EQ(m_App->GetPlayerCount(), 2u);

    // RemoveAllPlayers does the same for every player: each count goes back to 1 and each GetGame
    // returns null.
    m_App->RemoveAllPlayers();
    EXPECT_EQ(NbPlayers(), 0u);
    EXPECT_EQ(m_App->FindPlayerIndex(7), -1);
    EXPECT_EQ(b->GetRefCount(), 1u);
    EXPECT_EQ(c->GetGame(), nullptr);
}

TEST_F(GameAppFixture, CutScenesStartThroughTheProcedureAndLogWholeLines)
{
    CLogCapture log;
    CMwNodRef<CTestCutScene> cutScene = new CTestCutScene;
    CMwNod* arg = cutScene.Get();
    // The path has room for two entries: the procedure's member info, then its node argument.
    CMwMemberPath path(2);
    path.Append(reinterpret_cast<uptr>(CMwMemberInfo::FromMemberId(CGameApp::Member_StartCutScene)),
                MwPathKind_Member);
    // The path stores the address of arg, not the node itself, so arg must stay alive until
    // ParamSet has run.
    path.Append(reinterpret_cast<uptr>(&arg), MwPathKind_ArgNod);
    // The cursor is reset after the path is built and before ParamSet, the same order the other
    // member tests use.
    path.ResetCursor();
    EXPECT_EQ(m_App->ParamSet(&path, nullptr), MwParam_Ok);
    EXPECT_EQ(cutScene->m_Starts, 1u);
    EXPECT_EQ(cutScene->GetGame(), m_App.Get());
    EXPECT_EQ(m_App->GetCutScene(), cutScene.Get());
    EXPECT_TRUE(m_App->IsInCutScene());
    EXPECT_EQ(cutScene->GetRefCount(), 1u); // not counted by the application

    m_App->StopCutScene();
    EXPECT_EQ(cutScene->m_Stops, 1u);
    EXPECT_EQ(m_App->GetCutScene(), nullptr);
    EXPECT_FALSE(m_App->IsInCutScene());
    // Each line ends in CR LF and is captured whole. Start and Stop each add exactly one line.
    EXPECT_EQ(log.Text(), "Beginning Cut Scene\r\nEnding Cut Scene\r\n");
}

TEST_F(GameAppFixture, CursorShaderIsSetThroughItsMemberCounted)
{
    // The shader is a CPlugShaderApply held through its CPlugShader base; the test's reference
    // makes its count start at 1.
    CMwNodRef<CPlugShader> shader = new CPlugShaderApply;
    CMwMemberPath path;
    path.SetFromMemberIds({CGameApp::Member_CursorShader});
    path.ResetCursor();
    // Setting the member takes a counted reference, raising the count to 2, and setting null
    // releases it, bringing it back to 1.
    EXPECT_EQ(m_App->ParamSet(&path, shader.Get()), MwParam_Ok);
    EXPECT_EQ(m_App->GetCursorShader(), shader.Get());
    EXPECT_EQ(shader->GetRefCount(), 2u);
    // The same path is reused, so its cursor is reset again before the second set.
    path.ResetCursor();
    EXPECT_EQ(m_App->ParamSet(&path, nullptr), MwParam_Ok);
    EXPECT_EQ(m_App->GetCursorShader(), nullptr);
    EXPECT_EQ(shader->GetRefCount(), 1u);
}

TEST_F(GameAppFixture, ExitRunsTheCommandOnceAndGivesThePickerBack)
{
    CHmsPicker saved;
    // The viewport starts with the test's own picker so the test can check that Exit puts it back.
    m_Viewport->SetPicker(&saved);
    // AttachPicker remembers the viewport's current picker and installs the application's own
    // picker in its place.
    m_App->AttachPicker();
    EXPECT_EQ(m_Viewport->GetPicker(), &m_App->GetPicker());
    m_App->AttachPicker(); // already attached: the saved picker stays
    u32 runs = 0;
    CMwNodRef<CTestCmd> command = new CTestCmd("exit", [&runs](CTestCmd&) { ++runs; });
    // A second application carries the exit command passed to Init; the fixture's application was
    // initialised without one.
    CMwNodRef<CGameApp> app = new CGameApp;
    app->Init(nullptr, command.Get());
    app->AttachPicker();
    m_App->ShowCursor();
    CLogCapture log;
    m_App->Exit(); // no exit command: nothing runs, nothing is logged
    // Even without a command, Exit still hides the cursor and restores the picker saved by the
    // first attach.
    EXPECT_FALSE(m_App->IsCursorShown());
    EXPECT_EQ(m_Viewport->GetPicker(), &saved);
    // The command runs once across two calls. After the first Exit the stored command is null, so
    // the second call runs nothing and logs no second line.
    app->Exit();
    app->Exit();
    EXPECT_EQ(runs, 1u);
    EXPECT_EQ(app->GetExitCommand(), nullptr);
    EXPECT_EQ(log.Text(), "Exiting Game.\r\n");
    // Clears the viewport's pointer to the local picker before that picker goes out of scope.
    m_Viewport->SetPicker(nullptr);
}

TEST_F(GameAppFixture, RestartClockEitherWay)
{
    // Flag set: game time 1 ms at speed 1, the timed buffers stay stopped.
    Frame(500);
    // The restart sets game time to 1 ms whatever came before, so after the 500 ms frame and then
    // a 16 ms frame, game time reads 1 + 16 = 17.
    m_App->RestartClock(true);
    EXPECT_FALSE(m_Core->IsTimeRunning());
    Frame(16);
    EXPECT_EQ(GameTime(), 17u);
    // Flag clear: the timed buffers run again from 1 ms.
    Frame(500);
    m_App->RestartClock(false);
    // With the flag clear, the restart leaves the core's timed buffers running; game time reads 17
    // the same way.
    EXPECT_TRUE(m_Core->IsTimeRunning());
    Frame(16);
    EXPECT_EQ(GameTime(), 17u);
}

TEST_F(GameAppFixture, MenusShowHideAndFocus)
{
    CMwNodRef<CGameMenu> menu = new CGameMenu;
    // Without a 2D menu scene nothing is shown.
    m_App->ShowMenu(menu.Get(), true);
    // ShowMenu needs a 2D menu scene, which is not set yet, so neither the shown menu nor the
    // cursor changes.
    EXPECT_EQ(m_App->GetShownMenu(), nullptr);
    EXPECT_FALSE(m_App->IsCursorShown());
    // Without a main menu ShowMainMenu does nothing; HideMenu without a menu
    // only resets the picking.
    m_App->ShowMainMenu();
    m_App->HideMenu();
    EXPECT_EQ(m_App->GetShownMenu(), nullptr);
    // Focusing without a shown menu does nothing.
    CMwNodRef<CScene3d> other = NewScene3d();
    m_App->FocusMenuScene(other.Get());
    EXPECT_EQ(m_App->GetFocusedMenuScene(), nullptr);

    CMwNodRef<CScene2d> scene2d = NewScene2d();
    CMwNodRef<CScene3d> scene3d = NewScene3d();
    m_App->SetMenuScene2d(scene2d.Get());
    m_App->SetMenuScene3d(scene3d.Get());
    // SetMainMenu attaches the menu to this application and takes a reference, raising its count
    // to 2.
    m_App->SetMainMenu(menu.Get());
    EXPECT_EQ(menu->GetGame(), m_App.Get());
    EXPECT_EQ(menu->GetRefCount(), 2u);

    // Showing gives the menu both menu scenes, shows the cursor and makes the application's
    // keyboard the current one. It also creates an owned camera at 60 degrees with a listener,
    // switched on, and makes the 2D scene's overlay zone the viewport's only overlay.
    m_App->ShowMainMenu();
    EXPECT_EQ(m_App->GetShownMenu(), menu.Get());
    EXPECT_TRUE(menu->IsShown());
    EXPECT_EQ(menu->GetScene2d(), scene2d.Get());
    EXPECT_EQ(menu->GetScene(), scene3d.Get());
    EXPECT_TRUE(m_App->IsCursorShown());
    EXPECT_EQ(CControlEngine::GetCurrentKeyboard(), m_App->GetKeyboard());
    ASSERT_NE(m_App->GetMenuCamera(), nullptr);
    EXPECT_TRUE(m_App->IsMenuCameraOwned());
    EXPECT_EQ(m_App->GetMenuCamera()->GetFov(), 60.f);
    EXPECT_TRUE(m_App->GetMenuCamera()->HasListener());
    EXPECT_TRUE(m_App->GetMenuCamera()->IsOn());
    EXPECT_EQ(m_Viewport->GetOverlays(), std::vector<CHmsZoneOverlay*>{scene2d->GetOverlayZone()});

    // Focusing moves both the menu and the menu camera to the other scene, and the camera stays
    // on.
    m_App->FocusMenuScene(other.Get());
    EXPECT_EQ(m_App->GetFocusedMenuScene(), other.Get());
    EXPECT_EQ(menu->GetScene(), other.Get());
    EXPECT_EQ(m_App->GetMenuCamera()->GetScene(), other.Get());
    EXPECT_TRUE(m_App->GetMenuCamera()->IsOn());
    EXPECT_FALSE(m_App->MenuBack()); // the first page

    // Hiding undoes each step of showing: the focus is cleared, the menu and cursor are hidden,
    // the owned camera is dropped and the overlays are emptied.
    m_App->HideMenu();
    EXPECT_EQ(m_App->GetShownMenu(), nullptr);
    EXPECT_EQ(m_App->GetFocusedMenuScene(), nullptr);
    EXPECT_FALSE(menu->IsShown());
    EXPECT_FALSE(m_App->IsCursorShown());
    EXPECT_EQ(m_App->GetMenuCamera(), nullptr);
    EXPECT_TRUE(m_Viewport->GetOverlays().empty());
    // Clearing the main menu releases the application's reference, so the count falls back to 1.
    m_App->SetMainMenu(nullptr);
    EXPECT_EQ(menu->GetRefCount(), 1u);
}

TEST(PlugVisualQuads2DTest, CentredQuadCornersAndColour)
{
    CMwNodRef<CPlugVisualQuads2D> quads = new CPlugVisualQuads2D;
    // Each quad has four vertices, so two quads give 8.
    quads->SetQuadCount(2);
    EXPECT_EQ(quads->GetVertexCount(), 8u);
    const f32 white[4] = {1.f, 1.f, 1.f, 1.f};
    // The vertices checked start at index 4, the value of the last argument. A centre of (0, 0)
    // with size 2 by 4 puts the corners at x = ±1 and y = ±2.
    quads->SetQuadCentered(0.f, 0.f, 2.f, 4.f, white, 4);
    // The value of s makes each corner direction a unit-length diagonal.
    const f32 s = 0.70710677f;
    // The vertex order is (+x, −y), (−x, −y), (+x, +y), (−x, +y), and the corner directions follow
    // the same signs.
    const GmVec2 positions[4] = {{1.f, -2.f}, {-1.f, -2.f}, {1.f, 2.f}, {-1.f, 2.f}};
    const GmVec2 corners[4] = {{s, -s}, {-s, -s}, {s, s}, {-s, s}};
    for (u32 i = 0; i < 4; ++i)
    {
        const CPlugVertex2D& v = quads->GetVertex2D(4 + i);
        EXPECT_EQ(v.m_Position.x, positions[i].x);
        EXPECT_EQ(v.m_Position.y, positions[i].y);
        EXPECT_EQ(v.m_CornerDir.x, corners[i].x);
        EXPECT_EQ(v.m_CornerDir.y, corners[i].y);
        EXPECT_EQ(v.m_Color[3], 1.f);
    }
    EXPECT_EQ(quads->GetKind(), 13u);
    EXPECT_TRUE(quads->IsKindOf(0x0904A000u));
    EXPECT_EQ(quads->GetFlags() & 0xF0u, 0x70u);
}
