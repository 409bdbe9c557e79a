// CMwCmdReturn: running, binding and the archive form.
#include "script/MwCmdReturn.h"

#include "foundation/base/ClassicArchive.h"
#include "script/MwCmdBlock.h"
#include "script/MwScriptArchive.h"

MW_REGISTER_CLASS(CMwCmdReturn, CMwCmdInst)

void CMwCmdReturn::Run()
{
    // The value runs before Return, so the block receives the computed result; without a value
    // Return gets null.
    if (m_Value)
        m_Value->Run();
    if (m_ParentBlock)
        m_ParentBlock->Return(m_Value.Get());
}

void CMwCmdReturn::SetParentBlock(CMwCmdBlock* block)
{
    CMwCmdInst::SetParentBlock(block);
    if (m_Value)
        m_Value->SetParentBlock(block);
}

void CMwCmdReturn::SetThisNod(CMwNod* nod)
{
    if (m_Value)
        m_Value->SetThisNod(nod);
}

void CMwCmdReturn::GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const
{
    if (m_Value)
        children.Add(m_Value.Get());
}

u32 CMwCmdReturn::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Only the class's own id is handled here; every other chunk goes to CMwNod.
    if (chunkId != ClassId)
        return CMwNod::ArchiveChunk(ar, chunkId);
    // The single chunk carries only the returned expression.
    ScriptArchiveChild(ar, m_Value, CMwCmdExp::ClassId, false, this, chunkId);
    return 0;
}
