// CSystemNodArchive: the file format (header, references, body) and the
// node and file references of the body.
#include "system/SystemNodArchive.h"

#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/Log.h"
#include "foundation/base/NumericLocale.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "system/SystemEngine.h"
#include "system/SystemFidFile.h"
#include "system/SystemFidMemory.h"
#include "system/SystemFids.h"
#include "system/SystemFidsDrive.h"
#include "system/SystemFidsFolder.h"
#include "system/SystemFileStream.h"
#include "system/SystemFileSystem.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <utility>
#include <vector>

namespace
{
const SSystemFileClassHook* g_FileClassHook = nullptr;

// Most entries the cycle searches of one load may visit in all: beyond, the
// file's references are too tangled to check and the load is refused.
constexpr u64 MaxSearchSteps = u64{1} << 24;

bool IsUnder(const CSystemFids* folder, const CSystemFids* ancestor)
{
    return folder && ancestor && ancestor->IsAncestorOf(folder);
}

// The folders of read trees in depth-first order, a folder before its sub-folders.
void CollectPreOrder(CSystemFids* folder, CFastBuffer<CSystemFids*>& out)
{
    out.Add(folder);
    for (u32 i = 0; i < folder->GetTreeCount(); ++i)
        CollectPreOrder(folder->GetTree(i), out);
}

void DeleteFolder(CSystemFids* folder)
{
    folder->DeleteAll();
    delete folder;
}

// The marked part of the tree below a folder, its sub-folders in the order of
// their names, so that a file's bytes do not depend on the order in which the
// folders became known. Each copy and its source are linked through their marks.
CSystemFids* CopyMarkedSorted(CSystemFids* folder)
{
    CSystemFids* copy = folder->CreateEmpty();
    copy->CopyFidsFrom(folder);
    std::vector<std::pair<CFastString, CSystemFids*>> marked;
    for (u32 i = 0; i < folder->GetTreeCount(); ++i)
    {
        CSystemFids* tree = folder->GetTree(i);
        if (!tree->m_Mark)
            continue;
        CFastString name;
        tree->GetName(name);
        marked.emplace_back(name, tree);
    }
    std::stable_sort(marked.begin(), marked.end(),
                     [](const auto& a, const auto& b) { return a.first.CompareNoCase(b.first) < 0; });
    for (const auto& entry : marked)
        copy->AddTree(CopyMarkedSorted(entry.second));
    copy->m_Mark = reinterpret_cast<std::uintptr_t>(folder);
    folder->m_Mark = reinterpret_cast<std::uintptr_t>(copy);
    return copy;
}

// A new file id of a reference kind (1, 3, 5 or 7).
CSystemFidFile* NewFidOfKind(CSystemFileSystem* fs, u32 kind)
{
    switch (kind)
    {
    case 1:
        return fs->CreateFidFile();
    case 3:
        return fs->CreateFidFile3();
    case 5:
        return fs->CreateFidFile5();
    case 7:
        return fs->CreateFidFile7();
    default:
        return nullptr;
    }
}
} // namespace

void SetSystemFileClassHook(const SSystemFileClassHook* hook)
{
    g_FileClassHook = hook;
}

const SSystemFileClassHook* GetSystemFileClassHook()
{
    return g_FileClassHook;
}

CSystemEngine* GetSystemEngine()
{
    return GetSystemFileSystem()->GetEngine();
}

CSystemNodArchive::CSystemNodArchive(CSystemEngine* engine)
    : m_RFlag(1), m_Compressed(0), m_Version(Version), m_Engine(engine ? engine : GetSystemEngine()),
      m_MainClassId(0), m_Fid(nullptr), m_ReferenceFolder(nullptr), m_LoadFlags(LoadFlags_Load), m_Embed(0),
      m_Options(0), m_BodySize(0), m_BodyBuffer(nullptr), m_NodeCount(0), m_FormTaken(false),
      m_FidIsNew(false), m_ExpectedClassId(0), m_InlineDepth(0), m_NestedDepth(0), m_MainNod(nullptr),
      m_EmptyDrive(nullptr)
{
}

CSystemNodArchive::~CSystemNodArchive()
{
    DetachBuffer(); // streams are attached only for the time of an operation
    LetGoFound();
    delete m_BodyBuffer;
    for (CSystemFid* fid : m_UnresolvedFids)
    {
        fid->SetFolder(nullptr);
        delete fid;
    }
    if (m_EmptyDrive)
        DeleteFolder(m_EmptyDrive);
}

CFastString CSystemNodArchive::GetFullName(const CSystemFid* fid)
{
    CFastString name;
    if (fid && fid->IsKindOf(CSystemFidFile::ClassId))
        static_cast<const CSystemFidFile*>(fid)->GetFullFileName(name);
    return name;
}

CSystemNodArchive::CAttachedStream::CAttachedStream(CClassicArchive& archive, CClassicBuffer* stream)
    : m_Archive(archive), m_Previous(archive.DetachBuffer())
{
    m_Archive.SetBuffer(stream);
}

CSystemNodArchive::CAttachedStream::~CAttachedStream()
{
    m_Archive.DetachBuffer();
    m_Archive.SetBuffer(m_Previous);
}

void CSystemNodArchive::Refuse(const char* reason)
{
    throw CClassicBufferException(0, CFastString(reason));
}

