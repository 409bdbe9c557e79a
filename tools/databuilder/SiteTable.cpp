/*
 * Reads the site table's text into an SSiteTable, stopping at the first bad line with a message
 * that names it. Each line from SplitDataTable has every field after the first two parsed as a
 * real, then goes by its first field to the Site, Swell or weather branch. A weather line's key is
 * looked up in s_WeatherKeys, which also fixes how many numbers it must carry, and
 * TakeWeatherValue or TakeSwell checks ranges before storing. Seen flags per weather and key, per
 * swell and per site catch repeats during the pass and gaps after it, so each entry must appear
 * exactly once.
 */
#include "SiteTable.h"

#include "DataTable.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>
#include <vector>

namespace
{
// The enum's values index s_WeatherKeys and the seen table, so its order must match s_WeatherKeys
// entry for entry.
enum class EWeatherKey : u32
{
    SkyTop,
    SkyHorizon,
    LightDirection,
    LightColor,
    Ambient,
    Fog,
    ClearColor,
    SeaColor,
    Foam,
    Veil,
    Count,
};

// A key's spelling in the table and how many numbers its line must carry.
struct SKeySpec
{
    const char* m_Name;
    u32 m_Numbers;
};

// Fog's 6 are r g b start end density; Veil's 4 are r g b share.
const SKeySpec s_WeatherKeys[static_cast<u32>(EWeatherKey::Count)] = {
    {"SkyTop", 3}, {"SkyHorizon", 3}, {"LightDirection", 3}, {"LightColor", 3}, {"Ambient", 3},
    {"Fog", 6},    {"ClearColor", 3}, {"SeaColor", 3},       {"Foam", 1},       {"Veil", 4},
};

// Fields of a swell line after "Swell" and its name.
constexpr u32 SwellNumbers = 5 + SiteForceCount;

// Always returns DataTableFail's result, which ParseSiteTable hands back as its own.
bool Fail(std::string& error, u32 line, const std::string& reason)
{
    return DataTableFail(error, "Weathers.tsv", line, reason);
}

// Exact, case-sensitive match; the first match wins.
s32 IndexOf(const char* const* words, u32 count, const std::string& word)
{
    for (u32 i = 0; i < count; ++i)
        if (word == words[i])
            return static_cast<s32>(i);
    return -1;
}

bool IsUnit(f32 v)
{
    return v >= 0.f && v <= 1.f;
}

// Reads only v[0] to v[2] and leaves out untouched when any lies outside [0, 1]; a NaN fails too,
// since every comparison with it is false.
bool TakeColor(const f32* v, SSiteColor& out)
{
    if (!IsUnit(v[0]) || !IsUnit(v[1]) || !IsUnit(v[2]))
        return false;
    out = {v[0], v[1], v[2]};
    return true;
}

// Stores one weather value; an empty reason when it is sound.
std::string TakeWeatherValue(EWeatherKey key, const f32* v, SSiteWeather& w)
{
    const char* const colourFault = "colour components must lie in [0, 1]";
    switch (key)
    {
    case EWeatherKey::SkyTop:
        return TakeColor(v, w.m_SkyTop) ? "" : colourFault;
    case EWeatherKey::SkyHorizon:
        return TakeColor(v, w.m_SkyHorizon) ? "" : colourFault;
    case EWeatherKey::LightColor:
        return TakeColor(v, w.m_LightColor) ? "" : colourFault;
    case EWeatherKey::Ambient:
        return TakeColor(v, w.m_Ambient) ? "" : colourFault;
    case EWeatherKey::ClearColor:
        return TakeColor(v, w.m_ClearColor) ? "" : colourFault;
    case EWeatherKey::SeaColor:
        return TakeColor(v, w.m_SeaColor) ? "" : colourFault;
    case EWeatherKey::LightDirection:
    {
        // The direction is normalised: (1, -1, 0) has a length of about 1.414 and is stored as
        // about (0.707, -0.707, 0). Near-zero vectors are refused before the division.
        const f32 length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (length < 0.01f || v[1] >= 0.f)
            return "the light must travel downwards (y below 0)";
        for (u32 i = 0; i < 3; ++i)
            w.m_LightDirection[i] = v[i] / length;
        return "";
    }
    case EWeatherKey::Fog:
        if (!TakeColor(v, w.m_FogColor))
            return colourFault;
        // The negated test also rejects NaN; start 0.3 with end 0.9 passes, start equal to end
        // fails.
        if (!(v[3] >= 0.f && v[3] < v[4] && v[4] <= 1.f))
            return "fog start and end must satisfy 0 <= start < end <= 1";
        if (!(v[5] > 0.f))
            return "fog density must be above 0";
        w.m_FogStart = v[3];
        w.m_FogEnd = v[4];
        w.m_FogDensity = v[5];
        return "";
    case EWeatherKey::Foam:
        if (!IsUnit(v[0]))
            return "foam must lie in [0, 1]";
        w.m_Foam = v[0];
        return "";
    case EWeatherKey::Veil:
        if (!TakeColor(v, w.m_VeilColor) || !IsUnit(v[3]))
            return "veil colour and share must lie in [0, 1]";
        w.m_VeilShare = v[3];
        return "";
    // ParseSiteTable never passes Count, since it only finds keys below it.
    case EWeatherKey::Count:
        break;
    }
    return "unknown key";
}

std::string TakeSwell(const f32* v, SSiteSwell& s)
{
    if (!(v[0] > 0.f && v[1] > 0.f))
        return "swell lengths must be above 0";
    if (!(v[2] >= 0.f))
        return "swell speed must not be negative";
    if (!(v[3] >= -180.f && v[3] <= 180.f))
        return "swell angle must lie in [-180, 180] degrees";
    if (v[4] != 0.f && v[4] != 1.f)
        return "floats boats must be 0 or 1";
    s.m_RepresentedX = v[0];
    s.m_RepresentedZ = v[1];
    s.m_Speed = v[2];
    s.m_DeltaWindAngle = v[3];
    s.m_UsedForAssiette = v[4] != 0.f ? 1 : 0;
    for (u32 f = 0; f < SiteForceCount; ++f)
    {
        const f32 amplitude = v[5 + f];
        if (!(amplitude > 0.f) || (f > 0 && !(amplitude > s.m_Amplitudes[f - 1])))
            return "amplitudes must be above 0 and grow with the force";
        s.m_Amplitudes[f] = amplitude;
    }
    return "";
}
} // namespace

