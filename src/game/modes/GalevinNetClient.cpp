/*
 * Joins a host session as a guest and turns the host's messages into changes on the game.
 * Discovery replies are copied into a server list, from which the game joins the first entry. Once
 * connected it greets the host with Kind_Hello, then handles admin forms for the lobby, turns,
 * selections, loading and race control, and applies game-state forms to the app; other forms go to
 * the base client. During a race SendState sends the local player's state, and a lost or failed
 * connection sets the app's exit countdown.
 */
#include "game/modes/GalevinNetClient.h"

#include "foundation/base/Log.h"
#include "game/GamePlayer.h"
#include "game/GameRecording.h"
#include "game/modes/Galevin.h"
#include "game/modes/GalevinNetServer.h"
#include "game/modes/NetFormGalevinAdmin.h"
#include "game/modes/NetFormGalevinGameState.h"
#include "scene/SceneMobil.h"
#include "system/SystemFileSystem.h"

namespace
{
void GalevinClientLog(const char* text)
{
    LogLine.Clear();
    LogLine.Append(text);
    LogLine.Append("\r\n");
    LogFlush();
}
} // namespace

CGalevinNetClient::CGalevinNetClient(CGalevin* app)
    : CNetClient(CGalevin::ApplicationName, CGalevin::VersionText), m_App(app)
{
    // Guests present SessionName as their user name.
    GetClientInfo().m_UserName = SessionName;
}

CGalevinNetClient::~CGalevinNetClient() = default;

void CGalevinNetClient::OnServerFound(CNetServerInfo* info, u32)
{
    // A copy of each reply is stored, not the passed pointer; null replies and those past 64 are
    // dropped, and a server answering twice is listed twice.
    if (info == nullptr || m_Servers.size() >= 64)
        return;
    CMwNodRef<CNetServerInfo> copy(new CNetServerInfo);
    copy->CopyFrom(info);
    m_Servers.push_back(copy);
}

void CGalevinNetClient::OnConnected()
{
    // Selection stays blocked until the host sends Kind_YourTurn.
    SendAdmin(CNetFormGalevinAdmin::Kind_Hello);
    GalevinClientLog("Connected to server.");
    if (m_App != nullptr)
        m_App->m_MaySelect = 0;
}

void CGalevinNetClient::OnDisconnected()
{
    GalevinClientLog("Server disconnected.");
    if (m_App != nullptr)
        m_App->m_ExitCountdown = 1;
}

void CGalevinNetClient::OnConnectFailed(const char* reason)
{
    // The base handler runs first, then the game is set to exit.
    CNetClient::OnConnectFailed(reason);
    if (m_App != nullptr)
        m_App->m_ExitCountdown = 1;
}

void CGalevinNetClient::SendAdmin(u8 kind, u32 value)
{
    // Nothing is sent while unconnected; the form carries number 0 and the given value.
    if (!IsConnected())
        return;
    CMwNodRef<CNetFormGalevinAdmin> form(new CNetFormGalevinAdmin(kind, 0, value));
    SendForm(*form);
}

void CGalevinNetClient::ConfirmPilot()
{
    SendAdmin(CNetFormGalevinAdmin::Kind_Confirm);
    if (m_App != nullptr)
        m_App->m_MaySelect = 0;
}

void CGalevinNetClient::OnFormReceived(CNetNod* form)
{
    // With no app attached, even Galevin forms fall through to the base client.
    if (m_App != nullptr && form->GetClassId() == CNetFormGalevinAdmin::ClassId)
    {
        OnAdmin(*static_cast<CNetFormGalevinAdmin*>(form));
        return;
    }
    if (m_App != nullptr && form->GetClassId() == CNetFormGalevinGameState::ClassId)
    {
        ApplyGalevinGameState(*m_App, *static_cast<CNetFormGalevinGameState*>(form));
        return;
    }
    CNetClient::OnFormReceived(form);
}

