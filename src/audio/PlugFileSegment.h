// CPlugFileSegment: a DirectMusic segment (".sgt") of an interactive music scheme.
// It knows the interactive music whose scheme holds it (no reference).
#pragma once

#include "audio/PlugFileMusic.h"

class CPlugInteractiveMusic;

class CPlugFileSegment : public CPlugFileMusic
{
    MW_DECLARE_CLASS(CPlugFileSegment, 0x0902D000)
public:
    CPlugFileSegment() = default;
    ~CPlugFileSegment() override = default;

    // Set by the scheme that takes the file.
    void SetOwnerMusic(CPlugInteractiveMusic* music) { m_OwnerMusic = music; }
    CPlugInteractiveMusic* GetOwnerMusic() const { return m_OwnerMusic; }

private:
    CPlugInteractiveMusic* m_OwnerMusic = nullptr;
};
