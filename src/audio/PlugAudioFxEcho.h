// CPlugAudioFxEcho: the echo effect. Least form: the class, constructed empty,
// in its place in the class tree; the audio runtime completes it.
#pragma once

#include "audio/PlugAudioFx.h"

class CPlugAudioFxEcho : public CPlugAudioFx
{
    MW_DECLARE_CLASS(CPlugAudioFxEcho, 0x0905B000)
public:
    CPlugAudioFxEcho() : CPlugAudioFx(Kind_Echo) {}
    ~CPlugAudioFxEcho() override = default;
};
