// CPlugSound: a sound resource, played from its sample file. Least form until
// the audio runtime completes it: the identifier, the sample file (held
// counted), its duration and file name for the keyed sound functions, and
// what the managed scene asks of a sound: its position, velocity and
// direction (each set with a change notification), its 3D mode, and the
// volume and rate it is to play at (the loop flag and the effect chain are
// CPlugAudio's).
// No sound is played here.
#pragma once

#include "audio/PlugAudio.h"
#include "audio/PlugAudioFx.h"
#include "audio/PlugFileSnd.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/nod/MwId.h"
#include "geometry/GmVec3.h"

class CPlugSound : public CPlugAudio
{
    MW_DECLARE_CLASS(CPlugSound, 0x0901A000)
public:
    // Change codes sent to the listeners.
    static constexpr u32 Notice_Position = ClassId + 1;
    static constexpr u32 Notice_Velocity = ClassId + 2;
    static constexpr u32 Notice_Direction = ClassId + 3;

    enum EType3d : u32
    {
        EType3d_None = 0,   // not positioned
        EType3d_Hard3d = 1, // hardware 3D: mono samples only
        EType3d_Soft3d = 2,
    };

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
    bool GetSampleFileName(CFastString& out) const;

    void SetSampleFile(CPlugFileSnd* file) { m_SampleFile = file; }
    CPlugFileSnd* GetSampleFile() const { return m_SampleFile.Get(); }

    // Stores the position; with notify, the listeners get Notice_Position.
    void SetPosition(const GmVec3& position, bool notify);
    const GmVec3& GetPosition() const { return m_Position; }
    void SetVelocity(const GmVec3& velocity);
    const GmVec3& GetVelocity() const { return m_Velocity; }
    void SetDirection(const GmVec3& direction);
    const GmVec3& GetDirection() const { return m_Direction; }

    // Hundredths of a decibel below full volume (0 full, -10000 silent).
    void SetVolumeAttenuation(s32 hundredths) { m_VolumeAttenuation = hundredths; }
    s32 GetVolumeAttenuation() const { return m_VolumeAttenuation; }
    // Playback rate in Hz (0: the sample's own rate).
    void SetFrequency(u32 hz) { m_Frequency = hz; }
    u32 GetFrequency() const { return m_Frequency; }

    // 1 (hardware 3D) is refused, answering false, unless the sample is mono.
    bool SetType3d(u32 type);
    u32 GetType3d() const { return m_Type3d; }

private:
    MwId m_Id;
    GmVec3 m_Position{0.0f, 0.0f, 0.0f};
    GmVec3 m_Velocity{0.0f, 0.0f, 0.0f};
    GmVec3 m_Direction{0.0f, 0.0f, 0.0f};
    s32 m_VolumeAttenuation = 0;
    u32 m_Frequency = 0;
    u32 m_Type3d = EType3d_None;
    CMwNodRef<CPlugFileSnd> m_SampleFile;
};
