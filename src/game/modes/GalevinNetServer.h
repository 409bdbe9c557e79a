// CGalevinNetServer: the host's session of the land-yacht mode. It runs the
// lobby (guests join while nobody has chosen a pilot, then every computer
// chooses in turn: the host first, then each guest in connection order), the
// race start (the race, each guest's own number, the race players, the ready
// round) and the exchange of the yachts' states.
//
// Against guests: only the kinds a guest sends are taken (0, 3, 4, 10, 11,
// 14); a hello counts once per connection and only while the lobby is open;
// selection moves and confirmations count only from the guest whose turn it
// is; ready counts once per guest and only after the loading page was asked
// for, and the race starts once; state records count only for the sender's
// own player (from the owner table filled at the race start) and only for a
// yacht this computer does not simulate, and only those are relayed.
#pragma once

#include "foundation/base/MwTypes.h"
#include "net/NetServer.h"

class CGalevin;
class CGalevinRace;
class CNetFormGalevinAdmin;
class CNetFormGalevinGameState;

class CGalevinNetServer : public CNetServer
{
public:
    static constexpr const char* SessionName = "Server";
    static constexpr u32 MaxGuests = 8;
    static constexpr u32 OwnerTableSize = 63;
    // The host and its guests.
    static constexpr s32 MaxLobbyPlayers = 1 + static_cast<s32>(MaxGuests);

    struct SOwner
    {
        u32 m_Used = 0;
        u32 m_PlayerIndex = 0;
        CNetConnection* m_Connection = nullptr; // not counted; null for the host's own
    };
    // Made for each connection.
    struct SGuestData
    {
        u32 m_Id = 0;
        u32 m_RaceAcknowledged = 0;
        u32 m_Hello = 0;
        u32 m_Ready = 0;
    };

    explicit CGalevinNetServer(CGalevin* app);
    ~CGalevinNetServer() override;

    bool CanAcceptClient(CNetClientInfo& info, CFastString& reason) override;
    void OnClientConnected(CNetClientSlot* slot) override;
    void OnClientDisconnected(CNetClientSlot* slot) override;
    void OnFormReceived(CNetNod* form, CNetClientSlot* slot) override;
    void* NewClientData(CNetConnection* connection) override;
    void DeleteClientData(void* data) override;

    // Admin 4 to every guest; admin 2 to the guest whose turn it is when
    // players remain to choose.
    void ConfirmPilot();
    // Admin 5 to every guest; each guest's ready flag made and cleared.
    void StartLoading();
    // The race start's six steps (race file name as loaded by the host).
    void StartNetworkRace(CGalevinRace* race, const char* raceFileName);
    // Admin 13 to every guest, then the application's Reset.
    void Reset();
    // The state sending (scheme 143).
    void SendStates();
    // An admin form to every guest, to every guest but one, or to one.
    void SendAdmin(u8 kind, u32 number = 0, u32 value = 0, const char* text = nullptr);
    void SendAdminExcept(CNetClientSlot* except, u8 kind, u32 value = 0);
    void SendAdminTo(CNetClientSlot* slot, u8 kind, u32 number = 0);

    // The owner-table entry of a player index, searched from index mod 63
    // onward, wrapping, over the 63 entries at most; null when none.
    const SOwner* FindOwner(u32 playerIndex) const;
    const SOwner& GetOwner(u32 entry) const { return m_Owners[entry % OwnerTableSize]; }
    // The guest slot (its index among the slots) of a slot; -1 when none.
    s32 GetGuestSlot(const CNetClientSlot* slot) const;
    static SGuestData* GetData(const CNetClientSlot* slot);
    bool AreReadyFlagsMade() const { return m_ReadyFlagsMade != 0; }
    bool IsRaceStarted() const { return m_RaceStarted != 0; }
    CGalevin* GetApp() const { return m_App; }
    // The application lets its session go: nothing more reaches it.
    void ForgetApp() { m_App = nullptr; }

private:
    void OnAdmin(const CNetFormGalevinAdmin& form, CNetClientSlot* slot);
    void OnHello(CNetClientSlot* slot);
    void OnGameState(CNetFormGalevinGameState& form, CNetClientSlot* slot);
    // True when the slot is the guest whose turn it is to choose.
    bool IsChoosing(const CNetClientSlot* slot) const;
    bool IsConnected(const CNetClientSlot* slot) const;

    CGalevin* m_App; // not counted: the application owns its session
    SOwner m_Owners[OwnerTableSize];
    u32 m_NextGuestId = 0;
    u32 m_ReadyFlagsMade = 0;
    u32 m_RaceStarted = 0;
};
