/*
 * Checks the language tables: the start language that BuildBuiltInTables picks from LC_ALL and the
 * registry's Language value, then exact English and Polski texts by slot. It also checks the
 * "Undefined string" answer outside the tables or with no current language, and CheckComplete's
 * stderr report. SetUp and TearDown rebuild the built-in tables so that Clear and Select do not
 * reach other tests. CLocaleScope sets the locale for a single case and restores the environment
 * when the case ends.
 */
#include "regatta/OrqLanguages.h"
#include "platform/Registry.h"
#include "regatta/OrqLanguage.h"
#include "regatta/RegattaTestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Sets LC_ALL for the scope (LC_MESSAGES and LANG unset), restoring the
// three afterwards.
class CLocaleScope
{
public:
    // All three variables are unset first, so nothing from the test's environment takes part. A
    // null argument leaves all three unset.
    explicit CLocaleScope(const char* all)
    {
        for (u32 i = 0; i < 3; ++i)
        {
            const char* value = std::getenv(s_Names[i]);
            m_Had[i] = value != nullptr;
            m_Old[i] = value != nullptr ? value : "";
            ::unsetenv(s_Names[i]);
        }
        if (all != nullptr)
            ::setenv("LC_ALL", all, 1);
    }
    // Puts back exactly the values that were set and unsets those that were not.
    ~CLocaleScope()
    {
        for (u32 i = 0; i < 3; ++i)
        {
            if (m_Had[i])
                ::setenv(s_Names[i], m_Old[i].c_str(), 1);
            else
                ::unsetenv(s_Names[i]);
        }
    }

private:
    // The same order indexes m_Had and m_Old.
    static constexpr const char* s_Names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    bool m_Had[3] = {};
    std::string m_Old[3];
};

class OrqLanguages : public testing::Test
{
protected:
    void SetUp() override { COrqLanguages::Get().BuildBuiltInTables(); }
    void TearDown() override { COrqLanguages::Get().BuildBuiltInTables(); }
    CTempConfigFolder m_Folder;
};

// Looks a language up by name rather than using the current one. An unregistered name gives an
// empty string.
std::string Text(const char* language, u32 slot)
{
    const COrqLanguage* table = COrqLanguages::Get().Find(language);
    return table != nullptr ? table->GetText(slot) : std::string();
}
} // namespace

TEST_F(OrqLanguages, StartChoiceFollowsSystemLanguageThenRegistryValue)
{
    struct SCase
    {
        const char* m_Locale;
        const char* m_Registry; // null: no value
        const char* m_Expected;
    };
    // The locale decides first: en, C and pt give English; pl, fr and de give Polski. A registry
    // value naming a registered table replaces that choice, with names compared without case. An
    // empty or unknown value is ignored.
    const SCase cases[] = {
        {"fr_FR.UTF-8", nullptr, "Polski"}, // "Fran\xE7ais" is not registered
        {"de_DE", nullptr, "Polski"},       {"en_US.UTF-8", nullptr, "English"},
        {"C", nullptr, "English"}, // not one of the five: English
        {"pt_BR", nullptr, "English"},      {"pl_PL.UTF-8", nullptr, "Polski"},
        {"pl_PL", "english", "English"}, // names compare without case
        {"it_IT", "ENGLISH", "English"},    {"en_GB", "Polski", "Polski"},
        {"en_GB", "", "English"},        // an empty value is not taken
        {"en_GB", "Klingon", "English"}, // names no registered table
        {"es_ES", "Espa\xF1ol", "Polski"},
    };
    for (const SCase& c : cases)
    {
        CLocaleScope locale(c.m_Locale);
        // Removing the registry file keeps the previous case's value from carrying over.
        std::remove((m_Folder.Path() + "/" + PlatformRegistryFileName).c_str());
        if (c.m_Registry != nullptr)
        {
            ASSERT_TRUE(PlatformRegSetValue(OrqRegistryKey, "Language", PlatformReg_String, c.m_Registry));
        }
        // The choice is made during the build, so it runs after the locale and the registry are
        // set.
        COrqLanguages::Get().BuildBuiltInTables();
        const COrqLanguage* current = COrqLanguages::Get().GetCurrent();
        ASSERT_NE(current, nullptr);
        EXPECT_STREQ(current->GetName(), c.m_Expected)
            << c.m_Locale << " / " << (c.m_Registry ? c.m_Registry : "-");
    }
}

