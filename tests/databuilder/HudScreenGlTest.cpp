// The in-race display of the built data on the OpenGL backend: a race
// started by the game on a copy of the built data in a 640 x 480 window,
// read back through the viewport's screenshot. Probe pixels on the
// chronometer's button, the countdown (red in the last ten seconds, white
// 250 ms later), the heel gauge's needle, the rules dock's handle, the
// start panel's first flag and, once the local boat has finished, the
// results panel's rows (the local row red). The pictures are written as TGA
// files into the test's temporary folder (kept in the working folder with
// SALVORIN_KEEP_PICTURES=1).
#include "BuiltRace.h"
#include "HudLayout.h"
#include "ViewportShot.h"

#include "platform/GlTestHarness.h"
#include "regatta/OrqHudDock.h"
#include "regatta/OrqMainPanel.h"
#include "regatta/OrqResultsPanel.h"
#include "regatta/OrqUIEdit.h"
#include "vision/VisionViewportDx8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr u32 ShotWidth = 640;
constexpr u32 ShotHeight = 480;

struct SShotPixel
{
    u32 m_X, m_Y;
};

// The pixel under a point of the HUD field: x from 5.5 (the left edge) to
// -5.5 (the right edge), y from 4.125 (the top) to -4.125, over the whole
// window.
SShotPixel ShotFieldPixel(f32 x, f32 y)
{
    const f32 wx = -1.f + (x + 5.5f) / 11.f * 2.f;
    const f32 wy = -1.f + (y + 4.125f) / 8.25f * 2.f;
    const auto clamp = [](f32 v, u32 size) { return std::min(size - 1, u32(std::max(0.f, v))); };
    return {clamp((1.f - wx) * 0.5f * ShotWidth, ShotWidth),
            clamp((1.f - wy) * 0.5f * ShotHeight, ShotHeight)};
}

struct SShotRgb
{
    int r, g, b;
};

SShotRgb ShotAt(const SGlPicture& picture, SShotPixel p)
{
    const u8* bgra = picture.At(p.m_X, p.m_Y);
    return {bgra[2], bgra[1], bgra[0]};
}

// The colour the layout table gives an item, as 0..255 channels.
SShotRgb TableColour(const SHudItem& item)
{
    return {int(item.m_Rgb[0] * 255.f + 0.5f), int(item.m_Rgb[1] * 255.f + 0.5f),
            int(item.m_Rgb[2] * 255.f + 0.5f)};
}

// Whether a colour is the expected one, each channel within the tolerance.
::testing::AssertionResult ShotSame(SShotRgb actual, SShotRgb expected, int tolerance = 8)
{
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    char text[96];
    std::snprintf(text, sizeof text, "%02X%02X%02X instead of %02X%02X%02X", actual.r, actual.g, actual.b,
                  expected.r, expected.g, expected.b);
    return ::testing::AssertionFailure() << text;
}

// The pixels of a field rectangle that pass a test.
u32 CountPixels(const SGlPicture& picture, f32 x0, f32 y0, f32 x1, f32 y1,
                const std::function<bool(SShotRgb)>& test)
{
    const SShotPixel a = ShotFieldPixel(x0, y0);
    const SShotPixel b = ShotFieldPixel(x1, y1);
    u32 count = 0;
    for (u32 y = std::min(a.m_Y, b.m_Y); y <= std::max(a.m_Y, b.m_Y); ++y)
        for (u32 x = std::min(a.m_X, b.m_X); x <= std::max(a.m_X, b.m_X); ++x)
            count += test(ShotAt(picture, {x, y})) ? 1 : 0;
    return count;
}

bool IsRed(SShotRgb c)
{
    return c.r >= 240 && c.g <= 150 && c.b <= 150;
}
bool IsWhite(SShotRgb c)
{
    return c.r >= 240 && c.g >= 240 && c.b >= 240;
}

