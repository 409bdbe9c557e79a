// Vertex- and pixel-shader constants on the recording backend: the gathered
// defaults, the register layouts, the sprite-path keys, vertex fog and its
// register, and what a pass sends.
#include "vision/Dx8ShaderConstants.h"
#include "VisionTestViewport.h"
#include "anim/FuncKeysPath.h"
#include "hms/HmsZone.h"
#include "platform/render/RenderProfile.h"
#include "platform/render/RenderTypes.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderSpritePath.h"
#include "plug/text/PlugFileVsh.h"
#include "vision/Dx8DrawContext.h"
#include "vision/Dx8ShaderRecord.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace
{
namespace Sc = Dx8ShaderConstants;

// Checks all four lanes of a register within 1e-5 and tags each failure with what, so a loop over
// several registers reports which one differs.
void ExpectRegister(const GmVec4& got, f32 x, f32 y, f32 z, f32 w, const char* what = "")
{
    EXPECT_NEAR(got.x, x, 1e-5f) << what;
    EXPECT_NEAR(got.y, y, 1e-5f) << what;
    EXPECT_NEAR(got.z, z, 1e-5f) << what;
    EXPECT_NEAR(got.w, w, 1e-5f) << what;
}

// A viewport with a camera at the world origin (identity view and
// projection) and the drawn visual placed at (1, 2, 3).
struct SConstantsFixture
{
    SVisionTestViewport m_View{RenderProfilePc2()};
    Dx8DrawContext m_Context;
    Dx8ConstantBuffer m_Buffer;

    // With identity view and projection the camera sits at the world origin, so a point's
    // visual-space coordinates are its world ones minus (1, 2, 3); the expected registers below
    // are worked out that way.
    SConstantsFixture()
    {
        CHmsModelState model;
        model.m_WorldLocation.SetTranslation(1.f, 2.f, 3.f);
        m_View->PushModel(model);
        m_View->PushView(CHmsView{});
        m_View->PushProjection(CHmsProjectionMatrix{});
        GmFrustum frustum;
        // Horizontal slopes -1 to 1, vertical -0.5 to 0.5, near 1 and far 100; the vertical spread
        // of 1 gives the 0.5 sprite scale checked in the first test.
        frustum.SetPerspective(-1.f, -0.5f, 1.f, 0.5f, 1.f, 100.f);
        m_View->PushFrustum(frustum);
    }
    // Gathers from the fixture's viewport and draw context; tests that need a shader's own values,
    // such as a sprite path, pass that shader.
    Dx8ConstantInputs Gather(CPlugShader* shader = nullptr)
    {
        return Sc::Gather(*m_View.m_Viewport.Get(), shader, m_Context);
    }
};
} // namespace

TEST(Dx8ShaderConstants, WithoutLightsThePointLightsTakeTheirDefaultsInVisualSpace)
{
    SConstantsFixture f;
    const Dx8ConstantInputs in = f.Gather();
    // Each kind appends in call order, so the six registers land at indices 0 to 5 in the order of
    // this list.
    for (u32 kind : {Dx8Vc_LightB1PosRad2, Dx8Vc_LightB1RgbIRad2, Dx8Vc_LightD1Dir, Dx8Vc_LightD1Rgb,
                     Dx8Vc_EyeInVisual, Dx8Vc_DistortGeometry})
        Sc::AppendVertexConstant(f.m_Buffer, kind, in);
    ASSERT_EQ(f.m_Buffer.GetCount(), 6u);
    // Taken back through the (1, 2, 3) offset, the expected position is world (0, 10, 0); its w of
    // 25 and the 1/25 in the next register both come from the same squared radius.
    ExpectRegister(f.m_Buffer[0], -1.f, 8.f, -3.f, 25.f, "LightB1PosRad2");
    ExpectRegister(f.m_Buffer[1], 0.f, 0.f, 0.f, 1.f / 25.f, "LightB1RgbIRad2");
    ExpectRegister(f.m_Buffer[2], 1.f, 0.f, 0.f, 1.f, "LightD1Dir");
    ExpectRegister(f.m_Buffer[3], 0.f, 0.f, 0.f, 1.f, "LightD1Rgb");
    // The eye at the world origin, seen from a visual placed at (1, 2, 3).
    ExpectRegister(f.m_Buffer[4], -1.f, -2.f, -3.f, 1.f, "EyeInVisual");
    ExpectRegister(f.m_Buffer[5], -1.f, -2.f, -3.f, 1.f, "DistortGeometry");
    EXPECT_FLOAT_EQ(in.m_SpriteScale, 0.5f); // half the spread of the vertical slopes
}

