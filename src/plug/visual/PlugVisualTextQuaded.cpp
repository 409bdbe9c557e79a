/*
 * Lays a text out as one textured quad per character of a bitmap font, and attaches such a text
 * visual to a plug tree. STextPen turns the requested size into a scale from the font's cell
 * height. It walks a pen from the baseline towards -x: each glyph's advance moves it, and each
 * line feed drops it a line. SetText and PlaceCharacter share that walk; SetText fills quad i for
 * character i, PlaceCharacter only quad 0 for one character. PlugTreeSetText builds the visual,
 * its apply shader and blend, then sets the font before the text, because the layout reads the
 * font's glyphs.
 */
#include "plug/visual/PlugVisualTextQuaded.h"

#include "plug/image/PlugBitmapApply.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderEnums.h"
#include "plug/text/PlugFontBitmap.h"
#include "plug/tree/PlugTree.h"

#include <cstring>

MW_REGISTER_CLASS(CPlugVisualTextQuaded, CPlugVisualQuads2D)

namespace
{
constexpr char LineFeed = 10;
constexpr f32 White[4] = {1.f, 1.f, 1.f, 1.f};
constexpr f32 PlacedLineSpacing = 0.1f;
constexpr f32 TextMipBias = -1.f;

// The layout values of a font at a size, and the pen walking the text.
struct STextPen
{
    f32 m_Scale;
    f32 m_LineHeight;
    f32 m_Stretch;
    GmVec2 m_Pen;

    // size.x is the line height wanted and size.y a stretch on advances: for a cell height of 16
    // and size (32, 1), the scale is 2, a line is 32 high and the pen starts at twice the font's
    // baseline.
    STextPen(const CPlugFontBitmap& font, const GmVec2& size)
        : m_Scale(size.x / static_cast<f32>(font.GetCellHeight())),
          m_LineHeight(static_cast<f32>(font.GetCellHeight()) * m_Scale),
          m_Stretch(size.y), m_Pen{0.f, static_cast<f32>(font.GetBaseLine()) * m_Scale}
    {
    }

    // The corners of the glyph's quad at the pen; the pen moves past it.
    void Step(const SPlugGlyph& glyph, GmVec2& a, GmVec2& b)
    {
        // With that scale of 2 and a stretch of 1, a glyph advance of 8 moves the pen 16 towards
        // -x; the quad spans from the pen down one full line height.
        const f32 advance = static_cast<f32>(glyph.m_Advance) * m_Stretch * m_Scale;
        a = m_Pen;
        b.Set(m_Pen.x - advance, m_Pen.y - m_LineHeight);
        m_Pen.x -= advance;
    }
    void NewLine(f32 spacing)
    {
        m_Pen.x = 0.f;
        // A spacing of 0.1 drops the pen 1.1 line heights; SetText passes 0, so its lines are
        // exactly one line height apart.
        m_Pen.y -= m_LineHeight + spacing * m_LineHeight;
    }
};
} // namespace

CPlugVisualTextQuaded::CPlugVisualTextQuaded() = default;

CPlugVisualTextQuaded::~CPlugVisualTextQuaded() = default;

void CPlugVisualTextQuaded::SetFont(CPlugFontBitmap* font)
{
    m_Font = font;
}

bool CPlugVisualTextQuaded::HasGlyphs() const
{
    return m_Font && m_Font->GetGlyphCount() != 0;
}

void CPlugVisualTextQuaded::CollapseQuad(u32 quad)
{
    SetQuadRect(quad, {0.f, 0.f}, {0.f, 0.f}, White, White, White, White);
}

