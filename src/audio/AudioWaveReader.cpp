/*
 * Implements the wave reader declared in the header. Open resets the reader, then lets ReadChunks
 * walk the chunk headers and check the format. Read, Skip and Reset keep m_DataPosition and the
 * stream's offset in step, and clamp every move to m_DataSize.
 */
#include "audio/AudioWaveReader.h"

#include <cstring>

namespace
{
u16 ReadU16(const u8* p)
{
    // RIFF fields are little-endian; for example, bytes 0x10 0x00 give 16.
    return static_cast<u16>(p[0] | (p[1] << 8));
}

u32 ReadU32(const u8* p)
{
    return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
           (static_cast<u32>(p[3]) << 24);
}
} // namespace

bool CAudioWaveReader::Open(const char* path)
{
    // Clears any earlier file, so a failed open leaves nothing behind.
    Close();
    if (!path || !m_Stream.Open(path, false, false, false))
        return false;
    bool ok = false;
    try
    {
        ok = ReadChunks();
    }
    catch (const CClassicBufferException&)
    {
        ok = false;
    }
    if (!ok)
    {
        Close();
        return false;
    }
    return true;
}

bool CAudioWaveReader::ReadChunks()
{
    const u64 fileSize = m_Stream.GetSize();
    u8 head[12];
    if (fileSize < sizeof(head) || m_Stream.Read(head, sizeof(head)) != sizeof(head))
        return false;
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return false;

    bool haveFormat = false;
    bool haveData = false;
    u64 position = sizeof(head);
    // Stops once both chunks are found; the bound requires a complete 8-byte header.
    while (!(haveFormat && haveData) && position + 8 <= fileSize)
    {
        u8 chunk[8];
        // Seeks again on each pass, because the previous body was only partly read or not read at
        // all.
        m_Stream.SetPosition(static_cast<u32>(position));
        if (m_Stream.Read(chunk, 8) != 8)
            return false;
        const u32 size = ReadU32(chunk + 4);
        const u64 body = position + 8;
        const u64 present = fileSize - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            u8 fmt[16];
            // Only the first 16 bytes are read; any extension is passed over by the step below.
            if (size < sizeof(fmt) || present < sizeof(fmt) || m_Stream.Read(fmt, sizeof(fmt)) != sizeof(fmt))
                return false;
            m_Format.m_FormatTag = ReadU16(fmt);
            m_Format.m_Channels = ReadU16(fmt + 2);
            m_Format.m_SamplesPerSec = ReadU32(fmt + 4);
            m_Format.m_AvgBytesPerSec = ReadU32(fmt + 8);
            m_Format.m_BlockAlign = ReadU16(fmt + 12);
            m_Format.m_BitsPerSample = ReadU16(fmt + 14);
            haveFormat = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0 && !haveData)
        {
            m_DataStart = static_cast<u32>(body);
            m_ClaimedDataSize = size;
            // A chunk claiming 1000 bytes with 600 present gives a size of 600 and a claimed size
            // of 1000.
            m_DataSize = static_cast<u32>(size <= present ? size : present);
            haveData = true;
        }
        // An odd size is followed by a pad byte: size 17 puts the next header at body + 18.
        position = body + static_cast<u64>(size) + (size & 1u);
    }
    if (!haveFormat || !haveData)
        return false;
    const SAudioWaveFormat& f = m_Format;
    if (f.m_FormatTag != 1 || (f.m_BitsPerSample != 8 && f.m_BitsPerSample != 16))
        return false;
    if (f.m_Channels == 0 || f.m_SamplesPerSec == 0 || f.m_BlockAlign == 0 || f.m_AvgBytesPerSec == 0)
        return false;
    if (m_DataSize == 0)
        return false;
    // The walk may have gone past the data, so the reader returns to its start.
    Reset();
    return true;
}

void CAudioWaveReader::Close()
{
    if (m_Stream.IsOpen())
        m_Stream.Close();
    m_Format = SAudioWaveFormat();
    m_DataStart = 0;
    m_DataSize = 0;
    m_ClaimedDataSize = 0;
    m_DataPosition = 0;
}

u32 CAudioWaveReader::Read(void* dst, u32 n)
{
    if (!m_Stream.IsOpen() || !dst)
        return 0;
    // Cannot wrap, since every move is clamped to the data present.
    const u32 left = m_DataSize - m_DataPosition;
    if (n > left)
        n = left;
    if (n == 0)
        return 0;
    try
    {
        if (m_Stream.Read(dst, n) != n)
            return 0;
    }
    catch (const CClassicBufferException&)
    {
        // The stream closed itself; the reader answers nothing from now on.
        return 0;
    }
    m_DataPosition += n;
    return n;
}

u32 CAudioWaveReader::Skip(u32 n)
{
    if (!m_Stream.IsOpen())
        return 0;
    const u32 left = m_DataSize - m_DataPosition;
    if (n > left)
        n = left;
    m_DataPosition += n;
    // Seeks to an absolute offset, so the stream matches the new data position.
    m_Stream.SetPosition(m_DataStart + m_DataPosition);
    return n;
}

void CAudioWaveReader::Reset()
{
    if (!m_Stream.IsOpen())
        return;
    m_DataPosition = 0;
    m_Stream.SetPosition(m_DataStart);
}
