// Building and applying the boats' states of a network race
// (CNetFormOrqGameState): per entry a u16 player id and the player's 25-byte
// boat state. A sender writes a fixed-size record for every entry so that
// the receiver's entries stay aligned; a receiver applies an entry only when
// its caller accepts it and the player is sailed from another machine, and
// skips every other entry whole.
#pragma once

#include "foundation/base/MwTypes.h"

#include <functional>

class CClassicBufferMemory;
class CGamePlayer;
class CNetFormOrqGameState;
class CSalvorin;

// Bytes of a boat's state record.
inline constexpr u32 OrqNetBoatStateBytes = 25;

// The game's time this step (ms; 0 without a scheduler).
u32 OrqNetGameTime();
// The frame timer's time (ms; 0 without a scheduler).
u32 OrqNetLiveTime();

// One entry: the player's id and its control's state record (zeros when the
// control writes none, so that the entry keeps its size).
void OrqNetWritePlayerEntry(CGamePlayer& player, CClassicBufferMemory& payload);
// A form of every game player's entry, stamped with this step's game time.
void OrqNetBuildGameState(CSalvorin& game, CNetFormOrqGameState& form);

// Decides whether the entry of this player (never null) may be applied.
using OrqNetEntryFilter = std::function<bool(u32 id, CGamePlayer& player)>;
// Applies the form's entries (dt seconds old) that the filter accepts and
// whose player has a network control; skips the others. A form whose
// payload is shorter than its entries is dropped whole. Answers the count
// of entries applied.
u32 OrqNetApplyGameState(CSalvorin& game, CNetFormOrqGameState& form, f32 dt,
                         const OrqNetEntryFilter& accept);
