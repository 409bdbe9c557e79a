// CPlugFileChordMap: a DirectMusic chord map file (".cdm"). Least form: the
// class, constructed empty, in its place in the class tree; the audio runtime
// completes it. Its file is not read here (ImportFromFile loads nothing) and
// archives keep no content of it.
#pragma once

#include "audio/PlugFileMusic.h"

class CPlugFileChordMap : public CPlugFileMusic
{
    MW_DECLARE_CLASS(CPlugFileChordMap, 0x09039000)
public:
    CPlugFileChordMap() = default;
    ~CPlugFileChordMap() override = default;
};
