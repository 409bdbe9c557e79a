// The game object's catalogues: the four boat lists (the list file and the
// add-on folder), the flag codes, the sites, and their queries.
//
// The two list files are outside input: their tokens are counted before any
// list changes, and a count that asks for more tokens than remain refuses
// the whole file (one log line), as if it were missing.
#include "foundation/base/Log.h"
#include "foundation/base/NumericLocale.h"
#include "plug/text/PlugFileText.h"
#include "regatta/OrqConfig.h"
#include "regatta/Salvorin.h"
#include "regatta/net/OrqNetServerDesc.h"
#include "system/SystemEngine.h"
#include "system/SystemFids.h"
#include "system/SystemFileStream.h"
#include "system/SystemNodArchive.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

// These paths are relative to the game-data folder's full path, which is put in front of them when
// they are read.
const char* const CSalvorin::s_BoatListFile = "OrqCommon\\Media\\Text\\BoatList.cry";
const char* const CSalvorin::s_FlagListFile = "OrqCommon\\Media\\Text\\FlagList.cry";
// Placed between the game-data path and an add-on's name, and the add-on folders are listed inside
// it.
const char* const CSalvorin::s_AddOnFolder = "Custom\\";

// The flag codes used when the flag list file is missing or refused.
const char* const CSalvorin::s_BuiltInFlagCodes[BuiltInFlagCount] = {
    "AFG", "AHO", "ALB", "ALG", "ANA", "AND", "ANG", "ANT", "ARG", "ARM", "ARU", "ASA", "AUS", "AUT", "AZE",
    "BAH", "BAR", "BEL", "BER", "BLR", "BLZ", "BOH", "BRA", "BRI", "BRN", "BRU", "BUF", "BUL", "CAM", "CAN",
    "CAY", "CDI", "CHI", "CHN", "COK", "COL", "CRC", "CRO", "CUB", "CYP", "CZE", "DEN", "DJI", "DOA", "DOM",
    "ECU", "EGY", "ESA", "ESP", "EST", "EUU", "FIJ", "FIN", "FRA", "FSM", "FST", "GAB", "GAM", "GBR", "GEO",
    "GER", "GHA", "GIB", "GRE", "GRL", "GRN", "GUA", "GUI", "GUM", "HAI", "HKG", "HUN", "INA", "IND", "IRA",
    "IRL", "IRQ", "ISL", "ISR", "ISV", "ITA", "IVB", "JAM", "JPN", "KAZ", "KEN", "KGZ", "KIR", "KOR", "KUW",
    "LAT", "LBA", "LCA", "LIB", "LIE", "LTU", "LUX", "MAD", "MAI", "MAR", "MAS", "MDA", "MEX", "MLT", "MOG",
    "MOL", "MON", "MOZ", "MRI", "MYA", "NAM", "NED", "NEP", "NGR", "NIG", "NOR", "NZL", "PAK", "PAN", "PAR",
    "PER", "PHI", "PNG", "POL", "POR", "PRK", "PUR", "QAT", "ROM", "RSA", "RUS", "SAM", "SAU", "SCO", "SEN",
    "SEY", "SIN", "SLO", "SMR", "SRI", "SUD", "SUI", "SVK", "SWE", "SZL", "TAH", "THA", "TON", "TPE", "TRI",
    "TUC", "TUN", "TUR", "UAE", "UKR", "URU", "USA", "UZB", "VAN", "VAT", "VEN", "VIE", "YUG", "ZIM"};

