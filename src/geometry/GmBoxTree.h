// Bounding-box tree over indexed items (a mesh's triangles), flattened depth
// first into one array and walked without a stack: the children of node i
// start at i + 1 and its next sibling lies at i + skip(i).
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"
#include "geometry/GmBox.h"

class CClassicArchive;

// One node; 32 bytes in archives: skip (u32), box centre and half-size (six
// floats), item (s32: the item's index for a leaf, -1 for an inner node).
struct GmBoxTreeNode
{
    u32 m_Skip;
    GmBox m_Box;
    s32 m_Item;

    static constexpr u32 RecordSize = 32;

    // Returns whether the node is a leaf (holds an item).
    bool IsLeaf() const { return m_Item >= 0; }
    // Writes the record's fields little-endian into the 32 bytes at p.
    void Encode(u8* p) const;
    // Takes the record's fields from the 32 bytes at p.
    void Decode(const u8* p);
};

static_assert(sizeof(GmBoxTreeNode) == GmBoxTreeNode::RecordSize, "a tree node is 32 bytes");

// The builder's input, laid out like a node: a word the builder overwrites,
// the item's box and the item's index.
struct GmBoxTreeItem
{
    u32 m_Skip;
    GmBox m_Box;
    s32 m_Item;
};

static_assert(sizeof(GmBoxTreeItem) == sizeof(GmBoxTreeNode), "items are laid out like nodes");

class GmBoxTree
{
public:
    // Tree version written by Archive; version 1 (no node data) is read too.
    static constexpr u32 ArchiveVersion = 2;

    CFastBuffer<GmBoxTreeNode> m_Nodes;

    u32 GetCount() const { return m_Nodes.GetCount(); }
    const GmBoxTreeNode& operator[](u32 i) const { return m_Nodes[i]; }
    GmBoxTreeNode& operator[](u32 i) { return m_Nodes[i]; }

    // Appends the subtree of the n items below the node appended last (its
    // parent, whose box becomes the items' union box) and returns the number
    // of nodes of that subtree counting the parent (the parent's skip); 0 and
    // nothing appended when n is 0. Limits of 0 mean no limit. The items are
    // reordered in place.
    static u32 Build(CFastBuffer<GmBoxTreeNode>& nodes, u32 n, GmBoxTreeItem* items, u32 depth, u32 maxDepth,
                     u32 maxItems, f32 minVolume);

    // Reads or writes the nodes: u32 version (written 2); version 2 holds the
    // u32 count and the 32-byte records, version 1 a u32 (written 10, read
    // and ignored) and the count without records. A count beyond what the
    // stream still holds, or another version, fails the read as a short read
    // does (CClassicBufferException).
    void Archive(CClassicArchive& archive);
};
