// Forms and packets: every engine form byte for byte, the compressed packet,
// the version cases and the dump, the reader's refusals, the engine's table.
#include "NetTestForms.h"

#include "foundation/base/Log.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNodReal.h"
#include "net/NetClientInfo.h"
#include "net/NetEngine.h"
#include "net/NetFormConnectionAdmin.h"
#include "net/NetFormEnumSessions.h"
#include "net/NetFormPing.h"
#include "net/NetFormQuerrySessions.h"
#include "net/NetFormTimed.h"
#include "net/NetServerInfo.h"
#include "platform/Clock.h"

#include "TestTempPath.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

namespace
{
using Bytes = std::vector<u8>;

// Reads the whole file as raw bytes, so the log's \r\n line ends reach the comparison unchanged.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Opens a log file for the test's life; the file goes with the scope.
class CLogFileScope
{
public:
    explicit CLogFileScope(const char* name) : m_Path(TestTempPath(name))
    {
        OpenLogFile(m_Path.c_str(), false);
    }
    // Closes the log and deletes the file whether or not Close already ran, so no dump file stays
    // behind.
    ~CLogFileScope()
    {
        CloseLogFile();
        std::remove(m_Path.c_str());
    }
    // Closes the log before reading, so everything written so far is in the returned text.
    std::string Close()
    {
        CloseLogFile();
        return ReadFile(m_Path);
    }

private:
    std::string m_Path;
};

// A string goes as its u32 length and its characters, with no terminator; an empty string is just
// the length word.
void AppendString(Bytes& b, const char* text)
{
    PutU32(b, static_cast<u32>(std::strlen(text)));
    b.insert(b.end(), text, text + std::strlen(text));
}

// Expected packet head: two flag bytes at zero (uncompressed), version 1 in the next two, then the
// class id.
Bytes Header(u32 classId)
{
    Bytes b = {0x00, 0x00, 0x01, 0x00};
    PutU32(b, classId);
    return b;
}

// The caller owns the description; its fields give ServerInfoBody byte for byte.
CNetServerInfo* MakeServerInfo()
{
    auto* info = new CNetServerInfo("S", "A", "1");
    info->SetAddresses(CNetAddress(0x0A000001, 0), 7001, 7002, "H");
    return info;
}

// Four one-character strings, each a length word and its character, make 20 bytes. Two six-byte
// addresses follow: 0x0A000001 low byte first, then the port low byte first, 0x1B59 being 7001 and
// 0x1B5A being 7002.
const Bytes ServerInfoBody = {1, 0, 0, 0,   'S', 1, 0, 0,  0,    'A',  1, 0, 0, 0,  '1',  1,
                              0, 0, 0, 'H', 1,   0, 0, 10, 0x59, 0x1B, 1, 0, 0, 10, 0x5A, 0x1B};

// One engine form: a maker returning a fresh heap form, and the body expected after the eight-byte
// head.
struct SFormCase
{
    const char* m_Name;
    std::function<CNetNod*()> m_Make;
    Bytes m_Body;
};

std::vector<SFormCase> EngineFormCases()
{
    std::vector<SFormCase> cases;
    cases.push_back({"CNetServerInfo", [] { return MakeServerInfo(); }, ServerInfoBody});
    {
        Bytes body;
        AppendString(body, "App");
        AppendString(body, "v2");
        AppendString(body, "Ann");
        AppendString(body, "box");
        // The address 0xC0A80114 goes low byte first, then port 2350 as 0x092E, low byte first.
        body.insert(body.end(), {0x14, 0x01, 0xA8, 0xC0, 0x2E, 0x09});
        cases.push_back({"CNetClientInfo",
                         []
                         {
                             auto* c = new CNetClientInfo("App", "v2");
                             c->m_UserName = "Ann";
                             c->m_HostName = "box";
                             c->m_Address = CNetAddress(0xC0A80114, 2350);
                             return c;
                         },
                         body});
    }
    {
        Bytes body;
        AppendString(body, "App");
        AppendString(body, "");
        // The empty version is only its zero length word. The address 0x01020304 and port 16
        // follow, each low byte first, then the send time.
        body.insert(body.end(), {4, 3, 2, 1, 0x10, 0x00});
        PutU32(body, 0xDEADBEEF);
        cases.push_back({"CNetFormQuerrySessions",
                         []
                         {
                             auto* q = new CNetFormQuerrySessions;
                             q->m_AppName = "App";
                             q->m_Address = CNetAddress(0x01020304, 16);
                             q->m_SendTime = 0xDEADBEEF;
                             return q;
                         },
                         body});
    }
    {
        Bytes body;
        PutU32(body, 777);
        // The query time comes before the nested description, which is written as the same bytes
        // ServerInfoBody holds.
        body.insert(body.end(), ServerInfoBody.begin(), ServerInfoBody.end());
        cases.push_back({"CNetFormEnumSessions",
                         []
                         {
                             auto* e = new CNetFormEnumSessions;
                             std::unique_ptr<CNetServerInfo> info(MakeServerInfo());
                             e->m_ServerInfo.CopyFrom(info.get());
                             e->m_QueryTime = 777;
                             return e;
                         },
                         body});
    }
    // Echo time, echo receive time and send time go as u32 values low byte first. The speed 1.5
    // goes as its IEEE 754 bits 0x3FC00000. The reply flag 1 follows as a u32, then four zero
    // bytes.
    cases.push_back({"CNetFormPing",
                     []
                     {
                         auto* p = new CNetFormPing;
                         p->m_EchoTime = 0x11223344;
                         p->m_EchoReceiveTime = 5;
                         p->m_SendTime = 0xAABBCCDD;
                         p->m_TimeSpeed = 1.5f;
                         p->m_IsReply = 1;
                         return p;
                     },
                     {0x44, 0x33, 0x22, 0x11, 5, 0, 0, 0, 0xDD, 0xCC, 0xBB, 0xAA,
                      0x00, 0x00, 0xC0, 0x3F, 1, 0, 0, 0, 0,    0,    0,    0}});
    // The code 9 is the body's second word.
    cases.push_back(
        {"CNetFormConnectionAdmin", [] { return new CNetFormConnectionAdmin(9); }, {1, 0, 0, 0, 9, 0, 0, 0}});
    return cases;
}
} // namespace

