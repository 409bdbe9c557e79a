// CPlugInteractiveMusic: an interactive music resource. Least form: the class,
// constructed empty, in its place in the class tree; the audio runtime
// completes it.
#pragma once

#include "audio/PlugMusicType.h"

class CPlugInteractiveMusic : public CPlugMusicType
{
    MW_DECLARE_CLASS(CPlugInteractiveMusic, 0x0901D000)
public:
    CPlugInteractiveMusic() = default;
    ~CPlugInteractiveMusic() override = default;
};
