// COrqNetServerDesc: the settings of one race. A least form, kept until the
// network play's race description completes it in place: the fields with
// their defaults and one chunk holding the race settings word.
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"

class COrqNetServerDesc : public CMwNod
{
    MW_DECLARE_CLASS(COrqNetServerDesc, 0x2100F000)
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_ReadWrite})

public:
    static constexpr u32 ChunkSettings = ClassId;

    COrqNetServerDesc();
    ~COrqNetServerDesc() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // The race settings in one word: site bits 0-2, length 3-4, laps 5-7,
    // boat type 8-9, weather 10-12, wind force 13-15, fleet race 16, start
    // delay 17-18, level 19-21; the other bits zero. Unpacking ignores them.
    u32 PackSettings() const;
    void UnpackSettings(u32 word);

    u32 GetBoatType() const { return m_BoatType; }
    void SetBoatType(u32 type) { m_BoatType = type & 0x3; }
    u32 GetLevel() const { return m_Level; }
    void SetLevel(u32 level) { m_Level = level & 0x7; }
    // The course file of the race: "Short", "Medium", "Long" or "Very_Long"
    // by the length (any other length: "Medium"), "_Fleet" or "_MR", then
    // ".Regatta.Knv".
    CFastString GetRegattaFileName() const;

    CFastString m_RegattaName;
    u32 m_Site = 0;
    u32 m_Length = 0;
    u32 m_Laps = 1;
    u32 m_Weather = 0;
    u32 m_WindForce = 0;
    u32 m_FleetRace = 1;
    u32 m_StartDelay = 1;
    u32 m_Level = 0;
    MwId m_RaceId;
    u32 m_BoatType = 0;
};
