/*
 * Shows a grid of flag or boat pictures with names for one player's record, and writes the clicked
 * item into that record. Property writes, the list type and Update all end in CreateList. It sizes
 * the grid from the tree's box, makes one button per cell with a picture quad and a name tree,
 * then lets RefreshCells fill the cells from m_FirstShown. Scrolling moves m_FirstShown and
 * refreshes only. UpdateFlag maps the focused cell through m_CellItems to m_CurIndex, shows the
 * choice in the sibling IconView and IconText controls, and stores it in the record. m_Textures
 * caches pictures by item index and is cleared whenever the list changes.
 */
#include "regatta/OrqMenuFlagList.h"

#include "control/ControlArchive.h"
#include "control/ControlButton.h"
#include "control/ControlLabel.h"
#include "control/ControlText.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberSteps.h"
#include "game/GameMenuFrame.h"
#include "plug/image/PlugBitmapAddress.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFont.h"
#include "plug/visual/PlugVisualQuads2D.h"
#include "plug/visual/PlugVisualTextQuaded.h"
#include "regatta/OrqMenuUtil.h"

#include <algorithm>

MW_REGISTER_CLASS(COrqMenuFlagList, COrqMenuObject)

namespace
{
// The ListType member's value names, by index.
const char* const s_ListTypeNames[] = {"FlagList", "BoatList"};
// The placeholder name's colour in each new cell.
constexpr f32 FlagTextWhite[4] = {1.f, 1.f, 1.f, 1.f};

// Replaces the shared LogLine with the text and flushes it at once.
void LogGridLine(const char* text)
{
    LogLine.Clear();
    LogLine << text << "\r\n";
    LogFlush();
}
} // namespace

