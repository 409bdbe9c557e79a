/*
 * Tests CFastBuffer's growth rule and its saturation at the top of u32. It also checks how that
 * buffer carries strings, movable elements and plain records across reallocation. For CExactArray
 * it checks exact sizing, construction of new elements, deep copies, and RemoveRange with its
 * refusal of ranges beyond the end.
 */
#include "foundation/base/ExactArray.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/base/FastStringText.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// An identifier-like element: default-constructs to all ones.
struct TestId
{
    // The all-ones default tells a constructed element apart from zeroed memory.
    TestId() : m_Value(0xFFFFFFFFu) {}
    u32 m_Value;
};

// An element carried over by move, recording how it arrived.
struct MovableName
{
    // Takes the text over and sets m_Moved, so a test can see that growth used MoveFrom rather
    // than a copy.
    void MoveFrom(MovableName& other)
    {
        m_Text.MoveFrom(other.m_Text);
        m_Moved = true;
    }
    CFastString m_Text;
    bool m_Moved = false;
};

struct ThreeWords
{
    u32 m_A, m_B, m_C;
};
} // namespace

TEST(FastBuffer, ReserveGrowsByHalfOrToTheRequest)
{
    struct Step
    {
        u32 from; // capacity reached first with Reserve(from)
        u32 request;
        u32 expected;
    };
    // Expected capacity is the larger of the request and capacity + capacity / 2. For example 15
    // to 16 gives 15 + 7 = 22, while 10 to 16 gives the request. A request at or below the
    // capacity leaves it unchanged, as in 22 to 10.
    const Step steps[] = {
        {0, 1, 1},    {1, 2, 2},    {2, 3, 3},    {3, 4, 4},    {4, 5, 6},
        {10, 12, 15}, {10, 16, 16}, {15, 16, 22}, {22, 22, 22}, {22, 10, 22},
    };
    for (const Step& s : steps)
    {
        CFastBuffer<u32> buffer;
        buffer.Reserve(s.from);
        ASSERT_EQ(buffer.GetCapacity(), s.from);
        const u32* before = buffer.GetData();
        buffer.Reserve(s.request);
        EXPECT_EQ(buffer.GetCapacity(), s.expected) << s.from << " -> " << s.request;
        // When the capacity does not change, the storage must not move.
        if (s.expected == s.from)
        {
            EXPECT_EQ(buffer.GetData(), before) << "no reallocation";
        }
    }

    // The sequence of the first appends, on one buffer.
    CFastBuffer<u32> buffer;
    EXPECT_EQ(buffer.GetData(), nullptr);
    // The 5th Add grows 4 + 2 = 6, the 6th fits, and the 7th grows 6 + 3 = 9.
    const u32 capacities[] = {1, 2, 3, 4, 6, 6, 9};
    for (u32 i = 0; i < 7; ++i)
    {
        buffer.Add(i * 10);
        EXPECT_EQ(buffer.GetCapacity(), capacities[i]) << i;
    }
    ASSERT_EQ(buffer.GetCount(), 7u);
    for (u32 i = 0; i < 7; ++i)
        EXPECT_EQ(buffer[i], i * 10);
    buffer.RemoveLast();
    EXPECT_EQ(buffer.GetCount(), 6u);
    EXPECT_EQ(buffer.GetCapacity(), 9u) << "the capacity never shrinks";
}

TEST(FastBuffer, GrowthSaturatesInsteadOfWrapping)
{
    // Here the half-step overflows u32 and is clamped, while in the next case it sums to exactly
    // 0xFFFFFFFF.
    EXPECT_EQ(CFastBuffer<u32>::GrowCapacity(0xF0000000u, 0xF0000001u), 0xFFFFFFFFu);
    EXPECT_EQ(CFastBuffer<u32>::GrowCapacity(0xAAAAAAAAu, 0xAAAAAAABu), 0xFFFFFFFFu);
    // The grown 0xC0000000 is below the request, so the request wins; the last case grows normally
    // by half.
    EXPECT_EQ(CFastBuffer<u32>::GrowCapacity(0x80000000u, 0xFFFFFFFFu), 0xFFFFFFFFu);
    EXPECT_EQ(CFastBuffer<u32>::GrowCapacity(0x10000000u, 0x10000001u), 0x18000000u);
}