void CSystemNodArchive::SetOptions(u32 options)
{
    m_Options = options;
    SetText((options & Option_Text) != 0);
    m_Compressed = (options & Option_Compressed) ? 1 : 0;
    m_Embed = (options & Option_Embed) ? 1 : 0;
    m_RFlag = (options & Option_RFlag) ? 1 : 0;
}

void CSystemNodArchive::TakeFormFromFid()
{
    const u32 flags = m_Fid ? m_Fid->GetFlags() : 0;
    SetOptions(((flags & CSystemFid::Flag_Text) ? Option_Text : 0u) |
               ((flags & CSystemFid::Flag_Compressed) ? Option_Compressed : 0u));
    m_FormTaken = true;
}

bool CSystemNodArchive::IsFileResource(const CMwNod* nod) const
{
    return g_FileClassHook && g_FileClassHook->m_FileClassId && nod->IsKindOf(g_FileClassHook->m_FileClassId);
}

void CSystemNodArchive::ArchiveNodRefOfClass(CClassicArchive& ar, CMwNod*& nod, u32 classId)
{
    ar.ArchiveNodRef(nod);
    if (!ar.IsWriting() && nod && !nod->IsKindOf(classId))
    {
        nod = nullptr;
        Refuse("node of another class than expected");
    }
}

void CSystemNodArchive::ArchiveUncountedNodRefOfClass(CClassicArchive& ar, CMwNod*& nod, u32 classId)
{
    ar.ArchiveUncountedNodRef(nod);
    if (!ar.IsWriting() && nod && !nod->IsKindOf(classId))
    {
        nod = nullptr;
        Refuse("node of another class than expected");
    }
}

// ---------------------------------------------------------------------------
// Node table and references of the body

bool CSystemNodArchive::AddToNodeTable(CMwNod* nod, u32& index, bool isFid)
{
    const auto found = m_NodeIndex.find(nod);
    if (found != m_NodeIndex.end())
    {
        index = found->second;
        return false;
    }
    index = m_NodeTable.GetCount();
    SNodeEntry& entry = m_NodeTable.AddUninit();
    entry.m_Nod = nod;
    entry.m_IsFid = isFid ? 1 : 0;
    entry.m_IsRef = 0;
    m_NodeIndex.emplace(nod, index);
    return true;
}

// Load references, dropped in order by ReleaseInOrder (a node its owner
// deleted meanwhile is skipped there): taken by hand, not through handles.
void CSystemNodArchive::TrackMade(CMwNod* nod)
{
    nod->AddRef();
    m_MadeNods.Add(nod);
}

void CSystemNodArchive::HoldFound(CMwNod* nod)
{
    // The main node of a load in progress (this one's, a file that refers
    // to itself) is held by that load.
    for (const CMwNod* loading : MainNodsBeingLoaded())
        if (loading == nod)
            return;
    nod->AddRef();
    m_FoundNods.Add(nod);
}

void CSystemNodArchive::LetGoFound()
{
    // Uncounted again as before the load: a node that only this load held
    // at the end stays with its file, as a node a load reads for nothing.
    for (CMwNod* nod : m_FoundNods)
        nod->SetRefCount(nod->GetRefCount() - 1);
    m_FoundNods.SetCount(0);
}

