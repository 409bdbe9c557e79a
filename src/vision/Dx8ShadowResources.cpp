// Dx8ShadowResources: the built-in state sets, programs and ramps of the
// shadow, projector and fog-plane passes.
#include "vision/Dx8ShadowResources.h"

#include "foundation/base/Log.h"
#include "plug/image/PlugFileGen.h"
#include "system/SystemEngine.h"
#include "system/SystemFileStream.h"
#include "system/SystemNodArchive.h"
#include "vision/Dx8VertexShaderVariants.h"
#include "vision/VisionViewportDx8.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Parsed by Build into m_VertexProgram when vertex programs are available. Release keeps that file
// even on a full release, so a later Build reuses the parsed text and only the device shader is
// made again.
const char* const Dx8ShadowResources::VertexProgramText =
    "vs.1.0\r\n// Decl(Position,\tv0)\r\n// Load(VisualPrCamera,\t\tc0 , c3 )\r\n// "
    "Load(VisualPrShadow1,\t\tc4 , c6 )\r\n// Load(VisualToShadow1I,\t\tc7 , c7 "
    ")\r\nm4x4\toPos,\t\tvPosition,"
    "\t\tcVisualPrCamera0\r\ndp4\toT0.x,\t\tvPosition,\t\tcVisualPrShadow10\r\ndp4\toT0.y,\t\tvPosition,\t\t"
    "cVisualPrShadow11\r\ndp4\toT0.z,\t\tvPosition,\t\tcVisualPrShadow12\r\ndp4\toT0.w,\t\tvPosition,"
    "\t\tc8\r\n"
    "dp4\toT1.x,\t\tvPosition,\t\tcVisualToShadow1I0\r\n";

// Pixel program text that Build parses into m_SmoothPixel. RecordSets binds it in m_Smooth, whose
// stage 0 is the projected depth texture and stage 1 the ramp.
const char* const Dx8ShadowResources::SmoothPixelText =
    "ps.1.0\r\n// v0.rgb\t= L.N\r\n// v0.a\t\t= 1\r\n// Decl(t0,\tDepth)\r\n// Decl(t1,\tShadowSmooth)\r\n// "
    "def\tc0,\t1-Li,1-Li,1-Li, -0.10f\r\ntex t0\r\ntex "
    "t1\r\nadd_x4_sat\tr0,\tv0,\tc0.a\t\t\r\nadd\t\tr0,\tt0,"
    "\t1-r0\t\t\r\nadd\t\tr0,\tr0,\tt1\t\t\t\r\nadd\t\tr0.rgb,\tr0,\t\tc0\t\r\n+mov\t\tr0.a,\tt1\t\t\t\r\n";

// Pixel program text for m_SmoothLod, which sets up four stages: 0, 2 and 3 are projected depth
// levels and 1 is the ramp, in the order this text declares t0 to t3.
const char* const Dx8ShadowResources::SmoothLodPixelText =
    "ps.1.1\r\n// v0.rgb\t= L.N\r\n// v0.a\t\t= 1\r\n// Decl(t0,\tDepth1)\r\n// "
    "Decl(t1,\tShadowSmooth)\r\n// "
    "Decl(t2,\tDepth2)\r\n// Decl(t3,\tDepth3)\r\n// def\tc0,\t1-Li,1-Li,1-Li,\t-0.10f\r\n// def c1, "
    "0.5,0.5,0.5,\t0.3333f\r\n// def c2, 0,0,0,\t\t\t0.3333f\r\n// def c3, 0,0,0,\t\t\t0.3333f\r\ntex "
    "t0\r\ntex "
    "t1\r\ntex t2\r\ntex t3\r\nmul\t\t\tr1, t0_bx2, c1.a\t\t\r\nmad\t\t\tr1, "
    "t2_bx2,\tc2.a,\tr1\t\r\nmad_d2\t\t\t"
    "r1, t3_bx2,\tc3.a,\tr1\t\r\nadd_sat\t\tr1,\tr1,\t\tc1\t\t\t\r\nadd_x4_sat\t\tr0,\tv0,\t\tc0.a\t\t\r\nadd"
    "\t\t\tr0,\tr1,\t\t1-r0\t\t\r\nadd\t\t\tr0,\tr0,\t\tt1\t\t\t\r\nadd\t\t\tr0.rgb,\tr0,\t\tc0\t\t\t\r\n+mov"
    "\t\t\tr0.a,\tt1\t\t\t\t\t\r\n";

