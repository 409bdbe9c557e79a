/*
 * Exercises the legacy shader class: its defaults and reflected members, depth-bias clamping,
 * conversion into a material or apply shader, archive round trips of current and older chunk
 * layouts, refusal of malformed chunks, texture-coordinate compaction, translucency, and trees
 * that take converted legacy shaders. The path helpers build member paths so tests drive ParamSet,
 * ParamGet, ParamAdd and ParamSub the way reflection does. Two writer subclasses override only the
 * writing side of Archive to emit older chunk sequences, so the real reader is run on them.
 * Saving, loading, seeding and raw chunk reading come from the CShaderArchiveTest fixture.
 */
#include "plug/shader/PlugShaderOld.h"
#include "PlugShaderTestUtil.h"
#include "PlugTreeTestUtil.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberPath.h"
#include "geometry/GmRecordBytes.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapApply.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/shader/PlugShaderPass.h"
#include "plug/tree/PlugTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using O = CPlugShaderOld;

// Copies the float's bits rather than converting its value, so 0.5f lands among the raw chunk
// words as its IEEE-754 pattern and not as 0.
u32 FloatWord(f32 v)
{
    u32 w;
    std::memcpy(&w, &v, 4);
    return w;
}

// The path of a member, with an index element when one is given.
void FillPath(CMwMemberPath& path, u32 memberId, s32 index = -1)
{
    // The member element is the member info pointer stored as an integer and tagged as a member.
    path.Append(reinterpret_cast<uptr>(CMwMemberInfo::FromMemberId(memberId)), MwPathKind_Member);
    // The default of -1 addresses the whole member; a non-negative index adds a second element,
    // such as component 1 (green) of a colour or entry 0 of a list.
    if (index >= 0)
        path.Append(static_cast<uptr>(index), MwPathKind_Index);
    // Appending leaves the cursor past the last element, so it is reset before the path is handed
    // to a node.
    path.ResetCursor();
}

// Returns the node's ParamSet status unchanged. The value must point to data of the member's own
// type: a u32, an f32, or, for node members, the node pointer itself.
u32 SetShaderMember(CMwNod& nod, u32 memberId, const void* value, s32 index = -1)
{
    // Two elements is the most FillPath appends: the member and an optional index.
    CMwMemberPath path(2);
    FillPath(path, memberId, index);
    return nod.ParamSet(&path, value);
}

// Reads a whole member, with no index, and copies it out as T. A status other than Ok is recorded
// as a test failure, but the read still goes on.
template <class T>
T GetShaderMember(CMwNod& nod, u32 memberId)
{
    CMwMemberPath path(2);
    FillPath(path, memberId);
    CMwValueHolder out;
    EXPECT_EQ(nod.ParamGet(&path, &out), MwParam_Ok);
    // With no value in the holder a value-initialised T is returned (0, 0.0f or an all-zero
    // colour), so the caller's check fails on the value instead of dereferencing null.
    return out.m_Value ? *static_cast<const T*>(out.m_Value) : T{};
}

// A legacy shader that writes the older chunk forms, the way older files
// hold them: the no-data chunks, the seven-reference mode chunk, the pixel
// shader alone and the colour record without depth bias.
class COldFormsWriter : public CPlugShaderOld
{
public:
    // Written in order inside the mode chunk; the file test fills only entries 0 and 6.
    CMwNod* m_Refs[7] = {};
    CMwNod* m_Psh = nullptr;

    // Reading falls through to the real legacy reader, so a file written here loads through the
    // normal path.
    u32 Archive(CClassicArchive& ar) override
    {
        if (!ar.IsWriting())
            return CPlugShaderOld::Archive(ar);
        // Each of these ids is written with no body; the next id follows it directly.
        for (u32 id : {0x09046000u, 0x09046001u, 0x09046005u})
            ar.ArchiveNat32(&id, 1, true);
        // The mode chunk's id, the MaterialMap mode and a trailing 0 word, followed by the seven
        // references.
        u32 words[] = {0x09046002, ShaderMode_MaterialMap, 0};
        ar.ArchiveNat32(words, 3, true);
        for (CMwNod*& ref : m_Refs)
            ar.ArchiveNodRef(ref);
        // OlderChunkForms feeds the reader the same 1, 0, 12 words after the references, and reads
        // them back as the frame-additive flag and an environment-map op of 12.
        u32 tail[] = {1, 0};
        ar.ArchiveBool(tail, 2);
        u32 op = 12;
        ar.ArchiveNat32(&op);
        u32 id = 0x09046003;
        ar.ArchiveNat32(&id, 1, true);
        ar.ArchiveNodRef(m_Psh);
        id = 0x09046006;
        ar.ArchiveNat32(&id, 1, true);
        // The chunk body comes from the class's own writer for this id, so the colour words need
        // not be laid out by hand.
        ArchiveChunk(ar, 0x09046006);
        // The end marker closes the chunk sequence the reader walks.
        u32 end = MwChunk_End;
        ar.ArchiveNat32(&end, 1, true);
        return 0;
    }
};