struct COrqMenuFlagList::SMwMembers
{
    using C = COrqMenuFlagList;
    static constexpr u32 GetSet = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
    static constexpr u32 ReadSet = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
    static inline CMwMemberInfo PlayerIndex =
        MwMemberValue(EMwType_Natural, MemberPlayerIndex, "PlayerIndex", MW_FIELD(C, m_PlayerIndex),
                      "PlayerIndex", ReadSet);
    // Action members: a write runs the method.
    static inline CMwMemberInfoAction CreateList = MwMemberAction(
        MemberCreateList, "CreateList", MW_ACTION(C, CreateList), "CreateList", MwAccess_Write);
    static inline CMwMemberInfoAction ClearList =
        MwMemberAction(MemberClearList, "ClearList", MW_ACTION(C, ClearList), "ClearList", MwAccess_Write);
    static inline CMwMemberInfoEnum ListType =
        MwMemberEnum(MemberListType, "ListType", MW_FIELD(C, m_ListType), "ListType", ReadSet,
                     MwToolFlags_Default, "", s_ListTypeNames);
    static inline CMwMemberInfoAction UpdateFlag = MwMemberAction(
        MemberUpdateFlag, "UpdateFlag", MW_ACTION(C, UpdateFlag), "UpdateFlag", MwAccess_Write);
    static inline CMwMemberInfoAction ScrollFlagsUp = MwMemberAction(
        MemberScrollFlagsUp, "ScrollFlagsUp", MW_ACTION(C, ScrollFlagsUp), "ScrollFlagsUp", MwAccess_Write);
    static inline CMwMemberInfoAction ScrollFlagsDown =
        MwMemberAction(MemberScrollFlagsDown, "ScrollFlagsDown", MW_ACTION(C, ScrollFlagsDown),
                       "ScrollFlagsDown", MwAccess_Write);
    static inline CMwMemberInfo FlagWidth = MwMemberValue(EMwType_Real, MemberFlagWidth, "FlagWidth",
                                                          MW_FIELD(C, m_FlagWidth), "FlagWidth", ReadSet);
    static inline CMwMemberInfo FlagHeight = MwMemberValue(EMwType_Real, MemberFlagHeight, "FlagHeight",
                                                           MW_FIELD(C, m_FlagHeight), "FlagHeight", ReadSet);
    static inline CMwMemberInfo NbFlagX =
        MwMemberValue(EMwType_Natural, MemberNbFlagX, "NbFlagX", MW_FIELD(C, m_NbFlagX), "NbFlagX", ReadSet);
    static inline CMwMemberInfo NbFlagY =
        MwMemberValue(EMwType_Natural, MemberNbFlagY, "NbFlagY", MW_FIELD(C, m_NbFlagY), "NbFlagY", ReadSet);
    static inline CMwMemberInfo ScrollAmount =
        MwMemberValue(EMwType_Natural, MemberScrollAmount, "ScrollAmount", MW_FIELD(C, m_ScrollAmount),
                      "ScrollAmount", ReadSet);
    // Read and written on the field directly; nothing is rebuilt until CreateList or ShowChosen
    // runs.
    static inline CMwMemberInfo CurIndex =
        MwMemberValue(EMwType_Natural, MemberCurIndex, "CurIndex", MW_FIELD(C, m_CurIndex), "CurIndex",
                      MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo SpaceBetweenFlagAndText =
        MwMemberValue(EMwType_Real, MemberSpaceBetweenFlagAndText, "SpaceBetweenFlagAndText",
                      MW_FIELD(C, m_SpaceBetweenFlagAndText), "SpaceBetweenFlagAndText", ReadSet);
    // No field: answered and stored through VirtualGet/VirtualSet.
    static inline CMwMemberInfo FontHeight =
        MwMemberValue(EMwType_Real, MemberFontHeight, "FontHeight", MW_NO_FIELD, "FontHeight", GetSet);
    static inline CMwMemberInfoClass Font = MwMemberClass(MemberFont, "Font", MW_NO_FIELD, "Font", GetSet,
                                                          MwToolFlags_Default, &CPlugFont::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&PlayerIndex,     &CreateList,
                                                  &ClearList,       &ListType,
                                                  &UpdateFlag,      &ScrollFlagsUp,
                                                  &ScrollFlagsDown, &FlagWidth,
                                                  &FlagHeight,      &NbFlagX,
                                                  &NbFlagY,         &ScrollAmount,
                                                  &CurIndex,        &SpaceBetweenFlagAndText,
                                                  &FontHeight,      &Font};
};
MW_REGISTER_MEMBERS(COrqMenuFlagList, COrqMenuFlagList::SMwMembers::Table)

COrqMenuFlagList::COrqMenuFlagList() = default;

COrqMenuFlagList::~COrqMenuFlagList() = default;

// ---------------------------------------------------------------------------
// Members and chunks

u32 COrqMenuFlagList::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    switch (MwCurrentMemberId(path))
    {
    case MemberFontHeight:
        return MwAnswerValue<f32>(path, out, m_FontHeight);
    case MemberFont:
        return MwAnswerNod(path, out, m_Font.Get());
    default:
        return COrqMenuObject::VirtualGet(path, out);
    }
}

u32 COrqMenuFlagList::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 member = MwCurrentMemberId(path);
    f32* real = nullptr;
    u32* natural = nullptr;
    switch (member)
    {
    // PlayerIndex and ListType go through their setters; the grid counts rebuild the list.
    case MemberPlayerIndex:
    case MemberListType:
    case MemberNbFlagX:
    case MemberNbFlagY:
    case MemberScrollAmount:
    {
        u32 v = 0;
        // A value that cannot be taken as a natural leaves every field unchanged.
        if (!MwTakeValue(path, value, v))
            return MwParam_NullOrRange;
        if (member == MemberPlayerIndex)
            SetPlayerIndex(v);
        else if (member == MemberListType)
            SetListType(v);
        else
        {
            natural = member == MemberNbFlagY ? &m_NbFlagY : &m_ScrollAmount;
            *natural = v;
            if (member == MemberNbFlagX)
                m_NbFlagX = v;
            // The cells are made again for the new layout.
            CreateList();
        }
        return MwParam_Ok;
    }
    // The real members only choose a field here; the shared steps after the switch take the value
    // and rebuild.
    case MemberFlagWidth:
        real = &m_FlagWidth;
        break;
    case MemberFlagHeight:
        real = &m_FlagHeight;
        break;
    case MemberSpaceBetweenFlagAndText:
        real = &m_SpaceBetweenFlagAndText;
        break;
    case MemberFontHeight:
        real = &m_FontHeight;
        break;
    case MemberFont:
    {
        // A null font is accepted; BuildVisual then falls back to the default font. Any other
        // class is refused.
        path->Pop(nullptr);
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        if (nod && !nod->IsKindOf(CPlugFont::ClassId))
            return MwParam_NullOrRange;
        SetFont(static_cast<CPlugFont*>(nod));
        CreateList();
        return MwParam_Ok;
    }
    default:
        return COrqMenuObject::VirtualSet(path, value);
    }
    // The chosen field gets the value, and the grid is rebuilt at its new size.
    if (!MwTakeValue(path, value, *real))
        return MwParam_NullOrRange;
    CreateList();
    return MwParam_Ok;
}

