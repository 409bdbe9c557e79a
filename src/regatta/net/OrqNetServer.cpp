/*
 * Runs the host side of a network race: it admits guests, keeps one SClientData per client slot
 * and answers the admin, game-state, config and chat forms they send. The race moves from lobby to
 * loading to racing. StartRace leaves out the guests that are not ready, announces the load and
 * then loads locally. Go starts the race once every open guest has reported ready, or once
 * ReadyWaitStep has dropped the late ones. Three command objects drive the work: polling every
 * network step, waiting for ready guests during loading, and a round-robin game-state broadcast
 * while racing. Every action a guest asks for on a player is checked against the ids that guest
 * was given.
 */
#include "regatta/net/OrqNetServer.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "net/NetClientSlot.h"
#include "net/NetConnection.h"
#include "net/NetFormConnectionAdmin.h"
#include "net/NetSystem.h"
#include "regatta/OrqCompetitor.h"
#include "regatta/OrqISAFRuleEngine.h"
#include "regatta/OrqIncident.h"
#include "regatta/OrqLanguage.h"
#include "regatta/OrqPairRecord.h"
#include "regatta/OrqPlayer.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/OrqReferee.h"
#include "regatta/OrqRegatta.h"
#include "regatta/OrqUIBase.h"
#include "regatta/Salvorin.h"
#include "regatta/net/NetFormOrqAdmin.h"
#include "regatta/net/NetFormOrqChat.h"
#include "regatta/net/NetFormOrqGameConfig.h"
#include "regatta/net/NetFormOrqGameState.h"
#include "regatta/net/OrqNetClient.h"
#include "regatta/net/OrqNetGameRoom.h"
#include "regatta/net/OrqNetGameStates.h"
#include "regatta/net/OrqNetMasterHost.h"
#include "regatta/net/OrqNetMasterServer.h"
#include "regatta/net/OrqNetServerDesc.h"
#include "system/SystemDateTime.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Language string slots, filled with a player's name by PlayerText, for the leave notice and the
// join notice.
constexpr u32 QuitTextSlot = 66;
constexpr u32 JoinTextSlot = 67;

// Linear search over the guest's own entries. It is the ownership check that stops a guest from
// acting for players it was not given.
bool HoldsPlayer(const COrqNetServer::SClientData& data, u32 id)
{
    for (const SOrqNetPlayerEntry& player : data.m_Players)
        if (player.m_Id == id)
            return true;
    return false;
}

// Returns null when there is no referee, no player with that id, or the player is not a
// COrqPlayer. A non-null result therefore also means the referee exists.
COrqCompetitor* CompetitorOf(CSalvorin& game, u32 id)
{
    COrqReferee* referee = game.GetReferee();
    CGamePlayer* player = game.FindPlayer(static_cast<s32>(id));
    if (referee == nullptr || player == nullptr || !player->IsKindOf(COrqPlayer::ClassId))
        return nullptr;
    return referee->FindCompetitor(static_cast<COrqPlayer*>(player));
}

CFastString PlayerText(u32 slot, const CFastString& name)
{
    CFastString text;
    // A null name text is passed as "", so the format never receives a null string.
    text.Format(COrqLanguage::GetString(slot), name.GetText() != nullptr ? name.GetText() : "");
    return text;
}

void LogText(const CFastString& text)
{
    LogLine.Clear();
    LogLine.Append(text.GetText());
    LogLine.Append("\r\n");
    LogFlush();
}
} // namespace

COrqNetServer::COrqNetServer(CSalvorin* game, const char* serverName, u32 playerLimit)
    : CNetServer(serverName, ProductName, VersionText), m_Game(game), m_PlayerLimit(playerLimit)
{
    // Installed at construction, so Poll runs on every network step for the server's whole life.
    InstallCommand(m_PollCmd, &COrqNetServer::PollStep, EMwScheme_NetworkStep);
}

COrqNetServer::~COrqNetServer()
{
    // The commands are removed before Stop so none of them fires on a server being torn down.
    // State_Gone makes any later OnClientDisconnected return before sending notices.
    RemoveCommand(m_PollCmd);
    RemoveCommand(m_BroadcastCmd);
    RemoveCommand(m_ReadyWaitCmd);
    m_State = State_Gone;
    Stop();
}

void COrqNetServer::InstallCommand(CMwNodRef<CMwCmdFastCall>& command, void (COrqNetServer::*method)(),
                                   u32 scheme)
{
    // A command already held is left alone, so calling both BecomeRacingServer and Go installs
    // only one broadcast.
    if (command)
        return;
    command = new CMwCmdFastCall(this, method);
    command->SetScheme(scheme);
    command->Install();
}

