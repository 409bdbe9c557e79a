/*
 * Runs the regatta's network client on top of the engine client, and keeps all its progress in
 * m_State. A tick command installed by the constructor polls the connection. OnDisconnected only
 * sets m_Disconnected, and the next TickStep hands that to HandleLostHost. Forms from the host are
 * sorted by kind in OnFormReceived, and admin commands go through OnAdmin to handlers that move
 * m_State from idle to lobby, loaded and racing. While racing, SenderStep sends this machine's
 * human boats and ApplyGameState takes the others. In the measuring state, MeasureCandidates pings
 * each candidate and OnServerPing fills in reachability, then sorts and broadcasts the list once
 * every entry is measured.
 */
#include "regatta/net/OrqNetClient.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "game/GameMenu.h"
#include "game/GameMenuFrame.h"
#include "net/NetFormConnectionAdmin.h"
#include "net/NetFormPing.h"
#include "regatta/OrqCompetitor.h"
#include "regatta/OrqISAFRuleEngine.h"
#include "regatta/OrqIncident.h"
#include "regatta/OrqLanguage.h"
#include "regatta/OrqPairRecord.h"
#include "regatta/OrqPlayer.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/OrqReferee.h"
#include "regatta/OrqRegatta.h"
#include "regatta/Salvorin.h"
#include "regatta/net/NetFormOrqAdmin.h"
#include "regatta/net/NetFormOrqChat.h"
#include "regatta/net/NetFormOrqGameConfig.h"
#include "regatta/net/NetFormOrqGameState.h"
#include "regatta/net/OrqNetGameRoom.h"
#include "regatta/net/OrqNetGameStates.h"
#include "regatta/net/OrqNetMasterHost.h"
#include "regatta/net/OrqNetMasterServer.h"
#include "regatta/net/OrqNetPayload.h"
#include "regatta/net/OrqNetServer.h"
#include "regatta/net/OrqNetServerListRoom.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr u32 QuitTextSlot = 66;
constexpr u32 ServerFoundSlot = 71;
constexpr u32 UpgradeTextSlot = 72;
constexpr u32 NotUpgradedTextSlot = 73;
// Each refusal prefix compared in OnConnectFailed is exactly this many characters long.
constexpr u32 ReasonPrefixLength = 30;
// Smallest bytes of one candidate entry: two words, the server
// description's four empty strings and two addresses, an empty name.
constexpr u32 CandidateEntryBytes = 8 + 16 + 12 + 4;

// Clears the shared LogLine first, so anything left pending in it is lost.
void LogText(const char* text)
{
    LogLine.Clear();
    LogLine.Append(text);
    LogLine.Append("\r\n");
    LogFlush();
}

// Returns null when there is no referee, no player has that id, or the player is not a COrqPlayer.
// Otherwise the referee looks up that player's competitor.
COrqCompetitor* CompetitorOfPlayer(CSalvorin& game, u32 id)
{
    COrqReferee* referee = game.GetReferee();
    CGamePlayer* player = game.FindPlayer(static_cast<s32>(id));
    if (referee == nullptr || player == nullptr || !player->IsKindOf(COrqPlayer::ClassId))
        return nullptr;
    return referee->FindCompetitor(static_cast<COrqPlayer*>(player));
}

// A human sailed on this machine.
bool IsLocalHuman(CGamePlayer& player)
{
    // Players that are not COrqPlayers, or that have no player info, never count as human here.
    if (!player.IsKindOf(COrqPlayer::ClassId))
        return false;
    const COrqPlayerInfo* info = static_cast<COrqPlayer&>(player).GetPlayerInfo();
    return info != nullptr && info->m_PlayerType == EOrqPlayerType_Human;
}
} // namespace

// The tick command is installed for the client's whole life, so Poll runs every network step from
// construction on.
COrqNetClient::COrqNetClient(CSalvorin* game, const char* clientName)
    : CNetClient(COrqNetServer::ProductName, COrqNetServer::VersionText), m_Game(game)
{
    // The user name is set before any connection, because it travels with the client info.
    GetClientInfo().m_UserName = clientName;
    m_TickCmd = new CMwCmdFastCall(this, &COrqNetClient::TickStep);
    m_TickCmd->SetScheme(EMwScheme_NetworkStep);
    m_TickCmd->Install();
    if (m_Game != nullptr && m_Game->GetNetDesc() != nullptr)
        m_Game->GetNetDesc()->m_IsAccepting = 1;
}

COrqNetClient::~COrqNetClient()
{
    // Both commands were built with this object as their target, so each is taken out of its
    // scheme before the object goes.
    RemoveSender();
    if (m_TickCmd)
    {
        if (m_TickCmd->IsInstalled())
            m_TickCmd->Uninstall();
        m_TickCmd = nullptr;
    }
    m_Candidates.clear();
    m_HostPlayerIds.clear();
}