// A tree that writes the older visual chunk, its legacy shader body after it.
class CLegacyTreeWriter : public CPlugTree
{
public:
    // Written as a reference in the older visual chunk.
    CMwNodRef<CPlugVisual> m_OldVisual;
    // Written inline through its own Archive, not as a reference.
    CMwNodRef<CPlugShaderOld> m_Legacy;

    u32 Archive(CClassicArchive& ar) override
    {
        if (!ar.IsWriting())
            return CPlugTree::Archive(ar);
        u32 id = 0x09050000;
        ar.ArchiveNat32(&id, 1, true);
        CMwNod* visual = m_OldVisual.Get();
        ar.ArchiveNodRef(visual);
        // The legacy shader's chunks go straight after the visual reference, inside the tree's
        // chunk stream.
        m_Legacy->Archive(ar);
        u32 end = MwChunk_End;
        ar.ArchiveNat32(&end, 1, true);
        return 0;
    }
};

// Sets or clears only the one-bit-alpha flag and keeps the bitmap's other flags. The translucency
// test uses the flagged bitmap as a cut-out, which keeps translucency off, and the plain one as
// soft alpha.
CPlugBitmap* NewOldBitmap(bool oneBitAlpha = false)
{
    CPlugBitmap* bitmap = new CPlugBitmap;
    bitmap->SetFlags(oneBitAlpha ? bitmap->GetFlags() | CPlugBitmap::Flag_OneBitAlpha
                                 : bitmap->GetFlags() & ~CPlugBitmap::Flag_OneBitAlpha);
    return bitmap;
}

// No additions; every helper comes from CShaderArchiveTest.
class PlugShaderOldTest : public CShaderArchiveTest
{
};

TEST_F(PlugShaderOldTest, DefaultsAndMembers)
{
    CMwNodRef<O> old = new O;
    EXPECT_EQ(old->GetShaderMode(), u32(O::ShaderMode_MaterialMap));
    EXPECT_FALSE(old->GetShadowReceiver());
    EXPECT_FALSE(old->GetProjectorReceiver());
    EXPECT_FALSE(old->GetStaticLighting());
    EXPECT_EQ(old->GetEnvMapTexOp(), u32(GxTexOp_Add));
    // 42 is the member count the class reports, so any change to its member table must update this
    // check.
    EXPECT_EQ(old->GetMemberCount(), 42u);
    EXPECT_EQ(GetShaderMember<f32>(*old, O::Member_SpecularExp), 20.0f);
    EXPECT_EQ(GetShaderMember<u32>(*old, O::Member_UseAmbient), 1u);

    // Plain stores: the depth bias as given, a colour by component.
    const u32 bias = 40;
    // Stored as given through the member path. SetBiasZ would clamp the same 40 to 16.
    EXPECT_EQ(SetShaderMember(*old, O::Member_BiasZ, &bias), MwParam_Ok);
    EXPECT_EQ(old->GetBiasZ(), 40);
    EXPECT_EQ(GetShaderMember<u32>(*old, O::Member_BiasZ), 40u);
    const f32 green = 0.25f;
    // Index 1 writes only the green component; reading the whole colour back shows where it went.
    EXPECT_EQ(SetShaderMember(*old, O::Member_AmbientRGB, &green, 1), MwParam_Ok);
    EXPECT_EQ(GetShaderMember<SMwColor>(*old, O::Member_AmbientRGB).g, 0.25f);

    // Static lighting off frees its data.
    old->StaticLightingData().SetCount(3);
    const u32 off = 0;
    EXPECT_EQ(SetShaderMember(*old, O::Member_StaticLighting, &off), MwParam_Ok);
    EXPECT_EQ(old->GetStaticLightingData().GetCount(), 0u);

    // A bitmap on the environment map: index -1, reflection preset.
    CMwNodRef<CPlugBitmap> bitmap = NewOldBitmap();
    // For a node member the node pointer itself is the value.
    EXPECT_EQ(SetShaderMember(*old, O::Member_MapEnv, bitmap.Get()), MwParam_Ok);
    ASSERT_NE(old->GetMap(O::Map_Env), nullptr);
    // The environment map is set up with no texture-coordinate set (-1) and generates UVs from the
    // world reflection vector. It has no owning shader.
    EXPECT_EQ(old->GetMap(O::Map_Env)->GetTexCoordIndex(), -1);
    EXPECT_EQ(old->GetMap(O::Map_Env)->GetGenerateUV(), u32(GxUVGenerate_WorldReflectionVector));
    EXPECT_EQ(old->GetMap(O::Map_Env)->GetOwnerShader(), nullptr);
    CMwMemberPath get(2);
    FillPath(get, O::Member_MapEnv);
    CMwValueHolder out;
    EXPECT_EQ(old->ParamGet(&get, &out), MwParam_Ok);
    EXPECT_EQ(out.m_Value, old->GetMap(O::Map_Env)); // a node member answers the node itself
    // A null value clears the map.
    EXPECT_EQ(SetShaderMember(*old, O::Member_MapEnv, nullptr), MwParam_Ok);
    EXPECT_EQ(old->GetMap(O::Map_Env), nullptr);

    // Adding a bitmap to the applys switches to "MultiTexApply"; removing by index.
    CMwMemberPath add(2);
    FillPath(add, O::Member_BitmapApplys);
    // Adding a bare bitmap wraps it in an apply with the Modulate op and set 0. That one apply
    // makes the stored texture-coordinate count 1 (highest index 0 plus 1).
    EXPECT_EQ(old->ParamAdd(&add, bitmap.Get()), MwParam_Ok);
    EXPECT_EQ(old->GetShaderMode(), u32(O::ShaderMode_MultiTexApply));
    ASSERT_EQ(old->GetBitmapApplyCount(), 1u);
    EXPECT_EQ(old->GetBitmapApply(0)->GetTextureOp(), u32(GxTexOp_Modulate));
    EXPECT_EQ(old->GetBitmapApply(0)->GetTexCoordIndex(), 0);
    EXPECT_EQ(old->GetStoredTexCoordCount(), 1u);
    CMwMemberPath sub(2);
    FillPath(sub, O::Member_BitmapApplys, 0);
    // Removal is addressed by index, and the stored count drops back to 0.
    EXPECT_EQ(old->ParamSub(&sub, nullptr), MwParam_Ok);
    EXPECT_EQ(old->GetBitmapApplyCount(), 0u);
    EXPECT_EQ(old->GetStoredTexCoordCount(), 0u);

    // Only the two modes are taken.
    const u32 mode = 2;
    // Value 2 is refused, and the mode stays as the add left it.
    EXPECT_NE(SetShaderMember(*old, O::Member_ShaderMode, &mode), MwParam_Ok);
    EXPECT_EQ(old->GetShaderMode(), u32(O::ShaderMode_MultiTexApply));
}

