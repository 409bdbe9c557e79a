// CGameTrigger: a switchable object of a level that fires (activates) when
// its condition holds; firing runs its script on the triggers prop it
// belongs to, handing the trigger to the script's variable "Trigger" when
// asked. The prop stores each trigger's kind-specific data in two inline
// forms (old and current) after the trigger's reference.
//
// The script is held as a dependency, not counted: when nothing else holds
// it, the trigger forgets it.
#pragma once

#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"

class CGameStageTriggers;
class CMwCmdBlockMain;

class CGameTrigger : public CMwNod
{
    MW_DECLARE_CLASS(CGameTrigger, 0x03025000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite})
public:
    enum : u32
    {
        Member_SwitchOn = ClassId,
        Member_SwitchOff,
        Member_IsActive,
        Member_Script,
        Member_Activate,
        Member_ScriptHasParam,
        Member_SwitchOnAtBegin,
        Member_StageProp,
    };
    enum : u32
    {
        Chunk_Old = ClassId,
        Chunk_Current,
    };

    CGameTrigger();
    // Stops depending on the script.
    ~CGameTrigger() override;

    MwId* GetMwIdPtr() override { return &m_Id; }
    void OnDependencyReleased(CMwNod* nod) override;
    void OnDependencyDestroyed(CMwNod* nod) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // ---- Operations added, in table order ----
    // The kind's data in the old inline form (nothing here).
    virtual void ArchiveOldInline(CClassicArchive& ar);
    // The kind's data in the current inline form (here one u32, 0 written,
    // ignored when read).
    virtual void ArchiveInline(CClassicArchive& ar);
    // Shows or hides the trigger's mobil (nothing here).
    virtual void SetMobilVisible(bool visible);
    virtual void SwitchOn();
    virtual void SwitchOff();
    // Runs the script on the stage prop (see the source).
    virtual void Activate();
    // Binds what an inline form read before the prop had a stage names in
    // the stage's scene (nothing here).
    virtual void ResolveInlineRefs();

    // Refuses, with a log line, a script without this node; otherwise the
    // trigger depends on the new script instead of the old one.
    void SetScript(CMwCmdBlockMain* script);
    // Stores the prop; an unnamed trigger is named "Trigger" + the prop's
    // counter (grouped digits), which then moves on.
    void SetStageProp(CGameStageTriggers* prop);
    // The prop is going away (a group passes it on to its members).
    virtual void ForgetStageProp() { m_StageProp = nullptr; }
    // Stores the prop as it is: no naming, the prop's counter stays.
    void GiveStageProp(CGameStageTriggers* prop) { m_StageProp = prop; }

    CMwCmdBlockMain* GetScript() const { return m_Script; }
    CGameStageTriggers* GetStageProp() const { return m_StageProp; }
    bool IsActive() const { return m_IsActive != 0; }

    MwId m_Id;
    u32 m_ScriptHasParam = 0;
    u32 m_SwitchOnAtBegin = 0;

protected:
    u32 m_IsActive = 0;

private:
    CMwCmdBlockMain* m_Script = nullptr;       // a dependency
    CGameStageTriggers* m_StageProp = nullptr; // not counted
};
