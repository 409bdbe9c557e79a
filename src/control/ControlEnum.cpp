/*
 * Implements the enum control, which shows the name of the bound enum member's value and steps
 * that value. In mode 0 the control is a red box behind the value's item: an action calls Incr and
 * a right click calls Decr. In mode 1 it is a drop-down with fixed root child slots (background,
 * open button, value, a list of one row per value, a scroll column and up and down buttons), and
 * picks are told apart by root child index. UpdateVisual always rebuilds the whole tree through
 * BuildVisual, so stepping, refreshing, expanding and scrolling all end there, and the picked part
 * is found again by its path of child indices. m_EnumIndex is the state they share: StepTo and a
 * picked row write it through SetValue, and RefreshValue reads it in.
 */
#include "control/ControlEnum.h"

#include "audio/PlugSound.h"
#include "control/ControlArchive.h"
#include "control/ControlContainer.h"
#include "control/ControlKeys.h"
#include "control/ControlText.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwParamStruct.h"
#include "hms/HmsItem.h"
#include "light/GxLightAccess.h"
#include "plug/shader/PlugShader.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFont.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads2D.h"
#include "scene/Scene2d.h"
#include "scene/SceneSector.h"

#include <cstring>

MW_REGISTER_CLASS(CControlEnum, CControl)

struct CControlEnum::SMwMembers
{
    using C = CControlEnum;
    // Incr, Decr and UpdateVisual can be called as write-only action members.
    static inline CMwMemberInfoAction Incr =
        MwMemberAction(MemberIncr, "Incr", MW_ACTION(C, Incr), "Incr", MwAccess_Write);
    static inline CMwMemberInfoAction Decr =
        MwMemberAction(MemberDecr, "Decr", MW_ACTION(C, Decr), "Decr", MwAccess_Write);
    static inline CMwMemberInfoAction UpdateVisual = MwMemberAction(
        MemberUpdateVisual, "UpdateVisual", MW_ACTION(C, UpdateVisual), "UpdateVisual", MwAccess_Write);
    // EnumIndex has no VirtualSet flag; VirtualSet here handles only Color.
    static inline CMwMemberInfo EnumIndex =
        MwMemberValue(EMwType_Natural, MemberEnumIndex, "EnumIndex", MW_FIELD(C, m_EnumIndex), "Enum Index",
                      MwAccess_Read | MwAccess_Write);
    // Only the first three floats of m_Color are published; the alpha is kept.
    static inline CMwMemberInfo Color =
        MwMemberValue(EMwType_Color, MemberColor, "Color", MW_FIELD_HEAD(C, m_Color, f32[3]), "Color",
                      MwAccess_Read | MwAccess_VirtualSet);
    static inline CMwMemberInfo* const Table[] = {&Incr, &Decr, &UpdateVisual, &EnumIndex, &Color};
};
MW_REGISTER_MEMBERS(CControlEnum, CControlEnum::SMwMembers::Table)

namespace
{
// Vertex colors of the box and drop-down parts; they are switched on for drawing only when there
// is no normal shader.
constexpr f32 Red[4] = {1.f, 0.f, 0.f, 1.f};
constexpr f32 Blue[4] = {0.f, 0.f, 1.f, 1.f};
constexpr f32 Green[4] = {0.f, 1.f, 0.f, 1.f};
constexpr f32 Yellow[4] = {1.f, 1.f, 0.f, 1.f};
constexpr f32 Cyan[4] = {0.f, 1.f, 1.f, 1.f};
constexpr f32 Grey[4] = {0.5f, 0.5f, 0.5f, 1.f};
// Depth of the list and the scroll buttons in front of the chooser.
constexpr f32 ListDepth = -0.05f;
// Rows and scroll buttons are placed at this depth; the list that holds the rows is placed at
// ListDepth.
constexpr f32 RowDepth = -0.15f;

void LogEnumError(const char* text)
{
    LogLine.Clear();
    LogLine << text << "\r\n";
    LogFlush();
}

// An identity isometry with only a translation.
GmIso4 Translation(f32 x, f32 y, f32 z)
{
    GmIso4 location;
    location.SetIdentity();
    location.SetTranslation(x, y, z);
    return location;
}

// The tree placed at a translation, its location switched on.
void PlaceAt(CPlugTree& tree, f32 x, f32 y, f32 z)
{
    tree.SetLocation(Translation(x, y, z));
    tree.SetUseLocation(true);
}

// Depth-first search by pointer: true when the node is the tree itself or any tree under it.
bool HoldsUnder(const CPlugTree& tree, const CPlugTree* node)
{
    if (&tree == node)
        return true;
    for (u32 i = 0; i < tree.GetChildCount(); ++i)
        if (const CPlugTree* child = tree.GetChild(i); child && HoldsUnder(*child, node))
            return true;
    return false;
}

// The child indices that lead from the tree down to the node (pointers
// compared only); false when the node is not under the tree.
bool PathTo(const CPlugTree& tree, const CPlugTree* node, std::vector<u32>& path)
{
    if (&tree == node)
        return true;
    for (u32 i = 0; i < tree.GetChildCount(); ++i)
    {
        const CPlugTree* child = tree.GetChild(i);
        // The index is pushed before descending and popped on a miss, so the path holds only the
        // route found. Example: the second child of the first child gives {0, 1}.
        path.push_back(i);
        if (child && PathTo(*child, node, path))
            return true;
        path.pop_back();
    }
    return false;
}

// The node at the end of a path of child indices; null when it leads nowhere.
CPlugTree* Follow(CPlugTree* tree, const std::vector<u32>& path)
{
    for (u32 index : path)
        tree = tree && index < tree->GetChildCount() ? tree->GetChild(index) : nullptr;
    return tree;
}
} // namespace

