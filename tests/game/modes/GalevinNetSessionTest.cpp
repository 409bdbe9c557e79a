// The land-yacht mode's network session on 127.0.0.1: a host and two guests
// in one process through the lobby, the race start and the states; a guest
// that finds no host; the command-line switches; hostile guests and a
// hostile host.
#include "GalevinNetTestUtil.h"
#include "foundation/LogCapture.h"
#include "hms/HmsItem.h"

#include <string>

namespace
{
using GalevinNet = CGalevinNetFixture;

bool GalevinNetInScheme(CMwCmdBufferCore* core, CMwCmd* cmd, u32 scheme)
{
    return cmd != nullptr && cmd->IsInstalled() && cmd->GetBuffer() == core->GetSchemeBuffer(scheme);
}

// The yachts of every player of a race that has started: bare ones, the
// local player's simulated, the others zombies.
void GalevinGiveRaceYachts(CGalevin& app)
{
    for (u32 i = 0; i < app.GetPlayerCount(); ++i)
    {
        app.GetPlayer(i)->SetMobil(CMwNodRef<CSceneToySandYacht>(new CSceneToySandYacht).Get());
        app.GetYacht(i)->SetZombie(i != app.m_LocalPlayerIndex);
    }
}
} // namespace

// The host session's commands, and the switches of the command line.
TEST_F(GalevinNet, ToggleAndSwitches)
{
    m_Game->ApplySessionSwitches("/galevin /host");
    ASSERT_NE(m_Game->GetHostSession(), nullptr);
    EXPECT_EQ(m_Game->m_GameKind, GalevinGame_Host);
    EXPECT_TRUE(GalevinNetInScheme(m_Core, m_Game->GetSessionStepCommand(), 130));
    EXPECT_TRUE(GalevinNetInScheme(m_Core, m_Game->GetSessionSendCommand(), 143));
    CGalevinNetServer& server = *m_Game->GetHostSession();
    EXPECT_STREQ(server.GetServerInfo().m_SessionName.GetText(), "Server");
    EXPECT_EQ(server.GetOwner(0).m_Used, 1u);
    EXPECT_EQ(server.GetOwner(0).m_PlayerIndex, 0u);
    EXPECT_EQ(server.GetOwner(0).m_Connection, nullptr);
    EXPECT_EQ(server.FindOwner(0), &server.GetOwner(0));
    EXPECT_EQ(server.FindOwner(5), nullptr);
    m_Game->ToggleServer();
    EXPECT_EQ(m_Game->GetHostSession(), nullptr);
    EXPECT_EQ(m_Game->GetSessionStepCommand(), nullptr);
    EXPECT_EQ(m_Game->m_GameKind, GalevinGame_Single);

    // Another application is not this mode's.
    CMwNodRef<CGameApp> other(new CGameApp);
    EXPECT_FALSE(GalevinAfterStart(other.Get(), "/host"));
    EXPECT_TRUE(GalevinAfterStart(m_Game.Get(), "/galevin"));
    EXPECT_EQ(m_Game->GetHostSession(), nullptr);
}

// "/join=a.b.c.d" aims the session query at that address alone.
TEST_F(GalevinNet, JoinSwitchWithAddress)
{
    CGalevin& guest = NewGuest();
    guest.m_SessionQueryTarget = 0;
    guest.ApplySessionSwitches("/galevin /join=127.0.0.2 /novideo");
    ASSERT_NE(guest.GetGuestSession(), nullptr);
    EXPECT_EQ(guest.m_SessionQueryTarget, 0x7F000002u);
    guest.CloseSession();
    CLogCapture log;
    guest.m_SessionQueryTarget = 0;
    guest.ApplySessionSwitches("/galevin /join=host");
    EXPECT_EQ(guest.m_SessionQueryTarget, 0u);
    EXPECT_NE(log.Text().find("not an IPv4 address"), std::string::npos);
    guest.CloseSession();
}

