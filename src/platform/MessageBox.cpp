#include "platform/MessageBox.h"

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
    std::fflush(stderr);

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
