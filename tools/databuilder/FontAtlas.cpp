/*
 * Renders bytes 0x20 to 0xFF of a TrueType font with FreeType into one atlas FontAtlasMaxSide wide
 * and a glyph record per byte. Each byte is mapped to Unicode, rendered and clipped into a cell
 * exactly its advance wide and one line high; codes without a character, or whose glyph fails to
 * load, become blank cells as wide as the space. Cells are packed in rows in code order, the
 * height rounded up to a power of two, and texels are white with the coverage in alpha.
 * GetFontAtlasOnce caches each result per file and height, failures included.
 */
#include "FontAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

namespace
{
// 0x80 to 0x9F of Windows-1252; 0 where the code page has no character.
constexpr u16 s_Cp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Bytes below 0x20 get no glyph; cell i holds byte FirstCode + i.
constexpr u32 FirstCode = 0x20;
// One texel left empty at the atlas edge and between cells and rows.
constexpr u32 Padding = 1;

// Holds the FreeType library and face for one rendering.
struct SFreeType
{
    FT_Library m_Library = nullptr;
    FT_Face m_Face = nullptr;
    ~SFreeType()
    {
        if (m_Face)
            FT_Done_Face(m_Face);
        if (m_Library)
            FT_Done_FreeType(m_Library);
    }
};

struct SRendered
{
    u32 m_Width = 0; // of the cell
    u32 m_Advance = 0;
    s32 m_Left = 0; // bitmap offset in the cell
    s32 m_Top = 0;  // rows above the baseline
    u32 m_Rows = 0;
    u32 m_Columns = 0;
    std::vector<u8> m_Coverage;
};

// FreeType metrics are 26.6 fixed point, rounded up to whole pixels: 650 gives (650 + 63) >> 6 =
// 11; zero or less gives 0.
u32 CeilPixels(FT_Pos v)
{
    return v <= 0 ? 0u : static_cast<u32>((v + 63) >> 6);
}
} // namespace

u32 Windows1252ToUnicode(u8 code)
{
    // Only 0x80 to 0x9F go through the table; every other byte is its own code point, as Latin-1
    // and Windows-1252 agree there.
    if (code >= 0x80 && code <= 0x9F)
        return s_Cp1252High[code - 0x80];
    return code;
}

