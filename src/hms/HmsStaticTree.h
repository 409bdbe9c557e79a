// The static tree of a zone: the scene-graph trees of its static corpuses
// (buckets Static and StaticEmitter) flattened into one array of nodes placed
// in zone space, under a bounding-volume hierarchy of group nodes. The
// viewport culls and draws the static part of a zone with one forward walk
// over the array, skipping whole subtrees by their size.
//
// Three arrays:
//   - the nodes, in depth-first pre-order;
//   - the location table: the zone-space placements of the tree nodes, each
//     distinct placement entered once (nodes without their own location
//     share their parent's entry);
//   - the level table: u32 words holding the level-of-detail records of
//     mip trees, 4 + m words each: level start (f32 bits), level scale
//     (f32 bits), number of levels n, number m of entries, the m entries
//     (level numbers).
//
// Moving through the nodes: the node after node i's subtree is at
// i + m_SubtreeSize; the first child of node i is at i + m_Step. Inside a
// mip tree the root of each level holds the level subtree's own size in
// m_LevelSize, and the level rewrite stretches the sizes and steps that ended
// at a level's end so that they reach the end of all levels: a walker that
// chose level k steps into the mip node (reaching the first level's root),
// skips k levels by adding each level root's m_LevelSize, walks that level
// and leaves it straight for the end of all levels.
//
// The nodes are built in memory and never archived, so every count is a full
// 32-bit word: large zones cannot overflow the stackless walk's jumps. The
// tree and corpus pointers are not counted: the tree is a snapshot, valid
// until static corpuses are removed, and rebuilt only by a new build.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"
#include "geometry/GmBox.h"
#include "geometry/GmIso4.h"

#include <cstring>

class CHmsCorpus;
class CPlugTree;

struct CHmsStaticTreeNode
{
    // Nodes in this node's subtree, itself included.
    u32 m_SubtreeSize = 0;
    // How far to advance to this node's first child (1 after a build, larger
    // inside mip levels).
    u32 m_Step = 1;
    // For the root node of a mip level: the level subtree's own size; else 0.
    u32 m_LevelSize = 0;
    // 1 + the index in the level table of the node's level-of-detail record;
    // 0 when the node is no mip tree.
    u32 m_LevelIndex = 0;
    // Non-zero when the tree is a building tree, whose per-view update the
    // walk calls.
    u32 m_IsBuilding = 0;
    // Axis-aligned box around the node's subtree, in zone space.
    GmBox m_Box{{0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}};
    // Length of the box's half size (radius of the sphere around the box).
    f32 m_Radius = 0.f;
    // The smallest of the three half sizes.
    f32 m_InnerRadius = 0.f;
    // Index in the location table of the node's placement; -1 for group nodes.
    s32 m_LocationIndex = -1;
    CPlugTree* m_Tree = nullptr;    // not counted; null for group nodes
    CHmsCorpus* m_Corpus = nullptr; // not counted; null for group nodes

    bool IsGroup() const { return m_Tree == nullptr; }
    // Box, radius and smallest half size from a zone-space box.
    void SetBox(const GmBox& box);
};

// A level-of-detail record of the level table, as read at draw time.
struct SHmsStaticTreeLevel
{
    f32 m_Start = 0.f;
    f32 m_Scale = 0.f;
    u32 m_LevelCount = 0;
    // Entries present in the table (never more than the record's words that
    // lie inside the table).
    u32 m_EntryCount = 0;
    const u32* m_Entries = nullptr;
};

struct CHmsStaticTree
{
    // Word offsets inside a level-of-detail record.
    enum : u32
    {
        LevelWord_Start = 0,
        LevelWord_Scale = 1,
        LevelWord_LevelCount = 2,
        LevelWord_EntryCount = 3,
        LevelWord_Entries = 4,
    };

    CFastBuffer<CHmsStaticTreeNode> m_Nodes;
    CFastBuffer<GmIso4> m_Locations;
    CFastBuffer<u32> m_Levels;

    void Clear()
    {
        m_Nodes.SetCount(0);
        m_Locations.SetCount(0);
        m_Levels.SetCount(0);
    }
    bool IsEmpty() const { return m_Nodes.GetCount() == 0; }

    // The record of a node's m_LevelIndex (1 + its first word's index).
    // False when there is none (0) or its four head words do not lie in the
    // table; the entry count is cut to the words the table holds.
    bool GetLevel(u32 levelIndex, SHmsStaticTreeLevel& out) const;

    static u32 FloatWord(f32 value)
    {
        u32 word;
        std::memcpy(&word, &value, sizeof(word));
        return word;
    }
    static f32 WordFloat(u32 word)
    {
        f32 value;
        std::memcpy(&value, &word, sizeof(value));
        return value;
    }
};
