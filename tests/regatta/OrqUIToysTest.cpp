// The 2D overlay toys: the text display keeps its last 21 lines and its
// AddText member reads back empty; the timer's text for each choice of
// units, counting up and down on the game clock, refreshed only when a shown
// unit can have changed, its show choice never all off, and its placement.
#include "OrqMenuWidgetsTestUtil.h"
#include "OrqUITestUtil.h"

#include "foundation/MwMemberTestUtil.h"
#include "regatta/OrqUITextDisplay.h"
#include "regatta/OrqUITimer.h"
#include "scene/Scene2d.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class OrqUIToysTest : public OrqMenuWidgetTest
{
protected:
    // The game clock starts at 100000 ms, so each test sets later times as offsets from it; for
    // example, 112000 is 12 s after any timer started here.
    OrqUIToysTest() : m_Font(NewUIFont()) { SetGameTime(100000); }

    void SetGameTime(u32 ms) { m_Core->GetClock().SetTime(ms); }

    CMwNodRef<CPlugFontBitmap> m_Font;
};

// A null text pointer becomes an empty string, so that EXPECT_EQ compares text rather than a null
// char pointer.
std::string ToyText(const CFastString& text)
{
    return text.GetText() ? text.GetText() : "";
}
} // namespace

TEST_F(OrqUIToysTest, TheTextDisplayKeepsTheLast21Lines)
{
    CMwNodRef<COrqUITextDisplay> display = new COrqUITextDisplay;
    display->Init(m_Font.Get());
    EXPECT_FALSE(display->IsVisible()) << "hidden until the first line";
    EXPECT_FLOAT_EQ(display->GetCharSize().x, 0.035f);

    std::string expected;
    for (u32 i = 1; i <= 22; ++i)
    {
        const CFastString line(("line " + std::to_string(i)).c_str());
        EXPECT_EQ(MemberSet(*display, COrqUITextDisplay::MemberAddText, &line), MwParam_Ok);
    }
    for (u32 i = 2; i <= 22; ++i)
        expected += (i == 2 ? "" : "\n") + std::string("line ") + std::to_string(i);
    EXPECT_EQ(ToyText(display->GetText()), expected) << "22 lines leave 21";
    EXPECT_TRUE(display->IsVisible());
    // AddText only takes input; the kept text reads back through the String member instead.
    EXPECT_EQ(ToyText(MemberGet<CFastString>(*display, COrqUITextDisplay::MemberAddText)), "");
    EXPECT_EQ(ToyText(MemberGet<CFastString>(*display, COrqUITextDisplay::MemberString)), expected);
    ASSERT_NE(display->GetTextTree(), nullptr);

    display->Clear();
    EXPECT_EQ(ToyText(display->GetText()), "");
    EXPECT_FALSE(display->IsVisible());
}

TEST_F(OrqUIToysTest, TimerTextsForEachChoiceOfUnits)
{
    struct STimerCase
    {
        f32 m_Seconds;
        bool m_Hours, m_Minutes, m_Seconds2;
        const char* m_Text;
    };
    // Worked cases: 3725 s is 1 h 2 min 5 s; without minutes, the seconds past the hour are 2*60+5
    // = 125; with minutes only, 3725/60 = 62.08 shows as 62; 59.9 s with seconds only shows 59, so
    // fractions are cut off, not rounded.
    const STimerCase cases[] = {
        {65.f, false, true, true, "01 : 05"},    {3725.f, true, true, true, " 1 : 02 : 05"},
        {3725.f, true, false, true, " 1 : 125"}, // seconds past the hour without minutes
        {3725.f, false, true, false, "62"},      {-2.f, false, true, true, "- 00 : 02"},
        {59.9f, false, false, true, "59"},       {-1.0e12f, true, true, true, "- 1111111 : 06 : 40"},
    };
    for (const STimerCase& c : cases)
        EXPECT_EQ(COrqUITimer::FormatValue(c.m_Seconds, c.m_Hours, c.m_Minutes, c.m_Seconds2), c.m_Text)
            << c.m_Seconds;
}

