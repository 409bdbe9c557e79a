/*
 * A tree-node control that draws m_Label as one line of text in a font. When it is expanded, it
 * reads the object that its bound member refers to and creates one child control for each member
 * of that object's class; Collapse removes the children again. BuildVisual makes the text visual
 * once, and RebuildText updates that visual in place whenever Height, RatioXY or Color is written
 * through reflection. m_Expanded gates both Expand and RefreshValue, and the list layer set by
 * SetFontAndSize places the children.
 */
#include "control/ControlTree.h"

#include "control/ControlLayerList.h"
#include "control/ControlMemberWrite.h"
#include "control/ControlText.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberSteps.h"
#include "foundation/param/MwParamStruct.h"
#include "hms/HmsItem.h"
#include "plug/text/PlugFont.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualTextQuaded.h"
#include "scene/SceneSector.h"

#include <cstring>
#include <vector>

MW_REGISTER_CLASS(CControlTree, CControlContainer)

struct CControlTree::SMwMembers
{
    using C = CControlTree;
    // ReadSet members are read from their field but written through VirtualSet; Height and RatioXY
    // have no field, so both directions go through the virtual calls.
    static constexpr u32 ReadSet = MwAccess_Read | MwAccess_VirtualSet;
    static constexpr u32 Own = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
    static inline CMwMemberInfoClass Font =
        MwMemberClass(MemberFont, "Font", MW_FIELD(C, m_Font), "Font", ReadSet, MwToolFlags_Default,
                      &CPlugFont::s_MwClassInfo);
    static inline CMwMemberInfo Height =
        MwMemberValue(EMwType_Real, MemberHeight, "Height", MW_NO_FIELD, "Height", Own);
    static inline CMwMemberInfo RatioXY =
        MwMemberValue(EMwType_Real, MemberRatioXY, "RatioXY", MW_NO_FIELD, "RatioXY", Own);
    static inline CMwMemberInfo Color =
        MwMemberValue(EMwType_Color, MemberColor, "Color", MW_FIELD(C, m_Color), "Color", ReadSet);
    static inline CMwMemberInfoAction Expand =
        MwMemberAction(MemberExpand, "Expand", MW_ACTION(C, Expand), "Expand", MwAccess_Write);
    static inline CMwMemberInfoAction Collapse =
        MwMemberAction(MemberCollapse, "Collapse", MW_ACTION(C, Collapse), "Collapse", MwAccess_Write);
    static inline CMwMemberInfo* const Table[] = {&Font, &Height, &RatioXY, &Color, &Expand, &Collapse};
};
MW_REGISTER_MEMBERS(CControlTree, CControlTree::SMwMembers::Table)

CControlTree::CControlTree() : m_Label("Null")
{
    SetFlag(Flag_CanHaveFocus | Flag_BoundByPath, true);
}

CControlTree::~CControlTree() = default;

// ---------------------------------------------------------------------------
// Members

u32 CControlTree::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    switch (MwCurrentMemberId(path))
    {
    case MemberHeight:
        return MwAnswerValue<f32>(path, out, m_Height);
    case MemberRatioXY:
        return MwAnswerValue<f32>(path, out, m_RatioXY);
    default:
        return CControlContainer::VirtualGet(path, out);
    }
}

u32 CControlTree::VirtualSet(CMwMemberPath* path, const void* value)
{
    switch (MwCurrentMemberId(path))
    {
    case MemberFont:
    {
        bool replaced = false;
        // Font writes must be of the font class; the text is not rebuilt here, only by the next
        // build.
        return ControlSetNodMember(path, value, m_Font, CPlugFont::ClassId, replaced);
    }
    case MemberHeight:
    case MemberRatioXY:
    {
        // Both sizes share one case, and the slot is picked by id; unlike ControlSetTextMember, an
        // equal value still rebuilds.
        f32& slot = MwCurrentMemberId(path) == MemberHeight ? m_Height : m_RatioXY;
        f32 v = 0.f;
        if (!MwTakeValue(path, value, v))
            return MwParam_NullOrRange;
        slot = v;
        RebuildText();
        return MwParam_Ok;
    }
    case MemberColor:
    {
        // The member step is popped so that StructSet sees only a component step, or none for the
        // whole colour; the work is done on a copy, so a failed write leaves m_Color as it was.
        path->Pop(nullptr);
        f32 color[3] = {m_Color[0], m_Color[1], m_Color[2]};
        if (CMwParamStruct::StructSet(color, 3, path, value) != MwParam_Ok)
            return MwParam_NullOrRange;
        std::memcpy(m_Color, color, sizeof color);
        RebuildText();
        return MwParam_Ok;
    }
    default:
        return CControlContainer::VirtualSet(path, value);
    }
}

// ---------------------------------------------------------------------------
// Set-up and visual

void CControlTree::SetFontAndSize(CPlugFont* font, f32 height, f32 ratioXY)
{
    // A null font falls back to the default font, which may itself be none; BuildVisual then logs
    // and builds no text.
    m_Font = font ? font : ControlDefaultFont();
    m_Height = height;
    m_RatioXY = ratioXY;
    // Each call installs a new list layer in place of the former one.
    SetLayer(CMwNodRef<CControlLayer>(new CControlLayerList).Get());
}

