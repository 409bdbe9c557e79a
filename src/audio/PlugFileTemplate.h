// CPlugFileTemplate: a DirectMusic template file (".tpl"). Least form: the
// class, constructed empty, in its place in the class tree; the audio runtime
// completes it. Its file is not read here (ImportFromFile loads nothing) and
// archives keep no content of it.
#pragma once

#include "audio/PlugFileMusic.h"

class CPlugFileTemplate : public CPlugFileMusic
{
    MW_DECLARE_CLASS(CPlugFileTemplate, 0x0903A000)
public:
    CPlugFileTemplate() = default;
    ~CPlugFileTemplate() override = default;
};
