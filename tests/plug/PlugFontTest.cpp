// Bitmap fonts and the text visual: the character map, the font chunks and
// loading by name, the layout numbers, and the trees made from a text.
#include "PlugFuzzSeed.h"
#include "PlugShaderTestUtil.h"
#include "PlugTestColors.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapApply.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/text/PlugFontBitmap.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualTextQuaded.h"
#include "system/KnvTestUtil.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr f32 Yellow[4] = {1, 1, 0, .5f};

// Glyph j has the code, texture u from j/10 to (j+1)/10, and the advance.
SPlugGlyph Glyph(u8 code, u32 advance, u32 j = 0)
{
    const f32 u = static_cast<f32>(j) / 10.f;
    return SPlugGlyph{code, {0xAB, 0xCD, 0xEF}, u, 0.f, u + .1f, 1.f, advance};
}

// A font of cell 32 and base line 24 with the given glyphs.
CMwNodRef<CPlugFontBitmap> NewFont(const std::vector<SPlugGlyph>& glyphs, bool alpha = false)
{
    CMwNodRef<CPlugFontBitmap> font = new CPlugFontBitmap;
    font->SetMetrics(32, 24);
    font->SetGlyphs(glyphs.data(), static_cast<u32>(glyphs.size()));
    font->SetIsAlphaBlended(alpha);
    return font;
}

// 'a' advance 20, 'b' advance 40, line feed advance 8, then '?' (glyph 3).
CMwNodRef<CPlugFontBitmap> NewTextFont(bool alpha = false)
{
    return NewFont({Glyph('?', 10, 0), Glyph('a', 20, 1), Glyph('b', 40, 2), Glyph('\n', 8, 3)}, alpha);
}

void ExpectQuad(const CPlugVisualQuads2D& visual, u32 quad, f32 ax, f32 ay, f32 bx, f32 by)
{
    SCOPED_TRACE(quad);
    // Vertex 4q + 2 is A, 4q + 1 is B.
    EXPECT_NEAR(visual.GetVertex2D(4 * quad + 2).m_Position.x, ax, 1e-5f);
    EXPECT_NEAR(visual.GetVertex2D(4 * quad + 2).m_Position.y, ay, 1e-5f);
    EXPECT_NEAR(visual.GetVertex2D(4 * quad + 1).m_Position.x, bx, 1e-5f);
    EXPECT_NEAR(visual.GetVertex2D(4 * quad + 1).m_Position.y, by, 1e-5f);
}

void ExpectCollapsed(const CPlugVisualQuads2D& visual, u32 quad)
{
    for (u32 v = 4 * quad; v < 4 * quad + 4; ++v)
    {
        EXPECT_EQ(visual.GetVertex2D(v).m_Position.x, 0.f) << v;
        EXPECT_EQ(visual.GetVertex2D(v).m_Position.y, 0.f) << v;
        for (f32 c : visual.GetVertex2D(v).m_Color)
            EXPECT_EQ(c, 1.f) << v;
    }
}

CMwNodRef<CPlugVisualTextQuaded> NewTextVisual(CPlugFontBitmap* font)
{
    CMwNodRef<CPlugVisualTextQuaded> visual = new CPlugVisualTextQuaded;
    visual->AddTexCoords(1, 1, 0, 0);
    visual->SetFont(font);
    return visual;
}

using CPlugFontArchiveTest = CShaderArchiveTest;
} // namespace

