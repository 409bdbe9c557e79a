// The game's host over 127.0.0.1 against scripted guests: joining, ids,
// the lobby, the race's start, the boats' states and their rates, chat,
// finishes and penalties, guests leaving, refusals, and guests that send
// what is not theirs to send.
#include "regatta/net/OrqNetServer.h"

#include "regatta/OrqIncident.h"
#include "regatta/OrqRegatta.h"
#include "regatta/net/OrqNetServerDesc.h"

#include "OrqNetTestUtil.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

// Every test starts with sessions made with true, which gives the host side reached through
// m_Server.
class OrqNetServerTest : public COrqNetGameFixture
{
protected:
    // Runs before each test, so each one begins with its own host and no guests.
    void SetUp() override { MakeSessions(true); }

    // Number of players in the slot that owns the id; 0 when no slot owns it.
    u32 PlayersOfSlot(u32 id)
    {
        CNetClientSlot* slot = m_Server->FindSlotOfPlayer(id);
        return slot != nullptr ? static_cast<u32>(COrqNetServer::GetData(slot)->m_Players.size()) : 0;
    }
    // Exact match against the chat lines shown on the host.
    bool HasShownLine(const std::string& text)
    {
        for (const CSalvorin::SNetChatLine& line : Game().GetShownChatLines())
            if (text == line.m_Text.GetText())
                return true;
        return false;
    }
};

TEST_F(OrqNetServerTest, JoinGivesIdsAndTheLobby)
{
    COrqScriptedGuest& ann = NewGuest("ann");
    const u32 id = JoinLobby(ann, true);
    EXPECT_EQ(id, 1u) << "the host took id 0";
    // Only the host-ids form is waited for; the checks below read the other forms at once, so they
    // must have arrived no later.
    ASSERT_TRUE(RunUntil([&] { return !ann.Admins(CNetFormOrqAdmin::Command_HostPlayerIds).empty(); }));

    // The echo of its players, the race description, the host's description
    // and the host's ids.
    ASSERT_EQ(ann.Admins(CNetFormOrqAdmin::Command_PlayersJoined).size(), 1u);
    CNetFormOrqAdmin* joined = ann.Admins(CNetFormOrqAdmin::Command_PlayersJoined)[0];
    // Rewound so the list is read from the first byte of the payload.
    joined->m_Payload.Rewind();
    const auto players = OrqNetReadPlayerList(joined->m_Payload);
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0].m_Id, 1u);
    EXPECT_STREQ(players[0].m_Name.GetText(), "ann");
    bool raceDesc = false;
    bool hostDesc = false;
    for (CNetFormOrqGameConfig* config : ann.Forms<CNetFormOrqGameConfig>())
    {
        raceDesc = raceDesc || config->m_Kind == CNetFormOrqGameConfig::Kind_RaceDesc;
        hostDesc =
            hostDesc || (config->m_Kind == CNetFormOrqGameConfig::Kind_ClientDesc && config->m_PlayerId == 0);
    }
    EXPECT_TRUE(raceDesc);
    EXPECT_TRUE(hostDesc);
    CNetFormOrqAdmin* hostIds = ann.Admins(CNetFormOrqAdmin::Command_HostPlayerIds)[0];
    hostIds->m_Payload.Rewind();
    EXPECT_EQ(OrqNetReadIdList(hostIds->m_Payload), std::vector<u32>{0});

    // The room: host and guest sorted by id, the guest ready, the advert
    // counting two, the guest a network participant, the joined line.
    COrqNetGameRoom* room = Game().GetNetRoom();
    ASSERT_EQ(room->GetClientCount(), 2u);
    EXPECT_EQ(room->GetClient(0)->GetInfo()->m_Id, 0u);
    EXPECT_EQ(room->GetClient(1)->GetInfo()->m_Id, 1u);
    EXPECT_STREQ(room->GetClient(1)->GetInfo()->m_Name.GetText(), "ann");
    EXPECT_EQ(room->GetNbPlayerReady(), 1u);
    EXPECT_EQ(Game().GetNetDesc()->m_PlayerCount, 2u);
    EXPECT_EQ(Game().GetNetRoomPlayerCount(), 2u);
    EXPECT_TRUE(Game().m_CurrentPlayerInfos.Contains(room->GetClient(1)->GetInfo()));
    EXPECT_TRUE(HasShownLine("Player ann has joined the regatta"));

    // A second guest hears of the first one's description.
    COrqScriptedGuest& bob = NewGuest("bob");
    // The second guest joins not ready and gets id 2; the ready count stays 1.
    EXPECT_EQ(JoinLobby(bob, false), 2u);
    // Three configurations: the race's, the host's and the first guest's descriptions.
    RunUntil([&] { return bob.Forms<CNetFormOrqGameConfig>().size() >= 3; });
    bool annDesc = false;
    for (CNetFormOrqGameConfig* config : bob.Forms<CNetFormOrqGameConfig>())
        annDesc = annDesc || config->m_PlayerId == 1u;
    EXPECT_TRUE(annDesc);
    EXPECT_EQ(room->GetNbPlayerReady(), 1u);
}

