// The enum wheel: the faces found in the instance, the short-way turn, the
// window of shown values at the ends of a list, the arrows' directions, the
// focus shader under the cursor (the focus pulse's own test counts
// allocations: allocations/OrqMenuEnumPulseTest.cpp).
#include "OrqMenuEnumTestUtil.h"
#include "OrqUITestUtil.h"

#include "plug/shader/PlugShaderApply.h"
#include "plug/visual/PlugVisual.h"
#include "regatta/OrqMenuEnum.h"
#include "regatta/OrqMenuShow.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using OrqMenuEnumTest = OrqMenuEnumFixture;
} // namespace

// Unbound, the wheel starts with the label "Label" and 8 faces; once bound to PlayerType and built
// with no main solid, it gets a root tree but no wheel tree, so it behaves as an ordinary enum.
TEST_F(OrqMenuEnumTest, WithoutAMainSolidItIsAPlainEnum)
{
    CMwNodRef<COrqMenuEnum> plain = new COrqMenuEnum;
    EXPECT_STREQ(plain->GetWheelLabel().GetText(), "Label");
    EXPECT_EQ(plain->m_NbEnumObjects, 8u);
    m_Record = new COrqPlayerInfo;
    ASSERT_TRUE(plain->BindMember(m_Record.Get(), "PlayerType"));
    plain->SetEnumIndex(0);
    plain->BuildVisual();
    EXPECT_NE(plain->GetRootTree(), nullptr);
    EXPECT_EQ(plain->GetWheelTree(), nullptr);
}

TEST_F(OrqMenuEnumTest, TheFacesAndTheValuesAroundTheWheelPosition)
{
    // NewWheelSolid adds the holders in reverse order, so this checks that faces are indexed by
    // the number in their name (face c is "Enum<c+1>"), and that "Enum0" and "Enum99" are not
    // among the 8.
    CMwNodRef<COrqMenuEnum> wheel = NewWheel(8, 1, false);
    ASSERT_EQ(wheel->GetFaceCount(), 8u);
    for (u32 c = 0; c < 8; ++c)
        EXPECT_STREQ(wheel->GetFace(c)->GetId().GetName().GetText(),
                     ("Enum" + std::to_string(c + 1)).c_str());
    ASSERT_NE(wheel->GetWheelTree(), nullptr);
    ASSERT_NE(wheel->GetDecrTree(), nullptr);
    // Wheel position 0, value 1: faces 8, 1 and 2 show values 0, 1 and 2.
    for (u32 c = 0; c < 8; ++c)
    {
        CPlugTree* text = TextOf(*wheel, c);
        ASSERT_NE(text, nullptr) << c;
        // The window around position 0 covers faces 7, 0 and 1 ("Enum8", "Enum1" and "Enum2"); on
        // those faces the text is shown and the face tree itself is hidden, and on all the others
        // the reverse holds.
        const bool shown = c == 0 || c == 1 || c == 7;
        EXPECT_EQ(text->IsVisible(), shown) << c;
        EXPECT_EQ(wheel->GetFace(c)->IsVisible(), !shown) << c;
    }
    // The last child of the label tree's parent must be the one named "LabelTree", so building the
    // visual appends it after the solid's own children.
    CPlugTree* label =
        wheel->GetLabelTree()->GetParent()->GetChild(wheel->GetLabelTree()->GetParent()->GetChildCount() - 1);
    EXPECT_STREQ(label->GetId().GetName().GetText(), "LabelTree");
}

