/*
 * Tests how CFuncKeys searches, inserts and removes key times, and how it answers members set by
 * reflection. KeysAt builds a key set from a list of times. Each table row sets a start index,
 * calls GetFactor, then calls FindKey from the same start, so the two searches are checked against
 * one expected bracket. CFuncKeysTrans shows that replacing or resetting keys goes through the
 * class's own RemoveKey, which also drops the values stored beside each time.
 */
#include "anim/FuncKeys.h"
#include "anim/FuncKeysTrans.h"
#include "foundation/MwTestPaths.h"
#include "foundation/param/MwMemberPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace MwTestPaths;

// The times are taken by value so a brace list can be passed; an empty list gives a node with no
// keys.
CMwNodRef<CFuncKeys> KeysAt(std::vector<f32> times)
{
    CMwNodRef<CFuncKeys> keys = new CFuncKeys;
    keys->GetXs().SetCount(static_cast<u32>(times.size()));
    for (u32 i = 0; i < times.size(); ++i)
        keys->GetXs()[i] = times[i];
    return keys;
}

constexpr u32 NoKey = CFuncKeys::NoKey;

TEST(FuncKeys, SearchAndFactor)
{
    // One search: the key times, the time searched, the index handed in as the search start, the
    // expected lower and upper keys, and the expected factor between them.
    struct SCase
    {
        std::vector<f32> m_Keys;
        f32 m_T;
        u32 m_Start;
        u32 m_Lower;
        u32 m_Upper;
        f32 m_Factor; // below: slightly below 0; NaN: not checked
    };
    // -1 marks a row whose factor is only checked to be a little below zero, so no row can expect
    // exactly -1.
    const f32 below = -1.0f;
    // Row 3 against row 4: a time 0.000005 before the first key still pairs keys 0 and 1 with a
    // small negative factor, while -1 holds key 0 with factor 0. Row 5 does the same past the end:
    // 2.000005 pairs keys 1 and 2 with factor 1.000005. Rows 7 and 8: time 1.0 fits both pairs,
    // and the start decides which one, giving (0, 1, 1.0) from 0 and (1, 2, 0.0) from 1.
    const SCase cases[] = {
        {{2.0f}, -5.0f, 0, 0, 0, 0.0f},
        {{2.0f}, 9.0f, 7, 0, 0, 0.0f},
        {{0, 1, 2}, -0.000005f, 0, 0, 1, below},
        {{0, 1, 2}, -1.0f, 0, 0, 0, 0.0f},
        {{0, 1, 2}, 2.000005f, 0, 1, 2, 1.000005f},
        {{0, 1, 2}, 3.0f, 0, 2, 2, 0.0f},
        {{0, 1, 2}, 1.0f, 0, 0, 1, 1.0f},
        {{0, 1, 2}, 1.0f, 1, 1, 2, 0.0f},
        {{0, 1, 2}, 0.5f, 2, 0, 1, 0.5f},     // tries (2, 0), wraps to (0, 1)
        {{0, 1, 2}, 1.5f, NoKey, 1, 2, 0.5f}, // a start beyond the keys starts at 0
        {{0, 1, 2}, 1.5f, 3, 1, 2, 0.5f},
        {{0, 1, 1.000001f}, 1.0000005f, 1, 1, 2, 0.0f},     // keys within eps: no division
        {{0, 1, 2}, std::nanf(""), 1, 1, 2, std::nanf("")}, // nothing fits: the start itself
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CFuncKeys> keys = KeysAt(c.m_Keys);
        // upper and factor start at 77 and 99, so the checks below prove GetFactor wrote them.
        u32 lower = c.m_Start;
        u32 upper = 77;
        f32 factor = 99.0f;
        ASSERT_TRUE(keys->GetFactor(c.m_T, lower, upper, factor)) << c.m_T;
        EXPECT_EQ(lower, c.m_Lower) << c.m_T << " from " << c.m_Start;
        EXPECT_EQ(upper, c.m_Upper) << c.m_T << " from " << c.m_Start;
        if (c.m_Factor == below)
        {
            EXPECT_LT(factor, 0.0f);
            EXPECT_GT(factor, -0.0001f);
        }
        else if (!std::isnan(c.m_Factor))
        {
            EXPECT_FLOAT_EQ(factor, c.m_Factor) << c.m_T;
        }
        // FindKey must reach the same lower key as GetFactor from the same start.
        u32 index = c.m_Start;
        keys->FindKey(c.m_T, index);
        EXPECT_EQ(index, c.m_Lower);
    }
}

