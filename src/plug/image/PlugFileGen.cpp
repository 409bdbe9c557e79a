/*
 * Builds images from a kind plus a few integer and colour parameters, and stores only that recipe
 * in an archive. Each Gen method first calls Begin, which records the kind and parameters, resets
 * the format word and frees the old texels. Most then call MakeTexels for a zeroed buffer sized
 * from the new dimensions and fill it; the render and depth kinds stop after Begin and hold no
 * texels. Regenerate replays a generator from the stored parameters. ArchiveRead checks everything
 * it reads against the stream before it touches any member, then regenerates.
 */
#include "plug/image/PlugFileGen.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

MW_REGISTER_CLASS(CPlugFileGen, CPlugFileImg)

struct CPlugFileGen::SMwMembers
{
    // Listed in EGenKind order, so a kind's value indexes its name.
    static inline const char* const KindNames[] = {"Checker",  "LightMap", "Plain",      "Point",
                                                   "Shade",    "Render",   "RenderCube", "CubeNormals",
                                                   "Identity", "Pixels",   "GenDepth",   "GenDepthCube"};
    static inline CMwMemberInfoEnum GenKind =
        MwMemberEnum(ClassId, "GenKind", MW_FIELD(CPlugFileGen, m_GenKind), "GenMode", MwAccess_Read,
                     MwToolFlags_Default, "CPlugFileGen::EGenKind::", KindNames);
    static inline CMwMemberInfo* Table[] = {&GenKind};
};
MW_REGISTER_MEMBERS(CPlugFileGen, CPlugFileGen::SMwMembers::Table)

namespace
{
// Integer parameters of each kind 0..11.
constexpr u32 s_ParamCounts[12] = {1, 2, 3, 0, 2, 3, 2, 2, 3, 3, 2, 1};

// A fraction's denominator side - 1, 1 for a side of 1.
f32 Span(u32 side)
{
    // For a side of 5 this gives 4, so a coordinate running 0..4 reaches exactly 1 at the last
    // texel. A side of 1 gives 1 instead of 0, which avoids dividing by zero.
    return side > 1 ? static_cast<f32>(side - 1) : 1.0f;
}

u32 SpanInt(u32 side)
{
    // The integer twin of Span, for byte ramps: with a side of 4, x * 255 / 3 gives 0, 85, 170 and
    // 255.
    return side > 1 ? side - 1 : 1;
}

// value x 255 truncated, in the byte range (NaN gives 0).
u8 UnitToByte(f32 value)
{
    const f32 scaled = value * 255.0f;
    // Examples: 0.5 scales to 127.5 and truncates to 127; 1.2 clamps to 255; any negative value
    // gives 0.
    return scaled > 0 ? static_cast<u8>(std::min(scaled, 255.0f)) : 0;
}

// Sides from 1 to the cap and the texel bytes within the raw-size cap.
bool IsSaneSize(u32 w, u32 h, u32 nbComp, u32 faces)
{
    // The product is taken in 64 bits, so large sides cannot wrap around before the comparison
    // with the raw-size cap.
    return w >= 1 && h >= 1 && w <= CPlugFileImg::MaxSide && h <= CPlugFileImg::MaxSide && nbComp >= 1 &&
           nbComp <= 4 && static_cast<u64>(w) * h * nbComp * faces <= CLASSIC_BLOCK_MAX_RAW_SIZE;
}

// The stored parameters of a kind read from outside can be generated.
bool AreSaneParams(u32 kind, const u32* p)
{
    // p must hold the kind's entry count from s_ParamCounts; ArchiveRead checks that count first.
    // Checker and Point carry no size to check. Render and the two cube kinds are checked with
    // four components, whatever their alpha parameter says.
    switch (kind)
    {
    case CPlugFileGen::Kind_Checker:
    case CPlugFileGen::Kind_Point:
        return true;
    case CPlugFileGen::Kind_LightMap:
    case CPlugFileGen::Kind_Shade:
    case CPlugFileGen::Kind_GenDepth:
        return IsSaneSize(p[0], p[1], kind == CPlugFileGen::Kind_Shade ? 3 : 1, 1);
    case CPlugFileGen::Kind_Plain:
    case CPlugFileGen::Kind_Identity:
    case CPlugFileGen::Kind_Pixels:
        return IsSaneSize(p[0], p[1], p[2], 1);
    case CPlugFileGen::Kind_Render:
        return IsSaneSize(p[0], p[1], 4, 1);
    case CPlugFileGen::Kind_RenderCube:
    case CPlugFileGen::Kind_GenDepthCube:
        return IsSaneSize(p[0], p[0], 4, 6);
    case CPlugFileGen::Kind_CubeNormals:
        return IsSaneSize(p[0], p[0], 3, 6) && p[1] >= 1 && p[1] <= 4;
    default:
        return false;
    }
}

// Throws the same exception type the buffer throws on a short read. ArchiveRead then leaves before
// any member has changed.
[[noreturn]] void FailBody(const char* text)
{
    throw CClassicBufferException(0, CFastString(text));
}

// Checker variants 1, 2 and 4 as texel bytes.
const u8 s_Checker1[16][3] = {
    {0xFF, 0xFF, 0xFF}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0x00, 0x00, 0xFF},
    {0x00, 0x00, 0xFF}, {0xFF, 0xFF, 0xFF}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00},
    {0x00, 0xFF, 0x00}, {0x00, 0x00, 0xFF}, {0xFF, 0xFF, 0xFF}, {0xFF, 0x00, 0x00},
    {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0x00, 0x00, 0xFF}, {0xFF, 0xFF, 0xFF},
};
// The rows of variants 2 and 4 are indexed by x alone, since both are 4 wide. The even rows are
// shared by the two variants; the odd rows come from s_Checker2Odd for variant 2 and from
// s_Checker4Odd for variant 4.
const u8 s_Checker2Even[4][4] = {
    {0xFF, 0xFF, 0xFF, 0x00}, {0xFF, 0x00, 0x00, 0xFF}, {0xFF, 0xFF, 0xFF, 0x00}, {0xFF, 0x00, 0x00, 0xFF}};
