/*
 * Implements the folder node of the file-id tree: sub-folders (Trees) and file ids (Leaves) with
 * parent and root links, path lookups that can create folders and file ids from disk or on demand,
 * disk rescans, recursive archiving of the folder shape, and mark-based tree operations. The base
 * GetName, GetFullPath, ClaimFid and IsSame return fixed answers here, and the lookups, scans and
 * merges all go through them. m_Mark is one word reused by several passes: a flag, a counter, a
 * depth-first number or a pointer to a counterpart folder. Each pass must therefore start from
 * ClearMarks or a fresh numbering, and passes must not interleave.
 */
#include "system/SystemFids.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwParam.h"
#include "system/SystemFidFile.h"
#include "system/SystemFidsFolder.h"
#include "system/SystemFileStream.h"
#include "system/SystemFileSystem.h"

#include <algorithm>
#include <string>
#include <vector>

MW_REGISTER_CLASS(CSystemFids, CMwNod)

struct CSystemFids::SMwMembers
{
    using C = CSystemFids;
    static inline CMwMemberInfoContainer Trees = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_FastBuffer), 0x0B009000, "Trees", MW_FIELD(C, m_Trees),
        "Folders", MwAccess_Read, MwToolFlags_Default, MwAccess_Read, "Nod", &CSystemFids::s_MwClassInfo);
    static inline CMwMemberInfoContainer Leaves = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_FastBuffer), 0x0B009001, "Leaves", MW_FIELD(C, m_Leaves),
        "Files", MwAccess_Read, MwToolFlags_Default, MwAccess_Read, "Nod", &CSystemFid::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Trees, &Leaves};
};
MW_REGISTER_MEMBERS(CSystemFids, CSystemFids::SMwMembers::Table)

CSystemFids::CSystemFids() : m_Mark(0), m_Parent(nullptr), m_Root(this) {}

// Does not free sub-folders or file ids; DeleteAll does that.
CSystemFids::~CSystemFids() = default;

u32 CSystemFids::IsSubFolder() const
{
    return 0;
}

CSystemFids* CSystemFids::CreateEmpty() const
{
    return new CSystemFids;
}

u32 CSystemFids::IsSame(const CSystemFids*) const
{
    return 1;
}

void CSystemFids::ArchiveTree(CClassicArchive& ar, CSystemFileSystem* factory)
{
    if (ar.IsWriting())
    {
        // Writing stores only the sub-folder count, then each sub-folder recursively.
        u32 count = m_Trees.GetCount();
        ar.WriteNat32(&count);
        for (CSystemFids* tree : m_Trees)
            tree->ArchiveTree(ar, factory);
        return;
    }
    // s_ReadDepth is shared by every read, so nesting is capped at MaxTreeDepth across the whole
    // recursive read.
    if (s_ReadDepth >= MaxTreeDepth)
        throw CClassicBufferException(1, CFastString("folder tree too deep"));
    ++s_ReadDepth;
    try
    {
        ReadTree(ar, factory, s_ReadDepth);
    }
    catch (...)
    {
        // The depth is restored on failure too; otherwise a failed read would leave later reads
        // with less room.
        --s_ReadDepth;
        throw;
    }
    --s_ReadDepth;
}

void CSystemFids::ReadTree(CClassicArchive& ar, CSystemFileSystem* factory, u32)
{
    u32 count = 0;
    ar.ReadNat32(&count);
    // Every folder takes at least four bytes (its name and its own count).
    const CClassicBuffer* stream = ar.GetBuffer();
    // Each folder needs at least four bytes, so a count above a quarter of the remaining bytes is
    // refused before anything is allocated. For example, 40 bytes left allows at most 10 folders.
    if (!stream || count > stream->GetRemaining() / 4)
        throw CClassicBufferException(1, CFastString("folder count beyond the data"));
    const u32 before = m_Trees.GetCount();
    try
    {
        for (u32 i = 0; i < count; ++i)
        {
            // With no file system given, plain folders are created.
            CSystemFids* folder = factory ? factory->CreateFolder() : new CSystemFidsFolder;
            AddTree(folder);
            folder->ArchiveTree(ar, factory);
        }
    }
    catch (...)
    {
        // On failure, every folder added by this call is removed and freed with its contents, so
        // the tree is as it was before the read.
        while (m_Trees.GetCount() > before)
        {
            CSystemFids* folder = m_Trees[m_Trees.GetCount() - 1];
            m_Trees.RemoveLast();
            folder->DeleteAll();
            delete folder;
        }
        throw;
    }
}

