// Abstract byte stream: sequential reads and writes at a position.
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"

class CClassicBufferMemory;

// Largest raw size a compressed block may announce; readers of outside bytes refuse larger ones.
constexpr u32 CLASSIC_BLOCK_MAX_RAW_SIZE = 64u * 1024u * 1024u;

// Thrown by value when a stream cannot deliver every byte a read asks for.
// Memory streams throw code 0 with an empty text; file streams code 1 with the file's name.
struct CClassicBufferException
{
    s32 m_Code = 0;
    CFastString m_Text;

    CClassicBufferException() = default;
    CClassicBufferException(s32 code, const CFastString& text) : m_Code(code), m_Text(text) {}
};

class CClassicBuffer
{
public:
    virtual ~CClassicBuffer();

    // Copies n bytes from the position into dst and advances; returns n.
    // Throws CClassicBufferException on a short read, having read nothing.
    virtual u32 Read(void* dst, u32 n) = 0;
    // Copies n bytes from src at the position and advances; returns n.
    virtual u32 Write(const void* src, u32 n) = 0;
    // Finishes the stream; non-zero on success.
    virtual u32 Close() = 0;
    // True while the stream writes into a temporary file that replaces its target on close.
    virtual bool IsTemporary() const;
    virtual u32 GetPosition() const = 0;
    virtual u32 GetSize() const = 0;

    // Bytes left to read: size - position, 0 when the position is at or past the end.
    u32 GetRemaining() const;

    // Compressed block: u32 raw size, u32 packed size, LZO1X data.
    void WriteCompressedBlock(const CClassicBufferMemory& source);
    // Null on a damaged block, or one whose raw size is above maxRawSize;
    // the caller owns the result.
    CClassicBufferMemory* ReadCompressedBlock(u32 maxRawSize = CLASSIC_BLOCK_MAX_RAW_SIZE);
};
