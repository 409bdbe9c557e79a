// CNetAddress: an IPv4 socket address in the platform's 16-byte layout:
// u16 family, u16 port and u32 address in network byte order, 8 zero bytes.
// A port of 0 means no port. Its wire form (Archive) is 6 bytes: the four
// octets last first, then the port as a little-endian u16.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"

class CClassicArchive;

class CNetAddress
{
public:
    static constexpr u16 FamilyIPv4 = 2;

    // IPv4 0.0.0.0 port 0.
    CNetAddress() = default;
    // address in host order (127.0.0.1 is 0x7F000001), port in host order.
    CNetAddress(u32 address, u16 port) { Set(address, port); }

    void Set(u32 address, u16 port);
    u32 GetAddress() const; // host order
    u16 GetPort() const;    // host order
    void SetAddress(u32 address) { Set(address, GetPort()); }
    void SetPort(u16 port) { Set(GetAddress(), port); }

    // "a.b.c.d" or "a.b.c.d:port"; any other text is looked up as a host
    // name (its first address, port 0); 0.0.0.0 port 0 when that fails.
    static CNetAddress FromString(const char* text);
    // "a.b.c.d", with ":port" when asked for and the port is not 0.
    CFastString ToString(bool withPort) const;
    // 192.168.x.x, 10.0.0.x, 127.0.0.1, 172.16.x.x and 172.31.x.x only.
    bool IsPrivate() const;
    // The 6-byte wire form.
    void Archive(CClassicArchive& ar);

    bool operator==(const CNetAddress& other) const
    {
        return m_Family == other.m_Family && m_PortN == other.m_PortN && m_AddressN == other.m_AddressN;
    }

    u16 m_Family = FamilyIPv4;
    u16 m_PortN = 0;    // network order
    u32 m_AddressN = 0; // network order
    u8 m_Zero[8] = {};
};
static_assert(sizeof(CNetAddress) == 16);

// The result of a host-name look-up.
using CNetAddressList = CFastBuffer<CNetAddress>;
