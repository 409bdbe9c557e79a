// CMwEngine: the engine object of one engine module (one per engine byte).
// The application creates each engine, sets its engine id, allocates its
// instance lists and adds it to the engine table, which runs its Init.
// Engines are not reference-counted: the engine table deletes them at shutdown.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"

// One entry of an engine's create-by-class-id table.
struct SMwFactoryEntry
{
    u32 m_ClassId;
    const char* m_Name;
    MwNodFactory m_Constructor; // null: the class record's factory
};

// A new node for a table entry (count 0): the entry's constructor, else the
// factory of the class's record. Null for no entry, and for a class that is
// not linked in or has no factory (nothing is logged).
CMwNod* MwNewNodFromFactoryEntry(const SMwFactoryEntry* entry);

// The entry of a class id in a table sorted by id, or null.
const SMwFactoryEntry* MwFindFactoryEntry(const SMwFactoryEntry* table, u32 count, u32 classId);

// Whether a table's ids rise strictly (its search goes by halves).
template <u32 N>
constexpr bool MwIsFactoryTableSorted(const SMwFactoryEntry (&table)[N])
{
    for (u32 i = 1; i < N; ++i)
        if (table[i - 1].m_ClassId >= table[i].m_ClassId)
            return false;
    return true;
}

class CMwEngine : public CMwNod
{
    MW_DECLARE_CLASS(CMwEngine, 0x01003000)
public:
    CMwEngine();
    ~CMwEngine() override;

    // ---- Operations added to CMwNod's, in table order ----
    // Releases every node of every instance list, then frees the lists.
    virtual void Shutdown();
    virtual u32 GetInstanceListCount() const;
    // Called once when the engine is added to the table; 0 on success.
    virtual u32 Init();
    // A new node of a class id served by this engine (count 0) in out and as
    // result; null in both for any other id. The third argument is not used.
    virtual CMwNod* CreateNodByClassId(u32 classId, CMwNod** out, void* unused = nullptr);

    // Creates GetInstanceListCount() empty lists (none when 0).
    void AllocInstanceLists();
    // Appends the node to the list and takes a reference.
    void AddInstance(u32 listIndex, CMwNod* nod);
    // Removes the node (the last entry moves into its place) and releases it;
    // nothing when it is absent.
    void RemoveInstance(u32 listIndex, CMwNod* nod);

    u32 GetEngineId() const { return m_EngineId; }
    void SetEngineId(u32 engineId) { m_EngineId = engineId; }
    u32 GetInstanceListsAllocated() const { return m_InstanceListCount; }
    const CMwNodRefList* GetInstanceList(u32 listIndex) const
    {
        return listIndex < m_InstanceListCount ? &m_InstanceLists[listIndex] : nullptr;
    }

protected:
    // Releases every node of every instance list, then frees the lists.
    void ReleaseInstanceLists();

    u32 m_EngineId;                 // engine byte << 24
    CMwNodRefList* m_InstanceLists; // one list per class slot
    u32 m_InstanceListCount;
};
