#include "plug/solid/PlugSolid.h"

#include "plug/tree/PlugTree.h"

MW_REGISTER_CLASS(CPlugSolid, CPlug)

namespace
{
void SetOwningSolid(CPlugTree* node, CPlugSolid* solid)
{
    node->SetSolid(solid);
    const u32 count = node->GetChildCount();
    for (u32 i = 0; i < count; ++i)
        SetOwningSolid(node->GetChild(i), solid);
}
} // namespace

CPlugSolid::CPlugSolid() : m_HasTreeRefs(0), m_Tree(nullptr) {}

CPlugSolid::~CPlugSolid()
{
    delete m_Tree;
}

void CPlugSolid::SetTree(CPlugTree* root)
{
    if (root == m_Tree)
        return;
    delete m_Tree;
    m_Tree = root;
    if (!root)
        return;
    root->Generate(false);
    AttachTree(root);
    root->ResolveTreeRefs();
    root->UpdateBBox(true);
}

void CPlugSolid::AttachTree(CPlugTree* node)
{
    SetOwningSolid(node, this);
    MakeRootedIdsUnique();
}

void CPlugSolid::DetachTreeNodes(CPlugTree* node)
{
    SetOwningSolid(node, nullptr);
}

void CPlugSolid::MakeRootedIdsUnique() {}

CPlugTree* CPlugSolid::FindTreeById(MwId id) const
{
    if (!m_Tree || id.IsUnassigned())
        return nullptr;
    return m_Tree->FindById(id);
}

CPlugTree* CPlugSolid::FindTreeByModelId(MwId id) const
{
    return m_Tree ? m_Tree->FindByModelId(id) : nullptr;
}
