// The probe of a local X display's sockets, against sockets the test makes.
#include "platform/XDisplayProbe.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
// A listening abstract socket of display `number`, as an X server makes it.
struct SAbstractListener
{
    // Stays -1 when the socket could not be made, bound or set listening; the test checks it
    // before probing.
    int m_Fd = -1;
    explicit SAbstractListener(const std::string& number)
    {
        const std::string path = "/tmp/.X11-unix/X" + number;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // sun_path[0] stays zero from the value-initialised address, which makes the name
        // abstract; the path is copied after it with no terminating zero.
        std::memcpy(address.sun_path + 1, path.data(), path.size());
        m_Fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The length counts the leading zero byte and the path only, since an abstract name ends
        // where the given length does.
        const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
        if (m_Fd >= 0 && (::bind(m_Fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
                          ::listen(m_Fd, 4) != 0))
        {
            ::close(m_Fd);
            m_Fd = -1;
        }
    }
    ~SAbstractListener()
    {
        if (m_Fd >= 0)
            ::close(m_Fd);
    }
};

TEST(XDisplayProbe, SaysWhatEachSocketOfALocalDisplayAnswers)
{
    SAbstractListener server("65124");
    ASSERT_GE(server.m_Fd, 0) << "the display number is taken on this machine";
    // Display 65124 has the abstract listener made above but no socket file, and 65125 has
    // neither, so one connects and the other is refused.
    EXPECT_EQ(PlatformProbeXDisplay(":65124.0"),
              "X sockets of display 65124: abstract connected, file missing (No such file or directory)");
    EXPECT_EQ(
        PlatformProbeXDisplay("unix:65125"),
        "X sockets of display 65125: abstract refused (Connection refused), file missing (No such file or "
        "directory)");
}

TEST(XDisplayProbe, OnlyLocalDisplaysAreProbed)
{
    // The message quotes the display exactly as given, the empty one included.
    for (const char* display : {"", "localhost:0", ":", ":x1", ":123456", "host/unix:0"})
        EXPECT_EQ(PlatformProbeXDisplay(display),
                  std::string("X display \"") + display + "\" not probed (not a local display)")
            << display;
}
} // namespace