TEST_F(OrqLanguages, EnglishTextsAreExact)
{
    CLocaleScope locale("en_US");
    COrqLanguages::Get().BuildBuiltInTables();
    // Two languages are built in; slot 117 holds the language code.
    EXPECT_EQ(COrqLanguages::Get().GetCount(), 2u);
    EXPECT_STREQ(COrqLanguage::GetString(117), "en");

    // Slots 0 to 21 hold the rule texts in the same order as the incident id table. Two headings
    // end in a blank, and the prefix check covers it. Each text is one line of 100 to 422
    // characters, except slot 16, which is the heading alone.
    const char* headings[22] = {
        "Rule 10:",     "Rule 11:",     "Rule 12:",     "Rule 13:",    "Rule 14:",     "Rule 15:",
        "Rule 16.1:",   "Rule 16.2:",   "Rule 17.1:",   "Rule 17.2: ", "Rule 18.2.a:", "Rule 18.2.b:",
        "Rule 18.2.c:", "Rule 18.3.a:", "Rule 18.3.b:", "Rule 18.4:",  "Rule 19:",     "Rule 20:",
        "Rule 44.1: ",  "Rule 31.1:",   "Rule 29.1:",   "Rule 30.1:"};
    for (u32 slot = 0; slot < 22; ++slot)
    {
        const std::string text = COrqLanguage::GetString(slot);
        EXPECT_EQ(text.compare(0, std::strlen(headings[slot]), headings[slot]), 0) << slot;
        EXPECT_EQ(text.find('\n'), std::string::npos) << slot;
        if (slot != 16)
        {
            EXPECT_GE(text.size(), 100u) << slot;
            EXPECT_LE(text.size(), 422u) << slot;
        }
    }
    EXPECT_STREQ(COrqLanguage::GetString(16), "Rule 19:");
    // 18.3 a and b share their first sentence.
    const std::string a = std::string(COrqLanguage::GetString(13)).substr(std::strlen("Rule 18.3.a: "));
    const std::string b = std::string(COrqLanguage::GetString(14)).substr(std::strlen("Rule 18.3.b: "));
    const std::size_t end = a.find(". ");
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(a.substr(0, end + 1), b.substr(0, end + 1));
    EXPECT_NE(a, b);

    const std::pair<u32, const char*> samples[] = {
        {22, "Flag I: Rule 30.1 is in effect"},
        {28, "You have %d seconds left to take your penalty turn"},
        {31, "Individual recall: you shall sail to the pre-start side of the line around either end before "
             "starting."},
        {32, "Rule C7.2.e :One penalty for each boat has been removed"},
        {33, "Penalty 360 - rule "},
        {63, " (Current Sail)"},
        {64, "Hoist "},
        {74, "WARNING: Broaching !"},
        {80, "Acc"},
        {97, "Random"},
        {108, "Medium"},
        {122, "Querying servers..."},
    };
    for (const auto& [slot, text] : samples)
        EXPECT_STREQ(COrqLanguage::GetString(slot), text) << slot;
}

TEST_F(OrqLanguages, PolishTextsAreWindows1250WithTheirTrailingBlanks)
{
    // rfind with position 0 is a prefix test.
    EXPECT_EQ(Text("Polski", 0).rfind("Przepis 10: ", 0), 0u);
    EXPECT_EQ(Text("Polski", 9).rfind("Przepis 17.2: ", 0), 0u);
    EXPECT_EQ(Text("Polski", 16), "Przepis 19:");
    EXPECT_EQ(Text("Polski", 18).rfind("Przepis 44.1: ", 0), 0u);
    // Slots 22 to 79 all end in a blank.
    for (u32 slot = 22; slot <= 79; ++slot)
        EXPECT_EQ(Text("Polski", slot).back(), ' ') << slot;
    EXPECT_EQ(Text("Polski", 34), "Kolizja ");
    EXPECT_EQ(Text("Polski", 50), "Stoper ");
    EXPECT_EQ(Text("Polski", 62), "Fok ");
    EXPECT_EQ(Text("Polski", 63), " (Aktualny \xBF"
                                  "agiel) ");
    EXPECT_EQ(Text("Polski", 80), "ACC");
    // These slots hold the same text as English.
    for (u32 slot : {81u, 82u, 83u, 84u, 90u, 91u, 92u})
        EXPECT_EQ(Text("Polski", slot), Text("English", slot)) << slot;
    EXPECT_EQ(Text("Polski", 87), "\x8Credni");
    EXPECT_EQ(Text("Polski", 94), "\x8Credni");
    EXPECT_EQ(Text("Polski", 117), "pl");
    // Every Polski slot is assigned.
    for (u32 slot = 0; slot < COrqLanguage::SlotCount; ++slot)
        EXPECT_NE(Text("Polski", slot), COrqLanguage::UndefinedText) << slot;
}

TEST_F(OrqLanguages, LookupsOutsideTheTablesAnswerUndefined)
{
    // Slots past the table, up to the largest u32, answer "Undefined string".
    EXPECT_STREQ(COrqLanguage::GetString(COrqLanguage::SlotCount), "Undefined string");
    EXPECT_STREQ(COrqLanguage::GetString(0xFFFFFFFFu), "Undefined string");
    // With no tables there is no current language, GetString falls back to "Undefined string", and
    // Select finds nothing.
    COrqLanguages::Get().Clear();
    EXPECT_EQ(COrqLanguages::Get().GetCurrent(), nullptr);
    EXPECT_STREQ(COrqLanguage::GetString(22), "Undefined string");
    EXPECT_EQ(COrqLanguages::Get().Select("English"), nullptr);
}

TEST_F(OrqLanguages, CheckCompleteReportsEachUnassignedSlot)
{
    COrqLanguage table;
    table.SetName("Test");
    for (u32 slot = 0; slot < COrqLanguage::SlotCount; ++slot)
    {
        // Slots 5 and 122 are left unassigned.
        if (slot != 5 && slot != 122)
            table.SetString(slot, "x");
    }
    testing::internal::CaptureStderr();
    table.CheckComplete();
    // One line per missing slot, in ascending order, naming the table.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "LOCALIZATION ERROR : string 5 not assigned in language Test\n"
              "LOCALIZATION ERROR : string 122 not assigned in language Test\n");
    EXPECT_STREQ(table.GetText(5), "Undefined string");

    testing::internal::CaptureStderr();
    COrqLanguages::Get().BuildBuiltInTables();
    // The built-in tables have every slot assigned, so rebuilding them reports nothing.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); // the built-in tables are complete
}
