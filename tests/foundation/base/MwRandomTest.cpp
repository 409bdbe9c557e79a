/*
 * Checks CMwRandom's values after a seed, its 0..Max range over a long run, and that GetMwRandom's
 * shared instance runs apart from others; a default-constructed generator draws as if seeded with
 * 1.
 */
#include "foundation/base/MwRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// Draws count values in order, each Next advancing the state; a count of 0 gives an empty vector.
std::vector<u32> Draw(CMwRandom& random, int count)
{
    std::vector<u32> values;
    for (int i = 0; i < count; ++i)
        values.push_back(random.Next());
    return values;
}

// The first values after each seed, worked out by hand from the congruence.
const std::vector<u32> kAfterSeed1 = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
const std::vector<u32> kAfterSeed12345 = {7584, 19164, 25795, 22125, 5828, 23405, 27477, 5413, 29072, 23404};
} // namespace

TEST(MwRandom, FirstValuesAfterASeed)
{
    CMwRandom unseeded;
    EXPECT_EQ(Draw(unseeded, 10), kAfterSeed1); // seed 1 until seeded

    CMwRandom random(12345);
    EXPECT_EQ(Draw(random, 10), kAfterSeed12345);
    random.Seed(1);
    EXPECT_EQ(Draw(random, 10), kAfterSeed1);
    // Seed 0 gives its own sequence rather than falling back to seed 1's.
    random.Seed(0);
    EXPECT_EQ(Draw(random, 3), (std::vector<u32>{38, 7719, 21238}));
}

TEST(MwRandom, StaysInRangeAcrossTheStateWrap)
{
    // The state passes 2^32 many times over: values never leave 0..32767 and reach both ends.
    CMwRandom random(0xFFFFFFFFu);
    // Each bound starts at the far end, so the final checks pass only if some value reached 0 and
    // some reached Max.
    u32 lowest = CMwRandom::Max;
    u32 highest = 0;
    for (int i = 0; i < 200000; ++i)
    {
        const u32 value = random.Next();
        ASSERT_LE(value, CMwRandom::Max);
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    EXPECT_EQ(lowest, 0u);
    EXPECT_EQ(highest, CMwRandom::Max);
}

TEST(MwRandom, ProcessWideGeneratorIsOneInstanceApartFromOthers)
{
    CMwRandom& shared = GetMwRandom();
    EXPECT_EQ(&shared, &GetMwRandom());
    shared.Seed(12345);
    CMwRandom own(1);
    // Draws alternate between the two generators, yet each gives its own seed's next value, so
    // they share no state.
    EXPECT_EQ(own.Next(), kAfterSeed1[0]);
    EXPECT_EQ(GetMwRandom().Next(), kAfterSeed12345[0]);
    EXPECT_EQ(GetMwRandom().Next(), kAfterSeed12345[1]);
    EXPECT_EQ(own.Next(), kAfterSeed1[1]);
}
