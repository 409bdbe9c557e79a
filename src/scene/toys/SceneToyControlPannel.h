// CSceneToyControlPannel: a 3D browser. Item cells fill the square (-1, -1)
// to (1, 1) of the toy's frame in a grid, with an optional title bar naming
// the item under the pointer, an optional selector frame on the selected
// item and optional up and down arrows when the items do not fit. Items are
// loaded lazily through the owner's provider: each shows a 3D content scaled
// into its cell (spinning under the pointer when asked) and an optional
// label under it.
//
// The owner is kept as an untyped pointer that the panel only hands back to
// the provider; the owner drives selection, scrolling and loading
// (Update) from its own timer.
//
// Trees: the scroll root (in the solid) carries the items container (one
// frame tree per item: label and holder; the holder holds the background and
// the content) and the selector; the title and the arrows are in the solid.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/nod/MwNod.h"
#include "geometry/GmIso4.h"
#include "scene/SceneToy.h"

#include <memory>
#include <vector>

class CPlugFont;
class CPlugTree;
class CPlugVisual;
class CPlugVisualQuads;

class CSceneToyControlPannel : public CSceneToy
{
    MW_DECLARE_CLASS(CSceneToyControlPannel, 0x0A01E000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_SelectedIndex = ClassId,
    };
    enum : u32
    {
        Option_Title = 1u << 0,
        Option_Selector = 1u << 1,
        Option_LoadAtCreation = 1u << 2,
        Option_Arrows = 1u << 3,
    };
    enum EDirection : u32
    {
        Move_Up = 0,   // one row back
        Move_Down = 1, // one row on
        Move_Next = 2, // the next item
        Move_Prev = 3, // the previous item
    };
    static constexpr u32 NoLimit = 0xFFFFFFFFu;
    static constexpr u32 NoSelection = 0xFFFFFFFFu;

    // What the panel and the provider exchange about one item (a title
    // request uses the text only).
    struct SItemRequest
    {
        // In.
        u32 m_Index = 0;
        u32 m_Columns = 0;
        u32 m_Rows = 0;
        // Out.
        CFastString m_Label;            // empty: no label
        CPlugTree* m_Content = nullptr; // a new tree the panel takes, or none
        void* m_ProviderData = nullptr; // kept in the item for the owner
        bool m_Spin = false;            // spins under the pointer
        bool m_Animated = false;        // its children are shown in turn
        GmIso4 m_Orientation = GmIso4Identity;
    };
    using ItemProvider = void (*)(void* owner, SItemRequest& request);

    struct SSpin
    {
        f32 m_Angle = 0.f;
        GmIso4 m_Rest = GmIso4Identity; // the content's resting location
    };
    struct SItem
    {
        CPlugTree* m_Frame = nullptr; // owned by the items container
        CPlugTree* m_Label = nullptr;
        CPlugTree* m_Holder = nullptr;
        CPlugTree* m_Content = nullptr;
        CPlugTree* m_Background = nullptr;
        void* m_ProviderData = nullptr;
        std::unique_ptr<SSpin> m_Spin;
    };

    CSceneToyControlPannel();
    // Clears the items, then releases the font and the background visual.
    ~CSceneToyControlPannel() override;

    void OnMouseEnter(CScenePickEvent* event) override;
    void OnMouseOver(CScenePickEvent* current, CScenePickEvent* previous) override;
    void OnMouseLeave(CScenePickEvent* event) override;
    void OnSelect(CScenePickEvent* event) override;

    // The panel's fixed trees by the options; the owner and provider kept.
    void Build(u32 options, void* owner, ItemProvider provider);
    // Lays out n items (title text from the request, when given); at most a
    // columns and b rows shown (NoLimit: none; 0 counts as 1).
    void FillItems(const SItemRequest* title, u32 count, u32 maxColumns, u32 maxRows);
    void ClearItems();
    // Asks the provider for the item's content and label.
    void LoadItem(u32 index);
    void Select(u32 index);
    void MoveSelection(u32 direction);
    void ScrollUp(bool byPage);
    void ScrollDown(bool byPage);
    void ResetScrollSpeed() { m_ScrollSpeed = m_BaseScrollSpeed; }
    // At most one item in view loaded, then the blink step.
    void Update();
    s32 FindItem(const CPlugTree* tree) const;
    // Places the holder under the label and the label under the cell of scale s.
    void LayoutLabel(f32 s, CPlugTree* label, CPlugTree* holder) const;

