/*
 * Implements the system engine. It creates the system classes by id, using a fixed table and the
 * class registry. It also manages the tree of file ids (fids): one drive folder for user files, a
 * separate drive holding the system media folder, the built-in system fids named by index, and a
 * folder of memory fids. The engine owns its file system and registers it as the global one until
 * it is replaced or destroyed. Init installs a fast-call command that runs SynchUpdate on the
 * system-synch scheme, which updates every CNodSystem in the engine's instance lists. GetSystemFid
 * returns null until SetSystemMediaPath has created the built-in fids.
 */
#include "system/SystemEngine.h"

#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/param/MwParam.h"
#include "system/NodSystem.h"
#include "system/SystemFidFile.h"
#include "system/SystemFidMemory.h"
#include "system/SystemFids.h"
#include "system/SystemFidsDrive.h"
#include "system/SystemFidsFolder.h"
#include "system/SystemFileSystem.h"

#include <algorithm>
#include <string>

MW_REGISTER_ABSTRACT(CSystemEngine, CMwEngine)

struct CSystemEngine::SMwMembers
{
    using C = CSystemEngine;
    // Exposes SynchUpdate as a write-access action, so tools can trigger the same update the
    // installed command runs.
    static inline CMwMemberInfoAction SynchUpdate =
        MwMemberAction(0x0B000000, "SynchUpdate", MW_ACTION(C, SynchUpdate), "Synch update", MwAccess_Write);
    // Block size may be set between 1 and 500; the constructor sets it to 5.
    static inline CMwMemberInfoNaturalRange BlockSize =
        MwMemberNaturalRange(0x0B000001, "m_BlockSize", MW_FIELD(C, m_BlockSize), "Block size",
                             MwAccess_Read | MwAccess_Write, MwToolFlags_Default, 1, 500);
    static inline CMwMemberInfo* const Table[] = {&SynchUpdate, &BlockSize};
};
MW_REGISTER_MEMBERS(CSystemEngine, CSystemEngine::SMwMembers::Table)

namespace
{
// The only table entry with its own constructor; the other ids are built through the class
// registry.
CMwNod* NewFidMemory()
{
    return new CSystemFidMemory;
}

// The class ids served, sorted by id.
constexpr CSystemEngine::SFactoryEntry s_FactoryTable[] = {
    {0x0B001000, "CSystemMouse", nullptr},
    {0x0B002000, "CSystemKeyboard", nullptr},
    {0x0B003000, "CSystemWindow", nullptr},
    {0x0B007000, "CNodSystem", nullptr},
    {0x0B008000, "CSystemFid", nullptr},
    {0x0B009000, "CSystemFids", nullptr},
    {0x0B00A000, "CSystemFidFile", nullptr},
    {0x0B00B000, "CSystemFidsFolder", nullptr},
    {0x0B00C000, "CSystemFidsDrive", nullptr},
    {0x0B00D000, "CSystemCmdLoadNod", nullptr},
    {0x0B00E000, "CSystemFidMemory", &NewFidMemory},
    {0x0B00F000, "CSystemCmdDuplicateNod", nullptr},
    {0x0B010000, "CSystemCmdExec", nullptr},
    {0x0B011000, "CSystemCmdAssert", nullptr},
};
// Keeps the table and the count that GetFactoryCount reports from drifting apart when an entry is
// added or removed.
static_assert(std::size(s_FactoryTable) == 14, "the system engine serves 14 class ids");

// A full path as the operating system hands it ("/x/y" on Linux: command line,
// environment, user folders) in the engine's form ("\x\y"), so that the drive
// places it one folder per part.
CFastString EnginePathOf(const char* path)
{
    std::string text(path ? path : "");
    std::replace(text.begin(), text.end(), '/', '\\');
    return CFastString(text.c_str());
}
} // namespace

