// The socket layer: IPv4 datagram, listening and stream sockets, host names
// and name look-ups, in place of the operating system's.
//
// Every operation answers an error code: 0 for success, otherwise one of the
// codes below (the classic socket-library numbers, whatever the backend). All
// sockets are made non-blocking by their users; an operation that would wait
// answers PlatformSocketError_WouldBlock (a connect that has started answers
// PlatformSocketError_InProgress).
//
// The backend in use is process-wide and replaceable, as the clock is: the
// POSIX backend unless a test puts the in-memory one (SocketsMemory.h) in
// its place with a CPlatformSocketsScope.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A socket handle; PlatformInvalidSocket when closed.
using PlatformSocket = std::intptr_t;
inline constexpr PlatformSocket PlatformInvalidSocket = -1;

// An IPv4 address and port, both in host order (127.0.0.1 is 0x7F000001).
struct SPlatformAddress
{
    std::uint32_t m_Address = 0;
    std::uint16_t m_Port = 0;

    bool operator==(const SPlatformAddress&) const = default;
};

inline constexpr std::uint32_t PlatformLoopbackAddress = 0x7F000001u;

inline constexpr std::uint32_t PlatformSocketError_None = 0;
inline constexpr std::uint32_t PlatformSocketError_Interrupted = 10004;
inline constexpr std::uint32_t PlatformSocketError_BadHandle = 10009;
inline constexpr std::uint32_t PlatformSocketError_Access = 10013;
inline constexpr std::uint32_t PlatformSocketError_Fault = 10014;
inline constexpr std::uint32_t PlatformSocketError_Invalid = 10022;
inline constexpr std::uint32_t PlatformSocketError_TooManyOpen = 10024;
inline constexpr std::uint32_t PlatformSocketError_WouldBlock = 10035;
inline constexpr std::uint32_t PlatformSocketError_InProgress = 10036;
inline constexpr std::uint32_t PlatformSocketError_Already = 10037;
inline constexpr std::uint32_t PlatformSocketError_NotSocket = 10038;
inline constexpr std::uint32_t PlatformSocketError_MessageSize = 10040;
inline constexpr std::uint32_t PlatformSocketError_NoProtocolOption = 10042;
inline constexpr std::uint32_t PlatformSocketError_AddressInUse = 10048;
inline constexpr std::uint32_t PlatformSocketError_AddressNotAvailable = 10049;
inline constexpr std::uint32_t PlatformSocketError_NetworkUnreachable = 10051;
inline constexpr std::uint32_t PlatformSocketError_ConnectionAborted = 10053;
inline constexpr std::uint32_t PlatformSocketError_ConnectionReset = 10054;
inline constexpr std::uint32_t PlatformSocketError_NoBuffers = 10055;
inline constexpr std::uint32_t PlatformSocketError_NotConnected = 10057;
inline constexpr std::uint32_t PlatformSocketError_Shutdown = 10058;
inline constexpr std::uint32_t PlatformSocketError_TimedOut = 10060;
inline constexpr std::uint32_t PlatformSocketError_ConnectionRefused = 10061;
inline constexpr std::uint32_t PlatformSocketError_HostUnreachable = 10065;
inline constexpr std::uint32_t PlatformSocketError_HostNotFound = 11001;
inline constexpr std::uint32_t PlatformSocketError_TryAgain = 11002;
inline constexpr std::uint32_t PlatformSocketError_NoRecovery = 11003;
inline constexpr std::uint32_t PlatformSocketError_NoData = 11004;

// The socket-library code of an errno value (an unknown value is kept as is).
std::uint32_t PlatformSocketErrorFromErrno(int error);

enum class EPlatformSocketKind
{
    Datagram,
    Stream,
};

class IPlatformSockets
{
public:
    virtual ~IPlatformSockets() = default;

    virtual std::uint32_t Open(EPlatformSocketKind kind, PlatformSocket& socket) = 0;
    virtual std::uint32_t Close(PlatformSocket socket) = 0;
    // Binds to the port on every local address (0: any free port).
    virtual std::uint32_t Bind(PlatformSocket socket, std::uint16_t port) = 0;
    virtual std::uint32_t GetBoundPort(PlatformSocket socket, std::uint16_t& port) = 0;
    virtual std::uint32_t SetNonBlocking(PlatformSocket socket) = 0;
    virtual std::uint32_t SetBroadcast(PlatformSocket socket) = 0;
    // Linger on with a time of 0: a close resets the connection at once.
    virtual std::uint32_t SetLingerZero(PlatformSocket socket) = 0;
    // Lets a listening socket take its port back at once after a restart.
    virtual std::uint32_t SetReuseAddress(PlatformSocket socket) = 0;
    // A stream sends each write at once rather than holding small writes
    // back to fill a segment (TCP_NODELAY): play traffic is small and
    // waits for answers. A datagram socket answers an error.
    virtual std::uint32_t SetNoDelay(PlatformSocket socket) = 0;

