// CPlugFileMp3: an mp3 file (".mp3"), played by the mp3 music player.
#pragma once

#include "audio/PlugFileMusic.h"

class CPlugFileMp3 : public CPlugFileMusic
{
    MW_DECLARE_CLASS(CPlugFileMp3, 0x09036000)
public:
    CPlugFileMp3() = default;
    ~CPlugFileMp3() override = default;
};
