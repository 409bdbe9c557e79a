// CNetServerInfo: a server's description, sent alone or inside other forms.
// Body: session name, application name, version, host name (strings), the
// advertised stream address, the advertised datagram address (6 bytes each).
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "net/NetAddress.h"
#include "net/NetNod.h"

class CNetServerInfo : public CNetNod
{
    MW_DECLARE_CLASS(CNetServerInfo, 0x12002000)
public:
    CNetServerInfo() = default;
    CNetServerInfo(const char* sessionName, const char* appName, const char* appVersion);

    u32 Archive(CClassicArchive& ar) override;
    bool IsReliable() const override { return false; }

    // All four addresses to the address; the UDP ones with the UDP port, the
    // TCP ones with the TCP port.
    void SetAddresses(const CNetAddress& address, u16 tcpPort, u16 udpPort, const char* hostName);
    // The strings and the four addresses.
    void CopyFrom(const CMwNod* nod) override;

    CFastString m_SessionName;
    CFastString m_AppName;
    CFastString m_AppVersion;
    CNetAddress m_UdpAddress;
    CNetAddress m_TcpAddress;
    CFastString m_HostName;
    CNetAddress m_ResolvedUdpAddress; // not transmitted
    CNetAddress m_ResolvedTcpAddress; // not transmitted
};
