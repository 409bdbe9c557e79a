// CSystemFid: the engine's handle on one stored file: its folder, its kind,
// the class id of its main node and the node loaded from it (not owned: the
// file id is a dependant of its node and lets go when the node dies).
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"

#include <cstdint>

class CClassicArchive;
class CSystemFids;

class CSystemFid : public CMwNod
{
    MW_DECLARE_CLASS(CSystemFid, 0x0B008000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Flag_StaleMask = 0x7,
        Flag_Exists = 0x100,
        Flag_Text = 0x200,
        Flag_Compressed = 0x400,
        Flag_ReadOnly = 0x800,
    };
    enum : u32
    {
        Kind_Disk = 1,
        Kind_Two = 2,
        Kind_BuiltIn = 4,
        Kind_Memory = 8,
    };

    CSystemFid();
    // Leaves the node's dependants and the folder's leaves.
    ~CSystemFid() override;

    // ---- Operations added to CMwNod's ----
    virtual bool IsSameFile(const CSystemFid* other) const;
    virtual void CopyFidFrom(const CSystemFid* other);
    virtual void ArchiveName(CClassicArchive& ar);
    virtual u32 CanWrite();
    virtual void OnAttached();
    virtual void UpdateInfo(const char* path);
    // The name relative to the folder (disk file ids); null for other kinds.
    virtual CFastString* GetFileNamePtr() { return nullptr; }

    void OnDependencyDestroyed(CMwNod* nod) override;
    void OnDependencyReleased(CMwNod* nod) override;
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // Placement below the current folder, starting with its own claim.
    void AttachToFolder(bool add);
    // Placement below the current folder, offered first to its sub-folders.
    void InsertIntoTree(bool add);
    void RemoveFromFolder();

    // The node and the file id point at each other, the file id a dependant
    // of the node (a previous file id of the node is unbound first).
    static void BindNod(CMwNod* nod, CSystemFid* fid);
    static void UnbindNod(CMwNod* nod, CSystemFid* fid);

    u32 GetFlags() const { return m_Flags; }
    void SetFlags(u32 flags) { m_Flags = flags; }
    CSystemFids* GetFolder() const { return m_Folder; }
    void SetFolder(CSystemFids* folder) { m_Folder = folder; }
    u32 GetKind() const { return m_Kind; }
    void SetKind(u32 kind) { m_Kind = kind; }
    u32 GetMainClassId() const { return m_MainClassId; }
    void SetMainClassId(u32 id) { m_MainClassId = id; }
    CMwNod* GetNod() const { return m_Nod; }
    bool IsBuiltIn() const { return (m_Kind & (Kind_Disk | Kind_BuiltIn)) == (Kind_Disk | Kind_BuiltIn); }

    // Word of the archive reference operations of the folder tree: a count,
    // a number or a link to the matching file id of another tree (pointer-sized).
    std::uintptr_t m_Mark;

protected:
    u32 m_Flags;
    CSystemFids* m_Folder; // not owned
    u32 m_Kind;
    u32 m_MainClassId;
    CMwNod* m_Nod; // not owned

private:
    friend class CSystemFids;
};

// Answers a computed member of a file id or folder: the text when given,
// else the number (through the holder's scratch room); the member is taken
// off the path.
u32 SystemAnswerComputed(CMwMemberPath* path, CMwValueHolder* out, const CFastString* text, u32 number);

// Unit of the ByteSizeEd members: 0 bytes, 1 kilobytes ... 4 terabytes.
extern u32 g_SystemSizeUnit;
// Size in the unit above.
u32 SystemSizeInUnit(u64 size);
