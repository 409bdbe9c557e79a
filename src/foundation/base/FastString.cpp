/*
 * Implements CFastString, a heap text whose characters and terminating zero sit in one block of
 * exactly m_Count bytes, so the length is m_Count - 1. Most edits build the new contents in a
 * fresh block and hand it to Adopt, which frees the old one; Assign reuses the block only when the
 * size already matches. Conversions between numbers and text run snprintf, vsnprintf, strtoll and
 * strtof inside a CNumericLocaleScope. printf-style output is rendered into a fixed scratch array
 * first, and on the heap only when it does not fit. MoveFrom leaves its source with a null block
 * and count 0, which the copy constructor, SetString and Append treat as empty.
 */
#include "foundation/base/FastString.h"

#include "foundation/base/NumericLocale.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>

namespace
{
// Output of up to 1023 characters plus its terminator stays in the scratch array; 1024 or more
// characters go to the heap.
constexpr u32 kScratchSize = 1024;
// The blanks that the text-to-number parsers remove everywhere and that RemovePrefix trims.
constexpr const char* kBlanks = " \t\r\n";

// Scratch buffers of the printf-style formatting (one per operation).
char s_FormatScratch[kScratchSize];
char s_AppendFormatScratch[kScratchSize];

// Reduces strcmp-style results to -1, 0 or 1, so Compare's result does not depend on the magnitude
// the library returns.
s32 Sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// ASCII only: bytes outside 'a'..'z' come back unchanged, whatever the locale.
char AsciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The terminator is never counted as a member: strchr would otherwise match the set's own
// terminator when c is 0. A null set matches nothing.
bool InSet(const char* set, char c)
{
    return c != 0 && set != nullptr && std::strchr(set, c) != nullptr;
}

// Renders fmt into scratch; output that does not fit is rendered again into a
// heap block of exactly the needed size (held by heap). Returns the number of
// characters rendered and sets text to them, or -1 on a formatting error.
s32 RenderFormat(char* scratch, std::unique_ptr<char[]>& heap, const char*& text, const char* fmt,
                 va_list args)
{
    // The first vsnprintf consumes args, so the heap pass needs its own copy of the list.
    va_list again;
    va_copy(again, args);
    int length;
    {
        // Example: "%d items" with 5 gives length 7, which is below 1024, so text points at the
        // scratch array.
        CNumericLocaleScope scope;
        length = std::vsnprintf(scratch, kScratchSize, fmt, args);
    }
    if (length < 0)
    {
        va_end(again);
        return -1;
    }
    // length excludes the terminator, so a length equal to kScratchSize means the scratch output
    // was cut short.
    if (static_cast<u32>(length) < kScratchSize)
    {
        va_end(again);
        text = scratch;
        return length;
    }
    // Example: a 1500-character result gets a 1501-byte block.
    const size_t size = static_cast<size_t>(length) + 1;
    heap.reset(new char[size]);
    int written;
    {
        CNumericLocaleScope scope;
        written = std::vsnprintf(heap.get(), size, fmt, again);
    }
    va_end(again);
    if (written < 0)
        return -1;
    text = heap.get();
    // Returns the smaller of the two counts, so text never claims more characters than the second
    // pass wrote.
    return written < length ? written : length;
}

// Converts a blank-free text to an integer, clamped to [low, high].
s64 ParseWhole(const char* text, int base, s64 low, s64 high)
{
    // strtoll stops at the first character that is not a digit, and text without digits gives 0.
    // Callers tell that 0 from a real zero with SpellsZero. Values outside [low, high] are clamped
    // to those bounds.
    long long value;
    {
        CNumericLocaleScope scope;
        value = std::strtoll(text, nullptr, base);
    }
    return value < low ? low : (value > high ? high : value);
}

// True when a text whose number read as zero spelled it with '0's only (or
// was empty).
bool SpellsZero(const char* text, u32 length)
{
    // Example: "000" and "" give true, while "abc", which also reads as 0, gives false.
    for (u32 i = 0; i < length; ++i)
        if (text[i] != '0')
            return false;
    return true;
}
} // namespace

// ---------------------------------------------------------------------------
// Construction

