#include "foundation/base/ClassicArchive.h"

#include <bit>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/NumericLocale.h"

namespace
{

// The one line buffer shared by every archive's text reads and writes.
constexpr u32 kLineBufferSize = CClassicArchive::LINE_MAX_CHARS + 1;
// Holds up to LINE_MAX_CHARS characters plus a terminator on reads; on writes WriteFormattedLine
// keeps at most 1997 characters so that WriteLine can add CR LF inside the 2000 bytes.
char s_Line[kLineBufferSize];
// Counts the characters in s_Line, without terminator or CR LF; WriteLine resets it to 0 after
// each line.
u32 s_LineLength = 0;

// Thrown in the same form as a memory stream's short read (code 0, empty text), so callers catch
// one type for a refused size and for a real end of data.
[[noreturn]] void ThrowShortRead()
{
    throw CClassicBufferException(0, CFastString());
}

// Bytes of count values of size bytes, refusing what no 32-bit stream can hold.
u32 BinaryByteCount(u32 count, u32 size, bool* fits)
{
    // Multiplied in 64 bits: a count of 0x40000000 with size 4 gives 0x100000000, which does not
    // fit, so the result is 0 with fits false.
    const u64 bytes = static_cast<u64>(count) * size;
    *fits = bytes <= 0xFFFFFFFFull;
    return *fits ? static_cast<u32>(bytes) : 0;
}

// Reverses the bytes of each of count values in place, so a size of 1 changes nothing; only the
// big-endian branches reference it, so little-endian builds never call it.
[[maybe_unused]] void ByteSwap(u8* bytes, u32 count, u32 size)
{
    for (u32 i = 0; i < count; ++i)
    {
        u8* value = bytes + static_cast<size_t>(i) * size;
        for (u32 a = 0, b = size - 1; a < b; ++a, --b)
        {
            const u8 t = value[a];
            value[a] = value[b];
            value[b] = t;
        }
    }
}

} // namespace

CClassicArchive::CClassicArchive() : m_Buffer(nullptr), m_IsWriting(0), m_IsText(0) {}

CClassicArchive::~CClassicArchive()
{
    // A lent stream from the pointer forms of OpenWrite/OpenRead, or one already detached, is left
    // alone.
    if (m_OwnsBuffer)
        delete m_Buffer;
}

// Reads and writes nothing, leaving the reference as it is.
void CClassicArchive::ArchiveNodRef(CMwNod*& /*node*/) {}

void CClassicArchive::ArchiveFidRef(CSystemFid*& /*fid*/) {}

bool CClassicArchive::IsRFlagSet() const
{
    return false;
}

bool CClassicArchive::WasLastNodRefStored() const
{
    return false;
}

void CClassicArchive::SetBuffer(CClassicBuffer* stream)
{
    m_Buffer = stream;
    // A null stream is never owned, so the destructor then has nothing to delete.
    m_OwnsBuffer = stream != nullptr;
    // A pending LF skip belongs to the old stream; keeping it would swallow the first byte of the
    // new one when that byte is an LF.
    m_SkipLineFeed = false;
}

CClassicBuffer* CClassicArchive::DetachBuffer()
{
    CClassicBuffer* stream = m_Buffer;
    m_Buffer = nullptr;
    m_OwnsBuffer = false;
    return stream;
}

void CClassicArchive::OpenWrite(CClassicBufferMemory* stream, bool clear)
{
    SetBuffer(stream);
    // Cleared after SetBuffer because this form lends the stream; the unique_ptr form sets
    // ownership back after this call returns.
    m_OwnsBuffer = false;
    if (clear && stream != nullptr)
        stream->Clear();
    m_IsWriting = 1;
}

void CClassicArchive::OpenWrite(std::unique_ptr<CClassicBufferMemory> stream, bool clear)
{
    CClassicBufferMemory* given = stream.release();
    OpenWrite(given, clear);
    // Must come after the delegated call, which has just cleared ownership.
    m_OwnsBuffer = given != nullptr;
}

