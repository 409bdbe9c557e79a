/*
 * Maps a disk file's extension chain to a file resource class and supplies the base behaviour of
 * those resources. FindExtensionClass takes the chain from the name and walks s_ExtensionRows in
 * order, returning the first row whose chain is a case-blind suffix. GetClassIdOfFileName and
 * CreateFromExtension both rest on it, and the system layer reaches CreateFromExtension through
 * the hook that InstallFileClassHook sets. Every file operation first checks through DiskFileOf
 * that the node's file id is a disk-file id, and otherwise does nothing or answers 0.
 */
#include "plug/base/PlugFile.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/engine/MwEngine.h"
#include "foundation/param/MwMemberInfo.h"
#include "plug/image/PlugFileDds.h"
#include "plug/image/PlugFileJpg.h"
#include "plug/image/PlugFileTga.h"
#include "plug/text/PlugFileText.h"
#include "system/SystemFidFile.h"
#include "system/SystemFileSystem.h"
#include "system/SystemNodArchive.h"

#include <cstring>
#include <iterator>

MW_REGISTER_ABSTRACT(CPlugFile, CPlug)

struct CPlugFile::SMwMembers
{
    // The class's only member is a write-access action that runs ReGenerate, which reloads the
    // node from its own file and drops the result.
    static inline CMwMemberInfoAction ReGenerate =
        MwMemberAction(ClassId, "ReGenerate", MW_ACTION(CPlugFile, ReGenerate), "Regenerate", MwAccess_Write);
    static inline CMwMemberInfo* Table[] = {&ReGenerate};
};
MW_REGISTER_MEMBERS(CPlugFile, CPlugFile::SMwMembers::Table)

namespace
{
struct SExtensionRow
{
    const char* m_Chain; // the chain ends with it, case ignored
    SMwFactoryEntry m_Class;
};

// Tried in order: the shader texts before the general texts.
constexpr SExtensionRow s_ExtensionRows[] = {
    {".jpg", {CPlugFileJpg::ClassId, "CPlugFileJpg", nullptr}},
    {".tga", {CPlugFileTga::ClassId, "CPlugFileTga", nullptr}},
    {".dds", {CPlugFileDds::ClassId, "CPlugFileDds", nullptr}},
    {".avi", {0x09032000, "CPlugFileAvi", nullptr}},
    {".wav", {0x09031000, "CPlugFileWav", nullptr}},
    {".mid", {0x09035000, "CPlugFileMidi", nullptr}},
    {".midi", {0x09035000, "CPlugFileMidi", nullptr}},
    {".mp3", {0x09036000, "CPlugFileMp3", nullptr}},
    {".sty", {0x09038000, "CPlugFileStyle", nullptr}},
    {".cdm", {0x09039000, "CPlugFileChordMap", nullptr}},
    {".sgt", {0x0902D000, "CPlugFileSegment", nullptr}},
    {".tpl", {0x0903A000, "CPlugFileTemplate", nullptr}},
    {".spt", {0x09056000, "CPlugFileAudioScript", nullptr}},
    {".vsh.txt", {0x09042000, "CPlugFileVsh", nullptr}},
    {".vsh.cry", {0x09042000, "CPlugFileVsh", nullptr}},
    {".psh.txt", {0x09045000, "CPlugFilePsh", nullptr}},
    {".psh.cry", {0x09045000, "CPlugFilePsh", nullptr}},
    {".text.txt", {CPlugFileText::ClassId, "CPlugFileText", nullptr}},
    {".text.cry", {CPlugFileText::ClassId, "CPlugFileText", nullptr}},
    {".script.txt", {CPlugFileText::ClassId, "CPlugFileText", nullptr}},
    {".script.cry", {CPlugFileText::ClassId, "CPlugFileText", nullptr}},
    {".vpp.txt", {CPlugFileText::ClassId, "CPlugFileText", nullptr}},
    {".vpp.cry", {CPlugFileText::ClassId, "CPlugFileText", nullptr}},
    {".txt", {CPlugFileText::ClassId, "CPlugFileText", nullptr}},
    {".cry", {CPlugFileText::ClassId, "CPlugFileText", nullptr}},
};

const SMwFactoryEntry* FindExtensionClass(const char* fileName)
{
    CFastString chain;
    SplitFilePath(fileName, nullptr, nullptr, nullptr, &chain, nullptr);
    const u32 length = chain.GetLength();
    for (const SExtensionRow& row : s_ExtensionRows)
    {
        // The length check keeps the pointer inside the chain, so a row longer than the chain
        // cannot match. With the chain ".vsh.txt", the row ".vsh.txt" matches before ".txt" is
        // reached, so each longer row must stay above any shorter row it ends with.
        const u32 rowLength = static_cast<u32>(std::strlen(row.m_Chain));
        if (rowLength <= length &&
            CFastString(chain.GetText() + length - rowLength).CompareNoCase(row.m_Chain) == 0)
            return &row.m_Class;
    }
    return nullptr;
}

const CSystemFidFile* DiskFileOf(const CSystemFid* fid)
{
    // Null for a null id as well as for an id of any other class; the cast happens only after
    // IsKindOf succeeds.
    return fid && fid->IsKindOf(CSystemFidFile::ClassId) ? static_cast<const CSystemFidFile*>(fid) : nullptr;
}

CMwNod* CreateFromExtensionHook(CSystemFid* fid)
{
    return CPlugFile::CreateFromExtension(fid);
}

// Pairs the adapter, which only widens CPlugFile* to CMwNod*, with this class id for
// SetSystemFileClassHook.
const SSystemFileClassHook s_FileClassHook = {&CreateFromExtensionHook, CPlugFile::ClassId};
} // namespace

