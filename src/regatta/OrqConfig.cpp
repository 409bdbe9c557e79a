/*
 * Reads and writes the game's configuration file chunk by chunk, pointing each setting at the live
 * game object or, without one, at scratch fields. Fields() picks those targets, and the record
 * accessors fall back to a single scratch player record, so every chunk can be read even when
 * there is nowhere to keep it. Every value read is brought into range: enumerations, switches,
 * sensitivity, race descriptions, championship progress and lock counts all fall back to defaults.
 * Passwords are kept in the platform secret store and never in the file. After a load, OnLoaded
 * has the game rebuild its race participants.
 */
#include "regatta/OrqConfig.h"

#include "audio/AudioPort.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/Log.h"
#include "input/InputBindingsConfig.h"
#include "platform/SecretStore.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/Salvorin.h"
#include "regatta/net/OrqNetServerDesc.h"

#include <algorithm>
#include <iterator>
#include <string>

MW_REGISTER_CLASS(COrqConfig, CMwNod)

namespace
{
constexpr u32 SetSize = CSalvorin::SetSize;
constexpr u32 ClassCount = CSalvorin::BoatClassCount;
// The fewest bytes a node entry takes: its end mark.
constexpr u64 MinNodEntryBytes = 4;

// The display options in the order of chunk 0x2102D003, with the number of
// values of each (a value read outside takes the option's default).
constexpr u32 OptionCount = 8;
// Example: option 1 has 2 values, so only 0 or 1 is kept on read; anything else takes that
// option's default in ArchiveChunk.
constexpr u32 s_OptionValues[OptionCount] = {5, 2, 3, 5, 3, 3, 3, 2};

constexpr u32 ConcurrentsValues = 7; // 2 to 8 boats
constexpr u32 ConcurrentsDefault = 2;
constexpr u32 LevelValues = 4;
constexpr u32 IsafBehaviorValues = 2;
constexpr u32 ChatAutoHideValues = 5;
constexpr f32 MouseSensitivityDefault = 1.0f;

// The race settings the menus offer, by the game's texts: laps 1 to 4,
// start delays of 1, 3 and 5 minutes, levels 0 to 3, weather random or one
// of four, wind force random or one of five.
constexpr u32 LapValues = 4;
constexpr u32 StartDelayValues = 3;
constexpr u32 WeatherValues = 5;
constexpr u32 WindForceValues = 6;

// The node's own Archive serves both directions; the archive's mode decides whether it reads or
// writes.
void ArchiveNod(CClassicArchive& ar, CMwNod* nod)
{
    nod->Archive(ar);
}

void KeepRaceSettingsInRange(COrqNetServerDesc& desc);

// A race description node: read, its settings are brought into range, also
// when the read fails after its settings word.
void ArchiveRaceDesc(CClassicArchive& ar, COrqNetServerDesc* desc)
{
    // Writing always produces the current form, without the older settings chunk.
    if (ar.IsWriting())
    {
        desc->Archive(ar);
        return;
    }
    try
    {
        // Files written before the description's settings word stood alone
        // hold it as a settings chunk (its id, the word, the end marker); no
        // settings word has the chunk id's high bits.
        u32 word = 0;
        ar.ArchiveNat32(&word);
        // After the chunk id come the settings word and an end marker; the marker is read only to
        // move past it.
        if (word == COrqNetServerDesc::ClassId)
        {
            ar.ArchiveNat32(&word);
            u32 end = 0;
            ar.ArchiveNat32(&end);
        }
        desc->UnpackSettings(word);
    }
    catch (const CClassicBufferException&)
    {
        KeepRaceSettingsInRange(*desc);
        throw;
    }
    KeepRaceSettingsInRange(*desc);
}

void ArchiveReserved(CClassicArchive& ar)
{
    u32 reserved = 0;
    ar.ArchiveNat32(&reserved);
}

// An enumerated setting: a value read outside 0..count-1 takes the default.
void ArchiveEnum(CClassicArchive& ar, u32& field, u32 count, u32 fallback)
{
    // Reading goes into a copy, so an out-of-range value never reaches the field. When writing,
    // the copy carries the field's current value.
    u32 value = field;
    ar.ArchiveNat32(&value);
    if (!ar.IsWriting())
        field = value < count ? value : fallback;
}

// The mouse sensitivity: a real read outside 0..1 (or not a number) takes
// the default.
void ArchiveSensitivity(CClassicArchive& ar, f32& field)
{
    f32 value = field;
    ar.ArchiveReal(&value);
    // NaN fails both comparisons and takes the default. Example: 1.5 or -0.2 read becomes 1.0,
    // while 0.3 is kept.
    if (!ar.IsWriting())
        field = value >= 0.0f && value <= 1.0f ? value : MouseSensitivityDefault;
}

// Switches: a word read other than 0 or 1 takes the switch's default.
void ArchiveSwitches(CClassicArchive& ar, u32* fields, const u32* defaults, u32 count)
{
    ar.ArchiveBool(fields, count);
    if (ar.IsWriting())
        return;
    // Example: with a default of 1, a switch read as 7 becomes 1, while 0 and 1 are kept.
    for (u32 i = 0; i < count; ++i)
        if (fields[i] > 1)
            fields[i] = defaults[i];
}

// A race description read from the file: each setting outside what the
// menus offer takes the description's default (the site is checked against
// the game's sites where it is used; length, boat type and course fill
// their bits).
void KeepRaceSettingsInRange(COrqNetServerDesc& desc)
{
    // A fresh description supplies the defaults. Example: laps read as 6 (at least LapValues 4)
    // becomes defaults->m_Laps.
    const CMwNodRef<COrqNetServerDesc> defaults = new COrqNetServerDesc;
    const auto keep = [](u32& field, u32 count, u32 fallback)
    {
        if (field >= count)
            field = fallback;
    };
    keep(desc.m_Laps, LapValues, defaults->m_Laps);
    keep(desc.m_StartDelay, StartDelayValues, defaults->m_StartDelay);
    keep(desc.m_Level, LevelValues, defaults->m_Level);
    keep(desc.m_Weather, WeatherValues, defaults->m_Weather);
    keep(desc.m_WindForce, WindForceValues, defaults->m_WindForce);
}

// Throws the same exception type the archive raises, so ArchiveRaceDesc's handler and the caller's
// error path treat it like a short buffer.
[[noreturn]] void FailCount(const char* what, u32 count)
{
    LogLine.Clear();
    LogLine << "COrqConfig: " << what << " count " << count << " exceeds the data.\r\n";
    LogFlush();
    throw CClassicBufferException(0, CFastString("configuration count beyond the data"));
}
} // namespace

