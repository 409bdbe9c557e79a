// What the replay and the ghost share: their sampling and playing commands,
// the clock readings they take, the once-per-run log lines, and the checked
// reading of the stream and the counts their chunks carry (chunks come from
// files: a count beyond the bytes left fails the read as a short read does).
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "foundation/nod/MwNod.h"

class CClassicArchive;
class CClassicBuffer;
class CClassicBufferMemory;
class CSceneMobil;

// The sampling scheme of both, and the measure and play schemes of the replay.
constexpr u32 GameScheme_Sample = 143;
constexpr u32 GameScheme_ReplayMeasure = 131;
constexpr u32 GameScheme_ReplayPlay = 13;

// Command := a new fast call of the method in the scheme, installed.
template <class C>
void GameStartCommand(CMwNodRef<CMwCmdFastCall>& command, C* nod, void (C::*method)(), u32 scheme)
{
    command = new CMwCmdFastCall(nod, method);
    command->SetScheme(scheme);
    command->Install();
}
// Uninstalls, releases and clears the command; nothing without one.
void GameStopCommand(CMwNodRef<CMwCmdFastCall>& command);

// The game time of the frame, of the timed step being run, and the period in
// ms of a timed scheme (at least 1); 0 and 1 without a scheduler.
u32 GameFrameTime();
u32 GameStepTime();
u32 GameSchemePeriodMs(u32 scheme);

// Writes the line to the log the first time it is called with that flag.
void GameLogOnce(bool& logged, const char* line);

// Fails the read (CClassicBufferException) when the archive has fewer bytes
// left than that.
void GameCheckBytes(CClassicArchive& ar, u64 bytes);
// Fails the read (CClassicBufferException) when count values cannot be in the
// bytes the archive has left: each takes its size in binary, at least one
// byte in text.
void GameCheckCount(CClassicArchive& ar, u64 count, u32 binarySize);
// The stream as a chunk carries it: u32 N, then N raw bytes. Read, the
// stream's capacity becomes at least N and its size N.
void GameArchiveStream(CClassicArchive& ar, CClassicBufferMemory& stream);

// The mobil reads the state record at the stream's position into the slot
// with the time; false, the mobil left as it was, when the record is cut or
// damaged (nothing is read past the stream).
bool GameReadMobilState(CSceneMobil& mobil, CClassicBufferMemory& stream, u32 slot, u32 time);
