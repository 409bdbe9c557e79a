/*
 * Exposes a reverb with four real parameters (input gain, reverb mix, reverb time and
 * high-frequency RT ratio) as members. Member access, copies and archiving all act on m_Params in
 * member order, with each id's offset from ClassId giving its slot, and any other id is handed to
 * CPlugAudioFx.
 */
#include "audio/PlugAudioFxWavesReverb.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberInfo.h"

MW_REGISTER_CLASS(CPlugAudioFxWavesReverb, CPlugAudioFx)

namespace
{
constexpr u32 WavesReverbAccess = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
} // namespace

struct CPlugAudioFxWavesReverb::SMwMembers
{
    // Both gains range from -96 to 0; reverb time and the ratio have their own ranges below.
    static inline CMwMemberInfoRealRange InGain =
        MwMemberRealRange(Member_InGain, "InGain", MW_NO_FIELD, "In Gain", WavesReverbAccess,
                          MwToolFlags_Default, -96.0f, 0.0f);
    static inline CMwMemberInfoRealRange ReverbMix =
        MwMemberRealRange(Member_ReverbMix, "ReverbMix", MW_NO_FIELD, "Reverb Mix", WavesReverbAccess,
                          MwToolFlags_Default, -96.0f, 0.0f);
    static inline CMwMemberInfoRealRange ReverbTime =
        MwMemberRealRange(Member_ReverbTime, "ReverbTime", MW_NO_FIELD, "Reverb Time", WavesReverbAccess,
                          MwToolFlags_Default, -0.001f, 3000.0f);
    static inline CMwMemberInfoRealRange HighFreqRTRatio =
        MwMemberRealRange(Member_HighFreqRTRatio, "HighFreqRTRatio", MW_NO_FIELD, "High Freq RT Ratio",
                          WavesReverbAccess, MwToolFlags_Default, 0.001f, 0.999f);
    // Table order follows the member ids and therefore the block slots.
    static inline CMwMemberInfo* const Table[] = {&InGain, &ReverbMix, &ReverbTime, &HighFreqRTRatio};
};
MW_REGISTER_MEMBERS(CPlugAudioFxWavesReverb, CPlugAudioFxWavesReverb::SMwMembers::Table)

u32 CPlugAudioFxWavesReverb::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    u32 index = 0;
    // Four ids start at ClassId; Member_HighFreqRTRatio gives index 3.
    if (!IsBlockMember(path, ClassId, 4, index))
        return CPlugAudioFx::VirtualGet(path, out);
    return BlockGet(path, out, &m_Params, index);
}

u32 CPlugAudioFxWavesReverb::VirtualSet(CMwMemberPath* path, const void* value)
{
    u32 index = 0;
    if (!IsBlockMember(path, ClassId, 4, index))
        return CPlugAudioFx::VirtualSet(path, value);
    return BlockSet(path, value, &m_Params, index);
}

void CPlugAudioFxWavesReverb::CopyParamsFrom(CPlugAudioFx* other)
{
    CPlugAudioFx::CopyParamsFrom(other);
    // Copies the block only from another object of this class; a null or other source keeps the
    // current values.
    if (other && other->IsKindOf(ClassId))
        m_Params = static_cast<const CPlugAudioFxWavesReverb*>(other)->m_Params;
}

u32 CPlugAudioFxWavesReverb::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CPlugAudioFx::ArchiveChunk(ar, chunkId);
    // The order matches the members, and reading and writing must agree on it.
    ar.ArchiveReal(&m_Params.m_InGain);
    ar.ArchiveReal(&m_Params.m_ReverbMix);
    ar.ArchiveReal(&m_Params.m_ReverbTime);
    ar.ArchiveReal(&m_Params.m_HighFreqRTRatio);
    return 0;
}
