// The vision effect: its settings and their bounds (set and read), its
// chunks, what starting makes (images, shaders, the arcs from the marked
// items), the passes of both blur methods with the shared glow value, the
// composite's constants, the fade in and out with the teardown, and the
// arcs' steps (division, the same arcs from the same seed).
#include "scene/SceneFxVisionK.h"
#include "foundation/base/MwRandom.h"
#include "foundation/param/MwMemberPath.h"
#include "hms/HmsCamera.h"
#include "hms/HmsItem.h"
#include "hms/RecordingViewport.h"
#include "plug/PlugFuzzSeed.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapApply.h"
#include "plug/image/PlugFileImg.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderPass.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFilePsh.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualLines.h"
#include "scene/SceneCamera.h"
#include "scene/SceneLight.h"
#include "scene/SceneMoods.h"

#include "SceneFxTestDrawer.h"
#include "SceneTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Held in a base listed before CSceneFixture, so the viewport is built first and destroyed last.
struct CVisionViewport
{
    CMwNodRef<CHmsRecordingViewport> m_View{new CHmsRecordingViewport};
};

class SceneFxVisionKTest : public CVisionViewport, public CSceneFixture
{
protected:
    // ResetClassTimes is called on the class, not on an effect. Each test therefore starts from
    // those times afresh rather than from whatever the previous test's renders left.
    SceneFxVisionKTest() { CSceneFxVisionK::ResetClassTimes(); }

    // As in the other effect tests: one member set by id through ParamSet, returning its status.
    static u32 SetMember(CMwNod& nod, u32 memberId, const void* value)
    {
        CMwMemberPath path(1);
        path.SetFromMemberIds({memberId});
        path.ResetCursor();
        return nod.ParamSet(&path, value);
    }
    // A camera of the viewport in the fixture's sector, at the origin,
    // looking along +z.
    CMwNodRef<CSceneCamera> PlacedCamera()
    {
        CMwNodRef<CSceneCamera> camera(new CSceneCamera);
        // The camera is placed in the fixture's sector and given the fixture's viewport, which the
        // effect's image sizes follow.
        camera->CreateHmsCamera(m_Sector);
        camera->GetHmsCamera()->SetViewport(m_View.Get());
        return camera;
    }
    // A mobil of the visible id whose solid's one node draws the line
    // vertices (a 3D visual), placed in the fixture's sector.
    CSceneMobil* MarkedMobil(u32 visibleId, const GmIso4& location, u32 vertexCount)
    {
        CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
        // The visible id's low bits mark the item and pick its arc colour: 6 picks Arc3RGB, and 8
        // leaves the item unmarked.
        mobil->GetItem()->CreateSolid();
        mobil->GetItem()->SetVisibleId(visibleId);
        CMwNodRef<CPlugVisualLines> lines(new CPlugVisualLines);
        lines->SetVertexCount(vertexCount);
        for (u32 i = 0; i < vertexCount; ++i)
        {
            CPlugVertex& v = lines->GetVertices()[i];
            // Positions are spread a little from the mobil's origin (x up to 1.8, y up to 0.8, z
            // up to 0.2). Every normal is +y, so arcs grow upward from the vertices.
            v.m_Position = GmVec3{static_cast<f32>(i % 7) * 0.3f, static_cast<f32>(i % 5) * 0.2f,
                                  static_cast<f32>(i % 3) * 0.1f};
            v.m_Normal = GmVec3{0.f, 1.f, 0.f};
        }
        mobil->GetItem()->GetSolid()->GetTree()->SetVisual(lines.Get(), nullptr, false);
        m_Sector->AddMobil(mobil.Get(), location);
        return mobil.Get();
    }
    // An effect bound to a placed camera, arcs from a marked mobil ahead.
    CMwNodRef<CSceneFxVisionK> EffectWithArcs(CSceneCamera* camera, u32 seed = 1234)
    {
        CMwNodRef<CSceneFxVisionK> fx(new CSceneFxVisionK);
        // A fixed seed makes the arcs repeat, and a StepKill of 0 puts the kill level at zero for
        // tests that do not set their own.
        fx->SetRandomSeed(seed);
        fx->m_BranchArcStepKill = 0.f;
        fx->AddCamera(camera);
        return fx;
    }
    static std::vector<f32> ArcFloats(const CSceneFxVisionK& fx)
    {
        const CPlugVisualLines* lines = fx.GetArcVisual();
        std::vector<f32> floats;
        for (u32 i = 0; lines && i < lines->GetVertexCount(); ++i)
        {
            const CPlugVertex& v = lines->GetVertices()[i];
            floats.insert(floats.end(), {v.m_Position.x, v.m_Position.y, v.m_Position.z, v.m_Normal.x,
                                         v.m_Normal.y, v.m_Normal.z, v.m_Color[0], v.m_Color[3]});
        }
        return floats;
    }
    // Renders at the game time t (ms).
    void RenderAt(CSceneFxVisionK& fx, CFxRecordingDrawer& drawer, u32 t)
    {
        // The frame time is set outright, so fades can be read at exact times.
        m_Core->GetClock().SetFrameTime(t);
        fx.Render(&drawer);
    }
};

