/*
 * Loads and saves DDS textures and compresses images into DXT blocks. Non-cube data is flipped
 * vertically both when read and when written, so the image holds it in the opposite row order from
 * the file: whole block rows are reversed, and the texel rows inside each block are reversed too.
 * MakeLevelTable gives the per-level block layout every path relies on. Compression uses one
 * process-wide state: CompressBegin chooses the format and clears the output, CompressFace and
 * AppendCompressed add bytes, and CompressEnd hands them to the image, so only one compression can
 * be under way at a time.
 */
#include "plug/image/PlugFileDds.h"

#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/Log.h"
#include "geometry/GmRecordBytes.h"
#include "system/SystemFileStream.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

MW_REGISTER_CLASS(CPlugFileDds, CPlugFileImg)

namespace
{
// Pixel-format flags.
constexpr u32 PfAlphaPixels = 0x01;
constexpr u32 PfFourCC = 0x04;
constexpr u32 PfPaletteIndexed8 = 0x20;
constexpr u32 PfRgb = 0x40;

// Packs four characters with the first in the lowest byte, as four-character codes are stored in
// DDS headers.
constexpr u32 FourCC(char a, char b, char c, char d)
{
    return static_cast<u32>(static_cast<u8>(a)) | (static_cast<u32>(static_cast<u8>(b)) << 8) |
           (static_cast<u32>(static_cast<u8>(c)) << 16) | (static_cast<u32>(static_cast<u8>(d)) << 24);
}

// Byte offsets inside the 128 bytes of magic and header.
enum : u32
{
    OffMagic = 0,
    OffSize = 4,
    OffFlags = 8,
    OffHeight = 12,
    OffWidth = 16,
    OffLinearSize = 20,
    OffMipCount = 28,
    OffPfSize = 76,
    OffPfFlags = 80,
    OffFourCC = 84,
    OffRgbBitCount = 88,
    OffCaps1 = 108,
    OffCaps2 = 112,
};

// A failure of the reader: its text, the image unchanged.
struct SDdsError
{
    const char* m_Text;
};

// Some DXT1 block of level 0 with c0 <= c1 uses colour index 3.
bool HasTransparentBlock(const u8* blocks, u32 count)
{
    // A DXT1 block is 8 bytes: two 16-bit colours, then one byte of four 2-bit indices per row.
    // When c0 <= c1 the block is in three-colour mode, where index 3 is transparent; blocks with
    // c0 > c1 cannot be transparent and are skipped.
    for (u32 b = 0; b < count; ++b, blocks += 8)
    {
        const u32 c0 = blocks[0] | (blocks[1] << 8);
        const u32 c1 = blocks[2] | (blocks[3] << 8);
        if (c0 > c1)
            continue;
        for (u32 row = 0; row < 4; ++row)
            for (u32 i = 0; i < 4; ++i)
                if (((blocks[4 + row] >> (2 * i)) & 3) == 3)
                    return true;
    }
    return false;
}

// One block with its texel rows reversed (rows 0 and 1 swapped when the level is 2 high).
void FlipBlock(CPlugFileImg::ECompressMode mode, u32 levelHeight, const u8* in, u8* out)
{
    // The copy carries the colour end points and every byte not rewritten below. For a level 2
    // texels high, only rows 0 and 1 are swapped and rows 2 and 3 stay as copied; a level 1 texel
    // high needs nothing more.
    std::memcpy(out, in, mode == CPlugFileImg::DXT1 ? 8 : 16);
    if (levelHeight == 1)
        return;
    const bool two = levelHeight == 2;
    const u32 rows = two ? 2 : 4;
    // In DXT3 and DXT5 blocks, the colour half follows 8 bytes of alpha.
    const u8* colour = mode == CPlugFileImg::DXT1 ? in : in + 8;
    u8* colourOut = mode == CPlugFileImg::DXT1 ? out : out + 8;
    // Each row's four colour indices fill one byte, so reversing the rows reverses bytes 4 to 7
    // (or 4 and 5 when there are two rows).
    for (u32 r = 0; r < rows; ++r)
        colourOut[4 + r] = colour[4 + rows - 1 - r];
    if (mode == CPlugFileImg::DXT2 || mode == CPlugFileImg::DXT3)
    {
        // DXT3 alpha takes 16 bits a row, two bytes per row from the block's start.
        for (u32 r = 0; r < rows; ++r)
        {
            out[2 * r] = in[2 * (rows - 1 - r)];
            out[2 * r + 1] = in[2 * (rows - 1 - r) + 1];
        }
    }
    else if (mode == CPlugFileImg::DXT4 || mode == CPlugFileImg::DXT5)
    {
        // DXT5 alpha indices are 48 bits after the two end-point bytes, 12 bits (four 3-bit
        // indices) a row. They are gathered into one integer so whole rows can move across byte
        // boundaries.
        u64 bits = 0;
        for (u32 k = 0; k < 6; ++k)
            bits |= static_cast<u64>(in[2 + k]) << (8 * k);
        u64 flipped = bits;
        for (u32 r = 0; r < rows; ++r)
        {
            // Clears row r's 12 bits before inserting row rows-1-r from the original bits; with
            // two rows, bits 24 to 47 stay as read.
            flipped &= ~(static_cast<u64>(0xFFF) << (12 * r));
            flipped |= ((bits >> (12 * (rows - 1 - r))) & 0xFFF) << (12 * r);
        }
        for (u32 k = 0; k < 6; ++k)
            out[2 + k] = static_cast<u8>(flipped >> (8 * k));
    }
}

// The compression interface's process-wide state.
struct SCompressState
{
    u32 m_Format = 0;
    bool m_IsDxt1 = false;
    bool m_OneBitAlpha = false;
    bool m_OpaqueDxt1 = false;
    std::vector<u8> m_Output;
};
// Shared by every CPlugFileDds, so compressions must run one after another.
SCompressState s_Compress;
} // namespace

