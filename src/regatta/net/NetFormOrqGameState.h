// CNetFormOrqGameState: the boats' states, sent unreliably. Body: the timed
// header, u32 state time (ms), u8 entry count, u16 payload length n, n
// payload bytes (per entry u16 player id and the 25-byte boat state). The
// discard marker is not sent: 0 in every form built or read.
#pragma once

#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/MwTypes.h"
#include "net/NetFormTimed.h"

class CNetFormOrqGameState : public CNetFormTimed
{
    MW_DECLARE_CLASS(CNetFormOrqGameState, 0x2100B000)
public:
    static constexpr u32 PayloadReserve = 2048;

    CNetFormOrqGameState();
    // Reading refuses a payload shorter than its entries.
    u32 Archive(CClassicArchive& ar) override;
    bool IsReliable() const override { return false; }

    u32 m_StateTime = 0;
    u8 m_EntryCount = 0;
    CClassicBufferMemory m_Payload;
    u8 m_Discard = 0;
};
