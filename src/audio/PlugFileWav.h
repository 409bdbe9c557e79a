// CPlugFileWav: a WAV sample file (".wav"). Its sample is opened from the
// imported path on first use and freed when nothing else shares its data.
// CreateResource saves a sound resource playing this file.
#pragma once

#include "audio/PlugFileSnd.h"

class CPlugFileWav : public CPlugFileSnd
{
    MW_DECLARE_CLASS(CPlugFileWav, 0x09031000)
public:
    CPlugFileWav() = default;
    ~CPlugFileWav() override = default;

    // A new CPlugSound of this file, saved as an engine archive at the path.
    void CreateResource(const CFastString& targetPath) override;
    // When no sample is open, opens one on the file; none when that fails.
    void LoadData() override;
    // Closes and deletes the sample unless its data block is shared.
    void FreeData() override;
};
