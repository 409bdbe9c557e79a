// Dx8StateKey: the 13-word key of the device state. Word 0 packs the render
// states that change most often, words 1 to 4 the filters, addressing,
// coordinate sets and transform flags of the stages (8 bits per stage),
// words 5 to 12 the operations and arguments of stages 0 to 7. A key entry
// is one word's packed fields: the bits of the values under their mask.
#pragma once

#include "foundation/base/MwTypes.h"

inline constexpr u32 Dx8StateKeyWordCount = 13;

struct Dx8StateKeyEntry
{
    u32 m_Word = 0;
    u32 m_Value = 0;
    u32 m_Mask = 0;
};

// Words of the key.
enum : u32
{
    Dx8StateKey_RenderWord = 0,
    Dx8StateKey_SamplingWord = 1, // stages 0-3; 2: stages 4-7
    Dx8StateKey_CoordWord = 3,    // stages 0-3; 4: stages 4-7
    Dx8StateKey_StageWord = 5,    // 5 + stage
};
