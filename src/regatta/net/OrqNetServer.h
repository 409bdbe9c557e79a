// COrqNetServer: the game's network server, the engine server specialised
// for a regatta. Every machine with networking on has one; only the hosting
// machine's accepts players (states 1 lobby, 2 loading, 3 racing; 4 gone on
// a guest). It decides who may join, hands out player ids, relays the lobby,
// starts the race once every guest has loaded it, sends the boats' states to
// one guest per 50 ms step in turn, and relays finishes and penalties.
//
// A joined guest is a peer like any other: what it sends acts only for its
// own players (the ids this server gave its slot). Ids are given once per
// slot, one or two at a time, and only while every participant still fits
// the game's eight participant records; readiness counts only while
// loading; a rejoin (command 3) counts only while racing, from a slot that
// joined then, for race participants nobody else holds; states, configs,
// finishes and penalties are taken only for the slot's own players; chat
// only from them and never as a system line. The broadcast waits only for
// the guest it serves, so a guest that stops reading holds up nobody else.
// A guest dropped at the start for not being ready is told why first.
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "net/NetServer.h"
#include "regatta/net/OrqNetPayload.h"

#include <vector>

class CMwCmdFastCall;
class CNetFormOrqAdmin;
class COrqIncident;
class COrqPairRecord;
class CSalvorin;

class COrqNetServer : public CNetServer
{
public:
    static constexpr const char* ProductName = "Salvorin";
    static constexpr const char* VersionText = "4 - 20/02/03";
    static constexpr u32 DefaultPlayerLimit = 8;
    static constexpr u32 FleetRaceLimit = 8;
    static constexpr u32 MatchRaceLimit = 2;
    static constexpr u32 ReadyTimeOutMs = 60000;
    // The forms of a guest left out that are read (and dropped) before its
    // stream closes.
    static constexpr u32 MaxFormsUnheeded = 256;
    // A guest whose states stop this long gets its traffic over the stream.
    static constexpr u32 DatagramSilenceMs = 10000;
    // Most local players one machine brings (split screen: two).
    static constexpr u32 MaxIdsPerRequest = 2;

    enum EState : u32
    {
        State_Lobby = 1,
        State_Loading = 2,
        State_Racing = 3,
        State_Gone = 4,
    };

    // Per client slot.
    struct SClientData
    {
        u32 m_Ready = 0;
        u32 m_LastStateTime = 0;  // frame timer, ms; 0 none
        u32 m_LastStateStamp = 0; // the newest state time taken from it
        bool m_HasStamp = false;
        bool m_IdsGiven = false;
        bool m_JoinedRacing = false; // joined while racing: a rejoin after a host change
        std::vector<SOrqNetPlayerEntry> m_Players;
    };

    COrqNetServer(CSalvorin* game, const char* serverName, u32 playerLimit = DefaultPlayerLimit);
    // The commands removed, every client dropped (state 4 first: no news).
    ~COrqNetServer() override;

    void WriteGameState(CClassicArchive& ar) override;
    bool CanAcceptClient(CNetClientInfo& info, CFastString& reason) override;
    void OnClientConnected(CNetClientSlot* slot) override;
    void OnClientDisconnected(CNetClientSlot* slot) override;
    void OnFormReceived(CNetNod* form, CNetClientSlot* slot) override;
    void* NewClientData(CNetConnection* connection) override;
    void DeleteClientData(void* data) override;

    void StartRace();
    // Once, while loading and after the race is loaded here.
    void Go();
    void BecomeRacingServer();
    // The player id, then the finish record as it archives itself (its tag
    // and its race time).
    void SendFinish(u32 playerId, COrqPairRecord& record);
    void SendAddPenalty(u32 playerId, COrqIncident& incident);
    void SendRemovePenalty(u32 playerId, s32 incidentId);
    // No client, or every open slot ready.
    bool AreAllClientsReady() const;
    CNetClientSlot* FindSlotOfPlayer(u32 id) const;
    static SClientData* GetData(const CNetClientSlot* slot);

    u32 GetState() const { return m_State; }
    void SetState(u32 state) { m_State = state; }
    u32 GetPlayerLimit() const { return m_PlayerLimit; }
    // A fresh participant id (the host's own players take theirs here too).
    u32 TakeNextPlayerId() { return m_NextPlayerId++; }
    u32 GetNextPlayerId() const { return m_NextPlayerId; }
    u32 GetBroadcastIndex() const { return m_BroadcastIndex; }
    bool IsBroadcastInstalled() const;
    bool IsReadyWaitInstalled() const;
    // The commands' bodies (scheme 130: poll and ready wait; 143: broadcast).
    void PollStep();
    void ReadyWaitStep();
    void BroadcastStep();
    // The ids of this machine's local players (the host's).
    std::vector<u32> GetHostPlayerIds() const;

private:
    void OnAdmin(CNetFormOrqAdmin& form, CNetClientSlot* slot, SClientData& data);
    void GiveIds(CNetClientSlot* slot, SClientData& data, u32 count);
    // A guest whose players are not ready when the race starts: told so
    // (command 11, pushed out at once), then dropped.
    void LeaveOut(CNetClientSlot* slot);
    bool TakeRejoin(SClientData& data, const std::vector<SOrqNetPlayerEntry>& players, CNetClientSlot* slot);
    u32 CountParticipants() const;
    void SendAdmin(u32 command, const CClassicBufferMemory& payload, CNetClientSlot* slot, bool toAll,
                   CNetClientSlot* except = nullptr);
    void InstallCommand(CMwNodRef<CMwCmdFastCall>& command, void (COrqNetServer::*method)(), u32 scheme);
    void RemoveCommand(CMwNodRef<CMwCmdFastCall>& command);

    CSalvorin* m_Game; // not counted: the game owns this server
    u32 m_PlayerLimit;
    u32 m_NextPlayerId = 0;
    u32 m_ReadyWaitStart = 0;
    u32 m_ReadyTimeOut = ReadyTimeOutMs;
    u32 m_State = State_Lobby;
    u32 m_BroadcastIndex = 0;
    bool m_Loaded = false; // the race is loaded here (Go may run)
    CMwNodRef<CMwCmdFastCall> m_PollCmd;
    CMwNodRef<CMwCmdFastCall> m_BroadcastCmd;
    CMwNodRef<CMwCmdFastCall> m_ReadyWaitCmd;
};