// Entry i becomes the built-in fid with index i; the last entry is the one CreateSystemFids keeps
// out of the folder tree.
const char* const CSystemEngine::s_SystemFidNames[SystemFidCount] = {
    "Media\\Sound\\Error.Wav",
    "Media\\Texture\\Grid.Texture.knv",
    "Media\\Texture\\HotGrid.Texture.knv",
    "Media\\Texture\\MeshDefault.Texture.knv",
    "Media\\Texture\\NoBitmap.Texture.knv",
    "Media\\Font\\Nasa.Font.knv",
    "Media\\Texture\\Light.Texture.knv",
    "Media\\Text\\vsh\\Sprites.vsh.txt",
    "Media\\Text\\vsh\\SpritesOrtho.vsh.txt",
    "Media\\Solid\\Cube.Solid.Knv",
    "Media\\Solid\\BrowsedShader.Solid.Knv",
    "Media\\Solid\\Location.Solid.Knv",
    "Media\\Solid\\Camera.Solid.Knv",
    "Media\\Solid\\LightPoint.Solid.Knv",
    "Media\\Solid\\LightDirectional.Solid.Knv",
    "Media\\Solid\\LightFrustrum.Solid.Knv",
    "Media\\Solid\\Sound.Solid.Knv",
    "Media\\Solid\\Music.Solid.Knv",
    "Media\\Solid\\LinkPortal.Solid.Knv",
    "Media\\Solid\\LinkPath.Solid.Knv",
    "Media\\Solid\\LinkStreet.Solid.Knv",
    "Media\\Text\\vsh\\Blend2.vsh.txt",
    "Media\\Solid\\Field.Solid.Knv",
    "Media\\Texture\\CubeNormalsZPos.Texture.knv",
    "Media\\Font\\Texture\\Nasa.Texture.knv",
    "Media\\Texture\\WhiteFlare1.Texture.knv",
    "Media\\Texture\\RenderEnv2D1.Texture.knv",
    "Media\\Texture\\RenderEnv2D2.Texture.knv",
    "Media\\Texture\\RenderEnvCube1.Texture.knv",
    "Media\\Shader\\Default.ShaderSprite.knv",
    "Media\\Text\\Vsh\\ShadowSmooth1.vsh.txt",
    "Media\\Text\\Vsh\\Projector1.vsh.txt",
    "",
};

CSystemEngine::CSystemEngine()
    : m_BlockSize(5), m_ComputeFolderSizes(1), m_DriveFolder(nullptr), m_SystemDrive(nullptr),
      m_SystemMediaFolder(nullptr), m_MemoryFids(new CSystemFids), m_FileSystem(new CSystemFileSystem(this)),
      m_InstanceHandle(nullptr)
{
    // Registers the owned file system as the global one; the destructor and SetFileSystem undo
    // this only while it is still the registered one.
    SetSystemFileSystem(m_FileSystem);
}

CSystemEngine::~CSystemEngine()
{
    if (m_SynchCmd)
    {
        // Uninstalled before anything else is freed, so no synch update runs on a half-destroyed
        // engine.
        m_SynchCmd->Uninstall();
        m_SynchCmd = nullptr;
    }
    // Only the last built-in fid is deleted here, since it was never put into a folder; the count
    // check skips this when CreateSystemFids never ran.
    if (m_SystemFids.GetCount() == SystemFidCount)
        delete m_SystemFids[SystemFidCount - 1];
    m_SystemFids.Clear();
    if (GetSystemFileSystem() == m_FileSystem)
        SetSystemFileSystem(nullptr);
    // Each of the three owned folders has its contents deleted and is then deleted itself; missing
    // ones are skipped.
    for (CSystemFids* folder :
         {static_cast<CSystemFids*>(m_DriveFolder), static_cast<CSystemFids*>(m_SystemDrive), m_MemoryFids})
    {
        if (folder)
        {
            folder->DeleteAll();
            delete folder;
        }
    }
    delete m_FileSystem;
    ClearSearchFolders();
}

void CSystemEngine::Shutdown()
{
    if (m_SynchCmd)
        m_SynchCmd->Uninstall();
    CMwEngine::Shutdown();
}

u32 CSystemEngine::GetInstanceListCount() const
{
    // Three lists, the same ones SynchUpdate walks.
    return 3;
}

u32 CSystemEngine::Init()
{
    // The command is created once; a later Init sets its scheme and installs it again.
    if (!m_SynchCmd)
    {
        m_SynchCmd = new CMwCmdFastCall(this, &CSystemEngine::SynchUpdate);
    }
    m_SynchCmd->SetScheme(EMwScheme_SystemSynch);
    m_SynchCmd->Install();
    return 0;
}

