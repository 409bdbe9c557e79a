/*
 * Holds a list of strings stored either inline in the archive or in a text file joined with a
 * separator. Split and Join convert between one text and the entries. SplitText and JoinText apply
 * them to the attached file; JoinText also saves it. ArchiveChunk chooses the form: the second
 * chunk writes the file reference, or a null one followed by the inline entries, and reading uses
 * the stored-reference flag to decide which form follows.
 */
#include "plug/text/PlugRessourceStrings.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/Log.h"

#include <cstring>

MW_REGISTER_CLASS(CPlugRessourceStrings, CPlug)

struct CPlugRessourceStrings::SMwMembers
{
    // Exposes the entries as a read-write string container.
    static inline CMwMemberInfoContainer Strings =
        MwMemberContainer(MwContainerCode(EMwType_String, EMwForm_FastBuffer), ClassId, "Strings",
                          MW_FIELD(CPlugRessourceStrings, m_Strings), "Strings",
                          MwAccess_Read | MwAccess_Write, MwToolFlags_Default, MwAccess_Rights, "String");
    static inline CMwMemberInfo* Table[] = {&Strings};
};
MW_REGISTER_MEMBERS(CPlugRessourceStrings, CPlugRessourceStrings::SMwMembers::Table)

CPlugRessourceStrings::CPlugRessourceStrings() = default;

CPlugRessourceStrings::~CPlugRessourceStrings() = default;

void CPlugRessourceStrings::Split(const CFastString& text, CFastBuffer<CFastString>& out)
{
    u32 start = 0;
    const u32 length = text.GetLength();
    // For "a\r\n%%\r\nb" this gives "a" and "b". A text ending with the separator gives a trailing
    // empty entry, and an empty text gives one empty entry.
    for (;;)
    {
        // Exact bytes: the text may hold zeros, so search by memory.
        u32 found = length;
        // The bound stops a separator from being matched past the end of the text.
        for (u32 p = start; p + SeparatorLength <= length; ++p)
            if (std::memcmp(text.GetText() + p, Separator, SeparatorLength) == 0)
            {
                found = p;
                break;
            }
        CFastString& entry = out.Add(CFastString());
        entry.SetBytes(found - start, text.GetText() + start);
        // No separator was left, so the piece just added ran to the end of the text.
        if (found == length)
            return;
        start = found + SeparatorLength;
    }
}

void CPlugRessourceStrings::Join(const CFastBuffer<CFastString>& entries, CFastString& out)
{
    out.Clear();
    for (u32 i = 0; i < entries.GetCount(); ++i)
    {
        // No separator goes before the first entry or after the last, so Split gives the same
        // entries back when none holds the separator. Zero entries join to an empty text, which
        // Split reads as one empty entry.
        if (i != 0)
            out.AppendBytes(SeparatorLength, Separator);
        out.AppendBytes(entries[i].GetLength(), entries[i].GetText());
    }
}

void CPlugRessourceStrings::SplitText()
{
    if (m_TextFile)
        Split(m_TextFile->GetText(), m_Strings);
}

void CPlugRessourceStrings::JoinText()
{
    if (!m_TextFile)
        return;
    CFastString text;
    Join(m_Strings, text);
    m_TextFile->SetText(text);
    // Joining also writes the file to disk.
    m_TextFile->SaveToOwnFile();
}

void CPlugRessourceStrings::ArchiveInline(CClassicArchive& ar)
{
    u32 count = m_Strings.GetCount();
    ar.ArchiveNat32(&count);
    if (ar.IsWriting())
    {
        if (count)
            ar.ArchiveString(m_Strings.GetData(), count);
        return;
    }
    if (count == 0)
        return;
    // A string takes at least its u32 length (one line in a text archive).
    const u64 least = ar.IsText() ? u64(count) : u64(count) * 4u;
    // For example, 1000 strings in a binary archive need at least 4000 bytes left, or the read
    // throws before any allocation.
    if (!ar.GetBuffer() || least > ar.GetBuffer()->GetRemaining())
        throw CClassicBufferException(0, CFastString("string count beyond the data"));
    // The old entries are dropped only after the count has passed the check.
    m_Strings.Clear();
    m_Strings.SetCount(count);
    ar.ArchiveString(m_Strings.GetData(), count);
}

u32 CPlugRessourceStrings::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // The first chunk is always inline.
    if (chunkId == ClassId)
    {
        ArchiveInline(ar);
        return 0;
    }
    if (chunkId != ClassId + 1)
        return CPlug::ArchiveChunk(ar, chunkId);

    // In the resources-inline form the entries always go inline; the table
    // keeps its text file.
    const bool inlineForm = ar.IsRFlagSet();
    // A null file here means the entries are written inline.
    CPlugFileText* file = inlineForm ? nullptr : m_TextFile.Get();
    if (ar.IsWriting())
    {
        // The file is brought up to date and saved before its reference is written, so it matches
        // what the archive points to.
        if (file)
            JoinText();
        CMwNod* nod = file;
        ar.ArchiveNodRef(nod);
        if (!file)
            ArchiveInline(ar);
        return 0;
    }

    CMwNod* nod = nullptr;
    ar.ArchiveNodRef(nod);
    // No stored reference means the writer put the entries inline right after it.
    if (!ar.WasLastNodRefStored())
    {
        ArchiveInline(ar);
        return 0;
    }
    // A stored reference: the entries are in the file, whatever came of it.
    if (!nod || !nod->IsKindOf(CPlugFileText::ClassId))
    {
        // A load failure is only logged; the chunk still succeeds and the entries stay as they
        // were.
        LogLine.Clear();
        LogLine.Append("String table: its text file could not be loaded\r\n");
        LogFlush();
        return 0;
    }
    CMwNodRef<CPlugFileText> text = static_cast<CPlugFileText*>(nod);
    Split(text->GetText(), m_Strings);
    if (!inlineForm)
        m_TextFile = text;
    return 0;
}
