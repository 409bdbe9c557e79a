// CNetFormOrqGameConfig: a lobby description. Body: u8 kind, u32 player id,
// u32 payload length n, n payload bytes. Kind 0: a client description
// payload for the participant of the player id; kind 1: a race description
// payload (the player id is not read).
#pragma once

#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/MwTypes.h"
#include "net/NetNod.h"

class CNetFormOrqGameConfig : public CNetNod
{
    MW_DECLARE_CLASS(CNetFormOrqGameConfig, 0x2100D000)
public:
    enum EKind : u8
    {
        Kind_ClientDesc = 0,
        Kind_RaceDesc = 1,
    };
    static constexpr u32 PayloadReserve = 1024;

    CNetFormOrqGameConfig();
    u32 Archive(CClassicArchive& ar) override;
    bool IsReliable() const override { return true; }

    u8 m_Kind = 0;
    u32 m_PlayerId = 0;
    CClassicBufferMemory m_Payload;
};
