// COrqNetClientDesc: one participant in a network lobby: its ready switch and
// its participant record. The client description payload: u32 participant
// id, bool ready, the record's name, flag, boat and colour (the body of its
// chunk 0x2102A003), then its boat name and login (the body of 0x2102A004).
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"

class CClassicBufferMemory;
class COrqPlayerInfo;
class CSalvorin;

class COrqNetClientDesc : public CMwNod
{
    MW_DECLARE_CLASS(COrqNetClientDesc, 0x2100E000)
    MW_DECLARE_MEMBERS();

public:
    static constexpr u32 MemberReady = ClassId;
    static constexpr u32 MemberInfo = ClassId + 1;

    COrqNetClientDesc();
    ~COrqNetClientDesc() override;

    // Copies the ready switch and shares the other's record.
    void SetFrom(const COrqNetClientDesc& other);
    void SetInfo(COrqPlayerInfo* info) { m_Info = info; }
    COrqPlayerInfo* GetInfo() const { return m_Info.Get(); }

    // Reads a payload at the stream's position (no rewind); a description
    // without a record makes one. A flag index past the flags of `game`
    // (every index without a game) keeps the record's previous flag. A short
    // payload throws CClassicBufferException.
    void ReadFromBuffer(CClassicBufferMemory& stream, const CSalvorin* game);
    // Writes a payload at the stream's position; a description without a
    // record makes one named "???" and tells the game object.
    void WriteToBuffer(CClassicBufferMemory& stream);

    u32 m_IsReady = 0;
    CMwNodRef<COrqPlayerInfo> m_Info;
};
