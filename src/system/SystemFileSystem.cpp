/*
 * Builds the objects the system engine uses to name files and folders, keeps the game-data and
 * media folder paths, and supplies text-level path helpers. Both paths are taken from the current
 * directory at construction. The engine turns the carrier path into a folder object only on the
 * first GetGameDataFolder call or on SetGameDataFolder. GetSystemFileSystem answers the instance
 * registered with SetSystemFileSystem, or else a default made without an engine. The path helpers
 * go through SplitFilePath or SplitPathParts, and work on text except where they ask the file
 * helpers whether something exists.
 */
#include "system/SystemFileSystem.h"

#include "system/SystemEngine.h"
#include "system/SystemFidFile.h"
#include "system/SystemFidMemory.h"
#include "system/SystemFids.h"
#include "system/SystemFidsFolder.h"
#include "system/SystemFileStream.h"

#include <cstring>
#include <string>

namespace
{
CSystemFileSystem* g_FileSystem = nullptr;

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

CSystemFidFile* NewFidFile(u32 kind)
{
    CSystemFidFile* fid = new CSystemFidFile;
    fid->SetKind(kind);
    return fid;
}
} // namespace

CSystemFileSystem::CSystemFileSystem(CSystemEngine* engine) : m_GameDataFolder(nullptr), m_Engine(engine)
{
    CFastString current;
    GetCurrentFolder(current);
    // A trailing separator is dropped so the appended parts do not double it: "C:\Game\" gives the
    // carrier "C:\Game\GameData\Dummy".
    if (current.GetLength() > 0 && IsSeparator(current.GetText()[current.GetLength() - 1]))
        current.KeepLeft(current.GetLength() - 1);
    m_CarrierPath = CFastString(current.GetText(), "\\GameData\\Dummy", "");
    m_MediaPath = CFastString(current.GetText(), "\\Resource\\Media", "");
}

CSystemFileSystem::~CSystemFileSystem()
{
    // Unregistering itself makes GetSystemFileSystem fall back to the default instead of answering
    // a destroyed object.
    if (g_FileSystem == this)
        g_FileSystem = nullptr;
}

CSystemFids* CSystemFileSystem::GetGameDataFolder()
{
    // The folder is fetched once and then cached. Without an engine nothing is cached and the
    // answer stays null. The media path is handed to the engine only here, on that first
    // successful call.
    if (!m_GameDataFolder && m_Engine)
    {
        m_Engine->GetDriveFolder(m_CarrierPath.GetText());
        m_GameDataFolder = m_Engine->GetFolderOfPath(m_CarrierPath.GetText());
        m_Engine->SetSystemMediaPath(m_MediaPath.GetText());
    }
    return m_GameDataFolder;
}

u32 CSystemFileSystem::ReservedQuery()
{
    return 1;
}

void CSystemFileSystem::ReservedHook2() {}

CSystemFid* CSystemFileSystem::CreateFid(u32 kind)
{
    // Any odd kind gives a file id of kind 1, so 3 and 5 also give kind 1; CreateFidFile3, 5 and 7
    // are what make those kinds.
    if (kind & 1)
        return NewFidFile(1);
    return CreateFidMemory();
}

CSystemFids* CSystemFileSystem::CreateFids(u32 kind)
{
    // Only kind 1 makes a folder; every other value, 0 included, makes a plain CSystemFids.
    if (kind == 1)
        return CreateFolder();
    return new CSystemFids;
}

CSystemFidsFolder* CSystemFileSystem::CreateFolder()
{
    return new CSystemFidsFolder;
}

CSystemFidFile* CSystemFileSystem::CreateFidFile()
{
    return NewFidFile(1);
}

CSystemFidFile* CSystemFileSystem::CreateFidFile3()
{
    return NewFidFile(3);
}

CSystemFidFile* CSystemFileSystem::CreateFidFile5()
{
    return NewFidFile(5);
}

CSystemFidFile* CSystemFileSystem::CreateFidFile7()
{
    return NewFidFile(7);
}

CSystemFidMemory* CSystemFileSystem::CreateFidMemory()
{
    return new CSystemFidMemory;
}

