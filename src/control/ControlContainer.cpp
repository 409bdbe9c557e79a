#include "control/ControlContainer.h"

#include "control/ControlLayerCommon.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "geometry/GmBox.h"
#include "geometry/GmIso4.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads2D.h"
#include "scene/SceneSector.h"
#include "script/MwCmdBlockMain.h"

MW_REGISTER_CLASS(CControlContainer, CControl)

CControlContainer::CControlContainer()
{
    GetFocusCmd()->SetScheme(EMwScheme_Update);
    SetFlag(Flag_Stored | Flag_BoundByPath, false);
    SetLayer(new CControlLayerCommon);
}

CControlContainer::~CControlContainer()
{
    if (m_Layer)
        m_Layer->SetContainer(nullptr);
    for (CMwNodRef<CControl>& child : m_Childs)
        if (child->GetParent() == this)
            child->SetParent(nullptr);
}

// ---------------------------------------------------------------------------
// Children

bool CControlContainer::IsSelfOrAncestor(const CControl* control) const
{
    for (const CControlContainer* c = this; c; c = c->GetParent())
        if (c == control)
            return true;
    return false;
}

bool CControlContainer::AppendChild(CControl* child)
{
    if (!child || child->GetParent() || IsSelfOrAncestor(child))
        return false;
    m_Childs.emplace_back(child);
    child->SetParent(this);
    return true;
}

s32 CControlContainer::EraseChild(CControl* child)
{
    const s32 index = GetChildIndex(child);
    if (index < 0)
        return -1;
    CMwNodRef<CControl> keep = child;
    m_Childs.erase(m_Childs.begin() + index);
    child->SetParent(nullptr);
    return index;
}

bool CControlContainer::AddChild(CControl* child, const GmVec3& position)
{
    const size_t before = m_Childs.size();
    if (m_Layer && m_Layer->IsKindOf(CControlLayerCommon::ClassId))
    {
        GmIso4 placement;
        placement.SetIdentity();
        placement.SetTranslation(position);
        static_cast<CControlLayerCommon*>(m_Layer.Get())->AddChildWithFormat(child, placement);
    }
    else if (m_Layer)
        m_Layer->AddChild(child);
    else
        AppendChild(child);
    return m_Childs.size() > before;
}

bool CControlContainer::AddChild(CControl* child)
{
    return AddChild(child, GmVec3{0.f, 0.f, 0.f});
}

void CControlContainer::SetLayer(CControlLayer* layer)
{
    CMwNodRef<CControlLayer> old = std::move(m_Layer);
    m_Layer = layer;
    if (old && old.Get() != layer)
        old->SetContainer(nullptr);
    if (layer)
        layer->SetContainer(this);
}

s32 CControlContainer::GetChildIndex(const CControl* child) const
{
    for (u32 i = 0; i < m_Childs.size(); ++i)
        if (m_Childs[i].Get() == child)
            return static_cast<s32>(i);
    return -1;
}

s32 CControlContainer::RemoveChild(CControl* child)
{
    if (!child)
        return -1;
    if (child->GetSector())
        child->Detach();
    const s32 index = m_Layer ? m_Layer->RemoveChild(child) : EraseChild(child);
    if (index < 0)
        return -1;
    if (m_FocusIndex >= index)
        --m_FocusIndex;
    return index;
}

void CControlContainer::RemoveAllChilds()
{
    const std::vector<CMwNodRef<CControl>> copy = m_Childs;
    for (const CMwNodRef<CControl>& child : copy)
        RemoveChild(child.Get());
}

void CControlContainer::MoveChild(u32 from, u32 to)
{
    if (from == to || from >= m_Childs.size())
        return;
    if (m_Layer)
        m_Layer->MoveChild(from, to);
    CMwNodRef<CControl> child = std::move(m_Childs[from]);
    m_Childs.erase(m_Childs.begin() + from);
    if (to >= m_Childs.size())
        m_Childs.push_back(std::move(child));
    else
        m_Childs.insert(m_Childs.begin() + to, std::move(child));
}