TEST(Dx8ShaderConstants, LightDirectionIsNormalisedUnlessAlmostZero)
{
    SConstantsFixture f;
    Dx8ConstantInputs in = f.Gather();
    // Length 5, so the normalised direction is (0, 0.6, 0.8).
    in.m_DirectionalDirection = {0.f, 3.f, 4.f};
    Sc::AppendVertexConstant(f.m_Buffer, Dx8Vc_LightD1Dir, in);
    // A length of 1e-6 counts as almost zero, so the register keeps the raw vector instead of
    // dividing by it.
    in.m_DirectionalDirection = {1e-6f, 0.f, 0.f};
    Sc::AppendVertexConstant(f.m_Buffer, Dx8Vc_LightD1Dir, in);
    ExpectRegister(f.m_Buffer[0], 0.f, 0.6f, 0.8f, 1.f);
    EXPECT_FLOAT_EQ(f.m_Buffer[1].x, 1e-6f);
}

TEST(Dx8ShaderConstants, SpritePathKeysFillExactlyTheReservedRegisters)
{
    struct SCase
    {
        u32 m_Keys;
        f32 m_KeyCount;
    };
    // m_KeyCount is the value expected in the count register: fewer than two keys read as 2 (the
    // defaults), 3 stays 3, and 40 is cut to the 30 key registers.
    for (const SCase c : {SCase{0, 2.f}, SCase{1, 2.f}, SCase{3, 3.f}, SCase{40, 30.f}})
    {
        SConstantsFixture f;
        CMwNodRef<CPlugShaderSpritePath> shader(new CPlugShaderSpritePath);
        CMwNodRef<CFuncKeysPath> path(new CFuncKeysPath);
        // Key times and translations are sized together; only the translations are filled, with
        // key i at (i, 2i, 5).
        path->GetXs().SetCount(c.m_Keys);
        path->GetTranslations().SetCount(c.m_Keys);
        for (u32 i = 0; i < c.m_Keys; ++i)
            path->GetTranslations()[i] = {f32(i), 2.f * f32(i), 5.f};
        shader->SetFuncKeysPath(path.Get());
        const Dx8ConstantInputs in = f.Gather(shader.Get());
        Sc::AppendVertexConstant(f.m_Buffer, Dx8Vc_KeyCount, in);
        Sc::AppendVertexConstant(f.m_Buffer, Dx8Vc_KeyPositions, in);
        Sc::AppendVertexConstant(f.m_Buffer, Dx8Vc_Time, in);
        // One count register, then 30 key registers whatever the key count, then the single Time
        // register: 32 in all.
        ASSERT_EQ(f.m_Buffer.GetCount(), 32u) << c.m_Keys;
        ExpectRegister(f.m_Buffer[0], c.m_KeyCount, 0.f, 0.f, 1.f, "KeyCount");
        if (c.m_Keys < 2)
        {
            // Key i sits in register 1 + i; with fewer than two keys the two default keys fill
            // registers 1 and 2.
            ExpectRegister(f.m_Buffer[1], 1.f, 0.f, 0.f, 1.f, "default key 0");
            ExpectRegister(f.m_Buffer[2], 0.f, 0.f, 1.f, 1.f, "default key 1");
        }
        else
            ExpectRegister(f.m_Buffer[2], 1.f, 2.f, 5.f, 1.f, "key 1");
        // Register 30 holds key 29, (29, 58, 5), only when 30 or more keys were given; unused key
        // registers are zero with w 1.
        if (c.m_Keys < 30)
            ExpectRegister(f.m_Buffer[30], 0.f, 0.f, 0.f, 1.f, "padding");
        else
            ExpectRegister(f.m_Buffer[30], 29.f, 58.f, 5.f, 1.f, "key 29");
        // The register after the keys is the next load's.
        ExpectRegister(f.m_Buffer[31], 0.f, 0.f, 0.f, 1.f, "Time");
    }
}

TEST(Dx8ShaderConstants, FixedLayoutsPlaceTheirRegisters)
{
    struct SCase
    {
        const u32* m_Kinds;
        u32 m_Count;
        u32 m_Registers;
        u32 m_EyeRegister; // EyeInVisual, or the last register
    };
    // For the sprite layout the last register, 5, is Time rather than EyeInVisual, and the branch
    // below checks it that way.
    const SCase cases[] = {
        {Sc::SpriteLayout, 3, 6, 5},
        {Sc::ParkEnvLayout, 11, 16, 14},
        {Sc::BuildLayout, 11, 14, 11},
    };
    for (const SCase& c : cases)
    {
        SConstantsFixture f;
        // Set before Gather so the Time register reads 7.
        f.m_View->m_AccumulatedTime = 7.f;
        const Dx8ConstantInputs in = f.Gather();
        for (u32 i = 0; i < c.m_Count; ++i)
            Sc::AppendVertexConstant(f.m_Buffer, c.m_Kinds[i], in);
        ASSERT_EQ(f.m_Buffer.GetCount(), c.m_Registers);
        // The visual-to-clip matrix of the camera at the origin leads.
        ExpectRegister(f.m_Buffer[0], 1.f, 0.f, 0.f, 1.f, "VisualPrCamera");
        if (c.m_Kinds == Sc::SpriteLayout)
            ExpectRegister(f.m_Buffer[5], 7.f, 0.f, 0.f, 1.f, "Time");
        else
            ExpectRegister(f.m_Buffer[c.m_EyeRegister], -1.f, -2.f, -3.f, 1.f, "EyeInVisual");
    }
}

