// COrqNetServerDesc: the settings of one race as a host offers them. Its whole
// archive is the race settings word (no chunk id, no end mark); the regatta
// name and the race id follow the word where a payload needs them.
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"

class CClassicBufferMemory;

class COrqNetServerDesc : public CMwNod
{
    MW_DECLARE_CLASS(COrqNetServerDesc, 0x2100F000)
    MW_DECLARE_MEMBERS();

public:
    static constexpr u32 MemberPlanDeau = ClassId;
    static constexpr u32 MemberLongueur = ClassId + 1;
    static constexpr u32 MemberTours = ClassId + 2;
    static constexpr u32 MemberWeather = ClassId + 3;
    static constexpr u32 MemberWindForce = ClassId + 4;
    static constexpr u32 MemberBoatType = ClassId + 5;
    static constexpr u32 BoatTypeCount = 4; // the 2 bits of the word

    // The codes a peer may send for each field; a code past them takes the
    // field's default when read from a peer.
    static constexpr u32 LapCodes = 4;
    static constexpr u32 WeatherCodes = 4;
    static constexpr u32 WindForceCodes = 5;
    static constexpr u32 StartDelayCodes = 3;
    static constexpr u32 LevelCodes = 4;

    COrqNetServerDesc();
    ~COrqNetServerDesc() override;

    MwId* GetMwIdPtr() override { return &m_RaceId; }
    // The race settings word alone.
    u32 Archive(CClassicArchive& ar) override;
    // Every setting and the race id; not the regatta name.
    void CopyFrom(const CMwNod* nod) override;

    // The race settings in one word: site bits 0-2, length 3-4, laps 5-7,
    // boat type 8-9, weather 10-12, wind force 13-15, fleet race 16, start
    // delay 17-18, level 19-21; the other bits zero. Unpacking ignores them;
    // a boat type other than the current one goes through SetBoatType.
    u32 PackSettings() const;
    void UnpackSettings(u32 word);
    // Codes past the lists a peer may send take the defaults (laps, weather,
    // wind force, start delay, level); length 3 and sites 5 to 7 stay.
    void KeepPeerSettingsInRange();
    // Another machine's settings (an advert): every field from the word, the
    // boat type directly (no local boat memory), then the peer's ranges.
    void AssignPeerSettings(u32 word);

    // The word read from or written at the stream's position (no rewind, no clear).
    void ReadFromBuffer(CClassicBufferMemory& stream);
    void WriteToBuffer(CClassicBufferMemory& stream);
    // The race description payload: the word, the regatta name, the race id.
    // Reading keeps the settings in the peer's ranges; a short payload throws
    // CClassicBufferException.
    void WritePayload(CClassicBufferMemory& stream);
    void ReadPayload(CClassicBufferMemory& stream);

    u32 GetBoatType() const { return m_BoatType; }
    // The first local participant's boat is remembered per boat type: the
    // record's boat name is kept for the current type, the type changes, the
    // record takes the boat remembered for the new one; the game object is
    // told the record changed.
    void SetBoatType(u32 type);
    u32 GetLevel() const { return m_Level; }
    void SetLevel(u32 level) { m_Level = level & 0x7; }
    // The course file of the race: "Short", "Medium", "Long" or "Very_Long"
    // by the length (any other length: "Medium"), "_Fleet" or "_MR", then
    // ".Regatta.Knv".
    CFastString GetRegattaFileName() const;
    // The site's short display name ("" past the eight sites); 8-bit text.
    const char* GetSiteName() const;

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
    // The first local participant's boat name last chosen in each boat type.
    CFastString m_BoatNameByType[BoatTypeCount];
};
