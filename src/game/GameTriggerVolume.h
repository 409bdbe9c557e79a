// CGameTriggerVolume: a trigger with a trigger mobil and a collision mobil
// like the contact trigger, stored in the same inline forms, whose item it
// prepares for contacts while it is on; but its own periodic test does
// nothing: it fires only when something calls its Activate (the base's:
// its script runs on the prop).
//
// Both mobils are held as dependencies: a mobil released by everything else
// is forgotten.
#pragma once

#include "foundation/cmd/MwCmdFastCall.h"
#include "game/GameTrigger.h"
#include "game/GameTriggerMobilForm.h"

class CSceneMobil;

class CGameTriggerVolume : public CGameTrigger
{
    MW_DECLARE_CLASS(CGameTriggerVolume, 0x03027000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CGameTrigger, {ClassId, MwChunk_ReadWrite})
public:
    enum : u32
    {
        Member_Mobil = ClassId,
        Member_CollisionMobil,
        Member_CollideWithAll,
        Member_IsInside,
    };

    CGameTriggerVolume();
    // SwitchOff, the test command gone, the mobils' dependencies dropped.
    ~CGameTriggerVolume() override;

    void OnDependencyReleased(CMwNod* nod) override;
    void OnDependencyDestroyed(CMwNod* nod) override;
    // Mobil and CollisionMobil take only a mobil (none or another class is
    // ignored); a longer path goes to the current one.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    // Chunk ClassId: CollideWithAll.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // The contact trigger's layouts, resolved with this trigger's setters.
    void ArchiveOldInline(CClassicArchive& ar) override;
    void ArchiveInline(CClassicArchive& ar) override;
    void ResolveInlineRefs() override;
    // Sets IsActive, installs the test command (made once), the mobil's item
    // in collision group 1 with contact interest 1.
    void SwitchOn() override;
    // Clears IsActive, the test command gone, the mobil's item in collision
    // group 0.
    void SwitchOff() override;

    // Depends on the new mobil instead of the old one, and names a new one
    // "Mobil" + the trigger's identifier text, whatever its name was.
    void SetMobil(CSceneMobil* mobil);
    // Nothing while CollideWithAll; otherwise the dependency moves (none
    // allowed). CollideWithAll is left as it is.
    void SetCollisionMobil(CSceneMobil* mobil);
    // The test command's step: nothing.
    void VolumeTest();

    CSceneMobil* GetMobil() const { return m_Mobil; }
    CSceneMobil* GetCollisionMobil() const { return m_CollisionMobil; }
    CMwCmdFastCall* GetTestCommand() const { return m_TestCommand.Get(); }

    u32 m_CollideWithAll = 0;
    u32 m_IsInside = 0;

private:
    void ArchiveInlineForm(CClassicArchive& ar, bool current);

    CMwNodRef<CMwCmdFastCall> m_TestCommand;
    CSceneMobil* m_CollisionMobil = nullptr; // a dependency
    CSceneMobil* m_Mobil = nullptr;          // a dependency
    CGameTriggerMobilForm m_MobilForm;
};
