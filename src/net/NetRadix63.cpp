/*
 * Converts between byte strings and radix-63 text: Encode repeatedly divides the little-endian
 * number by 63, emitting remainders, and Decode rebuilds the bytes by multiply-and-add from the
 * last digit.
 */
#include "net/NetRadix63.h"

#include <string>

// The literal's terminating zero is the one extra character, so the alphabet has exactly one
// character per digit value.
static_assert(sizeof(NetRadix63Alphabet) == NetRadix63Base + 1);

u32 NetRadix63Digit(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<u32>(c - '0');
    if (c >= 'A' && c <= 'Z')
        return 10 + static_cast<u32>(c - 'A');
    if (c >= 'a' && c <= 'z')
        return 36 + static_cast<u32>(c - 'a');
    return c == '_' ? 62u : 0u;
}

CFastString NetRadix63Encode(const u8* bytes, u32 count)
{
    std::vector<u8> number(bytes, bytes + count);
    // Top zero bytes are stripped first so the loop ends when the quotient reaches zero; {0x00,
    // 0x01} is the number 256 and encodes as "44" (4 + 4·63).
    while (!number.empty() && number.back() == 0)
        number.pop_back();
    std::string text;
    while (!number.empty())
    {
        u32 remainder = 0;
        // Long division from the most significant byte: for {0x00, 0x01}, the top byte gives
        // quotient 0 and remainder 1, then (1<<8)|0 = 256 gives quotient 4 and remainder 4.
        for (size_t i = number.size(); i-- > 0;)
        {
            const u32 current = (remainder << 8) | number[i];
            number[i] = static_cast<u8>(current / NetRadix63Base);
            remainder = current % NetRadix63Base;
        }
        text.push_back(NetRadix63Alphabet[remainder]);
        while (!number.empty() && number.back() == 0)
            number.pop_back();
    }
    return CFastString(text.c_str());
}

bool NetRadix63Decode(const char* text, u32 length, std::vector<u8>& bytes, u32 maxBytes)
{
    bytes.clear();
    for (u32 k = length; k-- > 0;)
    {
        // Digits are read from the end, so the first one read is the most significant: each step
        // multiplies the bytes so far by 63 and adds it.
        u32 carry = NetRadix63Digit(text[k]);
        for (u8& byte : bytes)
        {
            const u32 current = u32(byte) * NetRadix63Base + carry;
            byte = static_cast<u8>(current);
            carry = current >> 8;
        }
        while (carry != 0)
        {
            // The limit is checked only when a new byte is needed, so maxBytes 0 still accepts
            // text whose digits are all zero.
            if (bytes.size() >= maxBytes)
            {
                bytes.clear();
                return false;
            }
            bytes.push_back(static_cast<u8>(carry));
            carry >>= 8;
        }
    }
    return true;
}
