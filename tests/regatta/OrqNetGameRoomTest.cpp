// The lobby (descriptions sorted by participant id, ready count, advert,
// participants, race-kind chooser, descriptions from peers) and the server
// browser's room (hosts told apart by address and port, searches, names).
#include "regatta/net/OrqNetGameRoom.h"

#include "control/ControlEnum.h"
#include "game/GameMenu.h"
#include "game/GameMenuFrame.h"
#include "regatta/net/OrqNetMasterServer.h"
#include "regatta/net/OrqNetServerListRoom.h"
#include "scene/Scene2d.h"

#include "OrqNetTestUtil.h"

#include <gtest/gtest.h>

// Fixture that builds one room on first use and holds a reference to every record it makes, so the
// records stay alive for the whole test while the room points at them.
class OrqNetGameRoomTest : public COrqNetGameFixture
{
protected:
    // Made on the first call, from the fixture's game; every later call returns the same room.
    COrqNetGameRoom& Room()
    {
        if (!m_Room)
            m_Room = new COrqNetGameRoom(&Game());
        return *m_Room;
    }
    // Each call makes a new record with only its id set; the vector keeps it alive, so the raw
    // pointer returned stays valid for the rest of the test.
    COrqPlayerInfo* Record(u32 id)
    {
        m_Records.emplace_back(new COrqPlayerInfo);
        m_Records.back()->m_Id = id;
        return m_Records.back().Get();
    }
    // Reads the ids in the room's index order, so comparing with a sorted vector checks the room's
    // ordering, not just its contents.
    std::vector<u32> Ids()
    {
        std::vector<u32> ids;
        for (u32 i = 0; i < Room().GetClientCount(); ++i)
            ids.push_back(Room().GetClient(i)->GetInfo()->m_Id);
        return ids;
    }

    // Empty until Room() is first called.
    CMwNodRef<COrqNetGameRoom> m_Room;
    std::vector<CMwNodRef<COrqPlayerInfo>> m_Records;
};

// The ids go in as 5, 2, 9 and come out as 2, 5, 9, so AddClient inserts in id order rather than
// appending; the net description's player count follows every add and remove.
TEST_F(OrqNetGameRoomTest, DescriptionsStaySortedAndCounted)
{
    for (u32 id : {5u, 2u, 9u})
        Room().AddClient(Record(id));
    EXPECT_EQ(Ids(), (std::vector<u32>{2, 5, 9}));
    EXPECT_EQ(Game().GetNetDesc()->m_PlayerCount, 3u);
    // An index is a position in the sorted order: id 9 sits third, index 2; an id that is not
    // present gives -1.
    EXPECT_EQ(Room().IndexOfClient(9), 2);
    EXPECT_EQ(Room().IndexOfClient(4), -1);
    EXPECT_EQ(Room().GetServerDesc(), Game().GetRaceDesc());

    // Marking 5 ready twice and 2 once gives 2, not 3, so a repeated SetReady with the same value
    // is not counted again.
    Room().SetReady(5, true);
    Room().SetReady(5, true);
    Room().SetReady(2, true);
    EXPECT_EQ(Room().GetNbPlayerReady(), 2u);
    Room().SetReady(2, false);
    EXPECT_EQ(Room().GetNbPlayerReady(), 1u);
    // Removing a participant that is still ready takes it out of the ready count too: 1 before, 0
    // after.
    Room().RemoveClient(5);
    EXPECT_EQ(Room().GetNbPlayerReady(), 0u) << "the only ready one left";
    EXPECT_EQ(Ids(), (std::vector<u32>{2, 9}));
    EXPECT_EQ(Game().GetNetDesc()->m_PlayerCount, 2u);
    Room().RemoveClient(77); // unknown: nothing
    EXPECT_EQ(Room().GetClientCount(), 2u);
}

