/*
 * Shared helpers of the system script commands. They keep a node alive on the main block and
 * archive an owned expression reference with a class check. They also pass a parent block or this
 * node on to a reference that may be null. CSystemCmdExpressions bundles an instruction's two
 * expression references and applies each of these operations to both, first then second.
 */
#include "system/SystemCmdScript.h"

#include "foundation/base/ClassicArchive.h"
#include "script/MwCmdScriptClasses.h"
#include "system/SystemNodArchive.h"

void SystemScriptKeepNod(CMwCmdScript* command, CMwNod* nod)
{
    // Nothing is kept when the command or the node is null, or when the main block is not a
    // CMwCmdBlockMain.
    CMwCmdScript* main = command ? command->GetMainBlock() : nullptr;
    if (nod && main && main->IsKindOf(CMwCmdBlockMain::ClassId))
        static_cast<CMwCmdBlockMain*>(main)->KeepNod(nod);
}

void SystemScriptArchiveRef(CClassicArchive& ar, CMwNodRef<CMwCmdScript>& ref, u32 classId)
{
    // The current node is passed in, so writing stores it; on reading, the reference is then
    // replaced by the node that was read.
    CMwNod* nod = ref.Get();
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, classId);
    if (!ar.IsWriting())
        ref = static_cast<CMwCmdScript*>(nod);
}

void SystemScriptSetParent(CMwNodRef<CMwCmdScript>& ref, CMwCmdBlock* block)
{
    if (ref)
        ref->SetParentBlock(block);
}

void SystemScriptSetThis(CMwNodRef<CMwCmdScript>& ref, CMwNod* nod)
{
    if (ref)
        ref->SetThisNod(nod);
}

void CSystemCmdExpressions::Archive(CClassicArchive& ar, bool withSecond)
{
    SystemScriptArchiveRef(ar, m_First, CMwCmdExp::ClassId);
    // With withSecond false, the second reference is neither written nor read, and it keeps its
    // value.
    if (withSecond)
        SystemScriptArchiveRef(ar, m_Second, CMwCmdExp::ClassId);
}

void CSystemCmdExpressions::SetParentBlock(CMwCmdBlock* block)
{
    SystemScriptSetParent(m_First, block);
    SystemScriptSetParent(m_Second, block);
}

void CSystemCmdExpressions::SetThisNod(CMwNod* nod)
{
    SystemScriptSetThis(m_First, nod);
    SystemScriptSetThis(m_Second, nod);
}

void CSystemCmdExpressions::GetChildren(CFastBuffer<CMwCmdScript*>& children) const
{
    // The first expression is added before the second, and null ones are skipped, so the buffer
    // gets zero, one or two entries.
    if (m_First)
        children.Add(m_First.Get());
    if (m_Second)
        children.Add(m_Second.Get());
}
