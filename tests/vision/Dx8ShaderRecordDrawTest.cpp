// Drawing visuals with shader records on the recording backend: the draw
// trace, the light choice, double-sided lighting, the front depth range,
// colour patches, animated texture values, texture matrices, world and bone
// matrices, and the pass-by-pass draw with its kept registers.
#include "VisionVisualFixture.h"
#include "platform/render/RenderProfile.h"
#include "plug/image/PlugBitmapAddress.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/text/PlugFilePsh.h"
#include "plug/text/PlugFileVsh.h"
#include "plug/visual/PlugVisualTriangles.h"
#include "vision/Dx8DrawContext.h"
#include "vision/Dx8DrawSteps.h"
#include "vision/Dx8ShaderConstants.h"
#include "vision/Dx8ShaderRecord.h"
#include "vision/Dx8StateCache.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>

namespace
{
using Rec = CDx8ShaderRecord;

// A white point light of range 1, so distances in the light tests count in radii directly.
SRenderLight PointLight(f32 x, f32 y, f32 z)
{
    SRenderLight light{};
    light.m_Type = RenderLight_Point;
    light.m_Diffuse = {1.f, 1.f, 1.f, 1.f};
    light.m_Position = {x, y, z};
    light.m_Range = 1.f;
    return light;
}

// Compares the whole struct byte for byte, so a restored light matches only if every byte equals
// the saved copy.
bool SameLight(const SRenderLight& a, const SRenderLight& b)
{
    return std::memcmp(&a, &b, sizeof(SRenderLight)) == 0;
}

class Dx8ShaderRecordDraw : public VisionVisualFixture
{
protected:
    // Identity view and projection, a device-sized viewport, a depth range of 0.25 to 0.75 that
    // the bias test expects back after a draw, and one registered three-vertex visual that every
    // test draws through m_Context.
    Dx8ShaderRecordDraw()
    {
        V().PushView(CHmsView{});
        V().PushProjection(CHmsProjectionMatrix{});
        V().m_DeviceInfo.m_Width = Device().GetState().m_RenderTarget->GetWidth();
        V().m_DeviceInfo.m_Height = Device().GetState().m_RenderTarget->GetHeight();
        CHmsViewRect rect;
        rect.m_ZMin = 0.25f;
        rect.m_ZMax = 0.75f;
        V().PushViewRect(rect);
        auto* visual = WithVertices(new CPlugVisualTriangles, 3);
        visual->SetBBox({{0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}});
        m_Context.m_VisualRecord = Add(visual);
        m_Context.m_Model = &m_Model;
        // Setup calls are dropped from the log so each test counts only its own device calls.
        Device().ClearRecords();
    }
    // Undoes the raise made by NewProgramShader, a static that outlives the fixture.
    ~Dx8ShaderRecordDraw() override { CPlugShader::s_MaxPixelShaderVersion = 0; }

    // One directional light (device light 0) and these point lights after it.
    void SetLights(std::initializer_list<SRenderLight> points)
    {
        // A directional light along +z in device slot 0, also the viewport's only directional
        // entry.
        SRenderLight directional{};
        directional.m_Type = RenderLight_Directional;
        directional.m_Direction = {0.f, 0.f, 1.f};
        V().m_DirectionalLights = {{nullptr, directional}};
        Device().SetLight(0, directional);
        V().m_BallLights.clear();
        for (const SRenderLight& light : points)
        {
            // The slot is read before push_back, so the first point light goes to slot 1 and
            // m_BallLights index i matches device slot i + 1.
            Device().SetLight(1 + static_cast<u32>(V().m_BallLights.size()), light);
            V().m_BallLights.push_back({nullptr, light});
        }
        // Both counts start at 1 for the directional light; the light tests expect the lights-on
        // count to rise by the point lights a draw enables.
        V().m_AlwaysOnLightCount = 1;
        V().m_LightsOnCount = 1;
    }
    // Ambient and diffuse from the material, with white diffuse; m_Shaders keeps the reference so
    // the shader outlives the raw record RecordOf returns.
    CMwNodRef<CPlugShaderApply> NewLitShader()
    {
        CMwNodRef<CPlugShaderApply> shader(new CPlugShaderApply);
        shader->SetUseAmbientDiffuse(true, true);
        const f32 white[4] = {1.f, 1.f, 1.f, 1.f};
        shader->SetDiffuse(false, white);
        m_Shaders.push_back(shader);
        return shader;
    }
    // A shader whose pass runs a program loading VisualPrCamera (c0-c3) and
    // EyeInVisual (c4).
    CMwNodRef<CPlugShaderApply> NewProgramShader()
    {
        // Five registers per pass, c0 to c4, which the register counts in the program-pass tests
        // rely on.
        CPlugShader::s_MaxPixelShaderVersion = 0x101;
        m_Program = new CPlugFileVsh;
        m_Program->m_Loads.Add({Dx8Vc_VisualPrCamera, 0});
        m_Program->m_Loads.Add({Dx8Vc_EyeInVisual, 4});
        CMwNodRef<CPlugShaderApply> shader(new CPlugShaderApply);
        shader->SetPassVertexShader(0, m_Program.Get());
        m_Shaders.push_back(shader);
        return shader;
    }
    // Also makes this shader the context's, so later draws through m_Context use it.
    Rec& RecordOf(CPlugShader* shader)
    {
        m_Context.m_Shader = shader;
        return *static_cast<Rec*>(V().GetShaderRecord(shader, nullptr));
    }
    // The first pass is applied, then the whole draw runs, the same order the other whole draws in
    // these tests use.
    void DrawWith(Rec& record)
    {
        record.ApplyFirstPass();
        record.Draw(m_Context);
    }
    // Point-light slots enabled in the recorded device state, with slot 0 (the directional light)
    // left out, in the order of the recorded map.
    std::vector<u32> EnabledLights() const
    {
        std::vector<u32> on;
        for (const auto& [index, enabled] : m_Test.Recording().GetState().m_LightEnabled)
            if (enabled && index != 0)
                on.push_back(index);
        return on;
    }

