// CPlugFileAudioScript: a DirectMusic audio script (".spt") of an interactive music scheme.
// It knows the interactive music whose scheme holds it (no reference).
#pragma once

#include "audio/PlugFileMusic.h"

class CPlugInteractiveMusic;

class CPlugFileAudioScript : public CPlugFileMusic
{
    MW_DECLARE_CLASS(CPlugFileAudioScript, 0x09056000)
public:
    CPlugFileAudioScript() = default;
    ~CPlugFileAudioScript() override = default;

    // Set by the scheme that takes the file.
    void SetOwnerMusic(CPlugInteractiveMusic* music) { m_OwnerMusic = music; }
    CPlugInteractiveMusic* GetOwnerMusic() const { return m_OwnerMusic; }

private:
    CPlugInteractiveMusic* m_OwnerMusic = nullptr;
};
