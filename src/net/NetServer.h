// CNetServer: the hosting side of a network session. It opens a datagram
// socket and a listening stream socket, answers session queries, accepts
// peers and runs the join handshake with each (CNetFormConnectionAdmin),
// keeps one CNetClientSlot per joined client, receives their forms over both
// paths and sends forms to one, all, all but one or a list of clients. Only
// subclasses are made (the game's host); they override the seven operations.
//
// Handshake of a pending peer (connection status, server side):
//     4  code 0 (join request)  -> new client id, CanAcceptClient, code 1;
//                                  accepted: 16, refused: dropped
//     16 code 2 datagram probe  -> code 3 (datagram) to its source
//     16 code 4 (join done)     -> a slot, status 32; the next tick 64 and
//                                  OnClientConnected
//     any code 5 (state)        -> code 6 with WriteGameState's state
//     an admin form of another version -> refused, "Please upgrade your
//                                  application.", dropped
// Against peers: code 4 counts only after an accepted join; a probe counts
// only from the stream peer's address (any port) with the id of a peer in
// status 16 (never 0); ids are unique and drawn from the system's secure
// random source; at most 16 peers are pending, none longer than 15 s on the
// frame timer or once its send queue is over its limit; a slot whose queue is
// over its limit or has not moved for 30 s is dropped; each tick reads at most
// 256 datagrams, dropping bad ones and reading on. The nod-carrying forms are
// refused unless the settings accept them.
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"
#include "net/NetClientInfo.h"
#include "net/NetClientSlot.h"
#include "net/NetConfig.h"
#include "net/NetConnection.h"
#include "net/NetServerInfo.h"
#include "net/NetTcpUnconnectedServerSocket.h"
#include "net/NetUDP.h"

#include <memory>
#include <vector>

class CClassicArchive;
class CClassicBufferMemory;
class CMwCmdFastCall;
class CNetFormConnectionAdmin;

class CNetServer : public CMwNod
{
    MW_DECLARE_CLASS(CNetServer, 0x1200C000)
public:
    static constexpr u32 MaxPendingPeers = 16;
    static constexpr u32 PendingLimitMs = 15000;
    static constexpr u32 StalledQueueLimitMs = 30000;
    static constexpr u32 MaxDatagramsPerTick = 256;
    static constexpr u32 MaxFormsPerTick = 256; // per connection
    static constexpr s32 AcceptingBacklog = 0x7FFFFFFF;

    CNetServer();
    CNetServer(const char* sessionName, const char* appName, const char* appVersion);
    ~CNetServer() override;

    // ---- Operations added to CMwNod's, in table order ----
    // Writes the game state into a state reply (default: nothing).
    virtual void WriteGameState(CClassicArchive& ar);
    // Decides a join request (default: accepted).
    virtual bool CanAcceptClient(CNetClientInfo& info, CFastString& reason);
    // A client joined (default: a log line).
    virtual void OnClientConnected(CNetClientSlot* slot);
    // A joined client left (default: a log line).
    virtual void OnClientDisconnected(CNetClientSlot* slot);
    // A form from a joined client (default: ping requests answered, code 4
    // stops datagrams to it).
    virtual void OnFormReceived(CNetNod* form, CNetClientSlot* slot);
    virtual void* NewClientData(CNetConnection* connection);
    virtual void DeleteClientData(void* data);

    // Opens the sockets (see the file's comment). With requireExactPorts, a
    // port other than the configured one fails the start.
    bool Start(bool requireExactPorts, const CNetConfig& config);
    // One tick, then the queued forms in arrival order, then the closed slots go.
    void Poll();
    // Pending peers, slots, datagrams, accepting.
    void Tick();
    void SetAccepting(bool accepting);
    bool IsAccepting() const { return m_Accepting != 0; }
    void SendFormToAll(CNetNod& form);
    void SendFormToAllExcept(CNetNod& form, CNetClientSlot* except);
    void SendFormToList(CNetNod& form, u32 count, CNetClientSlot* const* slots);
    // Closes the slot's connection (OnClientDisconnected when it was ready);
    // the slot goes at the next RemoveClosedClients.
    void DropClient(CNetClientSlot* slot);
    void RemoveClosedClients();
    // Drops and removes every slot. The owner calls it before deleting the server.
    void Stop();
    bool IsSending() const;

    // Joined clients (slots, ready or still joining) and peers not yet joined.
    u32 GetClientCount() const { return static_cast<u32>(m_Slots.size()); }
    u32 GetPendingCount() const { return static_cast<u32>(m_Pending.size()); }
    // Pending peers whose join request was accepted (still joining).
    u32 GetAcceptedPendingCount() const;
    CNetClientSlot* GetClient(u32 index) const { return m_Slots[index].get(); }
    u32 GetQueuedFormCount() const { return static_cast<u32>(m_Received.size()); }

    const CNetConfig& GetConfig() const { return m_Config; }
    void SetConfig(const CNetConfig& config) { m_Config = config; }
    CNetUDP& GetUdp() { return m_Udp; }
    CNetServerInfo& GetServerInfo() { return m_ServerInfo; }
    CNetTcpUnconnectedServerSocket& GetListener() { return m_Listener; }

private:
    struct SPending
    {
        CMwNodRef<CNetClientInfo> m_Info;
        CMwNodRef<CNetConnection> m_Connection;
        CNetAddress m_StreamPeer; // the accepted stream's address and port
        u32 m_Since = 0;          // frame-timer ms when accepted
        u32 m_Probed = 0;         // a probe from its address arrived
    };
    struct SReceived
    {
        u32 m_Slot;
        CMwNodRef<CNetNod> m_Form;
    };

    void TickPending();
    void TickSlots();
    void TickDatagrams();
    void AcceptClients();
    // The handshake on a pending peer; true when done with it (joined or dropped).
    bool OnNewPeerForm(CNetNod* form, SPending& pending);
    void HandleDatagram(CClassicBufferMemory& stream, const CNetAddress& source);
    void DropPending(SPending& pending);
    void SendToPending(SPending& pending, CNetFormConnectionAdmin& form);
    u32 NewClientId() const;
    bool IsClientIdInUse(u32 id) const;
    void QueueForm(u32 slot, CNetNod* form);
    void RemoveTickCommand();

    CNetServerInfo m_ServerInfo;
    CNetConfig m_Config;
    std::vector<std::unique_ptr<CNetClientSlot>> m_Slots;
    CNetUDP m_Udp;
    CNetTcpUnconnectedServerSocket m_Listener;
    std::vector<std::unique_ptr<SPending>> m_Pending;
    u32 m_Accepting = 0;
    CMwNodRef<CMwCmdFastCall> m_TickCmd;
    std::vector<SReceived> m_Received;
    bool m_Started = false;
};