// Builds the command only once, and later calls reinstall it, so calling this twice (OnStart, then
// a reconnection in OnConnected) never installs it twice.
void COrqNetClient::InstallSender()
{
    if (!m_SenderCmd)
    {
        m_SenderCmd = new CMwCmdFastCall(this, &COrqNetClient::SenderStep);
        m_SenderCmd->SetScheme(EMwScheme_RecordAndSend);
    }
    if (!m_SenderCmd->IsInstalled())
        m_SenderCmd->Install();
}

// Keeps the command object, so InstallSender can put the same one back later.
void COrqNetClient::RemoveSender()
{
    if (m_SenderCmd && m_SenderCmd->IsInstalled())
        m_SenderCmd->Uninstall();
}

bool COrqNetClient::IsStateSenderInstalled() const
{
    return m_SenderCmd && m_SenderCmd->IsInstalled();
}

// Compares against the ids that OnPlayerIds gave this machine's menu participants. It is false
// when there is no game.
bool COrqNetClient::IsLocalPlayer(u32 id) const
{
    if (m_Game == nullptr)
        return false;
    for (u32 i = 0; i < m_Game->GetLocalPlayerCount(); ++i)
        if (const COrqPlayerInfo* info = m_Game->GetMenuParticipant(i); info != nullptr && info->m_Id == id)
            return true;
    return false;
}

// The command is cut to one byte. An empty payload adds no bytes, and the rewind makes the form
// read from its start.
void COrqNetClient::SendAdmin(u32 command, const CClassicBufferMemory& payload)
{
    CMwNodRef<CNetFormOrqAdmin> form = new CNetFormOrqAdmin;
    form->m_Command = static_cast<u8>(command);
    if (payload.GetSize() != 0)
        form->m_Payload.Write(payload.GetData(), payload.GetSize());
    form->m_Payload.Rewind();
    SendForm(*form);
}

// Participants that come back null are skipped. With no game, an empty list is still sent.
void COrqNetClient::SendLocalPlayers(u32 command)
{
    std::vector<SOrqNetPlayerEntry> players;
    for (u32 i = 0; m_Game != nullptr && i < m_Game->GetLocalPlayerCount(); ++i)
        if (const COrqPlayerInfo* info = m_Game->GetMenuParticipant(i))
            players.push_back({info->m_Id, info->m_Name});
    CClassicBufferMemory payload;
    OrqNetWritePlayerList(payload, players);
    SendAdmin(command, payload);
}

// ---------------------------------------------------------------------------
// The tick and the connection's news

void COrqNetClient::TickStep()
{
    // A disconnection that OnDisconnected or LeaveHost flagged since the last tick is handled
    // right after polling, in the same step.
    Poll();
    if (m_Disconnected != 0)
        HandleLostHost();
}

void COrqNetClient::HandleLostHost()
{
    // The flag is cleared first, so one disconnection is handled once.
    m_Disconnected = 0;
    if (m_Game == nullptr)
        return;
    // Leaving a loaded race switches networking off, which lets this client
    // go: it stays until this step ends.
    const CMwNodRef<COrqNetClient> keep(this);
    if (COrqNetMasterHost* advert = m_Game->GetNetDesc())
    {
        // The advert accepts players again and names no joined host, and publishing it at once
        // shows that change.
        advert->m_IsAccepting = 1;
        advert->m_JoinedHostName = "";
    }
    m_Game->PublishAdvert(true);
    // Before the race starts, the menus go back to the server list with a notice. For example,
    // with m_LeftOut true and m_LeavingHost false, the notice is the left-out text and the host's
    // row is marked as taking nobody. A deliberate leave sets no notice.
    if (m_State == State_Lobby || m_State == State_Loaded)
    {
        m_State = State_Idle;
        if (m_LeavingHost)
            m_LeaveNotice = "";
        else
            m_LeaveNotice = COrqLanguage::GetString(m_LeftOut ? COrqLanguage::SlotLeftOutNotReady
                                                              : COrqLanguage::SlotHostLost);
        m_Game->ReturnToServerList();
        RefreshLostHost();
    }
    else if (m_State == State_Racing)
    {
        COrqNetGameRoom* room = m_Game->GetNetRoom();
        for (u32 id : m_HostPlayerIds)
        {
            m_Game->DropPlayer(static_cast<s32>(id));
            if (room != nullptr)
                room->RemoveClient(id);
        }
        m_Game->MigrateHost();
    }
    // These flags belong to one connection, so each path resets them.
    m_HostPlayerIds.clear();
    m_LeftOut = false;
    m_LeavingHost = false;
}

// Only HandleLostHost calls this, after checking that m_Game is set. With no list or no server
// info, the index stays -1 and nothing is done.
void COrqNetClient::RefreshLostHost()
{
    COrqNetServerListRoom* list = m_Game->GetNetServerListRoom();
    const CNetServerInfo* host = GetServer();
    const s32 index = list != nullptr && host != nullptr ? list->FindHostByServerInfo(*host) : -1;
    if (index < 0)
        return;
    // Racing without this machine, the host takes nobody now; whatever
    // became of it, its row is asked again before it can be joined.
    if (m_LeftOut)
        list->GetHost(static_cast<u32>(index))->m_IsAccepting = 0;
    list->PingHost(static_cast<u32>(index));
    list->SetChanged(true);
}

