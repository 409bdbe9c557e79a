#include "audio/PlugAudioFxReverb.h"

#include "foundation/base/ClassicArchive.h"

MW_REGISTER_CLASS(CPlugAudioFxReverb, CPlugAudioFx)

void CPlugAudioFxReverb::SetValues(const SValues& values)
{
    m_Values = values;
    NotifyListeners(Notice_ParamsChanged, nullptr);
}

void CPlugAudioFxReverb::CopyValues(const CPlugAudioFxReverb& other)
{
    SetValues(other.m_Values);
}

void CPlugAudioFxReverb::SetPreset(u32 preset)
{
    if (preset == m_Values.m_Preset)
        return;
    m_Values.m_Preset = preset;
    NotifyListeners(Notice_ParamsChanged, nullptr);
}

void CPlugAudioFxReverb::CopyParamsFrom(const CPlugAudioFx& other)
{
    const auto& reverb = static_cast<const CPlugAudioFxReverb&>(other);
    m_IsUserReverb = reverb.m_IsUserReverb;
    m_Values = reverb.m_Values;
}

u32 CPlugAudioFxReverb::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId && chunkId != ClassId + 1)
        return CPlugAudioFx::ArchiveChunk(ar, chunkId);
    SValues& v = m_Values;
    ar.ArchiveInt32(&v.m_Room);
    ar.ArchiveInt32(&v.m_RoomHf);
    ar.ArchiveReal(&v.m_RoomRolloffFactor);
    ar.ArchiveReal(&v.m_DecayTime);
    ar.ArchiveReal(&v.m_DecayHfRatio);
    ar.ArchiveInt32(&v.m_Reflections);
    ar.ArchiveReal(&v.m_ReflectionsDelay);
    ar.ArchiveInt32(&v.m_Reverb);
    ar.ArchiveReal(&v.m_ReverbDelay);
    ar.ArchiveReal(&v.m_Diffusion);
    ar.ArchiveReal(&v.m_Density);
    ar.ArchiveReal(&v.m_HfReference);
    ar.ArchiveInt32(&v.m_Quality);
    ar.ArchiveNat32(&v.m_Preset);
    if (chunkId == ClassId + 1)
        ar.ArchiveBool(&m_IsUserReverb);
    return 0;
}
