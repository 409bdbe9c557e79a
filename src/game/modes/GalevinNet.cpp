// CGalevin's network session: the host and guest sessions, their commands,
// the menus' hooks into them and the command-line switches.
#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "game/modes/Galevin.h"
#include "game/modes/GalevinNetClient.h"
#include "game/modes/GalevinNetServer.h"
#include "game/modes/GalevinRace.h"
#include "game/modes/NetFormGalevinAdmin.h"
#include "net/NetAddress.h"
#include "net/NetDiscovery.h"

#include <cstring>
#include <string>

namespace
{
// Writes the text as one CRLF-terminated line to the shared log and flushes it at once.
void GalevinSessionLog(const char* text)
{
    LogLine.Clear();
    LogLine.Append(text);
    LogLine.Append("\r\n");
    LogFlush();
}

// Uninstalls the command only if it is installed, then clears the reference; an already empty
// reference returns at once, so dropping twice does nothing more.
void GalevinDropCommand(CMwNodRef<CMwCmdFastCall>& command)
{
    if (!command)
        return;
    if (command->IsInstalled())
        command->Uninstall();
    command = nullptr;
}
} // namespace

// Starts from the game-record preset and sets both the TCP and UDP server ports to
// DefaultServerPort, so host and guest use one port unless m_NetConfig is changed later.
CNetConfig CGalevin::MakeDefaultNetConfig()
{
    CNetConfig config = CNetConfig::MakeGameRecord();
    config.m_ServerTcpPort = DefaultServerPort;
    config.m_ServerUdpPort = DefaultServerPort;
    return config;
}

// Each command is created only when missing and installed only when not yet installed, so this can
// run after every session start without doubling them. The step command polls the session under
// the network-step scheme; the send command pushes states under the record-and-send scheme.
void CGalevin::InstallSessionCommands()
{
    RestartClock(false);
    if (!m_SessionStepCommand)
    {
        m_SessionStepCommand = new CMwCmdFastCall(this, &CGalevin::StepNetSession);
        m_SessionStepCommand->SetScheme(EMwScheme_NetworkStep);
    }
    if (!m_SessionSendCommand)
    {
        m_SessionSendCommand = new CMwCmdFastCall(this, &CGalevin::SendNetStates);
        m_SessionSendCommand->SetScheme(EMwScheme_RecordAndSend);
    }
    if (!m_SessionStepCommand->IsInstalled())
        m_SessionStepCommand->Install();
    if (!m_SessionSendCommand->IsInstalled())
        m_SessionSendCommand->Install();
}

// The commands are dropped first, so no step or send runs against a session being torn down. Only
// the host session is stopped; the guest session is just released. Only a Host or Guest game kind
// falls back to Single.
void CGalevin::DeleteSession()
{
    GalevinDropCommand(m_SessionStepCommand);
    GalevinDropCommand(m_SessionSendCommand);
    m_WaitingForHost = 0;
    if (m_HostSession)
    {
        m_HostSession->ForgetApp();
        m_HostSession->Stop();
        m_HostSession = nullptr;
    }
    if (m_GuestSession)
    {
        m_GuestSession->ForgetApp();
        m_GuestSession = nullptr;
    }
    if (m_GameKind == GalevinGame_Host || m_GameKind == GalevinGame_Guest)
        m_GameKind = GalevinGame_Single;
}

// With a host session running this only closes it; otherwise any guest session is cleared and a
// host is started. On a failed start the server is stopped and discarded, and the game kind stays
// as DeleteSession left it.
void CGalevin::ToggleServer()
{
    if (m_HostSession)
    {
        DeleteSession();
        return;
    }
    DeleteSession();
    CMwNodRef<CGalevinNetServer> server(new CGalevinNetServer(this));
    if (!server->Start(true, m_NetConfig))
    {
        server->Stop();
        GalevinSessionLog("Galevin: the host session could not start.");
        return;
    }
    m_HostSession = server;
    m_GameKind = GalevinGame_Host;
    // -1 marks the lobby count as unset; the guest's lobby-player handling likewise treats a
    // negative count as unset.
    m_LobbyPlayerCount = -1;
    m_LoadingStarted = 0;
    InstallSessionCommands();
}

// With a guest session running this only closes it. Otherwise, after a successful start, selection
// is blocked, the host wait starts, and both time stamps are set to the same moment so the next
// query comes a full interval after this first one.
void CGalevin::ToggleClient()
{
    if (m_GuestSession)
    {
        DeleteSession();
        return;
    }
    DeleteSession();
    CMwNodRef<CGalevinNetClient> client(new CGalevinNetClient(this));
    if (!client->Start(m_NetConfig))
    {
        GalevinSessionLog("Galevin: the guest session could not start.");
        return;
    }
    m_GuestSession = client;
    m_GameKind = GalevinGame_Guest;
    m_MaySelect = 0;
    m_WaitingForHost = 1;
    m_WaitStart = MenuNow();
    m_LastQuery = m_WaitStart;
    // The lobby's page, waiting for the host (Cancel leaves it).
    BuildSessionPage(MenuPage_Pilots);
    // A zero target means no address came from /join=, so the query is sent without a target.
    if (m_SessionQueryTarget != 0)
    {
        const CNetAddress target(m_SessionQueryTarget, m_NetConfig.m_ServerUdpPort);
        client->QuerySessions(&target);
    }
    else
        client->QuerySessions();
    InstallSessionCommands();
}

