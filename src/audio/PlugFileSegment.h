// CPlugFileSegment: a DirectMusic segment file (".sgt"). Least form: the class,
// constructed empty, in its place in the class tree; the audio runtime
// completes it. Its file is not read here (ImportFromFile loads nothing) and
// archives keep no content of it.
#pragma once

#include "audio/PlugFileMusic.h"

class CPlugFileSegment : public CPlugFileMusic
{
    MW_DECLARE_CLASS(CPlugFileSegment, 0x0902D000)
public:
    CPlugFileSegment() = default;
    ~CPlugFileSegment() override = default;
};
