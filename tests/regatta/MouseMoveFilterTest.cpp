// The mouse filter: the decay-weighted mean of its history, its length kept
// at least 1, and the game's MouseMoveHistory member resizing all three.
#include "regatta/MouseMoveFilter.h"

#include "foundation/MwMemberTestUtil.h"
#include "regatta/SalvorinGameFixture.h"

#include <gtest/gtest.h>

TEST(MouseMoveFilterTest, WeightedMeanOfTheHistory)
{
    CMouseMoveFilter filter;
    EXPECT_EQ(filter.GetLength(), 4u);
    // Weights 1, 0.5, 0.25, 0.125 from the newest; their sum 1.875.
    EXPECT_FLOAT_EQ(filter.Push(1.0f), 1.0f / 1.875f);
    EXPECT_FLOAT_EQ(filter.Push(2.0f), (2.0f + 0.5f) / 1.875f);
    EXPECT_FLOAT_EQ(filter.Push(4.0f), (4.0f + 1.0f + 0.25f) / 1.875f);
    EXPECT_FLOAT_EQ(filter.Push(8.0f), (8.0f + 2.0f + 0.5f + 0.125f) / 1.875f);
    // Five pushes overflow the length of 4, so 1 leaves; the weights now fall on 0, 8, 4 and 2,
    // giving 0 + 4 + 1 + 0.25 over the unchanged 1.875.
    EXPECT_FLOAT_EQ(filter.Push(0.0f), (0.0f + 4.0f + 1.0f + 0.25f) / 1.875f) << "the oldest drops out";
    EXPECT_FLOAT_EQ(filter.GetValue(), filter.m_Value);
    // Index 0 is the newest value (0), so index 1 holds the 8 pushed before it.
    EXPECT_FLOAT_EQ(filter.GetHistory(1), 8.0f);

    // With decay 1 every weight is 1 and their sum is the length, 4; the history becomes 4, 0, 8,
    // 4.
    filter.m_Decay = 1.0f;
    EXPECT_FLOAT_EQ(filter.Push(4.0f), (4.0f + 0.0f + 8.0f + 4.0f) / 4.0f) << "a plain mean";
}

TEST(MouseMoveFilterTest, LengthOnePassesValuesAndZeroIsRefused)
{
    CMouseMoveFilter filter;
    filter.Push(3.0f);
    filter.Push(5.0f);
    // Zero is rejected and the length stays at 4.
    EXPECT_FALSE(filter.SetLength(0));
    EXPECT_EQ(filter.GetLength(), 4u);
    EXPECT_TRUE(filter.SetLength(6));
    EXPECT_EQ(filter.GetLength(), 6u);
    // After pushing 3 then 5, index 0 holds the newest value, 5.
    EXPECT_FLOAT_EQ(filter.GetHistory(0), 5.0f) << "first values kept";
    EXPECT_FLOAT_EQ(filter.GetHistory(5), 0.0f) << "new places hold 0";
    EXPECT_TRUE(filter.SetLength(1));
    // With one place the mean is the value over 1, so even 1e6 comes back exact.
    for (const f32 v : {7.0f, -2.5f, 0.0f, 1e6f})
        EXPECT_EQ(filter.Push(v), v);
}

using MouseMoveHistoryMemberTest = SalvorinGameFixture;

TEST_F(MouseMoveHistoryMemberTest, ResizesTheThreeFiltersButNeverToZero)
{
    CSalvorin& game = Game();
    const u32 two = 2;
    const u32 zero = 0;
    MemberSet(game, CSalvorin::Member_MouseMoveHistory, &two);
    // Zero goes through the member too, and the member still reads 2 afterwards.
    MemberSet(game, CSalvorin::Member_MouseMoveHistory, &zero);
    EXPECT_EQ(MemberGet<u32>(game, CSalvorin::Member_MouseMoveHistory), 2u);
    for (CMouseMoveFilter& filter : game.m_MouseFilters)
    {
        EXPECT_EQ(filter.GetLength(), 2u);
        // A finite result shows the shortened filters still divide by a nonzero weight sum.
        EXPECT_TRUE(std::isfinite(filter.Push(1.0f)));
    }
}
