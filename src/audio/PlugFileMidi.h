// CPlugFileMidi: a MIDI file (".mid", ".midi"). Least form: the class,
// constructed empty, in its place in the class tree; the audio runtime
// completes it. Its file is not read here (ImportFromFile loads nothing) and
// archives keep no content of it.
#pragma once

#include "audio/PlugFileMusic.h"

class CPlugFileMidi : public CPlugFileMusic
{
    MW_DECLARE_CLASS(CPlugFileMidi, 0x09035000)
public:
    CPlugFileMidi() = default;
    ~CPlugFileMidi() override = default;
};
