// CMwCmdBlockProcedure: a script procedure, a block of its own listed in the
// main block's Methods and bound with the main block as its parent. Its
// parameters are variable assignment statements (CMwCmdAffectIdent), one per
// parameter in order, each naming a variable of the procedure block; their
// evaluate-source flag is cleared, since the call hands them the arguments
// already evaluated.
//
// Every parameter is passed in and out: Call copies the arguments into the
// parameter variables, runs the body in a fresh frame, then hands the final
// parameter values back to the arguments, which store them where they read
// them (a variable, a member) or only take them (a literal).
//
// Nesting is bounded twice: a procedure refuses a call while it holds more
// than ScriptMaxProcedureFrames frames (1000 activations at once), and every
// call of every procedure counts towards ScriptMaxNestedCalls, so that
// mutual recursion over several procedures cannot nest deeper either; a
// refused call logs ScriptRecursionWarning and does nothing.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "script/MwCmdBlock.h"

class CMwCmdAffectIdent;
class CMwCmdExp;

// A call refused by either nesting limit (followed by "\r\n", flushed).
inline constexpr char ScriptRecursionWarning[] = "Script Warning : Recursive call too deep.";
// Logged once per procedure: the call has more arguments than the procedure
// has parameters; the extra arguments are run but neither passed nor written
// back.
inline constexpr char ScriptTooManyArgumentsWarning[] =
    "Script Warning : call with more arguments than the procedure has parameters; the extra ones are "
    "ignored.";
// Logged once per procedure: an argument whose value type does not fit its
// parameter (its variable's type, or the class its assignment takes) is
// neither passed in nor written back.
inline constexpr char ScriptArgumentTypeWarning[] =
    "Script Warning : argument of another type than its parameter; it is not passed.";
// Logged once per procedure: a Sleep, or a Wait whose condition is false,
// reached inside its body, which acts as a Return without expression.
inline constexpr char ScriptSleepInProcedureWarning[] =
    "Script Warning : Sleep or Wait inside a procedure or function acts as a Return.";

// Activations of one procedure at once: a call finding more frames than this
// on the block (frame 0 and one per activation) is refused.
constexpr u32 ScriptMaxProcedureFrames = 1000;
// Nested script calls of all procedures together (see MwCmdBlockProcedure.cpp
// for the measurement behind the figure).
constexpr u32 ScriptMaxNestedCalls = 2000;
// Native stack the nested calls may take below the outermost one, whatever
// the body's statements nest: a deeper call is refused as a too deep one.
constexpr u32 ScriptMaxCallStackBytes = 4u << 20;

class CMwCmdBlockProcedure : public CMwCmdBlock
{
    MW_DECLARE_CLASS(CMwCmdBlockProcedure, MwScriptClassId::CMwCmdBlockProcedure)
    MW_CHUNK_LIST(CMwCmdBlock, {MwScriptClassId::CMwCmdBlockProcedure, MwChunk_ReadWrite})
public:
    CMwCmdBlockProcedure();
    ~CMwCmdBlockProcedure() override;

    // Calls the procedure with the argument expressions (null ones are
    // skipped): see MwCmdBlockProcedure.cpp.
    void Call(const CFastBuffer<CMwNodRef<CMwCmdExp>>& args);

    // Binds the block, then each parameter with this block.
    void SetParentBlock(CMwCmdBlock* block) override;
    void SetThisNod(CMwNod* nod) override;
    // A return ends the procedure here: only the stopped flag is set (and
    // the expression is noted for the call in progress).
    void Return(CMwCmdExp* value) override;
    void GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const override;
    void DropScriptChildren() override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // Building in memory: appends a parameter (counted), clears its
    // evaluate-source flag and binds it to this block.
    void AddParameter(CMwCmdAffectIdent* parameter);
    u32 GetParameterCount() const { return m_Parameters.GetCount(); }
    CMwCmdAffectIdent* GetParameter(u32 index) const { return m_Parameters[index].Get(); }

    // Nested script calls in progress, all procedures together.
    static u32 GetNestedCallCount();

    // For Sleep and Wait: when the blocks from this one up lead to a
    // procedure block before the main block, a suspension could never be
    // resumed at that statement (resuming does not enter procedure bodies).
    // Then ScriptSleepInProcedureWarning is logged once for that procedure,
    // the blocks up to it stop as for a Return without expression (a
    // function call keeps its previous value), and the answer is true: the
    // statement must not suspend. False (nothing done) otherwise.
    static bool StopSuspensionInProcedure(CMwCmdBlock* block);

protected:
    // A call has ended (not refused) with the expression its own Return gave
    // (null when none): nothing here, the function keeps it as its result.
    virtual void OnCallEnded(CMwCmdExp* result);

    // Logs the text (followed by "\r\n") the first time the flag is clear.
    static void LogOnce(bool& logged, const char* text);

    CFastBuffer<CMwNodRef<CMwCmdAffectIdent>> m_Parameters;
    bool m_TooManyArgumentsLogged = false;
    bool m_ArgumentTypeLogged = false;
    bool m_SleepLogged = false;
    // Where a Return of the current activation puts its expression (a local
    // of the call in progress; the calls nested in it have their own).
    CMwCmdExp** m_ReturnSlot = nullptr;
};