void COrqNetServer::RemoveCommand(CMwNodRef<CMwCmdFastCall>& command)
{
    if (!command)
        return;
    if (command->IsInstalled())
        command->Uninstall();
    command = nullptr;
}

bool COrqNetServer::IsBroadcastInstalled() const
{
    return m_BroadcastCmd && m_BroadcastCmd->IsInstalled();
}

bool COrqNetServer::IsReadyWaitInstalled() const
{
    return m_ReadyWaitCmd && m_ReadyWaitCmd->IsInstalled();
}

void COrqNetServer::PollStep()
{
    Poll();
}

COrqNetServer::SClientData* COrqNetServer::GetData(const CNetClientSlot* slot)
{
    // The user data is the SClientData made by NewClientData for that connection, and it is freed
    // by DeleteClientData.
    return slot != nullptr ? static_cast<SClientData*>(slot->GetUserData()) : nullptr;
}

void* COrqNetServer::NewClientData(CNetConnection*)
{
    return new SClientData;
}

void COrqNetServer::DeleteClientData(void* data)
{
    delete static_cast<SClientData*>(data);
}

std::vector<u32> COrqNetServer::GetHostPlayerIds() const
{
    std::vector<u32> ids;
    if (m_Game == nullptr)
        return ids;
    // Only local players that have a menu participant give an id.
    for (u32 i = 0; i < m_Game->GetLocalPlayerCount(); ++i)
        if (COrqPlayerInfo* info = m_Game->GetMenuParticipant(i))
            ids.push_back(info->m_Id);
    return ids;
}

// Closed connections are skipped, so a guest that has left does not hold up the start. With no
// clients at all the answer is true.
bool COrqNetServer::AreAllClientsReady() const
{
    for (u32 i = 0; i < GetClientCount(); ++i)
    {
        const CNetClientSlot* slot = GetClient(i);
        if (slot->GetConnection()->GetStatus() == CNetConnection::State_Closed)
            continue;
        const SClientData* data = GetData(slot);
        if (data == nullptr || data->m_Ready == 0)
            return false;
    }
    return true;
}

CNetClientSlot* COrqNetServer::FindSlotOfPlayer(u32 id) const
{
    for (u32 i = 0; i < GetClientCount(); ++i)
    {
        CNetClientSlot* slot = GetClient(i);
        const SClientData* data = GetData(slot);
        if (data != nullptr && HoldsPlayer(*data, id) &&
            slot->GetConnection()->GetStatus() != CNetConnection::State_Closed)
            return slot;
    }
    return nullptr;
}

u32 COrqNetServer::CountParticipants() const
{
    // Counts the local players plus every slot's players, including slots whose connection has
    // closed.
    u32 count = m_Game != nullptr ? m_Game->GetLocalPlayerCount() : 0;
    for (u32 i = 0; i < GetClientCount(); ++i)
        if (const SClientData* data = GetData(GetClient(i)))
            count += static_cast<u32>(data->m_Players.size());
    return count;
}

void COrqNetServer::SendAdmin(u32 command, const CClassicBufferMemory& payload, CNetClientSlot* slot,
                              bool toAll, CNetClientSlot* except)
{
    // The payload is copied into the form and rewound. A given slot takes priority. With no slot
    // and toAll false, nothing is sent.
    CMwNodRef<CNetFormOrqAdmin> form = new CNetFormOrqAdmin;
    form->m_Command = static_cast<u8>(command);
    if (payload.GetSize() != 0)
        form->m_Payload.Write(payload.GetData(), payload.GetSize());
    form->m_Payload.Rewind();
    if (slot != nullptr)
        slot->SendForm(*form);
    else if (toAll && except != nullptr)
        SendFormToAllExcept(*form, except);
    else if (toAll)
        SendFormToAll(*form);
}

// ---------------------------------------------------------------------------
// Joining

