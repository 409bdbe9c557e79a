/*
 * Tests for the base shader's flag word, members, change notifications, archive chunks, passes and
 * texture-coordinate handling, mostly through a material or apply shader. GetShaderWord and
 * SetShaderWord reach a member by its id through the parameter interface, the way an editor would,
 * so the clamps and notifications run as they would for an editor. ReadWords feeds one chunk as
 * little-endian binary words, which lets old chunk layouts be read without an archive that wrote
 * them. The pass tests use the archive fixture for round trips and fake shader files whose text
 * sets what the pass sees.
 */
#include "plug/shader/PlugShader.h"
#include "PlugShaderTestUtil.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwRefBuffer.h"
#include "foundation/param/MwMemberPath.h"
#include "plug/func/FuncShader.h"
#include "plug/func/FuncShaders.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapAddress.h"
#include "plug/image/PlugBitmapApply.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/shader/PlugShaderPass.h"

#include <gtest/gtest.h>

namespace
{
using S = CPlugShader;

// A one-element path names the member directly on this node.
u32 GetShaderWord(CMwNod& nod, u32 memberId)
{
    CMwMemberPath path;
    path.SetFromMemberIds({memberId});
    CMwValueHolder out;
    EXPECT_EQ(nod.ParamGet(&path, &out), MwParam_Ok) << std::hex << memberId;
    // 0xDEAD stands in when the holder gets no value, so a failed read shows as a mismatch instead
    // of reading through null.
    return out.m_Value ? *static_cast<const u32*>(out.m_Value) : 0xDEADu;
}

void SetShaderWord(CMwNod& nod, u32 memberId, u32 value)
{
    CMwMemberPath path;
    path.SetFromMemberIds({memberId});
    // The value is passed by address, so it must be a u32 for word members; the light map quality
    // further down passes an f32 instead.
    EXPECT_EQ(nod.ParamSet(&path, &value), MwParam_Ok) << std::hex << memberId;
}

// Reads one chunk of the shader from raw words (binary form).
void ReadWords(CMwNod& nod, u32 chunkId, std::initializer_list<u32> words)
{
    CClassicBufferMemory stream;
    for (u32 w : words)
    {
        // Bytes are written lowest first, the little-endian order the binary archive reads words
        // in.
        const u8 b[4] = {static_cast<u8>(w), static_cast<u8>(w >> 8), static_cast<u8>(w >> 16),
                         static_cast<u8>(w >> 24)};
        stream.Write(b, 4);
    }
    CClassicArchive ar;
    ar.OpenRead(&stream);
    // Only the chunk body is in the stream; ArchiveChunk is given the id directly, so no chunk
    // header is written.
    nod.ArchiveChunk(ar, chunkId);
    ar.CloseRead();
}
} // namespace

TEST(PlugShader, NewShaderFlagsAndMembers)
{
    CMwNodRef<CPlugShaderMaterial> s = new CPlugShaderMaterial;
    // The default flag word; later tests compare against it when a chunk is meant to leave flags
    // alone.
    EXPECT_EQ(s->GetShaderFlags(), 0x3C01F000u);
    EXPECT_EQ(GetShaderWord(*s, S::Member_FillMode), 0u);
    EXPECT_EQ(GetShaderWord(*s, S::Member_BiasZ), 0u);
    for (u32 id :
         {S::Member_ShadowReceiver, S::Member_ProjectorReceiver, S::Member_StaticLighting,
          S::Member_SortZTest, S::Member_SortZWrite, S::Member_IsFogEyeZEnable, S::Member_IsFogPlaneEnable})
        EXPECT_EQ(GetShaderWord(*s, id), 1u) << std::hex << id;
    for (u32 id : {S::Member_IsDoubleSided, S::Member_IsTranslucentBlended, S::Member_SortCustom,
                   S::Member_SortIndex, S::Member_SortPosition, S::Member_TexCoordCount})
        EXPECT_EQ(GetShaderWord(*s, id), 0u) << std::hex << id;
    EXPECT_EQ(s->GetLightMapQuality(), 1.0f);
    // The full member count, including members not read above.
    EXPECT_EQ(s->GetMemberCount(), 43u);
}

