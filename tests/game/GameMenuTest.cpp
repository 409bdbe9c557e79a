// The game menu and its page stack, shown through the application: pushing
// and going back, back to the main page, hiding, the music, a menu without
// pages, reflection and menu archives.
#include "game/GameMenuTestUtil.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberPath.h"
#include "game/GameEngine.h"
#include "hms/HmsZoneOverlay.h"
#include "plug/PlugFuzzSeed.h"
#include "scene/SceneSector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Strings = std::vector<std::string>;

// The bytes of a memory stream as a string.
std::string Bytes(CClassicBufferMemory& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

std::string Save(CMwNod& nod)
{
    CSystemEngine engine;
    CClassicBufferMemory stream;
    EXPECT_TRUE(CSystemNodArchive(&engine).SaveToMemoryKeepFid(&stream, &nod, 0));
    return Bytes(stream);
}

CMwNodRef<CMwNod> Load(const std::string& bytes)
{
    CSystemEngine engine;
    CClassicBufferMemory stream;
    stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
    stream.SetPosition(0);
    CMwNod* out = nullptr;
    CSystemNodArchive loader(&engine);
    loader.SetLoadFlags(CSystemNodArchive::LoadFlags_Load);
    if (!loader.LoadFromMemoryKeepFid(&stream, out))
        return nullptr;
    return CMwNodRef<CMwNod>(out);
}

// Replaces the first occurrence of from (which must be there) by to.
bool ReplaceOnce(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at == std::string::npos)
        return false;
    text.replace(at, from.size(), to);
    return true;
}

std::string Repeat(const std::string& line, u32 count)
{
    std::string out;
    for (u32 i = 0; i < count; ++i)
        out += line;
    return out;
}
} // namespace

using GameMenuTest = GameMenuFixture;

// Two pages pushed over the main page: Back answers true twice, each time
// running the left page's back script and showing the page below, then
// false with the main page still on screen.
TEST_F(GameMenuTest, BackReturnsPageByPageAndNeverLeavesTheMainPage)
{
    CMwNodRef<CCountingFrame> main = NewPage("main");
    CMwNodRef<CCountingFrame> second = NewPage("second");
    CMwNodRef<CCountingFrame> third = NewPage("third");
    for (CGameMenuFrame* frame : {main.Get(), second.Get(), third.Get()})
        m_Menu->AddFrame(frame);
    EXPECT_EQ(m_Menu->GetMainFrame(), main.Get()) << "the first frame added";
    EXPECT_EQ(main->GetMenu(), m_Menu.Get());
    EXPECT_EQ(m_Menu->GetRefCount(), 1u) << "frames do not hold their menu";
    EXPECT_EQ(main->GetRefCount(), 2u) << "the menu holds its frames";

    m_App->ShowMenu(m_Menu.Get(), true);
    EXPECT_TRUE(m_Menu->IsShown());
    EXPECT_EQ(StackNames(*m_Menu), (Strings{"main"}));
    EXPECT_EQ(main->GetSector(), Sector2d());
    EXPECT_TRUE(main->IsShown());
    EXPECT_TRUE(main->GetNavigateCmd()->IsInstalled());
    EXPECT_EQ(m_App->GetFocusedMenuScene(), m_Scene3d.Get()) << "a page without a scene: the default";
    EXPECT_EQ(m_Log, (Strings{"main before", "main show"}));

    m_Log.clear();
    second->Show();
    third->Show();
    EXPECT_EQ(StackNames(*m_Menu), (Strings{"main", "second", "third"}));
    EXPECT_EQ(main->GetSector(), nullptr) << "off screen, kept on the stack";
    EXPECT_FALSE(main->IsShown());
    EXPECT_FALSE(main->GetNavigateCmd()->IsInstalled());
    EXPECT_EQ(second->GetSector(), nullptr);
    EXPECT_EQ(third->GetSector(), Sector2d());
    EXPECT_EQ(m_Log, (Strings{"second before", "second show", "third before", "third show"}));

    m_Log.clear();
    EXPECT_TRUE(m_Menu->Back());
    EXPECT_EQ(StackNames(*m_Menu), (Strings{"main", "second"}));
    EXPECT_EQ(third->GetSector(), nullptr);
    EXPECT_FALSE(third->IsShown());
    EXPECT_EQ(second->GetSector(), Sector2d());
    EXPECT_TRUE(m_App->MenuBack()) << "the application's back goes through the menu";
    EXPECT_EQ(StackNames(*m_Menu), (Strings{"main"}));
    EXPECT_EQ(m_Log, (Strings{"third back", "second before", "second show", "second back", "main before",
                              "main show"}));

    m_Log.clear();
    EXPECT_FALSE(m_Menu->Back());
    EXPECT_FALSE(m_App->MenuBack());
    EXPECT_EQ(StackNames(*m_Menu), (Strings{"main"}));
    EXPECT_EQ(main->GetSector(), Sector2d());
    EXPECT_TRUE(main->IsShown());
    EXPECT_TRUE(m_Log.empty()) << "nothing runs at the bottom page";
    EXPECT_EQ(third->m_Removals, 1u);
}

