// CAudioWaveReader: reads the PCM samples of a RIFF/WAVE file through the
// system layer's file stream. Open walks the chunks (any order, unknown ones
// skipped, the pad byte after an odd-sized chunk honoured) to "fmt " and
// "data" and keeps the format and the data size; then the data is read,
// skipped and rewound. Only PCM (format tag 1) of 8 or 16 bits is taken.
// Every size is checked against the file: a data chunk claiming more than
// the file holds gives the bytes present (IsDataTruncated tells so), and
// reads never go past the data present.
#pragma once

#include "foundation/base/MwTypes.h"
#include "system/SystemFileStream.h"

// The fields of the file's format chunk.
struct SAudioWaveFormat
{
    u16 m_FormatTag = 0;
    u16 m_Channels = 0;
    u32 m_SamplesPerSec = 0;
    u32 m_AvgBytesPerSec = 0;
    u16 m_BlockAlign = 0;
    u16 m_BitsPerSample = 0;
};

class CAudioWaveReader
{
public:
    CAudioWaveReader() = default;
    ~CAudioWaveReader() { Close(); }
    CAudioWaveReader(const CAudioWaveReader&) = delete;
    CAudioWaveReader& operator=(const CAudioWaveReader&) = delete;

    // False (the reader closed) for a file that cannot be read, is not a
    // RIFF/WAVE file, has no format or data chunk, is not 8- or 16-bit PCM,
    // has 0 channels, rate, block alignment or average bytes a second, or
    // has no data byte. On success the reader stands at the data's start.
    bool Open(const char* path);
    void Close();
    bool IsOpen() const { return m_Stream.IsOpen(); }

    // Reads up to n data bytes; the count read (short at the data's end or
    // on a read error).
    u32 Read(void* dst, u32 n);
    // Moves forward by up to n data bytes; the count skipped.
    u32 Skip(u32 n);
    // Back to the data's start.
    void Reset();

    const SAudioWaveFormat& GetFormat() const { return m_Format; }
    // The data bytes present in the file.
    u32 GetDataSize() const { return m_DataSize; }
    // The size the data chunk claims.
    u32 GetClaimedDataSize() const { return m_ClaimedDataSize; }
    bool IsDataTruncated() const { return m_ClaimedDataSize != m_DataSize; }
    // Offset of the reader in the data.
    u32 GetDataPosition() const { return m_DataPosition; }

private:
    bool ReadChunks();

    CSystemFileStream m_Stream;
    SAudioWaveFormat m_Format;
    u32 m_DataStart = 0;
    u32 m_DataSize = 0;
    u32 m_ClaimedDataSize = 0;
    u32 m_DataPosition = 0;
};
