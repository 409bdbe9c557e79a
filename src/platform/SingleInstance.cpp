#include "platform/SingleInstance.h"

#include "platform/Registry.h"

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace
{
int g_LockFd = -1;
}

int PlatformAcquireInstanceLock(const char* name)
{
    if (g_LockFd >= 0)
        return 0;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = runtime != nullptr && runtime[0] != '\0' ? runtime : PlatformGetConfigFolder();
    PlatformMakeFolders(folder);
    const std::string path = folder + "/" + (name ? name : "");
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close(fd);
        return 0;
    }
    g_LockFd = fd;
    return 1;
}

void PlatformReleaseInstanceLock()
{
    if (g_LockFd < 0)
        return;
    ::flock(g_LockFd, LOCK_UN);
    ::close(g_LockFd);
    g_LockFd = -1;
}
