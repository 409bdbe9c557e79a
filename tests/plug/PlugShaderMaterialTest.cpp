/*
 * Exercises the generic colour block shared by the shader classes, then material maps, blend and
 * translucency rules, apply-shader layers and names, archive round trips, duplication, pass
 * ownership and the sprite shaders. The colour block is checked in its raw 88-byte form through
 * BlockBytes and Floats. Chunk tests feed hand-built byte streams to ArchiveChunk to check
 * clamping and refused counts. Member writes go through SetPath, so they take the ParamSet route
 * rather than the setters. The tests built on the CShaderArchiveTest fixture use RoundTrip and the
 * log helpers to save, reload and count log lines.
 */
#include "plug/shader/PlugShaderMaterial.h"
#include "PlugShaderTestUtil.h"
#include "anim/FuncKeysPath.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwRefBuffer.h"
#include "foundation/param/MwMemberPath.h"
#include "geometry/GmRecordBytes.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapApply.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderPass.h"
#include "plug/shader/PlugShaderSprite.h"
#include "plug/shader/PlugShaderSpritePath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using G = CPlugShaderGeneric;
using M = CPlugShaderMaterial;

// Serialises the block into its fixed SPlugColorBlock::Bytes form and wraps the bytes in a
// std::string, so two blocks compare byte for byte and a mismatch prints.
std::string BlockBytes(const SPlugColorBlock& block)
{
    u8 bytes[SPlugColorBlock::Bytes];
    block.ToBytes(bytes);
    return std::string(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

// Packs each value into 4 bytes with GmStoreF32 and appends them in order, in the float layout the
// colour block's bytes are compared against.
std::string Floats(std::initializer_list<f32> values)
{
    std::string out;
    for (f32 v : values)
    {
        u8 b[4];
        GmStoreF32(b, v);
        out.append(reinterpret_cast<const char*>(b), 4);
    }
    return out;
}

// Returns a new bitmap with only Flag_OneBitAlpha switched on or off; each caller here puts it
// straight into a CMwNodRef, or into one as nullptr.
CPlugBitmap* NewMaterialBitmap(bool oneBitAlpha)
{
    CPlugBitmap* bitmap = new CPlugBitmap;
    if (!oneBitAlpha)
        bitmap->SetFlags(bitmap->GetFlags() & ~CPlugBitmap::Flag_OneBitAlpha);
    else
        bitmap->SetFlags(bitmap->GetFlags() | CPlugBitmap::Flag_OneBitAlpha);
    return bitmap;
}

u32 SetPath(CMwNod& nod, u32 memberId, const void* value, s32 component = -1)
{
    // The path holds the member's info pointer and, when component is 0 or more, an index step
    // after it. ResetCursor moves the read position back to the start so ParamSet walks the path
    // from its first step, and ParamSet's result is returned.
    CMwMemberPath path(2);
    path.Append(reinterpret_cast<uptr>(CMwMemberInfo::FromMemberId(memberId)), MwPathKind_Member);
    if (component >= 0)
        path.Append(static_cast<uptr>(component), MwPathKind_Index);
    path.ResetCursor();
    return nod.ParamSet(&path, value);
}
} // namespace

// ---------------------------------------------------------------------------
TEST(PlugShaderGeneric, ColourBlockBytesAndDefaults)
{
    CMwNodRef<M> s = new M;
    // Twenty-one floats give 84 bytes, and a 4-byte flag word of 5 makes 88. The eleventh float,
    // 20, is the specular exponent read back at the end.
    const std::string expected = Floats({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 20, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}) +
                                 std::string("\x05\x00\x00\x00", 4);
    EXPECT_EQ(BlockBytes(s->GetColorBlock()), expected);

    // Chunk 0x09004001 is the 88 raw bytes, in text as well; stray flag bits go.
    for (bool text : {false, true})
    {
        CClassicBufferMemory stream;
        std::string bytes = expected;
        // Byte 84 becomes 0x7F and byte 86 becomes 0x33, yet the flags read 0x7F in both binary
        // and text mode, so the bits from byte 86 are dropped.
        bytes[84] = '\x7F';
        bytes[86] = '\x33';
        stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
        CClassicArchive ar;
        ar.SetText(text);
        ar.OpenRead(&stream);
        s->ArchiveChunk(ar, G::ClassId + 1);
        ar.CloseRead();
        EXPECT_EQ(s->GetColorBlock().m_GenericFlags, 0x7Fu) << text;
    }
    // Chunk 0x09004000: the bytes through the byte operation, one hexadecimal line each in text.
    std::string lines;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        char line[8];
        std::snprintf(line, sizeof(line), "%x\r\n", static_cast<unsigned>(static_cast<u8>(expected[i])));
        // The last byte is written as ff, yet the flags still read 0x05, so its bits are dropped
        // as well.
        lines += i == 87 ? std::string("ff\r\n") : std::string(line);
    }
    CClassicBufferMemory stream;
    stream.Write(lines.data(), static_cast<u32>(lines.size()));
    CClassicArchive ar;
    ar.SetText(true);
    ar.OpenRead(&stream);
    s->ArchiveChunk(ar, G::ClassId);
    ar.CloseRead();
    EXPECT_EQ(s->GetColorBlock().m_GenericFlags, 0x05u);
    EXPECT_EQ(s->GetColor(SPlugColorBlock::SpecularExp)[0], 20.0f);
}