// With no keys, GetFactor returns false, sets both indices to NoKey and leaves the factor as it
// was.
TEST(FuncKeys, NoKeyAnswersNoKey)
{
    CMwNodRef<CFuncKeys> keys = new CFuncKeys;
    u32 lower = 3, upper = 3;
    f32 factor = 42.0f;
    EXPECT_FALSE(keys->GetFactor(1.0f, lower, upper, factor));
    EXPECT_EQ(lower, NoKey);
    EXPECT_EQ(upper, NoKey);
    EXPECT_EQ(factor, 42.0f);
    u32 index = 0;
    keys->FindKey(0.0f, index);
    EXPECT_EQ(index, NoKey);
}

TEST(FuncKeys, InsertionReplacesWithinTheRangeOnly)
{
    struct SCase
    {
        std::vector<f32> m_Keys;
        f32 m_T;
        u32 m_Index;
        std::vector<f32> m_After;
    };
    // 1.000004 and 0.999996 replace key 1 in place and return index 1. A time outside the
    // first-to-last range is always inserted, even 0.000001 away from an end key, and returns its
    // new index. A time equal to the only key replaces it, and an empty set takes the time as key
    // 0.
    const SCase cases[] = {
        {{0, 1, 2}, 1.000004f, 1, {0, 1.000004f, 2}},
        {{0, 1, 2}, 0.999996f, 1, {0, 0.999996f, 2}},
        {{0, 1, 2}, 1.5f, 2, {0, 1, 1.5f, 2}},
        {{0, 1, 2}, -0.000001f, 0, {-0.000001f, 0, 1, 2}},
        {{0, 1, 2}, 2.000001f, 3, {0, 1, 2, 2.000001f}},
        {{0.5f}, 0.5f, 0, {0.5f}},
        {{}, 3.0f, 0, {3.0f}},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CFuncKeys> keys = KeysAt(c.m_Keys);
        EXPECT_EQ(keys->InsertKeyTime(c.m_T), c.m_Index) << c.m_T;
        EXPECT_EQ(std::vector<f32>(keys->GetXs().begin(), keys->GetXs().end()), c.m_After) << c.m_T;
    }
}

// The times go from 3 to 2 and back to 3, but the translations go from 3 to 2, and entry 1 now
// holds old key 2's value (x = 2).
TEST(FuncKeys, ReplacementDropsTheValueThroughRemoveKey)
{
    CMwNodRef<CFuncKeysTrans> trans = new CFuncKeysTrans;
    for (u32 i = 0; i < 3; ++i)
    {
        trans->GetXs().SetCount(i + 1);
        trans->GetXs()[i] = static_cast<f32>(i);
        trans->GetTranslations().SetCount(i + 1);
        trans->GetTranslations()[i] = GmVec3{static_cast<f32>(i), 0.0f, 0.0f};
    }
    EXPECT_EQ(trans->InsertKeyTime(1.000004f), 1u);
    // Key 1's translation went with its time; the caller inserts the new one.
    ASSERT_EQ(trans->GetTranslations().GetCount(), 2u);
    EXPECT_EQ(trans->GetTranslations()[1].x, 2.0f);
}

TEST(FuncKeys, RemovalAndMemberSetsStayInside)
{
    CMwNodRef<CFuncKeys> keys = KeysAt({0, 1, 2});
    // Index 3 and NoKey are both past the 3 keys, so the count stays at 3.
    keys->RemoveKey(3);
    keys->RemoveKey(NoKey);
    EXPECT_EQ(keys->GetKeyCount(), 3u);
    keys->RemoveKey(1);
    EXPECT_EQ(std::vector<f32>(keys->GetXs().begin(), keys->GetXs().end()), (std::vector<f32>{0, 2}));

    CMwMemberPath path;
    const f32 value = 5.0f;
    Fill(path, {M(CFuncKeys::MemberXs), I(1)});
    EXPECT_EQ(keys->ParamSet(&path, &value), 0u);
    EXPECT_EQ(keys->GetXs()[1], 5.0f);
    // Index 2 is past the two keys that remain, so ParamSet returns an error and nothing grows.
    Fill(path, {M(CFuncKeys::MemberXs), I(2)});
    EXPECT_NE(keys->ParamSet(&path, &value), 0u);
    Fill(path, {M(CFuncKeys::MemberXs)});
    EXPECT_EQ(keys->ParamSet(&path, &value), 0u); // the whole array: nothing
    EXPECT_EQ(keys->GetKeyCount(), 2u);

    // Reset runs the class's own removal: the translations go too.
    CMwNodRef<CFuncKeysTrans> trans = new CFuncKeysTrans;
    trans->GetXs().SetCount(1);
    trans->GetXs()[0] = 0.0f;
    trans->GetTranslations().SetCount(1);
    Fill(path, {M(CFuncKeys::MemberReset)});
    // The Reset member takes no value, so null is passed.
    EXPECT_EQ(trans->ParamSet(&path, nullptr), 0u);
    EXPECT_EQ(trans->GetKeyCount(), 0u);
    EXPECT_EQ(trans->GetTranslations().GetCount(), 0u);
}
} // namespace
