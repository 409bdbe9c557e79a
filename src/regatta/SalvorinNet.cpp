// The game object's network session: switching networking on and off,
// hosting or joining, the host and guest sessions, the lobby and the server
// browser's room, the advert, loading a network race, host migration, chat
// and system lines, the return to the server list, and the race news
// (finishes and penalties) routed to the other machines.
#include "foundation/base/Log.h"
#include "foundation/base/MwRandom.h"
#include "game/GameMenu.h"
#include "game/GameMenuFrame.h"
#include "net/NetAddress.h"
#include "net/NetClientInfo.h"
#include "net/NetClientSlot.h"
#include "net/NetConfig.h"
#include "net/NetServerInfo.h"
#include "regatta/OrqChatDock.h"
#include "regatta/OrqCompetitor.h"
#include "regatta/OrqConfig.h"
#include "regatta/OrqIncident.h"
#include "regatta/OrqLanguage.h"
#include "regatta/OrqMenuChat.h"
#include "regatta/OrqPairRecord.h"
#include "regatta/OrqPlayer.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/Salvorin.h"
#include "regatta/net/NetFormOrqChat.h"
#include "regatta/net/OrqNetClient.h"
#include "regatta/net/OrqNetGameRoom.h"
#include "regatta/net/OrqNetMasterHost.h"
#include "regatta/net/OrqNetMasterServer.h"
#include "regatta/net/OrqNetServer.h"
#include "regatta/net/OrqNetServerDesc.h"
#include "regatta/net/OrqNetServerListRoom.h"

#include <cstring>
#include <vector>

namespace
{
// Builds the race-send record shared by the two penalty senders, so adding and removing a penalty
// log the same incident fields: its id, kind, rule and time, with the competitor as given.
CSalvorin::SNetRaceSend IncidentSend(u32 kind, const COrqIncident& incident, const COrqCompetitor* competitor)
{
    CSalvorin::SNetRaceSend send;
    send.m_Kind = kind;
    send.m_Competitor = competitor;
    send.m_IncidentId = incident.GetId();
    send.m_IncidentKind = incident.GetKind();
    send.m_Rule = incident.GetRule();
    send.m_Time = incident.GetTime();
    return send;
}

// The participant id of a competitor's boat; false without one.
bool PlayerIdOf(const COrqCompetitor* competitor, u32& id)
{
    // A null competitor, a competitor without a boat, or a negative player id all give false and
    // leave id as it was; only a non-negative id is converted to u32.
    const COrqPlayer* player = competitor != nullptr ? competitor->GetPlayer() : nullptr;
    if (player == nullptr || player->m_PlayerId < 0)
        return false;
    id = static_cast<u32>(player->m_PlayerId);
    return true;
}

// Clears the shared LogLine buffer first, so any text left in it is dropped, then writes the text
// with a CRLF ending and flushes it.
void LogNetLine(const char* text)
{
    LogLine.Clear();
    LogLine.Append(text);
    LogLine.Append("\r\n");
    LogFlush();
}

// The menu chat's line operation: the name (none for a system line) and the
// text. True when a menu chat is registered (it then takes the line).
bool AddMenuChatLine(CMwNod* chat, const char* name, const char* text)
{
    // The kind check comes before the static cast, so a registered node of another class gives
    // false and the caller falls back to its own display.
    if (chat == nullptr || !chat->IsKindOf(COrqMenuChat::ClassId))
        return false;
    static_cast<COrqMenuChat*>(chat)->AddLine(name, text);
    return true;
}

// The race messages of a host migration.
constexpr u32 NetNoServerLeftSlot = 68;
constexpr u32 NetTryingNewServerSlot = 69;
constexpr u32 NetServerTakenOverSlot = 70;
} // namespace

