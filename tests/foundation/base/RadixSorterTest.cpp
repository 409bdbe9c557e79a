/*
 * Checks CRadixSorter, which leaves ranks where place j holds the index of the j-th smallest key.
 * A sorter keeps its last ranks as the starting order for the next sort of the same count. It also
 * counts calls, and hits where the keys already stand in that order, and reports the byte passes
 * of its last sort. SortRecordsByRealKey moves whole records by an f32 key at a given offset and
 * fills both index maps.
 */
#include "foundation/base/RadixSorter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <numeric>
#include <vector>

namespace
{

// Place j holds the index of the j-th smallest key, e.g. keys {3, -1, 0, -5} give {3, 1, 2, 0}.
std::vector<u32> Ranks(const CRadixSorter& sorter)
{
    return std::vector<u32>(sorter.GetRanks(), sorter.GetRanks() + sorter.GetSize());
}

// Copies the s32 bit patterns into u32 words so SortIntegers, told the keys are signed, orders
// them by two's complement value; a fresh sorter means no previous order carries in.
std::vector<u32> SortSigned(std::vector<s32> keys)
{
    CRadixSorter sorter;
    std::vector<u32> bits(keys.size());
    std::memcpy(bits.data(), keys.data(), keys.size() * sizeof(u32));
    sorter.SortIntegers(bits.data(), static_cast<u32>(bits.size()), true);
    return Ranks(sorter);
}

std::vector<u32> SortReals(const std::vector<f32>& keys)
{
    CRadixSorter sorter;
    sorter.SortReals(keys.data(), static_cast<u32>(keys.size()));
    return Ranks(sorter);
}

// Deterministic pseudo-random words for the larger cases.
struct SLcg
{
    u32 m_State;
    u32 Next()
    {
        m_State = m_State * 1664525u + 1013904223u;
        return m_State;
    }
};

} // namespace

TEST(RadixSorter, GivenKeysGiveTheirRanks)
{
    EXPECT_EQ(SortSigned({3, -1, 0, -5}), (std::vector<u32>{3, 1, 2, 0}));

    CRadixSorter unsignedSorter;
    const u32 unsignedKeys[] = {0xFFFFFFFFu, 1u};
    unsignedSorter.SortIntegers(unsignedKeys, 2, false);
    EXPECT_EQ(Ranks(unsignedSorter), (std::vector<u32>{1, 0}));

    EXPECT_EQ(SortReals({-2.0f, 1.0f, -0.5f, 0.0f}), (std::vector<u32>{0, 2, 3, 1}));
    // All negative, with differing top bytes.
    EXPECT_EQ(SortReals({-1.0f, -3.0f, -2.0f}), (std::vector<u32>{1, 2, 0}));
    // All negative sharing the top byte: the skipped last pass reverses the ranks.
    EXPECT_EQ(SortReals({-1.0f, -1.5f, -1.25f}), (std::vector<u32>{1, 2, 0}));
    // -0.0 before 0.0, whichever comes first in memory.
    EXPECT_EQ(SortReals({0.0f, -0.0f}), (std::vector<u32>{1, 0}));
    EXPECT_EQ(SortReals({-0.0f, 0.0f}), (std::vector<u32>{0, 1}));
    EXPECT_EQ(SortReals({0.0f, -0.0f, -1.0f}), (std::vector<u32>{2, 1, 0}));
}

TEST(RadixSorter, SortingTheSameKeysAgainIsAHitThatKeepsTheRanks)
{
    CRadixSorter sorter;
    const u32 keys[] = {30, 10, 20, 10};
    // The two 10s tie and keep index order, 1 before 3.
    sorter.SortIntegers(keys, 4, false);
    const std::vector<u32> first = Ranks(sorter);
    EXPECT_EQ(first, (std::vector<u32>{1, 3, 2, 0}));
    EXPECT_EQ(sorter.GetCalls(), 1u);
    EXPECT_EQ(sorter.GetHits(), 0u);

    // The keys already stand in the kept order, so this sort is a hit: counted as a call, with no
    // byte pass made.
    sorter.SortIntegers(keys, 4, false);
    EXPECT_EQ(Ranks(sorter), first);
    EXPECT_EQ(sorter.GetCalls(), 2u);
    EXPECT_EQ(sorter.GetHits(), 1u);
    EXPECT_EQ(sorter.GetLastPassCount(), 0u);

    // Keys already in index order are a hit on the first sort too.
    CRadixSorter fresh;
    const f32 ordered[] = {-3.0f, -1.0f, 0.0f, 2.5f};
    fresh.SortReals(ordered, 4);
    EXPECT_EQ(fresh.GetHits(), 1u);
    EXPECT_EQ(Ranks(fresh), (std::vector<u32>{0, 1, 2, 3}));
}

