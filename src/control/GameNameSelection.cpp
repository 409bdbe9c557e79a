/*
 * Implements the name-typing grid: member reads and writes for tools and scripts, its archive
 * chunk, building 38 trees (37 character cells and the name line), and per-frame key handling.
 * BuildVisual makes the trees only once the parent page has its menu and a font is set, and moves
 * m_Cursor from -1 to 0. While m_Cursor is -1, UpdateFocused and MoveCursorTo do nothing. A key
 * moves m_Cursor, and MoveHighlight then redraws only the cells that changed, using
 * m_DrawnHighlight to know which cell is still drawn in the focus colour. Writes to Height,
 * RatioXY or a colour call UpdateVisual, which redraws the whole built grid.
 */
#include "control/GameNameSelection.h"

#include "control/ControlArchive.h"
#include "control/ControlContainer.h"
#include "control/ControlEngine.h"
#include "control/ControlKeys.h"
#include "control/ControlMemberWrite.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberSteps.h"
#include "foundation/param/MwParamStruct.h"
#include "hms/HmsItem.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFont.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualTextQuaded.h"
#include "script/MwCmdBlockMain.h"

#include <algorithm>
#include <cstring>
#include <string>

MW_REGISTER_CLASS(CGameNameSelection, CControl)

struct CGameNameSelection::SMwMembers
{
    using C = CGameNameSelection;
    // Members with a field are read straight from it but written only through VirtualSet, so every
    // write goes through the reference handling or redraw there.
    static constexpr u32 ReadSet = MwAccess_Read | MwAccess_VirtualSet;
    // Height and RatioXY have no field (MW_NO_FIELD), so both reading and writing go through
    // VirtualGet and VirtualSet.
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
    static inline CMwMemberInfo FocusColor = MwMemberValue(EMwType_Color, MemberFocusColor, "FocusColor",
                                                           MW_FIELD(C, m_FocusColor), "FocusColor", ReadSet);
    // Read-only to tools and scripts; the name changes only through Enter, by typing on the grid.
    static inline CMwMemberInfo Name =
        MwMemberValue(EMwType_String, MemberName, "Name", MW_FIELD(C, m_Name), "Name", MwAccess_Read);
    static inline CMwMemberInfoClass ConfirmScript =
        MwMemberClass(MemberConfirmScript, "ConfirmScript", MW_FIELD(C, m_ConfirmScript), "Confirm Script",
                      ReadSet, MwToolFlags_Default, &CMwCmdBlockMain::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Font,       &Height, &RatioXY,      &Color,
                                                  &FocusColor, &Name,   &ConfirmScript};
};
MW_REGISTER_MEMBERS(CGameNameSelection, CGameNameSelection::SMwMembers::Table)

namespace
{
// Whether the control's parent (its menu page) has its menu: the page's
// "Menu" member holds a node. The page classes belong to the game
// framework, above the controls, so the member is read by name.
bool ParentHasMenu(CControlContainer* parent)
{
    if (!parent)
        return false;
    const char* const names[] = {"Menu"};
    CMwMemberPath path;
    // A nonzero result means the parent's class has no "Menu" member; such a parent never counts
    // as having a menu, so the grid is never built under it.
    if (path.ParseNamesOnNod(parent, 1, names) != 0)
        return false;
    bool isElement = false;
    const CMwMemberInfo* member = ControlPathEndMember(path, isElement);
    // Only a class-typed, non-element member can hold the menu node; a value member of that name
    // is refused.
    if (!member || isElement || member->m_TypeCode != EMwType_Class)
        return false;
    // ParamGet must walk the path again from its first name.
    path.ResetCursor();
    CMwValueHolder out;
    // The menu counts as present only when the read succeeds and yields a non-null node.
    return parent->ParamGet(&path, &out) == MwParam_Ok && out.m_Value != nullptr;
}

// The text visual of a cell's tree, or null.
CPlugVisualTextQuaded* TextVisualOf(CPlugTree* tree)
{
    CPlugVisual* visual = tree ? tree->GetVisual() : nullptr;
    // Any other kind of visual gives null, and the draw methods then skip that cell.
    return visual && visual->IsKindOf(CPlugVisualTextQuaded::ClassId)
               ? static_cast<CPlugVisualTextQuaded*>(visual)
               : nullptr;
}

// A colour written whole or one component (r, g, b); false when it fails.
bool TakeColor(f32 (&color)[3], CMwMemberPath* path, const void* value)
{
    // Pops the colour member, so the rest of the path is what StructSet reads: empty for a whole
    // colour, or one component.
    path->Pop(nullptr);
    // Works on a copy, so a failed write leaves the stored colour as it was; the copy goes back
    // only on success.
    f32 rgb[3] = {color[0], color[1], color[2]};
    if (CMwParamStruct::StructSet(rgb, 3, path, value) != MwParam_Ok)
        return false;
    std::memcpy(color, rgb, sizeof rgb);
    return true;
}
} // namespace

