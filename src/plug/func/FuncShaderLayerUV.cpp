/*
 * Animates one texture layer of a CPlugShader over the phase. It either writes a UV transform
 * (linear, circular, rotation, atlas cell, scale) into the layer's bitmap address, or copies and
 * blends cells of a source bitmap into the layer's bitmap. Settings live in m_TypeWord, with the
 * signal type in the low byte and options from bit 16, and in m_Words, whose float words are
 * reused as naturals with a meaning that depends on the type. Setters change these words and then
 * call UpdateCells, which derives the cell words from the counts and the source image. Apply eases
 * the phase and hands it to ApplyTransform or ApplyCopy, and Unapply turns the UV transform off. A
 * save writes only the type word and the current type's chunk, the other chunk forms are still
 * read, and every member goes through VirtualGet and VirtualSet rather than a field.
 */
#include "plug/func/FuncShaderLayerUV.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/param/MwMemberSteps.h"
#include "foundation/param/MwParamStruct.h"
#include "geometry/GmIso3.h"
#include "light/GxLightAccess.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapAddress.h"
#include "plug/image/PlugFileImg.h"
#include "plug/shader/PlugShader.h"
#include "system/SystemNodArchive.h"

#include <bit>
#include <cmath>
#include <cstring>

MW_REGISTER_CLASS(CFuncShaderLayerUV, CFuncShader)

namespace
{
// Every member is declared with MW_NO_FIELD, so all reads and writes go through VirtualGet and
// VirtualSet; BitmapCopy also takes add and sub, which VirtualAdd and VirtualSub pass on into the
// bitmap.
constexpr u32 ByHandler = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
constexpr u32 ByHandlerWithAdd =
    ByHandler | MwAccess_Add | MwAccess_Sub | MwAccess_VirtualAdd | MwAccess_VirtualSub;
// Indexed by SignalType value: index 5 is CopySubTexture, the type the code's own comments call
// type 5.
constexpr const char* s_SignalTypeNames[] = {
    "TransLinear",      "TransCircular",  "Rotate", "TransSubTexture",
    "TransLinearScale", "CopySubTexture", "Scale",  "Reset"};
constexpr f32 LayerUVPi = 3.1415927f;
// Multiplied with LayerUVPi this gives pi/180, which turns the degree angles of Rotate into
// radians.
constexpr f32 DegreesToRadians = 0.0055555557f;
// Keeps the cell position below count, so i = 1 still lands in the last cell and not one past it:
// with 8 cells, 8 x 0.99999 = 7.99992, which floors to 7.
constexpr f32 CellScale = 0.99999f;

// The chunks of the older forms and of each type.
enum : u32
{
    ChunkOldTypePeriod = CFuncShaderLayerUV::ClassId + 2,
    ChunkOldWordPeriod = CFuncShaderLayerUV::ClassId + 3,
    ChunkTransLinear = CFuncShaderLayerUV::ClassId + 9,
    ChunkTransCircular = CFuncShaderLayerUV::ClassId + 0xA,
    ChunkOldBase = CFuncShaderLayerUV::ClassId + 0xB,
    ChunkOldSubTexture = CFuncShaderLayerUV::ClassId + 0xC,
    ChunkTransLinearScale = CFuncShaderLayerUV::ClassId + 0xD,
    ChunkOldCopy1 = CFuncShaderLayerUV::ClassId + 0xE,
    ChunkOldCopy2 = CFuncShaderLayerUV::ClassId + 0xF,
    ChunkOldCopy3 = CFuncShaderLayerUV::ClassId + 0x10,
    ChunkCopySubTexture = CFuncShaderLayerUV::ClassId + 0x11,
    ChunkTransSubTexture = CFuncShaderLayerUV::ClassId + 0x12,
    ChunkScale = CFuncShaderLayerUV::ClassId + 0x13,
    ChunkRotate = CFuncShaderLayerUV::ClassId + 0x14,
};

// The largest power-of-two cell side a copy prepares: beyond it the target
// image would pass the size any image may have.
constexpr u32 MaxCellSide = CPlugFileImg::MaxSide;
} // namespace

