// CSystemFidFile: a file on disk, named relative to its folder.
#pragma once

#include "system/SystemFid.h"

class CSystemFidFile : public CSystemFid
{
    MW_DECLARE_CLASS(CSystemFidFile, 0x0B00A000)
    MW_DECLARE_MEMBERS();

public:
    CSystemFidFile();
    ~CSystemFidFile() override;

    bool IsSameFile(const CSystemFid* other) const override;
    void CopyFidFrom(const CSystemFid* other) override;
    // Built-in file ids: their index as a natural; others: FileName.
    void ArchiveName(CClassicArchive& ar) override;
    // 0 when the file exists and is read-only.
    u32 CanWrite() override;
    void OnAttached() override;
    // Only while a stale bit is set: read-only bit, exists bit and size.
    void UpdateInfo(const char* path) override;
    CFastString* GetFileNamePtr() override { return &m_FileName; }
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    virtual void OnNameChanged();
    // Called once per file by a folder's asynchronous scan.
    virtual void OnScan();

    void SetName(const char* name);
    const CFastString& GetFileName() const { return m_FileName; }
    // Appends the folder's full path and FileName.
    void GetFullFileName(CFastString& out) const;
    // 1 with the path relative to the ancestor appended; 0 when not below it.
    u32 GetPathFrom(const CSystemFids* ancestor, CFastString& out) const;
    u32 Exists(const char* path) const;
    void GetClassSuffix(CFastString& out) const;
    void MakeArchiveName(CFastString& out, const char* suffix) const;
    void GetIconIndex(u32& image, u32& selected) const;
    // Order and equality of FileName ignoring case.
    static s32 CompareNames(const CSystemFidFile* a, const CSystemFidFile* b);

    u32 GetBuiltInIndex() const { return m_BuiltInIndex; }
    void SetBuiltInIndex(u32 index) { m_BuiltInIndex = index; }
    u64 GetByteSize() const { return m_ByteSize; }

private:
    CFastString m_FileName;
    u32 m_BuiltInIndex;
    [[maybe_unused]] u32 m_Unused;
    u64 m_ByteSize;
};
