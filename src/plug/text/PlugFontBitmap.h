// CPlugFontBitmap: a font whose characters are rectangles of one bitmap,
// described by a table of glyphs. A 256-entry map, rebuilt after reading,
// gives the glyph of each character code; text is laid out with the quad
// text visual.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/param/MwMemberInfo.h"
#include "plug/text/PlugFont.h"

class CPlugBitmap;

// One glyph, 24 bytes in files: the code, three reserved bytes (ignored when
// read), the texture rectangle and the advance width in texels.
struct SPlugGlyph
{
    u8 m_Code;
    u8 m_Reserved[3];
    f32 m_Left;   // u
    f32 m_Top;    // v
    f32 m_Right;  // u
    f32 m_Bottom; // v
    u32 m_Advance;

    static constexpr u32 Bytes = 24;
};
static_assert(sizeof(SPlugGlyph) == SPlugGlyph::Bytes, "a glyph record is 24 bytes");

class CPlugFontBitmap : public CPlugFont
{
    MW_DECLARE_CLASS(CPlugFontBitmap, 0x0904E000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CPlugFont, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_Bitmap = ClassId,
    };

    CPlugFontBitmap();
    ~CPlugFontBitmap() override;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    // The bitmap, or the rest of a path through it.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // The tree gets one text visual for the whole text.
    void FillTextVisual(CPlugTree* tree, u32 count, const char* text, const GmVec2& size,
                        const f32 (&color)[4], bool isStatic) override;
    // The tree gets one child per character, each showing its character
    // where it falls in the whole text.
    void FillTextTree(CPlugTree* tree, u32 count, const char* text, const GmVec2& size, const f32 (&color)[4],
                      bool isStatic) override;

    // Takes the glyph table and rebuilds the character map.
    void SetGlyphs(const SPlugGlyph* glyphs, u32 count);
    void SetBitmap(CPlugBitmap* bitmap);
    void SetMetrics(u32 cellHeight, u32 baseLine)
    {
        m_CellHeight = cellHeight;
        m_BaseLine = baseLine;
    }
    void SetIsAlphaBlended(bool on) { m_IsAlphaBlended = on; }

    CPlugBitmap* GetBitmap() const { return m_Bitmap.Get(); }
    u32 GetGlyphCount() const { return m_Glyphs.GetCount(); }
    const SPlugGlyph& GetGlyph(u32 index) const { return m_Glyphs[index]; }
    // The glyph drawn for a character code; glyph 0 for codes without one.
    // Only for a font with glyphs.
    const SPlugGlyph& GetCharGlyph(u8 code) const { return m_Glyphs[m_CharMap[code]]; }
    u8 GetCharMapEntry(u8 code) const { return m_CharMap[code]; }
    u32 GetCellHeight() const { return m_CellHeight; }
    u32 GetBaseLine() const { return m_BaseLine; }
    bool IsAlphaBlended() const { return m_IsAlphaBlended != 0; }

private:
    void ArchiveFont(CClassicArchive& ar, bool withAlpha);
    void RebuildCharMap();

    CMwNodRef<CPlugBitmap> m_Bitmap;
    CExactArray<SPlugGlyph> m_Glyphs;
    u8 m_CharMap[256];
    u32 m_CellHeight;
    u32 m_BaseLine;
    u32 m_IsAlphaBlended;
};
