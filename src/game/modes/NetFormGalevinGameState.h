// CNetFormGalevinGameState: the yachts' states of the land-yacht mode, sent
// unreliably and not compressed.
// Body: the timed header, u32 game time (the sender's step time, ms), then
// records to the end of the body: u32 player index and the yacht's own state
// (its WriteState). Writers use indices below MaxWrittenIndex.
//
// A received form keeps the records' bytes in m_Records (position 0), bounded
// by the packet it came in. ApplyGalevinGameState reads them against the
// receiving application: a record counts only for a player index below the
// race's player count whose player has a land yacht that this computer does
// not simulate (a zombie), and, when a sender's index is imposed, only for
// that index. The first refused or short record ends the form: a record's
// length is known only to its yacht, so nothing after it can be read.
#pragma once

#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/MwTypes.h"
#include "net/NetFormTimed.h"

class CGalevin;
class CSceneMobil;

class CNetFormGalevinGameState : public CNetFormTimed
{
    MW_DECLARE_CLASS(CNetFormGalevinGameState, 0x03066000)
public:
    static constexpr u32 RecordsReserve = 1024;
    static constexpr u32 MaxWrittenIndex = 0x10000000;

    CNetFormGalevinGameState();
    u32 Archive(CClassicArchive& ar) override;
    bool IsReliable() const override { return false; }

    // Appends one record: the index, then the mobil's state.
    void WriteGalevinPlayerState(u32 playerIndex, CSceneMobil& mobil);
    // Appends records already written (for a relay).
    void AppendRecords(const u8* bytes, u32 size);
    bool HasRecords() const { return m_Records.GetSize() != 0; }

    CClassicBufferMemory m_Records;
    u32 m_GameTime = 0;
};

// Why ApplyGalevinGameState stopped before the end of the records.
enum class EGalevinStateStop : u32
{
    None = 0,
    BadIndex,    // no player, no land yacht, or past the race's players
    NotSender,   // an index other than the sender's own
    Simulated,   // a yacht this computer simulates itself
    ShortRecord, // a truncated or malformed record
};

struct SGalevinStateResult
{
    u32 m_Applied = 0;
    EGalevinStateStop m_Stop = EGalevinStateStop::None;
};

// Reads the form's records from their position into the application's
// yachts with the form's game time (see the file's comment). senderIndex,
// unless negative, is the only index accepted. The accepted records' bytes
// are appended to `accepted` when given. Never throws.
SGalevinStateResult ApplyGalevinGameState(CGalevin& app, CNetFormGalevinGameState& form, s64 senderIndex = -1,
                                          CNetFormGalevinGameState* accepted = nullptr);
