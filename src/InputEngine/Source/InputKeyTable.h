// The keyboard's input table: 144 keys {scan code, name}, sorted by name in
// byte order; a key's input index is its position. The scan code is the PC
// set-1 code (extended keys + 0x80) that the device layer reports as the
// event's data offset. Also the mouse's 11 input names.
#pragma once

#include "foundation/base/MwTypes.h"

struct SInputKey
{
    u32 m_Code;
    const char* m_Name;
};

inline constexpr u32 InputKeyCount = 144;
inline constexpr u32 InputMouseInputCount = 11;

// Input indices of a few keys.
enum : u32
{
    InputKeyIndex_Down = 31,
    InputKeyIndex_Escape = 35,
    InputKeyIndex_Left = 65,
    InputKeyIndex_NumpadEnter = 93,
    InputKeyIndex_Return = 108,
    InputKeyIndex_Right = 109,
    InputKeyIndex_Space = 118,
    InputKeyIndex_Up = 127,
};

const SInputKey* GetInputKeyTable();
const char* const* GetInputMouseNames();