TEST_F(PlugShaderOldTest, SetBiasZKeepsSixteenOr255)
{
    // Values up to 16 and exactly 255 are kept; everything from 17 to 254 clamps to 16. For
    // example, 200 becomes 16.
    const std::pair<u8, u8> cases[] = {{0, 0},    {12, 12},  {16, 16},  {17, 16},
                                       {200, 16}, {254, 16}, {255, 255}};
    CMwNodRef<O> old = new O;
    for (const auto& [given, stored] : cases)
    {
        old->SetBiasZ(given);
        // Widened to int so a u8 prints as a number, not a character.
        EXPECT_EQ(old->GetBiasZ(), stored) << int(given);
    }
}

TEST_F(PlugShaderOldTest, MaterialMapConvertsToAMaterialShader)
{
    CMwNodRef<CPlugBitmap> diffuse = NewOldBitmap();
    CMwNodRef<CPlugBitmap> env = NewOldBitmap();
    CMwNodRef<O> old = new O;
    // SetMapBitmap returns the map, so its filtering can be set in the same statement.
    old->SetMapBitmap(O::Map_Diffuse, diffuse.Get(), 0)->SetWantedFiltering(CPlugBitmap::Filtering_Point);
    old->SetMapBitmap(O::Map_Env, env.Get(), -1);
    old->SetIsFrameAdditive(true);
    old->SetHasShinynessInDiffuse(true);
    old->SetEnvMapTexOp(GxTexOp_Modulate2X);
    const f32 specular[3] = {0.5f, 0.25f, 0.125f};
    old->SetSpecular(true, specular, 8.0f);
    old->SetIsDoubleSided(true);
    old->SetStaticLighting(false);
    old->SetBiasZ(255);

    // The MaterialMap mode yields a material shader.
    CMwNodRef<CPlugShader> shader = old->ConvertToShader();
    ASSERT_TRUE(shader->IsKindOf(CPlugShaderMaterial::ClassId));
    const CPlugShaderMaterial* m = static_cast<CPlugShaderMaterial*>(shader.Get());
    ASSERT_NE(m->GetMap(0), nullptr);
    EXPECT_NE(m->GetMap(0), old->GetMap(O::Map_Diffuse)); // a copy, owned by the new shader
    EXPECT_EQ(m->GetMap(0)->GetBitmap(), diffuse.Get());
    EXPECT_EQ(m->GetMap(0)->GetWantedFiltering(), u32(CPlugBitmap::Filtering_Point));
    EXPECT_EQ(m->GetMap(0)->GetOwnerShader(), m);
    // The legacy environment map goes to slot 4 of the material. Slots 1 to 3 stay empty because
    // only diffuse and environment were set.
    ASSERT_NE(m->GetMap(4), nullptr);
    EXPECT_EQ(m->GetMap(4)->GetBitmap(), env.Get());
    for (u32 slot : {1u, 2u, 3u})
        EXPECT_EQ(m->GetMap(slot), nullptr);
    EXPECT_TRUE(m->HasMaterialFlag(CPlugShaderMaterial::Flag_IsFrameAdditive));
    EXPECT_TRUE(m->HasMaterialFlag(CPlugShaderMaterial::Flag_HasShinynessInDiffuse));
    EXPECT_FALSE(m->HasMaterialFlag(CPlugShaderMaterial::Flag_HasOpacityInDiffuse));
    EXPECT_EQ(m->GetEnvMapTexOp(), u32(GxTexOp_Modulate2X));
    EXPECT_TRUE(m->HasGenericFlag(CPlugShaderGeneric::Flag_UseSpecular));
    EXPECT_EQ(m->GetColor(SPlugColorBlock::SpecularRGB)[1], 0.25f);
    EXPECT_EQ(m->GetColor(SPlugColorBlock::SpecularExp)[0], 8.0f);
    EXPECT_TRUE(m->HasFlag(CPlugShader::Flag_IsDoubleSided));
    // The legacy 255 becomes 31 in the converted shader; smaller values pass through, as
    // ConversionOfShaderFilesAndBias checks.
    EXPECT_EQ(m->GetBiasZ(), 31u);
    // Receivers are carried over (off); static lighting is not (the new one's).
    EXPECT_FALSE(m->HasFlag(CPlugShader::Flag_ShadowReceiver));
    EXPECT_TRUE(m->HasFlag(CPlugShader::Flag_StaticLighting));
    // Without vertex or pixel shader files no pass is made.
    EXPECT_EQ(m->GetPassCount(), 0u);
}

