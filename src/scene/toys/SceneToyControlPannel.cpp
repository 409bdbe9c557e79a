/*
 * Builds and drives a grid panel of items within the square from -1 to 1. Build creates the scroll
 * root, the item container and, when asked, a title, a selector and scroll arrows. FillItems makes
 * one frame per item and places the frames in cells, and a provider that the owner supplies fills
 * each item's content and label. Update loads items lazily, one visible item per call, unless
 * Option_LoadAtCreation loads all of them at once; the motion solid is refreshed once every item
 * is in. Scrolling moves the scroll root, which carries the items and the selector, and pick
 * events map a picked frame back to its item index.
 */
#include "scene/toys/SceneToyControlPannel.h"

#include "foundation/cmd/MwCmdBufferCore.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/text/PlugFont.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads.h"
#include "plug/visual/PlugVisualTriangles.h"
#include "scene/ScenePickEvent.h"
#include "system/SystemNodArchive.h"

#include <algorithm>
#include <cmath>
#include <cstring>

MW_REGISTER_CLASS(CSceneToyControlPannel, CSceneToy)

namespace
{
constexpr f32 PannelGrey[4] = {0.5f, 0.5f, 0.5f, 0.5f};
constexpr f32 PannelWhite[4] = {1.f, 1.f, 1.f, 1.f};
// Depth given to the title, the selector and the arrows, so they sit apart from the item frames,
// which are placed at z 0.
constexpr f32 TopDepth = -0.99f;
// Whether a content's box is square enough to need no background.
constexpr f32 SquareTolerance = 0.00001f;

// Shared by every panel: each panel's Update advances it once per elapsed second, and every
// animated content shows the child it picks.
u32 s_BlinkCounter = 0;

CPlugTree* NewTree(bool useLocation, bool visible, bool pickable)
{
    auto* tree = new CPlugTree; // owned by its parent or the solid
    tree->SetUseLocation(useLocation);
    tree->SetFlag(CPlugTree::Flag_IsVisible, visible);
    tree->SetFlag(CPlugTree::Flag_IsPickable, pickable);
    return tree;
}

void SetTranslation(CPlugTree* tree, f32 x, f32 y, f32 z)
{
    // Only the translation changes; the location's rotation and scale are kept.
    GmIso4 location = tree->GetLocation();
    location.SetTranslation(x, y, z);
    tree->SetLocation(location);
}

void SetTranslationX(CPlugTree* tree, f32 x)
{
    // Only x changes; y and z of the translation are kept.
    GmIso4 location = tree->GetLocation();
    location.m_Trans.x = x;
    tree->SetLocation(location);
}

GmIso4 UniformScaleAt(f32 s, f32 x, f32 y, f32 z)
{
    GmIso4 location;
    location.SetScale(s, {x, y, z});
    return location;
}

// NormalizeNs on for generic shaders and no picking, on the tree and below.
void PrepareContent(CPlugTree* tree)
{
    s32 counter = tree->WalkAllBegin();
    while (counter != -1)
    {
        CPlugTree* node = tree->WalkAllNext(counter);
        if (!node)
            break;
        CPlugShader* shader = node->GetShader();
        if (shader && shader->IsKindOf(CPlugShaderGeneric::ClassId))
            static_cast<CPlugShaderGeneric*>(shader)->SetNormalizeNs(true);
        // This leaves item frames as the only pickable trees of an item, which FindItemOf relies
        // on.
        node->SetFlag(CPlugTree::Flag_IsPickable, false);
    }
    // Closes the walk begun above, also when it stopped early on a null node.
    tree->WalkEnd();
}

// The x centre of the box of the tree's visual (0 without one).
f32 VisualCentreX(const CPlugTree* tree)
{
    const CPlugVisual* visual = tree ? tree->GetVisual() : nullptr;
    return visual ? visual->GetBBox().m_Center.x : 0.f;
}
} // namespace