// Each engine form leaves as its exact packet and reads back to the same bytes.
TEST(NetFormTest, EngineFormsWriteTheirExactPacketsAndReadBack)
{
    // Each form is written and compared with head plus body, then read back and written again. The
    // second write must equal the first, so reading must keep every transmitted field.
    for (const SFormCase& c : EngineFormCases())
    {
        std::unique_ptr<CNetNod> form(c.m_Make());
        Bytes expected = Header(form->GetClassId());
        expected.insert(expected.end(), c.m_Body.begin(), c.m_Body.end());
        const Bytes packet = PacketOf(*form);
        EXPECT_EQ(packet, expected) << c.m_Name;

        CClassicBufferMemory stream;
        FillStream(stream, packet);
        std::unique_ptr<CNetNod> back(CNetNod::ReadPacket(stream));
        ASSERT_TRUE(back) << c.m_Name;
        EXPECT_EQ(back->GetClassId(), form->GetClassId());
        // A form made by the reader holds no references; the unique_ptr is its only owner.
        EXPECT_EQ(back->GetRefCount(), 0u);
        EXPECT_EQ(PacketOf(*back), packet) << c.m_Name;
    }
}

// An empty body gives the 8-byte packet; the reader starts at byte 0 whatever
// the position, and ignores header bits 1 to 15.
TEST(NetFormTest, EmptyBodyPositionAndIgnoredHeaderBits)
{
    CNetTestEmptyForm empty;
    CClassicBufferMemory stream;
    const u8 junk[3] = {1, 2, 3};
    // Junk is written and cleared first, so the packet must start at byte 0 of a used stream. It
    // has four header bytes and the class id, with nothing after.
    stream.Write(junk, 3);
    stream.Clear();
    empty.WritePacket(stream);
    EXPECT_EQ(StreamBytes(stream), (Bytes{0, 0, 1, 0, 0x00, 0x30, 0xFF, 0x12}));
    // Position left at the end by the writer.
    std::unique_ptr<CNetNod> read(CNetNod::ReadPacket(stream));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetClassId(), CNetTestEmptyForm::ClassId);

    Bytes flagged = StreamBytes(stream);
    // Sets header bit 1, one of the bits 1 to 15 the reader ignores.
    flagged[0] = 0x02;
    FillStream(stream, flagged);
    // Position 5 lies inside the class id; the read still succeeds because the reader goes back to
    // byte 0.
    stream.SetPosition(5);
    read.reset(CNetNod::ReadPacket(stream));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetClassId(), CNetTestEmptyForm::ClassId);
}

