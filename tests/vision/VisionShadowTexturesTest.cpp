// The shadow pass of the frame preparation on the recording backend: the
// caster groups and the lights chosen for them, the records kept from frame
// to frame and their textures, the calls that draw one level, static groups,
// and the view-dependent textures drawn per camera.
#include "VisionDrawListFixture.h"

#include "foundation/param/MwMemberPath.h"
#include "hms/HmsCamera.h"
#include "hms/HmsCorpusLight.h"
#include "hms/HmsLight.h"
#include "light/GxLightBall.h"
#include "light/GxLightDirectional.h"
#include "light/GxLightFrustrum.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapAddress.h"
#include "vision/Dx8ProjectorRecord.h"
#include "vision/Dx8ShaderRecord.h"
#include "vision/Dx8ShadowPass.h"
#include "vision/ShadowRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
class VisionShadowTextures : public VisionDrawList
{
protected:
    void SetUp() override
    {
        VisionDrawList::SetUp();
        m_Zone = Zone();
        m_Caster = Shader(0);
    }
    // The records kept in the viewport go with it.

    CHmsShadowGroup& Group(u32 id)
    {
        CExactArray<CHmsShadowGroup>& groups = V().GetShadowGroups();
        while (groups.GetCount() <= id)
        {
            const CHmsShadowGroup first = groups[0];
            groups.AddCount(1);
            groups[groups.GetCount() - 1] = first;
        }
        return groups[id];
    }
    // A caster of the group casting that many lights' shadows, at centre.
    CHmsCorpus* Caster(const GmVec3& centre, u32 group = 0, u32 lights = 1)
    {
        GmIso4 location = GmIso4Identity;
        location.m_Trans = centre;
        CHmsCorpus* corpus = AddCorpus(m_Zone, Tree(m_Caster), EHmsCorpusCategory_ShadowCaster, location);
        corpus->GetItem()->SetCountShadowTexCasted(lights, true);
        corpus->GetItem()->SetShadowCasterGroupId(group);
        return corpus;
    }
    template <class T>
    T* Light(const GmIso4& location, f32 intensity = 1.f, bool shadow = true)
    {
        T* gx = new T;
        gx->SetColor({1.f, 1.f, 1.f}, intensity);
        gx->m_Flags =
            shadow ? (gx->m_Flags | GxLight::Flag_IsShadowGen) : (gx->m_Flags & ~GxLight::Flag_IsShadowGen);
        m_Lights.emplace_back(new CHmsLight);
        m_Lights.back()->SetGxLight(gx);
        m_Zone->AddLight(m_Lights.back().Get(), location);
        return gx;
    }
    GxLightDirectional* Sun(const GmVec3& direction = {0.f, 0.f, 1.f}, f32 intensity = 1.f)
    {
        GmIso4 location = GmIso4Identity;
        location.m_Rot.SetFromDir(direction);
        return Light<GxLightDirectional>(location, intensity);
    }
    GxLightBall* Ball(const GmVec3& position, f32 radius)
    {
        GmIso4 location = GmIso4Identity;
        location.m_Trans = position;
        GxLightBall* ball = Light<GxLightBall>(location);
        ball->m_Radius = radius;
        return ball;
    }
    // One shadow pass over the zone, the device calls emptied first.
    void Pass()
    {
        V().m_ZoneVisits.Clear();
        V().m_ZoneVisits.AddZone(m_Zone);
        Device()->ClearRecords();
        V().m_DrawTrace.clear();
        ASSERT_EQ(V().PushRenderTarget(), 1u);
        V().RenderShadowTextures();
        V().PopRenderTarget();
    }
    std::vector<Dx8ShadowGroupRecord*> Records() const
    {
        std::vector<Dx8ShadowGroupRecord*> out;
        for (CMwNod* nod : m_Zone->m_FrameShadows)
            out.push_back(dynamic_cast<Dx8ShadowGroupRecord*>(nod));
        return out;
    }
    static u32 Width(const Dx8ShadowGroupRecord& record, u32 level)
    {
        const CPlugBitmap* bitmap =
            record.m_ColorTextures[level] ? record.m_ColorTextures[level]->GetBitmap() : nullptr;
        return bitmap != nullptr ? bitmap->m_ImageWidth : 0;
    }
    size_t Draws() const
    {
        return std::count_if(V().m_DrawTrace.begin(), V().m_DrawTrace.end(),
                             [](const SDx8DrawTraceEntry& e) { return e.m_Op == EDx8DrawOp::DrawPass; });
    }
    CVisionViewportDx8& V() const { return *m_Viewport.Get(); }