TEST(PlugFont, CharacterMapFoldsCaseAndLaterGlyphsWin)
{
    std::vector<SPlugGlyph> small, capitals;
    for (u8 c = 0; c < 26; ++c)
    {
        small.push_back(Glyph(static_cast<u8>('a' + c), 1));
        capitals.push_back(Glyph(static_cast<u8>('A' + c), 1));
    }
    struct SCase
    {
        const char* m_Name;
        std::vector<SPlugGlyph> m_Glyphs;
        u8 m_Code;
        u8 m_Entry;
    };
    std::vector<SPlugGlyph> both = {Glyph('?', 1), Glyph('x', 1), Glyph('X', 1)};
    std::vector<SPlugGlyph> twice = {Glyph('?', 1), Glyph('q', 1), Glyph('q', 1)};
    std::vector<SPlugGlyph> many(300, Glyph('?', 1));
    many[299] = Glyph('m', 1); // past the 256 reachable glyphs
    many[255] = Glyph('n', 1);
    const SCase cases[] = {
        {"capital from small", small, 'A', 0},
        {"capital from small", small, 'Z', 25},
        {"small from capital", capitals, 'a', 0},
        {"small from capital", capitals, 'q', 16},
        {"own glyphs kept", both, 'x', 1},
        {"own glyphs kept", both, 'X', 2},
        {"later wins", twice, 'q', 2},
        {"later wins", twice, 'Q', 2},
        {"no glyph: 0", small, '\t', 0},
        {"no glyph: 0", small, 0xE9, 0},
        {"unreachable", many, 'm', 0},
        {"last reachable", many, 'n', 255},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        CMwNodRef<CPlugFontBitmap> font = NewFont(c.m_Glyphs);
        EXPECT_EQ(font->GetCharMapEntry(c.m_Code), c.m_Entry) << int(c.m_Code);
    }
}

// Chunk 0x0904E001 carries the alpha flag, 0x0904E000 (older files) does not
// and leaves it; reserved bytes are written 0 and ignored when read.
TEST(PlugFont, ChunksAndTheAlphaFlag)
{
    CMwNodRef<CPlugFontBitmap> font =
        NewFont({Glyph('?', 10, 0), Glyph('a', 20, 1), Glyph('a', 30, 2)}, true);
    EXPECT_EQ(font->GetChunkCount(), 3u);
    EXPECT_EQ(font->GetChunkId(1), 0x0904E000u);
    EXPECT_EQ(font->GetChunkFlags(0x0904E000), u32(MwChunk_Read));
    EXPECT_EQ(font->GetChunkFlags(0x0904E001), u32(MwChunk_ReadWrite));

    CClassicBufferMemory stream;
    {
        CClassicArchive ar;
        ar.OpenWrite(&stream);
        font->ArchiveChunk(ar, 0x0904E001);
        ar.CloseWrite();
    }
    // No node reference bytes from a plain archive: cell, base, count, glyphs, flag.
    ASSERT_EQ(stream.GetSize(), 12u + 3 * 24 + 4);
    const u8* bytes = stream.GetData();
    EXPECT_EQ(bytes[12 + 24], 'a');
    EXPECT_EQ(bytes[12 + 24 + 1], 0); // reserved
    EXPECT_EQ(GmLoadU32(bytes + 12 + 24 + 20), 20u);
    EXPECT_EQ(GmLoadU32(bytes + 12 + 72), 1u);

    // Reserved bytes of any value are ignored when read.
    std::string changed(reinterpret_cast<const char*>(bytes), stream.GetSize());
    changed[12 + 25] = '\x7F';
    const auto read = [&](CPlugFontBitmap& into, u32 chunk)
    {
        CClassicBufferMemory in;
        in.Write(changed.data(), static_cast<u32>(changed.size()));
        CClassicArchive ar;
        ar.OpenRead(&in);
        try
        {
            into.ArchiveChunk(ar, chunk);
        }
        catch (const CClassicBufferException&)
        {
            ar.CloseRead();
            throw;
        }
        ar.CloseRead();
    };
    CMwNodRef<CPlugFontBitmap> newer = new CPlugFontBitmap;
    read(*newer, 0x0904E001);
    EXPECT_TRUE(newer->IsAlphaBlended());
    EXPECT_EQ(newer->GetCellHeight(), 32u);
    EXPECT_EQ(newer->GetBaseLine(), 24u);
    ASSERT_EQ(newer->GetGlyphCount(), 3u);
    EXPECT_EQ(newer->GetGlyph(1).m_Code, 'a');
    EXPECT_EQ(newer->GetCharGlyph('A').m_Advance, 30u); // rebuilt: later 'a', capital folded

    CMwNodRef<CPlugFontBitmap> older = NewFont({}, false);
    read(*older, 0x0904E000);
    EXPECT_FALSE(older->IsAlphaBlended());
    EXPECT_EQ(older->GetCharGlyph('a').m_Advance, 30u);
    CMwNodRef<CPlugFontBitmap> keeps = NewFont({}, true);
    read(*keeps, 0x0904E000);
    EXPECT_TRUE(keeps->IsAlphaBlended());

    // A glyph count beyond the bytes left fails before sizing the table.
    changed[8] = '\x7F';
    CMwNodRef<CPlugFontBitmap> bad = new CPlugFontBitmap;
    EXPECT_THROW(read(*bad, 0x0904E001), CClassicBufferException);
    EXPECT_EQ(bad->GetGlyphCount(), 0u);
}