const u8 s_Checker2Odd[4][4] = {
    {0xFF, 0x00, 0x00, 0x80}, {0xFF, 0xFF, 0xFF, 0x40}, {0xFF, 0x00, 0x00, 0x80}, {0xFF, 0xFF, 0xFF, 0x40}};
const u8 s_Checker4Odd[4][4] = {
    {0xFF, 0x00, 0x00, 0xFF}, {0xFF, 0xFF, 0xFF, 0x00}, {0xFF, 0x00, 0x00, 0xFF}, {0xFF, 0xFF, 0xFF, 0x00}};
} // namespace

// Kind_Unset is above every real kind, so Regenerate and CanReload both refuse the image until a
// generator has run.
CPlugFileGen::CPlugFileGen() : m_GenKind(Kind_Unset) {}

CPlugFileGen::~CPlugFileGen() = default;

// Begin empties the colours for every kind but Plain, so GenPlain has to store its colour before
// calling it. Clearing the store-mode bits sets BGRA. Flags outside the four cleared fields are
// kept.
void CPlugFileGen::Begin(EGenKind kind, std::initializer_list<u32> params, u32 w, u32 h, u32 nbComp,
                         bool cube)
{
    m_GenKind = kind;
    m_IntParams.SetCount(static_cast<u32>(params.size()));
    std::copy(params.begin(), params.end(), m_IntParams.begin());
    if (kind != Kind_Plain)
        m_ColorParams.SetCount(0);
    // This frees the old texels and the palette, so any address taken earlier with GetPixelAddress
    // becomes invalid. The sides must be set before MakeTexels, which sizes its buffer from them.
    FreeData();
    m_Width = w;
    m_Height = h;
    m_ImgFlags = (m_ImgFlags & ~(FlagNbCompMask | FlagStoreModeMask | FlagMipMaps | FlagCubeMap)) |
                 (nbComp & FlagNbCompMask) | (cube ? FlagCubeMap : 0);
}