// Pointers to where each setting is stored: in the game and its race description, or in m_Scratch
// when there is no game.
struct COrqConfig::SGameFields
{
    CSalvorin* m_Game;
    u32* m_Concurrents;
    u32* m_Level;
    u32* m_IsafBehavior;
    u32* m_ChatAutoHide;
    f32* m_MouseSensitivity;
    u32* m_Options[OptionCount];
    u32* m_Progress;
    CFastString* m_BoatNames;
};

COrqConfig::COrqConfig()
    : m_SoloRaceDesc(new COrqNetServerDesc), m_HostRaceDesc(new COrqNetServerDesc),
      m_GuestRaceDesc(new COrqNetServerDesc), m_Bindings(new CInputBindingsConfig),
      m_ScratchRecord(new COrqPlayerInfo)
{
    std::copy(std::begin(DefaultSiteUnlocked), std::end(DefaultSiteUnlocked), m_SiteUnlocked);
    std::copy(std::begin(DefaultChampionshipUnlocked), std::end(DefaultChampionshipUnlocked),
              m_ChampionshipUnlocked);
    // Every boat-lock count and panel switch starts at its default before any chunk is read, so a
    // file missing those chunks leaves defaults in place.
    std::fill(std::begin(m_NbBoatsLocked), std::end(m_NbBoatsLocked), DefaultNbBoatsLocked);
    std::fill(std::begin(m_PanelShown), std::end(m_PanelShown), DefaultPanelShown);
}

namespace
{
// The configuration is read by the class factory from its file into the game
// object's own settings, before anything could hand it the game: the game
// object is global here.
CSalvorin* TheGame()
{
    return CSalvorin::Get();
}
} // namespace

COrqConfig::~COrqConfig() = default;

