// Shader records built on the recording backend with injected capabilities:
// pass and stage layouts, texture-operation emulation by blending, the
// capability warnings, lighting and constant colours, culling, Z bias, the
// shared records and the pass limit.
#include "vision/Dx8ShaderRecord.h"
#include "VisionTestViewport.h"
#include "platform/render/RenderProfile.h"
#include "platform/render/RenderTypes.h"
#include "plug/image/PlugBitmapApply.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/shader/PlugShaderPass.h"
#include "plug/shader/PlugShaderSprite.h"
#include "plug/shader/PlugShaderSpritePath.h"
#include "plug/text/PlugFilePsh.h"
#include "vision/Dx8CapsWarnings.h"
#include "vision/Dx8StageCursor.h"
#include "vision/VisionPlugShaderFile.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

namespace
{
using Rec = CDx8ShaderRecord;
// ApplyPass preloads both argument-2 states of every stage with this value, so a stage that still
// reads it after the pass was applied was never given an argument 2 by that pass.
constexpr u32 Sentinel = RenderTa_Specular;

// A material shader answering another kind's class id, with the maps
// (Diffuse, SelfIllum) those kinds read.
class CTestKindShader : public CPlugShaderMaterial
{
public:
    // Reports the given id instead of the material's own. The record then picks its kind from this
    // id, while the maps and emissive colour set through the material interface stay exactly the
    // same.
    explicit CTestKindShader(u32 classId) : m_KindClassId(classId) {}
    u32 GetClassId() const override { return m_KindClassId; }

private:
    u32 m_KindClassId;
};

// Takes the profile by value and returns the copy with only the simultaneous-texture count
// changed. The tests use 1 or 2 here to push extra stages into later passes.
SRenderProfile WithTextures(SRenderProfile profile, u32 count)
{
    profile.m_HalCaps.m_MaxSimultaneousTextures = count;
    return profile;
}

// Builds one viewport on a render profile. m_Bitmaps holds a reference to every bitmap it hands
// out, so each bitmap lasts as long as the fixture.
struct SRecordFixture
{
    SVisionTestViewport m_View;
    std::vector<CMwNodRef<CPlugBitmap>> m_Bitmaps;

    explicit SRecordFixture(const SRenderProfile& profile = RenderProfilePc2()) : m_View(profile)
    {
        // Marks every operation the active caps support as also usable in reverse mode. A test
        // that needs a reverse operation to be missing clears bits from this mask after
        // construction, because this line would overwrite anything cleared earlier.
        m_View->m_DeviceCaps.m_ReversibleTextureOps = m_View->m_ActiveCaps->m_TextureOpCaps;
    }
    CPlugBitmap* NewBitmap()
    {
        m_Bitmaps.emplace_back(WithImage(new CPlugBitmap));
        return m_Bitmaps.back().Get();
    }
    Rec& RecordOf(CPlugShader* shader) const
    {
        // Casts whatever the viewport returns for the shader to the Dx8 record. Tests call it
        // again after changes and compare addresses to see whether a record is shared or rebuilt.
        return *static_cast<Rec*>(m_View->GetShaderRecord(shader, nullptr));
    }
    // An unlit apply shader with these texture operations.
    CMwNodRef<CPlugShaderApply> NewApply(std::initializer_list<u32> ops)
    {
        CMwNodRef<CPlugShaderApply> shader(new CPlugShaderApply);
        // Turning off ambient and diffuse use leaves the record unlit. An apply shader built
        // without this call comes out with Flag_Lit set, as DoubleSidedCulling shows.
        shader->SetUseAmbientDiffuse(false, false);
        for (u32 op : ops)
            shader->AddBitmapApply(NewBitmap(), op, 0);
        return shader;
    }
};

// Sends a pass's set over a freshly reset cache whose argument-2 states hold
// a sentinel, so that what the set leaves alone can be seen.
void ApplyPass(const CDx8ShaderPass& pass)
{
    // The reset comes first so that states from an earlier pass or test cannot leak into the
    // checks. The sentinel is then written on every stage the cache tracks.
    Dx8StateCache::Reset(false, 1.f, Dx8StateCache::StageCount);
    for (u32 stage = 0; stage < Dx8StateCache::StageCount; ++stage)
    {
        Dx8StateCache::SetStageState(stage, RenderStage_ColorArg2, Sentinel);
        Dx8StateCache::SetStageState(stage, RenderStage_AlphaArg2, Sentinel);
    }
    // Only the states that this pass's set writes replace the sentinel and the reset values.
    pass.m_StateSet.Apply();
}
u32 Rs(u32 state)
{
    return Dx8StateCache::GetRenderState(state);
}
u32 Ss(u32 stage, u32 type)
{
    return Dx8StateCache::GetStageState(stage, type);
}
std::string OperationText()
{
    // The record build writes here each operation the device refuses. Tests compare the whole
    // text, and they expect an empty string when nothing was refused.
    return Dx8CapsWarnings::s_OperationText.GetText();
}
std::string StateText()
{
    return Dx8CapsWarnings::s_StateText.GetText();
}
} // namespace

