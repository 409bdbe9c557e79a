// CNetClient: the client side of a network session. What a connection reads
// of it: its settings, its datagram socket and its own description.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"
#include "net/NetClientInfo.h"
#include "net/NetConfig.h"
#include "net/NetUDP.h"

class CNetClient : public CMwNod
{
    MW_DECLARE_CLASS(CNetClient, 0x1200D000)
public:
    CNetClient() = default;

    const CNetConfig& GetConfig() const { return m_Config; }
    void SetConfig(const CNetConfig& config) { m_Config = config; }
    CNetUDP& GetUdp() { return m_Udp; }
    CNetClientInfo& GetClientInfo() { return m_ClientInfo; }

private:
    CNetConfig m_Config;
    CNetUDP m_Udp;
    CNetClientInfo m_ClientInfo;
};