namespace
{
// The tokens of a list text: the runs between CR and LF characters.
std::vector<std::string_view> Tokenize(const CFastString& text)
{
    // The views point into text's buffer, so text must outlive the returned tokens.
    std::vector<std::string_view> tokens;
    const char* data = text.GetText();
    const u32 length = text.GetLength();
    u32 i = 0;
    while (i < length)
    {
        // Any run of CR and LF characters separates tokens, so empty lines vanish. Spaces are kept
        // inside a token. Example: "1.0\r\n\r\nAB C\n" gives "1.0" and "AB C".
        while (i < length && (data[i] == '\r' || data[i] == '\n'))
            ++i;
        const u32 start = i;
        while (i < length && data[i] != '\r' && data[i] != '\n')
            ++i;
        if (i > start)
            tokens.emplace_back(data + start, i - start);
    }
    return tokens;
}

// "%d": optional spaces and sign, then digits; 0 for no number.
s32 ParseInt(std::string_view token)
{
    // Copied into a string first, because strtoll needs a terminated string and a view is not
    // terminated.
    const std::string text(token);
    CNumericLocaleScope locale;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    // Out-of-range values clamp to the s32 limits. Example: "9999999999" gives 0x7FFFFFFF, and
    // "12ab" gives 12.
    if (value > 0x7FFFFFFFLL)
        return 0x7FFFFFFF;
    if (value < -0x7FFFFFFFLL - 1)
        return -0x7FFFFFFF - 1;
    return static_cast<s32>(value);
}

// "%f"; 0 for no number.
f64 ParseReal(std::string_view token)
{
    const std::string text(token);
    CNumericLocaleScope locale;
    // Trailing text is ignored: "1.5x" gives 1.5, and "x" gives 0.
    return std::strtod(text.c_str(), nullptr);
}

void LogRefusedList(const char* what)
{
    LogLine.Clear();
    LogLine << what << " refused: a count exceeds its entries\r\n";
    LogFlush();
}

// The plain text of a list file below the game-data folder; false when the
// file does not exist or cannot be read.
bool ReadListFile(const char* relative, CFastString& text)
{
    CSystemEngine* engine = GetSystemEngine();
    CSystemFids* data = engine ? engine->GetGameDataFolder() : nullptr;
    if (!data)
        return false;
    CFastString path;
    data->GetFullPath(path);
    path << relative;
    if (!FileExists(path.GetText()))
        return false;
    CMwNodRef<CPlugFileText> file = new CPlugFileText;
    // On any failure, text is left unchanged.
    if (!file->Load(path))
        return false;
    text = file->GetText();
    return true;
}

struct SAddOnPrefix
{
    const char* m_Prefix;
    u32 m_Class;
};
constexpr SAddOnPrefix s_AddOnPrefixes[] = {{"ACC_", 0}, {"OPEN60_", 1}, {"MELGE_", 2}, {"OFFSHORE_", 3}};

// The add-on's class by its name's prefix (any letter case), or -1.
s32 AddOnClass(const CFastString& name)
{
    for (const SAddOnPrefix& prefix : s_AddOnPrefixes)
    {
        const u32 length = static_cast<u32>(std::strlen(prefix.m_Prefix));
        // A name shorter than the prefix cannot match it. Example: "OPEN6" skips "OPEN60_".
        if (name.GetLength() < length)
            continue;
        bool same = true;
        for (u32 i = 0; i < length && same; ++i)
        {
            char c = name.GetText()[i];
            // Only the name is upper-cased, since the prefixes are already upper case. Example:
            // "open60_Foo" gives class 1.
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            same = c == prefix.m_Prefix[i];
        }
        if (same)
            return static_cast<s32>(prefix.m_Class);
    }
    return -1;
}
} // namespace

// ---- The list texts ----

