/*
 * Implements the sample file base: import only keeps the path, export always returns 0, and the
 * sample is opened on demand through LoadData and FreeData, which do nothing at this level.
 */
#include "audio/PlugFileSnd.h"

MW_REGISTER_ABSTRACT(CPlugFileSnd, CPlugFile)

CPlugFileSnd::~CPlugFileSnd()
{
    if (m_Sample)
    {
        m_Sample->Close();
        delete m_Sample;
        m_Sample = nullptr;
    }
}

u32 CPlugFileSnd::ImportFromFile(const CFastString& path)
{
    m_FilePath = path;
    return 1;
}

u32 CPlugFileSnd::ExportToFile(const CFastString&)
{
    return 0;
}

void CPlugFileSnd::LoadData() {}

void CPlugFileSnd::FreeData() {}

CSoundSample* CPlugFileSnd::GetData()
{
    // LoadData may leave the sample null, so callers of GetData must check the result.
    if (!m_Sample)
        LoadData();
    return m_Sample;
}

void CPlugFileSnd::FreeLoadedData()
{
    if (m_Sample)
        FreeData();
}

u32 CPlugFileSnd::GetChannelCount()
{
    const CSoundSample* sample = GetData();
    // No sample and no format both give 0 channels.
    const SSoundWaveFormat* format = sample ? sample->GetFormat() : nullptr;
    return format ? format->m_Channels : 0;
}
