/*
 * Drives the game browser page. Each frame, Update publishes the game client's connecting,
 * connected and refusal state and moves the status line on through StepJoinStatus, StepQueryStatus
 * and StepHostStatus. It redraws the page from the server list room only when the room reports a
 * change. DrawPage records which room host index each visible row shows in m_ServerRecords and
 * m_PersonRecords, and the selection actions read those back, from the focused child's name, to
 * set m_Selected. m_StatusSubject names the request the status line is answering: RefreshServers,
 * SelectRow and ConnectServer set it, and each Step method clears it once its answer is on the
 * line.
 */
#include "regatta/OrqMenuServerList.h"

#include "control/ControlButton.h"
#include "control/ControlLabel.h"
#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/param/MwMemberSteps.h"
#include "plug/tree/PlugTree.h"
#include "regatta/OrqLanguage.h"
#include "regatta/OrqMenuPlayerInfos.h"
#include "regatta/OrqMenuUtil.h"
#include "regatta/Salvorin.h"
#include "regatta/net/OrqNetClient.h"
#include "regatta/net/OrqNetMasterHost.h"
#include "regatta/net/OrqNetMasterServer.h"
#include "regatta/net/OrqNetServerDesc.h"
#include "regatta/net/OrqNetServerListRoom.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

MW_REGISTER_CLASS(COrqMenuServerList, COrqMenuObject)

struct COrqMenuServerList::SMwMembers
{
    using C = COrqMenuServerList;
    static constexpr u32 Act = MwAccess_Write;
    static inline CMwMemberInfoAction SelectServer =
        MwMemberAction(MemberSelectServer, "SelectServer", MW_ACTION(C, SelectServer), "Select Server", Act);
    static inline CMwMemberInfoAction SelectPlayer =
        MwMemberAction(MemberSelectPlayer, "SelectPlayer", MW_ACTION(C, SelectPlayer), "Select Player", Act);
    static inline CMwMemberInfoAction RefreshServers = MwMemberAction(
        MemberRefreshServers, "RefreshServers", MW_ACTION(C, RefreshServers), "Refresh Servers", Act);
    static inline CMwMemberInfoAction ConnectServer = MwMemberAction(
        MemberConnectServer, "ConnectServer", MW_ACTION(C, ConnectServer), "Connect Server", Act);
    static inline CMwMemberInfoAction ScrollServersUp = MwMemberAction(
        MemberScrollServersUp, "ScrollServersUp", MW_ACTION(C, ScrollServersUp), "ScrollServersUp", Act);
    static inline CMwMemberInfoAction ScrollServersDown =
        MwMemberAction(MemberScrollServersDown, "ScrollServersDown", MW_ACTION(C, ScrollServersDown),
                       "ScrollServersDown", Act);
    static inline CMwMemberInfoAction ScrollPlayersUp = MwMemberAction(
        MemberScrollPlayersUp, "ScrollPlayersUp", MW_ACTION(C, ScrollPlayersUp), "ScrollPlayersUp", Act);
    static inline CMwMemberInfoAction ScrollPlayersDown =
        MwMemberAction(MemberScrollPlayersDown, "ScrollPlayersDown", MW_ACTION(C, ScrollPlayersDown),
                       "ScrollPlayersDown", Act);
    static inline CMwMemberInfo IsConnecting =
        MwMemberValue(EMwType_Bool, MemberIsConnecting, "IsConnecting", MW_FIELD(C, m_IsConnecting),
                      "IsConnecting", MwAccess_Read);
    static inline CMwMemberInfo Connected = MwMemberValue(
        EMwType_Bool, MemberConnected, "Connected", MW_FIELD(C, m_Connected), "Connected", MwAccess_Read);
    static inline CMwMemberInfo Message = MwMemberValue(EMwType_String, MemberMessage, "Message",
                                                        MW_FIELD(C, m_Message), "Message", MwAccess_Read);
    // The registry's member list, in the same order as the Member enum values declared with the
    // class.
    static inline CMwMemberInfo* const Table[] = {
        &SelectServer,    &SelectPlayer,      &RefreshServers,  &ConnectServer,
        &ScrollServersUp, &ScrollServersDown, &ScrollPlayersUp, &ScrollPlayersDown,
        &IsConnecting,    &Connected,         &Message};
};
MW_REGISTER_MEMBERS(COrqMenuServerList, COrqMenuServerList::SMwMembers::Table)