bool CSalvorin::ReadBoatListText(const CFastString& text)
{
    // Layout: one version token (unused), then for each of the four classes a count followed by
    // that many pairs of name and listed flag. Tokens after the last class are ignored.
    const std::vector<std::string_view> tokens = Tokenize(text);
    // Check every count against the tokens before anything changes.
    size_t position = 1; // after the version
    s32 counts[BoatClassCount] = {};
    for (u32 c = 0; c < BoatClassCount; ++c)
    {
        if (position >= tokens.size())
        {
            LogRefusedList("BoatList");
            return false;
        }
        counts[c] = ParseInt(tokens[position++]);
        const size_t remaining = tokens.size() - position;
        // A negative count, or more pairs than the remaining tokens can hold, refuses the whole
        // file. Example: tokens "v","1","A","1","0","0","0" pass, with one entry in class 0 and
        // none in the rest. Without the last "0", class 3 finds no count token, and the file is
        // refused.
        if (counts[c] < 0 || static_cast<size_t>(counts[c]) > remaining / 2)
        {
            LogRefusedList("BoatList");
            return false;
        }
        position += 2 * static_cast<size_t>(counts[c]);
    }
    // The second pass reruns the same walk, which is now known to stay inside the tokens.
    position = 1;
    for (u32 c = 0; c < BoatClassCount; ++c)
    {
        BoatList& list = m_BoatLists[c];
        // Steps over the count token that the first pass already read.
        ++position;
        const u32 count = static_cast<u32>(counts[c]);
        // Replaces each class's list wholesale, so any earlier entries, add-ons included, are
        // dropped. Entries from the file are always catalogue boats.
        list.SetCount(count);
        for (u32 i = 0; i < count; ++i)
        {
            SBoatEntry& entry = list[i];
            entry.m_Name.SetBytes(static_cast<u32>(tokens[position].size()), tokens[position].data());
            entry.m_Listed = static_cast<u32>(ParseInt(tokens[position + 1]));
            entry.m_Custom = 0;
            position += 2;
        }
    }
    return true;
}

bool CSalvorin::ReadFlagListText(const CFastString& text)
{
    const std::vector<std::string_view> tokens = Tokenize(text);
    // A version below 1.0, or an empty text, returns true and leaves m_FlagCodes as it was;
    // LoadFlagList then does not fill in the built-in codes.
    if (tokens.empty() || ParseReal(tokens[0]) < 1.0)
        return true; // an older list: nothing changes
    const s32 count = tokens.size() > 1 ? ParseInt(tokens[1]) : -1;
    // count is -1 when there is only one token, so the subtraction below runs only when at least
    // two tokens exist. Example: "1.0","2","X","Y" give the two codes "X" and "Y".
    if (count < 0 || static_cast<size_t>(count) > tokens.size() - 2)
    {
        LogRefusedList("FlagList");
        return false;
    }
    m_FlagCodes.SetCount(static_cast<u32>(count));
    for (u32 i = 0; i < static_cast<u32>(count); ++i)
        m_FlagCodes[i].SetBytes(static_cast<u32>(tokens[2 + i].size()), tokens[2 + i].data());
    return true;
}

// ---- Loading ----

void CSalvorin::LoadBoatList()
{
    CFastString text;
    // The file is read first, so add-ons are appended after the file's entries. Without the file,
    // the lists keep whatever they held before.
    if (ReadListFile(s_BoatListFile, text))
        ReadBoatListText(text);

    CSystemEngine* engine = GetSystemEngine();
    CSystemFids* data = engine ? engine->GetGameDataFolder() : nullptr;
    if (!data)
        return;
    CFastString folder;
    data->GetFullPath(folder);
    folder << s_AddOnFolder;
    if (!DirectoryExists(folder.GetText()))
        return;
    CFastBuffer<CFastString> folders;
    CFastBuffer<CFastString> files;
    ListFolderEntries(folder.GetText(), "*.*", folders, files);
    // Every entry of the folder, "." and ".." included, in name order.
    std::vector<CFastString> names = {CFastString("."), CFastString("..")};
    for (const CFastString& name : folders)
        names.push_back(name);
    for (const CFastString& name : files)
        names.push_back(name);
    // The sort is strcmp byte order, which is case-sensitive: "ACC_A" sorts before "ACC_b".
    // Add-ons of a class get indices in that order.
    std::sort(names.begin(), names.end(),
              [](const CFastString& a, const CFastString& b)
              { return std::strcmp(a.GetText(), b.GetText()) < 0; });
    for (const CFastString& name : names)
    {
        const s32 boatClass = AddOnClass(name);
        if (boatClass < 0)
        {
            LogLine.Clear();
            LogLine << "Unknown Add-on: " << name << "\r\n";
            LogFlush();
            continue;
        }
        // Folders and files alike become add-ons, always listed and always custom, in the class
        // their prefix names.
        SBoatEntry& entry = m_BoatLists[boatClass].Add(SBoatEntry());
        entry.m_Name = name;
        entry.m_Listed = 1;
        entry.m_Custom = 1;
    }
}

