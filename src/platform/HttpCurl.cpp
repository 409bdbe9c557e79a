// The libcurl backend of the HTTP layer: one multi handle, one easy handle a
// transfer, driven by Perform (never waits). Proxies come from the
// environment; libcurl's verbose output stays off, so no URL or password is
// ever printed. A backend made with NewPlatformHttpCurl connects to a local
// stream socket in place of the host.
#include "platform/Http.h"

#include <curl/curl.h>

#include <strings.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace
{
// One per transfer; its address is libcurl's callback data, so the unique_ptr keeps it at one
// place while the map changes.
struct STransfer
{
    CURL* m_Easy = nullptr;
    curl_slist* m_Headers = nullptr;
    // Emptied by each Take.
    std::string m_Body; // received, not yet taken
    // Every body byte received, taken or not, for the size limit.
    std::uint32_t m_BodyTotal = 0;
    // Set by OnBody; Perform reports it as PlatformHttpError_BodyTooLarge in place of libcurl's
    // write error.
    bool m_TooLarge = false;
    bool m_BadStatusLine = false;
    SPlatformHttpProgress m_Progress;
};

size_t OnBody(char* bytes, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<STransfer*>(user);
    const size_t n = size * count;
    // A chunk that would pass the limit is refused whole: 262000 bytes received and a chunk of 200
    // makes 262200, more than 262144, so none of it is appended.
    if (transfer->m_BodyTotal + n > PlatformHttpMaxBody)
    {
        transfer->m_TooLarge = true;
        return 0; // libcurl ends the transfer with a write error
    }
    transfer->m_Body.append(bytes, n);
    transfer->m_BodyTotal += static_cast<std::uint32_t>(n);
    return n;
}

size_t OnHeader(char* bytes, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<STransfer*>(user);
    const size_t n = size * count;
    // Header lines other than status lines pass unchanged; the check ignoring case catches every
    // spelling of "HTTP/" so the exact-case test below can refuse the others.
    if (n <= 9 || strncasecmp(bytes, "HTTP/", 5) != 0)
        return n;
    // A status line ("HTTP/1.1 200 OK"); a later one (after 100) replaces it.
    // Its "HTTP" is case-sensitive: libcurl takes a line in another case as a
    // status line too, but gives it a made-up code, so such an answer ends
    // here, refused.
    if (std::memcmp(bytes, "HTTP/", 5) != 0)
    {
        transfer->m_BadStatusLine = true;
        return 0;
    }
    long code = 0;
    // libcurl has parsed the status line by now; its code is read as a long.
    curl_easy_getinfo(transfer->m_Easy, CURLINFO_RESPONSE_CODE, &code);
    transfer->m_Progress.m_StatusReceived = true;
    transfer->m_Progress.m_StatusCode = static_cast<std::uint32_t>(code);
    return n;
}

class CPlatformHttpCurl : public IPlatformHttp
{
public:
    explicit CPlatformHttpCurl(std::string localSocket = {}) : m_LocalSocket(std::move(localSocket))
    {
        // Paired with curl_global_cleanup in the destructor of the same backend.
        curl_global_init(CURL_GLOBAL_DEFAULT);
        // When this fails m_Multi stays null and every Start fails with CURLE_FAILED_INIT.
        m_Multi = curl_multi_init();
    }
    ~CPlatformHttpCurl() override
    {
        // Every transfer is removed and cleaned up before the multi handle is.
        while (!m_Transfers.empty())
            Finish(m_Transfers.begin()->first);
        curl_multi_cleanup(m_Multi);
        curl_global_cleanup();
    }

    std::uint32_t Start(const SPlatformHttpRequest& request, std::uint32_t& error) override
    {
        error = 0;
        auto transfer = std::make_unique<STransfer>();
        CURL* easy = curl_easy_init();
        if (easy == nullptr || m_Multi == nullptr)
        {
            error = CURLE_FAILED_INIT;
            return 0;
        }
        transfer->m_Easy = easy;
        const SPlatformHttpTransferOptions options = PlatformHttpOptions(request);
        curl_easy_setopt(easy, CURLOPT_URL, options.m_Url.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, options.m_UserAgent);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, options.m_Protocols);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, options.m_FollowRedirects ? 1L : 0L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, options.m_VerifyPeer ? 1L : 0L);
        // 2 is libcurl's value for checking the certificate's name; 0 turns the check off.
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, options.m_VerifyHost ? 2L : 0L);
        curl_easy_setopt(easy, CURLOPT_VERBOSE, 0L);
        // Keeps libcurl from using signals, which would reach the whole process.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.m_TimeoutMs));
        curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
        if (request.m_UseCredentials)
        {
            // libcurl keeps its own copies of string options, so the request need not outlive
            // Start.
            curl_easy_setopt(easy, CURLOPT_USERNAME, request.m_User.c_str());
            curl_easy_setopt(easy, CURLOPT_PASSWORD, request.m_Password.c_str());
        }
        // The header list is not copied by libcurl; it lives in the transfer until Finish, or
        // until a failed add below frees it.
        transfer->m_Headers = curl_slist_append(transfer->m_Headers, "Accept: text/*");
        transfer->m_Headers = curl_slist_append(transfer->m_Headers, "Pragma: no-cache");
        transfer->m_Headers = curl_slist_append(transfer->m_Headers, "Cache-Control: no-cache");
        transfer->m_Headers = curl_slist_append(transfer->m_Headers, "Connection: keep-alive");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->m_Headers);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
        if (!m_LocalSocket.empty())
        {
            // Every transfer over a connection of its own to the local socket.
            curl_easy_setopt(easy, CURLOPT_UNIX_SOCKET_PATH, m_LocalSocket.c_str());
            // No connection is reused or kept, so each transfer meets the local socket's answer
            // from the start.
            curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
            curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
        }
        const CURLMcode added = curl_multi_add_handle(m_Multi, easy);
        if (added != CURLM_OK)
        {
            curl_slist_free_all(transfer->m_Headers);
            curl_easy_cleanup(easy);
            error = static_cast<std::uint32_t>(added);
            return 0;
        }
        // Handles start at 1 and skip 0, the failure answer: after 4294967295 the increment wraps
        // to 0 and is repeated, giving 1.
        const std::uint32_t handle = ++m_NextHandle == 0 ? ++m_NextHandle : m_NextHandle;
        m_Transfers[handle] = std::move(transfer);
        return handle;
    }

    void Perform() override
    {
        int running = 0;
        // Moves every transfer on without waiting; finished ones are then picked from libcurl's
        // messages, of which only CURLMSG_DONE counts.
        curl_multi_perform(m_Multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(m_Multi, &left))
        {
            if (message->msg != CURLMSG_DONE)
                continue;
            // The transfer is found by comparing easy handles one by one.
            for (auto& [handle, transfer] : m_Transfers)
            {
                if (transfer->m_Easy != message->easy_handle)
                    continue;
                transfer->m_Progress.m_Ended = true;
                // A body too large takes precedence over libcurl's own result; a refused status
                // line then overrides any error with CURLE_WEIRD_SERVER_REPLY.
                transfer->m_Progress.m_Error = transfer->m_TooLarge
                                                   ? PlatformHttpError_BodyTooLarge
                                                   : static_cast<std::uint32_t>(message->data.result);
                // An answer without a status line that could be read is no answer.
                if (transfer->m_BadStatusLine ||
                    (transfer->m_Progress.m_Error == 0 && !transfer->m_Progress.m_StatusReceived))
                    transfer->m_Progress.m_Error = CURLE_WEIRD_SERVER_REPLY;
                break;
            }
        }
    }

    // An unknown or finished handle reports a transfer ended with CURLE_FAILED_INIT. The body
    // moves to the caller at each call; the progress is a copy.
    SPlatformHttpProgress Take(std::uint32_t handle, std::string& body) override
    {
        auto found = m_Transfers.find(handle);
        if (found == m_Transfers.end())
        {
            SPlatformHttpProgress gone;
            gone.m_Ended = true;
            gone.m_Error = CURLE_FAILED_INIT;
            return gone;
        }
        STransfer& transfer = *found->second;
        body.append(transfer.m_Body);
        transfer.m_Body.clear();
        return transfer.m_Progress;
    }

    // Unknown handles are ignored. The easy handle leaves the multi handle before it is cleaned
    // up, and the header list is freed only after that.
    void Finish(std::uint32_t handle) override
    {
        auto found = m_Transfers.find(handle);
        if (found == m_Transfers.end())
            return;
        STransfer& transfer = *found->second;
        curl_multi_remove_handle(m_Multi, transfer.m_Easy);
        curl_easy_cleanup(transfer.m_Easy);
        curl_slist_free_all(transfer.m_Headers);
        m_Transfers.erase(found);
    }

