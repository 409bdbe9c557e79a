// CGameCutSceneContainer: the stage prop that keeps a level's cut scenes
// (identifier "CutScenes"); they are started through the application. Its
// Begin, Start and Stop do nothing. Adding a cut scene at the list itself
// stores nothing; removing takes an element index.
#pragma once

#include "foundation/base/ExactArray.h"
#include "game/GameStageProps.h"

class CGameCutScene;

class CGameCutSceneContainer : public CGameStageProps
{
    MW_DECLARE_CLASS(CGameCutSceneContainer, 0x03021000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CGameStageProps, {ClassId, MwChunk_ReadWrite})
public:
    enum : u32
    {
        Member_CutScenes = ClassId,
    };

    CGameCutSceneContainer();
    // Every cut scene let go.
    ~CGameCutSceneContainer() override;

    void Begin() override;
    void Start() override;
    void Stop() override;

    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    // Chunk ClassId: u32 n, then n node references (none allowed). Reading
    // checks n against the bytes left before the list changes.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // Appends the cut scene (counted).
    void AddCutScene(CGameCutScene* cutScene);
    // Lets the element at the index go, the later ones moving down; false
    // (nothing removed) beyond the list.
    bool RemoveCutScene(u32 index);

    const CExactArray<CGameCutScene*>& GetCutScenes() const { return m_CutScenes; }
    u32 GetCutSceneCount() const { return m_CutScenes.GetCount(); }
    CGameCutScene* GetCutScene(u32 index) const { return m_CutScenes[index]; }

private:
    CExactArray<CGameCutScene*> m_CutScenes; // one reference each (elements may be none)
};
