/*
 * Previews either the player's boat or the current site as a solid shown on a button, with a
 * caption label and a hidden background label whose box sets the preview's size. Writing ShowType
 * or PlayerIndex goes through VirtualSet to setters that rebind the button's click action and
 * refresh the preview. Update compares the boat, boat class or site shown against the game and
 * calls CreateShow only when one of them changed; it also re-tilts the button each time the parent
 * menu frame becomes shown. The three children are found by name, or all made anew when any is
 * missing, and saving first resets the preview.
 */
#include "regatta/OrqMenuShow.h"

#include "control/ControlButton.h"
#include "control/ControlLabel.h"
#include "control/ControlText.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberSteps.h"
#include "game/GameMenuFrame.h"
#include "geometry/GmIso4.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "regatta/OrqMenuUtil.h"

#include <algorithm>

MW_REGISTER_CLASS(COrqMenuShow, COrqMenuObject)

namespace
{
// Names the ShowType enum member offers for its values, in order.
const char* const s_ShowTypeNames[] = {"BoatShow", "SiteShow"};
constexpr const char* ButtonShowName = "ButtonShow";
constexpr const char* LabelShowName = "LabelShow";
constexpr const char* LabelFondName = "LabelFond";
constexpr f32 TextHeight = 0.04f;
constexpr f32 TextRatio = 1.0f;
} // namespace

struct COrqMenuShow::SMwMembers
{
    using C = COrqMenuShow;
    // VirtualSet access routes writes through VirtualSet below, so that the setters run instead of
    // a plain field store.
    static constexpr u32 ReadSet = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
    static inline CMwMemberInfoEnum ShowType =
        MwMemberEnum(MemberShowType, "ShowType", MW_FIELD(C, m_ShowType), "ShowType", ReadSet,
                     MwToolFlags_Default, "", s_ShowTypeNames);
    static inline CMwMemberInfo PlayerIndex =
        MwMemberValue(EMwType_Natural, MemberPlayerIndex, "PlayerIndex", MW_FIELD(C, m_PlayerIndex),
                      "PlayerIndex", ReadSet);
    static inline CMwMemberInfoAction CreateShow = MwMemberAction(
        MemberCreateShow, "CreateShow", MW_ACTION(C, CreateShow), "CreateShow", MwAccess_Write);
    static inline CMwMemberInfoAction ClearShow =
        MwMemberAction(MemberClearShow, "ClearShow", MW_ACTION(C, ClearShow), "ClearShow", MwAccess_Write);
    static inline CMwMemberInfoAction SelectBoat = MwMemberAction(
        MemberSelectBoat, "SelectBoat", MW_ACTION(C, SelectBoat), "SelectBoat", MwAccess_Write);
    static inline CMwMemberInfoAction SelectSite = MwMemberAction(
        MemberSelectSite, "SelectSite", MW_ACTION(C, SelectSite), "SelectSite", MwAccess_Write);
    static inline CMwMemberInfo* const Table[] = {&ShowType,  &PlayerIndex, &CreateShow,
                                                  &ClearShow, &SelectBoat,  &SelectSite};
};
MW_REGISTER_MEMBERS(COrqMenuShow, COrqMenuShow::SMwMembers::Table)

COrqMenuShow::COrqMenuShow() = default;

COrqMenuShow::~COrqMenuShow() = default;

// ---------------------------------------------------------------------------
// Members and chunks

u32 COrqMenuShow::VirtualSet(CMwMemberPath* path, const void* value)
{
    switch (MwCurrentMemberId(path))
    {
    case MemberShowType:
    {
        u32 type = 0;
        // A value that cannot be taken is rejected, and the field is left as it was.
        if (!MwTakeValue(path, value, type))
            return MwParam_NullOrRange;
        SetShowType(type);
        return MwParam_Ok;
    }
    case MemberPlayerIndex:
    {
        u32 index = 0;
        if (!MwTakeValue(path, value, index))
            return MwParam_NullOrRange;
        SetPlayerIndex(index);
        return MwParam_Ok;
    }
    default:
        return COrqMenuObject::VirtualSet(path, value);
    }
}

u32 COrqMenuShow::Archive(CClassicArchive& ar)
{
    // Before writing, the button gets back its plain label and the shown values are reset, so no
    // loaded preview is saved and the next Update builds it again.
    if (ar.IsWriting())
        ClearShow();
    return COrqMenuObject::Archive(ar);
}

u32 COrqMenuShow::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case ClassId:
    {
        // The shown class and boat of an older file are not kept: the
        // preview is built again from the record.
        u32 shown[2] = {};
        ar.ArchiveNat32(shown, 2);
        ar.ArchiveNat32(&m_PlayerIndex);
        return 0;
    }
    // Chunk holding only the player index.
    case ClassId + 1:
        ar.ArchiveNat32(&m_PlayerIndex);
        return 0;
    // Chunk holding the show type and then the player index; ArchiveNat32 reads and writes in this
    // same order.
    case ClassId + 2:
        ar.ArchiveNat32(&m_ShowType);
        ar.ArchiveNat32(&m_PlayerIndex);
        return 0;
    default:
        return COrqMenuObject::ArchiveChunk(ar, chunkId);
    }
}