// The log record is added before any network check, so every call with an incident is logged, even
// with networking off or for a competitor without a player id. A send needs both session objects
// and that id; the host sends through its server, a guest through its client.
void CSalvorin::SendAddPenalty(const COrqIncident* incident, const COrqCompetitor* competitor)
{
    if (incident == nullptr)
        return;
    if (m_NetRaceSendLog != nullptr)
        m_NetRaceSendLog->Add(IncidentSend(NetRaceSend_AddPenalty, *incident, competitor));
    u32 id = 0;
    if (GetServer() == nullptr || GetClient() == nullptr || !PlayerIdOf(competitor, id))
        return;
    // The server and client send methods take a non-const incident, hence the cast.
    COrqIncident& sent = const_cast<COrqIncident&>(*incident);
    if (IsServer())
        GetServer()->SendAddPenalty(id, sent);
    else
        GetClient()->SendAddPenalty(id, sent);
}

void CSalvorin::SendRemovePenalty(const COrqIncident* incident, const COrqCompetitor* competitor)
{
    if (incident == nullptr)
        return;
    if (m_NetRaceSendLog != nullptr)
        m_NetRaceSendLog->Add(IncidentSend(NetRaceSend_RemovePenalty, *incident, competitor));
    u32 id = 0;
    if (GetServer() == nullptr || GetClient() == nullptr || !PlayerIdOf(competitor, id))
        return;
    // Only the incident id goes out for a removal; the receiving side is expected to find the
    // penalty by that id.
    if (IsServer())
        GetServer()->SendRemovePenalty(id, incident->GetId());
    else
        GetClient()->SendRemovePenalty(id, incident->GetId());
}

// Unlike the penalty senders, the finish log record carries only the competitor and the result's
// time, not the incident fields.
void CSalvorin::SendFinishResult(const COrqPairRecord* result, const COrqCompetitor* competitor)
{
    if (result == nullptr)
        return;
    if (m_NetRaceSendLog != nullptr)
    {
        SNetRaceSend send;
        send.m_Kind = NetRaceSend_FinishResult;
        send.m_Competitor = competitor;
        send.m_Time = result->m_Time;
        m_NetRaceSendLog->Add(send);
    }
    u32 id = 0;
    if (GetServer() == nullptr || GetClient() == nullptr || !PlayerIdOf(competitor, id))
        return;
    // Writing leaves the record as it is.
    COrqPairRecord& sent = const_cast<COrqPairRecord&>(*result);
    if (IsServer())
        GetServer()->SendFinish(id, sent);
    else
        GetClient()->SendFinish(id, sent);
}

// ---------------------------------------------------------------------------
// The network objects.

COrqNetServer* CSalvorin::GetServer() const
{
    // Null while networking is off: SetNetworkEnabled creates both session objects together and
    // drops both together.
    return m_Server.Get();
}

COrqNetClient* CSalvorin::GetClient() const
{
    return m_Client.Get();
}

COrqNetGameRoom* CSalvorin::GetNetRoom() const
{
    return m_NetRoom.Get();
}

COrqNetServerListRoom* CSalvorin::GetNetServerListRoom() const
{
    return m_NetServerListRoom.Get();
}

// Hosting is decided by the advert's guest flag, not by whether a server object exists; a guest
// machine also holds a server object, which is why the senders test IsServer to choose the route.
bool CSalvorin::IsServer() const
{
    return GetNetDesc() != nullptr && GetNetDesc()->m_IsGuest == 0;
}

// The advert is always refreshed; the master server's keep-alive goes out only when asked for and
// a master server exists.
void CSalvorin::PublishAdvert(bool keepAlive)
{
    COrqNetMasterHost* advert = GetNetDesc();
    if (advert == nullptr)
        return;
    advert->Update();
    if (keepAlive && GetMasterServer() != nullptr)
        GetMasterServer()->SendAlive();
}

