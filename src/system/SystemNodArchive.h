// CSystemNodArchive: the archive of one ".Knv" file. A file is a header
// ("KNV", version, form letters, main class id, node count), the references
// to other files with the folder trees that place them, and the body: the
// main node's chunks, with every node it reaches that has no file of its own
// written inline on its first occurrence. One archive is made for each load
// or save; a file that references other files loads them through nested
// archives.
//
// The load and save operations of the system layer live here as well
// (loading by path, file id, built-in file, memory stream and name; saving
// with the no-change check through a temporary file; duplication and
// comparison through memory archives), with free functions over them.
//
// Files are outside input: every count, index, kind and name read is checked
// before it is used, nesting is capped, and a load that fails leaves nothing
// behind (the file id unbound, every node the load made released).
#pragma once

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"

#include <unordered_map>
#include <unordered_set>

class CClassicBufferMemory;
class CMwNod;
class CSystemEngine;
class CSystemFid;
class CSystemFids;

// The file classes of other extensions (images, sounds, texts...) come from
// the resource layer, which installs this hook. CreateFromExtension makes the
// node of the file class for the extension of the file id's name (not bound
// to it), or null; nodes of FileClassId and below are file resources.
struct SSystemFileClassHook
{
    CMwNod* (*m_CreateFromExtension)(CSystemFid* fid) = nullptr;
    u32 m_FileClassId = 0;
};
// Null removes the hook; the hook must outlive its installation.
void SetSystemFileClassHook(const SSystemFileClassHook* hook);
const SSystemFileClassHook* GetSystemFileClassHook();

// The engine of the file system in use (the one the engine set up), or null.
CSystemEngine* GetSystemEngine();

class CSystemNodArchive : public CClassicArchive
{
public:
    // Options word of a save.
    enum : u32
    {
        Option_Text = 0x1,
        Option_Compressed = 0x2,
        Option_Embed = 0x4,
        Option_RFlag = 0x8,
        Option_Kept = 0x10,
    };
    // Load flags: the ordinary load, and the inspection (no node made, no
    // referenced file loaded, the body kept raw).
    enum : u32
    {
        LoadFlags_Load = 7,
        LoadFlags_Inspect = 3,
    };
    static constexpr u32 Version = 5;
    static constexpr u32 OldestVersion = 3;
    // Deepest chain of inline nodes a body may hold, and of files loaded
    // through the references of files being loaded.
    static constexpr u32 MaxInlineDepth = 256;
    static constexpr u32 MaxNestedLoads = 16;
    // Built-in file ids: 0x40000000 | index.
    static constexpr u32 SystemFidBase = 0x40000000;

    explicit CSystemNodArchive(CSystemEngine* engine = nullptr);
    ~CSystemNodArchive() override;

    // ---- The archive operations ----
    // A counted reference to a node still being read (the node itself, or one
    // whose chunks are read around it) fails the read when every reference
    // between them is counted too: that is a cycle that nothing frees, which
    // files this engine writes never hold. So does a counted reference to a
    // node already read that reaches the reading node through counted
    // references, and a counted reference to the main node of a file still
    // being loaded (the file itself, or a file whose references load this one).
    void ArchiveNodRef(CMwNod*& nod) override;
    void ArchiveUncountedNodRef(CMwNod*& nod) override;
    void ArchiveFidRef(CSystemFid*& fid) override;
    bool IsRFlagSet() const override { return m_RFlag != 0; }
    bool WasLastNodRefStored() const override { return m_LastNodRefStored; }

    // The full name of a disk file id; empty for other kinds.
    static CFastString GetFullName(const CSystemFid* fid);

    // A node reference whose node must be of the class (or below it) when
    // read: another node fails the read as a short read does.
    static void ArchiveNodRefOfClass(CClassicArchive& ar, CMwNod*& nod, u32 classId);
    // The same through ArchiveUncountedNodRef (a reference its reader does not count).
    static void ArchiveUncountedNodRefOfClass(CClassicArchive& ar, CMwNod*& nod, u32 classId);
    // A reference its reader reads past and does not keep (an obsolete link):
    // written as the null reference; read as ArchiveNodRef (as
    // ArchiveUncountedNodRef when `uncounted`). In a load, a node made for it
    // that nothing else takes is released when the load succeeds; one that
    // another reference of the file keeps uncounted stays (or fails the
    // load when nothing holds, keeps or watches it, as below).
    // The node answered is for checks only (null when none): it may not
    // outlive the load.
    static CMwNod* ArchiveDroppedNodRef(CClassicArchive& ar, bool uncounted = false);
    // A node just read that its reader refused (a bad or already owned node):
    // in a load, let go when the load succeeds unless another holder took it,
    // as a dropped reference is. Nothing for other archives or a null node.
    // A node made by a load that nothing but the load holds at its end (its
    // holders took counted references and let go of them) goes the same way
    // without this call, unless a reader keeps it (KeepReadNod), a dependant
    // watches it or an uncounted reference names it; this call releases a
    // node once whichever way it goes.
    static void DropReadNod(CClassicArchive& ar, CMwNod* nod);
    // A node just read through an uncounted reference that its reader keeps
    // and owns outright (deletes with itself: a tree its children). A node
    // that a load made through uncounted references only, or that an
    // uncounted reference names after its counted holders let go of it, that
    // no counted reference holds at the end, that no reader keeps this way
    // and that no dependant watches (one that lets go of it through
    // DependantRemoveAndCollect), fails the load: nothing would ever free it.
    // Nothing for other archives.
    static void KeepReadNod(CClassicArchive& ar, CMwNod* nod);
    // Whether the node's chunks are being read by this load (the reader is
    // inside it); false for other archives.
    static bool IsNodBeingRead(CClassicArchive& ar, const CMwNod* nod);