// Allocates only because Begin has already nulled m_Data; the buffer is zero-filled and
// GetImageByteSize bytes long.
u8* CPlugFileGen::MakeTexels()
{
    return AllocateData();
}

// Variant v gives a square image with side Sizes[v] and Comps[v] components. For example, variant
// 3 is 16x16 with one component.
void CPlugFileGen::GenChecker(u32 variant)
{
    static constexpr u32 Sizes[5] = {2, 4, 4, 16, 4};
    static constexpr u32 Comps[5] = {3, 3, 4, 1, 4};
    // The kind and variant are still recorded, with a 0x0 size and no texels, so that Regenerate
    // reproduces exactly this empty image.
    if (variant > 4)
    {
        Begin(Kind_Checker, {variant}, 0, 0, 3, false);
        return;
    }
    const u32 side = Sizes[variant];
    Begin(Kind_Checker, {variant}, side, side, Comps[variant], false);
    MakeTexels();
    for (u32 y = 0; y < side; ++y)
        for (u32 x = 0; x < side; ++x)
        {
            u8* p = GetPixelAddress(x, y);
            switch (variant)
            {
            case 0:
                // Variant 0 is 2x2: texels (0,0) and (1,1) get 0xFF in all three bytes, while
                // (1,0) and (0,1) get 0.
                std::memset(p, (x + y) % 2 == 0 ? 0xFF : 0x00, 3);
                break;
            case 1:
                std::memcpy(p, s_Checker1[y * 4 + x], 3);
                break;
            case 2:
                std::memcpy(p, y % 2 == 0 ? s_Checker2Even[x] : s_Checker2Odd[x], 4);
                break;
            // Squares of 8x8 texels. For example, texel (9,3) gives 9/8 + 3/8 = 1, which is odd,
            // so it gets 0x00.
            case 3:
                *p = (x / 8 + y / 8) % 2 == 0 ? 0xFF : 0x00;
                break;
            default:
                std::memcpy(p, y % 2 == 0 ? s_Checker2Even[x] : s_Checker4Odd[x], 4);
                break;
            }
        }
}

// A bright spot that fades from the centre. b and c run from -1 to 1 across the image; the centre
// gives 255 / 1 = 255, and a corner gives 255 / 9, which truncates to 28.
void CPlugFileGen::GenLightMap(u32 w, u32 h)
{
    Begin(Kind_LightMap, {w, h}, w, h, 1, false);
    MakeTexels();
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x)
        {
            const f32 b = 2.0f * y / Span(h) - 1.0f;
            const f32 c = 2.0f * x / Span(w) - 1.0f;
            *GetPixelAddress(x, y) = static_cast<u8>(255.0f / (4.0f * (b * b + c * c) + 1.0f));
        }
}

// Stores the colour before Begin, because Begin keeps colours only for this kind.
void CPlugFileGen::GenPlain(const SColor& colour, u32 w, u32 h, u32 nbComp)
{
    m_ColorParams.SetCount(1);
    m_ColorParams[0] = colour;
    Begin(Kind_Plain, {w, h, nbComp}, w, h, nbComp, false);
    // The bytes are in B, G, R, A order. With fewer components only the leading bytes are copied:
    // three components get B, G and R, and one component gets B alone. For example, r=1, g=0.5,
    // b=0, a=1 gives 0, 127, 255, 255.
    const u8 bytes[4] = {UnitToByte(colour.b), UnitToByte(colour.g), UnitToByte(colour.r),
                         UnitToByte(colour.a)};
    u8* t = MakeTexels();
    const u32 n = GetNbComp();
    for (u64 i = 0, count = static_cast<u64>(w) * h; i < count; ++i)
        std::memcpy(t + i * n, bytes, std::min(n, 4u));
}

