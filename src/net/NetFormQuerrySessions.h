// CNetFormQuerrySessions: a client's search for servers of its application.
// Body: application name, version (strings), the client's address (6 bytes),
// u32 send time (the client's frame-timer ms).
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "net/NetAddress.h"
#include "net/NetNod.h"

class CNetFormQuerrySessions : public CNetNod
{
    MW_DECLARE_CLASS(CNetFormQuerrySessions, 0x12007000)
public:
    u32 Archive(CClassicArchive& ar) override;
    bool IsReliable() const override { return false; }

    CFastString m_AppName;
    CFastString m_AppVersion;
    CNetAddress m_Address;
    u32 m_SendTime = 0;
};
