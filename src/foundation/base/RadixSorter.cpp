#include "foundation/base/RadixSorter.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

// Key bits mapped to an unsigned value whose order is the sorter's order:
// signed integers by flipping the sign bit, floats by their bits (negative
// floats reversed), so that -0.0 sorts before 0.0 as the passes place it.
inline u32 OrderedKey(u32 key, bool isSigned, bool isReal)
{
    if (isReal)
        return (key & 0x80000000u) ? ~key : (key | 0x80000000u);
    if (isSigned)
        return key ^ 0x80000000u;
    return key;
}

} // namespace

CRadixSorter::CRadixSorter()
    : m_Capacity(0), m_Size(0), m_Ranks(nullptr), m_Ranks2(nullptr), m_Calls(0), m_Hits(0), m_LastPassCount(0)
{
}

CRadixSorter::~CRadixSorter()
{
    delete[] m_Ranks;
    delete[] m_Ranks2;
}

CRadixSorter& CRadixSorter::SortIntegers(const u32* keys, u32 n, bool isSigned)
{
    Sort(keys, n, isSigned ? EKeyKind::Signed : EKeyKind::Unsigned);
    return *this;
}

CRadixSorter& CRadixSorter::SortReals(const f32* keys, u32 n)
{
    Sort(keys, n, EKeyKind::Real);
    return *this;
}

// Sizes the index buffers for n keys; a new count restarts from index order.
void CRadixSorter::Prepare(u32 n)
{
    if (n == m_Size)
        return;
    if (n > m_Capacity)
    {
        delete[] m_Ranks;
        delete[] m_Ranks2;
        m_Ranks = new u32[n];
        m_Ranks2 = new u32[n];
        m_Capacity = n;
    }
    for (u32 i = 0; i < m_Capacity; ++i)
        m_Ranks[i] = i;
    m_Size = n;
}

void CRadixSorter::Sort(const void* keyData, u32 n, EKeyKind kind)
{
    if (keyData == nullptr || n == 0)
        return;

    // Keys are read as their 32-bit patterns, whatever their declared type.
    const u8* keyBytes = static_cast<const u8*>(keyData);
    auto keyAt = [keyBytes](u32 index)
    {
        u32 key;
        std::memcpy(&key, keyBytes + static_cast<size_t>(index) * sizeof(u32), sizeof(u32));
        return key;
    };

    ++m_Calls;
    Prepare(n);
    m_LastPassCount = 0;

    const bool isSigned = kind == EKeyKind::Signed;
    const bool isReal = kind == EKeyKind::Real;

    // One walk: count the four byte histograms in memory order while checking
    // whether the keys, taken in the starting order, are already ascending.
    u32 histograms[4][256];
    std::memset(histograms, 0, sizeof(histograms));

    auto count = [&histograms](u32 key)
    {
        ++histograms[0][key & 0xFF];
        ++histograms[1][(key >> 8) & 0xFF];
        ++histograms[2][(key >> 16) & 0xFF];
        ++histograms[3][key >> 24];
    };

    u32 walked = 0;
    u32 previous = OrderedKey(keyAt(m_Ranks[0]), isSigned, isReal);
    for (; walked < n; ++walked)
    {
        const u32 current = OrderedKey(keyAt(m_Ranks[walked]), isSigned, isReal);
        if (current < previous)
            break;
        previous = current;
        count(keyAt(walked));
    }
    if (walked == n)
    {
        ++m_Hits;
        return;
    }
    for (u32 i = walked; i < n; ++i)
        count(keyAt(i));

    u32 negatives = 0;
    if (isSigned || isReal)
    {
        for (u32 b = 128; b < 256; ++b)
            negatives += histograms[3][b];
    }

    u32 offsets[256];
    for (u32 pass = 0; pass < 4; ++pass)
    {
        const u32* counts = histograms[pass];
        const u32 shift = pass * 8;
        const u32 firstByte = (keyAt(0) >> shift) & 0xFF;

        if (counts[firstByte] == n)
        {
            // Every key shares this byte. All-negative floats still need their
            // order reversed, since bigger bits mean smaller values there.
            if (pass == 3 && isReal && firstByte >= 128)
            {
                for (u32 i = 0; i < n; ++i)
                    m_Ranks2[i] = m_Ranks[n - 1 - i];
                std::swap(m_Ranks, m_Ranks2);
            }
            continue;
        }

        ++m_LastPassCount;

        if (pass == 3 && isReal)
        {
            offsets[0] = negatives;
            for (u32 b = 1; b < 128; ++b)
                offsets[b] = offsets[b - 1] + counts[b - 1];
            offsets[255] = 0;
            for (u32 b = 254; b >= 128; --b)
                offsets[b] = offsets[b + 1] + counts[b + 1];
            for (u32 b = 128; b < 256; ++b)
                offsets[b] += counts[b];

            for (u32 i = 0; i < n; ++i)
            {
                const u32 index = m_Ranks[i];
                const u32 byte = keyAt(index) >> 24;
                if (byte >= 128)
                    m_Ranks2[--offsets[byte]] = index;
                else
                    m_Ranks2[offsets[byte]++] = index;
            }
        }
        else
        {
            if (pass == 3 && isSigned)
            {
                offsets[128] = 0;
                for (u32 b = 129; b < 256; ++b)
                    offsets[b] = offsets[b - 1] + counts[b - 1];
                offsets[0] = negatives;
                for (u32 b = 1; b < 128; ++b)
                    offsets[b] = offsets[b - 1] + counts[b - 1];
            }
            else
            {
                offsets[0] = 0;
                for (u32 b = 1; b < 256; ++b)
                    offsets[b] = offsets[b - 1] + counts[b - 1];
            }

            for (u32 i = 0; i < n; ++i)
            {
                const u32 index = m_Ranks[i];
                m_Ranks2[offsets[(keyAt(index) >> shift) & 0xFF]++] = index;
            }
        }
        std::swap(m_Ranks, m_Ranks2);
    }
}