void COrqNetClient::LeaveHost()
{
    // Closing a connection that was up reports it at once (OnDisconnected);
    // the next tick then finds the flag set.
    m_LeavingHost = true;
    Disconnect();
    // Disconnect reported nothing, so the connection was not up. The flag is cleared so that a
    // later, unrelated loss is not taken for a deliberate leave.
    if (m_Disconnected == 0)
        m_LeavingHost = false;
}

CFastString COrqNetClient::TakeLeaveNotice()
{
    // The copy is returned and the field emptied, so each notice is shown only once.
    CFastString notice = m_LeaveNotice;
    m_LeaveNotice = "";
    return notice;
}

void COrqNetClient::OnDisconnected()
{
    CNetClient::OnDisconnected();
    // State sending stops at once. Everything else waits for the next tick.
    RemoveSender();
    m_Disconnected = 1;
}

void COrqNetClient::OnConnectFailed(const char* reason)
{
    CNetClient::OnConnectFailed(reason);
    m_Connecting = 0;
    // A null reason is treated as empty.
    const char* text = reason != nullptr ? reason : "";
    // A reason matching one of the known refusal prefixes in its first 30 characters is replaced
    // with a language text. Any other reason is kept as given.
    if (std::strncmp(text, "Please upgrade: your exe versi", ReasonPrefixLength) == 0 &&
        std::strlen(text) >= ReasonPrefixLength)
        m_LastRefusal = COrqLanguage::GetString(UpgradeTextSlot);
    else if (std::strlen(text) >= ReasonPrefixLength &&
             (std::strncmp(text, "Your exe version does not matc", ReasonPrefixLength) == 0 ||
              std::strncmp(text, "This server has not upgraded t", ReasonPrefixLength) == 0))
        m_LastRefusal = COrqLanguage::GetString(NotUpgradedTextSlot);
    else
        m_LastRefusal = text;
    if (m_Game == nullptr)
        return;
    if (COrqNetMasterHost* advert = m_Game->GetNetDesc())
    {
        advert->m_JoinedHostName = "";
        advert->m_IsAccepting = 1;
    }
    // During a race, a failed reconnection hands the host role on.
    if (m_State == State_Racing)
        m_Game->MigrateHost();
}

void COrqNetClient::OnConnected()
{
    CNetClient::OnConnected();
    // A new connection starts clean: no refusal or notice, no flags, and no state time, so the
    // first state form is always accepted.
    m_Connecting = 0;
    m_LastRefusal = "";
    m_LeaveNotice = "";
    m_LeftOut = false;
    m_LeavingHost = false;
    m_LastStateTime = 0;
    m_HasStamp = false;
    if (m_Game == nullptr)
        return;
    // A reconnection in mid-race: sending resumes and the local players are announced with the
    // reconnected command instead of asking for ids again.
    if (m_State == State_Racing)
    {
        InstallSender();
        SendLocalPlayers(CNetFormOrqAdmin::Command_Reconnected);
        m_Game->ShowMessage(COrqLanguage::GetString(ServerFoundSlot), 1, 0, 0);
        return;
    }
    // In the lobby path, the only payload is the local player count, as 4 raw bytes. OnPlayerIds
    // handles this command when it comes back from the host.
    CClassicBufferMemory payload;
    u32 count = m_Game->GetLocalPlayerCount();
    payload.Write(&count, 4);
    SendAdmin(CNetFormOrqAdmin::Command_PlayerIds, payload);
    if (COrqNetMasterHost* advert = m_Game->GetNetDesc())
        advert->m_IsAccepting = 1;
    m_Game->PublishAdvert(true);
}

// ---------------------------------------------------------------------------
// Forms from the host

void COrqNetClient::OnFormReceived(CNetNod* form)
{
    // Without a game, every form goes to the engine client unchanged.
    if (m_Game == nullptr)
    {
        CNetClient::OnFormReceived(form);
        return;
    }
    if (form->IsKindOf(CNetFormOrqAdmin::ClassId))
    {
        OnAdmin(*static_cast<CNetFormOrqAdmin*>(form));
        return;
    }
    if (form->IsKindOf(CNetFormOrqGameState::ClassId))
    {
        auto& state = *static_cast<CNetFormOrqGameState*>(form);
        // A state form marked for discard is dropped without being applied.
        if (state.m_Discard == 0)
            ApplyGameState(state);
        return;
    }
    if (form->IsKindOf(CNetFormOrqGameConfig::ClassId))
    {
        auto& config = *static_cast<CNetFormOrqGameConfig*>(form);
        COrqNetGameRoom* room = m_Game->GetNetRoom();
        if (room == nullptr)
            return;
        // Config kinds other than the two handled here are ignored.
        if (config.m_Kind == CNetFormOrqGameConfig::Kind_ClientDesc)
        {
            // This machine's own players are described here, not by the host.
            if (!IsLocalPlayer(config.m_PlayerId))
                room->OnClientDescReceived(config);
        }
        else if (config.m_Kind == CNetFormOrqGameConfig::Kind_RaceDesc)
            room->OnRaceDescReceived(config);
        return;
    }
    if (form->IsKindOf(CNetFormOrqChat::ClassId))
    {
        m_Game->ShowChatLine(*static_cast<CNetFormOrqChat*>(form));
        return;
    }
    CNetClient::OnFormReceived(form);
}