// A 32x32 white sprite whose alpha falls off with the square of the distance from the centre.
void CPlugFileGen::GenPoint()
{
    Begin(Kind_Point, {}, 32, 32, 4, false);
    MakeTexels();
    for (u32 y = 0; y < 32; ++y)
        for (u32 x = 0; x < 32; ++x)
        {
            // x / 31 - 0.5 runs from -0.5 to 0.5, so gx runs from 0 at the middle to 1 at the
            // edges. d is clamped to 1, so the corners end with alpha 0. Texel (15,15) has d of
            // about 0.002, which gives alpha 253.
            const f32 gx = std::fabs(x / 31.0f - 0.5f) * 2.0f;
            const f32 gy = std::fabs(y / 31.0f - 0.5f) * 2.0f;
            const f32 d = std::min(gx * gx + gy * gy, 1.0f);
            u8* p = GetPixelAddress(x, y);
            p[0] = p[1] = p[2] = 0xFF;
            p[3] = static_cast<u8>((1.0f - d) * (1.0f - d) * 255.0f);
        }
}

void CPlugFileGen::GenShade(u32 w, u32 h)
{
    Begin(Kind_Shade, {w, h}, w, h, 3, false);
    MakeTexels();
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x)
        {
            u8* p = GetPixelAddress(x, y);
            // The first byte ramps with x and the third with y; the middle byte stays 0. With w =
            // 3, x = 0, 1, 2 gives 0, 127, 255.
            p[0] = static_cast<u8>(x * 255 / SpanInt(w));
            p[1] = 0;
            p[2] = static_cast<u8>(y * 255 / SpanInt(h));
        }
}

// Only the size and format are set, with no texels. Any non-zero alpha selects four components,
// and the parameter is stored exactly as given.
void CPlugFileGen::GenRender(u32 w, u32 h, u32 alpha)
{
    Begin(Kind_Render, {w, h, alpha}, w, h, alpha ? 4 : 3, false);
}

void CPlugFileGen::GenRenderCube(u32 size, u32 alpha)
{
    Begin(Kind_RenderCube, {size, alpha}, size, size, alpha ? 4 : 3, true);
}

void CPlugFileGen::GenCubeNormals(u32 size, u32 nbComp)
{
    // The size is rounded down to a power of two (100 becomes 64) and any component count other
    // than 1 becomes 3. These values are stored as the parameters, so Regenerate reproduces them.
    size = size > 0 ? std::bit_floor(size) : 0;
    nbComp = nbComp == 1 ? 1 : 3;
    Begin(Kind_CubeNormals, {size, nbComp}, size, size, nbComp, true);
    if (size == 0)
        return;
    u8* t = MakeTexels();
    // g maps rows and columns 0..size-1 onto -1..1. s pulls the outer texels inward: with size 4,
    // s is 0.875, so row 0 gives a = -0.875 and row 3 gives a = 0.875.
    const f32 g = 2.0f / Span(size);
    const f32 s = (size - 0.5f) / size;
    for (u32 face = 0; face < 6; ++face)
        for (u32 row = 0; row < size; ++row)
            for (u32 col = 0; col < size; ++col)
            {
                const f32 a = (row * g - 1.0f) * s;
                const f32 b = (col * g - 1.0f) * s;
                f32 d[3];
                // Each face fixes one axis at +1 or -1 and builds the other two axes from a and b.
                switch (face)
                {
                case 0:
                    d[0] = 1, d[1] = -a, d[2] = -b;
                    break;
                case 1:
                    d[0] = -1, d[1] = -a, d[2] = b;
                    break;
                case 2:
                    d[0] = b, d[1] = 1, d[2] = a;
                    break;
                case 3:
                    d[0] = b, d[1] = -1, d[2] = -a;
                    break;
                case 4:
                    d[0] = b, d[1] = -a, d[2] = 1;
                    break;
                default:
                    d[0] = -b, d[1] = -a, d[2] = -1;
                    break;
                }
                const f32 len2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
                if (len2 > 1e-10f)
                {
                    const f32 inv = 1.0f / std::sqrt(len2);
                    for (f32& c : d)
                        c *= inv;
                }
                // The six faces lie one after another, each taking size x size x nbComp bytes.
                u8* p = t + ((static_cast<u64>(face) * size + row) * size + col) * nbComp;
                // The direction is stored as z, y, x, each mapped by (c + 1) x 127 into 0..254.
                // For example, face 0 with size 4 at row 0, column 0 normalises to about (0.63,
                // 0.55, 0.55), which stores 196, 196, 206. The one-component form keeps only the
                // positive part of z.
                if (nbComp == 3)
                {
                    p[0] = static_cast<u8>((d[2] + 1.0f) * 127.0f);
                    p[1] = static_cast<u8>((d[1] + 1.0f) * 127.0f);
                    p[2] = static_cast<u8>((d[0] + 1.0f) * 127.0f);
                }
                else
                {
                    p[0] = static_cast<u8>(std::max(d[2], 0.0f) * 255.0f);
                }
            }
}