u32 COrqMenuFlagList::Archive(CClassicArchive& ar)
{
    // Before writing, the generated cells, texture cache and choice are cleared, so they are not
    // written with the object.
    if (ar.IsWriting())
        ClearList();
    return COrqMenuObject::Archive(ar);
}

u32 COrqMenuFlagList::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Two layouts: ClassId + 1 also holds the list type, which a ClassId chunk lacks and so leaves
    // as it was.
    if (chunkId != ClassId && chunkId != ClassId + 1)
        return COrqMenuObject::ArchiveChunk(ar, chunkId);
    // Read into a copy and applied through SetFont only after reading.
    CMwNodRef<CPlugFont> font = m_Font;
    ControlArchiveRef(ar, font, CPlugFont::ClassId);
    ar.ArchiveReal(&m_FontHeight);
    ar.ArchiveReal(&m_TextRatio);
    ar.ArchiveNat32(&m_NbFlagX);
    ar.ArchiveNat32(&m_NbFlagY);
    ar.ArchiveNat32(&m_ScrollAmount);
    if (chunkId == ClassId + 1)
        ar.ArchiveNat32(&m_ListType);
    ar.ArchiveReal(&m_FlagWidth);
    ar.ArchiveReal(&m_FlagHeight);
    ar.ArchiveReal(&m_SpaceBetweenFlagAndText);
    if (!ar.IsWriting())
        SetFont(font.Get());
    return 0;
}

void COrqMenuFlagList::SetPlayerIndex(u32 index)
{
    m_PlayerIndex = index;
    // Update re-reads the record for the new player and rebuilds on a difference.
    Update();
}

void COrqMenuFlagList::SetListType(u32 type)
{
    m_ListType = type;
    // Cached textures belong to the old list's indices.
    m_Textures.clear();
    BuildVisual();
}

void COrqMenuFlagList::SetFont(CPlugFont* font)
{
    m_Font = font;
}

// ---------------------------------------------------------------------------
// Items

u32 COrqMenuFlagList::GetItemCount() const
{
    const CSalvorin* game = GetGame();
    if (!game)
        return 0;
    // Boat counts are those of the game's current boat type; without a game there are no items.
    return m_ListType == BoatList ? game->GetBoatCount(game->GetBoatType()) : game->GetFlagCodes().GetCount();
}

CPlugBitmap* COrqMenuFlagList::GetItemTexture(u32 index)
{
    CSalvorin* game = GetGame();
    // Out of range, or no game: no texture.
    if (!game || index >= GetItemCount())
        return nullptr;
    // The cache grows to the item count on demand, and each picture is fetched on first use only.
    if (m_Textures.size() <= index)
        m_Textures.resize(GetItemCount());
    if (!m_Textures[index])
        m_Textures[index] = m_ListType == BoatList ? game->GetBoatIcon(game->GetBoatType(), index)
                                                   : game->GetFlagTexture(index);
    return m_Textures[index].Get();
}

