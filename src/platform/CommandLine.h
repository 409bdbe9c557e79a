// The program's command line as one text: its arguments joined by single
// spaces (the program's own name left out).
#pragma once

#include <string>

std::string PlatformJoinCommandLine(int argc, const char* const* argv);
