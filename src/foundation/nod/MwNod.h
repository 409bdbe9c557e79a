// CMwNod: the base of every engine object.
//
// A node has a reference count (0 when new), a list of dependants (nodes told
// when this one is released to 0 or destroyed) and a list of listeners (nodes
// told when a member changes). Its overridable operations give its class, its
// identifier, its reflected members and its chunks; the chunk loop
// CMwNod::Archive writes and reads a node through a CClassicArchive.
//
// Deriving a class:
//
//     class CMwFoo : public CMwNod
//     {
//         MW_DECLARE_CLASS(CMwFoo, 0x0102F000)
//         MW_CHUNK_LIST(CMwNod, {ClassId, 3}, {ClassId + 1, 1})
//     public:
//         u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;  // own ids, else CMwNod's
//     };
//
// MW_CHUNK_LIST(Parent, {id, flags}...) lists the class's own chunks (flags bit
// 0: read when met; bit 1: write) and overrides GetChunkCount, GetChunkId and
// GetChunkFlags by the chain rule (ancestors' chunks first). Members need no
// override: GetMemberCount and GetMemberId walk the class records' member
// tables (ancestors' members first).
//
// Counted references are held with CMwNodRef<T> (add-ref on store, release
// on drop).
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"

#include <iterator>
#include <type_traits>
#include <utility>

class CClassicArchive;
class CMwMemberPath;
class CSystemFid;
struct CMwValueHolder;
class MwId;

// One chunk of a class's chunk list.
struct SMwChunk
{
    u32 m_ChunkId;
    u32 m_Flags; // bit 0: read when met; bit 1: write
};

enum : u32
{
    MwChunk_Read = 0x1,
    MwChunk_Write = 0x2,
    MwChunk_ReadWrite = 0x3,
    // Ends the chunks of a node; also the flags CMwNod gives an unknown chunk id.
    MwChunk_End = 0xFACADE01,
};

// Results of the reflected access.
enum : u32
{
    MwParam_Ok = 0,
    MwParam_NotFound = 1,    // node not of the member's class; name or component not found
    MwParam_NullOrRange = 2, // null reference on the way, index out of range, no such id
    MwParam_PathFull = 4,
    MwParam_PathEmpty = 5,
};

// A list of nodes {count, pointer array, capacity}.
using CMwNodList = CFastBuffer<CMwNod*>;

class CMwNod
{
public:
    static constexpr u32 ClassId = 0x01001000;
    static constexpr u32 IdNameMemberId = ClassId;
    static constexpr u32 ChunkDevName = ClassId;

    static CMwClassInfo s_MwClassInfo;

    CMwNod();
    // A copy starts fresh: count 0, no file id, no lists; nothing is copied.
    CMwNod(const CMwNod& other);
    CMwNod& operator=(const CMwNod&) = delete;

