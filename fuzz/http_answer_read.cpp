// Fuzz target: the raw bytes of an HTTP answer as the game's HTTP client
// reads them. The libcurl backend (NewPlatformHttpCurl) carries one GET of a
// CNetHttpClient to a local stream socket, which answers with the input
// (status line, headers, body) and then ends (HttpAnswerSocket.h). The first
// byte chooses (bit 0) whether 300 KiB of body bytes follow the input, past
// the body cap, and (bits 1-3) how many bytes the answer side writes between
// two polls. The request must end exactly once, within the polls: done only
// with the status 200 (or 100) and a body within the cap; failed otherwise.
#include "HttpAnswerSocket.h"

#include "foundation/nod/MwClassInfo.h"
#include "net/NetHttpClient.h"
#include "net/NetHttpResult.h"
#include "platform/Http.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace
{
constexpr size_t StretchBytes = 300 * 1024;
// Polls after the whole answer is given.
constexpr size_t ExtraPolls = 1000;

class CHttpAnswerWatcher : public CMwNod
{
public:
    void OnDone(CNetHttpResult* result)
    {
        ++m_Count;
        m_Status = result->m_Status;
        m_Code = result->m_HttpCode;
        m_TextBytes = result->m_Text.GetLength();
    }
    u32 m_Count = 0;
    u32 m_Status = 0;
    u32 m_Code = 0;
    u32 m_TextBytes = 0;
};

struct SAnswerSide
{
    CHttpAnswerSocket m_Socket;
    std::unique_ptr<IPlatformHttp> m_Http;
};

SAnswerSide* s_AnswerSide = nullptr;

// The side lives as long as the process and is never destroyed; its
// socket's folder goes when the process exits.
void RemoveAnswerFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(s_AnswerSide->m_Socket.GetFolder(), ignored);
}

SAnswerSide& Side()
{
    if (s_AnswerSide == nullptr)
    {
        CMwClassInfo::InitAll();
        s_AnswerSide = new SAnswerSide;
        s_AnswerSide->m_Http = NewPlatformHttpCurl(s_AnswerSide->m_Socket.GetPath());
        std::atexit(RemoveAnswerFolder);
    }
    return *s_AnswerSide;
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 512 * 1024)
        return 0;
    SAnswerSide& side = Side();
    CPlatformHttpScope scope(*side.m_Http);
    std::string answer(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1)
        answer.append(StretchBytes, 'x');
    size_t step = size_t{1} << (4 + ((data[0] >> 1) & 7) * 2); // 16 B .. 256 KiB
    // The stretched body comes in pieces of at least 4 KiB: in 16-byte ones
    // its 300 KiB take some 20,000 polls, a minute an input.
    if (data[0] & 1)
        step = std::max(step, size_t{4096});
    const size_t polls = answer.size() / step + ExtraPolls;
    side.m_Socket.SetAnswer(std::move(answer), step);

    const CMwNodRef<CHttpAnswerWatcher> watcher(new CHttpAnswerWatcher);
    {
        const CMwNodRef<CNetHttpClient> client(new CNetHttpClient);
        client->Open("127.0.0.1", 80);
        CNetHttpResult* result = client->Get("/online_game/list.asp");
        if (result)
            result->SetCompletion(watcher.Get(), &CHttpAnswerWatcher::OnDone);
        for (size_t poll = 0; poll < polls && client->GetPendingCount() != 0; ++poll)
        {
            client->Poll();
            side.m_Socket.Serve();
        }
        Check(result == nullptr || client->GetPendingCount() == 0);
    }
    side.m_Socket.EndConnection();

    Check(watcher->m_Count <= 1);
    if (watcher->m_Count == 1)
    {
        if (watcher->m_Status == CNetHttpResult::Status_Done)
            Check((watcher->m_Code == 200 || watcher->m_Code == 100) &&
                  watcher->m_TextBytes <= PlatformHttpMaxBody);
        else
            Check(watcher->m_Status == CNetHttpResult::Status_Error);
    }
    return 0;
}