    CHmsModelState m_Model;
    Dx8DrawContext m_Context;
    CMwNodRef<CPlugFileVsh> m_Program;
    std::vector<CMwNodRef<CPlugShaderApply>> m_Shaders;
};
} // namespace

TEST_F(Dx8ShaderRecordDraw, TraceKeepsEachStepOnlyWhileEnabled)
{
    Rec& record = RecordOf(NewLitShader().Get());
    // Any address serves as the draw's target; the trace stores it, and the first entry is checked
    // against it.
    int drawRecord = 0;
    m_Context.m_DrawRecord = &drawRecord;
    // Drawn with tracing off: nothing is traced, though this draw still counts among the three
    // device draws below.
    record.Draw(m_Context);
    EXPECT_TRUE(V().m_DrawTrace.empty());

    V().m_DrawTraceEnabled = true;
    record.Draw(m_Context);
    record.BeginPass(0, m_Context);
    record.DrawPass(m_Context);
    record.EndPass();
    const std::vector<SDx8DrawTraceEntry>& trace = V().m_DrawTrace;
    // One entry for each call made after tracing was turned on: Draw, BeginPass, DrawPass,
    // EndPass.
    ASSERT_EQ(trace.size(), 4u);
    const EDx8DrawOp ops[] = {EDx8DrawOp::Draw, EDx8DrawOp::BeginPass, EDx8DrawOp::DrawPass,
                              EDx8DrawOp::EndPass};
    // Draw is traced with pass -1 and the pass calls with pass index 0.
    const s32 passes[] = {-1, 0, 0, 0};
    for (u32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ(trace[i].m_Op, ops[i]) << i;
        EXPECT_EQ(trace[i].m_Record, &record) << i;
        EXPECT_EQ(trace[i].m_Pass, passes[i]) << i;
    }
    EXPECT_EQ(trace[0].m_Target, &drawRecord);
    EXPECT_EQ(record.m_CurrentPass, -1);
    // Two whole draws and one DrawPass, each giving one device draw.
    EXPECT_EQ(Device().GetDraws().size(), 3u);
}

TEST_F(Dx8ShaderRecordDraw, TheTwoNearestPointLightsWithinFiftyRadiiAreEnabled)
{
    // Device lights 1 to 4: 10, 20, 30 and 60 radii from the visual.
    SetLights({PointLight(10.f, 0.f, 0.f), PointLight(-20.f, 0.f, 0.f), PointLight(0.f, 30.f, 0.f),
               PointLight(60.f, 0.f, 0.f)});
    Rec& record = RecordOf(NewLitShader().Get());
    ASSERT_TRUE(record.HasFlag(Rec::Flag_Lit));
    DrawWith(record);
    // The two nearest lights, 10 and 20 away, sit in slots 1 and 2; the one 30 away loses to them,
    // and the one 60 away is beyond 50 radii.
    EXPECT_EQ(EnabledLights(), (std::vector<u32>{1, 2}));
    // Choices index m_BallLights, so 0 and 1 stand for device slots 1 and 2.
    EXPECT_EQ(m_Context.m_LightChoices[0], 0u);
    EXPECT_EQ(m_Context.m_LightChoices[1], 1u);
    EXPECT_EQ(V().m_LightsOnCount, 3u);

    // Moved next to the third light: the second goes off, the third on.
    m_Model.m_WorldLocation.SetTranslation(0.f, 25.f, 0.f);
    Device().ClearRecords();
    DrawWith(record);
    EXPECT_EQ(EnabledLights(), (std::vector<u32>{1, 3}));
    // Two calls: light 2 turned off and light 3 turned on; light 1, already on, is not sent again.
    EXPECT_EQ(Device().GetLog().Count("LightEnable"), 2u);
    EXPECT_EQ(V().m_LightsOnCount, 3u);

    // Only the far light in reach of nothing: none chosen, both off.
    SetLights({PointLight(60.f, 25.f, 0.f)});
    DrawWith(record);
    EXPECT_EQ(m_Context.m_LightChoices[0], Dx8DrawContext::NoLight);
    EXPECT_TRUE(EnabledLights().empty());
}

