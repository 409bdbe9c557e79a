/*
 * Registers the race description class and its six editable members, each an enum bound to a text
 * list, and turns the race settings into one 32-bit word and back. Archive, ReadFromBuffer and
 * WriteToBuffer move that word alone, while WritePayload and ReadPayload add the regatta name and
 * race id after it on the same stream. Settings that come from a peer are kept within the code
 * counts from the header, and the number of new race id names a peer can add is capped. A change
 * of boat type goes through SetBoatType, which swaps the first local participant's remembered
 * boat.
 */
#include "regatta/net/OrqNetServerDesc.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/Log.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/Salvorin.h"

MW_REGISTER_CLASS(COrqNetServerDesc, CMwNod)

namespace
{
// Access for every member below: each can be read and written.
constexpr u32 Plain = MwAccess_Read | MwAccess_Write;
// The game's 8-bit texts (Windows-1252).
constexpr const char* SiteTexts[] = {"Cowes", "Auckland", "La Trinit\xE9 sur Mer", "San Francisco",
                                     "Porto Cervo"};
constexpr const char* LengthTexts[] = {"Short", "Medium", "Long"};
constexpr const char* LapTexts[] = {"1", "2", "3", "4"};
constexpr const char* WeatherTexts[] = {"Sunny", "Stormy", "Rainy", "Foggy"};
constexpr const char* WindForceTexts[] = {"Force 3", "Force 4", "Force 5", "Force 6", "Force 7"};
constexpr const char* BoatTypeTexts[] = {"Iacc", "Multi", "Melges"};
// Eight short names against five site texts, so sites 5 to 7 have a display name from GetSiteName
// but no entry in the PlanDeau list.
constexpr const char* SiteNames[] = {"Cowes",       "Auckland", "La Trinit\xE9", "S.Francisco",
                                     "Porto Cervo", "Le Cap",   "Goetborg",      "Sydney"};
// Race ids named by peers go into the process-wide name table, which never
// shrinks: peers may add this many new names in a run, each this long at most.
constexpr u32 MaxPeerRaceIdNames = 256;
constexpr u32 MaxPeerRaceIdLength = 64;
// Counts, across every description and for the whole run, the new names ReadPayload saw added to
// the table; it is never reset.
u32 s_PeerRaceIdNames = 0;
} // namespace

struct COrqNetServerDesc::SMwMembers
{
    using C = COrqNetServerDesc;
    // Each member binds a field to its text list, and a field's code is the index into that list.
    static inline CMwMemberInfoEnum PlanDeau =
        MwMemberEnum(MemberPlanDeau, "PlanDeau", MW_FIELD(C, m_Site), "PlanDeau", Plain, MwToolFlags_Default,
                     "", SiteTexts);
    static inline CMwMemberInfoEnum Longueur =
        MwMemberEnum(MemberLongueur, "Longueur", MW_FIELD(C, m_Length), "Longueur", Plain,
                     MwToolFlags_Default, "", LengthTexts);
    static inline CMwMemberInfoEnum Tours = MwMemberEnum(MemberTours, "Tours", MW_FIELD(C, m_Laps), "Tours",
                                                         Plain, MwToolFlags_Default, "", LapTexts);
    static inline CMwMemberInfoEnum Weather =
        MwMemberEnum(MemberWeather, "Weather", MW_FIELD(C, m_Weather), "Weather", Plain, MwToolFlags_Default,
                     "", WeatherTexts);
    static inline CMwMemberInfoEnum WindForce =
        MwMemberEnum(MemberWindForce, "WindForce", MW_FIELD(C, m_WindForce), "WindForce", Plain,
                     MwToolFlags_Default, "", WindForceTexts);
    static inline CMwMemberInfoEnum BoatType =
        MwMemberEnum(MemberBoatType, "BoatType", MW_FIELD(C, m_BoatType), "BoatType", Plain,
                     MwToolFlags_Default, "", BoatTypeTexts);
    static inline CMwMemberInfo* const Table[] = {&PlanDeau, &Longueur,  &Tours,
                                                  &Weather,  &WindForce, &BoatType};
};
MW_REGISTER_MEMBERS(COrqNetServerDesc, COrqNetServerDesc::SMwMembers::Table)

