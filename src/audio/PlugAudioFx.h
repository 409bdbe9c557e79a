// CPlugAudioFx: the abstract base of the audio effects. Least form: the class,
// abstract, registered without a factory, in its place in the class tree; the
// audio runtime completes it.
#pragma once

#include "plug/base/Plug.h"

class CPlugAudioFx : public CPlug
{
    MW_DECLARE_CLASS(CPlugAudioFx, 0x09057000)
public:
    CPlugAudioFx() = default;
    ~CPlugAudioFx() override = default;
};
