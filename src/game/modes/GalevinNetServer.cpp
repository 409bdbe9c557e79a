/*
 * Runs the host side of the land-yacht lobby and race over CNetServer. Each connection gets an
 * SGuestData (through NewClientData) holding its id and its hello, ready and race-acknowledged
 * flags. Guest admin forms pass through OnAdmin, which checks each one against the lobby and turn
 * state kept by the CGalevin application, and game states pass through OnGameState. StartLoading
 * must run before any ready counts, and StartNetworkRace fills the owner table that both
 * OnGameState and SendStates use to match a player index with a connection.
 */
#include "game/modes/GalevinNetServer.h"

#include "foundation/base/Log.h"
#include "game/GamePlayer.h"
#include "game/GameRecording.h"
#include "game/modes/Galevin.h"
#include "game/modes/GalevinControlPlayer.h"
#include "game/modes/GalevinRace.h"
#include "game/modes/NetFormGalevinAdmin.h"
#include "game/modes/NetFormGalevinGameState.h"
#include "net/NetClientSlot.h"
#include "scene/SceneMobil.h"

namespace
{
// Writes into the shared LogLine and flushes it, so the text and id come out as one line ending in
// CRLF.
void GalevinServerLog(const char* text, u32 id)
{
    LogLine.Clear();
    LogLine.AppendFormat("%s%u\r\n", text, id);
    LogFlush();
}
} // namespace

CGalevinNetServer::CGalevinNetServer(CGalevin* app)
    : CNetServer(SessionName, CGalevin::ApplicationName, CGalevin::VersionText), m_App(app)
{
    // The host's own player.
    m_Owners[0].m_Used = 1;
    // Entry 0 is the host's player 0 with a null connection, so FindOwner(0) finds it and
    // SendStates sends the host's yacht to every guest.
    m_Owners[0].m_PlayerIndex = 0;
}

CGalevinNetServer::~CGalevinNetServer()
{
    // Stop runs here, while the derived object still exists, so any client data is still deleted
    // through DeleteClientData.
    Stop();
}

CGalevinNetServer::SGuestData* CGalevinNetServer::GetData(const CNetClientSlot* slot)
{
    // The user data is the SGuestData made by NewClientData; a null slot gives null.
    return slot != nullptr ? static_cast<SGuestData*>(slot->GetUserData()) : nullptr;
}

void* CGalevinNetServer::NewClientData(CNetConnection*)
{
    auto* data = new SGuestData;
    // Ids count up from 0 and are not reused, so the log can tell apart a guest who reconnects.
    data->m_Id = m_NextGuestId++;
    return data;
}

void CGalevinNetServer::DeleteClientData(void* data)
{
    delete static_cast<SGuestData*>(data);
}

bool CGalevinNetServer::IsConnected(const CNetClientSlot* slot) const
{
    return slot != nullptr && slot->GetConnection() != nullptr &&
           slot->GetConnection()->GetStatus() != CNetConnection::State_Closed;
}

bool CGalevinNetServer::CanAcceptClient(CNetClientInfo&, CFastString& reason)
{
    // Accepted connections that are still pending count as guests too, so several joins at once
    // cannot overfill the eight places.
    u32 guests = GetAcceptedPendingCount();
    for (u32 i = 0; i < GetClientCount(); ++i)
        guests += IsConnected(GetClient(i)) ? 1 : 0;
    if (guests >= MaxGuests)
    {
        reason = "The race is full.";
        return false;
    }
    // Once the host has confirmed its pilot (the selecting player is above 0), no one may join,
    // because the turn order follows the slots.
    if (m_App != nullptr && m_App->GetSelectingPlayer() != 0)
    {
        reason = "The pilots are being chosen.";
        return false;
    }
    return true;
}

void CGalevinNetServer::OnClientConnected(CNetClientSlot* slot)
{
    CNetServer::OnClientConnected(slot);
    const SGuestData* data = GetData(slot);
    // The id is 0 when the slot has no data.
    GalevinServerLog("client connected, id=", data != nullptr ? data->m_Id : 0);
}

void CGalevinNetServer::OnClientDisconnected(CNetClientSlot* slot)
{
    const SGuestData* data = GetData(slot);
    GalevinServerLog("client disconnected, id=", data != nullptr ? data->m_Id : 0);
    // Any guest leaving sets the application's exit countdown to 1.
    if (m_App != nullptr)
        m_App->m_ExitCountdown = 1;
}

s32 CGalevinNetServer::GetGuestSlot(const CNetClientSlot* slot) const
{
    for (u32 i = 0; i < GetClientCount(); ++i)
        if (GetClient(i) == slot)
            return static_cast<s32>(i);
    return -1;
}

