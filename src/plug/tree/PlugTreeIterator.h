// TreeIterator: a pre-order walk over a tree with its own state, so that
// several can run at once (unlike the node's shared walks). The first and
// next operations for a resource step over the nodes that lack it.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"

class CPlugShader;
class CPlugSurface;
class CPlugTree;
class CPlugVisual;

class TreeIterator
{
public:
    // The walk starts at the node; with skipSelf one step is taken at once.
    TreeIterator(CPlugTree* node, bool skipSelf);

    // Returns the current node (null at the end) and advances.
    CPlugTree* Step();
    CPlugTree* GetCurrent() const { return m_Current; }

    // First: moves to the first node (from the current one) with the
    // resource. Next: moves past the current node to the next one with it.
    // Both give that node in `node` and answer its resource; null at the end.
    CPlugVisual* FirstVisual(CPlugTree*& node);
    CPlugVisual* NextVisual(CPlugTree*& node);
    CPlugSurface* FirstSurface(CPlugTree*& node);
    CPlugSurface* NextSurface(CPlugTree*& node);
    CPlugShader* FirstShader(CPlugTree*& node);
    CPlugShader* NextShader(CPlugTree*& node);

    // The walk step shared with the node's walks: from `current`, the next
    // node in pre-order below the walk's root; null past the last.
    static CPlugTree* Advance(CPlugTree* current, CFastBuffer<u32>& stack);

private:
    template <class R, class Get>
    R* Seek(CPlugTree*& node, Get get);

    CFastBuffer<u32> m_IndexStack;
    CPlugTree* m_Current;
};