namespace
{
// RGBA colours: green marks a host that accepts players, red one that does not, and white a guest
// that has joined no host.
constexpr f32 ServerListWhite[4] = {1.f, 1.f, 1.f, 1.f};
constexpr f32 ServerListGreen[4] = {0.f, 1.f, 0.f, 1.f};
constexpr f32 ServerListRed[4] = {1.f, 0.f, 0.f, 1.f};

// Turns a null text into an empty string, so that strlen, first-character tests and labels always
// get a valid pointer.
const char* ServerListText(const CFastString& text)
{
    return text.GetText() ? text.GetText() : "";
}

// Builds a child name from a format with one unsigned number, e.g. "ServerPing%u" with 3 gives
// "ServerPing3". Names longer than 31 characters are cut off by snprintf and then match no child.
CControl* ServerListChild(const CControlContainer& list, const char* format, u32 number)
{
    char name[32];
    std::snprintf(name, sizeof(name), format, number);
    return OrqMenuFindChild(list, name);
}

void ServerListShow(CControl* control, bool shown)
{
    // A missing child is ignored, so a menu file can leave out any optional row or button.
    if (!control)
        return;
    if (shown)
        control->Show();
    else
        control->Hide();
}

// A label's or a button's text and colour, and the control shown.
void ServerListWrite(CControl* control, const char* text, const f32 (&color)[4])
{
    if (!control)
        return;
    // Only labels and buttons get text and colour; a control of any other kind is just shown.
    if (control->IsKindOf(CControlLabel::ClassId))
    {
        auto* label = static_cast<CControlLabel*>(control);
        label->SetLabel(text);
        label->SetColor(color[0], color[1], color[2], color[3]);
    }
    else if (control->IsKindOf(CControlButton::ClassId))
    {
        auto* button = static_cast<CControlButton*>(control);
        button->SetLabel(text);
        button->SetColor(color[0], color[1], color[2], color[3]);
    }
    control->Show();
}

// The row a child's name ends with: `digits` decimal digits below `rows`
// (first row `first`), or -1 for anything else.
s32 ServerListRowOfName(CControl* child, u32 digits, u32 first, u32 rows)
{
    const MwId* id = child ? child->GetMwIdPtr() : nullptr;
    // A child with no id, or whose id is not a name, has no row.
    if (!id || !id->IsName())
        return -1;
    const CFastString name = id->GetName();
    const char* text = ServerListText(name);
    const size_t length = std::strlen(text);
    // An empty or too short name cannot hold the digits.
    if (length < digits)
        return -1;
    u32 row = 0;
    // Reads only the last `digits` characters. For example, "ButtonClient07" with 2 digits gives
    // 7, and "SelectServer3" with 1 digit gives 3.
    for (const char* c = text + length - digits; *c; ++c)
    {
        if (*c < '0' || *c > '9')
            return -1;
        row = row * 10 + static_cast<u32>(*c - '0');
    }
    // With first 1 and 8 rows, "SelectServer3" gives row 2, while "SelectServer10" reads its last
    // digit 0, falls below first, and gives -1.
    if (row < first || row >= first + rows)
        return -1;
    return static_cast<s32>(row - first);
}

u32 ServerListNow()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    // Without the command buffer core the time reads 0, so deadlines computed from it never pass
    // and throttled queries are not sent again.
    return core ? core->GetTimer().GetLiveTime() : 0;
}
} // namespace

COrqMenuServerList::COrqMenuServerList()
{
    // -1 marks a row that shows no host; the selection actions then select nothing from it.
    std::fill(std::begin(m_ServerRecords), std::end(m_ServerRecords), -1);
    std::fill(std::begin(m_PersonRecords), std::end(m_PersonRecords), -1);
}

COrqMenuServerList::~COrqMenuServerList() = default;

COrqNetServerListRoom* COrqMenuServerList::GetRoom() const
{
    CSalvorin* game = GetGame();
    // Null without a game or without a room; every caller skips the room's part on null, and
    // RefreshServers reports networking off.
    return game ? game->GetNetServerListRoom() : nullptr;
}

// ---------------------------------------------------------------------------
// Control

