/*
 * Archives the four clock stamps that every timed form puts first in its body.
 */
#include "net/NetFormTimed.h"

#include "foundation/base/ClassicArchive.h"

NET_REGISTER_TIMED_ABSTRACT(CNetFormTimed, CMwNod)

void CNetFormTimed::ArchiveTimes(CClassicArchive& ar)
{
    ar.ArchiveNat32(&m_EchoTime);
    ar.ArchiveNat32(&m_EchoReceiveTime);
    ar.ArchiveNat32(&m_SendTime);
    ar.ArchiveReal(&m_TimeSpeed);
}