// A font file is saved under a ".Font.Knv" name and loaded by name and class;
// its bitmap comes back with it. Seeds hold both chunks.
TEST_F(CPlugFontArchiveTest, FontFileLoadsByNameWithItsBitmap)
{
    CMwNodRef<CPlugFontBitmap> font =
        NewFont({Glyph('?', 10, 0), Glyph('a', 20, 1), Glyph('a', 30, 2), Glyph(0xFF, 5, 3)}, true);
    CMwNodRef<CPlugBitmap> bitmap = new CPlugBitmap;
    font->SetBitmap(bitmap.Get());
    {
        const std::string bytes = Save(font.Get());
        CClassicBufferMemory seed;
        seed.Write(bytes.data(), static_cast<u32>(bytes.size()));
        WriteKnvReadSeed("font_bitmap", seed);
        // The same body under the older chunk id (no alpha flag at its end).
        std::string older = bytes;
        const size_t chunk = older.find(std::string("\x01\xE0\x04\x09", 4));
        ASSERT_NE(chunk, std::string::npos);
        older[chunk] = 0;
        const size_t end = older.rfind(std::string("\x01\xDE\xCA\xFA", 4));
        ASSERT_NE(end, std::string::npos);
        older.erase(end - 4, 4); // the flag closes the newer chunk
        CClassicBufferMemory olderSeed;
        olderSeed.Write(older.data(), static_cast<u32>(older.size()));
        WriteKnvReadSeed("font_bitmap_older_chunk", olderSeed);
        CMwNodRef<CMwNod> olderFont = Load(older);
        ASSERT_TRUE(olderFont && olderFont->IsKindOf(CPlugFontBitmap::ClassId));
        EXPECT_FALSE(static_cast<CPlugFontBitmap*>(olderFont.Get())->IsAlphaBlended());
        EXPECT_EQ(static_cast<CPlugFontBitmap*>(olderFont.Get())->GetGlyphCount(), 4u);
    }
    ASSERT_TRUE(
        SaveNodToFile(m_Engine.Path("Fonts\\Regatta.Font.Knv").c_str(), font.Get(), nullptr, 8, 0, false));
    m_Engine.Restart();
    m_Engine->AddSearchFolder(CPlugFont::ClassId, "Fonts\\");
    CMwNod* out = nullptr;
    ASSERT_TRUE(LoadNodByName("Regatta.Font.Knv", out, CPlugFont::ClassId));
    CMwNodRef<CMwNod> loaded = out;
    ASSERT_TRUE(loaded->IsKindOf(CPlugFontBitmap::ClassId));
    CPlugFontBitmap* back = static_cast<CPlugFontBitmap*>(loaded.Get());
    EXPECT_TRUE(back->IsAlphaBlended());
    EXPECT_EQ(back->GetGlyphCount(), 4u);
    EXPECT_EQ(back->GetCharGlyph('A').m_Advance, 30u);
    EXPECT_EQ(back->GetCharGlyph(0xFF).m_Advance, 5u);
    ASSERT_NE(back->GetBitmap(), nullptr);
    EXPECT_EQ(back->GetBitmap()->GetClassId(), CPlugBitmap::ClassId);
}

