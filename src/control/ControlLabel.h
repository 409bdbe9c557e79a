// CControlLabel: a line of text written by a font. It takes no focus and is
// never picked.
#pragma once

#include "control/Control.h"

class CPlugFont;

class CControlLabel : public CControl
{
    MW_DECLARE_CLASS(CControlLabel, 0x07006000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CControl, {ClassId, MwChunk_ReadWrite})
public:
    enum : u32
    {
        MemberLabel = ClassId,
        MemberFont,
        MemberHeight,
        MemberRatioXY,
        MemberColor,
    };

    // "Label", no font, height 0.04, ratio 1, white; no focus, not bound by
    // path, no mouse focus.
    CControlLabel();
    ~CControlLabel() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    // Ref font; reals height, ratio, red, green, blue, alpha. The text travels
    // in the root container's saved-text table.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void BuildVisual() override;
    void SaveTexts() override;
    void RestoreTexts() override;
    // The glyphs written again (unless a solid replaces them); never pickable.
    virtual void RebuildText();

    // Text, font (the built-in default font when none) and size pair; no
    // rebuild.
    void SetLabelAndFont(const char* text, CPlugFont* font, f32 height, f32 ratioXY);
    // A different text is set and rebuilt.
    void SetLabel(const char* text);
    // A different colour is set and rebuilt.
    void SetColor(f32 r, f32 g, f32 b, f32 a);

    const CFastString& GetLabel() const { return m_Label; }
    CPlugFont* GetFont() const { return m_Font.Get(); }
    f32 GetHeight() const { return m_Height; }
    f32 GetRatioXY() const { return m_RatioXY; }
    const f32 (&GetColor() const)[3] { return m_Color; }
    f32 GetAlpha() const { return m_Alpha; }
    CPlugTree* GetTextTree() const { return m_TextTree; }

    CFastString m_Label;
    CMwNodRef<CPlugFont> m_Font;
    f32 m_Height = 0.04f;
    f32 m_RatioXY = 1.0f;
    f32 m_Color[3] = {1.0f, 1.0f, 1.0f};
    f32 m_Alpha = 1.0f;
    CPlugTree* m_TextTree = nullptr; // held by the solid
};
