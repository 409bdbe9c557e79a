// CPlugAudioFxChorus: the chorus effect. Least form: the class, constructed
// empty, in its place in the class tree; the audio runtime completes it.
#pragma once

#include "audio/PlugAudioFx.h"

class CPlugAudioFxChorus : public CPlugAudioFx
{
    MW_DECLARE_CLASS(CPlugAudioFxChorus, 0x09058000)
public:
    CPlugAudioFxChorus() : CPlugAudioFx(Kind_Chorus) {}
    ~CPlugAudioFxChorus() override = default;
};