bool COrqNetServer::CanAcceptClient(CNetClientInfo& info, CFastString& reason)
{
    const CNetServerInfo& own = GetServerInfo();
    // Missing texts compare as "", so two empty names count as the same product.
    const bool sameProduct = std::strcmp(info.m_AppName.GetText() ? info.m_AppName.GetText() : "",
                                         own.m_AppName.GetText() ? own.m_AppName.GetText() : "") == 0;
    const bool sameVersion = std::strcmp(info.m_AppVersion.GetText() ? info.m_AppVersion.GetText() : "",
                                         own.m_AppVersion.GetText() ? own.m_AppVersion.GetText() : "") == 0;
    if (!sameProduct || !sameVersion)
    {
        // The first character decides: a client of the same product whose
        // first character is lower must upgrade. An equal first character
        // with a later date still reads "not upgraded".
        const char* ownVersion = own.m_AppVersion.GetText() ? own.m_AppVersion.GetText() : "";
        const char* clientVersion = info.m_AppVersion.GetText() ? info.m_AppVersion.GetText() : "";
        // Example: with its own version "2.0", a client "1.9" of the same product is told to
        // upgrade, while "2.1" or "3.0" gets the "not upgraded" reason.
        if (sameProduct &&
            static_cast<signed char>(ownVersion[0]) > static_cast<signed char>(clientVersion[0]))
            reason = "Please upgrade: your exe version does not match the server version.";
        else
            reason = "This server has not upgraded to current version.";
        return false;
    }
    if (m_State == State_Loading)
    {
        reason = "Already racing...";
        return false;
    }
    if (m_State == State_Gone)
    {
        reason = "The server no longer exits.";
        return false;
    }
    // During a race only a takeover candidate known to the game's client gets in, and it skips the
    // player-count check below.
    if (m_State == State_Racing)
    {
        COrqNetClient* client = m_Game != nullptr ? m_Game->GetClient() : nullptr;
        if (client == nullptr || !client->IsTakeoverCandidate(info.m_UserName, info.m_PeerAddress))
        {
            reason = "Already racing...";
            return false;
        }
        return true;
    }
    // Joined slots, joins under way, and this one.
    const u32 players = GetClientCount() + GetAcceptedPendingCount() + 1;
    const COrqNetMasterHost* advert = m_Game != nullptr ? m_Game->GetNetDesc() : nullptr;
    const COrqNetServerDesc* race = advert != nullptr ? advert->GetRaceDesc() : nullptr;
    // With no advert or no race description the fleet limit is used.
    const u32 raceLimit = race == nullptr || race->m_FleetRace != 0 ? FleetRaceLimit : MatchRaceLimit;
    // Example: with a player limit of 4, three joined slots and none pending give 4, so the new
    // guest is refused.
    if (players >= m_PlayerLimit || players >= raceLimit)
    {
        reason = "There are too many players.";
        return false;
    }
    return true;
}

void COrqNetServer::OnClientConnected(CNetClientSlot* slot)
{
    CNetServer::OnClientConnected(slot);
    SClientData* data = GetData(slot);
    // Remembered so that TakeRejoin only accepts guests that connected during the race.
    if (data != nullptr)
        data->m_JoinedRacing = m_State == State_Racing;
    if (m_State == State_Racing)
    {
        // A guest arriving mid-race gets the host's player ids at once, because it never goes
        // through the lobby's PlayersJoined step.
        CClassicBufferMemory payload;
        OrqNetWriteIdList(payload, GetHostPlayerIds());
        SendAdmin(CNetFormOrqAdmin::Command_HostPlayerIds, payload, slot, false);
    }
}

void COrqNetServer::OnClientDisconnected(CNetClientSlot* slot)
{
    CNetServer::OnClientDisconnected(slot);
    if (m_State == State_Gone)
        return;
    SClientData* data = GetData(slot);
    // The players are copied before the data is cleared, so the notice and the steps below still
    // know who left.
    const std::vector<SOrqNetPlayerEntry> players =
        data != nullptr ? data->m_Players : std::vector<SOrqNetPlayerEntry>();
    if (data != nullptr)
    {
        data->m_Players.clear();
        data->m_Ready = 0;
    }
    {
        CClassicBufferMemory payload;
        OrqNetWritePlayerList(payload, players);
        // The leaving slot is excluded from the player-left notice.
        SendAdmin(CNetFormOrqAdmin::Command_PlayersLeft, payload, nullptr, true, slot);
    }
    COrqNetGameRoom* room = m_Game != nullptr ? m_Game->GetNetRoom() : nullptr;
    for (const SOrqNetPlayerEntry& player : players)
    {
        if (m_Game == nullptr)
            break;
        const CFastString text = PlayerText(QuitTextSlot, player.m_Name);
        // In the lobby only players the room knows get a message and a removal. Players that never
        // sent a description leave silently.
        if (m_State == State_Lobby)
        {
            if (room != nullptr && room->FindClient(player.m_Id) != nullptr)
            {
                m_Game->SendSystemMessage(text.GetText(), slot);
                room->RemoveClient(player.m_Id);
            }
            continue;
        }
        m_Game->DropPlayer(static_cast<s32>(player.m_Id));
        if (room != nullptr)
            room->RemoveClient(player.m_Id);
        if (COrqNetClient* client = m_Game->GetClient())
            client->RemoveCandidate(player.m_Id);
        m_Game->ShowMessage(text.GetText(), 1, 0, 0);
        LogText(text);
    }
    // The leaver may have been the last guest not ready, so the start is checked again.
    if (m_State == State_Loading && m_Loaded && AreAllClientsReady())
        Go();
}

