// CPlugFileDds: DirectDraw Surface files (".dds"). Reads and writes DXT1,
// DXT3 and DXT5 images, with or without a mip chain, plain or cube maps, and
// reads this engine's own 8-bit palettised form (indices, then a 1024-byte
// palette at the end of the file). Plain images are stored with their rows
// from the bottom up (block rows and the texel rows inside each block
// reversed); cube maps are stored as held. Whether the data holds mips and
// six faces is deduced from its size.
#pragma once

#include "foundation/base/FastString.h"
#include "plug/image/PlugFileImg.h"

#include <memory>
#include <vector>

class CClassicBuffer;

class CPlugFileDds : public CPlugFileImg
{
    MW_DECLARE_CLASS(CPlugFileDds, 0x09024000)

public:
    static constexpr u32 Magic = 0x20534444; // "DDS "
    static constexpr u32 HeaderSize = 124;
    static constexpr u32 FileHeaderSize = 128; // magic and header

    // One level of a block-compressed chain.
    struct SLevel
    {
        u32 m_Width;
        u32 m_Height;
        u32 m_BlocksAcross;
        u32 m_BlocksDown;
        u32 m_BlockCount;
        u32 m_RowBytes;
        u32 m_LevelBytes;
    };

    CPlugFileDds();
    ~CPlugFileDds() override;

    u32 ImportFromFile(const CFastString& path) override;
    u32 ExportToFile(const CFastString& path) override;

    // Reads the file; on failure logs "Error in <path>\r\n<text>" and leaves
    // the image as it was.
    bool Load(const CFastString& path);
    // Writes a DXT1, DXT3 or DXT5 image through a temporary file; false,
    // writing nothing, for other modes.
    bool Save(const CFastString& path);

    // Reads a DDS file from the stream's position to its end. False with the
    // failure's text in error; the image changes only on success. A short
    // read throws the stream's CClassicBufferException.
    bool ReadDds(CClassicBuffer& stream, CFastString& error);
    // Writes the file's bytes; false for a mode that cannot be saved or data
    // smaller than its layout.
    bool WriteDds(CClassicBuffer& stream) const;

    // The chain of this image's size and mode: every level down to 1x1.
    void GetLevelTable(u32& levelCount, std::vector<SLevel>& table, u32& totalBlocks, u32& totalBytes) const;
    static void MakeLevelTable(u32 width, u32 height, u32 blockSize, std::vector<SLevel>& table,
                               u64& totalBlocks, u64& totalBytes);
    // A flipped copy of levelCount levels of one face (byteCount bytes read at
    // face x byteCount in the data). Null when those bytes lie outside the
    // data or the levels do not fit them.
    std::unique_ptr<u8[]> FlipVertically(u32 levelCount, const SLevel* table, u32 byteCount,
                                         u32 faceIndex) const;
    // The flip of levelCount levels from source to out (both at least the
    // levels' bytes); its own inverse.
    static void FlipLevels(ECompressMode mode, u32 levelCount, const SLevel* table, const u8* source,
                           u8* out);

    // ---- Compression of faces the renderer draws itself ----
    // Format codes of the options record.
    static constexpr u32 CompressDxt1 = 10;
    static constexpr u32 CompressDxt1OneBitAlpha = 11;
    static constexpr u32 CompressDxt3 = 12;
    static constexpr u32 CompressDxt5 = 13;
    bool CompressBegin();
    // Appends one face as 4x4 blocks of the format code options (10 to 13;
    // any other code, or no texels, appends nothing) to the output buffer.
    void CompressFace(const u8* texels, u32 width, u32 height, u32 bytesPerTexel, u32 options, u32 reserved);
    // The output buffer becomes the image's data.
    void CompressEnd();
    // The format code CompressBegin chose (0 before any).
    static u32 GetCompressFormat();
    // Appends the compressor's bytes to the output buffer.
    static void AppendCompressed(const u8* bytes, u32 length);
};
