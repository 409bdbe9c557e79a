/*
 * Samples one moving swell. BuildHeightTable decodes a tiling texture's alpha and red bytes once
 * into m_HeightTable. SampleMoving then reads that table bilinearly at a world point that is
 * turned by the wind angle and scrolled along its second axis by time times Speed. Setters keep
 * the derived state in step: SetTexture and SetAmplitude rebuild the table, SetRepresented
 * refreshes the two reciprocals, and SetWind and SetDeltaWindAngle refresh the cosine and sine.
 * Loading restores the fields and the reciprocals in ArchiveChunk; the table and the trigonometry
 * are restored only by OnLoaded. Until then, sampling answers 0.
 */
#include "scene/boat/SceneToySeaHoule.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "light/GxLightAccess.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugFileImg.h"
#include "system/SystemNodArchive.h"

#include <cmath>

MW_REGISTER_CLASS(CSceneToySeaHoule, CMwNod)

namespace
{
// Read and written straight through the field, with no follow-up work.
constexpr u32 HoulePlain = MwAccess_Read | MwAccess_Write;
// Read from the field but written through VirtualSet, so the values derived from it (reciprocals,
// amplitude scale, table) are refreshed.
constexpr u32 Recomputed = HoulePlain | MwAccess_VirtualSet;
// No field behind it: both reading and writing go through VirtualGet and VirtualSet.
constexpr u32 HouleComputed = HoulePlain | MwAccess_VirtualGet | MwAccess_VirtualSet;

// 1/length, or 0 when the length gives no usable scale (zero, negative for a
// size, or not finite): the swell then answers as one without texture.
f32 Reciprocal(f32 length)
{
    if (!std::isfinite(length) || length == 0.0f)
        return 0.0f;
    const f32 inverse = 1.0f / length;
    // The division itself can overflow: a length such as 1e-40 gives an infinite inverse, which is
    // also mapped to 0.
    return std::isfinite(inverse) ? inverse : 0.0f;
}

// The fraction of v in [0, 1): v minus its integer part (towards zero), plus
// 1 when negative. A tiny negative v rounds to exactly 1 in single precision;
// the callers keep the texel index inside the table.
f32 Wrap01(f32 v)
{
    // Worked case: v = -2.25 gives trunc -2 and r = -0.25, which becomes 0.75 below; v = 3.7 gives
    // 0.7 directly. An infinite v gives NaN here, which the caller rejects.
    f32 r = v - std::trunc(v);
    if (r < 0.0f)
        r += 1.0f;
    return r;
}
} // namespace

// Reflection entries for the eight members, keyed by the Member_ ids of the header. The access
// flags decide which entries are plain fields and which are routed through VirtualGet or
// VirtualSet.
struct CSceneToySeaHoule::SMwMembers
{
    using C = CSceneToySeaHoule;
    static inline CMwMemberInfo UsedForAssiette =
        MwMemberValue(EMwType_Bool, Member_UsedForAssiette, "UsedForAssiette", MW_FIELD(C, m_UsedForAssiette),
                      "UsedForAssiette", HoulePlain);
    // Typed as CPlugBitmap. The node lives in m_Bitmap, so reading and writing both pass through
    // the virtual handlers below.
    static inline CMwMemberInfoClass Texture =
        MwMemberClass(Member_Texture, "Texture", MW_NO_FIELD, "Texture", HouleComputed, MwToolFlags_Default,
                      &CPlugBitmap::s_MwClassInfo);
    static inline CMwMemberInfo RepresentedX =
        MwMemberValue(EMwType_Real, Member_RepresentedX, "RepresentedX", MW_FIELD(C, m_RepresentedX),
                      "RepresentedX", Recomputed);
    static inline CMwMemberInfo RepresentedZ =
        MwMemberValue(EMwType_Real, Member_RepresentedZ, "RepresentedZ", MW_FIELD(C, m_RepresentedZ),
                      "RepresentedZ", Recomputed);
    static inline CMwMemberInfo Amplitude = MwMemberValue(EMwType_Real, Member_Amplitude, "Amplitude",
                                                          MW_FIELD(C, m_Amplitude), "Amplitude", Recomputed);
    static inline CMwMemberInfo Speed =
        MwMemberValue(EMwType_Real, Member_Speed, "Speed", MW_FIELD(C, m_Speed), "Speed", HoulePlain);
    static inline CMwMemberInfo DeltaNormal =
        MwMemberValue(EMwType_Real, Member_DeltaNormal, "DeltaNormal", MW_FIELD(C, m_fDeltaNormal),
                      "DeltaNormal", HoulePlain);
    // Stored in radians in m_DeltaWindAngle. It is shown and taken in degrees by the virtual
    // handlers.
    static inline CMwMemberInfo DeltaWindAngle = MwMemberValue(
        EMwType_Real, Member_DeltaWindAngle, "DeltaWindAngle", MW_NO_FIELD, "DeltaWindAngle", HouleComputed);
    static inline CMwMemberInfo* const Table[] = {&UsedForAssiette, &Texture, &RepresentedX, &RepresentedZ,
                                                  &Amplitude,       &Speed,   &DeltaNormal,  &DeltaWindAngle};
};
MW_REGISTER_MEMBERS(CSceneToySeaHoule, CSceneToySeaHoule::SMwMembers::Table)

