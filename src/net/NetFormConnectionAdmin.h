// CNetFormConnectionAdmin: the handshake's form.
//
// Body: u32 version. When reading a version other than 1, or writing one
// other than 1 with a code other than 1, the body ends there. Otherwise u32
// code, then by code:
//     0 join request (client, stream)       the CNetClientInfo body
//     1 answer to the request (server)      u32 accepted, string reason,
//                                           u32 client id (version 1 only)
//     2 datagram probe (client, datagram)   u32 client id
//     3 probe answer (server, datagram)     u32 client id
//     4 join confirmation / stop datagrams  u32 datagrams work
//     5 state request (browser)             u32 time
//     6 state reply (server)                u32 time, u32 n, n bytes of state
// A state reply whose count runs past the bytes left is a short body: the
// whole form is dropped. Codes 2 and 3 may travel as datagrams; every other
// code goes over the stream.
#pragma once

#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "net/NetClientInfo.h"
#include "net/NetNod.h"

class CNetFormConnectionAdmin : public CNetNod
{
    MW_DECLARE_CLASS(CNetFormConnectionAdmin, 0x12010000)
public:
    static constexpr u32 ProtocolVersion = 1;
    enum : u32
    {
        Code_JoinRequest = 0,
        Code_JoinAnswer = 1,
        Code_Probe = 2,
        Code_ProbeAnswer = 3,
        Code_Joined = 4,
        Code_StateRequest = 5,
        Code_StateReply = 6,
        Code_None = 7,
    };

    // The factory's form, before a body is read: version 0xFFFFFFFF, code 7.
    CNetFormConnectionAdmin() = default;
    // Version 1, the code, every other field 0 or empty.
    explicit CNetFormConnectionAdmin(u32 code) : m_Version(ProtocolVersion), m_Code(code) {}

    u32 Archive(CClassicArchive& ar) override;
    bool IsReliable() const override { return m_Code != Code_Probe && m_Code != Code_ProbeAnswer; }

    u32 m_Version = 0xFFFFFFFFu;
    u32 m_Code = Code_None;
    CNetClientInfo m_ClientInfo;
    u32 m_Accepted = 0;
    CFastString m_Reason;
    u32 m_ClientId = 0;
    u32 m_UdpOk = 0;
    u32 m_Time = 0;
    CClassicBufferMemory m_State; // the game state of a state reply
};
