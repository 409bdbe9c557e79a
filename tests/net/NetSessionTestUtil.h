// A server and a client of the tests (registered without factories, as the
// game's are) that record what they are told, and a fixture that runs them
// on the scheduler's manual clock, over the in-memory sockets or on
// 127.0.0.1 (ports chosen by the system, no broadcast: the broadcast target
// and the local address are pinned to 127.0.0.1).
#pragma once

#include "NetLoopbackPin.h"
#include "foundation/MwSchedulerTestUtil.h"

#include "foundation/base/ClassicArchive.h"
#include "net/NetClient.h"
#include "net/NetServer.h"
#include "net/NetSystem.h"
#include "platform/SocketsMemory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Each override records what it is told in the public vectors below and then forwards to the base
// class, so the session runs as usual while tests read the record directly; setting m_RefuseReason
// turns every join into a refusal.
class CTestNetServer : public CNetServer
{
    MW_DECLARE_CLASS(CTestNetServer, 0x12FF4000)
public:
    // "Race" is the session name that the discovery test and the client's log line expect.
    CTestNetServer() : CNetServer("Race", "Salvorin", "2.0") {}

    // Written as one 32-bit value; the test client reads it back with the same call in
    // OnServerPing, so a state ping's event ends in this number.
    void WriteGameState(CClassicArchive& ar) override { ar.ArchiveNat32(&m_State); }
    bool CanAcceptClient(CNetClientInfo& info, CFastString& reason) override
    {
        // An empty reason defers to the base rule; otherwise the join is refused and the text
        // reaches the client as "failed <reason>".
        if (m_RefuseReason.empty())
            return CNetServer::CanAcceptClient(info, reason);
        reason = m_RefuseReason.c_str();
        return false;
    }
    void OnClientConnected(CNetClientSlot* slot) override
    {
        // Recording comes before forwarding, so the entry exists even if the base call triggers
        // further callbacks.
        m_Events.push_back(std::string("connected ") + slot->GetClientInfo()->m_UserName.GetText());
        CNetServer::OnClientConnected(slot);
    }
    void OnClientDisconnected(CNetClientSlot* slot) override
    {
        m_Events.push_back(std::string("disconnected ") + slot->GetClientInfo()->m_UserName.GetText());
        CNetServer::OnClientDisconnected(slot);
    }
    void OnFormReceived(CNetNod* form, CNetClientSlot* slot) override
    {
        // The slot's current position among the clients, or GetClientCount() if it is not found;
        // after slot 0 is dropped, the second client's forms record 0.
        u32 index = 0;
        while (index < GetClientCount() && GetClient(index) != slot)
            ++index;
        m_Forms.push_back({form->GetClassId(), index});
        m_FormUsers.push_back(slot->GetClientInfo()->m_UserName.GetText());
        CNetServer::OnFormReceived(form, slot);
    }
    // Each slot gets a heap int holding the running count; with DeleteClientData this lets tests
    // check exactly one creation and one deletion per join.
    void* NewClientData(CNetConnection*) override { return new int(++m_DataMade); }
    void DeleteClientData(void* data) override
    {
        ++m_DataDeleted;
        delete static_cast<int*>(data);
    }

    // A delivered form's class id and the index its slot had at delivery.
    struct SForm
    {
        u32 m_ClassId;
        u32 m_Slot;
    };
    // A distinctive nonzero default, so a state ping that read nothing (which prints 0) is told
    // apart.
    u32 m_State = 0x5A17E;
    std::string m_RefuseReason;
    std::vector<std::string> m_Events;
    std::vector<SForm> m_Forms;
    std::vector<std::string> m_FormUsers;
    int m_DataMade = 0;
    int m_DataDeleted = 0;
};

class CTestNetClient : public CNetClient
{
    MW_DECLARE_CLASS(CTestNetClient, 0x12FF5000)
public:
    // The default user "ann" is the name the server's events and log lines are checked against.
    explicit CTestNetClient(const char* user = "ann") : CNetClient("Salvorin", "2.0")
    {
        GetClientInfo().m_UserName = user;
    }