namespace
{
// The common settings of a listed stage: linear filters, clamp addressing,
// no level-of-detail bias where the device knows one.
void CommonStage(CDx8StateSet& set, u32 stage, bool lodBias)
{
    // Magnification and minification filters are both linear. The mip filter is not set here; each
    // caller picks its own, none or point.
    set.SetStageState(stage, RenderStage_MagFilter, RenderFilter_Linear);
    set.SetStageState(stage, RenderStage_MinFilter, RenderFilter_Linear);
    // The bias is written only when the caps report MipMapLodBias, so a device without it never
    // receives that stage state.
    if (lodBias)
        set.SetStageState(stage, RenderStage_MipMapLodBias, 0);
    set.SetStageState(stage, RenderStage_AddressU, RenderAddress_Clamp);
    set.SetStageState(stage, RenderStage_AddressV, RenderAddress_Clamp);
}

// The stages after the listed ones: off (except under a pixel shader), their
// own coordinates, no transform.
void LaterStages(CDx8StateSet& set, u32 first, u32 textures, bool pixelShader)
{
    // Bounded both by the texture count from the caps (already capped at MaxPlainSets) and by the
    // cache's StageCount. When textures is 0, or first is past it, nothing is set.
    for (u32 stage = first; stage < textures && stage < Dx8StateCache::StageCount; ++stage)
    {
        // Under a pixel shader the program produces the colour, so the colour and alpha ops are
        // left as they are and only coordinates and transforms are reset.
        if (!pixelShader)
        {
            set.SetStageState(stage, RenderStage_ColorOp, RenderTop_Disable);
            set.SetStageState(stage, RenderStage_AlphaOp, RenderTop_Disable);
        }
        // Each stage reads its own coordinate set, and flags 0 remove any projected transform left
        // by a set recorded earlier for that stage.
        set.SetStageState(stage, RenderStage_TexCoordIndex, stage);
        set.SetStageState(stage, RenderStage_TextureTransformFlags, 0);
    }
}

// Shadow multiply: the frame buffer times the source, texels of alpha 0 dropped.
void PlainRenderStates(CDx8StateSet& set)
{
    set.SetRenderState(RenderState_Lighting, 0);
    set.SetRenderState(RenderState_AlphaTestEnable, 1);
    set.SetRenderState(RenderState_AlphaFunc, RenderCmp_NotEqual);
    set.SetRenderState(RenderState_AlphaRef, 0);
    set.SetRenderState(RenderState_AlphaBlendEnable, 1);
    set.SetRenderState(RenderState_SrcBlend, RenderBlend_DestColor);
    set.SetRenderState(RenderState_DestBlend, RenderBlend_Zero);
}

void SmoothRenderStates(CDx8StateSet& set)
{
    // With lighting on, a white diffuse and everything else black, the lit vertex colour carries
    // the diffuse light term alone, and the smooth pixel programs read it in as their vertex
    // colour.
    set.SetRenderState(RenderState_Lighting, 1);
    SRenderMaterial material{};
    material.m_Diffuse = {1.f, 1.f, 1.f, 1.f};
    material.m_Ambient = {0.f, 0.f, 0.f, 1.f};
    material.m_Specular = {0.f, 0.f, 0.f, 1.f};
    material.m_Emissive = {0.f, 0.f, 0.f, 1.f};
    material.m_Power = 0.f;
    set.SetMaterial(material);
    // A source of 0 takes these colours from the material rather than from vertex colours, so
    // every vertex lights as the same white surface.
    set.SetRenderState(RenderState_AmbientMaterialSource, 0);
    set.SetRenderState(RenderState_DiffuseMaterialSource, 0);
    set.SetRenderState(RenderState_EmissiveMaterialSource, 0);
    // Unlike the plain states there is no alpha test, but the blend still multiplies the frame
    // buffer by the pass's output.
    set.SetRenderState(RenderState_AlphaTestEnable, 0);
    set.SetRenderState(RenderState_AlphaBlendEnable, 1);
    set.SetRenderState(RenderState_SrcBlend, RenderBlend_DestColor);
    set.SetRenderState(RenderState_DestBlend, RenderBlend_Zero);
}

// Stage 0 of the smooth-plain and vertex-program sets: the shadow texture.
void ShadowTextureStage(CDx8StateSet& set, bool lodBias)
{
    CommonStage(set, 0, lodBias);
    // Stage 0 passes the shadow texture through unchanged, colour and alpha. Without mipmaps, the
    // mip filter is none.
    set.SetStageState(0, RenderStage_ColorArg1, RenderTa_Texture);
    set.SetStageState(0, RenderStage_AlphaArg1, RenderTa_Texture);
    set.SetStageState(0, RenderStage_ColorOp, RenderTop_SelectArg1);
    set.SetStageState(0, RenderStage_AlphaOp, RenderTop_SelectArg1);
    set.SetStageState(0, RenderStage_MipFilter, RenderFilter_None);
}

// Stage 1 of the smooth-plain and vertex-program sets: the ramp added to
// the colour, the alpha kept.
void RampAddStage(CDx8StateSet& set, bool lodBias)
{
    CommonStage(set, 1, lodBias);
    // Colour becomes ramp plus stage 0's shadow colour. Alpha stays stage 0's, so the alpha test
    // of PlainRenderStates still drops pixels outside the shadow texture.
    set.SetStageState(1, RenderStage_ColorArg1, RenderTa_Texture);
    set.SetStageState(1, RenderStage_ColorArg2, RenderTa_Current);
    set.SetStageState(1, RenderStage_ColorOp, RenderTop_Add);
    set.SetStageState(1, RenderStage_AlphaArg2, RenderTa_Current);
    set.SetStageState(1, RenderStage_AlphaOp, RenderTop_SelectArg2);
    set.SetStageState(1, RenderStage_MipFilter, RenderFilter_Point);
}

// Three coordinates, with u and v divided by the third. This suits coordinates whose projective
// part sits in the third row, as MoveProjectiveOutput produces.
constexpr u32 Projected3 = RenderTtff_Count3 | RenderTtff_Projected;

// A vertex program of a built-in system file, or none when the file is not
// there (nothing is opened then, so nothing is logged) or is no program.
CPlugFileVsh* LoadSystemProgram(u32 index)
{
    return static_cast<CPlugFileVsh*>(LoadPresentSystemNod(index, CPlugFileVsh::ClassId));
}
} // namespace

