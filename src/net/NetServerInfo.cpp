/*
 * Serializes a server description and fills in its addresses. Archive moves the transmitted fields
 * in one fixed order, SetAddresses derives both address pairs from one IP, and CopyFrom duplicates
 * every field.
 */
#include "net/NetServerInfo.h"

#include "foundation/base/ClassicArchive.h"

MW_REGISTER_CLASS(CNetServerInfo, CNetNod)

CNetServerInfo::CNetServerInfo(const char* sessionName, const char* appName, const char* appVersion)
    : m_SessionName(sessionName), m_AppName(appName), m_AppVersion(appVersion)
{
}

u32 CNetServerInfo::Archive(CClassicArchive& ar)
{
    ar.ArchiveString(&m_SessionName);
    ar.ArchiveString(&m_AppName);
    ar.ArchiveString(&m_AppVersion);
    ar.ArchiveString(&m_HostName);
    // Both sides rely on this order: four strings, then the stream address, then the datagram
    // address, although the members declare the datagram address first.
    m_TcpAddress.Archive(ar);
    m_UdpAddress.Archive(ar);
    // The resolved addresses are not on the wire, so a description just read starts with them
    // empty instead of keeping stale ones.
    if (!ar.IsWriting())
    {
        m_ResolvedUdpAddress = CNetAddress();
        m_ResolvedTcpAddress = CNetAddress();
    }
    return 0;
}

void CNetServerInfo::SetAddresses(const CNetAddress& address, u16 tcpPort, u16 udpPort, const char* hostName)
{
    m_UdpAddress = CNetAddress(address.GetAddress(), udpPort);
    m_ResolvedUdpAddress = m_UdpAddress;
    m_TcpAddress = CNetAddress(address.GetAddress(), tcpPort);
    m_ResolvedTcpAddress = m_TcpAddress;
    m_HostName = hostName;
}

// Unlike Archive, this also copies the resolved addresses; a null or unrelated nod leaves this one
// unchanged.
void CNetServerInfo::CopyFrom(const CMwNod* nod)
{
    if (!nod || !nod->IsKindOf(ClassId))
        return;
    const auto* other = static_cast<const CNetServerInfo*>(nod);
    m_SessionName = other->m_SessionName;
    m_AppName = other->m_AppName;
    m_AppVersion = other->m_AppVersion;
    m_HostName = other->m_HostName;
    m_UdpAddress = other->m_UdpAddress;
    m_TcpAddress = other->m_TcpAddress;
    m_ResolvedUdpAddress = other->m_ResolvedUdpAddress;
    m_ResolvedTcpAddress = other->m_ResolvedTcpAddress;
}
