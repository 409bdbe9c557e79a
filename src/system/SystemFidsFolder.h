// CSystemFidsFolder: a named folder below a drive, with the sums of what it
// holds and an asynchronous scan spread over frames.
#pragma once

#include "foundation/nod/MwNod.h"
#include "system/SystemFids.h"

class CMwCmdFastCall;

class CSystemFidsFolder : public CSystemFids
{
    MW_DECLARE_CLASS(CSystemFidsFolder, 0x0B00B000)
    MW_DECLARE_MEMBERS();

public:
    CSystemFidsFolder();
    // Removes a running scan command.
    ~CSystemFidsFolder() override;

    u32 IsSubFolder() const override;
    CSystemFids* CreateEmpty() const override;
    u32 IsSame(const CSystemFids* other) const override;
    void ArchiveTree(CClassicArchive& ar, CSystemFileSystem* factory) override;
    void InsertFid(CSystemFid* fid, bool add) override;
    // A name that begins with DirName and "\" or "/" (ignoring case) loses both.
    u32 ClaimFid(CSystemFid* fid) override;
    void CopyFidsFrom(const CSystemFids* other) override;
    u32 GetName(CFastString& out) const override;
    void GetFullPath(CFastString& out) const override;
    u32 GetPathFrom(CFastString& out, const CSystemFids* ancestor) const override;
    void OnChanged() override;
    void UpdateInfo(bool foldersOnly, bool enable) override;
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;

    virtual void GetImageIndex(u32& image, u32& selected) const;
    virtual void OnDirNameChanged();
    // Visits the file ids one a frame (scheme 22), then the sub-folders one
    // after another, depth first. Nothing while a scan runs.
    virtual void StartAsyncScan();

    void SetDirName(const char* name);
    const CFastString& GetDirName() const { return m_DirName; }
    bool IsScanning() const { return m_ScanCmd.Get() != nullptr; }
    u64 GetSummedSize() const { return m_Size; }
    u32 GetAnyLoaded() const { return m_AnyLoaded; }
    u32 GetAllReadOnly() const { return m_AllReadOnly; }

private:
    void ScanStep();
    void StopScan();

    CMwNodRef<CMwCmdFastCall> m_ScanCmd;
    u32 m_LeafCursor;
    u32 m_FolderCursor;
    [[maybe_unused]] u32 m_Unused;
    u64 m_Size;
    u32 m_AnyLoaded;
    u32 m_AllReadOnly;
    CFastString m_DirName;
};
