// The HTTP client over libcurl against the test's own server on 127.0.0.1:
// bodies whole, the error codes, refused connections, time-outs, Close and
// WaitAll, every completion exactly once; and the HTTPS options.
#include "NetHttpTestServer.h"

#include "net/NetHttpClient.h"
#include "platform/Clock.h"
#include "platform/Http.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Records each completion: the request's path, status and text.
class CHttpListener : public CMwNod
{
public:
    // Copies the path, status and text, so the records outlive the result.
    void OnDone(CNetHttpResult* result)
    {
        m_Done.push_back({result->m_Path.GetText(), result->m_Status, result->m_Text.GetText()});
    }
    struct SDone
    {
        std::string m_Path;
        u32 m_Status;
        std::string m_Text;
    };
    std::vector<SDone> m_Done;
};

class NetHttpClient : public testing::Test
{
protected:
    // Members are built before this body runs, so the server's port already exists here. m_Client
    // is declared last, so it is destroyed before the listener and the server.
    NetHttpClient()
    {
        m_Client = new CNetHttpClient;
        m_Client->Open("127.0.0.1", m_Server.Port());
    }
    CNetHttpResult* Get(const char* path)
    {
        CNetHttpResult* result = m_Client->Get(path);
        // Attaches the completion only when a request was created. Tests that call Get with no
        // server therefore record nothing.
        if (result != nullptr)
            result->SetCompletion(m_Listener.Get(), &CHttpListener::OnDone);
        return result;
    }
    // Polls until no request is left (at most some ten seconds).
    void PollAll()
    {
        // At most 2000 polls 5 ms apart, about ten seconds.
        for (u32 i = 0; i < 2000 && m_Client->GetPendingCount() != 0; ++i)
        {
            m_Client->Poll();
            ::usleep(5000);
        }
    }

    CHttpTestServer m_Server;
    CMwNodRef<CHttpListener> m_Listener = new CHttpListener;
    CMwNodRef<CNetHttpClient> m_Client;
};
} // namespace

TEST_F(NetHttpClient, BodiesArriveWholeAndTheRequestIsAsSpecified)
{
    ASSERT_EQ(m_Client->m_IsConnected, 1u);
    ASSERT_NE(Get("/online_game/x.asp?data2=a"), nullptr);
    ASSERT_NE(Get("/big"), nullptr);
    // Both requests are pending before any poll.
    EXPECT_EQ(m_Client->GetPendingCount(), 2u);
    PollAll();
    ASSERT_EQ(m_Listener->m_Done.size(), 2u);
    for (const CHttpListener::SDone& done : m_Listener->m_Done)
    {
        EXPECT_EQ(done.m_Status, CNetHttpResult::Status_Done) << done.m_Path;
        EXPECT_EQ(done.m_Text, done.m_Path == "/big" ? std::string(10000, 'b') : "hello");
    }
    const std::vector<std::string> requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The server may receive the two requests in either order, so this picks the one starting with
    // "GET /online". A rfind at offset 0 returning 0 means "starts with".
    const std::string& first = requests[0].rfind("GET /online", 0) == 0 ? requests[0] : requests[1];
    EXPECT_EQ(first.rfind("GET /online_game/x.asp?data2=a HTTP/1.1\r\n", 0), 0u) << first;
    for (const char* header : {"User-Agent: Kernova\r\n", "Accept: text/*\r\n", "Pragma: no-cache\r\n",
                               "Cache-Control: no-cache\r\n"})
        EXPECT_NE(first.find(header), std::string::npos) << header;
    EXPECT_EQ(first.find("Authorization"), std::string::npos) << "no credentials unless switched on";
}

