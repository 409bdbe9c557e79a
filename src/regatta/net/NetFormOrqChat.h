// CNetFormOrqChat: a chat line. Body: u8 kind, u8 sender player id, string
// text, then u8 target player id for kind 1 only. Kinds: 0 a player's line,
// 1 a private line for the target, 2 a system line.
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "net/NetNod.h"

class CNetFormOrqChat : public CNetNod
{
    MW_DECLARE_CLASS(CNetFormOrqChat, 0x21027000)
public:
    enum EKind : u8
    {
        Kind_Line = 0,
        Kind_Private = 1,
        Kind_System = 2,
    };
    static constexpr u8 NoPlayer = 255;

    u32 Archive(CClassicArchive& ar) override;
    bool IsReliable() const override { return true; }

    u8 m_Kind = Kind_Line;
    u8 m_Sender = NoPlayer;
    CFastString m_Text;
    u8 m_Target = NoPlayer;
};