const CGalevinNetServer::SOwner* CGalevinNetServer::FindOwner(u32 playerIndex) const
{
    for (u32 n = 0; n < OwnerTableSize; ++n)
    {
        // Probes from playerIndex mod 63 onward, wrapping, in the same order StartNetworkRace
        // fills the table.
        const SOwner& owner = m_Owners[(playerIndex % OwnerTableSize + n) % OwnerTableSize];
        if (owner.m_Used && owner.m_PlayerIndex == playerIndex)
            return &owner;
    }
    return nullptr;
}

void CGalevinNetServer::SendAdmin(u8 kind, u32 number, u32 value, const char* text)
{
    CMwNodRef<CNetFormGalevinAdmin> form(new CNetFormGalevinAdmin(kind, number, value, text));
    SendFormToAll(*form);
}

void CGalevinNetServer::SendAdminExcept(CNetClientSlot* except, u8 kind, u32 value)
{
    CMwNodRef<CNetFormGalevinAdmin> form(new CNetFormGalevinAdmin(kind, 0, value));
    SendFormToAllExcept(*form, except);
}

void CGalevinNetServer::SendAdminTo(CNetClientSlot* slot, u8 kind, u32 number)
{
    // A form to a closed or missing slot is dropped without a word.
    if (!IsConnected(slot))
        return;
    CMwNodRef<CNetFormGalevinAdmin> form(new CNetFormGalevinAdmin(kind, number));
    slot->SendForm(*form);
}

bool CGalevinNetServer::IsChoosing(const CNetClientSlot* slot) const
{
    if (m_App == nullptr || m_App->GetMenuPage() != CGalevin::MenuPage_Pilots)
        return false;
    const u32 selecting = m_App->GetSelectingPlayer();
    // The host chooses first; then guest slot i for player i + 1.
    if (selecting == 0 || selecting >= m_App->m_ChosenPilots.GetCount())
        return false;
    return GetGuestSlot(slot) == static_cast<s32>(selecting - 1);
}

void CGalevinNetServer::OnFormReceived(CNetNod* form, CNetClientSlot* slot)
{
    if (form->GetClassId() == CNetFormGalevinAdmin::ClassId)
    {
        OnAdmin(*static_cast<CNetFormGalevinAdmin*>(form), slot);
        return;
    }
    if (form->GetClassId() == CNetFormGalevinGameState::ClassId)
    {
        OnGameState(*static_cast<CNetFormGalevinGameState*>(form), slot);
        return;
    }
    CNetServer::OnFormReceived(form, slot);
}

void CGalevinNetServer::OnHello(CNetClientSlot* slot)
{
    SGuestData* data = GetData(slot);
    // Once per connection, and only while the lobby is open.
    if (data == nullptr || data->m_Hello || m_App->GetSelectingPlayer() != 0 || m_App->IsInRace() ||
        m_ReadyFlagsMade || m_App->m_LoadingStarted ||
        (m_App->GetMenuPage() != CGalevin::MenuPage_Main &&
         m_App->GetMenuPage() != CGalevin::MenuPage_Pilots))
        return;
    if (m_App->m_LobbyPlayerCount >= MaxLobbyPlayers)
        return;
    data->m_Hello = 1;
    // A negative count means no lobby exists yet; the two broadcasts list the host and this guest,
    // then cursors 1 and 2 are added.
    if (m_App->m_LobbyPlayerCount < 0)
    {
        // The first guest: the host and it.
        SendAdmin(CNetFormGalevinAdmin::Kind_LobbyPlayer);
        SendAdmin(CNetFormGalevinAdmin::Kind_LobbyPlayer);
        m_App->BuildSessionPage(CGalevin::MenuPage_Pilots);
        m_App->AddPilotCursor(1);
        m_App->AddPilotCursor(2);
        m_App->SetLobbyPlayerCount(2);
        return;
    }
    const s32 had = m_App->m_LobbyPlayerCount;
    m_App->SetLobbyPlayerCount(had + 1);
    // The newcomer alone gets one entry per player already there, and then everyone gets the
    // newcomer. Example: with had = 2, the third guest gets 2 forms and then 1 broadcast, so it
    // lists 3 players, while the other guests list one more player.
    for (s32 i = 0; i < had; ++i)
        SendAdminTo(slot, CNetFormGalevinAdmin::Kind_LobbyPlayer);
    SendAdmin(CNetFormGalevinAdmin::Kind_LobbyPlayer);
    m_App->AddPilotCursor(static_cast<u32>(had + 1));
}

