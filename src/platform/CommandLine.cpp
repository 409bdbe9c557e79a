/*
 * Joins argv from index 1 with single spaces; a null entry adds nothing but keeps its separator,
 * and argc below 2 gives an empty text.
 */
#include "platform/CommandLine.h"

std::string PlatformJoinCommandLine(int argc, const char* const* argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i)
    {
        if (i > 1)
            line += ' ';
        if (argv[i] != nullptr)
            line += argv[i];
    }
    return line;
}
