#include "platform/SingleInstance.h"

#include "platform/EnvironmentScope.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace
{
// A new folder in the system's temporary folder named by XDG_RUNTIME_DIR for
// the scope's life; it goes, with what was made in it, when the scope ends,
// also when the test fails.
class CRuntimeFolderScope
{
public:
    CRuntimeFolderScope() : m_Path(MakeFolder()), m_Runtime("XDG_RUNTIME_DIR", m_Path.c_str()) {}
    ~CRuntimeFolderScope()
    {
        std::error_code ignored;
        if (!m_Path.empty())
            std::filesystem::remove_all(m_Path, ignored);
    }
    CRuntimeFolderScope(const CRuntimeFolderScope&) = delete;
    CRuntimeFolderScope& operator=(const CRuntimeFolderScope&) = delete;

    const std::string& Path() const { return m_Path; }

private:
    static std::string MakeFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "salvorin_lock_XXXXXX").string();
        return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }

    std::string m_Path;
    CEnvironmentScope m_Runtime;
};
} // namespace

TEST(SingleInstance, OneHolderAtATimeAndFreeAfterRelease)
{
    const CRuntimeFolderScope runtime;
    ASSERT_FALSE(runtime.Path().empty());
    const std::filesystem::path folder = runtime.Path();
    EXPECT_EQ(PlatformAcquireInstanceLock("LumeronMutexUnique"), 1);
    EXPECT_TRUE(std::filesystem::exists(folder / "LumeronMutexUnique"));
    // Another open of the file (as another process makes) cannot take it.
    const int fd = ::open((folder / "LumeronMutexUnique").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(PlatformAcquireInstanceLock("LumeronMutexUnique"), 0);
    PlatformReleaseInstanceLock();
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
    EXPECT_EQ(PlatformAcquireInstanceLock("LumeronMutexUnique"), 1);
    PlatformReleaseInstanceLock();
}
