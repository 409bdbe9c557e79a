/*
 * Base image file: holds the sides, a packed format word (component count, store mode, mips, cube
 * and alpha flags), the texel buffer and, for Pal8, a palette it owns. Byte sizes come from the
 * format word. A face holds every mip level back to back when mips are held, and faces follow one
 * another at face-size strides; GetMipLevelOffset walks this layout. On top of that sit wrapped
 * nearest and bilinear sampling, resampling of BGRA images, DXT level decoding, TGA conversion and
 * reading a bicubic grid from a control image. NbComp, StoreMode and MipMap are computed through
 * VirtualGet; ScaleToPowerOfTwo is exposed as a procedure.
 */
#include "plug/image/PlugFileImg.h"

#include "foundation/param/MwMemberPath.h"
#include "geometry/GxBicubicGrid.h"
#include "geometry/GxTgaImage.h"
#include "platform/render/DxtBlock.h"
#include "platform/render/RenderTypes.h"
#include "plug/image/PlugBitmap.h"
#include "system/SystemNodArchive.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

MW_REGISTER_ABSTRACT(CPlugFileImg, CPlugFile)

namespace
{
// These members have no field and are answered by VirtualGet.
constexpr u32 ReadOnlyComputed = MwAccess_Read | MwAccess_VirtualGet;

// Indexed by the store mode value, with 0 being BGRA.
const char* const s_CompressModeNames[] = {"BGRA", "DXT1", "DXT2", "DXT3", "DXT4", "DXT5", "Pal8"};

// These three arrays run in parallel. Their order must match the argument indices 0 and 1 read in
// ScaleToPowerOfTwoProc.
const u32 s_ScaleArgTypes[] = {EMwType_Bool, EMwType_Natural};
const char* const s_ScaleArgNames[] = {"Shrink", "TexFilter"};
const u8 s_ScaleArgDirections[] = {MwArg_In, MwArg_In};

// Sides never drop below 1: 5 halves to 2, and 1 stays 1.
u32 Halve(u32 side)
{
    return std::max(side / 2, 1u);
}

// Rounds up to whole 4x4 blocks: 5 gives 2, 1 gives 1, 0 gives 0.
u32 BlocksOf(u32 side)
{
    return (side + 3) / 4;
}

// The sum of perLevel(w, h) over count levels (0: down to 1x1) after skip
// halvings; halving stops once both sides are 1.
template <class PerLevel>
u32 SumOverChain(u32 width, u32 height, u32 skip, u32 count, PerLevel perLevel)
{
    // For example, 8x2 with count 0 sums 8x2, 4x1, 2x1 and 1x1, which is 16 + 4 + 2 + 1 = 23. A
    // count of 0 never equals n, which starts at 1, so the chain runs down to 1x1.
    for (u32 i = 0; i < skip && (width > 1 || height > 1); ++i)
    {
        width = Halve(width);
        height = Halve(height);
    }
    u32 total = 0;
    for (u32 n = 1;; ++n)
    {
        total += perLevel(width, height);
        if (n == count || (width == 1 && height == 1))
            return total;
        width = Halve(width);
        height = Halve(height);
    }
}

// Index into 0..size-1 of a texel coordinate by a true positive modulo.
u32 WrapCoordinate(f64 t, u32 size)
{
    if (size == 0 || !std::isfinite(t))
        return 0;
    // fmod keeps the sign of t, so -1 with a size of 4 gives -1 and then 3.
    f64 m = std::fmod(t, static_cast<f64>(size));
    if (m < 0)
        m += size;
    const u32 index = static_cast<u32>(m);
    // A tiny negative m plus size can round to exactly size; that case wraps to 0.
    return index < size ? index : 0;
}

u32 WrapIndex(s64 t, u32 size)
{
    if (size == 0)
        return 0;
    // The C++ remainder also keeps the dividend's sign: -5 % 4 is -1, which becomes 3.
    const s64 m = t % static_cast<s64>(size);
    return static_cast<u32>(m < 0 ? m + size : m);
}

// The render layer's format code of a block mode.
u32 RenderFormatOf(CPlugFileImg::ECompressMode mode)
{
    // Non-block modes give 0, which DecodeDxt takes as a mode it cannot decode.
    switch (mode)
    {
    case CPlugFileImg::DXT1:
        return RenderFormat_DXT1;
    case CPlugFileImg::DXT2:
        return RenderFormat_DXT2;
    case CPlugFileImg::DXT3:
        return RenderFormat_DXT3;
    case CPlugFileImg::DXT4:
        return RenderFormat_DXT4;
    case CPlugFileImg::DXT5:
        return RenderFormat_DXT5;
    default:
        return 0;
    }
}
} // namespace