// The room is built once; later calls keep it. Each local menu participant joins it, taking the
// master-server login or an empty string when there is no master server. The lobby state depends
// on IsServer, so the advert's guest flag must already be cleared when hosting.
void CSalvorin::CreateGameRoom()
{
    if (!m_NetRoom)
    {
        m_NetRoom = new COrqNetGameRoom(this);
        COrqNetGameRoom* room = m_NetRoom.Get();
        const COrqNetMasterServer* master = GetMasterServer();
        for (u32 i = 0; i < GetLocalPlayerCount(); ++i)
        {
            COrqPlayerInfo* info = GetMenuParticipant(i);
            if (info == nullptr)
                continue;
            room->AddClient(info);
            info->m_Login = master != nullptr ? master->m_Login : CFastString();
        }
        // Only a hosting machine's server takes joins.
        if (GetServer() != nullptr && IsServer())
            GetServer()->SetState(COrqNetServer::State_Lobby);
    }
    // Cleared on every call, even when the room already existed.
    m_IsLastServerAvailable = 0;
}

void CSalvorin::ReleaseGameRoom()
{
    // Dropping the reference releases the room; the next CreateGameRoom builds a fresh one.
    m_NetRoom = nullptr;
}

void CSalvorin::CreateServerListRoom()
{
    // The room takes the client and master server as they are at this first creation.
    if (!m_NetServerListRoom)
        m_NetServerListRoom = new COrqNetServerListRoom(GetClient(), GetMasterServer());
}

void CSalvorin::ReleaseServerListRoom()
{
    m_NetServerListRoom = nullptr;
}

// Does nothing without both session objects or without text. The host sends to every guest, or to
// all but one slot when except is given; a guest sends the line to its host. The line is also
// shown on this machine through ShowChatLine.
void CSalvorin::SendSystemMessage(const char* text, CNetClientSlot* except)
{
    COrqNetServer* server = GetServer();
    COrqNetClient* client = GetClient();
    if (server == nullptr || client == nullptr || text == nullptr)
        return;
    CMwNodRef<CNetFormOrqChat> form = new CNetFormOrqChat;
    form->m_Kind = CNetFormOrqChat::Kind_System;
    const COrqPlayerInfo* first = GetMenuParticipant(0);
    // The cast keeps only the low 8 bits of the id, so a guest's 0xFFFFFFFF becomes 0xFF.
    form->m_Sender = static_cast<u8>(first != nullptr ? first->m_Id : CNetFormOrqChat::NoPlayer);
    form->m_Text = text;
    if (IsServer())
    {
        if (except != nullptr)
            server->SendFormToAllExcept(*form, except);
        else
            server->SendFormToAll(*form);
    }
    else
        client->SendForm(*form);
    ShowChatLine(*form);
}

// The request is recorded before anything else, so it is set even when there is no menu and the
// race is left instead. An empty menu stack returns at once, keeping the room and the participants
// as they are.
void CSalvorin::ReturnToServerList()
{
    m_NetMenuRequest = ServerListPage;
    CGameMenu* menu = GetShownMenu();
    if (menu == nullptr)
    {
        LeaveRace();
        return;
    }
    if (menu->GetStack().empty())
        return;
    CGameMenuFrame* top = menu->GetTopFrame();
    const MwId* id = top != nullptr ? top->GetMwIdPtr() : nullptr;
    const CFastString name = id != nullptr ? id->GetName() : CFastString();
    // A top frame without a name counts as not being the server list, so one Back is taken; only a
    // single frame is popped.
    if (name.GetText() == nullptr || std::strcmp(name.GetText(), ServerListPage) != 0)
        menu->Back();
    ReleaseGameRoom();
    BuildRaceParticipants();
}

// Shows the lobby only when the menu has frames, the lobby frame exists and it is not already on
// top.
void CSalvorin::ShowNetLobby()
{
    CGameMenu* menu = GetShownMenu();
    if (menu == nullptr || menu->GetStack().empty())
        return;
    CGameMenuFrame* lobby = menu->FindFrame(LobbyPage);
    if (lobby != nullptr && menu->GetTopFrame() != lobby)
        lobby->Show();
}

// ---------------------------------------------------------------------------
// Switching networking on and off, hosting and joining.