// Builds one shader per kind, with two operations or two maps, on a device reporting pixel shader
// version 1.0. It checks the kind, the stage count and the colour operations of the single pass.
TEST(Dx8ShaderRecord, EachKindLaysOutItsStages)
{
    struct SCase
    {
        u32 m_ClassId;
        u32 m_Kind;
        u32 m_ColorOp0;
        u32 m_ColorOp1; // 0: one stage only
    };
    const SCase cases[] = {
        {CPlugShaderApply::ClassId, Rec::Kind_Apply, RenderTop_Modulate, RenderTop_Add},
        {CPlugShaderMaterial::ClassId, Rec::Kind_Material, RenderTop_Modulate, RenderTop_MultiplyAdd},
        {0x09064000, Rec::Kind_ParkSI, RenderTop_Modulate, RenderTop_ModulateAlphaAddColor},
        {0x09066000, Rec::Kind_ParkEnv, RenderTop_Modulate, 0},
        {0x09065000, Rec::Kind_Build, RenderTop_Modulate, RenderTop_ModulateInvAlphaAddColor},
        {CPlugShaderSprite::ClassId, Rec::Kind_Sprite, RenderTop_Modulate, RenderTop_Add},
        {CPlugShaderSpritePath::ClassId, Rec::Kind_SpritePath, RenderTop_Modulate, RenderTop_Add},
    };
    SRenderProfile profile = RenderProfilePc2();
    profile.m_HalCaps.m_PixelShaderVersion = RenderPixelShaderVersion(1, 0);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Kind);
        SRecordFixture f(profile);
        CMwNodRef<CPlugShader> shader;
        // Apply, sprite and sprite-path kinds are built from bitmap applies, with a Modulate and
        // an Add. The other kinds take the material route below.
        if (c.m_ClassId == CPlugShaderApply::ClassId || c.m_ClassId == CPlugShaderSprite::ClassId ||
            c.m_ClassId == CPlugShaderSpritePath::ClassId)
        {
            CPlugShaderApply* apply = c.m_ClassId == CPlugShaderApply::ClassId    ? new CPlugShaderApply
                                      : c.m_ClassId == CPlugShaderSprite::ClassId ? new CPlugShaderSprite
                                                                                  : new CPlugShaderSpritePath;
            shader = apply;
            apply->AddBitmapApply(f.NewBitmap(), GxTexOp_Modulate, 0);
            apply->AddBitmapApply(f.NewBitmap(), GxTexOp_Add, 0);
        }
        else
        {
            // Either the material itself or a CTestKindShader answering the case's class id, so
            // that one setup serves every material-based kind.
            CPlugShaderMaterial* material = c.m_ClassId == CPlugShaderMaterial::ClassId
                                                ? new CPlugShaderMaterial
                                                : new CTestKindShader(c.m_ClassId);
            shader = material;
            material->SetMapBitmap(CPlugShaderMaterial::Map_Diffuse, f.NewBitmap(), 0, true);
            material->SetMapBitmap(CPlugShaderMaterial::Map_SelfIllum, f.NewBitmap(), 0, true);
            const f32 emissive[3] = {0.f, 0.f, 0.f};
            material->SetEmissive(true, emissive, false);
        }
        Rec& record = f.RecordOf(shader.Get());
        EXPECT_EQ(record.GetKind(), c.m_Kind);
        ASSERT_EQ(record.GetPassCount(), 1u);
        const CDx8ShaderPass& pass = record.GetPass(0);
        // A zero second operation in the table means the pass ends after stage 0; Kind_ParkEnv is
        // the only such case.
        EXPECT_EQ(pass.m_StageCount, c.m_ColorOp1 != 0 ? 2u : 1u);
        // Sprites light nothing by default.
        EXPECT_EQ(record.HasFlag(Rec::Flag_Lit),
                  c.m_Kind != Rec::Kind_Sprite && c.m_Kind != Rec::Kind_SpritePath);
        ApplyPass(pass);
        EXPECT_EQ(Ss(0, RenderStage_ColorOp), c.m_ColorOp0);
        if (c.m_ColorOp1 != 0)
        {
            EXPECT_EQ(Ss(1, RenderStage_ColorOp), c.m_ColorOp1);
        }
        // The stages left over are disabled with their own coordinates.
        const u32 unused = pass.m_StageCount;
        EXPECT_EQ(Ss(unused, RenderStage_ColorOp), u32(RenderTop_Disable));
        EXPECT_EQ(Ss(unused, RenderStage_AlphaOp), u32(RenderTop_Disable));
        // Stage n reads coordinate set n, so stage 2 of a two-stage pass gets index 2.
        EXPECT_EQ(Ss(unused, RenderStage_TexCoordIndex), unused);
        // With one pass, the top three bits of the record word read 0; the two-pass test below
        // reads 1 from the same bits.
        EXPECT_EQ(record.GetWord() >> 29, 0u);
        // Building the record leaves the shader's changed flag clear.
        EXPECT_FALSE(shader->HasFlag(CPlugShader::Flag_IsChanged));
    }
}