TEST_F(PlugShaderOldTest, MultiTexApplyConvertsToAnApplyShader)
{
    CMwNodRef<CPlugBitmap> first = NewOldBitmap();
    CMwNodRef<CPlugBitmap> second = NewOldBitmap();
    CMwNodRef<O> old = new O;
    old->SetBlend(GxBlend_SrcAlpha, GxBlend_InvSrcAlpha);
    old->AddBitmapApply(first.Get(), GxTexOp_Modulate, 0);
    old->AddBitmapApply(second.Get(), GxTexOp_Add, 1);
    // A SrcAlpha/InvSrcAlpha blend already counts as translucent.
    EXPECT_TRUE(old->IsTranslucentBlended());

    CMwNodRef<CPlugShader> shader = old->ConvertToShader();
    ASSERT_TRUE(shader->IsKindOf(CPlugShaderApply::ClassId));
    const CPlugShaderApply* a = static_cast<CPlugShaderApply*>(shader.Get());
    EXPECT_EQ(a->GetBlendSrc(), u32(GxBlend_SrcAlpha));
    EXPECT_EQ(a->GetBlendDst(), u32(GxBlend_InvSrcAlpha));
    ASSERT_EQ(a->GetBitmapApplyCount(), 2u);
    EXPECT_EQ(a->GetBitmapApply(0)->GetBitmap(), first.Get());
    EXPECT_EQ(a->GetBitmapApply(1)->GetBitmap(), second.Get());
    EXPECT_EQ(a->GetBitmapApply(1)->GetTextureOp(), u32(GxTexOp_Add));
    // The applys are copies owned by the new shader, not shared with the legacy one.
    EXPECT_NE(a->GetBitmapApply(0), old->GetBitmapApply(0));
    EXPECT_TRUE(a->IsTranslucentBlended());
}

TEST_F(PlugShaderOldTest, ConversionOfShaderFilesAndBias)
{
    CMwNodRef<CPlugFile> vsh = CFakeShaderFiles::New("tc=1");
    CMwNodRef<O> old = new O;
    old->SetVertexShader(vsh.Get());
    CMwNodRef<CPlugShader> shader = old->ConvertToShader();
    ASSERT_EQ(shader->GetPassCount(), 1u);
    // One vertex shader fills both the normal and the orthographic vertex slots of pass 0.
    EXPECT_EQ(shader->GetPass(0)->GetVertexShader(), vsh.Get());
    EXPECT_EQ(shader->GetPass(0)->GetVertexShaderOrtho(), vsh.Get());
    EXPECT_EQ(shader->GetPass(0)->GetPixelShader(), nullptr);

    // A pixel shader alone also makes pass 0.
    CMwNodRef<CPlugFile> psh = CFakeShaderFiles::New("v=0x101");
    CMwNodRef<O> pixel = new O;
    pixel->SetPixelShader(psh.Get());
    CMwNodRef<CPlugShader> second = pixel->ConvertToShader();
    ASSERT_EQ(second->GetPassCount(), 1u);
    EXPECT_EQ(second->GetPass(0)->GetPixelShader(), psh.Get());

    // Only 255 changes: it maps to 31, while 12 and 16 pass through unchanged.
    const std::pair<u8, u32> biases[] = {{255, 31}, {12, 12}, {16, 16}};
    for (const auto& [legacy, converted] : biases)
    {
        CMwNodRef<O> biased = new O;
        biased->SetBiasZ(legacy);
        CMwNodRef<CPlugShader> converted_shader = biased->ConvertToShader();
        EXPECT_EQ(converted_shader->GetBiasZ(), converted) << int(legacy);
    }
    // A depth bias read from a file as it is (above 31, not 255) still fits.
    CMwNodRef<O> stored = new O;
    const u32 bias = 40;
    // Goes through the member path to skip SetBiasZ's clamp, which would store 16 instead of 40.
    SetShaderMember(*stored, O::Member_BiasZ, &bias);
    EXPECT_EQ(CMwNodRef<CPlugShader>(stored->ConvertToShader())->GetBiasZ(), 31u);
}

