/*
 * Exposes the gargle effect's two integer parameters, a rate and a wave shape, as members. Member
 * access, copies and archiving all act on its two-slot SParams block, with member ids following
 * the block order from ClassId.
 */
#include "audio/PlugAudioFxGargle.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberInfo.h"

MW_REGISTER_CLASS(CPlugAudioFxGargle, CPlugAudioFx)

namespace
{
constexpr u32 GargleAccess = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
// These are the names for the WaveShape enum member, by index: a stored m_WaveShape of 0 is named
// Triangle and 1 is named Square.
const char* const s_WaveShapeValues[] = {"Triangle", "Square"};
} // namespace

struct CPlugAudioFxGargle::SMwMembers
{
    // RateHz is an integer range from 1 to 1000, matching the s32 m_RateHz slot; WaveShape is an
    // enum member over the two names above.
    static inline CMwMemberInfoIntegerRange RateHz = MwMemberIntegerRange(
        Member_RateHz, "RateHz", MW_NO_FIELD, "Rate Hz", GargleAccess, MwToolFlags_Default, 1, 1000);
    static inline CMwMemberInfoEnum WaveShape =
        MwMemberEnum(Member_WaveShape, "WaveShape", MW_NO_FIELD, "Wave Shape", GargleAccess,
                     MwToolFlags_Default, "", s_WaveShapeValues);
    static inline CMwMemberInfo* const Table[] = {&RateHz, &WaveShape};
};
MW_REGISTER_MEMBERS(CPlugAudioFxGargle, CPlugAudioFxGargle::SMwMembers::Table)

u32 CPlugAudioFxGargle::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    u32 index = 0;
    // Only the two ids ClassId and ClassId + 1 belong to the block; any other id goes to the base.
    if (!IsBlockMember(path, ClassId, 2, index))
        return CPlugAudioFx::VirtualGet(path, out);
    return BlockGet(path, out, &m_Params, index);
}

u32 CPlugAudioFxGargle::VirtualSet(CMwMemberPath* path, const void* value)
{
    u32 index = 0;
    if (!IsBlockMember(path, ClassId, 2, index))
        return CPlugAudioFx::VirtualSet(path, value);
    return BlockSet(path, value, &m_Params, index);
}

void CPlugAudioFxGargle::CopyParamsFrom(CPlugAudioFx* other)
{
    CPlugAudioFx::CopyParamsFrom(other);
    if (other && other->IsKindOf(ClassId))
        m_Params = static_cast<const CPlugAudioFxGargle*>(other)->m_Params;
}

u32 CPlugAudioFxGargle::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CPlugAudioFx::ArchiveChunk(ar, chunkId);
    ar.ArchiveInt32(&m_Params.m_RateHz);
    // The cast archives the unsigned shape index through the signed 32-bit call, leaving the bytes
    // unchanged.
    ar.ArchiveInt32(reinterpret_cast<s32*>(&m_Params.m_WaveShape));
    return 0;
}
