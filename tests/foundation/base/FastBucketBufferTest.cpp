// The in-place move between buckets and the view over a range of buckets.
#include "foundation/base/FastBucketBuffer.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Buckets as letters separated by '|'.
std::string Elements(CFastBucketBuffer<char>& b)
{
    std::string s;
    for (u32 k = 0; k < b.GetBucketCount(); ++k)
    {
        if (k)
            s += '|';
        for (u32 i = 0; i < b.GetBucketSize(k); ++i)
            s += b.GetElement(k, i);
    }
    return s;
}

// Fills a buffer from a layout such as "ab|c|de".
void Fill(CFastBucketBuffer<char>& b, const std::string& layout)
{
    u32 bucket = 0;
    for (char c : layout)
        if (c == '|')
            ++bucket;
        else
            b.AddToBucket(c, bucket);
}
} // namespace

// Towards a higher bucket the element is exchanged with the last of each
// bucket it leaves; towards a lower one with the first of each bucket it
// leaves. Every other element keeps its place in the store.
TEST(FastBucketBuffer, MoveToBucketExchangesAtEachBoundaryOnly)
{
    struct SCase
    {
        const char* m_Layout;
        char m_Element;
        u32 m_Target;
        const char* m_Expected;
        u32 m_Index;
    };
    const SCase cases[] = {
        {"ab|cd|ef|gh", 'a', 1, "b|acd|ef|gh", 0}, // up one: swapped with b, first of bucket 1
        {"ab|cd|ef|gh", 'b', 1, "a|bcd|ef|gh", 0}, // already the last: no exchange
        {"ab|cd|ef|gh", 'a', 3, "b|dc|fe|agh", 0}, // up three: one exchange per boundary
        {"ab|cd|ef|gh", 'h', 0, "abh|dc|fe|g", 2}, // down three
        {"ab|cd|ef|gh", 'g', 2, "ab|cd|efg|h", 2}, // already the first: no exchange
        {"ab||ef|gh", 'a', 2, "b||aef|gh", 0},     // through an empty bucket
        {"ab|cd|ef|gh", 'c', 1, "ab|cd|ef|gh", 0}, // same bucket: nothing
        {"ab|cd|ef|gh", 'e', 9, "ab|cd|f|egh", 0}, // beyond the last bucket: the last
    };
    for (const SCase& c : cases)
    {
        CFastBucketBuffer<char> b;
        b.SetBucketCount(4);
        Fill(b, c.m_Layout);
        u32 bucket = 0;
        u32 index = 0;
        ASSERT_TRUE(b.Find(c.m_Element, bucket, index));
        EXPECT_EQ(b.MoveToBucket(bucket, index, c.m_Target), c.m_Index) << c.m_Layout << " " << c.m_Element;
        EXPECT_EQ(Elements(b), c.m_Expected) << c.m_Layout << " " << c.m_Element;
    }
}

// The view names its first bucket, its bucket count (-1: all from the
// first) and its first element; its elements are one slice of the store.
TEST(FastBucketBuffer, SetViewCoversOneSliceOfBuckets)
{
    CFastBucketBuffer<char> b;
    b.SetBucketCount(8);
    Fill(b, "ab|c|d|ef||g|h|i");
    struct SCase
    {
        u32 m_First;
        s32 m_Count;
        const char* m_Slice;
    };
    const SCase cases[] = {
        {0, -1, "abcdefghi"}, // the whole zone
        {0, 2, "abc"},        // static buckets
        {2, 1, "d"},          // portal carriers
        {3, 3, "efg"},        // movable, shadow casters, emitters (one empty)
        {4, 1, ""},           // an empty bucket
        {6, 9, "hi"},         // a count past the end stops at the last bucket
    };
    for (const SCase& c : cases)
    {
        b.SetView(c.m_First, c.m_Count);
        EXPECT_EQ(b.m_WalkBucket, c.m_First);
        EXPECT_EQ(b.m_WalkIndex, c.m_Count);
        EXPECT_EQ(std::string(b.m_WalkElement, b.GetViewSize()), c.m_Slice) << c.m_First << "," << c.m_Count;
    }
    b.ResetWalk();
    EXPECT_EQ(std::string(b.m_WalkElement, b.GetViewSize()), "abcdefghi");
}