void CClassicArchive::OpenRead(CClassicBufferMemory* stream, bool rewind)
{
    SetBuffer(stream);
    m_OwnsBuffer = false;
    if (rewind && stream != nullptr)
        stream->Rewind();
    m_IsWriting = 0;
}

void CClassicArchive::OpenRead(std::unique_ptr<CClassicBufferMemory> stream, bool rewind)
{
    CClassicBufferMemory* given = stream.release();
    OpenRead(given, rewind);
    m_OwnsBuffer = given != nullptr;
}

CClassicBuffer* CClassicArchive::CloseWrite()
{
    // The stream's own Close is not called; finishing or freeing it is left to the caller.
    return DetachBuffer();
}

CClassicBuffer* CClassicArchive::CloseRead()
{
    return DetachBuffer();
}

// ---------------------------------------------------------------------------
// Lines

bool CClassicArchive::ReadLine()
{
    s_LineLength = 0;
    // Taken and cleared before the loop so that it applies only to the first byte of this line.
    const bool skipLineFeed = m_SkipLineFeed;
    m_SkipLineFeed = false;
    for (bool first = true;; first = false)
    {
        u8 c;
        // Read throws at the end of the stream, so a last line without its CR LF ends in an
        // exception rather than a short line.
        m_Buffer->Read(&c, 1);
        if (first && skipLineFeed && c == '\n')
            continue;
        if (c == '|')
        {
            m_Buffer->Read(&c, 1);
            // '|' CR LF marks a continuation: the line so far, without the '|', is returned as
            // continued.
            if (c == '\r')
            {
                u8 lf;
                m_Buffer->Read(&lf, 1);
                s_Line[s_LineLength] = 0;
                return true;
            }
            // Any other character after '|' is taken as it is ("||" gives '|').
        }
        // A CR is stored like any character and removed only when an LF follows: "ab" CR LF stores
        // a, b, CR, then the LF drops the CR and leaves length 2; a lone CR stays in the line.
        if (c == '\n' && s_LineLength > 0 && s_Line[s_LineLength - 1] == '\r')
        {
            --s_LineLength;
            break;
        }
        if (s_LineLength >= LINE_MAX_CHARS)
        {
            // This character is dropped; the rest is the next line. A dropped
            // CR is the physical line's end: its LF is not a line of its own.
            m_SkipLineFeed = c == '\r';
            break;
        }
        s_Line[s_LineLength++] = static_cast<char>(c);
    }
    s_Line[s_LineLength] = 0;
    return false;
}

void CClassicArchive::WriteLine()
{
    // The caller leaves at most 1997 characters, so the CR LF land at most at 1997 and 1998,
    // inside the 2000-byte buffer; no terminator is written.
    s_Line[s_LineLength++] = '\r';
    s_Line[s_LineLength++] = '\n';
    m_Buffer->Write(s_Line, s_LineLength);
    s_LineLength = 0;
}

void CClassicArchive::WriteFormattedLine(const char* format, ...)
{
    int written;
    {
        // The locale scope ends before WriteLine and covers only the formatting.
        CNumericLocaleScope locale;
        va_list args;
        va_start(args, format);
        // Two bytes stay free for the CR LF.
        written = std::vsnprintf(s_Line, kLineBufferSize - 2, format, args);
        va_end(args);
    }
    // An encoding error from vsnprintf results in an empty line.
    if (written < 0)
        written = 0;
    // vsnprintf returns the length it would have written, not what it kept: a 2500-character
    // result keeps 1997 characters, and the count is clamped to match.
    s_LineLength =
        static_cast<u32>(written) < kLineBufferSize - 3 ? static_cast<u32>(written) : kLineBufferSize - 3;
    WriteLine();
}

u64 CClassicArchive::ReadLineUnsigned(bool hex)
{
    ReadLine();
    CNumericLocaleScope locale;
    char* end = nullptr;
    // strtoull skips leading spaces and stops at the first character that is not a digit, so
    // "12ab" reads 12; with base 16 it also accepts a 0x prefix.
    const unsigned long long value = std::strtoull(s_Line, &end, hex ? 16 : 10);
    return end == s_Line ? 0 : static_cast<u64>(value);
}