CGameNameSelection::CGameNameSelection() = default;

CGameNameSelection::~CGameNameSelection() = default;

// ---------------------------------------------------------------------------
// Members

void CGameNameSelection::SetFont(CPlugFont* font)
{
    // Only stores the font; nothing is built or redrawn here.
    m_Font = font;
}

void CGameNameSelection::SetConfirmScript(CMwCmdBlockMain* script)
{
    // The counted local keeps the script alive through the calls below and the assignment to
    // m_ConfirmScript.
    CMwNodRef<CMwCmdBlockMain> held = script;
    if (script)
    {
        // Only a script with no this-class yet gets this control's class id; a class id it already
        // carries is kept.
        if (script->GetThisClassId() == 0)
            script->SetThisClassId(ClassId);
        // Reached only with a non-null script, as SetThisNod requires.
        script->SetThisNod(this);
    }
    m_ConfirmScript = script;
}

u32 CGameNameSelection::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    // Height and RatioXY have no field, so they are answered here; every other id goes to
    // CControl.
    switch (MwCurrentMemberId(path))
    {
    case MemberHeight:
        return MwAnswerValue<f32>(path, out, m_Height);
    case MemberRatioXY:
        return MwAnswerValue<f32>(path, out, m_RatioXY);
    default:
        return CControl::VirtualGet(path, out);
    }
}

u32 CGameNameSelection::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    switch (id)
    {
    case MemberFont:
    {
        bool replaced = false;
        // Swaps the counted font after a class-id check; the replaced flag is not used and nothing
        // is redrawn.
        return ControlSetNodMember(path, value, m_Font, CPlugFont::ClassId, replaced);
    }
    case MemberHeight:
    case MemberRatioXY:
    {
        f32 v = 0.f;
        // When the value can't be taken, the member keeps its old value.
        if (!MwTakeValue(path, value, v))
            return MwParam_NullOrRange;
        (id == MemberHeight ? m_Height : m_RatioXY) = v;
        // Also moves the cells, since their spacing is 1.2 times Height.
        UpdateVisual();
        return MwParam_Ok;
    }
    case MemberColor:
    case MemberFocusColor:
        if (!TakeColor(id == MemberColor ? m_Color : m_FocusColor, path, value))
            return MwParam_NullOrRange;
        UpdateVisual();
        return MwParam_Ok;
    case MemberConfirmScript:
    {
        u32 result = MwParam_Ok;
        // When the path goes past the script into its members, the write is passed to the script
        // node and its result returned; otherwise the value is the new script itself.
        if (MwForwardPastNod(path, m_ConfirmScript.Get(), result,
                             [&](CMwNod& n) { return n.ParamSet(path, value); }))
            return result;
        // The value is a node pointer: null clears the script, and a node of another class is
        // refused.
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        if (nod && !nod->IsKindOf(CMwCmdBlockMain::ClassId))
            return MwParam_NullOrRange;
        // Goes through SetConfirmScript so the new script gets this control as its this node.
        SetConfirmScript(static_cast<CMwCmdBlockMain*>(nod));
        return MwParam_Ok;
    }
    default:
        return CControl::VirtualSet(path, value);
    }
}

