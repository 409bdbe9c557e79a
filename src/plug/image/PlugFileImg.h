// CPlugFileImg: the abstract base of the image file resources. It holds one
// image in system memory: a size, a packed format word and the pixel data of
// every face and level, laid out as the readers, the generators and the
// renderer share it.
//
// Layout of the data: faces one after the other (one face, or six for a cube
// map in the order +X, -X, +Y, -Y, +Z, -Z); a face is level 0 alone or, with
// AreMipMapInSystem, levels 0, 1, 2 ... down to 1x1. Level L is
// max(width >> L, 1) x max(height >> L, 1). Uncompressed levels are rows from
// the top, texels of NbComp bytes B, G, R, A; block-compressed levels are rows
// of 4x4 blocks (8 bytes in DXT1, 16 in DXT2..DXT5); "Pal8" levels are one
// index a texel, with a 256-entry palette of 4 bytes.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "plug/base/PlugFile.h"

class CGxTgaImage;
class CGxBicubicGrid;
class CMwMemberPath;

class CPlugFileImg : public CPlugFile
{
    MW_DECLARE_CLASS(CPlugFileImg, 0x09025000)
    MW_DECLARE_MEMBERS();

public:
    enum ECompressMode : u32
    {
        BGRA = 0,
        DXT1 = 1,
        DXT2 = 2,
        DXT3 = 3,
        DXT4 = 4,
        DXT5 = 5,
        Pal8 = 6,
    };
    enum ECubeFace : u32
    {
        None,
        XPos,
        XNeg,
        YPos,
        YNeg,
        ZPos,
        ZNeg,
    };
    // Bits of the format word.
    static constexpr u32 FlagNbCompMask = 0x7;
    static constexpr u32 FlagStoreModeShift = 3;
    static constexpr u32 FlagStoreModeMask = 0xF << FlagStoreModeShift;
    static constexpr u32 FlagMipMaps = 1u << 7;
    static constexpr u32 FlagCubeMap = 1u << 8;
    static constexpr u32 FlagOneBitAlpha = 1u << 9;
    static constexpr u32 FlagPaletteAlpha = 1u << 10;
    static constexpr u32 PaletteBytes = 1024;
    // Largest side of an image read from outside.
    static constexpr u32 MaxSide = 16384;

    CPlugFileImg();
    // Frees the data and palette; releases the node held.
    ~CPlugFileImg() override;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    // Makes a bitmap of this image and saves it as an engine file at the path.
    void CreateResource(const CFastString& targetPath) override;
    // Whether Reload gives the texels back once FreeData dropped them: the
    // image is read from a file of its own format. Texels kept inside an
    // engine archive, or made by code, exist only in memory.
    virtual bool CanReload() const;

    // ---- The data ----
    // Replaces the image (the old data freed). Adopted buffers (data, palette)
    // come from new[] and are owned from then on. "BGRA" and "Pal8" without
    // data, and DXT modes without data, get zeroed bytes for every face and
    // level the format word claims. "Pal8" forces NbComp 1 and gets a zeroed
    // palette when none is given.
    void SetData(u32 width, u32 height, u32 nbComp, ECompressMode storeMode, u8* data, u32 dataSize,
                 bool hasMips, bool oneBitAlpha, bool isCube, u8* palette, bool paletteFlag);
    void FreeData();
    bool HasData() const { return m_Data != nullptr; }
    // Allocates the claimed data (zeroed) and, for "Pal8", a palette when
    // there is none; returns the data.
    u8* AllocateData();

    // ---- Counts and addresses ----
    static u32 GetMipChainPixelCount(u32 width, u32 height, u32 skip, u32 count);
    static u32 GetMipChainBlockCount(u32 width, u32 height, u32 skip, u32 count);
    // Byte size of one level.
    u32 GetMipLevelSize(u32 level) const;
    // Bytes of one face (all its held levels) and of all faces.
    u64 GetFaceByteSize() const;
    u64 GetImageByteSize() const;
    // Address of a level of a face; the out-parameters may be null.
    u8* GetMipLevelOffset(u32 face, u32 level, u32* outSize, u32* outWidth, u32* outHeight) const;
    // Texel (x, y) of level 0, face 0 (uncompressed modes); no bounds check.
    u8* GetPixelAddress(u32 x, u32 y) const;
    // The same after bringing x and y into the image by a positive modulo.
    u8* GetWrappedPixelAddress(s32 x, s32 y) const;

