// CSystemNodArchive: loading and saving nodes through files and memory
// streams, and the free functions over one archive each.
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/Log.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/nod/MwRefBuffer.h"
#include "script/MwCmdScript.h"
#include "system/SystemEngine.h"
#include "system/SystemFidFile.h"
#include "system/SystemFidMemory.h"
#include "system/SystemFids.h"
#include "system/SystemFileStream.h"
#include "system/SystemFileSystem.h"
#include "system/SystemNodArchive.h"

#include <unordered_set>

namespace
{
// The file name ends with "Knv", in any letter case.
bool HasKnvExtension(const CSystemFid* fid)
{
    const CFastString* name = const_cast<CSystemFid*>(fid)->GetFileNamePtr();
    if (!name || name->GetLength() < 3)
        return false;
    const CFastString last(name->GetText() + name->GetLength() - 3);
    return last.CompareNoCase(CFastString("Knv")) == 0;
}

void LogPath(const char* format, const char* path)
{
    LogLine.Clear();
    LogLine.AppendFormat(format, path);
    LogFlush();
}

// Watches the nodes of a failed load while they are let go: a node that owns
// another one outright (a solid its tree) deletes it with itself, and the
// owned node must then not be released a second time.
class CMadeNodWatcher final : public CMwNod
{
public:
    explicit CMadeNodWatcher(CFastBuffer<CMwNod*>& nods) : m_Nods(nods) {}

    void OnDependencyDestroyed(CMwNod* nod) override { Forget(nod); }
    void OnDependencyReleased(CMwNod* nod) override
    {
        Forget(nod);
        CMwNod::OnDependencyReleased(nod);
    }

private:
    void Forget(CMwNod* nod)
    {
        for (u32 i = 0; i < m_Nods.GetCount(); ++i)
            if (m_Nods[i] == nod)
                m_Nods[i] = nullptr;
    }

    CFastBuffer<CMwNod*>& m_Nods;
};

// Lets go of the nodes a node read from a failed load holds, where its
// class allows: a reference buffer's entries, a script node's children.
void DropReadReferences(CMwNod* nod)
{
    if (nod->IsKindOf(CMwRefBuffer::ClassId))
        static_cast<CMwRefBuffer*>(nod)->RemoveAll();
    else if (nod->IsKindOf(CMwCmdScript::ClassId))
        static_cast<CMwCmdScript*>(nod)->DropScriptChildren();
}

// Lets go of one load reference of each node, in the list's order; a node
// already deleted by its owner is skipped (which a handle could not tell),
// so the load references are taken and dropped by hand. The list is emptied.
void ReleaseInOrder(CFastBuffer<CMwNod*>& nods)
{
    CMadeNodWatcher watcher(nods);
    for (CMwNod* nod : nods)
        nod->DependantAdd(&watcher);
    for (u32 i = 0; i < nods.GetCount(); ++i)
    {
        CMwNod* nod = nods[i];
        if (!nod)
            continue;
        nods[i] = nullptr;
        nod->DependantRemove(&watcher);
        nod->Release();
    }
    nods.SetCount(0);
}

} // namespace

// ---------------------------------------------------------------------------
// Whole loads

bool CSystemNodArchive::Load(CMwNod*& out)
{
    out = nullptr;
    m_MainNod = nullptr;
    m_MadeNods.SetCount(0);
    bool ok = false;
    try
    {
        ok = ReadHeader();
        if (ok && m_LoadFlags != LoadFlags_Inspect)
        {
            const CMwClassInfo* info = CMwClassInfo::FromClassId(m_MainClassId);
            CMwNod* nod =
                info && info->m_ClassId == m_MainClassId && info->m_Factory ? info->m_Factory() : nullptr;
            if (nod)
                TrackMade(nod);
            // The caller casts the node to the class it asked for.
            ok = nod && (!m_ExpectedClassId || nod->IsKindOf(m_ExpectedClassId));
            if (ok)
            {
                m_MainNod = nod;
                MainNodsBeingLoaded().Add(nod);
                m_MainListed = true;
                out = nod;
                if (m_Fid && m_Engine)
                    m_Engine->BindNodToFid(nod, m_Fid);
            }
        }
        if (ok)
            ok = ReadExternalRefs();
        if (ok && (m_LoadFlags & 7))
            ok = ReadBody(out);
        if (ok && (m_LoadFlags & 7))
            CheckMadeNodsHeld();
    }
    catch (const CClassicBufferException&)
    {
        ok = false;
    }
    EndLoad(ok, out);
    return ok;
}

