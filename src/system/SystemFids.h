// CSystemFids: a folder of the file-id tree (a drive at the root, folders
// below it, file ids as leaves). Names compare ignoring letter case.
// A plain CSystemFids (the memory file ids) receives file ids only through
// AddLeaf.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"

#include <cstdint>

class CClassicArchive;
class CSystemFid;
class CSystemFidFile;
class CSystemFileSystem;

class CSystemFids : public CMwNod
{
    MW_DECLARE_CLASS(CSystemFids, 0x0B009000)
    MW_DECLARE_MEMBERS();

public:
    // Deepest folder tree ArchiveTree reads.
    static constexpr u32 MaxTreeDepth = 64;

    CSystemFids();
    // Frees the lists without deleting what they hold (DeleteAll does that).
    ~CSystemFids() override;

    // ---- Operations added to CMwNod's, in table order ----
    virtual u32 IsSubFolder() const;
    virtual CSystemFids* CreateEmpty() const;
    virtual u32 IsSame(const CSystemFids* other) const;
    // Sub-folder count, then each sub-folder. Reading checks the count
    // against the bytes left, each name and the depth; a breach throws as a
    // short read does and leaves no folder of this call behind.
    virtual void ArchiveTree(CClassicArchive& ar, CSystemFileSystem* factory);
    virtual void InsertFid(CSystemFid* fid, bool add);
    virtual u32 ClaimFid(CSystemFid* fid);
    virtual void CopyFidsFrom(const CSystemFids* other);
    virtual u32 GetName(CFastString& out) const;
    virtual void GetFullPath(CFastString& out) const;
    virtual u32 GetPathFrom(CFastString& out, const CSystemFids* ancestor) const;
    virtual void OnTreeAdded(CSystemFids* folder);
    virtual void OnLeafAdded(CSystemFid* fid);
    virtual void Rescan(bool recursive);
    virtual void Refresh(bool recursive);
    virtual void OnChanged();
    virtual void UpdateInfo(bool foldersOnly, bool enable);
    virtual CSystemFids* GetRoot() const;

    void AddLeaf(CSystemFid* fid);
    void AddLeafOnce(CSystemFid* fid);
    void AddTree(CSystemFids* folder);
    // The last leaf takes the removed one's place.
    void RemoveLeaf(CSystemFid* fid);
    void DeleteAll();
    // Placement: the folder's claim, then each sub-folder's offer, then its own insert.
    bool TryInsertFid(CSystemFid* fid, bool add);

    CSystemFids* FindSubFolder(const char* name, bool createIfOnDisk);
    CSystemFids* FindFolderByPath(const char* path, bool createIfOnDisk);
    CSystemFids* FindOrAddSubFolder(const char* name, u32* createdCount, bool adoptCase);
    CSystemFids* FindOrAddFolderByPath(const char* path, u32* createdCount, bool adoptCase);
    CSystemFidFile* FindFidByPath(const char* path, bool createIfOnDisk);
    CSystemFidFile* FindOrAddFid(const char* path, u32* createdCount, bool adoptCase);
    // Makes the tree match the disk below path (ending with a backslash).
    void ScanFolder(const char* path, bool recursive);

    // ---- Archive reference operations (the frame in which an archive writes
    // the folders of the files it references), all through the marks ----
    // Mark 0 on this folder, its file ids and everything below.
    void ClearMarks();
    // Mark 1 on this folder and its parents, up to the first one already marked.
    void MarkWithParents();
    // Adds 1 to the marks of this folder and all its parents.
    void AddMarkToParents();
    // A new tree (CreateEmpty, CopyFidsFrom) of this folder and its marked
    // sub-folders, recursively; each copy and its source are linked through
    // their marks. The caller owns the copy (DeleteAll, then delete).
    CSystemFids* CopyMarkedTree();
    // From this folder down while exactly one sub-folder has the same mark.
    CSystemFids* DescendWhileSingleMarked();
    // Marks the folders below this one 1, 2 ... in pre-order; this one 0.
    // Answers how many were numbered.
    u32 NumberSubFolders();
    // Marks this folder ++next, then the folders below it in pre-order (for
    // trees that belong to no folder yet).
    void NumberTree(u32& next);
    // table[n] = the folder numbered n by NumberSubFolders; table[0] = this.
    void CollectNumbered(CFastBuffer<CSystemFids*>& table);
    // Parent steps from this folder up to ancestor; -1 when it is not one.
    s32 GetStepsUpTo(const CSystemFids* ancestor) const;
    // Merges folders that belong to no tree into this folder's sub-folders: a
    // folder IsSame as an existing sub-folder is linked to it through its mark
    // and its own sub-folders are merged into that one, recursively; it is then
    // left, empty, in merged for the caller to delete. Any other becomes a
    // sub-folder, its marks below cleared. A folder read from data thus maps
    // to the folder of the tree that stands for it: GetMergedFolder.
    void MergeFolders(const CFastBuffer<CSystemFids*>& list, CFastBuffer<CSystemFids*>& merged);
    // The folder of the tree that stands for this one after MergeFolders.
    CSystemFids* GetMergedFolder() { return m_Mark ? GetMarkLink() : this; }
    CSystemFids* GetMarkLink() const { return reinterpret_cast<CSystemFids*>(m_Mark); }

    CSystemFids* GetAncestor(u32 n);
    u32 GetDepth() const;
    bool IsAncestorOf(const CSystemFids* folder) const;
    void ListSubFolderNames(CFastBuffer<CFastString>& out) const;

    CSystemFids* GetParent() const { return m_Parent; }
    u32 GetLeafCount() const { return m_Leaves.GetCount(); }
    CSystemFid* GetLeaf(u32 i) const { return m_Leaves[i]; }
    u32 GetTreeCount() const { return m_Trees.GetCount(); }
    CSystemFids* GetTree(u32 i) const { return m_Trees[i]; }

    // Word of the archive reference operations: a count, a number or a link
    // to the matching folder of another tree (pointer-sized).
    std::uintptr_t m_Mark;

protected:
    CSystemFids* m_Parent;
    CSystemFids* m_Root;
    CFastBuffer<CSystemFid*> m_Leaves; // owned
    CFastBuffer<CSystemFids*> m_Trees; // owned

    // The insert step of drives and folders: without a separator of the set
    // left in the name, the file id becomes a leaf when add is set; else a
    // new folder named by the text before the first separator is added and
    // inserts the rest.
    void InsertByParts(CSystemFid* fid, bool add, const char* separators);

private:
    void ReadTree(CClassicArchive& ar, CSystemFileSystem* factory, u32 depth);
    // Depth of ArchiveTree reads in progress.
    static inline u32 s_ReadDepth = 0;
};