// ---------------------------------------------------------------------------
// Forms from the guests

void COrqNetServer::OnFormReceived(CNetNod* form, CNetClientSlot* slot)
{
    SClientData* data = GetData(slot);
    if (data == nullptr || m_Game == nullptr)
    {
        // Slots without data, or a server without a game, fall back to the base class handling.
        CNetServer::OnFormReceived(form, slot);
        return;
    }
    if (form->IsKindOf(CNetFormOrqAdmin::ClassId))
    {
        OnAdmin(*static_cast<CNetFormOrqAdmin*>(form), slot, *data);
        return;
    }
    if (form->IsKindOf(CNetFormOrqGameState::ClassId))
    {
        auto& state = *static_cast<CNetFormOrqGameState*>(form);
        // States from a guest that holds no players yet are ignored.
        if (state.m_Discard != 0 || data->m_Players.empty())
            return;
        // A state older than one already taken (a replay) changes nothing.
        if (data->m_HasStamp && static_cast<s32>(state.m_StateTime - data->m_LastStateStamp) <= 0)
            return;
        data->m_HasStamp = true;
        data->m_LastStateStamp = state.m_StateTime;
        data->m_LastStateTime = OrqNetLiveTime();
        // The state's age in seconds. Example: a game time 40 ms past the stamp gives dt = 0.04.
        const f32 dt = static_cast<f32>(static_cast<s32>(OrqNetGameTime() - state.m_StateTime)) * 0.001f;
        OrqNetApplyGameState(*m_Game, state, dt,
                             [data](u32 id, CGamePlayer&) { return HoldsPlayer(*data, id); });
        return;
    }
    if (form->IsKindOf(CNetFormOrqGameConfig::ClassId))
    {
        auto& config = *static_cast<CNetFormOrqGameConfig*>(form);
        COrqNetGameRoom* room = m_Game->GetNetRoom();
        if (config.m_Kind != CNetFormOrqGameConfig::Kind_ClientDesc || room == nullptr ||
            !HoldsPlayer(*data, config.m_PlayerId))
            return;
        // The join notice goes out only when the room reports the description as new. The
        // description is sent on in either case.
        if (room->OnClientDescReceived(config))
        {
            const CFastString text = PlayerText(JoinTextSlot, data->m_Players.front().m_Name);
            m_Game->SendSystemMessage(text.GetText(), slot);
        }
        room->SendClientDesc(config.m_PlayerId);
        return;
    }
    if (form->IsKindOf(CNetFormOrqChat::ClassId))
    {
        auto& chat = *static_cast<CNetFormOrqChat*>(form);
        if (!HoldsPlayer(*data, chat.m_Sender))
            return;
        // Chat lines are shown on the host and relayed to every other guest. Private lines go only
        // to the target's open slot and are not shown on the host.
        if (chat.m_Kind == CNetFormOrqChat::Kind_Line)
        {
            m_Game->ShowChatLine(chat);
            SendFormToAllExcept(chat, slot);
        }
        else if (chat.m_Kind == CNetFormOrqChat::Kind_Private)
        {
            if (CNetClientSlot* target = FindSlotOfPlayer(chat.m_Target))
                target->SendForm(chat);
            else
            {
                LogLine.Clear();
                LogLine.Append("Msg for unknown user received.\r\n");
                LogFlush();
            }
        }
        return;
    }
    CNetServer::OnFormReceived(form, slot);
}

void COrqNetServer::GiveIds(CNetClientSlot* slot, SClientData& data, u32 count)
{
    std::vector<u32> ids;
    for (u32 i = 0; i < count; ++i)
    {
        const u32 id = TakeNextPlayerId();
        ids.push_back(id);
        // Entries start with empty names, which the guest's PlayersJoined later fills.
        data.m_Players.push_back({id, CFastString()});
    }
    // Marks the grant so that any later PlayerIds request from this guest is refused.
    data.m_IdsGiven = true;
    CClassicBufferMemory payload;
    OrqNetWriteIdList(payload, ids);
    SendAdmin(CNetFormOrqAdmin::Command_PlayerIds, payload, slot, false);
}

