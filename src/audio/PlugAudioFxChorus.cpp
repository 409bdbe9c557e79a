/*
 * Holds the chorus parameters in one SParams block. Its reflected members have no fields and are
 * served from that block through the base block helpers, with member ClassId + i being word i.
 * ArchiveChunk writes and reads the same words in block order, with the two enum words passed as
 * signed 32-bit values. CopyParamsFrom copies the whole block from another chorus.
 */
#include "audio/PlugAudioFxChorus.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberInfo.h"

MW_REGISTER_CLASS(CPlugAudioFxChorus, CPlugAudioFx)

namespace
{
// With no fields behind them, the VirtualGet and VirtualSet flags send these members to the
// overrides below.
constexpr u32 ChorusAccess = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
// Names indexed by the stored word: the default m_Waveform of 1 names "Sin", and the default
// m_Phase of 2 names "Zero".
const char* const s_ChorusWaveformValues[] = {"Triangle", "Sin"};
const char* const s_ChorusPhaseValues[] = {"Neg180", "Neg90", "Zero", "Pos90", "Pos180"};
} // namespace

struct CPlugAudioFxChorus::SMwMembers
{
    // The ranges describe the values to tools only; BlockSet stores whatever arrives.
    static inline CMwMemberInfoRealRange WetDryMix =
        MwMemberRealRange(Member_WetDryMix, "WetDryMix", MW_NO_FIELD, "Wet Dry Mix", ChorusAccess,
                          MwToolFlags_Default, 0.0f, 100.0f);
    static inline CMwMemberInfoRealRange Depth = MwMemberRealRange(
        Member_Depth, "Depth", MW_NO_FIELD, "Depth", ChorusAccess, MwToolFlags_Default, 0.0f, 100.0f);
    static inline CMwMemberInfoRealRange Feedback =
        MwMemberRealRange(Member_Feedback, "Feedback", MW_NO_FIELD, "Feedback", ChorusAccess,
                          MwToolFlags_Default, -99.0f, 99.0f);
    static inline CMwMemberInfoRealRange Frequency =
        MwMemberRealRange(Member_Frequency, "Frequency", MW_NO_FIELD, "Frequency", ChorusAccess,
                          MwToolFlags_Default, 0.0f, 10.0f);
    static inline CMwMemberInfoEnum Waveform =
        MwMemberEnum(Member_Waveform, "Waveform", MW_NO_FIELD, "Waveform", ChorusAccess, MwToolFlags_Default,
                     "", s_ChorusWaveformValues);
    static inline CMwMemberInfoRealRange Delay = MwMemberRealRange(
        Member_Delay, "Delay", MW_NO_FIELD, "Delay", ChorusAccess, MwToolFlags_Default, 0.0f, 20.0f);
    static inline CMwMemberInfoEnum Phase =
        MwMemberEnum(Member_Phase, "Phase", MW_NO_FIELD, "Phase", ChorusAccess, MwToolFlags_Default, "",
                     s_ChorusPhaseValues);
    // The order must match both the member ids and the SParams layout. Example: Member_Waveform is
    // ClassId + 4, so it serves the fifth word, m_Waveform.
    static inline CMwMemberInfo* const Table[] = {&WetDryMix, &Depth, &Feedback, &Frequency,
                                                  &Waveform,  &Delay, &Phase};
};
MW_REGISTER_MEMBERS(CPlugAudioFxChorus, CPlugAudioFxChorus::SMwMembers::Table)

u32 CPlugAudioFxChorus::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    u32 index = 0;
    // 7 is both the member count and the number of words in SParams.
    if (!IsBlockMember(path, ClassId, 7, index))
        return CPlugAudioFx::VirtualGet(path, out);
    return BlockGet(path, out, &m_Params, index);
}

u32 CPlugAudioFxChorus::VirtualSet(CMwMemberPath* path, const void* value)
{
    u32 index = 0;
    if (!IsBlockMember(path, ClassId, 7, index))
        return CPlugAudioFx::VirtualSet(path, value);
    return BlockSet(path, value, &m_Params, index);
}

void CPlugAudioFxChorus::CopyParamsFrom(CPlugAudioFx* other)
{
    // The source is recorded first. The block is copied only from another chorus; any other class
    // leaves this block unchanged but is still kept as the source.
    CPlugAudioFx::CopyParamsFrom(other);
    if (other && other->IsKindOf(ClassId))
        m_Params = static_cast<const CPlugAudioFxChorus*>(other)->m_Params;
}

u32 CPlugAudioFxChorus::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CPlugAudioFx::ArchiveChunk(ar, chunkId);
    ar.ArchiveReal(&m_Params.m_WetDryMix);
    ar.ArchiveReal(&m_Params.m_Depth);
    ar.ArchiveReal(&m_Params.m_Feedback);
    ar.ArchiveReal(&m_Params.m_Frequency);
    // The u32 enum words are archived through an s32 view, keeping the same bits.
    ar.ArchiveInt32(reinterpret_cast<s32*>(&m_Params.m_Waveform));
    ar.ArchiveReal(&m_Params.m_Delay);
    ar.ArchiveInt32(reinterpret_cast<s32*>(&m_Params.m_Phase));
    return 0;
}