void COrqMenuShow::SetShowType(u32 type)
{
    m_ShowType = type;
    // The button's click action depends on the type, so it is rebound before the preview is
    // refreshed.
    BindButton();
    Update();
}

void COrqMenuShow::SetPlayerIndex(u32 index)
{
    m_PlayerIndex = index;
    Update();
}

void COrqMenuShow::BindButton()
{
    if (m_ButtonShow)
        m_ButtonShow->BindMember(this, m_ShowType == SiteShow ? "SelectSite" : "SelectBoat");
}

void COrqMenuShow::SelectBoat()
{
    if (CSalvorin* game = GetGame())
        game->OpenBoatSelect(m_PlayerIndex);
}

void COrqMenuShow::SelectSite()
{
    if (CSalvorin* game = GetGame())
        game->OpenSiteSelect();
}

// ---------------------------------------------------------------------------
// Children

void COrqMenuShow::BuildVisual()
{
    COrqMenuObject::BuildVisual();
    SetFlag(Flag_HasSolid, true);
    // A tree read with the widget stays (the reader still knows it).
    if (!GetTree())
        SetTree(new CPlugTree); // the solid owns it
    // The widget's own tree is hidden; only its children draw.
    SetTreeVisible(false);
    FindOrMakeChildren();
}

void COrqMenuShow::FindOrMakeChildren()
{
    CControl* button = OrqMenuFindChild(*this, ButtonShowName);
    CControl* show = OrqMenuFindChild(*this, LabelShowName);
    CControl* fond = OrqMenuFindChild(*this, LabelFondName);
    m_ButtonShow =
        button && button->IsKindOf(CControlButton::ClassId) ? static_cast<CControlButton*>(button) : nullptr;
    m_LabelShow =
        show && show->IsKindOf(CControlLabel::ClassId) ? static_cast<CControlLabel*>(show) : nullptr;
    m_LabelFond =
        fond && fond->IsKindOf(CControlLabel::ClassId) ? static_cast<CControlLabel*>(fond) : nullptr;
    // A button that a file already bound to a node keeps that binding.
    if (m_ButtonShow && !m_ButtonShow->GetNod())
        BindButton();
    if (m_LabelFond)
        m_LabelFond->Hide();
    m_MadeChildren = 0;
    // All three children found: the ones from the file are kept, and m_MadeChildren stays 0.
    if (m_ButtonShow && m_LabelShow && m_LabelFond)
        return;

    m_MadeChildren = 1;
    // If any child is missing, every child is removed and all three are made again, so that none
    // is duplicated.
    RemoveAllChilds();
    CPlugFont* font = ControlDefaultFont();
    m_ButtonShow = new CControlButton;
    // Focus and mouse-focus flags let the button take clicks.
    m_ButtonShow->SetFlag(Flag_CanHaveFocus, true);
    m_ButtonShow->SetFlag(Flag_IsMouseFocus, true);
    m_ButtonShow->SetLabelAndFont(ButtonShowName, font, TextHeight, TextRatio);
    m_ButtonShow->SetFlag(Flag_2D, true);
    m_ButtonShow->BuildVisual();
    BindButton();
    m_ButtonShow->SetIdName(ButtonShowName);
    m_LabelShow = new CControlLabel;
    m_LabelFond = new CControlLabel;
    const char* names[2] = {LabelShowName, LabelFondName};
    CControlLabel* labels[2] = {m_LabelShow.Get(), m_LabelFond.Get()};
    for (u32 i = 0; i < 2; ++i)
    {
        labels[i]->SetIdName(names[i]);
        labels[i]->SetLabelAndFont(names[i], font, TextHeight, TextRatio);
        labels[i]->SetFlag(Flag_2D, true);
        labels[i]->BuildVisual();
    }
    AddChild(m_ButtonShow.Get());
    AddChild(m_LabelShow.Get());
    AddChild(m_LabelFond.Get());
}

void COrqMenuShow::ClearShow()
{
    if (m_ButtonShow)
    {
        m_ButtonShow->SetLabelAndFont(ButtonShowName, ControlDefaultFont(), TextHeight, TextRatio);
        m_ButtonShow->SetFlag(Flag_2D, true);
        m_ButtonShow->BuildVisual();
    }
    // None marks nothing shown, so that the next Update's comparisons call CreateShow.
    m_ShownBoat = None;
    m_ShownClass = None;
    m_ShownSite = None;
}

// ---------------------------------------------------------------------------
// The preview

