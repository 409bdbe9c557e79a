// A memory stream over a fuzz input, rewound for reading.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/base/ClassicBufferMemory.h"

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
