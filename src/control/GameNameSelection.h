// CGameNameSelection: lets a player type a short name with the menu keys
// alone. It shows the 37 characters "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789<",
// ten a row, and under them the name line. The navigation events move a
// highlight (drawn in FocusColor) over the cells; Enter on a character
// appends it (at most 11), Enter on "<" removes the last one and Enter on
// the name line runs the confirm script. An event the grid does not take
// stays in the navigation word for the other controls.
//
// The grid lives on a game menu page: it is built once, when its parent
// page has its menu and a font is set; until then it ignores the keys.
//
// Chunk ClassId (read and written): Font (reference), Height, RatioXY,
// Color r, g, b, a, FocusColor r, g, b, a (reals), ConfirmScript
// (reference).
#pragma once

#include "control/Control.h"
#include "foundation/base/FastString.h"

class CMwCmdBlockMain;
class CPlugFont;

class CGameNameSelection : public CControl
{
    MW_DECLARE_CLASS(CGameNameSelection, 0x03048000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CControl, {ClassId, MwChunk_ReadWrite})
public:
    enum : u32
    {
        MemberFont = ClassId,
        MemberHeight,
        MemberRatioXY,
        MemberColor,
        MemberFocusColor,
        MemberName,
        MemberConfirmScript,
    };
    static constexpr const char* Characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789<";
    static constexpr s32 CharacterCount = 37;
    static constexpr s32 DeleteCell = 36;
    static constexpr s32 NameLine = 37;
    static constexpr u32 MaxNameLength = 11;

    CGameNameSelection();
    // Releases the font and the script.
    ~CGameNameSelection() override;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // Once, on a page that has its menu and with a font: the 37 cells and
    // the name line under the solid's root; the highlight on "A".
    void BuildVisual() override;
    // At most one navigation event a frame moves the highlight, types or
    // confirms; a press does not act.
    void UpdateFocused() override;
    // Every cell and the name line drawn again (nothing before the build).
    void UpdateVisual() override;

    // Counted, given this control (and its class while it has none).
    void SetConfirmScript(CMwCmdBlockMain* script);
    // The cells whose highlight changed drawn again.
    void MoveHighlight();
    // The cursor put on a cell (0 to 37) of a built grid, then
    // MoveHighlight; nothing otherwise.
    void MoveCursorTo(s32 cell);

    CPlugFont* GetFont() const { return m_Font.Get(); }
    void SetFont(CPlugFont* font);
    f32 GetHeight() const { return m_Height; }
    // r, g, b, a.
    void GetColor(f32 (&out)[4]) const { Rgba(m_Color, m_Alpha, out); }
    void GetFocusColor(f32 (&out)[4]) const { Rgba(m_FocusColor, m_FocusAlpha, out); }
    s32 GetCursor() const { return m_Cursor; }
    s32 GetDrawnHighlight() const { return m_DrawnHighlight; }
    const CFastString& GetName() const { return m_Name; }
    CMwCmdBlockMain* GetConfirmScript() const { return m_ConfirmScript.Get(); }
    // Whether the 38 trees are there.
    bool IsBuilt() const;

private:
    // Cell i (0 to 36) or the name line (37) written with its text in a
    // colour; nothing before the build.
    void DrawCell(s32 cell, bool highlighted);
    void DrawNameLine();
    // Enter on the cursor: confirm, delete or type.
    void Enter();

    CMwNodRef<CPlugFont> m_Font;
    f32 m_Height = 0.04f;
    f32 m_RatioXY = 1.f;
    static void Rgba(const f32 (&rgb)[3], f32 alpha, f32 (&out)[4])
    {
        out[0] = rgb[0];
        out[1] = rgb[1];
        out[2] = rgb[2];
        out[3] = alpha;
    }

    f32 m_Color[3] = {1.f, 1.f, 1.f};
    f32 m_Alpha = 1.f;
    f32 m_FocusColor[3] = {0.f, 0.f, 1.f};
    f32 m_FocusAlpha = 1.f;
    s32 m_Cursor = -1;
    s32 m_DrawnHighlight = -1;
    CFastString m_Name;
    CMwNodRef<CMwCmdBlockMain> m_ConfirmScript;
};