    CHmsZone* m_Zone = nullptr;
    CPlugShaderApply* m_Caster = nullptr;
    std::vector<CMwNodRef<CHmsLight>> m_Lights;
};
} // namespace

TEST_F(VisionShadowTextures, GroupZeroCastersGetARecordEachAndDisabledGroupsNone)
{
    Sun();
    CHmsCorpus* a = Caster({0.f, 0.f, 0.f});
    CHmsCorpus* b = Caster({0.5f, 0.f, 0.f}); // overlapping a
    Group(1).SetFlag(CHmsShadowGroup::Flag_Enable, false);
    Caster({5.f, 0.f, 0.f}, 1);
    Pass();
    const auto records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->m_FirstCaster, a);
    EXPECT_EQ(records[1]->m_FirstCaster, b);
    EXPECT_EQ(records[0]->m_GroupId, 0);
    // The casters are flat: their texture projection stays finite all the same.
    for (const f32 value : records[0]->GetLevelProjection(0).m)
        EXPECT_TRUE(std::isfinite(value));
    EXPECT_GT(Draws(), 0u);
    ASSERT_EQ(V().FindZoneShadows(m_Zone)->m_Groups.size(), 2u);
}

TEST_F(VisionShadowTextures, BallLightsWithinOneAndAHalfRadiiAreChosen)
{
    struct Case
    {
        f32 distance;
        size_t records;
    };
    for (const Case c : {Case{15.f, 0}, Case{14.9f, 1}})
    {
        SCOPED_TRACE(c.distance);
        m_Zone = Zone();
        Caster({0.f, 0.f, 0.f});
        Pass(); // no light yet: the casters' box
        const GmVec3 centre = V().FindZoneShadows(m_Zone)->m_Groups.at(0).m_Box.m_Center;
        Ball(centre + GmVec3{c.distance, 0.f, 0.f}, 10.f);
        Pass();
        EXPECT_EQ(Records().size(), c.records);
    }
}

TEST_F(VisionShadowTextures, ThreeLightsWantedTakeTheSunThenTheNearestBall)
{
    Ball({30.f, 0.f, 0.f}, 10.f); // too far
    Ball({5.f, 0.f, 0.f}, 10.f);
    Sun();
    Caster({0.f, 0.f, 0.f}, 0, 3);
    Pass();
    const auto records = Records();
    ASSERT_EQ(records.size(), 2u);
    GmVec3 unused;
    EXPECT_TRUE(records[0]->m_Light->GetDirection(unused));
    GmVec3 position;
    ASSERT_TRUE(records[1]->m_Light->GetPointPosition(position));
    EXPECT_FLOAT_EQ(position.x, 5.f);
}

TEST_F(VisionShadowTextures, LevelSizesFollowTheMipSkips)
{
    struct Case
    {
        u32 size, skip1, skip2, level0, level1, level2;
    };
    for (const Case c : {Case{128, 1, 1, 128, 64, 32}, Case{64, 3, 3, 64, 16, 16}})
    {
        SCOPED_TRACE(c.size);
        m_Zone = Zone();
        CHmsShadowGroup& group = Group(1);
        group.SetSize(c.size, c.size);
        group.SetFlag(CHmsShadowGroup::Flag_UseLod, true);
        group.SetMipSkip(1, c.skip1);
        group.SetMipSkip(2, c.skip2);
        Sun();
        Caster({0.f, 0.f, 0.f}, 1);
        Pass();
        const auto records = Records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(Width(*records[0], 0), c.level0);
        EXPECT_EQ(Width(*records[0], 1), c.level1);
        EXPECT_EQ(Width(*records[0], 2), c.level2);
        // Three levels: three clears.
        EXPECT_EQ(Count("Clear"), 3u);
    }
}

TEST_F(VisionShadowTextures, StaticGroupsDrawOnceAndAgainWhenDirtyForEveryLight)
{
    CHmsShadowGroup& group = Group(1);
    group.SetFlag(CHmsShadowGroup::Flag_Static, true);
    group.SetFlag(CHmsShadowGroup::Flag_StaticDirty, false);
    Sun({0.f, 0.f, 1.f});
    Sun({0.f, 1.f, 0.f});
    Caster({0.f, 0.f, 0.f}, 1, 2);

    Pass(); // textures made: drawn
    EXPECT_EQ(Records().size(), 2u);
    EXPECT_EQ(Count("Clear"), 2u);
    Pass(); // clean: listed, not drawn
    EXPECT_EQ(Records().size(), 2u);
    EXPECT_EQ(Count("Clear"), 0u);
    EXPECT_EQ(Draws(), 0u);

    // A redraw request reaches both records, then the flag is cleared.
    Group(1).SetFlag(CHmsShadowGroup::Flag_StaticDirty, true);
    Pass();
    EXPECT_EQ(Count("Clear"), 2u);
    EXPECT_FALSE(Group(1).HasFlag(CHmsShadowGroup::Flag_StaticDirty));
    Pass();
    EXPECT_EQ(Count("Clear"), 0u);
}

