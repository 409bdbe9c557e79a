// CPlugMusic: a music resource. Least form: the class, constructed empty, in
// its place in the class tree, with the looping flag the menus set before
// they play it; the audio runtime completes it.
#pragma once

#include "audio/PlugMusicType.h"

class CPlugMusic : public CPlugMusicType
{
    MW_DECLARE_CLASS(CPlugMusic, 0x0901C000)
public:
    CPlugMusic() = default;
    ~CPlugMusic() override = default;

    bool IsLooping() const { return m_IsLooping != 0; }
    void SetIsLooping(bool looping) { m_IsLooping = looping ? 1u : 0u; }

private:
    u32 m_IsLooping = 0;
};
