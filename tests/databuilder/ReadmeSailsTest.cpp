// The README names the sails as the game does: its key table lists sail
// sets 1 to 4 (the keys of "Sail set 1" to "Sail set 4") by the names the
// main panel's sail buttons give them, and its description of the main panel
// lists the sail buttons from the left of the screen as the panel's layout
// table places them.
#include "HudLayout.h"
#include "SalvorinPaths.h"

#include "regatta/OrqLanguage.h"
#include "regatta/OrqMainPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
std::string ReadmeSailsRead(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A button's English tooltip as the README writes a sail: lower case, "or"
// between the alternatives ("Genoa/Solent" is "genoa or solent").
std::string ReadmeSailsName(const char* tooltip)
{
    std::string name;
    for (const char* c = tooltip; *c != '\0'; ++c)
        name += *c == '/' ? std::string(" or ") : std::string(1, char(std::tolower(*c)));
    return name;
}

// Whether the names stand in the text in their order, each after the one
// before.
::testing::AssertionResult ReadmeSailsInOrder(const std::string& text, const std::vector<std::string>& names)
{
    size_t at = 0;
    for (const std::string& name : names)
    {
        const size_t found = text.find(name, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "\"" << name << "\" not in order in: " << text;
        at = found + name.size();
    }
    return ::testing::AssertionSuccess();
}
} // namespace

TEST(ReadmeSailsTest, KeyTableAndSailButtonsNameTheSailsAsTheGameDoes)
{
    const std::string readme = ReadmeSailsRead(std::string(SALVORIN_DATA_TABLES) + "/../README.md");
    ASSERT_FALSE(readme.empty());
    COrqLanguage english;
    OrqFillEnglish(english);

    // The buttons' tooltips (language slots 59 to 62 for voileButton1 to 4)
    // name their sails; the layout table places them.
    std::vector<std::string> bySail(5);
    const std::string table = "UIMain.tsv";
    SHudLayout layout;
    std::string error;
    ASSERT_TRUE(ParseHudLayout(ReadmeSailsRead(std::string(SALVORIN_DATA_TABLES) + "/ui/" + table),
                               table.c_str(), layout, error))
        << error;
    std::vector<std::pair<f32, std::string>> byPlace; // (x, name), x falling to the right
    for (u32 i = 0; i < 4; ++i)
    {
        const u32 sail = COrqMainPanel::SailOfElement(COrqMainPanel::El_VoileButton1 + i);
        ASSERT_TRUE(sail >= 1 && sail <= 4);
        bySail[sail] = ReadmeSailsName(english.GetText(59 + i));
        const std::string element = "voileButton" + std::to_string(i + 1);
        const auto item = std::find_if(layout.m_Items.begin(), layout.m_Items.end(),
                                       [&](const SHudItem& it) { return it.m_Name == element; });
        ASSERT_NE(item, layout.m_Items.end()) << element;
        byPlace.emplace_back(std::max(item->m_X0, item->m_X1), bySail[sail]);
    }
    std::sort(byPlace.begin(), byPlace.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

    // The key table's row of the sail sets, in set order.
    const size_t row = readme.find("\n| keypad +, keypad Enter, keypad 3, keypad . |");
    ASSERT_NE(row, std::string::npos) << "the sail keys' row";
    const std::string keys = readme.substr(row + 1, readme.find('\n', row + 1) - row - 1);
    EXPECT_TRUE(ReadmeSailsInOrder(keys, {bySail[1], bySail[2], bySail[3], bySail[4]}));
    EXPECT_EQ(keys.find("jib"), std::string::npos) << "no sail the game does not name";

    // The main panel's buttons, from the left.
    const std::string lead = "sail-set buttons (from the left:";
    const size_t buttons = readme.find(lead);
    ASSERT_NE(buttons, std::string::npos) << "the sail buttons' description";
    std::string described = readme.substr(buttons, readme.find(')', buttons) - buttons);
    std::replace(described.begin(), described.end(), '\n', ' ');
    described.erase(
        std::unique(described.begin(), described.end(), [](char a, char b) { return a == ' ' && b == ' '; }),
        described.end());
    std::vector<std::string> fromLeft;
    for (const auto& [x, name] : byPlace)
        fromLeft.push_back(name);
    EXPECT_TRUE(ReadmeSailsInOrder(described, fromLeft));
}