// A texture made again (a device reset, a change of texture quality) holds
// nothing of what was drawn into it: a static record and a record kept from
// an earlier pass are drawn again.
TEST_F(VisionShadowTextures, RecordsWhoseTexturesWereMadeAgainAreDrawnAgain)
{
    const u32 quality = CPlugBitmap::s_TextureQuality;
    auto remakeTextures = [&](u32 to)
    {
        CMwMemberPath path;
        path.SetFromMemberIds({CHmsViewport::Member_BitmapQuality});
        ASSERT_EQ(V().ParamSet(&path, &to), MwParam_Ok);
        V().BeginFrameResources();
    };
    CHmsShadowGroup& group = Group(1);
    group.SetFlag(CHmsShadowGroup::Flag_Static, true);
    group.SetFlag(CHmsShadowGroup::Flag_StaticDirty, false);
    Sun({0.f, 0.f, 1.f});
    Caster({0.f, 0.f, 0.f}, 1, 1);
    Caster({50.f, 0.f, 0.f}, 0, 1);
    V().m_ShadowRedrawPasses = 4;

    Pass(); // both drawn
    EXPECT_EQ(Records().size(), 2u);
    EXPECT_EQ(Count("Clear"), 2u);
    Pass(); // the static one clean, the other kept
    EXPECT_EQ(Records().size(), 2u);
    EXPECT_EQ(Count("Clear"), 0u);

    remakeTextures(quality == 0 ? 1 : 0);
    Pass();
    EXPECT_EQ(Records().size(), 2u);
    EXPECT_EQ(Count("Clear"), 2u) << "both drawn into their new textures";
    Pass();
    EXPECT_EQ(Count("Clear"), 0u);
    remakeTextures(quality);
}

TEST_F(VisionShadowTextures, TinyGroupIsClearedWithNothingDrawn)
{
    Group(1).SetSize(2, 2);
    Sun();
    Caster({0.f, 0.f, 0.f}, 1);
    Pass();
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Count("Clear"), 1u);
    EXPECT_EQ(Count("SetViewport"), 0u);
    EXPECT_EQ(Draws(), 0u);
}

TEST_F(VisionShadowTextures, GreyFactorOfALight)
{
    struct Case
    {
        f32 strength;
        u32 factor;
    };
    for (const Case c :
         {Case{1.f, 0xFF000000u}, Case{0.25f, 0xFFBFBFBFu}, Case{0.f, 0xFFFFFFFFu}, Case{2.f, 0xFF010101u}})
        EXPECT_EQ(CVisionViewportDx8::ShadowGreyFactor(c.strength), c.factor) << c.strength;

    // Drawn through the forced shader's state set.
    Group(1).SetFlag(CHmsShadowGroup::Flag_Self, false);
    Sun({0.f, 0.f, 1.f}, 0.25f);
    Caster({0.f, 0.f, 0.f}, 1);
    Pass();
    const auto factors = StateWrites(RenderState_TextureFactor);
    EXPECT_NE(std::find(factors.begin(), factors.end(), 0xFFBFBFBFu), factors.end());
}

