// The walks, searches and counts of a tree.
#include "foundation/base/MwAssert.h"
#include "plug/tree/PlugTree.h"
#include "plug/tree/PlugTreeIterator.h"
#include "plug/visual/PlugVisual.h"

namespace
{
// The program's shared walk: the child index at each level below the root,
// the node the next step returns, and whether a walk is under way.
struct TreeWalkState
{
    // The top entry is the index of m_Current within its parent; there is one entry per level
    // below the walk's root, pushed on each descent and popped on each climb by Advance.
    CFastBuffer<u32> m_IndexStack;
    CPlugTree* m_Current = nullptr;
    bool m_Running = false;
};

// The walk over distinct visuals, which runs the shared walk inside.
struct VisualWalkState
{
    // Every visual WalkVisualsNext has answered, scanned by pointer in IsSeen, so a visual shared
    // by several nodes comes out once, at its first node in walk order.
    CFastBuffer<CPlugVisual*> m_SeenVisuals;
    // The shared walk's counter for the held node; -1 while the held node is the root itself and
    // the shared walk has not begun, and again after the end.
    s32 m_Counter = -1;
    CPlugTree* m_Current = nullptr;
    bool m_Running = false;
};

// One state for the whole program, so only one shared walk can be under way at a time; the Begin
// methods assert this through m_Running.
TreeWalkState& SharedWalk()
{
    static TreeWalkState s_State;
    return s_State;
}

VisualWalkState& VisualWalk()
{
    static VisualWalkState s_State;
    return s_State;
}

bool IsSeen(const CPlugVisual* visual)
{
    for (const CPlugVisual* seen : VisualWalk().m_SeenVisuals)
        if (seen == visual)
            return true;
    return false;
}

// Runs the shared walk on until its current node has a visual not yet
// returned; the visual walk then holds that node, or ends.
void SeekUnseenVisual(s32 counter)
{
    TreeWalkState& walk = SharedWalk();
    VisualWalkState& visuals = VisualWalk();
    // Stops when the counter turns -1 (WalkChildsNext's end mark) or at the first node whose
    // visual is not yet in the seen list.
    while (counter != -1 && walk.m_Current &&
           (!walk.m_Current->GetVisual() || IsSeen(walk.m_Current->GetVisual())))
        walk.m_Current->WalkChildsNext(counter);
    visuals.m_Counter = counter;
    visuals.m_Current = counter == -1 ? nullptr : walk.m_Current;
    if (!visuals.m_Current)
    {
        visuals.m_Counter = -1;
        visuals.m_Running = false;
        walk.m_Running = false;
    }
}
} // namespace

// ---------------------------------------------------------------- the shared walk step

CPlugTree* TreeIterator::Advance(CPlugTree* current, CFastBuffer<u32>& stack)
{
    // Preorder step: the first non-null child if there is one, else the next non-null sibling of
    // the node or of its nearest ancestor below the walk's root.
    if (!current)
        return nullptr;
    // Empty child slots (levels of a copy not yet cloned) are stepped over.
    const u32 count = current->GetChildCount();
    for (u32 i = 0; i < count; ++i)
        if (CPlugTree* child = current->GetChild(i))
        {
            stack.Add(i);
            return child;
        }
    // Example: root R with children A, null, B and A with child C gives A (stack 0), then C (0,
    // 0); from C there is no sibling, so the stack pops to A, index 1 is skipped and B is answered
    // (stack 2), then null.
    CPlugTree* node = current;
    while (stack.GetCount() > 0)
    {
        CPlugTree* parent = node->GetParent();
        if (!parent)
            return nullptr;
        u32& top = stack[stack.GetCount() - 1];
        while (top + 1 < parent->GetChildCount())
            if (CPlugTree* next = parent->GetChild(++top))
                return next;
        // A single entry means the level just below the walk's root; climbing further would leave
        // the subtree, so the walk ends there even when the root has a parent.
        if (stack.GetCount() < 2)
            return nullptr;
        stack.RemoveLast();
        node = parent;
    }
    return nullptr;
}

