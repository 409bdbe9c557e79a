/*
 * Holds the compressor parameters in m_Params. Its six field-less reflected members are served
 * through the base block helpers, with member ClassId + i being word i. ArchiveChunk writes and
 * reads the six values as reals, gain first and predelay last. CopyParamsFrom copies the whole
 * block from another compressor.
 */
#include "audio/PlugAudioFxCompressor.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberInfo.h"

MW_REGISTER_CLASS(CPlugAudioFxCompressor, CPlugAudioFx)

namespace
{
// Without fields, these flags send every member to the VirtualGet and VirtualSet overrides.
constexpr u32 CompressorAccess = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
} // namespace

struct CPlugAudioFxCompressor::SMwMembers
{
    // The ranges are for tools only, since BlockSet stores values unchecked, e.g. a ratio of 0.5
    // or a threshold of 10 is kept as given.
    static inline CMwMemberInfoRealRange Gain = MwMemberRealRange(
        Member_Gain, "Gain", MW_NO_FIELD, "Gain", CompressorAccess, MwToolFlags_Default, -60.0f, 60.0f);
    static inline CMwMemberInfoRealRange Attack = MwMemberRealRange(
        Member_Attack, "Attack", MW_NO_FIELD, "Attack", CompressorAccess, MwToolFlags_Default, 0.01f, 500.0f);
    static inline CMwMemberInfoRealRange Release =
        MwMemberRealRange(Member_Release, "Release", MW_NO_FIELD, "Release", CompressorAccess,
                          MwToolFlags_Default, 50.0f, 3000.0f);
    static inline CMwMemberInfoRealRange Threshold =
        MwMemberRealRange(Member_Threshold, "Threshold", MW_NO_FIELD, "Threshold", CompressorAccess,
                          MwToolFlags_Default, -60.0f, 0.0f);
    static inline CMwMemberInfoRealRange Ratio = MwMemberRealRange(
        Member_Ratio, "Ratio", MW_NO_FIELD, "Ratio", CompressorAccess, MwToolFlags_Default, 1.0f, 100.0f);
    static inline CMwMemberInfoRealRange Predelay =
        MwMemberRealRange(Member_Predelay, "Predelay", MW_NO_FIELD, "Predelay", CompressorAccess,
                          MwToolFlags_Default, 0.0f, 5.0f);
    // Table order follows the consecutive member ids, so reordering it or the ids changes which
    // block word each member serves.
    static inline CMwMemberInfo* const Table[] = {&Gain, &Attack, &Release, &Threshold, &Ratio, &Predelay};
};
MW_REGISTER_MEMBERS(CPlugAudioFxCompressor, CPlugAudioFxCompressor::SMwMembers::Table)

u32 CPlugAudioFxCompressor::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    u32 index = 0;
    // 6 words, one per member; ids past ClassId + 5 go to the base class.
    if (!IsBlockMember(path, ClassId, 6, index))
        return CPlugAudioFx::VirtualGet(path, out);
    return BlockGet(path, out, &m_Params, index);
}

u32 CPlugAudioFxCompressor::VirtualSet(CMwMemberPath* path, const void* value)
{
    u32 index = 0;
    if (!IsBlockMember(path, ClassId, 6, index))
        return CPlugAudioFx::VirtualSet(path, value);
    return BlockSet(path, value, &m_Params, index);
}

void CPlugAudioFxCompressor::CopyParamsFrom(CPlugAudioFx* other)
{
    CPlugAudioFx::CopyParamsFrom(other);
    // The block is copied only from another compressor; the source is recorded either way.
    if (other && other->IsKindOf(ClassId))
        m_Params = static_cast<const CPlugAudioFxCompressor*>(other)->m_Params;
}

u32 CPlugAudioFxCompressor::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CPlugAudioFx::ArchiveChunk(ar, chunkId);
    // Archived in member order, so any change here changes the stored chunk layout.
    ar.ArchiveReal(&m_Params.m_Gain);
    ar.ArchiveReal(&m_Params.m_Attack);
    ar.ArchiveReal(&m_Params.m_Release);
    ar.ArchiveReal(&m_Params.m_Threshold);
    ar.ArchiveReal(&m_Params.m_Ratio);
    ar.ArchiveReal(&m_Params.m_Predelay);
    return 0;
}