// The timed header keeps its four fields bit for bit, the f32 speed included.
TEST(NetFormTest, TimedHeaderKeepsEveryBit)
{
    // IEEE 754 patterns: 1.5, negative zero, the smallest subnormal, the largest finite value and
    // a negative value.
    const u32 speedBits[] = {0x3FC00000u, 0x80000000u, 0x00000001u, 0x7F7FFFFFu, 0xC2F6E979u};
    for (u32 bits : speedBits)
    {
        CNetFormPing ping;
        ping.m_EchoTime = 0xFFFFFFFF;
        ping.m_EchoReceiveTime = 0x80000001;
        ping.m_SendTime = bits;
        // memcpy sets the float's bits directly, so no float conversion can change them before the
        // write.
        std::memcpy(&ping.m_TimeSpeed, &bits, 4);
        ping.m_IsReliable = 1;
        CClassicBufferMemory stream;
        ping.WritePacket(stream);
        std::unique_ptr<CNetNod> read(CNetNod::ReadPacket(stream));
        ASSERT_TRUE(read);
        auto* back = static_cast<CNetFormPing*>(read.get());
        u32 backBits = 0;
        std::memcpy(&backBits, &back->m_TimeSpeed, 4);
        EXPECT_EQ(backBits, bits);
        EXPECT_EQ(back->m_EchoTime, 0xFFFFFFFFu);
        EXPECT_EQ(back->m_EchoReceiveTime, 0x80000001u);
        EXPECT_EQ(back->m_SendTime, bits);
        EXPECT_EQ(back->m_IsReply, 0u);
        EXPECT_TRUE(back->IsReliable());
    }
}

// A compressed form: header 01 00 01 00, raw size of class id + body, LZO block.
TEST(NetFormTest, CompressedPacketRoundTrip)
{
    CNetTestPackedForm form;
    // With 3000 repeated bytes the packet must come out under 3000 bytes. The single 'y' at 1000
    // checks that decompression restores content, not only length.
    form.m_Bytes.assign(3000, 'x');
    form.m_Bytes[1000] = 'y';
    CClassicBufferMemory stream;
    form.WritePacket(stream);
    const Bytes packet = StreamBytes(stream);
    ASSERT_GT(packet.size(), 12u);
    // The raw size 3008 is 0x0BC0, written low byte first as C0 0B 00 00.
    EXPECT_EQ(Bytes(packet.begin(), packet.begin() + 8),
              (Bytes{1, 0, 1, 0, 0xC0, 0x0B, 0, 0})); // 4 + 4 + 3000
    EXPECT_LT(packet.size(), 3000u);

    std::unique_ptr<CNetNod> read(CNetNod::ReadPacket(stream));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->GetClassId(), CNetTestPackedForm::ClassId);
    EXPECT_EQ(static_cast<CNetTestPackedForm*>(read.get())->m_Bytes, form.m_Bytes);

    // A damaged block gives no form.
    Bytes damaged = packet;
    // Flips a byte inside the block, six bytes past the eight-byte head, and drops the last three
    // bytes, so the block cannot decode.
    damaged[14] ^= 0xFF;
    damaged.resize(damaged.size() - 3);
    FillStream(stream, damaged);
    EXPECT_EQ(CNetNod::ReadPacket(stream), nullptr);
    EXPECT_EQ(CNetNod::GetLastRefusal(), ENetPacketRefusal::BadCompressedBlock);
}

