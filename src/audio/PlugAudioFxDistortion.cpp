/*
 * Exposes the distortion effect's five real parameters (gain, edge, post-EQ centre frequency and
 * bandwidth, and pre-lowpass cutoff) as ranged members. Member gets, sets, copies and archiving
 * all act on the one SParams block. Member ids run from ClassId in block order, so a member's
 * offset from ClassId is its slot in the block. Any id outside that run falls through to
 * CPlugAudioFx.
 */
#include "audio/PlugAudioFxDistortion.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberInfo.h"

MW_REGISTER_CLASS(CPlugAudioFxDistortion, CPlugAudioFx)

namespace
{
// Every member is readable and writable and is reached through VirtualGet and VirtualSet rather
// than a field offset, which is why each entry below passes MW_NO_FIELD.
constexpr u32 DistortionAccess = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
} // namespace

struct CPlugAudioFxDistortion::SMwMembers
{
    static inline CMwMemberInfoRealRange Gain = MwMemberRealRange(
        Member_Gain, "Gain", MW_NO_FIELD, "Gain", DistortionAccess, MwToolFlags_Default, -60.0f, 0.0f);
    static inline CMwMemberInfoRealRange Edge = MwMemberRealRange(
        Member_Edge, "Edge", MW_NO_FIELD, "Edge", DistortionAccess, MwToolFlags_Default, 0.0f, 100.0f);
    static inline CMwMemberInfoRealRange PostEQCenterFrequency =
        MwMemberRealRange(Member_PostEQCenterFrequency, "PostEQCenterFrequency", MW_NO_FIELD,
                          "Post EQ Center Frequency", DistortionAccess, MwToolFlags_Default, 100.0f, 8000.0f);
    static inline CMwMemberInfoRealRange PostEQBandwidth =
        MwMemberRealRange(Member_PostEQBandwidth, "PostEQBandwidth", MW_NO_FIELD, "Post EQ Bandwidth",
                          DistortionAccess, MwToolFlags_Default, 100.0f, 8000.0f);
    static inline CMwMemberInfoRealRange PreLowpassCutoff =
        MwMemberRealRange(Member_PreLowpassCutoff, "PreLowpassCutoff", MW_NO_FIELD, "Pre Lowpass Cutoff",
                          DistortionAccess, MwToolFlags_Default, 100.0f, 8000.0f);
    // Table order matches the member ids and the SParams field order, so entry n describes slot n
    // of the block.
    static inline CMwMemberInfo* const Table[] = {&Gain, &Edge, &PostEQCenterFrequency, &PostEQBandwidth,
                                                  &PreLowpassCutoff};
};
MW_REGISTER_MEMBERS(CPlugAudioFxDistortion, CPlugAudioFxDistortion::SMwMembers::Table)

u32 CPlugAudioFxDistortion::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    u32 index = 0;
    // IsBlockMember takes the five ids starting at ClassId; for Member_Edge, which is ClassId + 1,
    // index comes out as 1, the slot of m_Edge.
    if (!IsBlockMember(path, ClassId, 5, index))
        return CPlugAudioFx::VirtualGet(path, out);
    return BlockGet(path, out, &m_Params, index);
}

u32 CPlugAudioFxDistortion::VirtualSet(CMwMemberPath* path, const void* value)
{
    u32 index = 0;
    if (!IsBlockMember(path, ClassId, 5, index))
        return CPlugAudioFx::VirtualSet(path, value);
    return BlockSet(path, value, &m_Params, index);
}

void CPlugAudioFxDistortion::CopyParamsFrom(CPlugAudioFx* other)
{
    CPlugAudioFx::CopyParamsFrom(other);
    // A null source or a source of another class leaves the block as it was, so only the base part
    // is copied then; the block is assigned directly, with no NotifyListeners call here.
    if (other && other->IsKindOf(ClassId))
        m_Params = static_cast<const CPlugAudioFxDistortion*>(other)->m_Params;
}

u32 CPlugAudioFxDistortion::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CPlugAudioFx::ArchiveChunk(ar, chunkId);
    // The five values are written and read back in SParams order; changing this order changes the
    // chunk's layout.
    ar.ArchiveReal(&m_Params.m_Gain);
    ar.ArchiveReal(&m_Params.m_Edge);
    ar.ArchiveReal(&m_Params.m_PostEQCenterFrequency);
    ar.ArchiveReal(&m_Params.m_PostEQBandwidth);
    ar.ArchiveReal(&m_Params.m_PreLowpassCutoff);
    return 0;
}
