// CMwCmdArrayAdd: the add, the element fit, binding and the archive forms.
#include "script/MwCmdArrayAdd.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/param/MwMemberInfo.h"
#include "script/MwCmdExpClass.h"
#include "script/MwScriptArchive.h"

MW_REGISTER_CLASS(CMwCmdArrayAdd, CMwCmdInst)

bool ScriptPathEndsAtContainer(const CMwMemberPath& path)
{
    const u32 code = ScriptPathEndTypeCode(path);
    // A code of 0xFFFFFFFF from ScriptPathEndTypeCode answers false, as does a code whose
    // container form is None.
    return code != 0xFFFFFFFFu && MwContainerForm(code) != EMwForm_None;
}

bool ScriptContainerTakesElement(const CMwMemberPath& path, CMwCmdExp& element)
{
    if (!ScriptPathElementFitsKind(path, element.GetKind()))
        return false;
    // Only a Class element on a path that starts at a member needs the class check; every other
    // kind that fits is accepted here.
    if (element.GetKind() != MwExpKind_Class || path.GetCount() == 0 || path.GetKind(0) != MwPathKind_Member)
        return true;
    // A node must be of the class the container declares for its elements.
    const CMwMemberInfo* member = reinterpret_cast<const CMwMemberInfo*>(path.GetValue(0));
    const CMwMemberInfoContainer* container = member ? member->AsContainer() : nullptr;
    const CMwNod* nod = *static_cast<CMwNod* const*>(element.GetValuePtr());
    // A null node, a member that is not a container, or a container with no element class is
    // accepted; otherwise the node must pass IsKindOf for the element class id.
    return !nod || !container || !container->m_ElemClassInfo ||
           nod->IsKindOf(container->m_ElemClassInfo->GetClassId());
}

void ScriptPathText(const CMwMemberPath& path, CFastString& text)
{
    // A copy takes the cursor change, so the caller's path keeps its cursor.
    CMwMemberPath copy;
    copy.CopyFrom(path);
    copy.SetCursor(-1);
    copy.ToText(text);
}

void ScriptLogContainerElementOnce(bool& logged, const CMwMemberPath& path, s32 expKind)
{
    // The flag belongs to the statement, so a statement that keeps failing writes one line however
    // often it runs.
    if (logged)
        return;
    logged = true;
    CFastString text;
    ScriptPathText(path, text);
    LogLine.Clear();
    LogLine.AppendFormat(ScriptContainerElementFormat, expKind, text.GetText());
    LogLine.Append("\r\n");
    LogFlush();
}

void CMwCmdArrayAdd::Run()
{
    if (!m_Element)
        return;
    m_Element->Run();
    m_Access.RunIndexes();
    if (!m_Access.Resolve())
        return;
    CMwMemberPath* last = m_Access.PrepareLastPath();
    if (!last || !m_Access.TestRights(MwAccess_Add, true))
        return;
    if (!ScriptContainerTakesElement(*last, *m_Element))
    {
        ScriptLogContainerElementOnce(m_Logged, *last, m_Element->GetKind());
        return;
    }
    void* value = m_Element->GetValuePtr();
    // A Class expression holds a node pointer, and ParamAdd is given the node itself rather than
    // the address of that pointer.
    if (m_Element->IsKindOf(CMwCmdExpClass::ClassId))
        value = *static_cast<CMwNod**>(value);
    last->ResetCursor();
    m_Access.m_ResolvedNod->ParamAdd(last, value);
}

u32 CMwCmdArrayAdd::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    return ArchiveRecordAndElement(ar, chunkId, ClassId, CMwCmdExp::ClassId);
}