void CGalevinNetServer::OnAdmin(const CNetFormGalevinAdmin& form, CNetClientSlot* slot)
{
    // Only kinds a guest may send are taken, so a guest cannot trigger host-only kinds.
    if (m_App == nullptr || !CNetFormGalevinAdmin::IsGuestKind(form.m_Kind))
        return;
    SGuestData* data = GetData(slot);
    switch (form.m_Kind)
    {
    case CNetFormGalevinAdmin::Kind_Hello:
        OnHello(slot);
        break;
    case CNetFormGalevinAdmin::Kind_Select:
        // The index is checked against the current page, so a move past its items is ignored.
        if (!IsChoosing(slot) || form.m_Value >= m_App->GetMenuItemCount())
            return;
        m_App->SelectMenuItem(form.m_Value, false);
        // The sender already shows this move, so it is sent to the other guests only.
        SendAdminExcept(slot, CNetFormGalevinAdmin::Kind_Select, form.m_Value);
        break;
    case CNetFormGalevinAdmin::Kind_Confirm:
    {
        if (!IsChoosing(slot))
            return;
        m_App->ConfirmPilot();
        SendAdminExcept(slot, CNetFormGalevinAdmin::Kind_Confirm);
        // ConfirmPilot has moved the turn on. YourTurn goes to the next guest only if one remains
        // to choose and its slot exists.
        const u32 selecting = m_App->GetSelectingPlayer();
        if (selecting < m_App->m_ChosenPilots.GetCount() && selecting >= 1 &&
            selecting - 1 < GetClientCount())
            SendAdminTo(GetClient(selecting - 1), CNetFormGalevinAdmin::Kind_YourTurn);
        break;
    }
    case CNetFormGalevinAdmin::Kind_RaceStarted:
        if (data != nullptr)
            data->m_RaceAcknowledged = 1;
        break;
    case CNetFormGalevinAdmin::Kind_Ready:
    {
        // Ready counts only after StartLoading, once per guest and never after the start.
        if (data == nullptr || !m_ReadyFlagsMade || data->m_Ready || m_RaceStarted)
            return;
        data->m_Ready = 1;
        for (u32 i = 0; i < GetClientCount(); ++i)
        {
            const SGuestData* guest = GetData(GetClient(i));
            // A slot without data, or any guest not yet ready, holds the start back.
            if (guest == nullptr || !guest->m_Ready)
                return;
        }
        // The flag is set before StartRace, so a later ready (now refused above) cannot start the
        // race a second time.
        m_RaceStarted = 1;
        SendAdmin(CNetFormGalevinAdmin::Kind_StartRace);
        m_App->StartRace();
        break;
    }
    case CNetFormGalevinAdmin::Kind_EndRace:
        SendAdmin(CNetFormGalevinAdmin::Kind_EndRace);
        // Ending the race is relayed to everyone and sets the exit countdown to 2.
        m_App->m_ExitCountdown = 2;
        break;
    default:
        break;
    }
}

void CGalevinNetServer::OnGameState(CNetFormGalevinGameState& form, CNetClientSlot* slot)
{
    if (m_App == nullptr || slot == nullptr)
        return;
    // The sender's own player, from the owner table; none before the race.
    s64 own = -1;
    for (const SOwner& owner : m_Owners)
        if (owner.m_Used && owner.m_Connection != nullptr && owner.m_Connection == slot->GetConnection())
        {
            own = owner.m_PlayerIndex;
            break;
        }
    // Before StartNetworkRace no guest entry exists, so early states are dropped.
    if (own < 0)
        return;
    CMwNodRef<CNetFormGalevinGameState> relay(new CNetFormGalevinGameState);
    relay->m_GameTime = form.m_GameTime;
    // ApplyGalevinGameState writes into the relay only the records it accepts for the sender's own
    // player; only those reach the other guests.
    ApplyGalevinGameState(*m_App, form, own, relay.Get());
    if (relay->HasRecords())
        SendFormToAllExcept(*relay, slot);
}

void CGalevinNetServer::ConfirmPilot()
{
    SendAdmin(CNetFormGalevinAdmin::Kind_Confirm);
    if (m_App == nullptr)
        return;
    const u32 selecting = m_App->GetSelectingPlayer();
    // The same rule as a guest's confirmation: if a guest remains to choose, it is told it is its
    // turn.
    if (selecting < m_App->m_ChosenPilots.GetCount() && selecting >= 1 && selecting - 1 < GetClientCount())
        SendAdminTo(GetClient(selecting - 1), CNetFormGalevinAdmin::Kind_YourTurn);
}