COrqNetServerDesc::COrqNetServerDesc() = default;

COrqNetServerDesc::~COrqNetServerDesc() = default;

u32 COrqNetServerDesc::PackSettings() const
{
    // The masks keep a large value from spilling into the next field. Example: site 2, length 1,
    // laps 1, fleet 1, start delay 1, the rest 0 gives 2 + 8 + 32 + 65536 + 131072 = 196650.
    return (m_Site & 0x7) | (m_Length & 0x3) << 3 | (m_Laps & 0x7) << 5 | (m_BoatType & 0x3) << 8 |
           (m_Weather & 0x7) << 10 | (m_WindForce & 0x7) << 13 | (m_FleetRace & 0x1) << 16 |
           (m_StartDelay & 0x3) << 17 | (m_Level & 0x7) << 19;
}

void COrqNetServerDesc::UnpackSettings(u32 word)
{
    m_Site = word & 0x7;
    m_Length = (word >> 3) & 0x3;
    m_Laps = (word >> 5) & 0x7;
    const u32 boatType = (word >> 8) & 0x3;
    // SetBoatType runs only when the type actually changes, so an unchanged word leaves the
    // participant's boat alone.
    if (boatType != m_BoatType)
        SetBoatType(boatType);
    m_Weather = (word >> 10) & 0x7;
    m_WindForce = (word >> 13) & 0x7;
    m_FleetRace = (word >> 16) & 0x1;
    m_StartDelay = (word >> 17) & 0x3;
    m_Level = (word >> 19) & 0x7;
}

void COrqNetServerDesc::KeepPeerSettingsInRange()
{
    // The fallbacks come from a fresh object, so they follow the member initialisers: laps 1,
    // start delay 1, everything else 0.
    const COrqNetServerDesc defaults;
    const auto keep = [](u32& field, u32 count, u32 fallback)
    {
        // Example: a laps code of 5 (3 bits allow 0 to 7) is not below LapCodes (4), so it becomes
        // 1.
        if (field >= count)
            field = fallback;
    };
    keep(m_Laps, LapCodes, defaults.m_Laps);
    keep(m_Weather, WeatherCodes, defaults.m_Weather);
    keep(m_WindForce, WindForceCodes, defaults.m_WindForce);
    keep(m_StartDelay, StartDelayCodes, defaults.m_StartDelay);
    keep(m_Level, LevelCodes, defaults.m_Level);
}

void COrqNetServerDesc::AssignPeerSettings(u32 word)
{
    // Setting the type first means UnpackSettings sees no change, so SetBoatType is skipped and
    // the local boat memory is left as it is.
    m_BoatType = (word >> 8) & 0x3;
    UnpackSettings(word);
    KeepPeerSettingsInRange();
}

u32 COrqNetServerDesc::Archive(CClassicArchive& ar)
{
    // One call serves both directions: writing sends the packed word, and reading overwrites the
    // word and then unpacks it.
    u32 word = PackSettings();
    ar.ArchiveNat32(&word);
    if (!ar.IsWriting())
        UnpackSettings(word);
    return 0;
}

void COrqNetServerDesc::CopyFrom(const CMwNod* nod)
{
    // A null node or one of another class leaves this object untouched.
    if (nod == nullptr || !nod->IsKindOf(ClassId))
        return;
    const auto* other = static_cast<const COrqNetServerDesc*>(nod);
    m_Site = other->m_Site;
    m_Length = other->m_Length;
    m_Laps = other->m_Laps;
    m_Weather = other->m_Weather;
    m_WindForce = other->m_WindForce;
    m_FleetRace = other->m_FleetRace;
    m_StartDelay = other->m_StartDelay;
    m_Level = other->m_Level;
    m_RaceId = other->m_RaceId;
    m_BoatType = other->m_BoatType;
}

