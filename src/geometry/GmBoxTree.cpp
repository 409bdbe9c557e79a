/*
 * Builds and archives the flattened box tree. Build puts its items' union box into the parent node
 * its caller appended, then either writes the items as leaves or splits them at the box's centre
 * into items below, above and straddling; each group becomes a leaf or a placeholder inner node
 * whose subtree is written next and whose skip is patched afterwards. Encode and Decode define the
 * 32-byte record that Archive writes and reads.
 */
#include "geometry/GmBoxTree.h"

#include <vector>

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "geometry/GmMath.h"
#include "geometry/GmRecordBytes.h"

void GmBoxTreeNode::Encode(u8* p) const
{
    GmStoreU32(p, m_Skip);
    GmStoreVec3(p + 4, m_Box.m_Center);
    GmStoreVec3(p + 16, m_Box.m_HalfSize);
    GmStoreU32(p + 28, static_cast<u32>(m_Item));
}

void GmBoxTreeNode::Decode(const u8* p)
{
    m_Skip = GmLoadU32(p);
    m_Box.m_Center = GmLoadVec3(p + 4);
    m_Box.m_HalfSize = GmLoadVec3(p + 16);
    // An inner node's -1 goes out and comes back through u32 unchanged, so IsLeaf still reads it
    // as inner.
    m_Item = static_cast<s32>(GmLoadU32(p + 28));
}

namespace
{

// Appends the item as a leaf.
void AddLeaf(CFastBuffer<GmBoxTreeNode>& nodes, const GmBoxTreeItem& item)
{
    nodes.Add({1, item.m_Box, item.m_Item});
}

// Appends a group of items as one child: a leaf for a single item, else an
// inner node with the group's subtree. Returns the nodes appended.
u32 AddGroup(CFastBuffer<GmBoxTreeNode>& nodes, std::vector<GmBoxTreeItem>& group, u32 depth, u32 maxDepth,
             u32 maxItems, f32 minVolume)
{
    if (group.empty())
        return 0;
    if (group.size() == 1)
    {
        AddLeaf(nodes, group[0]);
        return 1;
    }
    const u32 index = nodes.GetCount();
    // Build fills the box of the last node, so the placeholder must be appended first; its skip is
    // known only after the subtree is written.
    nodes.Add({0, {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}, -1});
    const u32 skip = GmBoxTree::Build(nodes, static_cast<u32>(group.size()), group.data(), depth + 1,
                                      maxDepth, maxItems, minVolume);
    nodes[index].m_Skip = skip;
    return skip;
}

} // namespace