// Reliability and compression of each form; kinds from the records and the
// timed forms' extra answer for CNetNod.
TEST(NetFormTest, ReliabilityCompressionAndKinds)
{
    CNetFormPing ping;
    EXPECT_FALSE(ping.IsReliable());
    ping.m_IsReliable = 1;
    EXPECT_TRUE(ping.IsReliable());
    EXPECT_FALSE(ping.IsCompressed());
    // Only admin codes 2 and 3 are unreliable; every other code tried, 100 included, is reliable.
    for (u32 code : {0u, 1u, 2u, 3u, 4u, 100u})
        EXPECT_EQ(CNetFormConnectionAdmin(code).IsReliable(), code != 2 && code != 3) << code;
    EXPECT_FALSE(CNetServerInfo().IsReliable());
    EXPECT_FALSE(CNetClientInfo().IsReliable());
    EXPECT_FALSE(CNetFormQuerrySessions().IsReliable());
    EXPECT_FALSE(CNetFormEnumSessions().IsReliable());

    // IsKindOf accepts each listed id and refuses 0x12002000, even though the timed class's parent
    // checked next is CMwNod's class info.
    for (u32 id : {0x12009000u, 0x12004000u, 0x12001000u, 0x01001000u})
        EXPECT_TRUE(ping.IsKindOf(id)) << std::hex << id;
    EXPECT_FALSE(ping.IsKindOf(0x12002000u));
    EXPECT_EQ(CNetFormTimed::s_MwClassInfo.GetParent(), &CMwNod::s_MwClassInfo);
    EXPECT_TRUE(CNetServerInfo().IsKindOf(CNetNod::ClassId));
    EXPECT_TRUE(CNetNod::IsFormClass(CNetFormPing::ClassId));
    EXPECT_FALSE(CNetNod::IsFormClass(CMwNodReal::ClassId));
}

// Reading a description clears what is not transmitted; words stay.
TEST(NetFormTest, ReadingDescriptionsClearsResolvedAndPeerAddresses)
{
    std::unique_ptr<CNetServerInfo> server(MakeServerInfo());
    CClassicBufferMemory stream;
    server->WritePacket(stream);
    std::unique_ptr<CNetNod> read(CNetNod::ReadPacket(stream));
    auto* back = static_cast<CNetServerInfo*>(read.get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_TcpAddress, CNetAddress(0x0A000001, 7001));
    EXPECT_EQ(back->m_UdpAddress, CNetAddress(0x0A000001, 7002));
    EXPECT_EQ(back->m_ResolvedTcpAddress, CNetAddress());
    EXPECT_EQ(back->m_ResolvedUdpAddress, CNetAddress());
    EXPECT_STREQ(back->m_HostName.GetText(), "H");

    CNetClientInfo client("App", "1");
    client.m_PeerAddress = CNetAddress(0x7F000001, 9);
    client.m_UdpOk = 1;
    client.m_ClientId = 42;
    client.m_TcpPort = 5000;
    CClassicBufferMemory clientPacket;
    client.WritePacket(clientPacket);
    // Skips the eight-byte head (flags, version, class id) so Archive starts at the body.
    clientPacket.SetPosition(8);
    CClassicArchive ar;
    ar.OpenRead(&clientPacket, false);
    // Reads the body back into the same object, which still holds the untransmitted values set
    // above.
    client.Archive(ar);
    ar.CloseRead();
    // Reading clears the peer address, while UdpOk, ClientId and TcpPort keep their values.
    EXPECT_EQ(client.m_PeerAddress, CNetAddress());
    EXPECT_EQ(client.m_UdpOk, 1u);
    EXPECT_EQ(client.m_ClientId, 42u);
    EXPECT_EQ(client.m_TcpPort, 5000u);
}

