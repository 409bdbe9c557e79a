#include "shell/IntroVideo.h"

#include "platform/Clock.h"
#include "platform/Window.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <thread>
#include <utility>
#include <vector>

namespace
{
constexpr const char* s_ClassName = "VideoWindow";
constexpr const char* s_Title = "Video Window";
constexpr std::uint32_t s_VkEscape = 0x1B;
// The longest wait between two looks at the message queue.
constexpr double s_MaxWaitSeconds = 0.01;
// Sound decoded ahead of the device.
constexpr double s_SoundAheadSeconds = 0.5;

// The video's process-wide state: its window, and the playback standing
// where a filter graph would: the media, whether it runs, the window the
// picture is placed in, where notifications go and the events waiting.
struct SVideoState
{
    PlatformWindowHandle m_Window = nullptr;
    std::unique_ptr<IPlatformMedia> m_Media;
    // The sound, when the video has some and there is a sound device.
    std::unique_ptr<IPlatformSoundQueue> m_Sound;
    std::vector<std::int16_t> m_Samples;
    bool m_Running = false;
    PlatformWindowHandle m_Owner = nullptr;
    SVideoPlacement m_Placement;
    bool m_HasEvents = false;
    PlatformWindowHandle m_NotifyWindow = nullptr;
    std::deque<u32> m_Events;
    // The next picture, decoded and waiting for its time.
    std::vector<std::uint8_t> m_Pixels;
    bool m_FrameWaiting = false;
    double m_FrameTime = 0.0;
    std::int64_t m_StartCounter = 0;
    IntroVideoOpener m_Opener;
};

SVideoState& State()
{
    static SVideoState state;
    return state;
}

double SecondsPlayed()
{
    std::int64_t counter = 0;
    if (!PlatformClock().QueryCounter(counter))
        return 0.0;
    return static_cast<double>(counter - State().m_StartCounter) /
           static_cast<double>(PlatformClockFrequency);
}

void PlaceInClientArea()
{
    SVideoState& s = State();
    u32 width = 0;
    u32 height = 0;
    if (PlatformGetClientSize(s.m_Owner, width, height))
        s.m_Placement = VideoPlacementOfClient(width, height);
}

void RaiseEvent(u32 code)
{
    SVideoState& s = State();
    if (!s.m_HasEvents)
        return;
    s.m_Events.push_back(code);
    if (s.m_NotifyWindow != nullptr)
        PlatformPostMessage(SPlatformMessage{s.m_NotifyWindow, VideoMsg_GraphNotify, 0, 0});
}

// Shows the pictures whose time has come; the end of the stream or its
// failure stops the playback and raises its event. Returns how long to wait
// before the next picture is due.
double AdvancePlayback()
{
    SVideoState& s = State();
    // The sound's end or failure leaves the picture playing on.
    while (s.m_Running && s.m_Sound != nullptr && s.m_Sound->QueuedSeconds() < s_SoundAheadSeconds)
    {
        if (s.m_Media->ReadAudio(s.m_Samples) != EPlatformMediaRead::Frame ||
            !s.m_Sound->Queue(s.m_Samples.data(), s.m_Samples.size()))
            s.m_Sound.reset();
    }
    while (s.m_Running)
    {
        if (!s.m_FrameWaiting)
        {
            const EPlatformMediaRead read =
                s.m_Media->ReadVideoFrame(EPlatformPixelFormat::Rgba32, s.m_Pixels, s.m_FrameTime);
            if (read != EPlatformMediaRead::Frame)
            {
                s.m_Running = false;
                RaiseEvent(read == EPlatformMediaRead::End ? VideoEvent_Complete : VideoEvent_ErrorAbort);
                break;
            }
            s.m_FrameWaiting = true;
        }
        const double wait = s.m_FrameTime - SecondsPlayed();
        if (wait > 0.0)
            return std::min(wait, s_MaxWaitSeconds);
        const SPlatformMediaInfo& info = s.m_Media->GetInfo();
        PlatformPresentPicture(s.m_Owner, s.m_Pixels.data(), info.m_Width, info.m_Height, s.m_Placement.m_X,
                               s.m_Placement.m_Y, s.m_Placement.m_Width, s.m_Placement.m_Height);
        s.m_FrameWaiting = false;
        // Back to the message queue after each picture.
        return 0.0;
    }
    return s_MaxWaitSeconds;
}
} // namespace

SVideoPlacement VideoPlacementOfClient(u32 clientWidth, u32 clientHeight)
{
    SVideoPlacement placement;
    placement.m_Width = static_cast<u32>(static_cast<double>(clientWidth) * 0.7);
    placement.m_Height = static_cast<u32>(static_cast<double>(clientHeight) * 0.7);
    placement.m_X = static_cast<s32>((clientWidth - placement.m_Width) / 2);
    placement.m_Y = static_cast<s32>((clientHeight - placement.m_Height) / 2);
    return placement;
}

