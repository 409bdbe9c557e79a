// CMwCmdBlock: a statement list with its own variables and frames; the unit
// of execution and of suspension of the interpreter.
//
// Frame 0 is the template read from the file; a block with the frame-per-run
// flag pushes a frame from it at the start of each run and pops it at the
// end, unless the run suspends (Sleep, Wait), which leaves the frame: run k of
// the main block owns frame k + 1 of each block it is suspended in. The live
// variables (copies of the block variables, then of the top frame's) are what
// statements read and write; they are rebuilt only at binding, so identifiers
// may keep their addresses.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/param/MwMemberInfo.h"
#include "script/BlockVariable.h"
#include "script/MwCmdScript.h"

#include <memory>
#include <vector>

class CMwCmdExp;
class CMwCmdExpBool;
class CMwCmdInst;

// Deepest nesting of counted references a script may have: binding, running
// and releasing recurse once per level (a few frames each), which must fit
// the main thread's stack in every build.
constexpr u32 ScriptMaxTreeDepth = 256;

// One activation of a block: its saved program counter and variables.
struct SBlockFrame
{
    u32 m_SavedPc = 0;
    CExactArray<CBlockVariable> m_Variables;
};

class CMwCmdBlock : public CMwCmdScript
{
    MW_DECLARE_CLASS(CMwCmdBlock, MwScriptClassId::CMwCmdBlock)
    MW_CHUNK_LIST(CMwCmdScript, {MwScriptClassId::CMwCmdBlock, MwChunk_Read},
                  {MwScriptClassId::CMwCmdBlock + 1, MwChunk_Read},
                  {MwScriptClassId::CMwCmdBlock + 2, MwChunk_Read},
                  {MwScriptClassId::CMwCmdBlock + 3, MwChunk_Read},
                  {MwScriptClassId::CMwCmdBlock + 4, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Flag_Sleeping = 0x1,
        Flag_FramePerRun = 0x2,
        Flag_Stopped = 0x4,
    };
    static constexpr u32 IsSleepingMemberId = MwScriptClassId::CMwCmdBlock + 1;

    CMwCmdBlock();
    ~CMwCmdBlock() override;

    // Runs the statements from the program counter (see MwCmdBlock.cpp).
    void Run() override;
    // Rebuilds the live variables, then binds every statement to this block.
    void SetParentBlock(CMwCmdBlock* block) override;
    void SetThisNod(CMwNod* nod) override;
    CMwNod* GetThisNod() const override;
    void GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const override;
    void DropScriptChildren() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // The tree read below this block is checked (CheckTree).
    void OnLoaded() override;
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    virtual void PushFrame();
    // Removes the frame at index (discard 1) or moves it to the top (discard
    // 0), then loads the top frame. Frame 0 and indices beyond the frames
    // are never touched.
    virtual void PopFrame(u32 index, u32 discard);
    // Copies the live variable of the record's name (this block, then the
    // enclosing ones) into the record: 1, or 0 when none has the name.
    virtual u32 FindVariable(CBlockVariable& record);
    virtual u32 GetThisClassId();
    virtual void Return(CMwCmdExp* value);
    virtual void Sleep(u32 milliseconds);
    virtual void Wait(CMwCmdExpBool* condition);

    // Re-enters suspended run k down the blocks it is suspended in; false
    // when a block on its path holds no frame k + 1, or the statement it
    // stops at cannot resume (nothing is then left moved: every block on the
    // path dropped the frame it had brought up).
    bool ResumeAt(u32 runIndex);
    CBlockVariable* LookupVariable(const CFastString& name);
    CBlockVariable* FindLiveVariable(const CFastString& name);
    void SaveTopFrame();
    void LoadFrame(const SBlockFrame& frame);
    void ResetLiveVariables();
    void PopTopFrame();

    // Building in memory: appends a statement (counted, bound to this block).
    void AddCmd(CMwCmdScript* statement);
    // Declares a variable in this block's frame 0 (isStatic 0) or block
    // variables (1); an existing one of another type answers 0.
    u32 DeclareVariable(const CFastString& name, u32 type, u32 isStatic);
    // Copies a value into the visible variable of that name (typing it when
    // unassigned); 0 when there is none or its type differs.
    u32 SetVariable(const CBlockVariable& variable);

    u32 GetCmdCount() const { return m_Cmds.GetCount(); }
    CMwCmdScript* GetCmd(u32 index) const { return m_Cmds[index].Get(); }
    u32 GetFrameCount() const { return static_cast<u32>(m_Frames.size()); }
    SBlockFrame& GetFrame(u32 index) { return *m_Frames[index]; }
    u32 GetPc() const { return m_Pc; }
    void SetPc(u32 pc) { m_Pc = pc; }
    u32 GetFlags() const { return m_Flags; }
    void SetFlags(u32 flags) { m_Flags = flags; }
    bool IsSleeping() const { return (m_Flags & Flag_Sleeping) != 0; }
    CExactArray<CBlockVariable>& GetBlockVariables() { return m_BlockVariables; }
    CExactArray<CBlockVariable>& GetLiveVariables() { return m_LiveVariables; }
    void SetOwnerLoop(CMwCmdInst* loop) { m_OwnerLoop = loop; }
    CMwCmdInst* GetOwnerLoop() const { return m_OwnerLoop; }

protected:
    // Reads the statements and both variable lists (chunks 0x01030003/4).
    void ArchiveBody(CClassicArchive& ar, u32 chunkId);
    // Refuses a tree below this block whose counted references form a cycle
    // or nest deeper than ScriptMaxTreeDepth: the tree is taken apart
    // (BreakTree), so that the loader's release frees it, and the read fails.
    void CheckTree(u32 chunkId);
    // Takes apart every node reachable from this block (see DropScriptChildren).
    void BreakTree();
    CMwCmdBlock* GetParentBlockPtr() const { return m_ParentBlock; }

    CFastBuffer<CMwNodRef<CMwCmdScript>> m_Cmds;
    std::vector<std::unique_ptr<SBlockFrame>> m_Frames;
    CExactArray<CBlockVariable> m_BlockVariables;
    CExactArray<CBlockVariable> m_LiveVariables;
    u32 m_Pc = 0;
    u32 m_Flags = Flag_FramePerRun;
    CMwCmdInst* m_OwnerLoop = nullptr; // not counted
};

// A limit on the statements run (for harnesses that run untrusted scripts);
// the game sets none. Once spent, every block stops its pass.
void ScriptSetStatementLimit(s64 limit); // -1: no limit
bool ScriptStatementLimitReached();