// Joins the first server found; a failed connect sets m_ExitCountdown. With no server after
// SessionWaitLimitMs it drops the session and returns to the main page; otherwise it repeats the
// query each SessionQueryIntervalMs. The unsigned subtraction keeps elapsed time right across a
// wrap of MenuNow: start 0xFFFFFF00 and now 0x100 give 0x200.
void CGalevin::StepHostWait()
{
    CGalevinNetClient* client = m_GuestSession.Get();
    if (client->GetServerCount() != 0)
    {
        m_WaitingForHost = 0;
        if (!client->Connect(*client->GetFoundServer(0)))
        {
            GalevinSessionLog("Galevin: could not join the host.");
            m_ExitCountdown = 1;
            return;
        }
        RestartClock(false);
        m_MaySelect = 0;
        return;
    }
    const u32 now = MenuNow();
    if (now - m_WaitStart >= SessionWaitLimitMs)
    {
        GalevinSessionLog("Galevin: no host answered.");
        DeleteSession();
        BuildSessionPage(MenuPage_Main);
        return;
    }
    if (now - m_LastQuery >= SessionQueryIntervalMs)
    {
        m_LastQuery = now;
        if (m_SessionQueryTarget != 0)
        {
            const CNetAddress target(m_SessionQueryTarget, m_NetConfig.m_ServerUdpPort);
            client->QuerySessions(&target);
        }
        else
            client->QuerySessions();
    }
}

// A host session takes precedence and only the server is polled. The guest reference is held in a
// local so the client lives through Poll; the host wait then runs only if still waiting and
// m_GuestSession is still that same object after Poll.
void CGalevin::StepNetSession()
{
    if (CMwNodRef<CGalevinNetServer> server = m_HostSession)
    {
        server->Poll();
        return;
    }
    CMwNodRef<CGalevinNetClient> client = m_GuestSession;
    if (!client)
        return;
    client->Poll();
    if (m_WaitingForHost && m_GuestSession.Get() == client.Get())
        StepHostWait();
}

void CGalevin::SendNetStates()
{
    if (m_HostSession)
        m_HostSession->SendStates();
    else if (m_GuestSession)
        m_GuestSession->SendState();
}

void CGalevin::BuildSessionPage(u32 page)
{
    m_HasBuilt = 0;
    BuildMenuPage(page);
}

// Both switches are plain substring searches anywhere in the line, and "/host" wins over "/join".
// A bare "/join" queries without a target; a bad address after "/join=" is logged and the guest
// session still starts.
void CGalevin::ApplySessionSwitches(const char* commandLine)
{
    if (commandLine == nullptr)
        return;
    if (std::strstr(commandLine, "/host") != nullptr)
    {
        ToggleServer();
        return;
    }
    const char* join = std::strstr(commandLine, "/join");
    if (join == nullptr)
        return;
    // "/join=a.b.c.d": the session query goes to that address alone.
    if (join[5] == '=')
    {
        const char* text = join + 6;
        const size_t length = std::strspn(text, "0123456789.");
        const std::string address(text, length);
        const CNetAddress target = CNetAddress::FromString(address.c_str());
        // An empty span or a zero address counts as invalid and leaves any earlier target as it
        // was.
        if (length != 0 && target.GetAddress() != 0)
            m_SessionQueryTarget = target.GetAddress();
        else
            GalevinSessionLog("Galevin: the address after /join= is not an IPv4 address.");
    }
    ToggleClient();
}

// ---------------------------------------------------------------- hooks

void CGalevin::SendAdminToHost(u32 kind)
{
    // The kind is narrowed to u8, so only its low byte reaches the form.
    if (m_GuestSession)
        m_GuestSession->SendAdmin(static_cast<u8>(kind));
}

void CGalevin::SendAdminToGuests(u32 kind)
{
    if (m_HostSession)
        m_HostSession->SendAdmin(static_cast<u8>(kind));
}

void CGalevin::ResetNetworkRace()
{
    if (m_HostSession)
        m_HostSession->Reset();
}

// Loads DefaultRaceFile when no race is loaded, and names DefaultRaceFile to the host session when
// the race's file name is null or empty.
void CGalevin::StartNetworkRace()
{
    if (!m_HostSession)
        return;
    if (!m_Race)
        LoadRace(DefaultRaceFile);
    const char* name = m_RaceFileName.GetText();
    m_HostSession->StartNetworkRace(m_Race.Get(),
                                    name != nullptr && name[0] != '\0' ? name : DefaultRaceFile);
}

void CGalevin::NetConfirmPilot()
{
    if (m_HostSession)
        m_HostSession->ConfirmPilot();
    else if (m_GuestSession)
        m_GuestSession->ConfirmPilot();
}

void CGalevin::StartNetworkLoading()
{
    if (m_HostSession)
        m_HostSession->StartLoading();
}

void CGalevin::SendMenuSelection(u32 index)
{
    // The host call passes 0 before the index, while the guest call passes the index as its value.
    if (m_HostSession)
        m_HostSession->SendAdmin(CNetFormGalevinAdmin::Kind_Select, 0, index);
    else if (m_GuestSession)
        m_GuestSession->SendAdmin(CNetFormGalevinAdmin::Kind_Select, index);
}

void CGalevin::CloseSession()
{
    DeleteSession();
}

// Returns false and does nothing unless game is a CGalevin; otherwise applies the session switches
// and returns true.
bool GalevinAfterStart(CGameApp* game, const char* commandLine)
{
    if (game == nullptr || !game->IsKindOf(CGalevin::ClassId))
        return false;
    static_cast<CGalevin*>(game)->ApplySessionSwitches(commandLine);
    return true;
}