// No host answers: the guest session closes itself after 10 s with a log
// line; Cancel closes it too.
TEST_F(GalevinNet, GuestWaitEndsWithoutHost)
{
    CLogCapture log;
    CGalevin& guest = NewGuest();
    guest.ToggleClient();
    ASSERT_NE(guest.GetGuestSession(), nullptr);
    EXPECT_TRUE(guest.IsWaitingForHost());
    EXPECT_EQ(guest.m_GameKind, GalevinGame_Guest);
    EXPECT_EQ(guest.GetMenuPage(), CGalevin::MenuPage_Pilots);
    for (u32 i = 0; i < 190; ++i)
        Step();
    EXPECT_NE(guest.GetGuestSession(), nullptr); // 9.5 s
    for (u32 i = 0; i < 20 && guest.GetGuestSession() != nullptr; ++i)
        Step();
    EXPECT_EQ(guest.GetGuestSession(), nullptr);
    EXPECT_EQ(guest.m_GameKind, GalevinGame_Single);
    EXPECT_EQ(guest.GetMenuPage(), CGalevin::MenuPage_Main);
    EXPECT_NE(log.Text().find("Galevin: no host answered.\r\n"), std::string::npos);

    guest.ToggleClient();
    ASSERT_NE(guest.GetGuestSession(), nullptr);
    guest.CloseSession();
    EXPECT_EQ(guest.GetGuestSession(), nullptr);
    EXPECT_EQ(guest.GetSessionStepCommand(), nullptr);
}

