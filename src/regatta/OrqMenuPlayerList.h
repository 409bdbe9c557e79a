// COrqMenuPlayerList: the widget of the network lobby page: one row per
// player of the game room, each a player entry ("Info1".."Info8") and a
// ready box ("Ready1".."Ready8") bound to Player1Ready..Player8Ready. The
// boxes of this machine's players are editable, and ticking one publishes
// the player's ready flag through the room. The page's "Go" button (a
// sibling) is shown on the host once its first player is ready, its
// "Texte_Fond" green when everybody is, red otherwise. On a guest the
// page's choosers and edit lines of the race description are read-only
// and grey: the race is the host's, and they show what it sent.
#pragma once

#include "regatta/OrqMenuObject.h"

class COrqNetGameRoom;

class COrqMenuPlayerList : public COrqMenuObject
{
    MW_DECLARE_CLASS(COrqMenuPlayerList, 0x21024000)
    MW_DECLARE_MEMBERS();

public:
    static constexpr u32 RowCount = 8;
    static constexpr u32 MemberPlayer1Ready = ClassId; // .. ClassId + 7

    COrqMenuPlayerList();
    ~COrqMenuPlayerList() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    // The container's start, then every child hidden.
    void OnAddedToScene() override;
    // Rows follow the room; "Go" follows the readiness; the race's choosers
    // follow the host.
    void Update() override;

    // The row's flag sent through the room when the row's player is one of
    // this machine's.
    void SetReady(u32 row);
    bool IsReady(u32 row) const { return row < RowCount && this->*s_ReadyFields[row] != 0; }

    u32 m_Player1Ready = 0;
    u32 m_Player2Ready = 0;
    u32 m_Player3Ready = 0;
    u32 m_Player4Ready = 0;
    u32 m_Player5Ready = 0;
    u32 m_Player6Ready = 0;
    u32 m_Player7Ready = 0;
    u32 m_Player8Ready = 0;

private:
    static constexpr u32 COrqMenuPlayerList::*s_ReadyFields[RowCount] = {
        &COrqMenuPlayerList::m_Player1Ready, &COrqMenuPlayerList::m_Player2Ready,
        &COrqMenuPlayerList::m_Player3Ready, &COrqMenuPlayerList::m_Player4Ready,
        &COrqMenuPlayerList::m_Player5Ready, &COrqMenuPlayerList::m_Player6Ready,
        &COrqMenuPlayerList::m_Player7Ready, &COrqMenuPlayerList::m_Player8Ready};

    COrqNetGameRoom* GetRoom() const;
    void UpdateGo(COrqNetGameRoom* room);
    // The siblings bound to the race description locked on a guest, freed
    // again when this machine hosts.
    void UpdateRaceSettings(COrqNetGameRoom* room);

    bool m_RaceSettingsLocked = false; // locked here on a guest
};
