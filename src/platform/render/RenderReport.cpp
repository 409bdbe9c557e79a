/*
 * Formats a render-layer report into a fixed buffer, ends it with "\r\n" and hands it to the
 * installed hook, or to the platform debug output when no hook is set.
 */
#include "platform/render/RenderReport.h"

#include "platform/DebugOutput.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

namespace
{
RenderReportHook& Hook()
{
    // A function-local static exists before the first report, whatever order static objects are
    // initialised in.
    static RenderReportHook hook;
    return hook;
}
} // namespace

RenderReportHook SetRenderReportHook(RenderReportHook hook)
{
    return std::exchange(Hook(), std::move(hook));
}

void RenderReport(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    // Room is kept for "\r\n\0": longer output is cut to 509 characters, and a formatting error
    // gives an empty line.
    const int written = std::vsnprintf(line, sizeof(line) - 2, format, args);
    va_end(args);
    size_t length = written < 0 ? 0 : static_cast<size_t>(written);
    if (length > sizeof(line) - 3)
        length = sizeof(line) - 3;
    line[length] = '\r';
    line[length + 1] = '\n';
    line[length + 2] = '\0';
    if (Hook())
        Hook()(line);
    else
        PlatformDebugOutput(line);
}