// The whole session: two guests join, everybody chooses in turn, the race
// starts after every ready, states go round, a disconnect ends the race.
TEST_F(GalevinNet, HostAndTwoGuests)
{
    CLogCapture log;
    Host();
    CGalevin& first = Join();
    EXPECT_NE(log.Text().find("client connected, id=0\r\n"), std::string::npos);
    EXPECT_NE(log.Text().find("Connected to server.\r\n"), std::string::npos);
    EXPECT_EQ(m_Game->GetMenuPage(), CGalevin::MenuPage_Pilots);
    EXPECT_EQ(m_Game->m_LobbyPlayerCount, 2);
    EXPECT_EQ(first.m_LobbyPlayerCount, 2);
    CGalevin& second = Join();
    EXPECT_NE(log.Text().find("client connected, id=1\r\n"), std::string::npos);
    // -1, 0, 1, 2, 3 on the second guest: a cursor for each of 1, 2, 3.
    for (CGalevin* app : Apps())
    {
        EXPECT_EQ(app->m_LobbyPlayerCount, 3);
        EXPECT_EQ(app->GetPilotCursors().size(), 3u);
        EXPECT_EQ(app->m_ChosenPilots.GetCount(), 3u);
        EXPECT_EQ(app->GetSelectingPlayer(), 0u);
    }
    EXPECT_EQ(m_Game->m_MaySelect, 1u);
    EXPECT_EQ(first.m_MaySelect, 0u);

    // The host chooses pilot 4: every computer mirrors it; the turn goes to
    // the first guest through admin 2.
    MoveSelection(*m_Game, 4);
    MoveSelection(second, 1); // may not select: nothing
    PressSelectPilot(*m_Game);
    Settle();
    for (CGalevin* app : Apps())
    {
        EXPECT_EQ(app->m_ChosenPilots[0], 4u);
        EXPECT_EQ(app->GetSelectingPlayer(), 1u);
    }
    EXPECT_EQ(m_Game->m_MaySelect, 0u);
    EXPECT_EQ(first.m_MaySelect, 1u);
    EXPECT_EQ(second.m_MaySelect, 0u);
    // The second guest's moves while it may not select reach nobody.
    second.m_MaySelect = 1; // as a guest whose menu would not hold back
    second.SendMenuSelection(5);
    second.m_MaySelect = 0;
    Settle();
    EXPECT_EQ(m_Game->GetMenuSelection(), 0u);
    EXPECT_EQ(first.GetMenuSelection(), 0u);

    MoveSelection(first, 2);
    PressSelectPilot(first);
    Settle();
    EXPECT_EQ(second.m_MaySelect, 1u);
    MoveSelection(second, 5);
    PressSelectPilot(second);
    Settle();
    for (CGalevin* app : Apps())
    {
        EXPECT_EQ(app->m_ChosenPilots[1], 2u);
        EXPECT_EQ(app->m_ChosenPilots[2], 5u);
        // Every lobby player has chosen: the race page.
        EXPECT_EQ(app->GetMenuPage(), CGalevin::MenuPage_Race);
    }

    // The host picks the race: loading everywhere, then after 2 s the race
    // start: numbers 0, 1, 2, the ready round, the race on every computer.
    PressSelectRace(*m_Game);
    ASSERT_TRUE(RunUntil([&] { return m_Game->IsInRace() && first.IsInRace() && second.IsInRace(); }));
    EXPECT_EQ(first.m_OwnClientNumber, 1u);
    EXPECT_EQ(second.m_OwnClientNumber, 2u);
    EXPECT_EQ(m_Game->m_LocalPlayerIndex, 0u);
    EXPECT_EQ(first.m_LocalPlayerIndex, 1u);
    EXPECT_EQ(second.m_LocalPlayerIndex, 2u);
    for (CGalevin* app : Apps())
    {
        EXPECT_EQ(app->m_PlayerCount, 3u);
        EXPECT_EQ(app->GetPlayerCount(), 3u);
        for (u32 i = 0; i < 3; ++i)
            EXPECT_EQ(app->GetControl(i) != nullptr, i == app->m_LocalPlayerIndex) << i;
    }
    CGalevinNetServer& server = *m_Game->GetHostSession();
    EXPECT_EQ(server.FindOwner(1)->m_Connection, server.GetClient(0)->GetConnection());
    EXPECT_EQ(server.FindOwner(2)->m_Connection, server.GetClient(1)->GetConnection());
    ASSERT_TRUE(RunUntil(
        [&]
        {
            return CGalevinNetServer::GetData(server.GetClient(0))->m_RaceAcknowledged &&
                   CGalevinNetServer::GetData(server.GetClient(1))->m_RaceAcknowledged;
        }));

    // States: each guest's yacht reaches the host and the other guest; the
    // host's reaches both; nobody gets its own yacht back.
    for (CGalevin* app : Apps())
        GalevinGiveRaceYachts(*app);
    ASSERT_TRUE(RunUntil(
        [&]
        {
            for (CGalevin* app : Apps())
                for (u32 i = 0; i < 3; ++i)
                    if (i != app->m_LocalPlayerIndex && app->GetYacht(i)->GetItem()->GetStateTime(0) == 0)
                        return false;
            return true;
        }));
    for (CGalevin* app : Apps())
        EXPECT_EQ(app->GetYacht(app->m_LocalPlayerIndex)->GetItem()->GetStateTime(0), 0u);

    // The second guest leaves: the host's race ends at its next step, then
    // the first guest's when the host's session is gone.
    second.CloseSession();
    ASSERT_TRUE(RunUntil([&] { return !m_Game->IsInRace(); }));
    EXPECT_NE(log.Text().find("client disconnected, id=1\r\n"), std::string::npos);
    EXPECT_EQ(m_Game->GetHostSession(), nullptr);
    ASSERT_TRUE(RunUntil([&] { return !first.IsInRace(); }));
    EXPECT_NE(log.Text().find("Server disconnected.\r\n"), std::string::npos);
    EXPECT_EQ(first.GetGuestSession(), nullptr);
    // Both back on the main page for good: a session let go sets no countdown.
    Settle(100);
    for (CGalevin* app : {m_Game.Get(), &first})
    {
        EXPECT_EQ(app->m_ExitCountdown, 0u);
        EXPECT_EQ(app->m_GameKind, GalevinGame_Single);
        EXPECT_EQ(app->GetMenuPage(), CGalevin::MenuPage_Main);
    }
}