    // ---- Datagrams ----
    // Sends one datagram; sent is how many bytes left.
    virtual std::uint32_t SendTo(PlatformSocket socket, const SPlatformAddress& to, const void* bytes,
                                 std::uint32_t size, std::uint32_t& sent) = 0;
    // Receives one datagram into at most capacity bytes; size is the datagram's
    // whole length, which may be above capacity (the bytes beyond are lost).
    virtual std::uint32_t ReceiveFrom(PlatformSocket socket, void* bytes, std::uint32_t capacity,
                                      std::uint32_t& size, SPlatformAddress& from) = 0;

    // ---- Streams ----
    virtual std::uint32_t Listen(PlatformSocket socket, std::int32_t backlog) = 0;
    virtual std::uint32_t Accept(PlatformSocket socket, PlatformSocket& accepted, SPlatformAddress& peer) = 0;
    virtual std::uint32_t Connect(PlatformSocket socket, const SPlatformAddress& to) = 0;
    // Polls for writing and errors without waiting.
    virtual std::uint32_t PollWritable(PlatformSocket socket, bool& writable, bool& failed) = 0;
    // The error a failed connect left on the socket (0 when none).
    virtual std::uint32_t GetPendingError(PlatformSocket socket, std::uint32_t& error) = 0;
    virtual std::uint32_t Send(PlatformSocket socket, const void* bytes, std::uint32_t size,
                               std::uint32_t& sent) = 0;
    // received 0 with success: the peer closed the stream.
    virtual std::uint32_t Receive(PlatformSocket socket, void* bytes, std::uint32_t capacity,
                                  std::uint32_t& received) = 0;
    // Shuts both directions down.
    virtual std::uint32_t Shutdown(PlatformSocket socket) = 0;

    // ---- Names ----
    virtual std::uint32_t GetHostName(std::string& name) = 0;
    // The IPv4 addresses of a name, in the resolver's order.
    virtual std::uint32_t Resolve(const char* name, std::vector<std::uint32_t>& addresses) = 0;
    // The IPv4 addresses of the machine's interfaces: others first, 127.0.0.1 last.
    virtual std::uint32_t GetInterfaceAddresses(std::vector<std::uint32_t>& addresses) = 0;
};

// The POSIX backend.
class CPlatformSocketsPosix : public IPlatformSockets
{
public:
    std::uint32_t Open(EPlatformSocketKind kind, PlatformSocket& socket) override;
    std::uint32_t Close(PlatformSocket socket) override;
    std::uint32_t Bind(PlatformSocket socket, std::uint16_t port) override;
    std::uint32_t GetBoundPort(PlatformSocket socket, std::uint16_t& port) override;
    std::uint32_t SetNonBlocking(PlatformSocket socket) override;
    std::uint32_t SetBroadcast(PlatformSocket socket) override;
    std::uint32_t SetLingerZero(PlatformSocket socket) override;
    std::uint32_t SetReuseAddress(PlatformSocket socket) override;
    std::uint32_t SetNoDelay(PlatformSocket socket) override;
    std::uint32_t SendTo(PlatformSocket socket, const SPlatformAddress& to, const void* bytes,
                         std::uint32_t size, std::uint32_t& sent) override;
    std::uint32_t ReceiveFrom(PlatformSocket socket, void* bytes, std::uint32_t capacity, std::uint32_t& size,
                              SPlatformAddress& from) override;
    std::uint32_t Listen(PlatformSocket socket, std::int32_t backlog) override;
    std::uint32_t Accept(PlatformSocket socket, PlatformSocket& accepted, SPlatformAddress& peer) override;
    std::uint32_t Connect(PlatformSocket socket, const SPlatformAddress& to) override;
    std::uint32_t PollWritable(PlatformSocket socket, bool& writable, bool& failed) override;
    std::uint32_t GetPendingError(PlatformSocket socket, std::uint32_t& error) override;
    std::uint32_t Send(PlatformSocket socket, const void* bytes, std::uint32_t size,
                       std::uint32_t& sent) override;
    std::uint32_t Receive(PlatformSocket socket, void* bytes, std::uint32_t capacity,
                          std::uint32_t& received) override;
    std::uint32_t Shutdown(PlatformSocket socket) override;
    std::uint32_t GetHostName(std::string& name) override;
    std::uint32_t Resolve(const char* name, std::vector<std::uint32_t>& addresses) override;
    std::uint32_t GetInterfaceAddresses(std::vector<std::uint32_t>& addresses) override;
};

// The process-wide backend (the POSIX one unless replaced).
IPlatformSockets& PlatformSockets();

// Makes sockets the backend (null: back to POSIX) and returns the previous
// one. The caller keeps it alive while it is current.
IPlatformSockets* SetPlatformSockets(IPlatformSockets* sockets);

// Makes a backend current for the life of the scope, then restores the previous.
class CPlatformSocketsScope
{
public:
    explicit CPlatformSocketsScope(IPlatformSockets& sockets) : m_Previous(SetPlatformSockets(&sockets)) {}
    ~CPlatformSocketsScope() { SetPlatformSockets(m_Previous); }
    CPlatformSocketsScope(const CPlatformSocketsScope&) = delete;
    CPlatformSocketsScope& operator=(const CPlatformSocketsScope&) = delete;

private:
    IPlatformSockets* m_Previous;
};