void CSystemNodArchive::ArchiveNodRef(CMwNod*& nod)
{
    if (IsWriting())
    {
        u32 index = 0xFFFFFFFF;
        if (!nod)
        {
            WriteNat32(&index);
            return;
        }
        const bool isNew = AddToNodeTable(nod, index);
        WriteNat32(&index);
        if (!isNew)
            return;
        // A node of a disk file is a reference to that file, unless embedding
        // writes it inline (file resources and built-in files stay references).
        // Memory files cannot be referenced from a file: their nodes go inline.
        CSystemFid* fid = nod->GetFid();
        if (fid && (fid->GetKind() & CSystemFid::Kind_Disk) &&
            (!m_Embed || IsFileResource(nod) || fid->IsBuiltIn()))
        {
            SExternalRef& ref = m_ExternalRefs.AddUninit();
            ref = SExternalRef{fid, nod, index, 0, 0};
            return;
        }
        u32 classId = nod->GetClassId();
        WriteNat32Hex(&classId);
        nod->Archive(*this);
        return;
    }

    nod = nullptr;
    u32 index = 0;
    const bool uncounted = std::exchange(m_UncountedRef, false);
    const bool dropped = std::exchange(m_DroppedRef, false);
    m_LastNodRefStored = false;
    ReadNat32(&index);
    if (index == 0xFFFFFFFF)
        return;
    m_LastNodRefStored = true;
    if (index >= m_NodeTable.GetCount())
        Refuse("node index beyond the node table");
    if (m_NodeTable[index].m_IsFid)
        Refuse("file reference where a node is expected");
    // A reference to the file itself names its main node, still being read.
    if (m_NodeTable[index].m_IsRef && m_NodeTable[index].m_Nod && m_NodeTable[index].m_Nod == m_MainNod)
        index = 0;
    if (m_NodeTable[index].m_IsRef)
    {
        nod = m_NodeTable[index].m_Nod;
        if (nod && !uncounted && !dropped)
            NoteFileHeld(index, nod);
        return;
    }
    if (m_NodeTable[index].m_Nod)
    {
        // A counted reference to a node still being read closes a cycle of
        // counted references, unless a node read inside that node was made
        // through an uncounted reference (a control's bound node read before
        // its parent, whose child list then names it: the parent link is
        // not counted, so nothing holds itself).
        // The entries being read are those of the read stack.
        const u32 readMark = m_NodeTable[index].m_BeingRead;
        bool cycle = !uncounted && readMark != 0;
        for (u32 i = 0; cycle && i < m_ReadStack.GetCount(); ++i)
        {
            const u32 mark = m_NodeTable[m_ReadStack[i]].m_BeingRead;
            if ((mark & 1) && (mark >> 1) > (readMark >> 1))
                cycle = false;
        }
        if (cycle)
            RefuseCycle("reference to a node still being read", index, m_NodeTable[index].m_Nod);
        if (!uncounted && !dropped)
        {
            // A node already read reaches the reading node when a counted
            // reference read inside it named that node (allowed there, since
            // a link on the way was uncounted): counted back, it closes a cycle.
            if (readMark == 0 && m_NodeTable[index].m_ReachesOut && ReachesReader(index))
                RefuseCycle("reference to a node that holds the reading node", index,
                            m_NodeTable[index].m_Nod);
            AddEdge(index);
            if (m_ReadStack.GetCount() != 0)
                m_NodeTable[m_ReadStack[m_ReadStack.GetCount() - 1]].m_ReachesOut = 1;
        }
        nod = m_NodeTable[index].m_Nod;
        NoteRead(index, uncounted, dropped);
        return;
    }
    if (m_InlineDepth >= MaxInlineDepth)
        Refuse("inline nodes nested too deep");
    u32 classId = 0;
    ReadNat32Hex(&classId);
    const CMwClassInfo* info = CMwClassInfo::FromClassId(classId);
    CMwNod* made = info && info->m_ClassId == classId && info->m_Factory ? info->m_Factory() : nullptr;
    if (!made)
        Refuse("unknown class");
    TrackMade(made);
    m_NodeTable[index].m_Nod = made;
    m_MadeIndex.emplace(made, index);
    NoteRead(index, uncounted, dropped);
    m_NodeTable[index].m_MadeUncounted = uncounted && !dropped ? 1 : 0;
    if (!uncounted && !dropped)
        AddEdge(index);
    ++m_InlineDepth;
    m_NodeTable[index].m_BeingRead = ((m_InlineDepth + 1) << 1) | (uncounted ? 1u : 0u);
    m_ReadStack.Add(index);
    made->Archive(*this);
    m_ReadStack.RemoveLast();
    if (m_NodeTable[index].m_ReachesOut && m_ReadStack.GetCount() != 0)
        m_NodeTable[m_ReadStack[m_ReadStack.GetCount() - 1]].m_ReachesOut = 1;
    --m_InlineDepth;
    m_NodeTable[index].m_BeingRead = 0;
    nod = made;
}

void CSystemNodArchive::ArchiveUncountedNodRef(CMwNod*& nod)
{
    m_UncountedRef = !IsWriting();
    ArchiveNodRef(nod);
    m_UncountedRef = false;
}

CMwNod* CSystemNodArchive::ArchiveDroppedNodRef(CClassicArchive& ar, bool uncounted)
{
    CMwNod* nod = nullptr;
    auto* archive = dynamic_cast<CSystemNodArchive*>(&ar);
    if (archive)
        archive->m_DroppedRef = !ar.IsWriting();
    if (uncounted)
        ar.ArchiveUncountedNodRef(nod);
    else
        ar.ArchiveNodRef(nod);
    if (archive)
        archive->m_DroppedRef = false;
    return nod;
}

CSystemNodArchive::SNodeEntry* CSystemNodArchive::FindMadeEntry(CClassicArchive& ar, const CMwNod* nod)
{
    auto* archive = dynamic_cast<CSystemNodArchive*>(&ar);
    return archive && nod && !ar.IsWriting() ? archive->FindMade(nod) : nullptr;
}

CSystemNodArchive::SNodeEntry* CSystemNodArchive::FindMade(const CMwNod* nod)
{
    const auto found = m_MadeIndex.find(nod);
    return found != m_MadeIndex.end() ? &m_NodeTable[found->second] : nullptr;
}

void CSystemNodArchive::DropReadNod(CClassicArchive& ar, CMwNod* nod)
{
    // Only a node this load made can be let go (TakeReleasedNods): the
    // entries of referenced files and the main node are never released.
    if (SNodeEntry* entry = FindMadeEntry(ar, nod))
        entry->m_Dropped = 1;
}

void CSystemNodArchive::KeepReadNod(CClassicArchive& ar, CMwNod* nod)
{
    if (SNodeEntry* entry = FindMadeEntry(ar, nod))
        entry->m_Kept = 1;
}

bool CSystemNodArchive::IsNodBeingRead(CClassicArchive& ar, const CMwNod* nod)
{
    auto* archive = dynamic_cast<CSystemNodArchive*>(&ar);
    if (!archive || !nod || ar.IsWriting())
        return false;
    // Only the main node (entry 0) and the nodes this load made are ever
    // being read.
    const CFastBuffer<SNodeEntry>& table = archive->m_NodeTable;
    if (table.GetCount() != 0 && table[0].m_Nod == nod && table[0].m_BeingRead != 0)
        return true;
    const SNodeEntry* entry = archive->FindMade(nod);
    return entry != nullptr && entry->m_BeingRead != 0;
}

