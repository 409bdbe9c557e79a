// A memory stream with an archive over it, for tests that look at the bytes
// an archive writes or feed it bytes to read. The archive owns the stream.
#pragma once

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"

#include <memory>
#include <string>
#include <vector>

// Appends the four little-endian bytes of a u32.
inline void PutU32(std::vector<u8>& bytes, u32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<u8>(value >> (8 * i)));
}

class CMemoryArchive
{
public:
    // An empty archive for writing.
    explicit CMemoryArchive(bool text = false)
    {
        m_Archive.OpenWrite(m_Stream.get(), true);
        m_Archive.SetText(text);
    }
    // An archive reading the given bytes.
    CMemoryArchive(const std::vector<u8>& bytes, bool text = false)
    {
        if (!bytes.empty())
            m_Stream->Write(bytes.data(), static_cast<u32>(bytes.size()));
        m_Archive.OpenRead(m_Stream.get(), true);
        m_Archive.SetText(text);
    }
    CMemoryArchive(const std::string& text, bool isText)
        : CMemoryArchive(std::vector<u8>(text.begin(), text.end()), isText)
    {
    }

    CClassicArchive& Get() { return m_Archive; }
    CClassicBufferMemory& Stream() { return *m_Stream; }

    std::vector<u8> Bytes() const
    {
        const u8* data = m_Stream->GetData();
        return std::vector<u8>(data, data + m_Stream->GetSize());
    }
    std::string Text() const
    {
        const std::vector<u8> bytes = Bytes();
        return std::string(bytes.begin(), bytes.end());
    }
    // Reads back what was written: rewinds and switches to reading.
    void Rewind()
    {
        m_Archive.CloseWrite();
        m_Archive.OpenRead(m_Stream.get(), true);
    }

private:
    std::unique_ptr<CClassicBufferMemory> m_Stream = std::make_unique<CClassicBufferMemory>();
    CClassicArchive m_Archive;
};
