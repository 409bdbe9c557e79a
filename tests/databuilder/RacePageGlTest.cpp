// The race set-up page of the built data drawn on the OpenGL backend in a
// 640 x 480 window, read back through the viewport's screenshot: the laps
// wheel's value in white on its front face with its neighbours above and
// below, and both arrows that step it; the miniature of the race's site in
// its sea blue and land green; the site page the miniature opens, its
// carousel's front site and its own miniature following a step. The pictures are written as TGA files into
// the test's temporary folder (kept in the working folder with
// SALVORIN_KEEP_PICTURES=1).
#include "BuiltRace.h"
#include "MenuFind.h"
#include "ViewportShot.h"

#include "control/ControlButton.h"
#include "control/ControlContainer.h"
#include "control/GameMenuLabelized.h"
#include "game/GameMenu.h"
#include "game/GameMenuFrame.h"
#include "geometry/GmBox.h"
#include "platform/GlTestHarness.h"
#include "plug/tree/PlugTree.h"
#include "regatta/OrqMenuEnum.h"
#include "regatta/OrqMenuList3d.h"
#include "regatta/OrqMenuShow.h"
#include "vision/VisionViewportDx8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

namespace
{
constexpr u32 PageShotWidth = 640;
constexpr u32 PageShotHeight = 480;

struct SPageRgb
{
    int r, g, b;
};

struct SPageRect
{
    u32 m_X0, m_Y0, m_X1, m_Y1;
};

// The window's pixels under a box of the menus (x = 1 at the left edge,
// y = 1 at the top).
SPageRect PageRectOf(const GmBox& box)
{
    const GmVec3 lo = box.GetMin();
    const GmVec3 hi = box.GetMax();
    const auto px = [](f32 x)
    { return u32(std::clamp((1.f - x) * 0.5f, 0.f, 1.f) * f32(PageShotWidth - 1)); };
    const auto py = [](f32 y)
    { return u32(std::clamp((1.f - y) * 0.5f, 0.f, 1.f) * f32(PageShotHeight - 1)); };
    return {px(hi.x), py(hi.y), px(lo.x), py(lo.y)};
}

u32 CountPage(const SGlPicture& picture, const SPageRect& rect, const std::function<bool(SPageRgb)>& test)
{
    u32 count = 0;
    for (u32 y = rect.m_Y0; y <= rect.m_Y1; ++y)
        for (u32 x = rect.m_X0; x <= rect.m_X1; ++x)
        {
            const u8* bgra = picture.At(x, y);
            count += test({bgra[2], bgra[1], bgra[0]}) ? 1 : 0;
        }
    return count;
}

// The box of a tree where the menus draw it.
GmBox GlobalBox(CPlugTree& tree)
{
    tree.UpdateBBox(true);
    GmIso4 global;
    tree.GetGlobalLocation(global, false);
    GmBox box;
    box.SetTransformed(tree.GetBBox(), global);
    return box;
}

// A box of a control's tree where the control stands.
GmBox Moved(GmBox box, CControl& control)
{
    if (const GmIso4* at = control.GetLocation())
        box.m_Center += at->m_Trans;
    return box;
}

bool IsTextWhite(SPageRgb c)
{
    return c.r > 200 && c.g > 200 && c.b > 200;
}

// The site page's carousel as the player reads it: no site name runs into
// the window's left or right edge (the band between the title and the
// miniature), and the step buttons "<<" and ">>" stand clear of the names,
// a frame of 8 pixels around each of them unwritten.
void ExpectTheCarouselClear(const SGlPicture& shot, CControlContainer& page, const char* what)
{
    SCOPED_TRACE(what);
    constexpr u32 BandTop = 80, BandBottom = 300, Edge = 4;
    EXPECT_EQ(CountPage(shot, {0, BandTop, Edge - 1, BandBottom}, IsTextWhite), 0u)
        << "a name cut on the left";
    EXPECT_EQ(CountPage(shot, {PageShotWidth - Edge, BandTop, PageShotWidth - 1, BandBottom}, IsTextWhite),
              0u)
        << "a name cut on the right";
    for (const char* name : {"SitePrevious", "SiteNext"})
    {
        CControl* button = MenuFind(&page, name);
        ASSERT_NE(button, nullptr) << name;
        GmBox box;
        button->GetWorldBox(box);
        const SPageRect own = PageRectOf(box);
        constexpr u32 Margin = 8;
        const SPageRect around{own.m_X0 - Margin, own.m_Y0 - Margin, own.m_X1 + Margin, own.m_Y1 + Margin};
        const u32 written = CountPage(shot, around, IsTextWhite) - CountPage(shot, own, IsTextWhite);
        EXPECT_EQ(written, 0u) << name << " touches a site's name";
        EXPECT_GT(CountPage(shot, own, IsTextWhite), 5u) << name << " is drawn";
    }
}
} // namespace

