/*
 * Implements the counted byte block of a WAV sample and the sample that reads a WAV file's header,
 * then its PCM data, either whole or in streaming blocks. Open fills the format record and the
 * buffer description through a temporary reader. LoadAll and StreamRead later open their own
 * reader on the stored file name and keep it between reads, with m_ReaderPosition recording where
 * it stands, so a read that continues where the last one ended needs no seek. The block's bytes
 * are allocated only when first needed, sized by SetBlockSize, and added to a static total. Clone
 * shares the block, so freeing its bytes affects every sample sharing it.
 */
#include "audio/SoundSample.h"
#include "foundation/base/Log.h"

#include <cstring>

u32 CSoundSampleData::Release()
{
    // The count is read into left before any delete, so the return value never touches the freed
    // block.
    const u32 left = --m_RefCount;
    if (left == 0)
        delete this;
    return left;
}

void CSoundSampleData::Allocate(u32 size)
{
    // FreeBytes must run before m_Size changes, because it subtracts m_Size from the static total;
    // in the other order the new size would be subtracted.
    FreeBytes();
    // The size is recorded even for 0, so GetSize then reports 0 with no bytes behind it.
    m_Size = size;
    if (size == 0)
        return;
    m_Bytes.reset(new u8[size]);
    s_TotalAllocated += size;
}

void CSoundSampleData::FreeBytes()
{
    if (!m_Bytes)
        return;
    m_Bytes.reset();
    // Subtracts the size that Allocate added, keeping s_TotalAllocated equal to the bytes of the
    // live blocks.
    s_TotalAllocated -= m_Size;
}

CSoundSample::CSoundSample() : m_Data(CMwNodRef<CSoundSampleData>::Adopt(new CSoundSampleData)) {}

CSoundSample::~CSoundSample()
{
    Close();
}

bool CSoundSample::Open(const char* fileName)
{
    if (!m_Data)
        m_Data = CMwNodRef<CSoundSampleData>::Adopt(new CSoundSampleData);
    m_Data->m_FileName = fileName ? fileName : "";
    CAudioWaveReader reader;
    if (!reader.Open(m_Data->m_FileName.GetText()))
        return false;
    // Truncated data is only logged; the description below takes the reader's data size, the bytes
    // the file really holds, not the claimed size.
    if (reader.IsDataTruncated())
    {
        LogLine.Clear();
        LogLine << "Sound sample : the data of '" << m_Data->m_FileName.GetText() << "' claims "
                << reader.GetClaimedDataSize() << " bytes, the file holds " << reader.GetDataSize() << "\r\n";
        LogFlush();
    }
    const SAudioWaveFormat& f = reader.GetFormat();
    SSoundWaveFormat& format = m_Data->m_Format;
    format.m_FormatTag = f.m_FormatTag;
    format.m_Channels = f.m_Channels;
    format.m_SamplesPerSec = f.m_SamplesPerSec;
    format.m_AvgBytesPerSec = f.m_AvgBytesPerSec;
    format.m_BlockAlign = f.m_BlockAlign;
    format.m_BitsPerSample = f.m_BitsPerSample;
    format.m_ExtraSize = 0;
    m_Description.m_Size = 36;
    m_Description.m_BufferBytes = reader.GetDataSize();
    m_Description.m_Reserved = 0;
    // The description points into the data block's format record; Close clears this pointer when
    // it releases the block.
    m_Description.m_Format = &format;
    std::memset(m_Description.m_Algorithm3d, 0, sizeof(m_Description.m_Algorithm3d));
    return true;
}

void CSoundSample::Close()
{
    // Only this sample's reference is released; a clone's reference keeps the block alive.
    m_Data.Reset();
    m_Description.m_Format = nullptr;
    m_Reader.reset();
    // -1 means the reader's place is unknown, so the next StreamRead asks the reader itself.
    m_ReaderPosition = -1;
}

void CSoundSample::Rewind()
{
    if (m_Reader)
    {
        m_Reader->Reset();
        m_ReaderPosition = 0;
    }
}

void CSoundSample::SetBlockSize(u32 n)
{
    if (!m_Data)
        return;
    const u32 dataSize = GetDataSize();
    // For example, with 4000 data bytes the limit is 1048576, so a request for 2000000 bytes gets
    // 1048576; with 3000000 data bytes the limit is 3000000.
    const u32 limit = dataSize > MaxStreamBlockBeyondData ? dataSize : MaxStreamBlockBeyondData;
    if (n > limit)
        n = limit;
    // A new size goes through Allocate, which drops the old bytes, so the block's contents are
    // lost on any resize.
    if (m_Data->GetSize() == n)
        return;
    m_Data->Allocate(n);
}

void CSoundSample::LoadAll()
{
    if (!m_Data || m_Data->GetBytes() || GetDataSize() == 0)
        return;
    if (!OpenReader())
        return;
    SetBlockSize(GetDataSize());
    u32 bytesRead = 0, nextOffset = 0, tailLength = 0;
    // Reads from 0 for the whole data, so the end is always reached; a full read leaves bytesRead
    // equal to the block size, and FillSilence then does nothing.
    StreamRead(0, GetDataSize(), false, bytesRead, nextOffset, tailLength);
    // The reader is dropped after a full load, and the position goes back to unknown.
    m_Reader.reset();
    m_ReaderPosition = -1;
}