// BackToMain from the third page: its back script, then the menu restarted
// through the application from the main page (its scripts again), the page
// between untouched, the cursor where it was.
TEST_F(GameMenuTest, BackToMainRestartsFromTheMainPageAndKeepsTheCursor)
{
    CMwNodRef<CCountingFrame> main = NewPage("main");
    CMwNodRef<CCountingFrame> second = NewPage("second");
    CMwNodRef<CCountingFrame> third = NewPage("third");
    for (CGameMenuFrame* frame : {main.Get(), second.Get(), third.Get()})
        m_Menu->AddFrame(frame);
    m_App->ShowMenu(m_Menu.Get(), true);
    second->Show();
    third->Show();
    m_App->SetCursorPosition(GmVec2{0.25f, -0.5f});
    const GmVec2 cursor = m_App->GetCursorPosition();
    m_Log.clear();

    m_Menu->BackToMain();
    EXPECT_EQ(StackNames(*m_Menu), (Strings{"main"}));
    EXPECT_EQ(m_Log, (Strings{"third back", "main before", "main show"}));
    EXPECT_EQ(m_App->GetShownMenu(), m_Menu.Get());
    EXPECT_TRUE(m_Menu->IsShown());
    EXPECT_TRUE(m_App->IsCursorShown());
    EXPECT_EQ(m_App->GetCursorPosition().x, cursor.x);
    EXPECT_EQ(m_App->GetCursorPosition().y, cursor.y);
    EXPECT_EQ(main->GetSector(), Sector2d());
    EXPECT_EQ(second->GetSector(), nullptr);
    EXPECT_EQ(third->GetSector(), nullptr);
    EXPECT_FALSE(second->IsShown());

    // At the main page BackToMain does nothing.
    m_Log.clear();
    m_Menu->BackToMain();
    EXPECT_TRUE(m_Log.empty());
    EXPECT_EQ(StackNames(*m_Menu), (Strings{"main"}));
}