CNetAddress CSalvorin::ChooseAdvertAddress() const
{
    const COrqNetServer* server = GetServer();
    const COrqNetMasterServer* master = GetMasterServer();
    const CNetAddress own =
        server != nullptr ? const_cast<COrqNetServer*>(server)->GetServerInfo().m_TcpAddress : CNetAddress();
    CNetAddress address;
    const char* forced = m_ConfigForceServerAddress.GetText();
    if (forced != nullptr && forced[0] != '\0' && std::strcmp(forced, "0.0.0.0:0") != 0)
        address = CNetAddress::FromString(forced);
    else if ((master != nullptr && master->m_UseProxy != 0) || m_ConfigForceUseLocalAddress != 0)
        address = own;
    else
        address = CNetAddress::FromString(master != nullptr && master->m_ReturnedIP.GetText() != nullptr
                                              ? master->m_ReturnedIP.GetText()
                                              : "");
    // A zero in the address's lowest 8 bits takes the whole address from the server's own; a zero
    // port takes its port, so a returned IP without a port still gets the server's.
    if ((address.GetAddress() & 0xFFu) == 0)
        address.SetAddress(own.GetAddress());
    if (address.GetPort() == 0)
        address.SetPort(own.GetPort());
    return address;
}

// A no-op when the wanted state matches the current one, judged by whether the client object
// exists. Turning off clears the chat sender only when it is still this class's own, leaving any
// other sender in place.
void CSalvorin::SetNetworkEnabled(bool on)
{
    if (on == static_cast<bool>(m_Client))
        return;
    COrqConfig* config = GetConfig();
    if (config != nullptr)
    {
        COrqNetServerDesc* desc = on ? config->GetGuestRaceDesc() : config->GetSoloRaceDesc();
        if (desc != nullptr)
            m_RaceDesc = desc;
    }
    // Lines typed in the race chat dock and the menu chat go out while
    // networking is on.
    if (on)
        COrqChatDock::SetChatSender(&CSalvorin::SendChatFromControls);
    else if (COrqChatDock::GetChatSender() == &CSalvorin::SendChatFromControls)
        COrqChatDock::SetChatSender(nullptr);
    COrqNetMasterHost* advert = GetNetDesc();
    if (on)
    {
        // 1. The ports.
        CNetConfig netConfig = CNetConfig::MakeGameRecord();
        // One configured port serves both TCP and UDP; the u16 cast wraps values above 65535, so
        // 70000 would become 4464.
        netConfig.m_ServerTcpPort = static_cast<u16>(m_ConfigDefaultServerPort);
        netConfig.m_ServerUdpPort = static_cast<u16>(m_ConfigDefaultServerPort);
        netConfig.m_ClientTcpPort = static_cast<u16>(m_ConfigDefaultClientPort);
        netConfig.m_ClientUdpPort = static_cast<u16>(m_ConfigDefaultClientPort);

        // 2. The name: the master-server login, else (no master server, or
        // no login given to it) the first local participant's name and a
        // number drawn from the process generator (the game's own generator
        // is seeded alike on every machine). An empty name would stay this
        // machine's for the session: its advert, its game's name when it
        // hosts, as the other machines list them.
        COrqNetMasterServer* master = GetMasterServer();
        CFastString name;
        if (master != nullptr && master->m_Login.GetLength() != 0)
            name = master->m_Login;
        else
        {
            const COrqPlayerInfo* first = GetMenuParticipant(0);
            // For example a first participant named "Boat" and a draw of 42 give "Boat_42"; with
            // no participant the name starts with the underscore.
            name.Format("%s_%u",
                        first != nullptr && first->m_Name.GetText() != nullptr ? first->m_Name.GetText() : "",
                        GetMwRandom().Next());
        }

        // 3. The sessions. The host session needs its exact ports without a
        // master server; one that cannot start stays stopped (no hosting).
        m_Server = new COrqNetServer(this, name.GetText(), COrqNetServer::DefaultPlayerLimit);
        m_Client = new COrqNetClient(this, name.GetText());
        // The exact-ports flag is set only when there is no master server. On failure the server
        // is stopped and m_NetServerStarted stays false, which makes SetServer refuse hosting.
        m_NetServerStarted = m_Server->Start(master == nullptr, netConfig);
        if (!m_NetServerStarted)
        {
            LogLine.Clear();
            LogLine.AppendFormat(
                "Network: the server ports %u could not be taken: this machine cannot host\r\n",
                m_ConfigDefaultServerPort);
            LogFlush();
            m_Server->Stop();
        }
        // A client that fails to start is only logged; networking still counts as on because
        // m_Client is set.
        if (!m_Client->Start(netConfig))
            LogNetLine("Network: the client could not start");

        // 4. The advert's address.
        if (advert != nullptr)
        {
            // With a master server the advert takes the chosen address and the session name;
            // without one it copies the server's own info.
            if (master != nullptr)
            {
                advert->SetAddress(ChooseAdvertAddress());
                advert->SetHostName(name.GetText());
            }
            else
                advert->SetFromServerInfo(m_Server->GetServerInfo());
        }
        // 5.
        if (m_RaceDesc != nullptr && m_RaceDesc->m_RegattaName.GetLength() == 0 && advert != nullptr)
            m_RaceDesc->m_RegattaName = advert->m_HostName;
        // 6. The connection values back to the configuration (its passwords
        // are kept in the secret store, never in its file).
        if (config != nullptr && master != nullptr)
        {
            // Only copied when both a configuration and a master server exist.
            config->m_Login = master->m_Login;
            config->m_Pass = master->m_Pass;
            config->m_UseProxy = master->m_UseProxy;
            config->m_ProxyLogin = master->m_ProxyLogin;
            config->m_ProxyPass = master->m_ProxyPass;
        }
        // 7.
        if (advert != nullptr)
            advert->m_IsAccepting = 1;
        // The session starts as a guest with the server list room ready; hosting is chosen later
        // through SetServer(true).
        SetServer(false);
        CreateServerListRoom();
    }
    else
    {
        // The server and client are stopped and disconnected while still referenced, and the rooms
        // released, before both references are dropped.
        if (m_Server)
        {
            m_Server->SetState(COrqNetServer::State_Gone);
            m_Server->Stop();
        }
        if (m_Client)
            m_Client->Disconnect();
        ReleaseGameRoom();
        ReleaseServerListRoom();
        m_Client = nullptr;
        m_Server = nullptr;
        m_NetServerStarted = false;
        // No session, no hosting: the network page's "host" box and the
        // lobby go back to a guest's until networking is on again.
        if (advert != nullptr)
            advert->m_IsGuest = 1;
    }
    // Runs in both directions so the participant list matches the new network state.
    BuildRaceParticipants();
}

