// Test helper: an exact array set to a list of values (count and elements).
#pragma once

#include "foundation/base/ExactArray.h"

#include <vector>

template <typename T>
void SetArray(CExactArray<T>& array, const std::vector<T>& values)
{
    array.SetCount(static_cast<u32>(values.size()));
    for (u32 i = 0; i < values.size(); ++i)
        array[i] = values[i];
}