    void OnServerFound(CNetServerInfo* info, u32 roundTripMs) override
    {
        // An owned copy is kept so tests can read the answer after the callback has returned.
        m_Found.emplace_back(new CNetServerInfo);
        m_Found.back()->CopyFrom(info);
        m_Events.push_back("found " + std::to_string(roundTripMs));
    }
    void OnServerPing(CNetServerInfo* info, u32 roundTripMs, CClassicArchive* state) override
    {
        u32 value = 0;
        // With no state archive the value stays 0.
        if (state)
            state->ArchiveNat32(&value);
        // The cast to signed makes a round trip of 0xFFFFFFFF print as -1.
        m_Events.push_back("ping " + std::to_string(static_cast<s32>(roundTripMs)) + " " +
                           std::to_string(value));
        CNetClient::OnServerPing(info, roundTripMs, state);
    }
    void OnFormReceived(CNetNod* form) override
    {
        m_Forms.push_back(form->GetClassId());
        CNetClient::OnFormReceived(form);
    }
    void OnConnected() override
    {
        m_Events.push_back("connected");
        CNetClient::OnConnected();
    }
    void OnSynchronized() override
    {
        m_Events.push_back("synchronized");
        CNetClient::OnSynchronized();
    }
    void OnDisconnected() override
    {
        m_Events.push_back("disconnected");
        CNetClient::OnDisconnected();
    }
    void OnConnectFailed(const char* reason) override
    {
        m_Events.push_back(std::string("failed ") + reason);
        CNetClient::OnConnectFailed(reason);
    }
    using CNetClient::SyncClock;

    std::vector<std::string> m_Events;
    std::vector<u32> m_Forms;
    std::vector<std::unique_ptr<CNetServerInfo>> m_Found;
};

// The settings of a session: datagrams and the two clock flags as asked,
// accepting, every port 0 (any free port).
inline CNetConfig NetSessionConfig(bool udp, bool syncUdp, bool syncTcp)
{
    CNetConfig config;
    config.m_UseUdp = udp ? 1 : 0;
    config.m_TimeSyncUdp = syncUdp ? 1 : 0;
    config.m_TimeSyncTcp = syncTcp ? 1 : 0;
    // Every other field keeps its default, so both ports are 0 and the system picks free ones.
    config.m_AcceptClients = 1;
    return config;
}

class CNetSessionFixture : public CSchedulerFixture
{
protected:
    CNetSessionFixture() { NetTestPinLoopback(); }
    ~CNetSessionFixture() override
    {
        // The sessions go while the memory sockets are still installed; only then is the scope
        // dropped and the pin undone.
        StopAll();
        m_Scope.reset();
        NetTestUnpinLoopback();
    }

    // The owner stops the server before deleting it.
    void StopAll()
    {
        // Clients go first, then the server is stopped before its last reference is released.
        m_Clients.clear();
        if (m_Server)
            m_Server->Stop();
        m_Server.Reset();
    }

    void UseMemorySockets()
    {
        m_Memory = true;
        // The scope routes sockets to m_Sockets for as long as it lives; it must be called before
        // anything opens a socket, as the test constructors do.
        m_Scope = std::make_unique<CPlatformSocketsScope>(m_Sockets);
    }

    // A started server and one started client, both on the settings.
    void StartBoth(const CNetConfig& config)
    {
        StartServer(config);
        AddClient(config);
    }
    void StartServer(const CNetConfig& config)
    {
        m_Server = new CTestNetServer;
        // A failed start ends only this helper; a test that continues then fails on Server() use.
        ASSERT_TRUE(m_Server->Start(false, config));
    }
    CTestNetClient& AddClient(const CNetConfig& config, const char* user = "ann")
    {
        m_Clients.emplace_back(new CTestNetClient(user));
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function
        // returning a reference.
        EXPECT_TRUE(m_Clients.back()->Start(config));
        return *m_Clients.back();
    }
    CTestNetClient& Client(u32 i = 0) { return *m_Clients[i]; }
    CTestNetServer& Server() { return *m_Server; }

