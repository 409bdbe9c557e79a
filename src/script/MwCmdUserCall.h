// CMwCmdUserCall: the call of a script function, a record embedded in each
// call expression (not a node): the function, a plain pointer (the main
// block's Methods holds it) that the owner expression links itself to as a
// dependant, so that a function that goes away reads null; and the argument
// expressions, counted.
//
// Archive form: u32 written 0 (a reader finding another word reads nothing
// more of the record); the function (node reference, a CMwCmdBlockFunction or
// null); u32 argument count, then that many node references.
//
// An owner forwards its binding, this node and tree operations, calls
// OnDependencyGone from both of its dependency handlers, and Unlink when it
// is destroyed.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/nod/MwNod.h"

class CClassicArchive;
class CMwCmdBlock;
class CMwCmdBlockFunction;
class CMwCmdExp;
class CMwCmdScript;

class CMwCmdUserCall
{
public:
    CMwCmdUserCall() = default;
    CMwCmdUserCall(const CMwCmdUserCall&) = delete;
    CMwCmdUserCall& operator=(const CMwCmdUserCall&) = delete;

    void Archive(CClassicArchive& ar, CMwNod* owner, u32 chunkId);
    void SetParentBlock(CMwCmdBlock* block);
    void SetThisNod(CMwNod* nod);
    void GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const;
    void DropScriptChildren();

    // Calls the function with the arguments (which the call runs) and
    // answers the value address of its result expression; null, the call
    // expression keeping its value, without a function or without a result.
    // The result expression is answered only when it is of the kind asked
    // for (a result of another value type is never copied).
    void* Evaluate(s32 expKind);
    // The function's result expression after Evaluate (null as above).
    CMwCmdExp* Call();

    // Moves the owner's link from the old function to the new one.
    void SetFunction(CMwNod* owner, CMwCmdBlockFunction* function);
    CMwCmdBlockFunction* GetFunction() const { return m_Function; }
    // True (the function forgotten) when the node gone is the function.
    bool OnDependencyGone(CMwNod* nod);
    void Unlink(CMwNod* owner) { SetFunction(owner, nullptr); }

    CFastBuffer<CMwNodRef<CMwCmdExp>> m_Args;

private:
    CMwCmdBlockFunction* m_Function = nullptr; // linked, not counted
};