struct CSceneToyControlPannel::SMwMembers
{
    using C = CSceneToyControlPannel;
    // A write through this member stores the index only.
    static inline CMwMemberInfo SelectedIndex =
        MwMemberValue(EMwType_Natural, Member_SelectedIndex, "SelectedIndex", MW_FIELD(C, m_SelectedIndex),
                      "SelIndex", MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo* const Table[] = {&SelectedIndex};
};
MW_REGISTER_MEMBERS(CSceneToyControlPannel, CSceneToyControlPannel::SMwMembers::Table)

CSceneToyControlPannel::CSceneToyControlPannel() = default;

CSceneToyControlPannel::~CSceneToyControlPannel()
{
    m_Items.clear(); // the trees go with the solid
    m_Animated.SetCount(0);
}

u32 CSceneToyControlPannel::GetBlinkCounter()
{
    return s_BlinkCounter;
}

f32 CSceneToyControlPannel::FrameSeconds()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    // Answers 0 without a command core, so blinking and smooth scrolling then stand still.
    return core ? core->GetTimer().GetFrameSeconds() : 0.f;
}

void CSceneToyControlPannel::FillText(CPlugTree* tree, const CFastString& text, f32 height) const
{
    if (!m_Font || !tree)
        return;
    // A null text is drawn as an empty string.
    const char* chars = text.GetText() ? text.GetText() : "";
    m_Font->FillTextVisual(tree, static_cast<u32>(std::strlen(chars)), chars, GmVec2{height, 0.5f},
                           PannelWhite, false);
}

void CSceneToyControlPannel::Build(u32 options, void* owner, ItemProvider provider)
{
    // Options are added to those of any earlier Build and never cleared.
    m_Options |= options;
    m_Owner = owner;
    m_Provider = provider;
    m_Font = nullptr;
    // Without a font, every FillText does nothing, so the labels and the title stay empty.
    if (CMwNod* font = LoadPresentSystemNod(5, CPlugFont::ClassId))
        m_Font = static_cast<CPlugFont*>(font);

    // One quad is shared by every item's background; each item supplies its own shader colour.
    m_BackgroundVisual = new CPlugVisualQuads;
    m_BackgroundVisual->SetVertexCount(4);
    m_BackgroundVisual->SetQuadXY(0.f, 0.f, 0.5f, 1.f, 1.f, PannelGrey, 0);
    m_BackgroundVisual->UpdateBBox();

    // Items and the selector hang under the scroll root, so moving its location scrolls them
    // together; the title and the arrows are added beside it and stay put.
    m_ScrollRoot = NewTree(true, true, false);
    AddTree(m_ScrollRoot);
    // Hidden until FillItems has at least one item.
    m_Container = NewTree(true, false, false);
    m_ScrollRoot->AddChild(m_Container);

    if (m_Options & Option_Title)
    {
        m_Title = NewTree(true, false, false);
        // Placed at y = 1 - m_TitleHeight, the strip that FillItems keeps free above the cells.
        SetTranslation(m_Title, 0.f, 1.f - m_TitleHeight, TopDepth);
        AddTree(m_Title);
    }
    if (m_Options & Option_Selector)
    {
        const CMwNodRef<CPlugVisualQuads> quad(new CPlugVisualQuads);
        quad->SetVertexCount(4);
        quad->SetQuadXY(0.f, 0.f, 0.f, 1.f, 1.f, PannelGrey, 0);
        quad->AddTexCoords(1.f, 1.f, 0.f, 0.f);
        quad->UpdateBBox();
        CMwNod* nod = nullptr;
        CPlugBitmap* texture = nullptr;
        // The named texture is tried first, and a node of another class falls back to a system
        // bitmap; with neither, the material has no diffuse map.
        if (LoadNodByName("BrowserSelector.Texture.knv", nod, CPlugBitmap::ClassId) && nod &&
            nod->IsKindOf(CPlugBitmap::ClassId))
            texture = static_cast<CPlugBitmap*>(nod);
        else if (CMwNod* fallback = LoadPresentSystemNod(4, CPlugBitmap::ClassId))
            texture = static_cast<CPlugBitmap*>(fallback);
        const CMwNodRef<CPlugShaderMaterial> material(new CPlugShaderMaterial);
        if (texture)
            material->SetMapBitmap(CPlugShaderMaterial::Map_Diffuse, texture, 0, true);
        material->SetHasOpacityInDiffuse(true);
        m_Selector = NewTree(true, true, false);
        m_Selector->SetVisual(quad.Get(), material.Get(), false);
        m_ScrollRoot->AddChild(m_Selector);
        // Selection starts at the first item.
        m_SelectedIndex = 0;
    }
    if (m_Options & Option_Arrows)
    {
        const CMwNodRef<CPlugVisualTriangles> triangle(new CPlugVisualTriangles);
        triangle->SetVertexCount(3);
        CPlugVertex* v = triangle->GetVertices();
        // An upward triangle in a unit box around the origin; the down arrow reuses it, flipped by
        // negative scales.
        const GmVec3 corners[3] = {{0.f, 0.5f, 0.f}, {0.5f, -0.5f, 0.f}, {-0.5f, -0.5f, 0.f}};
        for (u32 i = 0; i < 3; ++i)
        {
            v[i].m_Position = corners[i];
            v[i].m_Normal = {0.f, 0.f, -1.f};
            v[i].m_Color[0] = v[i].m_Color[1] = v[i].m_Color[2] = 0.5f;
            v[i].m_Color[3] = 1.f;
        }
        triangle->UpdateBBox();
        m_UpArrow = NewTree(true, true, true);
        m_UpArrow->SetVisual(triangle.Get(), nullptr, true);
        GmIso4 location;
        // Scaled to m_ArrowWidth by m_ArrowHeight and centred at x = m_ArrowWidth / 2 - 1, the
        // left strip that FillItems keeps free when scrolling is needed, with the up arrow in the
        // upper half.
        location.SetScaleXYZ({m_ArrowWidth, m_ArrowHeight, 1.f}, {m_ArrowWidth / 2.f - 1.f, 0.5f, TopDepth});
        m_UpArrow->SetLocation(location);
        AddTree(m_UpArrow);
        m_DownArrow = NewTree(true, true, true);
        m_DownArrow->SetVisual(triangle.Get(), nullptr, true);
        location.SetScaleXYZ({-m_ArrowWidth, -m_ArrowHeight, 1.f},
                             {m_ArrowWidth / 2.f - 1.f, -0.5f, TopDepth});
        m_DownArrow->SetLocation(location);
        AddTree(m_DownArrow);
    }
}