TEST(Dx8ShaderRecord, ApplyBeyondTheDeviceTexturesBlendsInALaterPass)
{
    // With two textures, three modulates cannot fit in one pass. The third goes to pass 1 and is
    // multiplied into the frame by blending.
    SRecordFixture f(WithTextures(RenderProfilePc2(), 2));
    auto shader = f.NewApply({GxTexOp_Modulate, GxTexOp_Modulate, GxTexOp_Modulate});
    Rec& record = f.RecordOf(shader.Get());
    ASSERT_EQ(record.GetPassCount(), 2u);
    EXPECT_EQ(record.GetPass(0).m_StageCount, 2u);
    EXPECT_EQ(record.GetPass(1).m_StageCount, 1u);
    EXPECT_EQ(record.GetWord() >> 29, 1u);
    ApplyPass(record.GetPass(1));
    // The result is source times DestColor plus destination times Zero, which is frame × texture,
    // the same result Modulate gives inside a stage.
    EXPECT_EQ(Rs(RenderState_AlphaBlendEnable), 1u);
    EXPECT_EQ(Rs(RenderState_SrcBlend), u32(RenderBlend_DestColor));
    EXPECT_EQ(Rs(RenderState_DestBlend), u32(RenderBlend_Zero));
    // The added pass draws with lighting off.
    EXPECT_EQ(Rs(RenderState_Lighting), 0u);
    // The added stage only passes the texture colour and alpha through; the blend does the
    // combining.
    EXPECT_EQ(Ss(0, RenderStage_ColorArg1), u32(RenderTa_Texture));
    EXPECT_EQ(Ss(0, RenderStage_ColorOp), u32(RenderTop_SelectArg1));
    EXPECT_EQ(Ss(0, RenderStage_AlphaArg1), u32(RenderTa_Texture));
    EXPECT_EQ(Ss(0, RenderStage_AlphaOp), u32(RenderTop_SelectArg1));
    // Modulate can be emulated this way, so nothing is written.
    EXPECT_EQ(OperationText(), "");

    // An operation blending cannot give draws nothing over the frame.
    auto dot = f.NewApply({GxTexOp_Modulate, GxTexOp_Modulate, GxTexOp_DotProduct3});
    Rec& dotRecord = f.RecordOf(dot.Get());
    // The expected text is compared character for character, tab and line ending included.
    EXPECT_EQ(OperationText(), "\tTextureOp DotProduct3 non simulable via aplha-blending.\r\n");
    ApplyPass(dotRecord.GetPass(1));
    // Zero/One keeps the destination, and the source contributes nothing.
    EXPECT_EQ(Rs(RenderState_SrcBlend), u32(RenderBlend_Zero));
    EXPECT_EQ(Rs(RenderState_DestBlend), u32(RenderBlend_One));

    // Destination alpha may be missing on the device.
    auto dstAlpha = f.NewApply({GxTexOp_Modulate, GxTexOp_Modulate, GxTexOp_AddSrcColorModByDstAlpha});
    f.RecordOf(dstAlpha.Get());
    // The emulation of this operation blends with destination alpha. That use goes to the state
    // text, not to the operation text.
    EXPECT_EQ(StateText(), "\tAlphaBlending is using DstAlpha which may not be available.\r\n");
}

// Each case removes one capability, either from the device texture-op caps or from the
// reverse-mode mask. It then checks the warning, and checks that a refused operation disables
// stage 0 in both colour and alpha.
TEST(Dx8ShaderRecord, MissingOperationsAreWrittenAndDisabled)
{
    struct SCase
    {
        u32 m_Op;
        u32 m_MissingCap;        // from TextureOpCaps (0: none)
        u32 m_MissingReversible; // from the reverse-mode mask (0: none)
        const char* m_Text;
    };
    const SCase cases[] = {
        {GxTexOp_Modulate, RenderTop_Modulate, 0,
         "\tStageState D3DTSS_COLOROP value D3DTOP_MODULATE is not supported.\r\n"},
        {GxTexOp_AddSrcColorModByDstAlpha, 0, RenderTop_ModulateAlphaAddColor,
         "\tStageState D3DTSS_COLOROP value D3DTOP_MODULATEALPHA_ADDCOLOR is not supported (in reverse "
         "mode).\r\n"},
        {GxTexOp_Add, RenderTop_SelectArg2, 0,
         "\tStageState D3DTSS_ALPHAOP value D3DTOP_SELECTARG2 is not supported.\r\n"},
        {GxTexOp_AddDstColorModBySrcAlpha, 0, RenderTop_ModulateAlphaAddColor, ""},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Op);
        SRenderProfile profile = RenderProfilePc2();
        if (c.m_MissingCap != 0)
            profile.m_HalCaps.m_TextureOpCaps &= ~RenderTextureOpCap(c.m_MissingCap);
        SRecordFixture f(profile);
        if (c.m_MissingReversible != 0)
            f.m_View->m_DeviceCaps.m_ReversibleTextureOps &= ~RenderTextureOpCap(c.m_MissingReversible);
        auto shader = f.NewApply({c.m_Op});
        Rec& record = f.RecordOf(shader.Get());
        EXPECT_EQ(OperationText(), c.m_Text);
        ApplyPass(record.GetPass(0));
        // A non-empty expected text means the operation was refused.
        const bool refused = *c.m_Text != 0;
        EXPECT_EQ(Ss(0, RenderStage_ColorOp) == RenderTop_Disable, refused);
        EXPECT_EQ(Ss(0, RenderStage_AlphaOp) == RenderTop_Disable, refused);
    }
}

