// COrqNetGameRoom: the lobby of one network game. It holds the race
// description in force and one COrqNetClientDesc per participant, sorted by
// participant id, with the count of ready ones; it keeps the game object's
// participants, the advert's player count and the race-kind chooser of the
// lobby page in step, and sends and takes the lobby's game config forms.
//
// Network participants take the game object's menu participant records
// that no description holds yet (the eight records bound a race to eight
// participants); a description from a peer when none is free is refused
// with a log line.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "regatta/net/OrqNetClientDesc.h"
#include "regatta/net/OrqNetServerDesc.h"

class CControl;
class CNetClientSlot;
class CNetNod;
class CNetFormOrqGameConfig;
class COrqPlayerInfo;
class CSalvorin;

class COrqNetGameRoom : public CMwNod
{
    MW_DECLARE_CLASS(COrqNetGameRoom, 0x21010000)
    MW_DECLARE_MEMBERS();

public:
    static constexpr u32 MemberNbPlayerReady = ClassId;
    static constexpr u32 MemberServerInfo = ClassId + 1;
    static constexpr u32 MemberClientInfos = ClassId + 2;
    // The lobby page and its race-kind chooser.
    static constexpr const char* PlayerListFrame = "ServerPlayerList";
    static constexpr const char* RaceKindControl = "EnumRace";

    // The factory's room belongs to the game object alive then.
    COrqNetGameRoom();
    explicit COrqNetGameRoom(CSalvorin* game);
    ~COrqNetGameRoom() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // A description (not ready) for the record, the list sorted again, the
    // advert's player count kept equal to the list's length.
    COrqNetClientDesc* AddClient(COrqPlayerInfo* info);
    COrqNetClientDesc* FindClient(u32 id) const;
    s32 IndexOfClient(u32 id) const;
    // The description leaves, its record leaves the game's participants, the
    // advert follows and the chooser is unlocked. Nothing for an unknown id.
    void RemoveClient(u32 id);
    void SetReady(u32 id, bool ready);
    bool IsPlayerHuman(u32 id) const;
    // Acts only with exactly two descriptions: the lobby page's race-kind
    // choosers read-only and grey, or usable and white.
    void SetRaceKindLocked(bool lock);
    // One chooser (or edit line) of the lobby read-only, unfocusable and
    // grey, or usable and white.
    static void SetChooserLocked(CControl& control, bool lock);

    // A client description from a peer (kind 0). Answers true when the
    // participant is new (it was added), false when it was known already or
    // refused (no free record: nothing added, one log line; a short payload:
    // nothing changed). The payload's id never overrides the form's.
    bool OnClientDescReceived(CNetFormOrqGameConfig& form);
    // The race description from the host (kind 1); a short payload changes
    // nothing.
    void OnRaceDescReceived(CNetFormOrqGameConfig& form);

    // The forms go to the slot, else to every guest (hosting) or the host.
    void SendRaceDesc(CNetClientSlot* slot = nullptr);
    void SendClientDesc(u32 id, CNetClientSlot* slot = nullptr);
    void SendAllClientDescs(CNetClientSlot* slot = nullptr);

    u32 GetClientCount() const { return m_ClientDescs.GetCount(); }
    COrqNetClientDesc* GetClient(u32 index) const { return m_ClientDescs[index].Get(); }
    u32 GetNbPlayerReady() const { return m_NbPlayerReady; }
    COrqNetServerDesc* GetServerDesc() const { return m_ServerDesc.Get(); }
    CSalvorin* GetGame() const { return m_Game; }

    u32 m_NbPlayerReady = 0;
    CMwNodRef<COrqNetServerDesc> m_ServerDesc;
    CFastBuffer<CMwNodRef<COrqNetClientDesc>> m_ClientDescs;

private:
    void Sort();
    void UpdateAdvert();
    // A record of the game's pool that no description holds, or null.
    COrqPlayerInfo* TakeFreeRecord() const;
    void Send(CNetNod& form, CNetClientSlot* slot);

    CSalvorin* m_Game = nullptr; // not counted: the game owns the room
};