// Hostile guests leave the host running and its state as it was.
TEST_F(GalevinNet, HostilePeers)
{
    Host();
    CGalevinScriptedGuest& a = JoinScripted();
    CGalevinScriptedGuest& b = JoinScripted();
    ASSERT_EQ(m_Game->m_LobbyPlayerCount, 3);
    ASSERT_EQ(b.Admins(CNetFormGalevinAdmin::Kind_LobbyPlayer).size(), 3u);
    const auto hostState = [&]
    {
        return std::vector<s64>{m_Game->m_LobbyPlayerCount,
                                m_Game->GetMenuPage(),
                                m_Game->GetSelectingPlayer(),
                                m_Game->GetMenuSelection(),
                                static_cast<s64>(m_Game->GetPilotCursors().size()),
                                m_Game->m_ExitCountdown,
                                m_Game->m_PlayerCount,
                                m_Game->IsInRace(),
                                static_cast<s64>(a.m_Forms.size()),
                                static_cast<s64>(b.m_Forms.size())};
    };
    const auto unchanged = [&](const char* what, const std::function<void()>& send)
    {
        const std::vector<s64> before = hostState();
        send();
        Settle();
        EXPECT_EQ(hostState(), before) << what;
        EXPECT_NE(m_Game->GetHostSession(), nullptr) << what;
    };

    unchanged("hello again", [&] { a.Admin(CNetFormGalevinAdmin::Kind_Hello); });
    for (u8 kind : {1, 2, 5, 6, 7, 8, 9, 12, 13, 15, 200})
        unchanged("a host's kind", [&] { a.Admin(kind, 1, 1); });
    unchanged("ready before loading", [&] { a.Admin(CNetFormGalevinAdmin::Kind_Ready); });
    unchanged("a move in the host's turn", [&] { a.Admin(CNetFormGalevinAdmin::Kind_Select, 3); });
    unchanged("a confirmation in the host's turn", [&] { a.Admin(CNetFormGalevinAdmin::Kind_Confirm); });

    PressSelectPilot(*m_Game);
    Settle();
    ASSERT_EQ(a.Admins(CNetFormGalevinAdmin::Kind_YourTurn).size(), 1u);
    EXPECT_EQ(b.Admins(CNetFormGalevinAdmin::Kind_YourTurn).size(), 0u);
    unchanged("a confirmation out of turn", [&] { b.Admin(CNetFormGalevinAdmin::Kind_Confirm); });
    unchanged("a move out of turn", [&] { b.Admin(CNetFormGalevinAdmin::Kind_Select, 2); });
    unchanged("a move past the items", [&] { a.Admin(CNetFormGalevinAdmin::Kind_Select, 6); });
    // In turn: mirrored and passed on to the other guest only.
    a.Admin(CNetFormGalevinAdmin::Kind_Select, 2);
    Settle();
    EXPECT_EQ(m_Game->GetMenuSelection(), 2u);
    ASSERT_EQ(b.Admins(CNetFormGalevinAdmin::Kind_Select).size(), 1u);
    EXPECT_EQ(b.Admins(CNetFormGalevinAdmin::Kind_Select)[0]->m_Value, 2u);
    EXPECT_EQ(a.Admins(CNetFormGalevinAdmin::Kind_Select).size(), 0u);
    a.Admin(CNetFormGalevinAdmin::Kind_Confirm);
    Settle();
    EXPECT_EQ(m_Game->GetSelectingPlayer(), 2u);
    EXPECT_EQ(b.Admins(CNetFormGalevinAdmin::Kind_YourTurn).size(), 1u);
    unchanged("the first guest again", [&] { a.Admin(CNetFormGalevinAdmin::Kind_Confirm); });
    b.Admin(CNetFormGalevinAdmin::Kind_Confirm);
    Settle();
    EXPECT_EQ(m_Game->GetSelectingPlayer(), 0u); // all chosen: the race page
    ASSERT_EQ(m_Game->GetMenuPage(), CGalevin::MenuPage_Race);
    unchanged("a confirmation past the chosen slots", [&] { b.Admin(CNetFormGalevinAdmin::Kind_Confirm); });

    // Loading: ready counts once a guest, the race starts once.
    PressSelectRace(*m_Game);
    ASSERT_TRUE(RunUntil([&] { return !a.Admins(CNetFormGalevinAdmin::Kind_ReadyRequest).empty(); }));
    EXPECT_EQ(a.Admins(CNetFormGalevinAdmin::Kind_OwnNumber)[0]->m_Number, 1u);
    EXPECT_EQ(b.Admins(CNetFormGalevinAdmin::Kind_OwnNumber)[0]->m_Number, 2u);
    EXPECT_EQ(b.Admins(CNetFormGalevinAdmin::Kind_RacePlayer).size(), 3u);
    unchanged("hello while loading", [&] { a.Admin(CNetFormGalevinAdmin::Kind_Hello); });
    a.Admin(CNetFormGalevinAdmin::Kind_Ready);
    a.Admin(CNetFormGalevinAdmin::Kind_Ready);
    Settle();
    EXPECT_FALSE(m_Game->IsInRace());
    b.Admin(CNetFormGalevinAdmin::Kind_Ready);
    ASSERT_TRUE(RunUntil([&] { return m_Game->IsInRace() && !b.Admins(12).empty(); }));
    a.Admin(CNetFormGalevinAdmin::Kind_Ready);
    Settle();
    EXPECT_EQ(a.Admins(CNetFormGalevinAdmin::Kind_StartRace).size(), 1u);
    unchanged("hello in the race", [&] { b.Admin(CNetFormGalevinAdmin::Kind_Hello); });

    // States from guest a (player 1): only its own record counts, only onto
    // a zombie, and only that goes on, to b.
    GalevinGiveRaceYachts(*m_Game);
    a.Admin(CNetFormGalevinAdmin::Kind_RaceStarted);
    b.Admin(CNetFormGalevinAdmin::Kind_RaceStarted);
    Settle();
    const auto speeds = [&]
    {
        return std::vector<f32>{m_Game->GetYacht(0)->m_StateSpeed[0], m_Game->GetYacht(1)->m_StateSpeed[0],
                                m_Game->GetYacht(2)->m_StateSpeed[0]};
    };
    // Records of that index a guest received (with that speed, when given).
    const auto relayedTo = [&](CGalevinScriptedGuest& guest, u32 index, f32 speed = -1.f)
    {
        u32 n = 0;
        for (CNetFormGalevinGameState* state : guest.States())
            for (const auto& [i, s] : GalevinRecordsOf(*state))
                n += i == index && (speed < 0.f || s == speed) ? 1 : 0;
        return n;
    };
    struct SHostileState
    {
        const char* m_Name;
        u32 m_Index;
        u32 m_Cut;
    };
    for (const SHostileState& c :
         {SHostileState{"another guest's index", 2, 0}, SHostileState{"the host's yacht", 0, 0},
          SHostileState{"past the players", 3, 0}, SHostileState{"a huge index", 0xFFFFFFF0u, 0},
          SHostileState{"a truncated state", 1, 2}})
    {
        const std::vector<f32> before = speeds();
        CMwNodRef<CNetFormGalevinGameState> form = GalevinStateForm(500);
        GalevinAddRecord(*form, c.m_Index, 99.f, c.m_Cut);
        a.SendForm(*form);
        Settle();
        EXPECT_EQ(speeds(), before) << c.m_Name;
        EXPECT_EQ(relayedTo(b, c.m_Index, 99.f), 0u) << c.m_Name;
        EXPECT_NE(m_Game->GetHostSession(), nullptr) << c.m_Name;
    }
    CMwNodRef<CNetFormGalevinGameState> own = GalevinStateForm(600);
    GalevinAddRecord(*own, 1, 42.f);
    GalevinAddRecord(*own, 2, 43.f); // dropped with the rest of the form
    a.SendForm(*own);
    ASSERT_TRUE(RunUntil([&] { return relayedTo(b, 1) != 0; }));
    EXPECT_EQ(m_Game->GetYacht(1)->m_StateSpeed[0], 42.f);
    EXPECT_EQ(m_Game->GetYacht(2)->m_StateSpeed[0], 0.f);
    EXPECT_EQ(relayedTo(b, 2), 0u);
    for (CNetFormGalevinGameState* state : b.States())
        for (const auto& [i, s] : GalevinRecordsOf(*state))
        {
            EXPECT_TRUE(i != 1 || state->m_GameTime == 600u);
        }
    // The host sends its own player to both, never a guest's own yacht.
    EXPECT_NE(relayedTo(a, 0), 0u);
    EXPECT_EQ(relayedTo(a, 1), 0u);
    EXPECT_EQ(relayedTo(b, 2), 0u);
}