// A layout table of the data folder's sources.
SHudLayout ReadShotLayout(const char* table)
{
    std::ifstream in(std::string(SALVORIN_DATA_TABLES) + "/ui/" + table, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    SHudLayout layout;
    std::string error;
    EXPECT_TRUE(ParseHudLayout(text, table, layout, error)) << error;
    return layout;
}

const SHudItem* FindShotItem(const SHudLayout& layout, const char* name)
{
    for (const SHudItem& item : layout.m_Items)
        if (item.m_Name == name)
            return &item;
    ADD_FAILURE() << "no item " << name;
    return nullptr;
}

// The field box of a named sub-tree of a panel as the display places it.
bool ElementBox(COrqUIBase* part, const char* name, GmBox& box)
{
    CPlugTree* tree = part ? part->FindElementTree(name) : nullptr;
    if (tree == nullptr)
        return false;
    tree->UpdateBBox(true);
    GmIso4 global;
    tree->GetGlobalLocation(global, false);
    box.SetTransformed(tree->GetBBox(), global);
    return true;
}

} // namespace

class HudScreenGlTest : public CBuiltRaceFixture
{
protected:
    // Draws one frame with the screenshot request and reads the picture back
    // (the file's rows run from the bottom, B, G, R).
    SGlPicture Shoot(const char* name) { return ShootRace(name, ShotWidth, ShotHeight); }

    f32 Remaining() { return Game().GetRaceRegatta()->GetRemainingTime(); }

    // Frames until the countdown shows less than the seconds given.
    void RunToRemaining(f32 seconds)
    {
        for (u32 i = 0; i < 100000 && Remaining() > seconds; ++i)
            RaceFrame();
        Hud()->Update();
    }
};