    // ---- Parts of a file ----
    bool ReadHeader();
    bool ReadHeaderFormat();
    bool WriteHeader();
    bool ReadExternalRefs();
    bool WriteExternalRefs();
    void PrepareBody(CMwNod* nod);
    bool WriteBody();
    bool ReadBody(CMwNod*& out);
    bool WriteArchive();
    // True when the node is new (it takes the next index), false with the
    // index it already has.
    bool AddToNodeTable(CMwNod* nod, u32& index, bool isFid = false);

    // Writes the node into the file id's stream (a memory file id).
    bool Save(CMwNod* nod);
    // Reads the file of the file id from the attached stream.
    bool Load(CMwNod*& out);

    // ---- Loading and saving through files ----
    bool LoadFromFile(const char* path, CMwNod*& out, CSystemFids* folder, u32 flags, u32 reg);
    bool LoadFid(CMwNod*& out);
    bool LoadSystemFid(u32 systemFidId, CMwNod*& out);
    bool LoadNodByName(const char* name, CMwNod*& out, u32 classId);
    bool SaveNod(CMwNod* nod, u32 options, u32 flags, bool compareFirst);
    bool SaveToFile(const char* path, CMwNod* nod, CSystemFids* folder, u32 options, u32 flags,
                    bool compareFirst);
    bool SaveSystemFid(u32 systemFidId, CMwNod* nod, u32 options, u32 flags);
    bool SaveToMemory(CClassicBufferMemory* stream, CMwNod* nod, u32 options);
    bool LoadFromMemory(CClassicBufferMemory* stream, CMwNod*& out);
    bool SaveToMemoryKeepFid(CClassicBufferMemory* stream, CMwNod* nod, u32 options);
    bool LoadFromMemoryKeepFid(CClassicBufferMemory* stream, CMwNod*& nod);
    bool DuplicateNod(CMwNod*& nod, bool moveFid);
    bool CompareNodsByContent(CMwNod* a, CMwNod* b, bool& equal);
    // Header and references of the file id's file only (load flags 3).
    bool InspectFile();
    bool SaveChecked(CMwNod* nod);
    bool SaveDirect(CMwNod* nod);

    // ---- Settings ----
    void SetOptions(u32 options);
    // Options word 0: the form of the file id (Text, Compressed flags).
    void TakeFormFromFid();
    void SetLoadFlags(u32 flags) { m_LoadFlags = flags; }
    void SetFid(CSystemFid* fid) { m_Fid = fid; }
    void SetReferenceFolder(CSystemFids* folder) { m_ReferenceFolder = folder; }
    // Loads fail when the main node is not of this class (0: any class).
    void SetExpectedClassId(u32 classId) { m_ExpectedClassId = classId; }

    u32 GetOptions() const { return m_Options; }
    u32 GetLoadFlags() const { return m_LoadFlags; }
    u32 GetVersion() const { return m_Version; }
    u32 GetMainClassId() const { return m_MainClassId; }
    u32 GetNodeCount() const { return m_NodeCount; }
    bool IsCompressed() const { return m_Compressed != 0; }
    CSystemFid* GetFid() const { return m_Fid; }
    u32 GetExternalRefCount() const { return m_ExternalRefs.GetCount(); }
    CSystemFid* GetExternalRefFid(u32 i) const { return m_ExternalRefs[i].m_Fid; }
    // The raw body of an inspection.
    CClassicBufferMemory* GetBodyBuffer() const { return m_BodyBuffer; }
    u32 GetBodySize() const { return m_BodySize; }
    u32 GetUnresolvedCount() const { return m_UnresolvedFids.GetCount(); }

private:
    // Attaches a stream that the archive does not own for the life of the scope.
    class CAttachedStream
    {
    public:
        CAttachedStream(CClassicArchive& archive, CClassicBuffer* stream);
        ~CAttachedStream();
        CAttachedStream(const CAttachedStream&) = delete;
        CAttachedStream& operator=(const CAttachedStream&) = delete;

