// CNetServer: the server side of a network session. What a connection reads
// of it: its settings, its datagram socket and its own description.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"
#include "net/NetConfig.h"
#include "net/NetServerInfo.h"
#include "net/NetUDP.h"

class CNetServer : public CMwNod
{
    MW_DECLARE_CLASS(CNetServer, 0x1200C000)
public:
    CNetServer() = default;

    const CNetConfig& GetConfig() const { return m_Config; }
    void SetConfig(const CNetConfig& config) { m_Config = config; }
    CNetUDP& GetUdp() { return m_Udp; }
    CNetServerInfo& GetServerInfo() { return m_ServerInfo; }

private:
    CNetConfig m_Config;
    CNetUDP m_Udp;
    CNetServerInfo m_ServerInfo;
};
