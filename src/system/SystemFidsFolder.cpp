/*
 * A named folder below a drive. It offers computed members (sizes in two units and the full path)
 * through VirtualGet. UpdateInfo recomputes its size, loaded and read-only state from its file ids
 * and from the values its sub-folders last stored. StartAsyncScan installs a frame command that
 * calls ScanStep. ScanStep advances m_LeafCursor over the file ids, one per frame. It then
 * advances m_FolderCursor over the sub-folders, starting each one's scan only after the previous
 * one has finished. StopScan removes the command.
 */
#include "system/SystemFidsFolder.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwParam.h"
#include "system/SystemFidFile.h"
#include "system/SystemFileSystem.h"

MW_REGISTER_CLASS(CSystemFidsFolder, CSystemFids)

namespace
{
// The member ids follow the class id: ByteSize equals it, and the next three members take +1, +2
// and +3.
enum : u32
{
    FolderMember_ByteSize = 0x0B00B000,
    FolderMember_ByteSizeEd,
    FolderMember_DirName,
    FolderMember_FullDirName,
};
// These members have no field, so VirtualGet computes each read.
constexpr u32 FolderComputed = MwAccess_Read | MwAccess_VirtualGet;
// One buffer serves every folder. The text that FullDirName answers is overwritten by the next
// FullDirName read on any folder.
CFastString s_FullDirNameText;

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}
} // namespace

struct CSystemFidsFolder::SMwMembers
{
    using C = CSystemFidsFolder;
    static inline CMwMemberInfo ByteSize = MwMemberValue(EMwType_Natural, FolderMember_ByteSize, "ByteSize",
                                                         MW_NO_FIELD, "Size (Kb)", FolderComputed);
    static inline CMwMemberInfo ByteSizeEd =
        MwMemberValue(EMwType_Natural, FolderMember_ByteSizeEd, "ByteSizeEd", MW_NO_FIELD,
                      "Size (variable unit)", FolderComputed);
    static inline CMwMemberInfo DirName = MwMemberValue(EMwType_String, FolderMember_DirName, "DirName",
                                                        MW_FIELD(C, m_DirName), "Dir name", MwAccess_Read);
    static inline CMwMemberInfo FullDirName =
        MwMemberValue(EMwType_String, FolderMember_FullDirName, "FullDirName", MW_NO_FIELD, "Full dir name",
                      FolderComputed);
    static inline CMwMemberInfo* const Table[] = {&ByteSize, &ByteSizeEd, &DirName, &FullDirName};
};
MW_REGISTER_MEMBERS(CSystemFidsFolder, CSystemFidsFolder::SMwMembers::Table)

CSystemFidsFolder::CSystemFidsFolder()
    : m_LeafCursor(0), m_FolderCursor(0), m_Unused(0), m_Size(0), m_AnyLoaded(0), m_AllReadOnly(1)
{
}

CSystemFidsFolder::~CSystemFidsFolder()
{
    // The command was built with this folder, so it is uninstalled before the folder goes.
    StopScan();
}

u32 CSystemFidsFolder::IsSubFolder() const
{
    return 1;
}

CSystemFids* CSystemFidsFolder::CreateEmpty() const
{
    return new CSystemFidsFolder;
}

u32 CSystemFidsFolder::IsSame(const CSystemFids* other) const
{
    // Only another folder can match, and names compare ignoring case, so "Data" and "DATA" are the
    // same.
    return other->IsKindOf(CSystemFidsFolder::ClassId) &&
                   static_cast<const CSystemFidsFolder*>(other)->m_DirName.CompareNoCase(m_DirName) == 0
               ? 1
               : 0;
}

void CSystemFidsFolder::ArchiveTree(CClassicArchive& ar, CSystemFileSystem* factory)
{
    if (ar.IsWriting())
    {
        ar.WriteString(&m_DirName);
    }
    else
    {
        ar.ReadString(&m_DirName);
        // A bad name throws before any sub-folder is read.
        if (!IsValidDataNamePart(m_DirName.GetText()))
            throw CClassicBufferException(1, CFastString("bad folder name"));
    }
    // The name comes before the sub-folders both ways, so reading and writing stay in the same
    // order.
    CSystemFids::ArchiveTree(ar, factory);
}

void CSystemFidsFolder::InsertFid(CSystemFid* fid, bool add)
{
    InsertByParts(fid, add, "\\/");
}

u32 CSystemFidsFolder::ClaimFid(CSystemFid* fid)
{
    CFastString* name = fid->GetFileNamePtr();
    const u32 n = m_DirName.GetLength();
    // The name must be longer than DirName and have a separator right after it. With DirName
    // "Data", "data/x.gbx" (10 chars) passes and keeps its last 10-4-1 = 5 chars, "x.gbx". "Data"
    // alone fails.
    if (!name || n == 0 || name->GetLength() <= n || !IsSeparator(name->GetText()[n]) ||
        name->CompareNoCase(m_DirName, n) != 0)
        return 0;
    name->KeepRight(name->GetLength() - n - 1);
    fid->SetFolder(this);
    return 1;
}

void CSystemFidsFolder::CopyFidsFrom(const CSystemFids* other)
{
    if (other->IsKindOf(CSystemFidsFolder::ClassId))
        m_DirName.SetString(static_cast<const CSystemFidsFolder*>(other)->m_DirName);
}

u32 CSystemFidsFolder::GetName(CFastString& out) const
{
    out.Append(m_DirName);
    return 1;
}