struct CFuncShaderLayerUV::SMwMembers
{
    using C = CFuncShaderLayerUV;
    static inline CMwMemberInfoEnum Layer =
        MwMemberEnumEmpty(MemberLayer, "Layer", MW_NO_FIELD, "Layer", ByHandler, MwToolFlags_Default);
    static inline CMwMemberInfoEnum SignalType =
        MwMemberEnum(MemberSignalType, "SignalType", MW_NO_FIELD, "SignalType", ByHandler,
                     MwToolFlags_Default, "SignalType::", s_SignalTypeNames);
    static inline CMwMemberInfoVec2 Base = MwMemberVec2(MemberBase, "Base", MW_NO_FIELD, "Base", ByHandler);
    static inline CMwMemberInfoVec2 Amplitude =
        MwMemberVec2(MemberAmplitude, "Amplitude", MW_NO_FIELD, "Amplitude", ByHandler);
    static inline CMwMemberInfoVec2 Offset =
        MwMemberVec2(MemberOffset, "Offset", MW_NO_FIELD, "Offset", ByHandler);
    static inline CMwMemberInfoVec2 Scale =
        MwMemberVec2(MemberScale, "Scale", MW_NO_FIELD, "Scale", ByHandler);
    // Angles are offered in 0 to 360 degrees; SetAngleStart and SetAngleEnd also keep start no
    // greater than end.
    static inline CMwMemberInfoRealRange AngleStart =
        MwMemberRealRange(MemberAngleStart, "AngleStart", MW_NO_FIELD, "AngleStart", ByHandler,
                          MwToolFlags_Default, 0.0f, 360.0f);
    static inline CMwMemberInfoRealRange AngleEnd = MwMemberRealRange(
        MemberAngleEnd, "AngleEnd", MW_NO_FIELD, "AngleEnd", ByHandler, MwToolFlags_Default, 0.0f, 360.0f);
    static inline CMwMemberInfo NbSubTexture = MwMemberValue(
        EMwType_Natural, MemberNbSubTexture, "NbSubTexture", MW_NO_FIELD, "NbSubTexture", ByHandler);
    static inline CMwMemberInfo NbSubTexturePerLine =
        MwMemberValue(EMwType_Natural, MemberNbSubTexturePerLine, "NbSubTexturePerLine", MW_NO_FIELD,
                      "NbSubTex Per line", ByHandler);
    static inline CMwMemberInfo EnablePingPong = MwMemberValue(
        EMwType_Bool, MemberEnablePingPong, "EnablePingPong", MW_NO_FIELD, "PingPong", ByHandler);
    static inline CMwMemberInfo EnableSmooth =
        MwMemberValue(EMwType_Bool, MemberEnableSmooth, "EnableSmooth", MW_NO_FIELD, "Smooth", ByHandler);
    static inline CMwMemberInfo EnableMipMapping = MwMemberValue(
        EMwType_Bool, MemberEnableMipMapping, "EnableMipMapping", MW_NO_FIELD, "MipMapping", ByHandler);
    static inline CMwMemberInfo EnableBlending = MwMemberValue(
        EMwType_Bool, MemberEnableBlending, "EnableBlending", MW_NO_FIELD, "Blending", ByHandler);
    static inline CMwMemberInfo EnableSmoothBlend = MwMemberValue(
        EMwType_Bool, MemberEnableSmoothBlend, "EnableSmoothBlend", MW_NO_FIELD, "SmoothBlend", ByHandler);
    // Only CPlugBitmap nodes are accepted here, and VirtualGet reports the node only under the
    // copy type.
    static inline CMwMemberInfoClass BitmapCopy =
        MwMemberClass(MemberBitmapCopy, "BitmapCopy", MW_NO_FIELD, "BitmapToCopy", ByHandlerWithAdd,
                      MwToolFlags_Default, &CPlugBitmap::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Layer,
                                                  &SignalType,
                                                  &Base,
                                                  &Amplitude,
                                                  &Offset,
                                                  &Scale,
                                                  &AngleStart,
                                                  &AngleEnd,
                                                  &NbSubTexture,
                                                  &NbSubTexturePerLine,
                                                  &EnablePingPong,
                                                  &EnableSmooth,
                                                  &EnableMipMapping,
                                                  &EnableBlending,
                                                  &EnableSmoothBlend,
                                                  &BitmapCopy};
};
MW_REGISTER_MEMBERS(CFuncShaderLayerUV, CFuncShaderLayerUV::SMwMembers::Table)

CFuncShaderLayerUV::CFuncShaderLayerUV() = default;

CFuncShaderLayerUV::~CFuncShaderLayerUV()
{
    // Releases the reference on the copy source with the same MwStoreRef that SetSignalType and
    // ArchiveBitmapCopy use, so holding and releasing stay balanced.
    MwStoreRef(m_BitmapCopy, nullptr);
}

// ---------------------------------------------------------------------------
// Words
u32 CFuncShaderLayerUV::Nat(u32 word) const
{
    // Naturals are stored bit for bit in the float array, so counts, packed cell sizes and copy
    // flags share storage with the float parameters of other types.
    return std::bit_cast<u32>(m_Words[word]);
}

void CFuncShaderLayerUV::SetNat(u32 word, u32 value)
{
    m_Words[word] = std::bit_cast<f32>(value);
}

void CFuncShaderLayerUV::SetOption(u32 option, bool on)
{
    // Options sit from bit 16 up, clear of the type byte, so toggling one never changes the signal
    // type.
    const u32 bits = option << 16;
    m_TypeWord = on ? (m_TypeWord | bits) : (m_TypeWord & ~bits);
}