TEST(FastBuffer, CarriesClassElementsOver)
{
    CFastBuffer<CFastString> strings;
    for (u32 i = 0; i < 20; ++i)
    {
        CFastString s;
        s.SetNatural(i);
        strings.Add(s);
    }
    strings.Add(strings[0]); // an element of the buffer itself, during growth
    ASSERT_EQ(strings.GetCount(), 21u);
    for (u32 i = 0; i < 20; ++i)
        EXPECT_EQ(Text(strings[i]), std::to_string(i));
    EXPECT_EQ(Text(strings[20]), "0");

    CFastBuffer<CFastString> copy(strings);
    strings[0] = "changed";
    EXPECT_EQ(Text(copy[0]), "0") << "copies are deep";

    CFastBuffer<MovableName> names;
    // AddUninit returns the new slot, and the second call grows capacity from 1 to 2, moving
    // element 0.
    names.AddUninit().m_Text = "first";
    names.AddUninit().m_Text = "second";
    ASSERT_EQ(names.GetCapacity(), 2u);
    EXPECT_TRUE(names[0].m_Moved) << "growth moves elements that can be moved";
    EXPECT_EQ(Text(names[0].m_Text), "first");
    EXPECT_EQ(Text(names[1].m_Text), "second");

    CFastBuffer<ThreeWords> records;
    records.Add({1, 2, 3});
    records.Add({4, 5, 6});
    EXPECT_EQ(records[0].m_C, 3u);
    EXPECT_EQ(records[1].m_A, 4u);
}

// Capacity follows the count exactly: the same count keeps the storage, and a count of 0 frees it.
TEST(ExactArray, SetCountIsExact)
{
    CExactArray<u32> values;
    EXPECT_EQ(values.GetData(), nullptr);
    values.SetCount(3);
    values[0] = 1;
    values[1] = 2;
    values[2] = 3;
    const u32* before = values.GetData();
    values.SetCount(3);
    EXPECT_EQ(values.GetData(), before) << "same count: nothing allocated";
    values.AddCount(2);
    ASSERT_EQ(values.GetCount(), 5u);
    EXPECT_EQ(values[0], 1u);
    EXPECT_EQ(values[2], 3u);
    values.SetCount(2);
    ASSERT_EQ(values.GetCount(), 2u);
    EXPECT_EQ(values[1], 2u);
    values.SetCount(0);
    EXPECT_EQ(values.GetCount(), 0u);
    EXPECT_EQ(values.GetData(), nullptr);

    CExactArray<TestId> ids;
    ids.SetCount(2);
    EXPECT_EQ(ids[0].m_Value, 0xFFFFFFFFu) << "class elements are constructed";
    ids[0].m_Value = 7;
    ids[1].m_Value = 8;
    ids.SetCount(4);
    EXPECT_EQ(ids[0].m_Value, 7u);
    EXPECT_EQ(ids[1].m_Value, 8u);
    EXPECT_EQ(ids[2].m_Value, 0xFFFFFFFFu);
    EXPECT_EQ(ids[3].m_Value, 0xFFFFFFFFu);

    CExactArray<CFastString> strings;
    strings.SetCount(2);
    // An empty string reports a size of 1.
    EXPECT_EQ(strings[1].GetSize(), 1u) << "new strings are empty";
    strings[0] = "kept";
    strings[1] = "dropped";
    strings.AddCount(1);
    EXPECT_EQ(Text(strings[0]), "kept");
    EXPECT_EQ(Text(strings[1]), "dropped");
    EXPECT_EQ(strings[2].GetSize(), 1u);
    strings.SetCount(1);
    EXPECT_EQ(Text(strings[0]), "kept");

    CExactArray<CFastString> copy(strings);
    strings[0] = "changed";
    EXPECT_EQ(Text(copy[0]), "kept") << "copies are deep";
}

TEST(ExactArray, RemoveRange)
{
    CExactArray<char> letters;
    auto fill = [&letters]()
    {
        letters.SetCount(3);
        letters[0] = 'a';
        letters[1] = 'b';
        letters[2] = 'c';
    };
    auto text = [&letters]() { return std::string(letters.begin(), letters.end()); };

    fill();
    // RemoveRange takes a start and a count; removing everything leaves null storage.
    letters.RemoveRange(1, 1);
    EXPECT_EQ(text(), "ac");
    letters.RemoveRange(0, 2);
    EXPECT_EQ(letters.GetCount(), 0u);
    EXPECT_EQ(letters.GetData(), nullptr);

    fill();
    letters.RemoveRange(0, 1);
    EXPECT_EQ(text(), "bc");
    fill();
    letters.RemoveRange(1, 2);
    EXPECT_EQ(text(), "a");

    // Ranges beyond the end are refused and leave the array as it was.
    for (const auto& range : {std::pair<u32, u32>{2, 2}, {3, 1}, {4, 0}, {1, 0xFFFFFFFFu}})
    {
        fill();
        const char* before = letters.GetData();
        letters.RemoveRange(range.first, range.second);
        EXPECT_EQ(text(), "abc") << range.first << "," << range.second;
        EXPECT_EQ(letters.GetData(), before);
    }

    CExactArray<CFastString> strings;
    strings.SetCount(3);
    strings[0] = "x";
    strings[1] = "y";
    strings[2] = "z";
    // Class elements after the range shift down in order.
    strings.RemoveRange(0, 1);
    ASSERT_EQ(strings.GetCount(), 2u);
    EXPECT_EQ(Text(strings[0]), "y");
    EXPECT_EQ(Text(strings[1]), "z");
}
