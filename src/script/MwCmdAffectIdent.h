// CMwCmdAffectIdent: the variable assignment. It evaluates its source
// expression (while the evaluate-source flag is set) and copies the value
// into the script variable its target names (Assign, one typed subclass per
// value type; nothing here). As an extern variable's default initialiser it
// carries an initialise-once marker and does nothing once it has run, or
// when the host already set the variable (its assigned flag). No assignment
// sets the assigned flag.
//
// The target is checked at each run: no variable of that name, or one whose
// type the value does not fit (an untyped one included), assigns nothing and
// logs the name once.
//
// Chunk 0x01032000: the target name, the source (reference), the
// initialise-once flag. The reflected member Value reads the source.
#pragma once

#include "foundation/param/MwMemberInfo.h"
#include "script/MwCmdExp.h"
#include "script/MwCmdIdentAccess.h"
#include "script/MwCmdInst.h"

class CBlockVariable;

// Logged once per statement, the target's name in place of %s.
inline constexpr const char* ScriptAssignNoVariableFormat = "Script assignment to %s: no such variable";
inline constexpr const char* ScriptAssignTypeFormat =
    "Script assignment to %s: the value does not fit the variable's type";

class CMwCmdAffectIdent : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdAffectIdent, MwScriptClassId::CMwCmdAffectIdent)
    MW_CHUNK_LIST(CMwCmdInst, {MwScriptClassId::CMwCmdAffectIdent, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    CMwCmdAffectIdent() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // Marker test, source evaluation, Assign.
    void Run() override;
    void SetParentBlock(CMwCmdBlock* block) override;
    void SetThisNod(CMwNod* nod) override;
    void GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const override;
    void DropScriptChildren() override { m_Source.Reset(); }

    // Copies the evaluated source into the target variable; nothing here.
    virtual void Assign();
    // The class the source must be of (read from files, used by Assign).
    virtual u32 GetSourceClassId() const { return CMwCmdExp::ClassId; }

    CMwNodRef<CMwCmdExp> m_Source; // the source expression (member Value)
    // 1 at creation: Run evaluates the source only while it is set (a
    // procedure's parameters are given evaluated arguments).
    u32 m_EvaluateSource = 1;
    // 1 when the statement has an initialise-once marker (the chunk's flag);
    // the marker itself is m_InitOnceDone, 0 until the first run that assigns.
    u32 m_InitOnce = 0;
    u32 m_InitOnceDone = 0;
    CMwCmdIdentAccess m_Target;

protected:
    // The source when present and of the source class; else null.
    CMwCmdExp* GetSource() const;
    // The bound target when its type is one of the mask's bits (1 << type);
    // else null, and the name logged once.
    CBlockVariable* GetTarget(u32 typeMask);
    // Logs a value that does not fit the target (once per statement).
    void LogTypeMismatch();

private:
    bool m_Logged = false;
};
