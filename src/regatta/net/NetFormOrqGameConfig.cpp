/*
 * Serializes a reliable lobby description: a kind byte, a 32-bit player id, then a length-prefixed
 * payload whose buffer is reserved at construction.
 */
#include "regatta/net/NetFormOrqGameConfig.h"

#include "foundation/base/ClassicArchive.h"
#include "regatta/net/OrqNetPayload.h"

MW_REGISTER_CLASS(CNetFormOrqGameConfig, CNetNod)

CNetFormOrqGameConfig::CNetFormOrqGameConfig()
{
    m_Payload.Reserve(PayloadReserve);
}

u32 CNetFormOrqGameConfig::Archive(CClassicArchive& ar)
{
    ar.ArchiveNat8(&m_Kind);
    ar.ArchiveNat32(&m_PlayerId);
    OrqNetArchivePayload(ar, m_Payload, 4);
    return 0;
}
