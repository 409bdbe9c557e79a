// CGameTriggerCutScene: starts a cut scene when an active player's mobil
// comes within Distance of the trigger mobil (box centre to box centre,
// strictly less). It does not use contacts: while on, a distance-test
// command of the slow-logic scheme replaces the contact test. Firing
// switches it off and has the game of the stage start the cut scene; its
// script is not run.
#pragma once

#include "foundation/cmd/MwCmdFastCall.h"
#include "game/GameTriggerContact.h"

class CGameCutScene;

class CGameTriggerCutScene : public CGameTriggerContact
{
    MW_DECLARE_CLASS(CGameTriggerCutScene, 0x0302D000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CGameTriggerContact, {ClassId, MwChunk_ReadWrite})
public:
    enum : u32
    {
        Member_CutScene = ClassId,
        Member_Distance,
    };

    CGameTriggerCutScene();
    // Uninstalls the distance test, then lets the cut scene go.
    ~CGameTriggerCutScene() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    // Chunk ClassId: the cut scene's reference, float Distance.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // Sets IsActive; installs the distance test (made once).
    void SwitchOn() override;
    // Uninstalls and forgets the distance test; clears IsActive.
    void SwitchOff() override;
    // SwitchOff, then the game of the stage starts the cut scene (nothing
    // without a cut scene, prop, stage or game).
    void Activate() override;

    // A reference on the new cut scene, the old one let go.
    void SetCutScene(CGameCutScene* cutScene);
    // One run of the distance test (see the source).
    void DistanceTest();

    CGameCutScene* GetCutScene() const { return m_CutScene.Get(); }
    CMwCmdFastCall* GetDistanceCommand() const { return m_DistanceCommand.Get(); }

    f32 m_Distance = 3.f;

private:
    CMwNodRef<CGameCutScene> m_CutScene;
    CMwNodRef<CMwCmdFastCall> m_DistanceCommand;
};
