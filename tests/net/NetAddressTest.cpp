// Addresses, the socket system's texts and counts, local addresses and
// next-port binding.
#include "net/NetAddress.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/Log.h"
#include "net/NetSystem.h"
#include "net/NetTcpUnconnectedServerSocket.h"
#include "net/NetUDP.h"
#include "platform/Clock.h"
#include "platform/SocketsMemory.h"

#include "TestTempPath.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
// The in-memory backend with a scripted resolver for the test's life.
class NetAddressTest : public testing::Test
{
protected:
    // The scope is built from m_Sockets, so socket and resolver calls in each test of this fixture
    // go to m_Sockets; tests declared with plain TEST use whatever backend is current.
    NetAddressTest() : m_Scope(m_Sockets)
    {
        // This name is answered with two addresses, so FromString can be seen to take the first
        // one, 0xC0A80005. The second name looks numeric but resolves only through this table.
        m_Sockets.AddHost("boat.example", {0xC0A80005, 0x0A000002});
        m_Sockets.AddHost("4294967297.2.3.4", {0x0A000009});
    }

    // This is declared before m_Scope so the backend exists when the scope takes it. Members are
    // destroyed in reverse order, so it also outlives the scope.
    CPlatformSocketsMemory m_Sockets;
    CPlatformSocketsScope m_Scope;
};
} // namespace

TEST_F(NetAddressTest, FromStringParsesOrLooksUp)
{
    struct SCase
    {
        const char* m_Text;
        u32 m_Address;
        u16 m_Port;
    };
    const SCase cases[] = {
        {"192.168.1.20", 0xC0A80114, 0},
        {"192.168.1.20:2350", 0xC0A80114, 2350},
        {"0.0.0.0:65535", 0, 65535},
        {"255.255.255.255", 0xFFFFFFFF, 0},
        {"10.0.0.1:70000", 0, 0},        // port out of range: a look-up that fails
        {"256.1.1.1", 0, 0},             // octet out of range
        {"-1.2.3.4", 0, 0},              // negative octet
        {"1.2.3.4:-5", 0, 0},            // negative port
        {"1.2.3", 0, 0},                 // too few numbers
        {"boat.example", 0xC0A80005, 0}, // first address of the answer, port 0
        {"nowhere", 0, 0},
        // Numbers beyond 32 bits never wrap into range: the text is a name.
        {"4294967297.2.3.4", 0x0A000009, 0},
        {"1.2.3.4:4294967297", 0, 0},
        {"1.2.3.4294967300", 0, 0},
        {"1.-4294967295.3.4", 0, 0},
        {"1.2.3.4:99999999999999999999", 0, 0},
        {" 1.2.3.4", 0x01020304, 0}, // white space before a number, as "%d" skips it
    };
    for (const SCase& c : cases)
    {
        const CNetAddress a = CNetAddress::FromString(c.m_Text);
        EXPECT_EQ(a.GetAddress(), c.m_Address) << c.m_Text;
        EXPECT_EQ(a.GetPort(), c.m_Port) << c.m_Text;
        // Every result keeps the IPv4 family, whether it was parsed, looked up or failed.
        EXPECT_EQ(a.m_Family, CNetAddress::FamilyIPv4);
    }
}

