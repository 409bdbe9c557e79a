// Internet play through a master server run by the test on 127.0.0.1: the
// network page's "Internet" box makes the game identify itself with the
// server named by the "MasterServerAddress" setting ("host:port"), a host
// registers its advert with its keep-alives, and the network browser lists
// the hosts the server knows.
#include "control/ControlLabel.h"
#include "foundation/LogCapture.h"
#include "foundation/MwMemberTestUtil.h"
#include "net/NetHttpClient.h"
#include "regatta/OrqConfig.h"
#include "regatta/OrqLanguage.h"
#include "regatta/OrqMenuServerList.h"
#include "regatta/net/OrqNetMasterHost.h"
#include "regatta/net/OrqNetMasterServer.h"
#include "regatta/net/OrqNetServerListRoom.h"

#include "OrqMasterServerFake.h"
#include "OrqNetTestUtil.h"
#include "SalvorinTestPort.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

class SalvorinInternetTest : public COrqNetGameFixture
{
protected:
    void SetUp() override
    {
        m_Port = SalvorinFreeTestPort();
        ASSERT_NE(m_Port, 0u);
        Game().m_ConfigDefaultServerPort = m_Port;
        Game().GetMenuParticipant(0)->m_Name = "Ann";
    }
    void TearDown() override
    {
        Game().SetNetworkEnabled(false);
        Game().SetInternet(false);
    }

    // Frames (with the server's thread given time to answer) until the
    // condition holds; false when it never does.
    bool FramesUntil(const std::function<bool()>& done)
    {
        for (u32 i = 0; i < 2000; ++i)
        {
            if (done())
                return true;
            Frame(20);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }

    u16 m_Port = 0;
};

TEST(SalvorinMasterAddress, HostAndPortOfTheSetting)
{
    struct SCase
    {
        const char* m_Setting;
        const char* m_Host;
        u32 m_Port;
    };
    const SCase cases[] = {
        {"127.0.0.1:8080", "127.0.0.1", 8080},
        {"master.example", "master.example", 0xFFFFFFFFu},
        {"master.example:80", "master.example", 80},
        {"master.example:", "master.example:", 0xFFFFFFFFu},
        {"master.example:0", "master.example:0", 0xFFFFFFFFu},
        {"master.example:65536", "master.example:65536", 0xFFFFFFFFu},
        {"master.example:80x", "master.example:80x", 0xFFFFFFFFu},
        {"", "", 0xFFFFFFFFu},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Setting);
        CFastString host;
        u32 port = 0;
        CSalvorin::SplitMasterServerAddress(CFastString(c.m_Setting), host, port);
        EXPECT_STREQ(host.GetText() != nullptr ? host.GetText() : "", c.m_Host);
        EXPECT_EQ(port, c.m_Port);
    }
}

TEST_F(SalvorinInternetTest, AHostRegistersWithTheMasterServerAndTheBrowserListsIt)
{
    COrqMasterServerFake master;
    CSalvorin& game = Game();
    CMwNodRef<COrqConfig> config = new COrqConfig;
    config->m_Login = "skipper";
    game.SetConfig(config.Get());
    game.m_MasterServerAddress = ("127.0.0.1:" + std::to_string(master.Port())).c_str();
    CLogCapture log;

    // The page's "Internet" box: the session identifies itself at once.
    const u32 on = 1;
    ASSERT_EQ(MemberSet(game, CSalvorin::Member_IsInternet, &on), MwParam_Ok);
    COrqNetMasterServer* session = game.GetMasterServer();
    ASSERT_NE(session, nullptr);
    EXPECT_STREQ(session->m_ServerAddr.GetText(), "127.0.0.1");
    EXPECT_EQ(session->m_ServerPort, u32(master.Port()));
    ASSERT_TRUE(FramesUntil([&] { return session->m_IsConnected != 0; })) << log.Text();
    ASSERT_FALSE(master.Paths().empty());
    EXPECT_EQ(master.Paths()[0].rfind("/online_game/ident.asp?data2=skipper", 0), 0u) << master.Paths()[0];
    // Its first keep-alive answered, before anything is hosted.
    ASSERT_TRUE(FramesUntil(
        [&] { return !master.Adverts().empty() && session->GetHttpClient()->GetPendingCount() == 0; }));

    // Networking on, then hosting: the host's keep-alive carries its advert.
    game.SetNetworkEnabled(true);
    ASSERT_NE(game.GetNetServerListRoom(), nullptr);
    game.SetServer(true);
    ASSERT_TRUE(game.IsServer()) << log.Text();
    ASSERT_TRUE(FramesUntil([&] { return master.Adverts().size() >= 2; })) << log.Text();

    // The browser asks the master server and lists the host.
    COrqNetServerListRoom* room = game.GetNetServerListRoom();
    room->FindServers();
    ASSERT_TRUE(FramesUntil([&] { return room->GetHostCount() != 0; })) << log.Text();
    const COrqNetMasterHost* listed = room->GetHost(0);
    ASSERT_NE(listed, nullptr);
    const std::string name = listed->m_HostName.GetText() != nullptr ? listed->m_HostName.GetText() : "";
    EXPECT_EQ(name.rfind("skipper", 0), 0u) << name;
    bool listAsked = false;
    for (const std::string& path : master.Paths())
        listAsked |= path == "/online_game/publi.asp";
    EXPECT_TRUE(listAsked);
    EXPECT_EQ(room->GetHostCount(), 1u) << "one advert a machine: its latest";
}