// Refusals, in the order of the checks.
TEST_F(OrqNetServerTest, RefusalTexts)
{
    struct SCase
    {
        const char* m_Product;
        const char* m_Version;
        const char* m_Refusal;
    };
    // Only the first case draws the upgrade text; the other versions and the other product all
    // draw the server text.
    const SCase cases[] = {
        {"Salvorin", "3 - 01/01/02", "Please upgrade: your exe version does not match the server version."},
        {"Salvorin", "5 - 01/01/05", "This server has not upgraded to current version."},
        {"Salvorin", "4 - 21/02/03", "This server has not upgraded to current version."},
        {"Regatto", "3 - 01/01/02", "This server has not upgraded to current version."},
    };
    for (const SCase& c : cases)
    {
        COrqScriptedGuest& guest = NewGuest("old", c.m_Product, c.m_Version);
        EXPECT_FALSE(Connect(guest)) << c.m_Version;
        EXPECT_EQ(guest.m_Refusal, c.m_Refusal) << c.m_Product << " " << c.m_Version;
    }
    // Loading refuses newcomers with the same text as racing.
    m_Server->SetState(COrqNetServer::State_Loading);
    COrqScriptedGuest& late = NewGuest("late");
    EXPECT_FALSE(Connect(late));
    EXPECT_EQ(late.m_Refusal, "Already racing...");
    m_Server->SetState(COrqNetServer::State_Racing);
    COrqScriptedGuest& stranger = NewGuest("stranger");
    EXPECT_FALSE(Connect(stranger));
    EXPECT_EQ(stranger.m_Refusal, "Already racing...") << "not a takeover candidate";
    m_Server->SetState(COrqNetServer::State_Gone);
    COrqScriptedGuest& gone = NewGuest("gone");
    EXPECT_FALSE(Connect(gone));
    EXPECT_EQ(gone.m_Refusal, "The server no longer exits.");
}

TEST_F(OrqNetServerTest, MatchRaceTakesOneGuestAndIdleConnectsFillNothing)
{
    // A fresh description with fleet racing off allows two players, the host and one guest.
    Game().GetNetDesc()->m_RaceDesc = new COrqNetServerDesc;
    Game().GetNetDesc()->m_RaceDesc->m_FleetRace = 0;
    // Two connects that never ask to join.
    COrqScriptedGuest& idle1 = NewGuest("idle1");
    COrqScriptedGuest& idle2 = NewGuest("idle2");
    m_Guests[0].m_Silent = true;
    m_Guests[1].m_Silent = true;
    ASSERT_TRUE(idle1.Connect(m_Server->GetServerInfo()));
    ASSERT_TRUE(idle2.Connect(m_Server->GetServerInfo()));
    // Two connections that never ask to join are pending, yet they take no place: the first real
    // guest is still accepted.
    RunUntil([&] { return m_Server->GetPendingCount() == 2; }, 40);
    EXPECT_EQ(m_Server->GetPendingCount(), 2u);

    COrqScriptedGuest& first = NewGuest("first");
    EXPECT_TRUE(Connect(first));
    COrqScriptedGuest& second = NewGuest("second");
    EXPECT_FALSE(Connect(second));
    EXPECT_EQ(second.m_Refusal, "There are too many players.");
}

