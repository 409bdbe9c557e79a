// Sail meshes of the boat tests: a tree whose visual holds one vertex per
// given position, and a vertex's position read back.
#pragma once

#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"

#include <vector>

inline CPlugTree* NewSailTree(const char* name, const std::vector<GmVec3>& positions)
{
    CPlugVisualIndexedTriangles* visual = new CPlugVisualIndexedTriangles;
    visual->SetVertexCount(static_cast<u32>(positions.size()));
    CPlugVertex* v = visual->GetVertices();
    for (size_t i = 0; i < positions.size(); ++i)
        v[i] = CPlugVertex{positions[i], {0.f, 0.f, 1.f}, {1.f, 1.f, 1.f, 1.f}};
    CPlugTree* tree = new CPlugTree;
    tree->SetIdName(name);
    tree->SetVisual(visual, nullptr, false);
    return tree;
}

inline GmVec3 PositionOf(CPlugTree& tree, u32 i)
{
    return static_cast<CPlugVisualIndexedTriangles*>(tree.GetVisual())->GetVertices()[i].m_Position;
}
