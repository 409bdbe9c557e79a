// CMwCmdScriptVar: the base of the extern variable nodes. A main block keeps
// one per extern variable in its Variables member and binds it to the live
// variable; the node's identifier is then the variable's name, and its one
// typed member (a computed member, id = the class id) reads and writes the
// live variable. A write that changes the variable sets its assigned flag,
// so the script skips the variable's default initialiser. The nodes hold no
// value of their own and have no chunks beyond CMwNod's.
//
// Answers of the typed member: 0 done; 1 (nothing touched) when the node is
// unbound or its class does not fit the variable's type, for a component
// index outside the value, and for a Class path with no node to go into.
#pragma once

#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "script/BlockVariable.h"

class CMwCmdScriptVar : public CMwNod
{
    MW_DECLARE_CLASS(CMwCmdScriptVar, MwScriptClassId::CMwCmdScriptVar)
public:
    CMwCmdScriptVar() = default;

    // Binds to a live variable and takes its name as identifier (the name
    // kind); null unbinds (unassigned identifier).
    virtual void SetVariable(CBlockVariable* variable);
    CBlockVariable* GetVariable() const { return m_Variable; }
    MwId* GetMwIdPtr() override { return &m_Id; }

    MwId m_Id;

protected:
    // The typed member's operations, for the classes of each type: the
    // member id and the variable type they fit. Other members go to CMwNod.
    u32 GetTyped(CMwMemberPath* path, CMwValueHolder* out, u32 memberId, u32 type);
    u32 SetTyped(CMwMemberPath* path, const void* value, u32 memberId, u32 type);
    // Add or remove below a Class member, forwarded into the held node.
    u32 ForwardTyped(CMwMemberPath* path, const void* value, u32 memberId, bool add);

private:
    // The bound variable when it has that type, else null.
    CBlockVariable* Bound(u32 type) const;

    CBlockVariable* m_Variable = nullptr; // a live record of the main block
};