    // ---- The 27 overridable operations, in table order ----
    // Destruction: tells the dependants (OnDependencyDestroyed), then frees
    // both lists without telling the listeners.
    virtual ~CMwNod();
    virtual CMwClassInfo* GetClassInfo() const;
    virtual u32 GetClassId() const;
    virtual bool IsKindOf(u32 classId) const;
    // Address of the node's identifier; null for classes without one.
    virtual MwId* GetMwIdPtr();
    // Null, empty or "Unassigned": unassigned; otherwise a first-kind name.
    virtual void SetIdName(const char* text);
    virtual void OnDependencyDestroyed(CMwNod* nod);
    // Default: remove this node from nod's dependants (deleting nod when it was the last).
    virtual void OnDependencyReleased(CMwNod* nod);
    // Computed member access, routed here by the flags 0x10..0x80. A handler
    // takes the member element at the cursor; for a member it does not compute
    // it puts the cursor back and returns its parent class's answer.
    virtual u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out);
    virtual u32 VirtualSet(CMwMemberPath* path, const void* value);
    virtual u32 VirtualAdd(CMwMemberPath* path, const void* value);
    virtual u32 VirtualSub(CMwMemberPath* path, const void* value);
    virtual void ReservedHook(void* a, void* b);
    // Members over the class chain, ancestors' first.
    virtual u32 GetMemberId(u32 index) const;
    virtual u32 GetMemberCount() const;
    // The chunk loop; classes add chunks, not loops (member paths replace it).
    virtual u32 Archive(CClassicArchive& ar);
    // Reads or writes one chunk; 0 when handled; other ids go to the parent class.
    virtual u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId);
    virtual u32 GetChunkFlags(u32 chunkId) const;
    virtual u32 GetChunkId(u32 index) const;
    virtual u32 GetChunkCount() const;
    virtual void OnLoaded();
    // Loads the node from a file of a native format; 0: nothing loaded.
    virtual u32 ImportFromFile(const CFastString& path);
    virtual u32 ExportToFile(const CFastString& path);
    virtual void CopyFrom(const CMwNod* nod);
    virtual u32 GetSecondaryMemberId(u32 index) const;
    virtual u32 GetSecondaryMemberCount() const;
    virtual void OnNodChanged(const u32* memberId, CMwNod* sender, const void* value);

    // ---- Reference count ----
    u32 AddRef() { return ++m_RefCount; }
    // At exactly 0: deleted at once without dependants, else the dependants
    // are told (OnDependencyReleased) and the last to leave deletes it.
    u32 Release();
    u32 SetRefCount(u32 count);
    u32 GetRefCount() const { return m_RefCount; }

    // ---- Dependants ----
    void DependantAdd(CMwNod* nod);
    void DependantRemove(CMwNod* nod);
    void DependantRemoveIfPresent(CMwNod* nod);
    // Removes the entry, then deletes this node when its count is 0 and no dependant is left.
    void DependantRemoveAndCollect(CMwNod* nod);
    u32 GetDependantCount() const { return m_Dependants ? m_Dependants->GetCount() : 0; }

    // ---- Listeners ----
    void ListenerAdd(CMwNod* nod);
    // Removing the last listener frees the list.
    void ListenerRemove(CMwNod* nod);
    void NotifyListeners(u32 memberId, const void* value);
    u32 GetListenerCount() const { return m_Listeners ? m_Listeners->GetCount() : 0; }
    bool HasListenerList() const { return m_Listeners != nullptr; }

    // ---- Member dispatch (results: MwParam_*) ----
    // Each works on the member element at the path's cursor. A node that is not
    // of the member's class answers 1 and nothing is touched; a member with
    // neither a field nor the routing bit of the operation answers 1 too.
    u32 ParamGet(CMwMemberPath* path, CMwValueHolder* out);
    u32 ParamSet(CMwMemberPath* path, const void* value);
    u32 ParamAdd(CMwMemberPath* path, const void* value);
    u32 ParamSub(CMwMemberPath* path, const void* value);
    // Can the path be followed from this node: 0 yes; 2 a node not of the
    // member's class or a null reference on the way.
    u32 ParamCheckPath(CMwMemberPath* path);

    // Position in the list of the class nearest to this node's class; -1 when none.
    s32 FindKindIndex(u32 count, const u32* classIds) const;

    CSystemFid* GetFid() const { return m_Fid; }
    void SetFid(CSystemFid* fid) { m_Fid = fid; }

    // CMwNod's own member table ({IdName}); attached by the start-up pass.
    static CMwMemberInfo* const* GetOwnMemberTable();
    static u32 GetOwnMemberCount();

protected:
    enum class EParamOp
    {
        Get,
        Set,
        Add,
        Sub,
    };
    u32 ParamDispatch(EParamOp op, CMwMemberPath* path, CMwValueHolder* out, const void* value);

    u32 m_RefCount;
    CSystemFid* m_Fid;
    CMwNodList* m_Dependants;
    CMwNodList* m_Listeners;
};