void COrqMenuShow::Update()
{
    CSalvorin* game = GetGame();
    COrqPlayerInfo* record = OrqMenuRecord(game, m_PlayerIndex);
    // Without the player's record, neither the preview nor the tilt changes.
    if (!record)
        return;
    if (m_ShowType == SiteShow)
    {
        const u32 site = game->GetSiteIndex();
        if (site != m_ShownSite)
        {
            m_ShownSite = site;
            CreateShow();
        }
    }
    else if (record->m_Boat != m_ShownBoat || game->GetBoatType() != m_ShownClass)
    {
        m_ShownBoat = record->m_Boat;
        m_ShownClass = game->GetBoatType();
        CreateShow();
    }
    CControlContainer* parent = GetParent();
    if (parent && parent->IsKindOf(CGameMenuFrame::ClassId))
    {
        const u32 shown = static_cast<CGameMenuFrame*>(parent)->IsShown() ? 1u : 0u;
        // Runs once per change from hidden to shown. The location is rebuilt from the identity,
        // keeping only the translation, so that repeated shows apply TiltX once and never pile up
        // rotations.
        if (shown && !m_LastPageShown && m_ButtonShow)
        {
            GmIso4 location;
            location.SetIdentity();
            if (const GmIso4* current = m_ButtonShow->GetLocation())
                location.m_Trans = current->m_Trans;
            location.RotateX(TiltX);
            m_ButtonShow->SetLocation(location);
        }
        m_LastPageShown = shown;
    }
}

void COrqMenuShow::CreateShow()
{
    CSalvorin* game = GetGame();
    if (!game || !m_ButtonShow)
        return;
    CFastString name;
    CFastString solidName;
    u32 custom = 0;
    if (m_ShowType == SiteShow)
    {
        // A site index outside the game's site list leaves the current preview in place.
        if (m_ShownSite >= game->GetSiteCount())
            return;
        // The miniature is named after the site's folder; the caption is
        // the site's name as the site chooser writes it.
        solidName = CFastString("mini", game->GetSiteNames()[m_ShownSite].GetText(), "");
        name = CSalvorin::GetSiteTitle(m_ShownSite);
    }
    else
    {
        name = game->GetBoatName(m_ShownBoat, &custom);
        solidName = name;
        if (custom)
        {
            // A custom boat shows on a catalogue boat of its class.
            const CSalvorin::BoatList& list = game->GetBoatList(-1);
            const u32 base = game->GetBoatType() == 1 && list.GetCount() > 2 && !list[2].m_Custom ? 2 : 0;
            solidName = game->GetBoatName(base);
        }
    }
    CMwNodRef<CPlugSolid> loaded =
        OrqMenuLoad<CPlugSolid>(CFastString(solidName.GetText(), ".Solid.Knv", "").GetText());
    if (!loaded)
        return;
    CMwNodRef<CPlugSolid> source = loaded;
    if (custom)
    {
        source = OrqMenuDuplicate(loaded.Get());
        if (!source)
            return;
        // The hull texture is applied to the duplicate's tree, not to the tree of the solid
        // returned by OrqMenuLoad.
        game->GetHullTexture(name, source->GetTree());
    }
    CMwNodRef<CPlugSolid> copy = OrqMenuDuplicate(source.Get());
    if (!copy)
        return;
    m_ButtonShow->SetSolid(copy.Get());
    // The button now draws the duplicate set by SetSolid just above.
    m_ButtonShow->SetFlag(Flag_HasSolid, false);
    // The preview's files make no tree pickable: the new tree takes the
    // pickability the button's mouse focus gives it, so that a click on the
    // picture reaches the button.
    m_ButtonShow->SetIsMouseFocus(m_ButtonShow->HasFlag(Flag_IsMouseFocus));
    CPlugTree* root = copy->GetTree();
    // Sub-trees carrying a model are removed before the box is measured, so they affect neither
    // the drawing nor the scale.
    RemoveModelTrees(root);
    if (root)
    {
        root->UpdateBBox(true);
        const GmBox& box = root->GetBBox();
        const f32 w = 2.f * box.m_HalfSize.x;
        const f32 h = 2.f * box.m_HalfSize.y;
        CPlugTree* fondTree = m_LabelFond ? m_LabelFond->GetTree() : nullptr;
        if (fondTree && w > 0.f && h > 0.f)
        {
            fondTree->UpdateBBox(true);
            const GmBox& fond = fondTree->GetBBox();
            // A uniform scale fits the solid inside the background label's box on both axes. For
            // example, a 4 by 2 solid in a 1 by 1 box gets min(0.25, 0.5), which is 0.25. A
            // zero-sized solid is left unscaled.
            const f32 scale = std::min(2.f * fond.m_HalfSize.x / w, 2.f * fond.m_HalfSize.y / h);
            GmIso4 location;
            location.SetScale(scale, GmVec3{0.f, 0.f, 0.f});
            root->SetLocation(location);
            root->SetUseLocation(true);
            root->UpdateBBox(true);
        }
    }
    if (m_LabelShow)
        m_LabelShow->SetLabel(OrqMenuAfterPrefix(name).GetText());
}

void COrqMenuShow::RemoveModelTrees(CPlugTree* tree)
{
    if (!tree)
        return;
    // Walks the children backwards, so deleting child i does not shift any child not yet visited.
    for (u32 i = tree->GetChildCount(); i-- > 0;)
    {
        CPlugTree* child = tree->GetChild(i);
        if (!child)
            continue;
        // A child with a model is deleted with its whole sub-tree; any other child is searched
        // recursively.
        if (child->GetModel())
            tree->DeleteChild(i);
        else
            RemoveModelTrees(child);
    }
}
