// CPlugRessourceStrings: a list of strings, stored inline in the archive
// that holds it or in a text file whose entries are separated by a line
// holding only "%%" (the archive then keeps a reference to that file).
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/param/MwMemberInfo.h"
#include "plug/base/Plug.h"
#include "plug/text/PlugFileText.h"

class CPlugRessourceStrings : public CPlug
{
    MW_DECLARE_CLASS(CPlugRessourceStrings, 0x09052000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CPlug, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite})

public:
    // Between two entries of the text-file form.
    static constexpr char Separator[] = "\r\n%%\r\n";
    static constexpr u32 SeparatorLength = 6;

    CPlugRessourceStrings();
    ~CPlugRessourceStrings() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // Appends the pieces of the text file's text to the entries.
    void SplitText();
    // Rebuilds the text file's text from the entries and saves it to its file.
    void JoinText();

    // The pieces of a text cut at every separator, appended to out.
    static void Split(const CFastString& text, CFastBuffer<CFastString>& out);
    // The entries with a separator between each two.
    static void Join(const CFastBuffer<CFastString>& entries, CFastString& out);

    CFastBuffer<CFastString>& GetStrings() { return m_Strings; }
    CPlugFileText* GetTextFile() const { return m_TextFile.Get(); }
    void SetTextFile(CPlugFileText* file) { m_TextFile = file; }

private:
    // u32 count then the strings; reading replaces the entries (a count of 0
    // leaves them). The count is checked against the bytes that remain.
    void ArchiveInline(CClassicArchive& ar);

    CFastBuffer<CFastString> m_Strings;
    CMwNodRef<CPlugFileText> m_TextFile;
};
