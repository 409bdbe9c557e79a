// Assertions. A failed assertion writes a report to the log file and the
// debug output, walks the call stack, and lets execution go on:
//
//     Assert Failed in <file> Line <line>
//         Called from <callerFile> line <callerLine>     (when a caller is given)
//         => <text>                                        (when a text is given)
//
// Each site (the address of its file-name text and its line) is reported the
// first five times it fails; later failures of the site report nothing.
// Sites are told apart by the address of the file text, not by the text.
//
// The macros are active in every build type. The site table is global and
// unguarded: assertions report from the main thread.
#pragma once

#include "foundation/base/MwTypes.h"

// Reports a failed assertion at file and line. text and callerFile may be
// null (callerLine is then not used).
void ReportAssert(const char* file, u32 line, const char* text, const char* callerFile, u32 callerLine);

// The entry points of assertions.
void MwAssertFailed(const char* file, u32 line);
void MwAssertFailed(const char* file, u32 line, const char* text);
void MwAssertFailed(const char* file, u32 line, const char* callerFile, u32 callerLine);

// Forgets every site (the next failure of any site is its first).
void ResetAssertSites();

// Reports when cond is false, with the condition as the text.
#define MW_ASSERT(cond)                                \
    do                                                 \
    {                                                  \
        if (!(cond))                                   \
            MwAssertFailed(__FILE__, __LINE__, #cond); \
    } while (0)

// Reports when cond is false, with the given text.
#define MW_ASSERT_TEXT(cond, text)                      \
    do                                                  \
    {                                                   \
        if (!(cond))                                    \
            MwAssertFailed(__FILE__, __LINE__, (text)); \
    } while (0)

// Reports when cond is false, naming the caller's site (for checks in helpers
// that are handed __FILE__ and __LINE__ by their callers).
#define MW_ASSERT_CALLER(cond, callerFile, callerLine)                      \
    do                                                                      \
    {                                                                       \
        if (!(cond))                                                        \
            MwAssertFailed(__FILE__, __LINE__, (callerFile), (callerLine)); \
    } while (0)

// Reports unconditionally (a place that must never be reached).
#define MW_ASSERT_FAILED() MwAssertFailed(__FILE__, __LINE__)