void COrqNetClient::OnAdmin(CNetFormOrqAdmin& form)
{
    CClassicBufferMemory& payload = form.m_Payload;
    // Each handler reads from the payload's start. The room may be null, and the handlers check
    // it.
    payload.Rewind();
    COrqNetGameRoom* room = m_Game->GetNetRoom();
    // A payload too short for its command throws CClassicBufferException, which is caught below
    // and logged. Any other exception passes on.
    try
    {
        switch (form.m_Command)
        {
        case CNetFormOrqAdmin::Command_PlayerIds:
            OnPlayerIds(payload);
            return;
        case CNetFormOrqAdmin::Command_HostPlayerIds:
            // Only ids not held yet are added, and the list stops at OrqNetMaxPlayers. For
            // example, with 3, 5 held and 5, 9 received, only 9 is added.
            for (u32 id : OrqNetReadIdList(payload))
                if (std::find(m_HostPlayerIds.begin(), m_HostPlayerIds.end(), id) == m_HostPlayerIds.end() &&
                    m_HostPlayerIds.size() < OrqNetMaxPlayers)
                    m_HostPlayerIds.push_back(id);
            return;
        case CNetFormOrqAdmin::Command_PlayersJoined:
            OnPlayersJoined(payload, room);
            return;
        case CNetFormOrqAdmin::Command_PlayersLeft:
            OnPlayersLeft(payload, room);
            return;
        case CNetFormOrqAdmin::Command_LoadRace:
            OnLoadRace(payload, room);
            return;
        case CNetFormOrqAdmin::Command_Start:
            OnStart(payload);
            return;
        case CNetFormOrqAdmin::Command_Finish:
        case CNetFormOrqAdmin::Command_AddPenalty:
        case CNetFormOrqAdmin::Command_RemovePenalty:
            OnResult(form.m_Command, payload);
            return;
        case CNetFormOrqAdmin::Command_LeftOut:
            // Only a lobby is left out of a race; the host closes next.
            m_LeftOut = m_State == State_Lobby;
            return;
        case CNetFormOrqAdmin::Command_Candidates:
        {
            // The archive is closed on both paths. A short list is rethrown to the catch below.
            CClassicArchive ar;
            ar.OpenRead(&payload, false);
            try
            {
                ArchiveCandidates(ar);
            }
            catch (...)
            {
                ar.CloseRead();
                throw;
            }
            ar.CloseRead();
            return;
        }
        default:
            return;
        }
    }
    catch (const CClassicBufferException&)
    {
        LogLine.Clear();
        LogLine.AppendFormat("OrqClient: short admin command %u dropped\r\n",
                             static_cast<u32>(form.m_Command));
        LogFlush();
    }
}

void COrqNetClient::OnPlayerIds(CClassicBufferMemory& payload)
{
    // Only an idle client takes ids, so a repeated command after joining does nothing.
    if (m_State != State_Idle)
        return;
    const std::vector<u32> ids = OrqNetReadIdList(payload);
    // Ids go to local participants in order. Extra ids are ignored, and participants beyond the
    // list keep their old ids.
    for (u32 i = 0; i < ids.size() && i < m_Game->GetLocalPlayerCount(); ++i)
        if (COrqPlayerInfo* info = m_Game->GetMenuParticipant(i))
            info->m_Id = ids[i];
    // The room exists before the players are announced, because the following join echo sends room
    // descriptions.
    m_Game->CreateGameRoom();
    SendLocalPlayers(CNetFormOrqAdmin::Command_PlayersJoined);
}

void COrqNetClient::OnPlayersJoined(CClassicBufferMemory& payload, COrqNetGameRoom* room)
{
    const std::vector<SOrqNetPlayerEntry> players = OrqNetReadPlayerList(payload);
    const COrqPlayerInfo* first = m_Game->GetMenuParticipant(0);
    bool mine = false;
    for (const SOrqNetPlayerEntry& player : players)
    {
        LogLine.Clear();
        LogLine.Append(player.m_Name.GetText() != nullptr ? player.m_Name.GetText() : "");
        LogLine.Append(" Connected\r\n");
        LogFlush();
        // A list holding the first local participant's id is taken as this machine's own join
        // coming back.
        mine = mine || (first != nullptr && player.m_Id == first->m_Id);
    }
    if (mine && room != nullptr)
    {
        // Each local player's description goes out once this machine is known to have joined.
        for (u32 i = 0; i < m_Game->GetLocalPlayerCount(); ++i)
            if (const COrqPlayerInfo* info = m_Game->GetMenuParticipant(i))
                room->SendClientDesc(info->m_Id);
        // The lobby screen opens only when entering from idle. A later echo just keeps the state
        // at lobby.
        const bool entering = m_State == State_Idle;
        m_State = State_Lobby;
        if (entering)
            m_Game->ShowNetLobby();
    }
}

