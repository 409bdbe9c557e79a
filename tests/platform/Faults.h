// Test helper: real processor faults, for tests that run them in a child
// process (EXPECT_EXIT) and check what the fatal-signal hook makes of them.
#pragma once

namespace TestFaults
{
inline int* volatile s_NullTarget = nullptr;
inline volatile int s_NeverStop = 0;

// An invalid write to address 0 (SIGSEGV).
__attribute__((noinline, no_sanitize("address", "undefined"))) inline void WriteToNull()
{
    *s_NullTarget = 1;
}

// Recursion until the stack runs out (SIGSEGV in the guard room below it).
__attribute__((noinline, no_sanitize("address", "undefined"))) inline int RecurseForever(int depth)
{
    volatile char pad[256];
    pad[depth & 255] = static_cast<char>(depth);
    if (s_NeverStop)
        return pad[0];
    return RecurseForever(depth + 1) + pad[depth & 255];
}
} // namespace TestFaults
