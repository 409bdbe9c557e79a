/*
 * Lays one height texture over an axis-aligned rectangle of the water, with no wind turn and no
 * time scroll. Sample maps (x, z) from the minimum corner through 1/size into texel space, clamps
 * at the edges instead of wrapping, and reuses the base Blend. It then raises foam above 1 along a
 * power curve. UpdateReciprocals overrides the base one, so every refresh the base class triggers
 * takes the reciprocals from SizeX and SizeZ. The class's own chunk stores the rectangle and the
 * foam curve; all other chunks go to the base class.
 */
#include "scene/boat/SceneToySeaHouleFixe.h"

#include "foundation/base/ClassicArchive.h"

#include <algorithm>
#include <cmath>

MW_REGISTER_CLASS(CSceneToySeaHouleFixe, CSceneToySeaHoule)

namespace
{
constexpr u32 HouleFixePlain = MwAccess_Read | MwAccess_Write;

f32 SizeReciprocal(f32 size)
{
    // The test !(size > 0) also rejects NaN. A zero or negative size gives 0, so Sample answers
    // nothing.
    if (!(size > 0.0f) || !std::isfinite(size))
        return 0.0f;
    const f32 inverse = 1.0f / size;
    // A size so small that its inverse overflows is treated the same way.
    return std::isfinite(inverse) ? inverse : 0.0f;
}
} // namespace

struct CSceneToySeaHouleFixe::SMwMembers
{
    using C = CSceneToySeaHouleFixe;
    static inline CMwMemberInfo CoefEcume = MwMemberValue(
        EMwType_Real, Member_CoefEcume, "CoefEcume", MW_FIELD(C, m_CoefEcume), "CoefEcume", HouleFixePlain);
    static inline CMwMemberInfo ExposantEcume =
        MwMemberValue(EMwType_Real, Member_ExposantEcume, "ExposantEcume", MW_FIELD(C, m_ExposantEcume),
                      "ExposantEcume", HouleFixePlain);
    static inline CMwMemberInfo* const Table[] = {&CoefEcume, &ExposantEcume};
};
MW_REGISTER_MEMBERS(CSceneToySeaHouleFixe, CSceneToySeaHouleFixe::SMwMembers::Table)

CSceneToySeaHouleFixe::CSceneToySeaHouleFixe()
{
    // The override runs here because the call is made in this constructor's body. With the default
    // sizes of 0, both reciprocals start at 0, so nothing is sampled until SetRect or a load.
    UpdateReciprocals();
}

CSceneToySeaHouleFixe::~CSceneToySeaHouleFixe() = default;

u32 CSceneToySeaHouleFixe::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CSceneToySeaHoule::ArchiveChunk(ar, chunkId);
    // Fixed layout shared by reading and writing: the corners, then the sizes, then the two foam
    // values.
    ar.ArchiveReal(&m_MinX);
    ar.ArchiveReal(&m_MinZ);
    ar.ArchiveReal(&m_MaxX);
    ar.ArchiveReal(&m_MaxZ);
    ar.ArchiveReal(&m_SizeX);
    ar.ArchiveReal(&m_SizeZ);
    ar.ArchiveReal(&m_CoefEcume);
    ar.ArchiveReal(&m_ExposantEcume);
    // The maximum corner is read from the file, not derived from the size, so it can disagree with
    // minimum + size.
    if (!ar.IsWriting())
        UpdateReciprocals();
    return 0;
}

void CSceneToySeaHouleFixe::UpdateReciprocals()
{
    m_InvRepresentedX = SizeReciprocal(m_SizeX);
    m_InvRepresentedZ = SizeReciprocal(m_SizeZ);
}

void CSceneToySeaHouleFixe::SetRect(f32 minX, f32 minZ, f32 sizeX, f32 sizeZ)
{
    m_MinX = minX;
    m_MinZ = minZ;
    m_SizeX = sizeX;
    m_SizeZ = sizeZ;
    // The maximum corner is derived from the size here, unlike the archive path.
    m_MaxX = minX + sizeX;
    m_MaxZ = minZ + sizeZ;
    UpdateReciprocals();
}

bool CSceneToySeaHouleFixe::Contains(f32 x, f32 z) const
{
    // Inclusive on both ends. A NaN coordinate fails every comparison and counts as outside.
    return m_MinX <= x && x <= m_MaxX && m_MinZ <= z && z <= m_MaxZ;
}

bool CSceneToySeaHouleFixe::Sample(f32 x, f32 z, f32& height, f32* foam) const
{
    height = 0.0f;
    if (foam)
        *foam = 1.0f;
    if (!HasHeightTable() || m_InvRepresentedX == 0.0f || m_InvRepresentedZ == 0.0f || !Contains(x, z))
        return false;
    // Texel coordinates from the minimum corner. With minX 0, sizeX 50 and width 64, x = 25 gives
    // px 32.
    const f32 px = (x - m_MinX) * m_InvRepresentedX * m_fWidth;
    const f32 qy = (z - m_MinZ) * m_InvRepresentedZ * m_fHeight;
    if (!std::isfinite(px) || !std::isfinite(qy))
        return false;
    // The rectangle's corners come from files: a maximum past minimum + size
    // reads the last column or row.
    const u32 i = static_cast<u32>(std::clamp(px, 0.0f, m_fWidth - 1.0f));
    const u32 j = static_cast<u32>(std::clamp(qy, 0.0f, m_fHeight - 1.0f));
    const f32 fp = px - static_cast<f32>(i);
    const f32 fq = qy - static_cast<f32>(j);
    // Neighbours are clamped instead of wrapped, so the last column and row blend with themselves.
    Blend(i, j, std::min(i + 1, m_Width - 1), std::min(j + 1, m_Height - 1), fp, fq, height, foam);
    // Only foam above 1 is changed. With foam 1.5, exponent 2 and coefficient 5, the result is
    // 0.25 * 5 + 1 = 2.25.
    if (foam && *foam > 1.0f)
        *foam = std::pow(*foam - 1.0f, m_ExposantEcume) * m_CoefEcume + 1.0f;
    return true;
}

void CSceneToySeaHouleFixe::GetHeight(f32 x, f32 z, f32& height, f32) const
{
    Sample(x, z, height, nullptr);
}

void CSceneToySeaHouleFixe::GetHeightAndFoam(f32 x, f32 z, f32& height, f32& foam, f32) const
{
    Sample(x, z, height, &foam);
}
