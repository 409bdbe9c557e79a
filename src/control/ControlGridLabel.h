// CControlGridLabel: a passive grid of short texts, one per cell, used for
// character grids. Cell (column, row) shows Labels entry column + row x
// Columns; columns step by one character width along -x and rows by one
// text height along -y, both scaled by Spacing. Its solid's root holds the
// invisible tree "Cadres", then one tree per cell, row by row.
//
// A grid holds at most 65 536 cells (each is a tree and a string): a larger
// size is refused by SetSize and fails the chunk read. A Labels entry
// written before the grid is built, without a font, past the cells or on a
// grid of no column is stored (when it exists) and drawn at the next build.
//
// Chunk ClassId (read and written): Height, RatioXY, Spacing (reals), Font
// (reference), Rows, Columns (u32), r, g, b, a (reals). Labels are not
// stored: a grid read from a file shows "X" in every cell.
#pragma once

#include "control/Control.h"
#include "foundation/base/ExactArray.h"
#include "foundation/base/FastString.h"

class CPlugFont;

class CControlGridLabel : public CControl
{
    MW_DECLARE_CLASS(CControlGridLabel, 0x07016000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CControl, {ClassId, MwChunk_ReadWrite})
public:
    enum : u32
    {
        MemberLabels = ClassId,
        MemberRows,
        MemberColumns,
        MemberSpacing,
        MemberFont,
        MemberHeight,
        MemberRatioXY,
        MemberColor,
    };
    static constexpr u64 MaxCells = 65536;

    // No cell, spacing 1, text (0.04, 1), white; no focus, no mouse focus,
    // not bound by path.
    CControlGridLabel();
    ~CControlGridLabel() override;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // A built grid is rebuilt; otherwise, with a font, a new root with
    // "Cadres" and the cells (a log line without a font).
    void BuildVisual() override;

    // columns x rows labels, every one "X", then Rebuild; false (nothing
    // changed) beyond MaxCells.
    bool SetSize(u32 columns, u32 rows);
    // The font reference replaced; nothing is drawn again.
    void SetFont(CPlugFont* font);
    // Once built and with a font: a root of the wrong child count is made
    // again, then every cell's text is written.
    void Rebuild();
    // The cell's text written again and placed; nothing unless the grid is
    // built, has a font and holds that cell.
    void SetCellText(u32 column, u32 row);
    // The label at the index (when it exists) takes the text; its cell is
    // drawn again when there is one.
    void SetLabel(u32 index, const char* text);

    u32 GetRows() const { return m_Rows; }
    u32 GetColumns() const { return m_Columns; }
    f32 GetSpacing() const { return m_Spacing; }
    CPlugFont* GetFont() const { return m_Font.Get(); }
    f32 GetHeight() const { return m_Height; }
    f32 GetRatioXY() const { return m_RatioXY; }
    const CExactArray<CFastString>& GetLabels() const { return m_Labels; }
    // The cell's tree, or null.
    CPlugTree* GetCellTree(u32 column, u32 row) const;

private:
    // Whether the root holds "Cadres" and one tree per cell.
    bool HasCellTrees() const;

    u32 m_Rows = 0;
    u32 m_Columns = 0;
    f32 m_Spacing = 1.f;
    CMwNodRef<CPlugFont> m_Font;
    f32 m_Height = 0.04f;
    f32 m_RatioXY = 1.f;
    f32 m_Color[3] = {1.f, 1.f, 1.f};
    f32 m_Alpha = 1.f;
    CExactArray<CFastString> m_Labels;
};