// The current chunks in both modes, through a real file.
TEST_F(PlugShaderOldTest, CurrentChunksRoundTrip)
{
    CMwNodRef<CPlugBitmap> bitmap = NewOldBitmap();
    CMwNodRef<O> material = new O;
    // Only the bump map is set, on set 1, so the reload must not invent a diffuse map.
    material->SetMapBitmap(O::Map_Bump, bitmap.Get(), 1)->SetWantedFiltering(CPlugBitmap::Filtering_Point);
    material->SetHasOpacityInDiffuse(true);
    material->SetHasShinynessInDiffuse(true);
    material->SetBiasZ(12);
    material->SetStaticLighting(true);
    // Two static-lighting words, compared word for word after the reload.
    material->StaticLightingData().SetCount(2);
    material->StaticLightingData()[0] = 0xDEADBEEF;
    material->StaticLightingData()[1] = 7;
    const f32 emissive[3] = {0.1f, 0.2f, 0.3f};
    // The emissive colour comes back, but the final true argument is not kept.
    material->SetEmissive(true, emissive, true);
    // Saved as a seed file first; RoundTrip then saves and reloads a separate copy.
    SaveSeed("shader_old_material", material.Get());
    CMwNodRef<O> back = RoundTrip(material.Get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetShaderMode(), u32(O::ShaderMode_MaterialMap));
    ASSERT_NE(back->GetMap(O::Map_Bump), nullptr);
    EXPECT_EQ(back->GetMap(O::Map_Bump)->GetWantedFiltering(), u32(CPlugBitmap::Filtering_Point));
    EXPECT_EQ(back->GetMap(O::Map_Bump)->GetTexCoordIndex(), 1);
    EXPECT_EQ(back->GetMap(O::Map_Diffuse), nullptr);
    EXPECT_TRUE(back->HasOpacityInDiffuse());
    EXPECT_TRUE(back->HasShinynessInDiffuse());
    EXPECT_EQ(back->GetBiasZ(), 12);
    // 2 is the bump map's set 1 plus 1.
    EXPECT_EQ(back->GetStoredTexCoordCount(), 2u);
    ASSERT_EQ(back->GetStaticLightingData().GetCount(), 2u);
    EXPECT_EQ(back->GetStaticLightingData()[0], 0xDEADBEEFu);
    EXPECT_EQ(back->GetStaticLightingData()[1], 7u);
    EXPECT_EQ(GetShaderMember<SMwColor>(*back, O::Member_EmissiveRGB).b, 0.3f);
    EXPECT_EQ(GetShaderMember<u32>(*back, O::Member_UseEmissiveCV), 0u); // not stored

    CMwNodRef<CPlugFile> vsh = CFakeShaderFiles::New("tc=2");
    CMwNodRef<CPlugFile> psh = CFakeShaderFiles::New("v=0x101");
    CMwNodRef<O> apply = new O;
    apply->SetBlend(GxBlend_One, GxBlend_One);
    apply->AddBitmapApply(bitmap.Get(), GxTexOp_Add, 0);
    // A null bitmap is accepted. Its set 3 raises the stored count to 4.
    apply->AddBitmapApply(nullptr, GxTexOp_Modulate2X, 3);
    apply->SetVertexShader(vsh.Get());
    apply->SetPixelShader(psh.Get());
    SaveSeed("shader_old_apply", apply.Get());
    SaveSeed("shader_old_apply_text", apply.Get(),
             CSystemNodArchive::Option_Text | CSystemNodArchive::Option_RFlag);
    // Binary, then text, each with the same R option the text seed uses.
    for (u32 options : {u32(CSystemNodArchive::Option_RFlag),
                        u32(CSystemNodArchive::Option_Text | CSystemNodArchive::Option_RFlag)})
    {
        CMwNodRef<O> b = RoundTrip(apply.Get(), options);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->GetShaderMode(), u32(O::ShaderMode_MultiTexApply));
        EXPECT_EQ(b->GetBlendDst(), u32(GxBlend_One));
        // One/One additive blending counts as translucent too.
        EXPECT_TRUE(b->IsTranslucentBlended());
        ASSERT_EQ(b->GetBitmapApplyCount(), 2u);
        EXPECT_EQ(b->GetBitmapApply(1)->GetTextureOp(), u32(GxTexOp_Modulate2X));
        EXPECT_EQ(b->GetStoredTexCoordCount(), 4u);
        EXPECT_NE(b->GetVertexShader(), nullptr);
        EXPECT_NE(b->GetPixelShader(), nullptr);
        EXPECT_EQ(b->GetTexCoordCount(), 2u); // the vertex shader's
    }
}