// The label starts as "Enum" and is shown until a value's name replaces it.
CControlEnum::CControlEnum() : m_Label("Enum") {}

CControlEnum::~CControlEnum() = default;

// ---------------------------------------------------------------------------
// Members and chunks

u32 CControlEnum::VirtualSet(CMwMemberPath* path, const void* value)
{
    // Only Color is handled here; every other member goes to the control.
    if (MwCurrentMemberId(path) != MemberColor)
        return CControl::VirtualSet(path, value);
    f32 color[3];
    // The current rgb is passed so ControlTakeColor has the values that are not being written.
    const f32 current[3] = {m_Color[0], m_Color[1], m_Color[2]};
    if (!ControlTakeColor(current, path, value, color))
        return MwParam_NullOrRange;
    for (u32 i = 0; i < 3; ++i)
        m_Color[i] = color[i];
    // The color is applied by a full rebuild.
    UpdateVisual();
    return MwParam_Ok;
}

void CControlEnum::ArchiveIcons(CClassicArchive& ar)
{
    const u32 count = ControlArchiveCount(ar, GetIconCount(), ControlNodRefBytes, "enum icons");
    // Kept entries stay, extra ones go, new ones start null; then every
    // entry takes the reference read.
    if (!ar.IsWriting())
        m_Icons.resize(count);
    // Every entry, kept or new, then reads or writes its reference.
    for (CMwNodRef<CPlugSolid>& icon : m_Icons)
        ControlArchiveRef(ar, icon, CPlugSolid::ClassId);
}

void CControlEnum::ArchiveListLayout(CClassicArchive& ar, bool margins)
{
    // Shaders, visible row count and half width are always archived; the margins only when asked.
    ControlArchiveRef(ar, m_NormalShader, CPlugShader::ClassId);
    ControlArchiveRef(ar, m_FocusShader, CPlugShader::ClassId);
    ar.ArchiveNat32(&m_VisibleRows);
    ar.ArchiveReal(&m_HalfWidth);
    if (!margins)
        return;
    ar.ArchiveReal(&m_MarginX);
    ar.ArchiveReal(&m_MarginY);
}

u32 CControlEnum::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    // The first chunk archives four color floats, alpha included, even though the member publishes
    // three.
    case ClassId:
        ControlArchiveRef(ar, m_Font, CPlugFont::ClassId);
        ar.ArchiveReal(&m_Height);
        ar.ArchiveReal(&m_RatioXY);
        ar.ArchiveReal(m_Color, 4);
        ar.ArchiveBool(&m_Wrap);
        ControlArchiveRef(ar, m_ValueSound, CPlugSound::ClassId);
        return 0;
    // Chunks +1 and +2 differ only in whether the mode is archived before the display and icons.
    case ClassId + 1:
        ar.ArchiveNat32(&m_Mode);
        ar.ArchiveNat32(&m_Display);
        ArchiveIcons(ar);
        return 0;
    case ClassId + 2:
        ar.ArchiveNat32(&m_Display);
        ArchiveIcons(ar);
        return 0;
    // Chunks +3 and +4 archive the list layout only in mode 1, with margins only in +4; chunk +5
    // archives it with margins in any mode.
    case ClassId + 3:
    case ClassId + 4:
        ar.ArchiveNat32(&m_Mode);
        if (m_Mode == 1)
            ArchiveListLayout(ar, chunkId == ClassId + 4);
        return 0;
    case ClassId + 5:
        ar.ArchiveNat32(&m_Mode);
        ArchiveListLayout(ar, true);
        return 0;
    default:
        return CControl::ArchiveChunk(ar, chunkId);
    }
}