TEST(RadixSorter, KeysSharingTheirUpperBytesTakeASinglePass)
{
    CRadixSorter sorter;
    const u32 keys[] = {0x12345605u, 0x12345601u, 0x12345603u};
    sorter.SortIntegers(keys, 3, false);
    EXPECT_EQ(Ranks(sorter), (std::vector<u32>{1, 2, 0}));
    EXPECT_EQ(sorter.GetLastPassCount(), 1u);

    // Keys differing in bytes 0 and 3 only: the two middle passes are skipped.
    const u32 spread[] = {0x01000002u, 0x02000001u, 0x01000001u};
    // Sorted: 0x01000001 (index 2), 0x01000002 (0), 0x02000001 (1).
    sorter.SortIntegers(spread, 3, false);
    EXPECT_EQ(Ranks(sorter), (std::vector<u32>{2, 0, 1}));
    EXPECT_EQ(sorter.GetLastPassCount(), 2u);
}

TEST(RadixSorter, EqualKeysKeepTheStartingOrderWhichIsThePreviousResult)
{
    CRadixSorter sorter;
    const u32 first[] = {2, 1, 3};
    sorter.SortIntegers(first, 3, false);
    EXPECT_EQ(Ranks(sorter), (std::vector<u32>{1, 0, 2}));

    // Same count: the equal keys 5 come out in the previous order (1 before 0),
    // where a fresh sorter would give index order.
    const u32 second[] = {5, 5, 1};
    // Starting from {1, 0, 2}: key 1 at index 2 leads, then the 5s at indexes 1 and 0 in that kept
    // order.
    sorter.SortIntegers(second, 3, false);
    EXPECT_EQ(Ranks(sorter), (std::vector<u32>{2, 1, 0}));

    CRadixSorter fresh;
    fresh.SortIntegers(second, 3, false);
    EXPECT_EQ(Ranks(fresh), (std::vector<u32>{2, 0, 1}));

    // A new count starts again from index order.
    const u32 third[] = {7, 7, 7, 0};
    // 0 at index 3 first, then the three 7s in index order; the capacity grows to the new count.
    sorter.SortIntegers(third, 4, false);
    EXPECT_EQ(Ranks(sorter), (std::vector<u32>{3, 0, 1, 2}));
    EXPECT_EQ(sorter.GetCapacity(), 4u);

    // Equal negative floats come out in the reverse of the starting order.
    EXPECT_EQ(SortReals({2.0f, -1.0f, -1.0f}), (std::vector<u32>{2, 1, 0}));
}

TEST(RadixSorter, NullKeysOrNoKeysChangeNothing)
{
    CRadixSorter sorter;
    const u32 keys[] = {3, 1, 2};
    sorter.SortIntegers(keys, 3, false);
    const std::vector<u32> before = Ranks(sorter);

    // A null key array or a zero count returns before counting a call, leaving size and ranks as
    // they were.
    sorter.SortIntegers(nullptr, 3, false);
    sorter.SortIntegers(keys, 0, false);
    sorter.SortReals(nullptr, 2);
    EXPECT_EQ(sorter.GetCalls(), 1u);
    EXPECT_EQ(sorter.GetSize(), 3u);
    EXPECT_EQ(Ranks(sorter), before);
}

// Many keys of every kind against a plain comparison sort, with the sorter
// reused across small changes of the keys as the renderer uses it.
TEST(RadixSorter, AgreesWithAComparisonSortOnManyKeys)
{
    SLcg lcg{12345};
    CRadixSorter sorter;
    const u32 n = 1000;

    for (int round = 0; round < 6; ++round)
    {
        // Rounds 0 to 5 visit each kind twice; all use n keys, so each sort starts from the
        // previous sort's ranks, even across kinds.
        const int kind = round % 3; // 0 unsigned, 1 signed, 2 float
        std::vector<u32> bits(n);
        std::vector<f32> reals(n);
        for (u32 i = 0; i < n; ++i)
        {
            bits[i] = lcg.Next();
            // Bytes 1 and 2 become 0 and byte 3 only 0x00 or 0x80, so those passes can be skipped
            // while the sign still splits the keys.
            if (round >= 3)
                bits[i] &= 0x800000FFu; // mostly shared bytes, both signs
            // A whole number in -10000..10000 divided by 8, so each real is an exact multiple of
            // 0.125 in -1250..1250, and the nudges below stay exact.
            reals[i] = (static_cast<f32>(static_cast<s32>(lcg.Next() % 20001u) - 10000)) / 8.0f;
        }

        auto less = [&](u32 a, u32 b)
        {
            if (kind == 0)
                return bits[a] < bits[b];
            if (kind == 1)
                return static_cast<s32>(bits[a]) < static_cast<s32>(bits[b]);
            return reals[a] < reals[b];
        };

        for (int repeat = 0; repeat < 2; ++repeat)
        {
            if (kind == 2)
                sorter.SortReals(reals.data(), n);
            else
                sorter.SortIntegers(bits.data(), n, kind == 1);
            const std::vector<u32> ranks = Ranks(sorter);

            // The ranks must be a permutation of 0..n-1: sorted, they equal the identity.
            std::vector<u32> seen(ranks);
            std::sort(seen.begin(), seen.end());
            std::vector<u32> identity(n);
            std::iota(identity.begin(), identity.end(), 0u);
            ASSERT_EQ(seen, identity) << "round " << round;
            // Ties may stand in any order, so only a strictly smaller key after a larger one
            // fails.
            for (u32 i = 1; i < n; ++i)
                ASSERT_FALSE(less(ranks[i], ranks[i - 1])) << "round " << round << " at " << i;

            // Nudge a few keys for the next sort of the same count.
            for (u32 i = 0; i < n; i += 97)
            {
                // Changes keys 0, 97, ..., 970, eleven of them, so the repeat sort starts from
                // ranks that are nearly right.
                bits[i] ^= 1u;
                reals[i] += 0.125f;
            }
        }
    }
}

