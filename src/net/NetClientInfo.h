// CNetClientInfo: a client's description. Body: application name, version,
// user name, host name (strings), then the client's address (6 bytes).
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "net/NetAddress.h"
#include "net/NetNod.h"

class CNetClientInfo : public CNetNod
{
    MW_DECLARE_CLASS(CNetClientInfo, 0x12003000)
public:
    CNetClientInfo() = default;
    CNetClientInfo(const char* appName, const char* appVersion);

    u32 Archive(CClassicArchive& ar) override;
    bool IsReliable() const override { return false; }
    // Every field.
    void CopyFrom(const CMwNod* nod) override;

    CFastString m_AppName;
    CFastString m_AppVersion;
    CFastString m_UserName;
    CNetAddress m_Address; // first local address, client UDP port
    CFastString m_HostName;
    CNetAddress m_PeerAddress; // on the server: where the client is seen from; not transmitted
    u32 m_UdpOk = 0;           // datagrams pass both ways
    u32 m_ClientId = 0;
    u32 m_TcpPort = 0; // on the client: the local stream port to bind next
};