// ---------------------------------------------------------------------------
// Values

bool CControlEnum::IsBound() const
{
    // GetMemberPath is not const, hence the cast.
    return GetNod() && const_cast<CControlEnum*>(this)->GetMemberPath().GetCount() > 0;
}

const CMwMemberInfoEnum* CControlEnum::GetEnumMember() const
{
    const CMwMemberInfo* member = GetBindableMember();
    // AsEnum gives null for a member that is not an enum.
    return member ? member->AsEnum() : nullptr;
}

u32 CControlEnum::GetValueCount() const
{
    const CMwMemberInfoEnum* member = GetEnumMember();
    // An enum member without value names counts as having no values.
    return member && member->m_ValueNames ? member->m_ValueCount : 0;
}

const char* CControlEnum::GetValueText(s32 index) const
{
    const CMwMemberInfoEnum* member = GetEnumMember();
    const u32 count = GetValueCount();
    if (!member || count == 0)
        return nullptr;
    const s64 n = count;
    // The double modulo brings negative indices into range: index -1 with 5 values gives ((-1 % 5)
    // + 5) % 5 = 4.
    const s64 wrapped = ((static_cast<s64>(index) % n) + n) % n;
    return member->m_ValueNames[wrapped];
}

bool CControlEnum::CanIncr() const
{
    if (IsReadOnly())
        return false;
    const u32 count = GetValueCount();
    if (count == 0)
        return false;
    // Without wrapping, the index stops at the last value; an index past the list cannot step up.
    return m_Wrap != 0 || m_EnumIndex < count - 1;
}

bool CControlEnum::CanDecr() const
{
    if (IsReadOnly())
        return false;
    const u32 count = GetValueCount();
    if (count == 0)
        return false;
    // No value (-1, or one beyond the list) steps down only by wrapping.
    return m_Wrap != 0 || (m_EnumIndex != 0 && m_EnumIndex < count);
}

void CControlEnum::StepTo(u32 index)
{
    // The index is set first, so the label, the rebuilt trees and the written value agree.
    m_EnumIndex = index;
    if (const char* text = GetValueText(static_cast<s32>(index)))
        m_Label = CFastString(text);
    UpdateVisual();
    // The new index is written to the bound member after the redraw.
    SetValue(&m_EnumIndex);
    if (CPlugSound* sound = m_ValueSound.Get())
    {
        // The value sound plays once, not looped.
        sound->SetIsLooping(false);
        PlaySound(sound);
    }
}

void CControlEnum::Incr()
{
    if (GetMemberPath().GetCount() == 0 || !CanIncr())
        return;
    const u32 count = GetValueCount();
    // Past the last value the index wraps to 0, which CanIncr allows only with wrapping. Example:
    // 3 values at index 2 step to 0.
    StepTo(m_EnumIndex < count - 1 ? m_EnumIndex + 1 : 0);
}

void CControlEnum::Decr()
{
    if (GetMemberPath().GetCount() == 0 || !CanDecr())
        return;
    const u32 count = GetValueCount();
    // An index of 0 or one outside the list goes to the last value; with 3 values, 0 steps to 2.
    StepTo(m_EnumIndex != 0 && m_EnumIndex < count ? m_EnumIndex - 1 : count - 1);
}

void CControlEnum::RefreshValue()
{
    if (!IsBound())
        return;
    CMwValueHolder value;
    if (!GetValue(&value) || !value.m_Value)
        return;
    const u32 read = *static_cast<const u32*>(value.m_Value);
    // An unchanged value causes no rebuild, so a per-frame refresh costs nothing then.
    if (read == m_EnumIndex)
        return;
    m_EnumIndex = read;
    // With no values the label is emptied; a value outside the list leaves the former label.
    if (GetValueCount() == 0)
        m_Label = CFastString("");
    else if (read < GetValueCount())
        if (const char* text = GetValueText(static_cast<s32>(read)))
            m_Label = CFastString(text);
    UpdateVisual();
}

bool CControlEnum::CanBindMember()
{
    const CMwMemberInfo* member = GetBindableMember();
    // Only enum members can be bound.
    return member && member->m_TypeCode == EMwType_Enum;
}

