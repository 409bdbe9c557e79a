/*
 * Tests CFastStringPool, which copies added names into one byte block and returns views by index.
 * The first test adds 200 names and after every add rereads all earlier views, so views must keep
 * reaching their names after the block grows. The others check that Clear keeps the capacity while
 * the counts return to zero, and that a copied view owns no text.
 */
#include "foundation/base/FastStringPool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(FastStringPool, ViewsFollowTheirNamesWhenTheByteBlockGrows)
{
    CFastStringPool pool;
    std::vector<std::string> names;
    u32 growths = 0;
    for (u32 i = 0; i < 200; ++i)
    {
        const u32 capacityBefore = pool.GetByteCapacity();
        // Names of varied lengths, the empty name among them; only the first
        // length characters of the text are taken.
        const std::string name = std::string(i % 13, static_cast<char>('a' + i % 26)) + std::to_string(i);
        const std::string text = name + "-not-this";
        // The length argument stops the copy before "-not-this", which no view may show.
        ASSERT_TRUE(pool.Add(text.c_str(), static_cast<u32>(name.size())));
        names.push_back(name);
        if (pool.GetByteCapacity() != capacityBefore)
            ++growths;

        for (u32 k = 0; k < names.size(); ++k)
        {
            ASSERT_STREQ(pool[k].GetText(), names[k].c_str()) << "after " << i << " names, view " << k;
            ASSERT_EQ(pool[k].GetLength(), names[k].size());
            ASSERT_EQ(pool[k].GetSize(), names[k].size() + 1);
        }
    }
    // Several capacity changes mean the view check above ran across more than one regrowth of the
    // block.
    EXPECT_GT(growths, 3u);
    EXPECT_EQ(pool.GetCount(), 200u);

    ASSERT_TRUE(pool.Add("", 0));
    EXPECT_STREQ(pool[200].GetText(), "");
    EXPECT_EQ(pool[200].GetSize(), 1u);
}

TEST(FastStringPool, ClearKeepsTheBlocksAndStartsAgain)
{
    CFastStringPool pool;
    pool.Add("folder", 6);
    pool.Add("file.Knv", 8);
    // Each name takes its length plus a terminator byte: 7 for "folder" and 9 for "file.Knv".
    EXPECT_EQ(pool.GetByteCount(), 7u + 9u);
    const u32 capacity = pool.GetByteCapacity();

    pool.Clear();
    EXPECT_EQ(pool.GetCount(), 0u);
    EXPECT_EQ(pool.GetByteCount(), 0u);
    EXPECT_EQ(pool.GetByteCapacity(), capacity);

    pool.Add("x", 1);
    EXPECT_EQ(pool.GetCount(), 1u);
    EXPECT_STREQ(pool[0].GetText(), "x");
    EXPECT_EQ(pool.GetByteCount(), 2u);
}

TEST(FastStringPool, DestroyingAViewFreesNothing)
{
    CFastStringPool pool;
    pool.Add("kept", 4);
    {
        CFastStringView copy = pool[0];
        EXPECT_STREQ(copy.GetText(), "kept");
    }
    // Under the address sanitizer a freed text would be caught here.
    EXPECT_STREQ(pool[0].GetText(), "kept");
}
