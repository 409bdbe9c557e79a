/*
 * Serializes a bitmap font, keeps its character map, exposes its bitmap as a member and builds
 * text geometry. The glyph table arrives by archive or SetGlyphs; both end in RebuildCharMap, so
 * GetCharGlyph sees the new glyphs. The text methods hand the font itself to PlugTreeSetText,
 * which lays the text out with the quad text visual.
 */
#include "plug/text/PlugFontBitmap.h"

#include "foundation/base/ClassicArchive.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugReflect.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualTextQuaded.h"

#include <algorithm>
#include <cstring>

MW_REGISTER_CLASS(CPlugFontBitmap, CPlugFont)

namespace
{
// The Bitmap member has no field, so reads and writes go through VirtualGet and VirtualSet.
constexpr u32 Computed = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
// A glyph index is one byte: glyphs past these cannot be reached.
constexpr u32 ReachableGlyphs = 256;
} // namespace

struct CPlugFontBitmap::SMwMembers
{
    static inline CMwMemberInfoClass Bitmap =
        MwMemberClass(Member_Bitmap, "Bitmap", MW_NO_FIELD, "Bitmap", Computed, MwToolFlags_Default,
                      &CPlugBitmap::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Bitmap};
};
MW_REGISTER_MEMBERS(CPlugFontBitmap, CPlugFontBitmap::SMwMembers::Table)

CPlugFontBitmap::CPlugFontBitmap() : m_CellHeight(0), m_BaseLine(0), m_IsAlphaBlended(0)
{
    // Every code starts on glyph 0 until a glyph table is set or read.
    std::memset(m_CharMap, 0, sizeof m_CharMap);
}

CPlugFontBitmap::~CPlugFontBitmap() = default;

// ---------------------------------------------------------------- members

u32 CPlugFontBitmap::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    // Only the Bitmap member is answered here; every other id goes to the base class.
    if (MwCurrentMemberId(path) != Member_Bitmap)
        return CPlugFont::VirtualGet(path, out);
    return MwAnswerNod(path, out, m_Bitmap.Get());
}

u32 CPlugFontBitmap::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Bitmap)
        return CPlugFont::VirtualSet(path, value);
    u32 result = MwParam_Ok;
    // A path that goes on past the bitmap is handed to the bitmap's own ParamSet; when the helper
    // reports it handled, its result is returned unchanged.
    if (MwForwardPastNod(path, m_Bitmap.Get(), result,
                         [&](CMwNod& bitmap) { return bitmap.ParamSet(path, value); }))
        return result;
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    // Null is accepted and clears the bitmap; a node of any other class is refused and leaves the
    // current one.
    if (nod && !nod->IsKindOf(CPlugBitmap::ClassId))
        return MwParam_NullOrRange;
    SetBitmap(static_cast<CPlugBitmap*>(nod));
    return MwParam_Ok;
}

void CPlugFontBitmap::SetBitmap(CPlugBitmap* bitmap)
{
    m_Bitmap = bitmap;
}

// ---------------------------------------------------------------- chunks

u32 CPlugFontBitmap::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    // The first chunk has no alpha flag, so m_IsAlphaBlended keeps its value; the second chunk
    // adds it.
    case ClassId:
        ArchiveFont(ar, false);
        return 0;
    case ClassId + 1:
        ArchiveFont(ar, true);
        return 0;
    default:
        return CPlugFont::ArchiveChunk(ar, chunkId);
    }
}

void CPlugFontBitmap::ArchiveFont(CClassicArchive& ar, bool withAlpha)
{
    // The order is bitmap reference, cell height, base line, glyph count, glyphs, then the
    // optional alpha flag; reading and writing both depend on it.
    PlugArchiveRef(ar, m_Bitmap, CPlugBitmap::ClassId);
    ar.ArchiveNat32(&m_CellHeight);
    ar.ArchiveNat32(&m_BaseLine);
    u32 count = m_Glyphs.GetCount();
    ar.ArchiveNat32(&count);
    if (!ar.IsWriting())
    {
        // The count is checked against 24 bytes a glyph before the table is sized, so a bad count
        // fails before it is allocated.
        PlugCheckCount(ar, count, SPlugGlyph::Bytes);
        m_Glyphs.SetCount(count);
    }
    for (SPlugGlyph& glyph : m_Glyphs)
    {
        // The three reserved bytes are written as zeros and dropped on reading, so m_Reserved is
        // never filled from a file.
        u8 head[4] = {glyph.m_Code, 0, 0, 0};
        ar.ArchiveNat8(head, 4, true);
        glyph.m_Code = head[0];
        // Four reals from m_Left: the struct keeps Left, Top, Right and Bottom next to each other,
        // so this covers the whole rectangle.
        ar.ArchiveReal(&glyph.m_Left, 4);
        ar.ArchiveNat32(&glyph.m_Advance);
    }
    if (withAlpha)
        ar.ArchiveBool(&m_IsAlphaBlended);
    if (!ar.IsWriting())
        RebuildCharMap();
}

// ---------------------------------------------------------------- glyphs

void CPlugFontBitmap::SetGlyphs(const SPlugGlyph* glyphs, u32 count)
{
    m_Glyphs.SetCount(count);
    std::copy_n(glyphs, count, m_Glyphs.GetData());
    RebuildCharMap();
}

void CPlugFontBitmap::RebuildCharMap()
{
    // Codes with no glyph stay at 0, so they draw glyph 0.
    std::memset(m_CharMap, 0, sizeof m_CharMap);
    bool own[256] = {};
    for (u32 j = 0, n = std::min(m_Glyphs.GetCount(), ReachableGlyphs); j < n; ++j)
    {
        // When two glyphs share a code, the later one wins.
        m_CharMap[m_Glyphs[j].m_Code] = static_cast<u8>(j);
        own[m_Glyphs[j].m_Code] = true;
    }
    // A letter with no glyph of its own takes the other case's entry. With only 'a' at glyph 3,
    // 'A' maps to 3; with only 'B' at glyph 5, the second loop maps 'b' to 5.
    for (u32 c = 'A'; c <= 'Z'; ++c)
        if (!own[c])
            m_CharMap[c] = m_CharMap[c - 'A' + 'a'];
    for (u32 c = 'a'; c <= 'z'; ++c)
        if (!own[c])
            m_CharMap[c] = m_CharMap[c - 'a' + 'A'];
}

// ---------------------------------------------------------------- text

void CPlugFontBitmap::FillTextVisual(CPlugTree* tree, u32 count, const char* text, const GmVec2& size,
                                     const f32 (&color)[4], bool isStatic)
{
    // A null tree is ignored.
    if (!tree)
        return;
    PlugTreeSetText(tree, this, count, text, size, color, isStatic);
    // The bounding box is updated after the geometry changes, so it covers the new text.
    tree->UpdateBBox(true);
}

void CPlugFontBitmap::FillTextTree(CPlugTree* tree, u32 count, const char* text, const GmVec2& size,
                                   const f32 (&color)[4], bool isStatic)
{
    if (!tree)
        return;
    for (u32 i = 0; i < count; ++i)
    {
        CPlugTree* node = new CPlugTree;
        // Each node gets a one-character text, and PlaceCharacter gets the index and the whole
        // text so the character sits where it would in the full line.
        CPlugVisualTextQuaded* visual = PlugTreeSetText(node, this, 1, text + i, size, color, isStatic);
        visual->SetUseColorVertex(true);
        visual->PlaceCharacter(i, text, size, color);
        tree->AddChild(node);
    }
    tree->UpdateBBox(true);
}
