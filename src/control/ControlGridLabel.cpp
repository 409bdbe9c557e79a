/*
 * Draws a grid of font-written texts whose cells are child trees of the control's root, after a
 * hidden first child. SetSize, the member setters and the chunk reader change the size or style
 * and call Rebuild. Rebuild does nothing until BuildVisual has made a root with a font. After
 * that, a root whose child count no longer matches rows × columns + 1 is replaced and built again,
 * and every cell's text is rewritten. SetCellText is the one place a cell's glyphs, colour and
 * offset are written, so SetLabel redraws only its own cell.
 */
#include "control/ControlGridLabel.h"

#include "control/ControlMemberWrite.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberSteps.h"
#include "foundation/param/MwParamStruct.h"
#include "hms/HmsItem.h"
#include "plug/text/PlugFont.h"
#include "plug/tree/PlugTree.h"
#include "system/SystemNodArchive.h"

#include <cstring>

MW_REGISTER_CLASS(CControlGridLabel, CControl)

struct CControlGridLabel::SMwMembers
{
    using C = CControlGridLabel;
    static constexpr u32 ReadSet = MwAccess_Read | MwAccess_VirtualSet;
    static constexpr u32 Own = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
    // Labels is readable as a whole, but VirtualSet accepts only a single indexed entry per write.
    static inline CMwMemberInfoContainer Labels = MwMemberContainer(
        MwContainerCode(EMwType_String, EMwForm_ExactArray), MemberLabels, "Labels", MW_FIELD(C, m_Labels),
        "Labels", ReadSet, MwToolFlags_Default, MwAccess_Read | MwAccess_Write, "Label");
    static inline CMwMemberInfo Rows =
        MwMemberValue(EMwType_Natural, MemberRows, "Rows", MW_FIELD(C, m_Rows), "Rows", ReadSet);
    static inline CMwMemberInfo Columns =
        MwMemberValue(EMwType_Natural, MemberColumns, "Columns", MW_FIELD(C, m_Columns), "Columns", ReadSet);
    static inline CMwMemberInfo Spacing =
        MwMemberValue(EMwType_Real, MemberSpacing, "Spacing", MW_FIELD(C, m_Spacing), "Spacing", ReadSet);
    static inline CMwMemberInfoClass Font =
        MwMemberClass(MemberFont, "Font", MW_FIELD(C, m_Font), "Font", ReadSet, MwToolFlags_Default,
                      &CPlugFont::s_MwClassInfo);
    static inline CMwMemberInfo Height =
        MwMemberValue(EMwType_Real, MemberHeight, "Height", MW_NO_FIELD, "Height", Own);
    static inline CMwMemberInfo RatioXY =
        MwMemberValue(EMwType_Real, MemberRatioXY, "RatioXY", MW_NO_FIELD, "RatioXY", Own);
    static inline CMwMemberInfo Color =
        MwMemberValue(EMwType_Color, MemberColor, "Color", MW_FIELD(C, m_Color), "Color", ReadSet);
    // Same order as the member enum, Labels first.
    static inline CMwMemberInfo* const Table[] = {&Labels, &Rows,   &Columns, &Spacing,
                                                  &Font,   &Height, &RatioXY, &Color};
};
MW_REGISTER_MEMBERS(CControlGridLabel, CControlGridLabel::SMwMembers::Table)

namespace
{
// Whether a grid of that size may be made.
bool IsAllowedSize(u32 columns, u32 rows)
{
    // The product is taken in 64 bits so it can't wrap: 65 536 × 65 536 is 0 in 32 bits but is
    // refused here. Any size with a zero dimension is allowed.
    return static_cast<u64>(columns) * rows <= CControlGridLabel::MaxCells;
}

const char* TextOf(const CFastString& text)
{
    // A string with no text reads as empty.
    return text.GetText() ? text.GetText() : "";
}
} // namespace

CControlGridLabel::CControlGridLabel()
{
    // The grid takes no focus and no mouse focus, and is not bound by path.
    SetFlag(Flag_CanHaveFocus | Flag_IsMouseFocus | Flag_BoundByPath, false);
}

CControlGridLabel::~CControlGridLabel() = default;

// ---------------------------------------------------------------------------
// Size, font and labels

bool CControlGridLabel::SetSize(u32 columns, u32 rows)
{
    // A refused size is logged and leaves the size, labels and visuals as they were.
    if (!IsAllowedSize(columns, rows))
    {
        LogLine.Clear();
        LogLine.AppendFormat("Control: a grid label of %u x %u cells is refused\r\n", columns, rows);
        LogFlush();
        return false;
    }
    m_Columns = columns;
    m_Rows = rows;
    // Every label is reset to "X", so earlier texts are lost even when the size is unchanged.
    m_Labels.SetCount(columns * rows);
    for (CFastString& label : m_Labels)
        label = "X";
    Rebuild();
    return true;
}

