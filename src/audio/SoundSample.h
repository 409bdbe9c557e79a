// CSoundSample: the sample of one WAV file, as a sound buffer needs it: the
// buffer description (the sample's format and data size) and the PCM bytes,
// loaded whole (LoadAll) or a block at a time for streaming (StreamRead).
// Open reads only the header; the data is read later through a WAV reader
// kept open while a stream runs. CSoundSampleData is the byte block, counted
// (a clone shares it) and holding the file name and the format record.
#pragma once

#include "audio/AudioWaveReader.h"
#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"

#include <memory>

// A copy of the file's format (the WAVEFORMATEX fields; extra size 0).
struct SSoundWaveFormat
{
    u16 m_FormatTag = 0;
    u16 m_Channels = 0;
    u32 m_SamplesPerSec = 0;
    u32 m_AvgBytesPerSec = 0;
    u16 m_BlockAlign = 0;
    u16 m_BitsPerSample = 0;
    u16 m_ExtraSize = 0;
};

// The description a sound buffer is made from (DSBUFFERDESC's fields).
struct SSoundBufferDesc
{
    u32 m_Size = 0;        // 36 once opened
    u32 m_Flags = 0;       // set by each buffer creation
    u32 m_BufferBytes = 0; // the data bytes
    u32 m_Reserved = 0;
    SSoundWaveFormat* m_Format = nullptr;
    u8 m_Algorithm3d[16] = {}; // zero: the default 3D algorithm
};

class CSoundSampleData
{
public:
    CSoundSampleData() = default;
    ~CSoundSampleData() { FreeBytes(); }
    CSoundSampleData(const CSoundSampleData&) = delete;
    CSoundSampleData& operator=(const CSoundSampleData&) = delete;

    void AddRef() { ++m_RefCount; }
    // Deletes the block at the last reference; the count left.
    u32 Release();
    u32 GetRefCount() const { return m_RefCount; }

    // Frees any bytes, then allocates size bytes (none for 0).
    void Allocate(u32 size);
    void FreeBytes();
    u8* GetBytes() const { return m_Bytes.get(); }
    u32 GetSize() const { return m_Size; }
    void SetSize(u32 size) { m_Size = size; }

    CFastString m_FileName;
    SSoundWaveFormat m_Format;

    // Bytes allocated by every block now alive.
    static u64 GetTotalAllocated() { return s_TotalAllocated; }

private:
    std::unique_ptr<u8[]> m_Bytes;
    u32 m_RefCount = 1;
    u32 m_Size = 0;
    static inline u64 s_TotalAllocated = 0;
};

class CSoundSample
{
public:
    // The largest stream block not backed by data bytes: a block may exceed
    // the data (a short looping sample fills it by wrapping) up to this size.
    static constexpr u32 MaxStreamBlockBeyondData = 1u << 20;

    CSoundSample();
    ~CSoundSample();
    CSoundSample(const CSoundSample&) = delete;
    CSoundSample& operator=(const CSoundSample&) = delete;

    // Reads the header of the WAV file: the description and the format.
    // False when the file is not a readable WAV file.
    bool Open(const char* fileName);
    // Releases the data block and drops the reader.
    void Close();
    // The reader, when open, back to the data's start.
    void Rewind();
    // A new block of n bytes unless the block already has that size. The
    // size is bounded: at most the data bytes or MaxStreamBlockBeyondData,
    // whichever is larger.
    void SetBlockSize(u32 n);
    // Reads the whole data into the block, once.
    void LoadAll();
    // Reads length bytes of the data from offset from into the block (see
    // the source); answers whether the data's end was reached.
    bool StreamRead(u32 from, u32 length, bool loop, u32& bytesRead, u32& nextOffset, u32& tailLength);
    // A copy sharing the data block, with no recorded buffer nor reader.
    CSoundSample* Clone() const;
    // Frees the block's bytes (the block stays).
    void FreeData();

    // ---- Accessors ----
    const SSoundBufferDesc& GetDescription() const { return m_Description; }
    SSoundBufferDesc& GetDescription() { return m_Description; }
    const SSoundWaveFormat* GetFormat() const { return m_Data ? &m_Data->m_Format : nullptr; }
    CSoundSampleData* GetDataBlock() const { return m_Data.Get(); }
    // The block's bytes (none until loaded) and its size.
    const u8* GetBytes() const { return m_Data ? m_Data->GetBytes() : nullptr; }
    u32 GetBlockSize() const { return m_Data ? m_Data->GetSize() : 0; }
    // The data bytes of the file.
    u32 GetDataSize() const { return m_Description.m_BufferBytes; }
    bool IsReaderOpen() const { return m_Reader != nullptr; }
    // Where the reader stands in the data; -1 when not set.
    s32 GetReaderPosition() const { return m_ReaderPosition; }
    // The playing object's buffer (opaque here).
    void* GetRecordedBuffer() const { return m_RecordedBuffer; }
    void SetRecordedBuffer(void* buffer) { m_RecordedBuffer = buffer; }

private:
    bool OpenReader();
    void FillSilence(u32 from);

    SSoundBufferDesc m_Description;
    void* m_RecordedBuffer = nullptr;
    // A new block comes with its first reference, which the handle adopts.
    CMwNodRef<CSoundSampleData> m_Data;
    std::unique_ptr<CAudioWaveReader> m_Reader;
    s32 m_ReaderPosition = -1;
};