// The frame and the control are named with the room's own ids, so the room can find the chooser in
// the shown menu.
TEST_F(OrqNetGameRoomTest, TheChooserLocksWithThreeAndUnlocksBackToTwo)
{
    CMwNodRef<CScene2d> scene = new CScene2d;
    scene->CreateSector(-1, -1, 1, 1);
    Game().SetMenuScene2d(scene.Get());
    CMwNodRef<CGameMenu> menu = new CGameMenu;
    menu->SetScene2d(scene.Get());
    CGameMenuFrame* frame = menu->NewFrame();
    *frame->GetMwIdPtr() = MwId::CreateFromName(COrqNetGameRoom::PlayerListFrame);
    CMwNodRef<CControlEnum> chooser = new CControlEnum;
    *chooser->GetMwIdPtr() = MwId::CreateFromName(COrqNetGameRoom::RaceKindControl);
    // Both focus flags start set, so the test can see the lock clear them and the unlock restore
    // them.
    chooser->SetFlag(CControl::Flag_CanHaveFocus | CControl::Flag_IsMouseFocus, true);
    frame->AddChild(chooser.Get());
    Game().ShowMenu(menu.Get(), false);

    Room().AddClient(Record(0));
    // The lock is asked for while the room holds one description; the chooser only turns read-only
    // once a third description arrives, here through the peer path rather than AddClient.
    Room().SetRaceKindLocked(true);
    EXPECT_FALSE(chooser->IsReadOnly()) << "one description: nothing";
    Room().AddClient(Record(1));
    // A third participant arrives from a peer.
    Room().OnClientDescReceived(*OrqTestClientDesc(2, "third", false));
    EXPECT_TRUE(chooser->IsReadOnly());
    EXPECT_FALSE(chooser->HasFlag(CControl::Flag_CanHaveFocus));
    EXPECT_FALSE(chooser->HasFlag(CControl::Flag_IsMouseFocus));
    // Locked, the chooser's first colour channel is 0.5 and the fourth 1; after unlocking, the
    // second channel reads 1.
    EXPECT_EQ(chooser->m_Color[0], 0.5f);
    EXPECT_EQ(chooser->m_Color[3], 1.0f);
    // Back to two descriptions: every change made by the lock is undone, read-only state and both
    // focus flags alike.
    Room().RemoveClient(2);
    EXPECT_FALSE(chooser->IsReadOnly());
    EXPECT_TRUE(chooser->HasFlag(CControl::Flag_CanHaveFocus));
    EXPECT_TRUE(chooser->HasFlag(CControl::Flag_IsMouseFocus));
    EXPECT_EQ(chooser->m_Color[1], 1.0f);
}

TEST_F(OrqNetGameRoomTest, PeerDescriptionsTakeFreeRecordsUntilNoneIsLeft)
{
    // The host's own record is menu participant 0, so the first peer description is given the next
    // free one, participant 1.
    Room().AddClient(Game().GetMenuParticipant(0));
    // True means a new participant was added; the description says ready, so the ready count
    // becomes 1.
    EXPECT_TRUE(Room().OnClientDescReceived(*OrqTestClientDesc(4, "four", true)));
    COrqPlayerInfo* four = Room().FindClient(4)->GetInfo();
    EXPECT_EQ(four, Game().GetMenuParticipant(1));
    EXPECT_EQ(four->m_PlayerType, static_cast<u32>(EOrqPlayerType_Net));
    EXPECT_TRUE(Game().m_CurrentPlayerInfos.Contains(four));
    EXPECT_EQ(Room().GetNbPlayerReady(), 1u);

    // The same participant again: only the description changes.
    EXPECT_FALSE(Room().OnClientDescReceived(*OrqTestClientDesc(4, "renamed", false)));
    EXPECT_EQ(Room().GetClientCount(), 2u);
    EXPECT_STREQ(four->m_Name.GetText(), "renamed");
    EXPECT_EQ(Room().GetNbPlayerReady(), 0u);

    // A payload naming another id does not move the record.
    CMwNodRef<CNetFormOrqGameConfig> lying = OrqTestClientDesc(0, "liar", false);
    lying->m_PlayerId = 4;
    Room().OnClientDescReceived(*lying);
    EXPECT_EQ(four->m_Id, 4u);
    EXPECT_STREQ(four->m_Name.GetText(), "liar");

    // Up to the eight records; then refused, nothing added.
    for (u32 id = 10; id < 16; ++id)
        EXPECT_TRUE(Room().OnClientDescReceived(*OrqTestClientDesc(id, "p", false))) << id;
    EXPECT_EQ(Room().GetClientCount(), 8u);
    // With no free record left the description is refused: false, no client added, and id 20 not
    // found.
    EXPECT_FALSE(Room().OnClientDescReceived(*OrqTestClientDesc(20, "ninth", false)));
    EXPECT_EQ(Room().GetClientCount(), 8u);
    EXPECT_EQ(Room().FindClient(20), nullptr);

    // A short payload changes nothing.
    CMwNodRef<CNetFormOrqGameConfig> cut = OrqTestClientDesc(4, "cut", true);
    // Six bytes are too few for a whole description: the read fails, false is returned and the
    // name stays the one set before.
    cut->m_Payload.SetSize(6);
    EXPECT_FALSE(Room().OnClientDescReceived(*cut));
    EXPECT_STREQ(four->m_Name.GetText(), "liar");

    // A record that leaves frees its slot in the participants and the pool.
    Room().RemoveClient(4);
    EXPECT_FALSE(Game().m_CurrentPlayerInfos.Contains(four));
    EXPECT_TRUE(Room().OnClientDescReceived(*OrqTestClientDesc(21, "again", false)));
    EXPECT_EQ(Room().FindClient(21)->GetInfo(), four);
}