    private:
        CClassicArchive& m_Archive;
        CClassicBuffer* m_Previous;
    };

    struct SExternalRef
    {
        CSystemFid* m_Fid = nullptr;
        CMwNod* m_Nod = nullptr;
        u32 m_NodeIndex = 0;
        u32 m_FolderIndex = 0;
        u32 m_UseFile = 0;
    };
    struct SNodeEntry
    {
        CMwNod* m_Nod = nullptr;
        u32 m_IsFid = 0; // the entry is a file id (ArchiveFidRef), not a node
        u32 m_IsRef = 0; // filled from the external references
        // Reading, while the node's chunks are read: (inline depth + 1) << 1,
        // bit 0 set when an uncounted reference made it; 0 otherwise.
        u32 m_BeingRead = 0;
        // Read through a reference its reader drops.
        u8 m_Dropped = 0;
        // Held uncounted by a reader that keeps it, or being read when such a
        // reference was read: never released for a dropped reference.
        u8 m_Pinned = 0;
        // Made through an uncounted reference (not a dropped one).
        u8 m_MadeUncounted = 0;
        // Named by an uncounted reference (not a dropped one), wherever it
        // was made: a reader may keep a plain pointer to it.
        u8 m_NamedUncounted = 0;
        // Kept uncounted by a reader that owns it outright (KeepReadNod).
        u8 m_Kept = 0;
        // A counted reference read inside the node (or a node read within
        // it) named a node made before it: only then can it reach nodes
        // outside its own subtree.
        u8 m_ReachesOut = 0;
        // First of the counted references read inside the node (m_Edges), and
        // the mark of the last search that met it.
        u32 m_FirstEdge = 0xFFFFFFFF;
        u32 m_Visit = 0;
    };
    // A counted reference between two entries of the node table.
    struct SEdge
    {
        u32 m_Target;
        u32 m_Next;
    };

    // The folder that stands for the place of the file.
    CSystemFids* GetPlaceOfFile();
    // The folder the references may not climb above.
    CSystemFids* GetClimbLimit(CSystemFids* place) const;
    bool CheckReferencePlaces(CSystemFids* place);
    bool ReadReference(const CFastBuffer<CSystemFids*>& folders);
    // Loads the referenced file through a nested archive.
    bool LoadReferenced(CSystemFid* fid);
    bool IsFileResource(const CMwNod* nod) const;
    // Bytes at least one archived value takes in the current form.
    u32 LeastValueBytes() const { return IsText() ? 1u : 4u; }
    // Fails the load in progress (as a short read does).
    [[noreturn]] static void Refuse(const char* reason);
    // A node made by the load: counted until the load ends.
    void TrackMade(CMwNod* nod);
    // A node a reference found loaded: counted until the load ends
    // (LetGoFound).
    void HoldFound(CMwNod* nod);
    void LetGoFound();
    // Records how the reference to a node table entry was read.
    void NoteRead(u32 index, bool uncounted, bool dropped);
    // A counted reference from the node being read to the entry.
    void AddEdge(u32 target);
    // Whether the finished node of the entry reaches the node being read
    // through counted references.
    bool ReachesReader(u32 index);
    [[noreturn]] void RefuseCycle(const char* why, u32 index, const CMwNod* nod);
    // A counted reference to the main node of another file (entry index).
    void NoteFileHeld(u32 index, const CMwNod* held);
    // Files that hold the main node of a file whose load has not ended: the
    // holder's main node holds it through counted references. Kept while the
    // held file loads, so that its body may not hold the holder back.
    struct SFileHold
    {
        const CMwNod* m_Holder;
        const CMwNod* m_Held;
    };
    static CFastBuffer<SFileHold>& FileHolds();
    // The main nodes of the loads in progress, nested loads included.
    static CFastBuffer<const CMwNod*>& MainNodsBeingLoaded();
    // A successful load's nodes that go with it, in the order they were
    // made: those that only dropped references read, and those that nothing
    // but the load holds any more (a reader that took a counted reference let
    // go of it: a later chunk replaced the node, a list was read again).
    // `released` gets the same nodes, for lookups.
    CFastBuffer<CMwNod*> TakeReleasedNods(std::unordered_set<const CMwNod*>& released);
    // The entry of a node this load made (null for other archives, a write,
    // the main node or a node of another file).
    static SNodeEntry* FindMadeEntry(CClassicArchive& ar, const CMwNod* nod);
    // The entry of a node this load made, or null.
    SNodeEntry* FindMade(const CMwNod* nod);
    // Whether the made node of the entry is held by the load's reference
    // alone, and no reader keeps, watches or names it without counting it.
    bool IsHeldByLoadAlone(const SNodeEntry& entry) const;
    // Refuses a load that made a node that uncounted references name (made
    // through them, or left to them by its counted holders) that nothing
    // holds, keeps or watches at the end of its body.
    void CheckMadeNodsHeld();
    // End of a load: a failure unbinds the main node and releases what it made.
    void EndLoad(bool success, CMwNod*& out);
    // The stream of the file id: a file opened for reading, or its memory stream.
    bool LoadKnv(CMwNod*& out);
    // Unbinds the node of the file id after a failed save, and takes the file
    // id out of its folder (deleting it when this save made it).
    void DropFidAfterFailedSave(CMwNod* nod);
    CSystemFid* MakeMemoryFid(CClassicBufferMemory* stream);
    // Binds the node to the file id a save goes to: a node of another file
    // moves over (its old file id removed and destroyed, "Saving %s to %s");
    // false, changing nothing, when its own file id names the same file.
    bool MoveNodToFid(CMwNod* nod, CSystemFid* target, bool ignoreCase);