void CSystemNodArchive::NoteRead(u32 index, bool uncounted, bool dropped)
{
    SNodeEntry& entry = m_NodeTable[index];
    if (dropped)
    {
        entry.m_Dropped = 1;
        return;
    }
    if (!uncounted)
        return;
    // A reader that keeps a node uncounted may own it outright and delete it
    // with itself: neither that node nor any node being read around the
    // reader is released for a dropped reference.
    entry.m_Pinned = 1;
    entry.m_NamedUncounted = 1;
    for (u32 reading : m_ReadStack)
        m_NodeTable[reading].m_Pinned = 1;
}

void CSystemNodArchive::AddEdge(u32 target)
{
    if (m_ReadStack.GetCount() == 0)
        return;
    SNodeEntry& reader = m_NodeTable[m_ReadStack[m_ReadStack.GetCount() - 1]];
    m_Edges.Add(SEdge{target, reader.m_FirstEdge});
    reader.m_FirstEdge = m_Edges.GetCount() - 1;
}

bool CSystemNodArchive::ReachesReader(u32 index)
{
    if (m_ReadStack.GetCount() == 0)
        return false;
    const u32 reader = m_ReadStack[m_ReadStack.GetCount() - 1];
    if (++m_VisitMark == 0)
    {
        for (SNodeEntry& entry : m_NodeTable)
            entry.m_Visit = 0;
        m_VisitMark = 1;
    }
    // A finished node that reaches out of nowhere reaches only the nodes read
    // within it, all finished: its references are not followed.
    std::vector<u32> pending{index};
    m_NodeTable[index].m_Visit = m_VisitMark;
    while (!pending.empty())
    {
        const u32 at = pending.back();
        pending.pop_back();
        for (u32 e = m_NodeTable[at].m_FirstEdge; e != 0xFFFFFFFF; e = m_Edges[e].m_Next)
        {
            if (++m_SearchSteps > MaxSearchSteps)
                Refuse("node references too tangled to check");
            const u32 target = m_Edges[e].m_Target;
            if (target == reader)
                return true;
            SNodeEntry& entry = m_NodeTable[target];
            if (entry.m_Visit == m_VisitMark)
                continue;
            entry.m_Visit = m_VisitMark;
            if (entry.m_BeingRead != 0 || entry.m_ReachesOut)
                pending.push_back(target);
        }
    }
    return false;
}

CFastBuffer<CSystemNodArchive::SFileHold>& CSystemNodArchive::FileHolds()
{
    static CFastBuffer<SFileHold> holds;
    return holds;
}

CFastBuffer<const CMwNod*>& CSystemNodArchive::MainNodsBeingLoaded()
{
    static CFastBuffer<const CMwNod*> nods;
    return nods;
}

void CSystemNodArchive::NoteFileHeld(u32 index, const CMwNod* held)
{
    // Only a node that the main node holds through counted references makes
    // the file hold the other one.
    for (u32 reading : m_ReadStack)
        if (m_NodeTable[reading].m_BeingRead & 1)
            return;
    CFastBuffer<SFileHold>& holds = FileHolds();
    auto add = [&holds, this](const CMwNod* loading)
    {
        for (const SFileHold& hold : holds)
            if (hold.m_Holder == m_MainNod && hold.m_Held == loading)
                return;
        holds.Add(SFileHold{m_MainNod, loading});
    };
    // The files still loading that the other file holds, this one holds too;
    // holding this one, it closes a cycle.
    const u32 count = holds.GetCount();
    for (u32 i = 0; i < count; ++i)
    {
        if (holds[i].m_Holder != held)
            continue;
        if (holds[i].m_Held == m_MainNod)
            RefuseCycle("reference to a file that holds this one", index, held);
        add(holds[i].m_Held);
    }
    for (const CMwNod* loading : MainNodsBeingLoaded())
        if (loading == held)
            add(held);
}

void CSystemNodArchive::RefuseCycle(const char* why, u32 index, const CMwNod* nod)
{
    LogLine.Clear();
    LogLine.AppendFormat("Load refused : a node refers to itself or to a node that contains it "
                         "(%s, index %u, class %08X)\r\n",
                         why, index, nod ? nod->GetClassId() : 0u);
    LogFlush();
    Refuse(why);
}

bool CSystemNodArchive::IsHeldByLoadAlone(const SNodeEntry& entry) const
{
    // A reader that keeps or watches a node without counting it (a tree its
    // children, a link that collects its node) holds it at count 0 once the
    // load lets go; one that names it uncounted keeps a plain pointer that
    // a release would leave naming nothing.
    return entry.m_Nod->GetRefCount() == 1 && !entry.m_Kept && !entry.m_NamedUncounted &&
           entry.m_Nod->GetDependantCount() == 0;
}

CFastBuffer<CMwNod*> CSystemNodArchive::TakeReleasedNods(std::unordered_set<const CMwNod*>& released)
{
    // Only nodes the body made go: the main node is handed over uncounted,
    // the nodes of other files (and a node bound to a file meanwhile) stay
    // with their files.
    released.clear();
    for (u32 i = 1; i < m_NodeTable.GetCount(); ++i)
    {
        SNodeEntry& entry = m_NodeTable[i];
        const bool made = !entry.m_IsRef && !entry.m_IsFid && entry.m_Nod && entry.m_Nod != m_MainNod &&
                          !entry.m_Nod->GetFid();
        if (made && ((entry.m_Dropped && !entry.m_Pinned) || IsHeldByLoadAlone(entry)))
            released.insert(entry.m_Nod);
        entry.m_Dropped = 0;
    }
    // In the order the nodes were made, owners before what they own.
    CFastBuffer<CMwNod*> out;
    if (!released.empty())
        for (CMwNod* nod : m_MadeNods)
            if (released.count(nod))
                out.Add(nod);
    return out;
}