// The browser's query through the master server ends in a line that says
// what became of it: no master server set, one that does not answer (a
// port nothing listens on), or one whose list holds no game (it lists this
// machine, a guest). The room follows the "Internet" box ticked or cleared
// while networking is on.
TEST_F(SalvorinInternetTest, TheBrowserSaysWhyAnInternetQueryListsNoGame)
{
    CSalvorin& game = Game();
    CMwNodRef<COrqConfig> config = new COrqConfig;
    config->m_Login = "skipper";
    game.SetConfig(config.Get());
    game.SetNetworkEnabled(true);
    COrqNetServerListRoom* room = game.GetNetServerListRoom();
    ASSERT_NE(room, nullptr);
    CMwNodRef<COrqMenuServerList> browser = new COrqMenuServerList;
    auto* status = new CControlLabel;
    status->SetIdName("StatusLine");
    status->SetLabelAndFont("", nullptr, 0.04f, 1.f);
    browser->AddChild(status);
    const auto query = [&]
    {
        browser->RefreshServers();
        EXPECT_STREQ(status->GetLabel().GetText(), COrqLanguage::GetString(COrqMenuServerList::SlotQuerying));
        FramesUntil(
            [&]
            {
                browser->Update();
                return browser->GetStatusSubject() != COrqMenuServerList::Subject_Query;
            });
        return std::string(status->GetLabel().GetText());
    };
    struct SCase
    {
        const char* m_Name;
        std::string m_Address;
        u32 m_Answer;
    };
    COrqMasterServerFake master;
    const u16 silent = SalvorinFreeTestPort();
    const SCase cases[] = {
        {"none set", "", COrqLanguage::SlotNoMasterServerSet},
        {"silent", "127.0.0.1:" + std::to_string(silent), COrqLanguage::SlotNoMasterServerAnswer},
        {"no game", "127.0.0.1:" + std::to_string(master.Port()), COrqLanguage::SlotNoGameFound},
    };
    const u32 on = 1;
    const u32 off = 0;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        game.m_MasterServerAddress = c.m_Address.c_str();
        ASSERT_EQ(MemberSet(game, CSalvorin::Member_IsInternet, &on), MwParam_Ok);
        ASSERT_EQ(room->GetMasterServer(), game.GetMasterServer()) << "ticked with networking on";
        EXPECT_EQ(query(), COrqLanguage::GetString(c.m_Answer));
        ASSERT_EQ(MemberSet(game, CSalvorin::Member_IsInternet, &off), MwParam_Ok);
        EXPECT_EQ(room->GetMasterServer(), nullptr);
    }
    EXPECT_STREQ(COrqLanguage::GetString(COrqLanguage::SlotNoMasterServerSet), "No master server is set");
    EXPECT_STREQ(COrqLanguage::GetString(COrqLanguage::SlotNoMasterServerAnswer),
                 "The master server does not answer");
}