void COrqMenuServerList::OnAddedToScene()
{
    COrqMenuObject::OnAddedToScene();
    // The only children left visible when the page is attached; every other child waits for
    // DrawPage or SetStatusLine to show it.
    static const char* const s_Kept[] = {"Refresh", "ScrollServersUp", "ScrollServersDown", "ScrollPlayersUp",
                                         "ScrollPlayersDown"};
    for (u32 i = 0; i < GetChildCount(); ++i)
    {
        CControl* child = GetChild(i);
        if (!child)
            continue;
        const MwId* id = child->GetMwIdPtr();
        bool kept = false;
        for (const char* name : s_Kept)
            kept = kept || (id && OrqMenuHasName(*id, name));
        ServerListShow(child, kept);
    }
    // The page's first update (in the attach above) may have put why the
    // lobby ended on the line: it stays.
    if (m_NoticeShown)
        if (CControl* line = OrqMenuFindChild(*this, "StatusLine"))
            ServerListShow(line, true);
    // Clearing m_QueryTime lets the first selection after attaching query its host at once, since
    // any live time is at least 0.
    m_Selected = -1;
    m_QueryTime = 0;
    // No game selected: no player rows (their controls are shown with the
    // page otherwise, even with networking off, when nothing redraws it).
    RefreshPlayerInfos();
    // The page is drawn again on the next frame over the hidden rows.
    if (COrqNetServerListRoom* room = GetRoom())
        room->SetChanged(true);
}

void COrqMenuServerList::Update()
{
    CSalvorin* game = GetGame();
    COrqNetClient* client = game ? game->GetClient() : nullptr;
    // Re-read from the client every frame, so the value ConnectServer sets by hand lasts only
    // until the next update.
    m_IsConnecting = client && client->IsConnecting() ? 1 : 0;
    m_Connected = client && client->IsConnected() ? 1 : 0;
    m_Message = client ? client->GetLastRefusal() : CFastString("");
    // Runs before the leave notice, so that a notice taken in the same frame overwrites the join's
    // outcome on the line.
    StepJoinStatus(client);
    // Sent back here from a lobby: why, once.
    m_NoticeShown = false;
    if (client && client->HasLeaveNotice())
    {
        m_StatusSubject = Subject_None;
        SetStatusLine(client->TakeLeaveNotice().GetText());
        m_NoticeShown = true;
    }

    COrqNetServerListRoom* room = GetRoom();
    if (!room)
        return;
    // Runs every frame, even when the room is unchanged, because the query's answer may depend
    // only on time passing or on the master server's answer count.
    StepQueryStatus(*room);
    if (!room->IsChanged())
        return;
    // Cleared before drawing, so that changes made while drawing are picked up on the next frame.
    room->SetChanged(false);
    // Sorted before drawing, so the host indices recorded per row refer to the sorted order.
    room->SortHostsByName();
    DrawPage(*room);
    // Comes after DrawPage because DrawPage's RefreshPlayerInfos may just have put the host's
    // status text on the line; this step clears the line only when no such text exists.
    StepHostStatus(*room);
}

void COrqMenuServerList::StepJoinStatus(const COrqNetClient* client)
{
    // Without a client the join never starts: the line stays.
    if (m_StatusSubject != Subject_Join || !client || m_IsConnecting)
        return;
    m_StatusSubject = Subject_None;
    if (m_Connected)
        SetStatusLine(COrqLanguage::GetString(SlotConnected));
    else
        SetStatusLine(ServerListText(m_Message));
}

void COrqMenuServerList::StepQueryStatus(COrqNetServerListRoom& room)
{
    if (m_StatusSubject != Subject_Query)
        return;
    const COrqNetMasterServer* master = room.GetMasterServer();
    // An empty server address means no master server is configured, so there is nothing to wait
    // for.
    if (master && master->m_ServerAddr.GetLength() == 0)
    {
        m_StatusSubject = Subject_None;
        SetStatusLine(COrqLanguage::GetString(COrqLanguage::SlotNoMasterServerSet));
        return;
    }
    if (master && master->m_IsConnected == 0)
    {
        // The master server is still connecting, so the status line keeps saying "Querying" until
        // it answers or gives up.
        if (master->m_IsTryingToConnect != 0)
            return;
        m_StatusSubject = Subject_None;
        SetStatusLine(COrqLanguage::GetString(COrqLanguage::SlotNoMasterServerAnswer));
        return;
    }
    // The master server connected after RefreshServers ran, so the list is asked for here. The
    // answer count is taken as the new baseline first, and the answer is judged from the next
    // frame on.
    if (master && !m_ListAsked)
    {
        // Identified since the query: the list is asked for now.
        m_ListAsked = true;
        m_ListAnswers = room.GetListAnswerCount();
        room.FindServers();
        return;
    }
    // Answered by the master server's list, or on the local network once
    // the wait is over: answers there come within a frame, and this
    // machine's own server answers first as a host until its advert tells
    // that it hosts nothing, so that a game listed early ends nothing.
    const bool answered =
        master ? room.GetListAnswerCount() != m_ListAnswers : ServerListNow() >= m_LanWaitUntil;
    if (!answered)
        return;
    m_StatusSubject = Subject_None;
    // The wording depends only on whether any host currently hosts a game.
    SetStatusLine(COrqLanguage::GetString(room.CountHostingHosts() != 0 ? SlotServerFound
                                                                        : COrqLanguage::SlotNoGameFound));
}

