// The hand-written tables of data/: plain text, one record a line, fields
// separated by TABs, '#' starting a comment line, "C" locale numbers. Each
// table's reader checks its own fields; these are the pieces they share.
#pragma once

#include "foundation/base/MwTypes.h"

#include <string>
#include <vector>

// One line of a table split at its TABs, with its number in the file (from 1).
struct SDataTableLine
{
    u32 m_Number = 0;
    std::vector<std::string> m_Fields;
};

// The table's lines, without comment and empty lines (CR LF or LF ends).
std::vector<SDataTableLine> SplitDataTable(const std::string& table);

// A finite real in the "C" form filling the whole field, whatever the
// process locale; out is left alone when the field is not one.
bool ParseDataReal(const std::string& text, f32& out);

// Sets error to "<table> line <n>: <reason>" and answers false.
bool DataTableFail(std::string& error, const char* table, u32 line, const std::string& reason);
