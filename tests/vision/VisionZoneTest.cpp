// Zone rendering on the recording backend: the order of a zone's passes as
// the draw trace shows it, the fog set-up, the background that follows the
// camera, the lens flares, emitters only, the static-item switch, and the
// zone begin and end.
#include "VisionDrawListFixture.h"

#include "hms/HmsCamera.h"
#include "light/GxLightBall.h"
#include "vision/Dx8ShaderRecord.h"
#include "vision/ShadowRecord.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>

namespace
{
// A viewport that notes, for every tree handed over, whether fog is locked
// and what a shader asking for fog would get.
class CFogProbeViewport : public CVisionViewportDx8
{
public:
    void RenderTree(CPlugTree* tree) override
    {
        m_FogLocked.push_back(Dx8StateCache::IsRenderStateLocked(RenderState_FogEnable));
        Dx8StateCache::SetRenderState(RenderState_FogEnable, 1);
        m_FogSeen.push_back(Dx8StateCache::GetRenderState(RenderState_FogEnable));
        CVisionViewportDx8::RenderTree(tree);
    }
    std::vector<bool> m_FogLocked;
    std::vector<u32> m_FogSeen;
};

class CCountingZone : public CHmsZone
{
public:
    void BuildStaticTree() override
    {
        ++m_Builds;
        CHmsZone::BuildStaticTree();
    }
    u32 m_Builds = 0;
};

class VisionZone : public VisionDrawList
{
protected:
    VisionZone() : VisionDrawList(new CFogProbeViewport) {}
    CFogProbeViewport& Probe() { return static_cast<CFogProbeViewport&>(V()); }

    // The trace as "Op name" lines: targets named by their tree (draw records
    // through their tree), the per-zone memo "memo", the cube projectors
    // "projectors", no target (a pass end) no name; other targets "?".
    std::vector<std::string> TraceLines(const std::map<const CPlugTree*, std::string>& names)
    {
        static const char* const ops[] = {"Draw",     "BeginPass",      "DrawPass",
                                          "EndPass",  "ShadowReceiver", "ProjectorReceiver",
                                          "FogPlane", "Tree",           "Other"};
        std::vector<std::string> lines;
        for (const SDx8DrawTraceEntry& entry : V().m_DrawTrace)
        {
            std::string name = "?";
            const CPlugTree* tree = static_cast<const CPlugTree*>(entry.m_Target);
            for (const SDx8DrawRecord& record : V().m_DrawRecords)
                if (entry.m_Target == &record)
                    tree = record.m_Tree;
            if (const auto it = names.find(tree); it != names.end())
                name = it->second;
            else if (entry.m_Target == nullptr)
                name = entry.m_Op == EDx8DrawOp::Other ? "memo" : "";
            else if (entry.m_Target == &V().m_ProjectorQueues)
                name = "projectors";
            lines.push_back(std::string(ops[static_cast<u32>(entry.m_Op)]) +
                            (name.empty() ? "" : " " + name));
        }
        return lines;
    }
    void SetCaps(u32 rasterCaps)
    {
        m_Caps = *V().m_ActiveCaps;
        m_Caps.m_RasterCaps = rasterCaps;
        V().m_ActiveCaps = &m_Caps;
    }

    SRenderCaps m_Caps{};
};
} // namespace

// A zone's whole draw order: custom 0, opaque by pass, shadow receivers,
// custom 1, background, cube projectors, translucent, custom 2, fog planes.
TEST_F(VisionZone, PassesInTheirFixedOrder)
{
    CHmsZone* zone = Zone();
    // A shadow record whose volume (a light 5 units behind the origin)
    // meets the receiver.
    CMwNodRef<Dx8ShadowGroupRecord> shadowRecord = new Dx8ShadowGroupRecord;
    shadowRecord->m_ReceiverVolume.SetPerspective(-1.f, -1.f, 1.f, 1.f, 1.f, 20.f);
    shadowRecord->m_LightLocation.m_Trans = {0.f, 0.f, -5.f};
    shadowRecord->m_LightInverse.SetInverse(shadowRecord->m_LightLocation);
    zone->m_FrameShadows.push_back(shadowRecord.Get());
    auto* plane = new CHmsFogPlane;
    plane->SetPlane({0.f, -10.f, 0.f}, {0.f, 1.f, 0.f}, 1.f);
    zone->AddFogPlane(plane);

    auto custom = [&](u32 position)
    {
        CPlugShaderApply* shader = Shader(CPlugShader::Flag_SortCustom);
        SetSort(shader, position, 0);
        return Tree(shader);
    };
    CPlugShaderApply* glass = Shader(0);
    glass->SetBlend(GxBlend_SrcAlpha, GxBlend_InvSrcAlpha);
    const std::map<const CPlugTree*, std::string> names = {
        {custom(2), "late"},
        {Tree(glass), "glass"},
        {Tree(Shader(CPlugShader::Flag_ShadowReceiver | CPlugShader::Flag_IsFogPlaneEnable)), "solid"},
        {custom(1), "between"},
        {Tree(Shader(0)), "sky"},
        {custom(0), "first"},
    };
    for (const auto& [tree, name] : names)
        AddCorpus(zone, const_cast<CPlugTree*>(tree),
                  name == "sky" ? EHmsCorpusCategory_Background : EHmsCorpusCategory_Movable);

    V().RenderZoneContents(zone);
    const std::vector<std::string> expected = {
        "Other memo",       "Draw first",           "BeginPass solid", "DrawPass solid",
        "EndPass",          "ShadowReceiver solid", "Draw between",    "Draw sky",
        "Other projectors", "Draw glass",           "Draw late",       "FogPlane solid",
    };
    EXPECT_EQ(TraceLines(names), expected);
    // Depth writes back on, fog unlocked.
    EXPECT_EQ(StateWrites(RenderState_ZWriteEnable).back(), 1u);
    EXPECT_FALSE(Dx8StateCache::IsRenderStateLocked(RenderState_FogEnable));
    EXPECT_EQ(V().m_DeferredMode, u32(CVisionViewportDx8::Deferred_DrawNow));
}

