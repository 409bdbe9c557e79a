/*
 * Keeps one listed host's kind, address and name, and turns them into the compact advert that a
 * keep-alive carries. SetAddress, SetHostName and reading an archive rebuild the join description
 * in the attached server info, unless that description was copied whole by SetFromServerInfo.
 * Update recomputes the kind and empties the cached advert so that it is made again. MakeAdvert
 * archives the host again and again, cutting a character off the name each time until the bytes
 * fit, and then puts the full name back.
 */
#include "net/NetMasterHost.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/param/MwMemberSteps.h"
#include "foundation/param/MwParamStruct.h"
#include "net/NetRadix63.h"
#include "net/NetServerInfo.h"

MW_REGISTER_CLASS(CNetMasterHost, CMwNod)

struct CNetMasterHost::SMwMembers
{
    using C = CNetMasterHost;
    // The VirtualSet access flag sends writes through VirtualSet, so a reflected write runs
    // SetHostName rather than a plain store.
    static inline CMwMemberInfo HostName =
        MwMemberValue(EMwType_String, MemberHostName, "HostName", MW_FIELD(C, m_HostName), "HostName",
                      MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet);
    static inline CMwMemberInfo* const Table[] = {&HostName};
};
MW_REGISTER_MEMBERS(CNetMasterHost, CNetMasterHost::SMwMembers::Table)

CNetMasterHost::CNetMasterHost() : m_ServerInfo(new CNetServerInfo) {}

CNetMasterHost::~CNetMasterHost() = default;

u32 CNetMasterHost::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != MemberHostName)
        return CMwNod::VirtualSet(path, value);
    SetHostName(static_cast<const CFastString*>(value)->GetText());
    return MwParam_Ok;
}

u32 CNetMasterHost::Archive(CClassicArchive& ar)
{
    ar.ArchiveNat8(&m_Kind);
    // A kind of 32 or more ends the record after its first byte. The address and name keep their
    // old values, and IsAvailable then rejects the host.
    if (!ar.IsWriting() && m_Kind >= KindEnd)
        return 0;
    m_Address.Archive(ar);
    ar.ArchiveString(&m_HostName);
    // Only reading rebuilds the join description. A host filled from a server description keeps
    // the one it copied.
    if (!ar.IsWriting() && !m_AddressFromServerInfo)
        SetJoinDescription();
    return 0;
}

void CNetMasterHost::SetJoinDescription()
{
    // Port 0 means none. For example, port 0 gives SetAddresses(address, 7000, 7000, name).
    const u16 port = m_Address.GetPort() != 0 ? m_Address.GetPort() : DefaultGamePort;
    m_ServerInfo->SetAddresses(m_Address, port, port, m_HostName.GetText());
}

void CNetMasterHost::Update()
{
    m_Kind = GetKindFlags();
    m_Advert = "";
}

void CNetMasterHost::SetFromServerInfo(const CNetServerInfo& info)
{
    m_AddressFromServerInfo = true;
    m_ServerInfo->CopyFrom(&info);
    m_Address = info.m_ResolvedTcpAddress;
    m_HostName = info.m_HostName;
    Update();
}

void CNetMasterHost::SetAddress(const CNetAddress& address)
{
    m_Address = address;
    m_AddressFromServerInfo = false;
    SetJoinDescription();
    Update();
}

void CNetMasterHost::SetHostName(const char* name)
{
    m_HostName = name;
    if (!m_AddressFromServerInfo)
        SetJoinDescription();
    Update();
}

bool CNetMasterHost::ShortenAdvertName()
{
    if (m_HostName.GetLength() == 0)
        return false;
    m_HostName.SetBytes(m_HostName.GetLength() - 1, m_HostName.GetText());
    return true;
}

void CNetMasterHost::RestoreNames()
{
    m_HostName = m_FullHostName;
}

CFastString CNetMasterHost::MakeAdvert(u32 limit, bool& shortened)
{
    shortened = false;
    // ShortenAdvertName cuts m_HostName in place, so the full name is saved first and restored
    // after the loop.
    m_FullHostName = m_HostName;
    CClassicBufferMemory stream;
    for (;;)
    {
        stream.Clear();
        stream.Reserve(limit);
        CClassicArchive ar;
        ar.OpenWrite(&stream);
        Archive(ar);
        ar.CloseWrite();
        // The loop ends when the archive fits, or when the name is already empty. In the second
        // case the advert can stay over the limit.
        if (stream.GetSize() <= limit || !ShortenAdvertName())
            break;
        shortened = true;
    }
    RestoreNames();
    return NetRadix63Encode(stream.GetData(), stream.GetSize());
}