void CFuncShaderLayerUV::SetSignalType(u32 type)
{
    // Only the low byte is the type; setting the same type returns early and keeps the current
    // words and copy source.
    type &= 0xFF;
    if (type == GetSignalType())
        return;
    // Leaving the copy type releases the source, because BitmapCopy is reported and set only under
    // that type.
    if (GetSignalType() == Type_CopySubTexture)
        MwStoreRef(m_BitmapCopy, nullptr);
    m_TypeWord = (m_TypeWord & ~0xFFu) | type;
    switch (type)
    {
    case Type_TransLinear:
        SetBase(0.0f, 0.0f);
        SetAmplitude(1.0f, 1.0f);
        break;
    case Type_TransCircular:
        SetBase(0.0f, 0.0f);
        SetAmplitude(1.0f, 1.0f);
        SetOffset(0.0f, 0.0f);
        break;
    case Type_Rotate:
        SetBase(0.5f, 0.5f);
        // Rotate keeps AngleStart and AngleEnd in words 2 and 3, the amplitude words of other
        // types; the default is a full 0 to 360 degree turn.
        SetReal(2, 0.0f);
        SetReal(3, 360.0f);
        break;
    case Type_TransSubTexture:
        // The atlas starts as a single cell.
        SetNat(0, 1);
        SetNat(1, 1);
        break;
    case Type_TransLinearScale:
        SetBase(0.0f, 0.0f);
        SetAmplitude(1.0f, 1.0f);
        SetScale(1.0f, 1.0f);
        break;
    case Type_CopySubTexture:
        SetNat(0, 1);
        SetNat(1, 1);
        // Under this type word 4 holds the copy flags, which start cleared.
        SetNat(4, 0);
        break;
    case Type_Scale:
        SetBase(1.0f, 1.0f);
        SetAmplitude(0.5f, 0.5f);
        SetOffset(0.0f, 0.0f);
        break;
    // Reset and unknown types keep whatever words are there.
    default:
        break;
    }
    // The cell words follow the counts set above (nothing for the other types).
    UpdateCells();
}

void CFuncShaderLayerUV::SetBase(f32 x, f32 y)
{
    SetReal(0, x);
    SetReal(1, y);
}

void CFuncShaderLayerUV::SetAmplitude(f32 x, f32 y)
{
    SetReal(2, x);
    SetReal(3, y);
}

void CFuncShaderLayerUV::SetOffset(f32 x, f32 y)
{
    // Under type 5 words E and F hold the copy flags and the source.
    if (GetSignalType() == Type_CopySubTexture)
        return;
    SetReal(4, x);
    SetReal(5, y);
}

void CFuncShaderLayerUV::SetAngleStart(f32 degrees)
{
    SetReal(2, degrees);
    // Start is pushed past end by moving end with it: start 200 with end 90 leaves both at 200.
    if (degrees > Real(3))
        SetReal(3, degrees);
}

void CFuncShaderLayerUV::SetAngleEnd(f32 degrees)
{
    SetReal(3, degrees);
    if (degrees < Real(2))
        SetReal(2, degrees);
}

void CFuncShaderLayerUV::SetNbSubTexture(u32 count)
{
    // A zero count is stored as 1, so the divisions by per-line count and rows in UpdateCells have
    // at least one cell.
    SetNat(0, count ? count : 1);
    UpdateCells();
}

void CFuncShaderLayerUV::SetNbSubTexturePerLine(u32 count)
{
    SetNat(1, count ? count : 1);
    UpdateCells();
}

void CFuncShaderLayerUV::SetCopyFlag(u32 flag, bool on)
{
    // The mask keeps Copy_Direct out of reach of callers; only UpdateCells sets or clears it.
    flag &= Copy_MipMapping | Copy_Blending | Copy_SmoothBlend;
    SetNat(4, on ? (Nat(4) | flag) : (Nat(4) & ~flag));
    UpdateCells();
}

void CFuncShaderLayerUV::SetBitmapCopy(CPlugBitmap* bitmap)
{
    // Outside the copy type the call is ignored, so a source is held only where SetSignalType will
    // release it on a type change.
    if (GetSignalType() != Type_CopySubTexture)
        return;
    MwStoreRef(m_BitmapCopy, bitmap);
    UpdateCells();
}

// ---------------------------------------------------------------------------
// Cells
u32 CFuncShaderLayerUV::RoundCellSize(u32 size)
{
    // Zero maps to 2, the smallest side returned; a power of two is kept and any other size rounds
    // up, e.g. 100 gives 64 << 1 = 128.
    if (size == 0)
        return 2;
    if (std::has_single_bit(size))
        return size;
    // Sizes above 2^31 cap at 2^31, since doubling bit_floor there would overflow 32 bits.
    return size >= 0x80000000u ? 0x80000000u : std::bit_floor(size) << 1;
}

void CFuncShaderLayerUV::UpdateCells()
{
    const u32 count = CountOf(0);
    const u32 perLine = CountOf(1);
    // rows is count / perLine rounded up: 10 cells at 4 per line give 3 rows.
    const u32 rows = count / perLine + (count % perLine ? 1 : 0);
    if (GetSignalType() == Type_TransSubTexture)
    {
        // Words 2 and 3 become the UV size of one cell: 4 per line and 3 rows give 0.25 by about
        // 0.333.
        SetReal(2, 1.0f / static_cast<f32>(perLine));
        SetReal(3, 1.0f / static_cast<f32>(rows));
        return;
    }
    if (GetSignalType() != Type_CopySubTexture || !m_BitmapCopy)
        return;
    // A source without an image counts as 0 x 0.
    const CPlugFileImg* image = m_BitmapCopy->GetImage();
    // A cell is the image divided by columns and rows, truncated: 512 x 256 with 4 per line and 2
    // rows gives 128 x 128.
    const u32 width = (image ? image->GetWidth() : 0) / perLine;
    const u32 height = (image ? image->GetHeight() : 0) / rows;
    // Clamped to 16 bits so width and height pack into a single word.
    const u32 w = width > 0xFFFF ? 0xFFFF : width;
    const u32 h = height > 0xFFFF ? 0xFFFF : height;
    // A side above 0x8000 would round to 0x10000, which does not fit 16 bits, so 0x8000 is used
    // instead.
    const u32 w2 = RoundCellSize(w) > 0xFFFF ? 0x8000 : RoundCellSize(w);
    const u32 h2 = RoundCellSize(h) > 0xFFFF ? 0x8000 : RoundCellSize(h);
    SetNat(2, w | (h << 16));
    SetNat(3, w2 | (h2 << 16));
    // Direct copying needs no blending and a cell that already has power-of-two sides; a zero side
    // rounds to 2 and so never qualifies.
    const bool direct = !HasCopyFlag(Copy_Blending) && w == w2 && h == h2;
    SetNat(4, direct ? (Nat(4) | Copy_Direct) : (Nat(4) & ~Copy_Direct));
}

