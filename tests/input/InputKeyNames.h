// The keyboard's keys by their names in the key table, for tests that press
// keys by name.
#pragma once

#include "InputEngine/Source/InputKeyTable.h"

#include <cstring>

// The key table's entry of a key name; null when the table has none.
inline const SInputKey* FindInputKey(const char* name)
{
    const SInputKey* keys = GetInputKeyTable();
    for (u32 i = 0; i < InputKeyCount; ++i)
        if (std::strcmp(keys[i].m_Name, name) == 0)
            return &keys[i];
    return nullptr;
}

// The scan code of a key name; 0 when the table has none.
inline u32 InputKeyCodeOf(const char* name)
{
    const SInputKey* key = FindInputKey(name);
    return key != nullptr ? key->m_Code : 0;
}
