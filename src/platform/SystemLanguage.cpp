/*
 * Reads the first non-empty locale variable, takes the letters before any '_', '.' or '@', and
 * compares them without regard to case against a small table of two-letter codes. A match returns
 * that code's primary language number, and anything else returns 0.
 */
#include "platform/SystemLanguage.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace
{
struct SLanguageCode
{
    // Holds the two letters plus the terminating zero of the string literal.
    char m_Code[3];
    std::uint32_t m_Primary;
};

constexpr SLanguageCode s_Languages[] = {{"de", 7},  {"en", 9},  {"es", 10},
                                         {"fr", 12}, {"it", 16}, {"pl", 21}};

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

std::uint32_t PlatformSystemPrimaryLanguage()
{
    const char* locale = nullptr;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != 0)
        {
            locale = value;
            break;
        }
    }
    if (locale == nullptr)
        return 0;
    // The language is the letters before '_', '.', '@' or the end ("pl_PL.UTF-8").
    const std::size_t length = std::strcspn(locale, "_.@");
    // Only a two-letter prefix can match. "C", "POSIX" and "deu_DE" give lengths 1, 5 and 3 and
    // answer 0, while "PL_pl" lowers to "pl" and gives 21.
    if (length != 2)
        return 0;
    for (const SLanguageCode& language : s_Languages)
    {
        if (Lower(locale[0]) == language.m_Code[0] && Lower(locale[1]) == language.m_Code[1])
            return language.m_Primary;
    }
    return 0;
}