bool COrqNetServer::TakeRejoin(SClientData& data, const std::vector<SOrqNetPlayerEntry>& players,
                               CNetClientSlot* slot)
{
    if (m_State != State_Racing || !data.m_JoinedRacing || players.empty())
        return false;
    // A single player that is a host player, is held by another open slot or is missing from the
    // game refuses the whole rejoin, and the data is left unchanged.
    const std::vector<u32> hostIds = GetHostPlayerIds();
    for (const SOrqNetPlayerEntry& player : players)
    {
        if (std::find(hostIds.begin(), hostIds.end(), player.m_Id) != hostIds.end())
            return false;
        CNetClientSlot* holder = FindSlotOfPlayer(player.m_Id);
        if (holder != nullptr && holder != slot)
            return false;
        if (m_Game->FindPlayer(static_cast<s32>(player.m_Id)) == nullptr)
            return false;
    }
    data.m_Players = players;
    // Cleared so the next state is taken whatever its stamp, and the silence check restarts.
    data.m_LastStateTime = 0;
    data.m_HasStamp = false;
    return true;
}

void COrqNetServer::OnAdmin(CNetFormOrqAdmin& form, CNetClientSlot* slot, SClientData& data)
{
    CClassicBufferMemory& payload = form.m_Payload;
    // Rewound because the payload may already have been read. A payload that is too short throws,
    // which the outer catch logs.
    payload.Rewind();
    try
    {
        switch (form.m_Command)
        {
        case CNetFormOrqAdmin::Command_PlayerIds:
        {
            if (data.m_IdsGiven || m_State != State_Lobby)
                return;
            u32 count = 0;
            if (payload.GetSize() < 4)
                return;
            // The count is read as 4 raw bytes, not through an archive. The grant is refused when
            // the count is 0, above MaxIdsPerRequest, or would take all participants past
            // CSalvorin::SetSize.
            payload.Read(&count, 4);
            if (count < 1 || count > MaxIdsPerRequest || CountParticipants() + count > CSalvorin::SetSize)
            {
                LogLine.Clear();
                LogLine.AppendFormat("OrqServer: %u player ids refused\r\n", count);
                LogFlush();
                return;
            }
            GiveIds(slot, data, count);
            return;
        }
        case CNetFormOrqAdmin::Command_PlayersJoined:
        {
            if (data.m_Players.empty())
                return;
            const std::vector<SOrqNetPlayerEntry> names = OrqNetReadPlayerList(payload);
            // Names are matched by position, and the ids the guest sent are ignored. Extra names
            // are dropped, and players without a name keep the one they had.
            for (size_t i = 0; i < names.size() && i < data.m_Players.size(); ++i)
                data.m_Players[i].m_Name = names[i].m_Name;
            CClassicBufferMemory list;
            OrqNetWritePlayerList(list, data.m_Players);
            // The full list goes to all guests, including the sender. The sender then gets the
            // race, every client description and the host ids.
            SendAdmin(CNetFormOrqAdmin::Command_PlayersJoined, list, nullptr, true);
            if (COrqNetGameRoom* room = m_Game->GetNetRoom())
            {
                room->SendRaceDesc(slot);
                room->SendAllClientDescs(slot);
            }
            CClassicBufferMemory ids;
            OrqNetWriteIdList(ids, GetHostPlayerIds());
            SendAdmin(CNetFormOrqAdmin::Command_HostPlayerIds, ids, slot, false);
            return;
        }
        case CNetFormOrqAdmin::Command_Reconnected:
            // The result is not used, because a refused rejoin simply leaves the guest without
            // players.
            TakeRejoin(data, OrqNetReadPlayerList(payload), slot);
            return;
        case CNetFormOrqAdmin::Command_LoadRace:
            // Ready only counts in loading, and only for a guest that holds players. Go waits for
            // the host's own load as well.
            if (m_State != State_Loading || data.m_Players.empty())
                return;
            data.m_Ready = 1;
            data.m_LastStateTime = 0;
            if (m_Loaded && AreAllClientsReady())
                Go();
            return;
        case CNetFormOrqAdmin::Command_Finish:
        case CNetFormOrqAdmin::Command_AddPenalty:
        case CNetFormOrqAdmin::Command_RemovePenalty:
        {
            // A guest reports its own boats' finishes and penalties only.
            u32 id = 0;
            u32 word = 0;
            f32 time = 0.0f;
            CMwNodRef<COrqIncident> incident;
            CClassicArchive ar;
            ar.OpenRead(&payload, false);
            // The inner catch closes the archive before the exception moves on to the outer
            // handler.
            try
            {
                ar.ArchiveNat32(&id);
                if (form.m_Command == CNetFormOrqAdmin::Command_Finish)
                {
                    ar.ArchiveNat32(&word);
                    ar.ArchiveReal(&time);
                }
                else if (form.m_Command == CNetFormOrqAdmin::Command_AddPenalty)
                {
                    incident = new COrqIncident;
                    // Archive answers 0 when the record was read whole.
                    if (incident->Archive(ar) != 0)
                        incident = nullptr;
                }
                else
                    ar.ArchiveNat32(&word);
            }
            catch (...)
            {
                ar.CloseRead();
                throw;
            }
            ar.CloseRead();
            if (!HoldsPlayer(data, id))
                return;
            COrqCompetitor* competitor = CompetitorOf(*m_Game, id);
            COrqReferee* referee = m_Game->GetReferee();
            if (form.m_Command == CNetFormOrqAdmin::Command_Finish)
            {
                // The referee is known to be there because the competitor was found. A time that
                // is not finite is ignored. Finishes are not relayed to other guests.
                if (competitor != nullptr && referee->GetRulesEngine() != nullptr && std::isfinite(time))
                    referee->GetRulesEngine()->FinishBoat(competitor, time);
                return;
            }
            if (form.m_Command == CNetFormOrqAdmin::Command_AddPenalty)
            {
                if (!incident)
                    return;
                if (competitor != nullptr)
                    competitor->AddIncident(incident.Get());
            }
            else if (competitor != nullptr)
            {
                competitor->RemoveIncident(static_cast<s32>(word));
                COrqISAFRuleEngine::ResetPenaltyTurn(competitor);
            }
            // Rewound so the relayed form carries the whole payload. Penalties are relayed even
            // when no competitor was found.
            payload.Rewind();
            SendFormToAllExcept(form, slot);
            return;
        }
        default:
            return;
        }
    }
    catch (const CClassicBufferException&)
    {
        LogLine.Clear();
        LogLine.AppendFormat("OrqServer: short admin command %u dropped\r\n",
                             static_cast<u32>(form.m_Command));
        LogFlush();
    }
}