// Cell 32, base line 24, size (16, k): scale 0.5, line height 16, the first
// line's top at 12; text runs towards -x, lines towards -y.
TEST(PlugTextVisual, LayoutNumbers)
{
    CMwNodRef<CPlugFontBitmap> font = NewTextFont();
    struct SQuad
    {
        f32 m_Ax, m_Ay, m_Bx, m_By;
    };
    struct SCase
    {
        const char* m_Text;
        GmVec2 m_Size;
        std::vector<SQuad> m_Quads;
    };
    const SCase cases[] = {
        {"a", {16, 1}, {{0, 12, -10, -4}}},
        {"ab", {16, 2}, {{0, 12, -20, -4}, {-20, 12, -60, -4}}},
        {"ab", {32, 1}, {{0, 24, -20, -8}, {-20, 24, -60, -8}}},
        // The line feed draws its own glyph, then the next line starts at 0.
        {"a\nb", {16, 1}, {{0, 12, -10, -4}, {-10, 12, -14, -4}, {0, -4, -20, -20}}},
        // No glyph for 'z': glyph 0 ('?', advance 10).
        {"z", {16, 1}, {{0, 12, -5, -4}}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Text);
        CMwNodRef<CPlugVisualTextQuaded> visual = NewTextVisual(font.Get());
        visual->SetTextZ(c.m_Text, c.m_Size, Yellow);
        ASSERT_EQ(visual->GetQuadCount(), c.m_Quads.size());
        for (u32 q = 0; q < c.m_Quads.size(); ++q)
            ExpectQuad(*visual, q, c.m_Quads[q].m_Ax, c.m_Quads[q].m_Ay, c.m_Quads[q].m_Bx,
                       c.m_Quads[q].m_By);
        EXPECT_EQ(visual->GetVertex2D(0).m_Color[3], .5f);
    }
    // The glyph's texture rectangle: 'b' is glyph 2, u from 0.2 to 0.3.
    CMwNodRef<CPlugVisualTextQuaded> visual = NewTextVisual(font.Get());
    visual->SetTextZ("b", {16, 1}, White);
    EXPECT_NEAR(visual->GetTexCoordSet(0)[2].x, .2f, 1e-6f); // vertex 2: (u left, v top)
    EXPECT_NEAR(visual->GetTexCoordSet(0)[1].x, .3f, 1e-6f); // vertex 1: (u right, v bottom)
    EXPECT_EQ(visual->GetTexCoordSet(0)[1].y, 1.f);
}

// Quads are never removed: a shorter text collapses the rest at (0, 0) in
// white; growing re-adds as many default texture sets as there were.
TEST(PlugTextVisual, GrowsKeepsAndCollapsesQuads)
{
    CMwNodRef<CPlugFontBitmap> font = NewTextFont();
    CMwNodRef<CPlugVisualTextQuaded> visual = NewTextVisual(font.Get());
    visual->AddTexCoords(1, 1, 0, 0);
    visual->SetTextZ("ab", {16, 1}, Yellow);
    ASSERT_EQ(visual->GetTexCoordSetCount(), 2u);
    EXPECT_NEAR(visual->GetTexCoordSet(1)[6].x, .2f, 1e-6f); // quad 1 in the second set
    visual->ClearChangedFlags(CPlugVisual::Flags_Changed);
    const u32 flags = visual->GetFlags();

    visual->SetTextZ("b", {16, 1}, Yellow);
    EXPECT_EQ(visual->GetFlags(), flags); // no growth, no change bit
    ASSERT_EQ(visual->GetQuadCount(), 2u);
    ExpectQuad(*visual, 0, 0, 12, -20, -4);
    ExpectCollapsed(*visual, 1);
}

