// CMwCmdLog: the log line, binding and the archive form.
#include "script/MwCmdLog.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "script/MwScriptArchive.h"

MW_REGISTER_CLASS(CMwCmdLog, CMwCmdInst)

struct CMwCmdLog::SMwMembers
{
    static inline CMwMemberInfoClass Text =
        MwMemberClass(ClassId, "Text", MW_FIELD(CMwCmdLog, m_Text), "Text", MwAccess_Read,
                      MwToolFlags_Default, &CMwCmdExpString::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Text};
};
MW_REGISTER_MEMBERS(CMwCmdLog, CMwCmdLog::SMwMembers::Table)

void CMwCmdLog::Run()
{
    // A Log without text writes nothing, not even an empty line.
    if (!m_Text)
        return;
    // LogLine is shared, so it is cleared first; the text then gets a CRLF ending and is flushed
    // as one line.
    LogLine.Clear();
    LogLine.Append(m_Text->m_String);
    LogLine.Append("\r\n");
    LogFlush();
}

void CMwCmdLog::SetParentBlock(CMwCmdBlock* block)
{
    // The base records the block first; the text expression then gets the same block.
    CMwCmdInst::SetParentBlock(block);
    if (m_Text)
        m_Text->SetParentBlock(block);
}

void CMwCmdLog::SetThisNod(CMwNod* nod)
{
    if (m_Text)
        m_Text->SetThisNod(nod);
}

void CMwCmdLog::GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const
{
    if (m_Text)
        children.Add(m_Text.Get());
}

u32 CMwCmdLog::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CMwNod::ArchiveChunk(ar, chunkId);
    // The String text is passed as required, so a chunk without it fails the read.
    ScriptArchiveChild(ar, m_Text, CMwCmdExpString::ClassId, true, this, chunkId);
    return 0;
}