void CSystemFids::InsertFid(CSystemFid* fid, bool add)
{
    CSystemFids* folder = fid->GetFolder();
    // A file id that already belongs to another folder is handed to that folder.
    if (folder && folder != this)
    {
        folder->InsertFid(fid, add);
        return;
    }
    // With add false nothing is stored; the file id only keeps its folder.
    if (add)
        AddLeafOnce(fid);
}

u32 CSystemFids::ClaimFid(CSystemFid* fid)
{
    // The base accepts every file id and takes it as its own.
    fid->SetFolder(this);
    return 1;
}

void CSystemFids::CopyFidsFrom(const CSystemFids*) {}

u32 CSystemFids::GetName(CFastString&) const
{
    return 0;
}

void CSystemFids::GetFullPath(CFastString&) const {}

u32 CSystemFids::GetPathFrom(CFastString&, const CSystemFids*) const
{
    // The base reports success without appending anything.
    return 1;
}

void CSystemFids::OnTreeAdded(CSystemFids*) {}

void CSystemFids::OnLeafAdded(CSystemFid*) {}

// The rescan path comes from GetFullPath, so a folder whose full path is empty scans with an empty
// base.
void CSystemFids::Rescan(bool recursive)
{
    CFastString path;
    GetFullPath(path);
    ScanFolder(path.GetText(), recursive);
}

void CSystemFids::Refresh(bool recursive)
{
    Rescan(recursive);
    UpdateInfo(false, recursive);
}

void CSystemFids::OnChanged()
{
    // Change notices climb to the root.
    if (m_Parent)
        m_Parent->OnChanged();
}

void CSystemFids::UpdateInfo(bool foldersOnly, bool enable)
{
    // Does nothing when disabled. foldersOnly skips this folder's file ids but still recurses.
    if (!enable)
        return;
    if (!foldersOnly)
        for (CSystemFid* leaf : m_Leaves)
            leaf->UpdateInfo(nullptr);
    for (CSystemFids* tree : m_Trees)
        tree->UpdateInfo(foldersOnly, enable);
}

CSystemFids* CSystemFids::GetRoot() const
{
    // Walks parent links rather than trusting m_Root.
    const CSystemFids* folder = this;
    while (folder->m_Parent)
        folder = folder->m_Parent;
    return const_cast<CSystemFids*>(folder);
}

void CSystemFids::AddLeaf(CSystemFid* fid)
{
    fid->SetFolder(this);
    m_Leaves.Add(fid);
    OnLeafAdded(fid);
}

void CSystemFids::AddLeafOnce(CSystemFid* fid)
{
    if (std::find(m_Leaves.begin(), m_Leaves.end(), fid) == m_Leaves.end())
        AddLeaf(fid);
}

void CSystemFids::AddTree(CSystemFids* folder)
{
    // Parent and root are set before OnTreeAdded, so the hook sees the folder already linked.
    folder->m_Parent = this;
    folder->m_Root = m_Root;
    m_Trees.Add(folder);
    OnTreeAdded(folder);
}

void CSystemFids::RemoveLeaf(CSystemFid* fid)
{
    CSystemFid** at = std::find(m_Leaves.begin(), m_Leaves.end(), fid);
    if (at == m_Leaves.end())
        return;
    // Clearing the folder first keeps the file id's destructor from calling back here. The removal
    // swaps in the last leaf, so leaf order is not kept.
    fid->SetFolder(nullptr);
    *at = m_Leaves[m_Leaves.GetCount() - 1];
    m_Leaves.RemoveLast();
}

void CSystemFids::DeleteAll()
{
    for (CSystemFid* leaf : m_Leaves)
    {
        // The folder is cleared before each delete; otherwise the destructor's RemoveLeaf would
        // alter m_Leaves during this loop.
        leaf->SetFolder(nullptr);
        delete leaf;
    }
    m_Leaves.Clear();
    for (CSystemFids* tree : m_Trees)
    {
        tree->DeleteAll();
        delete tree;
    }
    m_Trees.Clear();
}

