// Numbered screenshots: the first free number at start, the viewport's
// capture request, the pending and undeletable cases and the wrap.
#include "hms/HmsViewport.h"

#include "SalvorinGameFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace
{
// Makes a file undeletable for the scope's life: its folder read-only, and
// the file immutable where the process may set that (root ignores modes).
class CUndeletable
{
public:
    CUndeletable(std::string folder, std::string file) : m_Folder(std::move(folder)), m_File(std::move(file))
    {
        // Only owner read and execute are left, so a process that is not root cannot unlink
        // entries in the folder; the file itself keeps its own mode.
        std::filesystem::permissions(m_Folder,
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        // Root ignores folder modes, so for root only the immutable flag stops deletion; setting
        // it can fail, and then m_Immutable stays false.
        SetImmutable(true);
    }
    ~CUndeletable()
    {
        SetImmutable(false);
        // The immutable flag is cleared first and full owner rights are restored, so the fixture
        // can remove the tree afterwards.
        std::filesystem::permissions(m_Folder, std::filesystem::perms::owner_all);
    }
    // Whether deletion really fails here.
    bool Holds() const { return ::geteuid() != 0 || m_Immutable; }

private:
    // Reads the inode flags and writes them back with only the immutable bit changed; if the open,
    // the get or the set fails, nothing changes.
    void SetImmutable(bool on)
    {
        const int fd = ::open(m_File.c_str(), O_RDONLY);
        if (fd < 0)
            return;
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0)
        {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0 && on)
                m_Immutable = true;
        }
        ::close(fd);
    }

    std::string m_Folder;
    std::string m_File;
    // Set only once the flag was really applied; it is never set back to false.
    bool m_Immutable = false;
};
} // namespace

class SalvorinScreenshot : public SalvorinGameFixture
{
protected:
    std::string ShotsNative() const { return m_Root.Native() + "/Screenshots"; }
    // Writes a file for that number under the fixture's root; for example, 7 gives
    // Screenshots/Shot0007.tga, since %04u pads to four digits.
    void Touch(u32 number)
    {
        char name[32];
        std::snprintf(name, sizeof name, "Screenshots/Shot%04u.tga", number);
        m_Root.Write(name, "x");
    }
    CHmsViewport& Viewport() { return *Game().GetViewport(); }
};

TEST_F(SalvorinScreenshot, NumbersFollowTheFilesPresentAndNameTheCapture)
{
    for (u32 i = 0; i < 5; ++i)
        Touch(i);
    CSalvorin& game = Game();
    // With Shot0000 to Shot0004 present, the counter starts at 5, the first number without a file.
    game.InitScreenshotCounter();
    EXPECT_EQ(game.GetScreenshotCounter(), 5u);

    ASSERT_NE(game.GetViewport(), nullptr);
    // It returns 1 when a capture is requested. The viewport gets a name with backslashes and no
    // extension.
    EXPECT_EQ(game.TakeScreenshot(), 1u);
    EXPECT_STREQ(Viewport().m_ScreenShotFileName.GetText(), "Screenshots\\Shot0005");
    EXPECT_TRUE(Viewport().m_ScreenShotRequest);
    EXPECT_EQ(game.GetScreenshotCounter(), 6u);

    // Pending: dropped, the counter kept.
    EXPECT_EQ(game.TakeScreenshot(), 0u);
    // While m_ScreenShotRequest is still set, the call returns 0 and the counter does not move.
    EXPECT_EQ(game.GetScreenshotCounter(), 6u);
}

TEST_F(SalvorinScreenshot, MissingFolderStartsAtZeroAndIsCreated)
{
    CSalvorin& game = Game();
    game.InitScreenshotCounter();
    EXPECT_EQ(game.GetScreenshotCounter(), 0u);
    EXPECT_EQ(game.TakeScreenshot(), 1u);
    // The folder is created by taking the shot, not by InitScreenshotCounter.
    EXPECT_TRUE(std::filesystem::is_directory(ShotsNative()));
    EXPECT_STREQ(Viewport().m_ScreenShotFileName.GetText(), "Screenshots\\Shot0000");
}

TEST_F(SalvorinScreenshot, WrapsAfterTheLastNumberOverwritingTheFirst)
{
    Touch(0);
    CSalvorin& game = Game();
    // 9999 is the last four-digit number, so once it is used the counter wraps to 0.
    game.SetScreenshotCounter(9999);
    EXPECT_EQ(game.TakeScreenshot(), 1u);
    EXPECT_STREQ(Viewport().m_ScreenShotFileName.GetText(), "Screenshots\\Shot9999");
    EXPECT_EQ(game.GetScreenshotCounter(), 0u);

    // Clears the request as a captured frame would, so the next call is not dropped as pending.
    Viewport().m_ScreenShotRequest = false; // the frame was captured
    EXPECT_EQ(game.TakeScreenshot(), 1u);
    EXPECT_STREQ(Viewport().m_ScreenShotFileName.GetText(), "Screenshots\\Shot0000");
    // Taking number 0 again deletes the Shot0000.tga that already exists.
    EXPECT_FALSE(std::filesystem::exists(ShotsNative() + "/Shot0000.tga")) << "the old file is deleted";
}

TEST_F(SalvorinScreenshot, EveryNumberTakenStartsAgainAtZero)
{
    std::filesystem::create_directories(ShotsNative());
    for (u32 i = 0; i < CSalvorin::ScreenshotLimit; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "/Shot%04u.tga", i);
        std::ofstream(ShotsNative() + name);
    }
    CSalvorin& game = Game();
    game.InitScreenshotCounter();
    // With every number below ScreenshotLimit taken, the search falls back to 0.
    EXPECT_EQ(game.GetScreenshotCounter(), 0u);
}

TEST_F(SalvorinScreenshot, AnUndeletableFileStopsTheShot)
{
    Touch(3);
    CSalvorin& game = Game();
    game.SetScreenshotCounter(3);
    CUndeletable lock(ShotsNative(), ShotsNative() + "/Shot0003.tga");
    // Skips when the process is root and the immutable flag could not be set.
    if (!lock.Holds())
        GTEST_SKIP() << "files cannot be made undeletable here";
    // The existing Shot0003 cannot be deleted, so the shot is dropped: it returns 0, the counter
    // stays and no capture is requested.
    EXPECT_EQ(game.TakeScreenshot(), 0u);
    EXPECT_EQ(game.GetScreenshotCounter(), 3u);
    EXPECT_FALSE(Viewport().m_ScreenShotRequest);
}