void COrqNetClient::OnPlayersLeft(CClassicBufferMemory& payload, COrqNetGameRoom* room)
{
    for (const SOrqNetPlayerEntry& player : OrqNetReadPlayerList(payload))
    {
        // This machine's own players are never removed on the host's word.
        if (IsLocalPlayer(player.m_Id))
            continue;
        if (m_State == State_Lobby)
        {
            if (room != nullptr)
                room->RemoveClient(player.m_Id);
        }
        else if (m_State == State_Loaded || m_State == State_Racing)
        {
            // Once the race is loaded, the leaver's boat and takeover entry go too. In the lobby,
            // only the room entry is removed.
            m_Game->DropPlayer(static_cast<s32>(player.m_Id));
            if (room != nullptr)
                room->RemoveClient(player.m_Id);
            RemoveCandidate(player.m_Id);
        }
        // The quit message is shown and logged in every state, even when nothing was removed.
        CFastString text;
        text.Format(COrqLanguage::GetString(QuitTextSlot),
                    player.m_Name.GetText() != nullptr ? player.m_Name.GetText() : "");
        m_Game->ShowMessage(text.GetText(), 1, 0, 0);
        LogText(text.GetText());
    }
}

void COrqNetClient::OnLoadRace(CClassicBufferMemory& payload, COrqNetGameRoom* room)
{
    // Needs the lobby and at least 8 bytes: the race description, then a u32 seed.
    if (m_State != State_Lobby || payload.GetSize() < 8)
        return;
    LogText("Start Loading...");
    if (COrqNetServerDesc* race = room != nullptr ? room->GetServerDesc() : m_Game->GetRaceDesc())
        race->ReadFromBuffer(payload);
    else
        payload.Skip(4);
    u32 seed = 0;
    payload.Read(&seed, 4);
    // The seed is set before loading, so every machine loads from the same random state.
    m_Game->SetRandomState(seed);
    m_Game->LoadNetRace();
    if (COrqRegatta* regatta = m_Game->GetRaceRegatta())
        regatta->SetStartTime(WaitingStartTime);
    if (CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance())
        core->SetTimeSpeed(WaitingClockSpeed);
    // An empty load-race command acknowledges the load to the host.
    SendAdmin(CNetFormOrqAdmin::Command_LoadRace, CClassicBufferMemory());
    m_State = State_Loaded;
    if (COrqNetMasterHost* advert = m_Game->GetNetDesc())
        advert->m_IsAccepting = 0;
    m_Game->PublishAdvert(true);
    CMwNodRef<CNetFormPing> ping = new CNetFormPing;
    ping->m_IsReply = 0;
    ping->m_IsReliable = 1;
    SendForm(*ping);
    // The state time, stamp and sender rotation are reset, so states from before the load cannot
    // block the race's first ones.
    m_LastStateTime = 0;
    m_HasStamp = false;
    m_SenderIndex = 0;
}

void COrqNetClient::OnStart(CClassicBufferMemory& payload)
{
    // Needs a loaded race and a 4-byte start time.
    if (m_State != State_Loaded || payload.GetSize() < 4)
        return;
    LogText("Start !!");
    u32 start = 0;
    payload.Read(&start, 4);
    if (COrqRegatta* regatta = m_Game->GetRaceRegatta())
        regatta->SetStartTime(start);
    m_Game->BeginRace();
    m_State = State_Racing;
    if (COrqNetMasterHost* advert = m_Game->GetNetDesc())
        advert->m_IsAccepting = 0;
    COrqNetMasterServer* master = m_Game->GetMasterServer();
    const COrqNetServerDesc* race = m_Game->GetRaceDesc();
    if (master != nullptr && race != nullptr)
        master->HttpScoresStart(race->m_RaceId);
    // States start flowing only once the race has begun.
    InstallSender();
}

void COrqNetClient::OnResult(u32 command, CClassicBufferMemory& payload)
{
    CClassicArchive ar;
    // The archive is closed on both paths, and any exception is rethrown to OnAdmin's catch.
    ar.OpenRead(&payload, false);
    try
    {
        u32 id = 0;
        ar.ArchiveNat32(&id);
        COrqCompetitor* competitor = CompetitorOfPlayer(*m_Game, id);
        COrqReferee* referee = m_Game->GetReferee();
        if (command == CNetFormOrqAdmin::Command_Finish)
        {
            u32 word = 0;
            f32 time = 0.0f;
            // A finish is read as the player id, a word that is not used, then the time. It
            // matches what SendFinish writes through the record's Archive. A time that is not
            // finite is dropped.
            ar.ArchiveNat32(&word);
            ar.ArchiveReal(&time);
            if (competitor != nullptr && referee != nullptr && referee->GetRulesEngine() != nullptr &&
                std::isfinite(time))
                referee->GetRulesEngine()->FinishBoat(competitor, time);
        }
        else if (command == CNetFormOrqAdmin::Command_AddPenalty)
        {
            // The incident is attached only when it was read whole and the player has a
            // competitor.
            CMwNodRef<COrqIncident> incident = new COrqIncident;
            // Archive answers 0 when the record was read whole.
            if (incident->Archive(ar) == 0 && competitor != nullptr)
            {
                competitor->AddIncident(incident.Get());
                LogLine.Clear();
                LogLine.AppendFormat("Received add penalty, id = %u\r\n", id);
                LogFlush();
            }
        }
        else
        {
            u32 incidentId = 0;
            ar.ArchiveNat32(&incidentId);
            if (competitor != nullptr)
            {
                // The id comes back as the s32 that SendRemovePenalty sent. The penalty turn is
                // reset after the removal.
                competitor->RemoveIncident(static_cast<s32>(incidentId));
                COrqISAFRuleEngine::ResetPenaltyTurn(competitor);
                LogLine.Clear();
                LogLine.AppendFormat("Received remove penalty, id = %u\r\n", id);
                LogFlush();
            }
        }
    }
    catch (...)
    {
        ar.CloseRead();
        throw;
    }
    ar.CloseRead();
}