TEST_F(OrqMenuEnumTest, TheWheelTurnsTheShortWay)
{
    // The list wraps (values 0 to 3) and has 8 faces, so a step below 0 goes to 3 and the wheel
    // position goes back one face.
    CMwNodRef<COrqMenuEnum> wheel = NewWheel(8, 0, true);
    Pick(*wheel, wheel->GetIncrTree()); // down: 0 -> 3, position 0 -> 7
    EXPECT_EQ(wheel->GetEnumIndex(), 3u);
    EXPECT_EQ(wheel->GetWheelPosition(), 7u);
    EXPECT_EQ(wheel->GetDirection(), -1);
    Frame(250);
    wheel->StepAnimation();
    // Halfway through the turn (250 ms), the angle is the mean of the start angle 2π and the
    // target 7π/4: π + 7π/8 = 15π/8.
    EXPECT_NEAR(wheel->GetAngle(), 0.5f * 2 * OrqWheelPi + 0.5f * 7 * OrqWheelPi / 4, 1e-4f)
        << "from 2 pi down to 7/8 turn";
    // The turn is still running, so this pick must leave the value alone.
    Pick(*wheel, wheel->GetDecrTree());
    EXPECT_EQ(wheel->GetEnumIndex(), 3u) << "a step while turning is ignored";
    Frame(250);
    wheel->StepAnimation();
    // After a further 250 ms the turn is over and the angle rests exactly on position 7's angle,
    // 7π/4.
    EXPECT_FALSE(wheel->IsTurning());
    EXPECT_NEAR(wheel->GetAngle(), 7 * OrqWheelPi / 4, 1e-4f);

    Pick(*wheel, wheel->GetDecrTree()); // up: 3 -> 0, position 7 -> 0
    EXPECT_EQ(wheel->GetEnumIndex(), 0u);
    EXPECT_EQ(wheel->GetWheelPosition(), 0u);
    Frame(250);
    wheel->StepAnimation();
    // To go from position 7 back to 0 the short way, the start angle is moved down a full turn to
    // 7π/4 − 2π = −π/4; halfway there the angle is −π/8.
    EXPECT_NEAR(wheel->GetStartAngle(), 7 * OrqWheelPi / 4 - 2 * OrqWheelPi, 1e-4f);
    EXPECT_NEAR(wheel->GetAngle(), 0.5f * (7 * OrqWheelPi / 4 - 2 * OrqWheelPi), 1e-4f);
    // 300 ms is more than the time left in the turn, so the angle settles on exactly 0 and the
    // direction goes back to 0.
    Frame(300);
    wheel->StepAnimation();
    EXPECT_NEAR(wheel->GetAngle(), 0.f, 1e-6f);
    EXPECT_EQ(wheel->GetDirection(), 0);
}

TEST_F(OrqMenuEnumTest, TheWindowAtTheEndsOfAListThatDoesNotWrap)
{
    // Each case gives the value, whether the list wraps, and the expected window offsets from the
    // current face.
    struct SCase
    {
        u32 m_Value;
        bool m_Wrap;
        s32 m_Lo, m_Hi;
    };
    // Without wrap, value 0 has nothing before it (lo 0) and value 3, the last, has nothing after
    // it (hi 0); with wrap the window is always −1 to 1.
    for (const SCase& c : {SCase{0, false, 0, 1}, SCase{1, false, -1, 1}, SCase{3, false, -1, 0},
                           SCase{0, true, -1, 1}, SCase{3, true, -1, 1}})
    {
        CMwNodRef<COrqMenuEnum> wheel = NewWheel(8, c.m_Value, c.m_Wrap);
        // Both are seeded with 9, so a GetWindow that wrote nothing would fail both checks.
        s32 lo = 9, hi = 9;
        wheel->GetWindow(lo, hi);
        EXPECT_EQ(lo, c.m_Lo) << c.m_Value << c.m_Wrap;
        EXPECT_EQ(hi, c.m_Hi) << c.m_Value << c.m_Wrap;
    }
    // At the first value the face before the current one shows nothing.
    CMwNodRef<COrqMenuEnum> first = NewWheel(8, 0, false);
    // Face 7 is the one before position 0; it has no value to show when the list does not wrap and
    // the value is 0.
    EXPECT_FALSE(TextOf(*first, 7)->IsVisible());
    EXPECT_TRUE(TextOf(*first, 1)->IsVisible());

    // While turning after an increment the window opens one face back.
    CMwNodRef<COrqMenuEnum> turning = NewWheel(8, 1, false);
    // EnumDecr steps up, from 1 to 2; while the wheel turns, the window keeps the face being left,
    // so lo reaches −2.
    Pick(*turning, turning->GetDecrTree());
    s32 lo = 0, hi = 0;
    turning->GetWindow(lo, hi);
    EXPECT_EQ(lo, -2);
    EXPECT_EQ(hi, 1) << "value 2 of 4 is the second to last";
}