TEST_F(NetHttpClient, ErrorCodesRefusalsAndOversizedBodiesFailOnceWithTheirTexts)
{
    Get("/404");
    Get("/407");
    // /huge answers with a 300 KiB body, which the client fails with the read-error text.
    Get("/huge");
    PollAll();
    ASSERT_EQ(m_Listener->m_Done.size(), 3u);
    for (const CHttpListener::SDone& done : m_Listener->m_Done)
    {
        EXPECT_EQ(done.m_Status, CNetHttpResult::Status_Error) << done.m_Path;
        if (done.m_Path == "/404")
            EXPECT_EQ(done.m_Text, "Request unknown Error: 404");
        else if (done.m_Path == "/407")
            EXPECT_EQ(done.m_Text, "Proxy Error: 407");
        else
            EXPECT_EQ(done.m_Text, "Failed in call to InternetReadFile, Error: 23");
    }

    // A closed port: the transfer fails, the completion runs once.
    m_Listener->m_Done.clear();
    // Reopening the same client on a port that was just closed makes the connection fail.
    m_Client->Open("127.0.0.1", CHttpTestServer::ClosedPort());
    Get("/refused");
    PollAll();
    ASSERT_EQ(m_Listener->m_Done.size(), 1u);
    EXPECT_EQ(m_Listener->m_Done[0].m_Status, CNetHttpResult::Status_Error);
    EXPECT_EQ(m_Listener->m_Done[0].m_Text, "Failed in async operation, Error: 7");
    EXPECT_STREQ(m_Client->m_LastError.GetText(), "Failed in async operation, Error: 7");

    // No server: no request, no completion.
    EXPECT_EQ(m_Client->Open("", -1), 0u);
    EXPECT_EQ(m_Client->Get("/x"), nullptr);
    EXPECT_STREQ(m_Client->m_LastError.GetText(), "Failed in call to HttpOpenRequest, Error: 3");
}

TEST_F(NetHttpClient, SilentServerTimesOutAndCloseFinishesRequestsInOrder)
{
    // /silent never answers, so this 300 ms limit ends the request with the time-out text.
    m_Client->m_TimeoutMs = 300;
    Get("/silent");
    PollAll();
    ASSERT_EQ(m_Listener->m_Done.size(), 1u);
    EXPECT_EQ(m_Listener->m_Done[0].m_Text, "Failed in async operation, Error: 28");

    // WaitAll returns at once when idle, at its time-out otherwise (the
    // manual clock moves by the sleeps).
    CPlatformClockManual clock;
    {
        CPlatformClockScope scope(clock);
        // With nothing pending, WaitAll does not sleep at all.
        m_Client->WaitAll(5000);
        EXPECT_EQ(clock.GetSleepCount(), 0);
        // A long time-out keeps both requests pending through the manual-clock wait.
        m_Client->m_TimeoutMs = 60000;
        Get("/silent");
        Get("/silent");
        m_Client->WaitAll(1000);
        EXPECT_EQ(m_Client->GetPendingCount(), 2u);
        EXPECT_EQ(clock.GetSleepCount(), 5);
    }
    // Close ends both, in list order, each once.
    m_Listener->m_Done.clear();
    CNetHttpResult* first = m_Client->GetRequests()[0].Get();
    // Both requests have the path /silent, so they are renamed here to let the order check tell
    // them apart.
    first->m_Path = "first";
    m_Client->GetRequests()[1]->m_Path = "second";
    m_Client->Close();
    ASSERT_EQ(m_Listener->m_Done.size(), 2u);
    EXPECT_EQ(m_Listener->m_Done[0].m_Path, "first");
    EXPECT_EQ(m_Listener->m_Done[1].m_Path, "second");
    EXPECT_EQ(m_Client->GetPendingCount(), 0u);
    EXPECT_EQ(m_Client->m_IsConnected, 0u);
}

TEST(NetHttpOptions, PortsSchemesAndCertificateChecks)
{
    SPlatformHttpRequest request;
    request.m_Host = "127.0.0.1";
    // A port of -1 gives http on port 80 with no redirects followed.
    request.m_Port = -1;
    request.m_Path = "/a?b=1";
    SPlatformHttpTransferOptions options = PlatformHttpOptions(request);
    EXPECT_EQ(options.m_Url, "http://127.0.0.1:80/a?b=1");
    EXPECT_FALSE(options.m_FollowRedirects);
    EXPECT_STREQ(options.m_Protocols, "http,https");
    // Port 443 switches the scheme to https, with both the peer and host checks on.
    request.m_Port = 443;
    options = PlatformHttpOptions(request);
    EXPECT_EQ(options.m_Url, "https://127.0.0.1:443/a?b=1");
    EXPECT_TRUE(options.m_VerifyPeer);
    EXPECT_TRUE(options.m_VerifyHost);
}