    // The page of an item (columns x rows items a page).
    u32 GetPage(u32 index) const;

    // ---- State ----
    u32 m_SelectedIndex = NoSelection;
    f32 m_ItemColour[4] = {1.f, 1.f, 1.f, 1.f};
    f32 m_FillFactor = 0.95f;
    f32 m_LabelHeight = 0.05f;
    f32 m_TitleHeight = 0.f;
    f32 m_ScrollSpeed = -1.f;
    f32 m_BaseScrollSpeed = 0.5f;
    f32 m_MaxScrollSpeed = 2.f;
    f32 m_ScrollAcceleration = 0.5f;
    f32 m_ArrowWidth = 0.2f;
    f32 m_ArrowHeight = 0.1f;

    u32 GetOptions() const { return m_Options; }
    u32 GetColumns() const { return m_Columns; }
    u32 GetRows() const { return m_Rows; }
    f32 GetCellWidth() const { return m_CellWidth; }
    f32 GetCellHeight() const { return m_CellHeight; }
    f32 GetScale() const { return m_Scale; }
    bool NeedsScrolling() const { return m_NeedsScrolling; }
    bool AreAllLoaded() const { return m_AllLoaded; }
    u32 GetItemCount() const { return static_cast<u32>(m_Items.size()); }
    const SItem& GetItem(u32 index) const { return *m_Items[index]; }
    CPlugTree* GetScrollRoot() const { return m_ScrollRoot; }
    CPlugTree* GetItemsContainer() const { return m_Container; }
    CPlugTree* GetTitle() const { return m_Title; }
    CPlugTree* GetSelector() const { return m_Selector; }
    CPlugTree* GetUpArrow() const { return m_UpArrow; }
    CPlugTree* GetDownArrow() const { return m_DownArrow; }
    CPlugFont* GetFont() const { return m_Font.Get(); }
    u32 GetAnimatedCount() const { return m_Animated.GetCount(); }
    // The process-wide blink counter.
    static u32 GetBlinkCounter();
    // The font's height over width as the labels use it.
    static constexpr f32 FontHeightToWidth = 1.f;

private:
    // Fills a tree with the text in the panel's font (nothing without font).
    void FillText(CPlugTree* tree, const CFastString& text, f32 height) const;
    // The item whose frame the picked tree is or lies in, or -1.
    s32 FindItemOf(const CPlugTree* tree) const;
    void ShowOnly(CPlugTree* tree, u32 child);
    void UpdateBoxes();
    static f32 FrameSeconds();

    void* m_Owner = nullptr;
    bool m_AllLoaded = false;
    CPlugTree* m_Container = nullptr;
    CMwNodRef<CPlugVisualQuads> m_BackgroundVisual;
    CMwNodRef<CPlugFont> m_Font;
    CFastBuffer<CPlugTree*> m_Animated; // contents owned by their holders
    f32 m_BlinkTimer = 0.f;
    bool m_NeedsScrolling = true;
    u32 m_MaxColumns = NoLimit;
    u32 m_MaxRows = NoLimit;
    CPlugTree* m_ScrollRoot = nullptr;
    CPlugTree* m_Title = nullptr;
    CMwNodRef<CPlugVisual> m_SavedTitleVisual;
    CPlugTree* m_Selector = nullptr;
    CPlugTree* m_UpArrow = nullptr;
    CPlugTree* m_DownArrow = nullptr;
    u32 m_Options = 0;
    u32 m_Columns = 1;
    u32 m_Rows = 1;
    f32 m_CellWidth = 2.f;
    f32 m_CellHeight = 2.f;
    f32 m_ScaledCellWidth = 0.f;
    f32 m_ScaledCellHeight = 0.f;
    f32 m_Scale = 0.f;
    ItemProvider m_Provider = nullptr;
    std::vector<std::unique_ptr<SItem>> m_Items;
};
