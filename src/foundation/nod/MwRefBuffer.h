// CMwRefBuffer: a node whose content is an ordered list of node pointers.
//
// By default the buffer holds its entries as owning references: a node is
// add-ref'ed when it enters and released when it leaves or the buffer dies.
// With m_HoldsRefs clear the entries are plain pointers. Because whether an
// entry is counted depends on that flag (and the list is the member Nods,
// which reflection reads as plain pointers), the buffer counts its entries by
// hand instead of holding CMwNodRef handles; an entry that is replaced goes
// through MwStoreRef when holding. m_NodClassId
// restricts what the adding operations accept to one class and its
// descendants (0: anything).
//
// Scripts reach the list through the member Nods (a fast buffer of node
// references): adding and removing at Nods go to the buffer's own VirtualAdd
// and VirtualSub, and assigning an entry to its VirtualSet, so the reference
// rule holds for paths too. Archives store the list in chunk ChunkId (the
// class id).
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"

class CMwRefBuffer : public CMwNod
{
    MW_DECLARE_CLASS(CMwRefBuffer, 0x01026000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_ReadWrite})
public:
    static constexpr u32 NodsMemberId = ClassId;
    static constexpr u32 ChunkId = ClassId;
    static constexpr u32 ChunkVersion = 10;

    // Empty, holding references, accepting every node.
    CMwRefBuffer();
    CMwRefBuffer(const CMwRefBuffer&) = delete;
    CMwRefBuffer& operator=(const CMwRefBuffer&) = delete;
    // Releases every non-null entry once when holding.
    ~CMwRefBuffer() override;

    // Nods: adding at the member appends (Add); adding into an entry goes on
    // into the entry's node. Elements are chosen by index or identifier.
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    // Nods: removing at the member removes the entry of the u32 index the
    // value points to (2 when it is not below the count).
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    // Nods: assigning an entry stores the node as SetAt does (the reference
    // rule kept); assigning into an entry goes on into its node. The list is
    // never assigned whole.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // Removes the first entry equal to nod, as RemoveAt.
    virtual void Remove(CMwNod* nod);

    u32 GetCount() const { return m_FastBuffer.GetCount(); }
    u32 GetCapacity() const { return m_FastBuffer.GetCapacity(); }
    // Entry 0, the last entry, entry index; null when there is none.
    CMwNod* GetFirst() const;
    CMwNod* GetLast() const;
    CMwNod* GetAt(u32 index) const;
    // Index of the first entry equal to nod; -1 when there is none.
    s32 IndexOf(const CMwNod* nod) const;

    // The adding operations do nothing for a null node or a node that fails
    // the class test.
    void Add(CMwNod* nod);
    void AddFirst(CMwNod* nod);
    // Entry index and the later ones move up; an index above the count is refused.
    void InsertAt(CMwNod* nod, u32 index);
    // Node becomes entry index + 1; appended when index is not below the count.
    void InsertAfter(CMwNod* nod, u32 index);

    void RemoveFirst();
    void RemoveLast();
    // Nothing when index is not below the count.
    void RemoveAt(u32 index);
    // Releases every non-null entry when holding; count 0, the block stays.
    void RemoveAll();
    // Stores nod (null allowed) at index, below the count; when holding, nod is
    // add-ref'ed and the old entry released. An index not below the count, or
    // a non-null node that fails the class test, is refused.
    void SetAt(CMwNod* nod, u32 index);

    // 0 removes the restriction; entries already present are not tested again.
    void SetNodClassId(u32 classId) { m_NodClassId = classId; }
    u32 GetNodClassId() const { return m_NodClassId; }
    bool HoldsRefs() const { return m_HoldsRefs != 0; }

private:
    // True when the node may enter: not null and of the accepted class.
    bool Accepts(const CMwNod* nod) const;
    // Room for one more entry, then the entries from index on move up one place.
    void OpenSlot(u32 index);
    // The entry at index leaves (later entries move down) and is released when holding.
    void TakeOut(u32 index);
    // The list chunk's two directions.
    void WriteListChunk(CClassicArchive& ar);
    void ReadListChunk(CClassicArchive& ar);

    CFastBuffer<CMwNod*> m_FastBuffer;
    u32 m_HoldsRefs;
    u32 m_NodClassId;
};