// Each server info gets the given address with port 0 and the same port passed twice, so every
// test host has one port value.
class OrqNetServerListRoomTest : public COrqNetGameFixture
{
protected:
    static CMwNodRef<CNetServerInfo> Server(u32 address, u16 port, const char* name)
    {
        CMwNodRef<CNetServerInfo> info = new CNetServerInfo;
        info->SetAddresses(CNetAddress(address, 0), port, port, name);
        return info;
    }
};

// Two finds with the same address and port make one row whatever their names; a different port
// makes a second row.
TEST_F(OrqNetServerListRoomTest, HostsAreToldApartByAddressAndPort)
{
    CMwNodRef<COrqNetServerListRoom> room = new COrqNetServerListRoom(nullptr, nullptr);
    // Cleared first so the check below shows that adding hosts marks the room changed.
    room->SetChanged(false);
    room->AddFoundServer(*Server(0x7F000001u, 2350, "alpha"));
    room->AddFoundServer(*Server(0x7F000001u, 2350, "alpha again"));
    room->AddFoundServer(*Server(0x7F000001u, 2351, "beta"));
    EXPECT_EQ(room->GetHostCount(), 2u);
    EXPECT_TRUE(room->IsChanged());
    EXPECT_EQ(room->GetHost(0)->m_IsGuest, 0u);
    EXPECT_EQ(room->CountHostingHosts(), 2u);
    // Lookup by server info compares address and port only: an empty name still finds the host at
    // index 1.
    EXPECT_EQ(room->FindHostByServerInfo(*Server(0x7F000001u, 2351, "")), 1);

    // Names: exact, and never the empty one.
    room->AddFoundServer(*Server(0x7F000002u, 2350, ""));
    room->AddFoundServer(*Server(0x7F000003u, 2350, "Charlie"));
    EXPECT_EQ(room->FindHostByName("beta"), 1);
    // Lookup by name is exact: a different letter case finds nothing.
    EXPECT_EQ(room->FindHostByName("Beta"), -1);
    EXPECT_EQ(room->FindHostByName(""), -1);
    room->SetChanged(false);
    // The result places "Charlie" after "beta", which plain byte order would not, so the sort
    // ignores letter case for these names; the empty name still comes first.
    room->SortHostsByName();
    EXPECT_FALSE(room->IsChanged()) << "sorting changes no host";
    std::vector<std::string> names;
    for (u32 i = 0; i < room->GetHostCount(); ++i)
        names.push_back(room->GetHost(i)->m_HostName.GetText() ? room->GetHost(i)->m_HostName.GetText() : "");
    EXPECT_EQ(names, (std::vector<std::string>{"", "alpha", "beta", "Charlie"}));

    // At most 256 hosts.
    for (u32 i = 0; i < 300; ++i)
        room->AddFoundServer(*Server(0x7F100000u + i, 2350, "many"));
    EXPECT_EQ(room->GetHostCount(), COrqNetServerListRoom::MaxHosts);
}