bool CSystemFids::TryInsertFid(CSystemFid* fid, bool add)
{
    // When ClaimFid refuses, the file id is left to other folders.
    if (!ClaimFid(fid))
        return false;
    // Sub-folders are tried in order and the first to accept wins; otherwise it is inserted here.
    for (u32 i = 0; i < m_Trees.GetCount(); ++i)
        if (m_Trees[i]->TryInsertFid(fid, add))
            return true;
    InsertFid(fid, add);
    return true;
}

CSystemFids* CSystemFids::FindSubFolder(const char* name, bool createIfOnDisk)
{
    const CFastString wanted(name ? name : "");
    CFastString own;
    for (CSystemFids* tree : m_Trees)
    {
        own.Clear();
        // Matches on GetName ignoring case; a tree whose GetName returns 0 never matches.
        if (tree->GetName(own) && own.CompareNoCase(wanted) == 0)
            return tree;
    }
    if (!createIfOnDisk)
        return nullptr;
    CFastString path;
    GetFullPath(path);
    path.Append(wanted);
    // A folder is created only when the directory exists under this folder's full path.
    if (!DirectoryExists(path.GetText()))
        return nullptr;
    CSystemFidsFolder* folder = GetSystemFileSystem()->CreateFolder();
    folder->SetDirName(wanted.GetText());
    AddTree(folder);
    return folder;
}

CSystemFids* CSystemFids::FindFolderByPath(const char* path, bool createIfOnDisk)
{
    CFastBuffer<CFastString> parts;
    SplitPathParts(path, parts);
    // An empty path gives this folder; any part not found ends with null.
    CSystemFids* folder = this;
    for (const CFastString& part : parts)
        if (!(folder = folder->FindSubFolder(part.GetText(), createIfOnDisk)))
            return nullptr;
    return folder;
}

CSystemFids* CSystemFids::FindOrAddSubFolder(const char* name, u32* createdCount, bool adoptCase)
{
    CSystemFids* found = FindSubFolder(name, false);
    if (found)
    {
        // With adoptCase an existing folder takes the caller's spelling of the name.
        if (adoptCase && found->IsKindOf(CSystemFidsFolder::ClassId))
            static_cast<CSystemFidsFolder*>(found)->SetDirName(name);
        return found;
    }
    CSystemFidsFolder* folder = GetSystemFileSystem()->CreateFolder();
    folder->SetDirName(name);
    AddTree(folder);
    // Counts each folder created, so callers can total the creations over a whole path.
    if (createdCount)
        ++*createdCount;
    return folder;
}

CSystemFids* CSystemFids::FindOrAddFolderByPath(const char* path, u32* createdCount, bool adoptCase)
{
    CFastBuffer<CFastString> parts;
    SplitPathParts(path, parts);
    CSystemFids* folder = this;
    // Every missing part is created, so this never returns null.
    for (const CFastString& part : parts)
        folder = folder->FindOrAddSubFolder(part.GetText(), createdCount, adoptCase);
    return folder;
}

namespace
{
// The first disk file id of a folder with the name, ignoring case.
CSystemFidFile* FindLeafByName(CSystemFids* folder, const CFastString& name)
{
    for (u32 i = 0; i < folder->GetLeafCount(); ++i)
    {
        CSystemFid* leaf = folder->GetLeaf(i);
        if (leaf->IsKindOf(CSystemFidFile::ClassId) &&
            static_cast<CSystemFidFile*>(leaf)->GetFileName().CompareNoCase(name) == 0)
            return static_cast<CSystemFidFile*>(leaf);
    }
    return nullptr;
}

// Cuts the last part (the file name) off the parts of a path; false when none.
bool TakeFilePart(const char* path, CFastBuffer<CFastString>& parts, CFastString& file)
{
    SplitPathParts(path, parts);
    const u32 n = parts.GetCount();
    const char* text = path ? path : "";
    const u32 length = static_cast<u32>(std::char_traits<char>::length(text));
    // A path ending in a separator, or one with no parts, names no file. The parts check comes
    // first, so an empty path is never indexed.
    if (n == 0 || text[length - 1] == '\\' || text[length - 1] == '/')
        return false;
    file = parts[n - 1];
    parts.RemoveLast();
    return true;
}
} // namespace