void CGalevinNetClient::OnAdmin(const CNetFormGalevinAdmin& form)
{
    CGalevin& app = *m_App;
    switch (form.m_Kind)
    {
    case CNetFormGalevinAdmin::Kind_LobbyPlayer:
        // Trace: an unset count of -1 becomes 0, then 1, and pilot cursor 1 is added. Entries past
        // MaxLobbyPlayers are ignored.
        if (app.m_LobbyPlayerCount >= CGalevinNetServer::MaxLobbyPlayers)
            return;
        if (app.m_LobbyPlayerCount < 0)
            app.SetLobbyPlayerCount(0);
        app.SetLobbyPlayerCount(app.m_LobbyPlayerCount + 1);
        app.AddPilotCursor(static_cast<u32>(app.m_LobbyPlayerCount));
        break;
    case CNetFormGalevinAdmin::Kind_YourTurn:
        app.m_MaySelect = 1;
        break;
    case CNetFormGalevinAdmin::Kind_Select:
        // SelectMenuItem ignores a value past the page's items.
        app.SelectMenuItem(form.m_Value, false);
        break;
    case CNetFormGalevinAdmin::Kind_Confirm:
        app.ConfirmPilot();
        break;
    case CNetFormGalevinAdmin::Kind_Loading:
        app.BuildSessionPage(CGalevin::MenuPage_Loading);
        break;
    case CNetFormGalevinAdmin::Kind_LoadRace:
    {
        const char* name = form.m_Text.GetText();
        if (name == nullptr || !IsValidDataName(name))
        {
            LogLine.Clear();
            LogLine.Append("Galevin: race file name refused: ");
            LogLine.Append(name != nullptr ? name : "");
            LogLine.Append("\r\n");
            LogFlush();
        }
        else
            app.LoadRace(name);
        // Whether or not the name was accepted, the count restarts at zero so the following
        // Kind_RacePlayer messages are counted afresh.
        app.m_PlayerCount = 0;
        break;
    }
    case CNetFormGalevinAdmin::Kind_OwnNumber:
        app.m_OwnClientNumber = form.m_Number;
        break;
    case CNetFormGalevinAdmin::Kind_RacePlayer:
        if (app.m_PlayerCount >= static_cast<u32>(CGalevinNetServer::MaxLobbyPlayers))
            return;
        // With own number 3 and race players numbered 1 then 3, the local index becomes 1 and the
        // count 2; this needs Kind_OwnNumber to arrive first.
        if (form.m_Number == app.m_OwnClientNumber)
            app.m_LocalPlayerIndex = app.m_PlayerCount;
        ++app.m_PlayerCount;
        break;
    case CNetFormGalevinAdmin::Kind_ReadyRequest:
        SendAdmin(CNetFormGalevinAdmin::Kind_Ready);
        break;
    case CNetFormGalevinAdmin::Kind_StartRace:
        // A repeated start during a race is ignored and not answered.
        if (app.IsInRace())
            return;
        app.StartRace();
        SendAdmin(CNetFormGalevinAdmin::Kind_RaceStarted);
        break;
    case CNetFormGalevinAdmin::Kind_Reset:
        app.Reset();
        break;
    case CNetFormGalevinAdmin::Kind_EndRace:
        app.m_ExitCountdown = 1;
        break;
    default:
        break;
    }
}

void CGalevinNetClient::SendState()
{
    if (m_App == nullptr || !IsConnected() || !m_App->IsInRace())
        return;
    const u32 index = m_App->m_LocalPlayerIndex;
    // The index must be below both the player count and the last index the form can write.
    if (index >= m_App->GetPlayerCount() || index >= CNetFormGalevinGameState::MaxWrittenIndex)
        return;
    CGamePlayer* player = m_App->GetPlayer(index);
    if (player == nullptr || player->GetMobil() == nullptr)
        return;
    CMwNodRef<CNetFormGalevinGameState> form(new CNetFormGalevinGameState);
    // Each form is stamped with the current game step time.
    form->m_GameTime = GameStepTime();
    form->WriteGalevinPlayerState(index, *player->GetMobil());
    SendForm(*form);
}
