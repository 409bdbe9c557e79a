#include "net/NetFormConnectionAdmin.h"

#include "foundation/base/ClassicArchive.h"

MW_REGISTER_CLASS(CNetFormConnectionAdmin, CNetNod)

u32 CNetFormConnectionAdmin::Archive(CClassicArchive& ar)
{
    ar.ArchiveNat32(&m_Code);
    return 0;
}