void CSystemNodArchive::CheckMadeNodsHeld()
{
    // A node made through an uncounted reference is held by the load alone
    // when no counted reference of the file took it; so is a node that
    // counted references read but whose holders all let go of it, when an
    // uncounted reference names it too. A reader that watches it (a
    // dependant) deletes it when it lets go at count 0
    // (DependantRemoveAndCollect); one that owns it outright said so
    // (KeepReadNod). Any other reader keeps a plain pointer: the node is
    // neither released (the pointer would name nothing) nor kept (nothing
    // would ever free it, and a peer may send it again).
    for (u32 i = 1; i < m_NodeTable.GetCount(); ++i)
    {
        const SNodeEntry& entry = m_NodeTable[i];
        if (!entry.m_NamedUncounted || entry.m_Kept || !entry.m_Nod || entry.m_Nod == m_MainNod ||
            entry.m_Nod->GetFid() || entry.m_Nod->GetRefCount() > 1 || entry.m_Nod->GetDependantCount() != 0)
            continue;
        LogLine.Clear();
        LogLine.AppendFormat("Load refused : a node %s is held by nothing (index %u, class %08X)\r\n",
                             entry.m_MadeUncounted
                                 ? "read through uncounted references only"
                                 : "let go by its holders and named by uncounted references",
                             i, entry.m_Nod->GetClassId());
        LogFlush();
        Refuse("node held by nothing");
    }
}

void CSystemNodArchive::ArchiveFidRef(CSystemFid*& fid)
{
    u32 index = 0xFFFFFFFF;
    if (IsWriting())
    {
        if (fid && AddToNodeTable(fid, index, true))
        {
            SExternalRef& ref = m_ExternalRefs.AddUninit();
            ref = SExternalRef{fid, nullptr, index, 0, 1};
        }
        WriteNat32(&index);
        return;
    }
    fid = nullptr;
    ReadNat32(&index);
    if (index == 0xFFFFFFFF)
        return;
    if (index >= m_NodeTable.GetCount() || !m_NodeTable[index].m_IsFid)
        Refuse("file reference to an entry that holds no file");
    fid = static_cast<CSystemFid*>(m_NodeTable[index].m_Nod);
}

// ---------------------------------------------------------------------------
// Header

bool CSystemNodArchive::WriteHeader()
{
    m_Version = Version;
    const char head[9] = {'K',
                          'N',
                          'V',
                          static_cast<char>(Version & 0xFF),
                          static_cast<char>(Version >> 8),
                          IsText() ? 'T' : 'B',
                          'U',
                          m_Compressed ? 'C' : 'U',
                          m_RFlag ? 'R' : 'E'};
    WriteData(head, sizeof(head));
    WriteNat32Hex(&m_MainClassId);
    u32 count = m_NodeTable.GetCount();
    WriteNat32(&count);
    if (m_Fid)
        m_Fid->SetMainClassId(m_MainClassId);
    return true;
}

bool CSystemNodArchive::ReadHeader()
{
    SetWriting(false);
    SetText(false);
    u8 head[5] = {};
    ReadData(head, sizeof(head));
    if (std::memcmp(head, "KNV", 3) != 0)
        return false;
    const u32 version = head[3] | (static_cast<u32>(head[4]) << 8);
    if (version < OldestVersion || version > Version)
        return false;
    m_Version = version;
    return ReadHeaderFormat();
}

bool CSystemNodArchive::ReadHeaderFormat()
{
    u8 letters[4] = {};
    ReadData(letters, m_Version >= 4 ? 4 : 3);
    const bool text = letters[0] == 'T';
    m_Compressed = letters[2] == 'C' ? 1 : 0;
    m_RFlag = m_Version >= 4 && letters[3] == 'R' ? 1 : 0;
    SetText(text);
    ReadNat32Hex(&m_MainClassId);
    ReadNat32(&m_NodeCount);
    // Entry 0 is the main node; every further entry takes at least one value
    // of the rest of the file (a compressed body counts at its largest raw size).
    const u64 budget =
        static_cast<u64>(GetBuffer()->GetRemaining()) + (m_Compressed ? u64{CLASSIC_BLOCK_MAX_RAW_SIZE} : 0u);
    if (m_NodeCount == 0 || m_NodeCount - 1 > budget / LeastValueBytes())
        return false;
    if (m_Fid)
    {
        u32 flags = m_Fid->GetFlags() & ~(CSystemFid::Flag_Text | CSystemFid::Flag_Compressed);
        flags |=
            (text ? u32{CSystemFid::Flag_Text} : 0u) | (m_Compressed ? u32{CSystemFid::Flag_Compressed} : 0u);
        m_Fid->SetFlags(flags);
        m_Fid->SetMainClassId(m_MainClassId);
    }
    return true;
}

// ---------------------------------------------------------------------------
// External references