// Another version: no form, and a dump to the log file only. A 20-byte
// packet gives two byte lines, the second at 0010 with four bytes.
TEST(NetFormTest, OtherVersionIsDumpedToTheLogFileOnly)
{
    // Flags 0 and version 2, followed by the sixteen letters A to P: 20 bytes in all.
    Bytes packet = {0x00, 0x00, 0x02, 0x00};
    for (char c = 'A'; c <= 'P'; ++c)
        packet.push_back(static_cast<u8>(c));
    // The text column shows this string for each of the four header bytes, which are not printed
    // as letters.
    const std::string dot = "\xB7";
    const std::string expected = "Packet dump (size = 20)\r\n"
                                 "   >> Version = 2, Flags = 0(uncompressed)\r\n"
                                 "0000 :   00 00 02 00 41 42 43 44 45 46 47 48 49 4A 4B 4C    " +
                                 dot + dot + dot + dot +
                                 "ABCDEFGHIJKL\r\n"
                                 "0010 :   4D 4E 4F 50" +
                                 std::string(12 * 3, ' ') + "    MNOP" + std::string(12, ' ');

    CClassicBufferMemory stream;
    FillStream(stream, packet);
    CFastString text;
    // 32 is the line limit; the 20-byte packet needs two byte lines. The last line pads the 12
    // missing bytes with three spaces each in the hex column and one each in the text column, and
    // has no line end.
    CNetNod::DumpPacket(stream, text, 32);
    EXPECT_EQ(std::string(text.GetText()), expected);

    // Dumps are held to one a second: a clock of its own, far from any other
    // test's dump, keeps this one written whatever ran before.
    CPlatformClockManual clock;
    CPlatformClockScope clockScope(clock);
    clock.SetMilliseconds(0x40000000);
    const u32 consoleBefore = GetLog().GetCollector().GetText().GetLength();
    CLogFileScope log("net_dump.log");
    // The refused read writes the dump to the log file, which adds the closing \r\n. The console
    // collector's length must stay as it was.
    EXPECT_EQ(CNetNod::ReadPacket(stream), nullptr);
    EXPECT_EQ(CNetNod::GetLastRefusal(), ENetPacketRefusal::OtherVersion);
    EXPECT_EQ(log.Close(), expected + "\r\n");
    EXPECT_EQ(GetLog().GetCollector().GetText().GetLength(), consoleBefore);
}

// A peer can send packets of another version at will: every one is refused,
// but the log file gets one dump a second at most.
TEST(NetFormTest, OtherVersionDumpsAreHeldToOneASecond)
{
    CPlatformClockManual clock;
    CPlatformClockScope clockScope(clock);
    // A start far from the 0x40000000 ms used by the other dump test.
    clock.SetMilliseconds(5000000);
    CClassicBufferMemory stream;
    FillStream(stream, {0x00, 0x00, 0x02, 0x00, 'A', 'B', 'C', 'D'});
    CFastString dump;
    CNetNod::DumpPacket(stream, dump, 32);
    const std::string one = std::string(dump.GetText()) + "\r\n";

    CLogFileScope log("net_dump_rate.log");
    // The steps give times 0, 400, 999, 1000, 3000 and 3010 after the start. A dump is written
    // only once 1000 ms have passed since the last one written, so 1000 counts from 0 even though
    // the attempt at 999 came 1 ms earlier.
    const u32 steps[] = {0, 400, 599, 1, 2000, 10};
    for (u32 step : steps)
    {
        clock.StepMilliseconds(step);
        EXPECT_EQ(CNetNod::ReadPacket(stream), nullptr);
        EXPECT_EQ(CNetNod::GetLastRefusal(), ENetPacketRefusal::OtherVersion);
    }
    // Written at 0, 1000 (400 + 599 + 1) and 3000; not at 400, 999 or 3010.
    EXPECT_EQ(log.Close(), one + one + one);
}

// Sizes are grouped by three digits and the dump stops at its line limit.
TEST(NetFormTest, DumpGroupsSizeAndStopsAtLineLimit)
{
    // 1234 bytes with version 3 and flag bit 0 set, so the dump reports them as compressed; the
    // rest is filler.
    Bytes packet(1234, 0x7E);
    packet[0] = 0x01;
    packet[1] = 0x00;
    packet[2] = 0x03;
    packet[3] = 0x00;
    CClassicBufferMemory stream;
    FillStream(stream, packet);
    CFastString text;
    CNetNod::DumpPacket(stream, text, 32);
    const std::string dump = text.GetText();
    EXPECT_EQ(dump.rfind("Packet dump (size = 1 234)\r\n   >> Version = 3, Flags = 1(compressed)\r\n", 0),
              0u);
    size_t lines = 0;
    for (size_t at = dump.find("\r\n"); at != std::string::npos; at = dump.find("\r\n", at + 2))
        ++lines;
    // 1234 bytes would need 78 lines of 16, but the limit keeps 32, from 0000 to 01F0. With the
    // two header lines that makes 34 lines, and since the last has no line end there are 33
    // separators.
    EXPECT_EQ(lines, 2u + 31u);
    EXPECT_NE(dump.find("01F0 :   7E"), std::string::npos);
    EXPECT_EQ(dump.find("0200 :"), std::string::npos);
}

