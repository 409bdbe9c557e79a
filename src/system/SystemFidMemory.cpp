/*
 * Implements the memory file id, which stands for an archive held in a memory stream and may own
 * that stream. Two memory file ids are the same file when they share a folder and a stream
 * pointer.
 */
#include "system/SystemFidMemory.h"

#include "foundation/base/ClassicBufferMemory.h"

MW_REGISTER_CLASS(CSystemFidMemory, CSystemFid)

CSystemFidMemory::CSystemFidMemory() : m_Stream(nullptr), m_OwnsStream(0)
{
    m_Kind = Kind_Memory;
}

CSystemFidMemory::~CSystemFidMemory()
{
    if (m_OwnsStream)
        delete m_Stream;
    m_Stream = nullptr;
}

bool CSystemFidMemory::IsSameFile(const CSystemFid* other) const
{
    if (!other || other->GetFolder() != m_Folder || !other->IsKindOf(CSystemFidMemory::ClassId))
        return false;
    return static_cast<const CSystemFidMemory*>(other)->m_Stream == m_Stream;
}

void CSystemFidMemory::CopyFidFrom(const CSystemFid* other)
{
    CSystemFid::CopyFidFrom(other);
    // The stream is taken only from another memory file id, and ownership is not copied.
    if (other->IsKindOf(CSystemFidMemory::ClassId))
        m_Stream = static_cast<const CSystemFidMemory*>(other)->m_Stream;
}