TEST_F(Dx8ShaderRecordDraw, StaticLightingKeepsItsChoiceWhileLightingIsOn)
{
    SetLights({PointLight(10.f, 0.f, 0.f), PointLight(0.f, 30.f, 0.f)});
    CMwNodRef<CPlugShaderApply> shader = NewLitShader();
    shader->SetStaticLighting(true);
    Rec& record = RecordOf(shader.Get());
    // With lighting on, the choice from the first draw is kept.
    V().m_Lighting = 1;
    DrawWith(record);
    // At (0, 29, 0) the second light is 1 away and the first about 30.7, yet the choice stays 0.
    m_Model.m_WorldLocation.SetTranslation(0.f, 29.f, 0.f);
    DrawWith(record);
    EXPECT_EQ(m_Context.m_LightChoices[0], 0u);
    // With lighting off the choice is made again, and the nearer second light wins.
    V().m_Lighting = 0;
    DrawWith(record);
    EXPECT_EQ(m_Context.m_LightChoices[0], 1u);
}

TEST_F(Dx8ShaderRecordDraw, DoubleSidedLitVisualIsDrawnTwiceWithTheLightsRestored)
{
    SetLights({PointLight(10.f, 0.f, 0.f), PointLight(-7.f, 3.f, 0.f)});
    CMwNodRef<CPlugShaderApply> shader = NewLitShader();
    shader->SetIsDoubleSided(true);
    Rec& record = RecordOf(shader.Get());
    ASSERT_TRUE(record.HasFlag(Rec::Flag_DoubleSidedLighting));
    m_Model.m_WorldLocation.SetTranslation(1.1f, 0.3f, 0.f);
    // Copied before the draw so every device light can be compared after it.
    const auto before = Device().GetState().m_Lights;
    DrawWith(record);

    const auto& draws = Device().GetDraws();
    ASSERT_EQ(draws.size(), 2u);
    // Front faces drawn with the view's cull mode, then back faces with the opposite mode and
    // mirrored lights.
    EXPECT_EQ(draws[0].m_State.m_RenderStates[RenderState_CullMode], V().m_CullMode);
    EXPECT_EQ(draws[1].m_State.m_RenderStates[RenderState_CullMode], V().m_OppositeCullMode);
    const auto& mirrored = draws[1].m_State.m_Lights;
    // The directional light's +z direction is flipped.
    EXPECT_FLOAT_EQ(mirrored.at(0).m_Direction.z, -1.f);
    // Light 1 mirrored through the centre (1.1, 0.3, 0).
    EXPECT_FLOAT_EQ(mirrored.at(1).m_Position.x, 2.f * 1.1f - 10.f);
    // Mirroring is 2c - p, so y becomes 2 × 0.3 - 0 = 0.6.
    EXPECT_FLOAT_EQ(mirrored.at(1).m_Position.y, 0.6f);
    // Light 2 at x -7 goes to 2 × 1.1 + 7 = 9.2.
    EXPECT_FLOAT_EQ(mirrored.at(2).m_Position.x, 2.f * 1.1f + 7.f);

    const auto& after = Device().GetState().m_Lights;
    // After the draw every light is byte-identical to before, and the cull mode is back to the
    // view's.
    for (const auto& [index, light] : before)
        EXPECT_TRUE(SameLight(after.at(index), light)) << index;
    EXPECT_EQ(Device().GetState().m_RenderStates[RenderState_CullMode], V().m_CullMode);
}

TEST_F(Dx8ShaderRecordDraw, BiasZ31DrawsAtTheFrontOfTheDepthRangeAndRestoresIt)
{
    CMwNodRef<CPlugShaderApply> shader = NewLitShader();
    shader->SetBiasZ(31);
    Rec& record = RecordOf(shader.Get());
    // Checked once through a whole draw and once through an explicit pass.
    for (bool byPass : {false, true})
    {
        Device().ClearRecords();
        if (byPass)
        {
            record.BeginPass(0, m_Context);
            record.DrawPass(m_Context);
            record.EndPass();
        }
        else
            DrawWith(record);
        ASSERT_EQ(Device().GetDraws().size(), 1u) << byPass;
        const SRenderViewport& drawn = Device().GetDraws()[0].m_State.m_Viewport;
        // Min and max depth both 0 put every fragment at the front of the depth range.
        EXPECT_EQ(drawn.m_MinZ, 0.f) << byPass;
        EXPECT_EQ(drawn.m_MaxZ, 0.f) << byPass;
        // The device viewport gets the view rect's 0.25 to 0.75 back after the draw, and the view
        // rect itself stays unchanged.
        EXPECT_EQ(Device().GetState().m_Viewport.m_MinZ, 0.25f) << byPass;
        EXPECT_EQ(Device().GetState().m_Viewport.m_MaxZ, 0.75f) << byPass;
        EXPECT_EQ(V().GetTopViewRect()->m_ZMin, 0.25f);
    }
}