TEST_F(HudScreenGlTest, RaceDisplayOfTheBuiltData)
{
    GL_TEST_SYSTEM(system);
    std::filesystem::create_directories(m_Root.Native() + "/Shots");
    ASSERT_NO_FATAL_FAILURE(StartGameInWindow(ShotWidth, ShotHeight));
    auto* viewport = static_cast<CVisionViewportDx8*>(Game().GetViewport());
    ASSERT_NE(viewport, nullptr);
    ASSERT_NE(viewport->GetDevice(), nullptr) << "no OpenGL device";
    ASSERT_TRUE(StartRace(2));
    COrqUIPlayer* hud = Hud();
    ASSERT_NO_FATAL_FAILURE(RunUndrawn());
    // The docks start as the player left them (folded, at first): the heel
    // gauge and the rules dock in the pose their solids give them.
    for (u32 part : {COrqUIPlayer::Hud_Heel, COrqUIPlayer::Hud_Rules})
    {
        auto* dock = static_cast<COrqHudDock*>(hud->GetHudPart(part));
        ASSERT_NE(dock, nullptr);
        dock->SetState(0);
    }

    // 9.6 s before the signal the countdown is red (it blinks in steps of
    // 250 ms), 250 ms later white.
    RunToRemaining(9.6f);
    const SGlPicture red = Shoot("HudCountdownRed");
    RunToRemaining(9.35f);
    const SGlPicture white = Shoot("HudCountdownWhite");

    // The countdown: centred, two units below the middle of the field.
    EXPECT_GT(CountPixels(red, 1.f, -1.5f, -1.f, -2.5f, IsRed), 20u) << "red in the last 10 s";
    EXPECT_EQ(CountPixels(red, 1.f, -1.5f, -1.f, -2.5f, IsWhite), 0u);
    EXPECT_GT(CountPixels(white, 1.f, -1.5f, -1.f, -2.5f, IsWhite), 20u) << "white 250 ms later";

    // Elements in the colours of their tables, where the display puts them.
    const SHudLayout main = ReadShotLayout("UIMain.tsv");
    const SHudLayout heel = ReadShotLayout("UIGite.tsv");
    const SHudLayout rules = ReadShotLayout("UIISAFNew.tsv");
    const SHudLayout penalty = ReadShotLayout("UIPenalty.tsv");
    // Before the start the first start-flag slot wears the class flag: the
    // shader the solid gives "Penal5".
    struct SProbe
    {
        u32 m_Part;
        const SHudLayout* m_Layout;
        const char* m_Name;
        const char* m_ColourOf;
        int m_Tolerance;
    };
    // The needle, a few pixels wide at an angle, is softened at its edges.
    for (const SProbe& probe : {SProbe{COrqUIPlayer::Hud_Main, &main, "chronoStart", "chronoStart", 8},
                                SProbe{COrqUIPlayer::Hud_Heel, &heel, "flecheGite", "flecheGite", 24},
                                SProbe{COrqUIPlayer::Hud_Rules, &rules, "dockIsaf", "dockIsaf", 8},
                                SProbe{COrqUIPlayer::Hud_Penalty, &penalty, "Penal1", "Penal5", 8}})
    {
        SCOPED_TRACE(probe.m_Name);
        const SHudItem* item = FindShotItem(*probe.m_Layout, probe.m_ColourOf);
        ASSERT_NE(item, nullptr);
        GmBox box;
        ASSERT_TRUE(ElementBox(hud->GetHudPart(probe.m_Part), probe.m_Name, box));
        const GmVec3 lo = box.GetMin();
        const GmVec3 hi = box.GetMax();
        const SShotRgb colour = TableColour(*item);
        // A needle stands at an angle in its box: a share of the box holds it.
        const u32 inColour =
            CountPixels(white, hi.x, hi.y, lo.x, lo.y,
                        [&](SShotRgb c) { return bool(ShotSame(c, colour, probe.m_Tolerance)); });
        EXPECT_GE(inColour, 10u);
        // A handle's caption fills its middle: its end is probed instead.
        const bool handle = std::string(probe.m_Name) == "dockIsaf";
        const SShotPixel middle = ShotFieldPixel(handle ? hi.x - 0.04f : box.m_Center.x, box.m_Center.y);
        EXPECT_TRUE(probe.m_Part == COrqUIPlayer::Hud_Heel || ShotSame(ShotAt(white, middle), colour))
            << middle.m_X << "," << middle.m_Y << " " << ShotSame(ShotAt(white, middle), colour).message();
    }

    // Every dock's handle carries its caption in white over its grey.
    for (u32 part : {COrqUIPlayer::Hud_Rules, COrqUIPlayer::Hud_Chat, COrqUIPlayer::Hud_Heel,
                     COrqUIPlayer::Hud_Efficiency, COrqUIPlayer::Hud_Radar, COrqUIPlayer::Hud_Compass})
    {
        SCOPED_TRACE(part);
        auto* dock = static_cast<COrqHudDock*>(hud->GetHudPart(part));
        ASSERT_NE(dock, nullptr);
        GmBox box;
        ASSERT_TRUE(ElementBox(dock, dock->GetHandleName().GetText(), box));
        const GmVec3 lo = box.GetMin();
        const GmVec3 hi = box.GetMax();
        EXPECT_GT(CountPixels(white, hi.x, hi.y, lo.x, lo.y, IsWhite), 10u) << "the caption";
    }

    // The local boat sailed to the finish by a computer helmsman: the results
    // panel shows the finishers' rows, the local one red.
    SailLocalBoat();
    ASSERT_TRUE(RunToLocalFinish(30 * 60 * 1000)) << "the local boat did not finish in 30 minutes";
    RaceFrame();
    hud->Update();
    const SGlPicture results = Shoot("HudResults");
    auto* panel = static_cast<COrqResultsPanel*>(hud->GetHudPart(COrqUIPlayer::Hud_Results));
    ASSERT_NE(panel, nullptr);
    const auto& finishers = Game().GetReferee()->GetRulesEngine()->GetResults();
    ASSERT_GE(finishers.GetCount(), 1u);
    bool localSeen = false;
    for (u32 j = 0; j < finishers.GetCount() && j < COrqResultsPanel::RowCount; ++j)
    {
        SCOPED_TRACE(j);
        char name[16];
        std::snprintf(name, sizeof name, "AName0%u", j);
        GmBox box;
        ASSERT_TRUE(ElementBox(panel, name, box));
        const GmVec3 lo = box.GetMin();
        const GmVec3 hi = box.GetMax();
        const bool local = finishers[j]->m_Name.Compare(Game().GetPlayer(0)->GetName()) == 0;
        localSeen |= local;
        const u32 reds = CountPixels(results, hi.x, hi.y, lo.x, lo.y, IsRed);
        const u32 whites = CountPixels(results, hi.x, hi.y, lo.x, lo.y, IsWhite);
        if (local)
        {
            EXPECT_GT(reds, 10u) << "the local row in red";
            EXPECT_EQ(whites, 0u);
        }
        else
        {
            EXPECT_GT(whites, 10u) << "another finisher's row in white";
            EXPECT_EQ(reds, 0u);
        }
    }
    EXPECT_TRUE(localSeen);
}