// Classes that are not forms, unknown ids and refused forms make nothing and
// log nothing; a short body frees the half-read form.
TEST(NetFormTest, ReaderRefusals)
{
    struct SCase
    {
        const char* m_Name;
        u32 m_ClassId;
        ENetPacketRefusal m_Reason;
    };
    // Foundation classes, ids no factory knows and abstract forms all give UnknownClass; only an
    // id in the refused list gives RefusedClass.
    const SCase cases[] = {
        {"foundation class", CMwNodReal::ClassId, ENetPacketRefusal::UnknownClass},
        {"unregistered id", 0x12FFF000u, ENetPacketRefusal::UnknownClass},
        {"abstract form", CNetFormTimed::ClassId, ENetPacketRefusal::UnknownClass},
        {"refused form", CNetFormPing::ClassId, ENetPacketRefusal::RefusedClass},
    };
    const u32 refused[] = {CNetFormPing::ClassId};
    SNetPacketReadOptions options;
    options.m_RefusedIds = refused;
    options.m_RefusedCount = 1;
    const u32 consoleBefore = GetLog().GetCollector().GetText().GetLength();
    for (const SCase& c : cases)
    {
        Bytes packet = Header(c.m_ClassId);
        // 64 zero bytes follow the head, so a refusal comes from the class and not from a short
        // body.
        packet.resize(packet.size() + 64, 0);
        CClassicBufferMemory stream;
        FillStream(stream, packet);
        EXPECT_EQ(CNetNod::ReadPacket(stream, options), nullptr) << c.m_Name;
        EXPECT_EQ(CNetNod::GetLastRefusal(), c.m_Reason) << c.m_Name;
    }
    // None of the refusals writes to the console log.
    EXPECT_EQ(GetLog().GetCollector().GetText().GetLength(), consoleBefore);

    Bytes blob = Header(CNetTestBlobForm::ClassId);
    // The body claims 0xFFFFFFF0 bytes and none follow, so the read ends in ShortBody.
    PutU32(blob, 0xFFFFFFF0u);
    CClassicBufferMemory stream;
    FillStream(stream, blob);
    EXPECT_EQ(CNetNod::ReadPacket(stream), nullptr);
    EXPECT_EQ(CNetNod::GetLastRefusal(), ENetPacketRefusal::ShortBody);
}

// The engine makes its own forms and nothing else.
TEST(NetFormTest, EngineCreatesItsFormsOnly)
{
    CNetEngine engine;
    EXPECT_EQ(engine.GetEngineId(), 0x12000000u);
    // Eight ids the engine builds. Each must come back with that id through both the return value
    // and the out pointer, with the factory's name equal to its class info name.
    const u32 made[] = {0x12002000, 0x12003000, 0x12007000, 0x12008000,
                        0x12009000, 0x1200A000, 0x1200E000, 0x12010000};
    for (u32 id : made)
    {
        CMwNod* out = nullptr;
        std::unique_ptr<CMwNod> nod(engine.CreateNodByClassId(id, &out));
        ASSERT_TRUE(nod) << std::hex << id;
        EXPECT_EQ(out, nod.get());
        EXPECT_EQ(nod->GetClassId(), id);
        EXPECT_STREQ(engine.FindFactory(id)->m_Name, nod->GetClassInfo()->GetName());
    }
    const u32 none[] = {0x12001000, 0x12004000, 0x1200D000,         0x1200F000,
                        0x1200C000, 0x12FF1000, CMwNodReal::ClassId};
    for (u32 id : none)
    {
        // Out starts non-null, here the engine's address, so the test sees it set to null on
        // failure.
        CMwNod* out = reinterpret_cast<CMwNod*>(&engine);
        EXPECT_EQ(engine.CreateNodByClassId(id, &out), nullptr) << std::hex << id;
        EXPECT_EQ(out, nullptr);
    }
    // The count equals the eight ids above, so no other factory is registered.
    EXPECT_EQ(engine.GetFactoryCount(), 8u);
}