TEST_F(Dx8ShaderRecordDraw, PassSavesTheFogStatesAndRestoresTheModesOnly)
{
    Rec& record = RecordOf(NewLitShader().Get());
    Dx8StateCache::SetRenderState(RenderState_FogEnable, 1);
    Dx8StateCache::SetRenderState(RenderState_FogVertexMode, RenderFog_Linear);
    Dx8StateCache::SetRenderState(RenderState_FogTableMode, RenderFog_Exp);
    record.BeginPass(0, m_Context);
    // BeginPass saves the fog enable it finds.
    EXPECT_EQ(record.m_SavedFogEnable, 1u);
    Dx8StateCache::SetRenderState(RenderState_FogEnable, 0);
    Dx8StateCache::SetRenderState(RenderState_FogVertexMode, RenderFog_None);
    Dx8StateCache::SetRenderState(RenderState_FogTableMode, RenderFog_None);
    // EndPass puts both fog modes back but leaves the enable at 0, though 1 was saved.
    record.EndPass();
    EXPECT_EQ(Dx8StateCache::GetRenderState(RenderState_FogEnable), 0u);
    EXPECT_EQ(Dx8StateCache::GetRenderState(RenderState_FogVertexMode), u32{RenderFog_Linear});
    EXPECT_EQ(Dx8StateCache::GetRenderState(RenderState_FogTableMode), u32{RenderFog_Exp});

    // A pass the record does not have is not set up, and its end restores nothing.
    record.BeginPass(record.GetPassCount(), m_Context);
    Dx8StateCache::SetRenderState(RenderState_FogVertexMode, RenderFog_Exp2);
    record.EndPass();
    EXPECT_EQ(Dx8StateCache::GetRenderState(RenderState_FogVertexMode), u32{RenderFog_Exp2});
}

TEST_F(Dx8ShaderRecordDraw, ColourAnimationPatchesPassZeroWithoutARebuild)
{
    // Lit: the material's diffuse; unlit with an emissive colour: the texture factor.
    for (bool lit : {true, false})
    {
        CMwNodRef<CPlugShaderApply> shader = NewLitShader();
        const f32 emissive[3] = {1.f, 0.5f, 0.f};
        if (!lit)
        {
            shader->SetUseAmbientDiffuse(false, false);
            shader->SetEmissive(true, emissive, false);
        }
        // The record is built here from the first colours; the colours set below change values
        // only.
        Rec& record = RecordOf(shader.Get());
        ASSERT_EQ(record.HasFlag(Rec::Flag_Lit), lit);
        const f32 diffuse[4] = {0.2f, 0.4f, 0.6f, 0.5f};
        const f32 orange[3] = {0.f, 1.f, 0.5f};
        if (lit)
            shader->SetDiffuse(false, diffuse);
        else
            shader->SetEmissive(true, orange, false);
        // ProcessDirtyShaders must keep the same record object, as the assert checks, so the new
        // colours reach the device only through the patch at apply time.
        shader->SetDirty(false, true); // what a colour animation reports
        // Cleared so the apply below is not treated as a repeat of the last applied record.
        V().m_LastAppliedShaderRecord = nullptr;
        V().ProcessDirtyShaders();
        ASSERT_EQ(V().FindShaderRecord(shader.Get()), &record) << lit;

        record.ApplyFirstPass();
        // Applying the first pass consumes the value-change flag.
        EXPECT_FALSE(shader->HasFlag(CPlugShader::Flag_IsValueChanged));
        if (lit)
        {
            const SRenderMaterial& material = Device().GetState().m_Material;
            EXPECT_FLOAT_EQ(material.m_Diffuse.g, 0.4f);
            EXPECT_FLOAT_EQ(material.m_Diffuse.a, 0.5f);
        }
        else
        {
            // Emissive (0, 1, 0.5) packed as ARGB: alpha FF, red 00, green FF, and blue 0.5 × 255
            // = 127.5, truncated to 7F.
            EXPECT_EQ(Device().GetState().m_RenderStates[RenderState_TextureFactor], 0xFF00FF7Fu);
        }
    }
}