// ---------------------------------------------------------------------------
// The race

void COrqNetServer::LeaveOut(CNetClientSlot* slot)
{
    CNetConnection& connection = *slot->GetConnection();
    SendAdmin(CNetFormOrqAdmin::Command_LeftOut, CClassicBufferMemory(), slot, false);
    try
    {
        // Closing drops what is still queued: the notice leaves before. A
        // stream closed with input unread is reset, and the reset loses the
        // notice on its way: what the guest sent last is read, unheeded.
        connection.FlushTcp();
        u32 size = 0;
        // The drain reads at most MaxFormsUnheeded forms. A network error while flushing or
        // draining is ignored, and DropClient runs regardless.
        for (u32 i = 0; i < MaxFormsUnheeded; ++i)
        {
            const CMwNodRef<CNetNod> unheeded = connection.ReceiveTcp(size);
            if (!unheeded)
                break;
        }
    }
    catch (const CNetSystem::CNetSystemError&)
    {
        // Gone already: the drop below says so.
    }
    DropClient(slot);
}

void COrqNetServer::StartRace()
{
    if (m_Game == nullptr || (m_State != State_Lobby))
        return;
    m_State = State_Loading;
    m_Loaded = false;
    if (COrqNetMasterHost* advert = m_Game->GetNetDesc())
        advert->m_IsAccepting = 0;
    // The advert is closed to new joins and published before anything is loaded.
    m_Game->PublishAdvert(true);

    COrqNetGameRoom* room = m_Game->GetNetRoom();
    for (u32 i = 0; i < GetClientCount(); ++i)
    {
        CNetClientSlot* slot = GetClient(i);
        const SClientData* data = GetData(slot);
        // A guest goes on only if it holds players and the room lists each of them as ready. Open
        // slots that fail this are left out.
        bool ready = data != nullptr && !data->m_Players.empty();
        for (size_t p = 0; ready && p < data->m_Players.size(); ++p)
        {
            const COrqNetClientDesc* desc =
                room != nullptr ? room->FindClient(data->m_Players[p].m_Id) : nullptr;
            ready = desc != nullptr && desc->m_IsReady != 0;
        }
        if (!ready && slot->GetConnection()->GetStatus() != CNetConnection::State_Closed)
            LeaveOut(slot);
    }

    COrqNetServerDesc* race = room != nullptr ? room->GetServerDesc() : m_Game->GetRaceDesc();
    // Each race gets a fresh id, which the race description carries to the guests before the load
    // command.
    if (race != nullptr)
        CreateUuidId(race->m_RaceId);
    if (room != nullptr)
        room->SendRaceDesc();
    {
        CClassicBufferMemory payload;
        // The load command's 8 bytes are the packed race settings, then the host's random state.
        u32 word = race != nullptr ? race->PackSettings() : 0;
        u32 seed = m_Game->GetRandomState();
        payload.Write(&word, 4);
        payload.Write(&seed, 4);
        SendAdmin(CNetFormOrqAdmin::Command_LoadRace, payload, nullptr, true);
    }
    // Polled so the queued forms go out before the host's own, possibly long, load.
    Poll();
    m_Game->LoadNetRace();
    // Set only after the load, so a guest that reports ready during it cannot start the race
    // early. The ready timeout counts from here.
    m_Loaded = true;
    m_ReadyWaitStart = OrqNetLiveTime();
    InstallCommand(m_ReadyWaitCmd, &COrqNetServer::ReadyWaitStep, EMwScheme_NetworkStep);
    // With no guest left waiting, for example with no guests at all, the race starts at once.
    if (AreAllClientsReady())
        Go();
}

