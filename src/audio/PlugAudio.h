// CPlugAudio: the abstract base of the audio resources. Least form: the class,
// abstract, registered without a factory, in its place in the class tree; the
// audio runtime completes it.
#pragma once

#include "plug/base/Plug.h"

class CPlugAudio : public CPlug
{
    MW_DECLARE_CLASS(CPlugAudio, 0x09001000)
public:
    CPlugAudio() = default;
    ~CPlugAudio() override = default;
};
