// COrqPlayerInfo: one participant of a race or a competition: name, flag,
// catalogue boat and colour, the kind of player, its number and its scores.
// Menus reach it through its members; the configuration and the network
// descriptions archive it through its chunks.
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"

// A colour with alpha, four floats in this order.
struct GmColorRgba
{
    f32 r = 1.0f;
    f32 g = 1.0f;
    f32 b = 1.0f;
    f32 a = 1.0f;
};

enum EOrqPlayerType : u32
{
    EOrqPlayerType_Human = 0,
    EOrqPlayerType_Computer = 1,
    EOrqPlayerType_Net = 2,
    EOrqPlayerType_Spectator = 3,
};

class COrqPlayerInfo : public CMwNod
{
    MW_DECLARE_CLASS(COrqPlayerInfo, 0x2102A000)
    MW_DECLARE_MEMBERS();
    // 0x2102A002 is the layout written by the chunk loop; the others are read
    // only (older layouts, and the network descriptions' own writes).
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read},
                  {ClassId + 2, MwChunk_ReadWrite}, {ClassId + 3, MwChunk_Read}, {ClassId + 4, MwChunk_Read})

public:
    static constexpr u32 ChunkRecordReserved = ClassId;
    static constexpr u32 ChunkRecordTwoReserved = ClassId + 1;
    static constexpr u32 ChunkRecord = ClassId + 2;
    static constexpr u32 ChunkRecordCopy = ClassId + 3;
    static constexpr u32 ChunkBoatLogin = ClassId + 4;

    static constexpr u32 MemberName = ClassId;
    static constexpr u32 MemberFlag = ClassId + 1;
    static constexpr u32 MemberBoat = ClassId + 2;
    static constexpr u32 MemberCumuledScore = ClassId + 3;
    static constexpr u32 MemberScore = ClassId + 4;
    static constexpr u32 MemberColor = ClassId + 5;
    static constexpr u32 MemberPlayerType = ClassId + 6;
    static constexpr u32 MemberId = ClassId + 7;

    static constexpr u32 DefaultFlag = 123; // "POL" in the built-in flag list

    COrqPlayerInfo();
    ~COrqPlayerInfo() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void CopyFrom(const CMwNod* nod) override;

    // The chunks the network descriptions write directly (id and body, as
    // the chunk loop would).
    void WriteChunkRecordReserved(CClassicArchive& ar) { WriteChunk(ar, ChunkRecordReserved); }
    void WriteChunkBoatLogin(CClassicArchive& ar) { WriteChunk(ar, ChunkBoatLogin); }

    // Boat and its catalogue name in the current boat class; the local
    // player's choice is remembered by the game object. Then NotifyChanged.
    void SetBoat(u32 index);
    // Boat 0 when the game object does not know the boat index (BoatName
    // kept); answers the validity.
    bool CheckBoat();
    // Tells the game object (the network room publishes the change).
    void NotifyChanged();

    u32 m_Score = 0;
    u32 m_CumuledScore = 0;
    CFastString m_Name;
    u32 m_Flag = DefaultFlag;
    u32 m_Boat = 0;
    GmColorRgba m_Color;
    CFastString m_BoatName;
    u32 m_PlayerType = EOrqPlayerType_Human; // every creator sets it
    u32 m_Id = 0xFFFFFFFFu;                  // every creator sets it; all bits: none
    CFastString m_Login;
    CFastString m_RaceTimeText; // the last race's time as the results show it; not archived

private:
    void ArchiveRecord(CClassicArchive& ar, u32 reservedWords);
    void WriteChunk(CClassicArchive& ar, u32 chunkId);
};
