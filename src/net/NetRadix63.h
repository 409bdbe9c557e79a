// The radix-63 text codec that carries a host advert inside a URL: the bytes
// read as one unsigned little-endian number, written as its base-63 digits,
// least significant first. The alphabet is "0"-"9", "A"-"Z", "a"-"z" and "_"
// in that order (no character needs escaping in a URL); a digit's value is its
// position. Zero bytes at the most significant end are not represented: the
// reader restores them by reading into a zero-filled buffer.
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"

#include <vector>

inline constexpr char NetRadix63Alphabet[] =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_";
inline constexpr u32 NetRadix63Base = 63;

// The digits of the bytes' number (the empty text for zero).
CFastString NetRadix63Encode(const u8* bytes, u32 count);
// The number's bytes, least significant first, without top zero bytes (no
// bytes for the empty text). A character outside the alphabet counts 0.
// False, with the bytes cleared, as soon as the number needs more than
// maxBytes bytes.
bool NetRadix63Decode(const char* text, u32 length, std::vector<u8>& bytes, u32 maxBytes);
// The digit value of a character (0 outside the alphabet).
u32 NetRadix63Digit(char c);
