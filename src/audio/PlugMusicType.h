// CPlugMusicType: the abstract base of the music resources. Least form: the
// class, abstract, registered without a factory, in its place in the class
// tree; the audio runtime completes it.
#pragma once

#include "audio/PlugAudio.h"

class CPlugMusicType : public CPlugAudio
{
    MW_DECLARE_CLASS(CPlugMusicType, 0x09037000)
public:
    CPlugMusicType() = default;
    ~CPlugMusicType() override = default;
};