void COrqMenuServerList::StepHostStatus(COrqNetServerListRoom& room)
{
    if (m_StatusSubject != Subject_Host)
        return;
    // A selection that no longer maps to a host ends the host step at once.
    const COrqNetMasterHost* host = m_Selected >= 0 ? room.GetHost(static_cast<u32>(m_Selected)) : nullptr;
    if (host && host->m_PingPending)
        return;
    // Answered (its status text, when it has one, is on the line) or gone.
    m_StatusSubject = Subject_None;
    // A host that answered with a player list and a status text keeps that text, written by
    // RefreshPlayerInfos; in every other case the line is emptied.
    if (!host || !host->m_HasPlayerList || *ServerListText(host->m_StatusText) == '\0')
        SetStatusLine("");
}

void COrqMenuServerList::DrawPage(COrqNetServerListRoom& room)
{
    const u32 hosting = room.CountHostingHosts();
    const u32 count = room.GetHostCount();
    // Clamps the scroll so that the last page is full. For example, with 11 hosting hosts and 8
    // rows, m_FirstServer is at most 3; with 8 or fewer it is 0.
    m_FirstServer = std::min(m_FirstServer, hosting > ServerRows ? hosting - ServerRows : 0u);
    m_FirstPerson = std::min(m_FirstPerson, count > PersonRows ? count - PersonRows : 0u);

    u32 servers = 0; // server rows filled
    u32 people = 0;  // person rows filled
    u32 serverNumber = 0;
    // Walks the room's hosts in order and stops early once both the server page and the person
    // page are full.
    for (u32 j = 0; j < count && (servers < ServerRows || people < PersonRows); ++j)
    {
        const COrqNetMasterHost* host = room.GetHost(j);
        if (!host)
            continue;
        const bool accepting = host->m_IsAccepting != 0;
        // Every host, guest or not, takes a person row once its index reaches m_FirstPerson.
        if (j >= m_FirstPerson && people < PersonRows)
        {
            // A host that does not accept players shows red; a guest that has joined no host shows
            // white; every other host shows green.
            const f32(&color)[4] = !accepting ? ServerListRed
                                   : (host->m_IsGuest && *ServerListText(host->m_JoinedHostName) == '\0')
                                       ? ServerListWhite
                                       : ServerListGreen;
            // Label names are 1-based and button names 0-based and two digits, so person row 0
            // fills "Player1" and "ButtonClient00".
            ServerListWrite(ServerListChild(*this, "Player%u", people + 1), ServerListText(host->m_HostName),
                            color);
            ServerListShow(ServerListChild(*this, "ButtonClient%02u", people), true);
            m_PersonRecords[people] = static_cast<s32>(j);
            ++people;
        }
        // Guests have a person row but never a server row.
        if (host->m_IsGuest)
            continue;
        // Numbers only non-guest hosts, so m_FirstServer counts servers rather than room indices.
        const u32 number = serverNumber++;
        if (number < m_FirstServer || servers >= ServerRows)
            continue;
        const u32 row = servers + 1;
        const f32(&color)[4] = accepting ? ServerListGreen : ServerListRed;
        // A host found on the local network tells no race name before its
        // query: its row shows the host's name, so that it can be clicked.
        const char* regatta = ServerListText(host->m_RegattaName);
        ServerListWrite(ServerListChild(*this, "SelectServer%u", row),
                        *regatta != '\0' ? regatta : ServerListText(host->m_HostName), color);
        if (CControl* background = ServerListChild(*this, "ButtonServer%u", row))
        {
            background->Show();
            if (CPlugTree* selected = OrqMenuFindTree(background->GetTree(), "selected"))
                selected->SetFlag(CPlugTree::Flag_IsVisible, m_Selected == static_cast<s32>(j));
        }
        ServerListWrite(ServerListChild(*this, "ServerPing%u", row), ServerListText(host->m_PingText), color);
        char players[32];
        // Player count over capacity, e.g. "3/8".
        std::snprintf(players, sizeof(players), "%u/%u", host->m_PlayerCount, host->GetMaxPlayers());
        ServerListWrite(ServerListChild(*this, "ServerPlayers%u", row), players, color);
        const COrqNetServerDesc* race = host->GetRaceDesc();
        ServerListWrite(ServerListChild(*this, "ServerRegatta%u", row), race ? race->GetSiteName() : "",
                        color);
        // Records the room index of the host in this row, for SelectServer and SelectRecord to
        // read back.
        m_ServerRecords[servers] = static_cast<s32>(j);
        ++servers;
    }
    // Rows beyond the last host are hidden and marked empty, so clicking them clears the selection
    // through SelectRow.
    for (u32 k = servers; k < ServerRows; ++k)
    {
        for (const char* format :
             {"SelectServer%u", "ButtonServer%u", "ServerPing%u", "ServerPlayers%u", "ServerRegatta%u"})
            ServerListShow(ServerListChild(*this, format, k + 1), false);
        m_ServerRecords[k] = -1;
    }
    for (u32 i = people; i < PersonRows; ++i)
    {
        ServerListShow(ServerListChild(*this, "Player%u", i + 1), false);
        ServerListShow(ServerListChild(*this, "ButtonClient%02u", i), false);
        m_PersonRecords[i] = -1;
    }

    // Connect is offered only while a selected host is joinable.
    ServerListShow(OrqMenuFindChild(*this, "Connect"),
                   m_Selected >= 0 && room.IsHostJoinable(static_cast<u32>(m_Selected)));
    CControl* connected = OrqMenuFindChild(*this, "NbConnectedPlayers");
    if (connected && connected->IsKindOf(CControlLabel::ClassId))
    {
        char text[16];
        // Counts every host in the room, guests included.
        std::snprintf(text, sizeof(text), "%u", count);
        static_cast<CControlLabel*>(connected)->SetLabel(text);
        connected->Show();
    }
    // Redrawn with the page, so the player entries follow the current selection.
    RefreshPlayerInfos();
}

