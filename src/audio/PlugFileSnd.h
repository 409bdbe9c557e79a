// CPlugFileSnd: the abstract base of the sample files (a WAV file). Least form:
// the path given to ImportFromFile is not read here; the sample's size and
// average bytes per second stand for its opened sample until the audio runtime
// loads samples.
#pragma once

#include "foundation/base/FastString.h"
#include "plug/base/PlugFile.h"

class CPlugFileSnd : public CPlugFile
{
    MW_DECLARE_CLASS(CPlugFileSnd, 0x09030000)
public:
    CPlugFileSnd() = default;
    ~CPlugFileSnd() override = default;

    // The sample: its data size in bytes and its format's average bytes per second.
    void SetSampleFormat(u32 dataBytes, u32 avgBytesPerSecond);
    u32 GetSampleDataBytes() const { return m_SampleDataBytes; }
    u32 GetAvgBytesPerSecond() const { return m_AvgBytesPerSecond; }
    // Data bytes / average bytes per second; 0.0 without a sample rate.
    f32 GetSampleDuration() const;
    // Channels of the sample: 1 mono, 2 stereo; 0 until known.
    void SetChannelCount(u32 channels) { m_ChannelCount = channels; }
    u32 GetChannelCount() const { return m_ChannelCount; }

private:
    u32 m_SampleDataBytes = 0;
    u32 m_AvgBytesPerSecond = 0;
    u32 m_ChannelCount = 0;
};