// The older forms: the seven-reference mode chunk places five maps and
// turns the 4th and 7th references into the shininess and opacity flags;
// after loading the texture-coordinate count covers the maps.
TEST_F(PlugShaderOldTest, OlderChunkForms)
{
    // Set 2 on the diffuse map is why the stored count after loading is 3.
    CMwNodRef<CPlugBitmapAddress> diffuse = new CPlugBitmapAddress;
    diffuse->SetTexCoordIndex(2);
    CMwNodRef<CPlugBitmapAddress> light = new CPlugBitmapAddress;
    CMwNodRef<CPlugBitmapAddress> extra = new CPlugBitmapAddress;
    CMwNodRef<CPlugFile> psh = CFakeShaderFiles::New("v=0x101");
    // Raw words of the older colour record. The test expects 0.75 as diffuse alpha, 9.0 as
    // specular exponent, fill mode 2, and static lighting on with two data words, the second being
    // 6. This record holds no depth-bias word.
    std::vector<u32> colours = {1, 0, FloatWord(0.5f), FloatWord(0.5f), FloatWord(0.5f)};
    colours.insert(colours.end(), {1, 0, 0, 0, 0, FloatWord(0.75f), 0, 0, 0, 0, FloatWord(9.0f)});
    colours.insert(colours.end(), {1, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 0, 0, FloatWord(1.0f), 1, 0, 1, 2, 5, 6});
    // Runs once with the 4th and 7th references present and once with them null.
    for (bool flagged : {true, false})
    {
        SCOPED_TRACE(flagged);
        // Chunk ids and plain words only. References are supplied separately, in the order the
        // reader asks for them.
        std::vector<u32> words = {0x09046000, 0x09046001, 0x09046005, 0x09046002, 1,         0,
                                  1,          0,          12,         0x09046003, 0x09046006};
        words.insert(words.end(), colours.begin(), colours.end());
        words.push_back(MwChunk_End);
        CMwNod* fourth = flagged ? extra.Get() : nullptr;
        CMwNod* seventh = flagged ? extra.Get() : nullptr;
        CMwNodRef<O> old = new O;
        // Set beforehand so the check at the end shows the record leaves the depth bias alone.
        old->SetBiasZ(7);
        ReadChunkWords(
            *old, words,
            {diffuse.Get(), light.Get(), nullptr, fourth, nullptr, light.Get(), seventh, psh.Get()});
        EXPECT_EQ(old->GetMap(O::Map_Diffuse), diffuse.Get());
        EXPECT_EQ(old->GetMap(O::Map_Light), light.Get());
        EXPECT_EQ(old->GetMap(O::Map_Bump), nullptr);
        EXPECT_EQ(old->GetMap(O::Map_SelfIllum), nullptr);
        EXPECT_EQ(old->GetMap(O::Map_Env), light.Get());
        EXPECT_EQ(old->HasShinynessInDiffuse(), flagged);
        EXPECT_EQ(old->HasOpacityInDiffuse(), flagged);
        EXPECT_TRUE(old->IsFrameAdditive());
        EXPECT_EQ(old->GetEnvMapTexOp(), 12u);
        EXPECT_EQ(old->GetPixelShader(), psh.Get());
        EXPECT_EQ(old->GetStoredTexCoordCount(), 3u);
        EXPECT_EQ(GetShaderMember<f32>(*old, O::Member_DiffuseAlpha), 0.75f);
        EXPECT_EQ(GetShaderMember<f32>(*old, O::Member_SpecularExp), 9.0f);
        EXPECT_EQ(old->GetFillMode(), 2u);
        EXPECT_TRUE(old->GetStaticLighting());
        ASSERT_EQ(old->GetStaticLightingData().GetCount(), 2u);
        EXPECT_EQ(old->GetStaticLightingData()[1], 6u);
        EXPECT_EQ(old->GetBiasZ(), 7); // no depth bias in this record
    }
    // After both passes only the test still holds extra: references turned into flags are not kept
    // by the shader.
    EXPECT_EQ(extra->GetRefCount(), 1u); // the dropped references are let go
}

// The older forms written into a real file (a seed of the file reader).
TEST_F(PlugShaderOldTest, OlderFormsThroughAFile)
{
    CMwNodRef<CPlugBitmapAddress> diffuse = new CPlugBitmapAddress;
    CMwNodRef<CPlugBitmapAddress> opacity = new CPlugBitmapAddress;
    CMwNodRef<CPlugFile> psh = CFakeShaderFiles::New("v=0x101");
    CMwNodRef<COldFormsWriter> writer = new COldFormsWriter;
    writer->m_Refs[0] = diffuse.Get();
    // Entry 6 alone sets the opacity flag. Entry 3 stays null, so the shininess flag stays off.
    writer->m_Refs[6] = opacity.Get();
    writer->m_Psh = psh.Get();
    SaveSeed("shader_old_older_forms", writer.Get());
    // Saved and loaded untyped; the check below confirms the object comes back as the legacy
    // class.
    CMwNodRef<CMwNod> back = Load(Save(writer.Get()));
    ASSERT_TRUE(back && back->IsKindOf(O::ClassId));
    const O* old = static_cast<O*>(back.Get());
    EXPECT_NE(old->GetMap(O::Map_Diffuse), nullptr);
    EXPECT_TRUE(old->HasOpacityInDiffuse());
    EXPECT_FALSE(old->HasShinynessInDiffuse());
    EXPECT_NE(old->GetPixelShader(), nullptr);
}

