// CGameStory: the stage of the adventure mode. It adds its default props (a
// triggers prop, then an audio prop) and reads two older chunk layouts, never
// written, so that story files made with them still load; current files use
// the stage's own chunks.
//
// Chunk ClassId (read only): the main script (a node reference), u32 n, then
// n script references. Chunk ClassId + 1 (read only): the same, then the
// audio prop's four lists (sounds, musics, moods, interactive musics), each
// u32 n and n node references. Every count is checked against the bytes
// left; a script that is no script block, or a list element of another
// class, is let go and its slot left empty.
#pragma once

#include "game/GameStage.h"

class CGameStory : public CGameStage
{
    MW_DECLARE_CLASS(CGameStory, 0x0304A000)
    MW_CHUNK_LIST(CGameStage, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read})

public:
    enum : u32
    {
        Chunk_Scripts = ClassId,
        Chunk_ScriptsAudio = ClassId + 1,
    };

    CGameStory();
    ~CGameStory() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // A new triggers prop, then a new audio prop (each dropped when the
    // story already has one of its class).
    void AddDefaultProps() override;

private:
    void ReadOldScripts(CClassicArchive& ar);
    void ReadOldAudio(CClassicArchive& ar);
};
