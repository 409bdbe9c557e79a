// CGameStageTriggers: the stage prop that holds the level's triggers. It
// names the unnamed ones ("Trigger" + its counter), switches on at every
// Begin those that ask for it and switches them all off at Stop; while the
// stage's game changes it hides their mobils.
#pragma once

#include "foundation/base/ExactArray.h"
#include "game/GameStageProps.h"

class CGameTrigger;

class CGameStageTriggers : public CGameStageProps
{
    MW_DECLARE_CLASS(CGameStageTriggers, 0x0303A000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CGameStageProps, {ClassId, MwChunk_ReadWrite})
public:
    enum : u32
    {
        Member_Triggers = ClassId,
    };

    CGameStageTriggers();
    // Each trigger that still names this prop forgets it, then is let go.
    ~CGameStageTriggers() override;

    void Begin() override;
    void Start() override;
    void Stop() override;
    void OnGameSet() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    // u32 counter, then the list with each trigger's current inline form.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // Appends the trigger (counted) and makes this its stage prop; a trigger
    // already listed changes nothing.
    void AddTrigger(CGameTrigger* trigger);
    // Lets the trigger at the index go (it keeps its stage prop).
    bool RemoveTrigger(u32 index);
    // The first trigger with that identifier; null when none.
    CGameTrigger* FindTrigger(const MwId& id) const;
    // Every trigger's SwitchOff, in list order.
    void SwitchOffAll();
    // u32 counter, u32 n, n times a trigger reference and its inline form
    // (current or old). Reading, each trigger gets this prop before its form
    // is read and a reference once all are read.
    void ArchiveTriggerList(CClassicArchive& ar, bool currentInline);
    // Every trigger binds the references its inline form named to the
    // stage's scene (once the prop has a stage).
    void ResolveInlineRefs();

    u32 GetTriggerCount() const { return m_Triggers.GetCount(); }
    CGameTrigger* GetTrigger(u32 index) const { return m_Triggers[index]; }
    u32 GetNameCounter() const { return m_NameCounter; }
    void SetNameCounter(u32 counter) { m_NameCounter = counter; }
    // The number the next unnamed trigger receives, then one more.
    u32 TakeNameNumber() { return m_NameCounter++; }

private:
    CExactArray<CGameTrigger*> m_Triggers; // one reference each
    u32 m_NameCounter = 0;
};