TEST_F(Dx8ShaderRecordDraw, FxValueKindsSetFactorsAndStageStates)
{
    struct SCase
    {
        u32 m_Key;
        f32 m_Values[4];
        f32 m_Scale;
        u32 m_Factor; // 0: unchanged
    };
    V().m_ZoneLightLevel = 0.25f;
    // Key 0 returns value 0 as the scale and leaves the factor; key 1 packs (0.2, 0.8, 0.4) as
    // 0xCC33CC66, the alpha byte CC being 0.8 × 255 = 204 like green; key 2 sets only stage
    // states; key 3 packs 0.5 as 7F in all four bytes.
    const SCase cases[] = {
        {0, {3.f, 0.f, 0.f, 0.f}, 3.f, 0},
        {1, {0.2f, 0.8f, 0.4f, 0.f}, 1.f, 0xCC33CC66u},
        {2, {2.f, 0.5f, 0.f, 0.f}, 1.f, 0},
        {3, {0.5f, 0.f, 0.f, 0.f}, 1.f, 0x7F7F7F7Fu},
        {3, {0.5f, 0.f, 0.f, 1.f}, 1.f, 0x3F3F3F3Fu}, // the zone's light level
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CPlugBitmapAddress> address(new CPlugBitmapAddress);
        address->AddOrRemoveFxValue(c.m_Key, true);
        std::memcpy(address->FindFxValue(c.m_Key), c.m_Values, sizeof(c.m_Values));
        // Cleared to 0 so an unchanged factor reads 0.
        Dx8StateCache::SetRenderState(RenderState_TextureFactor, 0);
        EXPECT_EQ(Dx8ApplyFxValues(V(), 2, *address), c.m_Scale) << c.m_Key;
        EXPECT_EQ(Dx8StateCache::GetRenderState(RenderState_TextureFactor), c.m_Factor) << c.m_Key;
        if (c.m_Key == 1)
        {
            // The alpha taken from green is also written back into the value's fourth lane.
            EXPECT_FLOAT_EQ(address->FindFxValue(1)[3], 0.8f);
        }
        if (c.m_Key == 2)
        {
            // Stage 2's bump luminance scale comes from value 0, and both diagonal matrix entries
            // from value 1.
            EXPECT_EQ(Dx8StateCache::GetStageState(2, RenderStage_BumpEnvLScale), std::bit_cast<u32>(2.f));
            EXPECT_EQ(Dx8StateCache::GetStageState(2, RenderStage_BumpEnvMat00), std::bit_cast<u32>(0.5f));
            EXPECT_EQ(Dx8StateCache::GetStageState(2, RenderStage_BumpEnvMat11), std::bit_cast<u32>(0.5f));
        }
    }
    // A locked factor stays.
    CMwNodRef<CPlugBitmapAddress> address(new CPlugBitmapAddress);
    address->AddOrRemoveFxValue(1, true);
    // Locked to a value the fx write must not replace; it is unlocked afterwards so the state is
    // writable again.
    Dx8StateCache::LockRenderState(RenderState_TextureFactor, 0x12345678u);
    Dx8ApplyFxValues(V(), 0, *address);
    EXPECT_EQ(Dx8StateCache::GetRenderState(RenderState_TextureFactor), 0x12345678u);
    Dx8StateCache::UnlockRenderState(RenderState_TextureFactor);
}

