// CPlugFileText: one text file held in memory as a single string.
//
// On disk a text is plain (".txt": its bytes) or scrambled (".cry": one
// compressed block, u32 text length, u32 packed length, LZO1X-1 data, whose
// bytes are the text's bytes each exclusive-or s_ScrambleKey). Reading picks
// the form by the name's last extension; writing always scrambles and
// renames the file to ".cry". Inside an engine archive the text is one plain
// string.
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "plug/base/PlugFile.h"

class CClassicBuffer;

class CPlugFileText : public CPlugFile
{
    MW_DECLARE_CLASS(CPlugFileText, 0x09041000)
    MW_DECLARE_MEMBERS();

public:
    // Writing produces the scrambled form (nothing changes it).
    static u32 s_ScrambleOnSave;
    // Combined with every byte of a scrambled text (docs/plug.md).
    static constexpr u8 s_ScrambleKey = 0x5A;

    CPlugFileText();
    ~CPlugFileText() override;

    u32 ImportFromFile(const CFastString& path) override;
    u32 ExportToFile(const CFastString& path) override;
    // The text as one string, in the archive's direction; 0.
    u32 ArchiveRead(CClassicArchive& ar) override;
    u32 ArchiveWrite(CClassicArchive& ar) override;

    // Reads the file at the path; 0 when it cannot be opened or its block is
    // damaged.
    u32 Load(const CFastString& path);
    // Writes the file (scrambled, renamed to ".cry"); 0 when it cannot be
    // written.
    u32 Save(const CFastString& path);

    // The whole stream from its position as the text: scrambled or plain.
    // 0 for a damaged block (the text is then empty).
    u32 ReadText(CClassicBuffer& stream, bool scrambled);
    // The text in the scrambled form (nothing for an empty text), or plain.
    void WriteText(CClassicBuffer& stream, bool scrambled) const;

    // The name a save writes: after the last dot "cry" (".cry" appended to a
    // name without a dot).
    static void MakeScrambledName(CFastString& fileName);

    const CFastString& GetText() const { return m_Text; }
    void SetText(const char* text) { m_Text.Set(text); }
    void SetText(const CFastString& text) { m_Text.SetString(text); }

protected:
    CFastString m_Text;
};
