// CNetFormPing: the small timed form both sides echo. Body: the timed header,
// u32 is-reply, u32 is-reliable.
#pragma once

#include "foundation/base/MwTypes.h"
#include "net/NetFormTimed.h"

class CNetFormPing : public CNetFormTimed
{
    MW_DECLARE_CLASS(CNetFormPing, 0x12009000)
public:
    u32 Archive(CClassicArchive& ar) override;
    bool IsReliable() const override { return m_IsReliable != 0; }

    // The answer to a request (a new form, count 0): a reply of the same
    // reliability. Null for a reply, which is not answered.
    CNetFormPing* MakeReply() const;

    u32 m_IsReply = 0;
    u32 m_IsReliable = 0;
};