u32 CFuncShaderLayerUV::CellAt(f32 i, f32* j) const
{
    const u32 count = CountOf(0);
    // x is the position in cells before clamping, returned through j for the blend fraction: count
    // 8 and i 0.5 give 3.99996, cell 3.
    const f32 x = static_cast<f32>(count) * CellScale * i;
    if (j)
        *j = x;
    // Within the atlas whatever the phase (a clock may give one outside [0, 1]).
    if (!(x > 0.0f))
        return 0;
    // The negated test above also sends NaN to cell 0; the clamp here keeps phases past 1 on the
    // last cell.
    const f32 k = std::floor(x);
    return k >= static_cast<f32>(count - 1) ? count - 1 : static_cast<u32>(k);
}

void CFuncShaderLayerUV::CellRect(u32 k, u32 rect[4]) const
{
    // Cell k is column k % perLine and row k / perLine times the cell size, as x0, y0, x1, y1: k
    // 5, 4 per line, 128-pixel cells give (128, 128, 256, 256).
    const u32 perLine = CountOf(1);
    const u32 x = (k % perLine) * GetCellWidth();
    const u32 y = (k / perLine) * GetCellHeight();
    rect[0] = x;
    rect[1] = y;
    rect[2] = x + GetCellWidth();
    rect[3] = y + GetCellHeight();
}

// ---------------------------------------------------------------------------
// Apply
void CFuncShaderLayerUV::Apply(f32 phase, CMwNod* shader)
{
    // PingPong folds the phase into a round trip: phases 0 and 1 give 1, 0.5 gives 0, 0.25 gives
    // 0.5.
    const f32 f = HasOption(Option_PingPong) ? std::fabs(phase - 0.5f) * 2.0f : phase;
    if (!shader || !shader->IsKindOf(CPlugShader::ClassId))
        return;
    CPlugShader& plugShader = *static_cast<CPlugShader*>(shader);
    // A layer index beyond the shader's maps leaves the shader untouched.
    CPlugBitmapAddress* map = GetLayer() < plugShader.GetMapCount() ? plugShader.GetMap(GetLayer()) : nullptr;
    if (!map)
        return;
    // Reset only turns the layer's UV transform off, and only when the layer has one.
    if (GetSignalType() == Type_Reset)
    {
        if (map->GetTexCoordTransfo())
            map->EnableUVTransfo(false, false);
        return;
    }
    // Smooth eases with a half cosine: 0, 0.5 and 1 map to themselves, with zero slope at both
    // ends.
    const f32 i = HasOption(Option_Smooth) ? 0.5f - std::cos(f * LayerUVPi) * 0.5f : f;
    if (GetSignalType() == Type_CopySubTexture)
        ApplyCopy(*map, i);
    else
        ApplyTransform(*map, i);
}

void CFuncShaderLayerUV::ApplyTransform(CPlugBitmapAddress& map, f32 i)
{
    // Identity and zero translation to start, so each case sets only what it changes.
    GmMat2 m = GmMat2Identity;
    GmVec2 t{0.0f, 0.0f};
    const GmVec2 base = GetBase();
    const GmVec2 amplitude = GetAmplitude();
    const GmVec2 offset = GetOffset();
    switch (GetSignalType())
    {
    case Type_TransLinear:
        t.Set(base.x + i * amplitude.x, base.y + i * amplitude.y);
        break;
    case Type_TransCircular:
        // Base is the centre and Amplitude the radii of an ellipse travelled once per unit of i;
        // Offset shifts each axis's starting point.
        t.Set(base.x + amplitude.x * std::cos(2.0f * LayerUVPi * (i + offset.x)),
              base.y + amplitude.y * std::sin(2.0f * LayerUVPi * (i + offset.y)));
        break;
    case Type_Rotate:
    {
        const f32 angle =
            (GetAngleStart() + (GetAngleEnd() - GetAngleStart()) * i) * LayerUVPi * DegreesToRadians;
        m.Rotate(angle);
        // Rotation about the point Base: the translation R(-base) + base keeps Base in place; at
        // 180 degrees with base (0.5, 0.5) it is (1, 1).
        const GmVec2 turned = m.Apply(GmVec2{-base.x, -base.y});
        t.Set(turned.x + base.x, turned.y + base.y);
        break;
    }
    case Type_TransSubTexture:
    {
        // The matrix shrinks UV to one cell and the translation moves it to cell k's column and
        // row in UV units.
        const u32 k = CellAt(i, nullptr);
        const u32 perLine = CountOf(1);
        m.m[0] = GetCellScaleU();
        m.m[3] = GetCellScaleV();
        t.Set(static_cast<f32>(k % perLine) * GetCellScaleU(),
              static_cast<f32>(k / perLine) * GetCellScaleV());
        break;
    }
    case Type_TransLinearScale:
        // Under this type words 4 and 5 act as the scale, the same words the Scale member reads.
        m.m[0] = offset.x;
        m.m[3] = offset.y;
        t.Set(base.x + i * amplitude.x, base.y + i * amplitude.y);
        break;
    case Type_Scale:
    {
        // The scale grows from Base by Amplitude times i about the point Offset: u' = s (u -
        // offset), so Offset maps to 0.
        const GmVec2 s{base.x + i * amplitude.x, base.y + i * amplitude.y};
        m.m[0] = s.x;
        m.m[3] = s.y;
        t.Set(-(s.x * offset.x), -(s.y * offset.y));
        break;
    }
    // Any other type leaves the map without enabling a transform.
    default:
        return;
    }
    map.EnableUVTransfo(true, true);
    GmIso3* transform = map.GetTexCoordTransfo();
    transform->m_Rot = m;
    transform->m_Trans = t;
}

