// CPlugSoundMood: a sound mood resource. Least form: the class, constructed
// empty, in its place in the class tree; the audio runtime completes it.
#pragma once

#include "audio/PlugAudio.h"

class CPlugSoundMood : public CPlugAudio
{
    MW_DECLARE_CLASS(CPlugSoundMood, 0x0901B000)
public:
    CPlugSoundMood() = default;
    ~CPlugSoundMood() override = default;
};