void COrqNetServer::ReadyWaitStep()
{
    if (AreAllClientsReady() || m_State != State_Loading)
    {
        // The command is uninstalled but kept, so InstallCommand will not install a new one while
        // it is held.
        if (m_ReadyWaitCmd && m_ReadyWaitCmd->IsInstalled())
            m_ReadyWaitCmd->Uninstall();
        return;
    }
    // Unsigned subtraction, so the elapsed time stays correct across a live-time wrap.
    if (OrqNetLiveTime() - m_ReadyWaitStart < m_ReadyTimeOut)
        return;
    for (u32 i = 0; i < GetClientCount(); ++i)
    {
        CNetClientSlot* slot = GetClient(i);
        const SClientData* data = GetData(slot);
        if ((data == nullptr || data->m_Ready == 0) &&
            slot->GetConnection()->GetStatus() != CNetConnection::State_Closed)
            DropClient(slot);
    }
}

void COrqNetServer::Go()
{
    // Runs once: the state changes to racing below, so any later call returns at the guard.
    if (m_Game == nullptr || m_State != State_Loading || !m_Loaded)
        return;
    COrqNetGameRoom* room = m_Game->GetNetRoom();
    COrqNetServerDesc* race = room != nullptr ? room->GetServerDesc() : m_Game->GetRaceDesc();
    COrqNetMasterServer* master = m_Game->GetMasterServer();
    if (master != nullptr && race != nullptr && room != nullptr)
    {
        CFastBuffer<CFastString> logins;
        for (u32 i = 0; i < room->GetClientCount(); ++i)
            if (COrqPlayerInfo* info = room->GetClient(i)->GetInfo())
                logins.Add(info->m_Login);
        // The participants' score request is sent only when a master server, a race and a room are
        // all present, and before the race begins.
        master->HttpScoresParticipants(race->m_RaceId, logins);
    }
    m_Game->BeginRace();
    m_Game->ScheduleStart();
    {
        u32 start = 0;
        if (COrqRegatta* regatta = m_Game->GetRaceRegatta())
            start = regatta->GetStartTime();
        CClassicBufferMemory payload;
        payload.Write(&start, 4);
        SendAdmin(CNetFormOrqAdmin::Command_Start, payload, nullptr, true);
    }
    // Set after the start command, so guests receive the start before any racing-only handling
    // applies.
    m_State = State_Racing;
    if (COrqNetMasterHost* advert = m_Game->GetNetDesc())
        advert->m_IsAccepting = 0;
    if (master != nullptr && race != nullptr)
        master->HttpScoresStart(race->m_RaceId);
    InstallCommand(m_BroadcastCmd, &COrqNetServer::BroadcastStep, EMwScheme_RecordAndSend);
}

void COrqNetServer::BecomeRacingServer()
{
    // Goes straight to racing without the lobby or loading steps, and starts the broadcast.
    m_State = State_Racing;
    m_Loaded = true;
    if (m_Game != nullptr && m_Game->GetNetDesc() != nullptr)
        m_Game->GetNetDesc()->m_IsAccepting = 0;
    InstallCommand(m_BroadcastCmd, &COrqNetServer::BroadcastStep, EMwScheme_RecordAndSend);
}

void COrqNetServer::BroadcastStep()
{
    const u32 count = GetClientCount();
    if (count == 0 || m_Game == nullptr)
        return;
    // One guest is served per step in turn. The modulo keeps the index in range if clients leave.
    // Example: with 3 clients and index 2, the next step serves index 0.
    m_BroadcastIndex = (m_BroadcastIndex + 1) % count;
    CNetClientSlot* slot = GetClient(m_BroadcastIndex);
    CNetConnection& connection = *slot->GetConnection();
    // Only this guest's own backlog holds its turn; the others' states flow.
    if (connection.GetStatus() == CNetConnection::State_Closed || connection.GetQueuedBytes() != 0)
        return;
    SClientData* data = GetData(slot);
    CNetClientInfo& info = *slot->GetClientInfo();
    const u32 now = OrqNetLiveTime();
    // A zero time means no state has arrived yet, so silence is only judged after a first state.
    // Once the gap passes DatagramSilenceMs, UDP is marked off and the guest is told so.
    if (info.m_UdpOk != 0 && data != nullptr && data->m_LastStateTime != 0 &&
        now - data->m_LastStateTime > DatagramSilenceMs)
    {
        info.m_UdpOk = 0;
        CMwNodRef<CNetFormConnectionAdmin> stop =
            new CNetFormConnectionAdmin(CNetFormConnectionAdmin::Code_Joined);
        stop->m_UdpOk = 0;
        slot->SendForm(*stop);
    }
    CMwNodRef<CNetFormOrqGameState> form = new CNetFormOrqGameState;
    OrqNetBuildGameState(*m_Game, *form);
    slot->SendForm(*form);
}

