#include "control/GameMenuLabelized.h"

#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmBox.h"
#include "geometry/GmIso4.h"
#include "hms/HmsItem.h"
#include "plug/tree/PlugTree.h"

#include <vector>

MW_REGISTER_CLASS(CGameMenuLabelized, CControlContainer)

namespace
{
constexpr CPlugVisualQuads2D::Color LabelizedBackgroundGrey = {0.25f, 0.25f, 0.25f, 1.f};
}

struct CGameMenuLabelized::SMwMembers
{
    using C = CGameMenuLabelized;
    static inline CMwMemberInfoAction SwitchVisible = MwMemberAction(
        MemberSwitchVisible, "SwitchVisible", MW_ACTION(C, SwitchVisible), "Switch Visible", MwAccess_Write);
    static inline CMwMemberInfo* const Table[] = {&SwitchVisible};
};
MW_REGISTER_MEMBERS(CGameMenuLabelized, CGameMenuLabelized::SMwMembers::Table)

CGameMenuLabelized::CGameMenuLabelized()
{
    SetFlag(Flag_CanHaveFocus | Flag_Stored, true);
    SetFlag(Flag_IsSelectFocusable, false);
}

CGameMenuLabelized::~CGameMenuLabelized() = default;

// ---------------------------------------------------------------------------
// Scene, layout and visual

void CGameMenuLabelized::OnAddedToScene()
{
    CControlContainer::OnAddedToScene();
    UpdateBackground();
}

void CGameMenuLabelized::OnLayoutDone()
{
    UpdateBackground();
}

void CGameMenuLabelized::BuildVisual()
{
    // Without a solid of its own every tree of the line is one built here:
    // the menus build their lines each time they are shown, so a build
    // replaces the trees of the last one instead of adding to them.
    if (!HasFlag(Flag_HasSolid))
        if (CPlugTree* tree = GetTree())
            tree->DeleteAllChilds();
    CControlContainer::BuildVisual();
    if (HasFlag(Flag_HasSolid))
        return;
    if (!m_Background)
    {
        // The quad gets its place from the children once the line is in a
        // scene; until then it is an empty one at the origin, since adding
        // the visual builds its tree's box from the vertices.
        m_Background = new CPlugVisualQuads2D;
        m_Background->SetQuadCount(1);
        m_Background->SetQuadCentered(0.f, 0.f, 0.f, 0.f, LabelizedBackgroundGrey, 0);
        m_Background->SetUseColorVertex(true);
    }
    AddVisual(m_Background.Get());
    if (CHmsItem* item = GetItem())
        item->SetPickable();
    UpdateBackground();
}

void CGameMenuLabelized::UpdateBackground()
{
    if (!m_Background || !GetSector())
        return;
    // With no child there is no box to draw from: no quad.
    if (GetChildCount() == 0)
    {
        m_Background->SetQuadCount(0);
        return;
    }
    GmBox box;
    box.m_Center = GmVec3{0.f, 0.f, 0.f};
    box.m_HalfSize = GmVec3{0.f, 0.f, 0.f};
    GetChildrenWorldBox(box);
    if (const GmIso4* location = GetLocation(nullptr))
    {
        GmIso4 inverse;
        inverse.SetInverse(*location);
        box.Transform(inverse);
    }
    m_Background->SetQuadCount(1);
    m_Background->SetQuadCentered(box.m_Center.x, box.m_Center.y, 2.f * box.m_HalfSize.x,
                                  2.f * box.m_HalfSize.y, LabelizedBackgroundGrey, 0);
}

void CGameMenuLabelized::SwitchVisible()
{
    SetTreeVisible(!IsVisible());
}

// ---------------------------------------------------------------------------
// Focus and clicks

void CGameMenuLabelized::OnFocusGained()
{
    CControl::OnFocusGained();
    std::vector<CMwNodRef<CControl>> children;
    for (u32 i = 0; i < GetChildCount(); ++i)
        children.emplace_back(GetChild(i));
    for (const CMwNodRef<CControl>& child : children)
        child->OnFocusGained();
}

void CGameMenuLabelized::UpdateFocused() {}

void CGameMenuLabelized::OnFocusLost()
{
    std::vector<CMwNodRef<CControl>> children;
    for (u32 i = 0; i < GetChildCount(); ++i)
        children.emplace_back(GetChild(i));
    for (const CMwNodRef<CControl>& child : children)
        child->OnFocusLost();
    // The keyboard walk of the page starts inside the line from its focused
    // index: a line that lost the focus is walked again from its start.
    SetFocusIndex(-1);
    CControl::OnFocusLost();
}

void CGameMenuLabelized::SetFocusChild(CControl* child)
{
    if (CControlContainer* parent = GetParent())
        parent->SetFocusChild(this);
    else
        OnFocusGained();
    SetFocusIndex(GetChildIndex(child));
}

void CGameMenuLabelized::ClearFocusChild(CControl*)
{
    if (CControlContainer* parent = GetParent())
        parent->ClearFocusChild(this);
    else
        OnFocusLost();
    SetFocusIndex(-1);
}

void CGameMenuLabelized::OnSelect(CScenePickEvent*)
{
    if (GetChildCount() >= 2)
        PressOnClick(*GetChild(1));
}

// ---------------------------------------------------------------------------
// Removals

s32 CGameMenuLabelized::RemoveChild(CControl* child)
{
    CControlContainer* parent = GetParent();
    const s32 index = GetChildIndex(child);
    if (!parent || index < 0)
        return -1;
    // The parent releases the line: it stays alive until this call returns.
    CMwNodRef<CGameMenuLabelized> self = this;
    parent->RemoveChild(this);
    return index;
}

void CGameMenuLabelized::RemoveAllChilds()
{
    // The first child removed takes the line out of its page (and the later
    // ones are then ignored): the line stays alive for the whole walk. A line
    // no one holds yet is only ever in no container, where nothing happens.
    CMwNodRef<CGameMenuLabelized> self;
    if (GetRefCount() > 0)
        self = this;
    CControlContainer::RemoveAllChilds();
}