TEST(NetAddress, ToStringIsPrivateAndWireForm)
{
    const CNetAddress any(0, 7001);
    // With the flag set, port 7001 is appended. The last line shows that a zero port is left off
    // even when the flag asks for it.
    EXPECT_STREQ(any.ToString(true).GetText(), "0.0.0.0:7001");
    EXPECT_STREQ(any.ToString(false).GetText(), "0.0.0.0");
    EXPECT_STREQ(CNetAddress(0xC0A80114, 0).ToString(true).GetText(), "192.168.1.20");

    struct SCase
    {
        u32 m_Address;
        bool m_Private;
    };
    // Each true case has neighbours on the false side, so the table pins the exact edges IsPrivate
    // draws. For example, 0x0A000005 is private but 0x0A000105 is not.
    const SCase cases[] = {
        {0xC0A80114, true},  {0xC0A9FFFF, false}, {0x0A000005, true},  {0x0A010203, false},
        {0x0A000105, false}, {0x7F000001, true},  {0x7F000002, false}, {0xAC100001, true},
        {0xAC1FFFFF, true},  {0xAC140001, false}, {0xAC110000, false}, {0x08080808, false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CNetAddress(c.m_Address, 0).IsPrivate(), c.m_Private) << std::hex << c.m_Address;

    // Network byte order in the 16-byte record.
    CNetAddress a(0xC0A80114, 2350);
    const u8* raw = reinterpret_cast<const u8*>(&a);
    EXPECT_EQ(raw[0] | (raw[1] << 8), CNetAddress::FamilyIPv4);
    EXPECT_EQ(raw[2], 0x09);
    EXPECT_EQ(raw[3], 0x2E);
    EXPECT_EQ(raw[4], 192);
    EXPECT_EQ(raw[7], 20);

    CClassicBufferMemory stream;
    CClassicArchive ar;
    // OpenWrite is paired with SetWriting(true) before Archive is called; the read below pairs
    // OpenRead with SetWriting(false) the same way.
    ar.OpenWrite(&stream, true);
    ar.SetWriting(true);
    a.Archive(ar);
    ar.CloseWrite();
    ASSERT_EQ(stream.GetSize(), 6u);
    // The archived form differs from the in-memory record: the address 0xC0A80114 comes low byte
    // first, then port 0x092E as 2E 09, six bytes in all with no family.
    const u8 expected[6] = {0x14, 0x01, 0xA8, 0xC0, 0x2E, 0x09};
    EXPECT_EQ(std::memcmp(stream.GetData(), expected, 6), 0);

    CNetAddress back;
    ar.OpenRead(&stream, true);
    ar.SetWriting(false);
    back.Archive(ar);
    ar.CloseRead();
    // Reading those six bytes back gives an address equal to the one written.
    EXPECT_EQ(back, a);
}

// Two start-ups and one clean-up leave the library started.
TEST(NetSystem, StartupCountsItsUsers)
{
    // The test expects to start with no users, so an earlier test that left a user started would
    // fail it here.
    ASSERT_FALSE(CNetSystem::IsStarted());
    EXPECT_TRUE(CNetSystem::Startup());
    EXPECT_TRUE(CNetSystem::Startup());
    CNetSystem::Cleanup();
    // Two start-ups and one clean-up leave a count of 1, so the library stays up; only the second
    // clean-up brings the count to 0.
    EXPECT_TRUE(CNetSystem::IsStarted());
    EXPECT_EQ(CNetSystem::GetVersion(), 0x0202);
    CNetSystem::Cleanup();
    EXPECT_FALSE(CNetSystem::IsStarted());
    EXPECT_EQ(CNetSystem::GetUserCount(), 0u);
}

// Texts of the error codes; the formatted line reaches the log file at most
// once a second.
TEST(NetSystem, ErrorTextsAndThrottledLogFile)
{
    struct SCase
    {
        u32 m_Code;
        const char* m_Text;
    };
    // Some codes map to sentences and some to their symbolic names only. Unknown codes get a
    // generic text ending in the code in lowercase hex: 10106 is 277a and 12345 is 3039.
    const SCase cases[] = {
        {10013, "The requested address is a broadcast address, but the appropriate flag was not set"},
        {10035, "The operation requested would block a non blocking socket"},
        {10093, "WinSock not initilized"},
        {11001, "No such host."},
        {10048, "WSAEADDRINUSE"},
        {10036, "WSAEINPROGRESS"},
        {10061, "WSAECONNREFUSED"},
        {10054, "WSAECONNRESET"},
        {11004, "WSANO_DATA"},
        {10106, "Erreur WinSock inconnue n\xB0 277a"},
        {12345, "Erreur WinSock inconnue n\xB0 3039"},
    };
    for (const SCase& c : cases)
        EXPECT_STREQ(CNetSystem::GetErrorText(c.m_Code).GetText(), c.m_Text) << c.m_Code;

    // The manual clock makes the one-second throttle exact. The error at 1000000 ms is logged; the
    // one at 1000500 comes 500 ms later and is dropped; the one at 1001100 comes 1100 ms after the
    // last logged line and is written.
    CPlatformClockManual clock;
    CPlatformClockScope clockScope(clock);
    clock.SetMilliseconds(1000000);
    const std::string path = TestTempPath("net_errors.log");
    OpenLogFile(path.c_str(), false);
    // The returned line has a double space after the colon, matching the first line later found in
    // the file.
    EXPECT_STREQ(CNetSystem::FormatError(10061).GetText(), "NetEngine error:  (WinSock) WSAECONNREFUSED\n");
    clock.StepMilliseconds(500);
    CNetSystem::FormatError(10054);
    clock.StepMilliseconds(600);
    CNetSystem::FormatError(10035);
    CloseLogFile();
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file is removed before the comparison, so a failed expectation leaves nothing behind.
    std::remove(path.c_str());
    EXPECT_EQ(text,
              "NetEngine error:  (WinSock) WSAECONNREFUSED\n"
              "NetEngine error:  (WinSock) The operation requested would block a non blocking socket\n");
}

TEST_F(NetAddressTest, LocalAddressesFromInterfacesOrPinned)
{
    m_Sockets.SetHostName("deck");
    // The interface addresses come back in the order given, each with port 0.
    m_Sockets.SetInterfaceAddresses({0xC0A80002, 0x7F000001});
    CFastString host;
    CNetAddressList list;
    ASSERT_TRUE(CNetSystem::GetLocalAddresses(host, list));
    EXPECT_STREQ(host.GetText(), "deck");
    ASSERT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list[0], CNetAddress(0xC0A80002, 0));
    EXPECT_EQ(list[1], CNetAddress(0x7F000001, 0));

    // A pinned address replaces the interface list rather than adding to it, so only one entry
    // comes back.
    CNetSystem::GetSettings().m_PinnedLocalAddresses.Add(0x7F000001);
    CNetAddressList pinned;
    ASSERT_TRUE(CNetSystem::GetLocalAddresses(host, pinned));
    // The pin is cleared before the asserts below, because a failing ASSERT returns at once and
    // would leave it in the shared settings for later tests.
    CNetSystem::GetSettings().m_PinnedLocalAddresses.SetCount(0);
    ASSERT_EQ(pinned.GetCount(), 1u);
    EXPECT_EQ(pinned[0], CNetAddress(0x7F000001, 0));

    CNetAddressList none;
    // A name the scripted resolver lacks fails the look-up and leaves the list empty.
    EXPECT_FALSE(CNetSystem::Resolve("nowhere", none));
    EXPECT_EQ(none.GetCount(), 0u);
}