s64 CClassicArchive::ReadLineSigned(bool hex)
{
    // Hex text holds the value's bits, as WriteInt32 writes them, so it is parsed unsigned:
    // "ffffffff" gives 4294967295, which ReadInt32 turns into -1.
    if (hex)
        return static_cast<s64>(ReadLineUnsigned(true));
    ReadLine();
    CNumericLocaleScope locale;
    char* end = nullptr;
    const long long value = std::strtoll(s_Line, &end, 10);
    return end == s_Line ? 0 : static_cast<s64>(value);
}

// ---------------------------------------------------------------------------
// Binary

void CClassicArchive::ReadBinary(void* values, u32 count, u32 size)
{
    bool fits;
    const u32 bytes = BinaryByteCount(count, size, &fits);
    if (!fits)
        ThrowShortRead();
    m_Buffer->Read(values, bytes);
    if constexpr (std::endian::native == std::endian::big)
        ByteSwap(static_cast<u8*>(values), count, size);
}

void CClassicArchive::WriteBinary(const void* values, u32 count, u32 size)
{
    bool fits;
    const u32 bytes = BinaryByteCount(count, size, &fits);
    if (!fits)
        return;
    if constexpr (std::endian::native == std::endian::big)
    {
        std::string swapped(static_cast<const char*>(values), bytes);
        ByteSwap(reinterpret_cast<u8*>(swapped.data()), count, size);
        m_Buffer->Write(swapped.data(), bytes);
    }
    else
    {
        m_Buffer->Write(values, bytes);
    }
}

// ---------------------------------------------------------------------------
// Unsigned integers

// Unsigned values of 1, 2 or 4 bytes: binary as they lie, or one decimal
// (hexadecimal) line each; a line is read as a number and cut to the width
// (an 8-bit value keeps the low byte of what it read).
void CClassicArchive::ReadUnsigned(void* values, u32 count, u32 size, bool hex)
{
    // Binary reads land straight in the caller's array at the given width.
    if (!m_IsText)
        return ReadBinary(values, count, size);
    for (u32 i = 0; i < count; ++i)
    {
        const u64 value = ReadLineUnsigned(hex);
        // Any size other than 1 or 2 is stored as 4 bytes.
        if (size == 1)
            static_cast<u8*>(values)[i] = static_cast<u8>(value);
        else if (size == 2)
            static_cast<u16*>(values)[i] = static_cast<u16>(value);
        else
            static_cast<u32*>(values)[i] = static_cast<u32>(value);
    }
}

void CClassicArchive::WriteUnsigned(const void* values, u32 count, u32 size, bool hex)
{
    if (!m_IsText)
        return WriteBinary(values, count, size);
    for (u32 i = 0; i < count; ++i)
    {
        // Each width is widened to unsigned so that one %u or %x format serves all three.
        const unsigned value = size == 1   ? static_cast<const u8*>(values)[i]
                               : size == 2 ? static_cast<const u16*>(values)[i]
                                           : static_cast<const u32*>(values)[i];
        WriteFormattedLine(hex ? "%x" : "%u", value);
    }
}

void CClassicArchive::ReadNat8(u8* values, u32 count, bool hex)
{
    ReadUnsigned(values, count, 1, hex);
}

void CClassicArchive::WriteNat8(const u8* values, u32 count, bool hex)
{
    WriteUnsigned(values, count, 1, hex);
}

void CClassicArchive::ArchiveNat8(u8* values, u32 count, bool hex)
{
    if (m_IsWriting)
        WriteNat8(values, count, hex);
    else
        ReadNat8(values, count, hex);
}

void CClassicArchive::ReadNat16(u16* values, u32 count, bool hex)
{
    ReadUnsigned(values, count, 2, hex);
}

void CClassicArchive::WriteNat16(const u16* values, u32 count, bool hex)
{
    WriteUnsigned(values, count, 2, hex);
}

