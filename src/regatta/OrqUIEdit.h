// COrqUIEdit: the text field of the game's panels. It usually stands in place
// of a placeholder tree of its parent panel (the placeholder gives the place,
// the height and the width of the text), or it is a text panel of its own.
// The text is wrapped into lines of a fixed number of characters (optionally
// at spaces), a one-line text can shrink to the placeholder's width, and the
// text can be centred on the placeholder.
#pragma once

#include "regatta/OrqUIBase.h"

class COrqUIEdit : public COrqUIBase
{
    MW_DECLARE_CLASS(COrqUIEdit, 0x2101E000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(COrqUIBase, {ClassId, MwChunk_ReadWrite})
public:
    enum : u32
    {
        MemberText = ClassId,
        MemberFont,
        MemberHeight,
        MemberRatioXY,
        MemberControlHeight,
        MemberColor,
    };

    // Style flags.
    enum : u32
    {
        Style_Shrink = 0x100000,     // one line shrunk to the placeholder's width
        Style_CentreX = 0x200000,    // centred horizontally on the placeholder
        Style_CentreY = 0x400000,    // centred vertically on the placeholder
        Style_AtLocation = 0x800000, // starts at the placeholder's location
        Style_FitHeight = 0x1000000, // character height from the placeholder / ControlHeight
        Style_WordBreak = 0x2000000, // lines broken at spaces
        Style_Plain = 0x40000000,    // the flags of the plain build
    };

    COrqUIEdit();
    ~COrqUIEdit() override;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    // Font, character height and ratio, style flags, characters per line,
    // maximum lines, placeholder and standalone modes, ControlHeight, text,
    // colour r, g, b, a.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // Placeholder mode, else the plain build, else (standalone) a text panel.
    void BuildVisual() override;

    void SetupOnParentTree(u32 maxLines, u32 charsPerLine, const char* placeholderName, COrqUIBase* parent,
                           bool hidePlaceholder, u32 styleFlags);
    // Lays the text out; the length of the displayed text, -1 without a tree.
    // A text equal to the current one changes nothing.
    s32 SetText(const char* text, bool recompute);
    CFastString GetText() const { return m_Text; }
    // How many characters from the start of the text one line as wide as the
    // placeholder holds at the field's character size; the whole text
    // without a placeholder or a font.
    u32 CountFitting(const char* text) const;
    const CFastString& GetDisplayedText() const { return m_DisplayedText; }

    void ApplyColour(f32 r, f32 g, f32 b);
    // ControlHeight from the tree's box height over the height scale; the
    // character height from it over the maximum lines.
    void FitToReference(CPlugTree* tree);
    // The character height from h over the maximum lines.
    void SetControlHeight(f32 h);
    void SetHeightScale(f32 scale) { m_HeightScale = scale; }

    void SetWrap(bool wrap) { m_Wrap = wrap; }
    void SetTreeBuilder(bool on) { m_TreeBuilder = on; }
    void SetStartPosition(const GmVec3& position) { m_StartPosition = position; }
    void SetStandalone(bool on) { m_Standalone = on; }

    f32 GetControlHeight() const { return m_ControlHeight; }
    u32 GetCharsPerLine() const { return m_CharsPerLine; }
    u32 GetMaxLines() const { return m_MaxLines; }
    void SetMaxLines(u32 lines) { m_MaxLines = lines; }
    void SetCharsPerLine(u32 chars) { m_CharsPerLine = chars; }
    bool IsPlaceholderMode() const { return m_PlaceholderMode; }
    bool IsStandalone() const { return m_Standalone; }
    CPlugTree* GetPlaceholder() const { return m_Placeholder; }
    const f32* GetColorRGB() const { return m_ColorRGB; }
    // How many times the text was built into the tree (each build and each
    // shrink step).
    u32 GetBuildCount() const { return m_BuildCount; }

private:
    // The layout of SetText; `force` lays out even an unchanged text.
    s32 LayOut(const char* text, bool recompute, bool force);
    // The text built into the element tree.
    void BuildText(const CFastString& text);
    // The applied colour on the element tree's shader (emissive, unlit).
    void ApplyShaderColour();
    // The full width of the text as built.
    f32 MeasureText() const;
    // The character height from ControlHeight over the maximum lines (kept
    // with no lines).
    void HeightFromControlHeight(f32 controlHeight);

    CFastString m_Text;
    f32 m_ControlHeight = 0.2f;
    f32 m_ColorRGB[3] = {1.0f, 1.0f, 1.0f};
    bool m_ColourApplied = false; // ApplyColour called: each text build keeps it
    CFastString m_DisplayedText;
    CFastString m_PlaceholderName;
    CPlugTree* m_Placeholder = nullptr; // in the parent's tree
    bool m_Wrap = true;
    bool m_TreeBuilder = false;
    u32 m_CharsPerLine = 0;
    u32 m_MaxLines = 0;
    f32 m_HeightScale = 1.0f;
    bool m_HidePlaceholder = false;
    bool m_PlaceholderMode = false;
    bool m_Standalone = false;
    GmVec3 m_StartPosition{0.0f, 0.0f, 0.0f};
    u32 m_BuildCount = 0;
};
