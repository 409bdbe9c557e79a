// The one clock of the racing rules: the game clock's live time in ms.
// Incident times, obligation start and elapsed times and the rules engine's
// Now all come from here, so that a manual platform clock steps them exactly.
#pragma once

#include "foundation/base/MwTypes.h"

// The game clock's live time in ms; 0 when no scheduler or no clock runs.
f32 OrqRuleNow();
// Seconds from the rules clock's now to the start time (ms on the same
// clock): positive before the start, negative after it.
f32 OrqSecondsToStart(u32 startMs);