TEST_F(Dx8ShaderRecordDraw, TextureMatrixOfEachGeneration)
{
    // The camera turned a quarter about z (x to y) at (5, 0, 0); scale 2.
    GmIso4 camera = GmIso4Identity;
    // A quarter turn in radians, acos(-1) being pi.
    camera.RotateZ(std::acos(-1.f) / 2.f);
    camera.SetTranslation(5.f, 0.f, 0.f);
    struct SCase
    {
        u32 m_Generate;
        bool m_Cube;
        bool m_Iso3; // translation (8, 4)
        f32 m_In[4];
        f32 m_U, m_V;
    };
    const f32 pos[4] = {1.f, 2.f, 3.f, 1.f};    // camera space: world (3, 1, 3)
    const f32 normal[4] = {1.f, 0.f, 0.f, 1.f}; // camera space: world (0, 1, 0)
    const f32 uv[4] = {16.f, 8.f, 1.f, 0.f};
    // Generation 0 passes u and v through, plus the (8, 4) translation when the 2D transform is on
    // (0.25 + 8 = 8.25); positions or normals feed the other generations, and only generation 7 is
    // also tried on a cube map, where its u moves from 0.5 to 0.
    const SCase cases[] = {
        {0, false, false, {0.25f, 0.5f, 1.f, 0.f}, 0.25f, 0.5f},
        {0, false, true, {0.25f, 0.5f, 1.f, 0.f}, 8.25f, 4.5f},
        {1, false, false, {pos[0], pos[1], pos[2], pos[3]}, 1.f, 2.f},
        {2, false, false, {pos[0], pos[1], pos[2], pos[3]}, 6.f, 2.f},
        {3, false, false, {pos[0], pos[1], pos[2], pos[3]}, 6.f, 2.f},
        {4, false, false, {pos[0], pos[1], pos[2], pos[3]}, 6.f, 6.f},
        {5, false, false, {pos[0], pos[1], pos[2], pos[3]}, 2.f, 6.f},
        {6, false, false, {normal[0], normal[1], normal[2], normal[3]}, 1.f, 0.f},
        {7, false, false, {normal[0], normal[1], normal[2], normal[3]}, 0.5f, 1.f},
        {7, true, false, {normal[0], normal[1], normal[2], normal[3]}, 0.f, 1.f},
        {8, false, false, {normal[0], normal[1], normal[2], normal[3]}, 1.f, 0.f},
        {9, false, false, {normal[0], normal[1], normal[2], normal[3]}, 0.5f, 1.f},
        {10, false, false, {normal[0], normal[1], normal[2], normal[3]}, 0.5f, 0.f},
        {11, false, false, {normal[0], normal[1], normal[2], normal[3]}, 0.5f, 1.f},
        {12, false, false, {pos[0], pos[1], pos[2], pos[3]}, 2.f, (2.f * 3.f + 1.f - 3.f) / std::sqrt(6.f)},
        {13, false, true, {uv[0], uv[1], uv[2], uv[3]}, 1.5f, 1.5f},
    };
    CMwNodRef<CPlugBitmap> bitmap(WithImage(new CPlugBitmap, 16, 8));
    CMwNodRef<CPlugBitmap> cube(WithImage(new CPlugBitmap, 16, 8));
    // The cube flag is the only difference between the two bitmaps.
    cube->SetFlags(cube->GetFlags() | CPlugBitmap::Flag_CubeMap);
    for (const SCase& c : cases)
    {
        CMwNodRef<CPlugBitmapAddress> address(new CPlugBitmapAddress);
        address->SetBitmap(c.m_Cube ? cube.Get() : bitmap.Get());
        address->SetGenerateUV(c.m_Generate, false);
        if (c.m_Iso3)
        {
            address->EnableUVTransfo(true, true);
            address->GetTexCoordTransfo()->SetIdentity();
            address->GetTexCoordTransfo()->SetTranslation({8.f, 4.f});
        }
        // Texture scale 2 and a 640 by 480 target.
        const GmMat4 m = Dx8ComputeTextureMatrix(*address, camera, 2.f, 640.f, 480.f);
        f32 out[2];
        // Applies the matrix to m_In as a row vector: out[col] sums In[row] × m[4 × row + col]
        // over the rows, for the u and v columns only.
        for (u32 col = 0; col < 2; ++col)
        {
            out[col] = 0.f;
            for (u32 row = 0; row < 4; ++row)
                out[col] += c.m_In[row] * m.m[4 * row + col];
        }
        EXPECT_NEAR(out[0], c.m_U, 1e-3f) << "generate " << c.m_Generate << " cube " << c.m_Cube;
        EXPECT_NEAR(out[1], c.m_V, 1e-3f) << "generate " << c.m_Generate << " cube " << c.m_Cube;
    }
}

TEST_F(Dx8ShaderRecordDraw, WorldMatricesByTheVisualsSkin)
{
    CPlugVisual* visual = m_Context.m_VisualRecord->m_Visual;
    m_Model.m_WorldLocation.SetTranslation(0.f, 0.f, 7.f);

    // Unskinned: only when the model matrix changed.
    Dx8SetWorldMatrices(V(), m_Context);
    // The first call sends the world matrix and clears the changed flag, so the repeat below sends
    // nothing.
    EXPECT_FALSE(m_Context.m_IsModelMatrixChanged);
    ASSERT_EQ(Device().GetLog().Count("SetTransform"), 1u);
    // The world matrix is row-major, so m[14] is the z translation, 7.
    EXPECT_FLOAT_EQ(Device().GetState().m_Transforms.at(RenderTransform_World).m[14], 7.f);
    Dx8SetWorldMatrices(V(), m_Context);
    EXPECT_EQ(Device().GetLog().Count("SetTransform"), 1u);

    // Skinned on the device: three bind matrices, a skeleton of two bones
    // whose second bind entry names a bone outside it.
    visual->SetSkinCode(2);
    visual->GetSkinBindLocations().SetCount(3);
    for (u32 i = 0; i < 3; ++i)
    {
        visual->GetSkinBindLocations()[i] = GmIso4Identity;
        // Bind matrix i is translated along x by i + 1.
        visual->GetSkinBindLocations()[i].SetTranslation(f32(i + 1), 0.f, 0.f);
    }
    V().m_SkeletonBones.assign(2, GmIso4Identity);
    V().m_SkeletonBones[1].SetTranslation(0.f, 10.f, 0.f);
    // Entry i names the bone for bind matrix i: bind 0 uses bone 0, bind 1 uses bone 5, outside
    // the two bones, and bind 2 uses bone 1; the fourth entry has no bind matrix.
    V().m_SkeletonBindBones = {0, 5, 1, 0};
    Device().ClearRecords();
    Dx8SetWorldMatrices(V(), m_Context);
    EXPECT_EQ(Dx8StateCache::GetRenderState(RenderState_VertexBlend), 1u);
    EXPECT_EQ(Dx8StateCache::GetRenderState(RenderState_IndexedVertexBlendEnable), 1u);
    const auto& transforms = Device().GetState().m_Transforms;
    // Two transforms, since bind 1, whose bone is out of range, gets none.
    EXPECT_EQ(Device().GetLog().Count("SetTransform"), 2u);
    EXPECT_FLOAT_EQ(transforms.at(RenderTransformWorld(0)).m[12], 1.f);
    // World 2 combines bind 2's x translation of 3 with bone 1's y translation of 10.
    EXPECT_FLOAT_EQ(transforms.at(RenderTransformWorld(2)).m[12], 3.f);
    EXPECT_FLOAT_EQ(transforms.at(RenderTransformWorld(2)).m[13], 10.f);

    // Skinned in software: blending off and the model matrix.
    V().m_IsSkinningDoneByKernova = 1;
    Device().ClearRecords();
    Dx8SetWorldMatrices(V(), m_Context);
    EXPECT_EQ(Dx8StateCache::GetRenderState(RenderState_VertexBlend), 0u);
    EXPECT_EQ(Dx8StateCache::GetRenderState(RenderState_IndexedVertexBlendEnable), 0u);
    EXPECT_EQ(Device().GetLog().Count("SetTransform"), 1u);
    V().m_SkeletonBindBones.clear();
    V().m_SkeletonBones.clear();
}