// Compares all four components exactly, not within a tolerance.
bool SameVec4(const GmVec4& v, f32 x, f32 y, f32 z, f32 w)
{
    return v.x == x && v.y == y && v.z == z && v.w == w;
}
} // namespace

TEST_F(SceneFxVisionKTest, SettingsHaveTheirDefaultsAndLowerBounds)
{
    CMwNodRef<CSceneFxVisionK> fx(new CSceneFxVisionK);
    ASSERT_EQ(fx->GetMemberCount(), 32u);
    EXPECT_EQ(fx->GetMemberId(2), u32(CSceneFxVisionK::Member_DurationStart));
    EXPECT_EQ(fx->GetMemberId(31), u32(CSceneFxVisionK::Member_BranchArcBlendDst));
    EXPECT_EQ(fx->GetRandomSeed(), 0xFFFFFFFFu);
    EXPECT_EQ(fx->m_DurationStart, 3000u);
    EXPECT_EQ(fx->m_BitmapAccumSizeRatio, 4u);
    EXPECT_EQ(fx->m_BlurSize, 3u);
    EXPECT_FLOAT_EQ(fx->m_GlowRecur, 0.9f);
    EXPECT_FLOAT_EQ(fx->m_BranchArcStepFreq, 25.f);
    EXPECT_EQ(fx->m_BranchArcBlendSrc, 1u);
    EXPECT_EQ(fx->m_BranchArcBlendDst, 0u);
    // All four arc colours start the same.
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(fx->GetArcRGB(i), (GmVec3{0.1f, 0.3f, 1.f}));

    const u32 zero = 0;
    const f32 half = 0.5f;
    // BlurSize, BASizeRatio and BlurRatio have a lower bound of 1. The values 0, 0 and 0.5 are
    // raised to 1, yet each write still returns Ok.
    EXPECT_EQ(SetMember(*fx, CSceneFxVisionK::Member_BlurSize, &zero), u32(MwParam_Ok));
    EXPECT_EQ(SetMember(*fx, CSceneFxVisionK::Member_BASizeRatio, &zero), u32(MwParam_Ok));
    EXPECT_EQ(SetMember(*fx, CSceneFxVisionK::Member_BlurRatio, &half), u32(MwParam_Ok));
    EXPECT_EQ(fx->m_BlurSize, 1u);
    EXPECT_EQ(fx->m_BitmapAccumSizeRatio, 1u);
    EXPECT_FLOAT_EQ(fx->m_BlurRatio, 1.f);
    const u32 six = 6;
    // A value above the bound is kept as written: 6 stays 6.
    SetMember(*fx, CSceneFxVisionK::Member_BlurSize, &six);
    EXPECT_EQ(fx->m_BlurSize, 6u);
    // ArcStepFreq is held between 1 and 100: 0 gives 1, 500 gives 100, and 40 is kept. At the
    // default of 25, that is one arc step every 1000 / 25 = 40 ms.
    for (const auto& [set, stored] : {std::pair{0.f, 1.f}, {500.f, 100.f}, {40.f, 40.f}})
    {
        EXPECT_EQ(SetMember(*fx, CSceneFxVisionK::Member_ArcStepFreq, &set), u32(MwParam_Ok));
        EXPECT_FLOAT_EQ(fx->m_BranchArcStepFreq, stored) << set;
    }

    // Arc colours whole and by component.
    const GmVec3 red{1.f, 0.f, 0.f};
    // Setting a whole colour member sets that arc's colour.
    EXPECT_EQ(SetMember(*fx, CSceneFxVisionK::Member_Arc2RGB, &red), u32(MwParam_Ok));
    EXPECT_EQ(fx->GetArcRGB(2), red);
    CMwMemberPath path(2);
    // A path of the member and index 1 reaches the colour's second component, while the other two
    // keep their defaults of 0.1 and 1.
    path.SetFromMemberIds({CSceneFxVisionK::Member_Arc1RGB});
    path.Append(1, MwPathKind_Index);
    path.ResetCursor();
    const f32 green = 0.75f;
    EXPECT_EQ(fx->ParamSet(&path, &green), u32(MwParam_Ok));
    EXPECT_EQ(fx->GetArcRGB(1), (GmVec3{0.1f, 0.75f, 1.f}));
    // The same path, rewound, reads back that component alone.
    path.ResetCursor();
    CMwValueHolder held;
    ASSERT_EQ(fx->ParamGet(&path, &held), u32(MwParam_Ok));
    EXPECT_FLOAT_EQ(*static_cast<const f32*>(held.m_Value), 0.75f);

    // NewRandomSeed takes the next draw of the process generator as the seed. After seeding with
    // 77, that is the first value a generator seeded with 77 gives.
    GetMwRandom().Seed(77);
    const u32 expected = CMwRandom(77).Next();
    EXPECT_EQ(SetMember(*fx, CSceneFxVisionK::Member_NewRandomSeed, nullptr), u32(MwParam_Ok));
    EXPECT_EQ(fx->GetRandomSeed(), expected);
}