TEST_F(VisionShadowTextures, LevelCallsWithAndWithoutColourWriteCaps)
{
    for (const bool colourWrite : {true, false})
    {
        SCOPED_TRACE(colourWrite);
        SRenderProfile profile = RenderProfilePc2();
        if (!colourWrite)
            profile.m_HalCaps.m_PrimitiveMiscCaps &= ~0x80u;
        V().m_ZoneShadows.clear();
        V().RemoveAllResources(0);
        Make(profile);
        V().m_DrawTraceEnabled = true;
        m_Zone = Zone();
        Group(1).SetSize(64, 32);
        Sun();
        Caster({0.f, 0.f, 0.f}, 1);
        Pass();
        ASSERT_EQ(Records().size(), 1u);
        ASSERT_TRUE(Records()[0]->HasDepthTexture());
        const SRenderCall* clear = Device()->GetLog().Last("Clear");
        ASSERT_NE(clear, nullptr);
        EXPECT_NE(clear->m_Args[1] & RenderClear_ZBuffer, 0u);
        EXPECT_EQ(clear->m_Args[1] & RenderClear_Target, 0u);
        EXPECT_EQ(clear->m_Args[2], 0x00FFFFFFu);
        const SRenderCall* viewport = Device()->GetLog().Last("SetViewport");
        ASSERT_NE(viewport, nullptr);
        EXPECT_EQ(viewport->m_Args[0], 1u);
        EXPECT_EQ(viewport->m_Args[1], 1u);
        EXPECT_EQ(viewport->m_Args[2], 62u);
        EXPECT_EQ(viewport->m_Args[3], 30u);
        const auto writes = StateWrites(RenderState_ColorWriteEnable);
        if (colourWrite)
            EXPECT_EQ(writes, (std::vector<u32>{0, 15}));
        else
            EXPECT_TRUE(writes.empty());
        EXPECT_EQ(StateWrites(RenderState_SrcBlend).front(), u32(RenderBlend_Zero));
        EXPECT_EQ(StateWrites(RenderState_DestBlend).front(), u32(RenderBlend_One));
        EXPECT_FALSE(Dx8StateCache::IsRenderStateLocked(RenderState_AlphaBlendEnable));
        EXPECT_FALSE(Dx8StateCache::IsRenderStateLocked(RenderState_FogEnable));
        EXPECT_EQ(V().m_ForcedShader, nullptr);
        EXPECT_GT(Draws(), 0u);
    }
}

TEST_F(VisionShadowTextures, RecordsNotFoundAgainAreDropped)
{
    Sun();
    CHmsCorpus* a = Caster({0.f, 0.f, 0.f});
    CHmsCorpus* b = Caster({3.f, 0.f, 0.f});
    Pass();
    ASSERT_EQ(V().FindZoneShadows(m_Zone)->m_Cache.size(), 2u);
    CMwNodRef<CPlugBitmapAddress> kept;
    for (const auto& record : V().FindZoneShadows(m_Zone)->m_Cache)
        if (record->m_FirstCaster == b)
            kept = record->m_ColorTextures[0];
    ASSERT_TRUE(kept);
    const u32 before = kept->GetRefCount();

    m_Zone->MoveCorpusToCategory(b, EHmsCorpusCategory_Static);
    Pass();
    const auto& cache = V().FindZoneShadows(m_Zone)->m_Cache;
    ASSERT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache[0]->m_FirstCaster, a);
    EXPECT_EQ(kept->GetRefCount(), before - 1);
}

TEST_F(VisionShadowTextures, PostPerspectiveLight)
{
    GmMat4 p = GmMat4Identity;
    p.m[0] = -2.f;
    p.m[5] = 3.f;
    p.m[10] = 1.5f;
    GmVec3 out;
    // Along the view axis: the point (0, 0, P22).
    EXPECT_TRUE(CVisionViewportDx8::ViewShadowLight(p, {0.f, 0.f, 1.f}, out));
    EXPECT_FLOAT_EQ(out.x, 0.f);
    EXPECT_FLOAT_EQ(out.y, 0.f);
    EXPECT_FLOAT_EQ(out.z, 1.5f);
    EXPECT_TRUE(CVisionViewportDx8::ViewShadowLight(p, {1.f, 1.f, 2.f}, out));
    EXPECT_FLOAT_EQ(out.x, -1.f);
    EXPECT_FLOAT_EQ(out.y, 1.5f);
    // Parallel to the image plane: a direction.
    EXPECT_FALSE(CVisionViewportDx8::ViewShadowLight(p, {1.f, 0.f, 0.f}, out));
    EXPECT_FLOAT_EQ(out.x, -2.f);
    EXPECT_FLOAT_EQ(out.z, 0.f);
}

TEST_F(VisionShadowTextures, PointLightOfAViewDependentGroupCastsNone)
{
    Group(1).SetViewDependant(true);
    Ball({2.f, 0.f, 0.f}, 10.f);
    Caster({0.f, 0.f, 0.f}, 1);
    Pass();
    EXPECT_TRUE(Records().empty());
    EXPECT_EQ(V().CountViewShadows(m_Zone), 0u);
}

