// A memory stream over a fuzz input, rewound for reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwNod.h"

// Returns a new memory stream holding the input (the caller owns it).
inline CClassicBufferMemory* FuzzStreamOf(const uint8_t* data, size_t size)
{
    CClassicBufferMemory* stream = new CClassicBufferMemory();
    const u32 n = size > 0xFFFFFFF0u ? 0xFFFFFFF0u : static_cast<u32>(size);
    if (n != 0)
        stream->Write(data, n);
    stream->Rewind();
    return stream;
}

// Reads `nod` from the input through a read archive (text or binary); a
// short read ends the read, as a file's loader would.
inline void FuzzArchiveRead(CMwNod& nod, const uint8_t* data, size_t size, bool text)
{
    CClassicArchive archive;
    archive.OpenRead(std::unique_ptr<CClassicBufferMemory>(FuzzStreamOf(data, size)), true);
    archive.SetText(text);
    try
    {
        nod.Archive(archive);
    }
    catch (const CClassicBufferException&)
    {
    }
}
