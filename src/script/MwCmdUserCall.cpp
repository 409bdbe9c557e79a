// CMwCmdUserCall: the archive form, binding and the call.
#include "script/MwCmdUserCall.h"

#include "foundation/base/ClassicArchive.h"
#include "script/MwCmdBlockFunction.h"
#include "script/MwCmdExp.h"
#include "script/MwScriptArchive.h"

void CMwCmdUserCall::Archive(CClassicArchive& ar, CMwNod* owner, u32 chunkId)
{
    // The version word is written as 0 and read back into the same variable, so a reader that
    // meets any other value stops here and leaves the function and the arguments as they were.
    u32 version = 0;
    ar.ArchiveNat32(&version);
    if (version != 0)
        return;
    // The function is copied into a plain pointer because the link helper works on a CMwNod slot;
    // when reading replaces it, the new value goes through SetFunction instead of the field.
    CMwNod* nod = m_Function;
    bool replaced = false;
    // The function is read as an uncounted link and may be null; the owner's dependant link, not a
    // reference count, is what later clears it.
    ScriptArchiveLinkNod(ar, nod, replaced, CMwCmdBlockFunction::ClassId, false, owner, chunkId);
    // Going through SetFunction takes the owner off the old function's dependants and adds it to
    // the new one's, which a plain assignment would not do.
    if (replaced)
        SetFunction(owner, static_cast<CMwCmdBlockFunction*>(nod));
    // Each argument is read as a counted child, and null entries are allowed.
    ScriptArchiveChildren(ar, m_Args, CMwCmdExp::ClassId, false, owner, chunkId);
}

void CMwCmdUserCall::SetParentBlock(CMwCmdBlock* block)
{
    for (CMwNodRef<CMwCmdExp>& arg : m_Args)
        if (arg)
            arg->SetParentBlock(block);
}

void CMwCmdUserCall::SetThisNod(CMwNod* nod)
{
    for (CMwNodRef<CMwCmdExp>& arg : m_Args)
        if (arg)
            arg->SetThisNod(nod);
}

void CMwCmdUserCall::GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const
{
    for (const CMwNodRef<CMwCmdExp>& arg : m_Args)
        if (arg)
            children.Add(arg.Get());
}

void CMwCmdUserCall::DropScriptChildren()
{
    m_Args.Clear();
}

CMwCmdExp* CMwCmdUserCall::Call()
{
    if (!m_Function)
        return nullptr;
    m_Function->Call(m_Args);
    // The call may have let the function go (a host releasing the script).
    return m_Function ? m_Function->GetResult() : nullptr;
}

void* CMwCmdUserCall::Evaluate(s32 expKind)
{
    CMwCmdExp* result = Call();
    return result && result->GetKind() == expKind ? result->GetValueRef() : nullptr;
}

void CMwCmdUserCall::SetFunction(CMwNod* owner, CMwCmdBlockFunction* function)
{
    // Setting the same function again changes nothing, so the owner is not removed from and then
    // added back to one function's dependants.
    if (function == m_Function)
        return;
    // With a null owner only the field changes, and no dependant link is moved.
    if (m_Function && owner)
        m_Function->DependantRemoveIfPresent(owner);
    m_Function = function;
    if (function && owner)
        function->DependantAdd(owner);
}

bool CMwCmdUserCall::OnDependencyGone(CMwNod* nod)
{
    // A null node never counts as the function, not even when m_Function is itself null.
    if (!nod || nod != m_Function)
        return false;
    m_Function = nullptr;
    return true;
}