void CControlContainer::SetCreateScript(CMwCmdBlockMain* script)
{
    StoreScript(m_CreateScript, script);
    if (!script)
        m_UseScript = false;
}

// ---------------------------------------------------------------------------
// Tree-wide operations

void CControlContainer::SetExpanded(bool expanded)
{
    for (u32 i = 0; i < m_Childs.size(); ++i)
        m_Childs[i]->SetExpanded(expanded);
}

void CControlContainer::RefreshValue()
{
    for (u32 i = 0; i < m_Childs.size(); ++i)
        m_Childs[i]->RefreshValue();
}

void CControlContainer::SaveTexts()
{
    if (!GetParent())
        m_SavedTexts.clear();
    for (u32 i = 0; i < m_Childs.size(); ++i)
        m_Childs[i]->SaveTexts();
}

void CControlContainer::RestoreTexts()
{
    if (!GetParent())
        m_TextCursor = 0;
    for (u32 i = 0; i < m_Childs.size(); ++i)
        m_Childs[i]->RestoreTexts();
}

void CControlContainer::CollapseAll()
{
    GetRoot()->SetExpanded(false);
}

CControlContainer* CControlContainer::GetRoot()
{
    CControlContainer* root = this;
    while (root->GetParent())
        root = root->GetParent();
    return root;
}

void CControlContainer::PushText(const char* text)
{
    GetRoot()->m_SavedTexts.emplace_back(text ? text : "");
}

const char* CControlContainer::NextText()
{
    CControlContainer* root = GetRoot();
    if (root->m_TextCursor >= root->m_SavedTexts.size())
        return nullptr;
    const CFastString& text = root->m_SavedTexts[root->m_TextCursor++];
    return text.GetText() ? text.GetText() : "";
}

// ---------------------------------------------------------------------------
// Focus

void CControlContainer::DoAction()
{
    if (m_FocusIndex >= 0)
        m_Childs[m_FocusIndex]->DoAction();
}

void CControlContainer::OnFocusLost()
{
    if (m_FocusIndex >= 0)
    {
        // Focus groups come with their own class; a child that is a member
        // of one loses focus like any other until then.
        CMwNodRef<CControl> focused = m_Childs[m_FocusIndex];
        m_FocusIndex = -1;
        focused->OnFocusLost();
    }
    CControl::OnFocusLost();
}

void CControlContainer::SetFocusChild(CControl* child)
{
    if (GetParent())
        GetParent()->SetFocusChild(this);
    if (m_FocusIndex >= 0)
        m_Childs[m_FocusIndex]->OnFocusLost();
    const s32 index = GetChildIndex(child);
    if (index < 0)
        return;
    child->OnFocusGained();
    m_FocusIndex = index;
}

void CControlContainer::ClearFocusChild(CControl* child)
{
    if (GetParent())
        GetParent()->ClearFocusChild(this);
    if (GetChildIndex(child) < 0)
        return;
    child->OnFocusLost();
    m_FocusIndex = -1;
}

namespace
{
bool IsKeyboardFocusable(const CControl& control)
{
    return control.HasFlag(CControl::Flag_CanHaveFocus) && !control.IsReadOnly();
}
} // namespace

CControl* CControlContainer::FocusNext()
{
    const s32 count = static_cast<s32>(m_Childs.size());
    if (m_FocusIndex >= 0 && m_Childs[m_FocusIndex]->IsKindOf(ClassId))
        if (CControl* found = static_cast<CControlContainer*>(m_Childs[m_FocusIndex].Get())->FocusNext())
            return found;
    for (s32 i = m_FocusIndex + 1; i < count; ++i)
    {
        CControl* child = m_Childs[i].Get();
        if (child->IsKindOf(ClassId))
        {
            if (CControl* found = static_cast<CControlContainer*>(child)->FocusNext())
                return found;
        }
        else if (IsKeyboardFocusable(*child))
            return child;
    }
    return nullptr;
}