void CSceneToyControlPannel::ClearItems()
{
    // Deleting the container's children removes every frame along with its trees; the item records
    // only point at them, so they are cleared afterwards.
    if (m_Container)
        m_Container->DeleteAllChilds();
    m_Items.clear();
    m_Animated.SetCount(0);
    // Makes Update look for items to load again and refresh the motion solid once they are all in.
    m_AllLoaded = false;
}

void CSceneToyControlPannel::FillItems(const SItemRequest* title, u32 count, u32 maxColumns, u32 maxRows)
{
    if (!m_ScrollRoot)
        return; // not built
    if (m_Title && title)
    {
        const char* text = title->m_Label.GetText();
        // An empty label hides the title; the visual saved below is what OnMouseLeave puts back
        // after a hover.
        m_Title->SetFlag(CPlugTree::Flag_IsVisible, text && *text);
        FillText(m_Title, title->m_Label, m_TitleHeight);
        // Centres the text on x = 0 by moving it left by its box's x centre.
        SetTranslationX(m_Title, -VisualCentreX(m_Title));
        m_SavedTitleVisual = m_Title->GetVisual();
    }

    // The scroll position goes back to the top for the new items.
    m_ScrollRoot->SetLocation(GmIso4Identity);
    ClearItems();
    for (u32 i = 0; i < count; ++i)
    {
        auto item = std::make_unique<SItem>();
        // The frame is pickable and placed in its cell; LayoutLabel squeezes the holder once there
        // is a label; the background shows the shared quad.
        item->m_Frame = NewTree(true, true, true);
        item->m_Holder = NewTree(false, true, false);
        item->m_Background = NewTree(false, true, false);
        const CMwNodRef<CPlugShaderApply> shader(new CPlugShaderApply);
        shader->SetColors(m_ItemColour, true, true);
        item->m_Background->SetVisual(m_BackgroundVisual.Get(), shader.Get(), false);
        item->m_Holder->AddChild(item->m_Background);
        item->m_Frame->AddChild(item->m_Holder);
        m_Container->AddChild(item->m_Frame);
        m_Items.push_back(std::move(item));
        // An item loaded here sees the column and row counts as they stood before this call, since
        // they are computed below.
        if (m_Options & Option_LoadAtCreation)
            LoadItem(i);
    }

    // 0 columns or rows would divide the layout by zero: it counts as 1.
    m_MaxColumns = maxColumns == 0 ? 1 : maxColumns;
    m_MaxRows = maxRows == 0 ? 1 : maxRows;
    if (count > 0)
    {
        m_Container->SetFlag(CPlugTree::Flag_IsVisible, true);
        if (m_Selector)
            m_Selector->SetFlag(CPlugTree::Flag_IsVisible, true);
        // k = ceil(sqrt(count)) aims at a square grid: 10 items give k = 4.
        const u32 k = static_cast<u32>(std::ceil(std::sqrt(static_cast<f64>(count))));
        u32 rowsNeeded = 0;
        // Example with 10 items, at most 3 columns and at most 2 rows: 3 columns, 4 rows needed, 2
        // rows shown, so scrolling is needed.
        if (m_MaxColumns == NoLimit && m_MaxRows == NoLimit)
        {
            m_Columns = k;
            rowsNeeded = (count + k - 1) / k;
        }
        else
        {
            m_Columns = m_MaxColumns < k ? m_MaxColumns : k;
            rowsNeeded = (count + m_Columns - 1) / m_Columns;
        }
        m_Rows = std::min(rowsNeeded, m_MaxRows);
        m_NeedsScrolling = m_Rows < rowsNeeded;
        // The arrow strip takes width only when scrolling is needed and arrows exist; the title
        // strip takes height whenever there is a title.
        const f32 arrowRoom = m_NeedsScrolling && m_UpArrow ? m_ArrowWidth : 0.f;
        const f32 titleRoom = m_Title ? m_TitleHeight : 0.f;
        // The cells share the width and height of 2 that is left. In the example, with an arrow
        // width of 0.2 and a title height of 0.2, a cell is 0.6 by 0.9.
        m_CellWidth = (2.f - arrowRoom) / static_cast<f32>(m_Columns);
        m_CellHeight = (2.f - titleRoom) / static_cast<f32>(m_Rows);
        // The items' uniform scale is the smaller cell side times the fill factor, so a content
        // normalised to unit size fits both ways; a fill factor of 0.9 gives 0.54.
        m_Scale = std::min(m_CellWidth, m_CellHeight) * m_FillFactor;
        m_ScaledCellWidth = m_CellWidth * m_FillFactor;
        m_ScaledCellHeight = m_CellHeight * m_FillFactor;

        if (m_Selector)
            m_Selector->SetLocation(
                UniformScaleAt(m_Scale, 1.f - m_CellWidth / 2.f, 1.f - m_CellHeight / 2.f, TopDepth));
        for (CPlugTree* arrow : {m_UpArrow, m_DownArrow})
            if (arrow)
                arrow->SetFlag(CPlugTree::Flag_IsVisible, m_NeedsScrolling);
        for (u32 i = 0; i < count; ++i)
        {
            SItem& item = *m_Items[i];
            const f32 c = static_cast<f32>(i % m_Columns);
            const f32 r = static_cast<f32>(i / m_Columns);
            // Column 0 sits at the right edge and row 0 just under the title strip. Item 4 in the
            // example is column 1, row 1, at x = 1 - 0.3 - 0.6 = 0.1. Rows beyond m_Rows lie below
            // -1 until they are scrolled in.
            item.m_Frame->SetLocation(UniformScaleAt(m_Scale, 1.f - m_CellWidth / 2.f - c * m_CellWidth,
                                                     1.f - titleRoom - m_CellHeight / 2.f - r * m_CellHeight,
                                                     0.f));
            // A holder uses its location only after LayoutLabel has placed it, which happens only
            // for an item with a label; here it is placed again at the final scale.
            if (item.m_Holder->UsesLocation())
                LayoutLabel(m_Scale, item.m_Label, item.m_Holder);
        }
    }
    else
    {
        // With no items, the container, the selector and the arrows are hidden.
        m_Container->SetFlag(CPlugTree::Flag_IsVisible, false);
        for (CPlugTree* tree : {m_Selector, m_UpArrow, m_DownArrow})
            if (tree)
                tree->SetFlag(CPlugTree::Flag_IsVisible, false);
        m_NeedsScrolling = false;
    }
    UpdateBoxes();
}

