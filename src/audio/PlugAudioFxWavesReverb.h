// CPlugAudioFxWavesReverb: the waves reverb effect. Least form: the class,
// constructed empty, in its place in the class tree; the audio runtime
// completes it.
#pragma once

#include "audio/PlugAudioFx.h"

class CPlugAudioFxWavesReverb : public CPlugAudioFx
{
    MW_DECLARE_CLASS(CPlugAudioFxWavesReverb, 0x09060000)
public:
    CPlugAudioFxWavesReverb() : CPlugAudioFx(Kind_WavesReverb) {}
    ~CPlugAudioFxWavesReverb() override = default;
};
