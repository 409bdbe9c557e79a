// CMwCmdBlockMain: the root of every script and what its owners hold. Adds to
// the block the script's name, procedures and extern variables, the this node
// and the class it must have, the records of the runs that have started and
// not finished, and the wake-up command that resumes suspended runs in the
// per-frame buffer 22 against the game clock.
//
// A script is an archive whose main node is a main block saved in release
// format; the block binds the whole tree at the end of its chunk and again
// once the whole node is read, each time after refusing a tree whose counted
// references form a cycle or nest deeper than ScriptMaxTreeDepth (every
// block read refuses such a tree below it).
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/nod/MwId.h"
#include "foundation/param/MwMemberInfo.h"
#include "script/MwCmdBlock.h"

#include <memory>
#include <vector>

class CMwCmdExpBool;
class CMwCmdFastCall;

// One run that has started and not finished (record k: frame k + 1).
struct SScriptRun
{
    u32 m_Waiting = 0;
    u32 m_StartTime = 0;
    u32 m_Duration = 0;
    CMwNodRef<CMwCmdExpBool> m_Condition;
    CFastBuffer<CMwNodRef<CMwNod>> m_KeptNods;
    CMwNod* m_ThisNod = nullptr; // linked (the main block is its dependant)
};

class CMwCmdBlockMain : public CMwCmdBlock
{
    MW_DECLARE_CLASS(CMwCmdBlockMain, MwScriptClassId::CMwCmdBlockMain)
    MW_CHUNK_LIST(CMwCmdBlock, {MwScriptClassId::CMwCmdBlockMain, MwChunk_Read},
                  {MwScriptClassId::CMwCmdBlockMain + 1, MwChunk_Read},
                  {MwScriptClassId::CMwCmdBlockMain + 2, MwChunk_Read},
                  {MwScriptClassId::CMwCmdBlockMain + 3, MwChunk_Read},
                  {MwScriptClassId::CMwCmdBlockMain + 4, MwChunk_Read},
                  {MwScriptClassId::CMwCmdBlockMain + 5, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    static constexpr u32 ExecuteMemberId = MwScriptClassId::CMwCmdBlockMain + 1;

    CMwCmdBlockMain();
    CMwCmdBlockMain(const CMwCmdBlockMain&) = delete;
    CMwCmdBlockMain& operator=(const CMwCmdBlockMain&) = delete;
    // Ends the suspended runs (conditions, kept nodes and links released),
    // removes the wake-up command, then releases the tree.
    ~CMwCmdBlockMain() override;

    void Run() override;
    void SetParentBlock(CMwCmdBlock* block) override;
    // Adopts the node's class while the this class is 0, stores the node,
    // runs the initialisers of unassigned extern variables, passes it down.
    void SetThisNod(CMwNod* nod) override;
    CMwNod* GetThisNod() const override { return m_ThisNod; }
    void GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const override;
    void DropScriptChildren() override;
    MwId* GetMwIdPtr() override { return &m_Id; }

    void PushFrame() override;
    void PopFrame(u32 index, u32 discard) override;
    u32 GetThisClassId() override { return m_ThisClassId; }
    void Sleep(u32 milliseconds) override;
    void Wait(CMwCmdExpBool* condition) override;
    virtual void SetThisClassId(u32 classId) { m_ThisClassId = classId; }

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // The tree checked (as every block's), then bound.
    void OnLoaded() override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    void OnDependencyDestroyed(CMwNod* nod) override;
    void OnDependencyReleased(CMwNod* nod) override;

    // Runs the script on the node: 0 (nothing run) for a null node or one
    // not of the this class (a this class of 0 refuses all), else 1 after
    // the run finished or suspended.
    u32 RunOnNod(CMwNod* nod);
    // Keeps the node counted until the current run ends (until the block
    // goes when no run is current).
    void KeepNod(CMwNod* nod);
    // The first extern variable bound to a variable of that name, or null.
    CMwNod* FindExternVariable(const CFastString& name) const;
    // The wake-up command's pass over the suspended runs.
    void WakeUp();

    u32 GetRunCount() const { return static_cast<u32>(m_Runs.size()); }
    SScriptRun& GetRun(u32 index) { return *m_Runs[index]; }
    SScriptRun* GetCurrentRun() const { return m_CurrentRun; }
    CMwCmdFastCall* GetWakeUpCmd() const { return m_WakeUp; }
    u32 GetKeptNodCount() const { return m_KeptNods.GetCount(); }
    u32 GetExternVariableCount() const { return m_ExternVariables.GetCount(); }
    CMwNod* GetExternVariable(u32 index) const { return m_ExternVariables[index].Get(); }
    // Building in memory: an extern variable bound through an initialiser
    // (a variable assignment statement, not counted).
    void AddExternVariable(CMwNod* variable, CMwCmdScript* initialiser);
    void AddProcedure(CMwCmdBlock* procedure);

    MwId m_Id;

private:
    void LinkThis(CMwNod* nod);
    void UnlinkThis(CMwNod* nod);
    // Clears the first holder of the node (the this node, a run's, an
    // initialiser): false when none holds it.
    bool ClearHolder(CMwNod* nod);
    void EndRun(std::unique_ptr<SScriptRun> run);
    void RemoveRun(u32 index);
    void EnsureWakeUp();
    void ForgetWakeUp();
    void ArchiveLists(CClassicArchive& ar, u32 chunkId, bool withProcedures);
    void ArchiveSource(CClassicArchive& ar, u32 chunkId);
    void BindExterns();
    CBlockVariable* GetExternTarget(u32 index) const;

    CFastBuffer<CMwNodRef<CMwCmdBlock>> m_Procedures;
    CFastBuffer<CMwCmdScript*> m_ExternInits; // not counted; linked so a vanished one reads null
    CFastBuffer<CMwNodRef<CMwNod>> m_ExternVariables;
    CFastBuffer<CBlockVariable*> m_ExternTargets; // bound at binding, parallel to the extern variables
    CMwCmdFastCall* m_WakeUp = nullptr;           // held by its buffer
    SScriptRun* m_CurrentRun = nullptr;
    std::vector<std::unique_ptr<SScriptRun>> m_Runs;
    CMwNod* m_ThisNod = nullptr; // linked
    u32 m_ThisClassId = CMwNod::ClassId;
    CFastBuffer<CMwNodRef<CMwNod>> m_KeptNods; // kept outside any run
};