CFastString::CFastString()
{
    // An empty string still owns a one-byte block that holds only the terminator, so its count is
    // 1.
    m_Data = new char[1];
    m_Data[0] = 0;
    m_Count = 1;
}

CFastString::CFastString(const char* text)
{
    // A null text builds an empty string.
    const size_t length = text ? std::strlen(text) : 0;
    m_Data = new char[length + 1];
    if (length)
        std::memcpy(m_Data, text, length);
    m_Data[length] = 0;
    m_Count = static_cast<u32>(length + 1);
}

// If any part is null, the string stays empty, as the delegated default constructor left it.
CFastString::CFastString(const char* a, const char* b, const char* c) : CFastString()
{
    if (a == nullptr || b == nullptr || c == nullptr)
        return;
    const size_t na = std::strlen(a);
    const size_t nb = std::strlen(b);
    const size_t nc = std::strlen(c);
    const u32 length = static_cast<u32>(na + nb + nc);
    char* block = new char[length + 1];
    std::memcpy(block, a, na);
    std::memcpy(block + na, b, nb);
    std::memcpy(block + na + nb, c, nc);
    block[length] = 0;
    // Adopt frees the one-byte block that the default constructor allocated.
    Adopt(block, length + 1);
}

CFastString::CFastString(const CFastString& other) : CExactArray<char>()
{
    // A copy of the other's size bytes (a moved-from string copies as empty).
    m_Count = other.m_Data ? other.m_Count : 1;
    m_Data = new char[m_Count];
    if (other.m_Data)
        std::memcpy(m_Data, other.m_Data, m_Count);
    else
        m_Data[0] = 0;
}

CFastString::~CFastString() = default;

CFastString& CFastString::operator=(const CFastString& other)
{
    // SetString handles self-assignment.
    SetString(other);
    return *this;
}

CFastString& CFastString::operator=(const char* text)
{
    Set(text);
    return *this;
}

// ---------------------------------------------------------------------------
// Storage

void CFastString::Adopt(char* block, u32 size)
{
    // Takes ownership of block, which must come from new[]; size counts the terminator.
    delete[] m_Data;
    m_Data = block;
    m_Count = size;
}

void CFastString::Assign(const void* bytes, u32 n)
{
    // When the size already matches, the block is reused. memmove allows bytes to lie inside
    // m_Data, as they do for KeepRight when n equals the length.
    if (m_Data != nullptr && m_Count == n + 1)
    {
        if (n)
            std::memmove(m_Data, bytes, n);
        m_Data[n] = 0;
        return;
    }
    // The new block is filled before Adopt frees the old one, so bytes may point into the current
    // string, as they do for TrimLeft, KeepAfterChar and Replace.
    char* block = new char[static_cast<size_t>(n) + 1];
    if (n)
        std::memcpy(block, bytes, n);
    block[n] = 0;
    Adopt(block, n + 1);
}

void CFastString::AppendTwo(const void* a, u32 na, const void* b, u32 nb)
{
    // A moved-from string (null block) counts as length 0.
    const u32 length = m_Data ? GetLength() : 0;
    const size_t size = static_cast<size_t>(length) + na + nb + 1;
    char* block = new char[size];
    if (length)
        std::memcpy(block, m_Data, length);
    if (na)
        std::memcpy(block + length, a, na);
    if (nb)
        std::memcpy(block + length + na, b, nb);
    block[size - 1] = 0;
    Adopt(block, static_cast<u32>(size));
}

void CFastString::Set(const char* text)
{
    // A null text empties the string.
    if (text == nullptr)
    {
        Clear();
        return;
    }
    Assign(text, static_cast<u32>(std::strlen(text)));
}

void CFastString::SetString(const CFastString& other)
{
    if (this == &other)
        return;
    if (other.m_Data == nullptr)
    {
        Clear();
        return;
    }
    // other.m_Count - 1 is the other string's length.
    Assign(other.m_Data, other.m_Count - 1);
}

void CFastString::SetBytes(u32 n, const void* bytes)
{
    Assign(bytes, n);
}

void CFastString::Clear()
{
    // An already empty string keeps its block. Any other string, including a moved-from one with a
    // null block, gets a fresh one-byte block.
    if (m_Data != nullptr && m_Count == 1)
    {
        m_Data[0] = 0;
        return;
    }
    char* block = new char[1];
    block[0] = 0;
    Adopt(block, 1);
}

