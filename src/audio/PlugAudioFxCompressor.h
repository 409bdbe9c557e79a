// CPlugAudioFxCompressor: the compressor effect. Least form: the class,
// constructed empty, in its place in the class tree; the audio runtime
// completes it.
#pragma once

#include "audio/PlugAudioFx.h"

class CPlugAudioFxCompressor : public CPlugAudioFx
{
    MW_DECLARE_CLASS(CPlugAudioFxCompressor, 0x09059000)
public:
    CPlugAudioFxCompressor() : CPlugAudioFx(Kind_Compressor) {}
    ~CPlugAudioFxCompressor() override = default;
};