void CControlGridLabel::SetFont(CPlugFont* font)
{
    m_Font = font;
    UpdateVisual();
}

void CControlGridLabel::SetLabel(u32 index, const char* text)
{
    // An index past the labels is ignored.
    if (index >= m_Labels.GetCount())
        return;
    m_Labels[index] = text ? text : "";
    // The index maps back to its cell: with 4 columns, index 9 is column 1, row 2. The check keeps
    // the division defined.
    if (m_Columns != 0)
        SetCellText(index % m_Columns, index / m_Columns);
}

// ---------------------------------------------------------------------------
// Members

u32 CControlGridLabel::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    switch (MwCurrentMemberId(path))
    {
    case MemberHeight:
        // These two have no field and are answered here.
        return MwAnswerValue<f32>(path, out, m_Height);
    case MemberRatioXY:
        return MwAnswerValue<f32>(path, out, m_RatioXY);
    default:
        return CControl::VirtualGet(path, out);
    }
}

u32 CControlGridLabel::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    switch (id)
    {
    case MemberLabels:
    {
        path->Pop(nullptr);
        if (!path->HasCurrent())
            return MwParam_Ok; // the whole array is not assigned
        u32 index = 0;
        // Exactly one index must follow and a value must be given; a deeper path or a null value
        // is refused.
        if (path->PopIndex(&index) != MwParam_Ok || path->HasCurrent() || !value)
            return MwParam_NullOrRange;
        // An out-of-range index is reported as a failure here, where SetLabel alone would ignore
        // it.
        if (index >= m_Labels.GetCount())
            return MwParam_NullOrRange;
        SetLabel(index, TextOf(*static_cast<const CFastString*>(value)));
        return MwParam_Ok;
    }
    case MemberRows:
    case MemberColumns:
    {
        u32 v = 0;
        if (!MwTakeValue(path, value, v))
            return MwParam_NullOrRange;
        // Only the named dimension changes. Setting Rows to 3 on a 4-column grid asks SetSize(4,
        // 3), and a refused size reports failure.
        const bool done = id == MemberRows ? SetSize(m_Columns, v) : SetSize(v, m_Rows);
        return done ? MwParam_Ok : MwParam_NullOrRange;
    }
    case MemberSpacing:
    case MemberHeight:
    case MemberRatioXY:
    {
        // One binding covers the three reals, and every accepted value lays out all cells again.
        f32& slot = id == MemberSpacing ? m_Spacing : id == MemberHeight ? m_Height : m_RatioXY;
        f32 v = 0.f;
        if (!MwTakeValue(path, value, v))
            return MwParam_NullOrRange;
        slot = v;
        Rebuild();
        return MwParam_Ok;
    }
    case MemberFont:
    {
        bool replaced = false;
        // The helper works on a copy, and SetFont runs only when it reports a replacement, so the
        // font goes through the same path as a direct call.
        CMwNodRef<CPlugFont> font = m_Font;
        const u32 result = ControlSetNodMember(path, value, font, CPlugFont::ClassId, replaced);
        if (replaced)
            SetFont(font.Get());
        return result;
    }
    case MemberColor:
    {
        path->Pop(nullptr);
        // The colour is edited on a copy, so a failed write leaves m_Color untouched; alpha is not
        // part of this member.
        f32 color[3] = {m_Color[0], m_Color[1], m_Color[2]};
        if (CMwParamStruct::StructSet(color, 3, path, value) != MwParam_Ok)
            return MwParam_NullOrRange;
        std::memcpy(m_Color, color, sizeof color);
        Rebuild();
        return MwParam_Ok;
    }
    default:
        return CControl::VirtualSet(path, value);
    }
}

u32 CControlGridLabel::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CControl::ArchiveChunk(ar, chunkId);
    // Reading and writing walk this same order, which is the chunk layout.
    ar.ArchiveReal(&m_Height);
    ar.ArchiveReal(&m_RatioXY);
    ar.ArchiveReal(&m_Spacing);
    CMwNod* font = m_Font.Get();
    CSystemNodArchive::ArchiveNodRefOfClass(ar, font, CPlugFont::ClassId);
    if (!ar.IsWriting())
        m_Font = static_cast<CPlugFont*>(font);
    // Rows and Columns go through locals, so a read size is checked before any field changes.
    u32 rows = m_Rows;
    u32 columns = m_Columns;
    ar.ArchiveNat32(&rows);
    ar.ArchiveNat32(&columns);
    if (!ar.IsWriting())
    {
        // An oversized grid aborts the read by throwing, before labels are allocated.
        if (!IsAllowedSize(columns, rows))
        {
            CFastString text;
            text.Format("Control: a grid label of %u x %u cells", columns, rows);
            throw CClassicBufferException(0, text);
        }
        // The labels are not stored: every cell shows "X", as after SetSize.
        m_Rows = rows;
        m_Columns = columns;
        m_Labels.SetCount(columns * rows);
        for (CFastString& label : m_Labels)
            label = "X";
    }
    for (f32& component : m_Color)
        ar.ArchiveReal(&component);
    ar.ArchiveReal(&m_Alpha);
    return 0;
}