struct CPlugFileImg::SMwMembers
{
    using C = CPlugFileImg;
    // The ids are ClassId + 0 to + 5 in table order. VirtualGet recognises NbComp, StoreMode and
    // MipMap by ids + 2 to + 4, so the table and that switch must change together.
    static inline CMwMemberInfo Width =
        MwMemberValue(EMwType_Natural, ClassId, "Width", MW_FIELD(C, m_Width), "Width", MwAccess_Read);
    static inline CMwMemberInfo Height =
        MwMemberValue(EMwType_Natural, ClassId + 1, "Height", MW_FIELD(C, m_Height), "Height", MwAccess_Read);
    static inline CMwMemberInfo NbComp =
        MwMemberValue(EMwType_Natural, ClassId + 2, "NbComp", MW_NO_FIELD, "NbComp", ReadOnlyComputed);
    static inline CMwMemberInfoEnum StoreMode =
        MwMemberEnum(ClassId + 3, "StoreMode", MW_NO_FIELD, "Format", ReadOnlyComputed, MwToolFlags_Default,
                     "CPlugFileImg::ECompressMode::", s_CompressModeNames);
    static inline CMwMemberInfo MipMap = MwMemberValue(EMwType_Bool, ClassId + 4, "AreMipMapInSystem",
                                                       MW_NO_FIELD, "MipMap", ReadOnlyComputed);
    static inline CMwMemberInfoProc Scale = MwMemberProc(
        ClassId + 5, "ScaleToPowerOfTwo", MW_PROC(C, ScaleToPowerOfTwoProc), "Scale2N", MwAccess_Write,
        MwToolFlags_Default, s_ScaleArgTypes, s_ScaleArgNames, s_ScaleArgDirections);
    static inline CMwMemberInfo* Table[] = {&Width, &Height, &NbComp, &StoreMode, &MipMap, &Scale};
};
MW_REGISTER_MEMBERS(CPlugFileImg, CPlugFileImg::SMwMembers::Table)

bool CPlugFileImg::CanReload() const
{
    // Reloading needs a file name whose extension maps to this very class; an empty name gives
    // false.
    CFastString name;
    GetFileName(name);
    return !name.IsEmpty() && GetClassIdOfFileName(name.GetText()) == GetClassId();
}

void CPlugFileImg::CreateResource(const CFastString& targetPath)
{
    // Wraps this image in a new bitmap node and saves that bitmap to targetPath.
    CMwNodRef<CPlugBitmap> bitmap = new CPlugBitmap;
    bitmap->SetImage(this);
    SaveNodToFile(targetPath.GetText(), bitmap.Get(), nullptr, 0, 0, false);
}

// The format word 3 sits in the unshifted component-count bits, as SetData packs them, with store
// mode 0 (BGRA) and no flags set.
CPlugFileImg::CPlugFileImg()
    : m_Width(0), m_Height(0), m_ImgFlags(3), m_Data(nullptr), m_DataSize(0), m_Palette(nullptr)
{
}

CPlugFileImg::~CPlugFileImg()
{
    FreeData();
}

u32 CPlugFileImg::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    // Only the three computed members are answered here; anything else goes to the base class.
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    if (!member)
        return CPlugFile::VirtualGet(path, out);
    u32 value;
    switch (member->m_MemberId)
    {
    case ClassId + 2:
        value = GetNbComp();
        break;
    case ClassId + 3:
        value = GetStoreMode();
        break;
    case ClassId + 4:
        value = AreMipMapInSystem() ? 1 : 0;
        break;
    default:
        return CPlugFile::VirtualGet(path, out);
    }
    // Consumes the matched path step. The value is computed even when out is null.
    path->Pop(nullptr);
    if (out)
    {
        *out->Scratch<u32>() = value;
        out->m_Value = out->Scratch<u32>();
    }
    return MwParam_Ok;
}