TEST(PlugShaderGeneric, ValueOnlyChangesDoNotCallTheRenderer)
{
    CChangeCounter counter;
    CMwNodRef<M> s = new M;
    // Clearing the change flags before each write lets each step's reporting be seen on its own,
    // with CChangeCounter counting the renderer calls.
    s->SetDirty(false, false);
    const f32 half = 0.5f, third = 0.3f;
    SetPath(*s, G::Member_DiffuseAlpha, &half); // from 1: reported
    EXPECT_EQ(counter.m_Calls, 1u);
    s->SetDirty(false, false);
    SetPath(*s, G::Member_DiffuseAlpha, &third); // from 0.5: a value only
    EXPECT_EQ(counter.m_Calls, 1u);
    // The change from 0.5 to 0.3 is recorded only as Flag_IsValueChanged, with no Flag_IsChanged
    // and no renderer call.
    EXPECT_TRUE(s->HasFlag(CPlugShader::Flag_IsValueChanged));
    EXPECT_FALSE(s->HasFlag(CPlugShader::Flag_IsChanged));
    const f32 red[3] = {1, 0, 0};
    // Emissive colour writes are value-only too: the colour changes and the call count stays at 1.
    SetPath(*s, G::Member_EmissiveRGB, red);
    EXPECT_EQ(counter.m_Calls, 1u);
    EXPECT_EQ(s->GetColor(SPlugColorBlock::EmissiveRGB)[0], 1.0f);
    const f32 rgba[4] = {1, 1, 1, 0.2f};
    s->SetDiffuse(false, rgba); // same colour, alpha below 0.99 before
    EXPECT_EQ(counter.m_Calls, 1u);
    EXPECT_EQ(s->GetColor(SPlugColorBlock::DiffuseAlpha)[0], 0.2f);
    const f32 green = 0.5f;
    // Writing component 1 of the ambient colour does reach the renderer, raising the count to 2,
    // and leaves components 0 and 2 at 1.
    SetPath(*s, G::Member_AmbientRGB, &green, 1);
    EXPECT_EQ(counter.m_Calls, 2u);
    const f32* ambient = s->GetColor(SPlugColorBlock::AmbientRGB);
    EXPECT_EQ(ambient[0], 1.0f);
    EXPECT_EQ(ambient[1], 0.5f);
    EXPECT_EQ(ambient[2], 1.0f);
}

