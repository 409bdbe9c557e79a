// CFastBuffer<T>: a growable array with spare capacity, for lists appended
// to one element at a time. Grows by half its capacity (amortised constant
// appends); the capacity never shrinks except when the buffer is cleared.
// The whole block is constructed (class-type elements default-constructed),
// elements in use are carried over on growth (by MoveFrom when the type has
// it, else by assignment), and the block is destroyed with the buffer.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/MwTypes.h"

template <typename T>
class CFastBuffer
{
public:
    CFastBuffer() : m_Count(0), m_Data(nullptr), m_Capacity(0) {}

    CFastBuffer(const CFastBuffer& other) : m_Count(0), m_Data(nullptr), m_Capacity(0) { CopyFrom(other); }

    CFastBuffer& operator=(const CFastBuffer& other)
    {
        if (this != &other)
            CopyFrom(other);
        return *this;
    }

    ~CFastBuffer() { delete[] m_Data; }

    u32 GetCount() const { return m_Count; }
    u32 GetCapacity() const { return m_Capacity; }
    T* GetData() { return m_Data; }
    const T* GetData() const { return m_Data; }
    T& operator[](u32 index) { return m_Data[index]; }
    const T& operator[](u32 index) const { return m_Data[index]; }
    T* begin() { return m_Data; }
    T* end() { return m_Data + m_Count; }
    const T* begin() const { return m_Data; }
    const T* end() const { return m_Data + m_Count; }

    // Makes room for at least n elements. Nothing happens when n is not above
    // the capacity. Otherwise the capacity becomes capacity + capacity / 2, or
    // n when n exceeds the capacity by more than capacity / 2.
    void Reserve(u32 n)
    {
        if (n <= m_Capacity)
            return;
        const u32 newCapacity = GrowCapacity(m_Capacity, n);
        T* block = MwContainerDetail::NewBlock<T>(newCapacity);
        for (u32 i = 0; i < m_Count; ++i)
            MwContainerDetail::CarryOver(block[i], m_Data[i]);
        delete[] m_Data;
        m_Data = block;
        m_Capacity = newCapacity;
    }

    // The capacity Reserve(n) moves to from capacity (n above capacity):
    // capacity + capacity / 2, or n when n exceeds capacity by more than
    // capacity / 2. The growth saturates at the largest u32 instead of wrapping.
    static constexpr u32 GrowCapacity(u32 capacity, u32 n)
    {
        const u32 half = capacity / 2;
        if (n - capacity > half)
            return n;
        if (capacity > 0xFFFFFFFFu - half)
            return 0xFFFFFFFFu;
        return capacity + half;
    }

    // Appends one element: Reserve(count + 1), store at count, count + 1.
    // The value may be an element of this buffer.
    T& Add(const T& value)
    {
        if (m_Count + 1 > m_Capacity)
        {
            T copy(value);
            Reserve(m_Count + 1);
            m_Data[m_Count] = copy;
        }
        else
        {
            m_Data[m_Count] = value;
        }
        return m_Data[m_Count++];
    }

    // Appends one element left as the block holds it (default-constructed for
    // class types, uninitialised for plain types) and returns it.
    T& AddUninit()
    {
        Reserve(m_Count + 1);
        return m_Data[m_Count++];
    }

    // Drops the last element (the capacity stays).
    void RemoveLast()
    {
        if (m_Count)
            --m_Count;
    }

    // Removes the element at index, keeping the order of the others: the
    // later elements move down one slot (by MoveFrom when the type has it,
    // else by assignment) and the vacated last slot is reset to a default
    // element, so that nothing it held (a counted handle) stays alive there.
    // Nothing happens for an index not below the count.
    void RemoveAt(u32 index)
    {
        if (index >= m_Count)
            return;
        for (u32 i = index + 1; i < m_Count; ++i)
            MwContainerDetail::CarryOver(m_Data[i - 1], m_Data[i]);
        --m_Count;
        m_Data[m_Count] = T{};
    }

    // Sets the number of elements in use, growing the block as Reserve does.
    void SetCount(u32 n)
    {
        Reserve(n);
        m_Count = n;
    }

    // Frees the block: count and capacity 0, data null.
    void Clear()
    {
        delete[] m_Data;
        m_Data = nullptr;
        m_Count = 0;
        m_Capacity = 0;
    }

    // Frees the block and takes `data` (allocated with new[]) as the new
    // one: count and capacity become n.
    void Adopt(T* data, u32 n)
    {
        if (data == m_Data)
            return;
        delete[] m_Data;
        m_Data = data;
        m_Count = data ? n : 0;
        m_Capacity = m_Count;
    }

    // Forgets the block without freeing it (its holder keeps it): count and
    // capacity 0, data null.
    T* Detach()
    {
        T* data = m_Data;
        m_Data = nullptr;
        m_Count = 0;
        m_Capacity = 0;
        return data;
    }

private:
    void CopyFrom(const CFastBuffer& other)
    {
        T* block = other.m_Count ? MwContainerDetail::NewBlock<T>(other.m_Count) : nullptr;
        for (u32 i = 0; i < other.m_Count; ++i)
            block[i] = other.m_Data[i];
        delete[] m_Data;
        m_Data = block;
        m_Count = other.m_Count;
        m_Capacity = other.m_Count;
    }

    u32 m_Count;
    T* m_Data;
    u32 m_Capacity;
};