TEST(Dx8ShaderConstants, FogRegisterScalesTheDepthPlane)
{
    SConstantsFixture f;
    GmIso4 visualToCamera = GmIso4Identity;
    visualToCamera.SetTranslation(0.f, 0.f, 20.f);
    // Render states hold 32-bit values, so the fog distances go in as their float bits.
    Dx8StateCache::SetRenderState(RenderState_FogStart, std::bit_cast<u32>(10.f));
    Dx8StateCache::SetRenderState(RenderState_FogEnd, std::bit_cast<u32>(110.f));
    Dx8StateCache::SetRenderState(RenderState_FogDensity, std::bit_cast<u32>(0.5f));
    GmVec4 fog{};
    // Linear: z scale -1 / (110 - 10) = -0.01 and w = (110 - 20) / 100 = 0.9, so a point at visual
    // z 0, which is 20 deep in camera space, gets 0.9.
    ASSERT_TRUE(Sc::ComputeFogRegister(visualToCamera, EHmsFogFormula_Linear, fog));
    ExpectRegister(fog, 0.f, 0.f, -0.01f, 0.9f, "linear");
    // Exponential fog as a power of two: k = -density / ln 2, about -0.721, and the camera offset
    // of 20 folds into w as 20k; both exponential formulas expect this same register.
    const f32 k = static_cast<f32>(-0.5 / 0.6931471805599453);
    for (u32 formula : {EHmsFogFormula_Exp, EHmsFogFormula_Exp2})
    {
        ASSERT_TRUE(Sc::ComputeFogRegister(visualToCamera, formula, fog));
        ExpectRegister(fog, 0.f, 0.f, k, 20.f * k, "exponential");
    }
    // Without a fog formula there is no register and the call reports false.
    EXPECT_FALSE(Sc::ComputeFogRegister(visualToCamera, EHmsFogFormula_None, fog));
}