void CSceneToyControlPannel::UpdateBoxes()
{
    // Recomputes the boxes of the whole solid tree, so later box reads, such as Update's
    // visibility test, see the new places.
    if (CPlugTree* root = GetTree())
        root->UpdateBBox(true);
}

void CSceneToyControlPannel::LoadItem(u32 index)
{
    // An index outside the item list is ignored.
    if (index >= m_Items.size())
        return;
    SItem& item = *m_Items[index];
    SItemRequest request;
    request.m_Index = index;
    request.m_Columns = m_Columns;
    request.m_Rows = m_Rows;
    // Without a provider, the request goes on exactly as it was built here.
    if (m_Provider)
        m_Provider(m_Owner, request);
    // The content and data the provider gave are stored even when they are null.
    item.m_Content = request.m_Content;
    item.m_ProviderData = request.m_ProviderData;

    if (CPlugTree* content = item.m_Content)
    {
        // Animated contents join the blink list, where Update shows one child at a time.
        if (request.m_Animated)
            m_Animated.Add(content);
        item.m_Holder->AddChild(content);
        PrepareContent(content);
        content->SetUseLocation(true);
        content->UpdateBBox(true);
        const GmBox box = content->GetBBox();
        // Full extents of the content's box.
        const f32 w = 2.f * box.m_HalfSize.x;
        const f32 h = 2.f * box.m_HalfSize.y;
        const f32 d = 2.f * box.m_HalfSize.z;
        f32 g = 0.f;
        bool background = true;
        // A spinning content is sized by its box's diagonal, so it fits at any turn, and its
        // background is always shown.
        if (request.m_Spin)
            g = std::sqrt(w * w + h * h + d * d);
        else
        {
            // Otherwise the larger of width and height is used; a square content, whose sides
            // differ by less than SquareTolerance, shows no background.
            g = std::max(w, h);
            background = std::fabs(w - h) >= SquareTolerance;
        }
        item.m_Background->SetFlag(CPlugTree::Flag_IsVisible, background);
        // A content without extent keeps its size.
        const f32 inverse = g > 0.f && std::isfinite(g) ? 1.f / g : 1.f;
        // Scales by 1/g about the box centre. Example: centre (2, 0, 0) and half size (1, 0.5,
        // 0.2) give g = 2, a scale of 0.5 and a translation of (-1, 0, 0), with a background since
        // 2 differs from 1.
        GmIso4 location;
        location.SetScale(inverse, box.m_Center * -inverse);
        // The requested orientation is combined after the normalisation.
        location.SetProduct(location, request.m_Orientation);
        content->SetLocation(location);
        if (request.m_Spin)
        {
            item.m_Spin = std::make_unique<SSpin>();
            // The rest pose that OnMouseOver turns from.
            item.m_Spin->m_Rest = location;
        }
    }

    const char* text = request.m_Label.GetText();
    // With no label, the holder ignores its location and fills the whole frame.
    if (!text || !*text)
        item.m_Holder->SetUseLocation(false);
    else
    {
        if (!item.m_Label)
        {
            // Made once and added after the holder, so it is the frame's child 1, which
            // OnMouseEnter reads.
            item.m_Label = NewTree(true, true, false);
            item.m_Frame->AddChild(item.m_Label);
        }
        FillText(item.m_Label, request.m_Label, m_LabelHeight);
        // Laid out with the frame's current x scale; FillItems lays it out again once the frames
        // are placed.
        LayoutLabel(item.m_Frame->GetLocation().m_Rot.m[0], item.m_Label, item.m_Holder);
    }

    if (!item.m_Content)
    {
        // An empty hidden tree stands for a missing content, so Update counts the item as loaded
        // and does not ask the provider again.
        item.m_Content = NewTree(false, false, false);
        item.m_Holder->AddChild(item.m_Content);
    }
    item.m_Frame->UpdateBBox(true);
}

