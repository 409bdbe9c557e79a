// COrqMenuServerList: the widget of the Internet and LAN game browser page.
// It shows, from the game's server list room, a page of eight servers (name,
// ping, players, site) and a page of 25 connected people; selecting a server
// (or a person on one) queries it for its players, shown read-only in eight
// player entries, and "Connect" joins it. The members IsConnecting,
// Connected and Message publish the game client's state every frame for the
// page's other controls.
//
// The status line says what the player last asked for until it is answered:
// a query ("Querying servers..." while the answers come, then "Server
// found" when a game is listed, or why none is: no master server set, the
// master server silent, no game found),
// a host's query ("Connecting to '...'...", then the host's status text when
// it has one) and a join ("Connecting...", then "Connected" or the host's
// refusal). It never says "Connected" before the client is connected.
//
// Children are found by name: "SelectServer1".."8", "ButtonServer1".."8"
// (with a sub-tree "selected"), "ServerPing", "ServerPlayers",
// "ServerRegatta" rows 1..8, "Player1".."25", "ButtonClient00".."24",
// "InfoPlayer1".."8", "StatusLine", "NbConnectedPlayers", "Refresh",
// "Connect" and the four scroll buttons.
#pragma once

#include "regatta/OrqMenuObject.h"

#include "foundation/base/FastString.h"

class COrqNetClient;
class COrqNetMasterHost;
class COrqNetServerListRoom;

class COrqMenuServerList : public COrqMenuObject
{
    MW_DECLARE_CLASS(COrqMenuServerList, 0x21025000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        MemberSelectServer = ClassId,
        MemberSelectPlayer,
        MemberRefreshServers,
        MemberConnectServer,
        MemberScrollServersUp,
        MemberScrollServersDown,
        MemberScrollPlayersUp,
        MemberScrollPlayersDown,
        MemberIsConnecting,
        MemberConnected,
        MemberMessage,
    };
    static constexpr u32 ServerRows = 8;
    static constexpr u32 PersonRows = 25;
    static constexpr u32 InfoRows = 8;
    // A selection queries the selected server at most this often.
    static constexpr u32 QueryIntervalMs = 2000;
    // How long the answers to a query on the local network are waited for
    // before the page says that no game was found.
    static constexpr u32 LanAnswerWaitMs = 3000;
    // Language strings: the room refreshed, querying a host, connecting,
    // already waiting for a host's answer, asking for servers.
    static constexpr u32 SlotConnected = 118;
    static constexpr u32 SlotConnectingTo = 119;
    static constexpr u32 SlotConnecting = 120;
    static constexpr u32 SlotAlreadyWaiting = 121;
    static constexpr u32 SlotQuerying = 122;
    // A query's answer when a game is listed.
    static constexpr u32 SlotServerFound = 71;

    // What the status line speaks of.
    enum EStatusSubject : u32
    {
        Subject_None,
        Subject_Query, // RefreshServers
        Subject_Host,  // a selected host's query
        Subject_Join,  // ConnectServer
    };

    COrqMenuServerList();
    ~COrqMenuServerList() override;

    // The container's start; every child hidden but "Refresh" and the four
    // scroll buttons; no selection, no query time.
    void OnAddedToScene() override;
    // The client's state published; the room's page drawn again when the
    // room changed.
    void Update() override;

    // The actions.
    void SelectServer();
    void SelectPlayer();
    void RefreshServers();
    void ConnectServer();
    void ScrollServersUp();
    void ScrollServersDown();
    void ScrollPlayersUp();
    void ScrollPlayersDown();

    // Selects the record shown in that server row (0-based; -1: none) and
    // queries it unless a query went out in the last two seconds.
    void SelectRow(s32 row);
    // Selects a record: its row when it is on the page, else the page
    // scrolled to show it fifth (or from the top among the first five).
    void SelectRecord(s32 record);
    // The selected server's players in the "InfoPlayer" entries.
    void RefreshPlayerInfos();
    // The label "StatusLine": the text, hidden when empty.
    void SetStatusLine(const char* text);

    s32 GetSelected() const { return m_Selected; }
    u32 GetFirstServer() const { return m_FirstServer; }
    u32 GetFirstPerson() const { return m_FirstPerson; }
    s32 GetServerRowRecord(u32 row) const { return row < ServerRows ? m_ServerRecords[row] : -1; }
    s32 GetPersonRowRecord(u32 row) const { return row < PersonRows ? m_PersonRecords[row] : -1; }
    EStatusSubject GetStatusSubject() const { return m_StatusSubject; }

    u32 m_IsConnecting = 0;
    u32 m_Connected = 0;
    CFastString m_Message;

private:
    COrqNetServerListRoom* GetRoom() const;
    // The focused child, which gives up the focus; null without one.
    CControl* TakeFocusedChild();
    // Draws the page from the room (the refresh's steps 3 to 8).
    void DrawPage(COrqNetServerListRoom& room);
    void ScrollAndRedraw();
    // The status line's answers, each frame: the join's outcome, the
    // query's, the selected host's.
    void StepJoinStatus(const COrqNetClient* client);
    void StepQueryStatus(COrqNetServerListRoom& room);
    void StepHostStatus(COrqNetServerListRoom& room);

    u32 m_FirstServer = 0;
    u32 m_FirstPerson = 0;
    s32 m_Selected = -1;
    s32 m_ServerRecords[ServerRows];
    s32 m_PersonRecords[PersonRows];
    u32 m_QueryTime = 0;
    EStatusSubject m_StatusSubject = Subject_None;
    u32 m_LanWaitUntil = 0; // live time: the end of a query's wait on the local network
    u32 m_ListAnswers = 0;  // the room's master list answers when the query went out
    bool m_ListAsked = false;
    bool m_NoticeShown = false; // the last update put a lobby's end on the line
};
