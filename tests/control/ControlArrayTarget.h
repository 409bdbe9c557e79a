// Helpers of the list, tree, tab, frame, grid and name-grid tests: a node
// with array members and a node reference a list or a tree binds to, the
// node the reference holds (four members of its own over the value target's
// nine), a bitmap font whose glyphs give known boxes, and menu archives
// saved to and loaded from bytes.
#pragma once

#include "control/ControlValueTarget.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/ExactArray.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/param/MwMemberPath.h"
#include "plug/text/PlugFontBitmap.h"
#include "plug/visual/PlugVisualQuads2D.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Four members of its own: a bool, a natural, a real and an action.
class CTreeLeaf : public CValueTarget
{
    MW_DECLARE_CLASS(CTreeLeaf, 0x07FFA000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        MemberReady = ClassId,
        MemberCount,
        MemberSpeed,
        MemberGo,
    };
    void Go() { ++m_Goes; }

    u32 m_Ready = 0;
    u32 m_Count = 0;
    f32 m_Speed = 0.f;
    u32 m_Goes = 0;
};

class CArrayTarget : public CMwNod
{
    MW_DECLARE_CLASS(CArrayTarget, 0x07FFB000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        MemberReals = ClassId, // exact array of reals
        MemberFlags,           // fast buffer of bools
        MemberNames,           // exact array of strings
        MemberPoints,          // exact array of 3-vectors (not listed)
        MemberLeaf,            // a CTreeLeaf reference
    };
    ~CArrayTarget() override;
    void SetLeaf(CTreeLeaf* leaf);

    CExactArray<f32> m_Reals;
    CFastBuffer<u32> m_Flags;
    CExactArray<CFastString> m_Names;
    CExactArray<GmVec3> m_Points;
    CTreeLeaf* m_Leaf = nullptr; // counted
};

// Every printable character on a cell of 10 units with its base line at 10
// and an advance of 5: a text of height h spans y from 0 to h and each
// character is h / 2 x RatioXY wide, from the origin towards -x.
inline CMwNodRef<CPlugFontBitmap> NewBoxGlyphFont()
{
    std::vector<SPlugGlyph> glyphs;
    for (u32 c = 32; c < 127; ++c)
        glyphs.push_back(SPlugGlyph{static_cast<u8>(c), {}, 0.f, 0.f, 1.f, 1.f, 5});
    CMwNodRef<CPlugFontBitmap> font = new CPlugFontBitmap;
    font->SetMetrics(10, 10);
    font->SetGlyphs(glyphs.data(), static_cast<u32>(glyphs.size()));
    return font;
}

// The first quad of a 2D quad visual: centre, size and first vertex colour.
struct SQuadShape
{
    f32 m_X, m_Y, m_Width, m_Height;
    f32 m_Color[4];
};
inline SQuadShape FirstQuadOf(const CPlugVisualQuads2D& visual)
{
    SQuadShape quad{};
    const CPlugVertex2D& a = visual.GetVertex2D(0); // (cx + w/2, cy - h/2)
    const CPlugVertex2D& b = visual.GetVertex2D(3); // (cx - w/2, cy + h/2)
    quad.m_X = (a.m_Position.x + b.m_Position.x) / 2;
    quad.m_Y = (a.m_Position.y + b.m_Position.y) / 2;
    quad.m_Width = a.m_Position.x - b.m_Position.x;
    quad.m_Height = b.m_Position.y - a.m_Position.y;
    for (u32 i = 0; i < 4; ++i)
        quad.m_Color[i] = a.m_Color[i];
    return quad;
}

// A reflected write of one member, or of one element of an array member
// (element >= 0).
inline u32 WriteMemberOf(CMwNod& nod, u32 memberId, const void* value, s64 element = -1)
{
    CMwMemberPath member;
    member.SetFromMemberIds({memberId});
    CMwMemberPath path;
    path.CopyFrom(member, 1);
    if (element >= 0)
    {
        EXPECT_EQ(path.Append(static_cast<uptr>(element), MwPathKind_Index), 0u);
    }
    path.ResetCursor();
    return nod.ParamSet(&path, value);
}

// In a text archive's bytes, the first occurrence of find after the first
// occurrence of marker is replaced; false (nothing changed) when either is
// missing.
inline bool ReplaceAfter(std::string& bytes, const std::string& marker, const std::string& find,
                         const std::string& replace)
{
    const size_t at = bytes.find(marker);
    if (at == std::string::npos)
        return false;
    const size_t found = bytes.find(find, at + marker.size());
    if (found == std::string::npos)
        return false;
    bytes.replace(found, find.size(), replace);
    return true;
}

// The node saved as an engine file in memory.
inline std::string SaveMenuBytes(CMwNod& nod)
{
    CSystemEngine engine;
    CClassicBufferMemory stream;
    EXPECT_TRUE(CSystemNodArchive(&engine).SaveToMemoryKeepFid(&stream, &nod, 0));
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

// An engine file loaded from bytes; none when the load fails.
inline CMwNodRef<CMwNod> LoadMenuBytes(const std::string& bytes)
{
    CSystemEngine engine;
    CClassicBufferMemory stream;
    stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
    stream.SetPosition(0);
    CMwNod* out = nullptr;
    CSystemNodArchive loader(&engine);
    loader.SetLoadFlags(CSystemNodArchive::LoadFlags_Load);
    if (!loader.LoadFromMemoryKeepFid(&stream, out))
        return nullptr;
    return CMwNodRef<CMwNod>(out);
}