// A host request without a running server falls back to a guest session rather than failing. The
// advert's guest flag is set first because IsServer, and so CreateGameRoom's lobby state, reads
// it.
void CSalvorin::SetServer(bool host)
{
    COrqNetMasterHost* advert = GetNetDesc();
    COrqNetServer* server = GetServer();
    if (host && (server == nullptr || !m_NetServerStarted))
    {
        LogNetLine("Network: hosting refused, the server is not running (its ports are taken)");
        host = false;
    }
    // 1.
    if (advert != nullptr)
        advert->m_IsGuest = host ? 0 : 1;
    if (COrqConfig* config = GetConfig())
    {
        COrqNetServerDesc* desc = host ? config->GetHostRaceDesc() : config->GetGuestRaceDesc();
        if (desc != nullptr)
            m_RaceDesc = desc;
    }
    if (m_RaceDesc != nullptr && m_RaceDesc->m_RegattaName.GetLength() == 0 && advert != nullptr)
        m_RaceDesc->m_RegattaName = advert->m_HostName;
    // 2. The local participants: named, with their ids, human.
    for (u32 i = 0; i < GetLocalPlayerCount(); ++i)
    {
        COrqPlayerInfo* info = GetMenuParticipant(i);
        if (info == nullptr)
            continue;
        if (info->m_Name.GetLength() == 0)
            if (const COrqPlayerInfo* model = GetClassParticipant(GetBoatType() % BoatClassCount, 0))
                info->CopyFrom(model);
        // Safe to use server here: host stays true only when the server exists and started. Guests
        // get 0xFFFFFFFF until the host assigns ids.
        info->m_Id = host ? server->TakeNextPlayerId() : 0xFFFFFFFFu;
        info->m_PlayerType = EOrqPlayerType_Human;
    }
    // 3.
    if (host)
        CreateGameRoom();
    else
    {
        // Leaving hosting stops the server and drops the room; the server object itself is kept.
        if (server != nullptr)
        {
            server->SetState(COrqNetServer::State_Gone);
            server->Stop();
        }
        ReleaseGameRoom();
    }
    // 4.
    if (host && advert != nullptr && m_RaceDesc != nullptr)
    {
        // The advert's race description is created on first use and refreshed from the current
        // one; a new host counts one player.
        if (!advert->m_RaceDesc)
            advert->m_RaceDesc = new COrqNetServerDesc;
        advert->m_RaceDesc->CopyFrom(m_RaceDesc);
        advert->m_RaceDesc->m_RegattaName = m_RaceDesc->m_RegattaName;
        advert->m_RegattaName = m_RaceDesc->m_RegattaName;
        advert->m_PlayerCount = 1;
    }
    // 5.
    PublishAdvert(true);
    BuildRaceParticipants();
}

