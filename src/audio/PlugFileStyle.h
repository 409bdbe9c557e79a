// CPlugFileStyle: a DirectMusic style (".sty") of an interactive music
// scheme. It knows the interactive music whose scheme holds it (no
// reference) and lists the names of the style's motifs (member "Motifs",
// read only), filled by the interactive music player when it loads the style.
#pragma once

#include "audio/PlugFileMusic.h"
#include "foundation/base/ExactArray.h"
#include "foundation/base/FastString.h"
#include "foundation/param/MwMemberInfo.h"

class CPlugInteractiveMusic;

class CPlugFileStyle : public CPlugFileMusic
{
    MW_DECLARE_CLASS(CPlugFileStyle, 0x09038000)
    MW_DECLARE_MEMBERS();

public:
    CPlugFileStyle() = default;
    ~CPlugFileStyle() override = default;

    // Set by the scheme that takes the file.
    void SetOwnerMusic(CPlugInteractiveMusic* music) { m_OwnerMusic = music; }
    CPlugInteractiveMusic* GetOwnerMusic() const { return m_OwnerMusic; }

    // The motif names; empty until the player appends them.
    void AddMotif(const char* name);
    CExactArray<CFastString>& GetMotifs() { return m_Motifs; }
    const CExactArray<CFastString>& GetMotifs() const { return m_Motifs; }

private:
    CPlugInteractiveMusic* m_OwnerMusic = nullptr;
    CExactArray<CFastString> m_Motifs;
};
