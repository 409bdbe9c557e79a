// The intro video, played in a borderless window of its own before the main
// window exists. The window's procedure stops it on Escape or Enter and
// swallows other keys; the video ends at the end of its stream, when the
// stream fails, or when the window is closed.
#pragma once

#include "foundation/base/MwTypes.h"
#include "platform/Media.h"
#include "platform/WindowHandle.h"

#include <cstdint>
#include <functional>
#include <memory>

// The playback's notification message.
inline constexpr u32 VideoMsg_GraphNotify = 0x8001;
// Playback events: the end of the stream, the user's abort, a stream error.
inline constexpr u32 VideoEvent_Complete = 1;
inline constexpr u32 VideoEvent_UserAbort = 2;
inline constexpr u32 VideoEvent_ErrorAbort = 3;

// Plays the video at path and returns the exit code of the last message read
// (0 after a normal end). Without a display it plays nothing.
u32 PlayIntroVideo(void* instance, const char* path);
// Opens the video and starts it in the video window; true when it runs.
bool StartVideoGraph(const char* path);
// Ends the video and the video's message loop.
void StopVideo();
// Reads the playback's pending events.
void PumpVideoEvents();
std::intptr_t VideoWndProc(PlatformWindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                           std::intptr_t lParam);

// The picture's rectangle: 70% of the client area each way, centred.
struct SVideoPlacement
{
    s32 m_X = 0;
    s32 m_Y = 0;
    u32 m_Width = 0;
    u32 m_Height = 0;
};
SVideoPlacement VideoPlacementOfClient(u32 clientWidth, u32 clientHeight);

// What opens the video file (the media layer unless replaced); returns the
// opener it replaces.
using IntroVideoOpener = std::function<std::unique_ptr<IPlatformMedia>(const char* path)>;
IntroVideoOpener SetIntroVideoOpener(IntroVideoOpener opener);
// The video window while it exists, else null.
PlatformWindowHandle GetIntroVideoWindow();