void CPlugFileImg::ScaleToPowerOfTwoProc(CMwMemberPath* path)
{
    s32 cache = -1;
    // Both calls share one cache. A missing argument means no shrink and filter 0.
    const u32* shrink = static_cast<const u32*>(path->GetProcArg(0, MwPathKind_ArgBool, cache));
    const u32* filter = static_cast<const u32*>(path->GetProcArg(1, MwPathKind_ArgNatural, cache));
    ScaleToPowerOfTwo(shrink && *shrink != 0, filter ? *filter : 0);
}

// ---------------------------------------------------------------------------
void CPlugFileImg::FreeData()
{
    delete[] m_Data;
    delete[] m_Palette;
    m_Data = nullptr;
    m_Palette = nullptr;
}

void CPlugFileImg::AdoptData(u8* data, u32 dataSize)
{
    // Takes ownership of data with delete[] semantics; the palette is kept.
    delete[] m_Data;
    m_Data = data;
    m_DataSize = dataSize;
}

void CPlugFileImg::SetData(u32 width, u32 height, u32 nbComp, ECompressMode storeMode, u8* data, u32 dataSize,
                           bool hasMips, bool oneBitAlpha, bool isCube, u8* palette, bool paletteFlag)
{
    FreeData();
    m_Width = width;
    m_Height = height;
    // The store mode takes 4 bits at FlagStoreModeShift, and the component count fills the low
    // bits.
    m_ImgFlags = (nbComp & FlagNbCompMask) | ((static_cast<u32>(storeMode) & 0xF) << FlagStoreModeShift) |
                 (hasMips ? FlagMipMaps : 0) | (isCube ? FlagCubeMap : 0) |
                 (oneBitAlpha ? FlagOneBitAlpha : 0) | (paletteFlag ? FlagPaletteAlpha : 0);
    m_DataSize = dataSize;
    // A palettised mode is forced to one component, its index byte, and only then is the palette
    // taken over. For other modes the palette argument is ignored.
    if (storeMode != BGRA && !IsBlockCompressed())
    {
        SetNbComp(1);
        m_Palette = palette;
    }
    m_Data = data;
    // Either part that is still missing is allocated zeroed. For example, Pal8 data without a
    // palette gets a zero palette.
    if (!m_Data || (GetStoreMode() == Pal8 && !m_Palette))
        AllocateData();
}

u8* CPlugFileImg::AllocateData()
{
    if (!m_Data)
    {
        const u64 size = GetImageByteSize();
        // Value-initialised, so the buffer is zero-filled. m_DataSize is updated only for block
        // modes, the ones DecodeDxt bounds against it.
        m_Data = new u8[size]();
        if (IsBlockCompressed())
            m_DataSize = static_cast<u32>(size);
    }
    // Also runs when m_Data already exists, so a Pal8 image always ends with a palette.
    if (GetStoreMode() == Pal8 && !m_Palette)
        m_Palette = new u8[PaletteBytes]();
    return m_Data;
}

// ---------------------------------------------------------------------------
u32 CPlugFileImg::GetMipChainPixelCount(u32 width, u32 height, u32 skip, u32 count)
{
    // For a 4x4 image with the full chain this is 16 + 4 + 1 = 21.
    return SumOverChain(width, height, skip, count, [](u32 w, u32 h) { return w * h; });
}

u32 CPlugFileImg::GetMipChainBlockCount(u32 width, u32 height, u32 skip, u32 count)
{
    // For 8x8 the levels take 4, 1, 1 and 1 blocks, 7 in all, since 2x2 and 1x1 levels still fill
    // one whole block.
    return SumOverChain(width, height, skip, count, [](u32 w, u32 h) { return BlocksOf(w) * BlocksOf(h); });
}

u32 CPlugFileImg::GetMipLevelSize(u32 level) const
{
    u32 size = 0;
    GetMipLevelOffset(0, level, &size, nullptr, nullptr);
    return size;
}

