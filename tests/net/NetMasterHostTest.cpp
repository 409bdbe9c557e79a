// The master server's host record: its archive (the advert's body), the end
// kind, the join description made from the address, and the record taken
// from a server description.
#include "net/NetMasterHost.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "net/NetServerInfo.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Write archives the record into a fresh memory stream and returns exactly the bytes written, so a
// test can pin them or pass them to Read.
std::vector<u8> Write(CNetMasterHost& host)
{
    CClassicBufferMemory stream;
    CClassicArchive ar;
    ar.OpenWrite(&stream);
    host.Archive(ar);
    ar.CloseWrite();
    return std::vector<u8>(stream.GetData(), stream.GetData() + stream.GetSize());
}

// Read loads the bytes into a memory stream and runs the same Archive call in read mode, so
// reading follows the member order that writing used.
void Read(CNetMasterHost& host, const std::vector<u8>& bytes)
{
    CClassicBufferMemory stream;
    stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
    CClassicArchive ar;
    ar.OpenRead(&stream);
    host.Archive(ar);
    ar.CloseRead();
}
} // namespace

TEST(NetMasterHost, ArchiveRoundTripsAndMakesTheJoinDescription)
{
    CMwNodRef<CNetMasterHost> host = new CNetMasterHost;
    host->SetAddress(CNetAddress(0x0A000001, 7010));
    host->SetHostName("harbour");
    host->m_Advert = "cached";
    // Update runs after the setters and before writing; the check below shows it empties the
    // advert set just before.
    host->Update();
    EXPECT_STREQ(host->m_Advert.GetText(), "") << "Update empties the cached advert";
    // The bytes are pinned one by one, so any change to the archive's field order or widths fails
    // here first.
    const std::vector<u8> bytes = Write(*host);
    const std::vector<u8> expected = {0, 1, 0,   0,   10,  0x62, 0x1B, 7,   0,
                                      0, 0, 'h', 'a', 'r', 'b',  'o',  'u', 'r'};
    EXPECT_EQ(bytes, expected);

    // A fresh record reads the bytes back; its join description takes both its TCP and UDP
    // addresses from the single archived address.
    CMwNodRef<CNetMasterHost> read = new CNetMasterHost;
    Read(*read, bytes);
    EXPECT_TRUE(read->IsAvailable());
    EXPECT_EQ(read->m_Address, CNetAddress(0x0A000001, 7010));
    EXPECT_STREQ(read->m_HostName.GetText(), "harbour");
    EXPECT_EQ(read->GetServerInfo()->m_TcpAddress, CNetAddress(0x0A000001, 7010));
    EXPECT_EQ(read->GetServerInfo()->m_UdpAddress, CNetAddress(0x0A000001, 7010));
    EXPECT_STREQ(read->GetServerInfo()->m_HostName.GetText(), "harbour");

    // An address without a port joins on 7000.
    host->SetAddress(CNetAddress(0x0A000002, 0));
    // The same record reads a second time, so this also shows that reading over an earlier record
    // replaces its join address, with port 0 becoming 7000.
    Read(*read, Write(*host));
    EXPECT_EQ(read->GetServerInfo()->m_TcpAddress, CNetAddress(0x0A000002, 7000));
}

TEST(NetMasterHost, KindOf32OrMoreEndsTheRecordAndServerInfoAddressesStay)
{
    CMwNodRef<CNetMasterHost> read = new CNetMasterHost;
    // Both a lone byte 32 and 0xFF followed by other bytes leave the record unavailable.
    Read(*read, {32});
    EXPECT_FALSE(read->IsAvailable());
    Read(*read, {0xFF, 1, 2});
    EXPECT_FALSE(read->IsAvailable());

    CMwNodRef<CNetServerInfo> info = new CNetServerInfo("Regatta", "Salvorin", "4");
    info->SetAddresses(CNetAddress(0x7F000001, 7100), 7100, 7101, "quay");
    // The resolved TCP address differs from the one given to SetAddresses; the record's address
    // below is taken from the resolved one.
    info->m_ResolvedTcpAddress = CNetAddress(0xC0A80001, 7100);
    CMwNodRef<CNetMasterHost> host = new CNetMasterHost;
    host->SetFromServerInfo(*info);
    EXPECT_EQ(host->m_Address, CNetAddress(0xC0A80001, 7100));
    EXPECT_STREQ(host->m_HostName.GetText(), "quay");
    // The description's own UDP port 7101 stays, rather than being replaced by the TCP port.
    EXPECT_EQ(host->GetServerInfo()->m_UdpAddress.GetPort(), 7101);
    // Reading into it keeps the description's own addresses.
    Read(*host, Write(*host));
    EXPECT_EQ(host->GetServerInfo()->m_UdpAddress.GetPort(), 7101);
}

// A record built from an address and a name joins that address at once (not
// 0:0), with the name; an address set after a server description replaces
// the description's addresses.
TEST(NetMasterHost, SetAddressAndNameMakeTheJoinDescription)
{
    CMwNodRef<CNetMasterHost> host = new CNetMasterHost;
    host->SetAddress(CNetAddress(0x0A000003, 7020));
    EXPECT_EQ(host->GetServerInfo()->m_TcpAddress, CNetAddress(0x0A000003, 7020));
    // Both resolved addresses follow the set address at once, without any Update call.
    EXPECT_EQ(host->GetServerInfo()->m_ResolvedTcpAddress, CNetAddress(0x0A000003, 7020));
    EXPECT_EQ(host->GetServerInfo()->m_ResolvedUdpAddress, CNetAddress(0x0A000003, 7020));
    host->SetHostName("pier");
    EXPECT_STREQ(host->GetServerInfo()->m_HostName.GetText(), "pier");
    // A zero port resolves to 7000 here, as it does in a description read from an archive.
    host->SetAddress(CNetAddress(0x0A000004, 0));
    EXPECT_EQ(host->GetServerInfo()->m_ResolvedTcpAddress, CNetAddress(0x0A000004, 7000));

    CMwNodRef<CNetServerInfo> info = new CNetServerInfo("Regatta", "Salvorin", "4");
    info->SetAddresses(CNetAddress(0x7F000001, 7100), 7100, 7101, "quay");
    host->SetFromServerInfo(*info);
    // After SetFromServerInfo, renaming leaves the description's name at "quay" and its UDP port
    // at 7101.
    host->SetHostName("renamed");
    EXPECT_EQ(host->GetServerInfo()->m_UdpAddress.GetPort(), 7101) << "the description's own ports stay";
    EXPECT_STREQ(host->GetServerInfo()->m_HostName.GetText(), "quay");
    // A later SetAddress replaces the description's resolved TCP and UDP addresses, including the
    // 7101 port that the rename left alone.
    host->SetAddress(CNetAddress(0x0A000005, 7030));
    EXPECT_EQ(host->GetServerInfo()->m_ResolvedTcpAddress, CNetAddress(0x0A000005, 7030));
    EXPECT_EQ(host->GetServerInfo()->m_UdpAddress, CNetAddress(0x0A000005, 7030));
}
