/*
 * Stores each name after the last in one byte block with a view pointing at it; when the block
 * must grow, it repoints every view, since growing may move it.
 */
#include "foundation/base/FastStringPool.h"

#include <cstring>

void CFastStringPool::Clear()
{
    m_Views.SetCount(0);
    m_Bytes.SetCount(0);
}

bool CFastStringPool::Add(const char* text, u32 length)
{
    const u32 oldByteCount = m_Bytes.GetCount();
    // Summed in 64 bits so growth past 4 GiB is refused, not wrapped: with 0xFFFFFFF0 bytes held,
    // length 15 needs 0x100000000.
    const u64 newByteCount = static_cast<u64>(oldByteCount) + length + 1;
    if (newByteCount > 0xFFFFFFFFu || m_Views.GetCount() == 0xFFFFFFFFu)
        return false;

    if (newByteCount > m_Bytes.GetCapacity())
    {
        m_Bytes.Reserve(static_cast<u32>(newByteCount));
        // The block may have moved: point every view into the new one.
        const char* cursor = m_Bytes.GetData();
        for (CFastStringView& view : m_Views)
        {
            view.m_Text = cursor;
            // Names lie back to back in view order, so each start is the previous start plus its
            // size.
            cursor += view.m_Size;
        }
    }

    char* target = m_Bytes.GetData() + oldByteCount;
    if (length != 0)
        std::memcpy(target, text, length);
    target[length] = '\0';
    m_Bytes.SetCount(static_cast<u32>(newByteCount));

    CFastStringView& view = m_Views.AddUninit();
    view.m_Text = target;
    view.m_Size = length + 1;
    return true;
}
