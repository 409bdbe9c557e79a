/*
 * Serialises a client's description and copies it between nods: the archive carries the four
 * strings and then the address in a fixed order, while the copy also takes the fields that never
 * travel.
 */
#include "net/NetClientInfo.h"

#include "foundation/base/ClassicArchive.h"

MW_REGISTER_CLASS(CNetClientInfo, CNetNod)

CNetClientInfo::CNetClientInfo(const char* appName, const char* appVersion)
    : m_AppName(appName), m_AppVersion(appVersion)
{
}

u32 CNetClientInfo::Archive(CClassicArchive& ar)
{
    ar.ArchiveString(&m_AppName);
    ar.ArchiveString(&m_AppVersion);
    ar.ArchiveString(&m_UserName);
    ar.ArchiveString(&m_HostName);
    m_Address.Archive(ar);
    // The peer address is not in the body, so reading clears it instead of keeping a stale value.
    if (!ar.IsWriting())
        m_PeerAddress = CNetAddress();
    return 0;
}

void CNetClientInfo::CopyFrom(const CMwNod* nod)
{
    if (!nod || !nod->IsKindOf(ClassId))
        return;
    const auto* other = static_cast<const CNetClientInfo*>(nod);
    m_AppName = other->m_AppName;
    m_AppVersion = other->m_AppVersion;
    m_UserName = other->m_UserName;
    m_Address = other->m_Address;
    m_HostName = other->m_HostName;
    m_PeerAddress = other->m_PeerAddress;
    m_UdpOk = other->m_UdpOk;
    m_ClientId = other->m_ClientId;
    m_TcpPort = other->m_TcpPort;
}
