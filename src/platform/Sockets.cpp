// The POSIX socket backend and the process-wide backend pointer.
#include "platform/Sockets.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// The POSIX backend lives for the whole process so that it can always be the fallback backend.
CPlatformSocketsPosix g_PosixSockets;
// Atomic so that SetPlatformSockets can swap the pointer while other threads read it through
// PlatformSockets.
std::atomic<IPlatformSockets*> g_CurrentSockets{&g_PosixSockets};

// Reads errno at once, so it must be called straight after the failing call, before anything else
// can change errno.
std::uint32_t LastError()
{
    return PlatformSocketErrorFromErrno(errno);
}

// Maps the POSIX convention of a negative result on failure to this layer's codes: 0 on success,
// else the code of errno.
std::uint32_t Result(int r)
{
    return r < 0 ? LastError() : 0;
}

// PlatformSocket holds the file descriptor in a wider integer, so the cast back is exact for any
// descriptor this backend made.
int Fd(PlatformSocket socket)
{
    return static_cast<int>(socket);
}

// Host-order fields become network order here, so callers never handle byte order; for example,
// port 0x1F90 is stored as the bytes 1F 90.
sockaddr_in ToSockaddr(const SPlatformAddress& address)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(address.m_Port);
    sa.sin_addr.s_addr = htonl(address.m_Address);
    return sa;
}

SPlatformAddress FromSockaddr(const sockaddr_in& sa)
{
    return {ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)};
}

std::uint32_t SetOption(PlatformSocket socket, int level, int name, const void* value, socklen_t size)
{
    return Result(setsockopt(Fd(socket), level, name, value, size));
}
} // namespace

// Walks the table in order and answers the first match, so EWOULDBLOCK and EAGAIN give the same
// WouldBlock code even where they are distinct values. EPIPE and ESHUTDOWN both give the Shutdown
// code.
std::uint32_t PlatformSocketErrorFromErrno(int error)
{
    struct SMap
    {
        int m_Errno;
        std::uint32_t m_Code;
    };
    static constexpr SMap s_Map[] = {
        {EINTR, 10004},           {EBADF, 10009},         {EACCES, 10013},       {EFAULT, 10014},
        {EINVAL, 10022},          {EMFILE, 10024},        {EWOULDBLOCK, 10035},  {EAGAIN, 10035},
        {EINPROGRESS, 10036},     {EALREADY, 10037},      {ENOTSOCK, 10038},     {EDESTADDRREQ, 10039},
        {EMSGSIZE, 10040},        {EPROTOTYPE, 10041},    {ENOPROTOOPT, 10042},  {EPROTONOSUPPORT, 10043},
        {ESOCKTNOSUPPORT, 10044}, {EOPNOTSUPP, 10045},    {EPFNOSUPPORT, 10046}, {EAFNOSUPPORT, 10047},
        {EADDRINUSE, 10048},      {EADDRNOTAVAIL, 10049}, {ENETDOWN, 10050},     {ENETUNREACH, 10051},
        {ENETRESET, 10052},       {ECONNABORTED, 10053},  {ECONNRESET, 10054},   {ENOBUFS, 10055},
        {EISCONN, 10056},         {ENOTCONN, 10057},      {ESHUTDOWN, 10058},    {EPIPE, 10058},
        {ETOOMANYREFS, 10059},    {ETIMEDOUT, 10060},     {ECONNREFUSED, 10061}, {ELOOP, 10062},
        {ENAMETOOLONG, 10063},    {EHOSTDOWN, 10064},     {EHOSTUNREACH, 10065}, {ENOTEMPTY, 10066},
        {EUSERS, 10068},          {EDQUOT, 10069},        {ESTALE, 10070},       {EREMOTE, 10071},
    };
    for (const SMap& entry : s_Map)
        if (entry.m_Errno == error)
            return entry.m_Code;
    // An errno with no entry comes back as its own number.
    return static_cast<std::uint32_t>(error);
}

std::uint32_t CPlatformSocketsPosix::Open(EPlatformSocketKind kind, PlatformSocket& socket)
{
    // Always IPv4; the kind only picks datagram or stream. On failure the handle is set to
    // PlatformInvalidSocket.
    const int fd = ::socket(AF_INET, kind == EPlatformSocketKind::Datagram ? SOCK_DGRAM : SOCK_STREAM, 0);
    socket = fd < 0 ? PlatformInvalidSocket : fd;
    return Result(fd);
}

std::uint32_t CPlatformSocketsPosix::Close(PlatformSocket socket)
{
    return Result(::close(Fd(socket)));
}

