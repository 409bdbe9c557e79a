// The network game's tests: a game object on the manual clock with the
// game's 50 ms network steps, its host and guest sessions on 127.0.0.1 (the
// broadcast target and the local address pinned there, ports chosen by the
// system), the network steps run by hand, scripted guests (plain engine clients speaking the game forms)
// and a scripted host (a plain engine server), and the forms they send.
#pragma once

#include "../net/NetLoopbackPin.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "net/NetClient.h"
#include "net/NetServer.h"
#include "net/NetSystem.h"
#include "platform/Sockets.h"
#include "regatta/OrqControlPlayer.h"
#include "regatta/OrqControlPlayerNet.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/net/NetFormOrqAdmin.h"
#include "regatta/net/NetFormOrqChat.h"
#include "regatta/net/NetFormOrqGameConfig.h"
#include "regatta/net/NetFormOrqGameState.h"
#include "regatta/net/OrqNetClient.h"
#include "regatta/net/OrqNetClientDesc.h"
#include "regatta/net/OrqNetGameRoom.h"
#include "regatta/net/OrqNetMasterHost.h"
#include "regatta/net/OrqNetPayload.h"
#include "regatta/net/OrqNetServer.h"

#include "OrqNetRaceGame.h"
#include "OrqRaceControlFixture.h"
#include "SalvorinTestPort.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Stream only, accepting, every port free.
inline CNetConfig OrqNetTestConfig()
{
    CNetConfig config;
    config.m_AcceptClients = 1;
    return config;
}

inline CMwNodRef<CNetFormOrqAdmin> OrqTestAdmin(u8 command, const void* bytes = nullptr, u32 size = 0)
{
    CMwNodRef<CNetFormOrqAdmin> form = new CNetFormOrqAdmin;
    form->m_Command = command;
    if (size != 0)
        form->m_Payload.Write(bytes, size);
    form->m_Payload.Rewind();
    return form;
}

inline CMwNodRef<CNetFormOrqAdmin> OrqTestAdminWords(u8 command, std::vector<u32> words)
{
    return OrqTestAdmin(command, words.data(), static_cast<u32>(words.size() * 4));
}

inline CMwNodRef<CNetFormOrqAdmin> OrqTestAdminIds(u8 command, const std::vector<u32>& ids)
{
    CMwNodRef<CNetFormOrqAdmin> form = new CNetFormOrqAdmin;
    form->m_Command = command;
    OrqNetWriteIdList(form->m_Payload, ids);
    form->m_Payload.Rewind();
    return form;
}

inline CMwNodRef<CNetFormOrqAdmin> OrqTestAdminPlayers(u8 command,
                                                       const std::vector<SOrqNetPlayerEntry>& players)
{
    CMwNodRef<CNetFormOrqAdmin> form = new CNetFormOrqAdmin;
    form->m_Command = command;
    OrqNetWritePlayerList(form->m_Payload, players);
    form->m_Payload.Rewind();
    return form;
}

inline CMwNodRef<CNetFormOrqChat> OrqTestChat(u8 kind, u8 sender, const char* text, u8 target = 255)
{
    CMwNodRef<CNetFormOrqChat> form = new CNetFormOrqChat;
    form->m_Kind = kind;
    form->m_Sender = sender;
    form->m_Text = text;
    form->m_Target = target;
    return form;
}

// A client description form for a participant (ready as given).
inline CMwNodRef<CNetFormOrqGameConfig> OrqTestClientDesc(u32 id, const char* name, bool ready)
{
    CMwNodRef<COrqNetClientDesc> desc = new COrqNetClientDesc;
    CMwNodRef<COrqPlayerInfo> info = new COrqPlayerInfo;
    info->m_Id = id;
    info->m_Name = name;
    desc->SetInfo(info.Get());
    desc->m_IsReady = ready ? 1 : 0;
    CMwNodRef<CNetFormOrqGameConfig> form = new CNetFormOrqGameConfig;
    form->m_Kind = CNetFormOrqGameConfig::Kind_ClientDesc;
    form->m_PlayerId = id;
    desc->WriteToBuffer(form->m_Payload);
    form->m_Payload.Rewind();
    return form;
}