void CSceneToyControlPannel::LayoutLabel(f32 s, CPlugTree* label, CPlugTree* holder) const
{
    // Zero, negative and NaN scales are refused; they would make q unusable.
    if (!holder || !(s > 0.f))
        return;
    const f32 q = 1.f / s;
    const f32 l = m_LabelHeight;
    GmIso4 location;
    // The holder is squeezed in y to leave the label's height free and moved down by half of it.
    // Example with s = 0.5 and l = 0.1: q = 2, a y scale of 0.8 and a shift of -0.1. The 0.05
    // floor keeps the scale positive when the label is taller than the cell.
    location.SetScaleXYZ({1.f, std::max(s - l, 0.05f) * q, 1.f}, {0.f, -0.5f * q * l, 0.f});
    holder->SetUseLocation(true);
    holder->SetLocation(location);
    if (label)
    {
        label->SetUseLocation(true);
        // The label undoes the frame's scale through q and sits at x 0.5, just under y 0.5, the
        // top of the frame.
        label->SetLocation(UniformScaleAt(q, 0.5f, 0.5f - q * l * FontHeightToWidth, 0.f));
    }
}

u32 CSceneToyControlPannel::GetPage(u32 index) const
{
    // A page holds at least 1 item, so a call before any layout, with 0 columns, does not divide
    // by zero. Example with 3 columns by 2 rows: index 7 is on page 1.
    const u32 perPage = std::max(1u, m_Columns * m_Rows);
    return index / perPage;
}