TEST_F(VisionShadowTextures, ViewDependentTexturesAreDrawnForEachCameraBeforeTheZone)
{
    Group(1).SetViewDependant(true);
    Group(1).SetFlag(CHmsShadowGroup::Flag_Self, false);
    Sun({1.f, 0.f, 0.f}); // parallel to the image plane
    Caster({0.f, 0.f, 10.f}, 1);
    AddCorpus(m_Zone, Tree(Shader(0), {0.f, 0.f, 10.f}), EHmsCorpusCategory_Static);
    Pass();
    ASSERT_EQ(Records().size(), 1u);
    Dx8ShadowGroupRecord& record = *Records()[0];
    EXPECT_TRUE(record.m_IsViewDependent);
    EXPECT_EQ(V().CountViewShadows(m_Zone), 1u);
    EXPECT_EQ(Count("Clear"), 0u); // drawn per camera only

    CHmsCamera first;
    CHmsCamera second;
    for (CHmsCamera* camera : {&first, &second})
    {
        SHmsClearRecord clear;
        clear.m_ClearColor = 0;
        clear.m_ClearDepth = 0;
        clear.m_ClearStencil = 0;
        V().BeginCamera(camera, clear);
        Device()->ClearRecords();
        V().m_DrawTrace.clear();
        V().RenderZone(m_Zone);
        ASSERT_FALSE(V().m_DrawTrace.empty());
        EXPECT_EQ(V().m_DrawTrace.front().m_Target, camera);
        EXPECT_EQ(Count("Clear"), 1u);
        const SRenderCall* clearCall = Device()->GetLog().Last("Clear");
        EXPECT_EQ(clearCall->m_Args[1], u64(RenderClear_Target));
        // The casters' draw comes before the zone's own.
        const auto firstDraw =
            std::find_if(V().m_DrawTrace.begin(), V().m_DrawTrace.end(),
                         [](const SDx8DrawTraceEntry& e) { return e.m_Op == EDx8DrawOp::DrawPass; });
        ASSERT_NE(firstDraw, V().m_DrawTrace.end());
        EXPECT_EQ(firstDraw->m_Record->GetOwner(), V().m_BuiltinShaders[2].Get());
        // An orthographic light volume keeps the camera's w: the texture
        // matrix's last row is the camera projection's (0, 0, 1, 0).
        const GmVec4 w = record.m_TextureMatrix.GetRow(3);
        EXPECT_FLOAT_EQ(w.x, 0.f);
        EXPECT_FLOAT_EQ(w.y, 0.f);
        EXPECT_FLOAT_EQ(w.z, 1.f);
        EXPECT_FLOAT_EQ(w.w, 0.f);
        const GmVec4 u = record.m_TextureMatrix.GetRow(0);
        EXPECT_TRUE(u.x != 0.f || u.y != 0.f || u.z != 0.f);
        for (const f32 value : record.m_TextureMatrix.m)
            EXPECT_TRUE(std::isfinite(value));
        V().EndZone(m_Zone);
    }
}

TEST_F(VisionShadowTextures, PrepareFrameRunsThePass)
{
    Sun();
    Caster({0.f, 0.f, 0.f});
    CHmsCamera camera;
    camera.SetZone(m_Zone);
    camera.SetViewport(m_Viewport.Get());
    V().CameraAdd(&camera);
    V().PrepareFrame();
    EXPECT_EQ(Records().size(), 1u);
    EXPECT_FALSE(Dx8StateCache::IsRenderStateLocked(RenderState_FogEnable));
    V().CameraRemove(&camera);
}

TEST_F(VisionShadowTextures, LightAlongTheViewAxisGivesAPerspectiveVolume)
{
    Group(1).SetViewDependant(true);
    Group(1).SetFlag(CHmsShadowGroup::Flag_Self, false);
    Sun({0.f, 0.f, 1.f});
    Caster({1.f, 0.f, 10.f}, 1);
    Pass();
    ASSERT_EQ(Records().size(), 1u);
    CHmsCamera camera;
    SHmsClearRecord clear;
    clear.m_ClearColor = 0;
    clear.m_ClearDepth = 0;
    clear.m_ClearStencil = 0;
    V().BeginCamera(&camera, clear);
    Device()->ClearRecords();
    V().RenderZone(m_Zone);
    EXPECT_EQ(Count("Clear"), 1u);
    // A perspective light volume divides by the light-space depth: the
    // texture matrix's last row is no longer the camera's (0, 0, 1, 0).
    const GmVec4 w = Records()[0]->m_TextureMatrix.GetRow(3);
    EXPECT_TRUE(w.x != 0.f || w.y != 0.f || w.z != 1.f || w.w != 0.f);
    V().EndZone(m_Zone);
}