// A game state of the given entries, each a player id and a boat record.
inline CMwNodRef<CNetFormOrqGameState>
OrqTestGameState(u32 stateTime, const std::vector<std::pair<u16, std::vector<u8>>>& entries)
{
    CMwNodRef<CNetFormOrqGameState> form = new CNetFormOrqGameState;
    form->m_StateTime = stateTime;
    for (const auto& [id, record] : entries)
    {
        const u8 idBytes[2] = {static_cast<u8>(id & 0xFF), static_cast<u8>(id >> 8)};
        form->m_Payload.Write(idBytes, 2);
        form->m_Payload.Write(record.data(), static_cast<u32>(record.size()));
    }
    form->m_EntryCount = static_cast<u8>(entries.size());
    form->m_Payload.Rewind();
    return form;
}

// A plain engine client that speaks the game forms and keeps what it gets.
class COrqScriptedGuest : public CNetClient
{
public:
    explicit COrqScriptedGuest(const char* user, const char* product = COrqNetServer::ProductName,
                               const char* version = COrqNetServer::VersionText)
        : CNetClient(product, version)
    {
        GetClientInfo().m_UserName = user;
    }
    void OnFormReceived(CNetNod* form) override
    {
        m_Forms.emplace_back(form);
        CNetClient::OnFormReceived(form);
    }
    void OnConnected() override
    {
        m_Connected = true;
        CNetClient::OnConnected();
    }
    void OnConnectFailed(const char* reason) override
    {
        m_Refusal = reason != nullptr ? reason : "";
        m_Failed = true;
        CNetClient::OnConnectFailed(reason);
    }

    template <class T>
    std::vector<T*> Forms() const
    {
        std::vector<T*> out;
        for (const CMwNodRef<CNetNod>& form : m_Forms)
            if (form->GetClassId() == T::ClassId)
                out.push_back(static_cast<T*>(form.Get()));
        return out;
    }
    std::vector<CNetFormOrqAdmin*> Admins(u8 command) const
    {
        std::vector<CNetFormOrqAdmin*> out;
        for (CNetFormOrqAdmin* form : Forms<CNetFormOrqAdmin>())
            if (form->m_Command == command)
                out.push_back(form);
        return out;
    }
    u32 CountGameStates() const { return static_cast<u32>(Forms<CNetFormOrqGameState>().size()); }

    std::vector<CMwNodRef<CNetNod>> m_Forms;
    std::string m_Refusal;
    bool m_Connected = false;
    bool m_Failed = false;
    u32 m_Id = 0xFFFFFFFFu; // the id the host gave
};

// A plain engine server: refuses with a reason when one is set, keeps the
// forms of its guests.
class COrqScriptedHost : public CNetServer
{
public:
    COrqScriptedHost() : CNetServer("Scripted", COrqNetServer::ProductName, COrqNetServer::VersionText) {}
    ~COrqScriptedHost() override { Stop(); }
    bool CanAcceptClient(CNetClientInfo& info, CFastString& reason) override
    {
        if (m_Refusal.empty())
            return CNetServer::CanAcceptClient(info, reason);
        reason = m_Refusal.c_str();
        return false;
    }
    void OnFormReceived(CNetNod* form, CNetClientSlot* slot) override
    {
        m_Forms.emplace_back(form);
        CNetServer::OnFormReceived(form, slot);
    }
    std::vector<CNetFormOrqAdmin*> Admins(u8 command) const
    {
        std::vector<CNetFormOrqAdmin*> out;
        for (const CMwNodRef<CNetNod>& form : m_Forms)
            if (form->GetClassId() == CNetFormOrqAdmin::ClassId &&
                static_cast<CNetFormOrqAdmin*>(form.Get())->m_Command == command)
                out.push_back(static_cast<CNetFormOrqAdmin*>(form.Get()));
        return out;
    }
    u32 Count(u32 classId) const
    {
        u32 n = 0;
        for (const CMwNodRef<CNetNod>& form : m_Forms)
            n += form->GetClassId() == classId ? 1 : 0;
        return n;
    }

