/*
 * Checks PlatformSystemPrimaryLanguage against a table of LC_ALL, LC_MESSAGES and LANG settings.
 * For each case it sets or unsets all three variables, and at the end it puts the process
 * environment back as it found it.
 */
#include "platform/SystemLanguage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(SystemLanguage, FirstSetLocaleVariableNamesTheLanguage)
{
    // A nullptr field means the variable is unset for that case, and m_Expected is the value the
    // call must return.
    struct SCase
    {
        const char* m_All;
        const char* m_Messages;
        const char* m_Lang;
        std::uint32_t m_Expected;
    };
    const SCase cases[] = {
        {"de_DE.UTF-8", nullptr, nullptr, 7},
        {"es_ES", nullptr, nullptr, 10},
        {"fr_CA.UTF-8@euro", nullptr, nullptr, 12},
        {"it", nullptr, nullptr, 16},
        {"PL_pl", nullptr, nullptr, 21},
        {"en_US.UTF-8", nullptr, nullptr, 9},
        {"C", "pl_PL", nullptr, 0}, // LC_ALL set: the others are not looked at
        {"POSIX", nullptr, nullptr, 0},
        {"pt_BR", nullptr, nullptr, 0},
        {"", "fr_FR", "de_DE", 12}, // empty counts as not set
        {nullptr, nullptr, "it_IT", 16},
        {nullptr, nullptr, nullptr, 0},
        {"english", nullptr, nullptr, 0},
    };
    const char* names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::string saved[3];
    bool had[3];
    for (int i = 0; i < 3; ++i)
    {
        const char* value = std::getenv(names[i]);
        // had records whether each variable existed, so that a variable set to an empty string can
        // be told apart from an unset one.
        had[i] = value != nullptr;
        saved[i] = value != nullptr ? value : "";
    }
    for (const SCase& c : cases)
    {
        const char* values[3] = {c.m_All, c.m_Messages, c.m_Lang};
        for (int i = 0; i < 3; ++i)
        {
            // Unsetting on nullptr keeps an earlier case's value from leaking into this case.
            if (values[i] != nullptr)
                ::setenv(names[i], values[i], 1);
            else
                ::unsetenv(names[i]);
        }
        EXPECT_EQ(PlatformSystemPrimaryLanguage(), c.m_Expected) << (c.m_All ? c.m_All : "-");
    }
    // Restoring the saved variables keeps later tests in the same process from seeing this table's
    // last case.
    for (int i = 0; i < 3; ++i)
    {
        if (had[i])
            ::setenv(names[i], saved[i].c_str(), 1);
        else
            ::unsetenv(names[i]);
    }
}
