// Drawing visuals with shader records on the OpenGL backend (Mesa's
// software rasteriser), read back from the back buffer: a lit visual with
// two texture stages under a point light, a vertex program written as a
// .vsh text with Load directives under each vertex fog formula, and a
// BiasZ 31 visual in front of nearer geometry. The camera sits at the
// origin looking along +z (identity view), its frustum's slopes -0.5 to 0.5,
// so a square of half size z / 4 at depth z covers the middle half of the
// picture.
#include "../platform/GlTestHarness.h"

#include "hms/HmsViewRecords.h"
#include "hms/HmsZone.h"
#include "platform/render/RenderTypes.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderEnums.h"
#include "plug/text/PlugFileVsh.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"
#include "vision/Dx8DrawContext.h"
#include "vision/Dx8ShaderRecord.h"
#include "vision/Dx8StateCache.h"
#include "vision/VisionPlugShaderFile.h"
#include "vision/VisionViewportDx8.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
constexpr u32 Size = 32;
constexpr u32 Middle = Size / 2;

struct SRgb
{
    f32 r, g, b;
};

// The colour of a pixel as 0..1 values.
SRgb PixelAt(const SGlPicture& picture, u32 x, u32 y)
{
    const u8* p = picture.At(x, y);
    return {p[2] / 255.f, p[1] / 255.f, p[0] / 255.f};
}

::testing::AssertionResult Near(const SRgb& actual, const SRgb& expected, f32 tolerance = 4.f / 255.f)
{
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.r << ", " << actual.g << ", " << actual.b << ") instead of (" << expected.r
           << ", " << expected.g << ", " << expected.b << ")";
}

u32 FloatBits(f32 value)
{
    return std::bit_cast<u32>(value);
}

class Dx8ShaderRecordDrawGl : public testing::Test
{
protected:
    void SetUp() override
    {
        setenv("SALVORIN_HEADLESS", "1", 1);
        CMwClassInfo::InitAll();
        GL_TEST_SYSTEM(system);
        m_Device = GlTestDevice(system, GlTestParameters(Size, Size, RenderFormat_D24S8));
        ASSERT_TRUE(m_Device);
        m_Viewport = new CVisionViewportDx8;
        CVisionViewportDx8& v = V();
        v.SetDeviceForTests(system, m_Device.Get());
        v.m_IsSkinningDoneByKernova = 0;
        v.m_DeviceInfo.m_Width = Size;
        v.m_DeviceInfo.m_Height = Size;
        v.CreateDynamicBuffers();
        InstallPlugShaderFileHooks(&v);

        CHmsViewRect whole;
        v.RectToPixels(whole);
        v.PushViewRect(whole);
        GmFrustum frustum{};
        frustum.SetPerspective(-0.5f, -0.5f, 0.5f, 0.5f, 1.f, 100.f);
        v.PushFrustum(frustum);
        v.PushView(CHmsView{});
        v.PushModel(CHmsModelState{});
        CHmsProjectionMatrix projection;
        v.UpdateProjection(projection, frustum);
        v.PushProjection(projection);
        v.ApplyViewState();
        Dx8StateCache::SetRenderState(RenderState_ZEnable, 1);
        Dx8StateCache::SetRenderState(RenderState_Ambient, 0);
    }
    void TearDown() override
    {
        if (m_Viewport)
        {
            V().m_CurrentZone = nullptr;
            ClearPlugShaderFileHooks(m_Viewport.Get());
            V().RemoveAllResources(0);
        }
        m_Shaders.clear();
        m_Visuals.clear();
        m_Bitmaps.clear();
        m_Viewport = nullptr;
        m_Device = nullptr;
        Dx8StateCache::SetDevice(nullptr);
        Dx8StateCache::Reset(false, 1.f, Dx8StateCache::StageCount);
        CPlugShader::s_MaxPixelShaderVersion = 0;
    }

    CVisionViewportDx8& V() { return *m_Viewport.Get(); }

