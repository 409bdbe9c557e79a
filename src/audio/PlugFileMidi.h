// CPlugFileMidi: a MIDI file (".mid", ".midi"), played by the MIDI music player.
#pragma once

#include "audio/PlugFileMusic.h"

class CPlugFileMidi : public CPlugFileMusic
{
    MW_DECLARE_CLASS(CPlugFileMidi, 0x09035000)
public:
    CPlugFileMidi() = default;
    ~CPlugFileMidi() override = default;
};