u32 GmBoxTree::Build(CFastBuffer<GmBoxTreeNode>& nodes, u32 n, GmBoxTreeItem* items, u32 depth, u32 maxDepth,
                     u32 maxItems, f32 minVolume)
{
    if (n == 0)
        return 0;
    const u32 parent = nodes.GetCount() - 1;
    GmBox box = items[0].m_Box;
    for (u32 i = 1; i < n; ++i)
        box.Add(items[i].m_Box);
    nodes[parent].m_Box = box;

    const GmVec3 h = box.m_HalfSize;
    // Example: half-size (1, 0.5, 0.25) gives volume 8 × 0.125 = 1, so a minVolume of 2 makes
    // leaves; a minVolume at or below 0.00001 never does.
    const bool leaves = (maxDepth != 0 && depth >= maxDepth) || (maxItems != 0 && n <= maxItems) ||
                        (minVolume > 0.00001f && 8.0f * h.x * h.y * h.z < minVolume) ||
                        h.GetSquaredLength() == 0.0f;
    if (leaves)
    {
        for (u32 i = 0; i < n; ++i)
            AddLeaf(nodes, items[i]);
        return n + 1;
    }

    // Split at the centre of the largest extent (ties to the lower axis).
    u32 axis = 0;
    // Example: h = (2, 3, 3): y beats x, z only ties y, so the split is on y.
    if (h.y > h.GetComponent(axis))
        axis = 1;
    if (h.z > h.GetComponent(axis))
        axis = 2;
    const f32 split = box.m_Center.GetComponent(axis);
    std::vector<GmBoxTreeItem> low;
    std::vector<GmBoxTreeItem> high;
    std::vector<GmBoxTreeItem> straddling;
    for (u32 i = 0; i < n; ++i)
    {
        const GmBox& b = items[i].m_Box;
        const f32 c = b.m_Center.GetComponent(axis);
        const f32 e = b.m_HalfSize.GetComponent(axis);
        // A box ending exactly at the split counts as low and one starting there as high; only
        // boxes crossing it straddle.
        if (c + e <= split)
            low.push_back(items[i]);
        else if (c - e >= split)
            high.push_back(items[i]);
        else
            straddling.push_back(items[i]);
    }

    u32 result = 1;
    // A side that took every item separated nothing (a box too thin for its
    // centre to fall inside it): its items become leaves here, so that the
    // builder never recurses on an unchanged set.
    for (std::vector<GmBoxTreeItem>* side : {&low, &high})
    {
        if (side->size() == n)
        {
            for (const GmBoxTreeItem& item : *side)
                AddLeaf(nodes, item);
            // When high took every item, low was empty and appended nothing, so the subtree is
            // still the parent and n leaves.
            return result + n;
        }
        result += AddGroup(nodes, *side, depth, maxDepth, maxItems, minVolume);
    }
    // Straddling items become leaves when they are all the items, as splitting the same box again
    // would change nothing, or fewer than two; otherwise they form one more group.
    if (straddling.size() == n || straddling.size() < 2)
    {
        for (const GmBoxTreeItem& item : straddling)
            AddLeaf(nodes, item);
        result += static_cast<u32>(straddling.size());
    }
    else
    {
        result += AddGroup(nodes, straddling, depth, maxDepth, maxItems, minVolume);
    }
    return result;
}

void GmBoxTree::Archive(CClassicArchive& archive)
{
    if (archive.IsWriting())
    {
        u32 version = ArchiveVersion;
        u32 count = m_Nodes.GetCount();
        archive.WriteNat32(&version);
        archive.WriteNat32(&count);
        for (const GmBoxTreeNode& node : m_Nodes)
        {
            u8 bytes[GmBoxTreeNode::RecordSize];
            node.Encode(bytes);
            archive.WriteData(bytes, sizeof(bytes));
        }
        return;
    }

    u32 version = 0;
    archive.ReadNat32(&version);
    if (version != 1 && version != 2)
    {
        CFastString text;
        text.Format("Box tree version %u is not known", version);
        throw CClassicBufferException(0, text);
    }
    u32 count = 0;
    if (version == 1)
    {
        u32 ignored = 0;
        archive.ReadNat32(&ignored);
        archive.ReadNat32(&count);
        m_Nodes.Clear();
        return;
    }
    archive.ReadNat32(&count);
    // The product is taken in 64 bits: a count of 0x08000000 needs 2^32 bytes, which u32
    // arithmetic would wrap to 0.
    if (static_cast<u64>(count) * GmBoxTreeNode::RecordSize > archive.GetBuffer()->GetRemaining())
    {
        CFastString text;
        text.Format("Box tree of %u nodes exceeds the stream", count);
        throw CClassicBufferException(0, text);
    }
    // Read into a local buffer and assigned at the end, so a read that throws midway leaves
    // m_Nodes as it was.
    CFastBuffer<GmBoxTreeNode> nodes;
    nodes.SetCount(count);
    for (GmBoxTreeNode& node : nodes)
    {
        u8 bytes[GmBoxTreeNode::RecordSize];
        archive.ReadData(bytes, sizeof(bytes));
        node.Decode(bytes);
    }
    m_Nodes = nodes;
}