    // A square facing the camera: centre (0, 0, z), half size h, normals
    // towards the camera, every vertex of the colour; registered. Its
    // triangles wind the way the default view's cull mode keeps (the view's
    // mirror parity culls counter-clockwise ones).
    Dx8VisualRecord* Square(f32 z, f32 h, const f32 (&rgba)[4] = {1.f, 1.f, 1.f, 1.f})
    {
        auto* visual = new CPlugVisualIndexedTriangles;
        m_Visuals.emplace_back(visual);
        visual->SetVertexCount(4);
        visual->SetUseNormal(true);
        visual->SetUseColorVertex(true);
        const f32 corners[4][2] = {{-h, -h}, {h, -h}, {-h, h}, {h, h}};
        for (u32 i = 0; i < 4; ++i)
            visual->GetVertices()[i] = {
                {corners[i][0], corners[i][1], z}, {0.f, 0.f, -1.f}, {rgba[0], rgba[1], rgba[2], rgba[3]}};
        for (u16 index : {0, 2, 1, 1, 2, 3})
            visual->GetIndices().Add(index);
        visual->SetBBox({{0.f, 0.f, z}, {h, h, 0.f}});
        EXPECT_EQ(V().VisualAdd(visual, 0, 0), 1u);
        return V().FindVisualRecord(visual);
    }
    CPlugBitmap* Plain(const f32 (&rgba)[4])
    {
        auto* bitmap = new CPlugBitmap;
        m_Bitmaps.emplace_back(bitmap);
        bitmap->InitPlainImage(rgba, 8, 8, 4, CPlugBitmap::Color);
        return bitmap;
    }
    CPlugShaderApply* NewShader()
    {
        auto* shader = new CPlugShaderApply;
        m_Shaders.emplace_back(shader);
        return shader;
    }
    // A shader that shows one plain colour (its only stage replaces).
    CPlugShaderApply* FlatShader(const f32 (&rgba)[4])
    {
        CPlugShaderApply* shader = NewShader();
        shader->AddBitmapApply(Plain(rgba), GxTexOp_Replace, 0);
        return shader;
    }
    void Draw(CPlugShader* shader, Dx8VisualRecord* visual)
    {
        auto* record = static_cast<CDx8ShaderRecord*>(V().GetShaderRecord(shader, nullptr));
        ASSERT_NE(record, nullptr);
        Dx8DrawContext context;
        context.m_VisualRecord = visual;
        context.m_Shader = shader;
        context.m_Model = &m_Model;
        record->ApplyFirstPass();
        record->Draw(context);
    }
    // Clears colour and depth, runs the draws in a scene, reads the picture.
    template <class F>
    SGlPicture Frame(u32 clear, F&& draws)
    {
        EXPECT_EQ(m_Device->BeginScene(), RenderOk);
        m_Device->Clear(0, nullptr, RenderClear_Target | RenderClear_ZBuffer, clear, 1.f, 0);
        draws();
        m_Device->EndScene();
        return GlReadBackBuffer(*m_Device);
    }

    CRenderRef<CRenderDevice> m_Device;
    CMwNodRef<CVisionViewportDx8> m_Viewport;
    CHmsModelState m_Model;
    std::vector<CMwNodRef<CPlugShaderApply>> m_Shaders;
    std::vector<CMwNodRef<CPlugVisual>> m_Visuals;
    std::vector<CMwNodRef<CPlugBitmap>> m_Bitmaps;
};
} // namespace

TEST_F(Dx8ShaderRecordDrawGl, LitTwoStageVisualUnderAPointLight)
{
    // White material lit by one point light 2 in front of the square's
    // centre: every corner sees it at 2 / sqrt(6) of full strength
    // (per-vertex lighting, so the whole square takes that value). Stage 0
    // modulates by the first texture, stage 1 adds the second.
    CPlugShaderApply* shader = NewShader();
    shader->SetUseAmbientDiffuse(false, true);
    shader->SetDiffuse(false, {1.f, 1.f, 1.f, 1.f});
    shader->AddBitmapApply(Plain({0.5f, 1.f, 0.5f, 1.f}), GxTexOp_Modulate, 0);
    shader->AddBitmapApply(Plain({0.25f, 0.f, 0.5f, 1.f}), GxTexOp_Add, 0);
    Dx8VisualRecord* square = Square(5.f, 1.f);

    auto pointLight = [this](f32 z)
    {
        SRenderLight light{};
        light.m_Type = RenderLight_Point;
        light.m_Diffuse = {1.f, 0.8f, 0.6f, 1.f};
        light.m_Position = {0.f, 0.f, z};
        light.m_Range = 10.f;
        light.m_Attenuation0 = 1.f;
        V().m_BallLights = {{nullptr, light}};
        m_Device->SetLight(0, light);
    };
    pointLight(3.f);
    const SGlPicture lit = Frame(0xFF000000, [&] { Draw(shader, square); });
    const f32 facing = 2.f / std::sqrt(6.f);
    EXPECT_TRUE(Near(PixelAt(lit, Middle, Middle),
                     {facing * 0.5f + 0.25f, facing * 0.8f * 1.f, facing * 0.6f * 0.5f + 0.5f}));
    EXPECT_TRUE(Near(PixelAt(lit, 1, 1), {0.f, 0.f, 0.f})); // outside the square

    // The light 60 radii away is not chosen: only the added stage is left.
    pointLight(-600.f);
    const SGlPicture unlit = Frame(0xFF000000, [&] { Draw(shader, square); });
    EXPECT_TRUE(Near(PixelAt(unlit, Middle, Middle), {0.25f, 0.f, 0.5f}));
}

