// CPlugSound: a sound resource, played from its sample file. Least form: the
// identifier, the sample file (held counted) and what the keyed sound functions
// ask of a sound: its duration and the name of its file.
#pragma once

#include "audio/PlugAudio.h"
#include "audio/PlugFileSnd.h"
#include "foundation/base/FastString.h"
#include "foundation/nod/MwId.h"

class CPlugSound : public CPlugAudio
{
    MW_DECLARE_CLASS(CPlugSound, 0x0901A000)
public:
    CPlugSound() = default;
    ~CPlugSound() override = default;

    MwId* GetMwIdPtr() override { return &m_Id; }

    // Seconds: sample data bytes / the format's average bytes per second;
    // 0.0 without a sample file or rate.
    f32 GetDuration() const;
    // Keeps nothing.
    void SetDuration(f32 seconds);
    // The sample file's name (no folder); false, out untouched, without a
    // sample file on disk.
    bool GetNativeFileName(CFastString& out) const;

    void SetSampleFile(CPlugFileSnd* file) { m_SampleFile = file; }
    CPlugFileSnd* GetSampleFile() const { return m_SampleFile.Get(); }

private:
    MwId m_Id;
    CMwNodRef<CPlugFileSnd> m_SampleFile;
};
