// The payloads carried inside the game forms, and the byte block that holds
// one in a form's body. Every count read from a peer is checked against the
// bytes left before anything is allocated; a payload that fails throws
// CClassicBufferException (the form or the command is then dropped whole).
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"

#include <vector>

class CClassicArchive;
class CClassicBufferMemory;

// Most players of one network race (id and player lists).
inline constexpr u32 OrqNetMaxPlayers = 8;
// Most entries of a takeover candidate list.
inline constexpr u32 OrqNetMaxCandidates = 8;
// Bytes of one game-state entry: u16 player id and the 25-byte boat state.
inline constexpr u32 OrqNetGameStateEntryBytes = 27;

// A form's payload in its body: a length of width LengthBytes (2 or 4), then
// the bytes. Reading checks the length against the bytes left, copies them
// into the payload stream and rewinds it.
void OrqNetArchivePayload(CClassicArchive& ar, CClassicBufferMemory& payload, u32 lengthBytes);

struct SOrqNetPlayerEntry
{
    u32 m_Id = 0;
    CFastString m_Name;
};

// Id list (admin commands 0 and 1): u32 count, then the ids.
void OrqNetWriteIdList(CClassicBufferMemory& stream, const std::vector<u32>& ids);
std::vector<u32> OrqNetReadIdList(CClassicBufferMemory& stream);
// Player list (admin commands 2, 3 and 4): u32 count, then per player u32 id
// and string name.
void OrqNetWritePlayerList(CClassicBufferMemory& stream, const std::vector<SOrqNetPlayerEntry>& players);
std::vector<SOrqNetPlayerEntry> OrqNetReadPlayerList(CClassicBufferMemory& stream);
// Candidate list (admin command 10): the u32 count, at most eight and each
// entry at least 12 bytes of what is left; the entries are read by the caller.
u32 OrqNetReadCandidateCount(CClassicBufferMemory& stream);
// The game-state payload holds count entries of 27 bytes.
bool OrqNetIsGameStatePayloadWhole(const CClassicBufferMemory& payload, u32 entryCount);