void CFuncShaderLayerUV::ApplyCopy(CPlugBitmapAddress& map, f32 i)
{
    CPlugBitmap* target = map.GetBitmap();
    CPlugBitmap* source = m_BitmapCopy;
    // Copying a bitmap into itself is refused.
    if (!target || !source || target == source)
        return;
    // The cell words follow the source as it is now.
    UpdateCells();
    const u32 w2 = GetCellWidthPow2();
    const u32 h2 = GetCellHeightPow2();
    // The u64 product keeps an image of 0x8000 x 0x8000 x 4 bytes (4 GiB) from wrapping in 32 bits
    // before it is compared with the block size.
    if (w2 > MaxCellSide || h2 > MaxCellSide || static_cast<u64>(w2) * h2 * 4 > CLASSIC_BLOCK_MAX_RAW_SIZE)
        return;
    f32 j = 0.0f;
    const u32 k = CellAt(i, &j);
    u32 rect[4];
    CellRect(k, rect);
    // Direct path: the cell is queued as a rectangle copy from the source, with no blending.
    if (HasCopyFlag(Copy_Direct))
    {
        target->PrepareCopyTarget(w2, h2, HasCopyFlag(Copy_MipMapping), *source);
        // The kind is set only when it differs.
        if (target->GetDynamicKind() != CPlugBitmap::Kind_Copy)
            target->SetDynamicKind(CPlugBitmap::Kind_Copy);
        SPlugBitmapCopy* copy = target->GetCopyRecord();
        // Nothing is queued while the record is missing or still lists a source.
        if (!copy || copy->m_Sources.GetCount() != 0)
            return;
        // The current cell is already the queued rectangle, so no new copy is needed.
        if (copy->m_Rects.GetCount() != 0 && copy->m_Rects[0].m_X0 == rect[0] &&
            copy->m_Rects[0].m_Y0 == rect[1])
            return;
        // The record is left with exactly one rectangle, the current cell, and this source.
        copy->m_Rects.SetCount(0);
        copy->m_Rects.Add(SPlugBitmapRect{rect[0], rect[1], rect[2], rect[3]});
        copy->m_Sources.Add(SPlugBitmapCopySource{source, 1, 0, 0});
        return;
    }
    // Mipmapping needs both the flag and the source asking for it.
    const bool mip = HasCopyFlag(Copy_MipMapping) && source->WantMipMapping();
    const CPlugFileImg* sourceImage = source->GetImage();
    // Without a source image four components are assumed, and a one-component source uses three,
    // so the target always has three or four.
    u32 format = sourceImage ? sourceImage->GetNbComp() : 4;
    if (format == 1)
        format = 3;
    const u32 components = format == 4 ? 4 : 3;
    const CPlugFileImg* targetImage = target->GetImage();
    // The render image is rebuilt only when store, component count, size or mip setting differ, so
    // a steady state keeps using it.
    const bool ready = targetImage && target->GetMapStore() == CPlugBitmap::Render &&
                       targetImage->GetNbComp() == components && targetImage->GetWidth() == w2 &&
                       targetImage->GetHeight() == h2 && target->WantMipMapping() == mip;
    if (!ready)
    {
        target->InitRenderImage(w2, h2, format == 4 ? 1 : 0, false, CPlugBitmap::Kind_RenderTarget);
        target->SetMipMapOptions(mip, false, false, false, false);
        target->SetWantedColorDepth(2);
    }
    if (target->GetDynamicKind() != CPlugBitmap::Kind_Blend)
        target->SetDynamicKind(CPlugBitmap::Kind_Blend);
    SPlugBitmapBlend* blend = target->GetBlendRecord();
    // Only a blend record whose weight is below -0.00001 is filled; any other weight leaves the
    // record as it is.
    if (!blend || !(blend->m_Weight < -0.00001f))
        return;
    // The fraction into cell k, within [0, 1] for a phase outside [0, 1] too.
    f32 fraction = j - static_cast<f32>(k);
    fraction = fraction > 0.0f ? (fraction < 1.0f ? fraction : 1.0f) : 0.0f;
    blend->m_Source = source;
    blend->m_RectA = SPlugBitmapRect{rect[0], rect[1], rect[2], rect[3]};
    // Cell k's weight falls from 1 to 0 across the cell: fraction 0.25 gives 0.75 linear, or about
    // 0.854 smooth.
    blend->m_Weight =
        HasCopyFlag(Copy_SmoothBlend) ? (std::cos(fraction * LayerUVPi) + 1.0f) * 0.5f : 1.0f - fraction;
    // The second rectangle is the next cell, wrapping so the last cell blends into the first:
    // count 8 and k 7 give cell 0.
    CellRect((k + 1) % CountOf(0), rect);
    blend->m_RectB = SPlugBitmapRect{rect[0], rect[1], rect[2], rect[3]};
}

