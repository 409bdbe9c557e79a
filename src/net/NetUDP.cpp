/*
 * Wraps the datagram socket. Open binds it and enables broadcast, SendTo sends a whole buffer as
 * one datagram, and ReceiveFrom reads one datagram per call with its source address. Would-block
 * cases return result codes; other failures throw CNetSystemError with code 0.
 */
#include "net/NetUDP.h"

#include "foundation/base/ClassicBufferMemory.h"
#include "net/NetSocketUtil.h"
#include "net/NetSystem.h"

bool CNetUDP::Open(u16& port)
{
    return NetOpenSocket(m_Socket, EPlatformSocketKind::Datagram, port, {},
                         {&IPlatformSockets::SetNonBlocking, &IPlatformSockets::SetBroadcast});
}

void CNetUDP::Close()
{
    NetCloseSocket(m_Socket);
}

u32 CNetUDP::SendTo(const CNetAddress& address, const CClassicBufferMemory& stream)
{
    u32 sent = 0;
    const u32 size = stream.GetSize();
    const u32 error = PlatformSockets().SendTo(m_Socket, {address.GetAddress(), address.GetPort()},
                                               stream.GetData(), size, sent);
    // A partial send also counts as would-block, so the caller can only retry the whole datagram.
    if (error == PlatformSocketError_WouldBlock || (error == 0 && sent < size))
        return Result_WouldBlock;
    if (error != 0)
        NetThrow(error, 0, "CNetUDP::SendTo");
    return Result_Ok;
}

u32 CNetUDP::ReceiveFrom(CClassicBufferMemory& stream, CNetAddress& source)
{
    stream.Clear();
    // Room for the largest datagram is reserved up front; if it cannot be had, the call throws an
    // out-of-buffers error.
    if (!stream.Reserve(MaxDatagramSize))
        NetThrow(PlatformSocketError_NoBuffers, 0, "CNetUDP::ReceiveFrom(1)");
    u32 size = 0;
    SPlatformAddress from;
    const u32 error = PlatformSockets().ReceiveFrom(m_Socket, stream.GetData(), MaxDatagramSize, size, from);
    if (error == PlatformSocketError_WouldBlock)
        return Result_Nothing;
    // A datagram longer than the room is refused whole, never cut.
    if (error != 0 || size > MaxDatagramSize)
        NetThrow(error != 0 ? error : PlatformSocketError_MessageSize, 0, "CNetUDP::ReceiveFrom(1)");
    // An empty datagram throws with no error recorded or logged.
    if (size == 0)
        NetThrow(0, 0, "CNetUDP::ReceiveFrom(2)");
    stream.SetSize(size);
    stream.SetPosition(0);
    // The source is set only for a datagram that was accepted.
    source = CNetAddress(from.m_Address, from.m_Port);
    return Result_Ok;
}