TEST_F(SceneFxVisionKTest, ChunksKeepTheSettingsAndBoundWhatTheyRead)
{
    CMwNodRef<CSceneFxVisionK> fx(new CSceneFxVisionK);
    // Every setting is moved off its default, so each value read back shows it was saved.
    fx->m_DurationStart = 1200;
    fx->m_GrayRGB = GmVec3{0.2f, 0.4f, 0.6f};
    fx->m_BlurMethod = CSceneFxVisionK::EBlurMethod_Gaussian;
    fx->m_GlowLerp = 0.25f;
    fx->SetRandomSeed(99);
    fx->SetArcRGB(3, GmVec3{0.f, 1.f, 0.f});
    fx->m_BranchArcDivideSteps = 7;
    fx->m_BranchArcBlendDst = 5;
    fx->SetArcStepFreq(40.f);
    ASSERT_EQ(fx->GetChunkCount(), 5u);
    EXPECT_EQ(fx->GetChunkFlags(CSceneFxVisionK::ClassId + 2), u32(MwChunk_Read));
    EXPECT_EQ(fx->GetChunkFlags(CSceneFxVisionK::ClassId + 3), u32(MwChunk_ReadWrite));

    CMwNodRef<CMwNod> back = SaveAndLoadWithSeed(*fx, "scene_fx_vision");
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->IsKindOf(CSceneFxVisionK::ClassId));
    auto* read = static_cast<CSceneFxVisionK*>(back.Get());
    EXPECT_EQ(read->m_DurationStart, 1200u);
    EXPECT_EQ(read->m_GrayRGB, (GmVec3{0.2f, 0.4f, 0.6f}));
    EXPECT_EQ(read->m_BlurMethod, u32(CSceneFxVisionK::EBlurMethod_Gaussian));
    EXPECT_FLOAT_EQ(read->m_GlowLerp, 0.25f);
    EXPECT_EQ(read->GetRandomSeed(), 99u);
    EXPECT_EQ(read->GetArcRGB(3), (GmVec3{0.f, 1.f, 0.f}));
    EXPECT_EQ(read->m_BranchArcDivideSteps, 7u);
    EXPECT_EQ(read->m_BranchArcBlendDst, 5u);
    EXPECT_FLOAT_EQ(read->m_BranchArcStepFreq, 40.f);
    // A loaded effect is not running.
    EXPECT_FALSE(read->IsRunning());

    // The same file with BlurSize, BlurRatio, BASizeRatio and ArcStepFreq 0.
    fx->m_BlurSize = 0;
    // These are written to the fields directly, not through the setters, so the bounds are skipped
    // and the file holds the zeros.
    fx->m_BlurRatio = 0.f;
    fx->m_BitmapAccumSizeRatio = 0;
    fx->m_BranchArcStepFreq = 0.f;
    back = SaveAndLoadWithSeed(*fx, "scene_fx_vision_zero_sizes");
    ASSERT_TRUE(back);
    read = static_cast<CSceneFxVisionK*>(back.Get());
    // Reading applies the same bounds as the setters, so each zero comes back as 1.
    EXPECT_EQ(read->m_BlurSize, 1u);
    EXPECT_FLOAT_EQ(read->m_BlurRatio, 1.f);
    EXPECT_EQ(read->m_BitmapAccumSizeRatio, 1u);
    EXPECT_FLOAT_EQ(read->m_BranchArcStepFreq, 1.f);
    // 1000 in the file is above the upper bound and reads back as 100.
    fx->m_BranchArcStepFreq = 1000.f;
    back = SaveAndLoadWithSeed(*fx, "scene_fx_vision_fast_arcs");
    ASSERT_TRUE(back);
    EXPECT_FLOAT_EQ(static_cast<CSceneFxVisionK*>(back.Get())->m_BranchArcStepFreq, 100.f);
}

