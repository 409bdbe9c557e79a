// CPlugAudioFxFlanger: the flanger effect. Least form: the class, constructed
// empty, in its place in the class tree; the audio runtime completes it.
#pragma once

#include "audio/PlugAudioFx.h"

class CPlugAudioFxFlanger : public CPlugAudioFx
{
    MW_DECLARE_CLASS(CPlugAudioFxFlanger, 0x0905C000)
public:
    CPlugAudioFxFlanger() : CPlugAudioFx(Kind_Flanger) {}
    ~CPlugAudioFxFlanger() override = default;
};