void CSystemFidsFolder::GetFullPath(CFastString& out) const
{
    // Recursing to the root builds, for example, "C:\Data\Sub\", since the drive adds its own
    // backslash.
    if (m_Parent)
        m_Parent->GetFullPath(out);
    out.Append(m_DirName);
    out.Append("\\");
}

u32 CSystemFidsFolder::GetPathFrom(CFastString& out, const CSystemFids* ancestor) const
{
    if (ancestor == this)
        return 1;
    // Text is added only after the parent chain reaches ancestor, so out is unchanged when 0 is
    // returned. From drive to Sub, this gives "Data\Sub\".
    if (!m_Parent || !m_Parent->GetPathFrom(out, ancestor))
        return 0;
    out.Append(m_DirName);
    out.Append("\\");
    return 1;
}

void CSystemFidsFolder::OnChanged()
{
    CSystemFids::OnChanged();
    OnDirNameChanged();
}

void CSystemFidsFolder::UpdateInfo(bool foldersOnly, bool enable)
{
    CSystemFids::UpdateInfo(foldersOnly, enable);
    // For an empty folder the sums stay at size 0, nothing loaded and all read-only.
    m_Size = 0;
    m_AnyLoaded = 0;
    m_AllReadOnly = 1;
    for (CSystemFid* leaf : m_Leaves)
    {
        if (leaf->IsKindOf(CSystemFidFile::ClassId))
            m_Size += static_cast<CSystemFidFile*>(leaf)->GetByteSize();
        if (leaf->GetNod())
            m_AnyLoaded = 1;
        if (!(leaf->GetFlags() & CSystemFid::Flag_ReadOnly))
            m_AllReadOnly = 0;
    }
    for (CSystemFids* tree : m_Trees)
    {
        // Sub-trees that are not folders add nothing to the sums.
        if (!tree->IsKindOf(CSystemFidsFolder::ClassId))
            continue;
        const CSystemFidsFolder* sub = static_cast<const CSystemFidsFolder*>(tree);
        m_Size += sub->m_Size;
        m_AnyLoaded |= sub->m_AnyLoaded;
        m_AllReadOnly &= sub->m_AllReadOnly;
    }
}

u32 CSystemFidsFolder::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    if (!member)
        return CSystemFids::VirtualGet(path, out);
    const CFastString* text = nullptr;
    u32 number = 0;
    switch (member->m_MemberId)
    {
    case FolderMember_ByteSize:
        // Bytes to Kb, truncated: 1536 bytes answers 1.
        number = static_cast<u32>(m_Size >> 10);
        break;
    case FolderMember_ByteSizeEd:
        number = SystemSizeInUnit(m_Size);
        break;
    case FolderMember_FullDirName:
        // GetFullPath appends, so the shared buffer is emptied first.
        s_FullDirNameText.Clear();
        GetFullPath(s_FullDirNameText);
        text = &s_FullDirNameText;
        break;
    // DirName has a field, so it falls to the base read along with any unknown id.
    default:
        return CSystemFids::VirtualGet(path, out);
    }
    return SystemAnswerComputed(path, out, text, number);
}

void CSystemFidsFolder::GetImageIndex(u32& image, u32& selected) const
{
    // Image 11 marks a folder with a loaded file id, otherwise 10; both slots get the same value.
    image = selected = m_AnyLoaded ? 11 : 10;
}

void CSystemFidsFolder::OnDirNameChanged() {}

void CSystemFidsFolder::SetDirName(const char* name)
{
    m_DirName.Set(name ? name : "");
    OnDirNameChanged();
}

void CSystemFidsFolder::StartAsyncScan()
{
    // A running scan is neither restarted nor reset.
    if (m_ScanCmd)
        return;
    m_ScanCmd = new CMwCmdFastCall(this, &CSystemFidsFolder::ScanStep);
    m_ScanCmd->SetScheme(EMwScheme_Update);
    m_ScanCmd->Install();
    m_LeafCursor = 0;
    m_FolderCursor = 0;
}

void CSystemFidsFolder::ScanStep()
{
    // One file id per frame; the sub-folders wait until all file ids have been visited.
    if (m_LeafCursor < m_Leaves.GetCount())
    {
        CSystemFid* leaf = m_Leaves[m_LeafCursor++];
        if (leaf->IsKindOf(CSystemFidFile::ClassId))
            static_cast<CSystemFidFile*>(leaf)->OnScan();
        return;
    }
    // A sub-folder still scanning holds back the next one, so the scan goes depth first, one
    // folder at a time.
    if (m_FolderCursor > 0)
    {
        CSystemFids* previous = m_Trees[m_FolderCursor - 1];
        if (previous->IsKindOf(CSystemFidsFolder::ClassId) &&
            static_cast<CSystemFidsFolder*>(previous)->IsScanning())
            return;
    }
    // Past the last sub-folder, the scan ends. A folder with no file ids and no sub-folders stops
    // on its first step.
    if (m_FolderCursor >= m_Trees.GetCount())
    {
        StopScan();
        return;
    }
    // A sub-tree that is not a folder is still counted and passed over.
    CSystemFids* next = m_Trees[m_FolderCursor++];
    if (next->IsKindOf(CSystemFidsFolder::ClassId))
        static_cast<CSystemFidsFolder*>(next)->StartAsyncScan();
}

void CSystemFidsFolder::StopScan()
{
    if (!m_ScanCmd)
        return;
    // Not scanning from here on, even while the command goes.
    const CMwNodRef<CMwCmdFastCall> cmd = std::move(m_ScanCmd);
    // The local reference is released only after Uninstall returns.
    cmd->Uninstall();
}