TEST_F(SceneFxVisionKTest, StartingMakesTheImagesAndShadersAsTabled)
{
    CMwNodRef<CSceneCamera> camera = PlacedCamera();
    CMwNodRef<CSceneFxVisionK> fx(new CSceneFxVisionK);
    fx->AddCamera(camera.Get());
    // SetRunning returns false when there is nothing to change.
    EXPECT_FALSE(fx->SetRunning(false)) << "stopped already";
    ASSERT_TRUE(fx->SetRunning(true));
    EXPECT_FALSE(fx->SetRunning(true)) << "running already";
    EXPECT_EQ(fx->GetState(), u32(CSceneFxVisionK::EState_Started));
    EXPECT_EQ(camera->GetHmsCamera()->GetCustomDrawTarget(), fx.Get());
    // There is no marked item in the sector, so there are no arcs and no arc tree.
    EXPECT_EQ(fx->GetArcTree(), nullptr) << "no marked item";

    // Images 0, 1 and 5 match the 640 x 480 viewport. Images 2 to 4 are smaller by
    // BitmapAccumSizeRatio 4: 640 / 4 = 160 and 480 / 4 = 120.
    const u32 sizes[6][2] = {{640, 480}, {640, 480}, {160, 120}, {160, 120}, {160, 120}, {640, 480}};
    for (u32 i = 0; i < 6; ++i)
    {
        CPlugBitmap* image = fx->GetImage(i);
        ASSERT_NE(image, nullptr) << i;
        ASSERT_NE(image->GetImage(), nullptr) << i;
        EXPECT_EQ(image->GetImage()->GetWidth(), sizes[i][0]) << i;
        EXPECT_EQ(image->GetImage()->GetHeight(), sizes[i][1]) << i;
        EXPECT_EQ(image->GetWantedColorDepth(), 2u) << i;
    }
    // Stages: the images each shader samples, and its blend.
    const std::vector<u32> stages[6] = {{2, 2, 2, 2}, {1}, {3, 1}, {2}, {5}, {0, 1, 2}};
    // The source and destination blend of each shader, as the numbers the shader returns.
    const u32 blends[6][2] = {{1, 0}, {1, 0}, {1, 0}, {1, 4}, {4, 5}, {1, 0}};
    for (u32 s = 0; s < 6; ++s)
    {
        CPlugShaderApply* shader = fx->GetShader(s);
        ASSERT_NE(shader, nullptr);
        ASSERT_EQ(shader->GetBitmapApplyCount(), stages[s].size()) << s;
        for (u32 i = 0; i < stages[s].size(); ++i)
        {
            EXPECT_EQ(shader->GetBitmapApply(i)->GetBitmap(), fx->GetImage(stages[s][i])) << s << "/" << i;
            EXPECT_EQ(shader->GetBitmapApply(i)->GetTexAddressU(), 2u);
            EXPECT_EQ(shader->GetBitmapApply(i)->GetTexAddressV(), 2u);
        }
        EXPECT_EQ(shader->GetBlendSrc(), blends[s][0]) << s;
        EXPECT_EQ(shader->GetBlendDst(), blends[s][1]) << s;
        EXPECT_TRUE(shader->HasFlag(CPlugShader::Flag_IsDoubleSided));
        // Shader 1 alone has no pass. The Gaussian method still draws with it into image 2 (see
        // PassesOfBothBlurMethodsInOrder).
        EXPECT_EQ(shader->GetPassCount(), s == 1 ? 0u : 1u) << s;
    }
    EXPECT_EQ(fx->GetShader(2)->GetBitmapApply(0)->GetWantedFiltering(), 0u) << "centred";

    // The texts keep the fragments the renderer's translation reads.
    for (const char* fragment : {"add_d2", "Glow"})
        EXPECT_NE(std::strstr(CSceneFxVisionK::s_TextFourTapAverage, fragment), nullptr) << fragment;
    // Glow accumulate and glow scale both load c0 from Fx1Value, which is set before the last glow
    // pass.
    EXPECT_NE(std::strstr(CSceneFxVisionK::s_TextGlowAccumulate, "Load(c0, Fx1Value)"), nullptr);
    EXPECT_NE(std::strstr(CSceneFxVisionK::s_TextGlowScale, "Load(c0, Fx1Value)"), nullptr);
    for (const char* fragment : {"def c0, 1,1,1,0.5f", "def c1, 1,1,1,1", "dp3_sat", "add_sat", "cnd"})
        EXPECT_NE(std::strstr(CSceneFxVisionK::s_TextArcMask, fragment), nullptr) << fragment;
    for (const char* fragment : {"LoadFx(GrayDot3,  c0, 0.33333, 0.33333, 0.33333, 0)",
                                 "LoadFx(GrayColor, c1, 1, 1, 1, 0)", "LoadFx(GlowGain,  c2, 1, 1, 1, 0)"})
        EXPECT_NE(std::strstr(CSceneFxVisionK::s_TextComposite, fragment), nullptr) << fragment;
    for (const char* const text :
         {CSceneFxVisionK::s_TextFourTapAverage, CSceneFxVisionK::s_TextGlowAccumulate,
          CSceneFxVisionK::s_TextGlowScale, CSceneFxVisionK::s_TextArcMask, CSceneFxVisionK::s_TextComposite})
        EXPECT_EQ(std::strncmp(text, "ps.1.1", 6), 0);

    // A viewport of another size: every image follows at the next render.
    m_View->SetDeviceSize(800, 600);
    CFxRecordingDrawer drawer;
    RenderAt(*fx, drawer, 10);
    // The images are resized at the next render: 800 wide for the full images, and 600 / 4 = 150
    // high for image 3.
    EXPECT_EQ(fx->GetImage(0)->GetImage()->GetWidth(), 800u);
    EXPECT_EQ(fx->GetImage(3)->GetImage()->GetHeight(), 150u);
}

