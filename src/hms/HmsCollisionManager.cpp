/*
 * Keeps one collision zone per registered scene zone and builds or clears their static trees,
 * group by group. It hangs a record on each tree it is asked about and lists it in m_Attached. It
 * also registers as a dependant of that tree, so when the tree is released or destroyed the record
 * is freed. One shared instance is use-counted through Acquire and ReleaseShared;
 * SetSurfaceVelocity works only through that shared instance. The sphere merge threshold is a
 * static value shared by all managers.
 */
#include "hms/HmsCollisionManager.h"

#include "hms/HmsCollisionZone.h"
#include "hms/HmsTreeAttachment.h"
#include "light/GxLightAccess.h"
#include "plug/tree/PlugTree.h"

#include <algorithm>

MW_REGISTER_CLASS(CHmsCollisionManager, CMwNod)

namespace
{
// Shown as the names of m_StaticCollisionGeneration values 0, 1 and 2, in this order.
constexpr const char* s_GenerationNames[] = {"1LevelBoxes", "Octree", "BinTree"};
} // namespace

struct CHmsCollisionManager::SMwMembers
{
    using C = CHmsCollisionManager;
    static inline CMwMemberInfo ZonesCount =
        MwMemberValue(EMwType_Natural, Member_ZonesCount, "ZonesCount", MW_NO_FIELD, "ZonesCount",
                      MwAccess_Read | MwAccess_VirtualGet);
    static inline CMwMemberInfoAction DisableStaticCollisionAction =
        MwMemberAction(Member_DisableStaticCollision, "DisableStaticCollision",
                       MW_ACTION(C, DisableStaticCollision), "ResetStaticCollision", MwAccess_Write);
    static inline CMwMemberInfoEnum StaticCollisionGeneration = MwMemberEnum(
        Member_StaticCollisionGeneration, "StaticCollisionGeneration",
        MW_FIELD(C, m_StaticCollisionGeneration), "StaticCollisionGeneration", MwAccess_Read | MwAccess_Write,
        MwToolFlags_Default, "EStaticCollisionGeneration", s_GenerationNames);
    // Answered from the static s_SphereContactMergeThreshold, so a write through any manager
    // changes it for all of them.
    static inline CMwMemberInfo SphereContactMergeThreshold =
        MwMemberValue(EMwType_Real, Member_SphereContactMergeThreshold, "SphereContactMergeThreshold",
                      MW_NO_FIELD, "SphereContactMergeThreshold(cos(threshangle))",
                      MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet);
    static inline CMwMemberInfo* const Table[] = {&ZonesCount, &DisableStaticCollisionAction,
                                                  &StaticCollisionGeneration, &SphereContactMergeThreshold};
};
MW_REGISTER_MEMBERS(CHmsCollisionManager, CHmsCollisionManager::SMwMembers::Table)

CHmsCollisionManager::CHmsCollisionManager() = default;

CHmsCollisionManager::~CHmsCollisionManager()
{
    // Each Detach removes exactly one entry and clears the tree's slot; the dependant link is then
    // removed so the tree no longer reports to a destroyed manager.
    m_Zones.clear();
    while (!m_Attached.empty())
    {
        CPlugTree* tree = m_Attached.back().m_Tree;
        Detach(tree, true);
        tree->DependantRemoveIfPresent(this);
    }
    // Clears the slot and the count, so the next Acquire makes a fresh manager.
    if (s_Shared == this)
    {
        s_Shared = nullptr;
        s_UseCount = 0;
    }
}

// The shared manager is use-counted: it holds one node reference for all its
// users, taken by the first Acquire and dropped by the last ReleaseShared
// (its destructor clears the shared slot, so no handle may outlive it).
CHmsCollisionManager* CHmsCollisionManager::Acquire()
{
    if (!s_Shared)
    {
        // The first Acquire takes the single node reference; every later call only adds to the
        // count.
        s_Shared = new CHmsCollisionManager;
        s_Shared->AddRef();
    }
    ++s_UseCount;
    return s_Shared;
}

void CHmsCollisionManager::ReleaseShared()
{
    // Extra releases, beyond the number of Acquire calls, are ignored.
    if (!s_Shared || s_UseCount == 0)
        return;
    if (--s_UseCount == 0)
        s_Shared->Release(); // the destructor clears the shared slot
}

// ---------------------------------------------------------------- members

u32 CHmsCollisionManager::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_ZonesCount:
        return MwAnswerValue<u32>(path, out, GetZonesCount());
    case Member_SphereContactMergeThreshold:
        return MwAnswerValue<f32>(path, out, s_SphereContactMergeThreshold);
    default:
        return CMwNod::VirtualGet(path, out);
    }
}