// PlaceCharacter writes quad 0 where character n falls, lines 1.1 apart.
TEST(PlugTextVisual, PlaceCharacterSpacesLinesFurther)
{
    CMwNodRef<CPlugFontBitmap> font = NewTextFont();
    CMwNodRef<CPlugVisualTextQuaded> visual = NewTextVisual(font.Get());
    visual->SetTextZ("a", {16, 1}, White);
    struct SCase
    {
        u32 m_N;
        f32 m_Ax, m_Ay;
        f32 m_Bx;
    };
    const SCase cases[] = {
        {0, 0, 12, -10}, {1, -10, 12, -14}, {2, 0, 12 - 17.6f, -10}, {3, -10, 12 - 17.6f, -30}};
    for (const SCase& c : cases)
    {
        visual->PlaceCharacter(c.m_N, "a\nab", {16, 1}, White);
        ExpectQuad(*visual, 0, c.m_Ax, c.m_Ay, c.m_Bx, c.m_Ay - 16);
    }
}

// A text visual without a font (one read from a file) or with a font
// without glyphs collapses its quads instead of reading a glyph.
TEST(PlugTextVisual, NoFontOrNoGlyphCollapses)
{
    CMwNodRef<CPlugFontBitmap> empty = NewFont({});
    CMwNodRef<CPlugFontBitmap> font = NewTextFont();
    for (CPlugFontBitmap* without : {static_cast<CPlugFontBitmap*>(nullptr), empty.Get()})
    {
        CMwNodRef<CPlugVisualTextQuaded> visual = NewTextVisual(font.Get());
        visual->SetTextZ("ab", {16, 1}, Yellow);
        visual->SetFont(without);
        visual->SetTextZ("abba", {16, 1}, Yellow);
        ASSERT_EQ(visual->GetQuadCount(), 2u);
        ExpectCollapsed(*visual, 0);
        ExpectCollapsed(*visual, 1);
        visual->SetTextZ("a", {16, 1}, Yellow);
        visual->PlaceCharacter(1, "ab", {16, 1}, Yellow);
        ExpectCollapsed(*visual, 0);
    }
    CMwNodRef<CPlugTree> tree = new CPlugTree;
    CPlugVisualTextQuaded* visual = PlugTreeSetTextZ(tree.Get(), empty.Get(), "ab", {16, 1}, White, false);
    ASSERT_NE(visual, nullptr);
    EXPECT_EQ(visual->GetQuadCount(), 0u);
}