// A hostile host's race file names never leave the game data folder; its
// player counts stay within the host and eight guests; selections past the
// page's items are ignored.
TEST_F(GalevinNet, HostileHost)
{
    CGalevin& guest = NewGuest();
    guest.m_GameKind = GalevinGame_Guest;
    guest.BuildSessionPage(CGalevin::MenuPage_Pilots);
    CMwNodRef<CGalevinNetClient> client(new CGalevinNetClient(&guest));
    const auto admin = [&](u8 kind, u32 number = 0, u32 value = 0, const char* text = nullptr)
    {
        CMwNodRef<CNetFormGalevinAdmin> form(new CNetFormGalevinAdmin(kind, number, value, text));
        client->OnFormReceived(form.Get());
    };
    CGalevinRace* race = guest.GetRace();
    for (const char* name : {"..\\Secret.Galevin.Knv", "Galevin\\..\\..\\Secret.Galevin.Knv",
                             "C:\\Secret.Galevin.Knv", "\\Secret.Galevin.Knv", "/etc/passwd", ""})
    {
        CLogCapture log;
        guest.m_PlayerCount = 5;
        admin(CNetFormGalevinAdmin::Kind_LoadRace, 0, 0, name);
        EXPECT_NE(log.Text().find(std::string("Galevin: race file name refused: ") + name + "\r\n"),
                  std::string::npos)
            << name;
        EXPECT_EQ(guest.GetRace(), race) << name;
        EXPECT_EQ(guest.m_PlayerCount, 0u) << name;
    }
    {
        // A plain name is looked for (and here not found): no refusal.
        CLogCapture log;
        admin(CNetFormGalevinAdmin::Kind_LoadRace, 0, 0, "Level02.Galevin.Knv");
        EXPECT_EQ(log.Text().find("refused"), std::string::npos);
    }

    for (u32 i = 0; i < 20; ++i)
        admin(CNetFormGalevinAdmin::Kind_LobbyPlayer);
    EXPECT_EQ(guest.m_LobbyPlayerCount, 9);
    EXPECT_EQ(guest.m_ChosenPilots.GetCount(), 9u);
    guest.m_OwnClientNumber = 40;
    for (u32 i = 0; i < 50; ++i)
        admin(CNetFormGalevinAdmin::Kind_RacePlayer, i);
    EXPECT_EQ(guest.m_PlayerCount, 9u);
    EXPECT_EQ(guest.m_LocalPlayerIndex, 0u);

    admin(CNetFormGalevinAdmin::Kind_Select, 0, 3);
    EXPECT_EQ(guest.GetMenuSelection(), 3u);
    admin(CNetFormGalevinAdmin::Kind_Select, 0, 6);
    admin(CNetFormGalevinAdmin::Kind_Select, 0, 0xFFFFFFFF);
    EXPECT_EQ(guest.GetMenuSelection(), 3u);
    for (u32 i = 0; i < 30; ++i)
        admin(CNetFormGalevinAdmin::Kind_Confirm);
    EXPECT_EQ(guest.GetSelectingPlayer(), 9u);
    admin(CNetFormGalevinAdmin::Kind_YourTurn);
    EXPECT_EQ(guest.m_MaySelect, 1u);
    admin(CNetFormGalevinAdmin::Kind_EndRace);
    EXPECT_EQ(guest.m_ExitCountdown, 1u);
}