void CFuncShaderLayerUV::Unapply(CMwNod* shader)
{
    if (!shader || !shader->IsKindOf(CPlugShader::ClassId))
        return;
    CPlugShader& plugShader = *static_cast<CPlugShader*>(shader);
    CPlugBitmapAddress* map = GetLayer() < plugShader.GetMapCount() ? plugShader.GetMap(GetLayer()) : nullptr;
    // Only the transform is turned off; copy and blend records on the bitmap are left as they are.
    if (map && map->GetTexCoordTransfo())
        map->EnableUVTransfo(false, false);
}

// ---------------------------------------------------------------------------
// Chunks
u32 CFuncShaderLayerUV::GetChunkCount() const
{
    // This class's own chunks follow the inherited ones and are numbered ClassId + index.
    return CFuncShader::GetChunkCount() + ChunkCount;
}

u32 CFuncShaderLayerUV::GetChunkId(u32 index) const
{
    const u32 inherited = CFuncShader::GetChunkCount();
    if (index < inherited)
        return CFuncShader::GetChunkId(index);
    index -= inherited;
    // Past the last own chunk the list ends with MwChunk_End.
    return index < ChunkCount ? ClassId + index : MwChunk_End;
}

u32 CFuncShaderLayerUV::GetChunkFlags(u32 chunkId) const
{
    if (chunkId < ClassId || chunkId >= ClassId + ChunkCount)
        return CFuncShader::GetChunkFlags(chunkId);
    // Only the type word and the current type's chunk are read-write, so a save writes just these
    // two; the other own chunks are read-only forms.
    if (chunkId == ChunkTypeWord || chunkId == ChunkOfType(GetSignalType()))
        return MwChunk_ReadWrite;
    return MwChunk_Read;
}

u32 CFuncShaderLayerUV::ChunkOfType(u32 type)
{
    switch (type)
    {
    case Type_TransLinear:
        return ChunkTransLinear;
    case Type_TransCircular:
        return ChunkTransCircular;
    case Type_Rotate:
        return ChunkRotate;
    case Type_TransSubTexture:
        return ChunkTransSubTexture;
    case Type_TransLinearScale:
        return ChunkTransLinearScale;
    case Type_CopySubTexture:
        return ChunkCopySubTexture;
    case Type_Scale:
        return ChunkScale;
    default:
        // Reset and unknown types have no chunk; 0 lies outside the own range, so they save the
        // type word alone.
        return 0;
    }
}

// The first count float words; under type 5 a read of six (the float chunks
// of types 1, 4 and 6) is dropped, words E and F holding the copy state.
void CFuncShaderLayerUV::ArchiveReals(CClassicArchive& ar, u32 count)
{
    f32 words[6];
    // Going through a local array lets one call serve both directions: a write sends the current
    // words, and a read lands here first so it can be dropped.
    std::memcpy(words, m_Words, sizeof(words));
    ar.ArchiveReal(words, count);
    if (ar.IsWriting() || (count == 6 && GetSignalType() == Type_CopySubTexture))
        return;
    // Only the first count words are taken from a read.
    std::memcpy(m_Words, words, count * sizeof(f32));
}

// The two counts as stored: a read keeps them as read.
void CFuncShaderLayerUV::ArchiveCounts(CClassicArchive& ar)
{
    u32 counts[2] = {Nat(0), Nat(1)};
    ar.ArchiveNat32(counts, 2);
    if (ar.IsWriting())
        return;
    // SetNat skips the zero-to-one rule of SetNbSubTexture.
    SetNat(0, counts[0]);
    SetNat(1, counts[1]);
}

void CFuncShaderLayerUV::ArchiveOption(CClassicArchive& ar, u32 option)
{
    u32 on = HasOption(option) ? 1 : 0;
    // Stored as a 32-bit bool, 0 or 1.
    ar.ArchiveBool(&on);
    if (!ar.IsWriting())
        SetOption(option, on != 0);
}

void CFuncShaderLayerUV::ArchiveCopyFlag(CClassicArchive& ar, u32 flag)
{
    u32 on = HasCopyFlag(flag) ? 1 : 0;
    ar.ArchiveBool(&on);
    if (!ar.IsWriting())
        SetNat(4, on ? (Nat(4) | flag) : (Nat(4) & ~flag));
}

