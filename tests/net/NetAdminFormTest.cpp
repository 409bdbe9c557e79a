// The handshake form: its body for each code and version, the factory's
// defaults, and a state reply whose count runs past the packet.
#include "NetTestForms.h"

#include "net/NetFormConnectionAdmin.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
using Bytes = std::vector<u8>;

// Builds a whole admin packet from four fixed header bytes, the form's class id as a word, and
// then the body, so each expectation only spells out the body.
Bytes AdminPacket(const Bytes& body)
{
    Bytes packet = {0x00, 0x00, 0x01, 0x00};
    PutU32(packet, CNetFormConnectionAdmin::ClassId);
    packet.insert(packet.end(), body.begin(), body.end());
    return packet;
}

// Each value becomes one four-byte word through PutU32, the unit that every body below is written
// in.
Bytes Words(std::initializer_list<u32> words)
{
    Bytes bytes;
    for (u32 w : words)
        PutU32(bytes, w);
    return bytes;
}
} // namespace

TEST(NetAdminForm, DefaultsAndConstructor)
{
    CNetFormConnectionAdmin factory;
    // The default-built form starts at version 0xFFFFFFFF and code 7; building with a code sets
    // version 1 and that code.
    EXPECT_EQ(factory.m_Version, 0xFFFFFFFFu);
    EXPECT_EQ(factory.m_Code, 7u);
    CNetFormConnectionAdmin made(5);
    EXPECT_EQ(made.m_Version, 1u);
    EXPECT_EQ(made.m_Code, 5u);
    EXPECT_EQ(made.m_ClientId, 0u);
    EXPECT_EQ(made.m_State.GetSize(), 0u);
}

// Each code's fields after the version and the code; another version ends
// the body after its word (a code 1 of another version is its two words).
TEST(NetAdminForm, BodiesByCodeAndVersion)
{
    struct SCase
    {
        const char* m_Name;
        std::function<void(CNetFormConnectionAdmin&)> m_Fill;
        Bytes m_Body;
    };
    // The body is version 1 and code 0, followed by the client info's own encoding without its
    // first eight bytes, the same length as the prefix AdminPacket puts before a body.
    Bytes joinRequest = Words({1, 0});
    {
        CNetClientInfo info("App", "2");
        info.m_UserName = "u";
        CClassicBufferMemory stream;
        info.WritePacket(stream);
        const Bytes packet = StreamBytes(stream);
        joinRequest.insert(joinRequest.end(), packet.begin() + 8, packet.end());
    }
    // The words are version, code and accepted flag, then a 2 ahead of the two reason characters;
    // the client id follows the characters.
    Bytes answer = Words({1, 1, 1, 2});
    answer.insert(answer.end(), {'o', 'k'});
    PutU32(answer, 0x12345678);
    const SCase cases[] = {
        {"join request",
         [](auto& f)
         {
             // Comma operators chain the field assignments into one statement.
             f.m_Code = 0, f.m_ClientInfo.m_AppName = "App", f.m_ClientInfo.m_AppVersion = "2",
             f.m_ClientInfo.m_UserName = "u";
         },
         joinRequest},
        {"answer",
         [](auto& f) { f.m_Code = 1, f.m_Accepted = 1, f.m_Reason = "ok", f.m_ClientId = 0x12345678; },
         answer},
        {"answer of version 3",
         [](auto& f) { f.m_Version = 3, f.m_Code = 1, f.m_Accepted = 1, f.m_ClientId = 9; }, Words({3, 1})},
        {"probe", [](auto& f) { f.m_Code = 2, f.m_ClientId = 0xABCD0001; }, Words({1, 2, 0xABCD0001})},
        {"probe answer", [](auto& f) { f.m_Code = 3, f.m_ClientId = 7; }, Words({1, 3, 7})},
        {"joined", [](auto& f) { f.m_Code = 4, f.m_UdpOk = 1; }, Words({1, 4, 1})},
        {"state request", [](auto& f) { f.m_Code = 5, f.m_Time = 4242; }, Words({1, 5, 4242})},
        {"state reply", [](auto& f) { f.m_Code = 6, f.m_Time = 4242, f.m_State.Write("abc", 3); },
         []
         {
             Bytes b = Words({1, 6, 4242, 3});
             b.insert(b.end(), {'a', 'b', 'c'});
             return b;
         }()},
        {"no message", [](auto& f) { f.m_Code = 7, f.m_ClientId = 5; }, Words({1, 7})},
        {"version 2 request", [](auto& f) { f.m_Version = 2, f.m_Code = 0; }, Words({2})},
        {"version 0 probe", [](auto& f) { f.m_Version = 0, f.m_Code = 2, f.m_ClientId = 3; }, Words({0})},
    };
    for (const SCase& c : cases)
    {
        // The form is made with code 0 and then set by the case's fill, so the constructor's
        // argument never decides the body.
        CMwNodRef<CNetFormConnectionAdmin> form = new CNetFormConnectionAdmin(0);
        c.m_Fill(*form);
        const Bytes packet = PacketOf(*form);
        EXPECT_EQ(packet, AdminPacket(c.m_Body)) << c.m_Name;

        CClassicBufferMemory stream;
        FillStream(stream, packet);
        CMwNodRef<CNetNod> back = CNetNod::ReadPacket(stream);
        ASSERT_TRUE(back) << c.m_Name;
        auto* read = static_cast<CNetFormConnectionAdmin*>(back.Get());
        EXPECT_EQ(read->m_Version, form->m_Version) << c.m_Name;
        // Only version 1 writes its fields, so only then must the code come back and the
        // re-encoded packet match byte for byte.
        if (form->m_Version == 1)
        {
            EXPECT_EQ(read->m_Code, form->m_Code) << c.m_Name;
            EXPECT_EQ(PacketOf(*read), packet) << c.m_Name;
        }
        else
        {
            // Read of another version: the code stays the factory's.
            EXPECT_EQ(read->m_Code, 7u) << c.m_Name;
        }
    }
}

// A state reply whose count runs past the bytes left is dropped whole, before
// anything is allocated for it.
TEST(NetAdminForm, StateCountPastTheBytesIsDropped)
{
    // The counts range from one more than the three bytes present up to the largest word, and each
    // must be refused.
    for (u32 count : {4u, 0x7FFFFFFFu, 0xFFFFFFFFu})
    {
        Bytes body = Words({1, 6, 1, count});
        body.insert(body.end(), {1, 2, 3});
        CClassicBufferMemory stream;
        FillStream(stream, AdminPacket(body));
        EXPECT_EQ(CNetNod::ReadPacket(stream), nullptr) << count;
        // The refusal reason of the last read records that the body was too short.
        EXPECT_EQ(CNetNod::GetLastRefusal(), ENetPacketRefusal::ShortBody);
    }
    // The same body with count 3 fits exactly, so it is read and keeps all three bytes.
    Bytes body = Words({1, 6, 1, 3});
    body.insert(body.end(), {1, 2, 3});
    CClassicBufferMemory stream;
    FillStream(stream, AdminPacket(body));
    CMwNodRef<CNetNod> back = CNetNod::ReadPacket(stream);
    ASSERT_TRUE(back);
    EXPECT_EQ(static_cast<CNetFormConnectionAdmin*>(back.Get())->m_State.GetSize(), 3u);
}