TEST_F(SceneFxVisionKTest, FadesInAndOutThenTearsItselfDown)
{
    CMwNodRef<CSceneCamera> camera = PlacedCamera();
    CMwNodRef<CSceneFxVisionK> fx(new CSceneFxVisionK);
    fx->AddCamera(camera.Get());
    CFxRecordingDrawer drawer;
    // The effect was never started, so Render draws nothing.
    fx->Render(&drawer);
    EXPECT_EQ(drawer.Ops(), "") << "off: nothing";

    ASSERT_TRUE(fx->SetRunning(true));
    const u32 t0 = 5000;
    // The fade-in is timed from the first render after starting, so at t0 the fade is 0.
    RenderAt(*fx, drawer, t0);
    EXPECT_EQ(fx->GetState(), u32(CSceneFxVisionK::EState_FadingIn));
    EXPECT_FLOAT_EQ(fx->GetFade(), 0.f);
    RenderAt(*fx, drawer, t0 + 1500);
    // 1500 of DurationStart's 3000 ms gives a fade of 0.5.
    EXPECT_FLOAT_EQ(fx->GetFade(), 0.5f);
    RenderAt(*fx, drawer, t0 + 3000);
    EXPECT_FLOAT_EQ(fx->GetFade(), 1.f);
    // Past the duration, the fade holds at 1 and the state turns On.
    RenderAt(*fx, drawer, t0 + 3001);
    EXPECT_FLOAT_EQ(fx->GetFade(), 1.f);
    EXPECT_EQ(fx->GetState(), u32(CSceneFxVisionK::EState_On));

    // The composite at fade 1: grey fully, the glow at its gain.
    fx->m_GlowLerp = 0.5f;
    fx->m_GlowGain = 0.8f;
    fx->m_GrayRGB = GmVec3{0.9f, 0.8f, 0.7f};
    // Constant 0 carries the fade in w, and constant 1 is GrayRGB. At fade 1, constant 2 holds
    // GlowGain in rgb and GlowLerp in w.
    RenderAt(*fx, drawer, t0 + 4000);
    EXPECT_TRUE(SameVec4(fx->GetCompositeConstant(0), 0.33333334f, 0.33333334f, 0.33333334f, 1.f));
    EXPECT_TRUE(SameVec4(fx->GetCompositeConstant(1), 0.9f, 0.8f, 0.7f, 1.f));
    EXPECT_TRUE(SameVec4(fx->GetCompositeConstant(2), 0.8f, 0.8f, 0.8f, 0.5f));

    // Stopping starts the fade-out, and the effect keeps running until it ends.
    ASSERT_TRUE(fx->SetRunning(false));
    EXPECT_TRUE(fx->IsRunning());
    const u32 t1 = 20000;
    // The fade-out is timed from the first render after stopping. These renders show it taking
    // 3000 ms, with 1500 ms giving 0.5.
    RenderAt(*fx, drawer, t1);
    EXPECT_FLOAT_EQ(fx->GetFade(), 1.f);
    RenderAt(*fx, drawer, t1 + 1500);
    EXPECT_FLOAT_EQ(fx->GetFade(), 0.5f);
    RenderAt(*fx, drawer, t1 + 3000);
    EXPECT_FLOAT_EQ(fx->GetFade(), 0.f);
    EXPECT_TRUE(fx->IsRunning()) << "at exactly the duration the effect is still on";
    // The composite at fade 0 leaves the picture as it is.
    RenderAt(*fx, drawer, t1 + 3000);
    // At fade 0, constant 0's w is 0 and constant 2 has no gain with w 1. At fade 1 these were 0.8
    // and GlowLerp 0.5.
    EXPECT_TRUE(SameVec4(fx->GetCompositeConstant(0), 0.33333334f, 0.33333334f, 0.33333334f, 0.f));
    EXPECT_TRUE(SameVec4(fx->GetCompositeConstant(2), 0.f, 0.f, 0.f, 1.f));
    // One millisecond past the end, the effect stops and drops its images, shaders and camera
    // hooks.
    RenderAt(*fx, drawer, t1 + 3001);
    EXPECT_FALSE(fx->IsRunning());
    EXPECT_FLOAT_EQ(fx->GetFade(), 0.f);
    EXPECT_EQ(fx->GetImage(0), nullptr);
    EXPECT_EQ(fx->GetShader(5), nullptr);
    EXPECT_FALSE(camera->GetHmsCamera()->HasCustomDraw());
    EXPECT_EQ(fx->GetCameraCount(), 1u) << "the cameras stay listed";
}

