/*
 * Serializes a reliable chat line in fixed order: kind, sender, text.
 */
#include "regatta/net/NetFormOrqChat.h"

#include "foundation/base/ClassicArchive.h"

MW_REGISTER_CLASS(CNetFormOrqChat, CNetNod)

u32 CNetFormOrqChat::Archive(CClassicArchive& ar)
{
    ar.ArchiveNat8(&m_Kind);
    ar.ArchiveNat8(&m_Sender);
    ar.ArchiveString(&m_Text);
    // Only private lines carry a target byte.
    if (m_Kind == Kind_Private)
        ar.ArchiveNat8(&m_Target);
    return 0;
}
