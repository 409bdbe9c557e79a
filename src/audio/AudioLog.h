// The audio runtime's log lines: each one written whole, ending "\r\n".
#pragma once

#include "foundation/base/Log.h"

inline void AudioLogLine(const char* text)
{
    LogLine.Clear();
    LogLine << text << "\r\n";
    LogFlush();
}
