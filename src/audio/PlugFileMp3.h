// CPlugFileMp3: an mp3 file (".mp3"). Least form: the class, constructed empty,
// in its place in the class tree; the audio runtime completes it. Its file is
// not read here (ImportFromFile loads nothing) and archives keep no content of
// it.
#pragma once

#include "audio/PlugFileMusic.h"

class CPlugFileMp3 : public CPlugFileMusic
{
    MW_DECLARE_CLASS(CPlugFileMp3, 0x09036000)
public:
    CPlugFileMp3() = default;
    ~CPlugFileMp3() override = default;
};