TEST(Dx8ShaderConstants, ProgramLoadingOnlyVisualPrCameraGetsFourRegistersAtC0)
{
    SConstantsFixture f;
    // A static shared by every test, reset at the end of this one.
    CPlugShader::s_MaxPixelShaderVersion = 0x101;
    CMwNodRef<CPlugFileVsh> program(new CPlugFileVsh);
    program->m_Loads.Add({Dx8Vc_VisualPrCamera, 0});
    CMwNodRef<CPlugShaderApply> shader(new CPlugShaderApply);
    shader->SetPassVertexShader(0, program.Get());
    auto& record = *static_cast<CDx8ShaderRecord*>(f.m_View->GetShaderRecord(shader.Get(), nullptr));
    ASSERT_TRUE(record.HasFlag(CDx8ShaderRecord::Flag_VertexShaderPass));
    // Five registers from an earlier draw stay in front; the four appended here bring the count to
    // 9.
    f.m_Buffer.SetCount(5); // registers of an earlier draw stay
    // Cleared so the log below counts only the calls made by Compute.
    f.m_View.Recording().ClearRecords();

    // Both counts start at 9 so the expectations show that Compute overwrites them.
    u32 vertexCount = 9;
    u32 pixelCount = 9;
    Sc::Compute(*f.m_View.m_Viewport.Get(), record, f.Gather(shader.Get()), 0, f.m_Buffer, vertexCount,
                pixelCount);
    EXPECT_EQ(vertexCount, 4u);
    EXPECT_EQ(pixelCount, 0u);
    ASSERT_EQ(f.m_Buffer.GetCount(), 9u);
    const auto& sent = f.m_View.Recording().GetState().m_VertexConstants;
    ASSERT_GE(sent.size(), 4u);
    // The visual-to-clip matrix as sent, row by row, with the visual's translation (1, 2, 3) in
    // the last column.
    const f32 rows[4][4] = {{1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 3}, {0, 0, 0, 1}};
    for (u32 r = 0; r < 4; ++r)
        for (u32 c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(sent[r][c], rows[r][c]) << r << "," << c;
    EXPECT_EQ(f.m_View.Recording().GetLog().Count("SetVertexShaderConstant"), 1u);
    const SRenderCall* call = f.m_View.Recording().GetLog().Last("SetVertexShaderConstant");
    ASSERT_NE(call, nullptr);
    // The first argument is start register 0, not index 5 where these registers sit in the buffer.
    EXPECT_EQ(call->m_Args.front(), 0u);
    f.m_View->RemoveAllResources(0);
    CPlugShader::s_MaxPixelShaderVersion = 0;
}

TEST(Dx8ShaderConstants, FogRegisterIsWrittenOnlyAmongTheAppendedRegisters)
{
    struct SCase
    {
        u32 m_FogMode;
        s32 m_FogRegister;
        u32 m_SavedFogEnable;
        bool m_Written;
        u32 m_FogEnable;
    };
    const SCase cases[] = {
        {5, 1, 0, true, 0},  // texture fog: always by vertex, fog state off
        {2, 1, 1, true, 1},  // vertex fog with the saved fog on
        {2, 1, 0, false, 0}, // kind 2 without saved fog: no vertex fog
        {6, 7, 0, false, 0}, // an index beyond the appended registers
    };
    for (const SCase& c : cases)
    {
        SConstantsFixture f;
        CMwNodRef<CHmsZone> zone(new CHmsZone);
        zone->SetFogFormula(EHmsFogFormula_Linear);
        f.m_View->m_CurrentZone = zone.Get();
        Dx8StateCache::SetRenderState(RenderState_FogStart, std::bit_cast<u32>(0.f));
        Dx8StateCache::SetRenderState(RenderState_FogEnd, std::bit_cast<u32>(1.f));
        Dx8StateCache::SetRenderState(RenderState_FogVertexMode, RenderFog_Linear);
        CMwNodRef<CPlugFileVsh> program(new CPlugFileVsh);
        program->m_HasFogLoad = 1;
        program->m_FogMode = c.m_FogMode;
        program->m_FogRegister = c.m_FogRegister;
        CMwNodRef<CPlugShaderApply> shader(new CPlugShaderApply);
        auto& record = *static_cast<CDx8ShaderRecord*>(f.m_View->GetShaderRecord(shader.Get(), nullptr));
        record.m_SavedFogEnable = c.m_SavedFogEnable;
        // Six registers filled with 9 so any write shows; the draw's two registers are 4 and 5,
        // and a program fog register of 1 counts from 4, giving 5.
        f.m_Buffer.SetCount(6);
        for (GmVec4& r : f.m_Buffer)
            r.Set(9.f, 9.f, 9.f, 9.f);

        // The draw's registers: 2 from register 4.
        Sc::ApplyVertexShader(*f.m_View.m_Viewport.Get(), record, program.Get(), f.Gather(), f.m_Buffer, 4,
                              2);
        EXPECT_EQ(f.m_Buffer.GetCount(), 6u);
        for (u32 i = 0; i < 6; ++i)
        {
            // Linear fog from 0 to 1 puts the z scale -1 / (1 - 0) = -1 in register 5; an index of
            // 7 reaches past the two appended registers, so nothing is written.
            if (c.m_Written && i == 5)
                EXPECT_FLOAT_EQ(f.m_Buffer[i].z, -1.f) << c.m_FogMode;
            else
                EXPECT_FLOAT_EQ(f.m_Buffer[i].z, 9.f) << c.m_FogMode << " register " << i;
        }
        EXPECT_EQ(Dx8StateCache::GetRenderState(RenderState_FogEnable), c.m_FogEnable) << c.m_FogMode;
        // The fixed vertex fog mode is switched to none in every case but mode 2 with the saved
        // fog off, which keeps the Linear mode set above; in the index-7 case it is switched off
        // even though no register is written.
        const bool vertexFog = c.m_FogMode != 2 || c.m_SavedFogEnable != 0;
        EXPECT_EQ(Dx8StateCache::GetRenderState(RenderState_FogVertexMode),
                  vertexFog ? u32{RenderFog_None} : u32{RenderFog_Linear});
        // Cleared before the local zone reference ends with the iteration.
        f.m_View->m_CurrentZone = nullptr;
        f.m_View->RemoveAllResources(0);
    }
}

TEST(Dx8ShaderConstants, BuffersGrowByHalfTheirCapacity)
{
    Dx8ConstantBuffer buffer;
    // From empty, 4 registers give capacity 4; one more needs 5, and 4 grown by half is 6; ten
    // more need 15, above 6 + 3 = 9, so the capacity becomes exactly 15.
    Sc::Append(buffer, 4);
    EXPECT_EQ(buffer.GetCapacity(), 4u);
    Sc::Append(buffer, 1);
    EXPECT_EQ(buffer.GetCapacity(), 6u);
    Sc::Append(buffer, 10);
    EXPECT_EQ(buffer.GetCapacity(), 15u);
    EXPECT_EQ(buffer.GetCount(), 15u);
}