void COrqNetClient::ApplyGameState(CNetFormOrqGameState& form)
{
    // Old and repeated stamps are dropped, using a signed difference that survives wraparound. For
    // example, a last stamp of 0xFFFFFF00 and a new one of 0x10 differ by +0x110 and are accepted,
    // while equal stamps give 0 and are dropped.
    if (m_HasStamp && static_cast<s32>(form.m_StateTime - m_LastStateStamp) <= 0)
        return;
    // Any newer form counts as a received datagram for SenderStep's silence check, even one
    // rejected below.
    m_LastStateTime = OrqNetLiveTime();
    // Age in seconds: a game time of 5000 and a state time of 4800 give 0.2.
    const f32 dt = static_cast<f32>(static_cast<s32>(OrqNetGameTime() - form.m_StateTime)) * 0.001f;
    // A form whose entry count does not match this game's player count is not applied, and the
    // stamp does not advance.
    if (form.m_EntryCount == 0 || form.m_EntryCount != m_Game->GetPlayerCount())
        return;
    m_HasStamp = true;
    m_LastStateStamp = form.m_StateTime;
    // The filter keeps every boat that is not a local human, so this machine's own boats are never
    // overwritten.
    OrqNetApplyGameState(*m_Game, form, dt, [](u32, CGamePlayer& player) { return !IsLocalHuman(player); });
}

void COrqNetClient::SenderStep()
{
    if (m_Game == nullptr)
        return;
    std::vector<u32> ids;
    for (u32 i = 0; i < m_Game->GetPlayerCount(); ++i)
        if (CGamePlayer* player = m_Game->GetPlayer(i))
            ids.push_back(static_cast<u32>(player->m_PlayerId));
    if (ids.empty())
        return;
    std::sort(ids.begin(), ids.end());
    // The index goes round the sorted ids of all players, one per step. With ids 3, 7, 9 and local
    // human 7, the targets run 7, 9, 3, so a form goes out once every three steps.
    m_SenderIndex = (m_SenderIndex + 1) % static_cast<u32>(ids.size());
    const u32 target = ids[m_SenderIndex];
    CNetClientInfo& info = GetClientInfo();
    const u32 now = OrqNetLiveTime();
    // If no state has been received for more than DatagramSilenceMs while UDP is marked working,
    // UDP is marked off and the host is told. The unsigned difference survives wraparound. A state
    // time of 0 means none has been received yet.
    if (info.m_UdpOk != 0 && m_LastStateTime != 0 && now - m_LastStateTime > DatagramSilenceMs)
    {
        info.m_UdpOk = 0;
        CMwNodRef<CNetFormConnectionAdmin> stop =
            new CNetFormConnectionAdmin(CNetFormConnectionAdmin::Code_Joined);
        stop->m_UdpOk = 0;
        SendForm(*stop);
    }
    // While IsSending is true, no new form is built.
    if (IsSending())
        return;
    CMwNodRef<CNetFormOrqGameState> form = new CNetFormOrqGameState;
    form->m_StateTime = OrqNetGameTime();
    bool targetIsMine = false;
    u32 count = 0;
    for (u32 i = 0; i < m_Game->GetPlayerCount(); ++i)
    {
        CGamePlayer* player = m_Game->GetPlayer(i);
        if (player == nullptr || !IsLocalHuman(*player))
            continue;
        OrqNetWritePlayerEntry(*player, form->m_Payload);
        ++count;
        // Every local human goes into each form. The rotation only decides whether this step sends
        // it.
        targetIsMine = targetIsMine || static_cast<u32>(player->m_PlayerId) == target;
    }
    form->m_EntryCount = static_cast<u8>(count);
    form->m_Payload.Rewind();
    if (targetIsMine)
        SendForm(*form);
}

// ---------------------------------------------------------------------------
// Finding servers and takeover candidates

