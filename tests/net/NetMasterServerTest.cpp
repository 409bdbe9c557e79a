// The master-server client over the scripted HTTP backend and the manual
// clock: identification replies, login cleaning, the period's bounds, the
// keep-alive timing, the host list (its limits and hostile fields), a log
// free of queries and passwords, and the members of the client and of its
// HTTP client.
#include "net/NetMasterServer.h"
#include "MemberTableTestUtil.h"
#include "foundation/LogCapture.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "net/NetRadix63.h"
#include "net/NetServerInfo.h"
#include "platform/Clock.h"
#include "platform/HttpMemory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The subclass records each connect-result text and counts host-list updates, so tests can check
// which callbacks the client made and how often.
class CTestMasterServer : public CNetMasterServer
{
public:
    void OnConnectResult(const CFastString& text) override { m_Results.push_back(text.GetText()); }
    void OnHostListUpdated() override { ++m_ListUpdates; }
    std::vector<std::string> m_Results;
    u32 m_ListUpdates = 0;
};

// The scripted reply has its whole body in one chunk; every other answer field keeps its default.
SPlatformHttpAnswer Answer(const std::string& body)
{
    SPlatformHttpAnswer answer;
    answer.m_Chunks = {body};
    return answer;
}

// Advert archives a host record with the given kind, address and name and returns it radix-63
// encoded, the form that each host-list field takes below.
std::string Advert(u8 kind, u32 address, u16 port, const char* name)
{
    CMwNodRef<CNetMasterHost> host = new CNetMasterHost;
    host->m_Address = CNetAddress(address, port);
    host->m_HostName = name;
    host->m_Kind = kind;
    CClassicBufferMemory stream;
    CClassicArchive ar;
    ar.OpenWrite(&stream);
    host->Archive(ar);
    ar.CloseWrite();
    return NetRadix63Encode(stream.GetData(), stream.GetSize()).GetText();
}

class NetMasterServer : public testing::Test
{
protected:
    // Each scope is declared after the object it installs, so that object is built first and
    // outlives it; the clock starts at 1000 ms, which is why later times read 1000 plus an offset.
    NetMasterServer() : m_HttpScope(m_Http), m_ClockScope(m_Clock)
    {
        m_Clock.SetMilliseconds(1000);
        m_Master = new CTestMasterServer;
        m_Master->m_ServerAddr = "127.0.0.1";
        m_Master->m_Login = "ola_99";
        m_Master->m_Pass = "pw";
    }
    void Run()
    {
        // Polling stops after 20 rounds even with requests pending, so a request that never gets
        // an answer cannot hang a test.
        for (u32 i = 0; i < 20 && m_Master->GetHttpClient()->GetPendingCount() != 0; ++i)
            m_Master->GetHttpClient()->Poll();
    }
    void Identify(const std::string& reply = "0;30;x;10.1.2.3;1")
    {
        // The reply is queued before Connect so that the ident request finds it; in the default
        // reply, the second field sets the period in seconds, the fourth the returned IP and the
        // fifth the protocol.
        m_Http.Queue(Answer(reply));
        m_Master->Connect();
        Run();
    }
    // The path of the most recent request the backend received; at least one request must have
    // been made.
    std::string LastPath() const { return m_Http.GetRequests().back().m_Path; }

    CPlatformHttpMemory m_Http;
    CPlatformHttpScope m_HttpScope;
    CPlatformClockManual m_Clock;
    CPlatformClockScope m_ClockScope;
    CMwNodRef<CTestMasterServer> m_Master;
};
} // namespace

