/*
 * Keeps the settings of one shadow group consistent as they are edited. The static and
 * view-dependant flags exclude each other, and two-bit mip skips are packed into the flag word.
 * Setting one LOD factor rebalances the other two so the three sum to one. A process-wide default
 * table is filled once and then copied by viewports.
 */
#include "hms/HmsShadowGroup.h"

#include <algorithm>
#include <bit>

namespace
{
// Below this the other two factors count as zero.
constexpr f32 FactorSumEpsilon = 0.00001f;
} // namespace

void CHmsShadowGroup::SetDefault()
{
    m_IntensityFactor = 1.f;
    // Only the bits in DefaultClearedFlags are cleared before the defaults are or-ed in, so other
    // bits of the word keep their values.
    m_Flags = (m_Flags & ~DefaultClearedFlags) | DefaultFlags;
    m_LodFactors[0] = 1.f;
    m_LodFactors[1] = 0.f;
    m_LodFactors[2] = 0.f;
    m_LodRotations[0] = 0.f;
    m_LodRotations[1] = 0.f;
}

void CHmsShadowGroup::SetStatic(bool on)
{
    SetFlag(Flag_Static, on);
    if (on)
        m_Flags = (m_Flags & ~Flag_ViewDependant) | Flag_StaticDirty;
}

void CHmsShadowGroup::SetViewDependant(bool on)
{
    SetFlag(Flag_ViewDependant, on);
    if (on)
        m_Flags &= ~Flag_Static;
}

u32 CHmsShadowGroup::GetMipSkip(u32 level) const
{
    // Any level other than 1 uses level 2's bits.
    const u32 shift = level == 1 ? Lod1MipSkipShift : Lod2MipSkipShift;
    return (m_Flags >> shift) & MipSkipMask;
}

void CHmsShadowGroup::SetMipSkip(u32 level, u32 skip)
{
    const u32 shift = level == 1 ? Lod1MipSkipShift : Lod2MipSkipShift;
    // The old two bits are cleared before the new ones are or-ed in; a skip of 7 stores 3.
    m_Flags = (m_Flags & ~(MipSkipMask << shift)) | (std::min<u32>(skip, MipSkipMax) << shift);
}

void CHmsShadowGroup::SetLodFactor(u32 level, f32 value)
{
    const f32 v = std::clamp(value, 0.f, 1.f);
    m_LodFactors[level] = v;
    f32& a = m_LodFactors[(level + 1) % LodCount];
    f32& b = m_LodFactors[(level + 2) % LodCount];
    // Example: factors (0.5, 0.3, 0.2) with level 0 set to 0.8 give a=0.3 and b=0.2, a sum of 0.5
    // and a scale of 0.4, so the result is (0.8, 0.12, 0.08).
    const f32 sum = a + b;
    if (sum > FactorSumEpsilon)
    {
        const f32 scale = (1.f - v) / sum;
        a *= scale;
        b *= scale;
    }
    else
    {
        // Both are about zero, so the rest is split evenly: from (1, 0, 0), setting level 0 to 0.6
        // gives (0.6, 0.2, 0.2).
        a = b = (1.f - v) * 0.5f;
    }
}

u32 CHmsShadowGroup::FloorPowerOfTwo(u32 value)
{
    // bit_floor(0) is 0, so zero is mapped to 1 to keep sizes non-zero; 100 gives 64.
    return value == 0 ? 1u : std::bit_floor(value);
}

CExactArray<CHmsShadowGroup>& CHmsShadowGroup::GetDefaultTable()
{
    static CExactArray<CHmsShadowGroup> s_Table;
    return s_Table;
}

void CHmsShadowGroup::MakeDefaultTable()
{
    CExactArray<CHmsShadowGroup>& table = GetDefaultTable();
    // Once the table is filled, later calls leave it as it is, including any edits made to it.
    if (table.GetCount() != 0)
        return;
    table.SetCount(1);
    table[0] = CHmsShadowGroup{};
    table[0].SetDefault();
    table[0].SetSize(DefaultSize, DefaultSize);
}