// Networking stays on: a host only drops back to a guest, a guest only leaves its host.
void CSalvorin::Disconnect()
{
    if (GetServer() == nullptr || GetClient() == nullptr)
        return;
    if (IsServer())
        SetServer(false);
    else
        GetClient()->LeaveHost();
}

void CSalvorin::StartNetGame()
{
    if (GetServer() != nullptr && IsServer())
        GetServer()->StartRace();
}

// ---------------------------------------------------------------------------
// The network race: loading, host migration, chat.

void CSalvorin::LoadNetRace()
{
    // The counter rises on every call, even when BuildNetRace fails and nothing else happens.
    ++m_LoadNetRaceCalls;
    BuildRaceParticipants();
    if (!BuildNetRace())
        return;
    COrqNetServer* server = GetServer();
    COrqNetClient* client = GetClient();
    if (IsServer() && server != nullptr)
    {
        ScheduleStart();
        // The takeover candidates: each guest's machine, reached on the
        // game's default port.
        std::vector<COrqNetClient::SCandidate> candidates;
        for (u32 i = 0; i < server->GetClientCount(); ++i)
        {
            CNetClientSlot* slot = server->GetClient(i);
            const COrqNetServer::SClientData* data = COrqNetServer::GetData(slot);
            // Slots without data or without players cannot take over and are skipped; each
            // candidate is named for its slot's first player.
            if (data == nullptr || data->m_Players.empty())
                continue;
            COrqNetClient::SCandidate candidate;
            candidate.m_PlayerId = data->m_Players.front().m_Id;
            candidate.m_Name = slot->GetClientInfo()->m_UserName;
            candidate.m_ServerInfo = new CNetServerInfo;
            candidate.m_ServerInfo->SetAddresses(slot->GetClientInfo()->m_PeerAddress,
                                                 COrqNetClient::CandidatePort, COrqNetClient::CandidatePort,
                                                 candidate.m_Name.GetText());
            candidates.push_back(candidate);
        }
        if (client != nullptr)
            client->MeasureCandidates(candidates);
    }
    // Scores are reset for participants from index 0 up to the first missing one, only after a
    // successful build.
    for (u32 k = 0; GetRaceParticipant(k) != nullptr; ++k)
        GetRaceParticipant(k)->m_Score = 0;
}