void CControlTree::BuildVisual()
{
    // The children are built on every call; the text only once, with a set m_TextVisual marking it
    // built.
    CControlContainer::BuildVisual();
    if (m_TextVisual)
        return;
    if (!m_Font)
    {
        LogLine.Clear();
        LogLine << "Unable to create Tree : no font"
                << "\r\n";
        LogFlush();
        return;
    }
    auto* tree = new CPlugTree; // the solid owns it once set
    const char* text = m_Label.GetText() ? m_Label.GetText() : "";
    const f32 color[4] = {m_Color[0], m_Color[1], m_Color[2], m_Alpha};
    m_Font->FillTextVisual(tree, static_cast<u32>(std::strlen(text)), text, GmVec2{m_Height, m_RatioXY},
                           color, false);
    tree->UpdateBBox(true);
    CPlugVisual* visual = tree->GetVisual();
    // Only a quaded text visual is kept; otherwise m_TextVisual stays null, RebuildText does
    // nothing, and the next BuildVisual makes a new tree.
    m_TextVisual = visual && visual->IsKindOf(CPlugVisualTextQuaded::ClassId)
                       ? static_cast<CPlugVisualTextQuaded*>(visual)
                       : nullptr;
    SetTree(tree);
    if (CHmsItem* item = GetItem())
        item->SetPickable();
}

void CControlTree::RebuildText()
{
    if (!m_TextVisual)
        return;
    const char* text = m_Label.GetText() ? m_Label.GetText() : "";
    const f32 color[4] = {m_Color[0], m_Color[1], m_Color[2], m_Alpha};
    // The text is replaced in place, and the root's box is updated because the text's size may
    // have changed.
    m_TextVisual->SetText(static_cast<u32>(std::strlen(text)), text, GmVec2{m_Height, m_RatioXY}, color);
    if (CPlugTree* root = GetTree())
        root->UpdateBBox(true);
}

// ---------------------------------------------------------------------------
// Expanding

bool CControlTree::CanBindMember()
{
    const CMwMemberInfo* member = GetBindableMember();
    // Only a member of class type refers to an object whose members can be listed.
    return member && member->m_TypeCode == EMwType_Class;
}

bool CControlTree::ReadReferenced(CMwNod*& out)
{
    out = nullptr;
    CMwNod* nod = GetNod();
    CMwMemberPath& path = GetMemberPath();
    if (!nod || path.GetCount() == 0)
        return false;
    CMwValueHolder value;
    // The cursor is reset before and after the read, so the stored path is left ready for the next
    // reader.
    path.ResetCursor();
    const u32 read = nod->ParamGet(&path, &value);
    path.ResetCursor();
    if (read != MwParam_Ok)
        return false;
    // A member that refers to nothing gives a null node while still counting as a successful read.
    out = static_cast<CMwNod*>(const_cast<void*>(value.m_Value));
    return true;
}

void CControlTree::Expand()
{
    if (m_Expanded)
        return;
    // The flag is set before the child check, so a tree that already has children is only marked
    // as expanded. A read that fails leaves it expanded with no children.
    m_Expanded = true;
    if (GetChildCount() != 0)
        return;
    CMwNod* referenced = nullptr;
    if (!ReadReferenced(referenced))
        return;
    if (!referenced)
    {
        // A null reference clears the flag again, so that a later Expand retries.
        m_Expanded = false;
        return;
    }
    CMwNodRef<CMwNod> keep = referenced;
    const CMwClassInfo* info = referenced->GetClassInfo();
    const CMwMemberInfo* const* table = info ? info->GetMemberTable() : nullptr;
    const u32 count = table ? info->GetMemberCount() : 0;
    for (u32 i = 0; i < count; ++i)
    {
        if (!table[i])
            continue;
        CMwMemberPath path;
        // Each child's path is the tree's own member path followed by one member of the referenced
        // class, and the child is created on the same node, so it binds through the reference.
        path.CopyFrom(GetMemberPath(), 1);
        path.Append(reinterpret_cast<uptr>(table[i]), MwPathKind_Member);
        path.ResetCursor();
        CMwNodRef<CControl> control = CControl::CreateControl(GetNod(), &path);
        // Members for which no control can be made are skipped.
        if (!control)
            continue;
        AddChild(control.Get());
        control->SetFlag(Flag_2D, HasFlag(Flag_2D));
        control->BuildVisual();
        // A child is added to the scene only when the tree already stands in a sector.
        if (CSceneSector* sector = GetSector())
            sector->AddMobil(control.Get(), GmIso4Identity);
    }
    if (CControlLayer* layer = GetLayer())
    {
        CMwNodRef<CControlLayer> held = layer;
        held->DoLayout(false);
    }
    // The new children take their values from the bound object.
    RefreshValue();
}

void CControlTree::Collapse()
{
    if (!m_Expanded)
        return;
    m_Expanded = false;
    // All children are removed, including any that Expand did not create.
    RemoveAllChilds();
}

void CControlTree::DoAction()
{
    if (m_Expanded)
        Collapse();
    else
        Expand();
}

void CControlTree::RefreshValue()
{
    CMwNod* referenced = nullptr;
    // The reference is read again on every refresh; the children refresh only while expanded and
    // only when the object still exists.
    if (m_Expanded && ReadReferenced(referenced) && referenced)
        CControlContainer::RefreshValue();
}
