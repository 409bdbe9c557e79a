// CPlugAudioFxGargle: the gargle effect. Least form: the class, constructed
// empty, in its place in the class tree; the audio runtime completes it.
#pragma once

#include "audio/PlugAudioFx.h"

class CPlugAudioFxGargle : public CPlugAudioFx
{
    MW_DECLARE_CLASS(CPlugAudioFxGargle, 0x0905D000)
public:
    CPlugAudioFxGargle() : CPlugAudioFx(Kind_Gargle) {}
    ~CPlugAudioFxGargle() override = default;
};