TEST(Dx8ShaderRecord, ArgumentTwoOnlyWhenTheOperationReadsIt)
{
    SRecordFixture f;
    auto shader = f.NewApply({GxTexOp_Replace, GxTexOp_Add});
    ApplyPass(f.RecordOf(shader.Get()).GetPass(0));
    // Replace becomes SelectArg1, which reads no argument 2, so both argument-2 states keep the
    // sentinel.
    EXPECT_EQ(Ss(0, RenderStage_ColorOp), u32(RenderTop_SelectArg1));
    EXPECT_EQ(Ss(0, RenderStage_ColorArg2), Sentinel);
    EXPECT_EQ(Ss(0, RenderStage_AlphaArg2), Sentinel);
    EXPECT_EQ(Ss(1, RenderStage_ColorArg1), u32(RenderTa_Texture));
    EXPECT_EQ(Ss(1, RenderStage_ColorArg2), u32(RenderTa_Current));
    // The Add stage keeps the current alpha by selecting argument 2, while its colour combines the
    // texture with the current colour.
    EXPECT_EQ(Ss(1, RenderStage_AlphaOp), u32(RenderTop_SelectArg2));
    EXPECT_EQ(Ss(1, RenderStage_AlphaArg2), u32(RenderTa_Current));
}

// Sets the viewport-wide filtering limit for each case. It then checks which filters reach stage
// 0, given the bitmap's wanted filtering and its mipmap flag.
TEST(Dx8ShaderRecord, FilteringFollowsTheViewportSetting)
{
    struct SCase
    {
        u32 m_Setting; // MaxFiltering + 1
        u32 m_Wanted;
        bool m_Mips;
        u32 m_Mag, m_Min, m_Mip;
    };
    constexpr u32 P = RenderFilter_Point, L = RenderFilter_Linear, A = RenderFilter_Anisotropic,
                  N = RenderFilter_None;
    // Setting 1 brings an anisotropic wish down to linear with point mips. Settings 3 and 4 let a
    // bilinear or an anisotropic wish reach an anisotropic minification filter with linear mips,
    // and a point wish stays point. Without mipmapping the mip filter is None.
    const SCase cases[] = {
        {1, CPlugBitmap::Filtering_Anisotropic, true, L, L, P},
        {4, CPlugBitmap::Filtering_Bilinear, true, L, A, L},
        {4, CPlugBitmap::Filtering_Point, true, P, P, P},
        {3, CPlugBitmap::Filtering_Anisotropic, true, L, A, L},
        {0, CPlugBitmap::Filtering_Anisotropic, false, L, L, N},
    };
    // s_MaxFiltering is static and shared by every viewport, so it is saved here and restored
    // after the loop for the tests that follow.
    const u32 saved = CVisionViewportDx8::s_MaxFiltering;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Setting * 10 + c.m_Wanted);
        SRecordFixture f;
        CVisionViewportDx8::s_MaxFiltering = c.m_Setting;
        auto shader = f.NewApply({GxTexOp_Modulate});
        CPlugBitmapApply* apply = shader->GetBitmapApply(0);
        apply->SetWantedFiltering(c.m_Wanted);
        CPlugBitmap* bitmap = apply->GetBitmap();
        // Only the mipmapping flag is toggled; the bitmap's other flags stay as they were.
        bitmap->SetFlags(c.m_Mips ? bitmap->GetFlags() | CPlugBitmap::Flag_WantMipMapping
                                  : bitmap->GetFlags() & ~CPlugBitmap::Flag_WantMipMapping);
        ApplyPass(f.RecordOf(shader.Get()).GetPass(0));
        // The state key keeps one field for both filters: the minification
        // filter is what the device gets for both.
        if (c.m_Mag == c.m_Min)
        {
            EXPECT_EQ(Ss(0, RenderStage_MagFilter), c.m_Mag);
        }
        EXPECT_EQ(Ss(0, RenderStage_MinFilter), c.m_Min);
        EXPECT_EQ(Ss(0, RenderStage_MipFilter), c.m_Mip);
    }
    CVisionViewportDx8::s_MaxFiltering = saved;
}

