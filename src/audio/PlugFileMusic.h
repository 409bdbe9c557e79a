// CPlugFileMusic: the abstract base of the music files. Least form: the class,
// abstract, registered without a factory, in its place in the class tree; the
// audio runtime completes it. Its file is not read here (ImportFromFile loads
// nothing) and archives keep no content of it.
#pragma once

#include "plug/base/PlugFile.h"

class CPlugFileMusic : public CPlugFile
{
    MW_DECLARE_CLASS(CPlugFileMusic, 0x09034000)
public:
    CPlugFileMusic() = default;
    ~CPlugFileMusic() override = default;
};