void CSalvorin::LoadFlagList()
{
    // A refused file counts as a missing one.
    CFastString text;
    if (ReadListFile(s_FlagListFile, text) && ReadFlagListText(text))
        return;
    // Used when the file is missing, unreadable or refused.
    m_FlagCodes.SetCount(BuiltInFlagCount);
    for (u32 i = 0; i < BuiltInFlagCount; ++i)
        m_FlagCodes[i] = s_BuiltInFlagCodes[i];
}

void CSalvorin::BuildSiteNames()
{
    static const char* const names[] = {"Cowes", "Auckland", "LaTrinite", "SanFrancisco", "PortoCervo"};
    // Emptied first, so calling this again does not duplicate the five names.
    m_SiteNames.SetCount(0);
    for (const char* name : names)
        m_SiteNames.Add(CFastString(name));
}

// ---- Queries ----

u32 CSalvorin::GetBoatCount(u32 boatClass) const
{
    return boatClass < BoatClassCount ? m_BoatLists[boatClass].GetCount() : 0;
}

const CSalvorin::BoatList& CSalvorin::GetBoatList(s32 boatClass) const
{
    // -1 means the current boat type. Any class that is still out of range falls back to class 0,
    // so a list is always returned.
    if (boatClass == -1)
        boatClass = static_cast<s32>(GetBoatType());
    if (boatClass < 0 || boatClass >= static_cast<s32>(BoatClassCount))
        boatClass = 0;
    return m_BoatLists[boatClass];
}

CSalvorin::BoatList& CSalvorin::GetBoatList(s32 boatClass)
{
    // Shares the const overload's class resolution, including the fallback to class 0.
    return const_cast<BoatList&>(static_cast<const CSalvorin*>(this)->GetBoatList(boatClass));
}

CFastString CSalvorin::GetBoatName(u32 index, u32* custom) const
{
    const BoatList& list = GetBoatList(-1);
    // Cleared up front, so an out-of-range index reports a catalogue boat even when entry 0 is
    // custom.
    if (custom != nullptr)
        *custom = 0;
    if (index < list.GetCount())
    {
        if (custom != nullptr)
            *custom = list[index].m_Custom;
        return list[index].m_Name;
    }
    // Out of range: the first entry's name, as a list boat; nothing for an
    // empty class.
    return list.GetCount() > 0 ? list[0].m_Name : CFastString();
}

u32 CSalvorin::FindBoatByName(const char* name, s32 boatClass) const
{
    const BoatList& list = GetBoatList(boatClass);
    // A null name is compared as an empty name.
    const CFastString wanted(name != nullptr ? name : "");
    for (u32 i = 0; i < list.GetCount(); ++i)
    {
        if (list[i].m_Name.CompareNoCase(wanted) == 0)
            return i;
    }
    // Not found gives 0, which cannot be told apart from a match at entry 0.
    return 0;
}

bool CSalvorin::IsBoatIndexValid(u32 index) const
{
    return index < GetBoatList(-1).GetCount();
}

bool CSalvorin::IsBoatListed(u32 index) const
{
    const BoatList& list = GetBoatList(-1);
    return index < list.GetCount() && list[index].m_Listed != 0;
}

