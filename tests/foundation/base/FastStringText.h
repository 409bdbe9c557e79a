// Test helper: the characters a CFastString holds, as a std::string.
#pragma once

#include <string>

#include "foundation/base/FastString.h"

inline std::string Text(const CFastString& s)
{
    return std::string(s.GetText(), s.GetLength());
}
