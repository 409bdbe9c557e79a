// The main panel of the in-race display on a copy of the built data, as a
// player sees it move: the helm bar's marks slide with the rudder and its
// target, the sail bar's mark with the sheet; a long notice of the racing
// rules shows whole on the message line, which stays clear of the panel's
// buttons and bars.
#include "BuiltRace.h"
#include "HudLayout.h"

#include "geometry/GmBox.h"
#include "geometry/GmMath.h"
#include "regatta/OrqISAFRuleEngine.h"
#include "regatta/OrqLanguage.h"
#include "regatta/OrqMainPanel.h"
#include "regatta/OrqUIEdit.h"
#include "scene/boat/BoatParam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
// The field box of a panel's element tree, its location refreshed.
GmBox IndicatorFieldBox(CPlugTree* tree)
{
    tree->UpdateBBox(true);
    GmIso4 global;
    tree->GetGlobalLocation(global, false);
    GmBox box;
    box.SetTransformed(tree->GetBBox(), global);
    return box;
}

// The middle of a named item of the main panel's layout table.
GmVec3 IndicatorTableCentre(const char* name)
{
    std::ifstream in(std::string(SALVORIN_DATA_TABLES) + "/ui/UIMain.tsv", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    SHudLayout layout;
    std::string error;
    EXPECT_TRUE(ParseHudLayout(text, "UIMain.tsv", layout, error)) << error;
    for (const SHudItem& item : layout.m_Items)
        if (item.m_Name == name)
            return {0.5f * (item.m_X0 + item.m_X1), 0.5f * (item.m_Y0 + item.m_Y1), item.m_Z};
    ADD_FAILURE() << "no item " << name;
    return {};
}
} // namespace

class RaceHudIndicatorsTest : public CBuiltRaceFixture
{
protected:
    COrqMainPanel* MainPanel()
    {
        return static_cast<COrqMainPanel*>(Hud()->GetHudPart(COrqUIPlayer::Hud_Main));
    }
};

// Rudder angles and targets in radians (a quarter of pi is the bar's end),
// the sheet as a share of its range: each mark stands where the value puts
// it on its bar, a value beyond the bar's end at the end.
TEST_F(RaceHudIndicatorsTest, HelmAndSheetMarksFollowTheBoat)
{
    ASSERT_TRUE(StartRace(2));
    COrqMainPanel* panel = MainPanel();
    ASSERT_NE(panel, nullptr);
    CSceneToyBoat* boat = LocalBoat();
    ASSERT_NE(boat, nullptr);
    const CBoatParam* param = boat->GetBoatParam();
    ASSERT_NE(param, nullptr);
    constexpr f32 HelmReach = 5.23f;
    constexpr f32 SheetReach = 6.27f;
    const GmVec3 helmAt = IndicatorTableCentre("barreIndicatorCurrent");
    const GmVec3 goalAt = IndicatorTableCentre("barreIndicatorGoal");
    const GmVec3 sheetAt = IndicatorTableCentre("voileIndicatorCurrent");
    struct SIndicatorCase
    {
        f32 m_Rudder, m_Target, m_Sheet;
    };
    for (const SIndicatorCase& c : {SIndicatorCase{0.3f, -0.5f, 0.25f}, SIndicatorCase{-0.6f, 1.2f, 1.f},
                                    SIndicatorCase{0.f, 0.f, 0.f}})
    {
        SCOPED_TRACE(c.m_Rudder);
        boat->m_fAngleBarre = c.m_Rudder;
        boat->m_fTargetAngleBarre = c.m_Target;
        boat->m_fSheetLetOut = param->m_MaxBorder + c.m_Sheet * (param->m_MaxChoquer - param->m_MaxBorder);
        Hud()->Update();
        const auto reach = [](f32 angle) { return std::clamp(angle / (GmPi / 4.f), -1.f, 1.f); };
        const GmBox helm =
            IndicatorFieldBox(panel->GetElement(COrqMainPanel::El_BarreIndicatorCurrent)->GetElementTree());
        const GmBox goal =
            IndicatorFieldBox(panel->GetElement(COrqMainPanel::El_BarreIndicatorGoal)->GetElementTree());
        const GmBox sheet =
            IndicatorFieldBox(panel->GetElement(COrqMainPanel::El_VoileIndicatorCurrent)->GetElementTree());
        EXPECT_NEAR(helm.m_Center.x, helmAt.x + HelmReach * reach(c.m_Rudder), 1e-3f) << "the rudder's mark";
        EXPECT_NEAR(goal.m_Center.x, goalAt.x + HelmReach * reach(c.m_Target), 1e-3f) << "the target's mark";
        EXPECT_NEAR(helm.m_Center.y, helmAt.y, 1e-3f);
        EXPECT_NEAR(sheet.m_Center.y, sheetAt.y + SheetReach * c.m_Sheet, 1e-3f) << "the sheet's mark";
        EXPECT_NEAR(sheet.m_Center.x, sheetAt.x, 1e-3f);
    }
}