CFastString COrqMenuFlagList::GetItemName(u32 index) const
{
    const CSalvorin* game = GetGame();
    if (!game || index >= GetItemCount())
        return CFastString("");
    if (m_ListType == BoatList)
        return OrqMenuAfterPrefix(game->GetBoatName(index));
    return game->GetFlagCodes()[index];
}

bool COrqMenuFlagList::IsItemListed(u32 index) const
{
    const CSalvorin* game = GetGame();
    // Flags are always listed; boats only when the game lists them, and never without a game.
    return m_ListType != BoatList || (game && game->IsBoatListed(index));
}

bool COrqMenuFlagList::IsItemSelectable(u32 index) const
{
    const CSalvorin* game = GetGame();
    return m_ListType != BoatList || (game && game->IsBoatAvailable(index));
}

s32 COrqMenuFlagList::FirstItemFor(u32 curIndex) const
{
    // Signed: no item chosen (-1) starts at 0. An amount above 65536 puts any
    // index on the first page.
    const s64 amount = Scroll();
    if (amount > 65536)
        return 0;
    // Rounds down to a multiple of the amount, then backs up by amount - 1 pages of amount.
    // Example: amount 3, index 10: 10 / 3 is 3, minus 2 gives 1, so 3. With amount 1 the first
    // item is the index itself.
    const s64 first = amount * (static_cast<s64>(static_cast<s32>(curIndex)) / amount - amount + 1);
    // Negative results, such as the -1 case, start at 0.
    return first < 0 ? 0 : static_cast<s32>(first);
}

CPlugBitmap* COrqMenuFlagList::UnavailableBitmap()
{
    if (!m_Unavailable)
    {
        // Loaded once; when loading fails, a checker bitmap is made and cached instead.
        m_Unavailable = OrqMenuLoad<CPlugBitmap>(UnavailableIcon);
        if (!m_Unavailable)
        {
            m_Unavailable = new CPlugBitmap;
            m_Unavailable->InitCheckerImage(0);
        }
    }
    return m_Unavailable.Get();
}

// ---------------------------------------------------------------------------
// The grid

bool COrqMenuFlagList::IsOnMenuPage() const
{
    const CControlContainer* parent = GetParent();
    // Only a child of a menu frame that has a menu counts.
    return parent && parent->IsKindOf(CGameMenuFrame::ClassId) &&
           static_cast<const CGameMenuFrame*>(parent)->GetMenu();
}

void COrqMenuFlagList::BuildVisual()
{
    // Off a menu page nothing is built.
    if (!IsOnMenuPage())
        return;
    // A missing font becomes the default one, so cells get names.
    if (!m_Font)
        m_Font = ControlDefaultFont();
    COrqMenuObject::BuildVisual();
    // The sibling controls that ShowChosen fills.
    m_IconView = OrqMenuFindChild(*GetParent(), "IconView");
    m_IconText = OrqMenuFindChild(*GetParent(), "IconText");
    if (!HasFlag(Flag_HasSolid))
        LogGridLine("No Solid");
}

void COrqMenuFlagList::UpdateFocused()
{
    // Kept so UpdateFlag still knows the cell when focus has already left the grid.
    m_FocusedCell = GetFocusIndex();
    COrqMenuObject::UpdateFocused();
}

