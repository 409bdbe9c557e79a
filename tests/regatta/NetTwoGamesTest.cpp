// Two games racing each other over 127.0.0.1, one per process (the game
// object and the scheduler are process-wide). The test starts a second copy
// of this program (/proc/self/exe) that runs only the guest's part
// (NetTwoGamesChild.Guest), with its role, the port and its own
// configuration and runtime folders in the environment; the guest reports
// through its exit code and the shared log. Both sides: networking on with
// the same "ServerPort" (the guest cannot take it and cannot host), the host
// found through the server browser's query, joined, the lobby and the ready
// flag beside a peer that connects and never answers and a third, scripted
// guest that forges states and chat while the two race, the race started and
// loaded on both, each side seeing the other's boat move, chat both ways, a
// finish and penalties relayed, and the guest leaving. A second pair of runs
// finishes both boats: each side's results panel lists the two boats in
// their finishing order with their times, and leaving the race returns each
// to its menus. Every wait is bounded; the parent ends the child by its
// process id when it overruns.
#include "control/ControlButton.h"
#include "control/ControlLabel.h"
#include "foundation/MwMemberTestUtil.h"
#include "game/GameMenu.h"
#include "game/GameMenuFrame.h"
#include "regatta/OrqCompetitor.h"
#include "regatta/OrqISAFRuleEngine.h"
#include "regatta/OrqIncident.h"
#include "regatta/OrqMenuPlayerInfos.h"
#include "regatta/OrqMenuPlayerList.h"
#include "regatta/OrqMenuServerList.h"
#include "regatta/OrqPairRecord.h"
#include "regatta/OrqPlayer.h"
#include "regatta/OrqReferee.h"
#include "regatta/OrqResultsPanel.h"
#include "regatta/OrqUIEdit.h"
#include "regatta/OrqUIPlayer.h"
#include "regatta/net/OrqNetClientDesc.h"
#include "regatta/net/OrqNetGameRoom.h"
#include "regatta/net/OrqNetServerListRoom.h"
#include "scene/Scene2d.h"
#include "scene/SceneMobil.h"

#include "OrqHudRaceTestUtil.h"
#include "OrqNetTestUtil.h"
#include "SalvorinTestPort.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace
{
constexpr const char* TwoGamesRoleVariable = "SALVORIN_TWO_GAMES_ROLE";
constexpr const char* TwoGamesPortVariable = "SALVORIN_TWO_GAMES_PORT";
constexpr f32 TwoGamesHostX = -500.0f;
constexpr f32 TwoGamesGuestX = 500.0f;
// The finishing times of the results runs (race clock, seconds after the
// start as negative values): the guest first, the host second.
constexpr f32 TwoGamesGuestFinish = -100.5f;
constexpr f32 TwoGamesHostFinish = -120.25f;
// The name two fresh copies of the game both give their player.
constexpr const char* TwoGamesSameName = "Player 1";

// One expected row of a results panel.
struct STwoGamesResult
{
    const char* m_Name;
    const char* m_Time;
};

// A child of a widget, named.
CControl* TwoGamesChild(CControlContainer& widget, const std::string& name)
{
    for (u32 i = 0; i < widget.GetChildCount(); ++i)
    {
        CControl* child = widget.GetChild(i);
        const MwId* id = child->GetMwIdPtr();
        if (id && id->IsName() && name == id->GetName().GetText())
            return child;
    }
    return nullptr;
}

// The lobby list with its eight entries and ready boxes.
CMwNodRef<COrqMenuPlayerList> NewTwoGamesPlayerList()
{
    CMwNodRef<COrqMenuPlayerList> list = new COrqMenuPlayerList;
    for (u32 row = 1; row <= 8; ++row)
    {
        auto* entry = new COrqMenuPlayerInfos;
        entry->SetIdName(("Info" + std::to_string(row)).c_str());
        list->AddChild(entry);
        auto* box = new CControlLabel;
        box->SetIdName(("Ready" + std::to_string(row)).c_str());
        list->AddChild(box);
    }
    return list;
}

// Every row of the room shown with its player's ready flag, the rows past
// it hidden.
void ExpectLobbyRows(COrqMenuPlayerList& list, CSalvorin& game)
{
    list.Update();
    COrqNetGameRoom* room = game.GetNetRoom();
    ASSERT_NE(room, nullptr);
    for (u32 row = 0; row < 8; ++row)
    {
        CControl* box = TwoGamesChild(list, "Ready" + std::to_string(row + 1));
        EXPECT_EQ(box->IsVisible(), row < room->GetClientCount()) << row;
        if (row >= room->GetClientCount())
            continue;
        const COrqNetClientDesc* desc = room->FindClient(game.m_CurrentPlayerInfos.m_Elements[row]->m_Id);
        ASSERT_NE(desc, nullptr) << row;
        EXPECT_EQ(list.IsReady(row), desc->m_IsReady != 0) << row;
    }
}
} // namespace

