// CMwCmdProc: the procedure-call statement. With a procedure (a
// CMwCmdBlockProcedure held by a dependency link, not counted) it calls the
// script procedure with its arguments; without one it calls the procedure
// member (type 53) that its member-access record's last path ends at, on the
// node the record resolves, passing the arguments in the member path.
//
// A procedure member is called only when it fits the statement: a member of
// type 53 granting the call right (0x02) whose descriptor declares at least
// as many arguments as the statement has, each argument's expression being
// of the declared type (Bool, Class or a node class, Enum or an enumeration
// member, Iso4, Vec2, Vec3, String; Integer and Natural an Integer Num, Real
// a Real Num; a node argument of the declared class or null). Otherwise the
// statement does nothing and logs ScriptProcMismatchWarning once.
//
// Chunks (after 0x01001000): 0x01097000 (read only) the record in its old
// form and the arguments; 0x01097001 (read only) the same and the procedure;
// 0x01097002 the record in its current form, the arguments, the procedure.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "script/MwCmdInst.h"
#include "script/MwCmdParamAccess.h"

class CMwCmdBlockProcedure;
class CMwCmdExp;

// Logged once per statement: no fitting procedure member (see above).
inline constexpr char ScriptProcMismatchWarning[] =
    "Script Warning : procedure call does not fit the member's declared "
    "arguments; nothing is called.";

class CMwCmdProc : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdProc, MwScriptClassId::CMwCmdProc)
    MW_CHUNK_LIST(CMwCmdInst, {MwScriptClassId::CMwCmdProc, MwChunk_Read},
                  {MwScriptClassId::CMwCmdProc + 1, MwChunk_Read},
                  {MwScriptClassId::CMwCmdProc + 2, MwChunk_ReadWrite})
public:
    CMwCmdProc();
    ~CMwCmdProc() override;

    void Run() override;
    // Stores the block, binds the record and passes the block to each argument.
    void SetParentBlock(CMwCmdBlock* block) override;
    void SetThisNod(CMwNod* nod) override;
    void GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const override;
    void DropScriptChildren() override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void OnDependencyDestroyed(CMwNod* nod) override;
    void OnDependencyReleased(CMwNod* nod) override;

    // Moves the dependency link from the old procedure to the new one.
    void SetProcedure(CMwCmdBlockProcedure* procedure);
    CMwCmdBlockProcedure* GetProcedure() const { return m_Procedure; }
    // Building in memory: appends an argument (counted).
    void AddArg(CMwCmdExp* arg);

    CMwCmdParamAccess m_Access{this};
    CFastBuffer<CMwNodRef<CMwCmdExp>> m_Args;

protected:
    const char* GetMissingPart() const override { return m_Access.GetMissingRecord(); }

private:
    // The procedure member named by the record's last path when it fits the
    // arguments (see above); null otherwise.
    const CMwMemberInfoProc* FindFittingMember();
    // The same check for the values, once the in arguments ran.
    bool ValuesFit(const CMwMemberInfoProc& member) const;
    void CallMember();
    void LogMismatch();

    CMwCmdBlockProcedure* m_Procedure = nullptr; // linked
    bool m_MismatchLogged = false;
};