namespace
{

struct SKeyedIndex
{
    f32 m_Key;
    u32 m_Index;
};

// -1 when the first key is smaller, 1 otherwise (equal keys come out in any order).
int CompareKeyedIndex(const void* a, const void* b)
{
    const f32 ka = static_cast<const SKeyedIndex*>(a)->m_Key;
    const f32 kb = static_cast<const SKeyedIndex*>(b)->m_Key;
    return ka < kb ? -1 : 1;
}

} // namespace

void SortRecordsByRealKey(void* records, u32 n, u32 recordSize, u32 keyOffset, std::pair<u32, u32>* pairs)
{
    if (records == nullptr || pairs == nullptr || n == 0)
        return;

    u8* bytes = static_cast<u8*>(records);
    std::vector<SKeyedIndex> keyed(n);
    for (u32 i = 0; i < n; ++i)
    {
        std::memcpy(&keyed[i].m_Key, bytes + static_cast<size_t>(i) * recordSize + keyOffset, sizeof(f32));
        keyed[i].m_Index = i;
    }
    // The C library's sort accepts this comparison, which is not a strict weak
    // ordering on equal keys (std::sort would not).
    std::qsort(keyed.data(), n, sizeof(SKeyedIndex), CompareKeyedIndex);

    for (u32 j = 0; j < n; ++j)
    {
        pairs[j].first = keyed[j].m_Index;
        pairs[keyed[j].m_Index].second = j;
    }

    // Follow each cycle of the permutation with one record-sized buffer:
    // position j receives the record that stood at pairs[j].first.
    std::unique_ptr<u8[]> held(new u8[recordSize]);
    std::vector<bool> placed(n, false);
    for (u32 start = 0; start < n; ++start)
    {
        if (placed[start])
            continue;
        u32 position = start;
        std::memcpy(held.get(), bytes + static_cast<size_t>(start) * recordSize, recordSize);
        for (;;)
        {
            placed[position] = true;
            const u32 source = pairs[position].first;
            u8* target = bytes + static_cast<size_t>(position) * recordSize;
            if (source == start)
            {
                std::memcpy(target, held.get(), recordSize);
                break;
            }
            std::memcpy(target, bytes + static_cast<size_t>(source) * recordSize, recordSize);
            position = source;
        }
    }
}