private:
    std::string m_LocalSocket;
    CURLM* m_Multi = nullptr;
    std::uint32_t m_NextHandle = 0;
    std::map<std::uint32_t, std::unique_ptr<STransfer>> m_Transfers;
};

// Null while no backend is installed, so PlatformHttp falls back to the libcurl one.
IPlatformHttp* s_Http = nullptr;
} // namespace

SPlatformHttpTransferOptions PlatformHttpOptions(const SPlatformHttpRequest& request)
{
    SPlatformHttpTransferOptions options;
    const std::int32_t port = request.m_Port == -1 ? 80 : request.m_Port;
    options.m_Url = port == 443 ? "https://" : "http://";
    options.m_Url += request.m_Host;
    options.m_Url += ':';
    options.m_Url += std::to_string(port);
    if (request.m_Path.empty() || request.m_Path[0] != '/')
        options.m_Url += "/";
    options.m_Url += request.m_Path;
    return options;
}

IPlatformHttp& PlatformHttp()
{
    if (s_Http != nullptr)
        return *s_Http;
    // Built on the first call that finds no backend installed, then kept until the process ends.
    static CPlatformHttpCurl s_Curl;
    return s_Curl;
}

std::unique_ptr<IPlatformHttp> NewPlatformHttpCurl(const std::string& localSocket)
{
    // A separate instance with a multi handle of its own, owned by the caller.
    return std::make_unique<CPlatformHttpCurl>(localSocket);
}

IPlatformHttp* SetPlatformHttp(IPlatformHttp* http)
{
    // The pointer is only stored, not owned; null makes PlatformHttp use the libcurl backend
    // again.
    IPlatformHttp* previous = s_Http;
    s_Http = http;
    return previous;
}