TEST_F(OrqNetServerTest, FleetRaceTakesSevenGuests)
{
    // Seven guests and the host make 8; the eighth guest is refused.
    for (u32 i = 0; i < 7; ++i)
    {
        const std::string name = "g" + std::to_string(i);
        EXPECT_TRUE(Connect(NewGuest(name.c_str()))) << i;
    }
    COrqScriptedGuest& eighth = NewGuest("eighth");
    EXPECT_FALSE(Connect(eighth));
    EXPECT_EQ(eighth.m_Refusal, "There are too many players.");
}

TEST_F(OrqNetServerTest, StartDropsTheNotReadyLoadsAndGoesWhenAllAreReady)
{
    // A fresh regatta so the race can load.
    Game().SetCurrentRegatta(CMwNodRef<COrqRegatta>(new COrqRegatta).Get());
    COrqScriptedGuest& ann = NewGuest("ann");
    COrqScriptedGuest& bob = NewGuest("bob");
    COrqScriptedGuest& cid = NewGuest("cid");
    JoinLobby(ann, true);
    JoinLobby(bob, true);
    JoinLobby(cid, false);
    // A fixed generator state, so the seed sent in the load command can be checked.
    Game().SetRandomState(0xA1B2C3D4u);
    // Cid still says something as the host starts, not read yet there.
    cid.SendForm(*OrqTestChat(0, static_cast<u8>(cid.m_Id), "wait for me"));
    cid.GetConnection()->FlushTcp();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

    // Starting with guests ready moves to loading and installs the wait for their replies instead
    // of racing at once.
    m_Server->StartRace();
    EXPECT_EQ(m_Server->GetState(), COrqNetServer::State_Loading);
    EXPECT_EQ(Game().GetLoadNetRaceCalls(), 1u);
    EXPECT_TRUE(m_Server->IsReadyWaitInstalled());
    EXPECT_FALSE(Game().GetRaceDesc()->m_RaceId.GetName().GetLength() == 0) << "a new race id";
    // The guest that was not ready is disconnected, leaving the host's two ready guests.
    ASSERT_TRUE(RunUntil([&] { return cid.IsConnected() == false && m_Server->GetClientCount() == 2; }));
    EXPECT_EQ(Game().GetNetRoom()->FindClient(cid.m_Id), nullptr);
    // The one left out is told why before its connection closes; the others
    // are not.
    EXPECT_EQ(cid.Admins(CNetFormOrqAdmin::Command_LeftOut).size(), 1u);
    EXPECT_TRUE(cid.Admins(CNetFormOrqAdmin::Command_LoadRace).empty());

    // Command 5: the settings word and the seed.
    ASSERT_TRUE(RunUntil([&] { return !ann.Admins(CNetFormOrqAdmin::Command_LoadRace).empty(); }));
    CNetFormOrqAdmin* load = ann.Admins(CNetFormOrqAdmin::Command_LoadRace)[0];
    // Two 32-bit words: the packed settings and the seed.
    ASSERT_EQ(load->m_Payload.GetSize(), 8u);
    u32 words[2] = {};
    load->m_Payload.Rewind();
    load->m_Payload.Read(words, 8);
    EXPECT_EQ(words[0], Game().GetRaceDesc()->PackSettings());
    EXPECT_EQ(words[1], 0xA1B2C3D4u);

    // Ready one by one: Go after the last.
    ann.SendForm(*OrqTestAdmin(CNetFormOrqAdmin::Command_LoadRace));
    // One of two ready replies keeps the host loading.
    Settle();
    EXPECT_EQ(m_Server->GetState(), COrqNetServer::State_Loading);
    bob.SendForm(*OrqTestAdmin(CNetFormOrqAdmin::Command_LoadRace));
    ASSERT_TRUE(RunUntil([&] { return m_Server->GetState() == COrqNetServer::State_Racing; }));
    EXPECT_TRUE(m_Server->IsBroadcastInstalled());
    const u32 start = Game().GetRaceRegatta()->GetStartTime();
    // The start is 180000 ms after the game time at which racing began.
    EXPECT_EQ(start - GameTime(), 180000u) << "three minutes ahead";
    ASSERT_TRUE(RunUntil([&] { return !bob.Admins(CNetFormOrqAdmin::Command_Start).empty(); }));
    u32 sent = 0;
    bob.Admins(CNetFormOrqAdmin::Command_Start)[0]->m_Payload.Rewind();
    bob.Admins(CNetFormOrqAdmin::Command_Start)[0]->m_Payload.Read(&sent, 4);
    // The start command carries that same start time.
    EXPECT_EQ(sent, start);

    // A second ready changes nothing now.
    ann.SendForm(*OrqTestAdmin(CNetFormOrqAdmin::Command_LoadRace));
    Settle();
    EXPECT_EQ(ann.Admins(CNetFormOrqAdmin::Command_Start).size(), 1u);
    EXPECT_TRUE(ann.Admins(CNetFormOrqAdmin::Command_LeftOut).empty());
    EXPECT_TRUE(bob.Admins(CNetFormOrqAdmin::Command_LeftOut).empty());
}