bool COrqMenuFlagList::ComputeGrid()
{
    CPlugTree* tree = GetTree();
    GmBox box;
    if (tree)
    {
        // The box is refreshed first; without a tree the grid is computed from an empty box.
        tree->UpdateBBox(true);
        box = tree->GetBBox();
    }
    else
        box = GmBox{};
    m_Left = box.m_Center.x - box.m_HalfSize.x;
    m_Right = box.m_Center.x + box.m_HalfSize.x;
    m_Bottom = box.m_Center.y - box.m_HalfSize.y;
    m_Top = box.m_Center.y + box.m_HalfSize.y;
    // Space left once all pictures are placed. Each row also holds the spacing and the name's
    // height.
    const f32 freeWidth = (m_Right - m_Left) - static_cast<f32>(m_NbFlagX) * m_FlagWidth;
    const f32 freeHeight = (m_Top - m_Bottom) - (m_FlagHeight + m_SpaceBetweenFlagAndText + m_FontHeight) *
                                                    static_cast<f32>(m_NbFlagY);
    // On failure the caller keeps the cells it has.
    if (freeWidth < 0.f || freeHeight < 0.f)
    {
        LogGridLine("Value Error");
        return false;
    }
    // Gaps go before each column and after the last: width 10 with 3 pictures 2 wide leaves 4, so
    // each gap is 1.
    m_GapX = freeWidth / (static_cast<f32>(m_NbFlagX) + 1.f);
    m_GapY = freeHeight / (static_cast<f32>(m_NbFlagY) + 1.f);
    LogGridLine("Value Ok");
    return true;
}

void COrqMenuFlagList::ClearList()
{
    RemoveAllChilds();
    m_Textures.clear();
    m_CellItems.clear();
    // With no remembered cell, UpdateFlag does nothing.
    m_FocusedCell = -1;
    m_CurIndex = None;
}

void COrqMenuFlagList::ShowChosen()
{
    // Without a valid choice the icon and name stay as they are.
    if (m_CurIndex >= GetItemCount())
        return;
    if (m_IconView)
    {
        CPlugTree* tree = m_IconView->GetTree();
        CPlugShader* shader = tree ? tree->GetShader() : nullptr;
        if (shader)
        {
            // A new bitmap address is put in the icon's shader map slot 0 each time.
            CMwNodRef<CPlugBitmapAddress> address = new CPlugBitmapAddress;
            address->SetBitmap(GetItemTexture(m_CurIndex));
            shader->SetMap(0, address.Get());
        }
    }
    if (m_IconText)
    {
        const CFastString name = GetItemName(m_CurIndex);
        // The name goes to a label or a button; other kinds of control are left unchanged.
        if (m_IconText->IsKindOf(CControlLabel::ClassId))
            static_cast<CControlLabel*>(m_IconText.Get())->SetLabel(name.GetText());
        else if (m_IconText->IsKindOf(CControlButton::ClassId))
            static_cast<CControlButton*>(m_IconText.Get())->SetLabel(name.GetText());
    }
}

void COrqMenuFlagList::CreateList()
{
    // Without a record for the player nothing is built.
    if (!OrqMenuRecord(GetGame(), m_PlayerIndex))
        return;
    const u32 count = GetItemCount();
    // If the grid does not fit, it returns before the old cells are removed.
    if (!ComputeGrid())
        return;
    RemoveAllChilds();
    m_Textures.clear();
    // One cache slot per item, filled lazily by GetItemTexture.
    m_Textures.resize(count);
    m_FirstShown = FirstItemFor(m_CurIndex);
    ShowChosen();
    // No more cells than items. The product is taken in u64 so large counts cannot wrap.
    const u32 cells = std::min<u64>(count, static_cast<u64>(m_NbFlagX) * m_NbFlagY);
    m_CellItems.assign(cells, None);
    const f32 rowHeight = m_FlagHeight + m_SpaceBetweenFlagAndText + m_FontHeight + m_GapY;
    for (u32 k = 0; k < cells; ++k)
    {
        CMwNodRef<CControlButton> cell = new CControlButton;
        // Each click on a cell runs UpdateFlag.
        cell->BindMember(this, "UpdateFlag");
        CMwNodRef<CPlugSolid> solid = new CPlugSolid;
        auto* root = new CPlugTree;
        root->SetFlag(CPlugTree::Flag_IsPickable, true);
        CMwNodRef<CPlugVisualQuads2D> quad = new CPlugVisualQuads2D;
        quad->SetQuadCount(1);
        // A set of its own first: the picture's top row (v 0) at the cell's
        // upper corner. Without one the coordinates would be dropped, and the
        // set a shader adds later runs v upwards (the picture upside down).
        quad->AddTexCoords(1.f, 1.f, 0.f, 0.f);
        const CPlugVisualQuads2D::Color white = {1.f, 1.f, 1.f, 1.f};
        // The picture runs from the cell's place left and down by the flag size.
        quad->SetQuad(0, GmVec2{0.f, 0.f}, GmVec2{0.f, 0.f}, GmVec2{-m_FlagWidth, -m_FlagHeight},
                      GmVec2{1.f, 1.f}, white, white, white, white);
        root->SetVisual(quad.Get(), nullptr, false);
        auto* text = new CPlugTree;
        text->SetFlag(CPlugTree::Flag_IsPickable, true);
        // A placeholder name, replaced by RefreshCells.
        if (m_Font)
            m_Font->FillTextVisual(text, 5, "Empty", GmVec2{m_FontHeight, m_TextRatio}, FlagTextWhite, false);
        root->AddChild(text);
        solid->SetTree(root);
        cell->SetSolid(solid.Get());
        cell->SetFlag(Flag_HasSolid, false);
        const u32 row = m_NbFlagX ? k / m_NbFlagX : 0;
        const u32 column = m_NbFlagX ? k % m_NbFlagX : 0;
        // Column 0 is the rightmost, and columns count leftward. With right 10, width 2 and gap 1,
        // column 0 spans 7 to 9 and column 1 spans 4 to 6.
        const GmVec3 place{m_Right - ((m_FlagWidth + m_GapX) * static_cast<f32>(column) + m_GapX),
                           m_Top - (rowHeight * static_cast<f32>(row) + m_GapY), 0.f};
        AddChild(cell.Get(), place);
    }
    // The new cells get their items, pictures and names.
    RefreshCells();
}