    std::string m_Refusal;
    std::vector<CMwNodRef<CNetNod>> m_Forms;
};

class COrqNetGameFixture : public COrqRaceControlFixture
{
protected:
    COrqNetGameFixture()
    {
        NetTestPinLoopback();
        // The network steps run by hand, one of each a Step, in the game's
        // order (scheme 130, then 143); the game clock runs on.
        m_Core->StopTime();
        m_Core->SetTimeSpeed(1.0f);
    }
    ~COrqNetGameFixture() override
    {
        m_Guests.clear();
        if (m_Host)
            m_Host->Stop();
        m_Host = nullptr;
        if (m_Game)
            m_Game->SetNetworkSessions(nullptr, nullptr);
        m_Server = nullptr;
        m_Client = nullptr;
        NetTestUnpinLoopback();
    }

    // The network race loads on a regatta made in code.
    CSalvorin* MakeGameObject() override { return new CNetRaceGame; }

    // The game's two sessions; hosting: the server started in the lobby,
    // the first participant "Hoster" with the first id, the lobby made.
    void MakeSessions(bool host)
    {
        CSalvorin& game = Game();
        game.GetNetDesc()->m_IsGuest = host ? 0 : 1;
        m_Server = new COrqNetServer(&game, "host");
        m_Client = new COrqNetClient(&game, "me");
        game.SetNetworkSessions(m_Server.Get(), m_Client.Get());
        if (host)
        {
            ASSERT_TRUE(m_Server->Start(false, OrqNetTestConfig()));
            COrqPlayerInfo* me = game.GetMenuParticipant(0);
            me->m_Id = m_Server->TakeNextPlayerId();
            me->m_Name = "Hoster";
            me->m_PlayerType = EOrqPlayerType_Human;
            game.CreateGameRoom();
        }
        else
        {
            m_Server->SetState(COrqNetServer::State_Gone);
            game.GetMenuParticipant(0)->m_Name = "Guesty";
            game.GetMenuParticipant(0)->m_PlayerType = EOrqPlayerType_Human;
            ASSERT_TRUE(m_Client->Start(OrqNetTestConfig()));
        }
    }

    // One 50 ms network step; the scripted peers poll after it.
    void Step(u32 ms = 50)
    {
        Frame(ms);
        if (m_Server)
            m_Server->PollStep();
        if (m_Client)
            m_Client->TickStep();
        if (m_Server && m_Server->IsReadyWaitInstalled())
            m_Server->ReadyWaitStep();
        if (m_Server && m_Server->IsBroadcastInstalled())
            m_Server->BroadcastStep();
        if (m_Client && m_Client->IsStateSenderInstalled())
            m_Client->SenderStep();
        if (m_Host)
            m_Host->Poll();
        for (auto& guest : m_Guests)
            if (!guest.m_Silent)
                guest.m_Client->Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Steps for a while of real time: small forms may wait for the peer's
    // acknowledgement (about 40 ms) before they leave.
    void Settle(u32 realMs = 150)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
        while (std::chrono::steady_clock::now() < end)
            Step();
    }
    bool RunUntil(const std::function<bool()>& done, u32 steps = 200)
    {
        for (u32 i = 0; i < steps; ++i)
        {
            if (done())
                return true;
            Step();
        }
        return done();
    }

