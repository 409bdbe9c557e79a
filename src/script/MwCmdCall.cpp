// CMwCmdCall: the call, binding and the archive forms.
#include "script/MwCmdCall.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberInfo.h"
#include "script/MwCmdArrayAdd.h"

MW_REGISTER_CLASS(CMwCmdCall, CMwCmdInst)

void CMwCmdCall::Run()
{
    // Index expressions run first, so the path resolves with their current values.
    m_Access.RunIndexes();
    // A path that does not resolve ends the statement here, without logging.
    if (!m_Access.Resolve())
        return;
    CMwMemberPath* last = m_Access.PrepareLastPath();
    if (!last)
        return;
    // Any end type other than an action is refused. m_Logged limits the warning to the first
    // refusal of this statement.
    if (ScriptPathEndTypeCode(*last) != EMwType_Action)
    {
        if (!m_Logged)
        {
            m_Logged = true;
            CFastString text;
            ScriptPathText(*last, text);
            LogLine.Clear();
            LogLine.AppendFormat(ScriptCallNotActionFormat, text.GetText());
            LogLine.Append("\r\n");
            LogFlush();
        }
        return;
    }
    // Without the write right nothing is called; TestRights decides alone whether anything is
    // logged.
    if (!m_Access.TestRights(MwAccess_Write))
        return;
    // Resetting the cursor makes ParamSet walk the path from its start; the null value makes it a
    // call rather than a write.
    last->ResetCursor();
    m_Access.m_ResolvedNod->ParamSet(last, nullptr);
}

void CMwCmdCall::SetParentBlock(CMwCmdBlock* block)
{
    // The instruction binds first, then the record binds its names with the same block.
    CMwCmdInst::SetParentBlock(block);
    m_Access.Bind(block);
}

void CMwCmdCall::SetThisNod(CMwNod* nod)
{
    m_Access.SetThisNod(nod);
}

void CMwCmdCall::GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const
{
    m_Access.GetScriptChildren(children);
}

u32 CMwCmdCall::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // ClassId carries the record's old form, read only by the chunk list; ClassId + 1 carries the
    // current form.
    if (chunkId == ClassId)
    {
        m_Access.ArchiveOld(ar, chunkId);
        return 0;
    }
    if (chunkId == ClassId + 1)
    {
        m_Access.Archive(ar, chunkId);
        return 0;
    }
    return CMwNod::ArchiveChunk(ar, chunkId);
}