CPlugFileDds::CPlugFileDds() = default;

CPlugFileDds::~CPlugFileDds() = default;

u32 CPlugFileDds::ImportFromFile(const CFastString& path)
{
    return Load(path) ? 1 : 0;
}

u32 CPlugFileDds::ExportToFile(const CFastString& path)
{
    return Save(path) ? 1 : 0;
}

// ---------------------------------------------------------------------------
void CPlugFileDds::MakeLevelTable(u32 width, u32 height, u32 blockSize, std::vector<SLevel>& table,
                                  u64& totalBlocks, u64& totalBytes)
{
    table.clear();
    totalBlocks = 0;
    totalBytes = 0;
    // One level per bit of the larger side, down to 1 by 1: 256 by 64 gives bit_width(256) = 9
    // levels, from 256x64 to 1x1, with the smaller side clamped at 1 from 4x1 on.
    const u32 count = std::bit_width(std::max({width, height, 1u}));
    for (u32 l = 0; l < count; ++l)
    {
        SLevel level;
        level.m_Width = width;
        level.m_Height = height;
        // Blocks cover 4x4 texels and partial blocks round up: a 5x3 level is 2 blocks across and
        // 1 down.
        level.m_BlocksAcross = (width + 3) / 4;
        level.m_BlocksDown = (height + 3) / 4;
        level.m_BlockCount = level.m_BlocksAcross * level.m_BlocksDown;
        level.m_RowBytes = level.m_BlocksAcross * blockSize;
        level.m_LevelBytes = level.m_BlockCount * blockSize;
        table.push_back(level);
        totalBlocks += level.m_BlockCount;
        totalBytes += level.m_LevelBytes;
        width = std::max(width / 2, 1u);
        height = std::max(height / 2, 1u);
    }
}

void CPlugFileDds::GetLevelTable(u32& levelCount, std::vector<SLevel>& table, u32& totalBlocks,
                                 u32& totalBytes) const
{
    u64 blocks = 0;
    u64 bytes = 0;
    // The totals are computed in 64 bits and cut to 32 bits for callers.
    MakeLevelTable(m_Width, m_Height, GetBlockSize(), table, blocks, bytes);
    levelCount = static_cast<u32>(table.size());
    totalBlocks = static_cast<u32>(blocks);
    totalBytes = static_cast<u32>(bytes);
}

