// Trees and draw lists on the recording backend: the shader choice, the
// sort keys of each list, the list flushes as the draw trace shows them, and
// the keys that would alias (shader record index, record number, fog plane).
#include "VisionDrawListFixture.h"

#include "vision/Dx8ShaderRecord.h"
#include "vision/Dx8VisualRecord.h"

#include <algorithm>
#include <iterator>
#include <memory>

namespace
{
// The trace entries of one kind, in order.
std::vector<SDx8DrawTraceEntry> Entries(const std::vector<SDx8DrawTraceEntry>& trace, EDx8DrawOp op)
{
    std::vector<SDx8DrawTraceEntry> out;
    std::copy_if(trace.begin(), trace.end(), std::back_inserter(out),
                 [op](const SDx8DrawTraceEntry& entry) { return entry.m_Op == op; });
    return out;
}
} // namespace

// Three passes give three opaque keys for one record; the flush draws every
// pass-0 key of the zone before any pass-1 key, beginning each pass once
// per run of equal shader record and pass.
TEST_F(VisionDrawList, OpaqueKeysOnePerPassAndPassesDrawnInOrder)
{
    CPlugShaderApply* three = Shader(0);
    CPlugShaderApply* two = Shader(CPlugShader::Flag_IsDoubleSided);
    CVisionShaderRecord* threeRecord = Record(three, 3);
    CVisionShaderRecord* twoRecord = Record(two, 2);
    ASSERT_NE(threeRecord, twoRecord);
    CPlugTree* a = Tree(three);
    CPlugTree* b = Tree(two);
    CPlugTree* c = Tree(three);

    V().m_DeferredMode = CVisionViewportDx8::Deferred_Queue;
    for (CPlugTree* tree : {a, b, c})
        V().RenderTree(tree);
    const u32 i3 = threeRecord->GetIndex();
    const u32 i2 = twoRecord->GetIndex();
    const std::vector<u32> keys = {i3,
                                   i3 | 1u << 12,
                                   i3 | 2u << 12,
                                   i2 | 1u << 15,
                                   i2 | 1u << 12 | 1u << 15,
                                   i3 | 2u << 15,
                                   i3 | 1u << 12 | 2u << 15,
                                   i3 | 2u << 12 | 2u << 15};
    EXPECT_EQ(V().m_OpaqueList, keys);
    ASSERT_EQ(V().m_DrawRecords.size(), 3u);
    EXPECT_EQ(V().m_DrawRecords[1].m_Tree, b);

    V().m_DrawTrace.clear();
    V().FlushOpaqueList(V().m_OpaqueList);
    const auto draws = Entries(V().m_DrawTrace, EDx8DrawOp::DrawPass);
    ASSERT_EQ(draws.size(), 8u);
    s32 lastPass = 0;
    for (const SDx8DrawTraceEntry& draw : draws)
    {
        EXPECT_GE(draw.m_Pass, lastPass);
        lastPass = draw.m_Pass;
    }
    EXPECT_EQ(draws.back().m_Pass, 2);
    EXPECT_EQ(draws.back().m_Record, threeRecord);
    // (record, pass) runs: 3 passes of one record, 2 of the other.
    EXPECT_EQ(Entries(V().m_DrawTrace, EDx8DrawOp::BeginPass).size(), 5u);
    EXPECT_EQ(Entries(V().m_DrawTrace, EDx8DrawOp::EndPass).size(), 5u);
    EXPECT_EQ(V().m_DrawTrace.back().m_Op, EDx8DrawOp::EndPass);
}