void CControlEnum::SetFontAndLayout(CPlugFont* font, const GmVec2& size, u32 mode, u32 display)
{
    m_Font = font ? font : ControlDefaultFont();
    // size.x is the text height and size.y the ratio.
    m_Height = size.x;
    m_RatioXY = size.y;
    m_Mode = mode;
    m_Display = display;
}

void CControlEnum::SetValueSound(CPlugSound* sound)
{
    m_ValueSound = sound;
}

void CControlEnum::SetIcons(const std::vector<CPlugSolid*>& icons)
{
    m_Icons.assign(icons.begin(), icons.end());
}

void CControlEnum::SetNormalShader(CPlugShader* shader, bool redraw)
{
    // Setting the same shader again causes no rebuild.
    if (shader == m_NormalShader.Get())
        return;
    m_NormalShader = shader;
    if (redraw)
        UpdateVisual();
}

void CControlEnum::SetFocusShader(CPlugShader* shader)
{
    // No redraw; the next rebuild or focus change uses the shader.
    m_FocusShader = shader;
}

// ---------------------------------------------------------------------------
// Trees

CPlugTree* CControlEnum::GetRootTree() const
{
    // With a solid of its own, the item's tree is not this control's to build on.
    return HasFlag(Flag_HasSolid) ? nullptr : GetTree();
}

CPlugTree* CControlEnum::MakeItemTree(u32 index)
{
    CPlugTree* icon = nullptr;
    // Display 0 gives text only, 1 the icon only, 2 and above both.
    if (m_Display >= 1)
    {
        CPlugSolid* solid = index < GetIconCount() ? GetIcon(index) : nullptr;
        if (solid)
        {
            // Each item gets a fresh instance of the icon, and its tree is detached from that
            // instance.
            CMwNodRef<CPlugSolid> instance = solid->Instantiate();
            icon = instance->DetachTree();
        }
        else
        {
            CFastString text;
            text.Format("Enum creation error : not enough icons (Index %u).", index);
            LogEnumError(text.GetText());
        }
    }
    CPlugTree* text = nullptr;
    if (m_Display != 1)
    {
        if (!m_Font)
            LogEnumError("Enum creation error : no font");
        else
        {
            const char* shown = m_Label.GetText();
            // A bound value's own name takes the place of the label; NoValue or an index outside
            // the list shows m_Label.
            if (index != NoValue && index < GetValueCount() && IsBound())
                if (const char* valueText = GetValueText(static_cast<s32>(index)))
                    shown = valueText;
            shown = shown ? shown : "";
            text = new CPlugTree;
            m_Font->FillTextTree(text, static_cast<u32>(std::strlen(shown)), shown,
                                 GmVec2{m_Height, m_RatioXY}, m_Color, false);
        }
    }
    // Text trees are kept so SetTextColor can recolor them without a rebuild.
    if (text)
        m_TextTrees.emplace_back(text);
    CPlugTree* item = nullptr;
    // Icon and text get a common parent, one of them stands alone, and with neither an empty tree
    // is made, so callers always get a tree.
    if (icon && text)
    {
        item = new CPlugTree;
        item->AddChild(icon);
        item->AddChild(text);
    }
    else if (icon || text)
        item = icon ? icon : text;
    else
        item = new CPlugTree;
    item->UpdateBBox(true);
    return item;
}

CPlugTree* CControlEnum::MakeQuadTree(const GmVec2& center, f32 width, f32 height, const f32 (&color)[4],
                                      const GmVec2& uvA, const GmVec2& uvB)
{
    CMwNodRef<CPlugVisualQuads2D> quad = new CPlugVisualQuads2D;
    quad->SetQuadCount(1);
    quad->SetQuadCentered(center.x, center.y, width, height, color, 0);
    auto* tree = new CPlugTree;
    // With a normal shader the quad takes texture coordinates from the rectangle uvA to uvB;
    // without one it draws its vertex color.
    if (CPlugShader* shader = m_NormalShader.Get())
    {
        // Corner by corner, in vertex order: (A.u, A.v), (B.u, A.v),
        // (A.u, B.v), (B.u, B.v).
        quad->AddTexCoords(1.f, 1.f, 0.f, 0.f);
        quad->SetQuadTexCoords(0, GmVec2{uvA.x, uvB.y}, GmVec2{uvB.x, uvA.y});
        tree->SetVisual(quad.Get(), shader, false);
    }
    else
    {
        quad->SetUseColorVertex(true);
        tree->SetVisual(quad.Get(), nullptr, false);
    }
    return tree;
}