void CSystemNodArchive::EndLoad(bool success, CMwNod*& out)
{
    if (std::exchange(m_MainListed, false))
    {
        // The file's body is read: nothing can hold it back any more. The
        // holds of a failed load go with its nodes.
        CFastBuffer<const CMwNod*>& loading = MainNodsBeingLoaded();
        for (u32 i = loading.GetCount(); i-- > 0;)
            if (loading[i] == m_MainNod)
            {
                loading.RemoveAt(i);
                break;
            }
        CFastBuffer<SFileHold>& holds = FileHolds();
        for (u32 i = holds.GetCount(); i-- > 0;)
            if (holds[i].m_Held == m_MainNod || (!success && holds[i].m_Holder == m_MainNod))
                holds.RemoveAt(i);
    }
    if (!success)
    {
        // Nothing of a failed load stays: the next load of the file reads it again.
        if (m_MainNod && m_Fid && m_MainNod->GetFid() == m_Fid && m_Engine)
            m_Engine->UnbindNodFromFid(m_MainNod, m_Fid);
        out = nullptr;
        // What this load read may hold itself in a cycle (a buffer holding
        // itself, a script block holding itself), which counted references
        // never free: the buffers and script nodes it made are emptied first.
        // The nodes of files loaded on the way, bound to their own file ids,
        // stay as they are.
        for (CMwNod* nod : m_MadeNods)
            if (!nod->GetFid())
                DropReadReferences(nod);
        // Owners come before what they own (their chunks read it), so the
        // load references are let go in the order the nodes were made; a node
        // already deleted by its owner is skipped.
        ReleaseInOrder(m_MadeNods);
    }
    else
    {
        // The nodes keep the references their holders took; the main node
        // is handed over uncounted, bound to its file id, and so are the
        // nodes that readers keep, watch or name without counting them. A
        // node that only dropped references read, or that its holders let go
        // of while the file was read, is let go: it goes unless a holder
        // took it. The others are uncounted again, without a release.
        std::unordered_set<const CMwNod*> released;
        CFastBuffer<CMwNod*> letGo = TakeReleasedNods(released);
        for (CMwNod* nod : m_MadeNods)
            if (!released.count(nod))
                nod->SetRefCount(nod->GetRefCount() - 1);
        ReleaseInOrder(letGo);
    }
    m_MadeNods.SetCount(0);
    LetGoFound();
    m_MainNod = success ? m_MainNod : nullptr;
}

bool CSystemNodArchive::LoadKnv(CMwNod*& out)
{
    const CFastString path = GetFullName(m_Fid);
    CSystemFileStream file;
    if (!file.Open(path.GetText(), false, false, false))
        return false;
    bool ok;
    {
        CAttachedStream attached(*this, &file);
        ok = Load(out);
    }
    file.Close();
    return ok;
}

bool CSystemNodArchive::LoadFid(CMwNod*& out)
{
    out = nullptr;
    if (!m_Fid)
        return false;
    if (CMwNod* nod = m_Fid->GetNod())
    {
        if (m_ExpectedClassId && !nod->IsKindOf(m_ExpectedClassId))
            return false;
        out = nod;
        return true;
    }
    if (HasKnvExtension(m_Fid))
        return LoadKnv(out);

    const CFastString path = GetFullName(m_Fid);
    const SSystemFileClassHook* hook = GetSystemFileClassHook();
    CMwNod* nod = hook && hook->m_CreateFromExtension ? hook->m_CreateFromExtension(m_Fid) : nullptr;
    if (!nod)
    {
        LogPath("Unrecognized format file %s\r\n", path.GetText());
        return false;
    }
    // The load's own reference while it runs: a refused or failed node goes.
    CMwNodRef<CMwNod> held(nod);
    if (m_ExpectedClassId && !nod->IsKindOf(m_ExpectedClassId))
        return false;
    if (m_Fid->GetFolder() && m_Engine)
        m_Engine->BindNodToFid(nod, m_Fid);
    if (!nod->ImportFromFile(path))
    {
        // A failed import leaves no node behind for later loads to find.
        if (m_Engine && nod->GetFid() == m_Fid)
            m_Engine->UnbindNodFromFid(nod, m_Fid);
        return false;
    }
    // The caller gets the node without the load's reference; a count back
    // at 0 does not delete it.
    out = held.Detach();
    out->SetRefCount(out->GetRefCount() - 1);
    return true;
}