// One side of the two games: the game's own sessions driven by the
// fixture's network steps.
class NetTwoGamesSide : public COrqNetGameFixture
{
protected:
    void EnableNetwork(u16 port, const char* name)
    {
        CSalvorin& game = Game();
        game.m_ConfigDefaultServerPort = port;
        game.GetMenuParticipant(0)->m_Name = name;
        game.GetMenuParticipant(0)->m_PlayerType = EOrqPlayerType_Human;
        game.SetNetworkEnabled(true);
        m_Server = game.GetServer();
        m_Client = game.GetClient();
    }
    void TearDown() override
    {
        m_Server = nullptr;
        m_Client = nullptr;
        Game().SetNetworkEnabled(false);
        m_LobbyList = nullptr;
        m_BrowserList = nullptr;
        m_Menu = nullptr;
        m_MenuScene = nullptr;
    }
    // Steps until done or the real-time limit.
    bool WaitFor(const std::function<bool()>& done, u32 seconds = 20)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end)
        {
            if (done())
                return true;
            RaceFrame();
        }
        return done();
    }
    // One network step and, when asked, the game's race frame (the race
    // scene made in code leaves the game's own frame command out).
    void RaceFrame()
    {
        Step();
        if (m_RaceFrames && Game().GetReferee() != nullptr)
            Game().RaceStep();
    }
    // The race player of that participant id.
    COrqPlayer* RacePlayer(u32 id)
    {
        CGamePlayer* player = Game().FindPlayer(static_cast<s32>(id));
        return player != nullptr && player->IsKindOf(COrqPlayer::ClassId) ? static_cast<COrqPlayer*>(player)
                                                                          : nullptr;
    }
    // This machine's own boat kept at (x, 0, 0).
    void HoldOwnBoat(f32 x)
    {
        COrqPlayer* own = RacePlayer(Game().GetMenuParticipant(0)->m_Id);
        if (own == nullptr || own->GetMobil() == nullptr)
            return;
        GmIso4 at = GmIso4Identity;
        at.SetTranslation(x, 0.0f, 0.0f);
        own->GetMobil()->SetLocation(at);
    }
    f32 OtherBoatX(u32 id)
    {
        COrqPlayer* other = RacePlayer(id);
        return other != nullptr && other->GetMobil() != nullptr ? BoatX(other) : 0.0f;
    }
    COrqCompetitor* CompetitorOf(u32 id)
    {
        COrqReferee* referee = Game().GetReferee();
        COrqPlayer* player = RacePlayer(id);
        return referee != nullptr && player != nullptr ? referee->FindCompetitor(player) : nullptr;
    }
    // A penalty given to this machine's boat, told to the other machines.
    void PenaliseOwnBoat()
    {
        COrqCompetitor* own = CompetitorOf(Game().GetMenuParticipant(0)->m_Id);
        ASSERT_NE(own, nullptr);
        COrqIncident* incident = own->AddPenalty(0, 0, 12.0f, nullptr, 11);
        ASSERT_NE(incident, nullptr);
        Game().SendAddPenalty(incident, own);
    }
    // The results panel's solid (a rectangle per row element) and the fonts
    // of its texts, where the HUD loads them by name.
    void WriteResultsPanelData()
    {
        CMwNodRef<CPlugFontBitmap> font = NewUIFont();
        for (const char* name : {"Vevudod.Font.knv", "Arial.Font.Knv"})
            ASSERT_TRUE(SaveNodToFile(m_Engine.Path(std::string("Media\\Font\\") + name).c_str(), font.Get(),
                                      nullptr, 8, 0, false));
        CMwNodRef<CPlugSolid> solid(new CPlugSolid);
        CPlugTree* root = new CPlugTree;
        for (u32 i = 0; i < COrqResultsPanel::RowCount; ++i)
        {
            const std::string n = std::to_string(i);
            const f32 y = 3.f - 0.5f * static_cast<f32>(i);
            for (const char* element : {"position0", "AName0", "time0", "Aflag0"})
                root->AddChild(NewHudQuadTree(NamedQuad(element + n, -5.f, y, -4.6f, y + 0.4f)));
        }
        solid->SetTree(root);
        ASSERT_TRUE(
            SaveNodToFile(m_Engine.Path(std::string("Media\\Solid\\") + COrqUIPlayer::ResultsSolid).c_str(),
                          solid.Get(), nullptr, 8, 0, false));
        m_Engine.Restart();
        CPlugSolid::AddSearchFolder(*m_Engine);
        m_Engine->AddSearchFolder(CPlugFont::ClassId, "Media\\Font\\");
    }
    // The host found through the server browser's widget (refreshed,
    // selected, which queries it, and joined with its Connect), the menus
    // opening the lobby page, whose list ticks this player's box once the
    // room holds that many players.
    void JoinAsGuest(u32 clients)
    {
        CSalvorin& game = Game();
        // The menus as the player has them: the browser page shown, the lobby
        // page beside it.
        m_MenuScene = new CScene2d;
        CScene2d* scene = m_MenuScene.Get();
        scene->CreateSector(-1, -1, 1, 1);
        game.SetMenuScene2d(scene);
        m_Menu = new CGameMenu;
        CGameMenu* menu = m_Menu.Get();
        menu->SetScene2d(scene);
        CGameMenuFrame* browserPage = menu->NewFrame();
        *browserPage->GetMwIdPtr() = MwId::CreateFromName(CSalvorin::ServerListPage);
        CGameMenuFrame* lobbyPage = menu->NewFrame();
        *lobbyPage->GetMwIdPtr() = MwId::CreateFromName(CSalvorin::LobbyPage);
        m_LobbyList = NewTwoGamesPlayerList();
        COrqMenuPlayerList* lobby = m_LobbyList.Get();
        lobbyPage->AddChild(lobby);

        // The host found through the browser widget: refreshed, selected (which
        // queries it), and joined with its Connect.
        COrqNetServerListRoom* browser = game.GetNetServerListRoom();
        ASSERT_NE(browser, nullptr);
        m_BrowserList = new COrqMenuServerList;
        COrqMenuServerList* list = m_BrowserList.Get();
        for (u32 row = 1; row <= 8; ++row)
        {
            auto* select = new CControlButton;
            select->SetIdName(("SelectServer" + std::to_string(row)).c_str());
            list->AddChild(select);
        }
        for (const char* name : {"Refresh", "Connect"})
        {
            auto* button = new CControlButton;
            button->SetIdName(name);
            list->AddChild(button);
        }
        browserPage->AddChild(list);
        game.ShowMenu(menu, false);
        ASSERT_EQ(menu->GetTopFrame(), browserPage);
        s32 row = -1;
        ASSERT_TRUE(WaitFor(
            [&]
            {
                list->Update();
                for (u32 r = 0; r < COrqMenuServerList::ServerRows; ++r)
                    if (list->GetServerRowRecord(r) >= 0)
                        row = static_cast<s32>(r);
                if (row < 0 && m_Core != nullptr && (GameTime() / 50) % 20 == 0)
                    list->RefreshServers();
                return row >= 0;
            }))
            << "no host found";
        list->SetFocusChild(TwoGamesChild(*list, "SelectServer" + std::to_string(row + 1)));
        list->SelectServer();
        ASSERT_GE(list->GetSelected(), 0);
        ASSERT_TRUE(WaitFor(
            [&]
            {
                list->Update();
                return TwoGamesChild(*list, "Connect")->IsVisible();
            }))
            << "the host never answered its query";
        list->ConnectServer();
        EXPECT_TRUE(m_Client->IsConnecting() || m_Client->GetState() == COrqNetClient::State_Lobby);
        ASSERT_TRUE(WaitFor([&] { return m_Client->GetState() == COrqNetClient::State_Lobby; }));
        const u32 me = game.GetMenuParticipant(0)->m_Id;
        // Taken in, the menus open the lobby page, whose list ticks this
        // player's box: the host starts only with every guest ready.
        ASSERT_EQ(menu->GetTopFrame(), lobbyPage) << "the guest's menus stayed on the browser";
        ASSERT_TRUE(
            WaitFor([&] { return game.GetNetRoom() && game.GetNetRoom()->GetClientCount() >= clients; }));
        ExpectLobbyRows(*lobby, game);
        const u32 ready = 1;
        for (u32 r = 0; r < game.GetNetRoom()->GetClientCount(); ++r)
            if (game.m_CurrentPlayerInfos.m_Elements[r]->m_Id == me)
                MemberSet(*lobby, COrqMenuPlayerList::MemberPlayer1Ready + r, &ready);
        EXPECT_EQ(game.GetNetRoom()->FindClient(me)->m_IsReady, 1u);
        ExpectLobbyRows(*lobby, game);
    }
    // This machine's results panel (none without a race HUD).
    COrqResultsPanel* ResultsPanel()
    {
        COrqPlayer* own = RacePlayer(Game().GetMenuParticipant(0)->m_Id);
        CGameUIPlayer* ui = own != nullptr ? own->GetUI() : nullptr;
        if (ui == nullptr || !ui->IsKindOf(COrqUIPlayer::ClassId))
            return nullptr;
        return static_cast<COrqResultsPanel*>(
            static_cast<COrqUIPlayer*>(ui)->GetHudPart(COrqUIPlayer::Hud_Results));
    }
    // This machine's boat crosses the finishing line at that race time: the
    // rules engine records it, and the game tells the other machine.
    void FinishOwnBoat(f32 time)
    {
        COrqCompetitor* own = CompetitorOf(Game().GetMenuParticipant(0)->m_Id);
        ASSERT_NE(own, nullptr);
        ASSERT_NE(Game().GetReferee()->GetRulesEngine(), nullptr);
        Game().GetReferee()->GetRulesEngine()->FinishBoat(own, time);
        EXPECT_EQ(own->GetStatus(), COrqReferee::Status_Finished);
    }
    // The panel shown with one row per expected result, in order, with its
    // place, name and time; this machine's row red, the others white; the
    // rows past them hidden.
    static void ExpectResultRows(const COrqResultsPanel& panel, const std::vector<STwoGamesResult>& expected,
                                 u32 localRow)
    {
        EXPECT_TRUE(panel.IsShown());
        for (u32 j = 0; j < COrqResultsPanel::RowCount; ++j)
        {
            SCOPED_TRACE(j);
            const COrqResultsPanel::SRow& row = panel.GetRow(j);
            ASSERT_TRUE(row.m_Place && row.m_Name && row.m_Time);
            if (j >= expected.size())
            {
                EXPECT_FALSE(row.m_Name->IsShown());
                continue;
            }
            EXPECT_TRUE(row.m_Name->IsShown());
            EXPECT_STREQ(row.m_Place->GetText().GetText(), std::to_string(j + 1).c_str());
            EXPECT_STREQ(row.m_Name->GetText().GetText(), expected[j].m_Name);
            EXPECT_STREQ(row.m_Time->GetText().GetText(), expected[j].m_Time);
            const f32 other = j == localRow ? 0.f : 1.f;
            for (const COrqUIEdit* text : {row.m_Place.Get(), row.m_Name.Get(), row.m_Time.Get()})
            {
                EXPECT_FLOAT_EQ(text->GetColour()[0], 1.f);
                EXPECT_FLOAT_EQ(text->GetColour()[1], other);
                EXPECT_FLOAT_EQ(text->GetColour()[2], other);
            }
        }
    }
    // "Leave race": the race goes and the menus come back; the network
    // sessions go with it.
    void LeaveRaceToMenus()
    {
        auto& game = static_cast<CNetRaceGame&>(Game());
        const u32 menusShown = game.m_MenusShown;
        game.OnEndRace();
        m_Server = nullptr;
        m_Client = nullptr;
        EXPECT_EQ(game.m_MenusShown, menusShown + 1);
        EXPECT_EQ(game.GetPlayerCount(), 0u);
        EXPECT_EQ(game.GetReferee(), nullptr);
        EXPECT_EQ(game.m_GameMode, 0u);
        EXPECT_EQ(game.GetServer(), nullptr);
        EXPECT_EQ(game.GetClient(), nullptr);
        EXPECT_FALSE(game.IsServer());
    }
    bool HasChatLine(const char* text)
    {
        for (const CSalvorin::SNetChatLine& line : Game().GetShownChatLines())
            if (line.m_Text.GetText() != nullptr && std::strcmp(line.m_Text.GetText(), text) == 0)
                return true;
        return false;
    }

    bool m_RaceFrames = false;
    // The guest's menus, as the player has them.
    CMwNodRef<CScene2d> m_MenuScene;
    CMwNodRef<CGameMenu> m_Menu;
    CMwNodRef<COrqMenuPlayerList> m_LobbyList;
    CMwNodRef<COrqMenuServerList> m_BrowserList;
};