CMwNod* CSystemEngine::CreateNodByClassId(u32 classId, CMwNod** out, void*)
{
    CMwNod* nod = nullptr;
    // The table is scanned linearly and the search stops at the first matching id; an id not in
    // the table gives null.
    for (const SFactoryEntry& entry : s_FactoryTable)
    {
        if (entry.m_ClassId != classId)
            continue;
        if (entry.m_Constructor)
        {
            nod = entry.m_Constructor();
        }
        else
        {
            const CMwClassInfo* info = CMwClassRegistry::Global().Find(classId);
            // The registry entry must carry exactly this id and a factory, or the result stays
            // null.
            if (info && info->m_ClassId == classId && info->m_Factory)
                nod = info->m_Factory();
        }
        break;
    }
    // The out pointer is set in every case, to null when nothing was created.
    if (out)
        *out = nod;
    return nod;
}

const CSystemEngine::SFactoryEntry* CSystemEngine::GetFactoryTable()
{
    return s_FactoryTable;
}

u32 CSystemEngine::GetFactoryCount()
{
    return static_cast<u32>(std::size(s_FactoryTable));
}

void CSystemEngine::SynchUpdate()
{
    // The lists are walked in the order 1, 0, 2, and a missing list is skipped.
    for (u32 list : {1u, 0u, 2u})
    {
        const CMwNodRefList* nods = GetInstanceList(list);
        if (!nods)
            continue;
        for (u32 i = 0; i < nods->GetCount(); ++i)
        {
            CMwNod* nod = (*nods)[i].Get();
            // Only nodes of CNodSystem or a derived class are updated; others in the lists are
            // passed over.
            if (nod->IsKindOf(CNodSystem::ClassId))
                static_cast<CNodSystem*>(nod)->Update();
        }
    }
}

CSystemFids* CSystemEngine::GetGameDataFolder()
{
    return m_FileSystem ? m_FileSystem->GetGameDataFolder() : nullptr;
}

CSystemFid* CSystemEngine::GetSystemFid(u32 systemFidId) const
{
    // An id is its index combined with SystemFidBase by XOR, so XOR recovers the index. An id that
    // is not a system-fid id, or any id before CreateSystemFids has run, gives an index at or past
    // the count and so null.
    const u32 index = systemFidId ^ SystemFidBase;
    return index < m_SystemFids.GetCount() ? m_SystemFids[index] : nullptr;
}

CMwNod* CSystemEngine::GetSystemNod(u32 systemFidId) const
{
    CSystemFid* fid = GetSystemFid(systemFidId);
    return fid ? fid->GetNod() : nullptr;
}

CSystemFids* CSystemEngine::GetDriveFolder(const char* path)
{
    CFastString drive;
    // The drive text is used for the error message and for naming a new drive folder.
    GetDriveOfPath(path, drive);
    if (m_DriveFolder)
    {
        const CFastString& name = m_DriveFolder->GetDriveName();
        const CFastString text(path ? path : "");
        bool same;
        // With an empty drive name, only a rooted path (leading slash or backslash) counts as the
        // same drive. Otherwise the path must start with the name, ignoring case; for example,
        // name "C:" accepts "c:\x" but refuses "D:\y".
        if (name.IsEmpty())
            same = text.GetLength() > 0 && (text.GetText()[0] == '\\' || text.GetText()[0] == '/');
        else
            same = text.GetLength() >= name.GetLength() && text.CompareNoCase(name, name.GetLength()) == 0;
        if (!same)
        {
            LogLine.Clear();
            LogLine.AppendFormat("Cannot use two different drives : < %s > and < %s > at the same time\r\n",
                                 name.GetText(), drive.GetText());
            LogFlush();
            // Only one user drive exists at a time, so a path on another drive fails with a log
            // line.
            return nullptr;
        }
        return m_DriveFolder;
    }
    // The first call creates the drive folder and caches its full path in m_DrivePath.
    m_DriveFolder = new CSystemFidsDrive;
    m_DriveFolder->SetDriveName(drive.GetText());
    m_DrivePath.Clear();
    m_DriveFolder->GetFullPath(m_DrivePath);
    return m_DriveFolder;
}