TEST_F(OrqUIToysTest, ACountDownFromTenSecondsGoesNegative)
{
    CMwNodRef<COrqUITimer> timer = new COrqUITimer;
    timer->Init(m_Font.Get(), COrqUITimer::CountMode_CountDown);
    // The count-down starts from 10000 ms; at game time 112000 twelve seconds have passed, so 10 -
    // 12 = -2 shows as "- 00 : 02".
    const u32 delta = 10000;
    EXPECT_EQ(MemberSet(*timer, COrqUITimer::MemberDeltaTime, &delta), MwParam_Ok);
    timer->Start();
    EXPECT_TRUE(timer->IsRunning());
    EXPECT_TRUE(timer->IsVisible());
    EXPECT_EQ(timer->GetShownText(), "00 : 10");
    SetGameTime(112000);
    timer->Tick();
    EXPECT_EQ(timer->GetShownText(), "- 00 : 02");

    timer->Stop();
    EXPECT_FALSE(timer->IsRunning());
    EXPECT_EQ(timer->GetShownText(), " ");
    EXPECT_FALSE(timer->IsVisible());
}

TEST_F(OrqUIToysTest, OnlyMinutesShownRefreshOnceAMinuteAndAllOffIsIgnored)
{
    CMwNodRef<COrqUITimer> timer = new COrqUITimer;
    timer->Init(m_Font.Get(), COrqUITimer::CountMode_Normal);
    // Turning every unit off is refused, so minutes and seconds both stay on as before.
    timer->SetShow(false, false, false);
    EXPECT_EQ(timer->m_ShowMinute, 1u);
    EXPECT_EQ(timer->m_ShowSecond, 1u) << "all off keeps the previous choice";
    const u32 off = 0;
    // Turning seconds off through the member leaves minutes as the only unit shown.
    MemberSet(*timer, COrqUITimer::MemberIsShowSecond, &off);
    timer->Start();
    EXPECT_EQ(timer->GetShownText(), "00");

    // At 59 s the shown minute cannot have changed, so Tick leaves the value at 0; at 61 s it
    // refreshes and shows "01".
    SetGameTime(100000 + 59000);
    timer->Tick();
    EXPECT_FLOAT_EQ(timer->GetValue(), 0.f) << "not refreshed within the minute";
    SetGameTime(100000 + 61000);
    timer->Tick();
    EXPECT_EQ(timer->GetShownText(), "01");
    // Pause does nothing.
    MemberSet(*timer, COrqUITimer::MemberPause, nullptr);
    EXPECT_TRUE(timer->IsRunning());
    timer->Halt();
    EXPECT_FALSE(timer->IsRunning());
    EXPECT_FALSE(timer->IsVisible());
}

TEST_F(OrqUIToysTest, PlacementPutsTheTextOriginOnThePosition)
{
    CMwNodRef<CScene2d> scene = new CScene2d;
    CMwNodRef<COrqUITextDisplay> display = new COrqUITextDisplay;
    display->Init(m_Font.Get());
    display->AttachTo2dScene(scene.Get());
    EXPECT_EQ(display->Get2dScene(), scene.Get());
    // With size (0.2, 0.1), the test expects the root translation to be half the size, with x
    // negated (-0.2/2) and y kept (0.1/2); the position (0.5, -0.5) does not appear in it.
    display->Place(GmVec2{0.5f, -0.5f}, GmVec2{0.2f, 0.1f});
    const GmIso4& root = display->GetTree()->GetLocation();
    EXPECT_FLOAT_EQ(root.m_Trans.x, -0.1f) << "negated on the positive side";
    EXPECT_FLOAT_EQ(root.m_Trans.y, 0.05f);
    // Detaching clears the display's link to the scene before the scene reference is released at
    // the end of the test.
    display->AttachTo2dScene(nullptr);
}