void CFastString::Resize(u32 n)
{
    // For the largest u32, n + 1 would wrap to 0.
    if (n == 0xFFFFFFFFu)
        return;
    char* block = new char[static_cast<size_t>(n) + 1];
    // The new block has n + 1 bytes, and at most the old size of them is copied from the old
    // block.
    const u32 kept = m_Count < n + 1 ? m_Count : n + 1;
    if (kept)
        std::memcpy(block, m_Data, kept);
    Adopt(block, n + 1);
}

void CFastString::MoveFrom(CFastString& other)
{
    if (this == &other)
        return;
    // The other string gives up its block and is left with a null block and count 0.
    delete[] m_Data;
    m_Data = other.m_Data;
    m_Count = other.m_Count;
    other.m_Data = nullptr;
    other.m_Count = 0;
}

// ---------------------------------------------------------------------------
// Appending

void CFastString::AppendChar(char c)
{
    // Each appended character goes through AppendTwo, so each one reallocates and copies the whole
    // string.
    AppendTwo(&c, 1, nullptr, 0);
}

void CFastString::AppendBytes(u32 n, const void* bytes)
{
    AppendTwo(bytes, n, nullptr, 0);
}

void CFastString::Append(const CFastString& other)
{
    // A moved-from string appends nothing.
    AppendTwo(other.m_Data, other.m_Data ? other.GetLength() : 0, nullptr, 0);
}

void CFastString::Append(const char* text)
{
    if (text != nullptr)
        AppendTwo(text, static_cast<u32>(std::strlen(text)), nullptr, 0);
}

void CFastString::Prepend(const CFastString& other)
{
    // Copies other's text first and then this string's text into one new block.
    const u32 front = other.GetLength();
    const u32 length = GetLength();
    char* block = new char[static_cast<size_t>(front) + length + 1];
    std::memcpy(block, other.m_Data, front);
    std::memcpy(block + front, m_Data, length);
    block[front + length] = 0;
    Adopt(block, front + length + 1);
}

void CFastString::AppendOnNewLine(const char* text)
{
    // "\r\n" comes before the text; a null text still appends the line break.
    AppendTwo("\r\n", 2, text, text ? static_cast<u32>(std::strlen(text)) : 0);
}

void CFastString::AppendOnNewLine(const CFastString& text)
{
    AppendTwo("\r\n", 2, text.GetText(), text.GetLength());
}

void CFastString::AppendLine(const char* text)
{
    // The text comes first and "\r\n" after it; a null text appends only the line break.
    AppendTwo(text, text ? static_cast<u32>(std::strlen(text)) : 0, "\r\n", 2);
}

void CFastString::AppendLine(const CFastString& text)
{
    AppendTwo(text.GetText(), text.GetLength(), "\r\n", 2);
}

CFastString& CFastString::operator<<(const CFastString& other)
{
    Append(other);
    return *this;
}

CFastString& CFastString::operator<<(const char* text)
{
    Append(text);
    return *this;
}

CFastString& CFastString::operator<<(u32 value)
{
    // Digits are grouped, so 1234567 appends "1 234 567".
    CFastString number;
    number.SetNatural(value, true);
    Append(number);
    return *this;
}

CFastString& CFastString::operator<<(s32 value)
{
    CFastString number;
    // Digits are grouped, so -1234 appends "-1 234".
    number.SetInteger(value, true);
    Append(number);
    return *this;
}

CFastString& CFastString::operator<<(f32 value)
{
    CFastString number;
    // Three significant digits: 3.14159 appends "3.14".
    number.SetReal(value, 3);
    Append(number);
    return *this;
}

// ---------------------------------------------------------------------------
// Formatting

void CFastString::Format(const char* fmt, ...)
{
    std::unique_ptr<char[]> heap;
    const char* text = nullptr;
    va_list args;
    va_start(args, fmt);
    const s32 length = RenderFormat(s_FormatScratch, heap, text, fmt, args);
    va_end(args);
    // A formatting error leaves the string empty.
    if (length < 0)
        Clear();
    else
        Assign(text, static_cast<u32>(length));
}

