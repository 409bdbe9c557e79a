/*
 * Archives a session query: the two application strings, the address, then the send time.
 */
#include "net/NetFormQuerrySessions.h"

#include "foundation/base/ClassicArchive.h"

MW_REGISTER_CLASS(CNetFormQuerrySessions, CNetNod)

u32 CNetFormQuerrySessions::Archive(CClassicArchive& ar)
{
    ar.ArchiveString(&m_AppName);
    ar.ArchiveString(&m_AppVersion);
    m_Address.Archive(ar);
    ar.ArchiveNat32(&m_SendTime);
    return 0;
}
