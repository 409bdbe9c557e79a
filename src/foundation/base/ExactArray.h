// CExactArray<T>: an array that never holds spare room. Every change of its
// count reallocates the block to exactly the new count. Elements of class type
// are default-constructed when created and destroyed with the array; elements
// of plain types (numbers, pointers, plain records) are left uninitialised.
// The array never references or owns what its elements point to.
#pragma once

#include "foundation/base/MwTypes.h"

#include <type_traits>
#include <utility>

namespace MwContainerDetail
{
// True for element types that can hand their storage over with MoveFrom
// (strings, name records): those are carried over by move, not by copy.
template <typename T>
concept HasMoveFrom = requires(T& a, T& b)
{
    a.MoveFrom(b);
};

// Carries one element from an old block into a new one.
template <typename T>
inline void CarryOver(T& dst, T& src)
{
    if constexpr (HasMoveFrom<T>)
        dst.MoveFrom(src);
    else
        dst = src;
}

// A block of n elements: class types default-constructed, plain types left
// uninitialised (default-initialisation of new[]).
template <typename T>
inline T* NewBlock(u32 n)
{
    return new T[n];
}
} // namespace MwContainerDetail

template <typename T>
class CExactArray
{
public:
    CExactArray() : m_Count(0), m_Data(nullptr) {}

    CExactArray(const CExactArray& other) : m_Count(0), m_Data(nullptr) { CopyFrom(other); }

    CExactArray& operator=(const CExactArray& other)
    {
        if (this != &other)
            CopyFrom(other);
        return *this;
    }

    virtual ~CExactArray()
    {
        delete[] m_Data;
        m_Data = nullptr;
        m_Count = 0;
    }

    u32 GetCount() const { return m_Count; }
    T* GetData() { return m_Data; }
    const T* GetData() const { return m_Data; }
    T& operator[](u32 index) { return m_Data[index]; }
    const T& operator[](u32 index) const { return m_Data[index]; }
    T* begin() { return m_Data; }
    T* end() { return m_Data + m_Count; }
    const T* begin() const { return m_Data; }
    const T* end() const { return m_Data + m_Count; }

    // Resizes to exactly n elements, keeping the first min(n, count).
    // Nothing happens (and nothing is allocated) when n equals the count.
    void SetCount(u32 n)
    {
        if (n == m_Count)
            return;
        if (n == 0)
        {
            Clear();
            return;
        }
        T* block = MwContainerDetail::NewBlock<T>(n);
        const u32 kept = n < m_Count ? n : m_Count;
        for (u32 i = 0; i < kept; ++i)
            MwContainerDetail::CarryOver(block[i], m_Data[i]);
        delete[] m_Data;
        m_Data = block;
        m_Count = n;
    }

    // Adds n elements at the end (same as SetCount(count + n)).
    void AddCount(u32 n) { SetCount(m_Count + n); }

    // Removes n elements starting at index, keeping the others in order.
    // A range that does not lie within the array (index + n beyond the count)
    // is refused: the array is left unchanged.
    void RemoveRange(u32 index, u32 n)
    {
        if (n == 0 || index > m_Count || n > m_Count - index)
            return;
        if (n == m_Count)
        {
            Clear();
            return;
        }
        const u32 newCount = m_Count - n;
        T* block = MwContainerDetail::NewBlock<T>(newCount);
        for (u32 i = 0; i < index; ++i)
            MwContainerDetail::CarryOver(block[i], m_Data[i]);
        for (u32 i = index; i < newCount; ++i)
            MwContainerDetail::CarryOver(block[i], m_Data[i + n]);
        delete[] m_Data;
        m_Data = block;
        m_Count = newCount;
    }

    // Frees the block: count 0, data null.
    void Clear()
    {
        delete[] m_Data;
        m_Data = nullptr;
        m_Count = 0;
    }

protected:
    void CopyFrom(const CExactArray& other)
    {
        T* block = other.m_Count ? MwContainerDetail::NewBlock<T>(other.m_Count) : nullptr;
        for (u32 i = 0; i < other.m_Count; ++i)
            block[i] = other.m_Data[i];
        delete[] m_Data;
        m_Data = block;
        m_Count = other.m_Count;
    }

    u32 m_Count;
    T* m_Data;
};