void CFastString::AppendFormat(const char* fmt, ...)
{
    std::unique_ptr<char[]> heap;
    const char* text = nullptr;
    va_list args;
    va_start(args, fmt);
    const s32 length = RenderFormat(s_AppendFormatScratch, heap, text, fmt, args);
    va_end(args);
    // Empty output or a formatting error leaves the string unchanged.
    if (length > 0)
        AppendBytes(static_cast<u32>(length), text);
}

// ---------------------------------------------------------------------------
// Numbers to text

namespace
{
// Lays out a rendered number: the fill, the prefix ("0x" or "-"), then the
// digits with a space every `group` digits counted from the right when
// grouping; right-aligned in max(its length, minWidth). Returns a new block of
// width + 1 bytes and its size.
char* LayOutDigits(const char* prefix, const char* digits, u32 group, bool grouping, u32 minWidth, char fill,
                   u32* size)
{
    const u32 prefixLength = static_cast<u32>(std::strlen(prefix));
    const u32 digitCount = static_cast<u32>(std::strlen(digits));
    // Example: 7 digits in groups of 3 need (7 - 1) / 3 = 2 separators.
    const u32 separators = grouping ? (digitCount - 1) / group : 0;
    const u32 length = prefixLength + digitCount + separators;
    const u32 width = minWidth > length ? minWidth : length;

    char* block = new char[static_cast<size_t>(width) + 1];
    char* out = block;
    // The fill comes before the prefix. Example: "1 234" has length 5, and with minWidth 8 it
    // becomes "   1 234".
    for (u32 i = length; i < width; ++i)
        *out++ = fill;
    for (u32 i = 0; i < prefixLength; ++i)
        *out++ = prefix[i];
    for (u32 i = 0; i < digitCount; ++i)
    {
        // A space goes before digit i when the digits left, counted from i, are a multiple of
        // group. For "1234567" that is at i = 1 (6 left) and i = 4 (3 left), giving "1 234 567".
        if (grouping && i > 0 && (digitCount - i) % group == 0)
            *out++ = ' ';
        *out++ = digits[i];
    }
    *out = 0;
    *size = width + 1;
    return block;
}
} // namespace

void CFastString::SetNatural(u32 value, bool grouping, u32 minWidth, bool zeroPad, bool hex)
{
    // Sixteen bytes hold any u32 as 10 decimal or 8 hex digits plus the terminator.
    char digits[16];
    {
        CNumericLocaleScope scope;
        std::snprintf(digits, sizeof(digits), hex ? "%X" : "%u", value);
    }
    u32 size;
    char* block =
        LayOutDigits(hex ? "0x" : "", digits, hex ? 4 : 3, grouping, minWidth, zeroPad ? '0' : ' ', &size);
    Adopt(block, size);
}

void CFastString::SetInteger(s32 value, bool grouping, u32 minWidth)
{
    char rendered[16];
    {
        CNumericLocaleScope scope;
        std::snprintf(rendered, sizeof(rendered), "%d", value);
    }
    // The minus sign is not counted in the groups and stays with the digits.
    const bool negative = rendered[0] == '-';
    u32 size;
    // Example: -1234567 splits into the prefix "-" and the digits "1234567" and comes out as "-1
    // 234 567".
    char* block =
        LayOutDigits(negative ? "-" : "", rendered + (negative ? 1 : 0), 3, grouping, minWidth, ' ', &size);
    Adopt(block, size);
}

void CFastString::SetReal(f32 value, u32 digits)
{
    char fmt[16];
    // Builds a format such as "%.3g" for digits 3; "%%" writes a literal percent sign.
    std::snprintf(fmt, sizeof(fmt), "%%.%ug", digits);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // Goes through Format, so the result replaces the string. The float is passed as a double,
    // which is what %g reads.
    Format(fmt, static_cast<double>(value));
#pragma GCC diagnostic pop
}

// ---------------------------------------------------------------------------
// Text to numbers

bool CFastString::ToInteger(s32& out) const
{
    return ToIntegerOrHex(out, false);
}