bool CSystemNodArchive::LoadFromFile(const char* path, CMwNod*& out, CSystemFids* folder, u32 flags, u32)
{
    out = nullptr;
    if (!m_Engine)
        return false;
    u32 isNew = 0;
    CSystemFid* fid = m_Engine->GetOrCreateFid(folder, path, &isNew);
    if (!fid)
        return false;
    if (fid->IsBuiltIn())
        return LoadSystemFid(SystemFidBase | static_cast<CSystemFidFile*>(fid)->GetBuiltInIndex(), out);
    m_Fid = fid;
    m_FidIsNew = isNew != 0;
    m_LoadFlags = flags;
    return LoadFid(out);
}

bool CSystemNodArchive::LoadSystemFid(u32 systemFidId, CMwNod*& out)
{
    out = nullptr;
    CSystemFid* fid = m_Engine ? m_Engine->GetSystemFid(systemFidId) : nullptr;
    if (!fid)
        return false;
    m_Fid = fid;
    m_LoadFlags = LoadFlags_Load;
    return LoadFid(out);
}

bool CSystemNodArchive::LoadNodByName(const char* name, CMwNod*& out, u32 classId)
{
    out = nullptr;
    CSystemFids* gameData = m_Engine ? m_Engine->GetGameDataFolder() : nullptr;
    if (!gameData)
        return false;
    CFastString base;
    gameData->GetFullPath(base);
    s32 it = m_Engine->GetFirstSearchFolder(classId);
    CFastString folder;
    while (it != -1)
    {
        m_Engine->GetNextSearchFolder(it, folder);
        if (it == -1)
            break;
        const CFastString relative(folder.GetText(), name ? name : "", "");
        if (!IsValidDataName(relative.GetText()))
            continue;
        const CFastString path(base.GetText(), relative.GetText(), "");
        if (!FileExists(path.GetText()))
            continue;
        m_ExpectedClassId = classId;
        return LoadFromFile(path.GetText(), out, nullptr, LoadFlags_Load, 1);
    }
    return false;
}

CSystemFid* CSystemNodArchive::MakeMemoryFid(CClassicBufferMemory* stream)
{
    CSystemFileSystem* fs = m_Engine->GetFileSystem();
    CSystemFidMemory* fid = fs ? fs->CreateFidMemory() : new CSystemFidMemory;
    fid->SetStream(stream, false);
    fid->SetFolder(m_Engine->GetMemoryFids());
    return fid;
}

bool CSystemNodArchive::LoadFromMemory(CClassicBufferMemory* stream, CMwNod*& out)
{
    out = nullptr;
    if (!m_Engine || !stream)
        return false;
    CSystemFid* fid = MakeMemoryFid(stream);
    bool isNew = true;
    if (CSystemFid* existing = m_Engine->FindFid(fid))
    {
        fid->SetFolder(nullptr);
        delete fid;
        fid = existing;
        isNew = false;
        if (CMwNod* nod = fid->GetNod())
        {
            out = nod;
            return true;
        }
    }
    else
    {
        m_Engine->GetMemoryFids()->AddLeaf(fid);
    }
    m_Fid = fid;
    stream->Rewind();
    bool ok;
    {
        CAttachedStream attached(*this, stream);
        ok = Load(out);
    }
    stream->Close();
    if (!ok && isNew)
        m_Engine->RemoveMemoryFid(stream);
    return ok;
}

bool CSystemNodArchive::LoadFromMemoryKeepFid(CClassicBufferMemory* stream, CMwNod*& nod)
{
    CSystemFid* own = nod ? nod->GetFid() : nullptr;
    if (own && m_Engine)
        m_Engine->UnbindNodFromFid(nod, own);
    CMwNod* loaded = nullptr;
    const bool ok = LoadFromMemory(stream, loaded);
    if (m_Engine)
        m_Engine->RemoveMemoryFid(stream);
    if (own && m_Engine)
        m_Engine->BindNodToFid(ok ? loaded : nod, own);
    nod = ok ? loaded : nullptr;
    return ok;
}

bool CSystemNodArchive::InspectFile()
{
    m_LoadFlags = LoadFlags_Inspect;
    const CFastString path = GetFullName(m_Fid);
    CSystemFileStream file;
    if (!m_Fid || !file.Open(path.GetText(), false, false, false))
        return false;
    bool ok = false;
    {
        CAttachedStream attached(*this, &file);
        try
        {
            ok = ReadHeader() && ReadExternalRefs();
        }
        catch (const CClassicBufferException&)
        {
            ok = false;
        }
    }
    LetGoFound();
    file.Close();
    return ok;
}

