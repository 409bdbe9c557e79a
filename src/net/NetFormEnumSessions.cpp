/*
 * Archives a session-query answer: the query time, then the server-info body.
 */
#include "net/NetFormEnumSessions.h"

#include "foundation/base/ClassicArchive.h"

MW_REGISTER_CLASS(CNetFormEnumSessions, CNetNod)

u32 CNetFormEnumSessions::Archive(CClassicArchive& ar)
{
    ar.ArchiveNat32(&m_QueryTime);
    m_ServerInfo.Archive(ar);
    return 0;
}