    u32 m_RFlag;
    bool m_LastNodRefStored = false;
    // The reference being read comes through ArchiveUncountedNodRef.
    bool m_UncountedRef = false;
    // The reference being read comes through ArchiveDroppedNodRef.
    bool m_DroppedRef = false;
    // Node table indices of the nodes whose chunks are being read, outermost first.
    CFastBuffer<u32> m_ReadStack;
    CFastBuffer<SEdge> m_Edges;
    u32 m_VisitMark = 0;
    u64 m_SearchSteps = 0;
    u32 m_Compressed;
    u32 m_Version;
    CSystemEngine* m_Engine;
    CFastBuffer<SExternalRef> m_ExternalRefs;
    CFastBuffer<SNodeEntry> m_NodeTable;
    u32 m_MainClassId;
    CSystemFid* m_Fid;
    CSystemFids* m_ReferenceFolder;
    u32 m_LoadFlags;
    u32 m_Embed;
    u32 m_Options;
    u32 m_BodySize;
    CClassicBufferMemory* m_BodyBuffer;        // owned
    CFastBuffer<CSystemFid*> m_UnresolvedFids; // owned

    // The header's node count (the table is sized when the body is read).
    u32 m_NodeCount;
    // The options were fixed by the caller's archive (no form taken again).
    bool m_FormTaken;
    bool m_FidIsNew;
    u32 m_ExpectedClassId;
    u32 m_InlineDepth;
    u32 m_NestedDepth;
    CMwNod* m_MainNod;
    // The main node is listed among the loads in progress.
    bool m_MainListed = false;
    CFastBuffer<CMwNod*> m_MadeNods; // counted while the load runs
    // The nodes of referenced files found already loaded, counted while the
    // load runs: a read on the way (the file of a later reference, a frame
    // drawn for the read progress) may let go of their last other holder
    // before the body takes them.
    CFastBuffer<CMwNod*> m_FoundNods;
    // Writing: the table index of each node met.
    std::unordered_map<const CMwNod*, u32> m_NodeIndex;
    // Reading: the table index of each node the body made, so that
    // DropReadNod and IsNodBeingRead find a node without a scan of the table.
    std::unordered_map<const CMwNod*, u32> m_MadeIndex;
    // Place of a memory file when the engine has no folder to offer (owned).
    CSystemFids* m_EmptyDrive;
};

// ---- Free functions: each runs one archive ----
bool LoadNodFromFile(const char* path, CMwNod*& out, CSystemFids* folder, u32 flags, u32 reg);
// The node of the built-in file (0x40000000 | index), loading it when needed.
bool LoadSystemNod(u32 systemFidId, CMwNod*& out);
// The node of the built-in file (0x40000000 | index) when it is of the class,
// or none. A file that is not there (a test, a partial install) is not
// opened, so nothing is logged for it.
CMwNod* LoadPresentSystemNod(u32 index, u32 classId);
bool LoadNodByName(const char* name, CMwNod*& out, u32 classId);
bool LoadNodFromMemory(CClassicBufferMemory* stream, CMwNod*& out, u32 loadFlags);
bool SaveNod(CMwNod* nod, u32 options, u32 flags, bool compareFirst);
bool SaveNodToFile(const char* path, CMwNod* nod, CSystemFids* folder, u32 options, u32 flags,
                   bool compareFirst);
bool SaveNodToMemory(CClassicBufferMemory* stream, CMwNod* nod, u32 options);
bool DuplicateNod(CMwNod*& nod, bool moveFid);
bool CompareNodsByContent(CMwNod* a, CMwNod* b, bool& equal);