TEST(Dx8ShaderRecord, GeneratedCoordinatesSetTheStageTransform)
{
    struct SCase
    {
        u32 m_Generate;
        bool m_Projected;
        u32 m_TexCoordIndex;
        u32 m_TransformFlags;
        bool m_PerDrawMatrix;
    };
    // Generate values 0 and 13 both keep coordinate set 1 with no transform. Values 7, 9 and 2
    // switch to camera-space normal, reflection vector and position. Only the projected case 2
    // gets three coordinates plus the projected flag.
    const SCase cases[] = {
        {0, false, 1, RenderTtff_Disable, false},
        {13, false, 1, RenderTtff_Disable, false},
        {7, false, RenderTci_CameraSpaceNormal, RenderTtff_Count2, true},
        {9, false, RenderTci_CameraSpaceReflectionVector, RenderTtff_Count2, true},
        {2, true, RenderTci_CameraSpacePosition, RenderTtff_Count3 | RenderTtff_Projected, true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Generate);
        SRecordFixture f;
        auto shader = f.NewApply({GxTexOp_Modulate});
        CPlugBitmapApply* apply = shader->GetBitmapApply(0);
        apply->SetTexCoordIndex(1);
        apply->SetGenerateUV(c.m_Generate, c.m_Projected);
        Rec& record = f.RecordOf(shader.Get());
        const SDx8ShaderStage& stage = record.GetPass(0).m_Stages[0];
        // A stage needs a per-draw matrix exactly when the device generates its coordinates.
        EXPECT_EQ(stage.HasFlag(SDx8ShaderStage::Flag_NeedsTransform), c.m_PerDrawMatrix);
        EXPECT_TRUE(stage.HasFlag(SDx8ShaderStage::Flag_HasAddress));
        EXPECT_TRUE(stage.HasFlag(SDx8ShaderStage::Flag_IsMapIndex));
        // Resolving the stage against the shader gives back the same bitmap apply that the case
        // configured.
        EXPECT_EQ(record.ResolveStage(shader.Get(), stage), apply);
        ApplyPass(record.GetPass(0));
        EXPECT_EQ(Ss(0, RenderStage_TexCoordIndex), c.m_TexCoordIndex);
        EXPECT_EQ(Ss(0, RenderStage_TextureTransformFlags), c.m_TransformFlags);
    }
}

TEST(Dx8ShaderRecord, UnlitConstantColourFeedsTheTextureFactor)
{
    SRecordFixture f;
    auto shader = f.NewApply({GxTexOp_Modulate});
    // The emissive colour 1, 0.5, 0 packs to 0xFFFF7F00: alpha FF, red FF, green 7F (127.5 is cut
    // to 127), blue 00.
    const f32 emissive[3] = {1.f, 0.5f, 0.f};
    shader->SetEmissive(true, emissive, false);
    Rec& record = f.RecordOf(shader.Get());
    EXPECT_FALSE(record.HasFlag(Rec::Flag_Lit));
    EXPECT_TRUE(record.HasFlag(Rec::Flag_TextureFactorColor));
    ApplyPass(record.GetPass(0));
    EXPECT_EQ(Rs(RenderState_Lighting), 0u);
    EXPECT_EQ(Rs(RenderState_TextureFactor), 0xFFFF7F00u);
    EXPECT_EQ(Ss(0, RenderStage_ColorArg1), u32(RenderTa_Texture));
    // The constant colour reaches the stage as argument 2 for both colour and alpha, so the
    // texture is combined with it.
    EXPECT_EQ(Ss(0, RenderStage_ColorArg2), u32(RenderTa_TFactor));
    EXPECT_EQ(Ss(0, RenderStage_AlphaArg2), u32(RenderTa_TFactor));
}

TEST(Dx8ShaderRecord, UnlitBlackMaterialGetsAnUntexturedFactorStage)
{
    SRecordFixture f;
    // A material with no maps whose constant diffuse colour is black at alpha 0.5.
    CMwNodRef<CPlugShaderMaterial> shader(new CPlugShaderMaterial);
    shader->SetUseAmbientDiffuse(false, true);
    const f32 black[4] = {0.f, 0.f, 0.f, 0.5f};
    shader->SetDiffuse(false, black);
    Rec& record = f.RecordOf(shader.Get());
    EXPECT_FALSE(record.HasFlag(Rec::Flag_Lit));
    ASSERT_EQ(record.GetPassCount(), 1u);
    EXPECT_EQ(record.GetPass(0).m_StageCount, 1u);
    // With no bitmap, the single stage has no texture address and reads only the factor.
    EXPECT_FALSE(record.GetPass(0).m_Stages[0].HasFlag(SDx8ShaderStage::Flag_HasAddress));
    ApplyPass(record.GetPass(0));
    // Black at alpha 0.5 packs to 0x7F000000, with only the alpha byte set.
    EXPECT_EQ(Rs(RenderState_TextureFactor), 0x7F000000u);
    EXPECT_EQ(Ss(0, RenderStage_ColorArg1), u32(RenderTa_TFactor));
    EXPECT_EQ(Ss(0, RenderStage_ColorOp), u32(RenderTop_SelectArg1));
    EXPECT_EQ(Ss(0, RenderStage_AlphaArg1), u32(RenderTa_TFactor));
    EXPECT_EQ(Ss(0, RenderStage_AlphaOp), u32(RenderTop_SelectArg1));
    // Translucent through its constant diffuse alpha.
    EXPECT_EQ(Rs(RenderState_AlphaBlendEnable), 1u);
    EXPECT_EQ(Rs(RenderState_SrcBlend), u32(RenderBlend_SrcAlpha));
    EXPECT_EQ(Rs(RenderState_DestBlend), u32(RenderBlend_InvSrcAlpha));
}