// ---------------------------------------------------------------------------
// Saves

void CSystemNodArchive::DropFidAfterFailedSave(CMwNod* nod)
{
    CSystemFid* fid = m_Fid;
    if (!fid || !m_Engine)
        return;
    if (nod && nod->GetFid() == fid)
        m_Engine->UnbindNodFromFid(nod, fid);
    if (fid->IsBuiltIn())
        return; // the built-in table keeps its file ids
    m_Engine->RemoveFid(fid);
    if (m_FidIsNew)
    {
        delete fid;
        m_Fid = nullptr;
    }
}

bool CSystemNodArchive::Save(CMwNod* nod)
{
    if (!m_FormTaken && m_Options == 0)
        TakeFormFromFid();
    CClassicBufferMemory* stream = m_Fid && m_Fid->IsKindOf(CSystemFidMemory::ClassId)
                                       ? static_cast<CSystemFidMemory*>(m_Fid)->GetStream()
                                       : nullptr;
    if (!nod || !stream)
        return false;
    // The stream is written from its start; nothing of an older content stays.
    stream->Clear();
    SetWriting(true);
    m_MainClassId = nod->GetClassId();
    PrepareBody(nod);
    bool ok;
    {
        CAttachedStream attached(*this, stream);
        ok = WriteArchive();
    }
    if (!ok)
        DropFidAfterFailedSave(nod);
    return ok;
}

bool CSystemNodArchive::SaveToMemory(CClassicBufferMemory* stream, CMwNod* nod, u32 options)
{
    if (!m_Engine || !stream || !nod)
        return false;
    CSystemFid* fid = MakeMemoryFid(stream);
    if (m_Engine->FindFid(fid))
    {
        fid->SetFolder(nullptr);
        delete fid;
        return false;
    }
    m_Engine->GetMemoryFids()->AddLeaf(fid);
    m_Engine->BindNodToFid(nod, fid);
    m_Fid = fid;
    m_FidIsNew = true;
    SetOptions(options);
    return Save(nod);
}

bool CSystemNodArchive::SaveToMemoryKeepFid(CClassicBufferMemory* stream, CMwNod* nod, u32 options)
{
    if (!m_Engine || !nod)
        return false;
    CSystemFid* own = nod->GetFid();
    if (own)
        m_Engine->UnbindNodFromFid(nod, own);
    const bool ok = SaveToMemory(stream, nod, options);
    if (ok)
        m_Engine->RemoveMemoryFid(stream);
    if (own)
        m_Engine->BindNodToFid(nod, own);
    return ok;
}

bool CSystemNodArchive::DuplicateNod(CMwNod*& nod, bool moveFid)
{
    CMwNod* source = nod;
    if (!source || !m_Engine)
        return false;
    CClassicBufferMemory stream;
    CSystemNodArchive saver(m_Engine);
    if (!saver.SaveToMemoryKeepFid(&stream, source, Option_RFlag))
        return false;
    CSystemNodArchive loader(m_Engine);
    loader.SetLoadFlags(LoadFlags_Load);
    CMwNod* copy = nullptr;
    if (!loader.LoadFromMemoryKeepFid(&stream, copy))
        return false;
    if (moveFid)
        if (CSystemFid* own = source->GetFid())
        {
            m_Engine->UnbindNodFromFid(source, own);
            m_Engine->BindNodToFid(copy, own);
        }
    nod = copy;
    return true;
}

bool CSystemNodArchive::CompareNodsByContent(CMwNod* a, CMwNod* b, bool& equal)
{
    equal = false;
    CClassicBufferMemory streamA, streamB;
    CSystemNodArchive archiveA(m_Engine), archiveB(m_Engine);
    if (!archiveA.SaveToMemoryKeepFid(&streamA, a, 0) || !archiveB.SaveToMemoryKeepFid(&streamB, b, 0))
        return false;
    equal = streamA.IsEqual(streamB);
    return true;
}