void COrqMenuFlagList::RefreshCells()
{
    if (!IsOnMenuPage())
        return;
    const u32 count = GetItemCount();
    // Cells take items in order from the first shown one.
    u32 item = static_cast<u32>(m_FirstShown);
    for (u32 k = 0; k < GetChildCount(); ++k)
    {
        CControl* cell = GetChild(k);
        // m_CellItems keeps one entry per child cell.
        if (k >= m_CellItems.size())
            m_CellItems.resize(k + 1, None);
        // Runs until the cell holds a listed item or the items run out; unlisted items are skipped
        // and never take a cell.
        for (;;)
        {
            // Cells past the last item are hidden. Example: items 0 to 4, first 3, four cells: 3
            // and 4 are shown, and the other two are hidden.
            if (item >= count)
            {
                cell->Hide();
                break;
            }
            m_CellItems[k] = item;
            cell->Show();
            const u32 current = item++;
            if (!IsItemListed(current))
                continue;
            CMwNodRef<CPlugShaderApply> shader = new CPlugShaderApply;
            CPlugBitmap* texture = GetItemTexture(current);
            shader->AddBitmapApply(texture, 1, 0);
            shader->SetUseAmbientDiffuse(false, false);
            // Pictures with alpha are blended.
            if (OrqMenuHasAlpha(texture))
                shader->SetBlend(4, 5);
            const bool selectable = IsItemSelectable(current);
            // An item that cannot be chosen is drawn with the unavailable picture over it, cannot
            // take focus and is read-only.
            if (!selectable)
                shader->AddBitmapApply(UnavailableBitmap(), 4, 0);
            cell->SetIsReadOnly(!selectable);
            cell->SetFlag(Flag_CanHaveFocus, selectable);
            cell->SetIsMouseFocus(selectable);
            CPlugTree* root = cell->GetTree();
            if (root)
            {
                root->SetShader(shader.Get());
                // The name tree is the root's first child, as CreateList made it.
                CPlugTree* text = root->GetChildCount() > 0 ? root->GetChild(0) : nullptr;
                CPlugVisual* visual = text ? text->GetVisual() : nullptr;
                // Only text-quaded visuals get the name; others keep their text.
                if (visual && visual->IsKindOf(CPlugVisualTextQuaded::ClassId))
                {
                    const CFastString name = GetItemName(current);
                    static_cast<CPlugVisualTextQuaded*>(visual)->SetText(name.GetLength(), name.GetText(),
                                                                         GmVec2{m_FontHeight, m_TextRatio},
                                                                         {1.f, 1.f, 1.f, 1.f});
                    text->UpdateBBox(true);
                    const f32 width = 2.f * text->GetBBox().m_HalfSize.x;
                    GmIso4 location;
                    location.SetIdentity();
                    // Centred under the picture, which runs to -FlagWidth. Width 2 and a name 1
                    // wide give -0.5. The name sits below the picture by its height, the spacing
                    // and the font height.
                    location.SetTranslation(-(m_FlagWidth - width) / 2.f,
                                            -(m_FlagHeight + m_FontHeight + m_SpaceBetweenFlagAndText), 0.f);
                    text->SetLocation(location);
                    text->SetUseLocation(true);
                }
            }
            break;
        }
    }
}