void CSystemFileSystem::SetGameDataFolder(const char* path)
{
    // Unlike in the constructor, the path is used as given, so a trailing separator is doubled and
    // the media path is not touched. Without an engine only the carrier changes, and a later
    // GetGameDataFolder uses it if no folder was cached yet.
    m_CarrierPath = CFastString(path ? path : "", "\\dummy", "");
    if (!m_Engine)
        return;
    m_Engine->GetDriveFolder(m_CarrierPath.GetText());
    m_GameDataFolder = m_Engine->GetFolderOfPath(m_CarrierPath.GetText());
}

CSystemFileSystem* GetSystemFileSystem()
{
    if (g_FileSystem)
        return g_FileSystem;
    // The default is built on first use with no engine, so its GetGameDataFolder answers null
    // until SetEngine is called.
    static CSystemFileSystem s_Default;
    return &s_Default;
}

void SetSystemFileSystem(CSystemFileSystem* fileSystem)
{
    g_FileSystem = fileSystem;
}

// ---------------------------------------------------------------------------
void SplitFilePath(const char* path, CFastString* drive, CFastString* folder, CFastString* baseName,
                   CFastString* extensions, CFastString* classSuffix)
{
    // Example "C:/a/b.tex.knv": drive "C:", folder "\a\", base "b" and extensions ".tex.knv",
    // counted from the first dot. The last extension is ".knv" (in any case), so the class suffix
    // is "tex", the text between the first and last dots. "x.knv" has no suffix, since its only
    // dot is both the first and the last.
    std::string p(path ? path : "");
    for (char& c : p)
        if (c == '/')
            c = '\\';
    std::string driveText, rest = p;
    const std::size_t colon = p.find(':');
    if (colon != std::string::npos)
    {
        driveText = p.substr(0, colon + 1);
        rest = p.substr(colon + 1);
    }
    std::size_t folderEnd = rest.rfind('\\');
    // When the rest has no backslash, a further colon after the drive still ends the folder part.
    if (folderEnd == std::string::npos)
        folderEnd = rest.find(':');
    const std::string folderText =
        folderEnd == std::string::npos ? std::string() : rest.substr(0, folderEnd + 1);
    const std::string fileName = folderEnd == std::string::npos ? rest : rest.substr(folderEnd + 1);
    const std::size_t firstDot = fileName.find('.');
    std::string base = fileName, ext, suffix;
    if (firstDot != std::string::npos)
    {
        base = fileName.substr(0, firstDot);
        ext = fileName.substr(firstDot);
        const std::size_t lastDot = fileName.rfind('.');
        if (CFastString(fileName.substr(lastDot).c_str()).CompareNoCase(CFastString(".knv")) == 0 &&
            lastDot > firstDot)
            suffix = fileName.substr(firstDot + 1, lastDot - firstDot - 1);
    }
    if (drive)
        drive->Set(driveText.c_str());
    if (folder)
        folder->Set(folderText.c_str());
    if (baseName)
        baseName->Set(base.c_str());
    if (extensions)
        extensions->Set(ext.c_str());
    if (classSuffix)
        classSuffix->Set(suffix.c_str());
}

void GetDriveOfPath(const char* path, CFastString& out)
{
    SplitFilePath(path, &out, nullptr, nullptr, nullptr, nullptr);
}

void GetFolderOfPath(const char* path, CFastString& out)
{
    CFastString folder;
    SplitFilePath(path, &out, &folder, nullptr, nullptr, nullptr);
    out.Append(folder);
}

void GetFileNameOfPath(const char* path, CFastString& out)
{
    CFastString ext;
    SplitFilePath(path, nullptr, nullptr, &out, &ext, nullptr);
    out.Append(ext);
}

void GetBaseNameOfPath(const char* path, CFastString& out)
{
    SplitFilePath(path, nullptr, nullptr, &out, nullptr, nullptr);
}

void GetPathWithoutExtensions(const char* path, CFastString& out)
{
    CFastString folder, base;
    SplitFilePath(path, &out, &folder, &base, nullptr, nullptr);
    out.Append(folder);
    out.Append(base);
}

void GetExtensionsOfPath(const char* path, CFastString& out)
{
    SplitFilePath(path, nullptr, nullptr, nullptr, &out, nullptr);
}

void GetClassSuffixOfPath(const char* path, CFastString& out)
{
    SplitFilePath(path, nullptr, nullptr, nullptr, nullptr, &out);
}

