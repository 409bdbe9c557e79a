// CPlugSolid: an object made of one scene-graph tree, possibly an instance
// of a model solid. Least form: what a tree asks of the solid that owns it
// (attaching and detaching subtrees, the searches by id, the reference
// switch); the solid's own module completes it in place.
#pragma once

#include "foundation/nod/MwId.h"
#include "plug/base/Plug.h"

class CPlugTree;

class CPlugSolid : public CPlug
{
    MW_DECLARE_CLASS(CPlugSolid, 0x09005000)
public:
    CPlugSolid();
    ~CPlugSolid() override;

    CPlugTree* GetTree() const { return m_Tree; }
    // Takes the root (the old tree is deleted) and attaches it.
    void SetTree(CPlugTree* root);
    // Sets the owning solid of the node and its descendants, then makes the
    // rooted ids unique.
    void AttachTree(CPlugTree* node);
    // Clears the owning solid of the node and its descendants.
    void DetachTreeNodes(CPlugTree* node);
    void MakeRootedIdsUnique();
    CPlugTree* FindTreeById(MwId id) const;
    CPlugTree* FindTreeByModelId(MwId id) const;
    bool HasTreeRefs() const { return m_HasTreeRefs != 0; }
    void SetHasTreeRefs(bool on) { m_HasTreeRefs = on ? 1u : 0u; }

protected:
    u32 m_HasTreeRefs;
    CPlugTree* m_Tree;
};
