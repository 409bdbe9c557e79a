// CHmsCollisionManager: the shared object that keeps one collision zone per
// rigid-body zone. One instance is shared through a use count: the first
// rigid-body zone acquires it (making it), every zone's destruction releases
// it and the last release deletes it with any collision zones left. The
// class can also be made through its class record; such an instance starts
// without collision zones.
//
// The manager also makes the records that the managed scene keeps on tree
// nodes (sphere contact collectors, surface velocities): it is a dependant
// of every node that holds one and frees the record when the node goes.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmVec3.h"

#include <memory>
#include <vector>

class CHmsCollisionZone;
class CHmsContactList;
class CHmsZone;
class CPlugTree;
struct SHmsTreeAttachment;

class CHmsCollisionManager : public CMwNod
{
    MW_DECLARE_CLASS(CHmsCollisionManager, 0x06019000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_ZonesCount = ClassId,
        Member_DisableStaticCollision = ClassId + 1,
        Member_StaticCollisionGeneration = ClassId + 2,
        Member_SphereContactMergeThreshold = ClassId + 3,
    };
    enum EGeneration : u32
    {
        Generation_1LevelBoxes = 0,
        Generation_Octree = 1,
        Generation_BinTree = 2,
    };

    // cos 30 degrees: a sphere's edge contact within 30 degrees of one of
    // its face contacts is dropped.
    static inline f32 s_SphereContactMergeThreshold = 0.8660254f;

    CHmsCollisionManager();
    // Deletes the collision zones left and every tree record it made.
    ~CHmsCollisionManager() override;

    // ---- The shared instance ----
    // Makes the instance on first use; counts one use.
    static CHmsCollisionManager* Acquire();
    // Counts one use less; the last deletes the instance.
    static void ReleaseShared();
    static CHmsCollisionManager* GetShared() { return s_Shared; }
    static u32 GetUseCount() { return s_UseCount; }

    // ---- CMwNod ----
    void OnDependencyDestroyed(CMwNod* nod) override;
    void OnDependencyReleased(CMwNod* nod) override;
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // ---- Collision zones ----
    CHmsCollisionZone* RegisterZone(CHmsZone* zone);
    // Deletes the zone's record; the last record takes its place.
    void UnregisterZone(CHmsZone* zone);
    u32 GetZonesCount() const { return static_cast<u32>(m_Zones.size()); }
    CHmsCollisionZone* GetZone(u32 index) const { return m_Zones[index].get(); }
    // Every group of every zone builds its static tree.
    void BuildStaticCollision();
    // Every static tree dropped; the corpuses movable again.
    void DisableStaticCollision();
    u32 m_StaticCollisionGeneration = Generation_BinTree;

    // ---- Tree records ----
    // The node's record, made (and the manager made its dependant) when missing.
    SHmsTreeAttachment& Attach(CPlugTree* tree);
    // The node's sphere contact collector, made on first use.
    CHmsContactList& GetSphereCollector(CPlugTree* tree);
    // Gives the node's surface a velocity (axes of the carrying corpus)
    // through the shared instance; false without one.
    static bool SetSurfaceVelocity(CPlugTree* tree, const GmVec3& velocity);
    u32 GetAttachedCount() const { return static_cast<u32>(m_Attached.size()); }

private:
    // Frees the record of an attached node; false when it has none of ours.
    bool Detach(CMwNod* nod, bool clearSlot);

    static inline CHmsCollisionManager* s_Shared = nullptr;
    static inline u32 s_UseCount = 0;

    std::vector<std::unique_ptr<CHmsCollisionZone>> m_Zones;
    // The nodes holding a record this manager made, with the record (a
    // dying node's slot is not read).
    struct SAttached
    {
        CMwNod* m_Nod; // the same node, compared while it dies
        CPlugTree* m_Tree;
        SHmsTreeAttachment* m_Record;
    };
    std::vector<SAttached> m_Attached;
};