TEST_F(NetMasterServer, IdentificationRepliesWrappedOrNot)
{
    // With "1" expected, a reply whose last field is "1" gives error 0, while "2" below gives
    // error 1 but keeps the client connected.
    m_Master->m_ExpectedProtocol = "1";
    for (const char* reply :
         {"0;30;x;10.1.2.3;1", "<html><head></head><body>0;30;x;10.1.2.3;1</body></html>"})
    {
        // A bare reply and one wrapped in HTML parse the same way, and the result callback
        // receives the reply text unchanged.
        SCOPED_TRACE(reply);
        Identify(reply);
        EXPECT_EQ(LastPath(), "/online_game/ident.asp?data2=ola_99&data3=pw");
        EXPECT_EQ(m_Master->m_IsConnected, 1u);
        EXPECT_EQ(m_Master->m_IsTryingToConnect, 0u);
        // The period arrives in seconds and is kept in milliseconds: 30 becomes 30000.
        EXPECT_EQ(m_Master->m_RefreshPeriod, 30000u);
        EXPECT_STREQ(m_Master->m_ReturnedIP.GetText(), "10.1.2.3");
        EXPECT_EQ(m_Master->m_ReturnedError, 0u);
        EXPECT_EQ(m_Master->m_Results.back(), reply);
    }
    // Another protocol: error 1, still connected.
    Identify("0;30;x;10.1.2.3;2");
    EXPECT_EQ(m_Master->m_ReturnedError, 1u);
    EXPECT_EQ(m_Master->m_IsConnected, 1u);
    // A refusal, and a failed request: not connected, the error kept.
    Identify("3;;");
    EXPECT_EQ(m_Master->m_IsConnected, 0u);
    EXPECT_EQ(m_Master->m_ReturnedError, 3u);
    // A transport failure, status 0 with error 7, stores 7 as the error and reports it in the
    // result text.
    SPlatformHttpAnswer refused;
    refused.m_StatusCode = 0;
    refused.m_Error = 7;
    m_Http.Queue(refused);
    m_Master->Connect();
    Run();
    EXPECT_EQ(m_Master->m_ReturnedError, 7u);
    EXPECT_EQ(m_Master->m_IsConnected, 0u);
    EXPECT_EQ(m_Master->m_Results.back(), "Failed in async operation, Error: 7");
}

TEST_F(NetMasterServer, LoginsAreCleanedAndGroupsAdded)
{
    // The space, hyphen, ampersand and equals sign are dropped: "Ola Nord-99&x=1" becomes
    // "OlaNord99x1", while the default "ola_99" elsewhere is sent with its underscore.
    m_Master->m_Login = "Ola Nord-99&x=1";
    // A password of 60 characters is cut to 45 before it is sent.
    m_Master->m_Pass = std::string(60, 'p').c_str();
    // The group name and pass are cleaned the same way and sent as data4 and data5: "club one"
    // becomes "clubone" and "k-y" becomes "ky".
    m_Master->m_PrivateGroupName = "club one";
    m_Master->m_PrivateGroupPass = "k-y";
    Identify();
    EXPECT_STREQ(m_Master->m_Login.GetText(), "OlaNord99x1");
    EXPECT_EQ(m_Master->m_Pass.GetLength(), 45u);
    EXPECT_EQ(LastPath(), "/online_game/ident.asp?data2=OlaNord99x1&data3=" + std::string(45, 'p') +
                              "&data4=clubone&data5=ky");
    // The client's own host record takes the cleaned login as its name.
    EXPECT_STREQ(m_Master->GetOwnHost()->m_HostName.GetText(), "OlaNord99x1");
    // A group name of two characters is not sent.
    m_Master->m_PrivateGroupName = "ab";
    Identify();
    EXPECT_EQ(LastPath().find("data4"), std::string::npos);
}

TEST_F(NetMasterServer, PeriodsFromTheServerStayWithinBounds)
{
    // Zero, non-numeric, empty and overflowing periods keep 30000; 5 seconds rises to 10000,
    // 100000 seconds falls to 600000, and 60 gives 60000.
    const std::pair<const char*, u32> cases[] = {
        {"0;0;x;a", 30000},       {"0;abc;x;a", 30000},         {"0;;x;a", 30000},   {"0;5;x;a", 10000},
        {"0;100000;x;a", 600000}, {"0;99999999999;x;a", 30000}, {"0;60;x;a", 60000},
    };
    for (const auto& [reply, period] : cases)
    {
        // The reset before each case means that a reply which sets nothing shows 30000, not the
        // previous case's result.
        m_Master->m_RefreshPeriod = 30000;
        Identify(reply);
        EXPECT_EQ(m_Master->m_RefreshPeriod, period) << reply;
    }
    // No ";" at all: not connected, nothing taken.
    Identify("garbage");
    EXPECT_EQ(m_Master->m_IsConnected, 0u);
}

