// CNetFormEnumSessions: a server's answer to a session query. Body: u32 query
// time (the query's send time), then the whole server-info body.
#pragma once

#include "foundation/base/MwTypes.h"
#include "net/NetNod.h"
#include "net/NetServerInfo.h"

class CNetFormEnumSessions : public CNetNod
{
    MW_DECLARE_CLASS(CNetFormEnumSessions, 0x12008000)
public:
    u32 Archive(CClassicArchive& ar) override;
    bool IsReliable() const override { return false; }

    CNetServerInfo m_ServerInfo;
    u32 m_QueryTime = 0;
};