void COrqNetServerDesc::ReadFromBuffer(CClassicBufferMemory& stream)
{
    CClassicArchive ar;
    ar.OpenRead(&stream, false);
    // The archive is closed on both the failure path and the normal path, and the exception is
    // passed on.
    try
    {
        Archive(ar);
    }
    catch (...)
    {
        ar.CloseRead();
        throw;
    }
    ar.CloseRead();
}

void COrqNetServerDesc::WriteToBuffer(CClassicBufferMemory& stream)
{
    CClassicArchive ar;
    ar.OpenWrite(&stream, false);
    Archive(ar);
    ar.CloseWrite();
}

void COrqNetServerDesc::WritePayload(CClassicBufferMemory& stream)
{
    WriteToBuffer(stream);
    // With no rewind, the name and race id land right after the word that WriteToBuffer wrote.
    CClassicArchive ar;
    ar.OpenWrite(&stream, false);
    ar.ArchiveString(&m_RegattaName);
    m_RaceId.Archive(ar);
    ar.CloseWrite();
}

void COrqNetServerDesc::ReadPayload(CClassicBufferMemory& stream)
{
    CClassicArchive ar;
    ar.OpenRead(&stream, false);
    try
    {
        u32 word = 0;
        ar.ArchiveNat32(&word);
        CFastString name;
        ar.ArchiveString(&name);
        MwId raceId;
        const CMwIdNameTable* table = GetMwIdNameTable();
        // Taking the table size before and after the read is how a new name is detected; the
        // second argument turns false once 256 have been counted.
        const u32 namesBefore = table != nullptr ? table->GetCount() : 0;
        if (!raceId.ReadBounded(ar, s_PeerRaceIdNames < MaxPeerRaceIdNames, MaxPeerRaceIdLength))
        {
            LogLine.Clear();
            LogLine
                << "COrqNetServerDesc: the peer's race id is dropped (too long, or too many new names).\r\n";
            LogFlush();
        }
        table = GetMwIdNameTable();
        if (table != nullptr && table->GetCount() > namesBefore)
            ++s_PeerRaceIdNames;
        // Nothing is changed until the whole payload has been read.
        UnpackSettings(word);
        KeepPeerSettingsInRange();
        m_RegattaName = name;
        m_RaceId = raceId;
    }
    catch (...)
    {
        ar.CloseRead();
        throw;
    }
    ar.CloseRead();
}

void COrqNetServerDesc::SetBoatType(u32 type)
{
    // Descriptions are made with the configuration (by its class factory) and
    // inside adverts read from peers, with nothing to hand them the game: the
    // game object is global here.
    CSalvorin* game = CSalvorin::Get();
    COrqPlayerInfo* first = game != nullptr ? game->GetRaceParticipant(0) : nullptr;
    const u32 newType = type & 0x3;
    // Example, type 0 to 1: the record's name is stored in slot 0, then the record takes slot 1's
    // name and the boat found by that name for type 1.
    if (first != nullptr && first->m_PlayerType == EOrqPlayerType_Human)
    {
        m_BoatNameByType[m_BoatType & 0x3] = first->m_BoatName;
        m_BoatType = newType;
        const CFastString& name = m_BoatNameByType[newType];
        first->m_Boat = game->FindBoatByName(name.GetText(), static_cast<s32>(newType));
        first->m_BoatName = name;
    }
    else
        m_BoatType = newType;
    // The game is told even when the participant is not human and only the type changed.
    if (first != nullptr)
        game->OnPlayerInfoChanged(first);
}

CFastString COrqNetServerDesc::GetRegattaFileName() const
{
    const char* length = "Medium";
    if (m_Length == 0)
        length = "Short";
    else if (m_Length == 2)
        length = "Long";
    else if (m_Length == 3)
        length = "Very_Long";
    // Example: length 3 with match racing gives "Very_Long_MR.Regatta.Knv".
    return CFastString(length, m_FleetRace != 0 ? "_Fleet" : "_MR", ".Regatta.Knv");
}

const char* COrqNetServerDesc::GetSiteName() const
{
    return m_Site < std::size(SiteNames) ? SiteNames[m_Site] : "";
}