bool CFastString::ToIntegerOrHex(s32& out, bool hex) const
{
    // Parses a copy with every blank removed, interior ones included: " 1 2 " reads as 12.
    CFastString copy(*this);
    copy.RemoveChars(kBlanks);
    // The result is clamped to the s32 range: "99999999999" gives 2147483647.
    out = static_cast<s32>(ParseWhole(copy.GetText(), hex ? 16 : 10, -0x80000000LL, 0x7FFFFFFFLL));
    // Any nonzero value is a success. A zero is a success only when the text is made only of '0's.
    return out != 0 || SpellsZero(copy.GetText(), copy.GetLength());
}

bool CFastString::ToNaturalOrHex(u32& out, bool hex) const
{
    CFastString copy(*this);
    copy.RemoveChars(kBlanks);
    // The whole u32 range reads back; a negative number wraps as the C
    // library's unsigned conversion does.
    out = static_cast<u32>(ParseWhole(copy.GetText(), hex ? 16 : 10, -0x80000000LL, 0xFFFFFFFFLL));
    return out != 0 || SpellsZero(copy.GetText(), copy.GetLength());
}

bool CFastString::ToReal(f32& out) const
{
    CFastString copy(*this);
    copy.RemoveChars(kBlanks);
    {
        CNumericLocaleScope scope;
        out = std::strtof(copy.GetText(), nullptr);
    }
    if (out != 0.0f)
        return true;
    // A zero: accept it only when the mantissa spells zero.
    if (!copy.TruncateAtChar('d', true) && !copy.TruncateAtChar('D', true) && !copy.TruncateAtChar('e', true))
        copy.TruncateAtChar('E', true);
    if (copy.GetLength() > 0 && (copy.m_Data[0] == '+' || copy.m_Data[0] == '-'))
        copy.KeepRight(copy.GetLength() - 1);
    copy.RemoveChars("0");
    // Text such as "abc" keeps characters after the '0's are removed and is rejected.
    return copy.GetLength() == 0 || (copy.GetLength() == 1 && copy.m_Data[0] == '.');
}

// ---------------------------------------------------------------------------
// Comparison

s32 CFastString::Compare(const CFastString& other, u32 n) const
{
    // n == 0 compares the whole strings.
    if (n == 0)
        return Sign(std::strcmp(m_Data, other.m_Data));
    // A prefix compare runs only when n is below both sizes; otherwise the result is -1.
    if (n < m_Count && n < other.m_Count)
        return Sign(std::strncmp(m_Data, other.m_Data, n));
    return -1;
}

s32 CFastString::CompareNoCase(const CFastString& other, u32 n) const
{
    // Case-insensitive comparison uses the locale object that NumericLocaleC returns.
    if (n == 0)
        return Sign(strcasecmp_l(m_Data, other.m_Data, NumericLocaleC()));
    if (n < m_Count && n < other.m_Count)
        return Sign(strncasecmp_l(m_Data, other.m_Data, n, NumericLocaleC()));
    return -1;
}

// ---------------------------------------------------------------------------
// Search

s32 CFastString::FindChar(char c, u32 start) const
{
    const u32 length = GetLength();
    if (start >= length)
        return -1;
    // The search is bounded by the length, so the terminator is never found and c == 0 gives -1.
    const void* found = std::memchr(m_Data + start, c, length - start);
    return found ? static_cast<s32>(static_cast<const char*>(found) - m_Data) : -1;
}

s32 CFastString::ReverseFindChar(char c, u32 start) const
{
    const u32 length = GetLength();
    if (length == 0)
        return -1;
    // A start past the end is clamped to the last character.
    if (start > length - 1)
        start = length - 1;
    // Counts i down from start to 0 inclusive without wrapping the unsigned index.
    for (u32 i = start + 1; i-- > 0;)
        if (m_Data[i] == c)
            return static_cast<s32>(i);
    return -1;
}

s32 CFastString::FindOneOf(const char* set, u32 start) const
{
    const u32 length = GetLength();
    if (set == nullptr || start >= length)
        return -1;
    // strcspn stops at the terminator, so index equals the length when no character of the set
    // occurs.
    const u32 index = start + static_cast<u32>(std::strcspn(m_Data + start, set));
    return (index < length && m_Data[index] != 0) ? static_cast<s32>(index) : -1;
}