TEST_F(SceneFxVisionKTest, PassesOfBothBlurMethodsInOrder)
{
    CMwNodRef<CSceneCamera> camera = PlacedCamera();
    // A marked item 10 ahead of the camera, so arcs are made and drawn.
    MarkedMobil(1, SceneAt(0.f, 0.f, 10.f), 12);
    CMwNodRef<CSceneFxVisionK> fx = EffectWithArcs(camera.Get());
    fx->m_GlowNewG = 0.6f;
    // Fx1Value is expected as (GlowNewG, GlowNewG, GlowNewG, GlowRecur) = (0.6, 0.6, 0.6, 0.3).
    fx->m_GlowRecur = 0.3f;
    ASSERT_TRUE(fx->SetRunning(true));
    ASSERT_NE(fx->GetArcTree(), nullptr);

    // Fx1Value is shared by all pixel shaders. Clearing it shows which pass it is set before.
    CPlugFilePsh::s_Fx1Value = GmVec4{0.f, 0.f, 0.f, 0.f};
    CFxRecordingDrawer drawer;
    RenderAt(*fx, drawer, 100);
    ASSERT_EQ(drawer.Ops(),
              "RenderSceneTo RenderTreeTo RenderSceneTo DrawPass DrawPass DrawPass DrawToScreen");
    // p refers to drawer.m_Passes itself, so after the clear below it indexes the passes of the
    // newer render.
    const auto& p = drawer.m_Passes;
    EXPECT_EQ(p[0].m_Target, fx->GetImage(0));
    // The scene is drawn into image 0 with flags 1, 1, 0, mask 7 and layer 0. Image 1 below gets
    // the same mask with flags 1, 0, 0 and layer 1.
    EXPECT_EQ(p[0].m_Values, (std::vector<f32>{0.f, 1.f, 1.f, 0.f, 7.f, 0.f}));
    EXPECT_EQ(p[1].m_Target, fx->GetImage(5));
    EXPECT_EQ(p[1].m_Other, fx->GetArcTree());
    EXPECT_EQ(p[1].m_Values, (std::vector<f32>{1.f, 1.f, 0.f, 1.f, 0.f})) << "cleared the first time";
    EXPECT_EQ(p[2].m_Target, fx->GetImage(1));
    EXPECT_EQ(p[2].m_Values, (std::vector<f32>{0.f, 1.f, 0.f, 0.f, 7.f, 1.f}));
    EXPECT_EQ(p[3].m_Target, fx->GetImage(1));
    // After the scene pass, shader 4 draws into image 1, then shader 0 into image 3, then shader 2
    // into image 2.
    EXPECT_EQ(p[3].m_Other, fx->GetShader(4));
    EXPECT_EQ(p[4].m_Target, fx->GetImage(3));
    EXPECT_EQ(p[4].m_Other, fx->GetShader(0));
    EXPECT_TRUE(SameVec4(p[4].m_Fx1Value, 0.f, 0.f, 0.f, 0.f)) << "set only before the last glow pass";
    EXPECT_EQ(p[5].m_Target, fx->GetImage(2));
    EXPECT_EQ(p[5].m_Other, fx->GetShader(2));
    EXPECT_TRUE(SameVec4(p[5].m_Fx1Value, 0.6f, 0.6f, 0.6f, 0.3f));
    EXPECT_EQ(p[6].m_Other, fx->GetShader(5));
    // The composite's third stage samples image 2, the image the last glow pass drew.
    EXPECT_EQ(fx->GetShader(5)->GetBitmapApply(2)->GetBitmap(), fx->GetImage(2));
    // At 100 ms from the reset class times, one step is taken, even though 100 ms spans two and a
    // half 40 ms periods.
    EXPECT_EQ(fx->GetArcStepCount(), 1u) << "100 ms since the last step";

    // The arc image is cleared only the first time.
    drawer.m_Passes.clear();
    RenderAt(*fx, drawer, 110);
    // In the second render, the arc pass has its clear flag at 0.
    EXPECT_EQ(drawer.m_Passes[1].m_Values[1], 0.f);
    EXPECT_EQ(fx->GetArcStepCount(), 1u) << "10 ms: within the 40 ms step period";

    // Gaussian with BlurSize 5: no arc pass, and the blur runs between the draws of shader 1 and
    // shader 3.
    fx->m_BlurMethod = CSceneFxVisionK::EBlurMethod_Gaussian;
    fx->m_BlurSize = 5;
    CPlugFilePsh::s_Fx1Value = GmVec4{0.f, 0.f, 0.f, 0.f};
    drawer.m_Passes.clear();
    RenderAt(*fx, drawer, 200);
    ASSERT_EQ(drawer.Ops(), "RenderSceneTo RenderSceneTo DrawPass Blur DrawPass DrawToScreen");
    EXPECT_EQ(p[2].m_Target, fx->GetImage(2));
    EXPECT_EQ(p[2].m_Other, fx->GetShader(1));
    EXPECT_EQ(p[3].m_Target, fx->GetImage(2));
    EXPECT_EQ(p[3].m_Other, fx->GetImage(3));
    // Blur gets taps 5 (the BlurSize), ratio 2 and amplitude 1, with image 3 as the work image.
    EXPECT_EQ(p[3].m_Values, (std::vector<f32>{5.f, 2.f, 1.f}));
    EXPECT_TRUE(SameVec4(p[3].m_Fx1Value, 0.f, 0.f, 0.f, 0.f));
    EXPECT_EQ(p[4].m_Target, fx->GetImage(4));
    EXPECT_EQ(p[4].m_Other, fx->GetShader(3));
    EXPECT_TRUE(SameVec4(p[4].m_Fx1Value, 0.6f, 0.6f, 0.6f, 0.3f));
    // In Gaussian mode, the composite's third stage is switched to image 4, where shader 3 drew.
    EXPECT_EQ(fx->GetShader(5)->GetBitmapApply(2)->GetBitmap(), fx->GetImage(4));
    EXPECT_EQ(fx->GetArcStepCount(), 1u) << "no arcs in this mode";
}

