#include "audio/PlugSound.h"

MW_REGISTER_CLASS(CPlugSound, CPlugAudio)

f32 CPlugSound::GetDuration() const
{
    return m_SampleFile ? m_SampleFile->GetSampleDuration() : 0.0f;
}

void CPlugSound::SetDuration(f32) {}

bool CPlugSound::GetSampleFileName(CFastString& out) const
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
