/*
 * Shows a message box by writing it to stderr, then through SDL when a display is present, then
 * passing it to an installed hook. The hook is a function-local static guarded by its own mutex.
 * PlatformMessageBox copies it under the lock and calls the copy after the lock is released, so a
 * hook may itself call SetPlatformMessageBoxHook without deadlocking.
 */
#include "platform/MessageBox.h"

#include "platform/Cp1252.h"
#include "platform/Window.h"

#include <SDL.h>

#include <cstdio>
#include <mutex>
#include <utility>

namespace
{
std::mutex& HookMutex()
{
    static std::mutex mutex;
    return mutex;
}

PlatformMessageBoxHook& Hook()
{
    static PlatformMessageBoxHook hook;
    return hook;
}
} // namespace

void PlatformMessageBox(const char* text, const char* caption, EPlatformMessageBoxIcon icon)
{
    if (text == nullptr)
        text = "";
    if (caption == nullptr)
        caption = "";

    std::fprintf(stderr, "[%s] %s\n", caption, text);
    // Flushed so the line is out before a modal SDL box blocks the thread.
    std::fflush(stderr);
    if (!PlatformEnvironmentIsHeadless())
    {
        const Uint32 flags = icon == EPlatformMessageBoxIcon::Exclamation ? SDL_MESSAGEBOX_WARNING
                                                                          : SDL_MESSAGEBOX_INFORMATION;
        // Only SDL gets UTF-8; stderr and the hook get the Windows-1252 bytes as passed.
        SDL_ShowSimpleMessageBox(flags, PlatformCp1252ToUtf8(caption).c_str(),
                                 PlatformCp1252ToUtf8(text).c_str(), nullptr);
    }

    PlatformMessageBoxHook hook;
    {
        std::lock_guard<std::mutex> lock(HookMutex());
        hook = Hook();
    }
    if (hook)
        hook(text, caption, icon);
}

PlatformMessageBoxHook SetPlatformMessageBoxHook(PlatformMessageBoxHook hook)
{
    std::lock_guard<std::mutex> lock(HookMutex());
    return std::exchange(Hook(), std::move(hook));
}