class NetTwoGamesTest : public NetTwoGamesSide
{
protected:
    void TearDown() override
    {
        if (m_Child > 0)
        {
            kill(m_Child, SIGKILL);
            waitpid(m_Child, nullptr, 0);
            m_Child = -1;
        }
        NetTwoGamesSide::TearDown();
        std::error_code error;
        std::filesystem::remove_all(m_ChildRoot, error);
    }
    // The guest's copy of this program, with folders of its own.
    void StartGuest(u16 port, const char* role = "guest", const char* test = "Guest")
    {
        m_ChildRoot = std::filesystem::temp_directory_path() /
                      ("salvorin-two-games-" + std::to_string(getpid()) + "-" + std::to_string(port));
        std::filesystem::create_directories(m_ChildRoot / "config");
        std::filesystem::create_directories(m_ChildRoot / "runtime");
        std::filesystem::permissions(m_ChildRoot / "runtime", std::filesystem::perms::owner_all);
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
        {
            const std::string entry = *e;
            if (entry.rfind("XDG_CONFIG_HOME=", 0) != 0 && entry.rfind("XDG_RUNTIME_DIR=", 0) != 0 &&
                entry.rfind("GTEST_", 0) != 0)
                env.push_back(entry);
        }
        env.push_back(std::string(TwoGamesRoleVariable) + "=" + role);
        env.push_back(std::string(TwoGamesPortVariable) + "=" + std::to_string(port));
        env.push_back("XDG_CONFIG_HOME=" + (m_ChildRoot / "config").string());
        env.push_back("XDG_RUNTIME_DIR=" + (m_ChildRoot / "runtime").string());
        std::vector<char*> envp;
        for (std::string& entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string exe = "/proc/self/exe";
        std::string filter = std::string("--gtest_filter=NetTwoGamesChild.") + test;
        char* argv[] = {exe.data(), filter.data(), nullptr};
        ASSERT_EQ(posix_spawn(&m_Child, exe.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    }
    // The guest's exit code once it ended (-1 while it runs).
    int GuestExit()
    {
        int status = 0;
        if (m_Child <= 0 || waitpid(m_Child, &status, WNOHANG) != m_Child)
            return -1;
        m_Child = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    }

    pid_t m_Child = -1;
    std::filesystem::path m_ChildRoot;
};

TEST_F(NetTwoGamesTest, HostAndGuestRaceEachOther)
{
    const u16 port = SalvorinFreeTestPort();
    ASSERT_NE(port, 0u);
    EnableNetwork(port, "Hostess");
    CSalvorin& game = Game();
    ASSERT_TRUE(game.IsNetServerStarted());
    game.SetServer(true);
    ASSERT_TRUE(game.IsServer());
    const u32 me = game.GetMenuParticipant(0)->m_Id;

    // A peer that connects and never says a word: the lobby stays usable.
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in hostAddress{};
    hostAddress.sin_family = AF_INET;
    hostAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    hostAddress.sin_port = htons(port);
    ASSERT_EQ(connect(silent, reinterpret_cast<sockaddr*>(&hostAddress), sizeof(hostAddress)), 0);
    Settle();
    EXPECT_TRUE(m_Server->IsAccepting());
    // A third, scripted peer that joins honestly and forges later.
    COrqScriptedGuest& eve = NewGuest("eve");
    const u32 eveId = JoinLobby(eve, true);
    StartGuest(port);

    // The guest joins and says it is ready.
    ASSERT_TRUE(WaitFor(
        [&]
        {
            COrqNetGameRoom* room = game.GetNetRoom();
            return room != nullptr && room->GetClientCount() == 3 && room->GetNbPlayerReady() >= 2;
        }))
        << "the guest did not join and get ready";
    u32 guestId = 0;
    for (u32 i = 0; i < game.GetNetRoom()->GetClientCount(); ++i)
        if (game.GetNetRoom()->GetClient(i)->GetInfo()->m_Id != me &&
            game.GetNetRoom()->GetClient(i)->GetInfo()->m_Id != eveId)
            guestId = game.GetNetRoom()->GetClient(i)->GetInfo()->m_Id;

    close(silent);

    // The lobby list shows the three players and their flags; this player
    // ticks his box through it.
    CMwNodRef<COrqMenuPlayerList> lobby = NewTwoGamesPlayerList();
    ExpectLobbyRows(*lobby, game);
    const u32 ready = 1;
    for (u32 row = 0; row < game.GetNetRoom()->GetClientCount(); ++row)
        if (game.m_CurrentPlayerInfos.m_Elements[row]->m_Id == me)
            MemberSet(*lobby, COrqMenuPlayerList::MemberPlayer1Ready + row, &ready);
    EXPECT_EQ(game.GetNetRoom()->GetNbPlayerReady(), 3u);
    ExpectLobbyRows(*lobby, game);

    // The race: loaded here, then on the guest, then started.
    game.StartNetGame();
    EXPECT_EQ(game.GetLoadNetRaceCalls(), 1u);
    bool eveLoaded = false;
    ASSERT_TRUE(WaitFor(
        [&]
        {
            if (!eveLoaded && !eve.Admins(CNetFormOrqAdmin::Command_LoadRace).empty())
            {
                eve.SendForm(*OrqTestAdmin(CNetFormOrqAdmin::Command_LoadRace));
                eveLoaded = true;
            }
            return m_Server->GetState() == COrqNetServer::State_Racing;
        }));
    ASSERT_EQ(game.GetPlayerCount(), 3u);

    // Each side sees the other's boat where it is sailed.
    ASSERT_TRUE(WaitFor(
        [&]
        {
            HoldOwnBoat(TwoGamesHostX);
            return OtherBoatX(guestId) > TwoGamesGuestX - 1.0f;
        }))
        << "the guest's boat never came here";

    // The third peer forges: states for the others' boats (sent twice), chat
    // as the guest and a system line. The two games race on untouched.
    {
        const std::vector<u8> far = BoatRecord(-9000.0f, 0.0f);
        CMwNodRef<CNetFormOrqGameState> forged = OrqTestGameState(
            GameTime() + 1000, {{static_cast<u16>(guestId), far}, {static_cast<u16>(me), far}});
        eve.SendForm(*forged);
        eve.SendForm(*forged);
        eve.SendForm(*OrqTestChat(CNetFormOrqChat::Kind_Line, static_cast<u8>(guestId), "forged"));
        eve.SendForm(*OrqTestChat(CNetFormOrqChat::Kind_System, static_cast<u8>(eveId), "forged system"));
    }

    // Chat both ways.
    game.SendChat("from host", -1);
    ASSERT_TRUE(WaitFor(
        [&]
        {
            HoldOwnBoat(TwoGamesHostX);
            return HasChatLine("from guest");
        }));
    EXPECT_FALSE(HasChatLine("forged"));
    EXPECT_FALSE(HasChatLine("forged system"));
    EXPECT_GT(OtherBoatX(guestId), TwoGamesGuestX - 1.0f);

    // The guest's finish and penalty come here; this boat's penalty goes there.
    ASSERT_TRUE(WaitFor(
        [&]
        {
            HoldOwnBoat(TwoGamesHostX);
            COrqCompetitor* guest = CompetitorOf(guestId);
            return guest != nullptr && guest->GetStatus() == COrqReferee::Status_Finished &&
                   guest->HasIncidents();
        }))
        << "the guest's finish and penalty never came";
    PenaliseOwnBoat();

    // The guest ends on its own, having seen all of it; its boat leaves.
    int code = -1;
    WaitFor(
        [&]
        {
            HoldOwnBoat(TwoGamesHostX);
            code = GuestExit();
            return code >= 0;
        },
        30);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(WaitFor([&] { return game.GetPlayerCount() == 2; }));
    EXPECT_EQ(RacePlayer(guestId), nullptr);

    // The third peer leaves unfinished: the results list it as retired,
    // the guest (who finished) among the finishers only.
    eve.Disconnect();
    EXPECT_TRUE(WaitFor([&] { return game.GetPlayerCount() == 1; }));
    EXPECT_EQ(RacePlayer(eveId), nullptr);
    const COrqISAFRuleEngine* engine = game.GetReferee()->GetRulesEngine();
    ASSERT_EQ(engine->GetRetired().GetCount(), 1u);
    EXPECT_STREQ(engine->GetRetired()[0]->m_Name.GetText(), "eve");
    ASSERT_EQ(engine->GetResults().GetCount(), 1u);
    EXPECT_STREQ(engine->GetResults()[0]->m_Name.GetText(), "Guesto");
}

// Both boats finish, the guest's first: each side's results panel shows once
// its own boat finished and lists both boats in their finishing order with
// their times (this side's row red); leaving the race returns each side to
// its menus.
TEST_F(NetTwoGamesTest, BothSidesShowTheResultsAndLeaveToTheMenus)
{
    WriteResultsPanelData();
    if (HasFatalFailure())
        return;
    m_RaceFrames = true;
    const u16 port = SalvorinFreeTestPort();
    ASSERT_NE(port, 0u);
    // Both copies keep the default name, as two fresh copies do: the
    // results panel tells this player's finish by its player, not its name.
    EnableNetwork(port, TwoGamesSameName);
    CSalvorin& game = Game();
    game.SetServer(true);
    ASSERT_TRUE(game.IsServer());
    const u32 me = game.GetMenuParticipant(0)->m_Id;
    StartGuest(port, "finisher", "GuestFinishes");

    ASSERT_TRUE(WaitFor(
        [&]
        {
            COrqNetGameRoom* room = game.GetNetRoom();
            return room != nullptr && room->GetClientCount() == 2 && room->GetNbPlayerReady() >= 1;
        }))
        << "the guest did not join and get ready";
    u32 guestId = 0;
    for (u32 i = 0; i < game.GetNetRoom()->GetClientCount(); ++i)
        if (game.GetNetRoom()->GetClient(i)->GetInfo()->m_Id != me)
            guestId = game.GetNetRoom()->GetClient(i)->GetInfo()->m_Id;
    game.GetNetRoom()->FindClient(me)->m_IsReady = 1;
    game.StartNetGame();
    ASSERT_TRUE(WaitFor([&] { return m_Server->GetState() == COrqNetServer::State_Racing; }));
    ASSERT_EQ(game.GetPlayerCount(), 2u);
    COrqResultsPanel* panel = ResultsPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->GetElementTree(), nullptr) << "the results panel's solid";

    // The guest's finish comes; this boat still sails, so no results yet.
    ASSERT_TRUE(WaitFor(
        [&]
        {
            HoldOwnBoat(TwoGamesHostX);
            COrqCompetitor* guest = CompetitorOf(guestId);
            return guest != nullptr && guest->GetStatus() == COrqReferee::Status_Finished;
        }))
        << "the guest's finish never came";
    RaceFrame();
    EXPECT_FALSE(panel->IsShown()) << "shown before this boat finished";

    FinishOwnBoat(TwoGamesHostFinish);
    EXPECT_TRUE(WaitFor([&] { return panel->IsShown(); }, 5));
    ExpectResultRows(*panel, {{TwoGamesSameName, "00:01:40.50"}, {TwoGamesSameName, "00:02:00.25"}}, 1);

    // The guest saw the same and left; this side leaves in turn.
    int code = -1;
    WaitFor(
        [&]
        {
            code = GuestExit();
            return code >= 0;
        },
        30);
    EXPECT_EQ(code, 0);
    LeaveRaceToMenus();
}

class NetTwoGamesChild : public NetTwoGamesSide
{
};

TEST_F(NetTwoGamesChild, Guest)
{
    const char* role = std::getenv(TwoGamesRoleVariable);
    const char* portText = std::getenv(TwoGamesPortVariable);
    if (role == nullptr || std::strcmp(role, "guest") != 0 || portText == nullptr)
        GTEST_SKIP() << "the guest's part of NetTwoGamesTest (run by it)";
    const u16 port = static_cast<u16>(std::atoi(portText));
    EnableNetwork(port, "Guesto");
    CSalvorin& game = Game();
    // Its server cannot take the host's ports: this copy cannot host.
    EXPECT_FALSE(game.IsNetServerStarted());
    game.SetServer(true);
    EXPECT_FALSE(game.IsServer());

    JoinAsGuest(3);
    if (HasFatalFailure())
        return;
    const u32 me = game.GetMenuParticipant(0)->m_Id;

    // Loaded and started on the host's word.
    ASSERT_TRUE(WaitFor([&] { return m_Client->GetState() == COrqNetClient::State_Racing; }, 30));
    EXPECT_EQ(game.GetLoadNetRaceCalls(), 1u);
    ASSERT_EQ(game.GetPlayerCount(), 3u);
    const std::vector<u32>& hostIds = m_Client->GetHostPlayerIds();
    ASSERT_FALSE(hostIds.empty());
    const u32 hostId = hostIds.front();
    ASSERT_TRUE(WaitFor(
        [&]
        {
            HoldOwnBoat(TwoGamesGuestX);
            return OtherBoatX(hostId) < TwoGamesHostX + 1.0f;
        }))
        << "the host's boat never came here";

    ASSERT_TRUE(WaitFor(
        [&]
        {
            HoldOwnBoat(TwoGamesGuestX);
            return HasChatLine("from host");
        }));
    EXPECT_FALSE(HasChatLine("forged"));
    EXPECT_FALSE(HasChatLine("forged system"));
    game.SendChat("from guest", -1);

    // This boat's finish and a penalty go to the host; the host's penalty comes.
    COrqCompetitor* own = CompetitorOf(me);
    ASSERT_NE(own, nullptr);
    CMwNodRef<COrqPairRecord> result = new COrqPairRecord;
    result->m_Time = 321.5f;
    game.SendFinishResult(result.Get(), own);
    PenaliseOwnBoat();
    ASSERT_TRUE(WaitFor(
        [&]
        {
            HoldOwnBoat(TwoGamesGuestX);
            COrqCompetitor* host = CompetitorOf(hostId);
            return host != nullptr && host->HasIncidents();
        }))
        << "the host's penalty never came";
    // Long enough for the line and the boat's states to leave.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end)
    {
        HoldOwnBoat(TwoGamesGuestX);
        Step();
    }
}

TEST_F(NetTwoGamesChild, GuestFinishes)
{
    const char* role = std::getenv(TwoGamesRoleVariable);
    const char* portText = std::getenv(TwoGamesPortVariable);
    if (role == nullptr || std::strcmp(role, "finisher") != 0 || portText == nullptr)
        GTEST_SKIP()
            << "the guest's part of NetTwoGamesTest.BothSidesShowTheResultsAndLeaveToTheMenus (run by it)";
    WriteResultsPanelData();
    if (HasFatalFailure())
        return;
    m_RaceFrames = true;
    EnableNetwork(static_cast<u16>(std::atoi(portText)), TwoGamesSameName);
    CSalvorin& game = Game();
    JoinAsGuest(2);
    if (HasFatalFailure())
        return;

    ASSERT_TRUE(WaitFor([&] { return m_Client->GetState() == COrqNetClient::State_Racing; }, 30));
    ASSERT_EQ(game.GetPlayerCount(), 2u);
    COrqResultsPanel* panel = ResultsPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->GetElementTree(), nullptr) << "the results panel's solid";
    RaceFrame();
    EXPECT_FALSE(panel->IsShown()) << "shown before this boat finished";

    // This boat finishes first: the panel shows it alone, then the host's
    // finish joins it below.
    FinishOwnBoat(TwoGamesGuestFinish);
    ASSERT_TRUE(WaitFor([&] { return panel->IsShown(); }, 5));
    ExpectResultRows(*panel, {{TwoGamesSameName, "00:01:40.50"}}, 0);
    ASSERT_TRUE(WaitFor(
        [&]
        {
            HoldOwnBoat(TwoGamesGuestX);
            return panel->GetRow(1).m_Name && panel->GetRow(1).m_Name->IsShown();
        }))
        << "the host's finish never came";
    ExpectResultRows(*panel, {{TwoGamesSameName, "00:01:40.50"}, {TwoGamesSameName, "00:02:00.25"}}, 0);
    LeaveRaceToMenus();
}
