/*
 * Carries one host–guest command as a reliable network node: a command byte, then a
 * length-prefixed payload buffer reserved at construction.
 */
#include "regatta/net/NetFormOrqAdmin.h"

#include "foundation/base/ClassicArchive.h"
#include "regatta/net/OrqNetPayload.h"

MW_REGISTER_CLASS(CNetFormOrqAdmin, CNetNod)

CNetFormOrqAdmin::CNetFormOrqAdmin()
{
    m_Payload.Reserve(PayloadReserve);
}

u32 CNetFormOrqAdmin::Archive(CClassicArchive& ar)
{
    ar.ArchiveNat8(&m_Command);
    OrqNetArchivePayload(ar, m_Payload, 4);
    return 0;
}