// Hide with three pages: only the top page leaves the 2D scene (the others
// left it when covered), the stack empties, the music stops, the scene turns
// invisible and the application forgets the menu.
TEST_F(GameMenuTest, HideTakesOnlyTheTopPageOffAndStopsTheMusic)
{
    CMwNodRef<CPlugMusic> music = new CPlugMusic;
    m_Menu->SetMusic(music.Get());
    CMwNodRef<CCountingFrame> main = NewPage("main");
    CMwNodRef<CCountingFrame> second = NewPage("second");
    CMwNodRef<CCountingFrame> third = NewPage("third");
    for (CGameMenuFrame* frame : {main.Get(), second.Get(), third.Get()})
        m_Menu->AddFrame(frame);
    m_App->ShowMenu(m_Menu.Get(), true);
    // PlayMusic turns looping on; the music object comes with the music runtime.
    EXPECT_TRUE(music->IsLooping());
    EXPECT_FALSE(m_Port->IsMusicPlaying(music.Get()));
    EXPECT_TRUE(m_Scene2d->GetOverlayZone()->IsVisible());
    second->Show();
    third->Show();
    ASSERT_EQ(main->m_Removals, 1u);
    ASSERT_EQ(second->m_Removals, 1u);
    ASSERT_EQ(third->m_Removals, 0u);

    m_App->HideMenu();
    EXPECT_EQ(main->m_Removals, 1u);
    EXPECT_EQ(second->m_Removals, 1u);
    EXPECT_EQ(third->m_Removals, 1u);
    EXPECT_EQ(third->GetSector(), nullptr);
    EXPECT_FALSE(third->IsShown());
    EXPECT_FALSE(third->GetNavigateCmd()->IsInstalled());
    EXPECT_TRUE(m_Menu->GetStack().empty());
    EXPECT_FALSE(m_Menu->IsShown());
    EXPECT_FALSE(m_Port->IsMusicPlaying(music.Get()));
    EXPECT_FALSE(m_Scene2d->GetOverlayZone()->IsVisible());
    EXPECT_EQ(m_App->GetShownMenu(), nullptr);
    EXPECT_FALSE(m_App->IsCursorShown());

    // Shown again, the menu starts from its main page.
    m_App->ShowMenu(m_Menu.Get(), false);
    EXPECT_EQ(StackNames(*m_Menu), (Strings{"main"}));
    EXPECT_EQ(main->GetSector(), Sector2d());
    EXPECT_TRUE(m_Scene2d->GetOverlayZone()->IsVisible());
}

// A menu that no application shows restarts in place.
TEST_F(GameMenuTest, BackToMainWithoutTheApplicationRestartsInPlace)
{
    CMwNodRef<CGameMenu> menu = new CGameMenu;
    menu->SetScene2d(m_Scene2d.Get());
    CMwNodRef<CCountingFrame> main = NewPage("main");
    CMwNodRef<CCountingFrame> second = NewPage("second");
    menu->AddFrame(main.Get());
    menu->AddFrame(second.Get());
    menu->Show();
    second->Show();
    ASSERT_EQ(StackNames(*menu), (Strings{"main", "second"}));
    m_Log.clear();
    menu->BackToMain();
    EXPECT_EQ(StackNames(*menu), (Strings{"main"}));
    EXPECT_EQ(m_Log, (Strings{"second back", "main before", "main show"}));
    EXPECT_EQ(main->GetSector(), Sector2d());
    EXPECT_EQ(second->GetSector(), nullptr);
    EXPECT_TRUE(menu->IsShown());
    EXPECT_EQ(m_App->GetShownMenu(), nullptr);
    menu->Hide();
    EXPECT_EQ(main->GetSector(), nullptr);
}

// A menu read from a file may have no frame: showing it pushes nothing,
// Back answers false, hiding it is quiet.
TEST_F(GameMenuTest, MenuWithoutFramesShowsNothing)
{
    m_App->ShowMenu(m_Menu.Get(), true);
    EXPECT_EQ(m_App->GetShownMenu(), m_Menu.Get());
    EXPECT_TRUE(m_Menu->IsShown());
    EXPECT_TRUE(m_Menu->GetStack().empty());
    EXPECT_FALSE(m_Menu->Back());
    m_Menu->BackToMain();
    Frame(16);
    m_App->HideMenu();
    EXPECT_FALSE(m_Menu->IsShown());
}

