// CPlugFileChordMap: a DirectMusic chord map (".cdm") of an interactive music scheme.
// It knows the interactive music whose scheme holds it (no reference).
#pragma once

#include "audio/PlugFileMusic.h"

class CPlugInteractiveMusic;

class CPlugFileChordMap : public CPlugFileMusic
{
    MW_DECLARE_CLASS(CPlugFileChordMap, 0x09039000)
public:
    CPlugFileChordMap() = default;
    ~CPlugFileChordMap() override = default;

    // Set by the scheme that takes the file.
    void SetOwnerMusic(CPlugInteractiveMusic* music) { m_OwnerMusic = music; }
    CPlugInteractiveMusic* GetOwnerMusic() const { return m_OwnerMusic; }

private:
    CPlugInteractiveMusic* m_OwnerMusic = nullptr;
};
