// CControlEnum: shows and edits a member of an enumeration type. The value
// shows as its text (from the member's reflection record), an icon, or both,
// over a background quad. Mode 0 is a cycling button (a click goes to the next
// value, a right click to the previous one); mode 1 a drop-down list with an
// open button, a window of visible rows and scroll buttons. The quads take
// their look from one atlas shader, each part its own rectangle of it; without
// the atlas each part shows in its plain vertex colour. The whole visual is
// rebuilt on every change of value or layout; a change of the text colour
// alone (the focus colour's pulse, every frame) recolours the texts in place.
//
// Indices compare unsigned: -1 (no value yet) lies above every index. A value
// at or above the value count shows as no value (the label) and steps as -1
// does; a member without value texts never steps.
#pragma once

#include "control/Control.h"

#include <vector>

class CPlugFont;
class CPlugShader;
class CPlugSolid;
class CPlugSound;
class CPlugTree;
struct CMwMemberInfoEnum;
struct GmVec2;

class CControlEnum : public CControl
{
    MW_DECLARE_CLASS(CControlEnum, 0x0700A000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CControl, {ClassId, MwChunk_ReadWrite}, {ClassId + 1, MwChunk_Read},
                  {ClassId + 2, MwChunk_ReadWrite}, {ClassId + 3, MwChunk_Read}, {ClassId + 4, MwChunk_Read},
                  {ClassId + 5, MwChunk_ReadWrite})
public:
    enum : u32
    {
        MemberIncr = ClassId,
        MemberDecr,
        MemberUpdateVisual,
        MemberEnumIndex,
        MemberColor,
    };
    static constexpr u32 NoValue = 0xFFFFFFFFu;
    static constexpr s32 NoChild = -1;
    // The children of the root tree in mode 1.
    enum : u32
    {
        ChildBackground = 0,
        ChildOpen = 1,
        ChildValue = 2,
        ChildList = 3,
        ChildScrollColumn = 4,
        ChildScrollUp = 5,
        ChildScrollDown = 6,
        ChildCount = 7,
    };

    // "Enum", no value (-1), height 0.04, ratio 1, white; mode 0, display 0,
    // 5 visible rows, no fixed width, no margins; the list closed.
    CControlEnum();
    // The references go with their handles.
    ~CControlEnum() override;

    // Color, whole or one component, then UpdateVisual; others to the control.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // Mode 0: Decr, then OnFocusGained. Mode 1, list closed: Decr on the
    // background or the value. Otherwise nothing.
    void OnRightDown() override;
    // A new root tree: in mode 0 the background and the value; in mode 1
    // the background, the open button, the value, the list of every value,
    // the scroll column and the two scroll buttons. The picked part is found
    // again in the new trees.
    void BuildVisual() override;
    // The control's, then child 0 gets the focus shader (when set).
    void OnFocusGained() override;
    // The control's step, then a Left event takes Incr, else a Right event
    // takes Decr (only with a member path).
    void UpdateFocused() override;
    // The control's, then child 0 gets the normal shader (when set).
    void OnFocusLost() override;
    // With the seven children of mode 1: the open and scroll buttons show the
    // focus shader while picked.
    void SetPickedItem(CPlugTree* tree) override;
    // By the picked tree (nothing without one). Mode 0: Incr, then
    // OnFocusGained. Mode 1, list open: the open button toggles the list,
    // the scroll buttons scroll, a row (or a child of one) becomes the value
    // and closes the list. Mode 1, list closed: the background or the value
    // steps up, the open button opens the list.
    void DoAction() override;
    // Opening re-adds the control to its 2D sector so that it draws last;
    // the visual is rebuilt either way.
    void SetExpanded(bool expanded) override;
    // The bound value read; a different one is taken and shown.
    void RefreshValue() override;
    // BuildVisual; in mode 1 with the focus, child 0 gets the focus shader.
    void UpdateVisual() override;
    // An enum member that is not an array element.
    bool CanBindMember() override;

    void Incr();
    void Decr();
    bool CanIncr() const;
    bool CanDecr() const;
    // A null font becomes the default font; nothing is redrawn.
    void SetFontAndLayout(CPlugFont* font, const GmVec2& size, u32 mode, u32 display);
    // The text of the value at index modulo the value count (negative indices
    // wrap upwards); null without a member path or without value texts.
    const char* GetValueText(s32 index) const;
    // The tree that shows one value: its icon and its text (the text tree
    // kept in m_TextTrees, for a colour change).
    CPlugTree* MakeItemTree(u32 index);
    // The text colour (r, g, b, a) given to the texts of the present visual
    // in place, without a rebuild; a visual this class did not build is
    // built again through UpdateVisual. A derived class that draws a visual
    // of its own recolours its texts in its override.
    virtual void SetTextColor(const f32 (&color)[4]);
    // A tree holding one quad; with the normal shader, textured by the
    // rectangle uvA..uvB of the atlas.
    CPlugTree* MakeQuadTree(const GmVec2& center, f32 width, f32 height, const f32 (&color)[4],
                            const GmVec2& uvA, const GmVec2& uvB);
    void ToggleDropDown();
    void ScrollUp();
    void ScrollDown();
    void SetNormalShader(CPlugShader* shader, bool redraw);
    void SetFocusShader(CPlugShader* shader);