COrqConfig::SGameFields COrqConfig::Fields()
{
    CSalvorin* game = TheGame();
    SScratch& s = m_Scratch;
    if (game == nullptr)
    {
        // Without a game, every setting is read into and written from scratch, so loading still
        // consumes the file's data.
        return SGameFields{nullptr,
                           &s.m_Concurrents,
                           &s.m_Level,
                           &s.m_IsafBehavior,
                           &s.m_ChatAutoHide,
                           &s.m_MouseSensitivity,
                           {&s.m_Options[0], &s.m_Options[1], &s.m_Options[2], &s.m_Options[3],
                            &s.m_Options[4], &s.m_Options[5], &s.m_Options[6], &s.m_Options[7]},
                           s.m_Progress,
                           s.m_BoatNames};
    }
    COrqNetServerDesc* desc = game->GetRaceDesc();
    return SGameFields{game,
                       &game->m_MenuConcurrents,
                       desc != nullptr ? &desc->m_Level : &s.m_Level,
                       &game->m_UIIsafBehavior,
                       &game->m_UIChatAutoHide,
                       &game->m_MouseSensitivity,
                       {&game->m_MenuOptionsResolution, &game->m_MenuOptionsColorDepth,
                        &game->m_MenuOptionsTexturesQuality, &game->m_MenuOptionsSeaQuality,
                        &game->m_MenuOptionsShowCharacters, &game->m_MenuOptionsBoatQuality,
                        &game->m_MenuOptionsShaderQuality, &game->m_MenuOptionsAntialiasing},
                       game->m_ChampionshipProgress,
                       game->m_ChosenBoatNames};
}

COrqPlayerInfo* COrqConfig::ClassRecord(CSalvorin* game, u32 set, u32 index)
{
    // A missing game or entry yields the shared scratch record. Reads for entries the game does
    // not have all land in it and overwrite one another.
    COrqPlayerInfo* record = game != nullptr ? game->GetClassParticipant(set, index) : nullptr;
    return record != nullptr ? record : m_ScratchRecord.Get();
}

COrqPlayerInfo* COrqConfig::MenuRecord(CSalvorin* game, u32 index)
{
    COrqPlayerInfo* record = game != nullptr ? game->GetMenuParticipant(index) : nullptr;
    return record != nullptr ? record : m_ScratchRecord.Get();
}

COrqPlayerInfo* COrqConfig::ChampionshipRecord(CSalvorin* game, u32 set, u32 index)
{
    COrqPlayerInfo* record = game != nullptr ? game->GetChampionshipEntrant(set, index) : nullptr;
    return record != nullptr ? record : m_ScratchRecord.Get();
}

void COrqConfig::ArchivePassword(CClassicArchive& ar, CFastString& password, const char* secretName)
{
    if (ar.IsWriting())
    {
        // The file always gets an empty string, and the password itself goes to the secret store.
        // A store failure is logged once per configuration object.
        CFastString empty;
        ar.ArchiveString(&empty);
        if (!PlatformSecretSet(secretName, std::string(password.GetText(), password.GetLength())) &&
            !m_SecretStoreFailed)
        {
            m_SecretStoreFailed = true;
            LogLine.Clear();
            LogLine
                << "COrqConfig: the passwords could not be kept in the secret store; they stay for this run "
                   "only.\r\n";
            LogFlush();
        }
        return;
    }
    CFastString read;
    ar.ArchiveString(&read);
    // A non-empty string in the file is taken as the password; only an empty one makes the secret
    // store the source.
    if (read.GetLength() != 0)
    {
        password = read;
        return;
    }
    std::string stored;
    PlatformSecretGet(secretName, stored);
    password.SetBytes(static_cast<u32>(stored.size()), stored.data());
}

void COrqConfig::ArchiveLogin(CClassicArchive& ar)
{
    ar.ArchiveString(&m_Login);
    ArchivePassword(ar, m_Pass, SecretPass);
    const u32 noProxy = 0;
    // The proxy switch defaults to off when the word read is not 0 or 1.
    ArchiveSwitches(ar, &m_UseProxy, &noProxy, 1);
    ar.ArchiveString(&m_ProxyLogin);
    ArchivePassword(ar, m_ProxyPass, SecretProxyPass);
}

void COrqConfig::ArchiveGroup(CClassicArchive& ar)
{
    ar.ArchiveString(&m_GroupName);
    ArchivePassword(ar, m_GroupPass, SecretGroupPass);
}

void COrqConfig::ArchiveChoices(CClassicArchive& ar, const SGameFields& fields, bool withLevel)
{
    // Order is part of the file format: concurrents, the optional level, ISAF behaviour, chat
    // auto-hide.
    ArchiveEnum(ar, *fields.m_Concurrents, ConcurrentsValues, ConcurrentsDefault);
    if (withLevel)
        ArchiveEnum(ar, *fields.m_Level, LevelValues, 0);
    ArchiveEnum(ar, *fields.m_IsafBehavior, IsafBehaviorValues, 0);
    ArchiveEnum(ar, *fields.m_ChatAutoHide, ChatAutoHideValues, 0);
}