// Walks the descendants only, not this node: answers -1 when every child slot is empty, else 0,
// with the first non-null child as the node to come.
s32 CPlugTree::WalkChildsBegin()
{
    TreeWalkState& walk = SharedWalk();
    MW_ASSERT(!walk.m_Running);
    walk.m_IndexStack.SetCount(0);
    walk.m_Current = nullptr;
    walk.m_Running = false;
    const u32 count = GetChildCount();
    u32 first = 0;
    while (first < count && !GetChild(first))
        ++first;
    if (first == count)
        return -1;
    walk.m_IndexStack.Add(first);
    walk.m_Current = GetChild(first);
    walk.m_Running = true;
    return 0;
}

// Answers the current node and advances; the counter counts up while nodes remain and is -1 once
// the last is answered. With A, C, B below the root: counter 0 answers A (1), then C (2), then B
// (-1).
CPlugTree* CPlugTree::WalkChildsNext(s32& counter)
{
    TreeWalkState& walk = SharedWalk();
    CPlugTree* node = walk.m_Current;
    walk.m_Current = TreeIterator::Advance(node, walk.m_IndexStack);
    if (walk.m_Current)
        ++counter;
    else
    {
        counter = -1;
        walk.m_Running = false;
    }
    return node;
}

s32 CPlugTree::WalkAllBegin()
{
    MW_ASSERT(!SharedWalk().m_Running);
    SharedWalk().m_Current = this;
    return 0;
}

// At counter 0 answers the node stored by WalkAllBegin, not this, and starts the child walk on it;
// later counters are shifted by one so WalkChildsNext sees its own numbering.
CPlugTree* CPlugTree::WalkAllNext(s32& counter)
{
    if (counter == 0)
    {
        CPlugTree* self = SharedWalk().m_Current;
        counter = self->WalkChildsBegin() == -1 ? -1 : 1;
        return self;
    }
    s32 inner = counter - 1;
    CPlugTree* node = WalkChildsNext(inner);
    counter = inner == -1 ? -1 : inner + 1;
    return node;
}

// The way to stop a walk before its end, since each Begin asserts none is running; the seen list
// is left for the next WalkVisualsBegin to clear.
void CPlugTree::WalkEnd()
{
    TreeWalkState& walk = SharedWalk();
    walk.m_IndexStack.SetCount(0);
    walk.m_Current = nullptr;
    walk.m_Running = false;
    VisualWalk().m_Running = false;
    VisualWalk().m_Current = nullptr;
}

s32 CPlugTree::WalkVisualsBegin()
{
    VisualWalkState& visuals = VisualWalk();
    MW_ASSERT(!visuals.m_Running && !SharedWalk().m_Running);
    visuals.m_SeenVisuals.SetCount(0);
    visuals.m_Running = true;
    if (m_Visual)
    {
        visuals.m_Current = this;
        visuals.m_Counter = -1;
        return 0;
    }
    SeekUnseenVisual(WalkChildsBegin());
    return visuals.m_Current ? 0 : -1;
}

CPlugVisual* CPlugTree::WalkVisualsNext(s32& counter)
{
    VisualWalkState& visuals = VisualWalk();
    CPlugTree* node = visuals.m_Current;
    if (!node)
    {
        counter = -1;
        return nullptr;
    }
    CPlugVisual* visual = node->GetVisual();
    visuals.m_SeenVisuals.Add(visual);
    // Relies on being called on the node WalkVisualsBegin was called on; otherwise WalkChildsNext
    // answers the held node and moves past it before the seek.
    if (visuals.m_Counter == -1 && node == this)
        SeekUnseenVisual(WalkChildsBegin());
    else
    {
        s32 inner = visuals.m_Counter;
        WalkChildsNext(inner);
        SeekUnseenVisual(inner);
    }
    counter = visuals.m_Current ? counter + 1 : -1;
    return visual;
}

// ---------------------------------------------------------------- the iterator

TreeIterator::TreeIterator(CPlugTree* node, bool skipSelf) : m_Current(node)
{
    if (skipSelf)
        Step();
}

