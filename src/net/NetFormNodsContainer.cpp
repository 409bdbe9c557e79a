/*
 * Archives a list of whole nodes: the count, then one node block each. On reading, the list is
 * replaced only after every block is read, and the container is marked as owning them.
 */
#include "net/NetFormNodsContainer.h"

#include "foundation/base/ClassicArchive.h"
#include "net/NetNodBlock.h"

MW_REGISTER_CLASS(CNetFormNodsContainer, CNetNod)

u32 CNetFormNodsContainer::Archive(CClassicArchive& ar)
{
    u32 count = static_cast<u32>(m_Nods.size());
    ar.ArchiveNat32(&count);
    if (ar.IsWriting())
    {
        for (CMwNodRef<CMwNod>& nod : m_Nods)
            NetArchiveNodBlock(ar, nod);
        return 0;
    }
    NetCheckCount(ar, count, 4);
    std::vector<CMwNodRef<CMwNod>> read(count);
    for (CMwNodRef<CMwNod>& nod : read)
        NetArchiveNodBlock(ar, nod);
    m_Nods.swap(read);
    // Set only on the reading path; a written container keeps its flag.
    m_OwnsNods = 1;
    return 0;
}