u32 CGameNameSelection::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CControl::ArchiveChunk(ar, chunkId);
    // Each read overwrites the fields in place; no redraw follows here.
    ControlArchiveRef(ar, m_Font, CPlugFont::ClassId);
    ar.ArchiveReal(&m_Height);
    ar.ArchiveReal(&m_RatioXY);
    for (f32& component : m_Color)
        ar.ArchiveReal(&component);
    ar.ArchiveReal(&m_Alpha);
    for (f32& component : m_FocusColor)
        ar.ArchiveReal(&component);
    ar.ArchiveReal(&m_FocusAlpha);
    // The script goes through a local so that, on a read, it is set through SetConfirmScript and
    // gets this control as its this node.
    CMwNodRef<CMwCmdBlockMain> script = m_ConfirmScript;
    ControlArchiveRef(ar, script, CMwCmdBlockMain::ClassId);
    if (!ar.IsWriting())
        SetConfirmScript(script.Get());
    return 0;
}

// ---------------------------------------------------------------------------
// The grid

bool CGameNameSelection::IsBuilt() const
{
    const CPlugTree* root = GetTree();
    // Built exactly when the root has NameLine + 1 = 38 children; any other count means not built.
    return root && root->GetChildCount() == static_cast<u32>(NameLine + 1);
}

void CGameNameSelection::BuildVisual()
{
    // All three must hold: the parent page has its menu, the item has no solid yet, and a font is
    // set.
    if (!ParentHasMenu(GetParent()) || GetItem()->GetSolid() || !m_Font)
        return;
    const GmVec2 size{m_Height, m_RatioXY};
    f32 color[4];
    f32 focusColor[4];
    GetColor(color);
    GetFocusColor(focusColor);
    // Cells are added in order, so child i is cell i, which DrawCell and UpdateVisual rely on.
    for (s32 i = 0; i < CharacterCount; ++i)
    {
        auto* tree = new CPlugTree; // the solid owns it once added
        // Cell 0 ("A") starts in the focus colour because the cursor is set to 0 below.
        m_Font->FillTextVisual(tree, 1, Characters + i, size, i == 0 ? focusColor : color, false);
        if (CPlugVisual* visual = tree->GetVisual())
            visual->SetUseColorVertex(true);
        AddTree(tree);
        tree->SetUseLocation(true);
        GmIso4 location = GmIso4Identity;
        // Cell i sits at column i % 10 and row i / 10, 1.2 × Height apart toward negative x and y.
        // With Height 0.04, cell 23 ("X") is at (-0.144, -0.096).
        location.SetTranslation(-1.2f * m_Height * static_cast<f32>(i % 10),
                                -1.2f * m_Height * static_cast<f32>(i / 10), 0.f);
        tree->SetLocation(location);
    }
    // The name line is added last, so it is child 37 (NameLine); it starts as one space.
    auto* line = new CPlugTree;
    m_Font->FillTextVisual(line, 1, " ", size, color, false);
    if (CPlugVisual* visual = line->GetVisual())
        visual->SetUseColorVertex(true);
    AddTree(line);
    line->SetUseLocation(true);
    GmIso4 location = GmIso4Identity;
    // With Height 0.04 it sits at (-0.08, -0.192), below the last row of cells at y = -0.144.
    location.SetTranslation(-2.f * m_Height, -4.8f * m_Height, 0.f);
    line->SetLocation(location);
    // Both start on cell 0, matching its focus colour; a cursor of 0 also turns on the key
    // handling.
    m_Cursor = 0;
    m_DrawnHighlight = 0;
    if (CPlugTree* root = GetTree())
    {
        // The bounding box must cover the new trees before the root is made pickable.
        root->UpdateBBox(true);
        root->SetFlag(CPlugTree::Flag_IsPickable, true);
    }
}

void CGameNameSelection::DrawCell(s32 cell, bool highlighted)
{
    // The name line (37) is not a cell; DrawNameLine draws it.
    if (!IsBuilt() || cell < 0 || cell >= CharacterCount)
        return;
    f32 color[4];
    if (highlighted)
        GetFocusColor(color);
    else
        GetColor(color);
    if (CPlugVisualTextQuaded* visual = TextVisualOf(GetTree()->GetChild(static_cast<u32>(cell))))
        visual->SetText(1, Characters + cell, GmVec2{m_Height, m_RatioXY}, color);
}

void CGameNameSelection::DrawNameLine()
{
    if (!IsBuilt())
        return;
    CPlugVisualTextQuaded* visual = TextVisualOf(GetTree()->GetChild(static_cast<u32>(NameLine)));
    if (!visual)
        return;
    // An empty name is drawn as one space with length 1.
    const bool empty = m_Name.IsEmpty();
    const char* text = empty ? " " : m_Name.GetText();
    f32 color[4];
    // The name line is in the focus colour while the cursor is on it.
    if (m_Cursor == NameLine)
        GetFocusColor(color);
    else
        GetColor(color);
    visual->SetText(empty ? 1 : m_Name.GetLength(), text, GmVec2{m_Height, m_RatioXY}, color);
}