CSystemFidFile* CSystemFids::FindFidByPath(const char* path, bool createIfOnDisk)
{
    CFastBuffer<CFastString> parts;
    CFastString file;
    if (!TakeFilePart(path, parts, file))
        return nullptr;
    CSystemFids* folder = this;
    for (const CFastString& part : parts)
        if (!(folder = folder->FindSubFolder(part.GetText(), createIfOnDisk)))
            return nullptr;
    // An existing file id is returned even if the file is gone from disk.
    if (CSystemFidFile* leaf = FindLeafByName(folder, file))
        return leaf;
    if (!createIfOnDisk)
        return nullptr;
    CFastString full;
    folder->GetFullPath(full);
    full.Append(file);
    // A new file id is created only for a file that exists on disk.
    if (!FileExists(full.GetText()))
        return nullptr;
    CSystemFidFile* fid = GetSystemFileSystem()->CreateFidFile();
    fid->SetName(file.GetText());
    // The stale bits make the UpdateInfo below read flags and size, given the already built path.
    fid->SetFlags(fid->GetFlags() | CSystemFid::Flag_StaleMask);
    folder->AddLeaf(fid);
    fid->UpdateInfo(full.GetText());
    return fid;
}

CSystemFidFile* CSystemFids::FindOrAddFid(const char* path, u32* createdCount, bool adoptCase)
{
    // The counter is reset here, so it holds this call's creations only. For example, "a\b\c.txt"
    // with only "a" present gives 2 (folder b and file c.txt).
    if (createdCount)
        *createdCount = 0;
    CFastBuffer<CFastString> parts;
    CFastString file;
    if (!TakeFilePart(path, parts, file))
    {
        CFastString full;
        GetFullPath(full);
        LogLine.Clear();
        LogLine.AppendFormat("CSystemFids::FindOrAddFid fails with :\r\n\tthis=%s\r\n\t_FileName=%s\r\n",
                             full.GetText(), path ? path : "");
        LogFlush();
        LogWriteToFile();
        return nullptr;
    }
    CSystemFids* folder = this;
    for (const CFastString& part : parts)
        folder = folder->FindOrAddSubFolder(part.GetText(), createdCount, adoptCase);
    if (CSystemFidFile* leaf = FindLeafByName(folder, file))
    {
        // With adoptCase an existing file id takes the caller's spelling of the name.
        if (adoptCase)
            leaf->SetName(file.GetText());
        return leaf;
    }
    CSystemFidFile* fid = GetSystemFileSystem()->CreateFidFile();
    fid->SetName(file.GetText());
    folder->AddLeaf(fid);
    if (createdCount)
        ++*createdCount;
    return fid;
}