// Translucent keys hold trunc(clamp(1 - z / far) x 32767); sorting draws
// far trees first.
TEST_F(VisionDrawList, TranslucentDepthValues)
{
    struct SCase
    {
        const char* m_Name;
        bool m_Ortho;
        f32 m_Z;
        u32 m_Depth;
    };
    const SCase cases[] = {
        {"behind the far plane", false, 150.f, 0},
        {"on the far plane", false, 100.f, 0},
        {"half way", false, 50.f, 16383},
        {"at the eye", false, 0.f, 32767},
        {"behind the eye", false, -5.f, 32767},
        {"orthographic: far = centre z + half z", true, 10.f, 16383},
    };
    CPlugShaderApply* glass = Shader(0);
    glass->SetBlend(GxBlend_SrcAlpha, GxBlend_InvSrcAlpha);
    V().m_DeferredMode = CVisionViewportDx8::Deferred_Queue;
    for (const SCase& c : cases)
    {
        V().ClearDrawLists();
        V().PopFrustum();
        GmFrustum frustum{};
        if (c.m_Ortho)
            frustum.SetOrtho({{0.f, 0.f, 10.f}, {1.f, 1.f, 10.f}});
        else
            frustum.SetPerspective(-1.f, -1.f, 1.f, 1.f, 1.f, 100.f);
        V().PushFrustum(frustum);
        V().RenderTree(Tree(glass, {0.f, 0.f, c.m_Z}));
        ASSERT_EQ(V().m_TranslucentList.size(), 1u) << c.m_Name;
        EXPECT_EQ(V().m_TranslucentList[0], c.m_Depth) << c.m_Name;
        EXPECT_TRUE(V().m_OpaqueList.empty()) << c.m_Name;
    }

    // Near, far, middle: drawn far to near.
    V().ClearDrawLists();
    V().PopFrustum();
    GmFrustum frustum{};
    frustum.SetPerspective(-1.f, -1.f, 1.f, 1.f, 1.f, 100.f);
    V().PushFrustum(frustum);
    for (f32 z : {10.f, 90.f, 50.f})
        V().RenderTree(Tree(glass, {0.f, 0.f, z}));
    V().m_DrawTrace.clear();
    V().FlushTranslucentList(V().m_TranslucentList);
    const auto draws = Entries(V().m_DrawTrace, EDx8DrawOp::Draw);
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].m_Target, &V().m_DrawRecords[1]);
    EXPECT_EQ(draws[1].m_Target, &V().m_DrawRecords[2]);
    EXPECT_EQ(draws[2].m_Target, &V().m_DrawRecords[0]);
}

// Custom shaders land in the list of their sort position (3 in the list of
// 2) with their sort index; the flush sets the Z function and Z writes from
// the shader and restores both.
TEST_F(VisionDrawList, CustomListsBySortPositionAndTheirDepthStates)
{
    V().m_DeferredMode = CVisionViewportDx8::Deferred_Queue;
    const u32 positions[] = {0, 1, 2, 3};
    const u32 lists[] = {0, 1, 2, 2};
    for (u32 i = 0; i < 4; ++i)
    {
        CPlugShaderApply* shader = Shader(CPlugShader::Flag_SortCustom);
        SetSort(shader, positions[i], 10 + i);
        V().RenderTree(Tree(shader));
        ASSERT_EQ(V().m_CustomLists[lists[i]].size(), i == 3 ? 2u : 1u) << i;
        EXPECT_EQ(V().m_CustomLists[lists[i]].back(), (10 + i) | i << 15) << i;
    }
    EXPECT_TRUE(V().m_OpaqueList.empty());

    // Index 7 with depth test and writes, then index 3 without either.
    V().ClearDrawLists();
    CPlugShaderApply* tested =
        Shader(CPlugShader::Flag_SortCustom | CPlugShader::Flag_SortZTest | CPlugShader::Flag_SortZWrite);
    SetSort(tested, 0, 7);
    CPlugShaderApply* always = Shader(CPlugShader::Flag_SortCustom);
    SetSort(always, 0, 3);
    V().RenderTree(Tree(tested));
    V().RenderTree(Tree(always));
    Dx8StateCache::SetRenderState(RenderState_ZFunc, 2);
    Dx8StateCache::SetRenderState(RenderState_ZWriteEnable, 1);
    Device().ClearRecords();
    V().FlushCustomList(V().m_CustomLists[0]);
    EXPECT_EQ(StateWrites(RenderState_ZFunc), (std::vector<u32>{8, 4, 2}));
    EXPECT_EQ(StateWrites(RenderState_ZWriteEnable), (std::vector<u32>{0, 1}));
    const auto draws = Entries(V().m_DrawTrace, EDx8DrawOp::Draw);
    ASSERT_GE(draws.size(), 2u);
    EXPECT_EQ(draws[draws.size() - 2].m_Target, &V().m_DrawRecords[1]);
}