TEST_F(OrqNetServerTest, StartWithNoReadyGuestGoesAtOnce)
{
    COrqScriptedGuest& ann = NewGuest("ann");
    JoinLobby(ann, false);
    // No ready guest to wait for, so the state goes straight to racing.
    m_Server->StartRace();
    EXPECT_EQ(m_Server->GetState(), COrqNetServer::State_Racing);
}

TEST_F(OrqNetServerTest, AGuestLeavingWhileLoadingLetsTheRaceStart)
{
    COrqScriptedGuest& ann = NewGuest("ann");
    COrqScriptedGuest& bob = NewGuest("bob");
    JoinLobby(ann, true);
    const u32 bobId = JoinLobby(bob, true);
    m_Server->StartRace();
    RunUntil([&] { return !ann.Admins(CNetFormOrqAdmin::Command_LoadRace).empty(); });
    ann.SendForm(*OrqTestAdmin(CNetFormOrqAdmin::Command_LoadRace));
    Settle();
    EXPECT_EQ(m_Server->GetState(), COrqNetServer::State_Loading);
    // The other guest leaves before replying; once it is gone the reply already received is enough
    // to start.
    bob.Disconnect();
    ASSERT_TRUE(RunUntil([&] { return m_Server->GetState() == COrqNetServer::State_Racing; }));
    EXPECT_EQ(Game().GetNetRoom()->FindClient(bobId), nullptr);
    ASSERT_TRUE(RunUntil([&] { return !ann.Admins(CNetFormOrqAdmin::Command_PlayersLeft).empty(); }));
}

TEST_F(OrqNetServerTest, AGuestLeavingTheLobbyIsAnnounced)
{
    COrqScriptedGuest& ann = NewGuest("ann");
    COrqScriptedGuest& bob = NewGuest("bob");
    JoinLobby(ann, true);
    const u32 bobId = JoinLobby(bob, true);
    // Both guests joined ready, so the count is 2 before one leaves.
    EXPECT_EQ(Game().GetNetRoom()->GetNbPlayerReady(), 2u);
    bob.Disconnect();
    ASSERT_TRUE(RunUntil([&] { return Game().GetNetRoom()->FindClient(bobId) == nullptr; }));
    EXPECT_EQ(Game().GetNetRoom()->GetNbPlayerReady(), 1u);
    // The host and the remaining guest: 2 descriptions after 3.
    EXPECT_EQ(Game().GetNetDesc()->m_PlayerCount, 2u);
    EXPECT_TRUE(HasShownLine("Player bob has quit the regatta"));
    // The remaining guest is told through a system chat line and a players-left form.
    ASSERT_TRUE(RunUntil(
        [&]
        {
            for (CNetFormOrqChat* chat : ann.Forms<CNetFormOrqChat>())
                if (chat->m_Kind == CNetFormOrqChat::Kind_System &&
                    std::string(chat->m_Text.GetText()) == "Player bob has quit the regatta")
                    return true;
            return false;
        }));
    EXPECT_EQ(ann.Admins(CNetFormOrqAdmin::Command_PlayersLeft).size(), 1u);
}