void Dx8ShadowResources::Build(CVisionViewportDx8& viewport)
{
    // Programs are usable either through emulation or through hardware support; otherwise no
    // vertex program is made or loaded.
    const bool vertexPrograms =
        viewport.m_IsVertexShaderEmulationEnable != 0 || viewport.m_AreVertexShadersSupported;
    if (vertexPrograms)
    {
        // Every member is made only while empty. Build can therefore run again after Release and
        // remake just what Release dropped.
        if (!m_VertexProgram)
        {
            m_VertexProgram = new CPlugFileVsh;
            m_VertexProgram->SetText(VertexProgramText);
            m_VertexProgram->Parse("shadow vertex program");
        }
        // The system programs stay null when their files are absent; the parse loop below skips
        // null entries.
        if (!m_ShadowSmoothProgram)
            m_ShadowSmoothProgram = LoadSystemProgram(SystemFile_ShadowSmooth);
        if (!m_ProjectorProgram)
            m_ProjectorProgram = LoadSystemProgram(SystemFile_Projector);
        // Programs already compiled are left alone; the others are parsed from their loaded text.
        for (CPlugFileVsh* program : {m_ShadowSmoothProgram.Get(), m_ProjectorProgram.Get()})
            if (program != nullptr && program->m_IsCompiled == 0)
                program->Parse();
    }
    if (viewport.m_ArePixelShadersSupported)
    {
        // Returns early when the file exists, so a repeated Build never registers the same pixel
        // shader twice. PixelShaderAdd here is undone by PixelShaderRemove in Release.
        auto make = [&](CMwNodRef<CPlugFilePsh>& file, const char* text, const char* name)
        {
            if (file)
                return;
            file = new CPlugFilePsh;
            file->SetText(text);
            file->Parse(name);
            viewport.PixelShaderAdd(file.Get());
        };
        make(m_SmoothPixel, SmoothPixelText, "shadow smooth program");
        make(m_SmoothLodPixel, SmoothLodPixelText, "shadow smooth lod program");
    }
    // Runs on every Build, including when nothing new was made, so sets cleared by Release are
    // recorded again.
    RecordSets(viewport);
}