CSystemFids* CSystemEngine::GetFolderOfPath(const char* path)
{
    const CFastString fullPath = EnginePathOf(path);
    // A stack fid is used only to resolve the folder chain of the path under the drive; its folder
    // is then read and unlinked before the fid goes out of scope.
    CSystemFidFile fid;
    fid.SetName(fullPath.GetText());
    CSystemFids* drive = GetDriveFolder(fullPath.GetText());
    if (!drive)
        return nullptr;
    fid.SetFolder(drive);
    fid.AttachToFolder(false);
    CSystemFids* folder = fid.GetFolder();
    fid.SetFolder(nullptr);
    return folder;
}

CSystemFid* CSystemEngine::GetOrCreateFid(CSystemFids* folder, const char* name, u32* isNew)
{
    // A name relative to a folder comes from data (loads by name, archive
    // references): one that would leave the folder is refused as a missing file.
    if (folder && !IsValidDataName(name))
    {
        if (isNew)
            *isNew = 0;
        return nullptr;
    }
    // The new fid is a candidate; it is deleted below when it names a file already in the tree or
    // when its drive is refused.
    CSystemFidFile* fid = m_FileSystem->CreateFidFile();
    // With a folder, the name is relative and is inserted under that folder; without one, the name
    // is a full path attached under the drive folder.
    if (folder)
    {
        fid->SetName(name);
        fid->SetFolder(folder);
        fid->InsertIntoTree(false);
    }
    else
    {
        const CFastString fullPath = EnginePathOf(name);
        fid->SetName(fullPath.GetText());
        CSystemFids* drive = GetDriveFolder(fullPath.GetText());
        if (!drive)
        {
            delete fid;
            if (isNew)
                *isNew = 0;
            return nullptr;
        }
        fid->SetFolder(drive);
        fid->AttachToFolder(false);
    }
    CSystemFids* home = fid->GetFolder();
    CSystemFid* existing = nullptr;
    // The search covers only the leaves of the fid's final folder and stops at the first one that
    // is the same file.
    for (u32 i = 0; home && i < home->GetLeafCount() && !existing; ++i)
        if (home->GetLeaf(i)->IsSameFile(fid))
            existing = home->GetLeaf(i);
    // isNew is set on every path: 0 for a refusal, a refused drive or an existing file, and 1 only
    // when the new fid is kept.
    if (isNew)
        *isNew = existing ? 0 : 1;
    if (existing)
    {
        // Unlinked from the folder before deletion, so the existing leaf is returned untouched.
        fid->SetFolder(nullptr);
        delete fid;
        return existing;
    }
    fid->InsertIntoTree(true);
    return fid;
}

CSystemFid* CSystemEngine::FindFid(CSystemFid* fid) const
{
    if (!fid)
        return nullptr;
    // Built-in fids resolve to the engine's own table by index, disk fids to a search of their
    // folder, and any other kind to the same folder search; a null fid or no match gives null.
    if (fid->IsBuiltIn())
        return GetSystemFidOf(fid);
    if (fid->GetKind() & CSystemFid::Kind_Disk)
        return FindFidInFolder(fid);
    CSystemFids* folder = fid->GetFolder();
    for (u32 i = 0; folder && i < folder->GetLeafCount(); ++i)
        if (folder->GetLeaf(i)->IsSameFile(fid))
            return folder->GetLeaf(i);
    return nullptr;
}

CSystemFid* CSystemEngine::FindFidInFolder(CSystemFid* fid) const
{
    CSystemFids* folder = fid ? fid->GetFolder() : nullptr;
    for (u32 i = 0; folder && i < folder->GetLeafCount(); ++i)
        if (folder->GetLeaf(i)->IsSameFile(fid))
            return folder->GetLeaf(i);
    return nullptr;
}

CSystemFid* CSystemEngine::GetSystemFidOf(CSystemFid* fid) const
{
    if (!fid || !fid->IsKindOf(CSystemFidFile::ClassId))
        return nullptr;
    // Only CSystemFidFile carries a built-in index; any other class gives null.
    const u32 index = static_cast<CSystemFidFile*>(fid)->GetBuiltInIndex();
    return index < m_SystemFids.GetCount() ? m_SystemFids[index] : nullptr;
}

