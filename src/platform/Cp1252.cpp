/*
 * Converts between Windows-1252 and UTF-8 of at most three bytes. Only bytes 0x80..0x9F differ
 * from Latin-1 and go through a 32-entry table; every other byte equals its code point.
 */
#include "platform/Cp1252.h"

namespace
{
// Windows-1252 0x80..0x9F; 0 where the code page has no character.
constexpr std::uint16_t s_Cp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                            0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
} // namespace

void PlatformAppendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80)
    {
        out += static_cast<char>(cp);
    }
    else if (cp < 0x800)
    {
        // Two bytes carry 11 bits: 0xE9 gives C3 A9.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else
    {
        // Three bytes carry 16 bits: 0x20AC gives E2 82 AC.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string PlatformCp1252ToUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text)
    {
        std::uint32_t cp = c;
        // Only this range is looked up; 0xA0..0xFF are their own code points.
        if (c >= 0x80 && c < 0xA0)
            cp = s_Cp1252High[c - 0x80];
        // A byte whose table entry is 0, such as 0x81, is copied as the single raw byte.
        if (c >= 0x80 && cp == 0)
            out += static_cast<char>(c);
        else
            PlatformAppendUtf8(out, cp);
    }
    return out;
}

int PlatformCp1252OfCodePoint(std::uint32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    // A linear search of the table: 0x20AC is found at index 0 and gives 0x80. Code points
    // 0x80..0x9F are not in the table, so they give -1.
    for (int k = 0; k < 32; ++k)
        if (s_Cp1252High[k] == cp && cp != 0)
            return 0x80 + k;
    return -1;
}

std::uint32_t PlatformReadUtf8(const std::string& text, std::size_t i, std::size_t& length)
{
    length = 0;
    // A start past the end gives 0 with length 0.
    if (i >= text.size())
        return 0;
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Takes the low six bits of the byte k places after the lead byte.
    auto next = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]) & 0x3Fu; };
    if (c < 0x80)
    {
        length = 1;
        return c;
    }
    // A lead byte of the form 110xxxxx needs one more byte in the text: C3 A9 gives (3 << 6) |
    // 0x29 = 0xE9.
    if ((c & 0xE0) == 0xC0 && i + 1 < text.size())
    {
        length = 2;
        return ((c & 0x1Fu) << 6) | next(1);
    }
    if ((c & 0xF0) == 0xE0 && i + 2 < text.size())
    {
        length = 3;
        return ((c & 0x0Fu) << 12) | (next(1) << 6) | next(2);
    }
    // Four-byte leads, stray continuation bytes and sequences cut off by the end of the text all
    // give 0 with length 0.
    return 0;
}
