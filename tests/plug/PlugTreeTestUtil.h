// Small hand-built trees for the tree tests: visuals with a few vertices, a
// generator that records its calls and adds generated children, and a tree
// that counts its deletions.
#pragma once

#include "plug/tree/PlugTree.h"
#include "plug/tree/PlugTreeGenerator.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"

#include <vector>

// Vertices at the corners min and max of a box (and the others between).
inline CPlugVisualIndexedTriangles* NewBoxVisual(const GmVec3& min, const GmVec3& max, u32 subVisuals = 0)
{
    CPlugVisualIndexedTriangles* visual = new CPlugVisualIndexedTriangles;
    visual->SetVertexCount(2);
    CPlugVertex* v = visual->GetVertices();
    v[0] = CPlugVertex{min, {0.f, 1.f, 0.f}, {1.f, 1.f, 1.f, 1.f}};
    v[1] = CPlugVertex{max, {0.f, 1.f, 0.f}, {1.f, 1.f, 1.f, 1.f}};
    for (u32 i = 0; i < subVisuals; ++i)
    {
        visual->GetSubVisuals().AddCount(1);
        visual->GetSubVisuals()[i] = CPlugSubVisual{0, 0, 0};
    }
    visual->UpdateBBox();
    return visual;
}

// A tree that counts how many of its kind were deleted.
class CCountedTree : public CPlugTree
{
public:
    ~CCountedTree() override { ++s_Deleted; }
    static inline u32 s_Deleted = 0;
    // Direct access for building malformed trees.
    CFastBuffer<CPlugTree*>& Childs() { return m_Childs; }
};

// Adds `m_ChildCount` children that are not rooted, each with a number id.
class CTestGenerator : public CPlugTreeGenerator
{
public:
    void Generate(CPlugTree* node) override
    {
        ++m_Generated;
        for (u32 i = 0; i < m_ChildCount; ++i)
        {
            CPlugTree* child = new CPlugTree;
            child->SetIsRooted(false);
            child->SetId(MwId(100 + i));
            node->AddChild(child);
        }
    }
    void Ungenerate(CPlugTree* node) override
    {
        ++m_Ungenerated;
        node->DeleteNonRootedChilds();
    }
    void CollectLeaves(TreeBatchList&, const TreeMergeParams&, const TreeCollectLocation&,
                       CPlugTree*) override
    {
    }

    u32 m_ChildCount = 2;
    u32 m_Generated = 0;
    u32 m_Ungenerated = 0;
};

// The children of a node in order.
inline std::vector<CPlugTree*> ChildsOf(const CPlugTree& node)
{
    std::vector<CPlugTree*> out;
    for (u32 i = 0; i < node.GetChildCount(); ++i)
        out.push_back(node.GetChild(i));
    return out;
}

// A child of the given id appended to `parent`.
inline CPlugTree* AddNamedChild(CPlugTree& parent, u32 id)
{
    CPlugTree* child = new CPlugTree;
    child->SetId(MwId(id));
    parent.AddChild(child);
    return child;
}