void CPlugVisualTextQuaded::SetText(u32 count, const char* text, const GmVec2& size, const Color& color)
{
    const u32 quads = GetQuadCount();
    if (!HasGlyphs())
    {
        for (u32 i = 0; i < quads; ++i)
            CollapseQuad(i);
        return;
    }
    // The quad count only grows. When it does, every texture-coordinate set is dropped and as many
    // are added back, so the number of sets stays the same.
    if (quads < count)
    {
        SetQuadCount(count);
        const u32 sets = GetTexCoordSetCount();
        RemoveAllTexCoords();
        for (u32 s = 0; s < sets; ++s)
            AddTexCoords(1, 1, 0, 0);
    }
    STextPen pen(*m_Font, size);
    for (u32 i = 0; i < count; ++i)
    {
        // The byte is read as unsigned, so characters above 127 pick glyphs 128 to 255 rather than
        // a negative index.
        const SPlugGlyph& glyph = m_Font->GetCharGlyph(static_cast<u8>(text[i]));
        GmVec2 a, b;
        pen.Step(glyph, a, b);
        SetQuad(i, a, {glyph.m_Left, glyph.m_Top}, b, {glyph.m_Right, glyph.m_Bottom}, color, color, color,
                color);
        // The line feed still gets its own glyph quad, placed before the pen moves to the next
        // line.
        if (text[i] == LineFeed)
            pen.NewLine(0.f);
    }
    // Quads left over from a longer earlier text collapse rather than being removed.
    for (u32 i = count; i < quads; ++i)
        CollapseQuad(i);
}

void CPlugVisualTextQuaded::SetTextZ(const char* text, const GmVec2& size, const Color& color)
{
    SetText(static_cast<u32>(std::strlen(text)), text, size, color);
}

void CPlugVisualTextQuaded::PlaceCharacter(u32 n, const char* text, const GmVec2& size, const Color& color)
{
    if (!HasGlyphs())
    {
        for (u32 i = 0, quads = GetQuadCount(); i < quads; ++i)
            CollapseQuad(i);
        return;
    }
    STextPen pen(*m_Font, size);
    // The walk runs through characters 0 to n, so text must hold at least n + 1 characters; the
    // earlier ones only move the pen.
    for (u32 i = 0; i <= n; ++i)
    {
        const SPlugGlyph& glyph = m_Font->GetCharGlyph(static_cast<u8>(text[i]));
        GmVec2 a, b;
        pen.Step(glyph, a, b);
        if (i == n)
            SetQuad(0, a, {glyph.m_Left, glyph.m_Top}, b, {glyph.m_Right, glyph.m_Bottom}, color, color,
                    color, color);
        if (text[i] == LineFeed)
            pen.NewLine(PlacedLineSpacing);
    }
}

CPlugVisualTextQuaded* PlugTreeSetText(CPlugTree* tree, CPlugFontBitmap* font, u32 count, const char* text,
                                       const GmVec2& size, const f32 (&color)[4], bool isStatic)
{
    if (!tree)
        return nullptr;
    if (count == 0)
    {
        tree->SetVisual(nullptr, nullptr, false);
        return nullptr;
    }
    CPlugVisualTextQuaded* visual = new CPlugVisualTextQuaded;
    // SetText keeps the number of texture-coordinate sets when it grows the quads, so adding one
    // here before SetText gives the visual one set after it grows.
    visual->AddTexCoords(1, 1, 0, 0);
    tree->SetVisual(visual, nullptr, true);
    CPlugShader* shader = tree->ChangeShaderClass(CPlugShaderApply::ClassId);
    if (shader && shader->IsKindOf(CPlugShaderApply::ClassId))
    {
        CPlugShaderApply* apply = static_cast<CPlugShaderApply*>(shader);
        CPlugBitmapApply* stage =
            apply->AddBitmapApply(font ? font->GetBitmap() : nullptr, GxTexOp_Modulate, 0);
        stage->SetMipMapLodBias(TextMipBias);
        // Alpha-blended fonts blend by source alpha; others add their colour onto what is behind
        // them.
        if (font && font->IsAlphaBlended())
            apply->SetBlend(GxBlend_SrcAlpha, GxBlend_InvSrcAlpha);
        else
            apply->SetBlend(GxBlend_One, GxBlend_One);
    }
    visual->SetFont(font);
    visual->SetText(count, text, size, color);
    visual->SetIsGeometryStatic(isStatic);
    return visual;
}

CPlugVisualTextQuaded* PlugTreeSetTextZ(CPlugTree* tree, CPlugFontBitmap* font, const char* text,
                                        const GmVec2& size, const f32 (&color)[4], bool isStatic)
{
    return PlugTreeSetText(tree, font, static_cast<u32>(std::strlen(text)), text, size, color, isStatic);
}
