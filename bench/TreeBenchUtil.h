// Trees for the tree benchmarks: `count` nodes, each with up to `fanout`
// children, made breadth first; each new child is shaped by `shape` (child,
// its number, its parent's number, its rank among its siblings) before it is
// added.
#pragma once

#include "plug/tree/PlugTree.h"

template <class Shape>
CPlugTree* MakeBreadthFirstTree(u32 count, u32 fanout, Shape shape)
{
    CPlugTree* root = new CPlugTree;
    CFastBuffer<CPlugTree*> open;
    open.Add(root);
    u32 made = 1;
    for (u32 at = 0; made < count; ++at)
        for (u32 i = 0; i < fanout && made < count; ++i, ++made)
        {
            CPlugTree* child = new CPlugTree;
            shape(*child, made, at, i);
            open[at]->AddChild(child);
            open.Add(child);
        }
    return root;
}