void CPlugFileDds::FlipLevels(ECompressMode mode, u32 levelCount, const SLevel* table, const u8* source,
                              u8* out)
{
    for (u32 l = 0; l < levelCount; ++l)
    {
        const SLevel& level = table[l];
        // The block size is recovered from the row size (8 for DXT1, 16 otherwise); the guard
        // avoids dividing by zero for an empty level.
        const u32 blockSize = level.m_BlockCount ? level.m_RowBytes / level.m_BlocksAcross : 0;
        for (u32 row = 0; row < level.m_BlocksDown; ++row)
        {
            // Output block row `row` comes from input block row BlocksDown-1-row, and each block
            // is also flipped inside by the level's height.
            const u8* in = source + static_cast<u64>(level.m_BlocksDown - 1 - row) * level.m_RowBytes;
            u8* dst = out + static_cast<u64>(row) * level.m_RowBytes;
            for (u32 b = 0; b < level.m_BlocksAcross; ++b)
                FlipBlock(mode, level.m_Height, in + b * blockSize, dst + b * blockSize);
        }
        // Levels are packed one after another, so both pointers advance by the level's byte count.
        source += level.m_LevelBytes;
        out += level.m_LevelBytes;
    }
}

std::unique_ptr<u8[]> CPlugFileDds::FlipVertically(u32 levelCount, const SLevel* table, u32 byteCount,
                                                   u32 faceIndex) const
{
    u64 needed = 0;
    for (u32 l = 0; l < levelCount; ++l)
        needed += table[l].m_LevelBytes;
    // Faces are byteCount bytes apart; face 2 of 1000-byte faces starts at byte 2000.
    const u64 start = static_cast<u64>(faceIndex) * byteCount;
    // Returns null unless there is block-compressed data, the chosen levels fit in one face and
    // the face lies within the data.
    if (!m_Data || !IsBlockCompressed() || needed > byteCount || start + byteCount > m_DataSize)
        return nullptr;
    // Zero-filled, so bytes of the face beyond the flipped levels read as 0.
    std::unique_ptr<u8[]> out(new u8[byteCount]());
    FlipLevels(GetStoreMode(), levelCount, table, m_Data + start, out.get());
    return out;
}

