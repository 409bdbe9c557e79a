/*
 * Names a node by the id of its nearest rooted node, found by walking up from the node itself, and
 * at depth 1 also by the node's own id. Resolve looks the rooted node up through the solid; at
 * depth 1 it takes that node's generated child and searches the groups under its second child for
 * the id. Any depth above 1 resolves to null.
 */
#include "plug/tree/PlugTreeRef.h"

#include "foundation/base/ClassicArchive.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"

void CPlugTreeRef::Make(const CPlugTree& node, u32 depth, CPlugTreeRef& out)
{
    const CPlugTree* rooted = &node;
    while (!rooted->IsRootedNode())
        rooted = rooted->GetParent();
    out.m_Solid = node.GetSolid();
    out.m_RootedId = rooted->GetId();
    out.m_Depth = depth;
    if (depth == 0)
        out.m_NodeId = MwId();
    else if (depth == 1)
        out.m_NodeId = node.GetId();
}

CPlugTree* CPlugTreeRef::Resolve() const
{
    if (!m_Solid)
        return nullptr;
    CPlugTree* rooted = m_Solid->FindTreeById(m_RootedId);
    if (!rooted || m_Depth > 1)
        return nullptr;
    if (m_Depth == 0)
        return rooted;
    const u32 count = rooted->GetChildCount();
    if (count == 0)
        return nullptr;
    // The first child that is not rooted is taken as the generated one; when every child is
    // rooted, the last child is used.
    CPlugTree* generated = rooted->GetChild(count - 1);
    for (u32 i = 0; i < count; ++i)
    {
        if (!rooted->GetChild(i)->IsRootedNode())
        {
            generated = rooted->GetChild(i);
            break;
        }
    }
    // The groups a generator builds lie under its second child.
    CPlugTree* groups = generated->GetChildCount() >= 2 ? generated->GetChild(1) : nullptr;
    return groups ? groups->GetChildById(m_NodeId) : nullptr;
}

void CPlugTreeRef::Archive(CClassicArchive& ar, CPlugSolid* solid)
{
    ar.ArchiveNat32(&m_Depth);
    if (!ar.IsWriting())
        m_Solid = solid;
    m_RootedId.Archive(ar);
    m_NodeId.Archive(ar);
}