// Casters: a forced shader, trees without shadow generation skipped,
// double-sided ones drawn with the double-sided caster shader and keyed
// after every single-sided one.
TEST_F(VisionDrawList, ShadowCastersSkipDisabledTreesAndUseTheDoubleSidedShader)
{
    CPlugShaderApply* forced = Shader(0);
    CPlugTree* plain = Tree(Shader(0));
    CPlugTree* twoSided = Tree(Shader(CPlugShader::Flag_IsDoubleSided));
    CPlugTree* disabled = Tree(Shader(0));
    disabled->SetFlag(CPlugTree::Flag_DisableShadowGen, true);
    // A pushed override gives way to the forced shader.
    plain->AddShaderOverride(Shader(0));

    V().m_ForcedShader = forced;
    V().m_DeferredMode = CVisionViewportDx8::Deferred_ShadowCasters;
    for (CPlugTree* tree : {plain, twoSided, disabled})
        V().RenderTree(tree);
    ASSERT_EQ(V().m_DrawRecords.size(), 2u);
    EXPECT_EQ(V().m_DrawRecords[0].m_Shader, forced);
    EXPECT_EQ(V().m_DrawRecords[1].m_Shader, V().m_BuiltinShaders[3].Get());
    const u32 visuals = static_cast<u32>(V().m_Visuals.size());
    ASSERT_EQ(V().m_ShadowCasterList.size(), 2u);
    EXPECT_EQ(V().m_ShadowCasterList[0], V().FindVisualRecord(plain->GetVisual())->m_ListIndex);
    EXPECT_EQ(V().m_ShadowCasterList[1], V().FindVisualRecord(twoSided->GetVisual())->m_ListIndex + visuals);
    EXPECT_EQ(V().FindVisualRecord(disabled->GetVisual()), nullptr);
    EXPECT_TRUE(V().m_OpaqueList.empty());

    // Without a forced shader the last pushed override wins.
    V().m_ForcedShader = nullptr;
    EXPECT_EQ(V().ChooseShader(plain), plain->GetShaderOverride());
    EXPECT_EQ(V().ChooseShader(disabled), disabled->GetShader());
}

// A visual that cannot be registered hides its tree: later frames skip it.
TEST_F(VisionDrawList, UnregisterableVisualHidesItsTree)
{
    CPlugTree* tree = Tree(Shader(0), {}, 0);
    V().m_DeferredMode = CVisionViewportDx8::Deferred_Queue;
    V().RenderTree(tree);
    EXPECT_FALSE(tree->IsVisible());
    EXPECT_TRUE(V().m_DrawRecords.empty());
    EXPECT_TRUE(V().m_Visuals.empty());

    // The corpus walk does not hand it over again.
    CHmsZone* zone = Zone();
    AddCorpus(zone, tree, 3);
    V().m_DrawTrace.clear();
    V().RenderZoneContents(zone);
    EXPECT_TRUE(V().m_DrawRecords.empty());
    EXPECT_TRUE(Entries(V().m_DrawTrace, EDx8DrawOp::Draw).empty());
}

// Draw-now mode draws at once; RenderTreeDirect always does.
TEST_F(VisionDrawList, DrawNowAndDirectTreesDrawAtOnce)
{
    CPlugShaderApply* shader = Shader(0);
    CPlugTree* now = Tree(shader);
    CPlugTree* direct = Tree(shader);
    V().m_DeferredMode = CVisionViewportDx8::Deferred_DrawNow;
    V().RenderTree(now);
    V().m_DeferredMode = CVisionViewportDx8::Deferred_Queue;
    V().RenderTreeDirect(direct);
    const auto draws = Entries(V().m_DrawTrace, EDx8DrawOp::Draw);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].m_Target, now);
    EXPECT_EQ(draws[1].m_Target, direct);
    EXPECT_EQ(draws[1].m_Record, V().FindShaderRecord(shader));
    EXPECT_TRUE(V().m_DrawRecords.empty());
}

