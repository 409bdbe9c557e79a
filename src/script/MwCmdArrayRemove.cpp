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

u32 CMwCmdArrayRemove::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    return ArchiveRecordAndElement(ar, chunkId, ClassId, CMwCmdExpNum::ClassId);
}