// Frames in the list: the main frame is one of them (weak), removing the
// main frame clears it, a removed frame leaves the stack, and reflection
// refuses a main frame from elsewhere.
TEST_F(GameMenuTest, FramesMainFrameAndReflection)
{
    EXPECT_EQ(m_Menu->GetMemberCount(), 10u);
    EXPECT_TRUE(m_Menu->GetIs2d());
    CMwNodRef<CCountingFrame> main = NewPage("main");
    CMwNodRef<CCountingFrame> second = NewPage("second");
    m_Menu->AddFrame(main.Get());
    m_Menu->AddFrame(second.Get());
    m_Menu->AddFrame(second.Get());
    EXPECT_EQ(m_Menu->GetFrameCount(), 2u) << "a frame is listed once";
    EXPECT_EQ(m_Menu->SetMainFrame(second.Get()), 1u);
    EXPECT_EQ(m_Menu->GetMainFrame(), second.Get());
    CMwNodRef<CCountingFrame> stranger = NewPage("stranger");
    EXPECT_EQ(m_Menu->SetMainFrame(stranger.Get()), 2u) << "not a frame of the menu";
    EXPECT_EQ(m_Menu->GetMainFrame(), second.Get());

    CMwMemberPath path;
    path.SetFromMemberIds({CGameMenu::MemberMainFrame});
    path.ResetCursor();
    EXPECT_NE(m_Menu->ParamSet(&path, static_cast<CMwNod*>(stranger.Get())), MwParam_Ok);
    EXPECT_EQ(m_Menu->GetMainFrame(), second.Get());
    path.ResetCursor();
    EXPECT_EQ(m_Menu->ParamSet(&path, static_cast<CMwNod*>(main.Get())), MwParam_Ok);
    EXPECT_EQ(m_Menu->GetMainFrame(), main.Get());
    EXPECT_EQ(main->GetRefCount(), 2u) << "the main frame is not held twice";

    m_App->ShowMenu(m_Menu.Get(), false);
    second->Show();
    ASSERT_EQ(StackNames(*m_Menu), (Strings{"main", "second"}));
    m_Menu->RemoveFrameAt(0);
    EXPECT_EQ(m_Menu->GetMainFrame(), nullptr);
    EXPECT_EQ(StackNames(*m_Menu), (Strings{"second"}));
    EXPECT_EQ(main->GetMenu(), nullptr);
    EXPECT_EQ(main->GetRefCount(), 1u);

    // A frame that goes while on the stack takes itself off it.
    {
        CMwNodRef<CGameMenuFrame> made = m_Menu->NewFrame();
        EXPECT_EQ(made->GetMenu(), m_Menu.Get());
        made->Show();
        ASSERT_EQ(m_Menu->GetStack().size(), 2u);
        m_Menu->RemoveFrameAt(m_Menu->GetFrameIndex(made.Get()));
        EXPECT_EQ(made->GetSector(), nullptr) << "taken off screen";
        EXPECT_FALSE(made->IsShown());
    }
    EXPECT_EQ(StackNames(*m_Menu), (Strings{"second"}));
}

// The engine's create-by-class-id makes the menu classes.
TEST_F(GameMenuTest, GameEngineMakesTheMenuClasses)
{
    CGameEngine engine;
    for (u32 id : {CGameMenu::ClassId, CGameMenuLayer::ClassId, CGameMenuFrame::ClassId})
    {
        CMwNodRef<CMwNod> nod = engine.CreateNodByClassId(id, nullptr);
        ASSERT_NE(nod.Get(), nullptr) << std::hex << id;
        EXPECT_EQ(nod->GetClassId(), id);
    }
}

