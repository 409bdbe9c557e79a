// CFastBucketBuffer<T>: an element store cut into buckets.
//
// The buckets are consecutive ranges of the element store that cover it
// exactly, in bucket order: bucket k holds the elements from m_Start to
// m_Start + m_Count - 1. Elements are placed into a chosen bucket and taken
// out of one by exchanges at bucket boundaries, so every change costs a few
// steps per bucket and the store stays one contiguous array. The order of the
// elements inside a bucket is not stable.
//
// The command buffers of the scheduler keep their commands in one; the
// bucket-buffer container form of reflection reads its element store.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"

#include <utility>

template <class T>
class CFastBucketBuffer
{
public:
    struct SBucket
    {
        u32 m_Start;
        u32 m_Count;
    };

    CFastBuffer<SBucket> m_Buckets; // bucket table
    CFastBuffer<T> m_Elements;      // element store
    u32 m_WalkBucket;               // walk state, for enumerations from outside
    s32 m_WalkIndex;
    T* m_WalkElement;

    // One empty bucket, an empty store.
    CFastBucketBuffer()
    {
        m_Buckets.Add(SBucket{0, 0});
        ResetWalk();
    }
    CFastBucketBuffer(const CFastBucketBuffer&) = delete;
    CFastBucketBuffer& operator=(const CFastBucketBuffer&) = delete;

    // Walk state back to (0, -1, start of the store).
    void ResetWalk()
    {
        m_WalkBucket = 0;
        m_WalkIndex = -1;
        m_WalkElement = m_Elements.GetData();
    }

    u32 GetCount() const { return m_Elements.GetCount(); }
    u32 GetBucketCount() const { return m_Buckets.GetCount(); }
    u32 GetBucketStart(u32 bucket) const { return m_Buckets[bucket].m_Start; }
    u32 GetBucketSize(u32 bucket) const { return m_Buckets[bucket].m_Count; }
    T& GetElement(u32 bucket, u32 index) { return m_Elements[m_Buckets[bucket].m_Start + index]; }
    T* GetData() { return m_Elements.GetData(); }

    // Room for n elements in the store.
    void ReserveElements(u32 n)
    {
        m_Elements.Reserve(n);
        if (m_WalkIndex < 0)
            m_WalkElement = m_Elements.GetData();
    }

    // Sets the number of buckets (at least one). Buckets that are added start
    // empty at the end of the store; buckets that are dropped hand their
    // elements to the new last bucket.
    void SetBucketCount(u32 n)
    {
        if (n == 0)
            n = 1;
        const u32 old = m_Buckets.GetCount();
        if (n < old)
        {
            SBucket& last = m_Buckets[n - 1];
            last.m_Count = m_Elements.GetCount() - last.m_Start;
            m_Buckets.SetCount(n);
            return;
        }
        m_Buckets.SetCount(n);
        for (u32 b = old; b < n; ++b)
            m_Buckets[b] = SBucket{m_Elements.GetCount(), 0};
    }

    // The bucket with the fewest elements; the lowest index among equals.
    u32 GetLeastLoadedBucket() const
    {
        u32 best = 0;
        for (u32 b = 1; b < m_Buckets.GetCount(); ++b)
            if (m_Buckets[b].m_Count < m_Buckets[best].m_Count)
                best = b;
        return best;
    }

    // Finds an element equal to value: its bucket and its index in that bucket.
    bool Find(const T& value, u32& bucket, u32& index) const
    {
        for (u32 b = 0; b < m_Buckets.GetCount(); ++b)
        {
            const SBucket& bk = m_Buckets[b];
            for (u32 i = 0; i < bk.m_Count; ++i)
            {
                if (m_Elements[bk.m_Start + i] == value)
                {
                    bucket = b;
                    index = i;
                    return true;
                }
            }
        }
        return false;
    }

    bool Contains(const T& value) const
    {
        u32 bucket = 0;
        u32 index = 0;
        return Find(value, bucket, index);
    }

    // Places value as the last element of bucket target. It is appended to
    // the store (the end of the last bucket), then moved down one bucket at a
    // time: in each bucket after the target it is exchanged with that bucket's
    // first element, which moves to the bucket's end, and the boundary moves
    // up by one. Returns the element's index in the target bucket.
    u32 AddToBucket(const T& value, u32 target)
    {
        const u32 last = m_Buckets.GetCount() - 1;
        if (target > last)
            target = last;
        m_Elements.Add(value);
        m_Buckets[last].m_Count += 1;
        for (u32 b = last; b > target; --b)
        {
            SBucket& bk = m_Buckets[b];
            const u32 moving = bk.m_Start + bk.m_Count - 1;
            if (moving != bk.m_Start)
                std::swap(m_Elements[moving], m_Elements[bk.m_Start]);
            bk.m_Start += 1;
            bk.m_Count -= 1;
            m_Buckets[b - 1].m_Count += 1;
        }
        if (m_WalkIndex < 0)
            m_WalkElement = m_Elements.GetData();
        return m_Buckets[target].m_Count - 1;
    }