bool IsValidDataName(const char* name)
{
    if (!name || !*name || IsSeparator(name[0]))
        return false;
    const std::size_t length = std::strlen(name);
    if (length > SystemMaxPath || std::strchr(name, ':'))
        return false;
    std::size_t start = 0;
    // The end of the string counts as a separator, so every part is checked. "a\\b" and "a\" are
    // refused for an empty part, and "a\..\b" for its ".." part.
    for (std::size_t i = 0; i <= length; ++i)
    {
        if (i < length && !IsSeparator(name[i]))
            continue;
        const std::size_t n = i - start;
        if (n == 0 || n > SystemMaxNamePart)
            return false;
        if ((n == 1 && name[start] == '.') || (n == 2 && name[start] == '.' && name[start + 1] == '.'))
            return false;
        start = i + 1;
    }
    return true;
}

bool IsValidDataNamePart(const char* name)
{
    // The whole-name rules allow inner separators; this test refuses any separator at all.
    return IsValidDataName(name) && !std::strpbrk(name, "\\/");
}

u32 FileExistsInFolder(const char* name, const CSystemFids* folder)
{
    CFastString path;
    // Without a folder, the name is tested as given.
    if (folder)
        folder->GetFullPath(path);
    path.Append(name ? name : "");
    return FileExists(path.GetText());
}

u32 IsUncFolder(const char* path)
{
    const std::string p(path ? path : "");
    return p.size() > 2 && p[0] == '\\' && p[1] == '\\' && DirectoryExists(path) ? 1 : 0;
}

u32 GetUncServer(const char* path, CFastString& out)
{
    const std::string p(path ? path : "");
    // Only a backslash prefix counts. "\\srv\share" gives "srv", and with no further backslash the
    // rest is taken, so "\\srv" also gives "srv".
    if (p.size() <= 3 || p[0] != '\\' || p[1] != '\\')
        return 0;
    const std::size_t end = p.find('\\', 2);
    out.Set(p.substr(2, end == std::string::npos ? std::string::npos : end - 2).c_str());
    return 1;
}

void SplitPathParts(const char* path, CFastBuffer<CFastString>& parts)
{
    parts.SetCount(0);
    const std::string p(path ? path : "");
    std::size_t i = 0;
    // Runs of separators, leading and trailing ones included, yield no part: "\a//b\" gives "a"
    // and "b", and an empty path gives none.
    while (i < p.size())
    {
        while (i < p.size() && IsSeparator(p[i]))
            ++i;
        std::size_t j = i;
        while (j < p.size() && !IsSeparator(p[j]))
            ++j;
        if (j > i)
            parts.AddUninit().Set(p.substr(i, j - i).c_str());
        i = j;
    }
}

u32 IsPathPrefix(const char* a, const char* b, u32* aEnded, u32* bEnded)
{
    CFastBuffer<CFastString> pa, pb;
    SplitPathParts(a, pa);
    SplitPathParts(b, pb);
    // Only the common number of parts is compared. For a "C:\x\y" and b "c:/X", the first two
    // parts match, so the answer is 1 with aEnded 0 and bEnded 1. Both ended means the part lists
    // are equal, ignoring case.
    const u32 n = pa.GetCount() < pb.GetCount() ? pa.GetCount() : pb.GetCount();
    for (u32 i = 0; i < n; ++i)
    {
        if (pa[i].CompareNoCase(pb[i]) != 0)
        {
            if (aEnded)
                *aEnded = 0;
            if (bEnded)
                *bEnded = 0;
            return 0;
        }
    }
    if (aEnded)
        *aEnded = pa.GetCount() == n ? 1 : 0;
    if (bEnded)
        *bEnded = pb.GetCount() == n ? 1 : 0;
    return 1;
}

void ListFolderTree(const char* folder, CFastBuffer<CFastString>& out)
{
    CFastBuffer<CFastString> names;
    // The walk is depth first: each name is appended, then its sub-tree, listed through folder +
    // name + "\". out is never emptied and holds bare names, not paths.
    ListSubFolders(folder, "*.*", names);
    for (const CFastString& name : names)
    {
        out.Add(name);
        const CFastString below(folder ? folder : "", name.GetText(), "\\");
        ListFolderTree(below.GetText(), out);
    }
}