// The x ramp goes into the first byte and the y ramp into the second; any further bytes stay 0.
void CPlugFileGen::GenIdentity(u32 w, u32 h, u32 nbComp)
{
    Begin(Kind_Identity, {w, h, nbComp}, w, h, nbComp, false);
    MakeTexels();
    const u32 n = GetNbComp();
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x)
        {
            u8* p = GetPixelAddress(x, y);
            const u8 ramp[4] = {static_cast<u8>(x * 255 / SpanInt(w)), static_cast<u8>(y * 255 / SpanInt(h)),
                                0, 0};
            // For an image one texel wide or high, every component takes the ramp of the other
            // axis. With w = 1 and h = 3, row 1 gets 127 in every byte. A 1x1 image gets 0.
            if (w >= 2 && h >= 2)
                std::memcpy(p, ramp, std::min(n, 4u));
            else
                std::memset(p, w == 1 ? ramp[1] : ramp[0], n);
        }
}

void CPlugFileGen::GenPixels(u32 w, u32 h, u32 nbComp, u8* texels)
{
    Begin(Kind_Pixels, {w, h, nbComp}, w, h, nbComp, false);
    // Ownership of texels passes to the image, and FreeData later releases it with delete[]. The
    // buffer must hold at least w x h x nbComp bytes.
    if (texels)
        m_Data = texels;
    else
        MakeTexels();
}

void CPlugFileGen::GenDepth(u32 w, u32 h)
{
    Begin(Kind_GenDepth, {w, h}, w, h, 1, false);
}

void CPlugFileGen::GenDepthCube(u32 size)
{
    Begin(Kind_GenDepthCube, {size}, size, size, 1, true);
}

bool CPlugFileGen::Regenerate()
{
    // This refuses Kind_Unset and any kind above 11, and also too few stored parameters. Surplus
    // parameters are allowed, but the generator's Begin then keeps only the kind's own count.
    if (m_GenKind > Kind_GenDepthCube || m_IntParams.GetCount() < s_ParamCounts[m_GenKind])
        return false;
    const u32* p = m_IntParams.GetData();
    switch (m_GenKind)
    {
    case Kind_Checker:
        GenChecker(p[0]);
        return true;
    case Kind_Plain:
    {
        // Without a stored colour the image comes out all zero bytes.
        const SColor colour = m_ColorParams.GetCount() > 0 ? m_ColorParams[0] : SColor{0, 0, 0, 0};
        GenPlain(colour, p[0], p[1], p[2]);
        return true;
    }
    case Kind_Shade:
        GenShade(p[0], p[1]);
        return true;
    case Kind_Render:
        GenRender(p[0], p[1], p[2]);
        return true;
    case Kind_RenderCube:
        GenRenderCube(p[0], p[1]);
        return true;
    case Kind_CubeNormals:
        GenCubeNormals(p[0], p[1]);
        return true;
    case Kind_Identity:
        GenIdentity(p[0], p[1], p[2]);
        return true;
    case Kind_Pixels:
        GenPixels(p[0], p[1], p[2], nullptr);
        return true;
    case Kind_GenDepth:
        GenDepth(p[0], p[1]);
        return true;
    case Kind_GenDepthCube:
        GenDepthCube(p[0]);
        return true;
    default: // "LightMap" and "Point" are not regenerated
        return false;
    }
}

u32 CPlugFileGen::Reload()
{
    return Regenerate() ? 1 : 0;
}