TEST(Dx8ShaderRecord, SelfIllumWithoutOtherStageGoesIntoAnAddedPass)
{
    SRecordFixture f;
    CMwNodRef<CPlugShaderMaterial> shader(new CPlugShaderMaterial);
    // Self-illumination is the only map, so pass 0 keeps no stages and the map is drawn in an
    // added pass 1.
    shader->SetMapBitmap(CPlugShaderMaterial::Map_SelfIllum, f.NewBitmap(), 0, true);
    Rec& record = f.RecordOf(shader.Get());
    ASSERT_EQ(record.GetPassCount(), 2u);
    EXPECT_EQ(record.GetPass(0).m_StageCount, 0u);
    EXPECT_EQ(record.GetPass(1).m_StageCount, 1u);
    ApplyPass(record.GetPass(1));
    // A white factor modulated with the map leaves the map unchanged, and One/One adds it onto the
    // frame.
    EXPECT_EQ(Rs(RenderState_TextureFactor), 0xFFFFFFFFu);
    EXPECT_EQ(Rs(RenderState_SrcBlend), u32(RenderBlend_One));
    EXPECT_EQ(Rs(RenderState_DestBlend), u32(RenderBlend_One));
    EXPECT_EQ(Ss(0, RenderStage_ColorOp), u32(RenderTop_Modulate));
    EXPECT_EQ(Ss(0, RenderStage_ColorArg2), u32(RenderTa_TFactor));
}

TEST(Dx8ShaderRecord, ZBiasAndItsWarning)
{
    struct SCase
    {
        bool m_DeviceBias;
        bool m_Refused;
        u32 m_Bias;
        u32 m_Sent;
        const char* m_Text;
    };
    // A bias of 20 is sent as 0 without any text on both profiles, while 12 reaches a device that
    // has bias. The warning comes from a device without bias, or from a viewport that refuses it
    // even when the device has bias.
    const SCase cases[] = {
        {true, false, 20, 0, ""},
        {true, false, 12, 12, ""},
        {false, false, 12, 0, "\tRenderState D3DRS_ZBIAS=12 is ignored (not supported).\r\n"},
        {true, true, 3, 0, "\tRenderState D3DRS_ZBIAS=3 is ignored (not supported).\r\n"},
        {false, false, 20, 0, ""},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Bias);
        SRecordFixture f(c.m_DeviceBias ? RenderProfilePc2() : RenderProfileNoZBias());
        f.m_View->m_IsZBiasRefused = c.m_Refused;
        auto shader = f.NewApply({GxTexOp_Modulate});
        shader->SetBiasZ(c.m_Bias);
        Rec& record = f.RecordOf(shader.Get());
        EXPECT_EQ(StateText(), c.m_Text);
        ApplyPass(record.GetPass(0));
        EXPECT_EQ(Rs(RenderState_ZBias), c.m_Sent);
    }
}

TEST(Dx8ShaderRecord, DoubleSidedCulling)
{
    SRecordFixture f;
    auto unlit = f.NewApply({GxTexOp_Modulate});
    unlit->SetIsDoubleSided(true);
    Rec& unlitRecord = f.RecordOf(unlit.Get());
    // An unlit double-sided shader turns culling off through its state set, and no per-draw choice
    // is made.
    EXPECT_FALSE(unlitRecord.HasFlag(Rec::Flag_CullPerDraw));
    EXPECT_FALSE(unlitRecord.HasFlag(Rec::Flag_DoubleSidedLighting));
    ApplyPass(unlitRecord.GetPass(0));
    EXPECT_EQ(Rs(RenderState_CullMode), u32(RenderCull_None));

    CMwNodRef<CPlugShaderApply> lit(new CPlugShaderApply);
    lit->AddBitmapApply(f.NewBitmap(), GxTexOp_Modulate, 0);
    lit->SetIsDoubleSided(true);
    // A lit double-sided shader takes its culling per draw and sets double-sided lighting instead,
    // so no cull state is checked here.
    Rec& litRecord = f.RecordOf(lit.Get());
    EXPECT_TRUE(litRecord.HasFlag(Rec::Flag_Lit));
    EXPECT_TRUE(litRecord.HasFlag(Rec::Flag_CullPerDraw));
    EXPECT_TRUE(litRecord.HasFlag(Rec::Flag_DoubleSidedLighting));
}

TEST(Dx8ShaderRecord, SolidWiredDrawsAWirePassMore)
{
    SRecordFixture f;
    auto solid = f.NewApply({GxTexOp_Modulate});
    solid->SetBiasZ(15);
    auto wired = f.NewApply({GxTexOp_Modulate});
    wired->SetBiasZ(15);
    wired->SetFillMode(CPlugShader::FillMode_SolidWired);
    // The solid shader's pass count is the reference point, and the wire pass is the one right
    // after those passes.
    const u32 solidPasses = f.RecordOf(solid.Get()).GetPassCount();
    Rec& record = f.RecordOf(wired.Get());
    ASSERT_EQ(record.GetPassCount(), solidPasses + 1);
    ApplyPass(record.GetPass(solidPasses));
    EXPECT_EQ(Rs(RenderState_FillMode), u32(RenderFill_Wireframe));
    EXPECT_EQ(Rs(RenderState_SrcBlend), u32(RenderBlend_SrcAlpha));
    EXPECT_EQ(Rs(RenderState_DestBlend), u32(RenderBlend_One));
    // The wire pass draws with a bias one above the shader's 15, and adds its colour through
    // SrcAlpha/One blending.
    EXPECT_EQ(Rs(RenderState_ZBias), 16u);
}