TEST(PlugShaderGeneric, SetColorsWithoutAmbientOrDiffuseIsEmissive)
{
    CMwNodRef<M> s = new M;
    const f32 rgba[4] = {0.2f, 0.4f, 0.6f, 0.5f};
    // With neither ambient nor diffuse chosen, the colour goes to emissive (diffuse green stays 0,
    // emissive green is 0.4), and Flag_UseEmissive is set.
    s->SetColors(rgba, false, false);
    EXPECT_EQ(s->GetColor(SPlugColorBlock::DiffuseRGB)[1], 0.0f);
    EXPECT_EQ(s->GetColor(SPlugColorBlock::EmissiveRGB)[1], 0.4f);
    EXPECT_TRUE(s->HasGenericFlag(G::Flag_UseEmissive));
    f32 out[4] = {};
    bool ambient = true, diffuse = true;
    // GetColors reports the same choice back, clearing both bools and returning the colour with
    // its alpha of 0.5.
    ASSERT_TRUE(s->GetColors(out, ambient, diffuse));
    EXPECT_FALSE(ambient);
    EXPECT_FALSE(diffuse);
    EXPECT_EQ(out[2], 0.6f);
    EXPECT_EQ(out[3], 0.5f);
    s->SetVertexColorLighting(true, false);
    // Once vertex colours drive lighting, GetColors returns false.
    EXPECT_FALSE(s->GetColors(out, ambient, diffuse));
}

// ---------------------------------------------------------------------------
TEST(PlugShaderMaterial, MapsAndDefaults)
{
    CMwNodRef<M> s = new M;
    EXPECT_EQ(s->GetUsedMapCount(), 0u);
    // A fresh material has no maps, material flags 0x30, env-map texture op 3 and blend factors 1
    // and 0.
    EXPECT_EQ(s->GetMaterialFlags(), 0x30u);
    EXPECT_EQ(s->GetEnvMapTexOp(), 3u);
    u32 src = 9, dst = 9;
    s->GetBlendFactors(src, dst);
    EXPECT_EQ(src, 1u);
    EXPECT_EQ(dst, 0u);

    // A light map set this way gets address mode 2 on both U and V.
    CPlugBitmapAddress* light = s->SetMapBitmap(M::Map_LightMap, nullptr, 1, true);
    EXPECT_EQ(light->GetTexAddressU(), 2u);
    EXPECT_EQ(light->GetTexAddressV(), 2u);
    s->SetEnvMapTexOp(GxTexOp_Modulate);
    // The env map gets GenerateUV 9, and the GxTexOp_Modulate set just before reads as 3
    // afterwards.
    CPlugBitmapAddress* env = s->SetMapBitmap(M::Map_EnvMap, nullptr, -1, true);
    EXPECT_EQ(env->GetGenerateUV(), 9u);
    EXPECT_EQ(s->GetEnvMapTexOp(), 3u);
    s->ClearMap(M::Map_LightMap);
    s->ClearMap(M::Map_EnvMap);

    s->SetMapBitmap(M::Map_Diffuse, nullptr, 0, false);
    CPlugBitmapAddress* illum = s->SetMapBitmap(M::Map_SelfIllum, nullptr, 0, false);
    // Addresses are kept compact: with Diffuse and SelfIllum set, the second address is
    // SelfIllum's and index 2 is empty. FindMap maps that address back to map slot 3, named
    // SelfIllum.
    EXPECT_EQ(s->GetBitmapAddress(1), illum);
    EXPECT_EQ(s->GetBitmapAddress(2), nullptr);
    EXPECT_EQ(s->GetBitmapAddressCount(), 2u);
    EXPECT_EQ(s->FindMap(illum), 3);
    CFastString name;
    s->GetMapName(3, name);
    EXPECT_STREQ(name.GetText(), "SelfIllum");

    s->SetHasOpacityInDiffuse(true);
    s->SetHasShinynessInDiffuse(true);
    // Clearing the diffuse map also clears the opacity-in-diffuse and shininess-in-diffuse flags.
    s->ClearMap(M::Map_Diffuse);
    EXPECT_FALSE(s->HasMaterialFlag(M::Flag_HasOpacityInDiffuse));
    EXPECT_FALSE(s->HasMaterialFlag(M::Flag_HasShinynessInDiffuse));
}

