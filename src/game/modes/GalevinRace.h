// CGalevinRace: the race stage of the second racing mode: a stage whose
// triggers prop holds a chain of checkpoints and the bonuses, and whose
// first checkpoint of a lap is MainCheckPoint.
//
// Chunk ClassId is the older layout of the stage's scripts and audio lists
// (read only): the main script, u32 n and n scripts, then, once the default
// props exist, the audio prop's four lists (each u32 n and n nodes) and last
// LapCount. Chunk ClassId + 1 is LapCount alone. A node of the wrong class
// in either is let go and its slot left empty.
#pragma once

#include "game/GameStage.h"

class CGalevinCheckPoint;

class CGalevinRace : public CGameStage
{
    MW_DECLARE_CLASS(CGalevinRace, 0x03062000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CGameStage, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_MainCheckPoint = ClassId,
        Member_LapCount,
    };
    enum : u32
    {
        Chunk_OldScriptsAndAudio = ClassId,
        Chunk_LapCount,
    };

    CGalevinRace();
    ~CGalevinRace() override;

    // A released MainCheckPoint is cleared; other nodes go to the stage's.
    void OnDependencyReleased(CMwNod* nod) override;
    void OnDependencyDestroyed(CMwNod* nod) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // A triggers prop and an audio prop.
    void AddDefaultProps() override;

    // Watches the checkpoint as a dependency in place of the old one.
    void SetMainCheckPoint(CGalevinCheckPoint* checkPoint);
    CGalevinCheckPoint* GetMainCheckPoint() const { return m_MainCheckPoint; }
    // The first checkpoint of the triggers prop, in list order; null when none.
    CGalevinCheckPoint* FindFirstCheckPoint() const;

    u32 m_LapCount = 0;

private:
    void ReadOldScriptsAndAudio(CClassicArchive& ar);

    CGalevinCheckPoint* m_MainCheckPoint = nullptr; // a dependency
};