TEST(Dx8ShaderRecord, EqualShadersShareOneRecord)
{
    SRecordFixture f;
    CPlugBitmap* bitmap = f.NewBitmap();
    CMwNodRef<CPlugShaderApply> a(new CPlugShaderApply);
    CMwNodRef<CPlugShaderApply> b(new CPlugShaderApply);
    CMwNodRef<CPlugShaderApply> other(new CPlugShaderApply);
    a->AddBitmapApply(bitmap, GxTexOp_Modulate, 0);
    b->AddBitmapApply(bitmap, GxTexOp_Modulate, 0);
    // other differs from a and b only in its operation, which is enough to give it a record of its
    // own.
    other->AddBitmapApply(bitmap, GxTexOp_Add, 0);
    Rec& shared = f.RecordOf(a.Get());
    EXPECT_EQ(&f.RecordOf(b.Get()), &shared);
    // One record, counted once for each of the two shaders that use it.
    EXPECT_EQ(shared.GetUseCount(), 2u);
    EXPECT_NE(&f.RecordOf(other.Get()), &shared);
    // The record stays with the shader left, which now owns it.
    f.m_View->ShaderRemove(a.Get(), 0, 0);
    EXPECT_EQ(f.m_View->FindShaderRecord(b.Get()), &shared);
    EXPECT_EQ(shared.GetOwner(), b.Get());
}

TEST(Dx8ShaderRecord, ShaderChangesRebuildTheRecord)
{
    SRecordFixture f(WithTextures(RenderProfilePc2(), 2));
    auto shader = f.NewApply({GxTexOp_Modulate});
    EXPECT_EQ(f.RecordOf(shader.Get()).GetPassCount(), 1u);
    // Two more maps on a two-texture device push the third map into a second pass. The change only
    // shows after ProcessDirtyShaders has handled the changed shader.
    shader->AddBitmapApply(f.NewBitmap(), GxTexOp_Modulate, 0);
    shader->AddBitmapApply(f.NewBitmap(), GxTexOp_Modulate, 0);
    f.m_View->ProcessDirtyShaders();
    EXPECT_EQ(f.RecordOf(shader.Get()).GetPassCount(), 2u);

    // A changed bitmap that a stage draws marks the shader changed.
    Rec& record = f.RecordOf(shader.Get());
    // A bitmap that no stage draws leaves the flag clear.
    record.OnBitmapChanged(shader.Get(), f.NewBitmap());
    EXPECT_FALSE(shader->HasFlag(CPlugShader::Flag_IsChanged));
    // Bitmap apply 2 is drawn in pass 1, so its change marks the shader.
    record.OnBitmapChanged(shader.Get(), shader->GetBitmapApply(2)->GetBitmap());
    EXPECT_TRUE(shader->HasFlag(CPlugShader::Flag_IsChanged));
}

TEST(Dx8ShaderRecord, ApplyFirstPassSkipsTheRecordAppliedLast)
{
    SRecordFixture f;
    auto a = f.NewApply({GxTexOp_Modulate});
    auto b = f.NewApply({GxTexOp_Add});
    Rec& first = f.RecordOf(a.Get());
    Rec& second = f.RecordOf(b.Get());
    first.ApplyFirstPass();
    EXPECT_EQ(Ss(0, RenderStage_ColorOp), u32(RenderTop_Modulate));
    // Changing the cache directly shows whether the next call for the same record writes its
    // states again.
    Dx8StateCache::SetStageState(0, RenderStage_ColorOp, RenderTop_Disable);
    first.ApplyFirstPass();
    // Applying the same record twice in a row writes nothing the second time, so the manual
    // Disable stays.
    EXPECT_EQ(Ss(0, RenderStage_ColorOp), u32(RenderTop_Disable));
    second.ApplyFirstPass();
    // A different record is sent in full.
    EXPECT_EQ(Ss(0, RenderStage_ColorOp), u32(RenderTop_Add));
}

TEST(Dx8ShaderRecord, PassesStopAtEight)
{
    SRecordFixture f(WithTextures(RenderProfilePc2(), 1));
    CMwNodRef<CPlugShaderApply> shader(new CPlugShaderApply);
    // Ten Add operations on a one-texture device would each need a pass, and the wire fill adds
    // one more. The record keeps MaxPasses of them, each with one stage.
    for (u32 i = 0; i < 10; ++i)
        shader->AddBitmapApply(f.NewBitmap(), GxTexOp_Add, 0);
    shader->SetFillMode(CPlugShader::FillMode_SolidWired);
    Rec& record = f.RecordOf(shader.Get());
    EXPECT_EQ(record.GetPassCount(), Rec::MaxPasses);
    // At the limit, the count kept in the record word agrees with the pass count.
    EXPECT_EQ(record.GetPassCountInWord(), Rec::MaxPasses);
    for (u32 i = 0; i < record.GetPassCount(); ++i)
    {
        EXPECT_TRUE(record.GetPass(i).IsClosed());
        EXPECT_EQ(record.GetPass(i).m_StageCount, 1u);
    }
}

