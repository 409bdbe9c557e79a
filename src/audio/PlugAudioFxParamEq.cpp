/*
 * Exposes the parametric equaliser's three real parameters (centre frequency, bandwidth and gain)
 * as members. Member gets and sets, copies and archiving all act on m_Params, a block of three
 * reals in member order, with each id's offset from ClassId giving its slot.
 */
#include "audio/PlugAudioFxParamEq.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberInfo.h"

MW_REGISTER_CLASS(CPlugAudioFxParamEq, CPlugAudioFx)

namespace
{
constexpr u32 ParamEqAccess = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
} // namespace

struct CPlugAudioFxParamEq::SMwMembers
{
    // Centre runs from 80 to 16000, bandwidth from 1 to 36 and gain from -15 to 15; the table
    // order fixes which slot each id reaches.
    static inline CMwMemberInfoRealRange Center = MwMemberRealRange(
        Member_Center, "Center", MW_NO_FIELD, "Center", ParamEqAccess, MwToolFlags_Default, 80.0f, 16000.0f);
    static inline CMwMemberInfoRealRange Bandwidth =
        MwMemberRealRange(Member_Bandwidth, "Bandwidth", MW_NO_FIELD, "Bandwidth", ParamEqAccess,
                          MwToolFlags_Default, 1.0f, 36.0f);
    static inline CMwMemberInfoRealRange Gain = MwMemberRealRange(
        Member_Gain, "Gain", MW_NO_FIELD, "Gain", ParamEqAccess, MwToolFlags_Default, -15.0f, 15.0f);
    static inline CMwMemberInfo* const Table[] = {&Center, &Bandwidth, &Gain};
};
MW_REGISTER_MEMBERS(CPlugAudioFxParamEq, CPlugAudioFxParamEq::SMwMembers::Table)

u32 CPlugAudioFxParamEq::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    u32 index = 0;
    // Ids ClassId to ClassId + 2 are block members, so Member_Gain gives index 2.
    if (!IsBlockMember(path, ClassId, 3, index))
        return CPlugAudioFx::VirtualGet(path, out);
    return BlockGet(path, out, &m_Params, index);
}

u32 CPlugAudioFxParamEq::VirtualSet(CMwMemberPath* path, const void* value)
{
    u32 index = 0;
    if (!IsBlockMember(path, ClassId, 3, index))
        return CPlugAudioFx::VirtualSet(path, value);
    return BlockSet(path, value, &m_Params, index);
}

void CPlugAudioFxParamEq::CopyParamsFrom(CPlugAudioFx* other)
{
    CPlugAudioFx::CopyParamsFrom(other);
    // IsKindOf checks the class before the static_cast, so the cast only runs on a source of this
    // class.
    if (other && other->IsKindOf(ClassId))
        m_Params = static_cast<const CPlugAudioFxParamEq*>(other)->m_Params;
}

u32 CPlugAudioFxParamEq::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CPlugAudioFx::ArchiveChunk(ar, chunkId);
    // Values are handled in the order Center, Bandwidth, Gain, which is the same for reading and
    // writing.
    ar.ArchiveReal(&m_Params.m_Center);
    ar.ArchiveReal(&m_Params.m_Bandwidth);
    ar.ArchiveReal(&m_Params.m_Gain);
    return 0;
}