u32 CHmsCollisionManager::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_SphereContactMergeThreshold)
        return CMwNod::VirtualSet(path, value);
    f32 threshold = 0.0f;
    if (!MwTakeValue(path, value, threshold))
        return MwParam_NullOrRange;
    // Any float is accepted, with no range check.
    s_SphereContactMergeThreshold = threshold;
    return MwParam_Ok;
}

// ---------------------------------------------------------------- zones

CHmsCollisionZone* CHmsCollisionManager::RegisterZone(CHmsZone* zone)
{
    // The new zone is owned by this list until UnregisterZone or destruction.
    m_Zones.push_back(std::make_unique<CHmsCollisionZone>(zone, this));
    return m_Zones.back().get();
}

void CHmsCollisionManager::UnregisterZone(CHmsZone* zone)
{
    for (u32 i = 0; i < m_Zones.size(); ++i)
    {
        if (m_Zones[i]->GetZone() != zone)
            continue;
        // Swap-remove: the last zone fills the gap, so order is not kept, and only the first match
        // is removed.
        m_Zones[i] = std::move(m_Zones.back());
        m_Zones.pop_back();
        return;
    }
}

void CHmsCollisionManager::BuildStaticCollision()
{
    // Every group of every zone is rebuilt with the current generation choice.
    for (const std::unique_ptr<CHmsCollisionZone>& zone : m_Zones)
        for (u32 group = 0; group < CHmsCollisionZone::GroupCount; ++group)
            zone->BuildGroupTree(group, m_StaticCollisionGeneration);
}

void CHmsCollisionManager::DisableStaticCollision()
{
    for (const std::unique_ptr<CHmsCollisionZone>& zone : m_Zones)
        for (u32 group = 0; group < CHmsCollisionZone::GroupCount; ++group)
            zone->ClearStatic(group);
}

// ---------------------------------------------------------------- tree records

SHmsTreeAttachment& CHmsCollisionManager::Attach(CPlugTree* tree)
{
    // A tree that already has a record gets it back, so repeated calls add neither a second record
    // nor a second dependant link.
    if (SHmsTreeAttachment* attachment = HmsGetTreeAttachment(tree))
        return *attachment;
    auto* attachment = new SHmsTreeAttachment;
    tree->SetSceneAttachment(attachment);
    tree->DependantAdd(this);
    // The node and the tree are the same object here; Detach finds entries by node.
    m_Attached.push_back({tree, tree, attachment});
    return *attachment;
}

CHmsContactList& CHmsCollisionManager::GetSphereCollector(CPlugTree* tree)
{
    SHmsTreeAttachment& attachment = Attach(tree);
    // The collector is made on first request and stays in the record until Detach deletes it.
    if (!attachment.m_SphereCollector)
        attachment.m_SphereCollector = std::make_unique<CHmsContactList>();
    return *attachment.m_SphereCollector;
}

bool CHmsCollisionManager::SetSurfaceVelocity(CPlugTree* tree, const GmVec3& velocity)
{
    // Returns false when there is no shared manager or no tree; otherwise the tree is attached to
    // the shared manager.
    if (!s_Shared || !tree)
        return false;
    SHmsTreeAttachment& attachment = s_Shared->Attach(tree);
    attachment.m_SurfaceVelocity = velocity;
    attachment.m_HasSurfaceVelocity = 1;
    return true;
}

bool CHmsCollisionManager::Detach(CMwNod* nod, bool clearSlot)
{
    const auto found = std::find_if(m_Attached.begin(), m_Attached.end(),
                                    [nod](const SAttached& attached) { return attached.m_Nod == nod; });
    if (found == m_Attached.end())
        return false;
    // Copied before the slot is overwritten by the last entry.
    const SAttached attached = *found;
    *found = m_Attached.back();
    m_Attached.pop_back();
    // A dying node is no longer a tree: its slot is left alone.
    if (clearSlot)
        attached.m_Tree->SetSceneAttachment(nullptr);
    delete attached.m_Record;
    return true;
}

void CHmsCollisionManager::OnDependencyDestroyed(CMwNod* nod)
{
    // Called for a destroyed node, so the slot is left alone.
    Detach(nod, false);
    CMwNod::OnDependencyDestroyed(nod);
}

void CHmsCollisionManager::OnDependencyReleased(CMwNod* nod)
{
    // The node is still whole: free its record before it goes.
    Detach(nod, true);
    CMwNod::OnDependencyReleased(nod);
}