// A menu archive keeps its frames, main frame, Is2d and music; each page its
// sounds, scene, scripts, centre and size. Every chunk form of the menu and
// the page reads, and the files are seeds of the archive fuzz target.
TEST_F(GameMenuTest, MenuArchivesOfEveryChunkForm)
{
    CMwNodRef<CGameMenu> menu = new CGameMenu;
    CMwNodRef<CGameMenuFrame> main = menu->NewFrame();
    CMwNodRef<CGameMenuFrame> options = menu->NewFrame();
    options->SetIdName("options");
    options->SetCenter(GmVec2{0.25f, -0.5f});
    options->SetSize(GmVec2{1.5f, 0.75f});
    CMwNodRef<CPlugSound> click = new CPlugSound;
    options->SetUpDownSound(click.Get());
    options->SetShowSound(click.Get());
    CMwNodRef<CScene3d> scene = NewScene3d();
    options->SetFrameScene(scene.Get());
    options->SetOnBackScript(CMwNodRef<CMwCmdBlockMain>(new CMwCmdBlockMain).Get());
    options->SetOnShowScript(CMwNodRef<CMwCmdBlockMain>(new CMwCmdBlockMain).Get());
    options->SetOnBeforeShowScript(CMwNodRef<CMwCmdBlockMain>(new CMwCmdBlockMain).Get());
    ASSERT_EQ(menu->SetMainFrame(options.Get()), 1u);
    CMwNodRef<CPlugMusic> music = new CPlugMusic;
    menu->SetMusic(music.Get());

    CMwNodRef<CMwNod> loaded = SaveAndLoadWithSeed(*menu, "game_menu");
    ASSERT_NE(loaded.Get(), nullptr);
    ASSERT_TRUE(loaded->IsKindOf(CGameMenu::ClassId));
    auto* read = static_cast<CGameMenu*>(loaded.Get());
    ASSERT_EQ(read->GetFrameCount(), 2u);
    EXPECT_TRUE(read->GetIs2d());
    ASSERT_NE(read->GetMusic(), nullptr);
    CGameMenuFrame* page = read->GetFrame(1);
    EXPECT_EQ(read->GetMainFrame(), page);
    EXPECT_EQ(page->GetMenu(), nullptr) << "frames learn their menu from SetGame or AddFrame";
    EXPECT_EQ(page->GetCenter().x, 0.25f);
    EXPECT_EQ(page->GetCenter().y, -0.5f);
    EXPECT_EQ(page->GetSize().x, 1.5f);
    EXPECT_EQ(page->GetSize().y, 0.75f);
    ASSERT_NE(page->GetUpDownSound(), nullptr);
    EXPECT_EQ(page->GetUpDownSound(), page->GetShowSound());
    EXPECT_NE(page->GetFrameScene(), nullptr);
    ASSERT_NE(page->GetOnShowScript(), nullptr);
    EXPECT_EQ(page->GetOnShowScript()->GetThisNod(), page) << "scripts get the page";
    EXPECT_NE(page->GetOnBackScript(), nullptr);
    EXPECT_NE(page->GetOnBeforeShowScript(), nullptr);
    EXPECT_EQ(read->GetFrame(0)->GetSize().x, 2.f) << "the default size kept";

    // The older page chunks: fewer references before the four reals.
    CMwNodRef<CGameMenu> plain = new CGameMenu;
    CMwNodRef<CGameMenuFrame> plainPage = plain->NewFrame();
    plainPage->SetCenter(GmVec2{0.5f, 0.f});
    const std::string none = "4294967295\r\n";
    const std::string file = Save(*plain);
    ASSERT_NE(file.find("300b004\r\n" + Repeat(none, 6)), std::string::npos) << file;
    for (u32 version = 0; version < 4; ++version)
    {
        std::string older = file;
        const u32 refs[] = {2, 3, 4, 5};
        ASSERT_TRUE(ReplaceOnce(older, "300b004\r\n" + Repeat(none, 6),
                                "300b00" + std::to_string(version) + "\r\n" + Repeat(none, refs[version])));
        CMwNodRef<CMwNod> back = Load(older);
        ASSERT_NE(back.Get(), nullptr) << version;
        auto* backMenu = static_cast<CGameMenu*>(back.Get());
        ASSERT_EQ(backMenu->GetFrameCount(), 1u);
        EXPECT_EQ(backMenu->GetFrame(0)->GetCenter().x, 0.5f) << version;
        WriteKnvReadSeedBytes(("game_menu_frame_v" + std::to_string(version)).c_str(), older);
    }
    // Written with the letter 'E', the second menu chunk ends with an ignored
    // word; the first chunk, and the second in an 'R' file, have none.
    ASSERT_EQ(file[8], 'E');
    const std::string tail = "True\r\n4294967295\r\n0\r\nfacade01";
    const size_t tailAt = file.rfind(tail);
    ASSERT_NE(tailAt, std::string::npos);
    std::string first = file;
    first.replace(tailAt, tail.size(), "True\r\n4294967295\r\nfacade01");
    std::string lettered = first;
    lettered[8] = 'R';
    ASSERT_TRUE(ReplaceOnce(first, "\r\n3009001\r\n", "\r\n3009000\r\n"));
    for (const std::string* form : {&first, &lettered})
    {
        CMwNodRef<CMwNod> back = Load(*form);
        ASSERT_NE(back.Get(), nullptr);
        EXPECT_EQ(static_cast<CGameMenu*>(back.Get())->GetFrameCount(), 1u);
    }
    EXPECT_EQ(Load(lettered.substr(0, 8) + "E" + lettered.substr(9)).Get(), nullptr) << "the word missing";
    WriteKnvReadSeedBytes("game_menu_r_letter", lettered);
    WriteKnvReadSeedBytes("game_menu_first_chunk", first);
}

