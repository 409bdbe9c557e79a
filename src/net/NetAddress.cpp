/*
 * Converts IPv4 socket addresses between host-order values, dotted text and a 6-byte archive form.
 * The address and port are stored in network order, and every getter and setter swaps through the
 * same helper. FromString first parses numbers the way sscanf would, and falls back to a host-name
 * look-up only when that fails.
 */
#include "net/NetAddress.h"

#include "foundation/base/ClassicArchive.h"
#include "net/NetSystem.h"

#include <algorithm>
#include <bit>
#include <cctype>

namespace
{
// Network order is big-endian; the same swap goes both ways.
u32 NetworkOrder32(u32 v)
{
    // On a little-endian host 0x7F000001 is stored as 0x0100007F; on a big-endian host the value
    // is returned as is.
    return std::endian::native == std::endian::little ? __builtin_bswap32(v) : v;
}
u16 NetworkOrder16(u16 v)
{
    return std::endian::native == std::endian::little ? __builtin_bswap16(v) : v;
}

// Reads one decimal number as "%d" does (white space, a sign, digits) and
// moves past it; false, nothing moved, when there is no digit. A number too
// large for any field is kept as one past the largest (it never wraps into
// range).
bool ScanNumber(const char*& text, s64& value)
{
    // This is one past the largest port. For example, "70000" is read as 65536, which every range
    // check below rejects.
    constexpr s64 TooLarge = 65536;
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return false;
    s64 magnitude = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
        magnitude = std::min(magnitude * 10 + (*p - '0'), TooLarge);
    value = negative ? -magnitude : magnitude;
    text = p;
    return true;
}

// The numbers of "%d.%d.%d.%d:%d" read in turn, as sscanf counts them.
int ScanAddress(const char* text, s64 (&n)[5])
{
    static constexpr char Separators[] = {'.', '.', '.', ':'};
    int count = 0;
    while (count < 5 && ScanNumber(text, n[count]))
    {
        ++count;
        if (count == 5 || *text != Separators[count - 1])
            break;
        ++text;
    }
    return count;
}
} // namespace

void CNetAddress::Set(u32 address, u16 port)
{
    m_Family = FamilyIPv4;
    m_AddressN = NetworkOrder32(address);
    m_PortN = NetworkOrder16(port);
}

u32 CNetAddress::GetAddress() const
{
    return NetworkOrder32(m_AddressN);
}

u16 CNetAddress::GetPort() const
{
    return NetworkOrder16(m_PortN);
}

CNetAddress CNetAddress::FromString(const char* text)
{
    s64 n[5] = {};
    const int count = text ? ScanAddress(text, n) : 0;
    // With exactly four numbers the port is 0. A fifth number must lie in 0..65535.
    bool octetsOk = count >= 4;
    for (int i = 0; i < 4 && octetsOk; ++i)
        octetsOk = n[i] >= 0 && n[i] <= 255;
    const bool portOk = count == 4 || (count == 5 && n[4] >= 0 && n[4] <= 65535);
    if (octetsOk && portOk)
    {
        const u32 address = (u32(n[0]) << 24) | (u32(n[1]) << 16) | (u32(n[2]) << 8) | u32(n[3]);
        return CNetAddress(address, count == 5 ? static_cast<u16>(n[4]) : 0);
    }
    // Only the first resolved address is used, and the port from the text is dropped.
    CNetAddressList list;
    if (text && CNetSystem::Resolve(text, list) && list.GetCount() != 0)
        return CNetAddress(list[0].GetAddress(), 0);
    return CNetAddress();
}

CFastString CNetAddress::ToString(bool withPort) const
{
    const u32 a = GetAddress();
    CFastString text;
    // A port of 0 is never printed, even when withPort is true.
    if (withPort && GetPort() != 0)
        text.Format("%u.%u.%u.%u:%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF,
                    unsigned(GetPort()));
    else
        text.Format("%u.%u.%u.%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
    return text;
}

bool CNetAddress::IsPrivate() const
{
    const u32 a = GetAddress();
    const u32 first = a >> 24;
    const u32 second = (a >> 16) & 0xFF;
    if (first == 192 && second == 168)
        return true;
    if ((a & 0xFFFFFF00u) == 0x0A000000u)
        return true;
    if (a == 0x7F000001u)
        return true;
    // Only second bytes 16 and 31 match; 172.17 to 172.30 do not.
    return first == 172 && (second == 16 || second == 31);
}

void CNetAddress::Archive(CClassicArchive& ar)
{
    u32 address = GetAddress();
    u16 port = GetPort();
    u8 octets[4] = {static_cast<u8>(address), static_cast<u8>(address >> 8), static_cast<u8>(address >> 16),
                    static_cast<u8>(address >> 24)};
    ar.ArchiveNat8(octets, 4);
    ar.ArchiveNat16(&port);
    // When reading, the octets and port filled in by the archive are put back in the same byte
    // order. Rebuilding through the constructor also resets the family.
    if (!ar.IsWriting())
    {
        address = u32(octets[0]) | (u32(octets[1]) << 8) | (u32(octets[2]) << 16) | (u32(octets[3]) << 24);
        *this = CNetAddress(address, port);
    }
}