// BitmapCopy: a read node must be a bitmap, and is taken as by the member
// under type 5. Under another type a bitmap read would be dropped, which a
// reader may not do with a node made for it: the read fails.
void CFuncShaderLayerUV::ArchiveBitmapCopy(CClassicArchive& ar)
{
    CMwNod* nod = m_BitmapCopy;
    // The class check makes a read node either null or a CPlugBitmap, which the cast below relies
    // on.
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CPlugBitmap::ClassId);
    if (ar.IsWriting())
        return;
    if (nod && GetSignalType() != Type_CopySubTexture)
        throw CClassicBufferException(0, CFastString("a copy source outside the copy type"));
    // A null node clears the source.
    MwStoreRef(m_BitmapCopy, static_cast<CPlugBitmap*>(nod));
}

u32 CFuncShaderLayerUV::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    const bool reading = !ar.IsWriting();
    switch (chunkId)
    {
    // These own ids carry no data: nothing is read or written.
    case ClassId:
    case ClassId + 1:
    case ClassId + 5:
    case ClassId + 6:
    case ClassId + 7:
    case ClassId + 8:
        return 0;
    case ChunkOldTypePeriod:
    {
        u32 layer = GetLayer();
        u32 type = GetSignalType();
        f32 period = GetPeriod();
        // Stream order is layer, period, then type.
        ar.ArchiveNat32(&layer);
        ar.ArchiveReal(&period);
        ar.ArchiveNat32(&type);
        if (reading)
        {
            SetLayer(layer);
            SetPeriodAsRead(period);
            // Type is applied last; SetSignalType resets that type's defaults, so words read from
            // later chunks override them.
            SetSignalType(type);
        }
        return 0;
    }
    case ChunkOldWordPeriod:
    case ChunkTypeWord:
    {
        u32 word = m_TypeWord;
        GxArchiveRawWord(ar, word);
        if (reading)
        {
            // Options come from the read word while the type byte stays the old one, so
            // SetSignalType sees a real change and runs its release, defaults and cell update;
            // assigning the whole word would make it return early.
            m_TypeWord = (word & ~0xFFu) | GetSignalType();
            SetSignalType(word & 0xFF);
        }
        if (chunkId == ChunkOldWordPeriod)
        {
            f32 period = GetPeriod();
            ar.ArchiveReal(&period);
            if (reading)
                SetPeriodAsRead(period);
        }
        return 0;
    }
    // Float chunks return before UpdateCells, since the cell words depend only on counts, copy
    // flags and the source.
    case ChunkTransLinear:
    case ChunkRotate:
        ArchiveReals(ar, 4);
        return 0;
    case ChunkTransCircular:
    case ChunkTransLinearScale:
    case ChunkScale:
        ArchiveReals(ar, 6);
        return 0;
    case ChunkOldBase:
        ArchiveReals(ar, 2);
        return 0;
    // Count and copy chunks break out, so a read ends with UpdateCells.
    case ChunkTransSubTexture:
        ArchiveCounts(ar);
        break;
    case ChunkOldSubTexture:
        ArchiveCounts(ar);
        ArchiveOption(ar, Option_PingPong);
        break;
    case ChunkOldCopy1:
    case ChunkOldCopy2:
        ArchiveCounts(ar);
        ArchiveOption(ar, Option_PingPong);
        ArchiveCopyFlag(ar, Copy_Blending);
        if (chunkId == ChunkOldCopy2)
            ArchiveCopyFlag(ar, Copy_SmoothBlend);
        // If this chunk is read before the type word has set type 5, a non-null source makes the
        // read throw.
        ArchiveBitmapCopy(ar);
        break;
    case ChunkOldCopy3:
    case ChunkCopySubTexture:
        ArchiveCounts(ar);
        if (chunkId == ChunkOldCopy3)
            ArchiveOption(ar, Option_PingPong);
        ArchiveCopyFlag(ar, Copy_MipMapping);
        ArchiveCopyFlag(ar, Copy_Blending);
        ArchiveCopyFlag(ar, Copy_SmoothBlend);
        ArchiveBitmapCopy(ar);
        break;
    default:
        return CFuncShader::ArchiveChunk(ar, chunkId);
    }
    if (reading)
        UpdateCells();
    return 0;
}

// ---------------------------------------------------------------------------
// Reflected access
u32 CFuncShaderLayerUV::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    const u32 id = MwCurrentMemberId(path);
    switch (id)
    {
    case MemberLayer:
        return MwAnswerValue<u32>(path, out, GetLayer());
    case MemberSignalType:
        return MwAnswerValue<u32>(path, out, GetSignalType());
    case MemberBase:
    case MemberAmplitude:
    case MemberOffset:
    case MemberScale:
    {
        // Base is word 0, Amplitude word 2, and Offset and Scale both word 4.
        const u32 word = id == MemberBase ? 0 : id == MemberAmplitude ? 2 : 4;
        // Popping the member leaves any component step for StructGet over the two floats.
        path->Pop(nullptr);
        return CMwParamStruct::StructGet(&m_Words[word], 2, true, path, out);
    }
    case MemberAngleStart:
        return MwAnswerValue<f32>(path, out, GetAngleStart());
    case MemberAngleEnd:
        return MwAnswerValue<f32>(path, out, GetAngleEnd());
    case MemberNbSubTexture:
        return MwAnswerValue<u32>(path, out, GetNbSubTexture());
    case MemberNbSubTexturePerLine:
        return MwAnswerValue<u32>(path, out, GetNbSubTexturePerLine());
    case MemberEnablePingPong:
        return MwAnswerValue<u32>(path, out, HasOption(Option_PingPong) ? 1u : 0u);
    case MemberEnableSmooth:
        return MwAnswerValue<u32>(path, out, HasOption(Option_Smooth) ? 1u : 0u);
    case MemberEnableMipMapping:
        return MwAnswerValue<u32>(path, out, HasCopyFlag(Copy_MipMapping) ? 1u : 0u);
    case MemberEnableBlending:
        return MwAnswerValue<u32>(path, out, HasCopyFlag(Copy_Blending) ? 1u : 0u);
    case MemberEnableSmoothBlend:
        return MwAnswerValue<u32>(path, out, HasCopyFlag(Copy_SmoothBlend) ? 1u : 0u);
    case MemberBitmapCopy:
        // Outside the copy type no source is reported, even if one is held.
        return MwAnswerNod(path, out, GetSignalType() == Type_CopySubTexture ? m_BitmapCopy : nullptr);
    default:
        return CFuncShader::VirtualGet(path, out);
    }
}

