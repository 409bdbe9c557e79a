// CPlugFileSnd: the abstract base of the sample files (a WAV file). It keeps
// the path it was imported from and, once opened, the file's sample; the
// sample is opened on first use (GetData) and freed on request
// (FreeLoadedData). An archive holds only a reference to the file.
#pragma once

#include "audio/SoundSample.h"
#include "foundation/base/FastString.h"
#include "plug/base/PlugFile.h"

class CPlugFileSnd : public CPlugFile
{
    MW_DECLARE_CLASS(CPlugFileSnd, 0x09030000)
public:
    CPlugFileSnd() = default;
    // Closes and deletes the sample.
    ~CPlugFileSnd() override;

    // Keeps the path; the file is read when its sample is first needed.
    u32 ImportFromFile(const CFastString& path) override;
    // A sample file cannot be written: 0.
    u32 ExportToFile(const CFastString& path) override;

    // ---- Operations added to CPlugFile's ----
    // Opens the sample when none is; base: nothing.
    virtual void LoadData();
    // Frees the sample unless it is shared; base: nothing.
    virtual void FreeData();

    // The sample, opened first when none is; null when the file cannot be
    // read as a sample.
    CSoundSample* GetData();
    // FreeData when a sample is open.
    void FreeLoadedData();
    // The sample now open, or null (nothing is opened).
    CSoundSample* GetOpenSample() const { return m_Sample; }
    const CFastString& GetFilePath() const { return m_FilePath; }

    // Of the sample (opened when needed): its channels, 0 without sample.
    u32 GetChannelCount();

protected:
    CFastString m_FilePath;
    CSoundSample* m_Sample = nullptr; // owned
};