    // Takes element index of bucket out of the store: it is exchanged with its
    // bucket's last element (which takes its place), becomes the first of the
    // next bucket, and so on up to the end of the store, which then shrinks by
    // one. Each later bucket's last element moves to that bucket's first place.
    // Returns the element taken out.
    T RemoveFromBucket(u32 bucket, u32 index)
    {
        const u32 last = m_Buckets.GetCount() - 1;
        u32 pos = m_Buckets[bucket].m_Start + index;
        for (u32 b = bucket;; ++b)
        {
            SBucket& bk = m_Buckets[b];
            const u32 end = bk.m_Start + bk.m_Count - 1;
            if (pos != end)
                std::swap(m_Elements[pos], m_Elements[end]);
            pos = end;
            if (b == last)
                break;
            bk.m_Count -= 1;
            m_Buckets[b + 1].m_Start -= 1;
            m_Buckets[b + 1].m_Count += 1;
        }
        m_Buckets[last].m_Count -= 1;
        T removed = std::move(m_Elements[pos]);
        m_Elements.RemoveLast();
        return removed;
    }

    // Moves element index of bucket to bucket target in place, one bucket
    // boundary at a time. Towards a higher bucket it is exchanged with its
    // bucket's last element and becomes the first of the next bucket (the
    // removal's step); towards a lower bucket it is exchanged with its
    // bucket's first element and becomes the last of the previous bucket (the
    // insertion's step). Returns the element's index in the target bucket.
    u32 MoveToBucket(u32 bucket, u32 index, u32 target)
    {
        const u32 last = m_Buckets.GetCount() - 1;
        if (target > last)
            target = last;
        u32 pos = m_Buckets[bucket].m_Start + index;
        for (u32 b = bucket; b < target; ++b)
        {
            SBucket& bk = m_Buckets[b];
            const u32 end = bk.m_Start + bk.m_Count - 1;
            if (pos != end)
                std::swap(m_Elements[pos], m_Elements[end]);
            pos = end;
            bk.m_Count -= 1;
            m_Buckets[b + 1].m_Start -= 1;
            m_Buckets[b + 1].m_Count += 1;
        }
        for (u32 b = bucket; b > target; --b)
        {
            SBucket& bk = m_Buckets[b];
            if (pos != bk.m_Start)
                std::swap(m_Elements[pos], m_Elements[bk.m_Start]);
            pos = bk.m_Start;
            bk.m_Start += 1;
            bk.m_Count -= 1;
            m_Buckets[b - 1].m_Count += 1;
        }
        return pos - m_Buckets[target].m_Start;
    }

    // Sets the walk state to a view of count buckets from first: the walk
    // bucket is the first bucket, the walk index the bucket count (-1: every
    // bucket from first on) and the walk element the view's first element.
    // The elements of consecutive buckets are contiguous, so the view is one
    // slice of the store (GetViewSize elements from m_WalkElement).
    void SetView(u32 first, s32 count)
    {
        const u32 buckets = m_Buckets.GetCount();
        if (first >= buckets)
            first = buckets - 1;
        m_WalkBucket = first;
        m_WalkIndex = count;
        m_WalkElement = m_Elements.GetData() + m_Buckets[first].m_Start;
    }

    // Number of elements in the view that SetView set (every element from
    // the first bucket on while the walk index is negative).
    u32 GetViewSize() const
    {
        const u32 buckets = m_Buckets.GetCount();
        const u32 first = m_WalkBucket < buckets ? m_WalkBucket : buckets - 1;
        u32 end = buckets;
        if (m_WalkIndex >= 0 && first + u32(m_WalkIndex) < buckets)
            end = first + u32(m_WalkIndex);
        if (end <= first)
            return 0;
        const SBucket& lastBucket = m_Buckets[end - 1];
        return lastBucket.m_Start + lastBucket.m_Count - m_Buckets[first].m_Start;
    }

    // Empties every bucket (the bucket count stays).
    void RemoveAll()
    {
        for (SBucket& bk : m_Buckets)
            bk = SBucket{0, 0};
        m_Elements.SetCount(0);
        ResetWalk();
    }
};