bool CControlEnum::HoldsTree(const CPlugTree* tree) const
{
    const CPlugTree* root = GetRootTree();
    return root && tree && HoldsUnder(*root, tree);
}

s32 CControlEnum::RootChildOf(const CPlugTree* tree) const
{
    const CPlugTree* root = GetRootTree();
    if (!root || !tree)
        return NoChild;
    // The index of the top-level child that holds the tree; NoChild when none does.
    for (u32 i = 0; i < root->GetChildCount(); ++i)
        if (const CPlugTree* child = root->GetChild(i); child && HoldsUnder(*child, tree))
            return static_cast<s32>(i);
    return NoChild;
}

void CControlEnum::BuildVisual()
{
    // Modes above 1 and items with their own solid get no trees.
    if (HasFlag(Flag_HasSolid) || m_Mode > 1)
        return;
    // The picked part is found again in the new trees, at the same place.
    std::vector<u32> pickedPath;
    CPlugTree* former = GetRootTree();
    // The path of the picked part is taken from the former root before that root is replaced.
    const bool picked = former && GetPickedItem() && PathTo(*former, GetPickedItem(), pickedPath);
    m_TextTrees.clear();
    auto* root = new CPlugTree;
    // m_BuiltRoot lets SetTextColor tell whether the current root is still the one whose text
    // trees it holds.
    m_BuiltRoot = root;
    CPlugTree* value = MakeItemTree(m_EnumIndex);
    if (m_Mode == 0)
    {
        const GmBox& box = value->GetBBox();
        const GmVec3& c = box.m_Center;
        const GmVec3& h = box.m_HalfSize;
        // A positive m_HalfWidth fixes the width; otherwise the width follows the value plus the
        // margin. The right edge stays on the value's right edge plus the margin, so a wider fixed
        // box grows left. Example: value centre 0, half 0.1, margin 0.02, fixed 0.3 give right
        // 0.12 and a quad centred at -0.18.
        const f32 hw = m_HalfWidth > 0.f ? m_HalfWidth : h.x + m_MarginX;
        const f32 hh = h.y + m_MarginY;
        const f32 right = c.x + h.x + m_MarginX;
        root->AddChild(
            MakeQuadTree(GmVec2{right - hw, c.y}, 2 * hw, 2 * hh, Red, GmVec2{0.f, 0.5f}, GmVec2{0.5f, 1.f}));
        root->AddChild(value);
    }
    else
        BuildDropDown(*root, value);
    // Each top-level part is pickable, so a pick reports which part was hit.
    for (u32 i = 0; i < root->GetChildCount(); ++i)
        root->GetChild(i)->SetFlag(CPlugTree::Flag_IsPickable, true);
    SetTree(root);
    root->UpdateBBox(true);
    root->SetFlag(CPlugTree::Flag_IsPickable, true);
    if (CHmsItem* item = GetItem())
        item->SetPickable();
    // The base setter is used, which skips this class's button shading; m_Highlighted already
    // shaded the button while building.
    CControl::SetPickedItem(picked ? Follow(root, pickedPath) : nullptr);
}