// Stores a node in a plain-pointer slot that holds a counted reference (a
// field that reflection reads or assigns): adds the new reference before
// releasing the old one, so storing the node already held is safe. The one
// place, with CMwNodRef, that pairs AddRef and Release.
template <typename T>
void MwStoreRef(T*& slot, std::type_identity_t<T>* nod)
{
    if (nod)
        nod->AddRef();
    T* old = std::exchange(slot, nod);
    if (old)
        old->Release();
}

// A counted reference to a node: takes a reference when it stores a node and
// drops it when it lets go (reassignment, Reset, destruction).
//
// A plain-pointer slot that reflection reads (an element of a reflected
// container) can hold a handle's reference: Detach hands the reference over
// to the slot, Adopt takes it back into a handle when the slot lets go.
template <typename T>
class CMwNodRef
{
public:
    CMwNodRef() = default;
    CMwNodRef(T* nod) { MwStoreRef(m_Nod, nod); }
    CMwNodRef(const CMwNodRef& other) : CMwNodRef(other.m_Nod) {}
    CMwNodRef(CMwNodRef&& other) noexcept : m_Nod(std::exchange(other.m_Nod, nullptr)) {}
    ~CMwNodRef() { Reset(); }

    // A handle that takes over the reference a plain slot held (no add-ref).
    [[nodiscard]] static CMwNodRef Adopt(T* nod)
    {
        CMwNodRef ref;
        ref.m_Nod = nod;
        return ref;
    }
    // Hands the reference over to the caller (no release); the handle is empty.
    [[nodiscard]] T* Detach() { return std::exchange(m_Nod, nullptr); }

    CMwNodRef& operator=(T* nod)
    {
        MwStoreRef(m_Nod, nod);
        return *this;
    }
    CMwNodRef& operator=(const CMwNodRef& other) { return *this = other.m_Nod; }
    CMwNodRef& operator=(CMwNodRef&& other) noexcept
    {
        if (this != &other)
        {
            T* old = std::exchange(m_Nod, std::exchange(other.m_Nod, nullptr));
            if (old)
                old->Release();
        }
        return *this;
    }

    void Reset() { *this = static_cast<T*>(nullptr); }
    // Carried over by move when a container grows (no counting).
    void MoveFrom(CMwNodRef& other) { *this = std::move(other); }
    T* Get() const { return m_Nod; }
    T* operator->() const { return m_Nod; }
    T& operator*() const { return *m_Nod; }
    explicit operator bool() const { return m_Nod != nullptr; }

private:
    T* m_Nod = nullptr;
};

// A list of counted references to nodes.
using CMwNodRefList = CFastBuffer<CMwNodRef<CMwNod>>;

// Lists a class's own chunks and overrides the chunk enumeration by the chain
// rule. Place in the class body; Parent is the direct base class.
#define MW_CHUNK_LIST(Parent, ...)                                                        \
public:                                                                                   \
    static constexpr SMwChunk s_MwChunks[] = {__VA_ARGS__};                               \
    u32 GetChunkCount() const override                                                    \
    {                                                                                     \
        return Parent::GetChunkCount() + static_cast<u32>(std::size(s_MwChunks));         \
    }                                                                                     \
    u32 GetChunkId(u32 index) const override                                              \
    {                                                                                     \
        const u32 inherited = Parent::GetChunkCount();                                    \
        if (index < inherited)                                                            \
            return Parent::GetChunkId(index);                                             \
        index -= inherited;                                                               \
        return index < std::size(s_MwChunks) ? s_MwChunks[index].m_ChunkId : MwChunk_End; \
    }                                                                                     \
    u32 GetChunkFlags(u32 chunkId) const override                                         \
    {                                                                                     \
        for (const SMwChunk& chunk : s_MwChunks)                                          \
            if (chunk.m_ChunkId == chunkId)                                               \
                return chunk.m_Flags;                                                     \
        return Parent::GetChunkFlags(chunkId);                                            \
    }                                                                                     \
                                                                                          \
public:
