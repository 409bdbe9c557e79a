// CMwCmdExpStringTrunc: operands and the cut.
#include "script/MwCmdExpStringTrunc.h"

#include "foundation/base/ClassicArchive.h"
#include "script/MwScriptArchive.h"

// Registers the class under CMwCmdExpString.
MW_REGISTER_CLASS(CMwCmdExpStringTrunc, CMwCmdExpString)

u32 CMwCmdExpStringTrunc::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // The String chunk has no body here, since Run computes m_String.
    if (chunkId == CMwCmdExpString::ClassId)
        return 0;
    if (chunkId != ClassId)
        return CMwCmdExpString::ArchiveChunk(ar, chunkId);
    // Source, Separator and IncludeSeparator in this order, each required, then the keep-left
    // flag.
    ScriptArchiveChild(ar, m_Source, CMwCmdExpString::ClassId, true, this, chunkId);
    ScriptArchiveChild(ar, m_Separator, CMwCmdExpString::ClassId, true, this, chunkId);
    ScriptArchiveChild(ar, m_IncludeSeparator, CMwCmdExpBool::ClassId, true, this, chunkId);
    ar.ArchiveBool(&m_KeepLeft);
    return 0;
}

void CMwCmdExpStringTrunc::Run()
{
    // With any operand missing, m_String keeps its previous text.
    if (!m_Source || !m_Separator || !m_IncludeSeparator)
        return;
    m_Source->Run();
    m_Separator->Run();
    m_IncludeSeparator->Run();
    m_String.SetString(m_Source->m_String);
    // For source "a.b.c" and separator ".", found is 1 and the separator length is 1: keep left
    // gives "a." with the separator or "a" without; keep right gives ".b.c" with it or "b.c"
    // without.
    const s32 found = m_String.Find(m_Separator->m_String.GetText());
    // Not found: m_String holds the whole source text.
    if (found < 0)
        return;
    const u32 at = static_cast<u32>(found);
    const u32 separatorLength = m_Separator->m_String.GetLength();
    const bool include = m_IncludeSeparator->m_Bool != 0;
    if (m_KeepLeft)
    {
        // With the separator, the length kept is at + separatorLength, which ends just after the
        // separator.
        m_String.KeepLeft(include ? at + separatorLength : at);
        return;
    }
    const u32 from = include ? at : at + separatorLength;
    // The tail is the length less from; from stays within the text because the separator was found
    // inside it.
    m_String.KeepRight(m_String.GetLength() - from);
}

void CMwCmdExpStringTrunc::SetParentBlock(CMwCmdBlock* block)
{
    CMwCmdExpString::SetParentBlock(block);
    // After the base, each operand that is present gets the block.
    for (CMwCmdExp* operand :
         {static_cast<CMwCmdExp*>(m_Source.Get()), static_cast<CMwCmdExp*>(m_Separator.Get()),
          static_cast<CMwCmdExp*>(m_IncludeSeparator.Get())})
        if (operand)
            operand->SetParentBlock(block);
}

void CMwCmdExpStringTrunc::SetThisNod(CMwNod* nod)
{
    // Each operand that is present gets the node.
    for (CMwCmdExp* operand :
         {static_cast<CMwCmdExp*>(m_Source.Get()), static_cast<CMwCmdExp*>(m_Separator.Get()),
          static_cast<CMwCmdExp*>(m_IncludeSeparator.Get())})
        if (operand)
            operand->SetThisNod(nod);
}

void CMwCmdExpStringTrunc::GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const
{
    // The operands are reported in archive order: source, separator, flag.
    if (m_Source)
        children.Add(m_Source.Get());
    if (m_Separator)
        children.Add(m_Separator.Get());
    if (m_IncludeSeparator)
        children.Add(m_IncludeSeparator.Get());
}

void CMwCmdExpStringTrunc::DropScriptChildren()
{
    // Drops all three references; Run then leaves the text as it is.
    m_Source.Reset();
    m_Separator.Reset();
    m_IncludeSeparator.Reset();
}