void CClassicArchive::ArchiveNat16(u16* values, u32 count, bool hex)
{
    if (m_IsWriting)
        WriteNat16(values, count, hex);
    else
        ReadNat16(values, count, hex);
}

void CClassicArchive::ReadNat32(u32* values, u32 count, bool hex)
{
    ReadUnsigned(values, count, 4, hex);
}

void CClassicArchive::WriteNat32(const u32* values, u32 count, bool hex)
{
    WriteUnsigned(values, count, 4, hex);
}

void CClassicArchive::ArchiveNat32(u32* values, u32 count, bool hex)
{
    if (m_IsWriting)
        WriteNat32(values, count, hex);
    else
        ReadNat32(values, count, hex);
}

void CClassicArchive::ReadNat32Hex(u32* values, u32 count)
{
    ReadNat32(values, count, true);
}

void CClassicArchive::WriteNat32Hex(const u32* values, u32 count)
{
    WriteNat32(values, count, true);
}

void CClassicArchive::ArchiveNat32Hex(u32* values, u32 count)
{
    ArchiveNat32(values, count, true);
}

// ---------------------------------------------------------------------------
// Signed integers

void CClassicArchive::ReadInt32(s32* values, u32 count, bool hex)
{
    if (!m_IsText)
        return ReadBinary(values, count, 4);
    for (u32 i = 0; i < count; ++i)
        values[i] = static_cast<s32>(static_cast<u32>(static_cast<u64>(ReadLineSigned(hex))));
}

void CClassicArchive::WriteInt32(const s32* values, u32 count, bool hex)
{
    if (!m_IsText)
        return WriteBinary(values, count, 4);
    for (u32 i = 0; i < count; ++i)
    {
        // Hex writes the two's-complement bits, -1 as "ffffffff", which ReadInt32 reads back as
        // -1.
        if (hex)
            WriteFormattedLine("%x", static_cast<unsigned>(values[i]));
        else
            WriteFormattedLine("%d", static_cast<int>(values[i]));
    }
}

void CClassicArchive::ArchiveInt32(s32* values, u32 count, bool hex)
{
    if (m_IsWriting)
        WriteInt32(values, count, hex);
    else
        ReadInt32(values, count, hex);
}

// ---------------------------------------------------------------------------
// Floats

void CClassicArchive::ReadReal(f32* values, u32 count)
{
    static_assert(sizeof(f32) == 4);
    if (!m_IsText)
        return ReadBinary(values, count, 4);
    for (u32 i = 0; i < count; ++i)
    {
        ReadLine();
        CNumericLocaleScope locale;
        // A line that does not parse reads 0; the conversion rounds straight
        // to float, so a text just above the largest float still reads as it
        // and only what lies beyond the float range becomes an infinity.
        values[i] = std::strtof(s_Line, nullptr);
    }
}

void CClassicArchive::WriteReal(const f32* values, u32 count)
{
    if (!m_IsText)
        return WriteBinary(values, count, 4);
    for (u32 i = 0; i < count; ++i)
        WriteFormattedLine("%f", static_cast<double>(values[i]));
}

void CClassicArchive::ArchiveReal(f32* values, u32 count)
{
    if (m_IsWriting)
        WriteReal(values, count);
    else
        ReadReal(values, count);
}

// ---------------------------------------------------------------------------
// Booleans

void CClassicArchive::ReadBool(u32* values, u32 count)
{
    if (!m_IsText)
        return ReadBinary(values, count, 4);
    for (u32 i = 0; i < count; ++i)
    {
        ReadLine();
        // Only the first character is checked, case included: "True" and "T" read 1, while "true",
        // "False" and an empty line read 0.
        values[i] = s_Line[0] == 'T' ? 1u : 0u;
    }
}

void CClassicArchive::WriteBool(const u32* values, u32 count)
{
    if (!m_IsText)
        return WriteBinary(values, count, 4);
    for (u32 i = 0; i < count; ++i)
        WriteFormattedLine("%s", values[i] != 0 ? "True" : "False");
}