namespace
{
// A pixel-shader file of a version whose stages declare these names.
CPlugFilePsh* NewPsh(u32 version, std::initializer_list<const char*> stageNames)
{
    // Stage names are stored in order from stage 0. An empty name leaves that stage without a map,
    // as the test below shows.
    auto* psh = new CPlugFilePsh;
    psh->m_VersionId = version;
    u32 stage = 0;
    for (const char* name : stageNames)
        psh->m_StageNames[stage++] = name;
    return psh;
}

struct SPixelShaderVersion
{
    u32 m_Saved = CPlugShader::s_MaxPixelShaderVersion;
    // Sets the static maximum pixel shader version for one test's scope. The destructor restores
    // the saved value even when an ASSERT ends the test early.
    explicit SPixelShaderVersion(u32 version) { CPlugShader::s_MaxPixelShaderVersion = version; }
    ~SPixelShaderVersion() { CPlugShader::s_MaxPixelShaderVersion = m_Saved; }
};
} // namespace

TEST(Dx8ShaderRecord, PixelShaderPassesTakeTheMapsTheirFilesDeclare)
{
    // The files and the limit are both 0x101, so the passes run their pixel shaders.
    SPixelShaderVersion version(0x101);
    SRecordFixture f;
    auto shader = f.NewApply({GxTexOp_Modulate, GxTexOp_Modulate});
    // The empty middle name gives stage 1 no map, and "Light" takes the next map, index 1.
    CMwNodRef<CPlugFilePsh> first(NewPsh(0x101, {"Diffuse", "", "Light"}));
    CMwNodRef<CPlugFilePsh> second(NewPsh(0x101, {"Detail"}));
    shader->SetPassPixelShader(0, first.Get());
    shader->SetPassPixelShader(1, second.Get());
    // Pass 1 blends DstColor/Zero and inverts culling; both are read back after ApplyPass.
    shader->GetPass(1)->SetBlend(GxBlend_DstColor, GxBlend_Zero);
    shader->GetPass(1)->SetMode(CPlugShaderPass::Mode_InverseCulling);
    Rec& record = f.RecordOf(shader.Get());
    ASSERT_TRUE(record.UsesPixelShaders());
    ASSERT_EQ(record.GetPassCount(), 2u);
    EXPECT_EQ(record.GetPass(0).m_StateSet.GetPixelShader(), first.Get());
    EXPECT_EQ(record.GetPass(1).m_StateSet.GetPixelShader(), second.Get());
    // Pass 0: map 0, an empty stage, map 1, an empty stage; pass 1: maps used up.
    const SDx8ShaderStage* stages = record.GetPass(0).m_Stages;
    EXPECT_TRUE(stages[0].HasFlag(SDx8ShaderStage::Flag_HasAddress));
    EXPECT_FALSE(stages[1].HasFlag(SDx8ShaderStage::Flag_HasAddress));
    EXPECT_EQ(stages[2].m_MapIndex, 1u);
    EXPECT_FALSE(record.GetPass(1).m_Stages[0].HasFlag(SDx8ShaderStage::Flag_HasAddress));
    ApplyPass(record.GetPass(1));
    EXPECT_EQ(Rs(RenderState_SrcBlend), u32(RenderBlend_DestColor));
    EXPECT_EQ(Rs(RenderState_ZFunc), u32(RenderCmp_Less));
    EXPECT_EQ(Rs(RenderState_CullMode), f.m_View->m_OppositeCullMode);
    EXPECT_EQ(Ss(0, RenderStage_TexCoordIndex), 0u);

    // A change of a file the record runs marks the shader changed.
    shader->SetDirty(false, false);
    CMwNodRef<CPlugFilePsh> unused(NewPsh(0x101, {}));
    // A file wrapper built on a file that the shader does not run.
    CVisionPshFile other(*unused.Get());
    f.m_View->OnPixelShaderFileChanged(&other);
    EXPECT_FALSE(shader->HasFlag(CPlugShader::Flag_IsChanged));
    CVisionPshFile adapted(*second.Get());
    f.m_View->OnPixelShaderFileChanged(&adapted);
    EXPECT_TRUE(shader->HasFlag(CPlugShader::Flag_IsChanged));
}

TEST(Dx8ShaderRecord, ShaderVersionsTheDeviceLacksAreWritten)
{
    SPixelShaderVersion version(0x101);
    SRecordFixture f;
    auto shader = f.NewApply({GxTexOp_Modulate});
    // The file needs 0x200 while the limit is 0x101. The record writes the version as 2.0 and
    // falls back to a fixed-function pass with one stage for its single operation.
    CMwNodRef<CPlugFilePsh> psh(NewPsh(0x200, {"Diffuse"}));
    shader->SetPassPixelShader(0, psh.Get());
    Rec& record = f.RecordOf(shader.Get());
    EXPECT_EQ(OperationText(), "\tPixelShader 2.0 is not supported.\r\n");
    EXPECT_FALSE(record.UsesPixelShaders());
    EXPECT_EQ(record.GetPass(0).m_StageCount, 1u);
}
