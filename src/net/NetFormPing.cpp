/*
 * Archives the ping body after the timed header and makes the echo for a request. A reply yields
 * no further reply, so pings are never echoed back and forth.
 */
#include "net/NetFormPing.h"

#include "foundation/base/ClassicArchive.h"

NET_REGISTER_TIMED_CLASS(CNetFormPing, CNetFormTimed)

u32 CNetFormPing::Archive(CClassicArchive& ar)
{
    ArchiveTimes(ar);
    ar.ArchiveBool(&m_IsReply);
    ar.ArchiveBool(&m_IsReliable);
    return 0;
}

CNetFormPing* CNetFormPing::MakeReply() const
{
    if (m_IsReply)
        return nullptr;
    auto* reply = new CNetFormPing;
    reply->m_IsReply = 1;
    reply->m_IsReliable = m_IsReliable;
    return reply;
}
