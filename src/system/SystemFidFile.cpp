/*
 * Implements the disk file id: a name relative to its folder, a cached byte size, and read-only
 * and exists bits refreshed by UpdateInfo, plus computed reflected members for size, read-only
 * state and full path. Full paths are built by appending the folder's GetFullPath and the name.
 * That path feeds the disk queries in CanWrite, UpdateInfo and Exists. Built-in file ids archive
 * their index in place of their name.
 */
#include "system/SystemFidFile.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwParam.h"
#include "system/SystemFids.h"
#include "system/SystemFileStream.h"
#include "system/SystemFileSystem.h"

MW_REGISTER_CLASS(CSystemFidFile, CSystemFid)

namespace
{
enum : u32
{
    // The ids are consecutive from ByteSize, so the order of this list fixes each member's id.
    Member_ByteSize = 0x0B00A000,
    Member_ByteSizeEd,
    Member_IsReadOnly,
    Member_FileName,
    Member_FullFileName,
};
constexpr u32 Computed = MwAccess_Read | MwAccess_VirtualGet;
// The text FullFileName reads into, overwritten by each read.
CFastString s_FullFileNameText;
} // namespace

struct CSystemFidFile::SMwMembers
{
    using C = CSystemFidFile;
    static inline CMwMemberInfo ByteSize =
        MwMemberValue(EMwType_Natural, Member_ByteSize, "ByteSize", MW_NO_FIELD, "Size (Kb)", Computed);
    static inline CMwMemberInfo ByteSizeEd = MwMemberValue(EMwType_Natural, Member_ByteSizeEd, "ByteSizeEd",
                                                           MW_NO_FIELD, "Size (variable unit)", Computed);
    static inline CMwMemberInfo IsReadOnly =
        MwMemberValue(EMwType_Bool, Member_IsReadOnly, "IsReadOnly", MW_NO_FIELD, "Read only",
                      Computed | MwAccess_Write | MwAccess_VirtualSet);
    static inline CMwMemberInfo FileName = MwMemberValue(EMwType_String, Member_FileName, "FileName",
                                                         MW_FIELD(C, m_FileName), "File name", MwAccess_Read);
    static inline CMwMemberInfo FullFileName = MwMemberValue(
        EMwType_String, Member_FullFileName, "FullFileName", MW_NO_FIELD, "Full filename", Computed);
    static inline CMwMemberInfo* const Table[] = {&ByteSize, &ByteSizeEd, &IsReadOnly, &FileName,
                                                  &FullFileName};
};
MW_REGISTER_MEMBERS(CSystemFidFile, CSystemFidFile::SMwMembers::Table)

CSystemFidFile::CSystemFidFile() : m_BuiltInIndex(0), m_Unused(0), m_ByteSize(0)
{
    m_Kind = Kind_Disk;
    // A new disk file id starts with all stale bits set and is treated as read-only until
    // UpdateInfo has asked the disk.
    m_Flags |= Flag_StaleMask | Flag_ReadOnly;
}

CSystemFidFile::~CSystemFidFile() = default;

bool CSystemFidFile::IsSameFile(const CSystemFid* other) const
{
    if (!other || other->GetFolder() != m_Folder)
        return false;
    // GetFileNamePtr is non-const, hence the cast. File ids without a name, such as memory ones,
    // never match.
    const CFastString* name = const_cast<CSystemFid*>(other)->GetFileNamePtr();
    return name && name->CompareNoCase(m_FileName) == 0;
}

void CSystemFidFile::CopyFidFrom(const CSystemFid* other)
{
    CSystemFid::CopyFidFrom(other);
    // The name is copied only when the other file id has one; OnNameChanged runs in both cases.
    if (const CFastString* name = const_cast<CSystemFid*>(other)->GetFileNamePtr())
        m_FileName.SetString(*name);
    OnNameChanged();
}

void CSystemFidFile::ArchiveName(CClassicArchive& ar)
{
    if (m_Kind & Kind_BuiltIn)
        ar.ArchiveNat32(&m_BuiltInIndex);
    else
        ar.ArchiveString(&m_FileName);
}

u32 CSystemFidFile::CanWrite()
{
    CFastString path;
    GetFullFileName(path);
    u32 exists = 0;
    const u32 readOnly = IsFileReadOnly(path.GetText(), &exists);
    // Writing is allowed when the file is absent or not read-only.
    return exists && readOnly ? 0 : 1;
}

void CSystemFidFile::OnAttached()
{
    CSystemFid::OnAttached();
    OnNameChanged();
}