    struct SGuest
    {
        CMwNodRef<COrqScriptedGuest> m_Client;
        bool m_Silent = false; // not polled: it stops reading
    };
    COrqScriptedGuest& NewGuest(const char* user, const char* product = COrqNetServer::ProductName,
                                const char* version = COrqNetServer::VersionText)
    {
        SGuest guest;
        guest.m_Client = new COrqScriptedGuest(user, product, version);
        EXPECT_TRUE(guest.m_Client->Start(OrqNetTestConfig()));
        m_Guests.push_back(guest);
        return *m_Guests.back().m_Client;
    }
    // Connects to the game's server: true once joined, false when refused.
    bool Connect(COrqScriptedGuest& guest)
    {
        EXPECT_TRUE(guest.Connect(m_Server->GetServerInfo()));
        RunUntil([&] { return guest.m_Connected || guest.m_Failed; });
        const u32 slots = m_Server->GetClientCount();
        RunUntil(
            [&]
            {
                for (u32 i = 0; i < m_Server->GetClientCount(); ++i)
                    if (m_Server->GetClient(i)->GetClientInfo()->m_ClientId ==
                            guest.GetClientInfo().m_ClientId &&
                        m_Server->GetClient(i)->GetConnection()->GetRawStatus() ==
                            CNetConnection::Status_Synchronised)
                        return true;
                return guest.m_Failed;
            });
        (void)slots;
        return guest.m_Connected && !guest.m_Failed;
    }
    // Joins, asks for one id and names its player: the guest's id.
    u32 JoinLobby(COrqScriptedGuest& guest, bool ready = true)
    {
        EXPECT_TRUE(Connect(guest));
        guest.SendForm(*OrqTestAdminWords(CNetFormOrqAdmin::Command_PlayerIds, {1}));
        EXPECT_TRUE(RunUntil([&] { return !guest.Admins(CNetFormOrqAdmin::Command_PlayerIds).empty(); }));
        CNetFormOrqAdmin* answer = guest.Admins(CNetFormOrqAdmin::Command_PlayerIds).front();
        answer->m_Payload.Rewind();
        const std::vector<u32> ids = OrqNetReadIdList(answer->m_Payload);
        EXPECT_EQ(ids.size(), 1u);
        guest.m_Id = ids.empty() ? 0xFFFFFFFFu : ids[0];
        const char* user = guest.GetClientInfo().m_UserName.GetText();
        guest.SendForm(*OrqTestAdminPlayers(CNetFormOrqAdmin::Command_PlayersJoined, {{guest.m_Id, user}}));
        guest.SendForm(*OrqTestClientDesc(guest.m_Id, user, ready));
        EXPECT_TRUE(RunUntil([&] { return Game().GetNetRoom()->FindClient(guest.m_Id) != nullptr; }));
        return guest.m_Id;
    }

    // A race player of the game with that id and control (kept by the
    // fixture): its boat at (x, 0, 0).
    COrqPlayer* AddRacePlayer(u32 id, bool remote, COrqPlayerInfo* info, f32 x)
    {
        CSceneToyBoat* boat = NewBoat(x, 0.0f);
        CMwNodRef<CGameControlPlayer> control =
            remote ? static_cast<CGameControlPlayer*>(new COrqControlPlayerNet)
                   : static_cast<CGameControlPlayer*>(new COrqControlPlayer);
        COrqPlayer* player = NewPlayer(boat, control.Get(), false);
        player->m_PlayerId = static_cast<s32>(id);
        player->SetPlayerInfo(info);
        Game().CGameApp::AddPlayer(player);
        return player;
    }
    // A boat's 25-byte state record, taken from a boat at (x, 0, z).
    std::vector<u8> BoatRecord(f32 x, f32 z)
    {
        CSceneToyBoat* boat = NewBoat(x, z);
        CMwNodRef<COrqControlPlayerNet> control = new COrqControlPlayerNet;
        COrqPlayer* player = NewPlayer(boat, control.Get(), false);
        (void)player;
        CClassicBufferMemory record;
        control->WriteNetState(&record);
        return std::vector<u8>(record.GetData(), record.GetData() + record.GetSize());
    }
    static f32 BoatX(COrqPlayer* player) { return player->GetMobil()->GetLocation(nullptr)->m_Trans.x; }

    CMwNodRef<COrqNetServer> m_Server;
    CMwNodRef<COrqNetClient> m_Client;
    CMwNodRef<COrqScriptedHost> m_Host;
    std::vector<SGuest> m_Guests;
};
