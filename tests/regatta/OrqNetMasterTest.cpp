// The game's host advert and master-server object: the flags byte, the guest
// and host layouts, adverts from other machines (counts, flag and boat
// indexes), the own advert shortened to its 64 bytes and read back, and the
// score requests (their keys, hostile logins, the retries).
#include "RegattaTestUtil.h"

#include "foundation/LogCapture.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "net/NetRadix63.h"
#include "platform/Clock.h"
#include "platform/HttpMemory.h"
#include "regatta/net/OrqNetMasterHost.h"
#include "regatta/net/OrqNetMasterServer.h"
#include "regatta/net/OrqNetServerDesc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<u8>;

// Archives the host into a memory stream and returns exactly the bytes written.
Bytes Write(CNetMasterHost& host)
{
    CClassicBufferMemory stream;
    CClassicArchive ar;
    ar.OpenWrite(&stream);
    host.Archive(ar);
    ar.CloseWrite();
    return Bytes(stream.GetData(), stream.GetData() + stream.GetSize());
}

// Reads the bytes; false when the read ran short.
bool Read(CNetMasterHost& host, const Bytes& bytes)
{
    CClassicBufferMemory stream;
    // An empty vector writes nothing, so the stream is empty and the first read runs short.
    if (!bytes.empty())
        stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
    stream.Rewind();
    CClassicArchive ar;
    ar.OpenRead(&stream, false);
    bool whole = true;
    // A read past the end of the stream throws CClassicBufferException; it is caught to report
    // false, and the host may be left partly filled.
    try
    {
        host.Archive(ar);
    }
    catch (const CClassicBufferException&)
    {
        whole = false;
    }
    // CloseRead runs on both the whole and the short path.
    ar.CloseRead();
    return whole;
}

class OrqNetMaster : public testing::Test
{
protected:
    // m_Http and m_Clock are declared before their scopes, so they exist before the scopes install
    // them and outlive them when the fixture is destroyed.
    OrqNetMaster() : m_HttpScope(m_Http), m_ClockScope(m_Clock)
    {
        m_Game = new CCatalogueGame;
        m_Host = new COrqNetMasterHost;
        m_Host->Update(); // kind 2
        m_Host->m_Address = CNetAddress(0x0A000001, 7000);
        m_Host->m_HostName = "harbour";
    }
    // The reply is queued before Connect so the connect request finds it; Run then polls until
    // nothing is pending, leaving an identified master.
    CMwNodRef<COrqNetMasterServer> Identified()
    {
        CMwNodRef<COrqNetMasterServer> master = new COrqNetMasterServer(m_Host.Get());
        master->m_ServerAddr = "127.0.0.1";
        master->m_Login = "ola";
        SPlatformHttpAnswer answer;
        answer.m_Chunks = {"0;30;x;10.0.0.9;1"};
        m_Http.Queue(answer);
        master->Connect();
        Run(*master);
        return master;
    }
    void Run(CNetMasterServer& master)
    {
        // At most 40 polls, so a request that never finishes fails the test instead of hanging it.
        for (u32 i = 0; i < 40 && master.GetHttpClient()->GetPendingCount() != 0; ++i)
            master.GetHttpClient()->Poll();
    }
    // Paths of every request, in the order they were made.
    std::vector<std::string> Paths() const
    {
        std::vector<std::string> paths;
        for (const SPlatformHttpRequest& request : m_Http.GetRequests())
            paths.push_back(request.m_Path);
        return paths;
    }

    CPlatformHttpMemory m_Http;
    CPlatformHttpScope m_HttpScope;
    CPlatformClockManual m_Clock;
    CPlatformClockScope m_ClockScope;
    CMwNodRef<CCatalogueGame> m_Game;
    CMwNodRef<COrqNetMasterHost> m_Host;
};
} // namespace