CPlugTree* TreeIterator::Step()
{
    CPlugTree* node = m_Current;
    m_Current = Advance(node, m_IndexStack);
    return node;
}

template <class R, class Get>
R* TreeIterator::Seek(CPlugTree*& node, Get get)
{
    while (m_Current && !get(m_Current))
        Step();
    node = m_Current;
    return m_Current ? get(m_Current) : nullptr;
}

CPlugVisual* TreeIterator::FirstVisual(CPlugTree*& node)
{
    return Seek<CPlugVisual>(node, [](CPlugTree* t) { return t->GetVisual(); });
}

CPlugVisual* TreeIterator::NextVisual(CPlugTree*& node)
{
    Step();
    return FirstVisual(node);
}

CPlugSurface* TreeIterator::FirstSurface(CPlugTree*& node)
{
    return Seek<CPlugSurface>(node, [](CPlugTree* t) { return t->GetSurface(); });
}

CPlugSurface* TreeIterator::NextSurface(CPlugTree*& node)
{
    Step();
    return FirstSurface(node);
}

CPlugShader* TreeIterator::FirstShader(CPlugTree*& node)
{
    return Seek<CPlugShader>(node, [](CPlugTree* t) { return t->GetShader(); });
}

CPlugShader* TreeIterator::NextShader(CPlugTree*& node)
{
    Step();
    return FirstShader(node);
}

// ---------------------------------------------------------------- searches and counts

CPlugTree* CPlugTree::FindById(MwId id)
{
    if (!IsRootedNode())
        return nullptr;
    // An unassigned id matches the node without a parent; a node that is not rooted answers null,
    // cutting its whole subtree from the search.
    if (m_Id == id || (id.IsUnassigned() && !m_Parent))
        return this;
    const u32 count = GetChildCount();
    for (u32 i = 0; i < count; ++i)
        if (CPlugTree* child = GetChild(i))
            if (CPlugTree* found = child->FindById(id))
                return found;
    return nullptr;
}

CPlugTree* CPlugTree::FindByModelId(MwId id)
{
    if (!IsRootedNode())
        return nullptr;
    if (m_ModelNodeId == id)
        return this;
    const u32 count = GetChildCount();
    for (u32 i = 0; i < count; ++i)
        if (CPlugTree* child = GetChild(i))
            if (CPlugTree* found = child->FindByModelId(id))
                return found;
    return nullptr;
}

u32 CPlugTree::CountNodes(bool visibleOnly, bool rootedOnly)
{
    // A node failing a filter drops its whole subtree: a hidden child with three descendants adds
    // nothing to a visibleOnly count.
    if ((rootedOnly && !IsRootedNode()) || (visibleOnly && !IsVisible()))
        return 0;
    u32 count = 1;
    const u32 childCount = GetChildCount();
    for (u32 i = 0; i < childCount; ++i)
        if (CPlugTree* child = GetChild(i))
            count += child->CountNodes(visibleOnly, rootedOnly);
    return count;
}

u32 CPlugTree::CountVertices(bool visibleOnly)
{
    // This node's own visual counts whether visible or not; the filter applies only to children,
    // unlike in CountNodes.
    u32 count = m_Visual ? m_Visual->GetVertexCount() : 0;
    const u32 childCount = GetChildCount();
    for (u32 i = 0; i < childCount; ++i)
    {
        CPlugTree* child = GetChild(i);
        if (child && (!visibleOnly || child->IsVisible()))
            count += child->CountVertices(visibleOnly);
    }
    return count;
}

void CPlugTree::GetGlobalLocation(GmIso4& out, bool includeOwn) const
{
    const bool own = includeOwn && UsesLocation();
    if (!m_Parent)
    {
        out = own ? m_Location : GmIso4Identity;
        return;
    }
    GmIso4 parent;
    // Ancestors always include their own location, and includeOwn affects only this node; a root
    // answers its own location, or the identity when that is left out or unused.
    m_Parent->GetGlobalLocation(parent, true);
    if (own)
        out.SetProduct(m_Location, parent);
    else
        out = parent;
}