u64 CPlugFileImg::GetFaceByteSize() const
{
    // A zero side gives 0 whatever the mip flag says.
    if (m_Width == 0 || m_Height == 0)
        return 0;
    if (IsBlockCompressed())
    {
        // With mips the whole chain down to 1x1 counts. For example, a 4x4 three-component image
        // takes 21 x 3 = 63 bytes, against 48 without mips.
        const u64 blocks = AreMipMapInSystem() ? GetMipChainBlockCount(m_Width, m_Height, 0, 0)
                                               : static_cast<u64>(BlocksOf(m_Width)) * BlocksOf(m_Height);
        return blocks * GetBlockSize();
    }
    const u64 texels = AreMipMapInSystem() ? GetMipChainPixelCount(m_Width, m_Height, 0, 0)
                                           : static_cast<u64>(m_Width) * m_Height;
    return texels * GetNbComp();
}

u64 CPlugFileImg::GetImageByteSize() const
{
    // All faces are the same size; GetMipLevelOffset places face f at f x GetFaceByteSize.
    return GetFaceByteSize() * GetFaceCount();
}

u8* CPlugFileImg::GetMipLevelOffset(u32 face, u32 level, u32* outSize, u32* outWidth, u32* outHeight) const
{
    const bool blocks = IsBlockCompressed();
    const auto levelSize = [&](u32 w, u32 h) -> u64
    {
        return blocks ? static_cast<u64>(BlocksOf(w)) * BlocksOf(h) * GetBlockSize()
                      : static_cast<u64>(w) * h * GetNbComp();
    };
    u32 w = m_Width;
    u32 h = m_Height;
    u64 offset = 0;
    // Adds the sizes of the levels before the one asked for. For example, a 3-component 8x4
    // image's level 2 starts at 96 + 24 = 120 and is 2x1, 6 bytes. The level is not checked
    // against the mip flag.
    for (u32 l = 1; l <= level; ++l)
    {
        offset += levelSize(w, h);
        w = Halve(w);
        h = Halve(h);
    }
    if (outSize)
        *outSize = static_cast<u32>(levelSize(w, h));
    if (outWidth)
        *outWidth = w;
    if (outHeight)
        *outHeight = h;
    // The sizes are reported even when there is no data, in which case the result is null.
    return m_Data ? m_Data + offset + face * GetFaceByteSize() : nullptr;
}

u8* CPlugFileImg::GetPixelAddress(u32 x, u32 y) const
{
    // Row-major within level 0 of face 0. x and y must lie inside the image, since nothing checks
    // them.
    return m_Data + (static_cast<u64>(x) + static_cast<u64>(y) * m_Width) * GetNbComp();
}

u8* CPlugFileImg::GetWrappedPixelAddress(s32 x, s32 y) const
{
    // (-1, -1) maps to the last column of the last row.
    return GetPixelAddress(WrapIndex(x, m_Width), WrapIndex(y, m_Height));
}

