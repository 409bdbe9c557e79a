// Compressed blocks of CClassicBuffer: u32 raw size, u32 packed size (both
// little-endian), then the LZO1X-1 data.
//
// Reading a block is a read of outside bytes: the sizes are checked before
// anything is allocated, and a damaged or truncated block makes that one read
// return null. In every such case nothing is left allocated and the stream
// stays usable: a short header consumes nothing, a refused header is consumed
// (8 bytes), and a block whose data does not decompress is consumed whole.
// Only an error of the stream itself can still throw CClassicBufferException.
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/FastString.h"
#include "foundation/base/Log.h"

#include <lzo/lzo1x.h>

#include <memory>
#include <new>
#include <typeinfo>

namespace
{

constexpr u32 BlockHeaderSize = 8;

// The LZO1X-1 worst case for n input bytes (incompressible data grows).
inline u64 PackedSizeBound(u32 rawSize)
{
    return static_cast<u64>(rawSize) + rawSize / 16 + 67;
}

inline void PutU32(u8* dst, u32 value)
{
    dst[0] = static_cast<u8>(value);
    dst[1] = static_cast<u8>(value >> 8);
    dst[2] = static_cast<u8>(value >> 16);
    dst[3] = static_cast<u8>(value >> 24);
}

inline u32 GetU32(const u8* src)
{
    return static_cast<u32>(src[0]) | (static_cast<u32>(src[1]) << 8) | (static_cast<u32>(src[2]) << 16) |
           (static_cast<u32>(src[3]) << 24);
}

// The library is set up once; a library that refuses is a fatal set-up failure.
void EnsureLzo()
{
    static const bool s_Ready = lzo_init() == LZO_E_OK;
    if (!s_Ready)
        throw CFastString("The LZO compression library could not be initialised.");
}

// The compressor's work area, one per thread, made at the thread's first block
// and kept for its later ones. Its size must be LZO1X_1_MEM_COMPRESS bytes for
// this build of the library.
lzo_align_t* ThreadWorkArea()
{
    constexpr size_t Words = (LZO1X_1_MEM_COMPRESS + sizeof(lzo_align_t) - 1) / sizeof(lzo_align_t);
    thread_local const std::unique_ptr<lzo_align_t[]> s_WorkArea(new lzo_align_t[Words]);
    return s_WorkArea.get();
}

// The stream as a memory stream when it is exactly one (a derived stream may
// override Read and Write, so only the plain class is worked on in place).
CClassicBufferMemory* PlainMemoryStream(CClassicBuffer* stream)
{
    return typeid(*stream) == typeid(CClassicBufferMemory) ? static_cast<CClassicBufferMemory*>(stream)
                                                           : nullptr;
}

} // namespace

void CClassicBuffer::WriteCompressedBlock(const CClassicBufferMemory& source)
{
    EnsureLzo();

    const u32 rawSize = source.GetSize();
    // An empty stream may have no block at all; the compressor still wants a pointer.
    static const u8 s_NoBytes = 0;
    const u8* raw = rawSize != 0 ? source.GetData() : &s_NoBytes;

    if (rawSize > CLASSIC_BLOCK_MAX_RAW_SIZE)
    {
        LogLine.Clear();
        LogLine.AppendFormat("Compressed block of %u bytes is larger than readers accept (%u)\r\n", rawSize,
                             CLASSIC_BLOCK_MAX_RAW_SIZE);
        LogFlush();
    }

    // A memory stream takes the block in place: the data is packed straight
    // behind the header, with no block of its own to allocate and copy.
    const u64 bound = BlockHeaderSize + PackedSizeBound(rawSize);
    if (CClassicBufferMemory* memory = PlainMemoryStream(this);
        memory && memory != &source && bound <= 0xFFFFFFFFull)
    {
        if (u8* block = memory->BeginWrite(static_cast<u32>(bound)))
        {
            lzo_uint packedSize = 0;
            lzo1x_1_compress(raw, rawSize, block + BlockHeaderSize, &packedSize, ThreadWorkArea());
            PutU32(block, rawSize);
            PutU32(block + 4, static_cast<u32>(packedSize));
            memory->EndWrite(BlockHeaderSize + static_cast<u32>(packedSize));
            return;
        }
    }

    std::unique_ptr<u8[]> packed(new u8[PackedSizeBound(rawSize)]);
    lzo_uint packedSize = 0;
    lzo1x_1_compress(raw, rawSize, packed.get(), &packedSize, ThreadWorkArea());

    u8 header[BlockHeaderSize];
    PutU32(header, rawSize);
    PutU32(header + 4, static_cast<u32>(packedSize));
    Write(header, 4);
    Write(header + 4, 4);
    Write(packed.get(), static_cast<u32>(packedSize));
}

CClassicBufferMemory* CClassicBuffer::ReadCompressedBlock(u32 maxRawSize)
{
    EnsureLzo();

    if (GetRemaining() < BlockHeaderSize)
        return nullptr;
    u8 header[BlockHeaderSize];
    Read(header, BlockHeaderSize);
    const u32 rawSize = GetU32(header);
    const u32 packedSize = GetU32(header + 4);

    // Refuse sizes no sound block has before allocating anything.
    if (rawSize > CLASSIC_BLOCK_MAX_RAW_SIZE || rawSize > maxRawSize)
        return nullptr;
    if (packedSize > GetRemaining() || packedSize > PackedSizeBound(rawSize))
        return nullptr;

    std::unique_ptr<CClassicBufferMemory> result(new CClassicBufferMemory());
    if (!result->Reserve(rawSize))
        return nullptr;

    // A memory stream is unpacked where its bytes lie; any other stream's
    // packed bytes are read aside first. With no packed bytes the
    // decompressor still looks at one: give it a zero.
    static const u8 s_Zero = 0;
    const u8* source = &s_Zero;
    std::unique_ptr<u8[]> packed;
    if (packedSize != 0)
    {
        if (CClassicBufferMemory* memory = PlainMemoryStream(this))
        {
            source = memory->GetData() + memory->GetPosition();
            memory->Skip(packedSize);
        }
        else
        {
            packed.reset(new (std::nothrow) u8[packedSize]);
            if (!packed)
                return nullptr;
            Read(packed.get(), packedSize);
            source = packed.get();
        }
    }

    u8 noRoom = 0;
    u8* target = rawSize != 0 ? result->GetData() : &noRoom;
    lzo_uint unpackedSize = rawSize;
    const int status = lzo1x_decompress_safe(source, packedSize, target, &unpackedSize, nullptr);
    if (status != LZO_E_OK || unpackedSize > rawSize)
        return nullptr;

    result->SetSize(static_cast<u32>(unpackedSize));
    result->SetPosition(0);
    return result.release();
}