// Mend: in a two-value list both ends narrow the window.
TEST_F(OrqMenuEnumTest, BothEndsNarrowAShortList)
{
    // A wheel bound to ShowType with no solid; at value 0 the window is cut at the low end (lo 0)
    // and reaches only to hi 1.
    CMwNodRef<COrqMenuShow> show = new COrqMenuShow;
    CMwNodRef<COrqMenuEnum> wheel = new COrqMenuEnum;
    ASSERT_TRUE(wheel->BindMember(show.Get(), "ShowType"));
    wheel->SetEnumIndex(0);
    s32 lo = 9, hi = 9;
    wheel->GetWindow(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 1);
}

TEST_F(OrqMenuEnumTest, TheArrowsAndTheFocusShader)
{
    CMwNodRef<COrqMenuEnum> wheel = NewWheel(8, 1, false);
    CMwNodRef<CPlugShader> focus = new CPlugShaderApply;
    // The focus shader is set as an override on the picked arrow only; picking the other arrow
    // moves it there and clears the first arrow's override.
    wheel->SetWheelFocusShader(focus.Get());
    wheel->SetPickedItem(wheel->GetDecrTree());
    EXPECT_EQ(wheel->GetDecrTree()->GetShaderOverride(), focus.Get());
    wheel->SetPickedItem(wheel->GetIncrTree());
    EXPECT_EQ(wheel->GetDecrTree()->GetShaderOverride(), nullptr);
    EXPECT_EQ(wheel->GetIncrTree()->GetShaderOverride(), focus.Get());
    // DoAction acts on the picked tree, here EnumIncr.
    wheel->DoAction();
    EXPECT_EQ(wheel->GetEnumIndex(), 0u) << "EnumIncr steps down";
    // 600 ms is longer than a turn, so the next pick is not dropped as a step during a turn.
    Frame(600);
    wheel->StepAnimation();
    Pick(*wheel, wheel->GetDecrTree());
    EXPECT_EQ(wheel->GetEnumIndex(), 1u) << "EnumDecr steps up";
    // Picking the label is not a step, so the value stays 1.
    Pick(*wheel, wheel->GetLabelTree());
    EXPECT_EQ(wheel->GetEnumIndex(), 1u);
}

// Mend: without faces to turn (NbEnumObjects 0) a step changes the value and
// the wheel stays.
TEST_F(OrqMenuEnumTest, NoFacesStepsWithoutTurning)
{
    // With no faces, a step from value 1 to 2 sets no turn and leaves the wheel position at 0.
    CMwNodRef<COrqMenuEnum> wheel = NewWheel(0, 1, false);
    EXPECT_EQ(wheel->GetFaceCount(), 0u);
    Pick(*wheel, wheel->GetDecrTree());
    EXPECT_EQ(wheel->GetEnumIndex(), 2u);
    EXPECT_FALSE(wheel->IsTurning());
    EXPECT_EQ(wheel->GetWheelPosition(), 0u);

    // With the most faces asked for and only Enum1 and Enum2 in the solid, the count comes from
    // the trees that are found: three, including "Enum99" but not "Enum0".
    wheel->m_NbEnumObjects = 0xFFFFFFFFu;
    wheel->SetMainSolid(NewWheelSolid(2).Get());
    wheel->BuildVisual();
    EXPECT_EQ(wheel->GetFaceCount(), 3u) << "Enum1, Enum2 and Enum99";
}
