/*
 * Serializes only a pair record's tag and time; the signed tag goes through an unsigned field.
 */
#include "regatta/OrqPairRecord.h"

#include "foundation/base/ClassicArchive.h"

COrqPairRecord::COrqPairRecord() = default;

COrqPairRecord::~COrqPairRecord() = default;

u32 COrqPairRecord::Archive(CClassicArchive& ar)
{
    u32 tag = static_cast<u32>(m_Tag);
    ar.ArchiveNat32(&tag);
    m_Tag = static_cast<s32>(tag);
    ar.ArchiveReal(&m_Time);
    return 0;
}