CSceneToySeaHoule::CSceneToySeaHoule() = default;
CSceneToySeaHoule::~CSceneToySeaHoule() = default;

// ---------------------------------------------------------------- members

u32 CSceneToySeaHoule::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_Texture:
        return MwAnswerNod(path, out, m_Bitmap.Get());
    case Member_DeltaWindAngle:
        // Radians are converted for display: 0.5 rad reads as about 28.6 degrees.
        return MwAnswerValue(path, out, m_DeltaWindAngle * RadToDeg);
    default:
        // Every member with a plain field, and any unknown id, is answered by the base class.
        return CMwNod::VirtualGet(path, out);
    }
}

u32 CSceneToySeaHoule::VirtualSet(CMwMemberPath* path, const void* value)
{
    f32 real = 0.0f;
    switch (MwCurrentMemberId(path))
    {
    case Member_Texture:
    {
        u32 result = MwParam_Ok;
        // When MwForwardPastNod takes the path on into the current bitmap, that bitmap's ParamSet
        // answers and its result is returned unchanged. Only a path that ends at Texture replaces
        // the bitmap.
        if (MwForwardPastNod(path, m_Bitmap.Get(), result,
                             [&](CMwNod& bitmap) { return bitmap.ParamSet(path, value); }))
            return result;
        // The value is the new node itself. Null is accepted and clears the texture, which leaves
        // an empty table, so the swell answers 0.
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        // A node of any other class is refused, and the current bitmap and table stay as they
        // were.
        if (nod && !nod->IsKindOf(CPlugBitmap::ClassId))
            return MwParam_NullOrRange;
        SetTexture(static_cast<CPlugBitmap*>(nod));
        return MwParam_Ok;
    }
    case Member_RepresentedX:
        if (!MwTakeValue(path, value, real))
            return MwParam_NullOrRange;
        // The other axis keeps its value. UpdateReciprocals is virtual, so on
        // CSceneToySeaHouleFixe the reciprocals come from its size rather than from these two
        // fields.
        SetRepresented(real, m_RepresentedZ);
        return MwParam_Ok;
    case Member_RepresentedZ:
        if (!MwTakeValue(path, value, real))
            return MwParam_NullOrRange;
        SetRepresented(m_RepresentedX, real);
        return MwParam_Ok;
    case Member_Amplitude:
        if (!MwTakeValue(path, value, real))
            return MwParam_NullOrRange;
        // Besides the field, this updates m_AmplitudeScale (Amplitude / 255), which Blend
        // multiplies into every height.
        SetAmplitude(real);
        return MwParam_Ok;
    case Member_DeltaWindAngle:
        if (!MwTakeValue(path, value, real))
            return MwParam_NullOrRange;
        // Taken in degrees and stored in radians; 90 becomes about 1.5708. The cosine and sine are
        // recomputed at once.
        SetDeltaWindAngle(real * DegToRad);
        return MwParam_Ok;
    default:
        return CMwNod::VirtualSet(path, value);
    }
}

u32 CSceneToySeaHoule::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    // Texture reference, then five reals in a fixed order. Reading and writing share the same
    // calls, so the order here is the file layout.
    case ClassId:
    {
        // A local pointer is passed by reference. When reading, it comes back as the node read
        // from the file and is stored into m_Bitmap below.
        CMwNod* texture = m_Bitmap.Get();
        CSystemNodArchive::ArchiveNodRefOfClass(ar, texture, CPlugBitmap::ClassId);
        ar.ArchiveReal(&m_RepresentedX);
        ar.ArchiveReal(&m_RepresentedZ);
        ar.ArchiveReal(&m_Amplitude);
        ar.ArchiveReal(&m_Speed);
        // Stored in radians, as held in the field. m_Cos and m_Sin are not updated here; OnLoaded
        // does that.
        ar.ArchiveReal(&m_DeltaWindAngle);
        // On reading, the derived values follow the fields. With Amplitude 5 the scale becomes
        // 5/255, about 0.0196. The table is not built here; OnLoaded builds it from the restored
        // bitmap.
        if (!ar.IsWriting())
        {
            m_Bitmap = static_cast<CPlugBitmap*>(texture);
            m_AmplitudeScale = m_Amplitude / 255.0f;
            UpdateReciprocals();
        }
        return 0;
    }
    // The second chunk carries only the UsedForAssiette flag, which the table's GetHeight checks.
    case ClassId + 1:
        ar.ArchiveBool(&m_UsedForAssiette);
        return 0;
    default:
        return CMwNod::ArchiveChunk(ar, chunkId);
    }
}