void Dx8ShadowResources::RecordSets(CVisionViewportDx8& viewport)
{
    // Without caps the sets are recorded for one texture stage and no level-of-detail bias.
    const SRenderCaps* caps = viewport.m_ActiveCaps;
    // Capping at MaxPlainSets keeps m_Plain[k] in range below. A device reporting 0 textures gives
    // 0 here, while the next line still records one plain set.
    const u32 textures = caps ? std::min<u32>(caps->m_MaxSimultaneousTextures, MaxPlainSets) : 1;
    const bool lodBias = caps != nullptr && (caps->m_RasterCaps & RenderRasterCaps_MipMapLodBias) != 0;

    m_PlainCount = std::max<u32>(textures, 1);
    for (u32 k = 0; k < m_PlainCount; ++k)
    {
        CDx8StateSet& set = m_Plain[k];
        // A closed set keeps its recording. Release clears the smooth, vertex-program and overlay
        // sets but not the plain or fog-plane sets, so only the cleared ones are recorded again.
        if (set.GetState() == CDx8StateSet::State_Closed)
            continue;
        set.Begin();
        PlainRenderStates(set);
        // Plain set k combines k + 1 shadow textures in one pass. For k = 2, the colour is
        // t0·t1·t2 and the alpha is the saturated sum of the three alphas, so a pixel fails the
        // alpha test only where all three textures have alpha 0.
        for (u32 stage = 0; stage <= k; ++stage)
        {
            CommonStage(set, stage, lodBias);
            set.SetStageState(stage, RenderStage_ColorArg1, RenderTa_Texture);
            set.SetStageState(stage, RenderStage_AlphaArg1, RenderTa_Texture);
            if (stage == 0)
            {
                set.SetStageState(stage, RenderStage_ColorOp, RenderTop_SelectArg1);
                set.SetStageState(stage, RenderStage_AlphaOp, RenderTop_SelectArg1);
            }
            else
            {
                set.SetStageState(stage, RenderStage_ColorArg2, RenderTa_Current);
                set.SetStageState(stage, RenderStage_AlphaArg2, RenderTa_Current);
                set.SetStageState(stage, RenderStage_ColorOp, RenderTop_Modulate);
                set.SetStageState(stage, RenderStage_AlphaOp, RenderTop_Add);
            }
            set.SetStageState(stage, RenderStage_MipFilter, RenderFilter_None);
            // Coordinates come from the camera-space position. Each stage's texture matrix must
            // therefore map camera space to its caster's texture, as ShadowTextureMatrix does.
            set.SetStageState(stage, RenderStage_TexCoordIndex, RenderTci_CameraSpacePosition | stage);
        }
        // Stages past k are disabled so that state left by a larger set cannot add further
        // textures.
        LaterStages(set, k + 1, textures, false);
        set.End();
    }

    // Fixed-function smooth form: the shadow texture, then the ramp added. Both stages generate
    // coordinates from the camera-space position.
    if (m_SmoothPlain.GetState() != CDx8StateSet::State_Closed)
    {
        m_SmoothPlain.Begin();
        PlainRenderStates(m_SmoothPlain);
        ShadowTextureStage(m_SmoothPlain, lodBias);
        m_SmoothPlain.SetStageState(0, RenderStage_TexCoordIndex, RenderTci_CameraSpacePosition | 0);
        RampAddStage(m_SmoothPlain, lodBias);
        m_SmoothPlain.SetStageState(1, RenderStage_TexCoordIndex, RenderTci_CameraSpacePosition | 1);
        LaterStages(m_SmoothPlain, 2, textures, false);
        m_SmoothPlain.End();
    }
    // Same stages as the smooth plain set, but the coordinates are the program's outputs, used as
    // given: each stage reads its own set with no transform.
    if (m_VertexProgramSet.GetState() != CDx8StateSet::State_Closed)
    {
        CDx8StateSet& set = m_VertexProgramSet;
        set.Begin();
        PlainRenderStates(set);
        ShadowTextureStage(set, lodBias);
        RampAddStage(set, lodBias);
        for (u32 stage = 0; stage < 2; ++stage)
        {
            set.SetStageState(stage, RenderStage_TexCoordIndex, stage);
            set.SetStageState(stage, RenderStage_TextureTransformFlags, 0);
        }
        LaterStages(set, 2, textures, false);
        set.End();
    }
    // The pixel program decides the colour, so only filters, coordinate sources and transforms are
    // set. Stage 0 is projected with three coordinates, and the ramp in stage 1 uses two.
    if (m_Smooth.GetState() != CDx8StateSet::State_Closed)
    {
        CDx8StateSet& set = m_Smooth;
        set.Begin();
        SmoothRenderStates(set);
        set.SetPixelShader(m_SmoothPixel.Get());
        CommonStage(set, 0, lodBias);
        set.SetStageState(0, RenderStage_TexCoordIndex, RenderTci_CameraSpacePosition | 0);
        set.SetStageState(0, RenderStage_TextureTransformFlags, Projected3);
        CommonStage(set, 1, lodBias);
        set.SetStageState(1, RenderStage_MipFilter, RenderFilter_Point);
        set.SetStageState(1, RenderStage_TexCoordIndex, RenderTci_CameraSpacePosition | 1);
        set.SetStageState(1, RenderStage_TextureTransformFlags, RenderTtff_Count2);
        LaterStages(set, 2, textures, true);
        set.End();
    }
    if (m_SmoothLod.GetState() != CDx8StateSet::State_Closed)
    {
        CDx8StateSet& set = m_SmoothLod;
        set.Begin();
        SmoothRenderStates(set);
        set.SetPixelShader(m_SmoothLodPixel.Get());
        // Stage 1 is the ramp (two coordinates, point mip filter); stages 0, 2 and 3 are projected
        // depth levels.
        for (u32 stage = 0; stage < 4; ++stage)
        {
            CommonStage(set, stage, lodBias);
            set.SetStageState(stage, RenderStage_TexCoordIndex, RenderTci_CameraSpacePosition | stage);
            if (stage == 1)
            {
                set.SetStageState(stage, RenderStage_MipFilter, RenderFilter_Point);
                set.SetStageState(stage, RenderStage_TextureTransformFlags, RenderTtff_Count2);
            }
            else
                set.SetStageState(stage, RenderStage_TextureTransformFlags, Projected3);
        }
        LaterStages(set, 4, textures, true);
        set.End();
    }
    // The blend gives dest·src + dest. A frame-buffer value of 0.5 under a source of 0.4 becomes
    // 0.5·0.4 + 0.5 = 0.7, so the overlay only brightens, and texels of alpha 0 are dropped.
    if (m_Overlay.GetState() != CDx8StateSet::State_Closed)
    {
        CDx8StateSet& set = m_Overlay;
        set.Begin();
        set.SetRenderState(RenderState_AlphaTestEnable, 1);
        set.SetRenderState(RenderState_AlphaFunc, RenderCmp_NotEqual);
        set.SetRenderState(RenderState_AlphaRef, 0);
        set.SetRenderState(RenderState_AlphaBlendEnable, 1);
        set.SetRenderState(RenderState_SrcBlend, RenderBlend_DestColor);
        set.SetRenderState(RenderState_DestBlend, RenderBlend_One);
        CommonStage(set, 0, lodBias);
        set.SetStageState(0, RenderStage_ColorArg1, RenderTa_Texture);
        set.SetStageState(0, RenderStage_ColorOp, RenderTop_Modulate);
        set.SetStageState(0, RenderStage_AlphaArg1, RenderTa_Texture);
        set.SetStageState(0, RenderStage_AlphaOp, RenderTop_SelectArg1);
        set.SetStageState(0, RenderStage_MipFilter, RenderFilter_None);
        LaterStages(set, 1, textures, false);
        set.End();
    }
    // Colour comes from the texture factor and alpha from the ramp texture, blended over the frame
    // buffer by that alpha. Coordinates are two components generated from the camera-space
    // position.
    if (m_FogPlane.GetState() != CDx8StateSet::State_Closed)
    {
        CDx8StateSet& set = m_FogPlane;
        set.Begin();
        set.SetRenderState(RenderState_Lighting, 0);
        set.SetRenderState(RenderState_AlphaTestEnable, 0);
        set.SetRenderState(RenderState_AlphaBlendEnable, 1);
        set.SetRenderState(RenderState_SrcBlend, RenderBlend_SrcAlpha);
        set.SetRenderState(RenderState_DestBlend, RenderBlend_InvSrcAlpha);
        CommonStage(set, 0, lodBias);
        set.SetStageState(0, RenderStage_ColorArg2, RenderTa_TFactor);
        set.SetStageState(0, RenderStage_ColorOp, RenderTop_SelectArg2);
        set.SetStageState(0, RenderStage_AlphaArg1, RenderTa_Texture);
        set.SetStageState(0, RenderStage_AlphaOp, RenderTop_SelectArg1);
        set.SetStageState(0, RenderStage_MipFilter, RenderFilter_Point);
        set.SetStageState(0, RenderStage_TexCoordIndex, RenderTci_CameraSpacePosition | 0);
        set.SetStageState(0, RenderStage_TextureTransformFlags, RenderTtff_Count2);
        LaterStages(set, 1, textures, false);
        set.End();
    }
}

