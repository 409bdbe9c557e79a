// Windows-1252, the engine's text code page, and UTF-8, the system's.
#pragma once

#include <cstdint>
#include <string>

// Appends the UTF-8 form of a code point below 0x10000.
void PlatformAppendUtf8(std::string& out, std::uint32_t codePoint);
// Windows-1252 text to UTF-8; bytes without a character stay as they are.
std::string PlatformCp1252ToUtf8(const std::string& text);
// The Windows-1252 byte of a code point, or -1 when the code page has none.
int PlatformCp1252OfCodePoint(std::uint32_t codePoint);
// Reads one UTF-8 sequence of up to three bytes at text[i]: its code point
// and length, or length 0 when the bytes there are not one.
std::uint32_t PlatformReadUtf8(const std::string& text, std::size_t i, std::size_t& length);