// ---------------------------------------------------------------------------
bool CPlugFileDds::ReadDds(CClassicBuffer& stream, CFastString& error)
{
    try
    {
        const u64 fileSize = stream.GetRemaining();
        // The file must hold more than the 128 bytes of magic and header, so a header-only file is
        // refused.
        if (fileSize <= FileHeaderSize)
            throw SDdsError{"Bad DDS file size"};
        u8 header[FileHeaderSize];
        stream.Read(header, FileHeaderSize);
        if (GmLoadU32(header + OffMagic) != Magic)
            throw SDdsError{"Bad DDS file header"};
        if (GmLoadU32(header + OffSize) != HeaderSize)
            throw SDdsError{"Bad DDS file size"};
        const u32 height = GmLoadU32(header + OffHeight);
        const u32 width = GmLoadU32(header + OffWidth);
        // A side of zero, or larger than MaxSide, is refused before any size is computed from it.
        if (width == 0 || height == 0 || width > MaxSide || height > MaxSide)
            throw SDdsError{"Bad DDS file header"};
        const u32 pfFlags = GmLoadU32(header + OffPfFlags);
        const u64 dataSize = fileSize - FileHeaderSize;

        if (pfFlags & PfFourCC)
        {
            ECompressMode mode;
            switch (GmLoadU32(header + OffFourCC))
            {
            case FourCC('D', 'X', 'T', '1'):
                mode = DXT1;
                break;
            case FourCC('D', 'X', 'T', '3'):
                mode = DXT3;
                break;
            case FourCC('D', 'X', 'T', '5'):
                mode = DXT5;
                break;
            case FourCC('D', 'X', 'T', '2'):
                // DXT2 and DXT4 are refused with their own messages; any other code is reported as
                // unknown.
                throw SDdsError{"Premultiplied alpha (here DXT2) is not supported"};
            case FourCC('D', 'X', 'T', '4'):
                throw SDdsError{"Premultiplied alpha (here DXT4) is not supported"};
            default:
                throw SDdsError{"Unknown texture format"};
            }
            std::vector<SLevel> table;
            u64 totalBlocks = 0;
            u64 totalBytes = 0;
            // The layout is chosen by comparing the data size with the size each layout would
            // have.
            MakeLevelTable(width, height, mode == DXT1 ? 8 : 16, table, totalBlocks, totalBytes);
            const u64 level0 = table[0].m_LevelBytes;
            bool mips;
            bool cube;
            // Checked in this order. For a 4x4 DXT1 image (levels 4x4, 2x2 and 1x1, 8 bytes each),
            // 144 bytes means a cube with mips, 24 a mip chain, 48 a cube without mips and 8 a
            // single level; any other size is refused.
            if (dataSize == 6 * totalBytes)
                mips = true, cube = true;
            else if (dataSize == totalBytes)
                mips = true, cube = false;
            else if (dataSize == 6 * level0)
                mips = false, cube = true;
            else if (dataSize == level0)
                mips = false, cube = false;
            else
                throw SDdsError{"Bad file size"};
            // Also bounded by CLASSIC_BLOCK_MAX_RAW_SIZE before the size is cut to 32 bits.
            if (dataSize > CLASSIC_BLOCK_MAX_RAW_SIZE)
                throw SDdsError{"Bad file size"};
            const u32 size = static_cast<u32>(dataSize);
            std::unique_ptr<u8[]> data(new u8[size]);
            stream.Read(data.get(), size);
            // Only level 0 is scanned, and before flipping, which does not change which blocks use
            // index 3.
            const bool transparent = mode == DXT1 && HasTransparentBlock(data.get(), table[0].m_BlockCount);
            // Cube faces are kept in file order. Other textures are flipped: all levels when mips
            // exist, otherwise level 0 only.
            if (!cube)
            {
                std::unique_ptr<u8[]> flipped(new u8[size]);
                FlipLevels(mode, mips ? static_cast<u32>(table.size()) : 1, table.data(), data.get(),
                           flipped.get());
                data = std::move(flipped);
            }
            // An opaque DXT1 texture has 3 components; transparent DXT1, DXT3 and DXT5 have 4.
            SetData(width, height, mode == DXT1 && !transparent ? 3 : 4, mode, data.release(), size, mips,
                    transparent, cube, nullptr, false);
            return true;
        }

        // Without a four-character code only palettised data is read, and both flag bits must be
        // set.
        if ((pfFlags & (PfPaletteIndexed8 | PfRgb)) != (PfPaletteIndexed8 | PfRgb))
            throw SDdsError{"Only DXT1, DXT3, DXT5 & Pal8b are supported"};
        if (GmLoadU32(header + OffRgbBitCount) != 8)
            throw SDdsError{"Bad Pal8 format"};
        bool mips;
        // The size is one index byte per texel of level 0, or of the whole mip chain, plus the
        // palette that follows the indices; for example, 16x16 without mips is 256 + PaletteBytes
        // bytes.
        if (dataSize == static_cast<u64>(width) * height + PaletteBytes)
            mips = false;
        else if (dataSize == static_cast<u64>(GetMipChainPixelCount(width, height, 0, 0)) + PaletteBytes)
            mips = true;
        else
            throw SDdsError{"Bad file size"};
        const u32 indexBytes = static_cast<u32>(dataSize - PaletteBytes);
        if (indexBytes > CLASSIC_BLOCK_MAX_RAW_SIZE)
            throw SDdsError{"Bad file size"};
        std::unique_ptr<u8[]> indices(new u8[indexBytes]);
        std::unique_ptr<u8[]> palette(new u8[PaletteBytes]);
        stream.Read(indices.get(), indexBytes);
        stream.Read(palette.get(), PaletteBytes);
        SetData(width, height, 1, Pal8, indices.release(), 0, mips, false, false, palette.release(),
                (pfFlags & PfAlphaPixels) != 0);
        return true;
    }
    catch (const SDdsError& e)
    {
        error.Set(e.m_Text);
        return false;
    }
}

bool CPlugFileDds::Load(const CFastString& path)
{
    if (!FileExists(path.GetText()))
        return false;
    CSystemFileStream file;
    if (!file.Open(path.GetText(), false, false, false))
        return false;
    CFastString error;
    bool ok;
    // A read past the end of the stream throws CClassicBufferException out of ReadDds; it is
    // reported here as an invalid format.
    try
    {
        ok = ReadDds(file, error);
    }
    catch (const CClassicBufferException&)
    {
        error.Set("Invalid file format");
        ok = false;
    }
    file.Close();
    // Any failure is logged with the path and the reason; the image is left as it was.
    if (!ok)
    {
        LogLine.Clear();
        LogLine << "Error in " << path.GetText() << "\r\n" << error.GetText() << "\r\n";
        LogFlush();
    }
    return ok;
}