// On a device loss only the built-in program's device shader and the projector program go. A full
// release also drops the smooth system program, both pixel programs and five state sets. The
// ramps, plain sets and fog-plane set are kept.
void Dx8ShadowResources::Release(CVisionViewportDx8& viewport, bool deviceLostOnly)
{
    // A program's device shaders are deleted and its record dropped; the
    // next use makes them again.
    auto dropVertex = [&](CMwNodRef<CPlugFileVsh>& file, bool keepFile)
    {
        if (!file)
            return;
        // The program's device variants are cleared on the device before the viewport's record of
        // the program is removed.
        if (Dx8VertexShaderVariants* variants = viewport.FindVertexShaderVariants(file.Get()))
            variants->Clear(viewport.GetDevice());
        viewport.VertexShaderRemove(file.Get(), 0, 0);
        if (!keepFile)
            file = nullptr;
    };
    // The built-in program keeps its file: only its device shader goes.
    dropVertex(m_VertexProgram, true);
    // The projector file is dropped even on a device loss, so the next Build loads it again from
    // its system file.
    dropVertex(m_ProjectorProgram, false);
    if (deviceLostOnly)
        return;
    dropVertex(m_ShadowSmoothProgram, false);
    for (CMwNodRef<CPlugFilePsh>* file : {&m_SmoothPixel, &m_SmoothLodPixel})
    {
        if (!*file)
            continue;
        // Removed from the viewport only if it is still listed there; the reference is dropped
        // either way, so Build makes and registers a new one.
        if (VisionFindResource(viewport.m_PixelShaderFiles, file->Get()) >= 0)
            viewport.PixelShaderRemove(file->Get(), 0, 0);
        *file = nullptr;
    }
    for (CDx8StateSet* set : {&m_SmoothPlain, &m_VertexProgramSet, &m_Smooth, &m_SmoothLod, &m_Overlay})
        set->Clear();
}

