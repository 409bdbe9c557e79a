// CPlugFileWav: a WAV sample file (".wav"). Least form: the class, constructed
// empty, in its place in the class tree; the audio runtime completes it. Its
// file is not read here (ImportFromFile loads nothing) and archives keep no
// content of it. It makes no resource of its own file (CreateResource does
// nothing).
#pragma once

#include "audio/PlugFileSnd.h"

class CPlugFileWav : public CPlugFileSnd
{
    MW_DECLARE_CLASS(CPlugFileWav, 0x09031000)
public:
    CPlugFileWav() = default;
    ~CPlugFileWav() override = default;
};