TEST_F(VisionZone, FogSetUp)
{
    struct SCase
    {
        const char* m_Name;
        u32 m_Formula;
        bool m_ByVertex;
        u32 m_RasterCaps;
        bool m_BehindPortal;
        // What a shader asking for fog gets inside the zone.
        bool m_Locked;
        u32 m_FogSeen;
        u32 m_TableMode;
        u32 m_VertexMode;
        f32 m_Start, m_End, m_Density;
    };
    const f32 none = -1.f;
    const SCase cases[] = {
        {"formula None", 0, false, 0x180, false, true, 0, 0, 0, none, none, none},
        {"a device with neither fog", 2, true, 0, false, true, 0, 0, 0, none, none, none},
        {"linear vertex fog", 3, true, 0x80, false, false, 1, 0, 3, 25.f, 75.f, none},
        {"exp table fog", 1, false, 0x180, false, false, 1, 1, 0, none, none, 0.02f},
        {"vertex fog for lack of table fog", 2, false, 0x80, false, false, 1, 0, 2, none, none, 0.02f},
        {"by vertex without vertex fog", 2, true, 0x100, false, false, 1, 2, 0, none, none, 0.02f},
        {"behind a portal: the camera's own depth", 3, false, 0x100, true, false, 1, 3, 0, 25.f, 75.f, none},
    };
    for (const SCase& c : cases)
    {
        CHmsZone* zone = Zone();
        zone->SetFogFormula(c.m_Formula);
        zone->SetFogByVertex(c.m_ByVertex);
        zone->m_FogRGB = {1.f, 0.5f, 0.25f};
        zone->m_FogLinearStart = 0.25f;
        zone->m_FogLinearEnd = 0.75f;
        zone->m_FogLinearDensity = 2.f;
        AddCorpus(zone, Tree(Shader(0)), EHmsCorpusCategory_Movable);
        SetCaps(c.m_RasterCaps);
        if (c.m_BehindPortal)
        {
            GmFrustum portal{};
            portal.SetPerspective(-0.5f, -0.5f, 0.5f, 0.5f, 1.f, 10.f);
            V().PushFrustum(portal);
        }
        Dx8StateCache::Reset(false, 1.f, Dx8StateCache::StageCount);
        Probe().m_FogLocked.clear();
        Probe().m_FogSeen.clear();
        Device()->ClearRecords();

        V().RenderZoneContents(zone);
        ASSERT_EQ(Probe().m_FogLocked.size(), 1u) << c.m_Name;
        EXPECT_EQ(Probe().m_FogLocked[0], c.m_Locked) << c.m_Name;
        EXPECT_EQ(Probe().m_FogSeen[0], c.m_FogSeen) << c.m_Name;
        EXPECT_FALSE(Dx8StateCache::IsRenderStateLocked(RenderState_FogEnable)) << c.m_Name;
        // The formula value first (a value equal to the cached one is not sent).
        if (c.m_Formula != 0)
        {
            EXPECT_EQ(StateWrites(RenderState_FogEnable).front(), c.m_Formula) << c.m_Name;
        }
        if (!c.m_Locked)
        {
            EXPECT_EQ(Dx8StateCache::GetRenderState(RenderState_FogColor), 0xFFFF7F3Fu) << c.m_Name;
            EXPECT_EQ(Dx8StateCache::GetRenderState(RenderState_FogTableMode), c.m_TableMode) << c.m_Name;
            EXPECT_EQ(Dx8StateCache::GetRenderState(RenderState_FogVertexMode), c.m_VertexMode) << c.m_Name;
        }
        const auto bits = [](f32 value) { return std::bit_cast<u32>(value); };
        if (c.m_Start != none)
        {
            EXPECT_EQ(Dx8StateCache::GetRenderState(RenderState_FogStart), bits(c.m_Start)) << c.m_Name;
            EXPECT_EQ(Dx8StateCache::GetRenderState(RenderState_FogEnd), bits(c.m_End)) << c.m_Name;
        }
        if (c.m_Density != none)
        {
            EXPECT_EQ(Dx8StateCache::GetRenderState(RenderState_FogDensity), bits(c.m_Density)) << c.m_Name;
        }
        if (c.m_BehindPortal)
            V().PopFrustum();
    }
}