TEST(PlugShader, ClampsAndWhichMembersReport)
{
    CMwNodRef<CPlugShaderMaterial> s = new CPlugShaderMaterial;
    // The bias member is clamped: 40 reads back as 31.
    SetShaderWord(*s, S::Member_BiasZ, 40);
    EXPECT_EQ(s->GetBiasZ(), 31u);
    // Likewise the sort index: 70 reads back as 63.
    SetShaderWord(*s, S::Member_SortIndex, 70);
    EXPECT_EQ(s->GetSortIndex(), 63u);
    // Changing double sided or static lighting notifies the shader; the sort members and the light
    // map quality below do not.
    EXPECT_TRUE(TellsShader(*s, [&] { SetShaderWord(*s, S::Member_IsDoubleSided, 1); }));
    EXPECT_TRUE(TellsShader(*s, [&] { SetShaderWord(*s, S::Member_StaticLighting, 0); }));
    for (u32 id : {S::Member_SortCustom, S::Member_SortZTest, S::Member_SortIndex, S::Member_SortPosition})
        EXPECT_FALSE(TellsShader(*s, [&] { SetShaderWord(*s, id, 1); })) << std::hex << id;
    EXPECT_FALSE(TellsShader(*s,
                             [&]
                             {
                                 f32 quality = 2.0f;
                                 CMwMemberPath path;
                                 path.SetFromMemberIds({S::Member_LightMapQuality});
                                 s->ParamSet(&path, &quality);
                             }));
    EXPECT_EQ(s->GetLightMapQuality(), 2.0f);

    s->SetIsFrameAdditive(true);
    // UpdateTranslucency must run after the additive flag is set for the shader to count as
    // translucent blended.
    s->UpdateTranslucency();
    ASSERT_TRUE(s->IsTranslucentBlended());
    // With the shader translucent the call leaves SortZWrite off; the index 80 is clamped to 63 as
    // before, and position 6 reads back as 2.
    s->SetSortParams(true, 6, 80, true, true);
    EXPECT_FALSE(s->HasFlag(S::Flag_SortZWrite));
    EXPECT_EQ(s->GetSortPosition(), 2u);
    EXPECT_EQ(s->GetSortIndex(), 63u);
}

TEST(PlugShader, ChangeCallbackOncePerTransition)
{
    CChangeCounter counter;
    CMwNodRef<CPlugShaderMaterial> s = new CPlugShaderMaterial;
    // A new shader starts changed, so marking it again is no transition and the hook is not
    // called.
    s->SetDirty(true, true); // a new shader is already changed
    EXPECT_EQ(counter.m_Calls, 0u);
    s->SetDirty(false, false);
    // Only the clean-to-changed transition calls the hook; the repeated mark adds nothing.
    s->SetDirty(true, true);
    s->SetDirty(true, true);
    EXPECT_EQ(counter.m_Calls, 1u);
    s->SetDirty(false, false);
    // A setter that changes a value marks the shader changed and calls the hook once.
    s->SetIsDoubleSided(true);
    EXPECT_EQ(counter.m_Calls, 2u);
    EXPECT_TRUE(s->HasFlag(S::Flag_IsValueChanged));
    s->SetDirty(false, false);
    EXPECT_FALSE(s->HasFlag(S::Flag_IsValueChanged));
    // Without a context the callback is not called.
    CPlugShader::s_ChangedHook.m_Context = nullptr;
    // With a null context the transition happens but the hook is skipped, so the count stays at 2.
    s->SetDirty(true, true);
    EXPECT_EQ(counter.m_Calls, 2u);
}

