/*
 * Exposes the echo effect's parameters (wet/dry mix, feedback, left and right delay, and the
 * pan-delay flag) as members. Member access, copies and archiving all act on the SParams block,
 * with each member's id offset from ClassId giving its slot. The four reals have ranges, while
 * PanDelay is a plain Bool member whose value sits in the 32-bit m_PanDelay slot.
 */
#include "audio/PlugAudioFxEcho.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberInfo.h"

MW_REGISTER_CLASS(CPlugAudioFxEcho, CPlugAudioFx)

namespace
{
constexpr u32 EchoAccess = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
} // namespace

struct CPlugAudioFxEcho::SMwMembers
{
    static inline CMwMemberInfoRealRange WetDryMix =
        MwMemberRealRange(Member_WetDryMix, "WetDryMix", MW_NO_FIELD, "Wet Dry Mix", EchoAccess,
                          MwToolFlags_Default, 0.0f, 100.0f);
    static inline CMwMemberInfoRealRange Feedback = MwMemberRealRange(
        Member_Feedback, "Feedback", MW_NO_FIELD, "Feedback", EchoAccess, MwToolFlags_Default, 0.0f, 100.0f);
    static inline CMwMemberInfoRealRange LeftDelay =
        MwMemberRealRange(Member_LeftDelay, "LeftDelay", MW_NO_FIELD, "Left Delay", EchoAccess,
                          MwToolFlags_Default, 1.0f, 2000.0f);
    static inline CMwMemberInfoRealRange RightDelay =
        MwMemberRealRange(Member_RightDelay, "RightDelay", MW_NO_FIELD, "Right Delay", EchoAccess,
                          MwToolFlags_Default, 1.0f, 2000.0f);
    // PanDelay has no range, so it is built with MwMemberValue instead of a range helper; it is
    // still the fifth slot of the block.
    static inline CMwMemberInfo PanDelay =
        MwMemberValue(EMwType_Bool, Member_PanDelay, "PanDelay", MW_NO_FIELD, "Pan Delay", EchoAccess);
    static inline CMwMemberInfo* const Table[] = {&WetDryMix, &Feedback, &LeftDelay, &RightDelay, &PanDelay};
};
MW_REGISTER_MEMBERS(CPlugAudioFxEcho, CPlugAudioFxEcho::SMwMembers::Table)

u32 CPlugAudioFxEcho::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    u32 index = 0;
    // Five ids start at ClassId; Member_PanDelay, which is ClassId + 4, gives index 4.
    if (!IsBlockMember(path, ClassId, 5, index))
        return CPlugAudioFx::VirtualGet(path, out);
    return BlockGet(path, out, &m_Params, index);
}

u32 CPlugAudioFxEcho::VirtualSet(CMwMemberPath* path, const void* value)
{
    u32 index = 0;
    if (!IsBlockMember(path, ClassId, 5, index))
        return CPlugAudioFx::VirtualSet(path, value);
    return BlockSet(path, value, &m_Params, index);
}

void CPlugAudioFxEcho::CopyParamsFrom(CPlugAudioFx* other)
{
    CPlugAudioFx::CopyParamsFrom(other);
    // The whole block, flag included, is assigned in one step, and only from another echo.
    if (other && other->IsKindOf(ClassId))
        m_Params = static_cast<const CPlugAudioFxEcho*>(other)->m_Params;
}

u32 CPlugAudioFxEcho::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CPlugAudioFx::ArchiveChunk(ar, chunkId);
    ar.ArchiveReal(&m_Params.m_WetDryMix);
    ar.ArchiveReal(&m_Params.m_Feedback);
    ar.ArchiveReal(&m_Params.m_LeftDelay);
    ar.ArchiveReal(&m_Params.m_RightDelay);
    // m_PanDelay is a u32; the cast lets the signed 32-bit call read and write the same four
    // bytes, so a stored 1 archives as 1.
    ar.ArchiveInt32(reinterpret_cast<s32*>(&m_Params.m_PanDelay));
    return 0;
}
