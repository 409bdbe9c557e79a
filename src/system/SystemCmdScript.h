// Helpers of the system's script commands: keeping a node on the main block,
// and the owned expressions of a command.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"
#include "script/MwCmdScriptClasses.h"

class CClassicArchive;

// The main block of the command's script keeps a reference to the node.
void SystemScriptKeepNod(CMwCmdScript* command, CMwNod* nod);

// Reads or writes a node reference that a command owns (reading counts one
// reference); the node read must be of the class, else the read fails.
void SystemScriptArchiveRef(CClassicArchive& ar, CMwNodRef<CMwCmdScript>& ref, u32 classId);
// Gives the parent block or the this node on to an owned expression.
void SystemScriptSetParent(CMwNodRef<CMwCmdScript>& ref, CMwCmdBlock* block);
void SystemScriptSetThis(CMwNodRef<CMwCmdScript>& ref, CMwNod* nod);

// The two expressions of an instruction (the second may be null), owned.
class CSystemCmdExpressions
{
public:
    // The first expression, then the second when it is archived too.
    void Archive(CClassicArchive& ar, bool withSecond);
    void SetParentBlock(CMwCmdBlock* block);
    void SetThisNod(CMwNod* nod);
    // The expressions present, for the script's tree check.
    void GetChildren(CFastBuffer<CMwCmdScript*>& children) const;
    void Set(CMwCmdExp* first, CMwCmdExp* second)
    {
        m_First = first;
        m_Second = second;
    }
    CMwCmdScript* GetFirst() const { return m_First.Get(); }
    CMwCmdScript* GetSecond() const { return m_Second.Get(); }

private:
    CMwNodRef<CMwCmdScript> m_First;  // a CMwCmdExp
    CMwNodRef<CMwCmdScript> m_Second; // a CMwCmdExp or null
};