// Old flag chunks translated into the current word; every flag chunk then
// clears ShadowReceiver of a translucent shader and sets StaticLighting.
TEST(PlugShader, OldFlagChunks)
{
    const struct
    {
        const char* m_Name;
        u32 m_Chunk;
        std::initializer_list<u32> m_Words;
        u32 m_Expected;
    } cases[] = {
        // Fill mode 3, bias 5, input bits, double sided, receivers, change bits; fog from opacity.
        {"2005 opaque", 0x09002005, {0xFFFFFFF3, 0x3F605}, 0x3C01FB17},
        {"2005 translucent", 0x09002005, {0, 0x2100 | 0x4000}, 0x0C006080},
        {"2008 bias 255", 0x09002008, {255u << 2}, 0x3C02407C},
        {"2008 bias 20 sorted", 0x09002008, {(20u << 2) | (1u << 20) | (5u << 21) | (1u << 29)}, 0x3D144040},
        {"2008 translucent", 0x09002008, {(1u << 10) | (1u << 15) | (1u << 17)}, 0x0C024080},
        {"2009",
         0x09002009,
         {0xE0000000 | (20u << 2) | (1u << 17) | (9u << 18) | (1u << 26) | (1u << 27)},
         0x1D244040},
        {"200A", 0x0900200A, {0xFFFFFFFF}, 0x3FFFEFFF},
        {"2000", 0x09002000, {0xC0000000, 0x40000000}, 0x00004000},
    };
    // Each case gets a fresh shader, so a case never sees flags left by the one before.
    for (const auto& c : cases)
    {
        CMwNodRef<CPlugShaderMaterial> s = new CPlugShaderMaterial;
        ReadWords(*s, c.m_Chunk, c.m_Words);
        EXPECT_EQ(s->GetShaderFlags(), c.m_Expected)
            << c.m_Name << std::hex << " got " << s->GetShaderFlags();
    }
    CMwNodRef<CPlugShaderMaterial> s = new CPlugShaderMaterial;
    // The second word of chunk 0x09002000 is read as the light map quality.
    ReadWords(*s, 0x09002000, {0x3C01F000, 0x40000000});
    EXPECT_EQ(s->GetLightMapQuality(), 2.0f);
    // These chunks read no words and leave the flag word as the 0x09002000 chunk above set it.
    for (u32 chunk : {0x09002001u, 0x09002002u, 0x09002003u, 0x09002004u, 0x09002006u})
    {
        ReadWords(*s, chunk, {});
        EXPECT_EQ(s->GetShaderFlags(), 0x3C01F000u) << std::hex << chunk;
    }
}

TEST(PlugShader, FlagWordIsRawInBothForms)
{
    // Runs once in binary and once in text form.
    for (bool text : {false, true})
    {
        CMwNodRef<CPlugShaderMaterial> s = new CPlugShaderMaterial;
        // Bias 3 changes the word from the default, so the stored value shows the live word rather
        // than a constant.
        s->SetBiasZ(3);
        CClassicBufferMemory stream;
        CClassicArchive ar;
        ar.SetText(text);
        ar.OpenWrite(&stream);
        s->ArchiveChunk(ar, 0x09002000);
        ar.CloseWrite();
        ASSERT_GE(stream.GetSize(), 4u);
        const u8* b = stream.GetData();
        // Even in text form the first four bytes are the flag word as raw little-endian bytes.
        EXPECT_EQ(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<u32>(b[3]) << 24), 0x3C01F00Cu) << text;
    }
}

TEST(PlugShader, SupportedPassesFollowThePixelShaderVersion)
{
    CFakeShaderFiles files;
    CMwNodRef<CPlugShaderApply> s = new CPlugShaderApply;
    CMwNodRef<CPlugFileText> vsh = CFakeShaderFiles::New("tc=1");
    // Pass 2 gets no pixel shader, only the vertex shader, so it is the pass without a pixel
    // shader.
    const char* pixel[] = {"v=0x104", "v=0x101", nullptr, "v=0x101"};
    for (u32 i = 0; i < 4; ++i)
    {
        if (pixel[i])
            s->SetPassPixelShader(i, CFakeShaderFiles::New(pixel[i]));
        else
            s->SetPassVertexShader(i, vsh.Get());
    }
    ASSERT_EQ(s->GetPassCount(), 4u);
    CPlugShader::s_MaxPixelShaderVersion = 0x0101;
    // With a maximum of 0x0101 the first pass, at 0x104, is left out, and the supported passes are
    // passes 1 to 3 in order.
    EXPECT_EQ(s->GetSupportedPassCount(), 3u);
    for (u32 i = 0; i < 3; ++i)
        EXPECT_EQ(s->GetSupportedPass(i), s->GetPass(i + 1)) << i;
    EXPECT_EQ(s->GetSupportedPass(3), nullptr);
    CPlugShader::s_MaxPixelShaderVersion = 0x0104;
    EXPECT_EQ(s->GetSupportedPassCount(), 2u); // 0x104, then the pass without pixel shader
    CPlugShader::s_MaxPixelShaderVersion = 0;
    // A maximum of 0 leaves no supported pass, not even the one without a pixel shader.
    EXPECT_EQ(s->GetSupportedPassCount(), 0u);
    EXPECT_EQ(s->GetSupportedPass(0), nullptr);

    // Clearing both shaders of a pass removes it.
    CPlugShaderPass* fourth = s->GetPass(3);
    // Pass 2 had only a vertex shader, so clearing it removes the pass and the later pass moves
    // down to index 2.
    s->SetPassVertexShader(2, nullptr);
    ASSERT_EQ(s->GetPassCount(), 3u);
    EXPECT_EQ(s->GetPass(2), fourth);
    // An index past the last pass is ignored.
    s->SetPassVertexShader(7, nullptr); // no such pass: nothing
    EXPECT_EQ(s->GetPassCount(), 3u);
}

