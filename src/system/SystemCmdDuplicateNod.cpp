/*
 * Implements the script expression that copies a node. Run evaluates the source expression, copies
 * its value, and hands the copy to the script's main block, which keeps it alive. A null source
 * value or a failed copy leaves the value null and writes a warning to the log. The parent block
 * and the this node are passed on to the source expression, and that source is the only child
 * reported for the tree check.
 */
#include "system/SystemCmdDuplicateNod.h"

#include "foundation/base/Log.h"
#include "system/SystemCmdScript.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CSystemCmdDuplicateNod, CMwCmdExpClass)

u32 CSystemCmdDuplicateNod::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CMwCmdExpClass::ArchiveChunk(ar, chunkId);
    // On reading, the reference must point to a class expression; any other node fails the read.
    SystemScriptArchiveRef(ar, m_Source, CMwCmdExpClass::ClassId);
    return 0;
}

void CSystemCmdDuplicateNod::Run()
{
    // Cleared first, so a missing source or a failure never leaves the value of an earlier run.
    m_Value = nullptr;
    if (CMwCmdExpClass* source = GetSource())
    {
        source->Run();
        m_Value = source->GetValue();
    }
    LogLine.Clear();
    if (!m_Value)
    {
        LogLine.Append("Script Warning : Trying to duplicate a null nod.\r\n");
        LogFlush();
        return;
    }
    // When the copy fails, the value is reset to null so that the source's own node is not
    // returned as if it were the copy.
    if (!DuplicateNod(m_Value, false))
    {
        m_Value = nullptr;
        LogLine.Append("Script Warning : Unable to duplicate nod.\r\n");
        LogFlush();
        return;
    }
    // Reached only on success, so only a real copy is kept by the main block.
    SystemScriptKeepNod(this, m_Value);
}

void CSystemCmdDuplicateNod::SetParentBlock(CMwCmdBlock* block)
{
    m_ParentBlock = block;
    SystemScriptSetParent(m_Source, block);
}

void CSystemCmdDuplicateNod::SetThisNod(CMwNod* nod)
{
    SystemScriptSetThis(m_Source, nod);
}

void CSystemCmdDuplicateNod::GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const
{
    if (m_Source)
        children.Add(m_Source.Get());
}
