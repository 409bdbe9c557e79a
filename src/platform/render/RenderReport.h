// The render layer's reports (an injected failure, a refused size): handed to
// a hook, which the renderer points at its text log; without a hook they go
// to the platform's debug output. Each report is one line ending "\r\n".
#pragma once

#include <functional>

using RenderReportHook = std::function<void(const char* line)>;

// Installs hook (an empty one removes it) and returns the previous one.
RenderReportHook SetRenderReportHook(RenderReportHook hook);

// Formats one report ("\r\n" is added) and hands it on.
void RenderReport(const char* format, ...) __attribute__((format(printf, 1, 2)));
