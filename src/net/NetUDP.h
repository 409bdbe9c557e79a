// CNetUDP: a non-blocking datagram socket that allows broadcasts.
#pragma once

#include "foundation/base/MwTypes.h"
#include "net/NetAddress.h"
#include "platform/Sockets.h"

class CClassicBufferMemory;

class CNetUDP
{
public:
    // Largest datagram received.
    static constexpr u32 MaxDatagramSize = 512;

    enum : u32
    {
        Result_Ok = 0,
        Result_Nothing = 1,    // ReceiveFrom: nothing waiting
        Result_WouldBlock = 2, // SendTo: nothing or only part sent
    };

    CNetUDP() = default;
    ~CNetUDP() { Close(); }
    CNetUDP(const CNetUDP&) = delete;
    CNetUDP& operator=(const CNetUDP&) = delete;

    // Binds the port (the next ones while in use) and writes the bound port back.
    bool Open(u16& port);
    void Close();
    bool IsOpen() const { return m_Socket != PlatformInvalidSocket; }
    PlatformSocket GetHandle() const { return m_Socket; }

    // The stream's whole content as one datagram. Throws CNetSystemError.
    u32 SendTo(const CNetAddress& address, const CClassicBufferMemory& stream);
    // One datagram of at most 512 bytes into the stream (size = its length,
    // position 0). Throws CNetSystemError.
    u32 ReceiveFrom(CClassicBufferMemory& stream, CNetAddress& source);

private:
    PlatformSocket m_Socket = PlatformInvalidSocket;
};