void COrqMenuFlagList::ScrollFlagsUp()
{
    // Signed, so a step past the top gives 0 instead of wrapping: first 2, amount 5 gives 0.
    const s64 first = static_cast<s64>(m_FirstShown) - m_ScrollAmount;
    m_FirstShown = first <= 0 ? 0 : static_cast<s32>(first);
    RefreshCells();
}

void COrqMenuFlagList::ScrollFlagsDown()
{
    // Items left beyond the page, as a signed number: none with a page
    // larger than the list.
    const u64 cells = static_cast<u64>(m_NbFlagX) * m_NbFlagY;
    // Example: 12 cells, first 0, 12 items: nothing left to show, so no scroll.
    if (cells + static_cast<u64>(m_FirstShown) >= GetItemCount())
        return;
    // With 20 items the step can leave the last page part empty: first 12 shows items 12 to 19 and
    // hides 4 cells.
    m_FirstShown =
        static_cast<s32>(std::min<s64>(m_FirstShown + static_cast<s64>(m_ScrollAmount), 0x7FFFFFFF));
    RefreshCells();
}

void COrqMenuFlagList::UpdateFlag()
{
    // When no cell has focus, the one remembered by UpdateFocused is used.
    s32 focused = GetFocusIndex();
    if (focused < 0)
        focused = m_FocusedCell;
    if (focused < 0 || static_cast<u32>(focused) >= m_CellItems.size())
        return;
    // The cell's item, as RefreshCells last set it.
    m_CurIndex = m_CellItems[static_cast<u32>(focused)];
    ShowChosen();
    CSalvorin* game = GetGame();
    COrqPlayerInfo* record = OrqMenuRecord(game, m_PlayerIndex);
    // Without a record the choice is only shown.
    if (!record)
        return;
    if (m_ListType == BoatList)
    {
        record->SetBoat(m_CurIndex);
        return;
    }
    // Stored and announced in the player's record.
    record->m_Flag = m_CurIndex;
    record->NotifyChanged();
    const u32 flag = m_CurIndex;
    // The lambda copies the flag into whichever record OrqMenuWriteLocalPlayer hands it.
    OrqMenuWriteLocalPlayer(game, m_PlayerIndex, record,
                            [flag](COrqPlayerInfo& lead) { lead.m_Flag = flag; });
}

void COrqMenuFlagList::Update()
{
    CSalvorin* game = GetGame();
    COrqPlayerInfo* record = OrqMenuRecord(game, m_PlayerIndex);
    if (!record)
        return;
    if (m_ListType == BoatList)
    {
        // A boat list is rebuilt when the game's boat type or the record's boat differs from what
        // is shown.
        if (game->GetBoatType() != m_ShownClass || m_CurIndex != record->m_Boat)
        {
            m_ShownClass = game->GetBoatType();
            m_CurIndex = record->m_Boat;
            CreateList();
        }
    }
    else if (m_CurIndex != record->m_Flag)
    {
        // A flag list is rebuilt only when the record's flag differs from the current choice.
        m_CurIndex = record->m_Flag;
        CreateList();
    }
}
