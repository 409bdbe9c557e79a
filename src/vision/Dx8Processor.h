// What the renderer asks of the processor.
#pragma once

#include "foundation/base/MwTypes.h"

// 1 when the processor names itself "GenuineIntel" and reports SSE (feature
// bit 25); 0 otherwise, and 0 where the identification instruction is missing.
u32 Dx8IsGenuineIntelWithSse();
// The same test on a given vendor text (12 characters) and feature word.
u32 Dx8IsGenuineIntelWithSse(const char* vendor, u32 featureEdx);
