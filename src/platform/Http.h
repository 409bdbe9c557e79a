// The HTTP layer: GET requests driven without waiting by a per-frame call on
// the main thread, in place of the operating system's asynchronous HTTP
// service. A request names a host, a port and a path; the backend reports the
// status line's code once received, hands over the body as it arrives, and
// tells when the transfer ended and with which error number (0 none).
//
// The backend in use is process-wide and replaceable, as the clock and the
// sockets are: libcurl's multi interface (HttpCurl.cpp) unless a test puts
// the scripted one (HttpMemory.h) in its place with a CPlatformHttpScope.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Largest body a request takes: more fails the transfer.
inline constexpr std::uint32_t PlatformHttpMaxBody = 256u * 1024u;
// The transfer errors the layer gives itself (libcurl's numbers).
inline constexpr std::uint32_t PlatformHttpError_BodyTooLarge = 23; // write refused
inline constexpr std::uint32_t PlatformHttpError_TimedOut = 28;

struct SPlatformHttpRequest
{
    std::string m_Host;
    std::int32_t m_Port = 80; // -1: 80; 443: HTTPS
    std::string m_Path;       // with its query, already encoded
    bool m_UseCredentials = false;
    std::string m_User;
    std::string m_Password;
    std::uint32_t m_TimeoutMs = 30000; // the whole transfer
};

// What a transfer sends, as the libcurl backend sets it up.
struct SPlatformHttpTransferOptions
{
    std::string m_Url;        // "http://host:port/path", "https://" on port 443
    bool m_VerifyPeer = true; // the certificate chain
    bool m_VerifyHost = true; // the certificate's name
    bool m_FollowRedirects = false;
    const char* m_Protocols = "http,https";
    const char* m_UserAgent = "Kernova";
};
SPlatformHttpTransferOptions PlatformHttpOptions(const SPlatformHttpRequest& request);

struct SPlatformHttpProgress
{
    bool m_StatusReceived = false; // the status line has arrived
    std::uint32_t m_StatusCode = 0;
    bool m_Ended = false;      // the transfer is over (see m_Error)
    std::uint32_t m_Error = 0; // the transfer's error number, 0 when it ended well
};

class IPlatformHttp
{
public:
    virtual ~IPlatformHttp() = default;
    // Starts a GET: a handle other than 0, or 0 with an error number.
    virtual std::uint32_t Start(const SPlatformHttpRequest& request, std::uint32_t& error) = 0;
    // Moves every transfer on without waiting.
    virtual void Perform() = 0;
    // The transfer's state; the body bytes received since the last call are
    // appended to body.
    virtual SPlatformHttpProgress Take(std::uint32_t handle, std::string& body) = 0;
    // Ends the transfer (done or not) and forgets the handle.
    virtual void Finish(std::uint32_t handle) = 0;
};

IPlatformHttp& PlatformHttp();
// A libcurl backend of its own (not the process's) whose transfers each
// connect to the local stream socket at the path in place of the host's
// address (the request and its host header unchanged). The answer reader's
// tests and fuzz target answer there with raw bytes.
std::unique_ptr<IPlatformHttp> NewPlatformHttpCurl(const std::string& localSocket);
// Installs a backend (null: the libcurl one); returns the previous one.
IPlatformHttp* SetPlatformHttp(IPlatformHttp* http);

class CPlatformHttpScope
{
public:
    explicit CPlatformHttpScope(IPlatformHttp& http) : m_Previous(SetPlatformHttp(&http)) {}
    ~CPlatformHttpScope() { SetPlatformHttp(m_Previous); }
    CPlatformHttpScope(const CPlatformHttpScope&) = delete;
    CPlatformHttpScope& operator=(const CPlatformHttpScope&) = delete;

private:
    IPlatformHttp* m_Previous;
};