void CSceneToyControlPannel::Select(u32 index)
{
    m_SelectedIndex = index;
    // The index is stored even when there is no selector or no layout yet.
    if (!m_Selector || m_Columns == 0)
        return;
    // The same column and row rule as FillItems: index 4 with 3 columns is column 1, row 1.
    const f32 c = static_cast<f32>(index % m_Columns);
    const f32 r = static_cast<f32>(index / m_Columns);
    SetTranslation(m_Selector, 1.f - m_CellWidth / 2.f - c * m_CellWidth,
                   1.f - m_CellHeight / 2.f - r * m_CellHeight, TopDepth);
}

void CSceneToyControlPannel::MoveSelection(u32 direction)
{
    const u32 count = GetItemCount();
    const u32 i = m_SelectedIndex;
    // No move is made from an index outside the items, such as one left over after a shorter
    // refill.
    if (i >= count)
        return;
    s64 target = -1;
    switch (direction)
    {
    case Move_Up:
        // s64, so that moving up from the first row gives a negative target instead of wrapping
        // around.
        target = static_cast<s64>(i) - m_Columns;
        break;
    case Move_Down:
        target = static_cast<s64>(i) + m_Columns;
        break;
    case Move_Next:
        target = static_cast<s64>(i) + 1;
        break;
    case Move_Prev:
        target = static_cast<s64>(i) - 1;
        break;
    default:
        return;
    }
    if (target < 0 || target >= count)
        return;
    // Moves stay within the page; reaching another page needs ScrollUp or ScrollDown by page.
    // Example with 3 by 2 and 10 items: Down from 5 to 8 would cross to page 1 and is refused.
    if (GetPage(static_cast<u32>(target)) == GetPage(i))
        Select(static_cast<u32>(target));
}

void CSceneToyControlPannel::ScrollUp(bool byPage)
{
    if (!m_ScrollRoot)
        return;
    GmIso4 location = m_ScrollRoot->GetLocation();
    if (byPage)
    {
        // A selection outside the items counts as page 0, where there is nothing above.
        const u32 page = m_SelectedIndex < GetItemCount() ? GetPage(m_SelectedIndex) : 0;
        if (page >= 1)
        {
            // A page is m_Rows cells high: with 2 rows of 0.9, the root moves 1.8 down and the
            // first item of the previous page is selected.
            location.m_Trans.y -= static_cast<f32>(m_Rows) * m_CellHeight;
            m_ScrollRoot->SetLocation(location);
            Select((page - 1) * m_Columns * m_Rows);
        }
    }
    else
    {
        const f32 t = FrameSeconds();
        // Moves by speed times frame time, never past the top at 0; the speed then grows by the
        // acceleration, up to m_MaxScrollSpeed, until ResetScrollSpeed is called.
        location.m_Trans.y = std::max(0.f, location.m_Trans.y - t * m_ScrollSpeed);
        m_ScrollRoot->SetLocation(location);
        m_ScrollSpeed = std::min(m_MaxScrollSpeed, m_ScrollSpeed + t * m_ScrollAcceleration);
    }
    UpdateBoxes();
}

