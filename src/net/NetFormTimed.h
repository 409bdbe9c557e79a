// CNetFormTimed: the base of forms that carry a clock stamp. Its class record
// names CMwNod as parent; it and every class below it still answer the kind
// test for CNetNod (NET_REGISTER_TIMED_*).
#pragma once

#include "foundation/base/MwTypes.h"
#include "net/NetNod.h"

class CNetFormTimed : public CNetNod
{
    MW_DECLARE_CLASS(CNetFormTimed, 0x12004000)
public:
    CNetFormTimed() = default;

    // The four stamps, in order (u32, u32, u32, f32); subclasses call it first.
    void ArchiveTimes(CClassicArchive& ar);

    u32 m_EchoTime = 0;        // the peer's m_SendTime of the last timed form received
    u32 m_EchoReceiveTime = 0; // this side's game time when it received that form
    u32 m_SendTime = 0;        // this side's game time when this form was sent
    f32 m_TimeSpeed = 0.0f;    // this side's game-clock speed then
};
