// CPlugMusicScheme: one scheme of an interactive music. Least form: the class,
// constructed empty, in its place in the class tree; the audio runtime
// completes it.
#pragma once

#include "plug/base/Plug.h"

class CPlugMusicScheme : public CPlug
{
    MW_DECLARE_CLASS(CPlugMusicScheme, 0x09055000)
public:
    CPlugMusicScheme() = default;
    ~CPlugMusicScheme() override = default;
};