void COrqNetServer::SendFinish(u32 playerId, COrqPairRecord& record)
{
    CClassicBufferMemory payload;
    CClassicArchive ar;
    ar.OpenWrite(&payload, false);
    // The payload is the player id followed by the archived pair record.
    ar.ArchiveNat32(&playerId);
    record.Archive(ar);
    ar.CloseWrite();
    SendAdmin(CNetFormOrqAdmin::Command_Finish, payload, nullptr, true);
}

void COrqNetServer::SendAddPenalty(u32 playerId, COrqIncident& incident)
{
    CClassicBufferMemory payload;
    CClassicArchive ar;
    ar.OpenWrite(&payload, false);
    ar.ArchiveNat32(&playerId);
    incident.Archive(ar);
    ar.CloseWrite();
    SendAdmin(CNetFormOrqAdmin::Command_AddPenalty, payload, nullptr, true);
}

void COrqNetServer::SendRemovePenalty(u32 playerId, s32 incidentId)
{
    CClassicBufferMemory payload;
    u32 id = static_cast<u32>(incidentId);
    // The 8 bytes are the id and the incident id, in the order OnAdmin reads them for a removal.
    payload.Write(&playerId, 4);
    payload.Write(&id, 4);
    SendAdmin(CNetFormOrqAdmin::Command_RemovePenalty, payload, nullptr, true);
}

// ---------------------------------------------------------------------------
// The state a ping asks for

void COrqNetServer::WriteGameState(CClassicArchive& ar)
{
    COrqNetMasterHost* advert = m_Game != nullptr ? m_Game->GetNetDesc() : nullptr;
    if (advert == nullptr)
        return;
    // m_FullWrite makes Archive include the participants. It is cleared again after writing so
    // later adverts stay short.
    advert->m_FullWrite = 1;
    advert->m_Participants.clear();
    if (COrqNetGameRoom* room = m_Game->GetNetRoom())
        for (u32 i = 0; i < room->GetClientCount(); ++i)
            if (COrqPlayerInfo* info = room->GetClient(i)->GetInfo())
                advert->m_Participants.emplace_back(info);
    advert->m_HasPlayerList = 1;
    advert->m_StatusText = "";
    if (m_State == State_Racing)
    {
        COrqReferee* referee = m_Game->GetReferee();
        u32 lap = 0;
        u32 laps = 0;
        if (referee != nullptr)
        {
            laps = referee->m_LapCount;
            // The lap is counted only while the race clock is negative and the first local
            // participant has a competitor. Otherwise it stays 0.
            if (referee->m_RaceClock < 0.0f)
                if (COrqPlayerInfo* first = m_Game->GetMenuParticipant(0))
                    if (COrqCompetitor* competitor = CompetitorOf(*m_Game, first->m_Id))
                        lap = competitor->GetLap() + 1;
        }
        CFastString status;
        status.Format("Lap %d/%d   *  ", static_cast<s32>(lap), static_cast<s32>(laps));
        f32 t = 0.0f;
        // The remaining time is negated. Example: 12.5 s remaining gives t = -12.5 and ms = 12500,
        // and the text gets a leading "-".
        if (COrqRegatta* regatta = m_Game->GetRaceRegatta())
            t = -regatta->GetRemainingTime();
        CFastString time;
        const f32 ms = std::fabs(t) * 1000.0f;
        // Values that are not finite, or too large for u32, are shown as 0.
        FormatTime(time, std::isfinite(ms) && ms < 4.0e9f ? static_cast<u32>(ms) : 0);
        if (t < 0.0f)
            status.Append("-");
        status.Append(time.GetText());
        advert->m_StatusText = status;
    }
    // Updated before archiving so the written advert holds the list and status, and again after
    // resetting the flag.
    advert->Update();
    advert->Archive(ar);
    advert->m_FullWrite = 0;
    advert->Update();
}
