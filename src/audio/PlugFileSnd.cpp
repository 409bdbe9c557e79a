#include "audio/PlugFileSnd.h"

MW_REGISTER_ABSTRACT(CPlugFileSnd, CPlugFile)

void CPlugFileSnd::SetSampleFormat(u32 dataBytes, u32 avgBytesPerSecond)
{
    m_SampleDataBytes = dataBytes;
    m_AvgBytesPerSecond = avgBytesPerSecond;
}

f32 CPlugFileSnd::GetSampleDuration() const
{
    if (m_AvgBytesPerSecond == 0)
        return 0.0f;
    return static_cast<f32>(m_SampleDataBytes) / static_cast<f32>(m_AvgBytesPerSecond);
}