CPlugBitmap* Dx8ShadowResources::MakeGeneratedRamp()
{
    u8* texels = new u8[RampWidth * 4];
    for (u32 i = 0; i < RampWidth; ++i)
    {
        // The grey level is (1 − cos(i/(W−1)·π/2))·255, rising from 0 at the first texel to 255 at
        // the last. Halfway, at π/4, it is 0.293·255 ≈ 74. This needs RampWidth of at least 2 for
        // the division.
        const f32 angle =
            static_cast<f32>(i) / static_cast<f32>(RampWidth - 1) * std::numbers::pi_v<f32> / 2.f;
        const f32 grey = (1.f - std::cos(angle)) * 255.f;
        // The clamp keeps rounding just past 255 from wrapping in the cast.
        const u8 g = static_cast<u8>(std::clamp(grey, 0.f, 255.f));
        texels[4 * i + 0] = g;
        texels[4 * i + 1] = g;
        texels[4 * i + 2] = g;
        texels[4 * i + 3] = 255;
    }
    // The first texel is overwritten as white with alpha 0; every other texel is opaque.
    texels[0] = texels[1] = texels[2] = 255;
    texels[3] = 0;
    CPlugFileGen* image = new CPlugFileGen;
    image->GenPixels(RampWidth, 1, 4, texels);
    CPlugBitmap* bitmap = new CPlugBitmap;
    bitmap->SetImage(image);
    bitmap->SetMipMapOptions(false, false, false, false, false);
    return bitmap;
}

