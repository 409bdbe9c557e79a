#include "audio/PlugAudioFxReverb.h"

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