namespace
{
// A text as the message line lays it out, its line breaks read as the
// blanks they replace.
std::string IndicatorUnwrapped(const CFastString& shown)
{
    std::string text(shown.GetText(), shown.GetLength());
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
        text.replace(at, 2, " ");
    return text;
}

bool IndicatorBoxesMeet(const GmBox& a, const GmBox& b)
{
    return std::abs(a.m_Center.x - b.m_Center.x) < a.m_HalfSize.x + b.m_HalfSize.x &&
           std::abs(a.m_Center.y - b.m_Center.y) < a.m_HalfSize.y + b.m_HalfSize.y;
}
} // namespace

// The message line starts empty. The recall notices and the penalty
// reminder of the racing rules, shown as the referee shows them: each is on
// the message line whole, in lines broken between words, over its backing,
// inside the display's field and clear of the main panel's buttons and bars.
TEST_F(RaceHudIndicatorsTest, LongNoticesShowWholeClearOfThePanel)
{
    ASSERT_TRUE(StartRace(2));
    COrqMainPanel* panel = MainPanel();
    ASSERT_NE(panel, nullptr);
    COrqUIEdit* status = panel->GetText(COrqMainPanel::El_Status);
    ASSERT_NE(status, nullptr);
    ASSERT_NE(status->GetElementTree(), nullptr);
    // Nothing to say yet: not the text field's own placeholder word, and no
    // backing.
    EXPECT_STREQ(status->GetText().GetText(), "");
    CPlugTree* backing = panel->FindElementTree(COrqMainPanel::StatusBackName);
    ASSERT_NE(backing, nullptr);
    EXPECT_FALSE(backing->IsVisible());
    for (u32 slot : {COrqISAFRuleEngine::SlotRecallRoundEnd, COrqISAFRuleEngine::SlotRecall, 27u})
    {
        SCOPED_TRACE(slot);
        const std::string notice = COrqLanguage::GetString(slot);
        Hud()->GetMessage().Show(notice.c_str(), 1, 0, 0);
        EXPECT_EQ(IndicatorUnwrapped(status->GetDisplayedText()), notice);
        EXPECT_TRUE(backing->IsVisible());
        const GmBox shown = IndicatorFieldBox(status->GetElementTree());
        EXPECT_LE(shown.m_Center.x + shown.m_HalfSize.x, 5.5f);
        EXPECT_GE(shown.m_Center.x - shown.m_HalfSize.x, -5.5f);
        EXPECT_GE(shown.m_Center.y - shown.m_HalfSize.y, -4.125f);
        for (u32 element = 0; element < COrqMainPanel::ElementCount; ++element)
        {
            if (element == COrqMainPanel::El_Status || panel->GetText(element) != nullptr)
                continue;
            CPlugTree* tree = panel->GetElement(element)->GetElementTree();
            ASSERT_NE(tree, nullptr);
            EXPECT_FALSE(IndicatorBoxesMeet(shown, IndicatorFieldBox(tree))) << "element " << element;
        }
    }
}