void CGalevinNetServer::StartLoading()
{
    SendAdmin(CNetFormGalevinAdmin::Kind_Loading);
    for (u32 i = 0; i < GetClientCount(); ++i)
        if (SGuestData* data = GetData(GetClient(i)))
            data->m_Ready = 0;
    m_ReadyFlagsMade = 1;
    m_RaceStarted = 0;
}

void CGalevinNetServer::StartNetworkRace(CGalevinRace* race, const char* raceFileName)
{
    if (m_App == nullptr)
        return;
    // 1. The race.
    SendAdmin(CNetFormGalevinAdmin::Kind_LoadRace, 0, 0, raceFileName);
    if (race != nullptr)
        m_App->SetRace(race);
    // 2. The host's own player.
    m_App->m_LocalPlayerIndex = 0;
    CMwNodRef<CGamePlayer> player(new CGamePlayer);
    player->SetControl(CMwNodRef<CGalevinControlPlayer>(new CGalevinControlPlayer).Get());
    m_App->AddPlayer(player.Get());
    // 3. Each guest's own number; the owner table follows the slots.
    for (u32 e = 1; e < OwnerTableSize; ++e)
        m_Owners[e] = SOwner{};
    // Guests beyond eight get no number, owner entry or race player.
    const u32 guests = GetClientCount() < MaxGuests ? GetClientCount() : MaxGuests;
    for (u32 i = 0; i < guests; ++i)
    {
        CNetClientSlot* slot = GetClient(i);
        SendAdminTo(slot, CNetFormGalevinAdmin::Kind_OwnNumber, i + 1);
        const u32 index = i + 1;
        for (u32 n = 0; n < OwnerTableSize; ++n)
        {
            // With the table cleared and at most eight guests, guest slot i lands in entry i + 1.
            // Example: three guests fill entries 1, 2 and 3 with players 1, 2 and 3.
            SOwner& owner = m_Owners[(index + n) % OwnerTableSize];
            if (owner.m_Used)
                continue;
            owner.m_Used = 1;
            owner.m_PlayerIndex = index;
            // The entry is made even for a slot whose OwnNumber was dropped because it had closed.
            owner.m_Connection = slot->GetConnection();
            break;
        }
    }
    // 4. The host is player 0.
    m_App->m_OwnClientNumber = 0;
    m_App->m_LocalPlayerIndex = 0;
    m_App->m_PlayerCount = 1;
    SendAdmin(CNetFormGalevinAdmin::Kind_RacePlayer, 0);
    // 5. One race player per guest.
    for (u32 i = 1; i <= guests; ++i)
    {
        SendAdmin(CNetFormGalevinAdmin::Kind_RacePlayer, i);
        // PlayerCount ends at 1 + guests; three guests give 4.
        ++m_App->m_PlayerCount;
    }
    // 6. The ready round.
    SendAdmin(CNetFormGalevinAdmin::Kind_ReadyRequest);
}

void CGalevinNetServer::Reset()
{
    // Guests are told before the host's own state is reset.
    SendAdmin(CNetFormGalevinAdmin::Kind_Reset);
    if (m_App != nullptr)
        m_App->Reset();
}

void CGalevinNetServer::SendStates()
{
    if (m_App == nullptr || m_App->GetRace() == nullptr)
        return;
    const u32 now = GameStepTime();
    for (u32 i = 0; i < GetClientCount(); ++i)
    {
        CNetClientSlot* slot = GetClient(i);
        const SGuestData* data = GetData(slot);
        // A guest gets states only after it sent RaceStarted and only while it is connected.
        if (!m_App->IsInRace() || data == nullptr || !data->m_RaceAcknowledged || !IsConnected(slot))
            continue;
        CMwNodRef<CNetFormGalevinGameState> form(new CNetFormGalevinGameState);
        form->m_GameTime = now;
        for (u32 p = 0; p < m_App->GetPlayerCount() && p < CNetFormGalevinGameState::MaxWrittenIndex; ++p)
        {
            CGamePlayer* player = m_App->GetPlayer(p);
            if (player == nullptr || player->GetControl() == nullptr || player->GetMobil() == nullptr)
                continue;
            const SOwner* owner = FindOwner(p);
            // Players without an owner entry are skipped, and so is the guest's own player, since
            // that guest simulates it itself.
            if (owner == nullptr || owner->m_Connection == slot->GetConnection())
                continue;
            form->WriteGalevinPlayerState(p, *player->GetMobil());
        }
        // An empty form is not sent.
        if (form->HasRecords())
            slot->SendForm(*form);
    }
}
