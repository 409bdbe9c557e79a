/*
 * Checks that CFastBuffer::RemoveAt shifts later elements down by one, keeps the capacity and
 * resets the slot it leaves behind, first over a table of u32 cases and then with CFastString
 * elements. Indices at or past the count, including 0 on an empty buffer, must leave the contents
 * unchanged.
 */
#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Copies the elements in order so a whole buffer compares against one expected vector.
std::vector<u32> Values(const CFastBuffer<u32>& buffer)
{
    return std::vector<u32>(buffer.begin(), buffer.end());
}
} // namespace

TEST(FastBufferRemoveAt, KeepsOrderAndResetsTheVacatedSlot)
{
    struct SCase
    {
        std::vector<u32> m_Start;
        u32 m_Index;
        std::vector<u32> m_Expected;
    };
    const SCase cases[] = {
        {{1, 2, 3, 4}, 0, {2, 3, 4}},
        {{1, 2, 3, 4}, 2, {1, 2, 4}},
        {{1, 2, 3, 4}, 3, {1, 2, 3}},
        {{7}, 0, {}},
        {{1, 2, 3}, 3, {1, 2, 3}},   // past the end: nothing
        {{1, 2, 3}, 100, {1, 2, 3}}, // far past the end: nothing
        {{}, 0, {}},
    };
    for (const SCase& c : cases)
    {
        CFastBuffer<u32> buffer;
        for (u32 v : c.m_Start)
            buffer.Add(v);
        // Read before the removal, since RemoveAt must not shrink the allocation.
        const u32 capacity = buffer.GetCapacity();
        buffer.RemoveAt(c.m_Index);
        EXPECT_EQ(Values(buffer), c.m_Expected) << "index " << c.m_Index;
        EXPECT_EQ(buffer.GetCapacity(), capacity) << "the capacity stays";
        // Only a real removal vacates a slot: {1,2,3,4} at index 2 leaves count 3, and slot 3, the
        // old last place, must read 0.
        if (c.m_Expected.size() < c.m_Start.size())
        {
            EXPECT_EQ(buffer.GetData()[buffer.GetCount()], 0u) << "vacated slot reset, index " << c.m_Index;
        }
    }
}

TEST(FastBufferRemoveAt, MovesClassElementsDown)
{
    CFastBuffer<CFastString> strings;
    for (const char* text : {"a", "b", "c"})
        strings.Add(CFastString(text));
    strings.RemoveAt(0);
    ASSERT_EQ(strings.GetCount(), 2u);
    EXPECT_EQ(std::string(strings[0].GetText()), "b");
    EXPECT_EQ(std::string(strings[1].GetText()), "c");
    EXPECT_EQ(strings.GetData()[2].GetLength(), 0u) << "the vacated slot is an empty string";
}