// A page's menu layer is stored as the common layer's chunks; the planes
// come back from the children's flags.
TEST_F(GameMenuTest, MenuLayerPlanesComeBackFromTheFlags)
{
    CMwNodRef<CGameMenu> menu = new CGameMenu;
    CGameMenuFrame* page = menu->NewFrame();
    page->SetMenuLayer();
    CMwNodRef<CControl> flat = new CControlContainer;
    CMwNodRef<CControl> deep = new CControlContainer;
    deep->SetFlag(CControl::Flag_MenuPlane, false);
    ASSERT_TRUE(page->AddChild(flat.Get(), GmVec3{0.f, 0.5f, 0.f}));
    ASSERT_TRUE(page->AddChild(deep.Get(), GmVec3{0.f, 0.f, 2.f}));

    CMwNodRef<CMwNod> loaded = SaveAndLoadWithSeed(*menu, "game_menu_layered");
    ASSERT_NE(loaded.Get(), nullptr);
    CGameMenuFrame* read = static_cast<CGameMenu*>(loaded.Get())->GetFrame(0);
    ASSERT_EQ(read->GetChildCount(), 2u);
    ASSERT_TRUE(read->GetLayer()->IsKindOf(CGameMenuLayer::ClassId));
    auto* layer = static_cast<CGameMenuLayer*>(read->GetLayer());
    EXPECT_EQ(layer->GetPlane(read->GetChild(0)), 0);
    EXPECT_EQ(layer->GetPlane(read->GetChild(1)), 1);
    ASSERT_EQ(layer->GetPlacements().size(), 2u);
    EXPECT_EQ(layer->GetPlacements()[1].m_Trans.z, 2.f);
}

// Counts read from a menu chunk are checked against the bytes that remain.
TEST_F(GameMenuTest, MenuChunkCountsAreCheckedBeforeAllocating)
{
    CClassicBufferMemory stream;
    u32 words[] = {0x7FFFFFFF, 0, 0};
    stream.Write(words, sizeof(words));
    stream.SetPosition(0);
    CClassicArchive ar;
    ar.OpenRead(&stream, true);
    CMwNodRef<CGameMenu> menu = new CGameMenu;
    EXPECT_THROW(menu->ArchiveChunk(ar, CGameMenu::ClassId + 1), CClassicBufferException);
    ar.CloseRead();
    EXPECT_EQ(menu->GetFrameCount(), 0u);
}

// A damaged file's empty frame references are skipped at read: the list
// holds only frames, and the menu that read them is released cleanly.
TEST_F(GameMenuTest, EmptyFrameSlotsOfAFileAreSkipped)
{
    CMwNodRef<CGameMenu> menu = new CGameMenu;
    CMwNodRef<CGameMenuFrame> former = menu->NewFrame();
    // Two frame slots that read as empty references, then Is2d.
    CClassicBufferMemory stream;
    u32 words[] = {2, 1, 0};
    stream.Write(words, sizeof(words));
    stream.SetPosition(0);
    CClassicArchive ar;
    ar.OpenRead(&stream, true);
    GetLog().GetCollector().Reset();
    menu->ArchiveChunk(ar, CGameMenu::ClassId);
    ar.CloseRead();
    EXPECT_EQ(menu->GetFrameCount(), 0u);
    EXPECT_EQ(menu->GetMainFrame(), nullptr);
    EXPECT_EQ(former->GetMenu(), nullptr);
    const std::string log = GetLog().GetCollector().GetText().GetText();
    EXPECT_NE(log.find("CGameMenu: 2 empty frame slot(s) of the file skipped.\r\n"), std::string::npos);
    menu = nullptr; // the destructor walks the frames
}
