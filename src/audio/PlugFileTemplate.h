// CPlugFileTemplate: a DirectMusic template (".tpl") of an interactive music scheme.
// It knows the interactive music whose scheme holds it (no reference).
#pragma once

#include "audio/PlugFileMusic.h"

class CPlugInteractiveMusic;

class CPlugFileTemplate : public CPlugFileMusic
{
    MW_DECLARE_CLASS(CPlugFileTemplate, 0x0903A000)
public:
    CPlugFileTemplate() = default;
    ~CPlugFileTemplate() override = default;

    // Set by the scheme that takes the file.
    void SetOwnerMusic(CPlugInteractiveMusic* music) { m_OwnerMusic = music; }
    CPlugInteractiveMusic* GetOwnerMusic() const { return m_OwnerMusic; }

private:
    CPlugInteractiveMusic* m_OwnerMusic = nullptr;
};