CSystemFids* CSystemNodArchive::GetPlaceOfFile()
{
    if (m_Fid && !m_Fid->IsKindOf(CSystemFidMemory::ClassId))
        return m_Fid->GetFolder();
    if (m_ReferenceFolder)
        return m_ReferenceFolder;
    if (m_Engine)
    {
        if (CSystemFids* gameData = m_Engine->GetGameDataFolder())
            return gameData;
        if (m_Engine->GetDrive())
            return m_Engine->GetDrive();
    }
    if (!m_EmptyDrive)
        m_EmptyDrive = new CSystemFidsDrive;
    return m_EmptyDrive;
}

CSystemFids* CSystemNodArchive::GetClimbLimit(CSystemFids* place) const
{
    CSystemFids* gameData = m_Engine ? m_Engine->GetGameDataFolder() : nullptr;
    if (IsUnder(place, gameData))
        return gameData;
    CSystemFids* resource = m_Engine ? m_Engine->GetSystemMediaFolder() : nullptr;
    if (IsUnder(place, resource))
        return resource;
    return place;
}

bool CSystemNodArchive::CheckReferencePlaces(CSystemFids* place)
{
    const CSystemFids* resourceDrive = m_Engine ? m_Engine->GetSystemDrive() : nullptr;
    const bool inResource = IsUnder(place, resourceDrive);
    for (const SExternalRef& ref : m_ExternalRefs)
    {
        const bool refInResource = m_Engine && m_Engine->IsUnderSystemDrive(ref.m_Fid);
        const char* format = nullptr;
        if (inResource && !refInResource)
            format = "Cannot save a reference to local < %s >, within a resource file\r\n";
        else if (!inResource && refInResource && !ref.m_Fid->IsBuiltIn())
            format = "Cannot save a reference to resource-local < %s >, within a local file\r\n";
        if (!format)
            continue;
        LogLine.Clear();
        LogLine.AppendFormat(format, GetFullName(ref.m_Fid).GetText());
        LogFlush();
        return false;
    }
    return true;
}

bool CSystemNodArchive::WriteExternalRefs()
{
    u32 count = m_ExternalRefs.GetCount();
    WriteNat32(&count);
    if (count == 0)
        return true;
    CSystemFids* place = GetPlaceOfFile();
    if (!place || !CheckReferencePlaces(place))
        return false;
    // Every referenced file (built-in files apart) lies in a folder of the
    // tree of the file's own place.
    CSystemFids* root = place->GetRoot();
    for (const SExternalRef& ref : m_ExternalRefs)
        if (!(ref.m_Fid->GetKind() & CSystemFid::Kind_BuiltIn) &&
            (!ref.m_Fid->GetFolder() || ref.m_Fid->GetFolder()->GetRoot() != root))
            return false;

    // The reference root: the deepest folder above (or equal to) all of them.
    root->ClearMarks();
    place->AddMarkToParents();
    for (const SExternalRef& ref : m_ExternalRefs)
        if (!(ref.m_Fid->GetKind() & CSystemFid::Kind_BuiltIn))
            ref.m_Fid->GetFolder()->AddMarkToParents();
    CSystemFids* refRoot = root->DescendWhileSingleMarked();

    // The folders on the way to each of them, copied and numbered.
    root->ClearMarks();
    place->MarkWithParents();
    for (const SExternalRef& ref : m_ExternalRefs)
        if (!(ref.m_Fid->GetKind() & CSystemFid::Kind_BuiltIn))
            ref.m_Fid->GetFolder()->MarkWithParents();
    CSystemFids* copy = CopyMarkedSorted(refRoot);
    for (SExternalRef& ref : m_ExternalRefs)
        if (!(ref.m_Fid->GetKind() & CSystemFid::Kind_BuiltIn))
            ref.m_FolderIndex = 0xFFFFFFFF; // numbered below, once the copies are
    CFastBuffer<CSystemFids*> copies;
    for (SExternalRef& ref : m_ExternalRefs)
        copies.Add(ref.m_Fid->GetKind() & CSystemFid::Kind_BuiltIn ? nullptr
                                                                   : ref.m_Fid->GetFolder()->GetMarkLink());
    copy->NumberSubFolders();
    for (u32 i = 0; i < m_ExternalRefs.GetCount(); ++i)
        if (copies[i])
            m_ExternalRefs[i].m_FolderIndex = static_cast<u32>(copies[i]->m_Mark);

    u32 level = static_cast<u32>(place->GetStepsUpTo(refRoot));
    WriteNat32(&level);
    u32 trees = copy->GetTreeCount();
    WriteNat32(&trees);
    CSystemFileSystem* fs = m_Engine ? m_Engine->GetFileSystem() : GetSystemFileSystem();
    for (u32 i = 0; i < trees; ++i)
        copy->GetTree(i)->ArchiveTree(*this, fs);
    for (SExternalRef& ref : m_ExternalRefs)
    {
        u32 kind = ref.m_Fid->GetKind();
        WriteNat32(&kind);
        ref.m_Fid->ArchiveName(*this);
        WriteNat32(&ref.m_NodeIndex);
        WriteBool(&ref.m_UseFile);
        if (!(kind & CSystemFid::Kind_BuiltIn))
            WriteNat32(&ref.m_FolderIndex);
    }
    DeleteFolder(copy);
    root->ClearMarks();
    return true;
}

