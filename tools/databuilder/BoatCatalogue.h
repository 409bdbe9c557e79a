// The boat catalogue of data/BoatList.tsv: per boat class, its boats in
// catalogue order. The builder writes it as the game's "BoatList" text, and
// later products (the boats) take their names from it.
#pragma once

#include "foundation/base/MwTypes.h"

#include <string>
#include <vector>

struct SBoatEntry
{
    std::string m_Name;
    u32 m_Listed = 1;
};

struct SBoatCatalogue
{
    static constexpr u32 ClassCount = 4;
    static constexpr u32 BoatsPerClass = 8;
    std::vector<SBoatEntry> m_Classes[ClassCount];
};

// The class words the boat names start with ("Acc", "Open 60", "Melges 24",
// "Offshore").
const char* GetBoatClassWord(u32 boatClass);

// Parses the table (lines "class TAB name TAB listed", '#' comments, empty
// lines skipped). False with the line's number and reason for a malformed
// line, a class outside 0..3, a name not made of the class word and "_", a
// name already used, or a class without exactly eight boats.
bool ParseBoatCatalogue(const std::string& table, SBoatCatalogue& out, std::string& error);

// The text of the game's boat list: version "2.000000", then per class the
// count and each name and listed flag, every token on a CR LF line.
std::string FormatBoatList(const SBoatCatalogue& catalogue);