u32 CFuncShaderLayerUV::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    // Ids outside this class's range go to the base class.
    if (id < MemberLayer || id > MemberBitmapCopy)
        return CFuncShader::VirtualSet(path, value);
    if (id == MemberBitmapCopy)
    {
        CPlugBitmap* copy = GetSignalType() == Type_CopySubTexture ? m_BitmapCopy : nullptr;
        u32 result = MwParam_Ok;
        // A path that continues into the bitmap sets a member of the bitmap itself, and the cell
        // words are recomputed from it afterwards.
        if (MwForwardPastNod(path, copy, result, [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
        {
            UpdateCells();
            return result;
        }
        // Otherwise the value is the node to store: null clears it and a non-bitmap is refused.
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        if (nod && !nod->IsKindOf(CPlugBitmap::ClassId))
            return MwParam_NotFound;
        // Outside the copy type SetBitmapCopy ignores the node, yet Ok is still returned.
        SetBitmapCopy(static_cast<CPlugBitmap*>(nod));
        return MwParam_Ok;
    }
    if (!value)
        return MwParam_NullOrRange;
    if (id == MemberBase || id == MemberAmplitude || id == MemberOffset || id == MemberScale)
    {
        const u32 word = id == MemberBase ? 0 : id == MemberAmplitude ? 2 : 4;
        path->Pop(nullptr);
        // Starting from the current pair lets a path to one component change only that component.
        f32 pair[2] = {Real(word), Real(word + 1)};
        const u32 result = CMwParamStruct::StructSet(pair, 2, path, value);
        if (result != MwParam_Ok)
            return result;
        if (word == 0)
            SetBase(pair[0], pair[1]);
        else if (word == 2)
            SetAmplitude(pair[0], pair[1]);
        else
            SetOffset(pair[0], pair[1]);
        return MwParam_Ok;
    }
    path->Pop(nullptr);
    u32 nat = 0;
    f32 real = 0.0f;
    // The value is read both as a natural and as a float; each case uses the one that matches its
    // member type.
    std::memcpy(&nat, value, sizeof(nat));
    std::memcpy(&real, value, sizeof(real));
    switch (id)
    {
    case MemberLayer:
        SetLayer(nat);
        break;
    case MemberSignalType:
        SetSignalType(nat);
        break;
    case MemberAngleStart:
        SetAngleStart(real);
        break;
    case MemberAngleEnd:
        SetAngleEnd(real);
        break;
    case MemberNbSubTexture:
        SetNbSubTexture(nat);
        break;
    case MemberNbSubTexturePerLine:
        SetNbSubTexturePerLine(nat);
        break;
    case MemberEnablePingPong:
        SetOption(Option_PingPong, nat != 0);
        break;
    case MemberEnableSmooth:
        SetOption(Option_Smooth, nat != 0);
        break;
    case MemberEnableMipMapping:
        SetCopyFlag(Copy_MipMapping, nat != 0);
        break;
    case MemberEnableBlending:
        SetCopyFlag(Copy_Blending, nat != 0);
        break;
    // EnableSmoothBlend is handled by the default.
    default:
        SetCopyFlag(Copy_SmoothBlend, nat != 0);
        break;
    }
    return MwParam_Ok;
}

u32 CFuncShaderLayerUV::VirtualAdd(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != MemberBitmapCopy)
        return CFuncShader::VirtualAdd(path, value);
    CPlugBitmap* copy = GetSignalType() == Type_CopySubTexture ? m_BitmapCopy : nullptr;
    // Add works only inside the copy bitmap; anything else answers NotFound.
    u32 result = MwParam_NotFound;
    if (MwForwardPastNod(path, copy, result, [&](CMwNod& nod) { return nod.ParamAdd(path, value); }))
        UpdateCells();
    return result;
}

u32 CFuncShaderLayerUV::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != MemberBitmapCopy)
        return CFuncShader::VirtualSub(path, value);
    CPlugBitmap* copy = GetSignalType() == Type_CopySubTexture ? m_BitmapCopy : nullptr;
    u32 result = MwParam_NotFound;
    if (MwForwardPastNod(path, copy, result, [&](CMwNod& nod) { return nod.ParamSub(path, value); }))
        UpdateCells();
    return result;
}
