// A list of short names kept one after the other in a single growing byte
// block, with one non-owning view per name (a folder listing costs two
// growing blocks rather than one allocation per name).
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"

// A name inside a CFastStringPool: laid out like CFastString (size, then
// text), but the text belongs to the pool and destroying the view frees nothing.
// A view stays valid until its pool is cleared or destroyed.
class CFastStringView
{
public:
    CFastStringView() : m_Size(0), m_Text(nullptr) {}
    virtual ~CFastStringView() {}

    CFastStringView(const CFastStringView&) = default;
    CFastStringView& operator=(const CFastStringView&) = default;

    // The name (zero-terminated), its length and its size (length + 1).
    const char* GetText() const { return m_Text; }
    u32 GetLength() const { return m_Size ? m_Size - 1 : 0; }
    u32 GetSize() const { return m_Size; }

private:
    friend class CFastStringPool;

    u32 m_Size;
    const char* m_Text;
};

class CFastStringPool
{
public:
    CFastStringPool() = default;
    CFastStringPool(const CFastStringPool&) = delete;
    CFastStringPool& operator=(const CFastStringPool&) = delete;

    // Forgets every name; both blocks stay allocated.
    void Clear();
    // Appends length characters of text (then a terminator) and a view of
    // them. Returns false, adding nothing, when the pool would pass 4 GiB.
    bool Add(const char* text, u32 length);

    u32 GetCount() const { return m_Views.GetCount(); }
    const CFastStringView& operator[](u32 index) const { return m_Views[index]; }
    // Bytes in use: every name with its terminator.
    u32 GetByteCount() const { return m_Bytes.GetCount(); }
    u32 GetByteCapacity() const { return m_Bytes.GetCapacity(); }

private:
    CFastBuffer<CFastStringView> m_Views; // its count is the number of names
    CFastBuffer<char> m_Bytes;
};
