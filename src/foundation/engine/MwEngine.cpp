// CMwEngine: engine id and per-class instance lists.
#include "foundation/engine/MwEngine.h"

MW_REGISTER_CLASS(CMwEngine, CMwNod)

CMwEngine::CMwEngine() : m_EngineId(0), m_InstanceLists(nullptr), m_InstanceListCount(0) {}

CMwEngine::~CMwEngine()
{
    // An engine deleted without its Shutdown still lets go of its nodes.
    ReleaseInstanceLists();
}

void CMwEngine::Shutdown()
{
    ReleaseInstanceLists();
}

void CMwEngine::ReleaseInstanceLists()
{
    for (u32 list = 0; list < m_InstanceListCount; ++list)
    {
        CMwNodList& nodes = m_InstanceLists[list];
        for (u32 i = 0; i < nodes.GetCount(); ++i)
            nodes[i]->Release();
    }
    delete[] m_InstanceLists;
    m_InstanceLists = nullptr;
    m_InstanceListCount = 0;
}

u32 CMwEngine::GetInstanceListCount() const
{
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
    const u32 count = GetInstanceListCount();
    if (count == 0)
        return;
    m_InstanceLists = new CMwNodList[count];
    m_InstanceListCount = count;
}

void CMwEngine::AddInstance(u32 listIndex, CMwNod* nod)
{
    if (listIndex >= m_InstanceListCount || !nod)
        return;
    m_InstanceLists[listIndex].Add(nod);
    nod->AddRef();
}

void CMwEngine::RemoveInstance(u32 listIndex, CMwNod* nod)
{
    if (listIndex >= m_InstanceListCount)
        return;
    CMwNodList& nodes = m_InstanceLists[listIndex];
    const u32 count = nodes.GetCount();
    for (u32 i = 0; i < count; ++i)
    {
        if (nodes[i] == nod)
        {
            nodes[i] = nodes[count - 1];
            nodes.RemoveLast();
            nod->Release();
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
    return info && info->m_ClassId == entry->m_ClassId && info->m_Factory ? info->m_Factory() : nullptr;
}