// ---------------------------------------------------------------------------
bool CPlugFileDds::WriteDds(CClassicBuffer& stream) const
{
    u32 code;
    // Only DXT1, DXT3 and DXT5 images can be written; other store modes give false before anything
    // is written.
    switch (GetStoreMode())
    {
    case DXT1:
        code = FourCC('D', 'X', 'T', '1');
        break;
    case DXT3:
        code = FourCC('D', 'X', 'T', '3');
        break;
    case DXT5:
        code = FourCC('D', 'X', 'T', '5');
        break;
    default:
        return false;
    }
    const u64 size = GetImageByteSize();
    // The image's byte size must be nonzero and within the data held.
    if (!m_Data || size == 0 || size > m_DataSize)
        return false;
    std::vector<SLevel> table;
    u64 totalBlocks = 0;
    u64 totalBytes = 0;
    MakeLevelTable(m_Width, m_Height, GetBlockSize(), table, totalBlocks, totalBytes);
    const bool mips = AreMipMapInSystem();
    const bool cube = IsCubeMap();
    // Zeroed, so every header field not set below is 0.
    u8 header[FileHeaderSize] = {};
    GmStoreU32(header + OffMagic, Magic);
    GmStoreU32(header + OffSize, HeaderSize);
    GmStoreU32(header + OffFlags, 0x000A1007);
    GmStoreU32(header + OffHeight, m_Height);
    GmStoreU32(header + OffWidth, m_Width);
    // The linear size is the whole chain's bytes with mips, otherwise level 0's bytes.
    GmStoreU32(header + OffLinearSize, static_cast<u32>(mips ? totalBytes : table[0].m_LevelBytes));
    GmStoreU32(header + OffMipCount, mips ? static_cast<u32>(table.size()) : 1);
    GmStoreU32(header + OffPfSize, 32);
    GmStoreU32(header + OffPfFlags, PfFourCC);
    GmStoreU32(header + OffFourCC, code);
    GmStoreU32(header + OffCaps1, (mips ? 0x401008 : 0x1000) | (cube ? 0x08 : 0));
    GmStoreU32(header + OffCaps2, cube ? 0xFE00 : 0);
    stream.Write(header, FileHeaderSize);
    // Cube data is written as held, since ReadDds keeps it unflipped; other data is flipped back,
    // undoing the flip made when reading.
    if (cube)
    {
        stream.Write(m_Data, static_cast<u32>(size));
        return true;
    }
    std::unique_ptr<u8[]> flipped(new u8[size]);
    FlipLevels(GetStoreMode(), mips ? static_cast<u32>(table.size()) : 1, table.data(), m_Data,
               flipped.get());
    stream.Write(flipped.get(), static_cast<u32>(size));
    return true;
}

bool CPlugFileDds::Save(const CFastString& path)
{
    const ECompressMode mode = GetStoreMode();
    // Repeats WriteDds's mode and size checks, so no file is opened for an image WriteDds would
    // refuse.
    if ((mode != DXT1 && mode != DXT3 && mode != DXT5) || !m_Data || GetImageByteSize() > m_DataSize)
        return false;
    CSystemFileStream file;
    if (!file.Open(path.GetText(), true, true, true))
        return false;
    if (!WriteDds(file))
    {
        // After a failed write, the opened file is discarded rather than closed.
        file.Discard();
        return false;
    }
    // Success depends on Close, so a failing close reports false.
    return file.Close() != 0;
}

