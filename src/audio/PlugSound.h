// CPlugSound: a sound resource, played from its sample file. Least form: the
// identifier, the sample file (held counted) and what the keyed sound functions
// ask of a sound: its duration and the name of its file, and its position.
#pragma once

#include "audio/PlugAudio.h"
#include "audio/PlugFileSnd.h"
#include "foundation/base/FastString.h"
#include "foundation/nod/MwId.h"
#include "geometry/GmVec3.h"

class CPlugSound : public CPlugAudio
{
    MW_DECLARE_CLASS(CPlugSound, 0x0901A000)
public:
    // Change code sent to the listeners when the position changes.
    static constexpr u32 Notice_Position = ClassId + 1;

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

    // Stores the position; with notify, the listeners get Notice_Position.
    void SetPosition(const GmVec3& position, bool notify);
    const GmVec3& GetPosition() const { return m_Position; }

private:
    MwId m_Id;
    GmVec3 m_Position{0.0f, 0.0f, 0.0f};
    CMwNodRef<CPlugFileSnd> m_SampleFile;
};