// Pass A gives every lighting frustum light with a bitmap to project a record
// of the zone, the same record again the next frame.
TEST_F(VisionShadowTextures, FrustumLightsWithABitmapGetProjectorRecords)
{
    V().m_DeviceCaps.m_RenderTargetCubeFormats.SetCount(1);
    V().m_DeviceCaps.m_RenderTargetCubeFormats[0] = RenderFormat_X8R8G8B8;
    CMwNodRef<CPlugBitmap> bitmap = new CPlugBitmap;
    GmIso4 at = GmIso4Identity;
    at.m_Trans = {1.f, 2.f, 3.f};
    GxLightFrustrum* projecting = Light<GxLightFrustrum>(at);
    m_Lights.back()->SetProjectorBitmap(bitmap.Get());
    Light<GxLightFrustrum>(at); // no bitmap
    GxLightFrustrum* dark = Light<GxLightFrustrum>(at);
    m_Lights.back()->SetProjectorBitmap(bitmap.Get());
    dark->m_Flags &= ~u32(GxLight::Flag_DoLighting);

    Pass();
    ASSERT_EQ(m_Zone->m_FrameProjectors.size(), 1u);
    auto* record = dynamic_cast<Dx8ProjectorRecord*>(m_Zone->m_FrameProjectors[0]);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_Light, projecting);
    EXPECT_EQ(record->GetBitmap(), bitmap.Get());
    EXPECT_EQ(record->m_Location.m_Trans, at.m_Trans);
    Pass();
    ASSERT_EQ(m_Zone->m_FrameProjectors.size(), 1u);
    EXPECT_EQ(m_Zone->m_FrameProjectors[0], record);

    // Without a cube render-target format no record is made.
    V().m_DeviceCaps.m_RenderTargetCubeFormats.SetCount(0);
    Pass();
    EXPECT_TRUE(m_Zone->m_FrameProjectors.empty());
}

// A directional light's colour-only record (no self-shadowing, so no depth
// texture) pairs the receivers beyond its casters as a depth record does:
// its volume runs 500 from the casters' near side, not only across their box.
TEST_F(VisionShadowTextures, ColourOnlyDirectionalVolumeReachesBeyondTheCasters)
{
    Group(0).SetFlag(CHmsShadowGroup::Flag_Self, false);
    Sun({0.f, 0.f, 1.f});
    Caster({0.f, 0.f, 0.f});
    Pass();
    ASSERT_EQ(Records().size(), 1u);
    const Dx8ShadowGroupRecord& record = *Records()[0];
    ASSERT_FALSE(record.HasDepthTexture());
    ASSERT_TRUE(record.m_ReceiverVolume.IsOrtho());
    const GmBox volume = record.m_ReceiverVolume.GetBox();
    EXPECT_NEAR(volume.m_HalfSize.z, 250.f, 1e-3f);
    // The ground 20 beyond the caster, a receiver 400 beyond, one before the
    // caster and one beside it.
    EXPECT_TRUE(record.VolumeMeetsBox({{0.f, 0.f, 20.f}, {10.f, 10.f, 0.f}}));
    EXPECT_TRUE(record.VolumeMeetsBox({{0.f, 0.f, 400.f}, {1.f, 1.f, 1.f}}));
    EXPECT_FALSE(record.VolumeMeetsBox({{0.f, 0.f, -20.f}, {10.f, 10.f, 0.f}}));
    EXPECT_FALSE(record.VolumeMeetsBox({{30.f, 0.f, 20.f}, {1.f, 1.f, 1.f}}));
}

