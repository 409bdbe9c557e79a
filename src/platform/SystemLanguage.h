// The system's language as a primary language number: 7 German, 9 English,
// 10 Spanish, 12 French, 16 Italian, 21 Polish. Taken from the locale
// variables LC_ALL, then LC_MESSAGES, then LANG (the first one set and not
// empty); any other language, "C" and "POSIX" answer 0, which names none of
// these.
#pragma once

#include <cstdint>

std::uint32_t PlatformSystemPrimaryLanguage();
