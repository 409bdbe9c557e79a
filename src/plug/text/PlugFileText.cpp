/*
 * Holds a text file's contents as one string and moves it between disk, memory buffers and engine
 * archives. Load picks the stream form by file name: plain bytes, or a compressed block whose
 * bytes are combined with s_ScrambleKey. ReadText and WriteText do the conversion in each
 * direction, and Save renames both the file and its fid when scrambling.
 */
#include "plug/text/PlugFileText.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/param/MwMemberInfo.h"
#include "system/SystemFidFile.h"
#include "system/SystemFileStream.h"
#include "system/SystemFileSystem.h"

#include <memory>

MW_REGISTER_CLASS(CPlugFileText, CPlugFile)

struct CPlugFileText::SMwMembers
{
    static inline CMwMemberInfo Text =
        MwMemberValue(EMwType_String, ClassId, "Text", MW_FIELD(CPlugFileText, m_Text), "Text",
                      MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo* Table[] = {&Text};
};
MW_REGISTER_MEMBERS(CPlugFileText, CPlugFileText::SMwMembers::Table)

u32 CPlugFileText::s_ScrambleOnSave = 1;

namespace
{
// This is an exclusive-or with a fixed key, so the same routine both scrambles and unscrambles.
void Scramble(u8* bytes, u32 n)
{
    for (u32 i = 0; i < n; ++i)
        bytes[i] ^= CPlugFileText::s_ScrambleKey;
}

// The name's last extension is "cry", case ignored.
bool IsScrambledName(const CFastString& path)
{
    CFastString name;
    GetFileNameOfPath(path.GetText(), name);
    const s32 dot = name.ReverseFindChar('.');
    return dot >= 0 && CFastString(name.GetText() + dot + 1).CompareNoCase("cry") == 0;
}
} // namespace

CPlugFileText::CPlugFileText() = default;

CPlugFileText::~CPlugFileText() = default;

u32 CPlugFileText::ImportFromFile(const CFastString& path)
{
    return Load(path);
}

u32 CPlugFileText::ExportToFile(const CFastString& path)
{
    return Save(path);
}

u32 CPlugFileText::ArchiveRead(CClassicArchive& ar)
{
    ar.ArchiveString(&m_Text);
    return 0;
}

u32 CPlugFileText::ArchiveWrite(CClassicArchive& ar)
{
    ar.ArchiveString(&m_Text);
    return 0;
}

u32 CPlugFileText::ReadText(CClassicBuffer& stream, bool scrambled)
{
    const u32 n = stream.GetRemaining();
    // An empty stream is a valid empty text. This matches WriteText, which writes nothing for an
    // empty text.
    if (n == 0)
    {
        m_Text.Clear();
        return 1;
    }
    try
    {
        if (!scrambled)
        {
            m_Text.Resize(n);
            // The terminator after the n bytes keeps the text a C string.
            m_Text.GetData()[n] = 0;
            stream.Read(m_Text.GetData(), n);
            return 1;
        }
        std::unique_ptr<CClassicBufferMemory> block(stream.ReadCompressedBlock());
        if (!block)
        {
            m_Text.Clear();
            return 0;
        }
        Scramble(block->GetData(), block->GetSize());
        m_Text.SetBytes(block->GetSize(), block->GetData());
        return 1;
    }
    catch (const CClassicBufferException&)
    {
        m_Text.Clear();
        return 0;
    }
}

void CPlugFileText::WriteText(CClassicBuffer& stream, bool scrambled) const
{
    const u32 n = m_Text.GetLength();
    if (n == 0)
        return;
    if (!scrambled)
    {
        stream.Write(m_Text.GetText(), n);
        return;
    }
    CClassicBufferMemory copy;
    copy.Write(m_Text.GetText(), n);
    Scramble(copy.GetData(), n);
    stream.WriteCompressedBlock(copy);
}

u32 CPlugFileText::Load(const CFastString& path)
{
    if (!FileExists(path.GetText()))
        return 0;
    CSystemFileStream file;
    // A missing or unopenable file returns 0 and leaves the text unchanged.
    if (!file.Open(path.GetText(), false, false, false))
        return 0;
    // Worked case: "a.psh.cry" is unscrambled, while "a.psh.txt" is read as is.
    const u32 result = ReadText(file, IsScrambledName(path));
    file.Close();
    return result;
}

void CPlugFileText::MakeScrambledName(CFastString& fileName)
{
    // Worked case: "a.psh.txt" becomes "a.psh.cry", and "readme" becomes "readme.cry".
    const s32 dot = fileName.ReverseFindChar('.');
    if (dot >= 0)
        fileName.KeepLeft(static_cast<u32>(dot));
    fileName.Append(".cry");
}

u32 CPlugFileText::Save(const CFastString& path)
{
    CFastString folder;
    CFastString name;
    GetFolderOfPath(path.GetText(), folder);
    GetFileNameOfPath(path.GetText(), name);
    const bool scrambled = s_ScrambleOnSave != 0;
    if (scrambled)
    {
        MakeScrambledName(name);
        // The fid is renamed too, so it names the file actually written.
        if (GetFid() && GetFid()->IsKindOf(CSystemFidFile::ClassId))
            static_cast<CSystemFidFile*>(GetFid())->SetName(name.GetText());
    }
    folder.Append(name);
    CSystemFileStream file;
    if (!file.Open(folder.GetText(), true, true, true))
        return 0;
    WriteText(file, scrambled);
    // The save's result is the result of closing the stream.
    return file.Close();
}
