// CPlugTreeRef: how a file names a node of a solid's tree: the id of the
// rooted node (the node itself or its nearest rooted ancestor) and, for a
// node of that rooted node's generated content, the node's own id.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwId.h"

class CClassicArchive;
class CPlugSolid;
class CPlugTree;

struct CPlugTreeRef
{
    // Depth 0: the rooted node itself; 1: a node of its generated content.
    CPlugSolid* m_Solid = nullptr; // not archived: the reader gives it
    MwId m_RootedId;
    u32 m_Depth = 0;
    MwId m_NodeId;

    // The record naming `node` at the depth.
    static void Make(const CPlugTree& node, u32 depth, CPlugTreeRef& out);
    // The node named; null when the solid lacks it.
    CPlugTree* Resolve() const;
    // u32 depth, then the rooted id and the node id; reading takes `solid`.
    void Archive(CClassicArchive& ar, CPlugSolid* solid);
};