TEST(PlugShaderMaterial, TranslucencyAndBlendFactors)
{
    const struct
    {
        const char* m_Name;
        bool m_Additive;
        bool m_OpacityInCV;
        bool m_OpacityInDiffuse;
        int m_Bitmap; // 0 none, 1 one-bit alpha, 2 eight-bit alpha
        bool m_Translucent;
        u32 m_Src;
        u32 m_Dst;
        bool m_Fog;
    } cases[] = {
        {"opaque", false, false, false, 2, false, 1, 0, true},
        {"additive", true, false, false, 0, true, 1, 1, false},
        {"additive with alpha", true, true, false, 0, true, 4, 1, false},
        {"vertex alpha", false, true, false, 0, true, 4, 5, true},
        {"diffuse one-bit alpha", false, false, true, 1, false, 1, 0, true},
        {"diffuse alpha", false, false, true, 2, true, 4, 5, true},
        {"diffuse without bitmap", false, false, true, 0, false, 1, 0, true},
    };
    for (const auto& c : cases)
    {
        CMwNodRef<M> s = new M;
        // Case 0 leaves the diffuse slot without a bitmap, while cases 1 and 2 pick one-bit or
        // eight-bit alpha.
        CMwNodRef<CPlugBitmap> bitmap = c.m_Bitmap ? NewMaterialBitmap(c.m_Bitmap == 1) : nullptr;
        s->SetMapBitmap(M::Map_Diffuse, bitmap.Get(), 0, false);
        s->SetIsFrameAdditive(c.m_Additive);
        s->SetHasOpacityInVertexColors(c.m_OpacityInCV);
        s->SetHasOpacityInDiffuse(c.m_OpacityInDiffuse);
        EXPECT_FALSE(s->IsTranslucentBlended()) << c.m_Name << ": setters do not update";
        // OnLoaded recomputes translucency, blend factors and fog. Additive cases blend 1,1 and
        // lose both fog flags, and vertex or eight-bit diffuse alpha blends 4,5. A one-bit-alpha
        // bitmap, or no bitmap, keeps opacity in diffuse from blending.
        s->OnLoaded();
        EXPECT_EQ(s->IsTranslucentBlended(), c.m_Translucent) << c.m_Name;
        u32 src = 0, dst = 0;
        s->GetBlendFactors(src, dst);
        EXPECT_EQ(src, c.m_Src) << c.m_Name;
        EXPECT_EQ(dst, c.m_Dst) << c.m_Name;
        EXPECT_EQ(s->HasFlag(CPlugShader::Flag_IsFogEyeZEnable), c.m_Fog) << c.m_Name;
        EXPECT_EQ(s->HasFlag(CPlugShader::Flag_IsFogPlaneEnable), c.m_Fog) << c.m_Name;
    }
}

TEST(PlugShaderMaterial, OldMaterialFlagChunks)
{
    for (const u32 chunk : {M::ClassId, M::ClassId + 1})
    {
        CMwNodRef<M> s = new M;
        CClassicBufferMemory stream;
        const u8 bytes[] = {0xC5, 0, 0, 0x80, 99, 0, 0, 0}; // flags, then an EnvMapTexOp out of range
        stream.Write(bytes, sizeof(bytes));
        CClassicArchive ar;
        ar.OpenRead(&stream);
        s->ArchiveChunk(ar, chunk); // the five references read nothing here
        ar.CloseRead();
        // Through the first chunk the flag byte 0xC5 becomes 0x35, and through the second it
        // becomes 0x05; the out-of-range op 99 falls back to 3 in both.
        EXPECT_EQ(s->GetMaterialFlags(), chunk == M::ClassId ? 0x35u : 0x05u) << std::hex << chunk;
        EXPECT_EQ(s->GetEnvMapTexOp(), 3u);
    }
}

