/*
 * Parses the tab-separated boat table into an SBoatCatalogue, checking each line's class, name
 * prefix, file-name characters and uniqueness, then that every class holds exactly BoatsPerClass
 * boats. FormatBoatList turns a parsed catalogue into the game's CR LF text. Parsing stops at the
 * first bad line, so out may be left partly filled.
 */
#include "BoatCatalogue.h"

#include "DataTable.h"

#include <cstdio>
#include <set>
#include <sstream>

namespace
{
const char* const s_ClassWords[SBoatCatalogue::ClassCount] = {"Acc", "Open 60", "Melges 24", "Offshore"};

bool FailBoatList(std::string& error, u32 line, const std::string& reason)
{
    return DataTableFail(error, "BoatList.tsv", line, reason);
}

bool ParseNumber(const std::string& text, u32& out)
{
    // The nine-digit cap keeps v below 10^9, so the u32 accumulation cannot overflow. An empty
    // field or a sign such as "+1" fails.
    if (text.empty() || text.size() > 9)
        return false;
    u32 v = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<u32>(c - '0');
    }
    out = v;
    return true;
}
} // namespace

const char* GetBoatClassWord(u32 boatClass)
{
    return boatClass < SBoatCatalogue::ClassCount ? s_ClassWords[boatClass] : "";
}

bool ParseBoatCatalogue(const std::string& table, SBoatCatalogue& out, std::string& error)
{
    // Resetting first means entries from an earlier call never survive into this parse.
    out = SBoatCatalogue();
    std::set<std::string> names;
    for (const SDataTableLine& split : SplitDataTable(table))
    {
        const u32 number = split.m_Number;
        const std::vector<std::string>& fields = split.m_Fields;
        u32 boatClass = 0;
        u32 listed = 0;
        if (fields.size() != 3 || !ParseNumber(fields[0], boatClass) || !ParseNumber(fields[2], listed) ||
            listed > 1)
            return FailBoatList(error, number, "expected class, name and listed (0 or 1) separated by TABs");
        if (boatClass >= SBoatCatalogue::ClassCount)
            return FailBoatList(error, number, "class " + fields[0] + " is not 0 to 3");
        const std::string& name = fields[1];
        // For example, class 1 gives the prefix "Open 60_". The <= check below also rejects a name
        // that is only the prefix with nothing after it.
        const std::string prefix = std::string(s_ClassWords[boatClass]) + "_";
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            return FailBoatList(error, number, "\"" + name + "\" does not start with \"" + prefix + "\"");
        if (name.find_first_of("\r\n\\/:*?\"<>|") != std::string::npos)
            return FailBoatList(error, number, "\"" + name + "\" holds a character a file name cannot");
        // insert returns false in second when the name is already in the set, so duplicates are
        // caught across all classes, not only within one.
        if (!names.insert(name).second)
            return FailBoatList(error, number, "\"" + name + "\" is listed twice");
        out.m_Classes[boatClass].push_back({name, listed});
    }
    for (u32 c = 0; c < SBoatCatalogue::ClassCount; ++c)
        if (out.m_Classes[c].size() != SBoatCatalogue::BoatsPerClass)
        {
            error = "BoatList.tsv: class " + std::to_string(c) + " has " +
                    std::to_string(out.m_Classes[c].size()) + " boats, not " +
                    std::to_string(SBoatCatalogue::BoatsPerClass);
            return false;
        }
    return true;
}

std::string FormatBoatList(const SBoatCatalogue& catalogue)
{
    char version[32];
    // "%f" prints six decimals, giving "2.000000\r\n" as the first line.
    std::snprintf(version, sizeof version, "%f\r\n", 2.0);
    std::string text = version;
    for (const std::vector<SBoatEntry>& boats : catalogue.m_Classes)
    {
        // Each class's boat count comes before its names, and the classes follow in index order 0
        // to 3.
        text += std::to_string(boats.size()) + "\r\n";
        for (const SBoatEntry& boat : boats)
            text += boat.m_Name + "\r\n" + std::to_string(boat.m_Listed) + "\r\n";
    }
    return text;
}
