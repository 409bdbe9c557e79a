/*
 * Takes a named single-instance lock as an exclusive flock on a file and keeps the descriptor open
 * in g_LockFd until release, so the lock ends with the process. While one lock is held, any
 * further acquire answers 0, whatever the name.
 */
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

std::string InstanceLockFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime != nullptr && runtime[0] != '\0' ? runtime : PlatformGetConfigFolder();
}
} // namespace

std::string PlatformGetInstanceLockPath(const char* name)
{
    return InstanceLockFolder() + "/" + (name ? name : "");
}

int PlatformAcquireInstanceLock(const char* name)
{
    if (g_LockFd >= 0)
        return 0;
    PlatformMakeFolders(InstanceLockFolder());
    const std::string path = PlatformGetInstanceLockPath(name);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    // LOCK_NB makes a lock held by another process fail at once rather than wait.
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
