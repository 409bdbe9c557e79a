// CPlugAudioFxParamEq: the parametric equaliser effect. Least form: the class,
// constructed empty, in its place in the class tree; the audio runtime
// completes it.
#pragma once

#include "audio/PlugAudioFx.h"

class CPlugAudioFxParamEq : public CPlugAudioFx
{
    MW_DECLARE_CLASS(CPlugAudioFxParamEq, 0x0905E000)
public:
    CPlugAudioFxParamEq() : CPlugAudioFx(Kind_ParamEq) {}
    ~CPlugAudioFxParamEq() override = default;
};