void CSceneToySeaHoule::OnLoaded()
{
    CMwNod::OnLoaded();
    // The wind angle is not archived. It restarts at 0, so the swell points along its delta angle
    // alone until SetWind is called.
    m_WindAngle = 0.0f;
    UpdateTrig();
    // Rebuilt here because loading only restored the bitmap reference.
    BuildHeightTable();
}

// ---------------------------------------------------------------- settings

void CSceneToySeaHoule::SetWind(f32 direction, f32)
{
    m_WindAngle = direction;
    UpdateTrig();
}

void CSceneToySeaHoule::SetDeltaWindAngle(f32 radians)
{
    m_DeltaWindAngle = radians;
    UpdateTrig();
}

void CSceneToySeaHoule::UpdateTrig()
{
    // The sampled direction is the wind plus this swell's own offset. A wind of 1.0 rad and a
    // delta of 0.5 rad give the cosine and sine of 1.5.
    const f32 angle = m_WindAngle + m_DeltaWindAngle;
    m_Cos = std::cos(angle);
    m_Sin = std::sin(angle);
}

void CSceneToySeaHoule::SetTexture(CPlugBitmap* bitmap)
{
    m_Bitmap = bitmap;
    BuildHeightTable();
}

void CSceneToySeaHoule::SetRepresented(f32 x, f32 z)
{
    m_RepresentedX = x;
    m_RepresentedZ = z;
    UpdateReciprocals();
}

void CSceneToySeaHoule::UpdateReciprocals()
{
    m_InvRepresentedX = Reciprocal(m_RepresentedX);
    m_InvRepresentedZ = Reciprocal(m_RepresentedZ);
}

void CSceneToySeaHoule::SetAmplitude(f32 amplitude)
{
    m_Amplitude = amplitude;
    // Heights are centred on 128 in Blend. With Amplitude 5, an alpha of 255 gives (255 - 128) *
    // 5/255, about +2.49, and an alpha of 0 gives about -2.51.
    m_AmplitudeScale = amplitude / 255.0f;
    BuildHeightTable();
}

void CSceneToySeaHoule::BuildHeightTable()
{
    // Cleared first, so every early return below leaves HasHeightTable false and makes sampling
    // answer 0.
    m_HeightTable.SetCount(0);
    m_Width = m_Height = 0;
    m_fWidth = m_fHeight = 0.0f;
    CPlugFileImg* image = m_Bitmap ? m_Bitmap->GetImage() : nullptr;
    if (!image)
        return;
    const u32 width = image->GetWidth();
    const u32 height = image->GetHeight();
    u32 levelSize = 0;
    // Only mip level 0 of uncompressed BGRA data is read. Any other store mode, compressed data or
    // an image without data gives null and the log line below.
    const u8* pixels =
        image->HasData() && !image->IsBlockCompressed() && image->GetStoreMode() == CPlugFileImg::BGRA
            ? image->GetMipLevelOffset(0, 0, &levelSize, nullptr, nullptr)
            : nullptr;
    // Computed in 64 bits so that width * height, and four times that, cannot wrap.
    const u64 texels = static_cast<u64>(width) * height;
    // The level must hold four bytes for every texel; for example, 256x256 needs at least 262144
    // bytes. Because texels * 4 fits in the u32 level size, texels * 2 fits in the u32 count
    // below.
    if (!pixels || image->GetNbComp() != 4 || texels == 0 || texels * 4 > levelSize)
    {
        LogLine.Clear();
        LogLine.AppendFormat("Swell texture %ux%u is not a 32-bit BGRA image: no heights\r\n", width, height);
        LogFlush();
        return;
    }
    // Two bytes per texel, interleaved as (height, foam).
    m_HeightTable.SetCount(static_cast<u32>(texels * 2));
    for (u64 k = 0; k < texels; ++k)
    {
        // In BGRA byte order, index 3 is alpha, taken as the height, and index 2 is red, taken as
        // the foam.
        m_HeightTable[static_cast<u32>(2 * k)] = pixels[4 * k + 3];
        m_HeightTable[static_cast<u32>(2 * k + 1)] = pixels[4 * k + 2];
    }
    // The dimensions are set only after a successful decode; sampling relies on them matching the
    // table.
    m_Width = width;
    m_Height = height;
    m_fWidth = static_cast<f32>(width);
    m_fHeight = static_cast<f32>(height);
}

