// CNetFormConnectionAdmin: the handshake's form: a code. Codes 2 and 3 (the
// datagram probe) may travel as datagrams; every other code goes over the stream.
#pragma once

#include "foundation/base/MwTypes.h"
#include "net/NetNod.h"

class CNetFormConnectionAdmin : public CNetNod
{
    MW_DECLARE_CLASS(CNetFormConnectionAdmin, 0x12010000)
public:
    CNetFormConnectionAdmin() = default;
    explicit CNetFormConnectionAdmin(u32 code) : m_Code(code) {}

    u32 Archive(CClassicArchive& ar) override;
    bool IsReliable() const override { return m_Code != 2 && m_Code != 3; }

    u32 m_Code = 0;
};
