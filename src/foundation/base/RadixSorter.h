// Radix sort of 32-bit keys into a permutation of indices, and the in-place
// sort of fixed-size records by a float key.
#pragma once

#include "foundation/base/MwTypes.h"

#include <utility>

// Orders 32-bit keys (signed or unsigned integers, or IEEE floats) with four
// 8-bit passes, least significant byte first. The result is a list of ranks:
// GetRanks()[0] is the index of the smallest key.
//
// Keep one sorter alive between calls: when the number of keys is the same as
// last time, the previous result is the starting order, so keys that hardly
// moved are often found in order after one walk (a "hit"), and passes over a
// byte that every key shares are skipped.
//
// Equal integer keys keep their starting order; equal negative float keys come
// out in the reverse of it. Floats are ordered by their bits, so -0.0 comes
// before 0.0.
class CRadixSorter
{
public:
    CRadixSorter();
    ~CRadixSorter();
    CRadixSorter(const CRadixSorter&) = delete;
    CRadixSorter& operator=(const CRadixSorter&) = delete;

    // Sorts n keys, compared as signed integers when isSigned is set.
    // Null keys or n = 0 change nothing.
    CRadixSorter& SortIntegers(const u32* keys, u32 n, bool isSigned);
    CRadixSorter& SortReals(const f32* keys, u32 n);

    // Indices of the keys of the last sort in ascending order (GetSize() of them).
    const u32* GetRanks() const { return m_Ranks; }
    u32 GetSize() const { return m_Size; }
    u32 GetCapacity() const { return m_Capacity; }
    // Sorts requested, and sorts that found the keys already in order.
    u32 GetCalls() const { return m_Calls; }
    u32 GetHits() const { return m_Hits; }
    // Byte passes the last sort ran (0 for a hit).
    u32 GetLastPassCount() const { return m_LastPassCount; }

private:
    enum class EKeyKind
    {
        Unsigned,
        Signed,
        Real,
    };

    void Sort(const void* keys, u32 n, EKeyKind kind);
    void Prepare(u32 n);

    u32 m_Capacity;
    u32 m_Size;
    u32* m_Ranks;
    u32* m_Ranks2;
    u32 m_Calls;
    u32 m_Hits;
    u32 m_LastPassCount;
};

// Sorts n records of recordSize bytes in place, ascending by the float that
// lies at keyOffset inside each record (keyOffset + 4 <= recordSize). Fills
// pairs (n entries): pairs[j].first is the index the record now at j had
// before the sort, pairs[i].second the index where the record that was at i
// now stands. The order of equal keys is not defined.
void SortRecordsByRealKey(void* records, u32 n, u32 recordSize, u32 keyOffset, std::pair<u32, u32>* pairs);
