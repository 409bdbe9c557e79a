/*
 * Lays out a tab's header row and its open page from a base location that is taken from the tab
 * again on each call. DoLayout and GetBox walk the headers the same way, stepping towards -x by
 * each header's width times m_Spacing, so the box follows the layout. The page then takes the base
 * location with the y of the lowest edge of the last header placed.
 */
#include "control/ControlLayerTab.h"

#include "control/ControlTab.h"
#include "geometry/GmBox.h"
#include "plug/tree/PlugTree.h"

MW_REGISTER_CLASS(CControlLayerTab, CControlLayer)

namespace
{
// The box of a control's tree placed by a location (a point there without a
// tree).
GmBox PlacedBox(CControl* control, const GmIso4& location)
{
    GmBox box;
    box.m_Center = GmVec3{0.f, 0.f, 0.f};
    box.m_HalfSize = GmVec3{0.f, 0.f, 0.f};
    // A null control, or one without a tree, gives a zero-size box at the location.
    if (CPlugTree* tree = control ? control->GetTree() : nullptr)
        box.SetTransformed(tree->GetBBox(), location);
    else
        box.m_Center = location.m_Trans;
    return box;
}
} // namespace

CControlLayerTab::CControlLayerTab() = default;

CControlLayerTab::~CControlLayerTab() = default;

CControlTab* CControlLayerTab::GetTab() const
{
    return m_Container && m_Container->IsKindOf(CControlTab::ClassId) ? static_cast<CControlTab*>(m_Container)
                                                                      : nullptr;
}

void CControlLayerTab::TakeTabPlace(CControlTab& tab)
{
    if (const GmIso4* place = tab.GetLocation(nullptr))
        m_Base = *place;
}

void CControlLayerTab::DoLayout(bool nested)
{
    CControlTab* tab = GetTab();
    if (!tab)
        return;
    // Holds the tab while its headers and page are placed.
    CMwNodRef<CControlTab> held = tab;
    TakeTabPlace(*tab);
    GmIso4 current = m_Base;
    f32 bottom = m_Base.m_Trans.y;
    for (u32 i = 0; i < tab->GetHeaderCount(); ++i)
    {
        CControl* header = tab->GetHeader(i);
        // A null header is skipped and does not advance the row.
        if (!header)
            continue;
        header->SetLocation(current, nullptr);
        const GmBox box = PlacedBox(header, current);
        // bottom keeps the last placed header's lower edge; with no header placed it stays at the
        // base's y.
        bottom = box.m_Center.y - box.m_HalfSize.y;
        // A header 2 wide moves the next one 2.1 towards -x.
        current.m_Trans.x -= 2.f * m_Spacing * box.m_HalfSize.x;
    }
    if (CControlContainer* page = tab->GetOpenPage())
    {
        GmIso4 placed = m_Base;
        placed.m_Trans.y = bottom;
        page->SetLocation(placed, nullptr);
    }
    if (!nested)
        tab->OnLayoutDone();
}

void CControlLayerTab::MoveChild(u32, u32) {}

void CControlLayerTab::GetBox(GmBox& out)
{
    // Zeroed first, so a missing tab or no headers gives the zero box.
    out.m_Center = GmVec3{0.f, 0.f, 0.f};
    out.m_HalfSize = GmVec3{0.f, 0.f, 0.f};
    CControlTab* tab = GetTab();
    if (!tab || tab->GetHeaderCount() == 0)
        return;
    TakeTabPlace(*tab);
    GmIso4 current = m_Base;
    bool any = false;
    GmBox row;
    for (u32 i = 0; i < tab->GetHeaderCount(); ++i)
    {
        // Unlike DoLayout, a null header here still adds a point box and steps by zero.
        const GmBox box = PlacedBox(tab->GetHeader(i), current);
        if (any)
            row.Add(box);
        else
            row = box;
        any = true;
        current.m_Trans.x -= 2.f * m_Spacing * box.m_HalfSize.x;
    }
    // The page area: centred at the row's largest x and lowest y (the row
    // is placed from the base location already).
    GmBox area;
    area.m_Center = GmVec3{row.m_Center.x + row.m_HalfSize.x, row.m_Center.y - row.m_HalfSize.y, 0.f};
    area.m_HalfSize = GmVec3{m_PageHalfSize.x, m_PageHalfSize.y, 0.f};
    row.Add(area);
    out = row;
}