// A new viewport gives every caster group its records, in sight or not.
// With the sight rule on (the race's choice) and the frame's cameras in the
// zone, a record whose volume lies outside every camera's frustum is left
// out for the frame: no texture drawn, no receiver pass; its record and
// textures stay for when it comes back. A camera of another zone leaves the
// sight unknown: every record stays.
TEST_F(VisionShadowTextures, ShadowsOutOfEveryCamerasSightAreLeftOutUnderTheSightRule)
{
    Group(0).SetFlag(CHmsShadowGroup::Flag_Self, false);
    Sun({0.f, -1.f, 0.f}); // from above: the volume runs down from the casters
    CHmsCorpus* ahead = Caster({0.f, 0.f, 40.f});
    CHmsCorpus* behind = Caster({0.f, 0.f, -40.f});
    CHmsCamera camera; // at the origin, looking along +z
    camera.SetZone(m_Zone);
    camera.SetViewport(m_Viewport.Get());
    V().CameraAdd(&camera);

    EXPECT_FALSE(V().m_ShadowSightRule);
    Pass();
    ASSERT_EQ(Records().size(), 2u) << "no sight rule: every group's record";
    EXPECT_NE(Records()[0]->m_FirstCaster, Records()[1]->m_FirstCaster);
    for (const Dx8ShadowGroupRecord* record : Records())
        EXPECT_TRUE(record->m_FirstCaster == ahead || record->m_FirstCaster == behind);
    EXPECT_EQ(Count("Clear"), 2u);

    V().m_ShadowSightRule = true;
    Pass();
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0]->m_FirstCaster, ahead);
    EXPECT_EQ(Count("Clear"), 1u);
    EXPECT_EQ(V().FindZoneShadows(m_Zone)->m_Cache.size(), 2u);

    // Turned round: the other one only.
    GmIso4 back = GmIso4Identity;
    back.m_Rot.SetFromDir({0.f, 0.f, -1.f});
    camera.SetZoneAndLocation(m_Zone, back);
    Pass();
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0]->m_FirstCaster, behind);

    // A second camera that sees the first one: both.
    CHmsCamera second;
    second.SetZone(m_Zone);
    second.SetViewport(m_Viewport.Get());
    V().CameraAdd(&second);
    Pass();
    EXPECT_EQ(Records().size(), 2u);

    // A camera disabled does not count; one in another zone makes the sight unknown.
    second.m_IsEnable = 0;
    Pass();
    EXPECT_EQ(Records().size(), 1u);
    second.m_IsEnable = 1;
    second.SetZone(Zone());
    Pass();
    EXPECT_EQ(Records().size(), 2u);
    V().CameraRemove(&second);
    V().CameraRemove(&camera);
    V().m_ShadowSightRule = false;
}

// Between the fade's start and end from the nearest camera a shadow's grey
// goes towards white (about halfway at the middle); at the end and beyond
// the record is left out. Without an end every distance keeps its shadow.
TEST_F(VisionShadowTextures, FarShadowsFadeThenGo)
{
    enum class EGrey
    {
        Full, // the light's own grey: black for a white sun
        Faded,
        Gone, // no record
    };
    struct Case
    {
        f32 start, end, distance;
        EGrey grey;
    };
    for (const Case c : {Case{50.f, 100.f, 30.f, EGrey::Full}, Case{50.f, 100.f, 75.f, EGrey::Faded},
                         Case{50.f, 100.f, 110.f, EGrey::Gone}, Case{0.f, 0.f, 1000.f, EGrey::Full}})
    {
        SCOPED_TRACE(c.distance);
        m_Zone = Zone();
        Group(0).SetFlag(CHmsShadowGroup::Flag_Self, false);
        Sun({0.f, -1.f, 0.f});
        Caster({0.f, 0.f, c.distance});
        CHmsCamera camera;
        camera.SetZone(m_Zone);
        camera.SetViewport(m_Viewport.Get());
        V().CameraAdd(&camera);
        V().m_ShadowFadeStart = c.start;
        V().m_ShadowFadeEnd = c.end;
        Pass();
        EXPECT_EQ(Records().size(), c.grey == EGrey::Gone ? 0u : 1u);
        const auto factors = StateWrites(RenderState_TextureFactor);
        const bool full = std::find(factors.begin(), factors.end(), 0xFF000000u) != factors.end();
        const bool faded =
            std::any_of(factors.begin(), factors.end(),
                        [](u32 f)
                        {
                            const u32 g = f & 0xFFu;
                            return f == (0xFF000000u | g << 16 | g << 8 | g) && g > 0x40u && g < 0xC0u;
                        });
        EXPECT_EQ(full, c.grey == EGrey::Full);
        EXPECT_EQ(faded, c.grey == EGrey::Faded);
        V().CameraRemove(&camera);
    }
    V().m_ShadowFadeStart = V().m_ShadowFadeEnd = 0.f;
}

