/*
 * Pieces the table readers share: splitting a table's text into numbered lines of TAB-separated
 * fields, parsing a field that must be a whole finite real, and setting an error message that
 * names the table and line.
 */
#include "DataTable.h"

#include <charconv>
#include <cmath>
#include <sstream>

std::vector<SDataTableLine> SplitDataTable(const std::string& table)
{
    std::vector<SDataTableLine> out;
    std::istringstream lines(table);
    std::string line;
    u32 number = 0;
    while (std::getline(lines, line))
    {
        // Counted before comments and empty lines are skipped, so m_Number matches the line in the
        // file.
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        SDataTableLine split;
        split.m_Number = number;
        // "a<TAB><TAB>b" gives three fields, the middle one empty, and a trailing TAB adds an
        // empty last field.
        for (size_t start = 0;;)
        {
            const size_t tab = line.find('\t', start);
            split.m_Fields.push_back(
                line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        out.push_back(std::move(split));
    }
    return out;
}

bool ParseDataReal(const std::string& text, f32& out)
{
    const char* end = text.data() + text.size();
    f32 value = 0.f;
    const auto [at, ec] = std::from_chars(text.data(), end, value);
    // from_chars ignores the locale; at != end rejects trailing text such as "1.5x", and isfinite
    // rejects "inf" and "nan".
    if (text.empty() || ec != std::errc() || at != end || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

bool DataTableFail(std::string& error, const char* table, u32 line, const std::string& reason)
{
    error = std::string(table) + " line " + std::to_string(line) + ": " + reason;
    return false;
}