TEST_F(NetMasterServer, KeepAlivesFollowThePeriodOneAtATime)
{
    Identify();
    // The request count after identification is the baseline that each keep-alive below is counted
    // against.
    const size_t identified = m_Http.GetRequests().size();
    m_Http.Queue(Answer("0;30"));
    m_Master->AliveStep(); // due at once
    ASSERT_EQ(m_Http.GetRequests().size(), identified + 1);
    EXPECT_EQ(LastPath().rfind("/online_game/live.asp?data2=", 0), 0u);
    Run();
    // With a 30000 ms period, the next keep-alive falls due 37500 ms after the first; one
    // millisecond earlier, nothing is sent.
    m_Clock.SetMilliseconds(1000 + 37499);
    m_Master->AliveStep();
    EXPECT_EQ(m_Http.GetRequests().size(), identified + 1);
    m_Clock.SetMilliseconds(1000 + 37500);
    m_Master->AliveStep();
    EXPECT_EQ(m_Http.GetRequests().size(), identified + 2);
    // That one never answers: the next one waits for it.
    m_Clock.SetMilliseconds(1000 + 2 * 37500);
    m_Master->AliveStep();
    EXPECT_EQ(m_Http.GetRequests().size(), identified + 2);
    EXPECT_TRUE(m_Master->IsAliveInFlight());

    // A keep-alive refused disconnects, with its log line.
    CMwNodRef<CTestMasterServer> other = m_Master;
    m_Master = new CTestMasterServer;
    m_Master->m_ServerAddr = "127.0.0.1";
    Identify();
    // A keep-alive answer with code 5 and no other field disconnects the client; the log capture
    // starts before sending so that the line is caught.
    m_Http.Queue(Answer("5"));
    CLogCapture log;
    m_Master->SendAlive();
    Run();
    EXPECT_EQ(m_Master->m_IsConnected, 0u);
    EXPECT_NE(log.Text().find("CNetMasterServer: Disconnected from server! err=5"), std::string::npos);
}

TEST_F(NetMasterServer, HostListsAreReadWithinTheirLimits)
{
    Identify();
    const std::string good = Advert(0, 0x0A000001, 7010, "harbour");
    const std::string other = Advert(2, 0x0A000002, 0, "quay");
    const std::string gone = Advert(32, 0, 0, "");
    // The list mixes a good advert, a kind-32 advert, runs of 128 and 120 digits, a copy followed
    // by a foreign '%', and a second advert; the checks below need only the first and last to come
    // through and every kept record to be available.
    std::string list = good + ";" + gone + ";" + std::string(128, '1') + ";" + std::string(120, '_') + ";" +
                       other.substr(0, other.size()) + "%;" + other;
    m_Http.Queue(Answer("<html><head></head><body>" + list + "</body></html>"));
    m_Master->Refresh();
    EXPECT_EQ(LastPath(), "/online_game/publi.asp");
    m_Master->Refresh(); // within a quarter period: no second request
    // The count is already 1 before any poll, so the issuing Refresh reports an update itself;
    // parsing the reply adds the second.
    EXPECT_EQ(m_Master->m_ListUpdates, 1u);
    Run();
    EXPECT_EQ(m_Master->m_ListUpdates, 2u);
    ASSERT_GE(m_Master->m_Hosts.GetCount(), 2u);
    EXPECT_STREQ(m_Master->m_Hosts[0]->m_HostName.GetText(), "harbour");
    EXPECT_STREQ(m_Master->m_Hosts[m_Master->m_Hosts.GetCount() - 1]->m_HostName.GetText(), "quay");
    // The kind-2 advert was archived with port 0, so it joins on 7000.
    EXPECT_EQ(m_Master->m_Hosts[m_Master->m_Hosts.GetCount() - 1]->GetServerInfo()->m_TcpAddress.GetPort(),
              7000);
    for (const CMwNodRef<CNetMasterHost>& host : m_Master->m_Hosts)
        EXPECT_TRUE(host->IsAvailable());

    // The same list again, a quarter period later: one entry a host.
    m_Clock.SetMilliseconds(1000 + 7500);
    m_Http.Queue(Answer(good + ";" + good));
    m_Master->Refresh();
    Run();
    EXPECT_EQ(m_Master->m_Hosts.GetCount(), 2u);

    // An empty first field: no hosts. Over 256 fields: 256 read.
    m_Clock.SetMilliseconds(1000 + 15000);
    m_Http.Queue(Answer(";" + good));
    m_Master->Refresh();
    Run();
    // A leading empty field leaves the list empty even though a good field follows.
    EXPECT_EQ(m_Master->m_Hosts.GetCount(), 0u);
    std::string many;
    for (u32 i = 0; i < 300; ++i)
        many += good + ";";
    m_Clock.SetMilliseconds(1000 + 22500);
    m_Http.Queue(Answer(many));
    m_Master->Refresh();
    Run();
    // 300 fields are sent, and reading stops at 256.
    EXPECT_EQ(m_Master->m_Hosts.GetCount(), 256u);

    // A field of zero digits decodes to no bytes: read from the zero-filled buffer.
    m_Clock.SetMilliseconds(1000 + 30000);
    m_Http.Queue(Answer("000;" + good));
    m_Master->Refresh();
    Run();
    ASSERT_EQ(m_Master->m_Hosts.GetCount(), 2u);
    // The zero field is kept as a record with an empty name, ahead of harbour.
    EXPECT_STREQ(m_Master->m_Hosts[0]->m_HostName.GetText(), "");
    EXPECT_STREQ(m_Master->m_Hosts[1]->m_HostName.GetText(), "harbour");

    // The member Hosts reads the list itself.
    const CMwMemberInfo* hosts = CMwMemberInfo::FromMemberId(CNetMasterServer::ClassId + 13);
    ASSERT_TRUE(hosts && hosts->AsContainer());
    // The reflected field is read as a buffer of node pointers; it holds the same nodes as
    // m_Hosts, not copies.
    const auto* reflected = static_cast<const CFastBuffer<CMwNod*>*>(hosts->GetField(m_Master.Get()));
    ASSERT_TRUE(reflected && reflected->GetCount() == 2u);
    EXPECT_EQ((*reflected)[1], m_Master->m_Hosts[1].Get());
}