void COrqConfig::ArchiveClassSets(CClassicArchive& ar)
{
    CSalvorin* game = TheGame();
    u32 sets = ClassCount;
    // When writing, this is ClassCount. When reading, it is the file's count, which may differ.
    ar.ArchiveNat32(&sets);
    if (!ar.IsWriting())
    {
        const CClassicBuffer* stream = ar.GetBuffer();
        // Each of the (sets + 1) × SetSize nodes takes at least MinNodEntryBytes. In u64, a huge
        // count from a damaged file cannot wrap, and it fails here before any looping.
        const u64 least = (static_cast<u64>(sets) + 1) * SetSize * MinNodEntryBytes;
        if (stream == nullptr || least > stream->GetRemaining())
            FailCount("class set", sets);
    }
    for (u32 i = 0; i < SetSize; ++i)
    {
        for (u32 j = 0; j < sets; ++j)
            ArchiveNod(ar, j < ClassCount ? ClassRecord(game, j, i) : MenuRecord(game, i));
        ArchiveNod(ar, MenuRecord(game, i));
    }
}

void COrqConfig::ArchiveChampionship(CClassicArchive& ar)
{
    const SGameFields fields = Fields();
    // Progress is one word per class, archived before the per-index records.
    ar.ArchiveNat32(fields.m_Progress, ClassCount);
    // The next race of each class championship, or finished: anything else
    // starts the championship again.
    if (!ar.IsWriting())
        for (u32 c = 0; c < ClassCount; ++c)
            if (fields.m_Progress[c] >= CSalvorin::s_ChampionshipRaceCounts[c] &&
                fields.m_Progress[c] != CSalvorin::ChampionshipFinished)
                fields.m_Progress[c] = 0;
    for (u32 i = 0; i < SetSize; ++i)
    {
        for (u32 set = 0; set < ClassCount; ++set)
            ArchiveNod(ar, ChampionshipRecord(fields.m_Game, set, i));
        // For each index, the cumulated scores follow that index's record nodes for all classes.
        for (u32 set = 0; set < ClassCount; ++set)
            ar.ArchiveNat32(&ChampionshipRecord(fields.m_Game, set, i)->m_CumuledScore);
    }
}