s32 CFastString::Find(const char* sub, u32 start, bool caseSensitive) const
{
    // start may equal the length, which searches the empty tail.
    if (sub == nullptr || start > GetLength())
        return -1;
    if (caseSensitive)
    {
        const char* found = std::strstr(m_Data + start, sub);
        return found ? static_cast<s32>(found - m_Data) : -1;
    }
    // Ignores case by uppercasing copies of both strings. The copies keep the same lengths, so an
    // index found in them is valid here too.
    CFastString text(*this);
    text.MakeUpper();
    CFastString pattern(sub);
    pattern.MakeUpper();
    const char* found = std::strstr(text.m_Data + start, pattern.m_Data);
    return found ? static_cast<s32>(found - text.m_Data) : -1;
}

// ---------------------------------------------------------------------------
// Cutting and editing

void CFastString::KeepLeft(u32 n)
{
    if (n >= GetLength())
        return;
    Assign(m_Data, n);
}

void CFastString::KeepRight(u32 n)
{
    const u32 length = GetLength();
    // n equal to the length rewrites the same text in place through Assign's same-size path.
    if (n > length)
        return;
    Assign(m_Data + length - n, n);
}

bool CFastString::TruncateAtChar(char c, bool dropChar)
{
    const s32 index = FindChar(c);
    if (index < 0)
        return false;
    // Example: "key=value" with '=' becomes "key" when the character is dropped and "key=" when it
    // is kept.
    Assign(m_Data, static_cast<u32>(index) + (dropChar ? 0 : 1));
    return true;
}

bool CFastString::KeepAfterChar(char c, bool dropChar)
{
    const s32 index = FindChar(c);
    if (index < 0)
        return false;
    // Example: "key=value" with '=' becomes "value" when the character is dropped and "=value"
    // when it is kept.
    const u32 from = static_cast<u32>(index) + (dropChar ? 1 : 0);
    Assign(m_Data + from, GetLength() - from);
    return true;
}

bool CFastString::RemovePrefix(const char* prefix, bool trimBefore, bool trimAfter)
{
    if (trimBefore)
        TrimLeft(kBlanks);
    if (prefix == nullptr)
        return false;
    const size_t prefixLength = std::strlen(prefix);
    // The compare is case-sensitive. On a mismatch the leading trim has already been applied.
    if (prefixLength > GetLength() || std::strncmp(m_Data, prefix, prefixLength) != 0)
        return false;
    Assign(m_Data + prefixLength, GetLength() - static_cast<u32>(prefixLength));
    if (trimAfter)
        TrimLeft(kBlanks);
    return true;
}

void CFastString::TrimLeft(const char* set)
{
    const u32 length = GetLength();
    u32 first = 0;
    // A null set matches nothing, so nothing is trimmed.
    while (first < length && InSet(set, m_Data[first]))
        ++first;
    if (first > 0)
        Assign(m_Data + first, length - first);
}

void CFastString::TrimRight(const char* set)
{
    const u32 length = GetLength();
    u32 end = length;
    while (end > 0 && InSet(set, m_Data[end - 1]))
        --end;
    if (end < length)
        Assign(m_Data, end);
}

void CFastString::RemoveChars(const char* set)
{
    const u32 length = GetLength();
    u32 kept = 0;
    // The first pass counts the kept characters so that the new block has exactly the needed size.
    // When nothing would be removed, the string is left as it is.
    for (u32 i = 0; i < length; ++i)
        if (!InSet(set, m_Data[i]))
            ++kept;
    if (kept == length)
        return;
    char* block = new char[static_cast<size_t>(kept) + 1];
    u32 out = 0;
    for (u32 i = 0; i < length; ++i)
        if (!InSet(set, m_Data[i]))
            block[out++] = m_Data[i];
    block[kept] = 0;
    Adopt(block, kept + 1);
}

void CFastString::MapChars(u32 index, s32 count, char (*map)(char))
{
    const u32 length = GetLength();
    if (index >= length)
        return;
    // A negative count runs to the end. u64 keeps index + count from wrapping. Example: index 2,
    // count 3, length 4 gives end 5, clamped to 4.
    const u64 end = count < 0 ? length : static_cast<u64>(index) + static_cast<u32>(count);
    const u32 last = end < length ? static_cast<u32>(end) : length;
    for (u32 i = index; i < last; ++i)
        m_Data[i] = map(m_Data[i]);
}

