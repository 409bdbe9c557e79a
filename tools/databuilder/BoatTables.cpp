/*
 * Loads the three tab-separated boat tables from a folder, checks them against each other, and
 * turns a class's numbers into text curves for speed and heel. ReadBoatTables reads BoatList.tsv,
 * BoatClasses.tsv and BoatColours.tsv, parses them in that order, then requires the set of
 * catalogue boat names and the set of coloured names to be the same. ParseBoatClasses sends each
 * key row to a field of SBoatClassSpec through a table of member pointers, with one value column
 * per class. BoatPolarSpeed multiplies a wind build-up by SailShape. FormatBoatPolar samples it
 * into a "VPP_FILE2" text, and FormatHeelCurve scales fixed keys by MaxHeel.
 */
#include "BoatTables.h"

#include "DataTable.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <vector>

namespace
{
// One parameter row of BoatClasses.tsv: its key and where it goes.
struct SClassKey
{
    const char* m_Key;
    // Pointer to the f32 member that ParseBoatClasses fills with out[c].*m_Field for each class
    // column.
    f32 SBoatClassSpec::*m_Field;
};

// Each key here must appear exactly once in the file, in any order; "Word" is handled apart
// because it holds text, not numbers.
const SClassKey s_ClassKeys[] = {
    {"Length", &SBoatClassSpec::m_Length},
    {"Beam", &SBoatClassSpec::m_Beam},
    {"Freeboard", &SBoatClassSpec::m_Freeboard},
    {"Draft", &SBoatClassSpec::m_Draft},
    {"MastHeight", &SBoatClassSpec::m_MastHeight},
    {"BoomLength", &SBoatClassSpec::m_BoomLength},
    {"JibHeight", &SBoatClassSpec::m_JibHeight},
    {"JibFoot", &SBoatClassSpec::m_JibFoot},
    {"SpiWidth", &SBoatClassSpec::m_SpiWidth},
    {"SpiHeight", &SBoatClassSpec::m_SpiHeight},
    {"MaxSpeed", &SBoatClassSpec::m_MaxSpeed},
    {"WindScale", &SBoatClassSpec::m_WindScale},
    {"DeadAngle", &SBoatClassSpec::m_DeadAngle},
    {"MaxHeel", &SBoatClassSpec::m_MaxHeel},
    {"InertieBateau", &SBoatClassSpec::m_InertieBateau},
    {"InertieBateauDeceleration", &SBoatClassSpec::m_InertieBateauDeceleration},
    {"RayonGirationMin", &SBoatClassSpec::m_RayonGirationMin},
    {"CameraFollowBack", &SBoatClassSpec::m_CameraFollowBack},
    {"CameraFollowHigh", &SBoatClassSpec::m_CameraFollowHigh},
    {"CameraFollowMinZoom", &SBoatClassSpec::m_CameraFollowMinZoom},
    {"IndicatorHeight", &SBoatClassSpec::m_IndicatorHeight},
    {"Crew", &SBoatClassSpec::m_Crew},
};

constexpr f64 BoatTablePi = 3.14159265358979323846;

// A finite positive decimal number, "C" locale, nothing else on the field.
bool ParsePositive(const std::string& text, f32& out)
{
    // The 32-character cap and the digits-and-dot filter come before strtod, so signs, exponents
    // ("1e3") and spaces are refused outright.
    if (text.empty() || text.size() > 32)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.'))
            return false;
    char* end = nullptr;
    const f64 v = std::strtod(text.c_str(), &end);
    // The end check refuses input that strtod does not consume whole: "." parses nothing and
    // "1.2.3" stops at the second dot. Zero fails v <= 0, and the result lies in (0, 1e6].
    if (end != text.c_str() + text.size() || !std::isfinite(v) || v <= 0.0 || v > 1e6)
        return false;
    out = static_cast<f32>(v);
    return true;
}

// Exactly six hex digits RRGGBB, either case, with no "#"; "FF8000" gives 1, 128/255 ≈ 0.502 and
// 0.
bool ParseColour(const std::string& text, f32 (&out)[3])
{
    if (text.size() != 6)
        return false;
    for (u32 i = 0; i < 3; ++i)
    {
        u32 v = 0;
        for (u32 j = 0; j < 2; ++j)
        {
            const char c = text[i * 2 + j];
            u32 d = 0;
            if (c >= '0' && c <= '9')
                d = static_cast<u32>(c - '0');
            else if (c >= 'A' && c <= 'F')
                d = static_cast<u32>(c - 'A' + 10);
            else if (c >= 'a' && c <= 'f')
                d = static_cast<u32>(c - 'a' + 10);
            else
                return false;
            // Two digits per channel, high digit first, so v runs 0..255.
            v = v * 16 + d;
        }
        out[i] = static_cast<f32>(v) / 255.f;
    }
    return true;
}

bool ReadFile(const std::string& path, std::string& out)
{
    // Binary mode hands CR LF bytes to the parser unchanged; false only when the file cannot be
    // opened.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

// The curve's shape for a sail set at a wind angle of 0..180 degrees: 0 up
// to the dead angle (the polar's keys inside it are drawn straight to the
// edge), a quick rise past it, the most on a reach, less when
// running. The spinnaker (2) pulls little close to the wind and most on a
// broad reach; the code zero (3) adds on reaches; the storm jib (4) is a
// tenth slower everywhere.
f64 SailShape(const SBoatClassSpec& spec, u32 sailSet, f64 degrees)
{
    const f64 dead = spec.m_DeadAngle;
    if (degrees <= dead)
        return 0.0;
    // Rises from 0 at the dead angle: with DeadAngle 30, at 37 degrees rise = 1 - e^-1 ≈ 0.632.
    const f64 rise = 1.0 - std::exp(-(degrees - dead) / 7.0);
    // Maps 40..150 degrees onto 0..180, so reach peaks at 1.12 at 95 degrees ((95-40)*180/110 =
    // 90) and is 1 again from 150 on.
    const f64 reachArg = std::fmin(std::fmax(degrees - 40.0, 0.0) * 180.0 / 110.0, 180.0);
    const f64 reach = 1.0 + 0.12 * std::sin(reachArg * BoatTablePi / 180.0);
    // Linear fall from 1 at 110 degrees to 0.78 at 180.
    const f64 run = 1.0 - 0.22 * std::fmax(0.0, degrees - 110.0) / 70.0;
    const f64 base = rise * reach * run;
    switch (sailSet)
    {
    case 2:
        // Logistic centred on 95 degrees: the factor runs from about 0.7 close to the wind,
        // through 0.95 at 95, towards 1.2 running.
        return base * (0.7 + 0.5 / (1.0 + std::exp(-(degrees - 95.0) / 10.0)));
    case 3:
        // Gaussian bump of at most 8% at 80 degrees, width 30 degrees.
        return base * (1.0 + 0.08 * std::exp(-((degrees - 80.0) / 30.0) * ((degrees - 80.0) / 30.0)));
    case 4:
        return base * 0.9;
    // Set 1 and any other number take the plain shape.
    default:
        return base;
    }
}

void AppendReal(std::string& text, f64 v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6f", v);
    text += buffer;
}
} // namespace

bool ParseBoatClasses(const std::string& table, SBoatClassSpec (&out)[SBoatCatalogue::ClassCount],
                      std::string& error)
{
    const char* name = "BoatClasses.tsv";
    for (SBoatClassSpec& spec : out)
        spec = SBoatClassSpec();
    std::set<std::string> seen;
    for (const SDataTableLine& split : SplitDataTable(table))
    {
        const u32 number = split.m_Number;
        const std::vector<std::string>& fields = split.m_Fields;
        if (fields.size() != 1 + SBoatCatalogue::ClassCount)
            return DataTableFail(error, name, number, "expected a key and one value per class (5 fields)");
        const std::string& key = fields[0];
        // seen rejects repeated keys here and later reports keys that never appeared.
        if (!seen.insert(key).second)
            return DataTableFail(error, name, number, "\"" + key + "\" is given twice");
        if (key == "Word")
        {
            std::set<std::string> words;
            for (u32 c = 0; c < SBoatCatalogue::ClassCount; ++c)
            {
                const std::string& word = fields[1 + c];
                // A word is 1 to 32 ASCII letters or digits; NewClassSolid uses it as the class
                // root's tree name.
                bool safe = !word.empty() && word.size() <= 32;
                for (char ch : word)
                    safe = safe &&
                           ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9'));
                if (!safe)
                    return DataTableFail(error, name, number,
                                         "\"" + word + "\" is not a word of letters and digits");
                // Words must differ between classes.
                if (!words.insert(word).second)
                    return DataTableFail(error, name, number, "\"" + word + "\" names two classes");
                out[c].m_Word = word;
            }
            continue;
        }
        const SClassKey* found = nullptr;
        // Keys in s_ClassKeys are distinct, so at most one entry matches.
        for (const SClassKey& k : s_ClassKeys)
            if (key == k.m_Key)
                found = &k;
        if (!found)
            return DataTableFail(error, name, number, "unknown key \"" + key + "\"");
        for (u32 c = 0; c < SBoatCatalogue::ClassCount; ++c)
            if (!ParsePositive(fields[1 + c], out[c].*(found->m_Field)))
                return DataTableFail(error, name, number,
                                     "\"" + fields[1 + c] + "\" is not a positive number");
    }
    // An empty table fails here, since "Word" was never seen.
    if (!seen.count("Word"))
    {
        error = std::string(name) + ": the key \"Word\" is missing";
        return false;
    }
    for (const SClassKey& k : s_ClassKeys)
        if (!seen.count(k.m_Key))
        {
            error = std::string(name) + ": the key \"" + k.m_Key + "\" is missing";
            return false;
        }
    for (u32 c = 0; c < SBoatCatalogue::ClassCount; ++c)
    {
        const SBoatClassSpec& s = out[c];
        // Range checks run after all rows are in, because ParsePositive only ensures values in (0,
        // 1e6].
        if (s.m_DeadAngle < 20.f || s.m_DeadAngle > 40.f)
        {
            error =
                std::string(name) + ": DeadAngle of class " + std::to_string(c) + " is not 20 to 40 degrees";
            return false;
        }
        // MaxHeel must lie in (0, 40] and both inertias in (0, 1].
        if (s.m_MaxHeel > 40.f || s.m_InertieBateau > 1.f || s.m_InertieBateauDeceleration > 1.f)
        {
            error = std::string(name) + ": class " + std::to_string(c) +
                    " has a MaxHeel above 40 or an inertia above 1";
            return false;
        }
    }
    return true;
}

bool ParseBoatColours(const std::string& table, std::map<std::string, SBoatColours>& out, std::string& error)
{
    const char* name = "BoatColours.tsv";
    // Cleared on entry; on failure out keeps the rows parsed before the bad one.
    out.clear();
    for (const SDataTableLine& split : SplitDataTable(table))
    {
        const u32 number = split.m_Number;
        const std::vector<std::string>& fields = split.m_Fields;
        if (fields.size() != 3)
            return DataTableFail(error, name, number,
                                 "expected name, hull colour and sail colour separated by TABs");
        SBoatColours colours;
        if (!ParseColour(fields[1], colours.m_Hull) || !ParseColour(fields[2], colours.m_Sails))
            return DataTableFail(error, name, number, "colours are six hexadecimal digits RRGGBB");
        // emplace returns false for a name already present, which rejects duplicates.
        if (!out.emplace(fields[0], colours).second)
            return DataTableFail(error, name, number, "\"" + fields[0] + "\" is given twice");
    }
    return true;
}

bool ReadBoatTables(const std::string& folder, SBoatTables& out, std::string& error)
{
    std::string catalogue, classes, colours;
    // Files are read in this order, and the first unreadable one stops the load.
    for (const auto& [file, text] : {std::pair<const char*, std::string*>{"BoatList.tsv", &catalogue},
                                     {"BoatClasses.tsv", &classes},
                                     {"BoatColours.tsv", &colours}})
        if (!ReadFile(folder + "/" + file, *text))
        {
            error = "cannot read " + folder + "/" + file;
            return false;
        }
    // Short-circuit order: error holds the first parse failure only.
    if (!ParseBoatCatalogue(catalogue, out.m_Catalogue, error) ||
        !ParseBoatClasses(classes, out.m_Classes, error) || !ParseBoatColours(colours, out.m_Colours, error))
        return false;
    std::set<std::string> names;
    // Checked both ways, catalogue to colours here and colours to catalogue below, so the two name
    // sets match exactly.
    for (const std::vector<SBoatEntry>& boats : out.m_Catalogue.m_Classes)
        for (const SBoatEntry& boat : boats)
        {
            names.insert(boat.m_Name);
            if (!out.m_Colours.count(boat.m_Name))
            {
                error = "BoatColours.tsv: no colours for \"" + boat.m_Name + "\"";
                return false;
            }
        }
    for (const auto& [boat, c] : out.m_Colours)
        if (!names.count(boat))
        {
            error = "BoatColours.tsv: \"" + boat + "\" is not a boat of BoatList.tsv";
            return false;
        }
    return true;
}

f32 BoatPolarSpeed(const SBoatClassSpec& spec, u32 sailSet, f32 degrees, f32 windSpeed)
{
    // Approaches 1 as wind grows: at windSpeed = WindScale it is 1 - e^-1 ≈ 0.632, and no wind
    // gives no speed.
    const f64 build = 1.0 - std::exp(-static_cast<f64>(windSpeed) / spec.m_WindScale);
    return static_cast<f32>(spec.m_MaxSpeed * build * SailShape(spec, sailSet, degrees));
}

std::string FormatBoatPolar(const SBoatClassSpec& spec)
{
    // Keys every 3 degrees from 0 to 360 inclusive: key k and key
    // (Steps - k) lie at a and 2 pi - a with the same speed.
    constexpr u32 StepDegrees = 3;
    // 120 steps, so 121 keys from 0 to 360 degrees inclusive.
    constexpr u32 Steps = 360 / StepDegrees;
    // Rounds the dead angle up to a multiple of 3: DeadAngle 32 gives ceil(10.67) * 3 = 33.
    const u32 deadKey = static_cast<u32>(std::ceil(spec.m_DeadAngle / StepDegrees)) * StepDegrees;
    std::string text = "VPP_FILE2\r\n";
    for (u32 set = 1; set <= 4; ++set)
    {
        // Per sail set: the count of winds, then for each wind a line "wind 121" and its keys.
        text += std::to_string(std::size(BoatPolarWinds)) + "\r\n";
        for (f32 wind : BoatPolarWinds)
        {
            AppendReal(text, wind);
            // Appended piece by piece: gcc 12 at -O3 reports a false overlap
            // (-Wrestrict) in the insert at the front that `" " + std::string`
            // inlines.
            text += ' ';
            text += std::to_string(Steps + 1);
            text += "\r\n";
            for (u32 k = 0; k <= Steps; ++k)
            {
                const u32 degrees = k * StepDegrees;
                // Mirrors 183..360 degrees onto 177..0, so port and starboard tacks get the same
                // speed; 300 degrees reads as 60.
                const u32 folded = degrees <= 180 ? degrees : 360 - degrees;
                // The last key is set to 2π directly rather than from the degree product.
                const f64 angle = k == Steps ? 2.0 * BoatTablePi : degrees * BoatTablePi / 180.0;
                AppendReal(text, angle);
                text += " ";
                // Head to wind the boat stops; inside the dead angle the speed
                // falls straight from the speed just past its edge to none, so
                // that a boat that luffs too far, or tacks slowly, slows down but
                // can still turn out of it (a boat at no speed cannot turn).
                const f32 edge = BoatPolarSpeed(spec, set, static_cast<f32>(deadKey + StepDegrees), wind);
                // With deadKey 33, edge is the speed at 36 degrees; at 30 degrees the key is edge
                // * 30/33, and at 0 it is 0.
                AppendReal(text, folded <= deadKey
                                     ? edge * static_cast<f32>(folded) / static_cast<f32>(deadKey)
                                     : BoatPolarSpeed(spec, set, static_cast<f32>(folded), wind));
                text += "\r\n";
            }
            // Each wind's keys end with a "0 0" line.
            text += "0 0\r\n";
        }
    }
    return text;
}

std::string FormatHeelCurve(const SBoatClassSpec& spec)
{
    // Degrees off the wind, fraction of the largest heel.
    static const f64 keys[][2] = {{0, 0},     {20, 0.2},  {30, 0.4},  {40, 1.0},  {50, 0.95},
                                  {90, 0.85}, {110, 0.6}, {150, 0.2}, {170, 0.1}, {180, 0}};
    // Header line, then the count of keys.
    std::string text = "GITE_CURVE\r\n" + std::to_string(std::size(keys)) + "\r\n";
    for (const auto& key : keys)
    {
        // Angles are written in radians, and heel is fraction * MaxHeel in radians: MaxHeel 30 at
        // 40 degrees gives 30 degrees, about 0.5236.
        AppendReal(text, key[0] * BoatTablePi / 180.0);
        text += " ";
        AppendReal(text, key[1] * spec.m_MaxHeel * BoatTablePi / 180.0);
        text += "\r\n";
    }
    return text;
}