bool CPlugFileGen::CanReload() const
{
    // Pixels would regenerate only zeros, and Regenerate refuses LightMap and Point. Kind_Unset
    // fails the first test.
    return m_GenKind <= Kind_GenDepthCube && m_GenKind != Kind_Pixels && m_GenKind != Kind_LightMap &&
           m_GenKind != Kind_Point;
}

// ---------------------------------------------------------------------------
u32 CPlugFileGen::ArchiveWrite(CClassicArchive& ar)
{
    // Writes, in order: the kind, the parameter count and the parameters, the colour count, each
    // colour as four reals in r, g, b, a order, and for Pixels the texels. ArchiveRead reads the
    // same order.
    const u32 kind = m_GenKind;
    ar.WriteNat32(&kind);
    const u32 n = m_IntParams.GetCount();
    ar.WriteNat32(&n);
    ar.WriteNat32(m_IntParams.GetData(), n);
    const u32 m = m_ColorParams.GetCount();
    ar.WriteNat32(&m);
    for (const SColor& c : m_ColorParams)
    {
        const f32 v[4] = {c.r, c.g, c.b, c.a};
        ar.WriteReal(v, 4);
    }
    // No texel count is written; the reader works it out from the stored width, height and
    // component count.
    if (m_GenKind == Kind_Pixels && m_Data)
        ar.WriteData(m_Data, static_cast<u32>(GetImageByteSize()));
    return 0;
}

u32 CPlugFileGen::ArchiveRead(CClassicArchive& ar)
{
    CClassicBuffer* stream = ar.GetBuffer();
    u32 kind = 0;
    u32 n = 0;
    ar.ReadNat32(&kind);
    ar.ReadNat32(&n);
    // For a known kind the count must be exact, which is stricter than Regenerate's at-least test.
    // An unknown kind passes here and loses its texels when Regenerate fails below.
    if (kind <= Kind_GenDepthCube && n != s_ParamCounts[kind])
        FailBody("generated image: wrong parameter count");
    // Checked before allocating, so a huge count fails instead of allocating memory. For example,
    // n = 1,000,000 needs 4,000,000 bytes left in the stream. Without a buffer these checks are
    // skipped.
    if (stream && static_cast<u64>(n) * 4 > stream->GetRemaining())
        FailBody("generated image: parameters beyond the data");
    CExactArray<u32> params;
    params.SetCount(n);
    ar.ReadNat32(params.GetData(), n);
    u32 m = 0;
    ar.ReadNat32(&m);
    if (kind <= Kind_GenDepthCube && m != (kind == Kind_Plain ? 1u : 0u))
        FailBody("generated image: wrong colour count");
    // Each colour takes 16 bytes: four 4-byte reals.
    if (stream && static_cast<u64>(m) * 16 > stream->GetRemaining())
        FailBody("generated image: colours beyond the data");
    CExactArray<SColor> colours;
    colours.SetCount(m);
    for (SColor& c : colours)
    {
        f32 v[4];
        ar.ReadReal(v, 4);
        c = {v[0], v[1], v[2], v[3]};
    }
    if (kind <= Kind_GenDepthCube && !AreSaneParams(kind, params.GetData()))
        FailBody("generated image: size out of range");
    // A Pixels body must still hold w x h x nbComp texel bytes after the colours.
    if (kind == Kind_Pixels && stream &&
        static_cast<u64>(params[0]) * params[1] * params[2] > stream->GetRemaining())
        FailBody("generated image: texels beyond the data");

    // Members change only after every check has passed.
    m_GenKind = static_cast<EGenKind>(kind);
    m_IntParams = params;
    m_ColorParams = colours;
    // LightMap, Point and unknown kinds come out with no texels after a read, since Regenerate
    // refuses them.
    if (!Regenerate())
        FreeData();
    // For Pixels, Regenerate has just made a zeroed buffer of GetImageByteSize bytes, and this
    // read fills it.
    if (m_GenKind == Kind_Pixels)
        ar.ReadData(m_Data, static_cast<u32>(GetImageByteSize()));
    return 0;
}
