// A client-side and a server-side connection joined by a stream, on the
// current socket backend (the in-memory one or the real one on 127.0.0.1).
#pragma once

#include "net/NetClient.h"
#include "net/NetConnection.h"
#include "net/NetServer.h"
#include "net/NetTcpUnconnectedServerSocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using CNetNodPtr = std::unique_ptr<CNetNod>;

struct CNetConnectionPair
{
    CNetClient m_ClientOwner;
    CNetServer m_ServerOwner;
    CNetServerInfo m_ServerSeen; // the server as the client knows it
    CNetClientInfo m_PeerInfo;   // the client as the server knows it
    CNetTcpUnconnectedServerSocket m_Listener;
    std::unique_ptr<CNetConnection> m_Client;
    std::unique_ptr<CNetConnection> m_Server;
    u16 m_ListenPort = 0;

    // Opens both sides; the server's stream is accepted and the client's
    // connect completed (bounded wait). Joined: both sides at status 32, else
    // the server side stays at 4 and the client at 4.
    void Open(const CNetConfig& config, bool joined = true)
    {
        m_ClientOwner.SetConfig(config);
        m_ServerOwner.SetConfig(config);
        if (config.m_UseUdp)
        {
            u16 clientUdp = 0;
            u16 serverUdp = 0;
            ASSERT_TRUE(m_ClientOwner.GetUdp().Open(clientUdp));
            ASSERT_TRUE(m_ServerOwner.GetUdp().Open(serverUdp));
            m_ServerSeen.m_ResolvedUdpAddress = CNetAddress(0x7F000001, serverUdp);
            m_PeerInfo.m_PeerAddress = CNetAddress(0x7F000001, clientUdp);
        }
        ASSERT_TRUE(m_Listener.Open(m_ListenPort));
        m_Client = std::make_unique<CNetConnection>(&m_ClientOwner, &m_ServerSeen);
        u16 localPort = 0;
        ASSERT_TRUE(m_Client->GetTcp().Open(localPort));
        m_Client->GetTcp().Connect(CNetAddress(0x7F000001, m_ListenPort));
        m_Client->SetStatus(CNetConnection::Status_Connecting);

        PlatformSocket accepted = PlatformInvalidSocket;
        CNetAddress peer;
        for (int i = 0; i < 400 && accepted == PlatformInvalidSocket; ++i)
        {
            if (m_Listener.Accept(accepted, peer) != CNetTcpUnconnectedServerSocket::Result_Accepted)
                Pause();
        }
        ASSERT_NE(accepted, PlatformInvalidSocket);
        m_Server = std::make_unique<CNetConnection>(&m_ServerOwner, &m_PeerInfo);
        m_Server->GetTcp().Attach(accepted);
        m_Server->SetStatus(CNetConnection::Status_Connected);
        for (int i = 0; i < 400 && m_Client->GetRawStatus() == CNetConnection::Status_Connecting; ++i)
        {
            m_Client->FlushTcp();
            if (m_Client->GetRawStatus() == CNetConnection::Status_Connecting)
                Pause();
        }
        ASSERT_EQ(m_Client->GetRawStatus(), CNetConnection::Status_Connected);
        if (joined)
        {
            m_Client->SetStatus(CNetConnection::Status_Joined);
            m_Server->SetStatus(CNetConnection::Status_Joined);
        }
    }

    static void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }

    // Flushes the sender and receives until count forms arrived or the
    // attempts ran out (dropped packets give null calls on the way).
    static std::vector<CNetNodPtr> Deliver(CNetConnection& from, CNetConnection& to, u32 count,
                                           u32 attempts = 400)
    {
        std::vector<CNetNodPtr> forms;
        for (u32 i = 0;
             i < attempts && forms.size() < count && to.GetRawStatus() != CNetConnection::Status_Closed; ++i)
        {
            from.FlushTcp();
            u32 size = 0;
            if (CNetNod* form = to.ReceiveTcp(size))
                forms.emplace_back(form);
            else if (!from.HasPendingData())
                Pause();
        }
        return forms;
    }
};
