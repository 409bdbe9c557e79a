// CPlugFileAudioScript: a DirectMusic audio script file (".spt"). Least form:
// the class, constructed empty, in its place in the class tree; the audio
// runtime completes it. Its file is not read here (ImportFromFile loads
// nothing) and archives keep no content of it.
#pragma once

#include "audio/PlugFileMusic.h"

class CPlugFileAudioScript : public CPlugFileMusic
{
    MW_DECLARE_CLASS(CPlugFileAudioScript, 0x09056000)
public:
    CPlugFileAudioScript() = default;
    ~CPlugFileAudioScript() override = default;
};
