// CPlugFileMusic: the abstract base of the music files (MIDI, mp3 and the
// documents of interactive music). It keeps the path it was imported from
// (the music players open the file by it) and an identifier, the file's
// name before its first dot once UpdateIdFromFileName has run. An archive
// holds only a reference to the file.
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/nod/MwId.h"
#include "plug/base/PlugFile.h"

class CPlugFileMusic : public CPlugFile
{
    MW_DECLARE_CLASS(CPlugFileMusic, 0x09034000)
public:
    CPlugFileMusic() = default;
    ~CPlugFileMusic() override = default;

    MwId* GetMwIdPtr() override { return &m_Id; }
    // Keeps the path; 1 only when a file (not a folder) exists there.
    u32 ImportFromFile(const CFastString& path) override;

    // The id becomes the name identifier of the file's name cut before its
    // first dot (the whole name without a dot). The name is the file id's;
    // a file without one takes the name part of its imported path.
    void UpdateIdFromFileName();

    const CFastString& GetFilePath() const { return m_FilePath; }

protected:
    CFastString m_FilePath;
    MwId m_Id;
};
