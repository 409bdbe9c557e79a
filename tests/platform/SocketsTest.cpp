// The socket layer: error codes from errno, the POSIX backend on 127.0.0.1,
// the in-memory backend's pairing and injected answers.
#include "platform/Sockets.h"
#include "platform/SocketsMemory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

// Each errno value must map to one fixed numeric code, and the loop reports the errno value when a
// mapping differs.
TEST(PlatformSockets, ErrnoMapsToLibraryCodes)
{
    const std::pair<int, std::uint32_t> cases[] = {
        {EWOULDBLOCK, 10035},   {EINPROGRESS, 10036}, {EMSGSIZE, 10040},     {EADDRINUSE, 10048},
        {EADDRNOTAVAIL, 10049}, {ENETUNREACH, 10051}, {ECONNABORTED, 10053}, {ECONNRESET, 10054},
        {ENOTCONN, 10057},      {ETIMEDOUT, 10060},   {ECONNREFUSED, 10061}, {EHOSTUNREACH, 10065},
        {EINVAL, 10022},        {EBADF, 10009},
    };
    for (const auto& [error, code] : cases)
        EXPECT_EQ(PlatformSocketErrorFromErrno(error), code) << error;
}

// A datagram longer than the room is reported with its whole length.
TEST(PlatformSockets, PosixDatagramTooLongIsSeen)
{
    // The POSIX backend works on real sockets over loopback, so a datagram really passes through
    // the system.
    IPlatformSockets& s = PlatformSockets();
    PlatformSocket a = PlatformInvalidSocket;
    PlatformSocket b = PlatformInvalidSocket;
    ASSERT_EQ(s.Open(EPlatformSocketKind::Datagram, a), 0u);
    ASSERT_EQ(s.Open(EPlatformSocketKind::Datagram, b), 0u);
    // Port 0 lets the system choose a free port, which is read back before the send.
    ASSERT_EQ(s.Bind(b, 0), 0u);
    // Non-blocking, so a receive before the datagram arrives returns WouldBlock instead of
    // waiting.
    ASSERT_EQ(s.SetNonBlocking(b), 0u);
    std::uint16_t port = 0;
    ASSERT_EQ(s.GetBoundPort(b, port), 0u);
    const std::vector<std::uint8_t> big(600, 0x5A);
    std::uint32_t sent = 0;
    // Socket a is never bound explicitly, and the send goes to b's port on loopback.
    ASSERT_EQ(s.SendTo(a, {PlatformLoopbackAddress, port}, big.data(), 600, sent), 0u);
    EXPECT_EQ(sent, 600u);

    std::uint8_t room[512];
    std::uint32_t size = 0;
    SPlatformAddress from;
    std::uint32_t error = PlatformSocketError_WouldBlock;
    // Polls up to 300 times, 5 ms apart, so the datagram has about 1.5 s to arrive.
    for (int i = 0; i < 300 && error == PlatformSocketError_WouldBlock; ++i)
    {
        // Only 512 bytes fit, but the size returned must still be the full 600, so a caller can
        // see the datagram was cut.
        error = s.ReceiveFrom(b, room, sizeof(room), size, from);
        if (error == PlatformSocketError_WouldBlock)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(size, 600u);
    EXPECT_EQ(from.m_Address, PlatformLoopbackAddress);
    s.Close(a);
    s.Close(b);
}

TEST(PlatformSockets, MemoryBackendPairsStreamsAndInjects)
{
    // The in-memory backend pairs sockets by port without touching the network. Its Inject,
    // SetSendLimit and FailNextConnect calls control the answers that follow.
    CPlatformSocketsMemory s;
    PlatformSocket listener = PlatformInvalidSocket;
    PlatformSocket client = PlatformInvalidSocket;
    ASSERT_EQ(s.Open(EPlatformSocketKind::Stream, listener), 0u);
    ASSERT_EQ(s.Bind(listener, 5000), 0u);
    ASSERT_EQ(s.Listen(listener, 0), 0u);
    ASSERT_EQ(s.Open(EPlatformSocketKind::Stream, client), 0u);
    // The client is bound too, so the peer that Accept reports has a known port, 6000.
    ASSERT_EQ(s.Bind(client, 6000), 0u);

    PlatformSocket other = PlatformInvalidSocket;
    s.Open(EPlatformSocketKind::Stream, other);
    // A second bind to a port that is already in use is refused with AddressInUse.
    EXPECT_EQ(s.Bind(other, 5000), PlatformSocketError_AddressInUse);

    // Connect answers InProgress, as on a non-blocking socket. The listener can then accept at
    // once.
    EXPECT_EQ(s.Connect(client, {PlatformLoopbackAddress, 5000}), PlatformSocketError_InProgress);
    PlatformSocket accepted = PlatformInvalidSocket;
    SPlatformAddress peer;
    ASSERT_EQ(s.Accept(listener, accepted, peer), 0u);
    EXPECT_EQ(peer, (SPlatformAddress{PlatformLoopbackAddress, 6000}));

    // With the limit set to 3, a send of "hello" takes only "hel", and the caller must send the
    // rest.
    s.SetSendLimit(client, 3);
    std::uint32_t sent = 0;
    ASSERT_EQ(s.Send(client, "hello", 5, sent), 0u);
    EXPECT_EQ(sent, 3u);
    // One injected WouldBlock makes the next send fail, so "lo" never reaches the accepted end.
    s.InjectWouldBlock(client, 1);
    EXPECT_EQ(s.Send(client, "lo", 2, sent), PlatformSocketError_WouldBlock);
    char buffer[8] = {};
    std::uint32_t received = 0;
    ASSERT_EQ(s.Receive(accepted, buffer, 8, received), 0u);
    EXPECT_EQ(std::string(buffer, received), "hel");
    // After "hel" nothing else is queued, which shows the injected failure dropped the second
    // send.
    EXPECT_EQ(s.Receive(accepted, buffer, 8, received), PlatformSocketError_WouldBlock);

    // Refused later (nothing listens), or at once when injected.
    PlatformSocket lonely = PlatformInvalidSocket;
    s.Open(EPlatformSocketKind::Stream, lonely);
    // Nothing listens on 5999, yet Connect still answers InProgress. The refusal shows up later,
    // through PollWritable and the pending error.
    EXPECT_EQ(s.Connect(lonely, {PlatformLoopbackAddress, 5999}), PlatformSocketError_InProgress);
    bool writable = true;
    bool failed = false;
    s.PollWritable(lonely, writable, failed);
    EXPECT_TRUE(failed);
    std::uint32_t pending = 0;
    s.GetPendingError(lonely, pending);
    EXPECT_EQ(pending, PlatformSocketError_ConnectionRefused);
    // The injected error is returned by the next Connect itself, even though port 5000 has a
    // listener.
    s.FailNextConnect(PlatformSocketError_AddressInUse);
    EXPECT_EQ(s.Connect(lonely, {PlatformLoopbackAddress, 5000}), PlatformSocketError_AddressInUse);

    // Closing one end gives the other the end of the stream.
    s.Close(client);
    // A receive of 0 with 0 bytes marks the end of the stream, which is distinct from WouldBlock
    // on an open but empty stream.
    ASSERT_EQ(s.Receive(accepted, buffer, 8, received), 0u);
    EXPECT_EQ(received, 0u);

    PlatformSocket dgram = PlatformInvalidSocket;
    s.Open(EPlatformSocketKind::Datagram, dgram);
    s.Bind(dgram, 7000);
    // The datagram is queued for port 7000 with the given sender, which ReceiveFrom must report
    // back unchanged.
    s.InjectDatagram(7000, {0x0A000001, 99}, "xy", 2);
    std::uint32_t size = 0;
    SPlatformAddress from;
    ASSERT_EQ(s.ReceiveFrom(dgram, buffer, 8, size, from), 0u);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(from, (SPlatformAddress{0x0A000001, 99}));
}
