// COrqNetClient: the game's network client, the engine client specialised
// for a regatta. Every machine with networking on has one (states 1 idle,
// 2 lobby, 3 race loaded, 4 racing; 5 measuring takeover candidates on the
// host). On a guest it joins the host, asks for player ids, follows the
// lobby, loads and starts the race on the host's word, sends its own boats'
// states and takes everybody else's; a lost host is handled by the next
// tick (menus back to the server list, saying why, or host migration while
// racing). On the host it serves the server browser and measures which
// machines could take over.
//
// Against a host: lists of more than eight ids, players or candidates are
// refused whole; command 1 appends only ids not held yet; command 4 never
// drops this machine's own players; states never touch this machine's own
// boats and skip ids that name no player; while racing it connects only to
// a takeover candidate's address.
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "net/NetClient.h"
#include "net/NetServerInfo.h"

#include <vector>

class CMwCmdFastCall;
class CNetFormOrqAdmin;
class CNetFormOrqGameState;
class COrqIncident;
class COrqNetGameRoom;
class COrqPairRecord;
class CSalvorin;

class COrqNetClient : public CNetClient
{
public:
    enum EState : u32
    {
        State_Idle = 1,
        State_Lobby = 2,
        State_Loaded = 3,
        State_Racing = 4,
        State_Measuring = 5,
    };
    static constexpr u32 Unreachable = 0xFFFFFFFFu;
    // The port a takeover candidate's server is reached on.
    static constexpr u16 CandidatePort = 2350;
    // The regatta's start time until the host gives the real one, and the
    // clock speed meanwhile.
    static constexpr u32 WaitingStartTime = 35999000;
    static constexpr f32 WaitingClockSpeed = 0.025f;
    static constexpr u32 DatagramSilenceMs = 10000;

    struct SCandidate
    {
        u32 m_Reachability = 0; // 0 not measured; ms (at least 1); 0xFFFFFFFF self, silent or tried
        u32 m_PlayerId = 0;
        CMwNodRef<CNetServerInfo> m_ServerInfo; // shared when entries are copied
        CFastString m_Name;
    };

    COrqNetClient(CSalvorin* game, const char* clientName);
    ~COrqNetClient() override;
    // The game that owns this client.
    CSalvorin* GetGame() const { return m_Game; }

    void OnServerFound(CNetServerInfo* info, u32 roundTripMs) override;
    void OnServerPing(CNetServerInfo* info, u32 roundTripMs, CClassicArchive* state) override;
    void OnFormReceived(CNetNod* form) override;
    void OnConnected() override;
    void OnDisconnected() override;
    void OnConnectFailed(const char* reason) override;

    // The player id, then the finish record as it archives itself (its tag
    // and its race time).
    void SendFinish(u32 playerId, COrqPairRecord& record);
    void SendAddPenalty(u32 playerId, COrqIncident& incident);
    void SendRemovePenalty(u32 playerId, s32 incidentId);
    // The candidate list as admin command 10 carries it (resolved addresses
    // in place of the advertised ones). Reading refuses more than eight.
    void ArchiveCandidates(CClassicArchive& ar);

    // The host's word: candidates rebuilt from its guests and pinged (state 5).
    void MeasureCandidates(const std::vector<SCandidate>& candidates);
    const std::vector<SCandidate>& GetCandidates() const { return m_Candidates; }
    std::vector<SCandidate>& GetCandidates() { return m_Candidates; }
    // The entry of that participant leaves the list.
    void RemoveCandidate(u32 playerId);
    // A joining user and its peer address (ports not compared) among them.
    bool IsTakeoverCandidate(const CFastString& userName, const CNetAddress& peer) const;

    const std::vector<u32>& GetHostPlayerIds() const { return m_HostPlayerIds; }
    const CFastString& GetLastRefusal() const { return m_LastRefusal; }
    // Why the last lobby ended (the host left this machine's players out of
    // its race, or was lost), for the server browser to say once: the
    // text, emptied by taking it.
    bool HasLeaveNotice() const { return m_LeaveNotice.GetLength() != 0; }
    CFastString TakeLeaveNotice();
    // The player leaves the host on purpose (the lobby's "Leave"): the
    // connection closes, the menus go back to the server list as for a lost
    // host, but with no line saying why.
    void LeaveHost();
    bool IsConnecting() const { return m_Connecting != 0; }
    void SetConnecting(bool connecting) { m_Connecting = connecting ? 1 : 0; }
    u32 GetState() const { return m_State; }
    void SetState(u32 state) { m_State = state; }
    u32 GetSenderIndex() const { return m_SenderIndex; }
    bool IsStateSenderInstalled() const;
    bool IsDisconnectedPending() const { return m_Disconnected != 0; }

    // The commands' bodies (scheme 130: tick; 143: state sender).
    void TickStep();
    void SenderStep();

private:
    void OnAdmin(CNetFormOrqAdmin& form);
    // OnAdmin's commands.
    void OnPlayerIds(CClassicBufferMemory& payload);
    void OnPlayersJoined(CClassicBufferMemory& payload, COrqNetGameRoom* room);
    void OnPlayersLeft(CClassicBufferMemory& payload, COrqNetGameRoom* room);
    void OnLoadRace(CClassicBufferMemory& payload, COrqNetGameRoom* room);
    void OnStart(CClassicBufferMemory& payload);
    // A finish, or a penalty added or removed.
    void OnResult(u32 command, CClassicBufferMemory& payload);
    void ApplyGameState(CNetFormOrqGameState& form);
    void HandleLostHost();
    // The lost host's row of the server list asked again (and shown taking
    // nobody when it left this machine out), so that it is not joined on
    // what it said before.
    void RefreshLostHost();
    void SendAdmin(u32 command, const CClassicBufferMemory& payload);
    void InstallSender();
    void RemoveSender();
    void SendLocalPlayers(u32 command);
    bool IsLocalPlayer(u32 id) const;

    CSalvorin* m_Game; // not counted: the game owns this client
    CFastString m_LastRefusal;
    CFastString m_LeaveNotice;
    bool m_LeftOut = false;     // the host's command 11 came in the lobby
    bool m_LeavingHost = false; // this machine closed the connection itself
    u32 m_Connecting = 0;
    std::vector<SCandidate> m_Candidates;
    std::vector<u32> m_HostPlayerIds;
    u32 m_State = State_Idle;
    CMwNodRef<CMwCmdFastCall> m_TickCmd;
    CMwNodRef<CMwCmdFastCall> m_SenderCmd;
    u32 m_LastStateTime = 0;
    u32 m_LastStateStamp = 0;
    bool m_HasStamp = false;
    u32 m_Disconnected = 0;
    u32 m_SenderIndex = 0;
};
