// CHmsCollisionZone: the collision record of one rigid-body zone. It sorts
// the zone's corpuses into five collision groups (CollisionGroup 1 to 5),
// flattens the surfaces of the corpuses marked IsCollisionStatic into one
// box tree per group, finds the contacts of a corpus against everything its
// group may touch and answers segment casts.
//
// Groups meet through links made from the item's collision-pair rows: a row
// (A, B) gives group A a link to B and, when B is not A, group B a link to A
// with the same row. A link's pair mask holds one row per movable corpus of
// its own group and one column per movable corpus of the partner group;
// PrepareStep rewrites it before every step so that most pairs are tested
// from one side only.
//
// Static trees are flat arrays: each node holds the number of nodes of the
// subtree that starts at it, so a walk skips a subtree without a stack. The
// first node is the root, an inner node around everything.
//
// The per-call context (current row, corpuses, list, partner) makes
// CollideCorpus not re-entrant.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"
#include "geometry/GmBox.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec3.h"

#include <cmath>
#include <vector>

class CHmsCollisionManager;
class CHmsContactList;
class CHmsCorpus;
class CHmsZone;
class CPlugSurface;
class CPlugTree;
struct SHmsCollisionGroupPair;

// Whether two axis-aligned boxes overlap: on each axis the centres are at
// most the sum of the half extents apart.
inline bool HmsBoxesOverlap(const GmBox& a, const GmBox& b)
{
    return std::fabs(a.m_Center.x - b.m_Center.x) <= a.m_HalfSize.x + b.m_HalfSize.x &&
           std::fabs(a.m_Center.y - b.m_Center.y) <= a.m_HalfSize.y + b.m_HalfSize.y &&
           std::fabs(a.m_Center.z - b.m_Center.z) <= a.m_HalfSize.z + b.m_HalfSize.z;
}

// A row of the collision-pair table: groups A and B, resolve, notify A,
// notify B.
using CHmsCollisionPair = SHmsCollisionGroupPair;

// One group's view of a partner group.
struct CHmsCollisionLink
{
    u32 m_Partner = 0; // group index
    const CHmsCollisionPair* m_Pair = nullptr;
    // [own movable index][partner movable index]: 1 when the pair is tested.
    std::vector<std::vector<u32>> m_Mask;
};

// One node of a static tree.
struct CHmsStaticElem
{
    u32 m_Skip = 1; // nodes of the subtree starting here, itself included
    GmBox m_Box{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}; // world axes
    GmIso4 m_Location = GmIso4Identity;                  // world placement of the surface
    CPlugSurface* m_Surface = nullptr;                   // none for an inner node
    CPlugTree* m_Tree = nullptr;
    CHmsCorpus* m_Corpus = nullptr;
};

struct CHmsCollisionGroup
{
    CFastBuffer<CHmsCorpus*> m_Corpuses; // in order of arrival
    CFastBuffer<CHmsCorpus*> m_Movables; // each corpus knows its index here
    CFastBuffer<f32> m_Speeds;           // squared linear speed per movable corpus
    std::vector<CHmsCollisionLink> m_Links;
    std::vector<CHmsStaticElem> m_StaticTree;
    u32 m_Index = 0;
    u32 m_NotStepped = 0; // the Build group: never stepped, masks towards it all set
};

class CHmsCollisionZone
{
public:
    static constexpr u32 GroupCount = 5;
    static constexpr u32 BuildGroupIndex = 3;

    CHmsCollisionZone(CHmsZone* zone, CHmsCollisionManager* manager);
    CHmsCollisionZone(const CHmsCollisionZone&) = delete;
    CHmsCollisionZone& operator=(const CHmsCollisionZone&) = delete;
    ~CHmsCollisionZone();

    CHmsZone* GetZone() const { return m_Zone; }
    CHmsCollisionManager* GetManager() const { return m_Manager; }
    CHmsCollisionGroup& GetGroup(u32 index) { return m_Groups[index]; }
    const CHmsCollisionGroup& GetGroup(u32 index) const { return m_Groups[index]; }
    // The group index of the corpus's CollisionGroup, -1 for None and for
    // values no group stands for.
    static s32 GetGroupIndex(const CHmsCorpus* corpus);

    // Into its group's corpus and movable lists (nothing without a group).
    void AddCorpus(CHmsCorpus* corpus);
    // Out of its group; a static corpus leaving undoes the group's tree.
    void RemoveCorpus(CHmsCorpus* corpus);
    // Every static corpus of the group movable again; no static tree.
    void ClearStatic(u32 groupIndex);
    // Makes the group's IsCollisionStatic corpuses static and builds its
    // tree over their surfaces. The generation value selects nothing.
    void BuildGroupTree(u32 groupIndex, u32 generation = 0);

    // Speeds and pair masks of the stepped groups.
    void PrepareStep();
    // Appends the corpus's contacts with the movable corpuses and static
    // trees its group may touch to the list.
    void CollideCorpus(CHmsContactList& list, CHmsCorpus* corpus);
    // Casts the segment from start to start + vector through the group
    // (CollisionGroup 1 to 5): true with the smallest hit parameter; param
    // untouched on a miss.
    bool CastSegment(u32 group, const GmVec3& start, const GmVec3& vector, f32& param) const;

    // Appends the collector's contacts to the list: those of a non-zero kind
    // (a face), then each of kind 0 unless one of those just appended has a
    // normal within SphereContactMergeThreshold of its own. The collector
    // ends empty and unqueued.
    static void MergeCollector(CHmsContactList& list, CHmsContactList& collector);

    // The placement collision uses: the newer body state, else the location.
    static const GmIso4& GetPlacement(const CHmsCorpus* corpus);
    // The root node of the corpus's item's solid, or null.
    static CPlugTree* GetRootTree(const CHmsCorpus* corpus);

private:
    void AddMovable(CHmsCollisionGroup& group, CHmsCorpus* corpus);
    void RemoveMovable(CHmsCollisionGroup& group, u32 index);

    bool CollideNodes(CPlugTree* a, const GmIso4& placementA, CPlugTree* b, const GmIso4& placementB);
    // Tests the fixed node's surface against every collidable node of the
    // subtree whose placed box meets the fixed box.
    void CollideSubtree(CPlugTree* fixed, const GmIso4& fixedLocation, const GmBox& fixedBox, CPlugTree* node,
                        const GmIso4& placement, bool fixedIsA);
    void CollideStatic(CPlugTree* a, const GmIso4& placementA, const std::vector<CHmsStaticElem>& tree);
    // Tests surface A against surface B and completes the contacts found.
    void TestSurfaces(CPlugTree* treeA, const GmIso4& locationA, CPlugTree* treeB, const GmIso4& locationB,
                      CHmsCorpus* corpusB);
    void MergePendingCollectors();

    CHmsCollisionGroup m_Groups[GroupCount];
    // Per-call context.
    const CHmsCollisionPair* m_Pair = nullptr;
    CHmsCorpus* m_CorpusA = nullptr;
    CHmsCorpus* m_CorpusB = nullptr;
    CHmsContactList* m_List = nullptr;
    CHmsCollisionGroup* m_Partner = nullptr;
    u32 m_Found = 0; // surface tests that found contacts
    CHmsZone* m_Zone;
    CHmsCollisionManager* m_Manager;
    std::vector<CHmsContactList*> m_Pending;
};