// ---------------------------------------------------------------------------
// The cells

bool CControlGridLabel::HasCellTrees() const
{
    const CPlugTree* root = GetTree();
    // Cells exist only when the root holds exactly the hidden child plus one tree per cell; a size
    // change since the build makes this false.
    return root && root->GetChildCount() == m_Rows * m_Columns + 1;
}

CPlugTree* CControlGridLabel::GetCellTree(u32 column, u32 row) const
{
    if (!HasCellTrees() || column >= m_Columns || row >= m_Rows)
        return nullptr;
    // Cells follow the hidden child row by row: column 2, row 1 of a 4-column grid is child 1 + 2
    // + 4 = 7.
    return GetTree()->GetChild(1 + column + row * m_Columns);
}

void CControlGridLabel::SetCellText(u32 column, u32 row)
{
    CPlugTree* cell = GetCellTree(column, row);
    // Nothing is drawn for a missing cell or without a font.
    if (!cell || !m_Font)
        return;
    // Old glyphs are removed so text isn't drawn twice.
    cell->DeleteAllChilds();
    const char* text = TextOf(m_Labels[column + row * m_Columns]);
    const f32 color[4] = {m_Color[0], m_Color[1], m_Color[2], m_Alpha};
    m_Font->FillTextTree(cell, static_cast<u32>(std::strlen(text)), text, GmVec2{m_Height, m_RatioXY}, color,
                         false);
    GmIso4 location = GmIso4Identity;
    // A column steps left by one character width (ratio × height) and a row steps down by one
    // height, both times Spacing. With height 0.04, ratio 1 and spacing 1.5, cell (2, 1) sits at
    // (−0.12, −0.06).
    location.SetTranslation(-static_cast<f32>(column) * m_RatioXY * m_Height * m_Spacing,
                            -static_cast<f32>(row) * m_Height * m_Spacing, 0.f);
    cell->SetUseLocation(true);
    cell->SetLocation(location);
    // Cells are shown, unlike the hidden first child.
    cell->SetFlag(CPlugTree::Flag_IsVisible, true);
    if (CHmsItem* item = GetItem())
        item->SetPickable();
}

void CControlGridLabel::BuildVisual()
{
    CPlugTree* built = GetTree();
    // A root that already has children is redrawn in place rather than built again.
    if (built && built->GetChildCount() != 0)
    {
        Rebuild();
        return;
    }
    if (!m_Font)
    {
        LogLine.Clear();
        LogLine << "Unable to create GridLabel : no font"
                << "\r\n";
        LogFlush();
        return;
    }
    auto* root = new CPlugTree; // the solid owns it once set
    SetTree(root);
    auto* frames = new CPlugTree;
    // The hidden "Cadres" tree is always child 0, which is why cell indexes start at 1.
    frames->SetIdName("Cadres");
    frames->SetFlag(CPlugTree::Flag_IsVisible, false);
    root->AddChild(frames);
    // Every cell tree is added before any text, so the child-count test in SetCellText passes.
    for (u32 i = 0; i < m_Rows * m_Columns; ++i)
        root->AddChild(new CPlugTree);
    for (u32 row = 0; row < m_Rows; ++row)
        for (u32 column = 0; column < m_Columns; ++column)
            SetCellText(column, row);
    root->UpdateBBox(true);
    if (CHmsItem* item = GetItem())
        item->SetPickable();
}

void CControlGridLabel::Rebuild()
{
    // Nothing is drawn before the first build.
    if (!m_Font || !GetTree())
        return;
    // A root whose child count no longer matches is replaced by an empty tree. BuildVisual then
    // sees no children and builds the full set for the current size.
    if (!HasCellTrees())
    {
        SetTree(new CPlugTree);
        BuildVisual();
    }
    for (u32 row = 0; row < m_Rows; ++row)
        for (u32 column = 0; column < m_Columns; ++column)
            SetCellText(column, row);
    if (CPlugTree* root = GetTree())
        root->UpdateBBox(true);
}