bool CSoundSample::OpenReader()
{
    m_Reader = std::make_unique<CAudioWaveReader>();
    m_ReaderPosition = -1;
    // The file may have changed since Open: never read past the size the
    // description was made with.
    if (!m_Reader->Open(m_Data->m_FileName.GetText()) || m_Reader->GetDataSize() < GetDataSize())
    {
        m_Reader.reset();
        return false;
    }
    return true;
}

void CSoundSample::FillSilence(u32 from)
{
    const u32 size = m_Data->GetSize();
    if (from >= size)
        return;
    const SSoundWaveFormat& format = m_Data->m_Format;
    // 8-bit PCM samples are unsigned, so silence is the midpoint 0x80; the wider formats are
    // signed, so silence is 0.
    std::memset(m_Data->GetBytes() + from, format.m_BitsPerSample == 8 ? 0x80 : 0, size - from);
}

// A looping read always fills the whole length, wrapping from the data's end
// to its start as often as needed; the next offset is then
// (from + length) mod the data size and the tail length is the first piece,
// the bytes from `from` to the data's end. A read that stops at the data's
// end without looping leaves silence in the rest of the block; the bytes
// read it answers are the data bytes only.
bool CSoundSample::StreamRead(u32 from, u32 length, bool loop, u32& bytesRead, u32& nextOffset,
                              u32& tailLength)
{
    bytesRead = 0;
    nextOffset = 0;
    tailLength = 0;
    const u32 size = GetDataSize();
    if (!m_Data || size == 0)
        return true;
    // An offset past the data is wrapped: from 5000 with 4000 data bytes becomes 1000.
    if (from >= size)
        from %= size;

    // Bytes freed by FreeData are allocated again here at the block's recorded size.
    if (!m_Data->GetBytes())
        m_Data->Allocate(m_Data->GetSize());
    // When no reader can be opened, the block is silenced and the call answers as if the end was
    // reached, with 0 bytes read.
    if (!m_Reader && !OpenReader())
    {
        if (m_Data->GetBytes())
            FillSilence(0);
        return true;
    }
    u8* block = m_Data->GetBytes();
    if (length > m_Data->GetSize())
        length = m_Data->GetSize();
    if (!block || length == 0)
        return false;

    // A reader just opened stands at the data's start.
    const u32 position =
        m_ReaderPosition >= 0 ? static_cast<u32>(m_ReaderPosition) : m_Reader->GetDataPosition();
    // The reader only moves forward, so going back means a Reset and then a Skip from the data's
    // start.
    if (position != from)
    {
        if (from > position)
            m_Reader->Skip(from - position);
        else
        {
            m_Reader->Reset();
            m_Reader->Skip(from);
        }
    }

    u32 count = length;
    bool endReached = false;
    // The sum is made in 64 bits so that from + length cannot wrap. Example: from 3000, length
    // 2000, size 4000 gives count 1000 and tailLength 1000.
    if (static_cast<u64>(from) + length >= size)
    {
        count = size - from;
        tailLength = count;
        endReached = true;
    }

    bytesRead = m_Reader->Read(block, count);
    nextOffset = from + bytesRead;

    bool wrapped = false;
    // Reached only at the data's end, and either when the read did not cover the whole data or
    // when a looping read still has bytes to fill. A non-looping whole-data read keeps the reader
    // at the end.
    if (nextOffset == size && (count != size || (loop && count < length)))
    {
        m_Reader->Reset();
        nextOffset = 0;
        if (loop && count < length)
        {
            wrapped = true;
            // Example: size 4000, from 3000, length 10000 and looping. The first read takes 1000,
            // then pieces of 4000, 4000 and 1000 follow, so bytesRead is 10000 and nextOffset is
            // 1000.
            u32 remaining = length - count;
            while (remaining > 0)
            {
                const u32 piece = remaining < size ? remaining : size;
                const u32 got = m_Reader->Read(block + bytesRead, piece);
                bytesRead += got;
                remaining -= piece;
                // A short read ends the wrapping, and the rest of the block is silenced below.
                if (got < piece)
                    break;
                // The reader goes back to the start only after a full pass of the data.
                if (piece == size)
                    m_Reader->Reset();
            }
            nextOffset = m_Reader->GetDataPosition();
            if (bytesRead < length)
                FillSilence(bytesRead); // a read error: no stale bytes
        }
        else
        {
            // A non-looping stream that hit the end drops its reader, so the next read opens a
            // fresh one.
            m_Reader.reset();
        }
    }
    if (endReached && !wrapped)
        FillSilence(bytesRead);
    // With no reader the position is -1, so OpenReader's fresh reader is asked for its place.
    m_ReaderPosition = m_Reader ? static_cast<s32>(nextOffset) : -1;
    return endReached;
}

CSoundSample* CSoundSample::Clone() const
{
    CSoundSample* copy = new CSoundSample;
    // The block the constructor made is replaced by the shared one, so both samples read and free
    // the same bytes.
    copy->m_Data = m_Data;
    copy->m_Description = m_Description;
    // The recorded buffer is not carried over, and neither is the reader, so the clone opens its
    // own reader on its first stream read.
    copy->m_RecordedBuffer = nullptr;
    return copy;
}

void CSoundSample::FreeData()
{
    // The bytes are freed for every sample that shares the block; the block keeps its size, so
    // StreamRead allocates them again.
    if (m_Data)
        m_Data->FreeBytes();
}