// A server on this machine answers the broadcast query from its network
// address and the loopback copy from 127.0.0.1: one row. Another server with
// the same advertised address but its own name or port keeps its row.
TEST_F(OrqNetServerListRoomTest, OneServerAnsweringFromTwoAddressesIsListedOnce)
{
    CMwNodRef<COrqNetServerListRoom> room = new COrqNetServerListRoom(nullptr, nullptr);
    const u32 advertised = 0xC0000205u; // the address the server gives itself
    // Each answer advertises the same address and session name; only the resolved addresses
    // change, standing for where the reply came from.
    auto answer = [&](u32 source, u16 port, const char* name)
    {
        CMwNodRef<CNetServerInfo> info = Server(advertised, port, name);
        info->m_SessionName = "Salvorin";
        info->m_ResolvedTcpAddress = CNetAddress(source, port);
        info->m_ResolvedUdpAddress = CNetAddress(source, port);
        return info;
    };
    // Same advertised address, port and name from two sources: one row, and it keeps the first
    // answer's resolved address.
    room->AddFoundServer(*answer(0x7F000001u, 2350, "vm_12"));
    room->AddFoundServer(*answer(advertised, 2350, "vm_12"));
    ASSERT_EQ(room->GetHostCount(), 1u);
    EXPECT_EQ(room->GetHost(0)->GetServerInfo()->m_ResolvedTcpAddress, CNetAddress(0x7F000001u, 2350));

    // A new name on the same port, then a new port with an old name: each keeps its own row, 3 in
    // all.
    room->AddFoundServer(*answer(0x7F000002u, 2350, "vm_13"));
    room->AddFoundServer(*answer(0x7F000003u, 2351, "vm_12"));
    EXPECT_EQ(room->GetHostCount(), 3u);
    EXPECT_EQ(room->CountHostingHosts(), 3u);
}

// Hosts made from an address and a name (not from a server description)
// are told apart by that address: each keeps its row.
TEST_F(OrqNetServerListRoomTest, HostsMadeFromAddressesKeepTheirRows)
{
    // The third address repeats the first; hosts made this way are matched by address alone.
    CMwNodRef<COrqNetServerListRoom> room = new COrqNetServerListRoom(nullptr, nullptr);
    for (u32 address : {0x0A000001u, 0x0A000002u, 0x0A000001u})
    {
        CMwNodRef<COrqNetMasterHost> host = new COrqNetMasterHost;
        host->SetAddress(CNetAddress(address, 0));
        host->SetHostName("listed");
        room->AddHost(host.Get());
    }
    ASSERT_EQ(room->GetHostCount(), 2u) << "the third repeats the first";
    // A host built from an address with port 0 reports port 7000 in its server info.
    EXPECT_EQ(room->GetHostServerInfo(1)->m_ResolvedTcpAddress, CNetAddress(0x0A000002u, 7000));
}

TEST_F(OrqNetServerListRoomTest, FindServersWithoutMasterEmptiesTheListFirst)
{
    // Sessions made with false: the room searches without a master server.
    MakeSessions(false);
    CSalvorin& game = Game();
    game.CreateServerListRoom();
    COrqNetServerListRoom* room = game.GetNetServerListRoom();
    ASSERT_NE(room, nullptr);
    room->AddFoundServer(*Server(0x7F000001u, 2350, "old"));
    // The old entry is gone as soon as FindServers returns, before any reply could be polled.
    room->FindServers();
    EXPECT_EQ(room->GetHostCount(), 0u) << "before any answer";
}

TEST_F(OrqNetServerListRoomTest, TheMasterServerHandsItsListToTheRoom)
{
    CMwNodRef<COrqNetMasterHost> advert = new COrqNetMasterHost;
    CMwNodRef<COrqNetMasterServer> master = new COrqNetMasterServer(advert.Get());
    CMwNodRef<COrqNetServerListRoom> room = new COrqNetServerListRoom(nullptr, master.Get());
    for (u32 i = 0; i < 3; ++i)
    {
        CMwNodRef<COrqNetMasterHost> host = new COrqNetMasterHost;
        // Ports come out as 2350, 2351 and 2350 again, so the third host repeats the first.
        host->SetFromServerInfo(*Server(0x7F000001u, static_cast<u16>(2350 + (i == 2 ? 0 : i)), "listed"));
        master->m_Hosts.Add(CMwNodRef<CNetMasterHost>(host.Get()));
    }
    // With no room attached the update hands nothing over.
    master->OnHostListUpdated();
    EXPECT_EQ(room->GetHostCount(), 0u) << "not attached yet";
    master->SetRoom(room.Get());
    master->OnHostListUpdated();
    EXPECT_EQ(room->GetHostCount(), 2u) << "the third repeats the first";
    // Handing the list over empties the master's own list.
    EXPECT_EQ(master->m_Hosts.GetCount(), 0u);
    // Dropping the test's last reference to the room also clears the master's pointer to it.
    room = nullptr;
    EXPECT_EQ(master->GetRoom(), nullptr);
}