// ---------------------------------------------------------------------------
void CPlugFileImg::SampleTexel(u8* out, f32 u, f32 v, bool bilinear, u32 length) const
{
    // Without data, a zero side or zero components, out is left untouched.
    const u32 nb = GetNbComp();
    if (!m_Data || m_Width == 0 || m_Height == 0 || nb == 0)
        return;
    u8 texel[4] = {};
    const u32 n = std::min(nb, 4u);
    if (!bilinear)
    {
        // Nearest: trunc(width x u), wrapped, so u = 1.0 with width 4 wraps to texel 0.
        const u8* p = GetPixelAddress(WrapCoordinate(std::trunc(static_cast<f64>(m_Width * u)), m_Width),
                                      WrapCoordinate(std::trunc(static_cast<f64>(m_Height * v)), m_Height));
        std::memcpy(texel, p, n);
    }
    else
    {
        // Texel centres sit at .5. With fx = 2.25, x0 is floor(1.75) = 1 and s is 0.75, so texel 1
        // gets 0.25 and texel 2 gets 0.75 of the weight.
        const f32 fx = m_Width * u;
        const f32 fy = m_Height * v;
        const f32 x0 = std::floor(fx - 0.5f);
        const f32 y0 = std::floor(fy - 0.5f);
        const f32 s = fx - (x0 + 0.5f);
        const f32 t = fy - (y0 + 0.5f);
        const u32 xa = WrapCoordinate(x0, m_Width);
        const u32 xb = WrapCoordinate(static_cast<f64>(x0) + 1, m_Width);
        const u32 ya = WrapCoordinate(y0, m_Height);
        const u32 yb = WrapCoordinate(static_cast<f64>(y0) + 1, m_Height);
        const u8* corners[4] = {GetPixelAddress(xa, ya), GetPixelAddress(xb, ya), GetPixelAddress(xa, yb),
                                GetPixelAddress(xb, yb)};
        f32 weights[4] = {(1 - s) * (1 - t), s * (1 - t), (1 - s) * t, s * t};
        const f32 sum = weights[0] + weights[1] + weights[2] + weights[3];
        // The weights normally sum to 1; if the sum is not positive, as with NaN coordinates, the
        // four corners share equally.
        for (f32& w : weights)
            w = sum > 0 ? w / sum : 0.25f;
        for (u32 k = 0; k < n; ++k)
        {
            f32 value = 0;
            for (u32 c = 0; c < 4; ++c)
                value += weights[c] * corners[c][k];
            texel[k] = static_cast<u8>(std::clamp(value, 0.0f, 255.0f));
        }
    }
    // Asking for more components than are stored widens the result. A 1- or 2-component value
    // repeats its first byte into bytes 1 and 2, and byte 3 becomes 255; for example, 200 asked
    // with length 4 gives 200, 200, 200, 255. At most four bytes are written.
    if (length > nb)
    {
        std::memcpy(out, texel, n);
        // With two stored components the second is overwritten by the first.
        if (nb < 3)
        {
            out[1] = texel[0];
            if (length > 2)
                out[2] = texel[0];
        }
        if (length > 3)
            out[3] = 255;
    }
    else
    {
        std::memcpy(out, texel, std::min(length, 4u));
    }
}

// Only BGRA images are scaled, and missing texels are reloaded first.
void CPlugFileImg::ScaleToPowerOfTwo(bool shrink, u32 texFilter)
{
    if (GetStoreMode() != BGRA)
        return;
    if (!m_Data)
        Reload();
    if (!m_Data || m_Width == 0 || m_Height == 0)
        return;
    const auto scaled = [shrink](u32 side) -> u32
    {
        if (std::has_single_bit(side))
            return side;
        const u32 below = std::bit_floor(side);
        // With shrink, 100 becomes 64; without it, 128. Above 2^31 nothing larger fits in 32 bits,
        // so the side goes down instead.
        return shrink || below == 0x80000000u ? below : below * 2;
    };
    const u32 w = scaled(m_Width);
    const u32 h = scaled(m_Height);
    if (w == m_Width && h == m_Height)
        return;
    Resample(w, h, texFilter);
}

void CPlugFileImg::Resample(u32 newWidth, u32 newHeight, u32 texFilter)
{
    if (GetStoreMode() != BGRA || newWidth == 0 || newHeight == 0)
        return;
    if (!m_Data)
        Reload();
    if (!m_Data)
        return;
    const u32 nb = GetNbComp();
    // The new image keeps the format word: room for every level and face it claims.
    const u32 oldWidth = m_Width;
    const u32 oldHeight = m_Height;
    // The sides are swapped in only to size the new buffer. They are restored at once because
    // SampleTexel must read the source with its old sides.
    m_Width = newWidth;
    m_Height = newHeight;
    std::unique_ptr<u8[]> data(new u8[GetImageByteSize()]());
    m_Width = oldWidth;
    m_Height = oldHeight;
    // Each new texel samples the source at its own centre. Only level 0 of face 0 is filled;
    // further levels and faces stay zero.
    for (u32 y = 0; y < newHeight; ++y)
        for (u32 x = 0; x < newWidth; ++x)
            SampleTexel(data.get() + (static_cast<u64>(y) * newWidth + x) * nb, (x + 0.5f) / newWidth,
                        (y + 0.5f) / newHeight, texFilter != 0, nb);
    m_Width = newWidth;
    m_Height = newHeight;
    // The size 0 leaves m_DataSize at 0, which only block modes use.
    AdoptData(data.release(), 0);
}