// The tree's shader: an apply shader with the font's bitmap, Modulate on set
// 0 with a mip bias of -1, blended by alpha or added.
TEST(PlugTextVisual, TreeSetTextShaderAndBlend)
{
    CMwNodRef<CPlugBitmap> bitmap = new CPlugBitmap;
    struct SCase
    {
        bool m_Alpha;
        u32 m_Src, m_Dst;
    };
    for (const SCase c : {SCase{true, 4, 5}, SCase{false, 1, 1}})
    {
        SCOPED_TRACE(c.m_Alpha);
        CMwNodRef<CPlugFontBitmap> font = NewTextFont(c.m_Alpha);
        font->SetBitmap(bitmap.Get());
        const u32 fontRefs = font->GetRefCount();
        CMwNodRef<CPlugTree> tree = new CPlugTree;
        CPlugVisualTextQuaded* visual =
            PlugTreeSetText(tree.Get(), font.Get(), 2, "ab", {16, 1}, White, true);
        ASSERT_NE(visual, nullptr);
        EXPECT_EQ(tree->GetVisual(), visual);
        EXPECT_EQ(visual->GetFont(), font.Get());
        EXPECT_EQ(font->GetRefCount(), fontRefs + 1);
        EXPECT_EQ(visual->GetQuadCount(), 2u);
        EXPECT_EQ(visual->GetTexCoordSetCount(), 1u);
        EXPECT_TRUE(visual->HasFlag(CPlugVisual::Flag_IsGeometryStatic));
        EXPECT_TRUE(visual->HasFlag(CPlugVisual::Flag_GeometryChanged));
        ASSERT_TRUE(tree->GetShader() && tree->GetShader()->IsKindOf(CPlugShaderApply::ClassId));
        CPlugShaderApply* shader = static_cast<CPlugShaderApply*>(tree->GetShader());
        EXPECT_EQ(shader->GetBlendSrc(), c.m_Src);
        EXPECT_EQ(shader->GetBlendDst(), c.m_Dst);
        ASSERT_EQ(shader->GetBitmapApplyCount(), 1u);
        CPlugBitmapApply* apply = shader->GetBitmapApply(0);
        EXPECT_EQ(apply->GetBitmap(), bitmap.Get());
        EXPECT_EQ(apply->GetTextureOp(), 1u);
        EXPECT_EQ(apply->GetTexCoordIndex(), 0);
        EXPECT_EQ(apply->GetMipMapLodBias(), -1.f);

        // Again on the same node: a new visual, still one apply.
        CPlugVisualTextQuaded* again = PlugTreeSetTextZ(tree.Get(), font.Get(), "a", {16, 1}, White, false);
        EXPECT_EQ(tree->GetVisual(), again);
        EXPECT_EQ(static_cast<CPlugShaderApply*>(tree->GetShader())->GetBitmapApplyCount(), 1u);
        EXPECT_FALSE(again->HasFlag(CPlugVisual::Flag_IsGeometryStatic));

        // Count 0 removes the visual and its shader.
        EXPECT_EQ(PlugTreeSetText(tree.Get(), font.Get(), 0, "", {16, 1}, White, false), nullptr);
        EXPECT_EQ(tree->GetVisual(), nullptr);
        EXPECT_EQ(tree->GetShader(), nullptr);
    }
}

// One child per character, each quad where the whole line puts it.
TEST(PlugFont, FillTextTreeMatchesFillTextVisual)
{
    CMwNodRef<CPlugFontBitmap> font = NewTextFont();
    const char text[] = "abaXb";
    CMwNodRef<CPlugTree> whole = new CPlugTree;
    font->FillTextVisual(whole.Get(), 5, text, {16, 1}, Yellow, false);
    ASSERT_TRUE(whole->GetVisual() && whole->GetVisual()->IsKindOf(CPlugVisualTextQuaded::ClassId));
    const CPlugVisualTextQuaded* line = static_cast<CPlugVisualTextQuaded*>(whole->GetVisual());
    EXPECT_EQ(whole->GetBBox().m_Center.y, 4.f); // from 12 down to -4

    CMwNodRef<CPlugTree> split = new CPlugTree;
    font->FillTextTree(split.Get(), 5, text, {16, 1}, Yellow, false);
    ASSERT_EQ(split->GetChildCount(), 5u);
    for (u32 i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        const CPlugVisual* visual = split->GetChild(i)->GetVisual();
        ASSERT_TRUE(visual && visual->IsKindOf(CPlugVisualTextQuaded::ClassId));
        const CPlugVisualTextQuaded* one = static_cast<const CPlugVisualTextQuaded*>(visual);
        ASSERT_EQ(one->GetQuadCount(), 1u);
        EXPECT_TRUE(one->HasFlag(CPlugVisual::Flag_UseColorVertex));
        for (u32 v = 0; v < 4; ++v)
        {
            EXPECT_EQ(one->GetVertex2D(v).m_Position.x, line->GetVertex2D(4 * i + v).m_Position.x);
            EXPECT_EQ(one->GetVertex2D(v).m_Position.y, line->GetVertex2D(4 * i + v).m_Position.y);
        }
    }
    EXPECT_EQ(split->GetBBox().m_Center.x, whole->GetBBox().m_Center.x);
}
