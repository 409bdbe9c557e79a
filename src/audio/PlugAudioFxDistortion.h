// CPlugAudioFxDistortion: the distortion effect. Least form: the class,
// constructed empty, in its place in the class tree; the audio runtime
// completes it.
#pragma once

#include "audio/PlugAudioFx.h"

class CPlugAudioFxDistortion : public CPlugAudioFx
{
    MW_DECLARE_CLASS(CPlugAudioFxDistortion, 0x0905A000)
public:
    CPlugAudioFxDistortion() : CPlugAudioFx(Kind_Distortion) {}
    ~CPlugAudioFxDistortion() override = default;
};