u32 CPlugFileImg::DecodeDxt(u8* out, u32 bytesPerTexel, u32 level) const
{
    u32 size = 0;
    u32 w = 0;
    u32 h = 0;
    const u8* source = GetMipLevelOffset(0, level, &size, &w, &h);
    // Output rows are bytesPerTexel x w apart. The result is the full byte count of the level,
    // returned even when nothing is decoded.
    const u32 pitch = bytesPerTexel * w;
    const u32 result = h * pitch;
    const u32 format = RenderFormatOf(GetStoreMode());
    // Levels under 4 in either side, non-block modes, missing data and texel sizes other than 3 or
    // 4 are skipped.
    if (w < 4 || h < 4 || !source || format == 0 || (bytesPerTexel != 3 && bytesPerTexel != 4))
        return result;
    // Only blocks that lie inside the data held.
    if (static_cast<u64>(source - m_Data) + size > m_DataSize)
        return result;
    const u32 blockSize = GetBlockSize();
    u8 texels[64];
    // Blocks are read in row order. Each decodes to 16 texels of 4 bytes, of which the first
    // bytesPerTexel are copied.
    for (u32 by = 0; by < BlocksOf(h); ++by)
        for (u32 bx = 0; bx < BlocksOf(w); ++bx, source += blockSize)
        {
            DecodeDxtBlock(format, source, texels);
            // Clips the last block in each direction: with w = 6 there are 2 blocks across, and
            // the second copies only columns 0 and 1.
            for (u32 ty = 0; ty < 4 && 4 * by + ty < h; ++ty)
                for (u32 tx = 0; tx < 4 && 4 * bx + tx < w; ++tx)
                    std::memcpy(out + (4 * by + ty) * pitch + (4 * bx + tx) * bytesPerTexel,
                                texels + (ty * 4 + tx) * 4, bytesPerTexel);
        }
    return result;
}

// ---------------------------------------------------------------------------
void CPlugFileImg::SetFromTga(const CGxTgaImage& tga)
{
    // An unsupported bit depth returns at once and leaves the image unchanged.
    const SGxTgaFormat& f = tga.GetFormatRef();
    u32 nb;
    switch (f.m_BitsPerPixel)
    {
    case 8:
        // Palettised 8-bit data is expanded to 3 components by ToBGR below; without a palette the
        // bytes are copied as single components.
        nb = f.m_PaletteCount > 0 && f.m_Palette ? 3 : 1;
        break;
    case 15:
    case 16:
        nb = f.m_AlphaMask != 0 ? 4 : 3;
        break;
    case 24:
        nb = 3;
        break;
    case 32:
        nb = 4;
        break;
    default:
        return;
    }
    FreeData();
    m_Width = f.m_Width;
    m_Height = f.m_Height;
    // One face, level 0 alone: the cube bit goes with the mips bit.
    m_ImgFlags = (m_ImgFlags & ~(FlagNbCompMask | FlagStoreModeMask | FlagMipMaps | FlagCubeMap)) | nb;
    m_Data = new u8[static_cast<u64>(m_Width) * m_Height * nb]();
    bool binary = false;
    // ToBGRA reports whether the alpha uses only two values; that result drives the one-bit alpha
    // flag below.
    if (nb == 4)
        tga.ToBGRA(m_Data, binary);
    else if (nb == 3)
        tga.ToBGR(m_Data);
    else
        tga.CopyBytes(m_Data);
    SetFlag(FlagOneBitAlpha, nb == 4 && binary);
}

void CPlugFileImg::FillTga(CGxTgaImage& tga) const
{
    // Describes this image's texels to the TGA object: nb x 8 bits per texel, rows nb x width
    // bytes apart.
    const u32 nb = GetNbComp();
    SGxTgaFormat f{};
    f.m_Width = m_Width;
    f.m_Height = m_Height;
    f.m_Count1 = 1;
    f.m_Count2 = 1;
    f.m_BitsPerPixel = nb * 8;
    f.m_IsTrueColor = 1;
    f.m_Pitch = nb * m_Width;
    f.m_Pixels = m_Data;
    // The masks give B, G, R, A byte order within a 32-bit texel.
    f.m_BlueMask = 0x000000FF;
    f.m_GreenMask = 0x0000FF00;
    f.m_RedMask = 0x00FF0000;
    f.m_AlphaMask = 0xFF000000;
    tga.SetFormat(f);
    tga.ComputeShifts();
}