CControl* CControlContainer::FocusPrevious()
{
    const s32 count = static_cast<s32>(m_Childs.size());
    if (m_FocusIndex >= 0 && m_Childs[m_FocusIndex]->IsKindOf(ClassId))
        if (CControl* found = static_cast<CControlContainer*>(m_Childs[m_FocusIndex].Get())->FocusPrevious())
            return found;
    for (s32 i = (m_FocusIndex >= 0 ? m_FocusIndex : count) - 1; i >= 0; --i)
    {
        CControl* child = m_Childs[i].Get();
        if (child->IsKindOf(ClassId))
        {
            if (CControl* found = static_cast<CControlContainer*>(child)->FocusPrevious())
                return found;
        }
        else if (IsKeyboardFocusable(*child))
            return child;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Layout

void CControlContainer::RequestLayout()
{
    if (GetParent())
        GetParent()->RequestLayout();
    if (m_Layer)
        m_Layer->DoLayout(true);
}

void CControlContainer::OnLayoutDone() {}

void CControlContainer::UpdateLayout()
{
    CSceneSector* sector = GetSector();
    if (!sector)
        return;
    GmIso4 identity;
    identity.SetIdentity();
    for (u32 i = 0; i < m_Childs.size(); ++i)
        sector->AddMobil(m_Childs[i].Get(), identity);
    if (m_Layer)
        m_Layer->DoLayout(true);
}

void CControlContainer::SetLocation(const GmIso4& location, CSceneSector* sector)
{
    CControl::SetLocation(location, sector);
    if (m_Layer)
        m_Layer->DoLayout(true);
}

void CControlContainer::OnDrag(CScenePickEvent*)
{
    if (m_Layer)
        m_Layer->DoLayout(true);
}

void CControlContainer::InsertChildToy(CControl* child, const GmIso4& placement)
{
    if (CSceneSector* sector = GetSector())
        sector->AddMobil(child, placement);
}

// ---------------------------------------------------------------------------
// Scene life

void CControlContainer::OnAddedToScene()
{
    CControl::OnAddedToScene();
    if (m_CreateScript)
    {
        RemoveAllChilds();
        RunScript(m_CreateScript.Get());
    }
    UpdateLayout();
    for (u32 i = 0; i < m_Childs.size(); ++i)
        m_Childs[i]->RefreshValue();
}

void CControlContainer::OnRemovedFromScene()
{
    CSceneToy::OnRemovedFromScene();
    const std::vector<CMwNodRef<CControl>> children = m_Childs;
    for (const CMwNodRef<CControl>& child : children)
        if (child->GetSector())
            child->Detach();
}

// ---------------------------------------------------------------------------
// Visual

void CControlContainer::BuildVisual()
{
    for (u32 i = 0; i < m_Childs.size(); ++i)
    {
        m_Childs[i]->SetFlag(Flag_2D, HasFlag(Flag_2D));
        m_Childs[i]->BuildVisual();
    }
    if (HasFlag(Flag_HasSolid))
        return;
    CMwNodRef<CPlugVisualQuads2D> quad = new CPlugVisualQuads2D;
    quad->SetQuadCount(1);
    const CPlugVisualQuads2D::Color white = {1.f, 1.f, 1.f, 1.f};
    quad->SetQuadCentered(0.f, 0.f, 2.f, 2.f, white, 0);
    if (CPlugTree* tree = AddVisualTree(quad.Get()))
        tree->SetFlag(CPlugTree::Flag_IsPickable, true);
}

void CControlContainer::GetWorldBox(GmBox& out)
{
    if (!GetSector())
        return;
    CControl::GetWorldBox(out);
    for (u32 i = 0; i < m_Childs.size(); ++i)
    {
        GmBox child = out;
        m_Childs[i]->GetWorldBox(child);
        out.Add(child);
    }
}