class RacePageGlTest : public CBuiltRaceFixture
{
};

TEST_F(RacePageGlTest, ChoosersAreDrawnAsWheels)
{
    GL_TEST_SYSTEM(system);
    std::filesystem::create_directories(m_Root.Native() + "/Shots");
    ASSERT_NO_FATAL_FAILURE(StartGameInWindow(PageShotWidth, PageShotHeight));
    auto* viewport = static_cast<CVisionViewportDx8*>(Game().GetViewport());
    ASSERT_NE(viewport, nullptr);
    ASSERT_NE(viewport->GetDevice(), nullptr) << "no OpenGL device";
    CSalvorin& game = Game();
    game.SetupSearchFolders(m_Engine.Get());
    // Black behind the page: only the page's own colours are seen.
    game.m_ConfigNoBackgroundMenuScene = 1;
    game.ShowMenus();
    CGameMenu* menu = game.GetMainMenu();
    ASSERT_NE(menu, nullptr);
    auto* single = static_cast<CControlButton*>(MenuFind(menu->GetMainFrame(), "SingleRace"));
    ASSERT_NE(single, nullptr);
    single->DoAction();
    CGameMenuFrame* race = menu->FindFrame("Race");
    ASSERT_EQ(menu->GetTopFrame(), race);
    for (u32 i = 0; i < 20; ++i)
        Frame(50);
    const SGlPicture shot =
        ShootViewport(*viewport, m_Root.Native(), "RacePage", PageShotWidth, PageShotHeight);

    // The laps wheel: its value in the line's band right of the chooser,
    // its neighbours' smaller texts above and below it, its arrows at the
    // band's ends.
    auto* line = MenuFind(race, "Laps");
    ASSERT_TRUE(line && line->IsKindOf(CGameMenuLabelized::ClassId));
    auto* laps = static_cast<COrqMenuEnum*>(static_cast<CGameMenuLabelized*>(line)->GetChild(1));
    ASSERT_TRUE(laps->IsKindOf(COrqMenuEnum::ClassId));
    ASSERT_NE(laps->GetWheelTree(), nullptr);
    ASSERT_NE(laps->GetLocation(), nullptr);
    // x to the left on the menus: the values lie at smaller x.
    const f32 x = laps->GetLocation()->m_Trans.x, y = laps->GetLocation()->m_Trans.y;
    const GmBox value{GmVec3{x - 0.16f, y + 0.02f, 0.f}, GmVec3{0.15f, 0.025f, 1.f}};
    EXPECT_GT(CountPage(shot, PageRectOf(value), IsTextWhite), 8u) << "the value";
    const GmBox above{GmVec3{x - 0.16f, y + 0.065f, 0.f}, GmVec3{0.15f, 0.012f, 1.f}};
    const GmBox below{GmVec3{x - 0.16f, y - 0.025f, 0.f}, GmVec3{0.15f, 0.012f, 1.f}};
    EXPECT_GT(
        CountPage(shot, PageRectOf(above), IsTextWhite) + CountPage(shot, PageRectOf(below), IsTextWhite), 4u)
        << "the previous and next values";
    const auto isArrow = [](SPageRgb c) { return c.r > 150 && c.g > 150 && c.b > 150; };
    for (CPlugTree* arrow : {laps->GetDecrTree(), laps->GetIncrTree()})
    {
        ASSERT_NE(arrow, nullptr);
        EXPECT_GT(CountPage(shot, PageRectOf(Moved(GlobalBox(*arrow), *laps)), isArrow), 10u)
            << "the arrow that steps the value " << (arrow == laps->GetDecrTree() ? "up" : "down");
    }

    // The laps line given the focus (as Down gives it): its values are
    // drawn in the focus colour's yellow, pulsing, the other wheels' stay
    // white.
    race->SetFocusChild(line);
    const auto isYellow = [](SPageRgb c) { return c.r > 35 && c.g > 28 && c.b * 2 < c.g && c.r >= c.g; };
    const GmBox bothValues{value.m_Center, GmVec3{0.15f, 0.06f, 1.f}};
    auto* length = static_cast<COrqMenuEnum*>(
        static_cast<CGameMenuLabelized*>(MenuFind(race, "CourseLength"))->GetChild(1));
    ASSERT_TRUE(length->IsKindOf(COrqMenuEnum::ClassId) && length->GetLocation() != nullptr);
    const GmVec3 lengthAt = length->GetLocation()->m_Trans;
    const GmBox lengthValue{GmVec3{lengthAt.x - 0.16f, lengthAt.y + 0.02f, 0.f}, GmVec3{0.15f, 0.025f, 1.f}};
    u32 yellowFrames = 0;
    for (u32 i = 0; i < 4; ++i)
    {
        for (u32 j = 0; j < 5; ++j)
            Frame(50);
        const SGlPicture focused =
            ShootViewport(*viewport, m_Root.Native(), ("RacePageFocus" + std::to_string(i)).c_str(),
                          PageShotWidth, PageShotHeight);
        if (CountPage(focused, PageRectOf(bothValues), isYellow) > 8)
            ++yellowFrames;
        EXPECT_EQ(CountPage(focused, PageRectOf(value), IsTextWhite), 0u) << "no white left in the value";
        EXPECT_GT(CountPage(focused, PageRectOf(lengthValue), IsTextWhite), 8u)
            << "the other wheels stay white";
    }
    EXPECT_EQ(yellowFrames, 4u) << "the focused wheel's values in yellow";

    // The site's miniature over the black: its sea fills the middle of the
    // preview's place, its land a part of it.
    auto* site = static_cast<COrqMenuShow*>(MenuFind(race, "SitePreview"));
    ASSERT_TRUE(site && site->IsKindOf(COrqMenuShow::ClassId));
    ASSERT_EQ(site->GetShownSite(), game.GetSiteIndex());
    CControlButton* mini = site->GetButtonShow();
    ASSERT_TRUE(mini && mini->GetLocation());
    const GmVec3 at = mini->GetLocation()->m_Trans;
    const SPageRect middle = PageRectOf(GmBox{at, GmVec3{0.1f, 0.1f, 1.f}});
    const u32 area = (middle.m_X1 - middle.m_X0 + 1) * (middle.m_Y1 - middle.m_Y0 + 1);
    const auto isSea = [](SPageRgb c) { return c.b > 110 && c.r < 60 && c.g < 110; };
    const auto isLand = [](SPageRgb c) { return c.g > 100 && c.r > 50 && c.r < 110 && c.b < 80; };
    EXPECT_GT(CountPage(shot, middle, isSea) * 3, area) << "the sea";
    EXPECT_GT(CountPage(shot, PageRectOf(GmBox{at, GmVec3{0.15f, 0.15f, 1.f}}), isLand), 100u) << "the land";
}