TEST_F(OrqNetMaster, FlagsByteAndTheGuestAndHostLayouts)
{
    EXPECT_EQ(m_Host->m_Kind, 2);
    EXPECT_EQ(m_Host->GetMaxPlayers(), 0u) << "a guest";
    // A guest carries the base, the flags and the joined host's name.
    m_Host->m_JoinedHostName = "quay";
    Bytes guest = Write(*m_Host);
    // 1 + 6 + 4 + 7 = 18 bytes precede the flags byte; a guest then adds 1 + 4 + 4 = 9, 27 bytes
    // in all.
    const size_t base = 1 + 6 + 4 + 7;
    ASSERT_EQ(guest.size(), base + 1 + 4 + 4);
    EXPECT_EQ(guest[base], 0x01);

    // A host of 8 players: bits 3-5 hold 7; the list bit only with the full write.
    m_Host->m_IsGuest = 0;
    m_Host->m_IsAccepting = 1;
    m_Host->m_HasPlayerList = 1;
    m_Host->m_PlayerCount = 8;
    m_Host->m_RegattaName = "Cup";
    // The player count gives the maximum for a fleet race; with fleet racing switched off the
    // maximum drops to 2 whatever the count.
    EXPECT_EQ(m_Host->GetMaxPlayers(), 8u);
    m_Host->GetRaceDesc()->m_FleetRace = 0;
    EXPECT_EQ(m_Host->GetMaxPlayers(), 2u);
    Bytes host = Write(*m_Host);
    // 0x38 is 7 shifted left by 3, the count of 8 stored minus one; 0x02 is the accepting bit, and
    // the list bit stays clear because m_FullWrite is not set.
    EXPECT_EQ(host[base], 0x38 | 0x02);
    // The extra 3 bytes are the characters of "Cup".
    ASSERT_EQ(host.size(), base + 1 + 4 + 3 + 4);
    EXPECT_EQ(m_Host->m_HasPlayerList, 1u) << "the record's own flag is kept";

    CMwNodRef<COrqNetMasterHost> read = new COrqNetMasterHost;
    ASSERT_TRUE(Read(*read, host));
    EXPECT_EQ(read->m_PlayerCount, 8u);
    EXPECT_EQ(read->m_IsGuest, 0u);
    EXPECT_EQ(read->m_IsAccepting, 1u);
    EXPECT_STREQ(read->m_RegattaName.GetText(), "Cup");
    EXPECT_EQ(read->GetRaceDesc()->m_FleetRace, 0u);
    // With the flags byte zeroed the count bits read 0, which comes back as 1 player: the stored
    // value is the count minus one.
    host[base] = 0;
    ASSERT_TRUE(Read(*read, host));
    EXPECT_EQ(read->m_PlayerCount, 1u);

    // Kinds other than 1 and 2 (low 5 bits) are not available.
    for (u8 kind : {0, 3, 31, 32, 33})
    {
        // Each value is written over the first byte; the read's result is ignored and only
        // availability is checked.
        Bytes other = host;
        other[0] = kind;
        Read(*read, other);
        EXPECT_FALSE(read->IsAvailable()) << int(kind);
    }
}

TEST_F(OrqNetMaster, ParticipantListsFromOtherMachinesAreBoundedAndMadeValid)
{
    m_Host->m_IsGuest = 0;
    m_Host->m_HasPlayerList = 1;
    m_Host->m_FullWrite = 1;
    m_Host->m_PlayerCount = 2;
    m_Host->m_StatusText = "Lap 1/3";
    for (const char* name : {"Ola", "Eve"})
    {
        CMwNodRef<COrqPlayerInfo> info = new COrqPlayerInfo;
        info->m_Name = name;
        info->m_Flag = 12;
        info->m_Boat = 1;
        info->m_BoatName = "Zephyr";
        info->m_Login = name;
        m_Host->m_Participants.push_back(info);
    }
    // m_FullWrite is set, so these bytes carry the participant list and the status text.
    const Bytes whole = Write(*m_Host);
    CMwNodRef<COrqNetMasterHost> read = new COrqNetMasterHost;
    ASSERT_TRUE(Read(*read, whole));
    ASSERT_EQ(read->m_Participants.size(), 2u);
    EXPECT_STREQ(read->m_Participants[1]->m_Name.GetText(), "Eve");
    EXPECT_EQ(read->m_Participants[1]->m_Flag, 12u);
    EXPECT_EQ(read->m_Participants[1]->m_Boat, 1u);
    EXPECT_STREQ(read->m_StatusText.GetText(), "Lap 1/3");

    // Cut at every offset: no crash, the short ones refused.
    for (size_t cut = 0; cut < whole.size(); ++cut)
    {
        CMwNodRef<COrqNetMasterHost> peer = new COrqNetMasterHost;
        Read(*peer, Bytes(whole.begin(), whole.begin() + cut));
        EXPECT_LE(peer->m_Participants.size(), 8u);
    }

    // A count of 9, past the bytes, or the largest: refused.
    const size_t countAt = 1 + 6 + 4 + 7 + 1 + 4 + 0 + 4;
    // 9 is past the limit of 8, 5 is more than the two written participants can fill, and
    // 0xFFFFFFFF is the largest; each read fails and leaves the list empty, not partly filled.
    for (u32 count : {9u, 5u, 0xFFFFFFFFu})
    {
        Bytes bad = whole;
        for (u32 i = 0; i < 4; ++i)
            bad[countAt + i] = static_cast<u8>(count >> (8 * i));
        CMwNodRef<COrqNetMasterHost> peer = new COrqNetMasterHost;
        EXPECT_FALSE(Read(*peer, bad)) << count;
        EXPECT_TRUE(peer->m_Participants.empty());
    }

    // Flag and boat indexes out of range are made valid.
    m_Host->m_Participants[0]->m_Flag = 5000;
    m_Host->m_Participants[0]->m_Boat = 77;
    m_Host->m_Participants[0]->m_BoatName = "Nothing";
    ASSERT_TRUE(Read(*read, Write(*m_Host)));
    EXPECT_EQ(read->m_Participants[0]->m_Flag, COrqPlayerInfo::DefaultFlag);
    EXPECT_EQ(read->m_Participants[0]->m_Boat, 0u);
}