// A busy port: the next one is bound and reported; binding never passes 65535.
TEST_F(NetAddressTest, BindTakesTheNextPortAndStopsAt65535)
{
    CNetUDP first;
    // Open takes the port by reference and writes back the port it bound. With 40000 busy, the
    // second socket reports 40001.
    u16 port = 40000;
    ASSERT_TRUE(first.Open(port));
    EXPECT_EQ(port, 40000);
    CNetUDP second;
    ASSERT_TRUE(second.Open(port));
    EXPECT_EQ(port, 40001);

    CNetUDP top;
    u16 topPort = 65535;
    ASSERT_TRUE(top.Open(topPort));
    CNetUDP past;
    // With 65535 already taken there is no next port, so Open fails and the socket stays closed.
    u16 pastPort = 65535;
    EXPECT_FALSE(past.Open(pastPort));
    EXPECT_FALSE(past.IsOpen());

    CNetTcpUnconnectedServerSocket listener;
    u16 tcpPort = 40000; // stream ports are their own space
    ASSERT_TRUE(listener.Open(tcpPort));
    EXPECT_EQ(tcpPort, 40000);
}

// The same on the real sockets of this machine, on a port found busy.
TEST(NetAddressLoopback, BindTakesAPortAboveABusyOne)
{
    CNetUDP first;
    u16 busy = 0;
    // Port 0 lets the system pick a free port, which is written back into busy.
    ASSERT_TRUE(first.Open(busy));
    ASSERT_NE(busy, 0);
    // A busy port of 65535 has no port above it to move to, so the check cannot apply.
    if (busy == 0xFFFF)
        GTEST_SKIP() << "the busy port is the last one";
    CNetUDP second;
    u16 port = busy;
    ASSERT_TRUE(second.Open(port));
    EXPECT_GT(port, busy);
}