void CGameNameSelection::MoveHighlight()
{
    // Nothing to redraw when the cursor is still on the drawn highlight.
    if (m_Cursor == m_DrawnHighlight)
        return;
    // DrawCell skips index 37, so when either end of the move is the name line, DrawNameLine below
    // redraws it with the right colour.
    DrawCell(m_DrawnHighlight, false);
    DrawCell(m_Cursor, true);
    DrawNameLine();
    if (CPlugTree* root = GetTree())
        root->UpdateBBox(true);
    // Records what is drawn, so the next move knows which cell to put back in the plain colour.
    m_DrawnHighlight = m_Cursor;
}

void CGameNameSelection::MoveCursorTo(s32 cell)
{
    // m_Cursor is below 0 only before the build; cell must be 0 to 37 (NameLine).
    if (!IsBuilt() || m_Cursor < 0 || cell < 0 || cell > NameLine)
        return;
    m_Cursor = cell;
    MoveHighlight();
}

void CGameNameSelection::UpdateVisual()
{
    if (!IsBuilt())
        return;
    CPlugTree* root = GetTree();
    // Positions are set again because Height may have changed.
    for (s32 i = 0; i < CharacterCount; ++i)
    {
        DrawCell(i, i == m_Cursor);
        GmIso4 location = GmIso4Identity;
        location.SetTranslation(-1.2f * m_Height * static_cast<f32>(i % 10),
                                -1.2f * m_Height * static_cast<f32>(i / 10), 0.f);
        root->GetChild(static_cast<u32>(i))->SetLocation(location);
    }
    DrawNameLine();
    root->UpdateBBox(true);
}

// ---------------------------------------------------------------------------
// Keys

void CGameNameSelection::Enter()
{
    if (m_Cursor == NameLine)
    {
        // Confirming leaves the name as it is.
        RunScript(m_ConfirmScript.Get());
        return;
    }
    if (m_Cursor == DeleteCell)
    {
        // The empty check keeps GetLength() - 1 from going below zero.
        if (m_Name.IsEmpty())
            return;
        // Rebuilds the name without its last character, e.g. "ABC" becomes "AB".
        const std::string shorter(m_Name.GetText(), m_Name.GetLength() - 1);
        m_Name = shorter.c_str();
    }
    else
    {
        // At 11 characters, typing is ignored but "<" still deletes.
        if (m_Name.GetLength() >= MaxNameLength)
            return;
        // A one-character string from the cell under the cursor, e.g. cell 26 gives "0".
        const char typed[2] = {Characters[m_Cursor], '\0'};
        m_Name << typed;
    }
    // Only the name line changed; the cells keep their colours.
    DrawNameLine();
    if (CPlugTree* root = GetTree())
        root->UpdateBBox(true);
}

void CGameNameSelection::UpdateFocused()
{
    // Without the control keys, or before the build (cursor -1), no key is taken.
    if (!CControlEngine::GetControlKeys() || m_Cursor < 0)
        return;
    // Enter wins; the else-if chain below lets at most one event act in a frame.
    if (CControlKeys::TakeEnter())
    {
        Enter();
        return;
    }
    s32 next = m_Cursor;
    // Each Take runs only when its move is possible (short-circuit), so an Up on the top row stays
    // untaken for other controls. Up moves a row, e.g. 23 to 13; from the name line it goes to "<"
    // (36).
    if (m_Cursor > 9 && CControlKeys::TakeUp())
        next = m_Cursor == NameLine ? DeleteCell : m_Cursor - 10;
    else if (m_Cursor < NameLine && CControlKeys::TakeDown())
        next = m_Cursor >= 30 ? NameLine : std::min(m_Cursor + 10, DeleteCell);
    else if (m_Cursor > 0 && CControlKeys::TakeLeft())
        next = m_Cursor - 1;
    else if (m_Cursor < NameLine && CControlKeys::TakeRight())
        next = m_Cursor + 1;
    else
        return;
    m_Cursor = next;
    MoveHighlight();
}