CPlugFile::CPlugFile() = default;

CPlugFile::~CPlugFile() = default;

u32 CPlugFile::Archive(CClassicArchive& ar)
{
    return ar.IsWriting() ? ArchiveWrite(ar) : ArchiveRead(ar);
}

u32 CPlugFile::ArchiveRead(CClassicArchive&)
{
    return 0;
}

u32 CPlugFile::ArchiveWrite(CClassicArchive&)
{
    return 0;
}

void CPlugFile::CreateResource(const CFastString&) {}

u32 CPlugFile::Reload()
{
    // Reads from the full path rather than the bare name, and returns ImportFromFile's result
    // unchanged.
    const CSystemFidFile* file = DiskFileOf(GetFid());
    if (!file)
        return 0;
    CFastString path;
    file->GetFullFileName(path);
    return ImportFromFile(path);
}

const char* CPlugFile::GetSaveExtension() const
{
    return nullptr;
}

void CPlugFile::ReGenerate()
{
    Reload();
}

u32 CPlugFile::GetClassIdOfFileName(const char* fileName)
{
    const SMwFactoryEntry* entry = FindExtensionClass(fileName);
    return entry ? entry->m_ClassId : 0;
}

CPlugFile* CPlugFile::CreateFromExtension(CSystemFid* fid)
{
    const CSystemFidFile* file = DiskFileOf(fid);
    if (!file)
        return nullptr;
    // Every row names a file class.
    return static_cast<CPlugFile*>(
        MwNewNodFromFactoryEntry(FindExtensionClass(file->GetFileName().GetText())));
}

void CPlugFile::InstallFileClassHook()
{
    SetSystemFileClassHook(&s_FileClassHook);
}

void CPlugFile::GetFileName(CFastString& out) const
{
    // SetString replaces out, so nothing from an earlier value remains when the id is a disk file.
    if (const CSystemFidFile* file = DiskFileOf(GetFid()))
        out.SetString(file->GetFileName());
}

void CPlugFile::GetFullFileName(CFastString& out) const
{
    if (const CSystemFidFile* file = DiskFileOf(GetFid()))
    {
        out.Clear();
        file->GetFullFileName(out);
    }
}

void CPlugFile::SaveToOwnFile()
{
    CFastString path;
    // Checked before GetFullFileName so that a node without a disk file never calls ExportToFile
    // with the empty path.
    if (!DiskFileOf(GetFid()))
        return;
    GetFullFileName(path);
    ExportToFile(path);
}