void CSystemFidFile::UpdateInfo(const char* path)
{
    // Once the stale bits are cleared, later calls return at once until something sets them again,
    // as FindFidByPath does.
    if (!(m_Flags & Flag_StaleMask))
        return;
    CFastString full;
    if (path)
        full.Set(path);
    else
        GetFullFileName(full);
    u32 exists = 0;
    const u32 readOnly = IsFileReadOnly(full.GetText(), &exists);
    // Both bits are replaced together. The size is refreshed only for an existing file; otherwise
    // the old size stays.
    m_Flags = (m_Flags & ~(Flag_ReadOnly | Flag_Exists)) | (readOnly ? u32{Flag_ReadOnly} : 0u) |
              (exists ? u32{Flag_Exists} : 0u);
    if (exists)
        m_ByteSize = GetFileSize64(full.GetText());
    // Clearing the stale bits is what makes the next UpdateInfo skip the disk.
    m_Flags &= ~Flag_StaleMask;
}

u32 CSystemFidFile::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    if (!member)
        return CSystemFid::VirtualGet(path, out);
    const CFastString* text = nullptr;
    u32 number = 0;
    switch (member->m_MemberId)
    {
    case Member_ByteSize:
        // Shifting by 10 truncates to whole kilobytes: 5000 bytes reads as 4.
        number = static_cast<u32>(m_ByteSize >> 10);
        break;
    case Member_ByteSizeEd:
        number = SystemSizeInUnit(m_ByteSize);
        break;
    case Member_IsReadOnly:
        // This reads the cached bit, which reflects the disk only after UpdateInfo has run.
        number = (m_Flags & Flag_ReadOnly) ? 1 : 0;
        break;
    case Member_FullFileName:
        // The shared text is cleared first because GetFullFileName appends.
        s_FullFileNameText.Clear();
        GetFullFileName(s_FullFileNameText);
        text = &s_FullFileNameText;
        break;
    // FileName is read from its field, so it and any unknown id fall through to the base.
    default:
        return CSystemFid::VirtualGet(path, out);
    }
    return SystemAnswerComputed(path, out, text, number);
}

u32 CSystemFidFile::VirtualSet(CMwMemberPath* path, const void* value)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    if (member && member->m_MemberId == Member_IsReadOnly)
    {
        // The member is popped and success reported, so callers see no error.
        path->Pop(nullptr);
        return MwParam_Ok; // computed from the disk: a set does nothing
    }
    return CSystemFid::VirtualSet(path, value);
}

void CSystemFidFile::OnNameChanged() {}

void CSystemFidFile::OnScan() {}

void CSystemFidFile::SetName(const char* name)
{
    m_FileName.Set(name ? name : "");
    OnNameChanged();
}

void CSystemFidFile::GetFullFileName(CFastString& out) const
{
    // Without a folder only the name is appended. Output is appended, so callers must pass an
    // empty string to get just the path.
    if (m_Folder)
    {
        CFastString folder;
        m_Folder->GetFullPath(folder);
        out.Append(folder);
    }
    out.Append(m_FileName);
}

u32 CSystemFidFile::GetPathFrom(const CSystemFids* ancestor, CFastString& out) const
{
    if (!m_Folder)
        return 0;
    CFastString path;
    // When the folder is not below the ancestor, nothing is appended and 0 is returned.
    if (!m_Folder->GetPathFrom(path, ancestor))
        return 0;
    out.Append(path);
    out.Append(m_FileName);
    return 1;
}

u32 CSystemFidFile::Exists(const char* path) const
{
    // A given path is tested as is; otherwise this file id's full path is built and tested.
    if (path)
        return FileExists(path);
    CFastString full;
    GetFullFileName(full);
    return FileExists(full.GetText());
}

void CSystemFidFile::GetClassSuffix(CFastString& out) const
{
    GetClassSuffixOfPath(m_FileName.GetText(), out);
}

void CSystemFidFile::MakeArchiveName(CFastString& out, const char* suffix) const
{
    CFastString stripped;
    GetPathWithoutExtensions(m_FileName.GetText(), stripped);
    // Extensions are stripped from the name, then the suffix and ".knv" are appended. For example,
    // a stripped name "Map" with suffix "_1" gives "Map_1.knv".
    out.Format("%s%s.knv", stripped.GetText(), suffix ? suffix : "");
}

void CSystemFidFile::GetIconIndex(u32& image, u32& selected) const
{
    const u32 readOnly = (m_Flags & Flag_ReadOnly) ? 1 : 0;
    // Picks one of four indices from the read-only bit and whether a node is loaded; the selected
    // image is the same index.
    image = readOnly ? (m_Nod ? 15 : 14) : (m_Nod ? 17 : 16);
    selected = image;
}

s32 CSystemFidFile::CompareNames(const CSystemFidFile* a, const CSystemFidFile* b)
{
    // Negative, zero or positive as the names order ignoring case.
    return a->m_FileName.CompareNoCase(b->m_FileName);
}