bool CSystemNodArchive::ReadExternalRefs()
{
    u32 count = 0;
    ReadNat32(&count);
    if (count == 0)
        return true;
    // Each reference holds at least three values.
    if (count > GetBuffer()->GetRemaining() / (3 * LeastValueBytes()))
        Refuse("reference count beyond the data");
    CSystemFids* place = GetPlaceOfFile();
    if (!place)
        return false;
    u32 level = 0;
    ReadNat32(&level);
    CSystemFids* refRoot = place->GetAncestor(level);
    // References stay below the game-data folder (the resource folder for a
    // built-in file, the file's own folder elsewhere).
    CSystemFids* limit = GetClimbLimit(place);
    if (!refRoot || !limit->IsAncestorOf(refRoot))
        Refuse("reference root above the data folder");

    u32 trees = 0;
    ReadNat32(&trees);
    if (trees > GetBuffer()->GetRemaining() / (2 * LeastValueBytes()))
        Refuse("folder count beyond the data");
    CSystemFileSystem* fs = m_Engine ? m_Engine->GetFileSystem() : GetSystemFileSystem();
    CFastBuffer<CSystemFids*> read;
    try
    {
        for (u32 i = 0; i < trees; ++i)
        {
            CSystemFids* folder = fs->CreateFolder();
            read.Add(folder);
            folder->ArchiveTree(*this, fs);
        }
    }
    catch (...)
    {
        for (CSystemFids* folder : read)
            DeleteFolder(folder);
        throw;
    }
    // Folder n of the file is the n-th read folder in depth-first order; the
    // read trees join the tree below the reference root, each read folder
    // standing for the folder it merged into.
    CFastBuffer<CSystemFids*> folders;
    folders.Add(refRoot);
    for (CSystemFids* folder : read)
        CollectPreOrder(folder, folders);
    CFastBuffer<CSystemFids*> merged;
    refRoot->MergeFolders(read, merged);
    for (u32 i = 1; i < folders.GetCount(); ++i)
        folders[i] = folders[i]->GetMergedFolder();
    for (CSystemFids* folder : merged)
        DeleteFolder(folder);

    for (u32 i = 0; i < count; ++i)
        if (!ReadReference(folders))
            return false;
    return true;
}

bool CSystemNodArchive::ReadReference(const CFastBuffer<CSystemFids*>& folders)
{
    u32 kind = 0;
    ReadNat32(&kind);
    CSystemFileSystem* fs = m_Engine ? m_Engine->GetFileSystem() : GetSystemFileSystem();
    // Only disk file kinds name a file that a reference can read back.
    CSystemFidFile* fresh = NewFidOfKind(fs, kind);
    if (!fresh)
        Refuse("bad reference kind");
    struct SOwned
    {
        CSystemFidFile* m_Fid;
        ~SOwned()
        {
            if (m_Fid)
            {
                m_Fid->RemoveFromFolder();
                m_Fid->SetFolder(nullptr);
                delete m_Fid;
            }
        }
    } owned{fresh};

    fresh->ArchiveName(*this);
    u32 nodeIndex = 0;
    ReadNat32(&nodeIndex);
    if (nodeIndex == 0 || nodeIndex >= m_NodeCount)
        Refuse("reference node index beyond the node table");
    u32 useFile = 0;
    if (m_Version >= 5)
        ReadBool(&useFile);
    useFile = useFile ? 1 : 0;

    u32 folderIndex = 0;
    CSystemFid* found = nullptr;
    const bool builtIn = (kind & CSystemFid::Kind_BuiltIn) != 0;
    if (builtIn)
    {
        if (fresh->GetBuiltInIndex() >= CSystemEngine::SystemFidCount)
            Refuse("built-in file index out of range");
        found = m_Engine ? m_Engine->GetSystemFid(SystemFidBase | fresh->GetBuiltInIndex()) : nullptr;
        if (found)
            fresh->SetFolder(found->GetFolder());
    }
    else
    {
        ReadNat32(&folderIndex);
        if (folderIndex >= folders.GetCount())
            Refuse("reference folder index beyond the trees");
        if (!IsValidDataNamePart(fresh->GetFileName().GetText()))
            Refuse("bad reference file name");
        fresh->SetFolder(folders[folderIndex]);
        found = m_Engine ? m_Engine->FindFidInFolder(fresh) : nullptr;
    }

    const bool needNode = useFile == 0;
    auto existsOnDisk = [](CSystemFid* fid)
    { return fid->IsKindOf(CSystemFidFile::ClassId) && static_cast<CSystemFidFile*>(fid)->Exists(nullptr); };
    // A file id kept from the read becomes a leaf of its folder.
    auto keepFresh = [&]() -> CSystemFid*
    {
        if (fresh->GetFolder() && !builtIn)
            fresh->GetFolder()->AddLeafOnce(fresh);
        owned.m_Fid = nullptr;
        return fresh;
    };

    CSystemFid* result = nullptr;
    const bool wantLoad = (!found || (needNode && !found->GetNod())) && (m_LoadFlags & 4);
    if (wantLoad)
    {
        if (!found && builtIn)
            return false;
        // A new file id joins its folder before its file loads, so that a file
        // that references this one back finds it.
        CSystemFid* target = found ? found : keepFresh();
        if (LoadReferenced(target) || (!needNode && existsOnDisk(target)))
        {
            result = target;
        }
        else
        {
            if (!found)
                owned.m_Fid = fresh; // taken out of its folder and deleted
            return false;
        }
    }
    else if (found)
    {
        result = found;
        // Counted as a node of this load until the body has taken it: a read
        // on the way (the file of a later reference, a frame drawn for the
        // read progress) may let go of its last other holder.
        if (needNode && found->GetNod())
            HoldFound(found->GetNod());
    }
    else if (!needNode && !builtIn && existsOnDisk(fresh))
    {
        result = keepFresh();
    }
    else
    {
        const CFastString self = GetFullName(m_Fid);
        const CFastString other = GetFullName(fresh);
        LogLine.Clear();
        LogLine.AppendFormat(existsOnDisk(fresh) ? "Ref warning : %s reference unlisted file %s\r\n"
                                                 : "Ref error : %s reference unexisting file %s\r\n",
                             self.GetText(), other.GetText());
        LogFlush();
        m_UnresolvedFids.Add(fresh);
        owned.m_Fid = nullptr;
        result = fresh;
    }
    SExternalRef& ref = m_ExternalRefs.AddUninit();
    ref = SExternalRef{result, nullptr, nodeIndex, folderIndex, useFile};
    return true;
}

