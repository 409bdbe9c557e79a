// CSystemEngine: the engine of byte 0x0B. It owns the file-id tree (the
// drive folder of ordinary paths, the drive of the built-in files, the
// memory file ids), the 33 built-in file ids, the file-system object and the
// search folders registered per class id; it links nodes to their file ids
// and creates the system classes by class id.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "foundation/engine/MwEngine.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"

class CClassicBufferMemory;
class CMwCmdFastCall;
class CSystemFid;
class CSystemFids;
class CSystemFidsDrive;
class CSystemFileSystem;

class CSystemEngine : public CMwEngine
{
    MW_DECLARE_CLASS(CSystemEngine, 0x0B000000)
    MW_DECLARE_MEMBERS();

public:
    static constexpr u32 EngineId = 0x0B000000;
    static constexpr u32 SystemFidBase = 0x40000000;
    static constexpr u32 SystemFidCount = 33;

    // One entry of the create-by-class-id table (null constructor: the
    // class record's factory).
    struct SFactoryEntry
    {
        u32 m_ClassId;
        const char* m_Name;
        MwNodFactory m_Constructor;
    };

    CSystemEngine();
    ~CSystemEngine() override;

    void Shutdown() override;
    u32 GetInstanceListCount() const override;
    u32 Init() override;
    CMwNod* CreateNodByClassId(u32 classId, CMwNod** out, void* unused = nullptr) override;
    static const SFactoryEntry* GetFactoryTable();
    static u32 GetFactoryCount();

    // Per frame (scheme 1): Update of every keyboard, mouse, then window.
    void SynchUpdate();

    CSystemFids* GetGameDataFolder();
    CSystemFid* GetSystemFid(u32 systemFidId) const;
    CMwNod* GetSystemNod(u32 systemFidId) const;
    CSystemFids* GetDriveFolder(const char* path);
    CSystemFids* GetFolderOfPath(const char* path);
    // With a folder the name is relative to it and must pass IsValidDataName
    // (else null, nothing made); without, the name is a full path on the drive.
    CSystemFid* GetOrCreateFid(CSystemFids* folder, const char* name, u32* isNew);
    CSystemFid* FindFid(CSystemFid* fid) const;
    CSystemFid* FindFidInFolder(CSystemFid* fid) const;
    CSystemFid* GetSystemFidOf(CSystemFid* fid) const;

    void BindNodToFid(CMwNod* nod, CSystemFid* fid);
    void UnbindNodFromFid(CMwNod* nod, CSystemFid* fid);
    void DetachNod(CMwNod* nod);
    void AddFid(CMwNod* nod, CSystemFid* fid);
    void RemoveFid(CSystemFid* fid);
    void DeleteFidOfNod(CMwNod* nod);
    void RemoveMemoryFid(CClassicBufferMemory* stream);

    void AddSearchFolder(u32 classId, const char* folder);
    void ClearSearchFolders();
    s32 GetFirstSearchFolder(u32 classId) const;
    void GetNextSearchFolder(s32& iterator, CFastString& folder) const;

    void SetSystemMediaPath(const char* path);
    void CreateSystemFids();

    CSystemFids* GetFolderOfNod(CMwNod* nod) const;
    void GetFullFileNameOfNod(CFastString& out, CMwNod* nod) const;
    bool IsUnderSystemDrive(CSystemFid* fid) const;
    void UpdateDriveInfo();
    void SetFileSystem(CSystemFileSystem* fileSystem);

    CSystemFileSystem* GetFileSystem() const { return m_FileSystem; }
    CSystemFids* GetMemoryFids() const { return m_MemoryFids; }
    CSystemFidsDrive* GetDrive() const { return m_DriveFolder; }
    CSystemFidsDrive* GetSystemDrive() const { return m_SystemDrive; }
    CSystemFids* GetSystemMediaFolder() const { return m_SystemMediaFolder; }
    const CFastString& GetDrivePath() const { return m_DrivePath; }
    void* GetInstanceHandle() const { return m_InstanceHandle; }
    void SetInstanceHandle(void* handle) { m_InstanceHandle = handle; }
    u32 GetComputeFolderSizes() const { return m_ComputeFolderSizes; }

    // Names of the built-in files, index = position (the last one empty).
    static const char* const s_SystemFidNames[SystemFidCount];

private:
    struct SSearchFolders
    {
        u32 m_ClassId = 0;
        CExactArray<CFastString>* m_Folders = nullptr;
    };

    CMwNodRef<CMwCmdFastCall> m_SynchCmd;
    u32 m_BlockSize;
    u32 m_ComputeFolderSizes;
    CExactArray<CSystemFid*> m_SystemFids;
    CSystemFidsDrive* m_DriveFolder;
    CSystemFidsDrive* m_SystemDrive;
    CSystemFids* m_SystemMediaFolder;
    CSystemFids* m_MemoryFids;
    CFastString m_DrivePath;
    CSystemFileSystem* m_FileSystem;
    void* m_InstanceHandle; // opaque platform handle
    CExactArray<SSearchFolders> m_SearchFolders;
};
