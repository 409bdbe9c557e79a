// COrqMenuPlayerInfos: one player entry of the race set-up pages: the name in
// an entry control and two buttons showing the player's flag and boat icon,
// which open the flag and boat selection pages. It follows one player record
// of the game object and writes the edited name back into it; the lobby and
// the server browser give it other machines' records to show read-only
// (ShowRecord). Its children are named after the player's number, PlayerIndex
// + 1: "EntryName%d", "ButtonFlag%d", "ButtonBoat%d". "Empty entry" is only
// the placeholder of an entry without a record: the line shows the record's
// name once the widget follows it, and a blank name is never taken.
#pragma once

#include "regatta/OrqMenuObject.h"

class COrqPlayerInfo;
class CPlugBitmap;
class CPlugBitmapAddress;

class COrqMenuPlayerInfos : public COrqMenuObject
{
    MW_DECLARE_CLASS(COrqMenuPlayerInfos, 0x2102B000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(COrqMenuObject, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read},
                  {ClassId + 2, MwChunk_Read}, {ClassId + 3, MwChunk_ReadWrite})
public:
    enum : u32
    {
        MemberPlayerIndex = ClassId,
        MemberSelectBoat,
        MemberSelectFlag,
        MemberName,
    };
    static constexpr u32 None = 0xFFFFFFFFu;

    // Not focusable by selection; no player, "Empty entry".
    COrqMenuPlayerInfos();
    ~COrqMenuPlayerInfos() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // The container's visual, the entry's own focus given up, the three
    // children found by name.
    void BuildVisual() override;
    void DoAction() override {}
    // Both icons applied again.
    void UpdateVisual() override;
    // Follows the record: its name, flag and boat (checked again when the
    // race's boat class changes).
    void Update() override;

    void SetPlayerIndex(u32 index);
    void SetName(const char* name);
    void SelectBoat();
    void SelectFlag();
    // The name into the record, and for player 0 into the local player's
    // other records and this copy's settings. A blank name is refused: the
    // record's name comes back.
    void ApplyName();
    // The name on the entry line, unless the player is typing there.
    void ShowNameOnLine();
    void ApplyFlagIcon();
    void ApplyBoatIcon();
    void ShowControls(bool shown);
    void SetReadOnly(bool readOnly);
    // Another record shown read-only (its flag and boat taken only when
    // they exist, else the first ones); none: following the own record
    // again.
    void ShowRecord(const COrqPlayerInfo* record, u32 boatClass);

    u32 GetPlayerIndex() const { return m_PlayerIndex; }
    const CFastString& GetName() const { return m_Name; }
    u32 GetShownFlag() const { return m_ShownFlag; }
    u32 GetShownBoat() const { return m_ShownBoat; }
    u32 GetShownClass() const { return m_ShownClass; }
    bool IsFollowing() const { return m_Follow != 0; }
    CControl* GetEntryName() const { return m_EntryName.Get(); }
    CControl* GetButtonFlag() const { return m_ButtonFlag.Get(); }
    CControl* GetButtonBoat() const { return m_ButtonBoat.Get(); }

    u32 m_PlayerIndex = None;
    CFastString m_Name;

private:
    // The texture on the button's shader: on its first bitmap address, or
    // through the widget's own address made once.
    static bool ApplyIcon(CControl* button, CPlugBitmap* texture, CMwNodRef<CPlugBitmapAddress>& address,
                          bool opacity);

    CMwNodRef<CControl> m_EntryName;
    CMwNodRef<CControl> m_ButtonFlag;
    CMwNodRef<CControl> m_ButtonBoat;
    u32 m_ShownFlag = None;
    u32 m_ShownBoat = None;
    u32 m_ShownClass = None;
    CMwNodRef<CPlugBitmapAddress> m_FlagAddress;
    CMwNodRef<CPlugBitmapAddress> m_BoatAddress;
    u32 m_Follow = 1;
};
