// The platform's window handle: an opaque pointer that the window layer fills
// and the render layer takes as the device and focus window.
#pragma once

struct SPlatformWindow;
using PlatformWindowHandle = SPlatformWindow*;