// Member ids are the class id plus the member's place in these lists: the
// host list comes between RefreshPeriod and SendAlive, the requests last.
TEST_F(NetMasterServer, MembersInTheirOrder)
{
    ExpectMemberNames(CNetMasterServer::ClassId,
                      {"ServerAddr", "ServerPort", "ProxyLogin", "ProxyPass", "UseProxy", "Login", "Pass",
                       "Connect", "IsTryingToConnect", "IsConnected", "ReturnedError", "ReturnedIP",
                       "RefreshPeriod", "Hosts", "SendAlive", "Refresh", "HttpClient", "GroupName",
                       "GroupPass"});
    ExpectMemberNames(CNetHttpClient::ClassId,
                      {"Server", "Port", "UserName", "Password", "LastError", "Connected", "Requests"});
    // Besides the order, the Hosts container must declare CNetMasterHost as its element class.
    const CMwMemberInfoContainer* hosts =
        CMwMemberInfo::FromMemberId(CNetMasterServer::ClassId + 13)->AsContainer();
    ASSERT_NE(hosts, nullptr);
    EXPECT_EQ(hosts->m_ElemClassInfo, &CNetMasterHost::s_MwClassInfo);

    // The client's requests in progress, in issue order.
    CNetHttpClient* client = m_Master->GetHttpClient();
    client->Open("127.0.0.1", -1);
    m_Http.Queue(Answer("a"));
    m_Http.Queue(Answer("b"));
    CNetHttpResult* first = client->Get("/first");
    CNetHttpResult* second = client->Get("/second");
    // Requests is place 6 of the HTTP client's members.
    const CMwMemberInfo* requests = CMwMemberInfo::FromMemberId(CNetHttpClient::ClassId + 6);
    ASSERT_TRUE(requests && requests->AsContainer());
    EXPECT_EQ(requests->AsContainer()->m_ElemClassInfo, &CNetHttpResult::s_MwClassInfo);
    // The pointer stays valid across polling, and it shows both results in issue order while they
    // are pending and none once both have answered.
    const auto* list = static_cast<const CFastBuffer<CMwNod*>*>(requests->GetField(client));
    ASSERT_TRUE(list && list->GetCount() == 2u);
    EXPECT_EQ((*list)[0], first);
    EXPECT_EQ((*list)[1], second);
    Run();
    EXPECT_EQ(list->GetCount(), 0u);
}

TEST_F(NetMasterServer, NoQueryOrPasswordReachesTheLog)
{
    CLogCapture log;
    m_Master->m_Pass = "Secret77";
    m_Master->m_ProxyPass = "ProxyWord";
    // With the proxy on, the first request carries the proxy credentials, which the last checks
    // confirm.
    m_Master->m_UseProxy = 1;
    Identify();
    SPlatformHttpAnswer failed;
    // A 404 keep-alive puts a failure on the log path, which the checks below scan for secrets.
    failed.m_StatusCode = 404;
    m_Http.Queue(failed);
    m_Master->SendAlive();
    Run();
    // Both the captured log and LogText are searched, so no secret may reach either one.
    const std::string text = log.Text() + LogText();
    EXPECT_NE(text.find("ConnectCallback: Status = 3"), std::string::npos);
    // The status line must appear, but neither password, nor the request paths, nor the password's
    // query key may appear.
    for (const char* secret : {"Secret77", "ProxyWord", "ident.asp", "data3", "live.asp"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    EXPECT_TRUE(m_Http.GetRequests()[0].m_UseCredentials);
    EXPECT_EQ(m_Http.GetRequests()[0].m_Password, "ProxyWord");
}