u32 COrqConfig::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    const SGameFields fields = Fields();
    CSalvorin* game = fields.m_Game;
    switch (chunkId)
    {
    case ClassId:
    {
        // After the login comes a string that is read and discarded, and written as empty.
        ArchiveLogin(ar);
        CFastString dropped;
        ar.ArchiveString(&dropped);
        return 0;
    }
    case ClassId + 0x1:
        ArchiveRaceDesc(ar, m_SoloRaceDesc.Get());
        ArchiveReserved(ar);
        ArchiveChoices(ar, fields, true);
        ArchiveSensitivity(ar, *fields.m_MouseSensitivity);
        // When reading with a game, the class-0 record read here is copied into every other
        // class's record and into the menu record.
        for (u32 i = 0; i < SetSize; ++i)
        {
            COrqPlayerInfo* record = ClassRecord(game, 0, i);
            ArchiveNod(ar, record);
            if (ar.IsWriting() || game == nullptr)
                continue;
            for (u32 set = 1; set < ClassCount; ++set)
                ClassRecord(game, set, i)->CopyFrom(record);
            MenuRecord(game, i)->CopyFrom(record);
        }
        return 0;
    case ClassId + 0x2:
    case ClassId + 0x3:
    {
        // The older chunk holds only the first 6 display options; the later one holds all 8. With
        // no game, the quality default is 1.
        const u32 count = chunkId == ClassId + 0x2 ? 6 : OptionCount;
        const u32 quality = game != nullptr ? game->GetDefaultQualityLevel() : 1u;
        const u32 defaults[OptionCount] = {CSalvorin::DefaultResolution,
                                           CSalvorin::DefaultColorDepth,
                                           quality,
                                           quality,
                                           CSalvorin::DefaultShowCharacters,
                                           CSalvorin::DefaultBoatQuality,
                                           CSalvorin::DefaultShaderQuality,
                                           CSalvorin::DefaultAntialiasing};
        for (u32 i = 0; i < count; ++i)
            ArchiveEnum(ar, *fields.m_Options[i], s_OptionValues[i], defaults[i]);
        return 0;
    }
    case ClassId + 0x4:
        ArchiveNod(ar, MenuRecord(game, 0));
        return 0;
    case ClassId + 0x5:
        ArchiveRaceDesc(ar, m_SoloRaceDesc.Get());
        ArchiveReserved(ar);
        ArchiveChoices(ar, fields, false);
        return 0;
    case ClassId + 0x6:
        ArchiveClassSets(ar);
        return 0;
    case ClassId + 0x7:
        ArchiveSensitivity(ar, *fields.m_MouseSensitivity);
        // The game configures the bindings node before it is read, so the stored bindings are read
        // into that node.
        if (!ar.IsWriting() && game != nullptr)
            game->SetupBindingsConfig(m_Bindings.Get());
        ArchiveNod(ar, m_Bindings.Get());
        return 0;
    case ClassId + 0x8:
        ArchiveLogin(ar);
        return 0;
    case ClassId + 0x9:
        ArchiveRaceDesc(ar, m_SoloRaceDesc.Get());
        ar.ArchiveString(&m_SoloRaceDesc->m_RegattaName);
        ArchiveRaceDesc(ar, m_HostRaceDesc.Get());
        ar.ArchiveString(&m_HostRaceDesc->m_RegattaName);
        ArchiveReserved(ar);
        ArchiveChoices(ar, fields, false);
        return 0;
    case ClassId + 0xA:
    case ClassId + 0xB:
    {
        // Both chunk ids hold the same 6 panel switches.
        u32 shown[6];
        std::fill(std::begin(shown), std::end(shown), DefaultPanelShown);
        ArchiveSwitches(ar, m_PanelShown, shown, 6);
        return 0;
    }
    case ClassId + 0xC:
    {
        const u32 force7Locked = 0;
        ArchiveSwitches(ar, m_SiteUnlocked, DefaultSiteUnlocked, 5);
        ArchiveSwitches(ar, &m_Force7Unlocked, &force7Locked, 1);
        ar.ArchiveNat32(m_NbBoatsLocked, 4);
        // Of the first 8 boats of classes 0 and 1, of the first 9 of 2 and 3.
        for (u32 i = 0; !ar.IsWriting() && i < 4; ++i)
            if (m_NbBoatsLocked[i] > (i < 2 ? 8u : 9u))
                m_NbBoatsLocked[i] = DefaultNbBoatsLocked;
        ArchiveSwitches(ar, m_ChampionshipUnlocked, DefaultChampionshipUnlocked, 4);
        return 0;
    }
    case ClassId + 0xD:
    {
        // The data is read and discarded: 4 words, then 32 player records read into a throwaway
        // node. When writing, zeros and that blank record are written.
        u32 dropped[4] = {};
        ar.ArchiveNat32(dropped, 4);
        CMwNodRef<COrqPlayerInfo> scratch = new COrqPlayerInfo;
        for (u32 i = 0; i < 32; ++i)
            ArchiveNod(ar, scratch.Get());
        return 0;
    }
    case ClassId + 0xE:
        ArchiveChampionship(ar);
        return 0;
    case ClassId + 0xF:
        ArchiveGroup(ar);
        return 0;
    case ClassId + 0x10:
        // One boat name per class, written straight into the game's names or into scratch.
        ar.ArchiveString(fields.m_BoatNames, ClassCount);
        return 0;
    case LegacySoundVolumeChunk: // read only: never enumerated, so never written
        ReadLegacySoundVolume(ar);
        return 0;
    default:
        // Any other chunk id goes to the base node.
        return CMwNod::ArchiveChunk(ar, chunkId);
    }
}

void COrqConfig::ReadLegacySoundVolume(CClassicArchive& ar)
{
    s32 value = CAudioPort::MaxVolume;
    // MaxVolume stays if nothing is read. The value read goes through KeptVolumeOrFull before it
    // is kept.
    ar.ArchiveInt32(&value);
    m_LegacySoundVolume = CSalvorin::KeptVolumeOrFull(value);
}

void COrqConfig::OnLoaded()
{
    // Runs only after the whole file is read, so participants are built from the settings just
    // loaded; without a game, nothing happens.
    if (CSalvorin* game = TheGame())
        game->BuildRaceParticipants();
}