// Flares of the camera's own view: one of intensity 0.000009 is kept in the
// list but not drawn; one of 0.00001 is, mirrored in x; none behind a portal.
TEST_F(VisionZone, LensFlaresAtLeastTheSmallestIntensityAndOnlyInTheCameraView)
{
    auto light = [](f32 intensity)
    {
        auto* ball = new GxLightBall;
        ball->SetColor({1.f, 1.f, 1.f}, 1.f);
        ball->m_HasLensFlare = 1;
        ball->m_FlareIntensity = intensity;
        ball->m_FlareRadius = 1.f;
        return CMwNodRef<GxLightBall>(ball);
    };
    CMwNodRef<GxLightBall> faint = light(0.000009f);
    CMwNodRef<GxLightBall> seen = light(0.00001f);
    CHmsZone* zone = Zone();
    CHmsZone::SLight a;
    a.m_Light = faint.Get();
    a.m_Location.m_Trans.Set(-2.f, 0.f, 10.f);
    CHmsZone::SLight b;
    b.m_Light = seen.Get();
    b.m_Location.m_Trans.Set(4.f, 0.f, 10.f);
    zone->m_BallLights = {a, b};
    V().m_FrameSeconds = 1.f;

    // Behind a portal: nothing.
    V().PushFrustum(*V().GetTopFrustum());
    V().RenderZoneContents(zone);
    EXPECT_EQ(Device()->GetLog().Count("DrawPrimitive"), 0u);
    V().PopFrustum();

    V().RenderZoneContents(zone);
    EXPECT_EQ(Device()->GetLog().Count("DrawPrimitive"), 1u);
    EXPECT_EQ(V().m_QuadVertexCount, 6u);
    // The quad spans the mirrored rectangle: light x = 4 at z = 10 projects
    // (the screen pass mirrors x) to -0.4 +- 0.1, drawn at 0.3..0.5.
    const f32 width = static_cast<f32>(V().m_DeviceInfo.m_Width);
    const f32 left = (1.f - 0.5f) * 0.5f * width;
    const f32 right = (1.f - 0.3f) * 0.5f * width;
    f32 xs[6];
    for (u32 i = 0; i < 6; ++i)
        std::memcpy(&xs[i], V().m_QuadVB->GetBytes().data() + i * CVisionViewportDx8::QuadVertexBytes, 4);
    EXPECT_NEAR(*std::min_element(xs, xs + 6), std::min(left, right), 1.f);
    EXPECT_NEAR(*std::max_element(xs, xs + 6), std::max(left, right), 1.f);
    EXPECT_EQ(StateWrites(RenderState_ZWriteEnable).back(), 1u);
}

// The background corpuses follow the camera in x and z and keep their height.
TEST_F(VisionZone, BackgroundFollowsTheCameraHorizontally)
{
    CHmsZone* zone = Zone();
    GmIso4 location = GmIso4Identity;
    location.m_Trans.Set(5.f, 7.f, 9.f);
    CHmsCorpus* sky = AddCorpus(zone, Tree(Shader(0)), EHmsCorpusCategory_Background, location);
    CHmsCorpus* glow = AddCorpus(zone, Tree(Shader(0)), EHmsCorpusCategory_BackgroundEmitter, location);
    CHmsView view;
    view.m_Location.m_Trans.Set(100.f, 50.f, 200.f);
    V().PushView(view);
    V().RenderZoneContents(zone);
    for (CHmsCorpus* corpus : {sky, glow})
    {
        const GmVec3& at = corpus->GetLocation().m_Trans;
        EXPECT_EQ(at.x, 100.f);
        EXPECT_EQ(at.y, 7.f);
        EXPECT_EQ(at.z, 200.f);
    }
}