// ---------------------------------------------------------------------------
bool CPlugFileDds::CompressBegin()
{
    u32 format;
    switch (GetStoreMode())
    {
    case DXT1:
        // DXT1 with 3 components is encoded opaque; more components choose the one-bit-alpha
        // format.
        format = GetNbComp() == 3 ? CompressDxt1 : CompressDxt1OneBitAlpha;
        break;
    case DXT3:
        format = CompressDxt3;
        break;
    case DXT5:
        format = CompressDxt5;
        break;
    default:
        return false;
    }
    // Clears output left over from an earlier compression; this must come before CompressFace or
    // AppendCompressed.
    s_Compress.m_Output.clear();
    s_Compress.m_Format = format;
    s_Compress.m_IsDxt1 = GetStoreMode() == DXT1;
    s_Compress.m_OneBitAlpha = format == CompressDxt1OneBitAlpha;
    s_Compress.m_OpaqueDxt1 = format == CompressDxt1;
    return true;
}

namespace
{
u32 Pack565(u32 r, u32 g, u32 b)
{
    // Keeps the top 5, 6 and 5 bits: (255, 128, 0) packs to 31<<11 | 32<<5 = 64512.
    return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
}
// As the decoders read it: the channels are not replicated.
void Unpack565(u32 c, s32 out[3])
{
    // 64512 unpacks to (248, 128, 0); computing what the decoders compute keeps the nearest-colour
    // choice consistent with the decoded result.
    out[0] = s32((c >> 11 & 31) << 3);
    out[1] = s32((c >> 5 & 63) << 2);
    out[2] = s32((c & 31) << 3);
}
void PutLe(std::vector<u8>& out, u64 value, u32 bytes)
{
    // Little-endian, lowest byte first.
    for (u32 i = 0; i < bytes; ++i)
        out.push_back(static_cast<u8>(value >> (8 * i)));
}

// One 4x4 block: texels (r, g, b, a) in row order. The colour end points are
// the block's two texels farthest apart, so a block of two colours is kept
// exactly; each texel takes the nearest of the four colours of the opaque
// mode.
void EncodeColourBlock(const u8 block[16][4], std::vector<u8>& out)
{
    u32 first = 0, second = 0;
    s32 farthest = -1;
    // All 120 pairs are compared on the three colour channels only; the first pair found at the
    // largest distance wins.
    for (u32 i = 0; i < 16; ++i)
        for (u32 j = i + 1; j < 16; ++j)
        {
            s32 d = 0;
            for (u32 k = 0; k < 3; ++k)
                d += (block[i][k] - block[j][k]) * (block[i][k] - block[j][k]);
            if (d > farthest)
            {
                farthest = d;
                first = i;
                second = j;
            }
        }
    u32 c0 = Pack565(block[first][0], block[first][1], block[first][2]);
    u32 c1 = Pack565(block[second][0], block[second][1], block[second][2]);
    // Forces c0 >= c1, so a decoder uses the four-colour mode whenever the two colours differ.
    if (c0 < c1)
        std::swap(c0, c1);
    u32 indices = 0;
    // When both ends pack to the same colour, every index stays 0 and the whole block decodes to
    // c0.
    if (c0 != c1)
    {
        s32 p[4][3];
        Unpack565(c0, p[0]);
        Unpack565(c1, p[1]);
        for (u32 k = 0; k < 3; ++k)
        {
            // The two middle colours, rounded by integer division: with end channels 248 and 0
            // they are 165 and 83.
            p[2][k] = (2 * p[0][k] + p[1][k] + 1) / 3;
            p[3][k] = (p[0][k] + 2 * p[1][k] + 1) / 3;
        }
        for (u32 i = 0; i < 16; ++i)
        {
            u32 best = 0;
            s32 bestDistance = 0x7FFFFFFF;
            for (u32 j = 0; j < 4; ++j)
            {
                s32 d = 0;
                for (u32 k = 0; k < 3; ++k)
                    d += (block[i][k] - p[j][k]) * (block[i][k] - p[j][k]);
                if (d < bestDistance)
                {
                    bestDistance = d;
                    best = j;
                }
            }
            // Texel i takes bits 2i, so each texel row fills one byte of the index word, the
            // layout FlipBlock relies on.
            indices |= best << (2 * i);
        }
    }
    PutLe(out, c0, 2);
    PutLe(out, c1, 2);
    PutLe(out, indices, 4);
}

// Explicit 4-bit alphas (DXT3).
void EncodeExplicitAlpha(const u8 block[16][4], std::vector<u8>& out)
{
    u64 bits = 0;
    for (u32 i = 0; i < 16; ++i)
        bits |= u64(block[i][3] >> 4) << (4 * i);
    PutLe(out, bits, 8);
}

// Interpolated alphas (DXT5): end points the largest and smallest alpha,
// each texel the nearest of the eight values.
void EncodeInterpolatedAlpha(const u8 block[16][4], std::vector<u8>& out)
{
    // a0 ends as the largest alpha and a1 as the smallest, so a0 >= a1 and the eight-value mode is
    // used when they differ.
    s32 a0 = 0, a1 = 255;
    for (u32 i = 0; i < 16; ++i)
    {
        a0 = std::max<s32>(a0, block[i][3]);
        a1 = std::min<s32>(a1, block[i][3]);
    }
    u64 indices = 0;
    if (a0 != a1)
    {
        s32 v[8] = {a0, a1};
        for (s32 j = 1; j < 7; ++j)
            v[j + 1] = ((7 - j) * a0 + j * a1 + 3) / 7;
        for (u32 i = 0; i < 16; ++i)
        {
            u32 best = 0;
            // On a tie, the lower index is kept.
            for (u32 j = 1; j < 8; ++j)
                if (std::abs(block[i][3] - v[j]) < std::abs(block[i][3] - v[best]))
                    best = j;
            // Three bits per texel, 48 bits in all, written after the two end points.
            indices |= u64(best) << (3 * i);
        }
    }
    out.push_back(static_cast<u8>(a0));
    out.push_back(static_cast<u8>(a1));
    PutLe(out, indices, 6);
}
} // namespace