// ---------------------------------------------------------------------------
TEST(PlugShaderApply, TranslucencyRules)
{
    const struct
    {
        const char* m_Name;
        u32 m_Src;
        u32 m_Dst;
        int m_Layer; // -1 no layer, 0 layer without bitmap, 1 one-bit alpha, 2 eight-bit alpha
        bool m_Translucent;
        bool m_Fog;
    } cases[] = {
        {"alpha, one-bit layer", 4, 5, 1, false, true},
        {"alpha, eight-bit layer", 4, 5, 2, true, true},
        {"alpha, no layer", 4, 5, -1, true, true},
        {"alpha, layer without bitmap", 4, 5, 0, true, true},
        {"additive", 1, 1, -1, true, false},
        {"replace", 1, 0, 2, false, true},
        {"modulate", 6, 0, 2, true, false},
    };
    for (const auto& c : cases)
    {
        CMwNodRef<CPlugShaderApply> s = new CPlugShaderApply;
        // A positive m_Layer makes a bitmap, 0 adds a layer with no bitmap, and -1 adds no layer.
        CMwNodRef<CPlugBitmap> bitmap = c.m_Layer > 0 ? NewMaterialBitmap(c.m_Layer == 1) : nullptr;
        if (c.m_Layer >= 0)
            s->AddBitmapApply(bitmap.Get(), GxTexOp_Modulate, 0);
        // SetBlend applies the translucency rule at once. With 4,5, only a one-bit-alpha layer
        // stays opaque. 1,1 and 6,0 are translucent without fog, and 1,0 is opaque with fog.
        s->SetBlend(c.m_Src, c.m_Dst);
        EXPECT_EQ(s->IsTranslucentBlended(), c.m_Translucent) << c.m_Name;
        EXPECT_EQ(s->HasFlag(CPlugShader::Flag_IsFogEyeZEnable), c.m_Fog) << c.m_Name;
    }
    // Adding or removing layers does not rerun the rule.
    CMwNodRef<CPlugShaderApply> s = new CPlugShaderApply;
    s->SetBlend(GxBlend_SrcAlpha, GxBlend_InvSrcAlpha);
    CMwNodRef<CPlugBitmap> oneBit = NewMaterialBitmap(true);
    // Adding a one-bit-alpha layer after SetBlend leaves the earlier verdict, translucent, in
    // place.
    s->AddBitmapApply(oneBit.Get(), GxTexOp_Modulate, 0);
    EXPECT_TRUE(s->IsTranslucentBlended());
    s->ResetBlend();
    // After ResetBlend the shader is no longer translucent.
    EXPECT_FALSE(s->IsTranslucentBlended());
}

TEST(PlugShaderApply, MembersAndLayerNames)
{
    CMwNodRef<CPlugShaderApply> s = new CPlugShaderApply;
    EXPECT_EQ(s->IsApplyShader(), 1u);
    EXPECT_EQ(s->GetMemberCount(), 40u);
    const u32 ref = 300;
    SetPath(*s, CPlugShaderApply::Member_AlphaRef, &ref);
    // A member write of 300 is clamped to 255, while SetAlphaTest keeps only the low byte: 300 &
    // 0xFF is 44.
    EXPECT_EQ(s->GetAlphaRef(), 255u);
    s->SetAlphaTest(true, 300);
    EXPECT_EQ(s->GetAlphaRef(), 300u & 0xFF);
    EXPECT_TRUE(s->GetTestAlpha());

    s->AddBitmapApply(nullptr, 1, 0);
    s->AddBitmapApply(nullptr, 1, 1);
    CFastString name;
    s->GetMapName(1, name);
    // Without a pixel shader, a layer's name is "Apply" followed by its index.
    EXPECT_STREQ(name.GetText(), "Apply 1");

    CFakeShaderFiles files;
    // With a pixel shader naming stages s1 and s3, layers 0 and 1 take those names in order, and a
    // layer past the named stages leaves the output string untouched.
    s->SetPassPixelShader(0, CFakeShaderFiles::New("s1=LightMap s3=Detail"));
    s->GetMapName(0, name);
    EXPECT_STREQ(name.GetText(), "LightMap");
    s->GetMapName(1, name);
    EXPECT_STREQ(name.GetText(), "Detail");
    name.Set("kept");
    s->GetMapName(2, name);
    EXPECT_STREQ(name.GetText(), "kept");
}

