// CSystemFileSystem: the system engine's factory of file ids and folders,
// keeper of the game-data folder ("GameData") and the built-in resource
// folder ("Resource") below the current directory; with the path splitting
// and the path tests of the file layer.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"

class CSystemEngine;
class CSystemFid;
class CSystemFidFile;
class CSystemFidMemory;
class CSystemFids;
class CSystemFidsFolder;

class CSystemFileSystem : public CMwNod
{
public:
    // Reads the current directory once for its two paths.
    explicit CSystemFileSystem(CSystemEngine* engine = nullptr);
    ~CSystemFileSystem() override;

    // ---- Operations added to CMwNod's, in table order ----
    // First call: the drive and "GameData" folders, then the built-in files.
    virtual CSystemFids* GetGameDataFolder();
    virtual u32 ReservedQuery();
    virtual void ReservedHook2();
    // Kinds with bit 1: a disk file id (kind 1); else a memory file id.
    virtual CSystemFid* CreateFid(u32 kind);
    // Kind 1: a folder; else a plain folder object.
    virtual CSystemFids* CreateFids(u32 kind);
    virtual CSystemFidsFolder* CreateFolder();
    virtual CSystemFidFile* CreateFidFile();
    virtual CSystemFidFile* CreateFidFile3();
    virtual CSystemFidFile* CreateFidFile5();
    virtual CSystemFidFile* CreateFidFile7();
    virtual CSystemFidMemory* CreateFidMemory();

    // The carrier path becomes path + "\dummy"; its folder the game-data folder.
    void SetGameDataFolder(const char* path);
    const CFastString& GetCarrierPath() const { return m_CarrierPath; }
    const CFastString& GetMediaPath() const { return m_MediaPath; }
    void SetEngine(CSystemEngine* engine) { m_Engine = engine; }
    CSystemEngine* GetEngine() const { return m_Engine; }

private:
    CSystemFids* m_GameDataFolder; // owned by the drive tree
    CFastString m_CarrierPath;
    CFastString m_MediaPath;
    CSystemEngine* m_Engine;
};

// The factory folders are made by: the engine's file system, or a process-
// wide one while no engine exists.
CSystemFileSystem* GetSystemFileSystem();
void SetSystemFileSystem(CSystemFileSystem* fileSystem);

// The parts of a path ("/" taken as "\"); each output optional.
void SplitFilePath(const char* path, CFastString* drive, CFastString* folder, CFastString* baseName,
                   CFastString* extensions, CFastString* classSuffix);
void GetDriveOfPath(const char* path, CFastString& out);
void GetFolderOfPath(const char* path, CFastString& out); // drive + folder
void GetFileNameOfPath(const char* path, CFastString& out);
void GetBaseNameOfPath(const char* path, CFastString& out);
void GetPathWithoutExtensions(const char* path, CFastString& out);
void GetExtensionsOfPath(const char* path, CFastString& out);
void GetClassSuffixOfPath(const char* path, CFastString& out);

// Longest part and longest path a name from data may have.
inline constexpr u32 SystemMaxNamePart = 255;
inline constexpr u32 SystemMaxPath = 771;
// A name that came from data (relative to a folder): refused when empty,
// when it begins with a separator, holds a ":", an empty, "." or ".." part,
// a part over 255 characters or is over 771 characters.
bool IsValidDataName(const char* name);
// One folder or file name: the same rules and no separator.
bool IsValidDataNamePart(const char* name);

// The non-empty parts of a path cut at "\\" and "/".
void SplitPathParts(const char* path, CFastBuffer<CFastString>& parts);

u32 FileExistsInFolder(const char* name, const CSystemFids* folder);
u32 IsUncFolder(const char* path);
u32 GetUncServer(const char* path, CFastString& out);
// 0 when two corresponding parts differ (ignoring case); else 1, telling
// which path ran out of parts.
u32 IsPathPrefix(const char* a, const char* b, u32* aEnded, u32* bEnded);
// Sub-folder names of a folder, each followed by the names found below it.
void ListFolderTree(const char* folder, CFastBuffer<CFastString>& out);