// A parallel colour-only shadow drawn with the depth ramp has faded to
// nothing five of its casters' largest extents past the ramp's start: a
// receiver wholly beyond gets no pass, though it lies in the volume. Before
// smooth shadows are known to work every receiver in the volume gets one.
TEST_F(VisionShadowTextures, ReceiversPastTheRampsEndGetNoPass)
{
    Group(0).SetFlag(CHmsShadowGroup::Flag_Self, false);
    Sun({0.f, 0.f, 1.f});
    CHmsCorpus* caster = Caster({0.f, 0.f, 0.f});
    // A box of half size 1: the ramp ends by z 4.
    caster->GetItem()->GetSolid()->GetTree()->SetBBox({{0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}});
    CPlugShader* receiver = Shader(CPlugShader::Flag_ShadowReceiver);
    for (const f32 z : {3.f, 20.f})
        AddCorpus(m_Zone, Tree(receiver), EHmsCorpusCategory_Movable)
            ->GetItem()
            ->GetSolid()
            ->GetTree()
            ->SetBBox({{0.f, 0.f, z}, {1.f, 1.f, 1.f}});
    Pass();
    ASSERT_EQ(Records().size(), 1u);
    ASSERT_TRUE(Records()[0]->VolumeMeetsBox({{0.f, 0.f, 20.f}, {1.f, 1.f, 1.f}}));
    auto receiverPasses = [&]
    {
        CHmsCamera camera;
        SHmsClearRecord clear;
        clear.m_ClearColor = clear.m_ClearDepth = clear.m_ClearStencil = 0;
        V().BeginCamera(&camera, clear);
        V().m_DrawTrace.clear();
        V().RenderZone(m_Zone);
        V().EndZone(m_Zone);
        return std::count_if(V().m_DrawTrace.begin(), V().m_DrawTrace.end(),
                             [](const SDx8DrawTraceEntry& e)
                             { return e.m_Op == EDx8DrawOp::ShadowReceiver; });
    };
    Dx8ShadowPass::ResetState(); // smooth shadows not tried yet
    EXPECT_EQ(receiverPasses(), 2);
    Dx8ShadowPass::GetState().m_SmoothToTry = false;
    Dx8ShadowPass::GetState().m_SmoothWorks = true;
    EXPECT_EQ(receiverPasses(), 1);
    Dx8ShadowPass::ResetState();
}

// A part much smaller than its group's casters (a boat's crew member) is
// left out of the group's texture, and a receiver much smaller than a
// record's casters gets no pass of it; both only while the share is set.
TEST_F(VisionShadowTextures, SmallPartsAreLeftOutOfTexturesAndPasses)
{
    Group(0).SetFlag(CHmsShadowGroup::Flag_Self, false);
    Sun({0.f, 0.f, 1.f});
    CHmsCorpus* caster = Caster({0.f, 0.f, 0.f});
    CPlugTree* hull = caster->GetItem()->GetSolid()->GetTree();
    CPlugTree* crew = Tree(m_Caster);
    hull->AddChild(crew);
    // Half diagonals: the casters' box 17.3, the crew member 0.87.
    hull->SetBBox({{0.f, 0.f, 0.f}, {10.f, 10.f, 10.f}});
    crew->SetBBox({{0.f, 0.f, 0.f}, {0.5f, 0.5f, 0.5f}});
    CPlugShader* receiver = Shader(CPlugShader::Flag_ShadowReceiver);
    // Past the casters along the light: a sail (half diagonal 3.5) and a
    // crew member of another boat (0.87).
    for (const f32 half : {2.f, 0.5f})
        AddCorpus(m_Zone, Tree(receiver), EHmsCorpusCategory_Movable)
            ->GetItem()
            ->GetSolid()
            ->GetTree()
            ->SetBBox({{0.f, 0.f, 15.f}, {half, half, half}});
    auto receiverPasses = [&]
    {
        CHmsCamera camera;
        SHmsClearRecord clear;
        clear.m_ClearColor = clear.m_ClearDepth = clear.m_ClearStencil = 0;
        V().BeginCamera(&camera, clear);
        V().m_DrawTrace.clear();
        V().RenderZone(m_Zone);
        V().EndZone(m_Zone);
        return std::count_if(V().m_DrawTrace.begin(), V().m_DrawTrace.end(),
                             [](const SDx8DrawTraceEntry& e)
                             { return e.m_Op == EDx8DrawOp::ShadowReceiver; });
    };
    Dx8ShadowPass::ResetState();
    struct
    {
        f32 casterShare, receiverShare;
        size_t casterDraws;
        long passes;
    } const cases[] = {
        {0.f, 0.f, 2, 2},
        {0.1f, 0.f, 1, 2},
        {0.f, 0.1f, 2, 1},
        // A share above the sail's leaves every receiver out; the casters'
        // own tree is never smaller than their box.
        {1.f, 0.5f, 1, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.casterShare << " " << c.receiverShare);
        V().m_ShadowCasterMinPart = c.casterShare;
        V().m_ShadowReceiverMinPart = c.receiverShare;
        Pass();
        ASSERT_EQ(Records().size(), 1u);
        EXPECT_EQ(Draws(), c.casterDraws);
        EXPECT_EQ(V().m_ShadowCasterPartLimit, 0.f) << "the limit outlives the pass";
        EXPECT_EQ(receiverPasses(), c.passes);
    }
    V().m_ShadowCasterMinPart = V().m_ShadowReceiverMinPart = 0.f;
    Dx8ShadowPass::ResetState();
}