class PlugShaderArchive : public CShaderArchiveTest
{
};

TEST_F(PlugShaderArchive, MaterialRoundTrip)
{
    CMwNodRef<M> s = new M;
    CMwNodRef<CPlugBitmap> bitmap = NewMaterialBitmap(false);
    s->SetMapBitmap(M::Map_Diffuse, bitmap.Get(), 0, false);
    s->SetMapBitmap(M::Map_BumpMap, bitmap.Get(), 0, false);
    s->SetHasOpacityInDiffuse(true);
    s->SetStaticLighting(false);
    s->SetPassVertexShader(0, CFakeShaderFiles::New("tc=1 in=0x200"));
    const f32 rgba[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    s->SetDiffuse(false, rgba);
    s->UpdateTranslucency();
    CMwNodRef<M> back = RoundTrip(s.Get());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->HasFlag(CPlugShader::Flag_StaticLighting)); // set by every load
    // The eight-bit diffuse bitmap with opacity in diffuse makes the reloaded shader translucent.
    // Both maps still share one bitmap and point back to the loaded shader as owner, as does the
    // pass.
    EXPECT_TRUE(back->IsTranslucentBlended());
    EXPECT_FALSE(back->HasFlag(CPlugShader::Flag_ShadowReceiver));
    EXPECT_TRUE(back->HasFlag(CPlugShader::Flag_UsesVertexTangent));
    EXPECT_EQ(back->GetUsedMapCount(), 2u);
    ASSERT_NE(back->GetMap(M::Map_BumpMap), nullptr);
    EXPECT_EQ(back->GetMap(M::Map_BumpMap)->GetOwnerShader(), back.Get());
    EXPECT_EQ(back->GetMap(M::Map_Diffuse)->GetBitmap(), back->GetMap(M::Map_BumpMap)->GetBitmap());
    ASSERT_EQ(back->GetPassCount(), 1u);
    EXPECT_EQ(back->GetPass(0)->GetOwner(), back.Get());
    EXPECT_EQ(BlockBytes(back->GetColorBlock()), BlockBytes(s->GetColorBlock()));
}

TEST_F(PlugShaderArchive, DuplicateSharingBitmaps)
{
    CMwNodRef<CPlugShaderApply> s = new CPlugShaderApply;
    CMwNodRef<CPlugBitmap> bitmap = NewMaterialBitmap(false);
    s->AddBitmapApply(bitmap.Get(), GxTexOp_Add, 0);
    s->AddBitmapApply(nullptr, GxTexOp_Modulate, 0);
    CMwNodRef<CPlugShader> copy = s->DuplicateSharingBitmaps();
    ASSERT_TRUE(copy);
    ASSERT_NE(copy.Get(), s.Get());
    EXPECT_EQ(copy->GetBitmapAddress(0)->GetBitmap(), bitmap.Get());
    EXPECT_EQ(s->GetBitmapAddress(0)->GetBitmap(), bitmap.Get());
    EXPECT_EQ(copy->GetBitmapAddress(1)->GetBitmap(), nullptr);
    // There are three references: the test's, the original layer's and the copy's layer's, since
    // the copy shares the bitmap rather than copying it.
    EXPECT_EQ(bitmap->GetRefCount(), 3u);
}