// Each call marks the first untried candidate as unreachable, so repeated calls move down the list
// in order.
void CSalvorin::MigrateHost()
{
    ++m_MigrateHostCalls;
    COrqNetClient* client = GetClient();
    COrqNetServer* server = GetServer();
    if (client == nullptr || server == nullptr)
        return;
    // 1. The first candidate not tried yet.
    std::vector<COrqNetClient::SCandidate>& candidates = client->GetCandidates();
    COrqNetClient::SCandidate* chosen = nullptr;
    for (COrqNetClient::SCandidate& candidate : candidates)
    {
        if (candidate.m_Reachability != COrqNetClient::Unreachable)
        {
            candidate.m_Reachability = COrqNetClient::Unreachable;
            chosen = &candidate;
            break;
        }
    }
    // For example an empty list sets the flag, while a single candidate already tried does not.
    if (chosen == nullptr && candidates.size() != 1)
        m_IsLastServerAvailable = 1;

    // 2.
    if (chosen != nullptr && !client->GetHostPlayerIds().empty())
    {
        bool mine = false;
        for (u32 i = 0; i < GetLocalPlayerCount(); ++i)
            if (const COrqPlayerInfo* info = GetMenuParticipant(i);
                info != nullptr && info->m_Id == chosen->m_PlayerId)
                mine = true;
        // A local chosen candidate whose server never started falls through to the no-server
        // message.
        if (mine && m_NetServerStarted)
        {
            ShowMessage(COrqLanguage::GetString(NetServerTakenOverSlot), 1, 0, 0);
            LogNetLine("Becomming server...");
            COrqNetMasterHost* advert = GetNetDesc();
            if (advert != nullptr && m_RaceDesc != nullptr)
            {
                advert->m_IsGuest = 0;
                if (!advert->m_RaceDesc)
                    advert->m_RaceDesc = new COrqNetServerDesc;
                advert->m_RaceDesc->CopyFrom(m_RaceDesc);
                advert->m_RaceDesc->m_RegattaName = m_RaceDesc->m_RegattaName;
                advert->m_RegattaName = m_RaceDesc->m_RegattaName;
                // A player count of zero is shown as one.
                advert->m_PlayerCount = GetPlayerCount() != 0 ? GetPlayerCount() : 1;
            }
            PublishAdvert(true);
            server->BecomeRacingServer();
            return;
        }
        if (!mine)
        {
            ShowMessage(COrqLanguage::GetString(NetTryingNewServerSlot), 1, 0, 0);
            LogNetLine("Connecting to new server...");
            if (chosen->m_ServerInfo)
            {
                const CMwNodRef<CNetServerInfo> info = chosen->m_ServerInfo;
                // The connecting flag is raised for the attempt and lowered again only when
                // Connect fails; success returns with it still set.
                client->SetConnecting(true);
                if (client->Connect(*info))
                    return;
                client->SetConnecting(false);
            }
        }
    }
    // 3.
    ShowMessage(COrqLanguage::GetString(NetNoServerLeftSlot), 1, 0, 0);
    ShowInGameMenu();
}

// A static callback, registered as the chat sender while networking is on; it forwards to the
// current game and does nothing without one.
void CSalvorin::SendChatFromControls(const char* text, s32 target)
{
    if (CSalvorin* game = Get())
        game->SendChat(text, target);
}

// Same route as SendSystemMessage, but as a line with a target, which the cast cuts to 8 bits; the
// host sends to every guest with no exception.
void CSalvorin::SendChat(const char* text, s32 target)
{
    COrqNetServer* server = GetServer();
    COrqNetClient* client = GetClient();
    if (server == nullptr || client == nullptr || text == nullptr)
        return;
    CMwNodRef<CNetFormOrqChat> form = new CNetFormOrqChat;
    form->m_Kind = CNetFormOrqChat::Kind_Line;
    const COrqPlayerInfo* first = GetMenuParticipant(0);
    form->m_Sender = static_cast<u8>(first != nullptr ? first->m_Id : CNetFormOrqChat::NoPlayer);
    form->m_Text = text;
    form->m_Target = static_cast<u8>(target);
    if (IsServer())
        server->SendFormToAll(*form);
    else
        client->SendForm(*form);
    ShowChatLine(*form);
}

