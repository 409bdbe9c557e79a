// The intro video over a stand-in decoder, in SDL's dummy video driver with
// no sound device: placement, the keys, the end of the stream, a stream that
// fails, closing the window, and no window left for a file that cannot play.
#include "shell/IntroVideo.h"
#include "platform/Window.h"
#include "platform/WindowBackend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace
{
// Filled by CStandInMedia while the video plays, then checked after PlayIntroVideo returns.
struct SPlayRecord
{
    // Video reads, counting the final one that reports the end or the error.
    int m_Reads = 0;
    int m_SoundReads = 0;
    bool m_Released = false;
    // Starts true, so a false can only come from the destructor seeing a hidden or dead window.
    bool m_VisibleAtRelease = true;
    PlatformWindowHandle m_Window = nullptr;
    bool m_Borderless = false;
    bool m_Maximized = false;
    // Pictures presented as of the last read made while the window was live.
    std::uint32_t m_Presented = 0;
    SVideoPlacement m_Picture;
    // Placement computed from the window's client size at that read, to compare with m_Picture.
    SVideoPlacement m_Expected;
};

// Gives m_Frames small pictures, then the end (or an error); calls m_OnRead
// before each read with its index.
class CStandInMedia : public IPlatformMedia
{
public:
    CStandInMedia(SPlayRecord& record, int frames, bool failAtEnd, std::function<void(int)> onRead)
        : m_Record(record), m_Frames(frames), m_FailAtEnd(failAtEnd), m_OnRead(std::move(onRead))
    {
        // A 4 by 2 picture with mono 8000 Hz sound.
        m_Info.m_HasVideo = true;
        m_Info.m_Width = 4;
        m_Info.m_Height = 2;
        m_Info.m_HasAudio = true;
        m_Info.m_SampleRate = 8000;
        m_Info.m_Channels = 1;
    }
    // Records the release and whether the video window was still live and visible at that moment.
    ~CStandInMedia() override
    {
        m_Record.m_Released = true;
        PlatformWindowHandle window = GetIntroVideoWindow();
        m_Record.m_VisibleAtRelease = PlatformWindowIsLive(window) && window->m_Visible;
    }
    const SPlatformMediaInfo& GetInfo() const override { return m_Info; }
    EPlatformMediaRead ReadVideoFrame(EPlatformPixelFormat, std::vector<std::uint8_t>& pixels,
                                      double& time) override
    {
        // The index is taken before the increment, so the first read is 0.
        const int index = m_Record.m_Reads++;
        PlatformWindowHandle window = GetIntroVideoWindow();
        // Snapshots the window on each read while it is live, so the record holds the state at the
        // last such read.
        if (PlatformWindowIsLive(window))
        {
            m_Record.m_Window = window;
            m_Record.m_Borderless = window->m_Borderless;
            m_Record.m_Maximized = window->m_Maximized;
            m_Record.m_Presented = window->m_PicturesPresented;
            m_Record.m_Picture = {window->m_PictureX, window->m_PictureY, window->m_PictureWidth,
                                  window->m_PictureHeight};
            std::uint32_t width = 0;
            std::uint32_t height = 0;
            PlatformGetClientSize(window, width, height);
            m_Record.m_Expected = VideoPlacementOfClient(width, height);
        }
        // Runs before the end check, so a test can post a message at any read, the last one
        // included.
        if (m_OnRead)
            m_OnRead(index);
        // Reads 0 to m_Frames - 1 give pictures and read m_Frames ends or fails, so a full play
        // takes m_Frames + 1 reads.
        if (index >= m_Frames)
            return m_FailAtEnd ? EPlatformMediaRead::Error : EPlatformMediaRead::End;
        // 4 by 2 pixels at 4 bytes each.
        pixels.assign(4 * 2 * 4, 0x80);
        time = 0.0;
        return EPlatformMediaRead::Frame;
    }
    // Two short blocks of sound, then its end.
    EPlatformMediaRead ReadAudio(std::vector<std::int16_t>& samples) override
    {
        // The counter rises on every call, so the call that returns End makes it 3.
        if (m_Record.m_SoundReads++ >= 2)
            return EPlatformMediaRead::End;
        samples.assign(100, 0);
        return EPlatformMediaRead::Frame;
    }

private:
    SPlayRecord& m_Record;
    SPlatformMediaInfo m_Info;
    int m_Frames;
    bool m_FailAtEnd;
    std::function<void(int)> m_OnRead;
};

class IntroVideoTest : public testing::Test
{
protected:
    // The dummy drivers are put in the environment before the SDL backend is chosen.
    void SetUp() override
    {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        PlatformSelectWindowBackend(EPlatformWindowBackend::Sdl);
    }
    void TearDown() override
    {
        // Clears the opener so later tests start with the real media layer.
        SetIntroVideoOpener(nullptr);
        PlatformSelectWindowBackend(EPlatformWindowBackend::Auto);
        ::unsetenv("SDL_VIDEODRIVER");
        ::unsetenv("SDL_AUDIODRIVER");
    }

    // Installs an opener that builds a new CStandInMedia on each open, with frames, failAtEnd and
    // onRead copied in and this reaching m_Record, then plays.
    u32 Play(int frames, bool failAtEnd, std::function<void(int)> onRead = {})
    {
        SetIntroVideoOpener([=, this](const char*)
                            { return std::make_unique<CStandInMedia>(m_Record, frames, failAtEnd, onRead); });
        return PlayIntroVideo(nullptr, "Orq2.mpeg");
    }

    // Nothing of the video is left: its window is gone and its class free.
    void ExpectNothingLeft(PlatformWindowHandle window)
    {
        EXPECT_EQ(GetIntroVideoWindow(), nullptr);
        EXPECT_FALSE(PlatformWindowIsLive(window));
        // A successful registration is taken as the class being free; it is unregistered at once
        // so later checks can repeat this.
        ASSERT_TRUE(PlatformRegisterWindowClass("Orq2", &PlatformDefWindowProc));
        PlatformUnregisterWindowClass("Orq2");
    }

    static void PostToVideo(std::uint32_t message, std::uintptr_t wParam)
    {
        // Posts to whatever window is the video's at the moment of the call.
        PlatformPostMessage(SPlatformMessage{GetIntroVideoWindow(), message, wParam, 0});
    }

    SPlayRecord m_Record;
};

TEST(IntroVideoPlacementTest, SeventyPercentCentred)
{
    struct SCase
    {
        u32 m_ClientWidth, m_ClientHeight;
        s32 m_X, m_Y;
        u32 m_Width, m_Height;
    };
    // 70% of 1024 is 716.8, kept as 716, and (1024 - 716) / 2 = 154; 70% of 768 is 537.6, kept as
    // 537, and (768 - 537) / 2 = 115.5, kept as 115. A 1 by 1 client gives 0.
    for (const SCase& c : {SCase{1024, 768, 154, 115, 716, 537}, SCase{640, 480, 96, 72, 448, 336},
                           SCase{1, 1, 0, 0, 0, 0}, SCase{0, 0, 0, 0, 0, 0}})
    {
        const SVideoPlacement p = VideoPlacementOfClient(c.m_ClientWidth, c.m_ClientHeight);
        EXPECT_EQ(p.m_X, c.m_X) << c.m_ClientWidth;
        EXPECT_EQ(p.m_Y, c.m_Y) << c.m_ClientWidth;
        EXPECT_EQ(p.m_Width, c.m_Width) << c.m_ClientWidth;
        EXPECT_EQ(p.m_Height, c.m_Height) << c.m_ClientWidth;
    }
}

TEST_F(IntroVideoTest, PlaysEveryPictureInItsWindowToTheEnd)
{
    EXPECT_EQ(Play(5, false), 0u);
    // Read at the end: every picture was shown, placed in the borderless,
    // maximised window.
    EXPECT_EQ(m_Record.m_Reads, 6);
    // Five pictures and the end read make 6 reads; the sixth read found all 5 presented.
    EXPECT_EQ(m_Record.m_Presented, 5u);
    // The sound went to the dummy sound device; its end did not end the video.
    EXPECT_EQ(m_Record.m_SoundReads, 3);
    EXPECT_TRUE(m_Record.m_Borderless);
    EXPECT_TRUE(m_Record.m_Maximized);
    EXPECT_GT(m_Record.m_Picture.m_Width, 0u);
    EXPECT_EQ(m_Record.m_Picture.m_X, m_Record.m_Expected.m_X);
    EXPECT_EQ(m_Record.m_Picture.m_Y, m_Record.m_Expected.m_Y);
    EXPECT_EQ(m_Record.m_Picture.m_Width, m_Record.m_Expected.m_Width);
    EXPECT_EQ(m_Record.m_Picture.m_Height, m_Record.m_Expected.m_Height);
    // Stopping hides the window before it releases the playback.
    EXPECT_TRUE(m_Record.m_Released);
    EXPECT_FALSE(m_Record.m_VisibleAtRelease);
    ExpectNothingLeft(m_Record.m_Window);
}

// What happens at the third picture, and how many reads the video takes.
TEST_F(IntroVideoTest, KeysErrorsAndClosingEndTheVideo)
{
    struct SCase
    {
        const char* m_Name;
        std::uint32_t m_Message;
        std::uintptr_t m_WParam;
        bool m_FailAtEnd;
        int m_Reads;
    };
    // The message goes out during read index 2. Escape, Enter and Close end the video with that
    // read as the last, so 3 reads; another key or a key-up lets all 6 pictures and the end play,
    // so 7 reads. The error takes the end's place at read 6, also 7.
    const SCase cases[] = {
        {"escape", PlatformMsg_KeyDown, 0x1B, false, 3},
        {"enter", PlatformMsg_KeyDown, PlatformVk_Return, false, 3},
        {"other key swallowed", PlatformMsg_KeyDown, 'A', false, 7},
        {"key up ignored", PlatformMsg_KeyUp, 0x1B, false, 7},
        {"close", PlatformMsg_Close, 0, false, 3},
        {"stream error", 0, 0, true, 7},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        // A fresh record for each case, since every play writes to the one m_Record.
        m_Record = SPlayRecord{};
        EXPECT_EQ(Play(6, c.m_FailAtEnd,
                       [&](int index)
                       {
                           // Message 0 marks the error case, which posts nothing.
                           if (index == 2 && c.m_Message != 0)
                               PostToVideo(c.m_Message, c.m_WParam);
                       }),
                  0u);
        EXPECT_EQ(m_Record.m_Reads, c.m_Reads);
        EXPECT_TRUE(m_Record.m_Released);
        ExpectNothingLeft(m_Record.m_Window);
    }
}

TEST_F(IntroVideoTest, NoWindowLeftForAFileThatCannotPlay)
{
    PlatformWindowHandle window = nullptr;
    bool opened = false;
    SetIntroVideoOpener(
        [&](const char*)
        {
            opened = true;
            // The window already exists when the opener runs.
            window = GetIntroVideoWindow();
            return std::unique_ptr<IPlatformMedia>();
        });
    // A null media still returns 0, and the window made before opening is gone.
    EXPECT_EQ(PlayIntroVideo(nullptr, "Orq2.mpeg"), 0u);
    EXPECT_TRUE(opened);
    EXPECT_NE(window, nullptr);
    ExpectNothingLeft(window);

    // The real media layer on a file that is not there.
    SetIntroVideoOpener(nullptr);
    EXPECT_EQ(PlayIntroVideo(nullptr, "no_such_intro.mpeg"), 0u);
    // No window was captured here, so only the window lookup and the class are checked.
    ExpectNothingLeft(nullptr);
}

TEST_F(IntroVideoTest, NoDisplayPlaysNothing)
{
    // The headless backend replaces the SDL one chosen in SetUp; TearDown restores Auto.
    PlatformSelectWindowBackend(EPlatformWindowBackend::Headless);
    bool opened = false;
    SetIntroVideoOpener(
        [&](const char*)
        {
            opened = true;
            return std::unique_ptr<IPlatformMedia>();
        });
    EXPECT_EQ(PlayIntroVideo(nullptr, "Orq2.mpeg"), 0u);
    // With no display the opener is never called.
    EXPECT_FALSE(opened);
    ExpectNothingLeft(nullptr);
}
} // namespace
