/*
 * Default stream behaviour: not temporary, and bytes left to read clamped to zero past the end.
 */
#include "foundation/base/ClassicBuffer.h"

CClassicBuffer::~CClassicBuffer() = default;

bool CClassicBuffer::IsTemporary() const
{
    return false;
}

u32 CClassicBuffer::GetRemaining() const
{
    const u32 position = GetPosition();
    const u32 size = GetSize();
    return position < size ? size - position : 0;
}