TEST(SortRecordsByRealKey, SortsRecordsInPlaceAndReportsBothPermutations)
{
    struct SRecord
    {
        u32 m_Tag;
        f32 m_Key;
        u8 m_Extra[5];
    };
    SRecord records[3] = {{100, 3.0f, {1}}, {101, 1.0f, {2}}, {102, 2.0f, {3}}};
    std::pair<u32, u32> pairs[3];

    // pairs[j].first is the old index of the record now at j, and pairs[i].second is the new place
    // of old record i: keys 3, 1, 2 give firsts {1, 2, 0} and seconds {2, 0, 1}.
    SortRecordsByRealKey(records, 3, sizeof(SRecord), offsetof(SRecord, m_Key), pairs);

    EXPECT_EQ(records[0].m_Key, 1.0f);
    EXPECT_EQ(records[1].m_Key, 2.0f);
    EXPECT_EQ(records[2].m_Key, 3.0f);
    EXPECT_EQ(records[0].m_Tag, 101u);
    EXPECT_EQ(records[1].m_Tag, 102u);
    EXPECT_EQ(records[2].m_Tag, 100u);
    EXPECT_EQ(records[2].m_Extra[0], 1u);
    const u32 firsts[] = {pairs[0].first, pairs[1].first, pairs[2].first};
    const u32 seconds[] = {pairs[0].second, pairs[1].second, pairs[2].second};
    EXPECT_EQ(std::vector<u32>(firsts, firsts + 3), (std::vector<u32>{1, 2, 0}));
    EXPECT_EQ(std::vector<u32>(seconds, seconds + 3), (std::vector<u32>{2, 0, 1}));
}

TEST(SortRecordsByRealKey, LongCyclesOfOddSizedRecordsEndInOrder)
{
    // 7-byte records with the key unaligned at offset 3.
    const u32 n = 257;
    const u32 size = 7;
    SLcg lcg{99};
    std::vector<u8> records(n * size);
    std::vector<f32> keys(n);
    for (u32 i = 0; i < n; ++i)
    {
        keys[i] = static_cast<f32>(i) - 100.5f;
    }
    // Shuffle distinct keys.
    for (u32 i = n - 1; i > 0; --i)
        std::swap(keys[i], keys[lcg.Next() % (i + 1)]);
    for (u32 i = 0; i < n; ++i)
    {
        // Bytes 0 and 1 hold the old index, which needs 9 bits for 257 records; the key takes
        // bytes 3 to 6.
        records[i * size] = static_cast<u8>(i);
        records[i * size + 1] = static_cast<u8>(i >> 8);
        std::memcpy(&records[i * size + 3], &keys[i], sizeof(f32));
    }

    std::vector<std::pair<u32, u32>> pairs(n);
    SortRecordsByRealKey(records.data(), n, size, 3, pairs.data());

    for (u32 j = 0; j < n; ++j)
    {
        f32 key;
        std::memcpy(&key, &records[j * size + 3], sizeof(f32));
        // The keys are exactly i - 100.5 for i in 0..256, so place j must hold j - 100.5.
        EXPECT_EQ(key, static_cast<f32>(j) - 100.5f);
        const u32 origin = records[j * size] | (records[j * size + 1] << 8);
        EXPECT_EQ(pairs[j].first, origin);
        EXPECT_EQ(pairs[origin].second, j);
    }
}