// Emitters only: buckets 6, 1 and 5 drawn at once in that order, nothing queued.
TEST_F(VisionZone, EmittersOnlyDrawsTheEmitterBucketsAtOnce)
{
    CHmsZone* zone = Zone();
    const std::map<const CPlugTree*, std::string> names = {
        {Tree(Shader(0)), "static"},
        {Tree(Shader(0)), "movable"},
        {Tree(Shader(0)), "background"},
        {Tree(Shader(0)), "other"},
    };
    const std::map<std::string, u32> buckets = {
        {"static", EHmsCorpusCategory_StaticEmitter},
        {"movable", EHmsCorpusCategory_MovableEmitter},
        {"background", EHmsCorpusCategory_BackgroundEmitter},
        {"other", EHmsCorpusCategory_Movable},
    };
    for (const auto& [tree, name] : names)
        AddCorpus(zone, const_cast<CPlugTree*>(tree), buckets.at(name));
    V().m_IsEmittersOnly = true;
    V().RenderZoneContents(zone);
    V().m_IsEmittersOnly = false;
    EXPECT_EQ(TraceLines(names),
              (std::vector<std::string>{"Other memo", "Draw background", "Draw static", "Draw movable"}));
    EXPECT_TRUE(V().m_DrawRecords.empty());
}

// Static structures are built only when the switch goes from off to on;
// with it on, the static corpuses come from the zone's static tree (the
// static-item pass), each once.
TEST_F(VisionZone, StaticItemOptimizedBuildsOnceAndDrawsEachStaticCorpusOnce)
{
    CMwNodRef<CCountingZone> zone = new CCountingZone;
    CPlugTree* moving = Tree(Shader(0));
    CPlugTree* fixed = Tree(Shader(0));
    // In front of the camera: the static tree culls by its nodes' boxes.
    GmIso4 ahead = GmIso4Identity;
    ahead.m_Trans = {0.f, 0.f, 10.f};
    AddCorpus(zone.Get(), moving, EHmsCorpusCategory_Movable, ahead);
    AddCorpus(zone.Get(), fixed, EHmsCorpusCategory_Static, ahead);
    V().m_ZoneVisits.AddZone(zone.Get());
    V().SetStaticItemOptimized(true);
    V().SetStaticItemOptimized(true);
    EXPECT_EQ(zone->m_Builds, 1u);
    V().SetStaticItemOptimized(false);
    EXPECT_EQ(V().m_AreStaticItemOptimized, 0u);
    V().SetStaticItemOptimized(true);
    EXPECT_EQ(zone->m_Builds, 2u);
    EXPECT_FALSE(zone->GetStaticTree().IsEmpty());

    V().RenderZoneContents(zone.Get());
    ASSERT_EQ(V().m_DrawRecords.size(), 2u);
    EXPECT_EQ(V().m_DrawRecords[0].m_Tree, fixed);
    EXPECT_EQ(V().m_DrawRecords[1].m_Tree, moving);
    V().m_ZoneVisits.Clear();
    V().SetStaticItemOptimized(false);
}

// The zone begin: view-dependent shadows with a camera, the see-through
// clear, the contents, then the cube projectors emptied; the zone end draws
// the projectors queued since.
TEST_F(VisionZone, ZoneBeginAndEnd)
{
    CHmsZone* zone = Zone();
    CHmsCamera camera;
    SHmsClearRecord clear;
    V().BeginCamera(&camera, clear);
    V().m_ZoneShadows[zone].m_ViewDependentCount = 1;
    V().m_IsPortalSeeThrough = true;
    Device()->ClearRecords();
    V().m_DrawTrace.clear();

    V().RenderZone(zone);
    ASSERT_GE(V().m_DrawTrace.size(), 2u);
    EXPECT_EQ(V().m_DrawTrace[0].m_Target, &camera);
    const SRenderCall* cleared = Device()->GetLog().Last("Clear");
    ASSERT_NE(cleared, nullptr);
    EXPECT_EQ(cleared->m_Args[1], u64(RenderClear_Target));
    EXPECT_EQ(cleared->m_Args[2], 0xFF000000u);
    EXPECT_EQ(V().m_CurrentZone, zone);

    V().m_ProjectorQueues.push_back({});
    V().RenderZone(zone);
    EXPECT_TRUE(V().m_ProjectorQueues.empty());

    // No camera shadows without shadow records; the end draws the projectors.
    V().m_ZoneShadows.clear();
    V().m_IsPortalSeeThrough = false;
    V().m_DrawTrace.clear();
    Device()->ClearRecords();
    V().RenderZone(zone);
    EXPECT_EQ(Device()->GetLog().Count("Clear"), 0u);
    EXPECT_NE(V().m_DrawTrace.front().m_Target, &camera);
    V().m_DrawTrace.clear();
    V().EndZone(zone);
    ASSERT_EQ(V().m_DrawTrace.size(), 1u);
    EXPECT_EQ(V().m_DrawTrace[0].m_Target, &V().m_ProjectorQueues);
    V().EndCamera(&camera);
}
