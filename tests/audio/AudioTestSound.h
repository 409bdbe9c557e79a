// Test helper: sound resources that play. A sound is given a WAV file
// written to the test temp folder (8-bit mono at 48 kHz by default, the
// headless mix rate, so that one data byte is one mixed frame), through its
// sample file, so that a running audio port makes its playing object.
#pragma once

#include "audio/AudioWavFixture.h"
#include "audio/PlugFileWav.h"
#include "audio/PlugSound.h"

#include <string>

inline SWavFixture AudioTestWav(size_t bytes, uint16_t channels = 1, uint32_t rate = 48000)
{
    SWavFixture wav;
    wav.m_Channels = channels;
    wav.m_SamplesPerSec = rate;
    wav.m_BitsPerSample = 8;
    wav.m_Data = SWavFixture::Pattern(bytes);
    return wav;
}

// A sound playing the WAV file (written as name).
inline CMwNodRef<CPlugSound> AudioTestSound(const std::string& name, const SWavFixture& wav)
{
    const std::string path = wav.Write(name);
    CMwNodRef<CPlugFileWav> file(new CPlugFileWav);
    file->ImportFromFile(CFastString(path.c_str()));
    CMwNodRef<CPlugSound> sound(new CPlugSound);
    sound->SetSampleFile(file.Get());
    return sound;
}

// A short mono sound of 4800 bytes (a tenth of a second).
inline CMwNodRef<CPlugSound> AudioTestSound(const std::string& name)
{
    return AudioTestSound(name, AudioTestWav(4800));
}