// Bad input: a mode other than the two fails the read (the layout depends on
// it), counts beyond the bytes left fail it, references are typed, and an
// apply owned elsewhere (or twice in the list) is refused.
TEST_F(PlugShaderOldTest, BadChunksAreRefused)
{
    CMwNodRef<O> old = new O;
    // A mode word of 2 is refused, the same value the member path refuses.
    EXPECT_THROW(ReadChunkWords(*old, {0x09046009, 2, 0, 0, 0, 0, 0, MwChunk_End}, {}),
                 CClassicBufferException);
    // Mode 7 in the seven-reference chunk fails before any reference is read.
    EXPECT_THROW(ReadChunkWords(*old, {0x09046002, 7, 0, MwChunk_End}, {}), CClassicBufferException);
    // A list count of 100000 is far more than the words that follow.
    EXPECT_THROW(ReadChunkWords(*old, {0x09046009, 0, 0, 0, 1, 0, 100000, MwChunk_End}, {}),
                 CClassicBufferException);
    std::vector<u32> colours(34, 0);
    // This count of static-lighting words runs past the end of the record.
    colours[33] = 0x40000000; // static-lighting words
    colours.insert(colours.begin(), 0x09046007);
    colours.push_back(MwChunk_End);
    EXPECT_THROW(ReadChunkWords(*old, colours, {}), CClassicBufferException);
    CMwNodRef<CPlugBitmap> bitmap = NewOldBitmap();
    // A bitmap where an apply reference is expected fails the read.
    EXPECT_THROW(ReadChunkWords(*old, {0x09046009, 1, 0, MwChunk_End}, {bitmap.Get()}),
                 CClassicBufferException);

    CMwNodRef<CPlugShaderApply> owner = new CPlugShaderApply;
    // This apply already belongs to another shader.
    CPlugBitmapApply* owned = owner->AddBitmapApply(bitmap.Get(), GxTexOp_Modulate, 0);
    CMwNodRef<CPlugBitmapApply> free = new CPlugBitmapApply;
    ClearLog();
    // (The words after the end stand for the three references' bytes.)
    ReadChunkWords(*old, {0x09046009, 0, 0, 0, 1, 0, 3, MwChunk_End, 0, 0, 0},
                   {owned, free.Get(), free.Get()});
    ASSERT_EQ(old->GetBitmapApplyCount(), 1u);
    EXPECT_EQ(old->GetBitmapApply(0), free.Get());
    EXPECT_EQ(CountInLog("Bitmap apply already owned by a shader: ignored"), 2u);
    // A refused apply keeps its original owner.
    EXPECT_EQ(owned->GetOwnerShader(), owner.Get());
}

// Layers that use the same set of the tree's visual share one index, in
// order of first use; the visual's sets follow that order.
TEST_F(PlugShaderOldTest, CompactTexCoordSetsOnASmallVisual)
{
    CMwNodRef<CPlugTree> tree = new CPlugTree;
    CMwNodRef<CPlugVisual> visual = NewBoxVisual({0, 0, 0}, {1, 1, 1});
    GmVec2* sets[3];
    for (u32 i = 0; i < 3; ++i)
    {
        // Each set's first point has x equal to its index, so the sets stay distinguishable. The
        // visual is given each array.
        sets[i] = new GmVec2[2];
        sets[i][0] = GmVec2{f32(i), 0.f};
        visual->AddTexCoordSet(sets[i]);
    }
    tree->SetVisual(visual.Get(), nullptr, true);
    CMwNodRef<O> old = new O;
    // Layers use sets 2, 0, 2 and none (-1).
    old->AddBitmapApply(nullptr, GxTexOp_Modulate, 2);
    old->AddBitmapApply(nullptr, GxTexOp_Modulate, 0);
    old->AddBitmapApply(nullptr, GxTexOp_Modulate, 2);
    old->AddBitmapApply(nullptr, GxTexOp_Modulate, -1);
    // Attaching gives the shader the tree whose visual holds the sets.
    old->AttachToTree(tree.Get());
    // Returns true because indices and sets changed. Set 2 becomes 0 and set 0 becomes 1, in order
    // of first use; -1 is untouched, and set 1 is dropped from the visual.
    EXPECT_TRUE(old->CompactTexCoordSets(true));
    EXPECT_EQ(old->GetBitmapApply(0)->GetTexCoordIndex(), 0);
    EXPECT_EQ(old->GetBitmapApply(1)->GetTexCoordIndex(), 1);
    EXPECT_EQ(old->GetBitmapApply(2)->GetTexCoordIndex(), 0);
    EXPECT_EQ(old->GetBitmapApply(3)->GetTexCoordIndex(), -1);
    EXPECT_EQ(old->GetStoredTexCoordCount(), 2u);
    ASSERT_EQ(visual->GetTexCoordSetCount(), 2u);
    EXPECT_EQ(visual->GetTexCoordSet(0), sets[2]);
    EXPECT_EQ(visual->GetTexCoordSet(1), sets[0]);
    // A second call finds nothing to change and returns false.
    EXPECT_FALSE(old->CompactTexCoordSets(true)); // already compact
}

