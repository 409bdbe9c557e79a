// CPlugMusicScheme: one scheme of an interactive music, a set of DirectMusic
// documents: a style, a chord map, templates, segments and audio scripts,
// each held by one reference. Every file the scheme takes carries the
// scheme's owner, the interactive music that holds the scheme (no reference
// either way up). Templates, segments and scripts added at run time take
// their id from their file name (the part before the first dot); files read
// with the scheme keep the id they were read with.
#pragma once

#include "audio/PlugFileAudioScript.h"
#include "audio/PlugFileChordMap.h"
#include "audio/PlugFileSegment.h"
#include "audio/PlugFileStyle.h"
#include "audio/PlugFileTemplate.h"
#include "foundation/base/ExactArray.h"
#include "foundation/nod/MwId.h"
#include "plug/base/Plug.h"

class CPlugInteractiveMusic;

class CPlugMusicScheme : public CPlug
{
    MW_DECLARE_CLASS(CPlugMusicScheme, 0x09055000)
    MW_CHUNK_LIST(CPlug, {ClassId, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_Style = ClassId,
        Member_ChordMap,
        Member_Templates,
        Member_Segments,
        Member_Scripts,
    };

    CPlugMusicScheme() = default;
    // Releases the style, the chord map and every template, segment and script.
    ~CPlugMusicScheme() override;

    MwId* GetMwIdPtr() override { return &m_Id; }
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    // 0x09055000: the owner, the id, the style, the chord map, then the
    // templates, segments and scripts (each a u32 count and the references).
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // Hold the file (the previous one released when it differs) and give it
    // the scheme's owner; none leaves the scheme without.
    void SetStyle(CPlugFileStyle* file);
    void SetChordMap(CPlugFileChordMap* file);
    CPlugFileStyle* GetStyle() const { return m_Style.Get(); }
    CPlugFileChordMap* GetChordMap() const { return m_ChordMap.Get(); }

    // Append the file (one reference), give it the owner and set its id from
    // its file name.
    void AddTemplate(CPlugFileTemplate* file);
    void AddSegment(CPlugFileSegment* file);
    void AddScript(CPlugFileAudioScript* file);
    // Release the file at the index (the others keep their order); nothing
    // at or past the count.
    void RemoveTemplateAt(u32 index);
    void RemoveSegmentAt(u32 index);
    void RemoveScriptAt(u32 index);
    const CExactArray<CPlugFileTemplate*>& GetTemplates() const { return m_Templates; }
    const CExactArray<CPlugFileSegment*>& GetSegments() const { return m_Segments; }
    const CExactArray<CPlugFileAudioScript*>& GetScripts() const { return m_Scripts; }

    // The interactive music that holds the scheme; every file of the scheme
    // gets it too.
    void SetOwnerMusic(CPlugInteractiveMusic* music);
    CPlugInteractiveMusic* GetOwnerMusic() const { return m_OwnerMusic; }

private:
    MwId m_Id;
    CMwNodRef<CPlugFileStyle> m_Style;
    CMwNodRef<CPlugFileChordMap> m_ChordMap;
    // Each entry holds one reference (the reflected view reads them as nodes).
    CExactArray<CPlugFileTemplate*> m_Templates;
    CExactArray<CPlugFileSegment*> m_Segments;
    CExactArray<CPlugFileAudioScript*> m_Scripts;
    CPlugInteractiveMusic* m_OwnerMusic = nullptr; // no reference
};