bool CSystemNodArchive::SaveNod(CMwNod* nod, u32 options, u32 flags, bool compareFirst)
{
    CSystemFid* fid = nod ? nod->GetFid() : nullptr;
    if (!fid || !m_Engine)
        return false;
    if (fid->IsBuiltIn())
        return SaveSystemFid(SystemFidBase | static_cast<CSystemFidFile*>(fid)->GetBuiltInIndex(), nod,
                             options, flags);
    SetOptions(options);
    m_Fid = fid;
    m_FidIsNew = false;
    return compareFirst ? SaveChecked(nod) : SaveDirect(nod);
}

bool CSystemNodArchive::MoveNodToFid(CMwNod* nod, CSystemFid* target, bool ignoreCase)
{
    CSystemFid* old = nod->GetFid();
    if (old == target)
        return true;
    if (old)
    {
        const CFastString oldName = GetFullName(old);
        const CFastString newName = GetFullName(target);
        if ((ignoreCase ? oldName.CompareNoCase(newName) : oldName.Compare(newName)) == 0)
            return false;
        LogLine.Clear();
        LogLine.AppendFormat("Saving %s to %s\r\n", oldName.GetText(), newName.GetText());
        LogFlush();
        m_Engine->RemoveFid(old);
        if (!old->IsBuiltIn())
            delete old;
    }
    m_Engine->BindNodToFid(nod, target);
    return true;
}

bool CSystemNodArchive::SaveToFile(const char* path, CMwNod* nod, CSystemFids* folder, u32 options, u32,
                                   bool compareFirst)
{
    if (!nod || !m_Engine)
        return false;
    u32 isNew = 0;
    CSystemFid* target = m_Engine->GetOrCreateFid(folder, path, &isNew);
    if (!target)
        return false;
    if (!MoveNodToFid(nod, target, true) && isNew)
    {
        m_Engine->RemoveFid(target);
        delete target;
        isNew = 0;
    }
    m_Fid = nod->GetFid();
    m_FidIsNew = isNew != 0;
    SetOptions(options);
    return compareFirst ? SaveChecked(nod) : SaveDirect(nod);
}

bool CSystemNodArchive::SaveSystemFid(u32 systemFidId, CMwNod* nod, u32 options, u32)
{
    CSystemFid* target = m_Engine && nod ? m_Engine->GetSystemFid(systemFidId) : nullptr;
    if (!target)
        return false;
    MoveNodToFid(nod, target, false);
    m_Fid = nod->GetFid();
    m_FidIsNew = false;
    SetOptions(options);
    return SaveDirect(nod);
}

bool CSystemNodArchive::SaveChecked(CMwNod* nod)
{
    if (!nod || !m_Fid || !m_Engine)
        return false;
    if (!m_FormTaken && m_Options == 0)
        TakeFormFromFid();
    CSystemFid* fid = m_Fid;
    const CFastString path = GetFullName(fid);
    if (!HasKnvExtension(fid))
    {
        if (!IsFileResource(nod))
        {
            LogPath("Error, knv without good ext : %s\r\n", path.GetText());
            return false;
        }
        if (!fid->CanWrite())
        {
            LogPath("Cannot write file %s\r\n", path.GetText());
            return false;
        }
        if (!nod->ExportToFile(path))
            return false;
        m_Engine->BindNodToFid(nod, fid);
        return true;
    }

    // The image the file would get, written through memory with the file's
    // own folder as the place of its references.
    m_Engine->UnbindNodFromFid(nod, fid);
    CClassicBufferMemory image;
    bool ok;
    {
        CSystemNodArchive nested(m_Engine);
        nested.SetReferenceFolder(fid->GetFolder());
        nested.SetOptions(m_Options);
        nested.m_FormTaken = true; // the form is this file's, not the memory stream's
        ok = nested.SaveToMemory(&image, nod, m_Options);
    }
    m_Engine->RemoveMemoryFid(&image);
    m_Engine->BindNodToFid(nod, fid);
    if (!ok)
    {
        m_Engine->UnbindNodFromFid(nod, fid);
        return false;
    }

    u32 exists = 0;
    IsFileReadOnly(path.GetText(), &exists);
    if (exists)
    {
        CSystemFileStream current;
        if (current.Open(path.GetText(), false, false, false) &&
            CSystemFileStream::HasSameContent(current, image))
        {
            LogPath("no change detected to %s\r\n", path.GetText());
            return true;
        }
        if (!fid->CanWrite())
        {
            LogPath("Cannot write file %s\r\n", path.GetText());
            m_Engine->UnbindNodFromFid(nod, fid);
            return false;
        }
    }
    m_Engine->BindNodToFid(nod, fid);
    if (fid->GetFolder())
        fid->GetFolder()->AddLeafOnce(fid);
    CSystemFileStream file;
    if (!file.Open(path.GetText(), true, true, true))
    {
        DropFidAfterFailedSave(nod);
        return false;
    }
    file.Write(image.GetData(), image.GetSize());
    if (!file.Close())
    {
        DropFidAfterFailedSave(nod);
        return false;
    }
    return true;
}