void CControlEnum::BuildDropDown(CPlugTree& root, CPlugTree* value)
{
    const GmBox valueBox = value->GetBBox();
    const GmVec3& c = valueBox.m_Center;
    const GmVec3& h = valueBox.m_HalfSize;
    // The parts go in fixed slots, so a root child index names the part.
    CPlugTree* children[ChildCount] = {};
    children[ChildValue] = value;
    const bool open = m_Open != 0;
    if (IsBound())
    {
        const f32 mx = m_MarginX;
        const f32 my = m_MarginY;
        const f32 hw = m_HalfWidth > 0.f ? m_HalfWidth : h.x + mx;
        const f32 hh = h.y + my;
        const f32 right = c.x + h.x + mx;
        // The open button is square with the box's height and its right edge touches the box's
        // left edge (right - 2 * hw).
        const f32 buttonX = right - 2 * hw - hh;
        children[ChildBackground] =
            MakeQuadTree(GmVec2{right - hw, c.y}, 2 * hw, 2 * hh, Red, GmVec2{0.f, 0.5f}, GmVec2{0.5f, 1.f});
        children[ChildOpen] =
            MakeQuadTree(GmVec2{buttonX, c.y}, 2 * hh, 2 * hh, Blue, GmVec2{0.5f, 0.5f}, GmVec2{1.f, 1.f});
        // The rows: each lined up on the value's +x edge, below the value,
        // the visible window stacked from the first shown row.
        const u32 count = GetValueCount();
        std::vector<CPlugTree*> rows;
        rows.reserve(count);
        f32 height = 0.f;
        for (u32 i = 0; i < count; ++i)
        {
            CPlugTree* row = MakeItemTree(i);
            const GmBox box = row->GetBBox();
            if (!row->UsesLocation())
                PlaceAt(*row, 0.f, 0.f, 0.f);
            GmIso4 location = row->GetLocation();
            // The row's right edge is lined up with the value's right edge; a row whose right edge
            // is at 0.05 under a value ending at 0.12 moves by 0.07.
            location.m_Trans.x += (c.x + h.x) - (box.m_Center.x + box.m_HalfSize.x);
            // height sums the shown rows above, so each shown row goes one pitch (its height plus
            // two margins) lower; hidden rows do not move the offset.
            location.m_Trans.y += -2 * my - h.y - height - box.m_HalfSize.y;
            location.m_Trans.z += RowDepth;
            row->SetLocation(location);
            // The shown window is [m_FirstRow, m_FirstRow + m_VisibleRows): first 2 and 3 rows
            // show values 2, 3 and 4.
            const bool shown = i >= m_FirstRow && i - m_FirstRow < m_VisibleRows;
            row->SetFlag(CPlugTree::Flag_IsVisible, shown);
            if (shown)
                height += 2 * (box.m_HalfSize.y + my);
            rows.push_back(row);
        }
        // The list quad spans the height of the shown rows, just below the box.
        CPlugTree* list = MakeQuadTree(GmVec2{right - hw, c.y - hh - height / 2}, 2 * hw, height, Green,
                                       GmVec2{0.f, 0.f}, GmVec2{0.5f, 0.5f});
        for (CPlugTree* row : rows)
            list->AddChild(row);
        // The list is put at ListDepth so it draws in front of the chooser.
        PlaceAt(*list, 0.f, 0.f, ListDepth);
        children[ChildList] = list;
        children[ChildScrollColumn] = MakeQuadTree(GmVec2{buttonX, c.y - hh - height / 2}, 2 * hh, height,
                                                   Yellow, GmVec2{0.5f, 0.f}, GmVec2{0.75f, 0.5f});
        children[ChildScrollUp] = MakeQuadTree(GmVec2{buttonX, c.y - 2 * hh}, 2 * hh, 2 * hh, Cyan,
                                               GmVec2{0.75f, 0.25f}, GmVec2{1.f, 0.5f});
        children[ChildScrollDown] = MakeQuadTree(GmVec2{buttonX, c.y - height}, 2 * hh, 2 * hh, Grey,
                                                 GmVec2{0.75f, 0.f}, GmVec2{1.f, 0.25f});
        // Scroll buttons show only while open and when more values exist than rows fit.
        const bool scrolls = open && m_VisibleRows < count;
        children[ChildScrollUp]->SetFlag(CPlugTree::Flag_IsVisible, scrolls);
        children[ChildScrollDown]->SetFlag(CPlugTree::Flag_IsVisible, scrolls);
    }
    else
    {
        // Around the label alone, without margins or fixed width.
        const f32 buttonX = c.x - h.x - h.y;
        const f32 listY = c.y - h.y - h.x;
        children[ChildBackground] =
            MakeQuadTree(GmVec2{c.x, c.y}, 2 * h.x, 2 * h.y, Red, GmVec2{0.f, 0.5f}, GmVec2{0.5f, 1.f});
        children[ChildOpen] =
            MakeQuadTree(GmVec2{buttonX, c.y}, 2 * h.y, 2 * h.y, Blue, GmVec2{0.5f, 0.5f}, GmVec2{1.f, 1.f});
        children[ChildList] =
            MakeQuadTree(GmVec2{c.x, listY}, 2 * h.x, 2 * h.x, Green, GmVec2{0.f, 0.f}, GmVec2{0.5f, 0.5f});
        children[ChildScrollColumn] = MakeQuadTree(GmVec2{buttonX, listY}, 2 * h.y, 2 * h.x, Yellow,
                                                   GmVec2{0.5f, 0.f}, GmVec2{1.f, 0.5f});
        children[ChildScrollUp] = MakeQuadTree(GmVec2{buttonX, c.y - 2 * h.y}, 2 * h.y, 2 * h.y, Cyan,
                                               GmVec2{0.75f, 0.25f}, GmVec2{1.f, 0.5f});
        children[ChildScrollDown] = MakeQuadTree(GmVec2{buttonX, c.y - 2 * h.x}, 2 * h.y, 2 * h.y, Grey,
                                                 GmVec2{0.75f, 0.f}, GmVec2{1.f, 0.25f});
        children[ChildScrollUp]->SetFlag(CPlugTree::Flag_IsVisible, false);
        children[ChildScrollDown]->SetFlag(CPlugTree::Flag_IsVisible, false);
    }
    // The scroll buttons sit at RowDepth in both layouts.
    PlaceAt(*children[ChildScrollUp], 0.f, 0.f, RowDepth);
    PlaceAt(*children[ChildScrollDown], 0.f, 0.f, RowDepth);
    children[ChildList]->SetFlag(CPlugTree::Flag_IsVisible, open);
    children[ChildScrollColumn]->SetFlag(CPlugTree::Flag_IsVisible, open);
    // The highlighted button is shaded again in the rebuilt tree.
    if (m_Highlighted != NoChild && m_FocusShader)
        children[m_Highlighted]->SetShader(m_FocusShader.Get());
    // The slot order becomes the root's child order.
    for (CPlugTree* child : children)
        root.AddChild(child);
}