// ---------------------------------------------------------------- sampling

void CSceneToySeaHoule::Blend(u32 i, u32 j, u32 i1, u32 j1, f32 fp, f32 fq, f32& height, f32* foam) const
{
    const u8* t = m_HeightTable.GetData();
    // Byte offsets of the four corners. Texel (i, j) starts at 2 * (i + j * width); with width 4,
    // i = 1 and j = 2 that is 18. The foam byte follows at offset + 1.
    const u32 a00 = 2 * (i + j * m_Width), a01 = 2 * (i + j1 * m_Width);
    const u32 a10 = 2 * (i1 + j * m_Width), a11 = 2 * (i1 + j1 * m_Width);
    // Interpolates first along j with fq on both columns, then across i with fp.
    const auto blend = [&](u32 offset, f32 bias)
    {
        const f32 h00 = t[a00 + offset] - bias, h01 = t[a01 + offset] - bias;
        const f32 h10 = t[a10 + offset] - bias, h11 = t[a11 + offset] - bias;
        const f32 a = h00 + fq * (h01 - h00);
        const f32 b = h10 + fq * (h11 - h10);
        return a + fp * (b - a);
    };
    // Height byte minus 128, so the heights run from -128 to +127 times the amplitude scale.
    height = blend(0, 128.0f) * m_AmplitudeScale;
    // Foam byte mapped onto 0..2: 255 gives 2 and 128 gives about 1.004. It is computed only when
    // the caller asks for foam.
    if (foam)
        *foam = blend(1, 0.0f) * (2.0f / 255.0f);
}

void CSceneToySeaHoule::SampleMoving(f32 x, f32 z, f32 t, f32& height, f32* foam) const
{
    // Outputs are set first, so every early return answers height 0 and foam 0.
    height = 0.0f;
    if (foam)
        *foam = 0.0f;
    // No table, or a zero reciprocal from an unusable RepresentedX or RepresentedZ, leaves the
    // swell flat.
    if (!HasHeightTable() || m_InvRepresentedX == 0.0f || m_InvRepresentedZ == 0.0f)
        return;
    // Position along the wind direction, in texture lengths. For x = 150, z = 0, cos 1, sin 0 and
    // RepresentedX 100, the value 1.5 wraps to 0.5.
    const f32 p = Wrap01((x * m_Cos + z * m_Sin) * m_InvRepresentedX);
    // Position across the wind, scrolled by t * Speed. With Speed 10 and RepresentedZ 100, one
    // texture length passes every 10 seconds.
    const f32 q = Wrap01((x * m_Sin - z * m_Cos - t * m_Speed) * m_InvRepresentedZ);
    // An infinite input wraps to NaN, and NaN cannot be turned into a texel index.
    if (!std::isfinite(p) || !std::isfinite(q))
        return;
    // px lies in [0, width]. It reaches width only when Wrap01 rounded a tiny negative value up to
    // 1.
    const f32 px = p * m_fWidth;
    const f32 qy = q * m_fHeight;
    u32 i = static_cast<u32>(px);
    u32 j = static_cast<u32>(qy);
    // Fractions inside the texel, used as blend weights; p = 0.5 on width 64 gives px 32, i 32 and
    // fp 0.
    const f32 fp = px - static_cast<f32>(i);
    const f32 fq = qy - static_cast<f32>(j);
    // p or q rounded up to 1 lands on the first texel again.
    if (i >= m_Width)
        i = 0;
    if (j >= m_Height)
        j = 0;
    // The last column and row take column 0 and row 0 as their neighbours, so the blend wraps
    // across the tile edge.
    const u32 i1 = i + 1 == m_Width ? 0 : i + 1;
    const u32 j1 = j + 1 == m_Height ? 0 : j + 1;
    Blend(i, j, i1, j1, fp, fq, height, foam);
}

void CSceneToySeaHoule::GetHeight(f32 x, f32 z, f32& height, f32 t) const
{
    // A null foam pointer skips the foam blend entirely.
    SampleMoving(x, z, t, height, nullptr);
}

void CSceneToySeaHoule::GetHeightAndFoam(f32 x, f32 z, f32& height, f32& foam, f32 t) const
{
    SampleMoving(x, z, t, height, &foam);
}