void CSceneToyControlPannel::ScrollDown(bool byPage)
{
    if (!m_ScrollRoot)
        return;
    GmIso4 location = m_ScrollRoot->GetLocation();
    if (byPage)
    {
        const u32 count = GetItemCount();
        const u32 page = m_SelectedIndex < count ? GetPage(m_SelectedIndex) : 0;
        // Only when a page after the selection's page exists: 10 items at 6 a page end on page 1.
        if (count > 0 && page + 1 <= GetPage(count - 1))
        {
            location.m_Trans.y += static_cast<f32>(m_Rows) * m_CellHeight;
            m_ScrollRoot->SetLocation(location);
            Select((page + 1) * m_Columns * m_Rows);
        }
    }
    else
    {
        const f32 t = FrameSeconds();
        // No limit is applied on this side.
        location.m_Trans.y += t * m_ScrollSpeed;
        m_ScrollRoot->SetLocation(location);
        m_ScrollSpeed = std::min(m_MaxScrollSpeed, m_ScrollSpeed + t * m_ScrollAcceleration);
    }
    UpdateBoxes();
}

void CSceneToyControlPannel::Update()
{
    // Loads at most one pending item per call, and only one whose frame reaches into the visible
    // square.
    if (!m_AllLoaded && m_ScrollRoot)
    {
        // Taken as done for now; any pending item left over clears it again.
        m_AllLoaded = true;
        bool loadedOne = false;
        for (u32 i = 0; i < GetItemCount(); ++i)
        {
            SItem& item = *m_Items[i];
            if (item.m_Content)
                continue;
            // A second pending item after one was loaded in this call: stop here, since more
            // remain.
            if (loadedOne)
            {
                m_AllLoaded = false;
                break;
            }
            GmBox box;
            // The frame's box is moved by the scroll position, then tested for overlap with the
            // cube from -1 to 1 on each axis.
            box.SetTransformed(item.m_Frame->GetBBox(), m_ScrollRoot->GetLocation());
            const bool inView = std::fabs(box.m_Center.x) <= box.m_HalfSize.x + 1.f &&
                                std::fabs(box.m_Center.y) <= box.m_HalfSize.y + 1.f &&
                                std::fabs(box.m_Center.z) <= box.m_HalfSize.z + 1.f;
            if (inView)
            {
                LoadItem(i);
                loadedOne = true;
            }
            else
                m_AllLoaded = false;
        }
        // Once every item has content, the motion solid is built or refreshed, once per fill.
        if (m_AllLoaded)
            CreateOrRefreshMotionSolid();
    }

    m_BlinkTimer += FrameSeconds();
    // Once a second has passed, the timer restarts at 0, dropping the excess, and every animated
    // content moves on to its next child.
    if (m_BlinkTimer > 1.f)
    {
        m_BlinkTimer = 0.f;
        ++s_BlinkCounter;
        for (CPlugTree* tree : m_Animated)
            ShowOnly(tree, s_BlinkCounter);
    }
}

void CSceneToyControlPannel::ShowOnly(CPlugTree* tree, u32 counter)
{
    // A content without children has nothing to show in turn.
    const u32 count = tree ? tree->GetChildCount() : 0;
    if (count == 0)
        return;
    // Example: 3 children and a counter of 7 show child 1 only.
    const u32 shown = counter % count;
    for (u32 i = 0; i < count; ++i)
        if (CPlugTree* child = tree->GetChild(i))
            child->SetFlag(CPlugTree::Flag_IsVisible, i == shown);
}

s32 CSceneToyControlPannel::FindItem(const CPlugTree* tree) const
{
    for (u32 i = 0; i < GetItemCount(); ++i)
        if (m_Items[i]->m_Frame == tree)
            return static_cast<s32>(i);
    return -1;
}

s32 CSceneToyControlPannel::FindItemOf(const CPlugTree* tree) const
{
    // The picked tree is the frame (the only pickable tree of an item).
    if (!tree || !m_Container || tree->GetParent() != m_Container)
        return -1;
    return FindItem(tree);
}

