// Reads and writes typed values through a byte stream, as little-endian
// binary or as text with one value per line.
#pragma once

#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"

#include <memory>

class CClassicBufferMemory;
class CMwNod;
class CSystemFid;

// Every operation takes a pointer to count values. Read* and Write* work in one
// direction; Archive* read or write according to the writing flag. Reads past
// the end of the stream throw CClassicBufferException.
//
// Text form: one value per line ended by CR LF. Integers in decimal, or in
// lower-case hexadecimal without prefix when hex is set; floats "%f"; booleans
// "True"/"False"; strings with '|' as escape and continuation character.
// All text reading and writing goes through one shared line buffer, so
// archives must not be used from several threads.
class CClassicArchive
{
public:
    // Longest text line kept by a read; the character after it is dropped.
    static constexpr u32 LINE_MAX_CHARS = 1999;

    CClassicArchive();
    virtual ~CClassicArchive();
    CClassicArchive(const CClassicArchive&) = delete;
    CClassicArchive& operator=(const CClassicArchive&) = delete;

    // Reference to a node together with its body on its first occurrence; nothing here.
    virtual void ArchiveNodRef(CMwNod*& node);
    // A reference its reader keeps without counting it (a link back to the
    // node that holds the reader, or to one that outlives it): read as
    // ArchiveNodRef, except that it may name a node whose reading has not
    // ended (the node itself or one that contains it), which a counted
    // reference may not. As ArchiveNodRef here.
    virtual void ArchiveUncountedNodRef(CMwNod*& node) { ArchiveNodRef(node); }
    // Reference to a file by index, without its body; nothing here.
    virtual void ArchiveFidRef(CSystemFid*& fid);
    // The R flag of the file being read or written; chunks of some classes
    // store other contents by it. False here.
    virtual bool IsRFlagSet() const;
    // Whether the last node reference read was stored as a node (not as the
    // null reference), whatever became of it. False here: this archive
    // stores no references.
    virtual bool WasLastNodRefStored() const;

    // Who frees the stream is set by the call that attaches it: SetBuffer and
    // the unique_ptr forms of OpenWrite/OpenRead give it to the archive, which
    // destroys it with itself; the pointer forms of OpenWrite/OpenRead lend
    // it, and the archive never destroys it (the caller's memory stream stays
    // valid whether or not CloseWrite/CloseRead is reached, as when a read
    // throws). DetachBuffer, CloseWrite and CloseRead return the stream and
    // forget it; one the archive owned is the caller's from then on.

    // Attaches a stream, which the archive owns (destroys) from then on.
    // A stream attached before is forgotten, not destroyed.
    void SetBuffer(CClassicBuffer* stream);
    // Returns the stream and forgets it, so that it survives the archive.
    CClassicBuffer* DetachBuffer();
    CClassicBuffer* GetBuffer() const { return m_Buffer; }
    // Whether the archive destroys its stream with itself.
    bool OwnsBuffer() const { return m_OwnsBuffer; }

    // Attach a memory stream lent by the caller for writing, optionally
    // emptying it first.
    void OpenWrite(CClassicBufferMemory* stream, bool clear = true);
    // The same with a stream the archive owns from then on.
    void OpenWrite(std::unique_ptr<CClassicBufferMemory> stream, bool clear = true);
    // Attach a memory stream lent by the caller for reading, optionally
    // rewinding it first.
    void OpenRead(CClassicBufferMemory* stream, bool rewind = true);
    // The same with a stream the archive owns from then on.
    void OpenRead(std::unique_ptr<CClassicBufferMemory> stream, bool rewind = true);
    // Detach and return the stream.
    CClassicBuffer* CloseWrite();
    CClassicBuffer* CloseRead();

    bool IsWriting() const { return m_IsWriting != 0; }
    bool IsText() const { return m_IsText != 0; }
    void SetWriting(bool writing) { m_IsWriting = writing ? 1u : 0u; }
    void SetText(bool text) { m_IsText = text ? 1u : 0u; }

    void ReadNat8(u8* values, u32 count = 1, bool hex = false);
    void WriteNat8(const u8* values, u32 count = 1, bool hex = false);
    void ArchiveNat8(u8* values, u32 count = 1, bool hex = false);

    void ReadNat16(u16* values, u32 count = 1, bool hex = false);
    void WriteNat16(const u16* values, u32 count = 1, bool hex = false);
    void ArchiveNat16(u16* values, u32 count = 1, bool hex = false);

    void ReadNat32(u32* values, u32 count = 1, bool hex = false);
    void WriteNat32(const u32* values, u32 count = 1, bool hex = false);
    void ArchiveNat32(u32* values, u32 count = 1, bool hex = false);

    // Always hexadecimal in text.
    void ReadNat32Hex(u32* values, u32 count = 1);
    void WriteNat32Hex(const u32* values, u32 count = 1);
    void ArchiveNat32Hex(u32* values, u32 count = 1);

    void ReadInt32(s32* values, u32 count = 1, bool hex = false);
    void WriteInt32(const s32* values, u32 count = 1, bool hex = false);
    void ArchiveInt32(s32* values, u32 count = 1, bool hex = false);

    void ReadReal(f32* values, u32 count = 1);
    void WriteReal(const f32* values, u32 count = 1);
    void ArchiveReal(f32* values, u32 count = 1);

    // Booleans are 32-bit words: 0 false, anything else true, kept as held in binary.
    void ReadBool(u32* values, u32 count = 1);
    void WriteBool(const u32* values, u32 count = 1);
    void ArchiveBool(u32* values, u32 count = 1);

    void ReadString(CFastString* values, u32 count = 1);
    void WriteString(const CFastString* values, u32 count = 1);
    void ArchiveString(CFastString* values, u32 count = 1);

    // Raw bytes in both forms (no line structure in text).
    void ReadData(void* bytes, u32 size);
    void WriteData(const void* bytes, u32 size);
    void ArchiveData(void* bytes, u32 size);

private:
    // Reads one text line into the shared line buffer; true when it ends with
    // the '|' CR LF continuation.
    bool ReadLine();
    // Writes the shared line buffer's text followed by CR LF with one stream write.
    void WriteLine();
    // Formats into the shared line buffer (C locale) and writes the line.
    void WriteFormattedLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Reads count values of size bytes each, as little-endian binary.
    void ReadBinary(void* values, u32 count, u32 size);
    void WriteBinary(const void* values, u32 count, u32 size);
    void ReadUnsigned(void* values, u32 count, u32 size, bool hex);
    void WriteUnsigned(const void* values, u32 count, u32 size, bool hex);
    // Reads one text line as an unsigned or signed integer (0 when it does not parse).
    u64 ReadLineUnsigned(bool hex);
    s64 ReadLineSigned(bool hex);

    CClassicBuffer* m_Buffer;
    // Set by the call that attached m_Buffer: the destructor deletes it.
    bool m_OwnsBuffer = false;
    u32 m_IsWriting;
    u32 m_IsText;
    // A line cut at LINE_MAX_CHARS right on its CR: the LF that ends it is
    // skipped by the next line read, so that line is not read as an LF.
    bool m_SkipLineFeed = false;
};
