// CPlugVisualTextQuaded: a 2D quad visual that shows a text in a bitmap font,
// one quad per character textured with the character's glyph. Text runs from
// the origin towards -x and lines go towards -y. The font is held but not
// archived: a text visual read from a file has none until it is given one.
#pragma once

#include "foundation/nod/MwNod.h"
#include "plug/visual/PlugVisualQuads2D.h"

class CPlugFontBitmap;
class CPlugTree;

class CPlugVisualTextQuaded : public CPlugVisualQuads2D
{
    MW_DECLARE_CLASS(CPlugVisualTextQuaded, 0x0904C000)

public:
    CPlugVisualTextQuaded();
    ~CPlugVisualTextQuaded() override;

    // Lays the text out: quad i shows character i; the visual grows to the
    // text and never shrinks (unused quads collapse at (0, 0) in white).
    // Without a font, or with a font without glyphs, every quad collapses.
    void SetText(u32 count, const char* text, const GmVec2& size, const Color& color);
    void SetTextZ(const char* text, const GmVec2& size, const Color& color);
    // Quad 0 shows character n where it falls in the text's layout (lines
    // 1.1 line heights apart).
    void PlaceCharacter(u32 n, const char* text, const GmVec2& size, const Color& color);

    void SetFont(CPlugFontBitmap* font);
    CPlugFontBitmap* GetFont() const { return m_Font.Get(); }

private:
    // Whether the font can lay text out.
    bool HasGlyphs() const;
    void CollapseQuad(u32 quad);

    CMwNodRef<CPlugFontBitmap> m_Font;
};

// Gives the tree a new text visual for the text, an apply shader with the
// font's bitmap and the font's blend; a count of 0 removes the tree's visual
// and shader. Returns the new visual (held by the tree), null for count 0.
CPlugVisualTextQuaded* PlugTreeSetText(CPlugTree* tree, CPlugFontBitmap* font, u32 count, const char* text,
                                       const GmVec2& size, const f32 (&color)[4], bool isStatic);
CPlugVisualTextQuaded* PlugTreeSetTextZ(CPlugTree* tree, CPlugFontBitmap* font, const char* text,
                                        const GmVec2& size, const f32 (&color)[4], bool isStatic);
