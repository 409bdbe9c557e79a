// CPlugFileStyle: a DirectMusic style file (".sty"). Least form: the class,
// constructed empty, in its place in the class tree; the audio runtime
// completes it. Its file is not read here (ImportFromFile loads nothing) and
// archives keep no content of it.
#pragma once

#include "audio/PlugFileMusic.h"

class CPlugFileStyle : public CPlugFileMusic
{
    MW_DECLARE_CLASS(CPlugFileStyle, 0x09038000)
public:
    CPlugFileStyle() = default;
    ~CPlugFileStyle() override = default;
};