TEST(PlugShader, TexCoordIndexesRenumberedAgainstTheVertexShader)
{
    CFakeShaderFiles files;
    GetLog().GetCollector().Reset();
    CMwNodRef<CPlugShaderApply> s = new CPlugShaderApply;
    // Indexes 0, 0 and 2 give a texture-coordinate count of 3.
    for (s32 index : {0, 0, 2})
        s->AddBitmapApply(nullptr, 1, index);
    EXPECT_EQ(s->GetTexCoordCount(), 3u);
    // A vertex shader of two sets renumbers the applies to 0, 1 and 1 and the count to 2; the
    // second and third applies change, hence two log lines.
    s->SetPassVertexShader(0, CFakeShaderFiles::New("tc=2 in=0x500"));
    EXPECT_EQ(s->GetBitmapApply(0)->GetTexCoordIndex(), 0);
    EXPECT_EQ(s->GetBitmapApply(1)->GetTexCoordIndex(), 1);
    EXPECT_EQ(s->GetBitmapApply(2)->GetTexCoordIndex(), 1);
    EXPECT_EQ(s->GetTexCoordCount(), 2u);
    const std::string log = CKnvTestEngine::LogText();
    size_t lines = 0;
    for (size_t at = log.find("BitmapAddress Indexs do not match with vsh => updated");
         at != std::string::npos;
         at = log.find("BitmapAddress Indexs do not match with vsh => updated", at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u);
    EXPECT_EQ(log.find("Warning : Not enough valid layers for the Vsh"), std::string::npos);
    // The vertex shader's inputs set these vertex flags; the tangent flag stays off.
    EXPECT_TRUE(s->HasFlag(S::Flag_UsesVertexDiffuse));
    EXPECT_TRUE(s->HasFlag(S::Flag_UsesVertexPointSize));
    EXPECT_FALSE(s->HasFlag(S::Flag_UsesVertexTangent));

    // One layer for a shader of three sets.
    GetLog().GetCollector().Reset();
    CMwNodRef<CPlugShaderApply> few = new CPlugShaderApply;
    few->AddBitmapApply(nullptr, 1, 0);
    // One layer for a vertex shader of three sets logs the warning and keeps the count at the one
    // layer.
    few->SetPassVertexShader(0, CFakeShaderFiles::New("tc=3"));
    EXPECT_NE(CKnvTestEngine::LogText().find("Warning : Not enough valid layers for the Vsh"),
              std::string::npos);
    EXPECT_EQ(few->GetTexCoordCount(), 1u);
}

TEST(PlugShader, FuncShaderOwnerTestAndList)
{
    CMwNodRef<CPlugShaderMaterial> s = new CPlugShaderMaterial;
    CMwNodRef<CFuncShaders> list = new CFuncShaders;
    // A plain function held, then a list set through the member takes it in.
    struct CPlainFunc : CFuncShader
    {
    };
    CMwNodRef<CFuncShader> plain = new CPlainFunc;
    s->SetFuncShader(plain.Get());
    CMwMemberPath path;
    path.SetFromMemberIds({S::Member_FuncShader});
    // Setting a list through the member moves the plain function held before into the list.
    EXPECT_EQ(s->ParamSet(&path, list.Get()), MwParam_Ok);
    EXPECT_EQ(s->GetFuncShader(), list.Get());
    ASSERT_EQ(list->GetFuncShaderCount(), 1u);
    EXPECT_EQ(list->GetFuncShader(0), plain.Get());
    // The test and the list each hold one reference to the plain function.
    EXPECT_EQ(plain->GetRefCount(), 2u);
    s->SetFuncShader(nullptr);
    // Clearing the function shader releases the shader's reference to the list, leaving only the
    // test's.
    EXPECT_EQ(list->GetRefCount(), 1u);
}

TEST(PlugShader, MapsByNameAndSolidWiredApply)
{
    CMwNodRef<CPlugShaderMaterial> s = new CPlugShaderMaterial;
    // Setting the self-illumination map, even with a null bitmap, makes map 3 exist for the name
    // lookups.
    s->SetMapBitmap(CPlugShaderMaterial::Map_SelfIllum, nullptr, 0, false);
    // Lookups ignore case and match part of the name: "illum" and "SELF" both find map 3.
    EXPECT_EQ(s->FindMapByName("illum"), 3);
    EXPECT_EQ(s->GetMapByName("SELF"), s->GetMap(3));
    // Names of maps this shader does not have give -1 or null.
    EXPECT_EQ(s->FindMapByName("Specular"), -1);
    EXPECT_EQ(s->GetMapByName("Bump"), nullptr);

    s->SetFillMode(CPlugShader::FillMode_SolidWired);
    // The solid-wired apply exists only in solid-wired fill mode.
    s->SetHasSolidWiredApply(true);
    ASSERT_NE(s->GetSolidWiredApply(), nullptr);
    // The apply made has texture op 0, UV generation 2 and texture-coordinate index -1.
    EXPECT_EQ(s->GetSolidWiredApply()->GetTextureOp(), 0u);
    EXPECT_EQ(s->GetSolidWiredApply()->GetGenerateUV(), 2u);
    EXPECT_EQ(s->GetSolidWiredApply()->GetTexCoordIndex(), -1);
    s->SetFillMode(CPlugShader::FillMode_Wired);
    // Leaving solid-wired mode drops the apply.
    EXPECT_EQ(s->GetSolidWiredApply(), nullptr);
}

// ---------------------------------------------------------------------------
class PlugShaderPassTest : public CShaderArchiveTest
{
};

TEST_F(PlugShaderPassTest, OrthographicShaderFollowsTheMainOne)
{
    CMwNodRef<CPlugShaderPass> pass = new CPlugShaderPass;
    CMwNodRef<CPlugFileText> a = CFakeShaderFiles::New("c=4");
    CMwNodRef<CPlugFileText> b = CFakeShaderFiles::New("c=2");
    pass->SetVertexShader(a.Get());
    // Setting only the main vertex shader makes it the orthographic one too and takes its constant
    // records.
    EXPECT_EQ(pass->GetVertexShaderOrtho(), a.Get());
    EXPECT_EQ(pass->GetVertexShaderConstants().GetCount(), 4u);
    pass->SetVertexShader(nullptr);
    EXPECT_EQ(pass->GetVertexShader(), nullptr);
    EXPECT_EQ(pass->GetVertexShaderOrtho(), nullptr);
    EXPECT_EQ(pass->GetVertexShaderConstants().GetCount(), 0u);

    pass->SetVertexShader(a.Get());
    pass->SetVertexShaderOrtho(b.Get());
    // Clearing the main shader while a separate orthographic one exists promotes it to both roles
    // and takes its two records.
    pass->SetVertexShader(nullptr); // the orthographic shader is promoted
    EXPECT_EQ(pass->GetVertexShader(), b.Get());
    EXPECT_EQ(pass->GetVertexShaderOrtho(), b.Get());
    EXPECT_EQ(pass->GetVertexShaderConstants().GetCount(), 2u);

    pass->SetVertexShader(a.Get());
    pass->SetVertexShaderOrtho(b.Get());
    // Clearing the orthographic shader makes it follow the main one again.
    pass->SetVertexShaderOrtho(nullptr); // falls back to the main one
    EXPECT_EQ(pass->GetVertexShader(), a.Get());
    EXPECT_EQ(pass->GetVertexShaderOrtho(), a.Get());

    CMwNodRef<CPlugShaderPass> fresh = new CPlugShaderPass;
    fresh->SetVertexShaderOrtho(b.Get()); // no main shader: it becomes both
    EXPECT_EQ(fresh->GetVertexShader(), b.Get());
    pass.Reset();
    fresh.Reset();
    // Both passes are gone and each file is back to the test's single reference, so no role kept
    // an extra one.
    EXPECT_EQ(a->GetRefCount(), 1u);
    EXPECT_EQ(b->GetRefCount(), 1u);
}

TEST_F(PlugShaderPassTest, PixelShaderConstantsRefreshedOnRecompile)
{
    CMwNodRef<CPlugShaderPass> pass = new CPlugShaderPass;
    CMwNodRef<CPlugFileText> psh = CFakeShaderFiles::New("c=1");
    pass->SetPixelShader(psh.Get());
    // Setting a pixel shader registers the pass as a listener on the file.
    EXPECT_EQ(psh->GetListenerCount(), 1u);
    EXPECT_EQ(pass->GetPixelShaderConstants().GetCount(), 1u);
    psh->SetText("c=3");
    // A notification for any member other than PshVersionMemberId leaves the constants as they
    // were.
    psh->NotifyListeners(0x09045001, nullptr); // another member: nothing
    EXPECT_EQ(pass->GetPixelShaderConstants().GetCount(), 1u);
    psh->NotifyListeners(CPlugShaderPass::PshVersionMemberId, nullptr);
    // Only the version member makes the pass reread the file, giving the three records of the new
    // text.
    EXPECT_EQ(pass->GetPixelShaderConstants().GetCount(), 3u);
    pass->SetPixelShader(nullptr);
    // Clearing the pixel shader removes the pass's listener.
    EXPECT_EQ(psh->GetListenerCount(), 0u);
}

TEST_F(PlugShaderPassTest, ConstantBlockKeptOnlyWhenItsCountMatches)
{
    CMwNodRef<CPlugShaderPass> pass = new CPlugShaderPass;
    pass->SetBlend(GxBlend_SrcAlpha, GxBlend_InvSrcAlpha);
    pass->SetMode(1);
    pass->SetVertexShader(CFakeShaderFiles::New("c=4"));
    pass->SetPixelShader(CFakeShaderFiles::New("v=0x104"));
    // Editing a record through const_cast shows that the saved records, not the file's, come back
    // after loading.
    const_cast<SPlugShaderConstant&>(pass->GetVertexShaderConstants()[2]).m_Values[1] = 9.0f;
    CMwNodRef<CPlugShaderPass> back = RoundTrip(pass.Get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetBlendSrc(), u32(GxBlend_SrcAlpha));
    EXPECT_EQ(back->GetBlendDst(), u32(GxBlend_InvSrcAlpha));
    EXPECT_EQ(back->GetMode(), 1u);
    ASSERT_EQ(back->GetVertexShaderConstants().GetCount(), 4u);
    EXPECT_EQ(back->GetVertexShaderConstants()[2].m_Values[1], 9.0f); // the stored records replace the file's
    // After loading, the orthographic shader follows the main one again.
    EXPECT_EQ(back->GetVertexShaderOrtho(), back->GetVertexShader());
    ASSERT_NE(back->GetPixelShader(), nullptr);

    // A stored block of 4 records for a file that now gives 3 is read and
    // dropped: the file's own records stay.
    static_cast<CPlugFileText*>(pass->GetVertexShader())->SetText("c=3");
    CMwNodRef<CPlugShaderPass> other = RoundTrip(pass.Get());
    ASSERT_TRUE(other);
    ASSERT_EQ(other->GetVertexShaderConstants().GetCount(), 3u);
    // 1.0 is the value the file gives this record, not the 9.0 saved before.
    EXPECT_EQ(other->GetVertexShaderConstants()[2].m_Values[1], 1.0f);
    EXPECT_NE(other->GetPixelShader(), nullptr);
}