void CControlEnum::UpdateVisual()
{
    BuildVisual();
    // After the rebuild, a focused drop-down gets the focus shader back on its first child.
    if (m_Mode != 1 || !IsFocused() || !m_FocusShader)
        return;
    if (CPlugTree* root = GetRootTree(); root && root->GetChildCount() > 0)
        root->GetChild(0)->SetShader(m_FocusShader.Get());
}

void CControlEnum::SetTextColor(const f32 (&color)[4])
{
    // All four components are taken, alpha included.
    for (u32 i = 0; i < 4; ++i)
        m_Color[i] = color[i];
    CPlugTree* root = GetRootTree();
    // When the root was not built here, or has been replaced, a full rebuild applies the color.
    if (!root || root != m_BuiltRoot.Get())
    {
        UpdateVisual();
        return;
    }
    for (const CMwNodRef<CPlugTree>& text : m_TextTrees)
    {
        // Every visual under each text tree has its vertices recolored in place.
        for (s32 counter = text->WalkVisualsBegin(); counter >= 0;)
            if (CPlugVisual* visual = text->WalkVisualsNext(counter))
                visual->SetVerticesColor(m_Color[0], m_Color[1], m_Color[2], m_Color[3]);
        text->WalkEnd();
    }
}

// ---------------------------------------------------------------------------
// Focus, picking and actions

void CControlEnum::OnFocusGained()
{
    CControl::OnFocusGained();
    // The first root child shows the focus.
    if (CPlugTree* root = GetRootTree(); m_FocusShader && root && root->GetChildCount() > 0)
        root->GetChild(0)->SetShader(m_FocusShader.Get());
}

void CControlEnum::OnFocusLost()
{
    CControl::OnFocusLost();
    // The first root child is set back to the normal shader.
    if (CPlugTree* root = GetRootTree(); m_NormalShader && root && root->GetChildCount() > 0)
        root->GetChild(0)->SetShader(m_NormalShader.Get());
}

void CControlEnum::UpdateFocused()
{
    CControl::UpdateFocused();
    if (GetMemberPath().GetCount() == 0)
        return;
    // Left steps up and right steps down; at most one step per frame.
    if (CControlKeys::TakeLeft())
        Incr();
    else if (CControlKeys::TakeRight())
        Decr();
}

void CControlEnum::SetPickedItem(CPlugTree* tree)
{
    // Picking the same tree again changes nothing.
    if (tree == GetPickedItem())
        return;
    CPlugTree* root = GetRootTree();
    // Button shading applies only to the full drop-down layout.
    if (root && root->GetChildCount() == ChildCount)
    {
        const auto isButton = [](s32 index)
        { return index == ChildOpen || index == ChildScrollUp || index == ChildScrollDown; };
        // The former tree is compared by pointer only: it may be gone.
        const s32 previous = root->GetChildIndex(GetPickedItem());
        // The formerly picked button goes back to the normal shader.
        if (isButton(previous) && m_NormalShader)
            root->GetChild(static_cast<u32>(previous))->SetShader(m_NormalShader.Get());
        m_Highlighted = NoChild;
        // A newly picked button is shaded and remembered, so rebuilds keep its highlight.
        const s32 next = tree ? root->GetChildIndex(tree) : NoChild;
        if (isButton(next) && m_FocusShader)
        {
            tree->SetShader(m_FocusShader.Get());
            m_Highlighted = next;
        }
    }
    CControl::SetPickedItem(tree);
}