// The keys that would alias: a shader record beyond the opaque key's 12
// bits and a record past 65,536 are drawn at once; a fog plane of index
// 128 is not queued. Each is logged once.
TEST_F(VisionDrawList, KeysThatWouldAliasAreNotQueued)
{
    // 4095 bare records before the shader's: its index is 4095, the next 4096.
    std::vector<std::unique_ptr<CDx8ShaderRecord>> filler;
    while (V().m_ShaderRecords.size() < 4095)
        filler.push_back(std::make_unique<CDx8ShaderRecord>(&V()));
    CPlugShaderApply* last = Shader(0);
    CPlugShaderApply* beyond = Shader(CPlugShader::Flag_IsDoubleSided);
    ASSERT_EQ(Record(last, 1)->GetIndex(), 4095u);
    ASSERT_EQ(Record(beyond, 1)->GetIndex(), 4096u);

    V().m_DeferredMode = CVisionViewportDx8::Deferred_Queue;
    CPlugTree* queued = Tree(last);
    V().RenderTree(queued);
    V().RenderTree(Tree(beyond));
    V().RenderTree(Tree(beyond));
    EXPECT_EQ(V().m_OpaqueList, (std::vector<u32>{4095}));
    const auto draws = Entries(V().m_DrawTrace, EDx8DrawOp::Draw);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].m_Record, V().FindShaderRecord(beyond));
    EXPECT_EQ(Occurrences(LogText(), "shader record beyond"), 1u);

    // The flush finds the queued record's own states.
    V().m_DrawTrace.clear();
    V().FlushOpaqueList(V().m_OpaqueList);
    EXPECT_EQ(Entries(V().m_DrawTrace, EDx8DrawOp::DrawPass)[0].m_Record, V().FindShaderRecord(last));
    V().RemoveAllResources(0);
    filler.clear();

    // Record 65,536 is drawn at once.
    V().ClearDrawLists();
    V().m_DrawRecords.resize(Dx8DrawKey::MaxRecords - 1);
    V().m_DrawTrace.clear();
    V().RenderTree(Tree(last));
    EXPECT_EQ(V().m_DrawRecords.size(), Dx8DrawKey::MaxRecords);
    EXPECT_TRUE(Entries(V().m_DrawTrace, EDx8DrawOp::Draw).empty());
    V().RenderTree(Tree(last));
    V().RenderTree(Tree(last));
    EXPECT_EQ(V().m_DrawRecords.size(), Dx8DrawKey::MaxRecords);
    EXPECT_EQ(Entries(V().m_DrawTrace, EDx8DrawOp::Draw).size(), 2u);
    EXPECT_EQ(Occurrences(LogText(), "more trees in a zone"), 1u);
}

TEST_F(VisionDrawList, FogPlaneKeysStopBeforeIndex128)
{
    CHmsZone* zone = Zone();
    // Planes through y = -10 facing up: every tree at the origin lies above.
    for (u32 i = 0; i < 130; ++i)
    {
        auto* plane = new CHmsFogPlane;
        plane->SetPlane({0.f, -10.f, 0.f}, {0.f, 1.f, 0.f}, 1.f);
        zone->AddFogPlane(plane);
    }
    V().m_CurrentZone = zone;
    V().m_DeferredMode = CVisionViewportDx8::Deferred_Queue;
    CPlugShaderApply* shader = Shader(CPlugShader::Flag_IsFogPlaneEnable);
    V().RenderTree(Tree(shader));
    V().RenderTree(Tree(shader));
    ASSERT_EQ(V().m_FogPlaneList.size(), 256u);
    for (u32 i = 0; i < 128; ++i)
        EXPECT_EQ(V().m_FogPlaneList[i], i | 0x3F80u) << i;
    EXPECT_EQ(V().m_FogPlaneList[128], 0x3F80u | 1u << 15);
    EXPECT_EQ(Occurrences(LogText(), "more fog planes"), 1u);
}

// A fog plane takes a tree whose sphere lies on its fog side only when the
// plane cuts the sphere: radius^2 = (2 hx)^2 + (2 hy)^2 + (2 hz)^2.
TEST_F(VisionDrawList, FogPlaneTestBySignedDistance)
{
    struct SCase
    {
        f32 m_CentreY;
        bool m_Queued;
    };
    // Plane y = 0 facing up; box half size 1: radius^2 = 12.
    const SCase cases[] = {{5.f, true}, {-3.f, true}, {-3.5f, false}, {-10.f, false}};
    CHmsZone* zone = Zone();
    auto* plane = new CHmsFogPlane;
    plane->SetPlane({0.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, 1.f);
    zone->AddFogPlane(plane);
    V().m_CurrentZone = zone;
    V().m_DeferredMode = CVisionViewportDx8::Deferred_Queue;
    CPlugShaderApply* shader = Shader(CPlugShader::Flag_IsFogPlaneEnable);
    for (const SCase& c : cases)
    {
        V().ClearDrawLists();
        V().RenderTree(Tree(shader, {0.f, c.m_CentreY, 0.f}));
        EXPECT_EQ(V().m_FogPlaneList.size(), c.m_Queued ? 1u : 0u) << c.m_CentreY;
    }
    // The corpus pass's world box replaces the tree's own.
    V().ClearDrawLists();
    const GmBox world{{0.f, 100.f, 0.f}, {1.f, 1.f, 1.f}};
    V().m_TreeWorldBox = &world;
    V().RenderTree(Tree(shader, {0.f, -10.f, 0.f}));
    V().m_TreeWorldBox = nullptr;
    EXPECT_EQ(V().m_FogPlaneList.size(), 1u);
}
