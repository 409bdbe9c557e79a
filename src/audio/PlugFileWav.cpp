/*
 * Implements the WAV file: saving a sound resource that refers to it, and opening or freeing its
 * sample on demand.
 */
#include "audio/PlugFileWav.h"
#include "audio/PlugSound.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CPlugFileWav, CPlugFileSnd)

void CPlugFileWav::CreateResource(const CFastString& targetPath)
{
    CMwNodRef<CPlugSound> sound = new CPlugSound;
    sound->SetSampleFile(this);
    SaveNodToFile(targetPath.GetText(), sound.Get(), nullptr, 0, 7, true);
}

void CPlugFileWav::LoadData()
{
    if (m_Sample)
        return;
    // On a failed open the new sample is closed and deleted, so m_Sample stays null and GetData
    // reports no sample.
    m_Sample = new CSoundSample;
    if (!m_Sample->Open(m_FilePath.GetText()))
    {
        m_Sample->Close();
        delete m_Sample;
        m_Sample = nullptr;
    }
}

void CPlugFileWav::FreeData()
{
    if (!m_Sample)
        return;
    const CSoundSampleData* block = m_Sample->GetDataBlock();
    // When the data block's reference count is anything but one, the sample is left open.
    if (block && block->GetRefCount() != 1)
        return;
    m_Sample->Close();
    delete m_Sample;
    m_Sample = nullptr;
}