void CControlEnum::DoAction()
{
    CPlugTree* picked = GetPickedItem();
    // A tree of a visual since rebuilt is no longer ours to follow.
    if (!picked || !HoldsTree(picked))
        return;
    // In mode 0 the whole control steps up; the focus is re-applied because stepping rebuilt the
    // trees.
    if (m_Mode == 0)
    {
        Incr();
        OnFocusGained();
        return;
    }
    if (m_Mode != 1)
        return;
    CPlugTree* root = GetRootTree();
    // Only the full drop-down layout can be told apart by child index.
    if (root->GetChildCount() != ChildCount)
        return;
    const s32 child = root->GetChildIndex(picked);
    if (m_Open)
    {
        if (child == ChildOpen)
            ToggleDropDown();
        else if (child == ChildScrollUp)
            ScrollUp();
        else if (child == ChildScrollDown)
            ScrollDown();
        else
        {
            CPlugTree* list = root->GetChild(ChildList);
            // A row is either a child of the list or, for rows with icon and text, the parent of
            // the picked tree.
            CPlugTree* row = picked->GetParent() == list ? picked : nullptr;
            if (!row && picked->GetParent() && picked->GetParent()->GetParent() == list)
                row = picked->GetParent();
            if (!row)
                return;
            // Rows were added in value order, so the row's index in the list is the value's index.
            m_EnumIndex = static_cast<u32>(list->GetChildIndex(row));
            // The value is written directly, without StepTo, so no sound plays and the label is
            // not changed here.
            SetValue(&m_EnumIndex);
            ToggleDropDown();
        }
        return;
    }
    // While closed, the open button opens the list, and the background or any part of the value
    // steps up.
    if (child == ChildOpen)
        ToggleDropDown();
    else if (child == ChildBackground || RootChildOf(picked) == static_cast<s32>(ChildValue))
        Incr();
}

void CControlEnum::OnRightDown()
{
    if (m_Mode == 0)
    {
        Decr();
        OnFocusGained();
        return;
    }
    // An open drop-down ignores the right button.
    if (m_Mode != 1 || m_Open)
        return;
    CPlugTree* root = GetRootTree();
    CPlugTree* picked = GetPickedItem();
    if (!root || root->GetChildCount() != ChildCount || !picked || !HoldsTree(picked))
        return;
    const s32 child = RootChildOf(picked);
    if (child == ChildBackground || child == ChildValue)
        Decr();
}

void CControlEnum::ToggleDropDown()
{
    // Before opening, the parent collapses its other controls.
    if (!m_Open && GetParent())
        GetParent()->CollapseAll();
    SetExpanded(m_Open == 0);
}

void CControlEnum::SetExpanded(bool expanded)
{
    if ((m_Open != 0) == expanded)
        return;
    m_Open = expanded ? 1u : 0u;
    CSceneSector* sector = GetSector();
    // Only in a 2D scene is the control re-added, so the open list draws over its siblings.
    if (expanded && sector && sector->GetScene() && sector->GetScene()->IsKindOf(CScene2d::ClassId))
    {
        // Added again last, so that the open list draws over its siblings.
        CMwNodRef<CControlEnum> self(this);
        const GmIso4* at = GetLocation(sector);
        GmIso4 location;
        if (at)
            location = *at;
        else
            location.SetIdentity();
        // The reference taken above keeps the control alive while it is detached and added again.
        Detach();
        sector->AddMobil(this, location);
        // Entering the scene installs the refresh command again; a focused
        // control does not re-read its member.
        if (IsFocused() && GetRefreshCmd())
            GetRefreshCmd()->Uninstall();
    }
    // The rebuild shows or hides the list for the new state.
    UpdateVisual();
}

void CControlEnum::ScrollUp()
{
    // Scrolling stops at the first row.
    if (m_FirstRow == 0)
        return;
    --m_FirstRow;
    UpdateVisual();
}

void CControlEnum::ScrollDown()
{
    // Scrolling stops once the window shows the last value; the u64 sum cannot overflow. With 5
    // values and 3 rows the first row reaches 2 at most.
    if (!IsBound() || static_cast<u64>(m_FirstRow) + m_VisibleRows >= GetValueCount())
        return;
    ++m_FirstRow;
    UpdateVisual();
}