TEST(PlugShaderApplyNoEngine, DuplicateWithoutCopyGivesTheBitmapsBack)
{
    CMwNodRef<CPlugShaderApply> s = new CPlugShaderApply;
    CMwNodRef<CPlugBitmap> bitmap = NewMaterialBitmap(false);
    s->AddBitmapApply(bitmap.Get(), GxTexOp_Add, 0);
    // Outside the archive fixture, no duplicate is made and null comes back, while the bitmap
    // stays with the original at two references.
    EXPECT_EQ(s->DuplicateSharingBitmaps(), nullptr);
    EXPECT_EQ(s->GetBitmapAddress(0)->GetBitmap(), bitmap.Get());
    EXPECT_EQ(bitmap->GetRefCount(), 2u);
}

// A file where a pass is also listed by a second shader: the second shader
// refuses it with a log line, so the pass stays owned once.
TEST_F(PlugShaderArchive, RepeatedOwnedPassIsRefused)
{
    CMwNodRef<CPlugShaderApply> first = new CPlugShaderApply;
    CMwNodRef<CPlugShaderApply> second = new CPlugShaderApply;
    first->SetPassVertexShader(0, CFakeShaderFiles::New("tc=1"));
    CPlugShaderPass* pass = first->GetPass(0);
    // Hand the same pass to the second shader behind the first one's back.
    pass->SetOwner(nullptr);
    CMwMemberPath add;
    add.SetFromMemberIds({CPlugShader::Member_Passes});
    ASSERT_EQ(second->ParamAdd(&add, pass), MwParam_Ok);
    add.ResetCursor();
    ASSERT_EQ(second->ParamAdd(&add, pass), MwParam_NotFound); // owned now
    // Restoring the first shader as owner gives a saved file in which both shaders list the pass.
    pass->SetOwner(first.Get());

    CMwNodRef<CMwRefBuffer> both = new CMwRefBuffer;
    both->Add(first.Get());
    both->Add(second.Get());
    ClearLog();
    CMwNodRef<CMwRefBuffer> back = RoundTrip(both.Get());
    pass->SetOwner(nullptr); // the originals share it: let each drop it alone
    ASSERT_TRUE(back);
    ASSERT_EQ(back->GetCount(), 2u);
    auto* a = static_cast<CPlugShaderApply*>(back->GetAt(0));
    auto* b = static_cast<CPlugShaderApply*>(back->GetAt(1));
    ASSERT_EQ(a->GetPassCount(), 1u);
    EXPECT_EQ(a->GetPass(0)->GetOwner(), a);
    EXPECT_EQ(b->GetPassCount(), 0u);
    // After the reload, the first shader keeps the pass and the second has none, and the refusal
    // is logged exactly once.
    EXPECT_EQ(CountInLog("Shader pass already owned by a shader: ignored"), 1u);
}

TEST(PlugShaderApply, MalformedChunks)
{
    // Blend factors out of range take the defaults; a count beyond the bytes
    // fails the read; null applys are dropped (a plain archive reads every
    // reference as null).
    CMwNodRef<CPlugShaderApply> s = new CPlugShaderApply;
    s->AddBitmapApply(nullptr, 1, 0);
    CClassicBufferMemory stream;
    // Blend source 77 and destination 88 are out of range; a count of 2 follows, then null
    // references.
    const u32 words[] = {77, 88, 2, 0, 0, 0};
    for (u32 w : words)
    {
        u8 b[4];
        GmStoreU32(b, w);
        stream.Write(b, 4);
    }
    CClassicArchive ar;
    ar.OpenRead(&stream);
    s->ArchiveChunk(ar, CPlugShaderApply::ClassId + 1);
    ar.CloseRead();
    EXPECT_EQ(s->GetBlendSrc(), 1u);
    EXPECT_EQ(s->GetBlendDst(), 0u);
    // The out-of-range factors fall back to 1 and 0, and the null layers are dropped, so even the
    // layer added before the read is gone.
    EXPECT_EQ(s->GetBitmapApplyCount(), 0u);

    CClassicBufferMemory big;
    const u32 bigWords[] = {1, 0, 0x40000000};
    for (u32 w : bigWords)
    {
        u8 b[4];
        GmStoreU32(b, w);
        big.Write(b, 4);
    }
    ar.OpenRead(&big);
    // A layer count of 0x40000000 far exceeds the bytes present, so the read throws.
    EXPECT_THROW(s->ArchiveChunk(ar, CPlugShaderApply::ClassId), CClassicBufferException);
    ar.CloseRead();

    CMwNodRef<M> m = new M;
    CClassicBufferMemory passes;
    const u32 passWords[] = {0x7FFFFFFF};
    for (u32 w : passWords)
    {
        u8 b[4];
        GmStoreU32(b, w);
        passes.Write(b, 4);
    }
    ar.OpenRead(&passes);
    // A pass count of 0x7FFFFFFF in chunk CPlugShader::ClassId + 7 is refused the same way.
    EXPECT_THROW(m->ArchiveChunk(ar, CPlugShader::ClassId + 7), CClassicBufferException);
    ar.CloseRead();
}