    // ---- Work on the texels ----
    // One texel of level 0 at (u, v) (uncompressed modes), length bytes.
    void SampleTexel(u8* out, f32 u, f32 v, bool bilinear, u32 length) const;
    void ScaleToPowerOfTwo(bool shrink, u32 texFilter);
    void Resample(u32 newWidth, u32 newHeight, u32 texFilter);
    // Decodes a level of face 0 of a block-compressed image; returns the
    // level's byte size in the output (height x width x bytesPerTexel).
    u32 DecodeDxt(u8* out, u32 bytesPerTexel, u32 level) const;
    void SetFromTga(const CGxTgaImage& tga);
    // Describes level 0 to the TGA image, lending it the pixels.
    void FillTga(CGxTgaImage& tga) const;
    // Height grids from a 4-component "BGRA" image; null when the image does
    // not describe a valid directory.
    CGxBicubicGrid* CreateBicubicGrid(u32 orientation, u32 mirrorMode) const;

    // The ScaleToPowerOfTwo procedure (arguments Shrink, TexFilter).
    void ScaleToPowerOfTwoProc(CMwMemberPath* path);

    // ---- The format word ----
    u32 GetWidth() const { return m_Width; }
    u32 GetHeight() const { return m_Height; }
    u32 GetNbComp() const { return m_ImgFlags & FlagNbCompMask; }
    ECompressMode GetStoreMode() const
    {
        return static_cast<ECompressMode>((m_ImgFlags & FlagStoreModeMask) >> FlagStoreModeShift);
    }
    bool AreMipMapInSystem() const { return (m_ImgFlags & FlagMipMaps) != 0; }
    bool IsCubeMap() const { return (m_ImgFlags & FlagCubeMap) != 0; }
    bool HasOneBitAlpha() const { return (m_ImgFlags & FlagOneBitAlpha) != 0; }
    bool HasPaletteAlpha() const { return (m_ImgFlags & FlagPaletteAlpha) != 0; }
    bool IsBlockCompressed() const
    {
        const ECompressMode mode = GetStoreMode();
        return mode >= DXT1 && mode <= DXT5;
    }
    // 8 for DXT1, 16 for the other block modes.
    u32 GetBlockSize() const { return GetStoreMode() == DXT1 ? 8 : 16; }
    u32 GetFaceCount() const { return IsCubeMap() ? 6 : 1; }
    u32 GetImgFlags() const { return m_ImgFlags; }
    void SetImgFlags(u32 flags) { m_ImgFlags = flags; }
    void SetNbComp(u32 n) { m_ImgFlags = (m_ImgFlags & ~FlagNbCompMask) | (n & FlagNbCompMask); }
    void SetStoreMode(ECompressMode mode)
    {
        m_ImgFlags = (m_ImgFlags & ~FlagStoreModeMask) |
                     ((static_cast<u32>(mode) << FlagStoreModeShift) & FlagStoreModeMask);
    }
    void SetFlag(u32 flag, bool on) { m_ImgFlags = on ? (m_ImgFlags | flag) : (m_ImgFlags & ~flag); }

    const u8* GetData() const { return m_Data; }
    u8* GetData() { return m_Data; }
    u32 GetDataSize() const { return m_DataSize; }
    const u8* GetPalette() const { return m_Palette; }

protected:
    // Takes over a buffer as the whole data (the old data freed first);
    // the format word and size are the caller's.
    void AdoptData(u8* data, u32 dataSize);

    u32 m_Width;
    u32 m_Height;
    u32 m_ImgFlags;
    u8* m_Data;     // owned (new[])
    u32 m_DataSize; // block-compressed modes: bytes of m_Data
    u8* m_Palette;  // "Pal8": 256 entries of 4 bytes, owned (new[])
    CMwNodRef<CMwNod> m_Nod;
};
