// CPlugTreeGenerator: the interface of the resources that fill a tree node
// procedurally. A generator makes the node's generated content (visual,
// shader, surface and children that are not rooted), removes it again,
// copies it to another node and adds batches for it when a tree is merged.
#pragma once

#include "plug/base/Plug.h"
#include "plug/tree/PlugTreeMerge.h"

class CPlugTree;

class CPlugTreeGenerator : public CPlug
{
    MW_DECLARE_CLASS(CPlugTreeGenerator, 0x09051000)
public:
    CPlugTreeGenerator();
    ~CPlugTreeGenerator() override;

    // ---- The overridable operations, in their order ----
    virtual void Generate(CPlugTree* node) = 0;
    virtual void Ungenerate(CPlugTree* node) = 0;
    // Gives the destination this generator, the source's resources and
    // copies of the source's generated children (recursively, with ids).
    virtual void CopyGenerated(CPlugTree* source, CPlugTree* destination);
    virtual void CollectLeaves(TreeBatchList& list, const TreeMergeParams& params,
                               const TreeCollectLocation& location, CPlugTree* node) = 0;
};