void CSystemEngine::BindNodToFid(CMwNod* nod, CSystemFid* fid)
{
    CSystemFid::BindNod(nod, fid);
}

void CSystemEngine::UnbindNodFromFid(CMwNod* nod, CSystemFid* fid)
{
    CSystemFid::UnbindNod(nod, fid);
}

void CSystemEngine::DetachNod(CMwNod* nod)
{
    if (nod)
        UnbindNodFromFid(nod, nod->GetFid());
}

void CSystemEngine::AddFid(CMwNod* nod, CSystemFid* fid)
{
    // A fid that already has a node is left as it is, so an existing binding is never replaced.
    if (!fid || fid->GetNod())
        return;
    BindNodToFid(nod, fid);
    // AddLeafOnce keeps a second call for the same fid from adding a duplicate leaf.
    if (fid->GetFolder())
        fid->GetFolder()->AddLeafOnce(fid);
}

void CSystemEngine::RemoveFid(CSystemFid* fid)
{
    if (!fid)
        return;
    // The fid leaves its folder first and is then unbound from its node when it has one.
    fid->RemoveFromFolder();
    if (fid->GetNod())
        UnbindNodFromFid(fid->GetNod(), fid);
}

void CSystemEngine::DeleteFidOfNod(CMwNod* nod)
{
    CSystemFid* fid = nod ? nod->GetFid() : nullptr;
    if (!fid)
        return;
    RemoveFid(fid);
    // The node's link is cleared before the fid is deleted, so the node never points to freed
    // memory.
    nod->SetFid(nullptr);
    delete fid;
}

void CSystemEngine::RemoveMemoryFid(CClassicBufferMemory* stream)
{
    for (u32 i = 0; i < m_MemoryFids->GetLeafCount(); ++i)
    {
        CSystemFid* leaf = m_MemoryFids->GetLeaf(i);
        // Only memory fids reading from this exact stream match; other leaves are skipped.
        if (!leaf->IsKindOf(CSystemFidMemory::ClassId) ||
            static_cast<CSystemFidMemory*>(leaf)->GetStream() != stream)
            continue;
        m_MemoryFids->RemoveLeaf(leaf);
        if (leaf->GetNod())
            UnbindNodFromFid(leaf->GetNod(), leaf);
        delete leaf;
        // Only the first matching leaf is removed; the loop stops because RemoveLeaf changes the
        // leaf indices.
        return;
    }
}

void CSystemEngine::AddSearchFolder(u32 classId, const char* folder)
{
    SSearchFolders* entry = nullptr;
    // There is one entry per class id; a new class id appends an entry that owns its own folder
    // array.
    for (SSearchFolders& e : m_SearchFolders)
        if (e.m_ClassId == classId)
        {
            entry = &e;
            break;
        }
    if (!entry)
    {
        m_SearchFolders.AddCount(1);
        entry = &m_SearchFolders[m_SearchFolders.GetCount() - 1];
        entry->m_ClassId = classId;
        entry->m_Folders = new CExactArray<CFastString>;
    }
    // Folders are appended in call order and duplicates are kept; a null folder is stored as empty
    // text.
    entry->m_Folders->AddCount(1);
    (*entry->m_Folders)[entry->m_Folders->GetCount() - 1].Set(folder ? folder : "");
}

void CSystemEngine::ClearSearchFolders()
{
    // The folder arrays are owned by the entries, so they are deleted before the entries are
    // cleared.
    for (SSearchFolders& e : m_SearchFolders)
        delete e.m_Folders;
    m_SearchFolders.Clear();
}

s32 CSystemEngine::GetFirstSearchFolder(u32 classId) const
{
    for (u32 i = 0; i < m_SearchFolders.GetCount(); ++i)
        if (m_SearchFolders[i].m_ClassId == classId)
            return static_cast<s32>(i << 16);
    return -1;
}

