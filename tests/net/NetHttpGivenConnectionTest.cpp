// The HTTP client over a libcurl backend of its own whose transfers connect
// to a local socket that writes a raw answer and ends: status lines, lengths
// and chunked bodies as the client reads them, each request ending once.
#include "../../fuzz/HttpAnswerSocket.h"

#include "net/NetHttpClient.h"
#include "net/NetHttpResult.h"
#include "platform/Http.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
class CAnswerListener : public CMwNod
{
public:
    void OnDone(CNetHttpResult* result)
    {
        ++m_Count;
        m_Status = result->m_Status;
        m_Text = std::string(result->m_Text.GetText(), result->m_Text.GetLength());
    }
    u32 m_Count = 0;
    u32 m_Status = 0;
    std::string m_Text;
};

struct SAnswerCase
{
    const char* m_Name;
    std::string m_Answer;
    u32 m_Status;
    std::string m_Text; // empty: not compared
};

// One GET answered by the bytes; the listener of its completion.
CMwNodRef<CAnswerListener> AnswerOverLocalSocket(const std::string& bytes)
{
    CHttpAnswerSocket side;
    const std::unique_ptr<IPlatformHttp> http = NewPlatformHttpCurl(side.GetPath());
    CPlatformHttpScope scope(*http);
    side.SetAnswer(bytes, 64 * 1024);
    CMwNodRef<CAnswerListener> listener(new CAnswerListener);
    const CMwNodRef<CNetHttpClient> client(new CNetHttpClient);
    client->Open("127.0.0.1", 80);
    CNetHttpResult* result = client->Get("/online_game/list.asp");
    EXPECT_NE(result, nullptr);
    if (result)
        result->SetCompletion(listener.Get(), &CAnswerListener::OnDone);
    for (u32 i = 0; i < 2000 && client->GetPendingCount() != 0; ++i)
    {
        client->Poll();
        side.Serve();
    }
    EXPECT_EQ(client->GetPendingCount(), 0u);
    return listener;
}
} // namespace

TEST(NetHttpGivenConnection, RawAnswersEndOnceWithTheirBodiesOrTheirErrors)
{
    const SAnswerCase cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", CNetHttpResult::Status_Done, "hello"},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhe\r\n3\r\nllo\r\n0\r\n\r\n",
         CNetHttpResult::Status_Done, "hello"},
        {"until close", "HTTP/1.0 200 OK\r\n\r\nhello", CNetHttpResult::Status_Done, "hello"},
        {"continue first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
         CNetHttpResult::Status_Done, "ok"},
        {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nnop", CNetHttpResult::Status_Error,
         "Request unknown Error: 404"},
        // The version's "HTTP" is case-sensitive: a status line in another
        // case has no code to read, so its answer is refused.
        {"lower-case status line", "http/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nnop",
         CNetHttpResult::Status_Error, "Failed in async operation, Error: 8"},
        {"mixed-case status line", "hTtP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", CNetHttpResult::Status_Error,
         "Failed in async operation, Error: 8"},
        {"body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc", CNetHttpResult::Status_Error,
         "Failed in async operation, Error: 18"},
        {"no status line", "garbage\r\n\r\n", CNetHttpResult::Status_Error, ""},
        {"nothing", "", CNetHttpResult::Status_Error, ""},
        {"past the cap", "HTTP/1.0 200 OK\r\n\r\n" + std::string(PlatformHttpMaxBody + 1, 'x'),
         CNetHttpResult::Status_Error, "Failed in call to InternetReadFile, Error: 23"},
    };
    for (const SAnswerCase& c : cases)
    {
        const CMwNodRef<CAnswerListener> listener = AnswerOverLocalSocket(c.m_Answer);
        EXPECT_EQ(listener->m_Count, 1u) << c.m_Name;
        EXPECT_EQ(listener->m_Status, c.m_Status) << c.m_Name;
        if (!c.m_Text.empty())
        {
            EXPECT_EQ(listener->m_Text, c.m_Text) << c.m_Name;
        }
    }
}
