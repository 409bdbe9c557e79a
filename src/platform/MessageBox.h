// The platform message box: a box with a text, a caption and one OK button.
//
// The box is written to stderr as one block ("[caption] text") and handed to
// a hook, which tests install to see what would have been shown; with a
// display present SDL shows it as well.
#pragma once

#include <functional>

// The icon a box shows (a plain box has none).
enum class EPlatformMessageBoxIcon
{
    None,
    Exclamation,
};

// Receives every box shown: text, caption and icon (never null pointers).
using PlatformMessageBoxHook =
    std::function<void(const char* text, const char* caption, EPlatformMessageBoxIcon icon)>;

// Shows the box and returns when it is dismissed. A null text or caption is
// shown as empty.
void PlatformMessageBox(const char* text, const char* caption,
                        EPlatformMessageBoxIcon icon = EPlatformMessageBoxIcon::None);

// Installs hook (an empty one removes it) and returns the previous one.
PlatformMessageBoxHook SetPlatformMessageBoxHook(PlatformMessageBoxHook hook);