TEST_F(Dx8ShaderRecordDrawGl, VertexProgramTurnsTowardTheFogColourByEachFormula)
{
    CPlugShader::s_MaxPixelShaderVersion = 0x101;
    CMwNodRef<CPlugFileVsh> program = new CPlugFileVsh;
    program->SetText("vs.1.1\n"
                     "// Decl(Position, v0)\n"
                     "// Decl(Diffuse, v5)\n"
                     "// Load(VisualPrCamera, c0, c3)\n"
                     "// Load(VisualToFogTnL, c4, c4)\n"
                     "dp4 oPos.x, vPosition, cVisualPrCamera0\n"
                     "dp4 oPos.y, vPosition, cVisualPrCamera1\n"
                     "dp4 oPos.z, vPosition, cVisualPrCamera2\n"
                     "dp4 oPos.w, vPosition, cVisualPrCamera3\n"
                     "mov oD0, vDiffuse\n");
    ASSERT_EQ(program->Parse(), 1u);
    ASSERT_EQ(program->m_FogRegister, 4);
    CPlugShaderApply* shader = NewShader();
    shader->SetPassVertexShader(0, program.Get());
    shader->SetFogEnables(true, false);

    CMwNodRef<CHmsZone> zone = new CHmsZone;
    V().m_CurrentZone = zone.Get();
    Dx8StateCache::SetRenderState(RenderState_FogColor, 0xFF0000FF);
    Dx8StateCache::SetRenderState(RenderState_FogStart, FloatBits(10.f));
    Dx8StateCache::SetRenderState(RenderState_FogEnd, FloatBits(110.f));
    constexpr f32 Density = 0.02f;
    Dx8StateCache::SetRenderState(RenderState_FogDensity, FloatBits(Density));
    constexpr f64 Ln2 = 0.6931471805599453;

    const SRgb colour{1.f, 0.5f, 0.25f};
    const struct
    {
        u32 m_Formula;
        f64 (*m_Fog)(f64 depth); // the share of the visual's own colour
    } formulas[] = {
        {EHmsFogFormula_Linear, [](f64 z) { return (110.0 - z) / 100.0; }},
        {EHmsFogFormula_Exp, [](f64 z) { return std::exp(-Density * z); }},
        // The program's squared form: 2^-(density z / ln 2)^2.
        {EHmsFogFormula_Exp2, [](f64 z) { return std::exp2(-std::pow(Density * z / Ln2, 2.0)); }},
    };
    for (const auto& formula : formulas)
    {
        zone->SetFogFormula(formula.m_Formula);
        f64 previous = 2.0;
        for (f32 depth : {20.f, 50.f, 80.f})
        {
            Dx8VisualRecord* square = Square(depth, depth / 4.f, {colour.r, colour.g, colour.b, 1.f});
            const SGlPicture picture = Frame(0xFF000000, [&] { Draw(shader, square); });
            const f32 f = static_cast<f32>(formula.m_Fog(depth));
            EXPECT_LT(f, previous);
            previous = f;
            EXPECT_TRUE(Near(PixelAt(picture, Middle, Middle),
                             {colour.r * f, colour.g * f, colour.b * f + (1.f - f)}, 6.f / 255.f))
                << "formula " << formula.m_Formula << ", depth " << depth;
        }
    }
}

TEST_F(Dx8ShaderRecordDrawGl, BiasZ31VisualStaysInFrontOfNearerGeometry)
{
    // Red near (z 5), green behind it (z 20) with BiasZ 31 over its middle
    // half, then blue farther still over the whole picture without the
    // bias: green shows in front of red, red hides blue (the depth range is
    // back), blue fills the rest.
    CPlugShaderApply* biased = FlatShader({0.f, 1.f, 0.f, 1.f});
    biased->SetBiasZ(31);
    Dx8VisualRecord* nearSquare = Square(5.f, 1.f);   // ndc -0.4 to 0.4
    Dx8VisualRecord* farSquare = Square(20.f, 2.f);   // ndc -0.2 to 0.2
    Dx8VisualRecord* background = Square(40.f, 20.f); // everything
    const SGlPicture picture = Frame(0xFF000000,
                                     [&]
                                     {
                                         Draw(FlatShader({1.f, 0.f, 0.f, 1.f}), nearSquare);
                                         Draw(biased, farSquare);
                                         Draw(FlatShader({0.f, 0.f, 1.f, 1.f}), background);
                                     });
    EXPECT_TRUE(Near(PixelAt(picture, Middle, Middle), {0.f, 1.f, 0.f}));
    EXPECT_TRUE(Near(PixelAt(picture, Middle + 5, Middle), {1.f, 0.f, 0.f}));
    EXPECT_TRUE(Near(PixelAt(picture, Middle, Middle - 6), {1.f, 0.f, 0.f}));
    EXPECT_TRUE(Near(PixelAt(picture, 1, 1), {0.f, 0.f, 1.f}));
    const CHmsViewRect* rect = V().GetTopViewRect();
    EXPECT_EQ(rect->m_ZMin, 0.f);
    EXPECT_EQ(rect->m_ZMax, 1.f);
}