TEST_F(Dx8ShaderRecordDraw, DrawPassKeepsTheRegistersOfTheFirstPassForTheLaterOnes)
{
    CMwNodRef<CPlugShaderApply> shader = NewProgramShader();
    // The pixel program loads two registers.
    CMwNodRef<CPlugFilePsh> pixel(new CPlugFilePsh);
    pixel->m_Loads.Add({Dx8Pc_LightAmbient, 0});
    pixel->m_Loads.Add({Dx8Pc_Fx1Value, 1});
    shader->SetPassPixelShader(0, pixel.Get());
    CPlugFilePsh::s_Fx1Value = {0.1f, 0.2f, 0.3f, 0.4f};
    // Solid gives one pass and SolidWired two, as the pass-count assert checks.
    for (u32 fillMode : {u32{CPlugShader::FillMode_Solid}, u32{CPlugShader::FillMode_SolidWired}})
    {
        shader->SetFillMode(fillMode);
        // Rebuilds the record after the fill-mode change so its pass count follows it.
        V().ProcessDirtyShaders();
        Rec& record = RecordOf(shader.Get());
        ASSERT_TRUE(record.HasFlag(Rec::Flag_VertexShaderPass));
        const u32 passes = record.GetPassCount();
        ASSERT_EQ(passes, fillMode == CPlugShader::FillMode_Solid ? 1u : 2u);

        Dx8ConstantBuffer& buffer = Dx8ShaderConstants::GetPassBuffer();
        // Emptied, then given 3 registers that stand for an earlier visual's, so the expected
        // counts are 3 plus this draw's.
        Dx8ShaderConstants::ResetPassBuffer();
        Dx8ShaderConstants::Append(buffer, 3); // an earlier visual's registers
        m_Model.m_WorldLocation.SetTranslation(1.f, 2.f, 3.f);
        record.BeginPass(0, m_Context);
        record.DrawPass(m_Context);
        record.EndPass();
        if (passes == 1)
        {
            // A single pass gives its registers back at once.
            EXPECT_EQ(buffer.GetCount(), 3u);
            continue;
        }
        // 3 earlier registers + 5 vertex + 2 pixel = 10, with this draw's starting at index 3.
        EXPECT_EQ(buffer.GetCount(), 10u);
        EXPECT_EQ(m_Context.GetFirstRegister(), 3u);
        EXPECT_EQ(m_Context.GetVertexConstantCount(), 5u);
        EXPECT_EQ(m_Context.GetPixelConstantCount(), 2u);

        // The later pass sends the same registers again from c0.
        m_Model.m_WorldLocation.SetTranslation(9.f, 9.f, 9.f);
        Device().ClearRecords();
        record.BeginPass(1, m_Context);
        record.DrawPass(m_Context);
        record.EndPass();
        const SRenderCall* call = Device().GetLog().Last("SetVertexShaderConstant");
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(call->m_Args, (std::vector<uint64_t>{0, 5}));
        const auto& sent = Device().GetState().m_VertexConstants;
        // Row 0's w is the first pass's x translation, 1, not 9.
        EXPECT_FLOAT_EQ(sent[0][3], 1.f);  // visual-to-clip of the first pass
        // EyeInVisual z of -3 comes from the first-pass position (1, 2, 3), not -9.
        EXPECT_FLOAT_EQ(sent[4][2], -3.f); // EyeInVisual of the first pass
        EXPECT_EQ(Device().GetLog().Last("SetPixelShaderConstant")->m_Args, (std::vector<uint64_t>{0, 2}));
        // Fx1Value's fourth lane lands in pixel register 1.
        EXPECT_FLOAT_EQ(Device().GetState().m_PixelConstants[1][3], 0.4f);
        EXPECT_EQ(Device().GetDraws().size(), 1u);
    }
    V().RemoveAllResources(0);
}