std::uint32_t CPlatformSocketsPosix::Bind(PlatformSocket socket, std::uint16_t port)
{
    // INADDR_ANY is 0 in either byte order, so passing it through the host-order conversion leaves
    // it unchanged.
    const sockaddr_in sa = ToSockaddr({INADDR_ANY, port});
    return Result(::bind(Fd(socket), reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)));
}

std::uint32_t CPlatformSocketsPosix::GetBoundPort(PlatformSocket socket, std::uint16_t& port)
{
    sockaddr_in sa{};
    socklen_t size = sizeof(sa);
    const int r = ::getsockname(Fd(socket), reinterpret_cast<sockaddr*>(&sa), &size);
    // The port is set to 0 when getsockname fails, so the out value is defined either way.
    port = r < 0 ? 0 : ntohs(sa.sin_port);
    return Result(r);
}

std::uint32_t CPlatformSocketsPosix::SetNonBlocking(PlatformSocket socket)
{
    // Reads the current flags first so that O_NONBLOCK is added without clearing any flag already
    // set.
    const int flags = ::fcntl(Fd(socket), F_GETFL, 0);
    if (flags < 0)
        return LastError();
    return Result(::fcntl(Fd(socket), F_SETFL, flags | O_NONBLOCK));
}

std::uint32_t CPlatformSocketsPosix::SetBroadcast(PlatformSocket socket)
{
    const int on = 1;
    return SetOption(socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
}

std::uint32_t CPlatformSocketsPosix::SetLingerZero(PlatformSocket socket)
{
    // Sets l_onoff to 1 and l_linger to 0, so close discards unsent data and resets the connection
    // instead of closing it gracefully.
    const linger value{1, 0};
    return SetOption(socket, SOL_SOCKET, SO_LINGER, &value, sizeof(value));
}

std::uint32_t CPlatformSocketsPosix::SetReuseAddress(PlatformSocket socket)
{
    const int on = 1;
    return SetOption(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
}

std::uint32_t CPlatformSocketsPosix::SetNoDelay(PlatformSocket socket)
{
    const int on = 1;
    return SetOption(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}

std::uint32_t CPlatformSocketsPosix::SendTo(PlatformSocket socket, const SPlatformAddress& to,
                                            const void* bytes, std::uint32_t size, std::uint32_t& sent)
{
    const sockaddr_in sa = ToSockaddr(to);
    // MSG_NOSIGNAL stops a write to a broken connection from raising SIGPIPE, which would end the
    // process; the failure comes back as EPIPE instead.
    const ssize_t r =
        ::sendto(Fd(socket), bytes, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa));
    sent = r < 0 ? 0 : static_cast<std::uint32_t>(r);
    return r < 0 ? LastError() : 0;
}

std::uint32_t CPlatformSocketsPosix::ReceiveFrom(PlatformSocket socket, void* bytes, std::uint32_t capacity,
                                                 std::uint32_t& size, SPlatformAddress& from)
{
    sockaddr_in sa{};
    socklen_t saSize = sizeof(sa);
    // MSG_TRUNC: the answer is the datagram's whole length, so a long one is seen as such.
    const ssize_t r =
        ::recvfrom(Fd(socket), bytes, capacity, MSG_TRUNC, reinterpret_cast<sockaddr*>(&sa), &saSize);
    // A size above capacity tells the caller the datagram was cut. For example, a 1500-byte
    // datagram read with capacity 1024 gives size 1500, with 1024 bytes copied.
    size = r < 0 ? 0 : static_cast<std::uint32_t>(r);
    from = FromSockaddr(sa);
    return r < 0 ? LastError() : 0;
}

std::uint32_t CPlatformSocketsPosix::Listen(PlatformSocket socket, std::int32_t backlog)
{
    return Result(::listen(Fd(socket), backlog));
}

std::uint32_t CPlatformSocketsPosix::Accept(PlatformSocket socket, PlatformSocket& accepted,
                                            SPlatformAddress& peer)
{
    sockaddr_in sa{};
    socklen_t size = sizeof(sa);
    const int fd = ::accept(Fd(socket), reinterpret_cast<sockaddr*>(&sa), &size);
    accepted = fd < 0 ? PlatformInvalidSocket : fd;
    // As in ReceiveFrom, peer is filled from the zeroed sockaddr when accept fails, for example
    // with WouldBlock.
    peer = FromSockaddr(sa);
    return Result(fd);
}

std::uint32_t CPlatformSocketsPosix::Connect(PlatformSocket socket, const SPlatformAddress& to)
{
    const sockaddr_in sa = ToSockaddr(to);
    return Result(::connect(Fd(socket), reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)));
}

std::uint32_t CPlatformSocketsPosix::PollWritable(PlatformSocket socket, bool& writable, bool& failed)
{
    pollfd entry{Fd(socket), POLLOUT, 0};
    // A timeout of 0 makes poll return at once. A result of 0 means nothing is ready and leaves
    // both flags false.
    const int r = ::poll(&entry, 1, 0);
    writable = r > 0 && (entry.revents & POLLOUT) != 0;
    // POLLERR, POLLHUP and POLLNVAL are reported even though they were not requested, and any of
    // them marks the socket failed. Both flags can be true at once.
    failed = r > 0 && (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    return Result(r);
}

std::uint32_t CPlatformSocketsPosix::GetPendingError(PlatformSocket socket, std::uint32_t& error)
{
    int value = 0;
    socklen_t size = sizeof(value);
    const int r = ::getsockopt(Fd(socket), SOL_SOCKET, SO_ERROR, &value, &size);
    // SO_ERROR hands over the pending error and clears it. A value of 0 stays 0 and does not go
    // through the table.
    error = r < 0 || value == 0 ? 0 : PlatformSocketErrorFromErrno(value);
    return Result(r);
}

std::uint32_t CPlatformSocketsPosix::Send(PlatformSocket socket, const void* bytes, std::uint32_t size,
                                          std::uint32_t& sent)
{
    const ssize_t r = ::send(Fd(socket), bytes, size, MSG_NOSIGNAL);
    sent = r < 0 ? 0 : static_cast<std::uint32_t>(r);
    return r < 0 ? LastError() : 0;
}

std::uint32_t CPlatformSocketsPosix::Receive(PlatformSocket socket, void* bytes, std::uint32_t capacity,
                                             std::uint32_t& received)
{
    const ssize_t r = ::recv(Fd(socket), bytes, capacity, 0);
    // A result of 0 from recv means the peer closed; it comes back as success with received set to
    // 0.
    received = r < 0 ? 0 : static_cast<std::uint32_t>(r);
    return r < 0 ? LastError() : 0;
}

std::uint32_t CPlatformSocketsPosix::Shutdown(PlatformSocket socket)
{
    return Result(::shutdown(Fd(socket), SHUT_RDWR));
}

std::uint32_t CPlatformSocketsPosix::GetHostName(std::string& name)
{
    char buffer[256] = {};
    // Passing one byte less than the zeroed buffer keeps the name terminated even when gethostname
    // truncates it without a terminator.
    if (::gethostname(buffer, sizeof(buffer) - 1) < 0)
        return LastError();
    name = buffer;
    return 0;
}

std::uint32_t CPlatformSocketsPosix::Resolve(const char* name, std::vector<std::uint32_t>& addresses)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // SOCK_STREAM stops getaddrinfo from listing each address once per socket type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int r = ::getaddrinfo(name, nullptr, &hints, &list);
    // getaddrinfo answers its own EAI_ codes rather than errno, so they are mapped here to the
    // resolver codes. Any other code counts as NoRecovery.
    switch (r)
    {
    case 0:
        break;
    case EAI_NONAME:
        return PlatformSocketError_HostNotFound;
    case EAI_AGAIN:
        return PlatformSocketError_TryAgain;
    case EAI_FAIL:
        return PlatformSocketError_NoRecovery;
    case EAI_NODATA:
        return PlatformSocketError_NoData;
    default:
        return PlatformSocketError_NoRecovery;
    }
    // Appends to the caller's vector rather than replacing it, and skips non-IPv4 entries.
    for (const addrinfo* entry = list; entry; entry = entry->ai_next)
        if (entry->ai_family == AF_INET)
            addresses.push_back(ntohl(reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr));
    ::freeaddrinfo(list);
    return 0;
}

std::uint32_t CPlatformSocketsPosix::GetInterfaceAddresses(std::vector<std::uint32_t>& addresses)
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) < 0)
        return LastError();
    bool loopback = false;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next)
    {
        // Skips interfaces that have no address and those that are not IPv4.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const std::uint32_t address =
            ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
        if (address == PlatformLoopbackAddress)
            loopback = true;
        else
            addresses.push_back(address);
    }
    ::freeifaddrs(list);
    if (loopback)
        addresses.push_back(PlatformLoopbackAddress);
    return 0;
}

IPlatformSockets& PlatformSockets()
{
    // Loads the pointer on each call, so a reference taken before SetPlatformSockets keeps
    // pointing at the old backend.
    return *g_CurrentSockets.load();
}

IPlatformSockets* SetPlatformSockets(IPlatformSockets* sockets)
{
    // Null is replaced by the POSIX backend, so the current pointer is never null and
    // PlatformSockets can always dereference it.
    return g_CurrentSockets.exchange(sockets ? sockets : &g_PosixSockets);
}