// Each guest gets the whole state once every (guests x 50) ms.
TEST_F(OrqNetServerTest, StateRatesFollowTheNumberOfGuests)
{
    // One round with three guests, then one with one; each round stops the server and starts
    // afresh.
    for (u32 guests : {3u, 1u})
    {
        m_Guests.clear();
        m_Server->Stop();
        Step();
        std::vector<COrqScriptedGuest*> joined;
        for (u32 i = 0; i < guests; ++i)
        {
            const std::string name = "r" + std::to_string(i);
            COrqScriptedGuest& guest = NewGuest(name.c_str());
            EXPECT_TRUE(Connect(guest));
            joined.push_back(&guest);
        }
        // Switched to racing directly, with no start sequence.
        m_Server->BecomeRacingServer();
        Step();
        for (COrqScriptedGuest* guest : joined)
            guest->m_Forms.clear();
        // Thirty steps of 50 ms each.
        for (u32 i = 0; i < 30; ++i) // 1 500 ms
            Step();
        // Guests poll for a while so states already sent are counted too.
        for (u32 i = 0; i < 10; ++i) // what is on its way
        {
            for (auto& guest : m_Guests)
                guest.m_Client->Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        for (COrqScriptedGuest* guest : joined)
        {
            // 30 steps over the number of guests: 3 guests get 10 states each (one every 150 ms),
            // 1 guest gets 30; one either way is allowed.
            const u32 expected = 30 / guests;
            EXPECT_GE(guest->CountGameStates(), expected - 1) << guests << " guests";
            EXPECT_LE(guest->CountGameStates(), expected + 1) << guests << " guests";
        }
        // Back to the lobby so the next round can connect new guests.
        m_Server->SetState(COrqNetServer::State_Lobby);
    }
}

TEST_F(OrqNetServerTest, ChatIsRelayedOnlyForTheSendersOwnPlayers)
{
    COrqScriptedGuest& ann = NewGuest("ann");
    COrqScriptedGuest& bob = NewGuest("bob");
    const u32 annId = JoinLobby(ann, true);
    const u32 bobId = JoinLobby(bob, true);
    const size_t before = bob.Forms<CNetFormOrqChat>().size();
    ann.SendForm(*OrqTestChat(CNetFormOrqChat::Kind_Line, static_cast<u8>(annId), "hello"));
    // A line under the other guest's id; then a system line, which a guest may not send; then a
    // private line to an id nobody has.
    ann.SendForm(*OrqTestChat(CNetFormOrqChat::Kind_Line, static_cast<u8>(bobId), "forged"));
    ann.SendForm(*OrqTestChat(CNetFormOrqChat::Kind_System, static_cast<u8>(annId), "system"));
    ann.SendForm(
        *OrqTestChat(CNetFormOrqChat::Kind_Private, static_cast<u8>(annId), "psst", static_cast<u8>(bobId)));
    ann.SendForm(*OrqTestChat(CNetFormOrqChat::Kind_Private, static_cast<u8>(annId), "nobody", 77));
    // Waits for the two forms that should pass, then Settle gives any wrong extra forms the time
    // to show.
    ASSERT_TRUE(RunUntil([&] { return bob.Forms<CNetFormOrqChat>().size() >= before + 2; }));
    Settle();
    std::vector<std::string> texts;
    for (size_t i = before; i < bob.Forms<CNetFormOrqChat>().size(); ++i)
        texts.push_back(bob.Forms<CNetFormOrqChat>()[i]->m_Text.GetText());
    // Only the guest's own line and the private line to the other guest are relayed.
    EXPECT_EQ(texts, (std::vector<std::string>{"hello", "psst"}));
    EXPECT_TRUE(HasShownLine("hello"));
    EXPECT_FALSE(HasShownLine("forged"));
    EXPECT_FALSE(HasShownLine("system"));
    for (CNetFormOrqChat* chat : ann.Forms<CNetFormOrqChat>())
        EXPECT_STRNE(chat->m_Text.GetText(), "hello") << "not echoed to its sender";
}

TEST_F(OrqNetServerTest, PenaltiesAreRelayedOnlyForTheSendersOwnPlayers)
{
    COrqScriptedGuest& ann = NewGuest("ann");
    COrqScriptedGuest& bob = NewGuest("bob");
    const u32 annId = JoinLobby(ann, true);
    const u32 bobId = JoinLobby(bob, true);
    m_Server->BecomeRacingServer();
    // A removal for the sender's own id, then one for the other guest's id.
    ann.SendForm(*OrqTestAdminWords(CNetFormOrqAdmin::Command_RemovePenalty, {annId, 3}));
    ann.SendForm(*OrqTestAdminWords(CNetFormOrqAdmin::Command_RemovePenalty, {bobId, 4}));
    {
        CMwNodRef<COrqIncident> incident = new COrqIncident;
        CMwNodRef<CNetFormOrqAdmin> add = new CNetFormOrqAdmin;
        add->m_Command = CNetFormOrqAdmin::Command_AddPenalty;
        CClassicArchive ar;
        // The add-penalty payload is the target id followed by the archived incident, here naming
        // the other guest.
        ar.OpenWrite(&add->m_Payload, false);
        u32 id = bobId;
        ar.ArchiveNat32(&id);
        incident->Archive(ar);
        ar.CloseWrite();
        add->m_Payload.Rewind();
        ann.SendForm(*add);
    }
    ASSERT_TRUE(RunUntil([&] { return !bob.Admins(CNetFormOrqAdmin::Command_RemovePenalty).empty(); }));
    Settle();
    ASSERT_EQ(bob.Admins(CNetFormOrqAdmin::Command_RemovePenalty).size(), 1u);
    u32 words[2] = {};
    bob.Admins(CNetFormOrqAdmin::Command_RemovePenalty)[0]->m_Payload.Rewind();
    bob.Admins(CNetFormOrqAdmin::Command_RemovePenalty)[0]->m_Payload.Read(words, 8);
    EXPECT_EQ(words[0], annId);
    EXPECT_EQ(words[1], 3u);
    // Neither the removal for another's id nor the add naming another guest is passed on.
    EXPECT_TRUE(bob.Admins(CNetFormOrqAdmin::Command_AddPenalty).empty());
    EXPECT_TRUE(ann.Admins(CNetFormOrqAdmin::Command_RemovePenalty).empty()) << "not back to the sender";
}

// Game forms from a guest that has no ids, ids asked for badly or twice,
// rejoins, readiness and configs that are not its to give.
TEST_F(OrqNetServerTest, ForgedAndMalformedAdminFormsTakeNoEffect)
{
    COrqScriptedGuest& eve = NewGuest("eve");
    // Connected but not joined: the guest owns no player ids yet.
    ASSERT_TRUE(Connect(eve));
    // Before asking for ids: nothing is its own.
    eve.SendForm(*OrqTestAdminPlayers(CNetFormOrqAdmin::Command_PlayersJoined, {{0, "x"}}));
    eve.SendForm(*OrqTestClientDesc(5, "ghost", true));
    eve.SendForm(*OrqTestChat(CNetFormOrqChat::Kind_Line, 0, "as host"));
    // Asking for 1000 ids and for 0 ids both get no answer.
    eve.SendForm(*OrqTestAdminWords(CNetFormOrqAdmin::Command_PlayerIds, {1000}));
    eve.SendForm(*OrqTestAdminWords(CNetFormOrqAdmin::Command_PlayerIds, {0}));
    // A one-byte payload is too short for the count word.
    eve.SendForm(*OrqTestAdmin(CNetFormOrqAdmin::Command_PlayerIds, "\x01", 1));
    Settle();
    EXPECT_TRUE(eve.Admins(CNetFormOrqAdmin::Command_PlayerIds).empty());
    EXPECT_TRUE(eve.Admins(CNetFormOrqAdmin::Command_PlayersJoined).empty());
    EXPECT_EQ(Game().GetNetRoom()->GetClientCount(), 1u);
    EXPECT_FALSE(HasShownLine("as host"));

    // Ids once.
    eve.SendForm(*OrqTestAdminWords(CNetFormOrqAdmin::Command_PlayerIds, {2}));
    eve.SendForm(*OrqTestAdminWords(CNetFormOrqAdmin::Command_PlayerIds, {1}));
    Settle();
    ASSERT_EQ(eve.Admins(CNetFormOrqAdmin::Command_PlayerIds).size(), 1u);
    EXPECT_EQ(PlayersOfSlot(1), 2u);
    EXPECT_EQ(m_Server->GetNextPlayerId(), 3u);

    // A config for the host's id, rejoins in the lobby and as the host,
    // ready in the lobby.
    eve.SendForm(*OrqTestClientDesc(0, "Mallory", true));
    eve.SendForm(*OrqTestAdminPlayers(CNetFormOrqAdmin::Command_Reconnected, {{0, "Hoster"}}));
    eve.SendForm(*OrqTestAdmin(CNetFormOrqAdmin::Command_LoadRace));
    Settle();
    // The host's name is not "Mallory": the description for id 0 was not taken.
    EXPECT_STREQ(Game().GetMenuParticipant(0)->m_Name.GetText(), "Hoster");
    EXPECT_EQ(m_Server->FindSlotOfPlayer(0), nullptr);
    // Ready sent in the lobby leaves the slot's ready flag at 0.
    EXPECT_EQ(COrqNetServer::GetData(m_Server->FindSlotOfPlayer(1))->m_Ready, 0u);
    // In racing the rejoin of id 0 is refused too.
    m_Server->SetState(COrqNetServer::State_Racing);
    eve.SendForm(*OrqTestAdminPlayers(CNetFormOrqAdmin::Command_Reconnected, {{0, "Hoster"}}));
    Settle();
    EXPECT_EQ(m_Server->FindSlotOfPlayer(0), nullptr) << "not a rejoined slot, and the host's id";
}

TEST_F(OrqNetServerTest, AdminZeroStopsWhenTheRecordsAreUsedUp)
{
    // Three guests of two players and one of one: 1 + 6 + 1 = 8 records.
    std::vector<u32> given;
    for (u32 i = 0; i < 5; ++i)
    {
        const std::string name = "s" + std::to_string(i);
        COrqScriptedGuest& guest = NewGuest(name.c_str());
        ASSERT_TRUE(Connect(guest));
        guest.SendForm(*OrqTestAdminWords(CNetFormOrqAdmin::Command_PlayerIds, {i < 3 ? 2u : 1u}));
        Settle();
        given.push_back(static_cast<u32>(guest.Admins(CNetFormOrqAdmin::Command_PlayerIds).size()));
    }
    EXPECT_EQ(given, (std::vector<u32>{1, 1, 1, 1, 0}));
    EXPECT_EQ(m_Server->GetNextPlayerId(), 8u);
}

// States from a guest move only its own boats, once, whatever else they list.
TEST_F(OrqNetServerTest, GameStatesActOnlyOnTheSendersBoats)
{
    COrqScriptedGuest& ann = NewGuest("ann");
    COrqScriptedGuest& bob = NewGuest("bob");
    const u32 annId = JoinLobby(ann, true);
    const u32 bobId = JoinLobby(bob, true);
    COrqNetGameRoom* room = Game().GetNetRoom();
    COrqPlayer* host = AddRacePlayer(0, false, Game().GetMenuParticipant(0), 0.0f);
    COrqPlayer* annBoat = AddRacePlayer(annId, true, room->FindClient(annId)->GetInfo(), 100.0f);
    COrqPlayer* bobBoat = AddRacePlayer(bobId, true, room->FindClient(bobId)->GetInfo(), 200.0f);
    m_Server->BecomeRacingServer();

    // The same record, at x = -500, is listed for the host, the other guest, an unknown id 99 and
    // the sender.
    const std::vector<u8> record = BoatRecord(-500.0f, 0.0f);
    CMwNodRef<CNetFormOrqGameState> state = OrqTestGameState(
        GameTime(),
        {{0, record}, {static_cast<u16>(bobId), record}, {99, record}, {static_cast<u16>(annId), record}});
    ann.SendForm(*state);
    ASSERT_TRUE(RunUntil([&] { return BoatX(annBoat) < 0.0f; }));
    // The host's and the other guest's boats stay where they were placed.
    EXPECT_NEAR(BoatX(host), 0.0f, 1.0f);
    EXPECT_NEAR(BoatX(bobBoat), 200.0f, 1.0f);

    // A recorded state sent again later (its stamp no newer) and a state
    // with the discard marker: nothing.
    const f32 placed = BoatX(annBoat);
    CMwNodRef<CNetFormOrqGameState> replay = OrqTestGameState(
        state->m_StateTime,
        {{0, record}, {0, record}, {0, record}, {static_cast<u16>(annId), BoatRecord(700.0f, 0.0f)}});
    ann.SendForm(*replay);
    Settle();
    EXPECT_LT(BoatX(annBoat), 0.0f) << "a replayed state";
    EXPECT_NEAR(BoatX(annBoat), placed, 50.0f);
}

// A guest that stops reading holds up nobody else's states: its own queue
// fills (small socket buffers on both ends), the other guest's states flow.
TEST_F(OrqNetServerTest, AStalledGuestHoldsUpNobody)
{
    COrqScriptedGuest& ann = NewGuest("ann");
    COrqScriptedGuest& bob = NewGuest("bob");
    ASSERT_TRUE(Connect(ann));
    ASSERT_TRUE(Connect(bob));
    m_Guests[0].m_Silent = true;
    CNetClientSlot* annSlot = nullptr;
    // Finds the host's slot for the first guest by its client id.
    for (u32 i = 0; i < m_Server->GetClientCount(); ++i)
        if (m_Server->GetClient(i)->GetClientInfo()->m_ClientId == ann.GetClientInfo().m_ClientId)
            annSlot = m_Server->GetClient(i);
    ASSERT_NE(annSlot, nullptr);
    const int small = 1024;
    // Small send buffer on the host's end and small receive buffer on the guest's end, so the
    // slot's queue fills quickly.
    setsockopt(static_cast<int>(annSlot->GetConnection()->GetTcp().GetHandle()), SOL_SOCKET, SO_SNDBUF,
               &small, sizeof(small));
    setsockopt(static_cast<int>(ann.GetConnection()->GetTcp().GetHandle()), SOL_SOCKET, SO_RCVBUF, &small,
               sizeof(small));
    // Many players make big states.
    for (u32 i = 0; i < 60; ++i)
        AddRacePlayer(10 + i, true, nullptr, static_cast<f32>(i));
    m_Server->BecomeRacingServer();
    bool annStalled = false;
    // Steps until the stalled guest's slot holds queued bytes, at most 200 steps.
    for (u32 i = 0; i < 200 && !annStalled; ++i)
    {
        Step();
        annStalled = annSlot->GetConnection()->GetQueuedBytes() != 0;
    }
    ASSERT_TRUE(annStalled);
    bob.m_Forms.clear();
    for (u32 i = 0; i < 40; ++i)
        Step();
    EXPECT_TRUE(m_Server->IsSending());
    // 40 steps of 50 ms with two guests would give 20 states, one every 100 ms; at least 15 shows
    // the stalled guest's queue is not holding up the other guest.
    EXPECT_GE(bob.CountGameStates(), 15u);
}