TEST_F(Dx8ShaderRecordDraw, DynamicBitmapsDueThisFrameAreQueuedOnce)
{
    struct SCase
    {
        u32 m_Kind;
        std::function<void(CPlugBitmap&)> m_Set;
        bool m_Queued;
    };
    CMwNodRef<CPlugBitmap> source(WithImage(new CPlugBitmap));
    // A copy without sources, a blend with only a source, and a video are not queued; a copy with
    // a source, a blend with weight 0.5, and a render target with its default flags are; clearing
    // the render record's two low flag bits takes it off the queue.
    const SCase cases[] = {
        {CPlugBitmap::Kind_Copy, [](CPlugBitmap&) {}, false},
        {CPlugBitmap::Kind_Copy,
         [&](CPlugBitmap& b) {
             b.GetCopyRecord()->m_Sources.Add({source.Get(), 0, 0, 0});
         },
         true},
        {CPlugBitmap::Kind_Blend, [&](CPlugBitmap& b) { b.GetBlendRecord()->m_Source = source.Get(); },
         false},
        {CPlugBitmap::Kind_Blend,
         [&](CPlugBitmap& b)
         {
             b.GetBlendRecord()->m_Source = source.Get();
             b.GetBlendRecord()->m_Weight = 0.5f;
         },
         true},
        {CPlugBitmap::Kind_Video, [](CPlugBitmap&) {}, false},
        {CPlugBitmap::Kind_RenderTarget, [](CPlugBitmap&) {}, true}, // drawn each frame
        {CPlugBitmap::Kind_RenderTarget, [](CPlugBitmap& b) { b.GetRenderRecord()->m_Flags &= ~3u; }, false},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CPlugBitmap> bitmap(WithImage(new CPlugBitmap));
        bitmap->SetDynamicKind(c.m_Kind);
        CMwNodRef<CPlugShaderApply> shader = NewLitShader();
        shader->AddBitmapApply(bitmap.Get(), GxTexOp_Modulate, 0);
        Rec& record = RecordOf(shader.Get());
        c.m_Set(*bitmap); // after the upload, which asks a once-target for a render
        V().m_PendingBitmaps.clear();
        // An empty queue and no last applied record, so the two draws below start from a fresh
        // apply.
        V().m_LastAppliedShaderRecord = nullptr;
        DrawWith(record);
        // Drawn twice; the at-most-one check shows that a due bitmap is queued once.
        DrawWith(record);
        const bool queued = VisionFindResource(V().m_PendingBitmaps, bitmap.Get()) >= 0;
        EXPECT_EQ(queued, c.m_Queued) << "kind " << c.m_Kind;
        EXPECT_LE(V().m_PendingBitmaps.size(), 1u);

        // The record applied last prepares nothing more.
        V().m_PendingBitmaps.clear();
        DrawWith(record);
        EXPECT_TRUE(V().m_PendingBitmaps.empty()) << "kind " << c.m_Kind;
    }
}

TEST_F(Dx8ShaderRecordDraw, VertexProgramPassesAppendToTheDrawBufferAndSendFromC0)
{
    CMwNodRef<CPlugShaderApply> shader = NewProgramShader();
    // SolidWired gives the record two passes.
    shader->SetFillMode(CPlugShader::FillMode_SolidWired);
    Rec& record = RecordOf(shader.Get());
    ASSERT_TRUE(record.HasFlag(Rec::Flag_VertexShaderPass));
    ASSERT_EQ(record.GetPassCount(), 2u);
    m_Model.m_WorldLocation.SetTranslation(1.f, 2.f, 3.f);
    DrawWith(record);
    // Two passes of five registers each, appended to the draw buffer: 10.
    EXPECT_EQ(Dx8ShaderConstants::GetDrawBuffer().GetCount(), 10u);
    EXPECT_EQ(Device().GetDraws().size(), 2u);
    EXPECT_EQ(Device().GetLog().Count("SetVertexShaderConstant"), 2u);
    // Each pass sends its five registers from c0.
    EXPECT_EQ(Device().GetLog().Last("SetVertexShaderConstant")->m_Args, (std::vector<uint64_t>{0, 5}));
    // No world matrix is sent for a program draw.
    EXPECT_EQ(Device().GetLog().Count("SetTransform"), 0u);
}
