// CGalevinNetClient: a guest's session of the land-yacht mode. It finds a
// host through the session query, joins it, mirrors the lobby (players, the
// turn to choose, the selection moves and confirmations), loads and starts
// the race on the host's word and exchanges the yachts' states: its own
// yacht goes to the host, the others' states come from it.
//
// Against a host: the lobby and race player counts never exceed the host
// and its eight guests; the race file name is taken only when it is a plain
// name under the game data folder; selection moves past the page's items
// are ignored; state records never touch a yacht this computer simulates.
#pragma once

#include "foundation/base/MwTypes.h"
#include "net/NetClient.h"
#include "net/NetServerInfo.h"

#include <vector>

class CGalevin;
class CNetFormGalevinAdmin;

class CGalevinNetClient : public CNetClient
{
public:
    static constexpr const char* SessionName = "Client";

    explicit CGalevinNetClient(CGalevin* app);
    ~CGalevinNetClient() override;

    void OnServerFound(CNetServerInfo* info, u32 roundTripMs) override;
    void OnFormReceived(CNetNod* form) override;
    void OnConnected() override;
    void OnDisconnected() override;
    // The engine's log line; the lobby is left at the next step.
    void OnConnectFailed(const char* reason) override;

    // Admin 4 to the host; this computer may no longer select.
    void ConfirmPilot();
    // The state sending (scheme 143): the local yacht's state to the host.
    void SendState();
    // An admin form to the host.
    void SendAdmin(u8 kind, u32 value = 0);

    u32 GetServerCount() const { return static_cast<u32>(m_Servers.size()); }
    CNetServerInfo* GetFoundServer(u32 index) const { return m_Servers[index].Get(); }
    CGalevin* GetApp() const { return m_App; }
    // The application lets its session go: nothing more reaches it.
    void ForgetApp() { m_App = nullptr; }

private:
    void OnAdmin(const CNetFormGalevinAdmin& form);

    std::vector<CMwNodRef<CNetServerInfo>> m_Servers; // copies, owned
    CGalevin* m_App;                                  // not counted
};
