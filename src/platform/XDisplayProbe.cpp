/*
 * Tells whether anything answers at a local X display's two socket names. LocalDisplayNumber
 * accepts only local forms and extracts the display number. TryConnect makes one non-blocking
 * connection, either in the abstract namespace or to the file, closes it at once, and maps the
 * outcome to a short word plus the system error text. PlatformProbeXDisplay runs both connections
 * on /tmp/.X11-unix/X<number> and joins the two answers into one line.
 */
#include "platform/XDisplayProbe.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
// The display number of a local display name; false for any other form.
bool LocalDisplayNumber(const std::string& display, std::string& number)
{
    std::string rest = display;
    // Dropping only "unix" keeps the colon, so "unix:99.0" becomes ":99.0" and the number is read
    // as "99", cut at the screen's dot.
    if (rest.rfind("unix:", 0) == 0)
        rest = rest.substr(4);
    if (rest.empty() || rest[0] != ':')
        return false;
    const size_t end = rest.find('.', 1);
    number = rest.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    // An empty number, as from ":" or ":.0", is rejected, as is anything over five characters or
    // with a non-digit.
    if (number.empty() || number.size() > 5)
        return false;
    for (char c : number)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// One connection, made without waiting (a full queue answers at once) and
// closed again before the X handshake: the server counts no client for it.
std::string TryConnect(const std::string& path, bool abstract)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract name starts with a zero byte, left there by the zeroed address, and its length
    // counts no terminator; a file path needs its terminating zero, hence the extra byte in the
    // length.
    const size_t offset = abstract ? 1 : 0;
    if (path.size() + offset >= sizeof(address.sun_path))
        return "not tried (path too long)";
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const socklen_t length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::string("no socket (") + std::strerror(errno) + ")";
    const int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length);
    // errno is saved before close, which may change it.
    const int error = errno;
    ::close(fd);
    if (result == 0)
        return "connected";
    switch (error)
    {
    case ENOENT:
        return std::string("missing (") + std::strerror(error) + ")";
    case ECONNREFUSED:
        return std::string("refused (") + std::strerror(error) + ")";
    case EAGAIN:
        return std::string("queue full (") + std::strerror(error) + ")";
    default:
        return std::string("failed (") + std::strerror(error) + ")";
    }
}
} // namespace

std::string PlatformProbeXDisplay(const std::string& display)
{
    std::string number;
    if (!LocalDisplayNumber(display, number))
        return "X display \"" + display + "\" not probed (not a local display)";
    const std::string path = "/tmp/.X11-unix/X" + number;
    return "X sockets of display " + number + ": abstract " + TryConnect(path, true) + ", file " +
           TryConnect(path, false);
}