void CFastString::MakeUpper(u32 index, s32 count)
{
    MapChars(index, count, &AsciiUpper);
}

void CFastString::MakeLower(u32 index, s32 count)
{
    MapChars(index, count, &AsciiLower);
}

bool CFastString::Replace(const char* oldText, const char* newText, u32 start, u32 count)
{
    // An empty pattern matches everywhere and would only insert newText.
    if (oldText == nullptr || oldText[0] == 0)
        return false;
    if (newText == nullptr)
        newText = "";
    const u32 oldLength = static_cast<u32>(std::strlen(oldText));
    const u32 newLength = static_cast<u32>(std::strlen(newText));
    // A count of 0 means one replacement. Example: "aaa" with "a" to "b" and count 2 gives "baa",
    // then "bba".
    const u32 limit = count == 0 ? 1 : count;
    u32 position = start;
    u32 done = 0;
    while (done < limit && position <= GetLength())
    {
        const char* found = std::strstr(m_Data + position, oldText);
        if (found == nullptr)
            break;
        const u32 index = static_cast<u32>(found - m_Data);
        const u32 length = GetLength();
        const u32 tail = length - index - oldLength;
        const size_t size = static_cast<size_t>(index) + newLength + tail + 1;
        char* block = new char[size];
        std::memcpy(block, m_Data, index);
        std::memcpy(block + index, newText, newLength);
        std::memcpy(block + index + newLength, m_Data + index + oldLength, tail);
        block[size - 1] = 0;
        Adopt(block, static_cast<u32>(size));
        // The next search starts where the previous match began.
        position = index;
        ++done;
    }
    return done > 0;
}

// ---------------------------------------------------------------------------
// Tokens

bool CFastString::GetToken(u32& index, CFastString& out, const char* delimiters) const
{
    // Null delimiters act as an empty set, so the rest of the string is one token.
    if (delimiters == nullptr)
        delimiters = "";
    const u32 length = GetLength();
    u32 position = 0;
    // Each step skips one token and the run of delimiters after it. Example: "a,,b,c" with "," and
    // index 1 skips "a" and ",,", returns "b" and sets index to 2. Leading delimiters are not
    // skipped, so ",a" gives an empty token 0.
    for (u32 k = 0; k < index; ++k)
    {
        position += static_cast<u32>(std::strcspn(m_Data + position, delimiters));
        if (position >= length)
            return false;
        position += static_cast<u32>(std::strspn(m_Data + position, delimiters));
    }
    if (position >= length)
        return false;
    const u32 end = position + static_cast<u32>(std::strcspn(m_Data + position, delimiters));
    out.Assign(m_Data + position, end - position);
    ++index;
    return true;
}

bool CFastString::NextToken(CFastStringTokenizer& tokenizer) const
{
    const char* delimiters = tokenizer.m_Delimiters ? tokenizer.m_Delimiters : "";
    // A count of 0 restarts tokenizing from the start of the string.
    if (tokenizer.m_Count == 0)
        tokenizer.m_Position = 0;
    const u32 length = GetLength();
    const u32 position = tokenizer.m_Position;
    if (position < length && m_Data[position] != 0)
    {
        const u32 end = position + static_cast<u32>(std::strcspn(m_Data + position, delimiters));
        tokenizer.m_Token.Assign(m_Data + position, end - position);
        ++tokenizer.m_Count;
        // Moves past the whole run of delimiters, so consecutive delimiters never yield empty
        // tokens after the first one.
        const u32 next = end + static_cast<u32>(std::strspn(m_Data + end, delimiters));
        tokenizer.m_Position = next;
        // m_AtEnd is 1 when only delimiters or nothing follow the token.
        tokenizer.m_AtEnd = (next >= length || m_Data[next] == 0) ? 1 : 0;
        return true;
    }
    // At the end the tokenizer state is reset, so the next call starts again from the first token.
    tokenizer.m_AtEnd = 0;
    tokenizer.m_Count = 0;
    tokenizer.m_Position = 0;
    tokenizer.m_Token.Clear();
    return false;
}