void COrqMenuServerList::RefreshPlayerInfos()
{
    COrqNetServerListRoom* room = GetRoom();
    const COrqNetMasterHost* host =
        room && m_Selected >= 0 ? room->GetHost(static_cast<u32>(m_Selected)) : nullptr;
    u32 shown = 0;
    // Entries are filled only once the selected host has answered with its player list.
    if (host && host->m_HasPlayerList)
    {
        if (*ServerListText(host->m_StatusText) != '\0')
            SetStatusLine(ServerListText(host->m_StatusText));
        const COrqNetServerDesc* race = host->GetRaceDesc();
        // Without a race description, class 0 is passed to each entry.
        const u32 boatClass = race ? race->GetBoatType() : 0;
        for (const CMwNodRef<COrqPlayerInfo>& participant : host->m_Participants)
        {
            if (shown >= InfoRows)
                break;
            // Each participant takes the next entry in order, up to InfoRows; a null participant
            // still uses up its entry.
            CControl* entry = ServerListChild(*this, "InfoPlayer%u", shown + 1);
            ++shown;
            if (!participant || !entry || !entry->IsKindOf(COrqMenuPlayerInfos::ClassId))
                continue;
            auto* infos = static_cast<COrqMenuPlayerInfos*>(entry);
            infos->ShowRecord(participant.Get(), boatClass);
            infos->ShowControls(true);
            infos->Show();
        }
    }
    // Entries left over have their controls hidden.
    for (u32 i = shown; i < InfoRows; ++i)
    {
        CControl* entry = ServerListChild(*this, "InfoPlayer%u", i + 1);
        if (entry && entry->IsKindOf(COrqMenuPlayerInfos::ClassId))
            static_cast<COrqMenuPlayerInfos*>(entry)->ShowControls(false);
    }
}