IntroVideoOpener SetIntroVideoOpener(IntroVideoOpener opener)
{
    return std::exchange(State().m_Opener, std::move(opener));
}

PlatformWindowHandle GetIntroVideoWindow()
{
    return State().m_Window;
}

u32 PlayIntroVideo(void* /*instance*/, const char* path)
{
    SVideoState& s = State();
    if (!PlatformRegisterWindowClass(s_ClassName, &VideoWndProc))
        return 0;
    // Without a display there is nothing to show the video on.
    if (PlatformWindowIsHeadless())
    {
        PlatformUnregisterWindowClass(s_ClassName);
        return 0;
    }
    s.m_Window = PlatformCreateWindow(s_ClassName, s_Title, 0, 0, 640, 480);
    if (s.m_Window == nullptr)
    {
        PlatformUnregisterWindowClass(s_ClassName);
        return 0;
    }
    PlatformSetWindowBorderless(s.m_Window);
    PlatformShowWindowMaximized(s.m_Window);

    u32 exitCode = 0;
    if (StartVideoGraph(path))
    {
        SPlatformMessage message;
        for (;;)
        {
            if (PlatformPeekMessage(message, true))
            {
                if (message.m_Message == PlatformMsg_Quit)
                {
                    exitCode = static_cast<u32>(message.m_WParam);
                    break;
                }
                PlatformTranslateMessage(message);
                PlatformDispatchMessage(message);
                continue;
            }
            const double wait = AdvancePlayback();
            if (wait > 0.0)
                std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        }
    }
    PlatformDestroyWindow(s.m_Window);
    s.m_Window = nullptr;
    PlatformUnregisterWindowClass(s_ClassName);
    return exitCode;
}

bool StartVideoGraph(const char* path)
{
    SVideoState& s = State();
    std::unique_ptr<IPlatformMedia> media =
        s.m_Opener ? s.m_Opener(path) : PlatformOpenMediaFile(path != nullptr ? path : "");
    // A file that cannot be played: everything opened for it is released.
    if (media == nullptr || !media->GetInfo().m_HasVideo)
        return false;
    s.m_Media = std::move(media);
    const SPlatformMediaInfo& info = s.m_Media->GetInfo();
    // Without a sound device: the picture only.
    if (info.m_HasAudio)
        s.m_Sound = PlatformOpenSoundQueue(info.m_SampleRate, info.m_Channels);
    s.m_Owner = s.m_Window;
    PlaceInClientArea();
    s.m_HasEvents = true;
    s.m_NotifyWindow = s.m_Window;
    s.m_Events.clear();
    s.m_FrameWaiting = false;
    PlatformClock().QueryCounter(s.m_StartCounter);
    s.m_Running = true;
    return true;
}

void StopVideo()
{
    SVideoState& s = State();
    if (s.m_Media == nullptr)
        return;
    PlatformHideWindow(s.m_Owner);
    s.m_Owner = nullptr;
    s.m_NotifyWindow = nullptr;
    s.m_HasEvents = false;
    s.m_Events.clear();
    s.m_Running = false;
    s.m_FrameWaiting = false;
    s.m_Sound.reset();
    s.m_Media.reset();
    PlatformPostQuitMessage(0);
}

void PumpVideoEvents()
{
    SVideoState& s = State();
    while (s.m_HasEvents && !s.m_Events.empty())
    {
        const u32 code = s.m_Events.front();
        s.m_Events.pop_front();
        if (code == VideoEvent_Complete || code == VideoEvent_UserAbort || code == VideoEvent_ErrorAbort)
        {
            StopVideo();
            return;
        }
    }
}

std::intptr_t VideoWndProc(PlatformWindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                           std::intptr_t lParam)
{
    switch (message)
    {
    case PlatformMsg_KeyDown:
        if (wParam == s_VkEscape || wParam == PlatformVk_Return)
            StopVideo();
        return 0;
    case VideoMsg_GraphNotify:
        PumpVideoEvents();
        return 0;
    case PlatformMsg_Size:
        // The maximised size may come after the video started.
        if (window == State().m_Owner)
            PlaceInClientArea();
        break;
    case PlatformMsg_Destroy:
        // Closing the window ends the video as Escape does.
        StopVideo();
        if (window == State().m_Window)
            State().m_Window = nullptr;
        return 0;
    default:
        break;
    }
    return PlatformDefWindowProc(window, message, wParam, lParam);
}
