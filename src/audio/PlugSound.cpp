#include "audio/PlugSound.h"

MW_REGISTER_CLASS(CPlugSound, CPlugAudio)

f32 CPlugSound::GetDuration() const
{
    return m_SampleFile ? m_SampleFile->GetSampleDuration() : 0.0f;
}

void CPlugSound::SetDuration(f32) {}

bool CPlugSound::GetNativeFileName(CFastString& out) const
{
    if (!m_SampleFile)
        return false;
    CFastString name;
    m_SampleFile->GetFileName(name);
    if (name.IsEmpty())
        return false;
    out.SetString(name);
    return true;
}

void CPlugSound::SetPosition(const GmVec3& position, bool notify)
{
    m_Position = position;
    if (notify)
        NotifyListeners(Notice_Position, nullptr);
}

void CPlugSound::SetVelocity(const GmVec3& velocity)
{
    m_Velocity = velocity;
    NotifyListeners(Notice_Velocity, nullptr);
}

void CPlugSound::SetDirection(const GmVec3& direction)
{
    m_Direction = direction;
    NotifyListeners(Notice_Direction, nullptr);
}

bool CPlugSound::SetType3d(u32 type)
{
    if (type == EType3d_Hard3d && !(m_SampleFile && m_SampleFile->GetChannelCount() == 1))
        return false;
    m_Type3d = type;
    return true;
}

void CPlugSound::AddEffect(CPlugAudioFx* effect)
{
    if (!effect)
        return;
    for (const CMwNodRef<CPlugAudioFx>& listed : m_AudioFxs)
        if (listed.Get() == effect)
            return;
    m_AudioFxs.Add(CMwNodRef<CPlugAudioFx>(effect));
}

void CPlugSound::RemoveZoneEffects()
{
    u32 kept = 0;
    for (u32 i = 0; i < m_AudioFxs.GetCount(); ++i)
    {
        if (m_AudioFxs[i]->IsZoneGiven())
            continue;
        if (kept != i)
            m_AudioFxs[kept] = std::move(m_AudioFxs[i]);
        ++kept;
    }
    while (m_AudioFxs.GetCount() > kept)
    {
        m_AudioFxs[m_AudioFxs.GetCount() - 1].Reset();
        m_AudioFxs.RemoveLast();
    }
}