void COrqMenuServerList::SetStatusLine(const char* text)
{
    CControl* child = OrqMenuFindChild(*this, "StatusLine");
    // The line is optional: without a "StatusLine" label, status text goes nowhere.
    if (!child || !child->IsKindOf(CControlLabel::ClassId))
        return;
    auto* label = static_cast<CControlLabel*>(child);
    label->m_RatioXY = 0.9f;
    label->SetLabel(text ? text : "");
    // A null or empty text hides the line rather than showing an empty label.
    ServerListShow(label, text && *text);
}

// ---------------------------------------------------------------------------
// Selection

CControl* COrqMenuServerList::TakeFocusedChild()
{
    // Takes the first focused child in child order. Clearing its focus stops the same child from
    // answering the next action.
    for (u32 i = 0; i < GetChildCount(); ++i)
    {
        CControl* child = GetChild(i);
        if (child && child->IsFocused())
        {
            ClearFocusChild(child);
            return child;
        }
    }
    return nullptr;
}

void COrqMenuServerList::SelectServer()
{
    // The row comes from the name a menu file gave the child: anything but
    // a digit from 1 to 8 at its end selects nothing.
    const s32 row = ServerListRowOfName(TakeFocusedChild(), 1, 1, ServerRows);
    if (row >= 0)
        SelectRow(row);
}

void COrqMenuServerList::SelectPlayer()
{
    // Person buttons end in two digits from 00 to 24, e.g. "ButtonClient07" is row 7. A row
    // DrawPage left empty selects nothing.
    const s32 row = ServerListRowOfName(TakeFocusedChild(), 2, 0, PersonRows);
    if (row < 0 || m_PersonRecords[row] < 0)
        return;
    COrqNetServerListRoom* room = GetRoom();
    const COrqNetMasterHost* person = room ? room->GetHost(static_cast<u32>(m_PersonRecords[row])) : nullptr;
    if (!person)
        return;
    LogLine.Clear();
    LogLine << "Client : " << ServerListText(person->m_HostName) << " is selected. ("
            << std::to_string(row).c_str() << ")\r\n";
    LogFlush();
    // A guest selects the host it joined, looked up by name; a host selects itself. The name
    // lookup's result is passed on unchanged, and SelectRecord clears the selection on -1.
    const s32 server = person->m_IsGuest ? room->FindHostByName(ServerListText(person->m_JoinedHostName))
                                         : m_PersonRecords[row];
    SelectRecord(server);
}

void COrqMenuServerList::SelectRow(s32 row)
{
    // Out-of-range rows and rows DrawPage left empty both end up clearing the selection.
    m_Selected = row >= 0 && row < static_cast<s32>(ServerRows) ? m_ServerRecords[row] : -1;
    COrqNetServerListRoom* room = GetRoom();
    // The highlight and the Connect button change on the next redraw, which happens even when no
    // query is sent.
    if (room)
        room->SetChanged(true);
    const u32 now = ServerListNow();
    // Throttled by QueryIntervalMs. A selection at 5000 queries and sets the next allowed query to
    // 7000, so another selection at 6000 only moves the highlight and leaves the status line and
    // its subject as they were.
    if (now < m_QueryTime)
        return;
    m_QueryTime = now + QueryIntervalMs;
    COrqNetMasterHost* host = room && m_Selected >= 0 ? room->GetHost(static_cast<u32>(m_Selected)) : nullptr;
    if (!host)
        return;
    const std::string name = ServerListText(host->m_HostName);
    m_StatusSubject = Subject_Host;
    // A ping still pending is not sent again; the line says the answer is still awaited, and
    // StepHostStatus waits for it.
    if (host->m_PingPending)
    {
        SetStatusLine(
            (std::string(COrqLanguage::GetString(SlotAlreadyWaiting)) + " '" + name + "'.").c_str());
        return;
    }
    LogLine.Clear();
    LogLine << "Server : " << name.c_str() << " is selected.\r\n";
    LogFlush();
    SetStatusLine((std::string(COrqLanguage::GetString(SlotConnectingTo)) + " '" + name + "'...").c_str());
    // room is non-null here, since a host was found through it.
    room->PingHost(static_cast<u32>(m_Selected));
}