CGxBicubicGrid* CPlugFileImg::CreateBicubicGrid(u32 orientation, u32 mirrorMode) const
{
    // Only 4-component BGRA images at least 2 wide can hold the control row; any malformed input
    // returns null.
    if (GetStoreMode() != BGRA || GetNbComp() != 4 || !m_Data || m_Width < 2 || m_Height == 0)
        return nullptr;
    const u32 bottom = m_Height - 1;
    const u8* head = GetPixelAddress(0, bottom);
    // The bottom row's first texel is the header: byte 0 is the grid count, byte 1 the selected
    // grid counted from 1, byte 2 the height scale and byte 3 the base alpha. The next count
    // texels each describe one rectangle, so the count must fit in width - 1.
    const u32 count = head[0];
    if (count == 0 || count > m_Width - 1 || count > CGxBicubicGrid::MaxGrids)
        return nullptr;
    // Rectangles of texels, rows counted upward from the bottom row.
    struct SRect
    {
        u32 x0, y0, x1, y1;
    };
    SRect rects[CGxBicubicGrid::MaxGrids];
    for (u32 j = 0; j < count; ++j)
    {
        const u8* t = GetPixelAddress(j + 1, bottom);
        // The four bytes are x0, y0, x1 and y1. y counts upward from the bottom row, so y1 <
        // height keeps bottom - yUp at 0 or above.
        rects[j] = {t[0], t[1], t[2], t[3]};
        if (rects[j].x0 > rects[j].x1 || rects[j].y0 > rects[j].y1 || rects[j].x1 >= m_Width ||
            rects[j].y1 >= m_Height)
            return nullptr;
    }
    const f32 a0 = head[3] / 255.0f;
    std::unique_ptr<CGxBicubicGrid> grid(new CGxBicubicGrid());
    // A stored 0 also selects grid 0. The scale byte maps 0..255 to 0..4.
    grid->m_SelectedGrid = head[1] > 0 ? head[1] - 1u : 0u;
    grid->m_HeightScale = head[2] / 255.0f * 4;
    // Bit 0 of orientation builds the grid by columns, swapping the rectangle's axes. Bit 1
    // reverses the grid's first index. Bits 0 and 1 of mirrorMode flip the first and second index
    // before that.
    const bool byColumns = (orientation & 1) != 0;
    const bool reversed = (orientation & 2) != 0;
    for (u32 j = 0; j < count; ++j)
    {
        const SRect& r = rects[j];
        const u32 across = r.x1 - r.x0 + 1;
        const u32 down = r.y1 - r.y0 + 1;
        const u32 gw = byColumns ? down : across;
        const u32 gh = byColumns ? across : down;
        grid->SetGridSize(j, gw, gh);
        for (u32 gj = 0; gj < gh; ++gj)
            for (u32 gi = 0; gi < gw; ++gi)
            {
                u32 i = (mirrorMode & 1) ? gw - 1 - gi : gi;
                const u32 k = (mirrorMode & 2) ? gh - 1 - gj : gj;
                if (reversed)
                    i = gw - 1 - i;
                const u32 x = byColumns ? r.x0 + k : r.x0 + i;
                const u32 yUp = byColumns ? r.y0 + i : r.y0 + k;
                const u8* t = GetPixelAddress(x, bottom - yUp);
                SGxBicubicSample& s = grid->GetSample(j, gi, gj);
                // The height comes from alpha relative to the header's alpha, doubled. For
                // example, alpha 255 against a base of 128 gives about 0.996. The first three
                // bytes become the extras, and the fourth extra is 1.
                s.m_Height = (t[3] / 255.0f - a0) * 2;
                s.m_Extra[0] = t[0] / 255.0f;
                s.m_Extra[1] = t[1] / 255.0f;
                s.m_Extra[2] = t[2] / 255.0f;
                s.m_Extra[3] = 1;
            }
    }
    grid->ComputeTangents();
    // The unique_ptr frees the grid on every early exit; on success it is released to the caller.
    return grid.release();
}