CPlugBitmap* Dx8ShadowResources::MakeDefaultFogRamp()
{
    u8* texels = new u8[FogRampWidth * 4];
    for (u32 i = 0; i < FogRampWidth; ++i)
    {
        texels[4 * i + 0] = texels[4 * i + 1] = texels[4 * i + 2] = 255;
        // Alpha equals the texel index, so texel 10 has alpha 10 on a white colour. The cast keeps
        // only the low byte, so indices from 256 would start again at 0.
        texels[4 * i + 3] = static_cast<u8>(i);
    }
    CPlugFileGen* image = new CPlugFileGen;
    image->GenPixels(FogRampWidth, 1, 4, texels);
    CPlugBitmap* bitmap = new CPlugBitmap;
    bitmap->SetImage(image);
    bitmap->SetMipMapOptions(false, false, false, false, false);
    return bitmap;
}

namespace
{
// The bitmap file of that name in the game's folders; none (and no log
// line) when it is not there.
CPlugBitmap* LoadBitmapFile(const char* name)
{
    CMwNod* nod = nullptr;
    // Fails to null when the load fails, yields nothing, or yields a node that is not a bitmap.
    if (!LoadNodByName(name, nod, CPlugBitmap::ClassId) || nod == nullptr ||
        !nod->IsKindOf(CPlugBitmap::ClassId))
        return nullptr;
    return static_cast<CPlugBitmap*>(nod);
}

} // namespace

CPlugBitmap* Dx8ShadowResources::GetRamp()
{
    // The ramp is made on first use: the file when present, otherwise the generated one. Release
    // never resets m_Ramp, so this choice is made once and kept.
    if (!m_Ramp)
    {
        CPlugBitmap* loaded = LoadBitmapFile(RampFileName);
        m_Ramp = loaded != nullptr ? loaded : MakeGeneratedRamp();
    }
    return m_Ramp.Get();
}

CPlugBitmap* Dx8ShadowResources::GetFogRamp()
{
    // Same lazy choice as GetRamp, between the fog ramp file and the default alpha ramp. The
    // result is cached in m_FogRamp.
    if (!m_FogRamp)
    {
        CPlugBitmap* loaded = LoadBitmapFile(FogRampFileName);
        m_FogRamp = loaded != nullptr ? loaded : MakeDefaultFogRamp();
    }
    return m_FogRamp.Get();
}