// The site page over black: its title, the carousel's front site large in
// the middle with its step buttons under it, the site's miniature under
// them and "Back"; nothing of the race page; every site's name whole and
// clear of the step buttons. A step to La Trinite (Auckland is locked)
// brings its miniature, whose coast fills the top of the square where
// Cowes's sea was.
TEST_F(RacePageGlTest, SitePageShowsTheFrontSiteAndItsMiniature)
{
    GL_TEST_SYSTEM(system);
    std::filesystem::create_directories(m_Root.Native() + "/Shots");
    ASSERT_NO_FATAL_FAILURE(StartGameInWindow(PageShotWidth, PageShotHeight));
    auto* viewport = static_cast<CVisionViewportDx8*>(Game().GetViewport());
    ASSERT_NE(viewport, nullptr);
    ASSERT_NE(viewport->GetDevice(), nullptr) << "no OpenGL device";
    CSalvorin& game = Game();
    game.SetupSearchFolders(m_Engine.Get());
    game.SetConfig(m_Config.Get());
    game.m_ConfigNoBackgroundMenuScene = 1;
    game.SetSiteIndex(0);
    game.ShowMenus();
    CGameMenu* menu = game.GetMainMenu();
    ASSERT_NE(menu, nullptr);
    static_cast<CControlButton*>(MenuFind(menu->GetMainFrame(), "SingleRace"))->DoAction();
    CGameMenuFrame* race = menu->FindFrame("Race");
    ASSERT_EQ(menu->GetTopFrame(), race);
    auto* mini = static_cast<COrqMenuShow*>(MenuFind(race, "SitePreview"));
    ASSERT_TRUE(mini && mini->GetButtonShow());
    mini->GetButtonShow()->DoAction();
    CGameMenuFrame* sites = menu->FindFrame("Sites");
    ASSERT_EQ(menu->GetTopFrame(), sites);
    for (u32 i = 0; i < 20; ++i)
        Frame(50);
    const SGlPicture cowes =
        ShootViewport(*viewport, m_Root.Native(), "SitePage", PageShotWidth, PageShotHeight);

    // Screen x = (table x + 1) / 2 * 640, y = (1 - table y) / 2 * 480; the
    // carousel's front item is seen through the menu camera (60 degrees), so
    // it stands larger and further out than its table place.
    const SPageRect title{190, 30, 270, 70};
    const SPageRect front{245, 225, 335, 275};
    const SPageRect steps{215, 280, 425, 312};
    const SPageRect back{425, 395, 500, 425};
    const SPageRect racePage{10, 90, 110, 200};
    EXPECT_GT(CountPage(cowes, title, IsTextWhite), 100u) << "the title";
    EXPECT_GT(CountPage(cowes, front, IsTextWhite), 300u) << "Cowes in front";
    EXPECT_GT(CountPage(cowes, steps, IsTextWhite), 20u) << "<< and >>";
    EXPECT_GT(CountPage(cowes, back, IsTextWhite), 100u) << "Back";
    EXPECT_EQ(CountPage(cowes, racePage, IsTextWhite), 0u) << "the race page's lines are gone";

    auto* shown = static_cast<COrqMenuShow*>(MenuFind(sites, "SitesPreview"));
    ASSERT_TRUE(shown && shown->GetButtonShow() && shown->GetButtonShow()->GetLocation());
    const GmVec3 at = shown->GetButtonShow()->GetLocation()->m_Trans;
    const auto isSea = [](SPageRgb c) { return c.b > 110 && c.r < 60 && c.g < 110; };
    const auto isLand = [](SPageRgb c) { return c.g > 100 && c.r > 50 && c.r < 110 && c.b < 80; };
    const SPageRect square = PageRectOf(GmBox{at, GmVec3{0.12f, 0.12f, 1.f}});
    const SPageRect top = PageRectOf(GmBox{GmVec3{at.x, at.y + 0.13f, 0.f}, GmVec3{0.12f, 0.012f, 1.f}});
    const u32 topArea = (top.m_X1 - top.m_X0 + 1) * (top.m_Y1 - top.m_Y0 + 1);
    EXPECT_GT(CountPage(cowes, square, isLand), 100u) << "Cowes's island";
    EXPECT_GT(CountPage(cowes, top, isSea) * 2, topArea) << "sea above the island";

    auto* next = static_cast<CControlButton*>(MenuFind(sites, "SiteNext"));
    ASSERT_NE(next, nullptr);
    ExpectTheCarouselClear(cowes, *sites, "Cowes in front");
    next->DoAction();
    ASSERT_EQ(game.GetSiteIndex(), 2u);
    for (u32 i = 0; i < 30; ++i)
        Frame(50);
    const SGlPicture trinite =
        ShootViewport(*viewport, m_Root.Native(), "SitePageTrinite", PageShotWidth, PageShotHeight);
    EXPECT_EQ(shown->GetShownSite(), 2u);
    EXPECT_GT(CountPage(trinite, top, isLand) * 2, topArea) << "La Trinite's coast along the top";
    EXPECT_GT(CountPage(trinite, front, IsTextWhite), 300u) << "La Trinite in front";
    ExpectTheCarouselClear(trinite, *sites, "La Trinite in front");
}
