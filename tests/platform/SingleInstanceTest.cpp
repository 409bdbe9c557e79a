#include "platform/SingleInstance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

TEST(SingleInstance, OneHolderAtATimeAndFreeAfterRelease)
{
    char pattern[] = "/tmp/salvorin_lock_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    ::setenv("XDG_RUNTIME_DIR", pattern, 1);
    EXPECT_EQ(PlatformAcquireInstanceLock("LumeronMutexUnique"), 1);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(pattern) / "LumeronMutexUnique"));
    // Another open of the file (as another process makes) cannot take it.
    const int fd = ::open((std::filesystem::path(pattern) / "LumeronMutexUnique").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(PlatformAcquireInstanceLock("LumeronMutexUnique"), 0);
    PlatformReleaseInstanceLock();
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
    EXPECT_EQ(PlatformAcquireInstanceLock("LumeronMutexUnique"), 1);
    PlatformReleaseInstanceLock();
    ::unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(pattern);
}
