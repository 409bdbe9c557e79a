// The platform's debug output: a channel for diagnostics meant for a
// developer watching the process (exception and assertion reports), apart
// from the log. On Linux it is the standard error stream.
#pragma once

// Writes text as it is (no line end is added); a null text writes nothing.
void PlatformDebugOutput(const char* text);