// ---------------------------------------------------------------------------
TEST_F(PlugShaderArchive, SpriteShaders)
{
    CMwNodRef<CPlugShaderApply> apply = new CPlugShaderApply;
    EXPECT_TRUE(apply->HasGenericFlag(G::Flag_UseAmbient));
    for (int i = 0; i < 3; ++i)
    {
        CMwNodRef<CPlugShaderSprite> sprite = new CPlugShaderSprite;
        // Sprite shaders start without ambient or diffuse, unlike the apply shader, and repeated
        // construction leaves the constant register count at 6.
        EXPECT_FALSE(sprite->HasGenericFlag(G::Flag_UseAmbient));
        EXPECT_FALSE(sprite->HasGenericFlag(G::Flag_UseDiffuse));
        EXPECT_EQ(CPlugShaderSprite::s_SpriteConstantRegisterCount, 6u);
    }
    CMwNodRef<CPlugShaderSprite> sprite = new CPlugShaderSprite;
    EXPECT_FALSE(sprite->HasFlag(CPlugShader::Flag_UsesVertexDiffuse));
    CMwNodRef<CPlugShaderSprite> loaded = RoundTrip(sprite.Get());
    ASSERT_TRUE(loaded);
    // Loading sets the vertex-diffuse and point-size flags that a fresh sprite shader lacks.
    EXPECT_TRUE(loaded->HasFlag(CPlugShader::Flag_UsesVertexDiffuse));
    EXPECT_TRUE(loaded->HasFlag(CPlugShader::Flag_UsesVertexPointSize));

    // The built-in files are missing here: nothing changes, a line is logged.
    ClearLog();
    sprite->SetDefaultVertexShaders();
    EXPECT_EQ(sprite->GetPassCount(), 0u);
    EXPECT_NE(LogText().find("built-in vertex shaders"), std::string::npos);

    CMwNodRef<CPlugShaderSpritePath> path = new CPlugShaderSpritePath;
    // The sprite-path shader has 41 members, one more than the apply shader's 40.
    EXPECT_EQ(path->GetMemberCount(), 41u);
    CMwNodRef<CPlugShaderSpritePath> empty = RoundTrip(path.Get());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetFuncKeysPath(), nullptr);
    CMwNodRef<CFuncKeysPath> func = new CFuncKeysPath;
    SetPath(*path, CPlugShaderSpritePath::Member_FuncKeysPath, func.Get());
    // Setting the path through ParamSet takes a reference, so the test's and the shader's make 2.
    EXPECT_EQ(func->GetRefCount(), 2u);
    CMwNodRef<CPlugShaderSpritePath> back = RoundTrip(path.Get());
    ASSERT_TRUE(back);
    // Once set, the path survives the round trip, while an empty one reloads as null.
    EXPECT_NE(back->GetFuncKeysPath(), nullptr);
}