void COrqNetClient::OnServerFound(CNetServerInfo* info, u32)
{
    if (info == nullptr || m_Game == nullptr)
        return;
    // During a race, only a server whose TCP address (ports aside) matches a candidate is joined.
    if (m_State == State_Racing)
    {
        // Only a machine that may take over is joined.
        for (const SCandidate& candidate : m_Candidates)
            if (candidate.m_ServerInfo && candidate.m_ServerInfo->m_ResolvedTcpAddress.GetAddress() ==
                                              info->m_ResolvedTcpAddress.GetAddress())
            {
                Connect(*info);
                return;
            }
        return;
    }
    COrqNetServerListRoom* room = m_Game->GetNetServerListRoom();
    if (room == nullptr)
        return;
    const u32 before = room->CountHostingHosts();
    room->AddFoundServer(*info);
    // A server is pinged only when it adds a new hosting entry, so a server already listed is not
    // pinged again.
    if (room->CountHostingHosts() > before)
    {
        const s32 index = room->FindHostByServerInfo(*info);
        if (index >= 0)
            PingServer(room->GetHostServerInfo(static_cast<u32>(index)));
    }
}

void COrqNetClient::OnServerPing(CNetServerInfo* info, u32 roundTripMs, CClassicArchive* state)
{
    if (info == nullptr || m_Game == nullptr)
        return;
    if (m_State == State_Measuring)
    {
        COrqNetServer* server = m_Game->GetServer();
        bool known = false;
        for (SCandidate& candidate : m_Candidates)
        {
            // Candidates are matched by the server info object itself, not by address.
            if (candidate.m_ServerInfo.Get() != info)
                continue;
            known = true;
            // This machine's own server is marked unreachable. A round trip of 0 becomes 1,
            // because 0 means not measured yet.
            if (server != nullptr &&
                info->m_ResolvedTcpAddress == server->GetServerInfo().m_ResolvedTcpAddress)
                candidate.m_Reachability = Unreachable;
            else if (roundTripMs == Unreachable)
                candidate.m_Reachability = Unreachable;
            else
                candidate.m_Reachability = roundTripMs == 0 ? 1 : roundTripMs;
        }
        if (!known || m_Candidates.empty())
            return;
        u32 reachable = 0;
        for (const SCandidate& candidate : m_Candidates)
        {
            // Any candidate still unmeasured means the list waits for more replies.
            if (candidate.m_Reachability == 0)
                return;
            reachable += candidate.m_Reachability != Unreachable ? 1 : 0;
        }
        // Unreachable entries sort last, since they hold the largest value, and equal times keep
        // their order. Measured times 40, unreachable, 12 sort to 12, 40, unreachable.
        std::stable_sort(m_Candidates.begin(), m_Candidates.end(),
                         [](const SCandidate& a, const SCandidate& b)
                         { return a.m_Reachability < b.m_Reachability; });
        if (server != nullptr)
        {
            CMwNodRef<CNetFormOrqAdmin> form = new CNetFormOrqAdmin;
            form->m_Command = CNetFormOrqAdmin::Command_Candidates;
            CClassicArchive ar;
            ar.OpenWrite(&form->m_Payload, false);
            ArchiveCandidates(ar);
            ar.CloseWrite();
            form->m_Payload.Rewind();
            server->SendFormToAll(*form);
        }
        LogLine.Clear();
        LogLine.AppendFormat("OrqServer: There are %d (out of %d) potential servers reachable.\r\n",
                             static_cast<s32>(reachable), static_cast<s32>(m_Candidates.size()));
        LogFlush();
        return;
    }
    COrqNetServerListRoom* room = m_Game->GetNetServerListRoom();
    if (room == nullptr)
        return;
    const s32 index = room->FindHostByServerInfo(*info);
    if (index < 0)
        return;
    COrqNetMasterHost* host = room->GetHost(static_cast<u32>(index));
    // Outside measuring, the reply updates the server browser's row.
    host->m_PingPending = 0;
    if (roundTripMs == Unreachable)
    {
        host->m_IsReachable = 0;
        host->m_PingText = "X";
    }
    else
    {
        host->m_IsReachable = 1;
        // The text shows half the round trip: 84 ms reads "42".
        host->m_PingText.Format("%u", roundTripMs / 2);
        if (state != nullptr)
        {
            try
            {
                // A host state that is too short is logged and the row keeps what was read before
                // the error.
                host->Archive(*state);
            }
            catch (const CClassicBufferException&)
            {
                LogText("OrqClient: short host state dropped");
            }
        }
    }
    room->SetChanged(true);
}

void COrqNetClient::MeasureCandidates(const std::vector<SCandidate>& candidates)
{
    m_State = State_Measuring;
    m_Candidates = candidates;
    // The list is cut to OrqNetMaxCandidates before any ping.
    if (m_Candidates.size() > OrqNetMaxCandidates)
        m_Candidates.resize(OrqNetMaxCandidates);
    // The pings walk a separate list of references, so OnServerPing sorting m_Candidates during
    // the walk cannot disturb it. Entries with no info are not pinged.
    std::vector<CMwNodRef<CNetServerInfo>> infos;
    for (const SCandidate& candidate : m_Candidates)
        infos.push_back(candidate.m_ServerInfo);
    for (const CMwNodRef<CNetServerInfo>& info : infos)
        if (info)
            PingServer(info.Get());
}