void CSystemFids::ScanFolder(const char* path, bool recursive)
{
    const CFastString base(path ? path : "");
    CFastBuffer<CFastString> files;
    ListFiles(base.GetText(), "*.*", files);
    // Leaves no longer on disk go; built-in file ids stay (the engine's table
    // points at them) and only read as absent.
    for (u32 i = m_Leaves.GetCount(); i-- > 0;)
    {
        CSystemFid* leaf = m_Leaves[i];
        if (!leaf->IsKindOf(CSystemFidFile::ClassId) || leaf->IsBuiltIn())
            continue;
        // The base path joined with the leaf's name.
        const CFastString full(base.GetText(), static_cast<CSystemFidFile*>(leaf)->GetFileName().GetText(),
                               "");
        if (FileExists(full.GetText()))
            continue;
        // The node is unbound before the delete so it keeps no link to the file id.
        if (CMwNod* nod = leaf->GetNod())
            CSystemFid::UnbindNod(nod, leaf);
        // The folder is cleared so the destructor does not search m_Leaves, which is being changed
        // here by hand.
        leaf->SetFolder(nullptr);
        m_Leaves[i] = m_Leaves[m_Leaves.GetCount() - 1];
        m_Leaves.RemoveLast();
        delete leaf;
    }
    for (const CFastString& name : files)
    {
        // Names already present are kept, which keeps their nodes and cached info.
        if (FindLeafByName(this, name))
            continue;
        CSystemFidFile* fid = GetSystemFileSystem()->CreateFidFile();
        fid->SetName(name.GetText());
        AddLeaf(fid);
    }
    std::stable_sort(m_Leaves.begin(), m_Leaves.end(),
                     [](CSystemFid* a, CSystemFid* b)
                     {
                         const CFastString* na = a->GetFileNamePtr();
                         const CFastString* nb = b->GetFileNamePtr();
                         // Leaves without a name never order before another, so the stable sort
                         // leaves them in place relative to their neighbours.
                         return na && nb && na->CompareNoCase(*nb) < 0;
                     });
    CFastBuffer<CFastString> folders;
    ListSubFolders(base.GetText(), "*.*", folders);
    for (const CFastString& name : folders)
        FindOrAddSubFolder(name.GetText(), nullptr, false);
    std::stable_sort(m_Trees.begin(), m_Trees.end(),
                     [](CSystemFids* a, CSystemFids* b)
                     {
                         CFastString na, nb;
                         a->GetName(na);
                         b->GetName(nb);
                         return na.CompareNoCase(nb) < 0;
                     });
    if (!recursive)
        return;
    for (CSystemFids* tree : m_Trees)
    {
        CFastString name;
        tree->GetName(name);
        // The sub-folder path is the base, the folder's name and a backslash.
        const CFastString below(base.GetText(), name.GetText(), "\\");
        tree->ScanFolder(below.GetText(), true);
    }
}

CSystemFids* CSystemFids::GetAncestor(u32 n)
{
    CSystemFids* folder = this;
    // Returns null when there are fewer than n ancestors; n of 0 gives this folder.
    while (n-- && folder)
        folder = folder->m_Parent;
    return folder;
}

u32 CSystemFids::GetDepth() const
{
    u32 depth = 0;
    // The root has depth 0.
    for (const CSystemFids* f = m_Parent; f; f = f->m_Parent)
        ++depth;
    return depth;
}

bool CSystemFids::IsAncestorOf(const CSystemFids* folder) const
{
    // A folder counts as its own ancestor.
    for (; folder; folder = folder->m_Parent)
        if (folder == this)
            return true;
    return false;
}

void CSystemFids::ListSubFolderNames(CFastBuffer<CFastString>& out) const
{
    for (CSystemFids* tree : m_Trees)
    {
        CFastString name;
        tree->GetName(name);
        out.Add(name);
    }
}

void CSystemFids::ClearMarks()
{
    m_Mark = 0;
    for (CSystemFid* leaf : m_Leaves)
        leaf->m_Mark = 0;
    for (CSystemFids* tree : m_Trees)
        tree->ClearMarks();
}

void CSystemFids::MarkWithParents()
{
    // Stops at the first folder already marked, since the walk that marked it also marked its
    // parents.
    for (CSystemFids* folder = this; folder && !folder->m_Mark; folder = folder->m_Parent)
        folder->m_Mark = 1;
}

void CSystemFids::AddMarkToParents()
{
    // Each folder on the way up counts one more mark, so a folder's count is the number of calls
    // made at or below it.
    for (CSystemFids* folder = this; folder; folder = folder->m_Parent)
        ++folder->m_Mark;
}

CSystemFids* CSystemFids::CopyMarkedTree()
{
    // Only sub-folders with a nonzero mark are copied, so marks must be set first.
    CSystemFids* copy = CreateEmpty();
    copy->CopyFidsFrom(this);
    for (CSystemFids* tree : m_Trees)
        if (tree->m_Mark)
            copy->AddTree(tree->CopyMarkedTree());
    // Afterwards the copy and the original point at each other through m_Mark. The original's own
    // flag is overwritten only after its sub-folders were tested.
    copy->m_Mark = reinterpret_cast<std::uintptr_t>(this);
    m_Mark = reinterpret_cast<std::uintptr_t>(copy);
    return copy;
}

