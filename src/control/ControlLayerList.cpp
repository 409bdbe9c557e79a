/*
 * Stacks a container's children downward in a column and places them on each layout.
 * ComputeLocations rebuilds the cached locations only when the child count changes, and both
 * DoLayout and GetBox call it. A child whose size changes while the count stays the same keeps its
 * old slot. MoveChild reorders the cache to follow a moved child.
 */
#include "control/ControlLayerList.h"

#include "control/Control.h"
#include "control/ControlContainer.h"
#include "geometry/GmBox.h"
#include "plug/tree/PlugTree.h"

#include <algorithm>

MW_REGISTER_CLASS(CControlLayerList, CControlLayer)

namespace
{
// The box of a child's tree placed by a location; false without a tree.
bool PlacedBox(CControl& child, const GmIso4& location, GmBox& out)
{
    CPlugTree* tree = child.GetTree();
    if (!tree)
        return false;
    out.SetTransformed(tree->GetBBox(), location);
    return true;
}
} // namespace

CControlLayerList::CControlLayerList() = default;

CControlLayerList::~CControlLayerList() = default;

void CControlLayerList::ComputeLocations()
{
    const u32 count = m_Container ? m_Container->GetChildCount() : 0;
    // A matching count keeps the cache, including any reordering by MoveChild.
    if (m_Locations.size() == count)
        return;
    m_Locations.assign(count, GmIso4Identity);
    GmIso4 reached = GmIso4Identity;
    f32 y = 0.f;
    for (u32 i = 0; i < count; ++i)
    {
        // Each child is measured at the running y: heights 2 and 1 give locations at y -2 and -3.
        reached.SetTranslation(0.f, y, 0.f);
        GmBox box;
        // A child without a tree adds no height and shares the previous y.
        if (PlacedBox(*m_Container->GetChild(i), reached, box))
            y -= 2.f * box.m_HalfSize.y;
        m_Locations[i].SetTranslation(0.f, y, -0.01f);
    }
}

void CControlLayerList::DoLayout(bool nested)
{
    CMwNodRef<CControlContainer> container = m_Container;
    if (!container)
        return;
    ComputeLocations();
    GmIso4 frame = GmIso4Identity;
    if (const GmIso4* location = container->GetLocation(nullptr))
        frame = *location;
    for (u32 i = 0; i < container->GetChildCount() && i < m_Locations.size(); ++i)
    {
        CMwNodRef<CControl> child = container->GetChild(i);
        GmIso4 placed;
        placed.SetProduct(m_Locations[i], frame);
        child->SetLocation(placed, nullptr);
        if (child->IsKindOf(CControlContainer::ClassId))
            if (CControlLayer* layer = static_cast<CControlContainer*>(child.Get())->GetLayer())
                layer->DoLayout(false);
    }
    if (!nested)
        container->OnLayoutDone();
}

void CControlLayerList::AddChild(CControl* control)
{
    CControlLayer::AddChild(control);
    if (control)
        control->SetFlag(CControl::Flag_Stored, false);
}

void CControlLayerList::MoveChild(u32 from, u32 to)
{
    if (from >= m_Locations.size())
        return;
    const GmIso4 moved = m_Locations[from];
    m_Locations.erase(m_Locations.begin() + from);
    // min puts a to index past the end at the end.
    m_Locations.insert(m_Locations.begin() + std::min<size_t>(to, m_Locations.size()), moved);
}

void CControlLayerList::GetBox(GmBox& out)
{
    if (!m_Container || m_Container->GetChildCount() == 0)
        return;
    ComputeLocations();
    bool any = false;
    for (u32 i = 0; i < m_Container->GetChildCount(); ++i)
    {
        GmBox box;
        // m_Locations was sized to the child count by ComputeLocations just above.
        if (!PlacedBox(*m_Container->GetChild(i), m_Locations[i], box))
            continue;
        if (any)
            out.Add(box);
        else
            out = box;
        any = true;
    }
}