bool RenderFontAtlas(const std::string& fontFile, u32 pixelHeight, SFontAtlas& out, std::string& error)
{
    out = SFontAtlas();
    // The SFreeType destructor frees the face and the library on every return below.
    SFreeType ft;
    if (FT_Init_FreeType(&ft.m_Library) != 0)
    {
        error = "FreeType did not start";
        return false;
    }
    if (FT_New_Face(ft.m_Library, fontFile.c_str(), 0, &ft.m_Face) != 0)
    {
        error = "cannot read " + fontFile;
        return false;
    }
    FT_Face face = ft.m_Face;
    if (FT_Set_Pixel_Sizes(face, 0, pixelHeight) != 0)
    {
        error = "no size " + std::to_string(pixelHeight) + " in " + fontFile;
        return false;
    }
    // The baseline sits ascender rows below the cell top; the descender metric is negative, hence
    // the negation before rounding.
    const u32 ascender = CeilPixels(face->size->metrics.ascender);
    const u32 descender = CeilPixels(-face->size->metrics.descender);
    out.m_BaseLine = ascender;
    out.m_CellHeight = ascender + descender;

    // Each glyph rendered into its own cell first.
    std::vector<SRendered> cells(256 - FirstCode);
    u32 spaceAdvance = 0;
    for (u32 code = FirstCode; code < 256; ++code)
    {
        SRendered& cell = cells[code - FirstCode];
        const u32 unicode = Windows1252ToUnicode(static_cast<u8>(code));
        if (unicode == 0)
            continue; // blank, sized after the space below
        // A glyph FreeType cannot load keeps width 0 and is made blank by the next loop.
        if (FT_Load_Char(face, unicode, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        // The text visual stretches the glyph's rectangle over its advance,
        // so the cell is exactly the advance wide; ink that would stick out
        // is moved in, what still does not fit is cut.
        cell.m_Advance = std::max<u32>(CeilPixels(slot->advance.x), 1);
        cell.m_Width = cell.m_Advance;
        const u32 columns = slot->bitmap.width;
        // Advance 8 with a bitmap 10 wide: room -2, left clamped to 0, columns cut to 8. A bitmap
        // 5 wide at bitmap_left 6: room 3, so left becomes 3.
        const s32 room = static_cast<s32>(cell.m_Width) - static_cast<s32>(columns);
        cell.m_Left = std::clamp<s32>(slot->bitmap_left, 0, std::max<s32>(room, 0));
        cell.m_Top = slot->bitmap_top;
        cell.m_Rows = slot->bitmap.rows;
        cell.m_Columns = std::min<u32>(columns, cell.m_Width - static_cast<u32>(cell.m_Left));
        cell.m_Coverage.resize(static_cast<size_t>(cell.m_Rows) * cell.m_Columns);
        for (u32 y = 0; y < cell.m_Rows; ++y)
        {
            // Rows are read pitch bytes apart, and only the m_Columns bytes that fit the cell are
            // copied from each.
            const u8* row = slot->bitmap.buffer + static_cast<ptrdiff_t>(y) * slot->bitmap.pitch;
            std::memcpy(&cell.m_Coverage[static_cast<size_t>(y) * cell.m_Columns], row, cell.m_Columns);
        }
        if (code == 0x20)
            spaceAdvance = cell.m_Advance;
    }
    for (u32 code = FirstCode; code < 256; ++code)
    {
        SRendered& cell = cells[code - FirstCode];
        // A width of 0 marks a cell the first loop skipped, since a loaded glyph is at least 1
        // wide.
        if (cell.m_Width == 0)
        {
            // If the space itself did not load, blank cells fall back to a width of 1.
            cell.m_Advance = std::max<u32>(spaceAdvance, 1);
            cell.m_Width = cell.m_Advance;
            cell.m_Rows = cell.m_Columns = 0;
            cell.m_Coverage.clear();
        }
    }

    // Rows of cells, left to right, in code order.
    const u32 width = FontAtlasMaxSide;
    std::vector<std::pair<u32, u32>> places(cells.size());
    u32 x = Padding, y = Padding;
    for (size_t i = 0; i < cells.size(); ++i)
    {
        // A cell that would pass the right edge with its padding starts a new row one cell height
        // and one padding lower.
        if (x + cells[i].m_Width + Padding > width)
        {
            x = Padding;
            y += out.m_CellHeight + Padding;
        }
        places[i] = {x, y};
        x += cells[i].m_Width + Padding;
    }
    // Rows used, rounded up to a power of two: 300 gives 512; more than FontAtlasMaxSide fails.
    const u32 used = y + out.m_CellHeight + Padding;
    u32 height = 1;
    while (height < used)
        height *= 2;
    if (height > FontAtlasMaxSide)
    {
        error = "the glyphs of " + fontFile + " do not fit one atlas";
        return false;
    }
    out.m_Width = width;
    out.m_Height = height;
    out.m_Texels.assign(static_cast<size_t>(width) * height * 4, 0);
    // Every texel white (B, G, R 0xFF) with alpha 0 until coverage is written.
    for (size_t t = 0; t < out.m_Texels.size(); t += 4)
        out.m_Texels[t] = out.m_Texels[t + 1] = out.m_Texels[t + 2] = 0xFF;

    for (size_t i = 0; i < cells.size(); ++i)
    {
        const SRendered& cell = cells[i];
        const auto [cx, cy] = places[i];
        for (u32 row = 0; row < cell.m_Rows; ++row)
        {
            // The glyph top sits m_Top rows above the baseline: baseline 12, top 9, glyph row 0
            // lands on cell row 3; rows falling outside the cell are cut.
            const s32 ty = static_cast<s32>(out.m_BaseLine) - cell.m_Top + static_cast<s32>(row);
            if (ty < 0 || ty >= static_cast<s32>(out.m_CellHeight))
                continue;
            for (u32 col = 0; col < cell.m_Columns; ++col)
            {
                const u32 tx = static_cast<u32>(cell.m_Left) + col;
                const size_t at = (static_cast<size_t>(cy + static_cast<u32>(ty)) * width + cx + tx) * 4;
                out.m_Texels[at + 3] = cell.m_Coverage[static_cast<size_t>(row) * cell.m_Columns + col];
            }
        }
        SPlugGlyph glyph{};
        glyph.m_Code = static_cast<u8>(FirstCode + i);
        // The cell rectangle in 0 to 1 texture coordinates; every glyph spans the full cell
        // height, whatever its ink.
        glyph.m_Left = static_cast<f32>(cx) / static_cast<f32>(width);
        glyph.m_Top = static_cast<f32>(cy) / static_cast<f32>(height);
        glyph.m_Right = static_cast<f32>(cx + cell.m_Width) / static_cast<f32>(width);
        glyph.m_Bottom = static_cast<f32>(cy + out.m_CellHeight) / static_cast<f32>(height);
        glyph.m_Advance = cell.m_Advance;
        out.m_Glyphs.push_back(glyph);
    }
    return true;
}

const SFontAtlas* GetFontAtlasOnce(const std::string& fontFile, u32 pixelHeight)
{
    // Each entry holds success and the atlas; a failed render is stored too, so its reason prints
    // once and it is never retried. std::map nodes do not move, so answered pointers stay valid
    // for the run.
    static std::map<std::pair<std::string, u32>, std::pair<bool, SFontAtlas>> s_Atlases;
    const std::pair<std::string, u32> key(fontFile, pixelHeight);
    auto it = s_Atlases.find(key);
    if (it == s_Atlases.end())
    {
        SFontAtlas atlas;
        std::string error;
        const bool ok = RenderFontAtlas(fontFile, pixelHeight, atlas, error);
        if (!ok)
            std::fprintf(stderr, "salvorin2-data: %s\n", error.c_str());
        it = s_Atlases.emplace(key, std::make_pair(ok, std::move(atlas))).first;
    }
    return it->second.first ? &it->second.second : nullptr;
}