CSystemFids* CSystemFids::DescendWhileSingleMarked()
{
    CSystemFids* folder = this;
    for (;;)
    {
        CSystemFids* single = nullptr;
        u32 same = 0;
        for (CSystemFids* tree : folder->m_Trees)
            if (tree->m_Mark == folder->m_Mark)
            {
                single = tree;
                ++same;
            }
        if (same != 1)
            return folder;
        folder = single;
    }
}

u32 CSystemFids::NumberSubFolders()
{
    u32 next = 0;
    // Numbers folders depth-first from 1, with this folder as 0, and returns the highest number.
    // For example, sub-folders A (holding A1) and B give A=1, A1=2, B=3 and return 3.
    m_Mark = 0;
    for (CSystemFids* tree : m_Trees)
        tree->NumberTree(next);
    return next;
}

void CSystemFids::NumberTree(u32& next)
{
    m_Mark = ++next;
    for (CSystemFids* tree : m_Trees)
        tree->NumberTree(next);
}

void CSystemFids::CollectNumbered(CFastBuffer<CSystemFids*>& table)
{
    // Gathers every folder below breadth-first; the vector grows as each entry's sub-folders are
    // appended.
    std::vector<CSystemFids*> below(m_Trees.begin(), m_Trees.end());
    for (std::size_t i = 0; i < below.size(); ++i)
        below.insert(below.end(), below[i]->m_Trees.begin(), below[i]->m_Trees.end());
    // One slot per folder below plus slot 0 for this folder. After the numbering example this
    // gives [this, A, A1, B]. Slots whose number is out of range stay null.
    const u32 count = static_cast<u32>(below.size()) + 1;
    table.SetCount(count);
    for (u32 i = 0; i < count; ++i)
        table[i] = nullptr;
    table[0] = this;
    for (CSystemFids* folder : below)
        if (folder->m_Mark > 0 && folder->m_Mark < count)
            table[static_cast<u32>(folder->m_Mark)] = folder;
}

s32 CSystemFids::GetStepsUpTo(const CSystemFids* ancestor) const
{
    s32 steps = 0;
    // Counts steps up the parent chain: 0 for the folder itself, 1 for its parent, and -1 when the
    // ancestor is not above.
    for (const CSystemFids* folder = this; folder; folder = folder->m_Parent, ++steps)
        if (folder == ancestor)
            return steps;
    return -1;
}

void CSystemFids::MergeFolders(const CFastBuffer<CSystemFids*>& list, CFastBuffer<CSystemFids*>& merged)
{
    for (CSystemFids* folder : list)
    {
        CSystemFids* existing = nullptr;
        for (CSystemFids* tree : m_Trees)
            if (tree->IsSame(folder))
            {
                existing = tree;
                break;
            }
        if (!existing)
        {
            // An unmatched folder is adopted whole, with its marks cleared.
            folder->ClearMarks();
            AddTree(folder);
            continue;
        }
        // A matched folder's mark points at the folder it merged into, and the emptied folder is
        // listed in merged for the caller.
        folder->m_Mark = reinterpret_cast<std::uintptr_t>(existing);
        // Its sub-folders move into the existing folder; it stays behind empty.
        CFastBuffer<CSystemFids*> below(folder->m_Trees);
        folder->m_Trees.Clear();
        existing->MergeFolders(below, merged);
        merged.Add(folder);
    }
}

void CSystemFids::InsertByParts(CSystemFid* fid, bool add, const char* separators)
{
    CFastString* name = fid->GetFileNamePtr();
    // File ids without a name are not placed.
    if (!name)
        return;
    fid->SetFolder(this);
    // Only the text before the first separator becomes a new sub-folder, and the name keeps the
    // rest. For example, "a/b.txt" with "/" gives folder "a" and name "b.txt", which that folder's
    // InsertFid then places.
    const s32 sep = name->FindOneOf(separators);
    if (sep < 0)
    {
        if (add)
            AddLeafOnce(fid);
        return;
    }
    CSystemFidsFolder* folder = GetSystemFileSystem()->CreateFolder();
    CFastString part(*name);
    part.KeepLeft(static_cast<u32>(sep));
    folder->SetDirName(part.GetText());
    AddTree(folder);
    name->KeepRight(name->GetLength() - static_cast<u32>(sep) - 1);
    fid->SetFolder(folder);
    folder->InsertFid(fid, add);
}