void COrqMenuServerList::SelectRecord(s32 record)
{
    // A record already shown in a row is selected there directly, with no scrolling.
    for (u32 row = 0; row < ServerRows; ++row)
        if (record >= 0 && m_ServerRecords[row] == record)
        {
            SelectRow(static_cast<s32>(row));
            return;
        }
    if (record < 0)
    {
        SelectRow(-1);
        return;
    }
    COrqNetServerListRoom* room = GetRoom();
    if (!room)
        return;
    u32 before = 0;
    // Counts the non-guest hosts before the record, which gives its server number.
    for (s32 j = 0; j < record; ++j)
    {
        const COrqNetMasterHost* host = room->GetHost(static_cast<u32>(j));
        before += host && !host->m_IsGuest ? 1 : 0;
    }
    // Scrolls so that the record becomes the fifth row. For example, server number 10 gives
    // m_FirstServer 6 and row index 4; numbers 0 to 4 leave the page at the top.
    m_FirstServer = before < 5 ? 0 : before - 4;
    room->SetChanged(true);
    // Redraws at once, so that m_ServerRecords match the new scroll. DrawPage's clamp can move the
    // record off row 4 near the end of the list.
    Update();
    s32 shownRow = -1;
    for (u32 row = 0; row < ServerRows; ++row)
        if (m_ServerRecords[row] == record)
            shownRow = static_cast<s32>(row);
    // A guest record never gets a server row, so it ends with -1 and the selection is cleared.
    SelectRow(shownRow);
}

// ---------------------------------------------------------------------------
// Commands

void COrqMenuServerList::RefreshServers()
{
    COrqNetServerListRoom* room = GetRoom();
    if (!room)
    {
        // Networking off: nothing to ask, but the player is told why.
        m_StatusSubject = Subject_None;
        SetStatusLine(COrqLanguage::GetString(COrqLanguage::SlotNetworkOff));
        return;
    }
    // Clearing the selection keeps row indices from the old list from selecting a host in the new
    // one.
    m_Selected = -1;
    SetStatusLine(COrqLanguage::GetString(SlotQuerying));
    m_StatusSubject = Subject_Query;
    // The local network wait is always armed; StepQueryStatus uses it only when there is no master
    // server.
    m_LanWaitUntil = ServerListNow() + LanAnswerWaitMs;
    const COrqNetMasterServer* master = room->GetMasterServer();
    // A master server identified now gets the list asked for at once; one
    // identifying gets it once it answers.
    m_ListAsked = master && master->m_IsConnected != 0;
    // Baseline answer count: StepQueryStatus treats any later change in it as the master server's
    // answer.
    m_ListAnswers = room->GetListAnswerCount();
    room->FindServers();
}

void COrqMenuServerList::ConnectServer()
{
    COrqNetServerListRoom* room = GetRoom();
    // Joining needs a selection; without one nothing happens and the status line is left as it
    // was.
    if (!room || m_Selected < 0)
        return;
    SetStatusLine(COrqLanguage::GetString(SlotConnecting));
    m_StatusSubject = Subject_Join;
    // Published at once, so other controls read "connecting" before the next Update re-reads the
    // client.
    m_IsConnecting = 1;
    CSalvorin* game = GetGame();
    if (COrqNetClient* client = game ? game->GetClient() : nullptr)
        client->SetConnecting(true);
    room->JoinHost(static_cast<u32>(m_Selected));
    // Cleared after the join request, so the next redraw hides Connect.
    m_Selected = -1;
}

void COrqMenuServerList::ScrollAndRedraw()
{
    if (COrqNetServerListRoom* room = GetRoom())
        room->SetChanged(true);
    // Calls Update directly, so DrawPage clamps the new scroll and redraws in the same call, not
    // on the next frame.
    Update();
}

void COrqMenuServerList::ScrollServersUp()
{
    // Moves up by 7 rows, stopping at the top: from 5 it goes to 0, from 10 it goes to 3.
    m_FirstServer = m_FirstServer < 7 ? 0 : m_FirstServer - 7;
    ScrollAndRedraw();
}

void COrqMenuServerList::ScrollServersDown()
{
    // Moves down by 8 rows unclamped; the redraw then clamps it to the hosting count minus
    // ServerRows.
    m_FirstServer += 8;
    ScrollAndRedraw();
}

void COrqMenuServerList::ScrollPlayersUp()
{
    // Moves by 24 rows of 25, so the last row of the old page becomes the first row of the new
    // one.
    m_FirstPerson = m_FirstPerson < 24 ? 0 : m_FirstPerson - 24;
    ScrollAndRedraw();
}

void COrqMenuServerList::ScrollPlayersDown()
{
    m_FirstPerson += 24;
    ScrollAndRedraw();
}