bool CSalvorin::IsBoatAvailable(u32 index) const
{
    const u32 boatClass = GetBoatType() < BoatClassCount ? GetBoatType() : 0;
    // Classes 0 and 1 take n = 8, classes 2 and 3 take n = 9. The locked count removes the last
    // indices below n, and indices from n on stay available. Example: class 0 with 3 locked makes
    // 0–4 available, 5–7 unavailable and 8 onward available.
    const s32 n = boatClass < 2 ? 8 : 9;
    const COrqConfig* config = GetConfig();
    const s32 locked = config ? static_cast<s32>(config->m_NbBoatsLocked[boatClass]) : 0;
    // Signed 64-bit arithmetic keeps n - locked from wrapping. Example: with 10 locked, 8 - 10 =
    // -2, so only indices from 8 on are available.
    const s64 i = index;
    return i < static_cast<s64>(n) - locked || i >= n;
}

u32 CSalvorin::GetLevel() const
{
    return m_RaceDesc != nullptr ? m_RaceDesc->GetLevel() : 0;
}

u32 CSalvorin::GetSiteIndex()
{
    if (m_RaceDesc == nullptr)
        return 0;
    // A stored site out of range is reset to 0 in the race description itself, which is why this
    // query is not const.
    if (m_RaceDesc->m_Site >= GetSiteCount())
        m_RaceDesc->m_Site = 0;
    return m_RaceDesc->m_Site;
}

void CSalvorin::SetSiteIndex(u32 site)
{
    if (m_RaceDesc == nullptr)
        return;
    // An out-of-range site is stored as 0, and the host description is updated after every change.
    m_RaceDesc->m_Site = site < GetSiteCount() ? site : 0;
    UpdateHostDesc();
}

bool CSalvorin::IsSiteUnlocked(u32 site) const
{
    const COrqConfig* config = GetConfig();
    constexpr u32 lockCount = sizeof(COrqConfig::m_SiteUnlocked) / sizeof(COrqConfig::m_SiteUnlocked[0]);
    // No configuration, or a site beyond the configuration's unlock array, counts as unlocked.
    return config == nullptr || site >= lockCount || config->m_SiteUnlocked[site] != 0;
}

u32 CSalvorin::ChooseMenuSite(u32 site)
{
    const u32 count = GetSiteCount();
    // The requested site comes back unchanged when there are no sites, when it is out of range, or
    // when it is unlocked.
    if (count == 0 || site >= count || IsSiteUnlocked(site))
        return site;
    ShowNotAvailable();
    // A choice line steps by one and wraps: the shorter way round from the
    // current site gives the direction.
    const u32 current = GetSiteIndex();
    // Example with 5 sites and current site 1: a locked site 2 gives ahead = 1 and step +1, so 3,
    // 4, 0, 1 are tried in turn. A locked site 0 gives ahead = 4 and a step of 4, which is -1
    // modulo 5, so 4, 3, 2, 1 are tried.
    const u32 ahead = (site + count - current) % count;
    const u32 step = ahead <= count / 2 ? 1 : count - 1;
    u32 next = site;
    for (u32 i = 1; i < count; ++i)
    {
        next = (next + step) % count;
        // Reaching the current site stops the search, so at worst the choice stays where it was.
        if (next == current || IsSiteUnlocked(next))
            return next;
    }
    return current;
}

COrqConfig* CSalvorin::GetConfig() const
{
    return static_cast<COrqConfig*>(m_Config.Get());
}

void CSalvorin::SetConfig(COrqConfig* config)
{
    // The race description is one of the configuration's: it goes with it
    // (the one a challenge's race put aside too).
    if (const COrqConfig* old = GetConfig(); old != nullptr && old != config)
    {
        // True only for a non-null description that is one of the old configuration's three race
        // descriptions.
        const auto ownedByOld = [old](const COrqNetServerDesc* desc)
        {
            return desc != nullptr && (desc == old->GetSoloRaceDesc() || desc == old->GetHostRaceDesc() ||
                                       desc == old->GetGuestRaceDesc());
        };
        // Cleared so that nothing keeps pointing into the replaced configuration. Setting the same
        // configuration again leaves both pointers untouched.
        if (ownedByOld(m_RaceDesc))
            m_RaceDesc = nullptr;
        if (ownedByOld(m_DescBeforeChallenge))
            m_DescBeforeChallenge = nullptr;
    }
    m_Config = config;
}