TEST_F(PlugShaderOldTest, TranslucencyOfBothModes)
{
    CMwNodRef<CPlugBitmap> cutout = NewOldBitmap(true);
    CMwNodRef<CPlugBitmap> soft = NewOldBitmap(false);
    CMwNodRef<O> old = new O;
    old->SetBlend(GxBlend_SrcAlpha, GxBlend_InvSrcAlpha);
    // With no apply yet, the blend alone decides.
    EXPECT_TRUE(old->IsTranslucentBlended()); // no apply
    old->AddBitmapApply(cutout.Get(), GxTexOp_Modulate, 0);
    // Translucency is recomputed only on request. A one-bit-alpha bitmap counts as a cut-out, so
    // it is not translucent.
    old->UpdateTranslucency();
    EXPECT_FALSE(old->IsTranslucentBlended());
    old->ResetBlend();
    EXPECT_FALSE(old->IsTranslucentBlended());

    // Opacity in the diffuse needs a diffuse map whose alpha is not one-bit.
    old->SetHasOpacityInDiffuse(true);
    old->UpdateTranslucency();
    EXPECT_FALSE(old->IsTranslucentBlended()); // no diffuse map
    old->SetMapBitmap(O::Map_Diffuse, soft.Get(), 0);
    old->UpdateTranslucency();
    EXPECT_TRUE(old->IsTranslucentBlended());
    old->SetMapBitmap(O::Map_Diffuse, cutout.Get(), 0);
    old->UpdateTranslucency();
    EXPECT_FALSE(old->IsTranslucentBlended());
}

// Trees: the older visual chunk's legacy body, and a legacy shader given to
// the Shader member, become the tree's shader through their conversion.
TEST_F(PlugShaderOldTest, TreesTakeConvertedLegacyShaders)
{
    CMwNodRef<CLegacyTreeWriter> writer = new CLegacyTreeWriter;
    writer->m_OldVisual = NewBoxVisual({0, 0, 0}, {1, 1, 1});
    writer->m_Legacy = new O;
    writer->m_Legacy->SetIsDoubleSided(true);
    CMwNodRef<CPlugBitmap> bitmap = NewOldBitmap();
    writer->m_Legacy->SetMapBitmap(O::Map_Diffuse, bitmap.Get(), 0);
    SaveSeed("tree_legacy_shader", writer.Get());
    // Reloaded as a plain tree. The inline legacy body becomes a material shader that keeps the
    // double-sided flag and the diffuse map.
    CMwNodRef<CPlugTree> tree = RoundTrip<CPlugTree>(writer.Get());
    ASSERT_TRUE(tree);
    ASSERT_NE(tree->GetVisual(), nullptr);
    ASSERT_NE(tree->GetShader(), nullptr);
    ASSERT_TRUE(tree->GetShader()->IsKindOf(CPlugShaderMaterial::ClassId));
    EXPECT_TRUE(tree->GetShader()->HasFlag(CPlugShader::Flag_IsDoubleSided));
    EXPECT_NE(tree->GetShader()->GetMap(0), nullptr);

    CMwNodRef<O> legacy = new O;
    legacy->SetBlend(GxBlend_One, GxBlend_One);
    CMwMemberPath path(2);
    FillPath(path, CPlugTree::Member_Shader);
    // A legacy shader set on the Shader member is converted; with its One/One blend it comes back
    // as an apply shader.
    EXPECT_EQ(tree->ParamSet(&path, legacy.Get()), MwParam_Ok);
    ASSERT_TRUE(tree->GetShader()->IsKindOf(CPlugShaderApply::ClassId));
    EXPECT_EQ(static_cast<CPlugShaderApply*>(tree->GetShader())->GetBlendDst(), u32(GxBlend_One));

    CMwNodRef<CPlugTree> bare = new CPlugTree;
    CMwMemberPath again(2);
    FillPath(again, CPlugTree::Member_Shader);
    EXPECT_EQ(bare->ParamSet(&again, legacy.Get()), MwParam_Ok);
    EXPECT_EQ(bare->GetShader(), nullptr); // no shader: nothing to replace

    // Without a visual no shader is paired, so no body follows.
    CMwNodRef<CPlugTree> empty = new CPlugTree;
    // One null visual reference is supplied for the chunk.
    ReadChunkWords(*empty, {0x09050000, MwChunk_End}, {nullptr});
    EXPECT_EQ(empty->GetShader(), nullptr);
}
} // namespace