    // One frame of ms, then every side polls.
    void Step(u32 ms = 100)
    {
        // The clock advances first, then the server polls before the clients, so a form a client
        // sends in its poll is read by the server one step later.
        Frame(ms);
        if (m_Server)
            m_Server->Poll();
        for (auto& client : m_Clients)
            client->Poll();
        if (!m_Memory)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Steps until the predicate holds (true) or the frames run out (false).
    bool RunUntil(const std::function<bool()>& done, u32 frames = 100, u32 ms = 100)
    {
        for (u32 i = 0; i < frames; ++i)
        {
            // The check comes before each step, so a predicate that already holds costs no step;
            // with the defaults at most 100 frames of 100 ms (10 s) pass.
            if (done())
                return true;
            Step(ms);
        }
        // One last check after the final step.
        return done();
    }
    // Connects the client to the server and runs until it is synchronised
    // and the server has its slot ready.
    bool Join(CTestNetClient& client)
    {
        if (!client.Connect(m_Server->GetServerInfo()))
            return false;
        return RunUntil(
            [&]
            {
                // Both sides must be done: the client reports synchronised and the server's slot
                // with the same client id is synchronised, as the two reach it in different steps.
                if (!client.IsSynchronized())
                    return false;
                for (u32 i = 0; i < m_Server->GetClientCount(); ++i)
                    if (m_Server->GetClient(i)->GetClientInfo()->m_ClientId ==
                            client.GetClientInfo().m_ClientId &&
                        m_Server->GetClient(i)->GetConnection()->GetRawStatus() ==
                            CNetConnection::Status_Synchronised)
                        return true;
                return false;
            });
    }

    CPlatformSocketsMemory m_Sockets;
    std::unique_ptr<CPlatformSocketsScope> m_Scope;
    // True only on the in-memory sockets, where Step skips its sleep.
    bool m_Memory = false;
    CMwNodRef<CTestNetServer> m_Server;
    std::vector<CMwNodRef<CTestNetClient>> m_Clients;
};

// A peer driven by hand: a client-side connection to a server's stream port,
// with forms sent and read one by one.
class CNetRawPeer
{
public:
    // A bare CNetClient owns the connection; its stream is opened and connected to the resolved
    // stream address and marked Connecting without any request sent, so the test sends every
    // handshake form itself.
    explicit CNetRawPeer(const CNetServerInfo& server, const CNetConfig& config = CNetConfig())
    {
        m_Owner = new CNetClient;
        m_Owner->SetConfig(config);
        m_Target = new CNetServerInfo;
        m_Target->CopyFrom(&server);
        m_Connection = new CNetConnection(m_Owner.Get(), m_Target.Get());
        u16 port = 0;
        EXPECT_TRUE(m_Connection->GetTcp().Open(port));
        m_Connection->GetTcp().Connect(server.m_ResolvedTcpAddress);
        m_Connection->SetStatus(CNetConnection::Status_Connecting);
    }

    void Send(CNetNod& form)
    {
        m_Connection->SendForm(form);
        // Flushing at once puts the form on the stream before the next Step.
        Flush();
    }
    void Flush()
    {
        try
        {
            m_Connection->FlushTcp();
        }
        catch (const CNetSystem::CNetSystemError&)
        {
            // A send error means the server closed the stream; it is recorded instead of thrown.
            m_Closed = true;
        }
    }
    // The forms waiting; a stream the server closed sets IsClosed.
    std::vector<CMwNodRef<CNetNod>> Receive()
    {
        std::vector<CMwNodRef<CNetNod>> forms;
        Flush();
        try
        {
            // At most 64 forms a call; reading stops at the first null (no complete form waiting)
            // or once closed.
            for (int i = 0; i < 64 && !m_Closed; ++i)
            {
                u32 size = 0;
                CNetNod* form = m_Connection->ReceiveTcp(size);
                if (!form)
                    break;
                forms.emplace_back(form);
            }
        }
        catch (const CNetSystem::CNetSystemError&)
        {
            m_Closed = true;
        }
        return forms;
    }
    bool IsClosed()
    {
        // This reads and discards any waiting forms, so callers read forms before asking.
        Receive();
        return m_Closed;
    }
    PlatformSocket GetHandle() const { return m_Connection->GetTcp().GetHandle(); }
    CNetConnection& GetConnection() { return *m_Connection; }

private:
    // Owner and target are declared before the connection, so they are destroyed after it and
    // outlive it.
    CMwNodRef<CNetClient> m_Owner;
    CMwNodRef<CNetServerInfo> m_Target;
    CMwNodRef<CNetConnection> m_Connection;
    bool m_Closed = false;
};
