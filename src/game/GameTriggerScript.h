// CGameTriggerScript: a trigger with a condition script that runs on its
// own, as a command of the slow-logic scheme, while the trigger is on (with
// whatever this node it holds). The trigger reads no result from it: it
// fires only when its Activate is called (the base's), for example by that
// script.
//
// The condition script is held as a dependency, not counted: released by
// everything else, it is forgotten.
#pragma once

#include "game/GameTrigger.h"

class CMwCmdScript;

class CGameTriggerScript : public CGameTrigger
{
    MW_DECLARE_CLASS(CGameTriggerScript, 0x03026000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CGameTrigger, {ClassId, MwChunk_ReadWrite})
public:
    enum : u32
    {
        Member_ConditionScript = ClassId,
    };

    CGameTriggerScript();
    // The condition script uninstalled and no longer depended on.
    ~CGameTriggerScript() override;

    void OnDependencyReleased(CMwNod* nod) override;
    void OnDependencyDestroyed(CMwNod* nod) override;
    // ConditionScript goes to SetConditionScript (the value held for the
    // call); a longer path to the current script.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    // Chunk ClassId: the condition script's reference; one read is depended
    // on and put in the slow-logic scheme.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // Sets IsActive; installs the condition script.
    void SwitchOn() override;
    // Clears IsActive; uninstalls the condition script.
    void SwitchOff() override;

    // Refuses, with the log line "Cannot set trigger condition script : No
    // nod.", a script without this node; otherwise the trigger depends on
    // the new script (put in the slow-logic scheme) instead of the old one.
    // Neither is installed nor uninstalled here.
    void SetConditionScript(CMwCmdScript* script);

    CMwCmdScript* GetConditionScript() const { return m_ConditionScript; }

private:
    CMwCmdScript* m_ConditionScript = nullptr; // a dependency
};
