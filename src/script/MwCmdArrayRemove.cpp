// CMwCmdArrayRemove: the removal, binding and the archive forms.
#include "script/MwCmdArrayRemove.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberInfo.h"
#include "script/MwCmdArrayAdd.h"
#include "script/MwScriptArchive.h"

MW_REGISTER_CLASS(CMwCmdArrayRemove, CMwCmdInst)

void CMwCmdArrayRemove::Run()
{
    if (!m_Element)
        return;
    m_Element->Run();
    m_Access.RunIndexes();
    if (!m_Access.Resolve())
        return;
    CMwMemberPath* last = m_Access.PrepareLastPath();
    if (!last || !m_Access.TestRights(MwAccess_Sub, true))
        return;
    // The index is a 4-byte value of any Num: every container takes it.
    if (!ScriptPathEndsAtContainer(*last))
    {
        ScriptLogContainerElementOnce(m_Logged, *last, m_Element->GetKind());
        return;
    }
    last->ResetCursor();
    m_Access.m_ResolvedNod->ParamSub(last, m_Element->GetValuePtr());
}

void CMwCmdArrayRemove::SetParentBlock(CMwCmdBlock* block)
{
    CMwCmdInst::SetParentBlock(block);
    m_Access.Bind(block);
    if (m_Element)
        m_Element->SetParentBlock(block);
}

void CMwCmdArrayRemove::SetThisNod(CMwNod* nod)
{
    m_Access.SetThisNod(nod);
    if (m_Element)
        m_Element->SetThisNod(nod);
}

void CMwCmdArrayRemove::GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const
{
    m_Access.GetScriptChildren(children);
    if (m_Element)
        children.Add(m_Element.Get());
}

void CMwCmdArrayRemove::DropScriptChildren()
{
    m_Access.DropScriptChildren();
    m_Element.Reset();
}

u32 CMwCmdArrayRemove::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId == ClassId)
        m_Access.ArchiveOld(ar, chunkId);
    else if (chunkId == ClassId + 1)
        m_Access.Archive(ar, chunkId);
    else
        return CMwNod::ArchiveChunk(ar, chunkId);
    ScriptArchiveChild(ar, m_Element, CMwCmdExpNum::ClassId, true, this, chunkId);
    return 0;
}