// Nothing is kept or shown without a room or when the sender is not in it, and only line, private
// and system kinds pass.
void CSalvorin::ShowChatLine(const CNetFormOrqChat& form)
{
    const COrqNetGameRoom* room = GetNetRoom();
    const COrqNetClientDesc* sender = room != nullptr ? room->FindClient(form.m_Sender) : nullptr;
    if (sender == nullptr)
        return;
    if (form.m_Kind != CNetFormOrqChat::Kind_Line && form.m_Kind != CNetFormOrqChat::Kind_Private &&
        form.m_Kind != CNetFormOrqChat::Kind_System)
        return;
    // At the limit the oldest line is removed first, so the history never grows past the limit
    // once it is reached.
    if (m_ShownChatLines.GetCount() >= ShownChatLineLimit)
        m_ShownChatLines.RemoveAt(0);
    SNetChatLine line;
    line.m_Kind = form.m_Kind;
    line.m_Sender = form.m_Sender;
    line.m_Text = form.m_Text;
    m_ShownChatLines.Add(line);

    const COrqPlayerInfo* info = sender->GetInfo();
    const char* name = info != nullptr && info->m_Name.GetText() != nullptr ? info->m_Name.GetText() : "";
    const char* text = form.m_Text.GetText() != nullptr ? form.m_Text.GetText() : "";
    const bool system = form.m_Kind == CNetFormOrqChat::Kind_System;
    // The menu chat takes precedence; a system line goes to it without a name.
    if (AddMenuChatLine(GetMenuChat(), system ? nullptr : name, text))
        return;
    if (system)
    {
        // Without a menu chat a system line becomes a message, and only player lines reach the
        // race dock, as "name : text".
        ShowMessage(text, 1, 0, 0);
        return;
    }
    CMwNod* dock = GetRaceTextDisplay();
    if (dock != nullptr && dock->IsKindOf(COrqChatDock::ClassId))
    {
        CFastString shown;
        shown.Format("%s : %s", name, text);
        static_cast<COrqChatDock*>(dock)->AddLine(shown.GetText(), COrqChatDock::PlayerLineColour, false);
    }
}

// False without a menu chat; otherwise the menu chat's own answer.
bool CSalvorin::LeaveMenuChatLine()
{
    CMwNod* chat = GetMenuChat();
    return chat != nullptr && chat->IsKindOf(COrqMenuChat::ClassId) &&
           static_cast<COrqMenuChat*>(chat)->LeaveLine();
}

// ---------------------------------------------------------------------------
// The lobby kept in step with the menus.

void CSalvorin::UpdateHostDesc()
{
    // Needs a server, a room, an advert and a race description; the advert is refreshed without a
    // keep-alive, then the description goes to the room.
    COrqNetGameRoom* room = GetNetRoom();
    COrqNetMasterHost* advert = GetNetDesc();
    if (GetServer() == nullptr || room == nullptr || advert == nullptr || m_RaceDesc == nullptr)
        return;
    if (!advert->m_RaceDesc)
        advert->m_RaceDesc = new COrqNetServerDesc;
    advert->m_RaceDesc->CopyFrom(m_RaceDesc);
    advert->m_RaceDesc->m_RegattaName = m_RaceDesc->m_RegattaName;
    advert->m_RegattaName = m_RaceDesc->m_RegattaName;
    PublishAdvert(false);
    room->SendRaceDesc();
}

void CSalvorin::OnPlayerInfoChanged(COrqPlayerInfo* info)
{
    COrqNetGameRoom* room = GetNetRoom();
    // Sent only when the room holds this very info object under its id and the player is human, so
    // copies and non-human players change nothing.
    if (room == nullptr || info == nullptr || room->FindClient(info->m_Id) == nullptr ||
        room->FindClient(info->m_Id)->GetInfo() != info || !room->IsPlayerHuman(info->m_Id))
        return;
    room->SendClientDesc(info->m_Id);
}
