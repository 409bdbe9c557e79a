// CPlugAudioFxReverb: the environmental reverb effect. Least form: the class,
// constructed empty, in its place in the class tree; the audio runtime
// completes it.
#pragma once

#include "audio/PlugAudioFx.h"

class CPlugAudioFxReverb : public CPlugAudioFx
{
    MW_DECLARE_CLASS(CPlugAudioFxReverb, 0x0905F000)
public:
    CPlugAudioFxReverb() = default;
    ~CPlugAudioFxReverb() override = default;
};