void CSystemEngine::GetNextSearchFolder(s32& iterator, CFastString& folder) const
{
    const u32 entry = static_cast<u32>(iterator) >> 16;
    const u32 index = static_cast<u32>(iterator) & 0xFFFFu;
    // A negative iterator or an entry past the end ends the walk with -1.
    if (m_SearchFolders.GetCount() == 0 || iterator < 0 || entry >= m_SearchFolders.GetCount())
    {
        iterator = -1;
        return;
    }
    const CExactArray<CFastString>& folders = *m_SearchFolders[entry].m_Folders;
    if (index < folders.GetCount())
    {
        folder.SetString(folders[index]);
        // The iterator moves to the next folder; for example, 0x20000 yields folder 0 and becomes
        // 0x20001. Past the last folder, the next call sets it to -1.
        iterator = static_cast<s32>((entry << 16) | (index + 1));
    }
    else
    {
        iterator = -1;
    }
}

void CSystemEngine::SetSystemMediaPath(const char* path)
{
    // The system media path can be set only once; later calls do nothing.
    if (m_SystemDrive)
        return;
    CFastString drive;
    GetDriveOfPath(path, drive);
    m_SystemDrive = new CSystemFidsDrive;
    m_SystemDrive->SetDriveName(drive.GetText());
    CSystemFidFile fid;
    // The stack fid resolves the media folder under the system drive and is unlinked before it
    // goes out of scope.
    fid.SetKind(5);
    fid.SetName(path);
    fid.SetFolder(m_SystemDrive);
    fid.AttachToFolder(false);
    m_SystemMediaFolder = fid.GetFolder();
    fid.SetFolder(nullptr);
    // The built-in fids are created only here, after the media folder is known, because each one
    // is placed in that folder.
    CreateSystemFids();
}

void CSystemEngine::CreateSystemFids()
{
    m_SystemFids.SetCount(SystemFidCount);
    for (u32 i = 0; i < SystemFidCount; ++i)
    {
        CSystemFidFile* fid = m_FileSystem->CreateFidFile5();
        fid->SetFolder(m_SystemMediaFolder);
        fid->SetName(s_SystemFidNames[i]);
        fid->SetBuiltInIndex(i);
        m_SystemFids[i] = fid;
        // Every fid but the last is named and inserted into the tree; the last gets no folder,
        // which is why the destructor deletes it directly.
        if (i + 1 < SystemFidCount)
        {
            fid->OnNameChanged();
            fid->InsertIntoTree(true);
        }
        else
        {
            fid->SetFolder(nullptr);
        }
    }
}

CSystemFids* CSystemEngine::GetFolderOfNod(CMwNod* nod) const
{
    return nod && nod->GetFid() ? nod->GetFid()->GetFolder() : nullptr;
}

void CSystemEngine::GetFullFileNameOfNod(CFastString& out, CMwNod* nod) const
{
    CSystemFid* fid = nod ? nod->GetFid() : nullptr;
    if (fid && fid->IsKindOf(CSystemFidFile::ClassId))
        static_cast<CSystemFidFile*>(fid)->GetFullFileName(out);
}

bool CSystemEngine::IsUnderSystemDrive(CSystemFid* fid) const
{
    // The fid's parent chain is walked up to the root; a null fid or a chain not reaching the
    // system drive gives false.
    for (CSystemFids* f = fid ? fid->GetFolder() : nullptr; f; f = f->GetParent())
        if (f == m_SystemDrive)
            return true;
    return false;
}

void CSystemEngine::UpdateDriveInfo()
{
    if (m_DriveFolder)
        m_DriveFolder->UpdateInfo(true, true);
}

void CSystemEngine::SetFileSystem(CSystemFileSystem* fileSystem)
{
    // Passing the current file system does nothing, so the engine never deletes the object it
    // keeps.
    if (fileSystem == m_FileSystem)
        return;
    // The global registration moves to the new file system only when it pointed to the old one.
    if (GetSystemFileSystem() == m_FileSystem)
        SetSystemFileSystem(fileSystem);
    // The engine owns the file system: the old one is deleted and the new one is tied back to this
    // engine.
    delete m_FileSystem;
    m_FileSystem = fileSystem;
    if (m_FileSystem)
        m_FileSystem->SetEngine(this);
}