TEST_F(SceneFxVisionKTest, ArcsStartFromTheMarkedItemAheadAndTakeTheirColours)
{
    CMwNodRef<CSceneCamera> camera = PlacedCamera();
    const GmVec3 third{1.f, 0.5f, 0.f};
    MarkedMobil(6, SceneAt(0.f, 0.f, 10.f), 20); // the low bits give 6: Arc3RGB
    MarkedMobil(2, SceneAt(3.f, 0.f, 12.f), 4);  // farther from the axis
    MarkedMobil(1, SceneAt(0.f, 0.f, -5.f), 4);  // behind the camera
    MarkedMobil(8, SceneAt(0.f, 0.f, 4.f), 4);   // low bits 0: not marked
    CMwNodRef<CSceneFxVisionK> fx = EffectWithArcs(camera.Get());
    fx->SetArcRGB(3, third);
    fx->SetArcRGB(1, GmVec3{0.f, 1.f, 0.f});
    ASSERT_TRUE(fx->SetRunning(true));

    // There are three sources: every marked item, including the one behind the camera. The item
    // with low bits 0 is not one.
    ASSERT_EQ(fx->GetArcSources().size(), 3u);
    EXPECT_EQ(fx->GetArcSources()[0].m_Colour, third);
    EXPECT_EQ(fx->GetArcSources()[0].m_Position, (GmVec3{0.f, 0.f, 10.f}));
    // Source 1 is green, the colour set for Arc1RGB, so it is the item of id 1.
    EXPECT_EQ(fx->GetArcSources()[1].m_Colour, (GmVec3{0.f, 1.f, 0.f}));
    CPlugVisualLines* lines = fx->GetArcVisual();
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(lines->GetVertexCount(), 10u) << "ArcMaxStartPts 5 of the 20 vertices";
    // Vertices come in (root, tip) pairs, with the tip at index 1 of each pair after starting.
    EXPECT_EQ(fx->GetArcTip(), 1u);
    for (u32 i = 0; i < 5; ++i)
    {
        const CPlugVertex& root = lines->GetVertices()[2 * i];
        const CPlugVertex& tip = lines->GetVertices()[2 * i + 1];
        EXPECT_GE(root.m_Position.z, 10.f) << "on the origin's visual";
        // The root's red equals Arc3RGB's, so each arc roots on the item at z 10, not on the one
        // at z 12, whose colour is Arc2RGB.
        EXPECT_EQ(root.m_Color[0], third.x);
        EXPECT_EQ(root.m_Color[3], 1.f);
        EXPECT_NEAR(tip.m_Position.y - root.m_Position.y, 0.1f, 1e-6f) << "one step along the normal";
    }
    EXPECT_TRUE(fx->GetArcTree()->IsVisible());
}

TEST_F(SceneFxVisionKTest, ArcsDivideEveryTenStepsAndRepeatFromTheSeed)
{
    CMwNodRef<CSceneCamera> camera = PlacedCamera();
    MarkedMobil(1, SceneAt(0.f, 0.f, 10.f), 12);
    MarkedMobil(2, SceneAt(4.f, 2.f, 14.f), 4);
    CMwNodRef<CSceneFxVisionK> fx = EffectWithArcs(camera.Get(), 4242);
    ASSERT_TRUE(fx->SetRunning(true));
    // Five arcs of two vertices each at the start.
    ASSERT_EQ(fx->GetArcVisual()->GetVertexCount(), 10u);

    std::vector<u32> divisions;
    u32 count = 10;
    for (u32 step = 1; step <= 30; ++step)
    {
        // The tip index before the step. A pair's two vertices trade roles each step, so after it
        // the old tip sits at tip and the new end at 1 - tip.
        const u32 tip = fx->GetArcTip();
        // Copied, because ArcStep rewrites these vertices.
        const std::vector<CPlugVertex> before(fx->GetArcVisual()->GetVertices(),
                                              fx->GetArcVisual()->GetVertices() + count);
        fx->ArcStep();
        if (step == 10)
        {
            // Each arc splits at its tip into two arcs 60 degrees off its
            // direction, one step long; the new arc starts from the old tip.
            const CPlugVertex* v = fx->GetArcVisual()->GetVertices();
            for (u32 a = 0; a < 5; ++a)
            {
                // The old tip of arc a, from which the new arc a + 5 starts.
                const CPlugVertex& e = before[2 * a + tip];
                const CPlugVertex& start = v[2 * (a + 5) + tip];
                EXPECT_EQ(start.m_Position, e.m_Position);
                for (const CPlugVertex* end : {&v[2 * a + 1 - tip], &v[2 * (a + 5) + 1 - tip]})
                {
                    // A dot of 0.5 is the cosine of 60 degrees between each new direction and the
                    // old one.
                    EXPECT_NEAR(end->m_Normal.Dot(e.m_Normal.GetNormalized()), 0.5f, 1e-4f);
                    // Each new end lies 0.1 along its own direction from the old tip.
                    EXPECT_NEAR((end->m_Position - e.m_Position).Dot(end->m_Normal), 0.1f, 1e-5f);
                    // Alpha falls by 5 per cent a step.
                    EXPECT_FLOAT_EQ(end->m_Color[3], e.m_Color[3] * 0.95f);
                }
            }
        }
        const u32 now = fx->GetArcVisual()->GetVertexCount();
        if (now != count)
            divisions.push_back(step);
        // The count doubles every ten steps: 10 up to step 9, 20 from step 10, 40 from step 20,
        // and 80 at step 30.
        EXPECT_EQ(now, step < 10 ? 10u : step < 20 ? 20u : step < 30 ? 40u : 80u) << step;
        count = now;
    }
    EXPECT_EQ(divisions, (std::vector<u32>{10, 20, 30}));
    const std::vector<f32> arcs = ArcFloats(*fx);

    // Another effect from the same seed grows the same arcs, whatever the
    // generator drew in between.
    CMwNodRef<CSceneFxVisionK> again = EffectWithArcs(camera.Get(), 4242);
    ASSERT_TRUE(again->SetRunning(true));
    // The process generator is reseeded and drawn from between steps, yet the arcs still match, so
    // the arcs do not draw from it.
    GetMwRandom().Seed(5);
    for (u32 step = 1; step <= 30; ++step)
    {
        again->ArcStep();
        GetMwRandom().Next();
    }
    EXPECT_EQ(ArcFloats(*again), arcs);

    // A different seed, different arcs.
    CMwNodRef<CSceneFxVisionK> other = EffectWithArcs(camera.Get(), 4243);
    ASSERT_TRUE(other->SetRunning(true));
    for (u32 step = 1; step <= 30; ++step)
        other->ArcStep();
    EXPECT_NE(ArcFloats(*other), arcs);
}