    // The number of values of the bound member (0 without one).
    u32 GetValueCount() const;

    u32 GetEnumIndex() const { return m_EnumIndex; }
    void SetEnumIndex(u32 index) { m_EnumIndex = index; }
    const CFastString& GetLabel() const { return m_Label; }
    void SetLabel(const char* text) { m_Label = CFastString(text ? text : ""); }
    CPlugFont* GetFont() const { return m_Font.Get(); }
    CPlugSound* GetValueSound() const { return m_ValueSound.Get(); }
    void SetValueSound(CPlugSound* sound);
    bool GetWrap() const { return m_Wrap != 0; }
    void SetWrap(bool wrap) { m_Wrap = wrap ? 1u : 0u; }
    u32 GetMode() const { return m_Mode; }
    u32 GetDisplay() const { return m_Display; }
    void SetIcons(const std::vector<CPlugSolid*>& icons);
    u32 GetIconCount() const { return static_cast<u32>(m_Icons.size()); }
    CPlugSolid* GetIcon(u32 index) const { return m_Icons[index].Get(); }
    bool IsOpen() const { return m_Open != 0; }
    s32 GetHighlighted() const { return m_Highlighted; }
    u32 GetFirstRow() const { return m_FirstRow; }
    CPlugShader* GetNormalShader() const { return m_NormalShader.Get(); }
    CPlugShader* GetFocusShader() const { return m_FocusShader.Get(); }
    u32 GetVisibleRows() const { return m_VisibleRows; }
    void SetVisibleRows(u32 rows) { m_VisibleRows = rows; }
    f32 GetHalfWidth() const { return m_HalfWidth; }
    void SetHalfWidth(f32 halfWidth) { m_HalfWidth = halfWidth; }
    void SetMargins(f32 x, f32 y)
    {
        m_MarginX = x;
        m_MarginY = y;
    }
    f32 GetMarginX() const { return m_MarginX; }
    f32 GetMarginY() const { return m_MarginY; }
    // The root tree of the visual (none before the first build or with a
    // solid of its own).
    CPlugTree* GetRootTree() const;

    // Public for the colour effect: r, g, b, then alpha.
    f32 m_Color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    f32 m_Height = 0.04f;
    f32 m_RatioXY = 1.0f;

private:
    // The enum record of the bound member; null without one.
    const CMwMemberInfoEnum* GetEnumMember() const;
    // Whether a node and a non-empty member path are bound.
    bool IsBound() const;
    // The index (or none) written to the bound member, the label set to its
    // text, the visual rebuilt and the value sound played.
    void StepTo(u32 index);
    // Whether the tree is the root or lies under it (pointers compared only:
    // the picked tree may belong to a visual since rebuilt).
    bool HoldsTree(const CPlugTree* tree) const;
    // The root child the tree is or lies under; -1 when none.
    s32 RootChildOf(const CPlugTree* tree) const;
    void ArchiveIcons(CClassicArchive& ar);
    void ArchiveListLayout(CClassicArchive& ar, bool margins);
    void BuildDropDown(CPlugTree& root, CPlugTree* value);

    CMwNodRef<CPlugSound> m_ValueSound;
    CFastString m_Label;
    u32 m_EnumIndex = NoValue;
    CMwNodRef<CPlugFont> m_Font;
    u32 m_Wrap = 0;
    u32 m_Mode = 0;
    u32 m_Display = 0;
    std::vector<CMwNodRef<CPlugSolid>> m_Icons;
    u32 m_Open = 0;
    s32 m_Highlighted = NoChild;
    u32 m_FirstRow = 0;
    CMwNodRef<CPlugShader> m_NormalShader;
    CMwNodRef<CPlugShader> m_FocusShader;
    u32 m_VisibleRows = 5;
    f32 m_HalfWidth = -1.0f;
    f32 m_MarginX = 0.0f;
    f32 m_MarginY = 0.0f;
    // The root tree this class built last and the text trees in it (the
    // value's and the rows'), held so that a colour change can find them.
    CMwNodRef<CPlugTree> m_BuiltRoot;
    std::vector<CMwNodRef<CPlugTree>> m_TextTrees;
};
