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

    CSystemFids* GetAncestor(u32 n);
    u32 GetDepth() const;
    bool IsAncestorOf(const CSystemFids* folder) const;
    void ListSubFolderNames(CFastBuffer<CFastString>& out) const;

    CSystemFids* GetParent() const { return m_Parent; }
    u32 GetLeafCount() const { return m_Leaves.GetCount(); }
    CSystemFid* GetLeaf(u32 i) const { return m_Leaves[i]; }
    u32 GetTreeCount() const { return m_Trees.GetCount(); }
    CSystemFids* GetTree(u32 i) const { return m_Trees[i]; }

    u32 m_Mark;

protected:
    CSystemFids* m_Parent;
    CSystemFids* m_Root;
    CFastBuffer<CSystemFid*> m_Leaves; // owned
    CFastBuffer<CSystemFids*> m_Trees; // owned

private:
    void ReadTree(CClassicArchive& ar, CSystemFileSystem* factory, u32 depth);
    // Depth of ArchiveTree reads in progress.
    static inline u32 s_ReadDepth = 0;
};