void COrqNetClient::RemoveCandidate(u32 playerId)
{
    // Every entry with that player id goes.
    std::erase_if(m_Candidates, [playerId](const SCandidate& c) { return c.m_PlayerId == playerId; });
}

bool COrqNetClient::IsTakeoverCandidate(const CFastString& userName, const CNetAddress& peer) const
{
    // Null names compare as empty. Entries without server info never match.
    const char* user = userName.GetText() != nullptr ? userName.GetText() : "";
    for (const SCandidate& candidate : m_Candidates)
    {
        const char* name = candidate.m_Name.GetText() != nullptr ? candidate.m_Name.GetText() : "";
        if (std::strcmp(name, user) == 0 && candidate.m_ServerInfo &&
            candidate.m_ServerInfo->m_ResolvedTcpAddress.GetAddress() == peer.GetAddress())
            return true;
    }
    return false;
}

void COrqNetClient::ArchiveCandidates(CClassicArchive& ar)
{
    // Each entry is written as reachability, player id, the server info and the name. A fresh info
    // is filled with the resolved addresses in place of the advertised ones, so the held info is
    // not changed.
    if (ar.IsWriting())
    {
        u32 count = static_cast<u32>(m_Candidates.size());
        ar.ArchiveNat32(&count);
        for (SCandidate& candidate : m_Candidates)
        {
            ar.ArchiveNat32(&candidate.m_Reachability);
            ar.ArchiveNat32(&candidate.m_PlayerId);
            CMwNodRef<CNetServerInfo> info = new CNetServerInfo;
            if (candidate.m_ServerInfo)
            {
                info->CopyFrom(candidate.m_ServerInfo.Get());
                info->m_UdpAddress = candidate.m_ServerInfo->m_ResolvedUdpAddress;
                info->m_TcpAddress = candidate.m_ServerInfo->m_ResolvedTcpAddress;
            }
            info->Archive(ar);
            ar.ArchiveString(&candidate.m_Name);
        }
        return;
    }
    u32 count = 0;
    ar.ArchiveNat32(&count);
    // A count above the limit, or one needing more bytes than remain, is refused before any entry
    // is read. For example, 3 entries need at least 120 bytes.
    if (count > OrqNetMaxCandidates || u64(count) * CandidateEntryBytes > ar.GetBuffer()->GetRemaining())
        throw CClassicBufferException(0, CFastString("candidate list beyond the data"));
    if (count == 0)
        return;
    std::vector<SCandidate> read(count);
    for (SCandidate& candidate : read)
    {
        ar.ArchiveNat32(&candidate.m_Reachability);
        ar.ArchiveNat32(&candidate.m_PlayerId);
        candidate.m_ServerInfo = new CNetServerInfo;
        candidate.m_ServerInfo->Archive(ar);
        // Reading puts the carried addresses into the resolved fields, which mirrors how they were
        // written.
        candidate.m_ServerInfo->m_ResolvedUdpAddress = candidate.m_ServerInfo->m_UdpAddress;
        candidate.m_ServerInfo->m_ResolvedTcpAddress = candidate.m_ServerInfo->m_TcpAddress;
        ar.ArchiveString(&candidate.m_Name);
    }
    // The held list is replaced only after every entry has been read. A throw partway leaves it
    // unchanged.
    m_Candidates.swap(read);
}

// ---------------------------------------------------------------------------
// Race news to the host

void COrqNetClient::SendFinish(u32 playerId, COrqPairRecord& record)
{
    // Written as the player id, then the record's own archive, which is the layout OnResult reads
    // for a finish.
    CClassicBufferMemory payload;
    CClassicArchive ar;
    ar.OpenWrite(&payload, false);
    ar.ArchiveNat32(&playerId);
    record.Archive(ar);
    ar.CloseWrite();
    SendAdmin(CNetFormOrqAdmin::Command_Finish, payload);
}

void COrqNetClient::SendAddPenalty(u32 playerId, COrqIncident& incident)
{
    CClassicBufferMemory payload;
    CClassicArchive ar;
    ar.OpenWrite(&payload, false);
    ar.ArchiveNat32(&playerId);
    // The incident archives itself after the id, as OnResult's add-penalty branch reads it back.
    incident.Archive(ar);
    ar.CloseWrite();
    SendAdmin(CNetFormOrqAdmin::Command_AddPenalty, payload);
    LogLine.Clear();
    LogLine.AppendFormat("Send add penalty, id = %u\r\n", playerId);
    LogFlush();
}

void COrqNetClient::SendRemovePenalty(u32 playerId, s32 incidentId)
{
    CClassicBufferMemory payload;
    // The incident id is sent as its u32 bit pattern, and OnResult casts it back to s32. Both
    // words are written raw, without an archive.
    u32 id = static_cast<u32>(incidentId);
    payload.Write(&playerId, 4);
    payload.Write(&id, 4);
    SendAdmin(CNetFormOrqAdmin::Command_RemovePenalty, payload);
    LogLine.Clear();
    LogLine.AppendFormat("Send sub penalty, id = %u\r\n", playerId);
    LogFlush();
}