TEST_F(OrqNetMaster, OwnAdvertIsShortenedToFitAndReadBackByRefresh)
{
    CMwNodRef<COrqNetMasterServer> master = Identified();
    // Login, host name and regatta name of 30 characters each make the advert too long for 64
    // bytes.
    master->m_Login = std::string(30, 'L').c_str();
    m_Host->SetHostName(std::string(30, 'L').c_str());
    m_Host->m_IsGuest = 0;
    m_Host->m_RegattaName = std::string(30, 'R').c_str();
    CLogCapture log;
    SPlatformHttpAnswer ok;
    ok.m_Chunks = {"0;30"};
    m_Http.Queue(ok);
    master->SendAlive();
    Run(*master);
    // Shortening is logged, but the record's own names are left whole.
    EXPECT_NE(log.Text().find("shortened"), std::string::npos);
    EXPECT_EQ(m_Host->m_RegattaName.GetLength(), 30u) << "the record keeps its names";
    EXPECT_EQ(m_Host->m_HostName.GetLength(), 30u);
    const std::string advert = m_Host->m_Advert.GetText();
    std::vector<u8> bytes;
    // The advert sent in the path decodes to at most 64 bytes.
    ASSERT_TRUE(NetRadix63Decode(advert.c_str(), static_cast<u32>(advert.size()), bytes, 64));
    EXPECT_EQ(Paths().back(), "/online_game/live.asp?data2=" + advert);

    SPlatformHttpAnswer list;
    // A host list made of the advert just sent, followed by ";", reads it back through Refresh.
    list.m_Chunks = {advert + ";"};
    m_Http.Queue(list);
    master->Refresh();
    Run(*master);
    ASSERT_EQ(master->m_Hosts.GetCount(), 1u);
    auto* host = static_cast<COrqNetMasterHost*>(master->m_Hosts[0].Get());
    // Read back, the host name is whole and the regatta name is cut but still starts with its
    // first character: the shortening cut the regatta name.
    EXPECT_STREQ(host->m_HostName.GetText(), std::string(30, 'L').c_str());
    EXPECT_LT(host->m_RegattaName.GetLength(), 30u);
    EXPECT_EQ(host->m_RegattaName.GetText()[0], 'R');
}

TEST_F(OrqNetMaster, ScoreRequestsCarryCleanedKeysAndRetryTwice)
{
    CMwNodRef<COrqNetMasterServer> unidentified = new COrqNetMasterServer(m_Host.Get());
    // Without identification no score request is made at all.
    unidentified->HttpScoresStart(MwId(7));
    EXPECT_TRUE(m_Http.GetRequests().empty()) << "nothing before identification";

    CMwNodRef<COrqNetMasterServer> master = Identified();
    // Counted after identification, so only the score requests are compared below.
    const size_t before = m_Http.GetRequests().size();
    const MwId race = MwId::CreateFromName("race 1&x");
    CFastBuffer<CFastString> logins;
    logins.Add(CFastString("ola"));
    logins.Add(CFastString(""));
    logins.Add(CFastString("eve&d9=1"));
    CFastBuffer<u32> points;
    points.Add(10);
    points.Add(0);
    points.Add(6);
    // An accepted reply: 25 characters of anything, then "0".
    std::string accepted(26, '.');
    accepted.back() = '0';
    for (u32 i = 0; i < 3; ++i)
    {
        SPlatformHttpAnswer answer;
        answer.m_Chunks = {accepted};
        m_Http.Queue(answer);
    }
    master->HttpScoresParticipants(race, logins);
    master->HttpScoresStart(race);
    master->HttpScoresResults(race, logins, points);
    Run(*master);
    const std::vector<std::string> paths = Paths();
    ASSERT_EQ(paths.size(), before + 3);
    // The space and '&' in the race name are percent-encoded, the login list is joined with "|"
    // (%7C), the empty login is left out, "eve&d9=1" loses '&' and '=' to become "eved91", and d5
    // carries 3, the size of the login list.
    EXPECT_EQ(paths[before], "/online_game/score.asp?d1=1&d3=race%201%26x&d4=ola%7Ceved91&d5=3");
    // The start request carries only the master's own login.
    EXPECT_EQ(paths[before + 1], "/online_game/score.asp?d1=2&d3=race%201%26x&d4=ola");
    // Results go one login per key, each followed by "|" and its points; the empty login and its 0
    // points are left out.
    EXPECT_EQ(paths[before + 2], "/online_game/score.asp?d1=3&d3=race%201%26x&d4=ola%7C10&d5=eved91%7C6");
    // Accepted results are recorded as sent once.
    EXPECT_EQ(master->GetScoresResultsSent().GetCount(), 1u);

    // A short reply and a failed one: three requests at most.
    SPlatformHttpAnswer shortReply;
    shortReply.m_Chunks = {"0"};
    m_Http.Queue(shortReply);
    SPlatformHttpAnswer failed;
    failed.m_StatusCode = 500;
    m_Http.Queue(failed);
    m_Http.Queue(shortReply);
    m_Http.Queue(shortReply);
    master->HttpScoresStart(race);
    Run(*master);
    EXPECT_EQ(m_Http.GetRequests().size(), before + 6);
    // After the third try nothing stays pending.
    EXPECT_EQ(master->GetHttpClient()->GetPendingCount(), 0u);
}