bool CSystemNodArchive::LoadReferenced(CSystemFid* fid)
{
    if (m_NestedDepth + 1 >= MaxNestedLoads)
        return false;
    CSystemNodArchive nested(m_Engine);
    nested.m_NestedDepth = m_NestedDepth + 1;
    nested.SetFid(fid);
    nested.SetLoadFlags(LoadFlags_Load);
    CMwNod* nod = nullptr;
    if (!nested.LoadFid(nod))
        return false;
    // Counted as a node of this load: if this load fails, a file it loaded
    // that nothing else holds goes with it.
    if (nod)
        TrackMade(nod);
    return true;
}

// ---------------------------------------------------------------------------
// Body

void CSystemNodArchive::PrepareBody(CMwNod* nod)
{
    delete m_BodyBuffer;
    m_BodyBuffer = new CClassicBufferMemory;
    m_BodyBuffer->Reserve(10240);
    SetWriting(true);
    SetText((m_Options & Option_Text) != 0);
    u32 index = 0;
    AddToNodeTable(nod, index);
    {
        CAttachedStream attached(*this, m_BodyBuffer);
        nod->Archive(*this);
    }
    m_BodySize = m_BodyBuffer->GetSize();
}

bool CSystemNodArchive::WriteBody()
{
    if (m_Compressed)
        GetBuffer()->WriteCompressedBlock(*m_BodyBuffer);
    else
        WriteData(m_BodyBuffer->GetData(), m_BodyBuffer->GetSize());
    return true;
}

bool CSystemNodArchive::WriteArchive()
{
    return WriteHeader() && WriteExternalRefs() && WriteBody();
}

bool CSystemNodArchive::ReadBody(CMwNod*& out)
{
    m_BodySize = GetBuffer()->GetRemaining();
    if (m_LoadFlags == LoadFlags_Inspect)
    {
        delete m_BodyBuffer;
        m_BodyBuffer = new CClassicBufferMemory;
        if (m_BodySize && !m_BodyBuffer->Reserve(m_BodySize))
            return false;
        m_BodyBuffer->SetSize(m_BodySize);
        if (m_BodySize)
            ReadData(m_BodyBuffer->GetData(), m_BodySize);
        out = nullptr;
        return true;
    }
    if (!m_MainNod)
        return false;
    CClassicBufferMemory* block = nullptr;
    if (m_Compressed)
    {
        block = GetBuffer()->ReadCompressedBlock();
        if (!block)
            return false;
    }
    const u64 bodyBytes = block ? block->GetSize() : m_BodySize;
    // The table is sized only once the body shows it can hold that many nodes.
    if (m_NodeCount - 1 > m_ExternalRefs.GetCount() + bodyBytes / LeastValueBytes())
    {
        delete block;
        return false;
    }
    m_NodeTable.SetCount(m_NodeCount);
    for (SNodeEntry& entry : m_NodeTable)
        entry = SNodeEntry{};
    m_MadeIndex.clear();
    m_NodeTable[0].m_Nod = m_MainNod;
    for (const SExternalRef& ref : m_ExternalRefs)
    {
        SNodeEntry& entry = m_NodeTable[ref.m_NodeIndex];
        entry.m_IsRef = 1;
        entry.m_IsFid = ref.m_UseFile;
        entry.m_Nod = ref.m_UseFile ? ref.m_Fid : ref.m_Fid->GetNod();
    }
    m_InlineDepth = 0;
    m_UncountedRef = false;
    m_DroppedRef = false;
    m_ReadStack.SetCount(0);
    m_ReadStack.Add(0);
    m_Edges.SetCount(0);
    m_VisitMark = 0;
    m_SearchSteps = 0;
    m_NodeTable[0].m_BeingRead = 1 << 1;
    if (block)
    {
        struct SOwnedBlock
        {
            CClassicBufferMemory* m_Block;
            ~SOwnedBlock() { delete m_Block; }
        } owned{block};
        CAttachedStream attached(*this, block);
        m_MainNod->Archive(*this);
    }
    else
    {
        m_MainNod->Archive(*this);
    }
    m_NodeTable[0].m_BeingRead = 0;
    out = m_MainNod;
    return true;
}
