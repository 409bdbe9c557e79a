// A bitmap font rendered by FreeType from a TrueType file: one atlas of
// white texels whose alpha is the glyph's coverage, and a glyph record for
// every byte 0x20 to 0xFF read as Windows-1252 (the five codes it leaves
// undefined get a blank glyph, as wide as a space).
#pragma once

#include "foundation/base/MwTypes.h"
#include "plug/text/PlugFontBitmap.h"

#include <string>
#include <vector>

struct SFontAtlas
{
    u32 m_Width = 0;
    u32 m_Height = 0;
    std::vector<u8> m_Texels; // rows from the top, B, G, R, A
    std::vector<SPlugGlyph> m_Glyphs;
    u32 m_CellHeight = 0;
    u32 m_BaseLine = 0;
};

// The largest atlas side.
constexpr u32 FontAtlasMaxSide = 512;

// The Unicode character of a Windows-1252 byte; 0 for the five undefined codes.
u32 Windows1252ToUnicode(u8 code);

// Renders the font at the pixel height (a line from the top of the
// ascenders to the bottom of the descenders). False, with the reason, when
// the file cannot be read or the glyphs do not fit one atlas.
bool RenderFontAtlas(const std::string& fontFile, u32 pixelHeight, SFontAtlas& out, std::string& error);

// The font's atlas at the pixel height, rendered once per file and height and
// kept for the run; null (the reason on stderr, once) when it cannot be made.
const SFontAtlas* GetFontAtlasOnce(const std::string& fontFile, u32 pixelHeight);