void CClassicArchive::ArchiveBool(u32* values, u32 count)
{
    if (m_IsWriting)
        WriteBool(values, count);
    else
        ReadBool(values, count);
}

// ---------------------------------------------------------------------------
// Strings

void CClassicArchive::ReadString(CFastString* values, u32 count)
{
    for (u32 i = 0; i < count; ++i)
    {
        CFastString& value = values[i];
        if (m_IsText)
        {
            // Continued lines are joined with CR LF; the first line not
            // continued ends the string.
            std::string text;
            bool continued;
            do
            {
                // Each ReadLine overwrites s_Line, so its text is copied out before the next read.
                continued = ReadLine();
                text.append(s_Line, s_LineLength);
                if (continued)
                    text.append("\r\n", 2);
            } while (continued);
            value.SetBytes(static_cast<u32>(text.size()), text.data());
            continue;
        }
        u32 length = 0;
        // Binary form is a 4-byte little-endian length followed by that many bytes with no
        // terminator, as WriteString writes it.
        ReadBinary(&length, 1, 4);
        // The length comes from outside: it must fit in what the stream still
        // holds before anything is allocated for it.
        if (length > m_Buffer->GetRemaining() || length == 0xFFFFFFFFu)
            ThrowShortRead();
        // A string whose size already equals length + 1 keeps its storage; any other is resized
        // first.
        if (value.GetSize() != length + 1)
            value.Resize(length);
        try
        {
            if (length != 0)
                m_Buffer->Read(value.GetData(), length);
        }
        catch (...)
        {
            // Never leave the string without its terminator.
            value.Clear();
            throw;
        }
        // The stream holds no terminator, so one is added after the bytes.
        value.GetData()[length] = 0;
    }
}

void CClassicArchive::WriteString(const CFastString* values, u32 count)
{
    for (u32 i = 0; i < count; ++i)
    {
        const char* text = values[i].GetText();
        const u32 length = values[i].GetLength();
        if (!m_IsText)
        {
            // The length comes from GetLength, and the bytes follow without a terminator.
            WriteBinary(&length, 1, 4);
            if (length != 0)
                m_Buffer->Write(text, length);
            continue;
        }
        // The text goes out in runs straight from the string, a '|' written in
        // front of every '|' and of every CR that begins a CR LF; a string of
        // any length is written whole.
        u32 runStart = 0;
        // Each escaped character starts the next run, so it is written after its '|': "a|b" goes
        // out as "a", "|", "|b", giving "a||b"; "x" CR LF "y" becomes "x|" CR LF "y", which
        // ReadString reads back as two lines joined by CR LF. A CR not followed by LF is written
        // unchanged.
        for (u32 at = 0; at < length; ++at)
        {
            const bool escape =
                text[at] == '|' || (text[at] == '\r' && at + 1 < length && text[at + 1] == '\n');
            if (!escape)
                continue;
            if (at > runStart)
                m_Buffer->Write(text + runStart, at - runStart);
            m_Buffer->Write("|", 1);
            runStart = at;
        }
        if (length > runStart)
            m_Buffer->Write(text + runStart, length - runStart);
        // Every string ends with one unescaped CR LF, the line end that ReadLine stops on.
        m_Buffer->Write("\r\n", 2);
    }
}

void CClassicArchive::ArchiveString(CFastString* values, u32 count)
{
    if (m_IsWriting)
        WriteString(values, count);
    else
        ReadString(values, count);
}

// ---------------------------------------------------------------------------
// Raw bytes

void CClassicArchive::ReadData(void* bytes, u32 size)
{
    // Raw bytes ignore the text flag and are not byte-swapped.
    m_Buffer->Read(bytes, size);
}

void CClassicArchive::WriteData(const void* bytes, u32 size)
{
    m_Buffer->Write(bytes, size);
}

void CClassicArchive::ArchiveData(void* bytes, u32 size)
{
    if (m_IsWriting)
        WriteData(bytes, size);
    else
        ReadData(bytes, size);
}