bool ParseSiteTable(const std::string& text, SSiteTable& out, std::string& error)
{
    // Resetting first keeps values from an earlier use of out from surviving into this table.
    out = SSiteTable();
    bool seen[SiteWeatherCount][static_cast<u32>(EWeatherKey::Count)] = {};
    bool swellSeen[SiteSwellCount] = {};
    bool siteSeen[SiteCount] = {};
    for (const SDataTableLine& split : SplitDataTable(text))
    {
        const u32 number = split.m_Number;
        const std::vector<std::string>& fields = split.m_Fields;
        if (fields.size() < 3)
            return Fail(error, number, "expected a section, a key and numbers separated by TABs");
        // Every field from the third on must be a number before the section is even known, so a
        // non-number is reported ahead of an unknown section.
        std::vector<f32> numbers(fields.size() - 2);
        for (size_t i = 2; i < fields.size(); ++i)
            if (!ParseDataReal(fields[i], numbers[i - 2]))
                return Fail(error, number, "\"" + fields[i] + "\" is not a number");

        if (fields[0] == "Site")
        {
            const s32 site = FindSiteIndex(fields[1]);
            if (site < 0)
                return Fail(error, number, "unknown site \"" + fields[1] + "\"");
            if (siteSeen[site])
                return Fail(error, number, "site \"" + fields[1] + "\" is given twice");
            if (numbers.size() != 1)
                return Fail(error, number, "a site takes 1 number, not " + std::to_string(numbers.size()));
            // A scale of 4 passes; 0 or a negative one fails.
            if (!(numbers[0] > 0.f && numbers[0] <= 4.f))
                return Fail(error, number, "a site's swell scale must lie in (0, 4]");
            out.m_SwellScales[site] = numbers[0];
            siteSeen[site] = true;
            continue;
        }
        if (fields[0] == "Swell")
        {
            const s32 swell = IndexOf(s_SiteSwellNames, SiteSwellCount, fields[1]);
            if (swell < 0)
                return Fail(error, number, "unknown swell \"" + fields[1] + "\" (Long, Short or Chop)");
            if (swellSeen[swell])
                return Fail(error, number, "swell \"" + fields[1] + "\" is given twice");
            if (numbers.size() != SwellNumbers)
                return Fail(error, number,
                            "a swell takes " + std::to_string(SwellNumbers) + " numbers, not " +
                                std::to_string(numbers.size()));
            const std::string fault = TakeSwell(numbers.data(), out.m_Swells[swell]);
            if (!fault.empty())
                return Fail(error, number, fault);
            swellSeen[swell] = true;
            continue;
        }

        // Any first field that is not Site or Swell must be one of the weather words.
        const s32 weather = IndexOf(s_SiteWeatherWords, SiteWeatherCount, fields[0]);
        if (weather < 0)
            return Fail(error, number, "unknown section \"" + fields[0] + "\" (a weather, Swell or Site)");
        s32 key = -1;
        for (u32 k = 0; k < static_cast<u32>(EWeatherKey::Count); ++k)
            if (fields[1] == s_WeatherKeys[k].m_Name)
                key = static_cast<s32>(k);
        if (key < 0)
            return Fail(error, number, "unknown key \"" + fields[1] + "\"");
        if (seen[weather][key])
            return Fail(error, number, fields[0] + " " + fields[1] + " is given twice");
        // Checking the count here matters because TakeWeatherValue reads v up to m_Numbers - 1
        // with no bounds check of its own.
        if (numbers.size() != s_WeatherKeys[key].m_Numbers)
            return Fail(error, number,
                        fields[1] + " takes " + std::to_string(s_WeatherKeys[key].m_Numbers) +
                            " numbers, not " + std::to_string(numbers.size()));
        const std::string fault =
            TakeWeatherValue(static_cast<EWeatherKey>(key), numbers.data(), out.m_Weathers[weather]);
        if (!fault.empty())
            return Fail(error, number, fields[1] + ": " + fault);
        seen[weather][key] = true;
    }
    // The completeness checks run only after every line is read, in the order weathers, swells,
    // sites; their messages name no line because the fault is an absence.
    for (u32 w = 0; w < SiteWeatherCount; ++w)
        for (u32 k = 0; k < static_cast<u32>(EWeatherKey::Count); ++k)
            if (!seen[w][k])
            {
                error = std::string("Weathers.tsv: ") + s_SiteWeatherWords[w] + " has no " +
                        s_WeatherKeys[k].m_Name;
                return false;
            }
    for (u32 s = 0; s < SiteSwellCount; ++s)
        if (!swellSeen[s])
        {
            error = std::string("Weathers.tsv: no swell \"") + s_SiteSwellNames[s] + "\"";
            return false;
        }
    for (u32 s = 0; s < SiteCount; ++s)
        if (!siteSeen[s])
        {
            error = std::string("Weathers.tsv: no site \"") + s_SiteNames[s] + "\"";
            return false;
        }
    return true;
}

s32 FindSiteIndex(const std::string& name)
{
    return IndexOf(s_SiteNames, SiteCount, name);
}
