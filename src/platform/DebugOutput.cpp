/*
 * Writes the text up to its terminating null to stderr and flushes at once.
 */
#include "platform/DebugOutput.h"

#include <cstdio>
#include <cstring>

void PlatformDebugOutput(const char* text)
{
    if (text == nullptr)
        return;
    std::fwrite(text, 1, std::strlen(text), stderr);
    std::fflush(stderr);
}
