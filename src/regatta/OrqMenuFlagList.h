// COrqMenuFlagList: the grid of the flag and boat selection pages: a page of
// NbFlagX x NbFlagY cells, each a button showing a flag (or a boat icon) with
// its name under it, scrolling by ScrollAmount items, and a large view of the
// chosen item in the sibling controls "IconView" and "IconText". Activating a
// cell makes its item the flag (or boat) of a player record.
//
// A ScrollAmount of 0 divides as 1. Without a game object or player records
// the grid is not built. The chosen item shows on IconView and IconText only
// when it exists and so does each control.
#pragma once

#include "regatta/OrqMenuObject.h"

#include <vector>

class CPlugBitmap;
class CPlugFont;

class COrqMenuFlagList : public COrqMenuObject
{
    MW_DECLARE_CLASS(COrqMenuFlagList, 0x2102E000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(COrqMenuObject, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite})
public:
    enum : u32
    {
        MemberPlayerIndex = ClassId,
        MemberCreateList,
        MemberClearList,
        MemberListType,
        MemberUpdateFlag,
        MemberScrollFlagsUp,
        MemberScrollFlagsDown,
        MemberFlagWidth,
        MemberFlagHeight,
        MemberNbFlagX,
        MemberNbFlagY,
        MemberScrollAmount,
        MemberCurIndex,
        MemberSpaceBetweenFlagAndText,
        MemberFontHeight,
        MemberFont,
    };
    enum : u32
    {
        FlagList = 0,
        BoatList = 1,
    };
    static constexpr u32 None = 0xFFFFFFFFu;
    static constexpr const char* UnavailableIcon = "Icon_Unavailable.Texture.Knv";

    COrqMenuFlagList();
    ~COrqMenuFlagList() override;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // A saved grid carries no cells.
    u32 Archive(CClassicArchive& ar) override;
    // Only on a page with a menu: the font, the container's visual, the
    // sibling views found; "No Solid" without the solid that gives the box.
    void BuildVisual() override;
    // The focused cell remembered, then the container's step.
    void UpdateFocused() override;
    // The grid built again when the record's choice (or the boat class)
    // changes.
    void Update() override;

    void SetPlayerIndex(u32 index);
    void SetListType(u32 type);
    void SetFont(CPlugFont* font);
    void CreateList();
    void ClearList();
    void RefreshCells();
    void UpdateFlag();
    void ScrollFlagsUp();
    void ScrollFlagsDown();
    // Whether the cells fit the control's box; the gaps and the box kept.
    bool ComputeGrid();

    // ---- Items ----
    u32 GetItemCount() const;
    CPlugBitmap* GetItemTexture(u32 index);
    CFastString GetItemName(u32 index) const;
    bool IsItemListed(u32 index) const;
    bool IsItemSelectable(u32 index) const;
    // The first item of a page holding CurIndex (0 when below).
    s32 FirstItemFor(u32 curIndex) const;

    u32 GetFirstShown() const { return static_cast<u32>(m_FirstShown); }
    u32 GetCellItem(u32 cell) const { return cell < m_CellItems.size() ? m_CellItems[cell] : None; }
    CPlugFont* GetFont() const { return m_Font.Get(); }
    CPlugBitmap* GetUnavailableBitmap() const { return m_Unavailable.Get(); }
    CControl* GetIconView() const { return m_IconView.Get(); }
    CControl* GetIconText() const { return m_IconText.Get(); }

    u32 m_PlayerIndex = 0;
    u32 m_ListType = FlagList;
    f32 m_FlagWidth = 0.1f;
    f32 m_FlagHeight = 0.05f;
    u32 m_NbFlagX = 4;
    u32 m_NbFlagY = 4;
    u32 m_ScrollAmount = 4;
    u32 m_CurIndex = None;
    f32 m_SpaceBetweenFlagAndText = 0.01f;
    f32 m_FontHeight = 0.02f;
    f32 m_TextRatio = 1.0f;

private:
    // The chosen item on IconView and IconText.
    void ShowChosen();
    // Whether the parent is a page with a menu.
    bool IsOnMenuPage() const;
    CPlugBitmap* UnavailableBitmap();
    u32 Scroll() const { return m_ScrollAmount ? m_ScrollAmount : 1; }

    CMwNodRef<CPlugFont> m_Font;
    s32 m_FirstShown = 0;
    f32 m_GapX = 0.f;
    f32 m_GapY = 0.f;
    f32 m_Left = 0.f;
    f32 m_Bottom = 0.f;
    f32 m_Right = 0.f;
    f32 m_Top = 0.f;
    std::vector<CMwNodRef<CPlugBitmap>> m_Textures;
    std::vector<u32> m_CellItems;
    CMwNodRef<CPlugBitmap> m_Unavailable;
    CMwNodRef<CControl> m_IconView;
    CMwNodRef<CControl> m_IconText;
    u32 m_ShownClass = None;
    s32 m_FocusedCell = -1;
};
