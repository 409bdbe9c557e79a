// CPlugMusic: a music resource. Least form: the class, constructed empty, in
// its place in the class tree (its looping flag is CPlugAudio's); the audio
// runtime completes it.
#pragma once

#include "audio/PlugMusicType.h"

class CPlugMusic : public CPlugMusicType
{
    MW_DECLARE_CLASS(CPlugMusic, 0x0901C000)
public:
    CPlugMusic() = default;
    ~CPlugMusic() override = default;
};
