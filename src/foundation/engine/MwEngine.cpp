// CMwEngine: engine id and per-class instance lists.
#include "foundation/engine/MwEngine.h"

#include <algorithm>

#include <utility>

MW_REGISTER_CLASS(CMwEngine, CMwNod)

CMwEngine::CMwEngine() : m_EngineId(0), m_InstanceLists(nullptr), m_InstanceListCount(0) {}

CMwEngine::~CMwEngine()
{
    // An engine deleted without its Shutdown still lets go of its nodes.
    ReleaseInstanceLists();
}

void CMwEngine::Shutdown()
{
    // Only the instance lists are released here; the engine object itself stays allocated, and the
    // engine table deletes it right after this call.
    ReleaseInstanceLists();
}

void CMwEngine::ReleaseInstanceLists()
{
    // Each reference is reset before delete[], so the nodes are let go in list order. With no
    // lists the pointer is null and the count 0, so the loop is skipped and delete[] does nothing.
    for (u32 list = 0; list < m_InstanceListCount; ++list)
    {
        CMwNodRefList& nodes = m_InstanceLists[list];
        for (u32 i = 0; i < nodes.GetCount(); ++i)
            nodes[i].Reset();
    }
    delete[] m_InstanceLists;
    // Clearing both keeps every later index out of range and makes a second call, such as the
    // destructor's after Shutdown, do nothing.
    m_InstanceLists = nullptr;
    m_InstanceListCount = 0;
}

u32 CMwEngine::GetInstanceListCount() const
{
    // The base engine has no lists. AllocInstanceLists sizes its array from this value, which
    // subclasses override.
    return 0;
}

u32 CMwEngine::Init()
{
    return 0;
}

CMwNod* CMwEngine::CreateNodByClassId(u32, CMwNod** out, void*)
{
    if (out)
        *out = nullptr;
    return nullptr;
}

void CMwEngine::AllocInstanceLists()
{
    ReleaseInstanceLists();
    // This is a virtual call, so on a fully built engine it reaches the subclass's count.
    const u32 count = GetInstanceListCount();
    if (count == 0)
        return;
    m_InstanceLists = new CMwNodRefList[count];
    m_InstanceListCount = count;
}

void CMwEngine::AddInstance(u32 listIndex, CMwNod* nod)
{
    if (listIndex >= m_InstanceListCount || !nod)
        return;
    m_InstanceLists[listIndex].Add(nod);
}

void CMwEngine::RemoveInstance(u32 listIndex, CMwNod* nod)
{
    if (listIndex >= m_InstanceListCount)
        return;
    CMwNodRefList& nodes = m_InstanceLists[listIndex];
    const u32 count = nodes.GetCount();
    for (u32 i = 0; i < count; ++i)
    {
        // Only the first match goes. List order is not kept: removing A from [A, B, C] leaves [C,
        // B].
        if (nodes[i].Get() == nod)
        {
            // Released once out of the list (the last entry takes its place).
            CMwNodRef<CMwNod> removed = std::move(nodes[i]);
            nodes[i] = std::move(nodes[count - 1]);
            nodes.RemoveLast();
            return;
        }
    }
}

CMwNod* MwNewNodFromFactoryEntry(const SMwFactoryEntry* entry)
{
    if (!entry)
        return nullptr;
    if (entry->m_Constructor)
        return entry->m_Constructor();
    const CMwClassInfo* info = CMwClassRegistry::Global().Find(entry->m_ClassId);
    // Find looks records up by engine byte and class number only, so the id comparison confirms
    // the record belongs to exactly this id.
    return info && info->m_ClassId == entry->m_ClassId && info->m_Factory ? info->m_Factory() : nullptr;
}

const SMwFactoryEntry* MwFindFactoryEntry(const SMwFactoryEntry* table, u32 count, u32 classId)
{
    const SMwFactoryEntry* end = table + count;
    // The table must be sorted by id. With ids [10, 20, 30], 20 gives entry 1, 25 stops at 30 and
    // gives null, 40 and count 0 give end and null.
    const SMwFactoryEntry* entry = std::lower_bound(
        table, end, classId, [](const SMwFactoryEntry& e, u32 id) { return e.m_ClassId < id; });
    return entry != end && entry->m_ClassId == classId ? entry : nullptr;
}