bool CSystemNodArchive::SaveDirect(CMwNod* nod)
{
    if (!nod || !m_Fid || !m_Engine)
        return false;
    if (!m_FormTaken && m_Options == 0)
        TakeFormFromFid();
    SetWriting(true);
    m_MainClassId = nod->GetClassId();
    CSystemFid* fid = m_Fid;
    const CFastString path = GetFullName(fid);
    if (!HasKnvExtension(fid))
    {
        if (!IsFileResource(nod))
        {
            LogPath("Error, knv without good ext : %s\r\n", path.GetText());
            DropFidAfterFailedSave(nod);
            return false;
        }
        if (!nod->ExportToFile(path))
        {
            DropFidAfterFailedSave(nod);
            return false;
        }
        m_Engine->BindNodToFid(nod, fid);
        return true;
    }
    PrepareBody(nod);
    m_Engine->BindNodToFid(nod, fid);
    CSystemFileStream file;
    if (!file.Open(path.GetText(), true, true, true))
    {
        DropFidAfterFailedSave(nod);
        return false;
    }
    bool ok;
    {
        CAttachedStream attached(*this, &file);
        ok = WriteArchive();
    }
    if (ok)
    {
        ok = file.Close() != 0;
    }
    else
    {
        // The file on disk stays as it was.
        file.Discard();
    }
    if (!ok)
        DropFidAfterFailedSave(nod);
    return ok;
}

// ---------------------------------------------------------------------------
// Free functions

bool LoadNodFromFile(const char* path, CMwNod*& out, CSystemFids* folder, u32 flags, u32 reg)
{
    CSystemNodArchive archive;
    return archive.LoadFromFile(path, out, folder, flags, reg);
}

bool LoadSystemNod(u32 systemFidId, CMwNod*& out)
{
    CSystemNodArchive archive;
    return archive.LoadSystemFid(systemFidId, out);
}

CMwNod* LoadPresentSystemNod(u32 index, u32 classId)
{
    const u32 id = CSystemNodArchive::SystemFidBase | index;
    CSystemEngine* engine = GetSystemEngine();
    CSystemFid* fid = engine ? engine->GetSystemFid(id) : nullptr;
    if (fid == nullptr || !FileExists(CSystemNodArchive::GetFullName(fid).GetText()))
        return nullptr;
    CMwNod* nod = nullptr;
    if (!LoadSystemNod(id, nod) || nod == nullptr || !nod->IsKindOf(classId))
        return nullptr;
    return nod;
}

bool LoadNodByName(const char* name, CMwNod*& out, u32 classId)
{
    CSystemNodArchive archive;
    return archive.LoadNodByName(name, out, classId);
}

bool LoadNodFromMemory(CClassicBufferMemory* stream, CMwNod*& out, u32 loadFlags)
{
    CSystemNodArchive archive;
    archive.SetLoadFlags(loadFlags);
    return archive.LoadFromMemory(stream, out);
}

bool SaveNod(CMwNod* nod, u32 options, u32 flags, bool compareFirst)
{
    CSystemNodArchive archive;
    return archive.SaveNod(nod, options, flags, compareFirst);
}

bool SaveNodToFile(const char* path, CMwNod* nod, CSystemFids* folder, u32 options, u32 flags,
                   bool compareFirst)
{
    CSystemNodArchive archive;
    return archive.SaveToFile(path, nod, folder, options, flags, compareFirst);
}

bool SaveNodToMemory(CClassicBufferMemory* stream, CMwNod* nod, u32 options)
{
    CSystemNodArchive archive;
    return archive.SaveToMemory(stream, nod, options);
}

bool DuplicateNod(CMwNod*& nod, bool moveFid)
{
    CSystemNodArchive archive;
    return archive.DuplicateNod(nod, moveFid);
}

bool CompareNodsByContent(CMwNod* a, CMwNod* b, bool& equal)
{
    CSystemNodArchive archive;
    return archive.CompareNodsByContent(a, b, equal);
}
