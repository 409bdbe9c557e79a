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