void CSceneToyControlPannel::OnMouseEnter(CScenePickEvent* event)
{
    CSceneToy::OnMouseEnter(event);
    CPlugTree* frame = event ? event->m_Tree : nullptr;
    // Needs a label, which is the frame's child 1, after the holder.
    if (!m_Title || FindItemOf(frame) < 0 || frame->GetChildCount() < 2)
        return;
    CPlugTree* label = frame->GetChild(1);
    const CMwNodRef<CPlugShader> shader(m_Title->GetShader()); // kept through the swap
    m_Title->SetVisual(label->GetVisual(), shader.Get(), false);
    SetTranslationX(m_Title, -VisualCentreX(m_Title));
    m_Title->SetFlag(CPlugTree::Flag_IsVisible, true);
}

void CSceneToyControlPannel::OnMouseLeave(CScenePickEvent* event)
{
    CSceneToy::OnMouseLeave(event);
    CPlugTree* frame = event ? event->m_Tree : nullptr;
    if (!m_Title || FindItemOf(frame) < 0)
        return;
    const CMwNodRef<CPlugShader> shader(m_Title->GetShader()); // kept through the swap
    // Back to the title text set by the last FillItems.
    m_Title->SetVisual(m_SavedTitleVisual.Get(), shader.Get(), false);
    SetTranslationX(m_Title, -VisualCentreX(m_Title));
}

void CSceneToyControlPannel::OnSelect(CScenePickEvent* event)
{
    CSceneToy::OnSelect(event);
    const s32 index = FindItemOf(event ? event->m_Tree : nullptr);
    // Only the index changes; the selector tree stays where it was.
    if (index >= 0)
        m_SelectedIndex = static_cast<u32>(index);
}

void CSceneToyControlPannel::OnMouseOver(CScenePickEvent* current, CScenePickEvent* previous)
{
    CSceneToy::OnMouseOver(current, previous);
    CPlugTree* tree = current ? current->m_Tree : nullptr;
    if (!tree)
        return;
    const bool held = (GetPointerState() & PointerPressed) != 0;
    if (tree == m_UpArrow || tree == m_DownArrow)
    {
        const f32 y = m_ScrollRoot ? m_ScrollRoot->GetLocation().m_Trans.y : 0.f;
        // Up scrolls only while the pointer is held and the list is below its top; in any other
        // case over an arrow, the scroll speed is reset.
        if (tree == m_UpArrow && held && y > 0.f)
            ScrollUp(false);
        else if (tree == m_DownArrow && held)
            ScrollDown(false);
        else
            ResetScrollSpeed();
        return;
    }
    const s32 index = FindItemOf(tree);
    if (index < 0)
        return;
    SItem& item = *m_Items[static_cast<u32>(index)];
    if (!item.m_Spin || !item.m_Content || !item.m_Content->IsVisible() || !item.m_Background->IsVisible())
        return;
    const GmIso4& frame = item.m_Frame->GetLocation();
    // The frame's x scale is the item's size in panel units; a scale that is not positive stops
    // here.
    const f32 s = frame.m_Rot.m[0];
    if (!(s > 0.f))
        return;
    // The cursor is taken in the panel's frame, as the item's place is.
    const f32 px = current->m_CursorPos.x;
    const f32 py = current->m_CursorPos.y;
    // l is the larger of the cursor's x and y distances from the item's centre, in item sizes,
    // capped at 0.5, the edge.
    const f32 l =
        std::min(0.5f, std::max(std::fabs(px - frame.m_Trans.x), std::fabs(py - frame.m_Trans.y)) / s);
    GmIso4 turn = GmIso4Identity;
    turn.m_Rot.RotateY(item.m_Spin->m_Angle);
    GmIso4 location;
    // The turn by the current angle is applied to the rest pose, and only then does the angle
    // advance.
    location.SetProduct(item.m_Spin->m_Rest, turn);
    item.m_Content->SetLocation(location);
    // The rate is (0.5 - l) * 5.8 + 0.1 per second: 3.0 at the centre and 0.1 at the edge.
    item.m_Spin->m_Angle += ((0.5f - l) * 5.8f + 0.1f) * FrameSeconds();
}