// Texels are stored as in the image model: bytes B, G, R and, from 4 bytes
// per texel on, A (3 bytes per texel are opaque). Blocks past the right or
// bottom edge repeat the last column or row.
void CPlugFileDds::CompressFace(const u8* texels, u32 width, u32 height, u32 bytesPerTexel, u32 options, u32)
{
    // Options outside the accepted range, or fewer than 3 bytes a texel, write nothing.
    if (texels == nullptr || width == 0 || height == 0 || bytesPerTexel < 3 || options < CompressDxt1 ||
        options > CompressDxt5)
        return;
    // Blocks go in row order, left to right, each appending 8 or 16 bytes to the shared output.
    for (u32 by = 0; by < height; by += 4)
        for (u32 bx = 0; bx < width; bx += 4)
        {
            u8 block[16][4];
            for (u32 i = 0; i < 16; ++i)
            {
                // Clamping repeats edge texels: on a 6-wide image, the block at x 4 reads columns
                // 4, 5, 5 and 5.
                const u32 x = std::min(bx + i % 4, width - 1);
                const u32 y = std::min(by + i / 4, height - 1);
                const u8* t = texels + (size_t(y) * width + x) * bytesPerTexel;
                // Reorders the stored B, G, R bytes into r, g, b for the encoders.
                block[i][0] = t[2];
                block[i][1] = t[1];
                block[i][2] = t[0];
                block[i][3] = bytesPerTexel >= 4 ? t[3] : 255;
            }
            // Alpha comes first for DXT3 and DXT5 and colour after, matching the block layout
            // FlipBlock reads.
            if (options == CompressDxt3)
                EncodeExplicitAlpha(block, s_Compress.m_Output);
            else if (options == CompressDxt5)
                EncodeInterpolatedAlpha(block, s_Compress.m_Output);
            EncodeColourBlock(block, s_Compress.m_Output);
        }
}

void CPlugFileDds::AppendCompressed(const u8* bytes, u32 length)
{
    // Appends already-encoded bytes, unchanged, to the same output.
    s_Compress.m_Output.insert(s_Compress.m_Output.end(), bytes, bytes + length);
}

u32 CPlugFileDds::GetCompressFormat()
{
    // The format of the last CompressBegin that succeeded.
    return s_Compress.m_Format;
}

void CPlugFileDds::CompressEnd()
{
    const u32 size = static_cast<u32>(s_Compress.m_Output.size());
    u8* data = nullptr;
    // Empty output gives the image null data with size 0.
    if (size > 0)
    {
        data = new u8[size];
        std::memcpy(data, s_Compress.m_Output.data(), size);
    }
    AdoptData(data, size);
    // Swapping with an empty vector frees the output's memory, not only its contents.
    std::vector<u8>().swap(s_Compress.m_Output);
}