TEST_F(SceneFxVisionKTest, ArcsBelowTheKillLevelVanishAndTheTreeHides)
{
    CMwNodRef<CSceneCamera> camera = PlacedCamera();
    MarkedMobil(1, SceneAt(0.f, 0.f, 10.f), 12);
    CMwNodRef<CSceneFxVisionK> fx = EffectWithArcs(camera.Get());
    ASSERT_TRUE(fx->SetRunning(true));
    // A kill level of 0.99 with a loss of 0.2 a step: 1 survives the first step, and 0.8 falls
    // below the level at the second.
    fx->m_BranchArcStepKill = 0.99f;
    fx->m_BranchArcStepILoss = 0.2f;
    fx->ArcStep(); // every tip at 1: each advances to 0.8
    EXPECT_EQ(fx->GetArcVisual()->GetVertexCount(), 10u);
    EXPECT_TRUE(fx->GetArcTree()->IsVisible());
    fx->ArcStep(); // every tip below the kill level
    EXPECT_EQ(fx->GetArcVisual()->GetVertexCount(), 0u);
    EXPECT_FALSE(fx->GetArcTree()->IsVisible());
}

TEST_F(SceneFxVisionKTest, ASceneFileKeepsItsEffectAndMoodsAndTheEffectTakesTheCamerasThatJoin)
{
    CMwNodRef<CSceneFxVisionK> fx(new CSceneFxVisionK);
    // DurationEnd is moved off its default, to check it after loading.
    fx->m_DurationEnd = 750;
    m_Scene->SetSceneFx(fx.Get());
    CMwNodRef<CSceneMoods> moods(new CSceneMoods);
    CMwNodRef<CSceneLight> lamp(new CSceneLight);
    lamp->CreatePoint(GmVec3{1.f, 1.f, 1.f});
    // A point light in the mood Night, placed in the sector named Sector0.
    moods->AddEntry(moods->AddMood("Night"), "Sector0", SceneAt(0.f, 4.f, 0.f), lamp.Get());
    m_Scene->SetMoods(moods.Get(), "Night");
    CMwNodRef<CMwNod> back = SaveAndLoadWithSeed(*m_Scene, "scene3d_moods_vision");
    ASSERT_TRUE(back);
    auto* scene = static_cast<CScene3d*>(back.Get());
    ASSERT_NE(scene->GetSceneFx(), nullptr);
    ASSERT_TRUE(scene->GetSceneFx()->IsKindOf(CSceneFxVisionK::ClassId));
    auto* read = static_cast<CSceneFxVisionK*>(scene->GetSceneFx());
    EXPECT_EQ(read->m_DurationEnd, 750u);
    ASSERT_NE(scene->GetMoods(), nullptr);
    // After loading, the mood's light is in the loaded scene's first sector.
    EXPECT_EQ(scene->GetMoods()->GetMood(0)->m_Entries[0].m_Light->GetSector(), scene->GetSector(0));

    CMwNodRef<CSceneCamera> camera(new CSceneCamera);
    camera->GetHmsCamera()->SetViewport(m_View.Get());
    // A camera joining the loaded scene goes to its effect, which is then bound by the camera's
    // viewport alone, with no shader needed.
    scene->AddCamera(camera.Get());
    ASSERT_EQ(read->GetCameraCount(), 1u);
    EXPECT_EQ(read->GetCamera(0), camera.Get());
    EXPECT_TRUE(read->IsBound());
    // The camera is taken out of the scene before the test's references go.
    scene->RemoveCamera(camera.Get());
}
