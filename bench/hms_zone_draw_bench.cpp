// Drawing inside zones through a viewport that records nothing (its
// RenderTree only counts):
//   - a zone of 10 000 static corpuses seen by one camera, drawn through the
//     zone's static tree (RenderZoneStaticTree) beside the same corpuses
//     drawn one by one (RenderCorpus, each root box-tested), per corpus of
//     the zone; the ratio is the static tree's gain;
//   - one frame pass of four cameras through two portal levels (three zones
//     of movable corpuses), per corpus drawn, beside the same trees handed
//     straight to RenderTree; the ratio is the frame pass's overhead.
// Untimed first frames check that each pair draws what it should.
#include "SameRunRatio.h"

#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "hms/HmsCamera.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "hms/HmsPortal.h"
#include "hms/HmsViewport.h"
#include "hms/HmsZone.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualVertexs.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace
{
constexpr u32 GridSide = 100; // 10 000 static corpuses
constexpr f32 GridStep = 4.f;
constexpr u32 PortalZoneCorpuses = 300;

// A renderer that draws nothing: the zones' corpuses go through the corpus
// drawing (or the static tree), the trees it is handed are counted.
class CNullViewport : public CHmsViewport
{
public:
    enum EZoneMode
    {
        ZoneMode_Corpuses,
        ZoneMode_StaticTree,
    };

    void SetLighting(ELighting) override {}
    void SetStaticItemOptimized(bool optimized) override { m_AreStaticItemOptimized = optimized ? 1 : 0; }
    u32 StartFullscreen() override { return 0; }
    void StopFullscreen() override {}
    void SetGamma(f32, f32, f32) override {}
    void PreloadTree(CPlugTree*) override {}
    void PreloadCommit() override {}
    CHmsCameraDrawer* CreateCameraDrawer(CHmsCamera*) override { return nullptr; }
    u32 RestoreLostDevice() override
    {
        m_DeviceInfo.m_IsDeviceLost = false;
        return 1;
    }
    void RenderTree(CPlugTree* tree) override
    {
        ++m_TreesDrawn;
        if (m_Collect != nullptr)
            m_Collect->push_back(tree);
    }
    void RenderTreeDirect(CPlugTree* tree) override { RenderTree(tree); }
    void RenderZone(CHmsZone* zone) override
    {
        ++m_ZonesDrawn;
        CFastBucketBuffer<CHmsCorpus*>& buckets = zone->GetCorpusBuckets();
        u32 bucket = EHmsCorpusCategory_Static;
        if (m_ZoneMode == ZoneMode_StaticTree)
        {
            RenderZoneStaticTree();
            bucket = EHmsCorpusCategory_PortalCarrier;
        }
        for (; bucket < buckets.GetBucketCount(); ++bucket)
            for (u32 i = 0; i < buckets.GetBucketSize(bucket); ++i)
                RenderCorpus(buckets.GetElement(bucket, i));
    }
    void BeginCamera(CHmsCamera* camera, SHmsClearRecord& clear) override
    {
        CHmsViewport::BeginCamera(camera, clear);
    }
    bool BeginPortal(CHmsPortal*) override { return true; }
    void EndPortal(CHmsPortal*) override {}
    void EndZone(CHmsZone*) override {}
    void EndCamera(CHmsCamera*) override {}
    void RenderOverlays(const CFastBuffer<CHmsZoneOverlay*>&) override {}
    void UpdateView(CHmsView&) override {}
    void UpdateProjection(CHmsProjectionMatrix&, const CHmsFrustum&) override {}
    void UpdateModel(CHmsModelState&) override {}
    void RectToPixels(CHmsViewRect&) override {}
    void PixelsToRect(CHmsViewRect&) override {}

    EZoneMode m_ZoneMode = ZoneMode_Corpuses;
    u64 m_TreesDrawn = 0;
    u32 m_ZonesDrawn = 0;
    std::vector<CPlugTree*>* m_Collect = nullptr;
};

GmIso4 At(f32 x, f32 y, f32 z)
{
    GmIso4 iso = GmIso4Identity;
    iso.m_Trans = {x, y, z};
    return iso;
}

GmIso4 LookingBack(f32 x, f32 y, f32 z)
{
    GmIso4 iso = At(x, y, z);
    iso.m_Rot.RotateY(std::numbers::pi_v<f32>);
    return iso;
}

struct SWorld
{
    SWorld()
    {
        CMwClassInfo::InitAll();
        m_View = new CNullViewport;
        m_View->Init(nullptr);
        m_View->m_DeviceInfo.m_Width = 640;
        m_View->m_DeviceInfo.m_Height = 480;
        m_View->m_DeviceInfo.m_IsDeviceLost = false;
        m_Visual = new CPlugVisualVertexs;
        m_Visual->SetVertexCount(1);
        m_Visual->GetVertices()[0] = CPlugVertex{{0.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, {1.f, 1.f, 1.f, 1.f}};
        m_Visual->UpdateBBox();

        // The static field: a grid on the ground seen from its edge.
        m_StaticZone = new CHmsZone;
        for (u32 z = 0; z < GridSide; ++z)
            for (u32 x = 0; x < GridSide; ++x)
                Place(m_StaticZone.Get(),
                      At(static_cast<f32>(x) * GridStep, 0.f, static_cast<f32>(z) * GridStep), true);
        m_StaticZone->BuildStaticTree();
        m_StaticCamera = NewCamera(m_StaticZone.Get(), At(GridSide * GridStep * 0.5f, 5.f, -10.f));

        // Three zones in a row through two portals; four cameras in the first.
        for (CMwNodRef<CHmsZone>& zone : m_PortalZones)
        {
            zone = new CHmsZone;
            for (u32 i = 0; i < PortalZoneCorpuses; ++i)
            {
                const f32 x = static_cast<f32>(i % 20) * 0.1f;
                const f32 y = static_cast<f32>(i / 20) * 0.1f;
                Place(zone.Get(), At(x, y, static_cast<f32>(i % 7) - 8.f), false);
                Place(zone.Get(), At(x, y, static_cast<f32>(i % 7) + 2.f), false);
            }
        }
        CHmsPortal* first = AddPortal(m_PortalZones[0].Get(), At(0.f, 0.f, 0.f), false);
        CHmsPortal* firstFar = AddPortal(m_PortalZones[1].Get(), At(0.f, 0.f, 0.f), false);
        CHmsPortal::LinkBoth(first, firstFar);
        CHmsPortal* second = AddPortal(m_PortalZones[1].Get(), At(0.f, 0.f, 10.f), true);
        CHmsPortal* secondFar = AddPortal(m_PortalZones[2].Get(), At(0.f, 0.f, 0.f), false);
        CHmsPortal::LinkBoth(second, secondFar);
        m_View->m_PortalMaxRenderRecursion = 2;
        const f32 offsets[4][2] = {{0.9f, 0.9f}, {1.1f, 0.9f}, {0.9f, 1.1f}, {1.1f, 1.1f}};
        for (const auto& offset : offsets)
            m_View->CameraAdd(NewCamera(m_PortalZones[0].Get(), LookingBack(offset[0], offset[1], 5.f)));
    }
    ~SWorld()
    {
        m_View->CamerasRemoveAll();
        for (auto& [zone, item] : m_Placed)
            zone->RemoveItem(item.Get());
    }

    void Place(CHmsZone* zone, const GmIso4& at, bool isStatic)
    {
        CPlugTree* tree = new CPlugTree;
        tree->SetVisual(m_Visual.Get(), nullptr, false);
        tree->SetBBox({{0.f, 0.f, 0.f}, {0.5f, 0.5f, 0.5f}});
        CPlugSolid* solid = new CPlugSolid;
        solid->SetTree(tree);
        CHmsItem* item = new CHmsItem;
        item->SetSolid(solid);
        item->SetIsVisionStatic(isStatic);
        m_Placed.push_back({zone, item});
        zone->AddItem(item, at);
    }
    // A square opening 0..2 x 0..2 in the plane z = 0 of an item at the
    // location, facing +z (or -z when turned).
    CHmsPortal* AddPortal(CHmsZone* zone, const GmIso4& at, bool turned)
    {
        const GmVec3 square[2][4] = {{{0.f, 0.f, 0.f}, {2.f, 0.f, 0.f}, {2.f, 2.f, 0.f}, {0.f, 2.f, 0.f}},
                                     {{0.f, 0.f, 0.f}, {0.f, 2.f, 0.f}, {2.f, 2.f, 0.f}, {2.f, 0.f, 0.f}}};
        CPlugVisualVertexs* visual = new CPlugVisualVertexs;
        visual->SetVertexCount(4);
        for (u32 i = 0; i < 4; ++i)
            visual->GetVertices()[i] =
                CPlugVertex{square[turned ? 1 : 0][i], {0.f, 0.f, 1.f}, {1.f, 1.f, 1.f, 1.f}};
        visual->UpdateBBox();
        CPlugTree* tree = new CPlugTree;
        tree->SetVisual(visual, nullptr, false);
        CPlugSolid* solid = new CPlugSolid;
        solid->SetTree(tree);
        m_PortalSolids.emplace_back(solid);
        CHmsItem* carrier = new CHmsItem;
        m_Placed.push_back({zone, carrier});
        zone->AddItem(carrier, at);
        m_Portals.emplace_back(new CHmsPortal);
        return carrier->AddPortal(m_Portals.back().Get(), tree);
    }
    CHmsCamera* NewCamera(CHmsZone* zone, const GmIso4& at)
    {
        m_Cameras.emplace_back(new CHmsCamera);
        CHmsCamera* camera = m_Cameras.back().Get();
        camera->SetViewport(m_View.Get());
        camera->SetZoneAndLocation(zone, at);
        return camera;
    }

    CMwNodRef<CNullViewport> m_View;
    CMwNodRef<CPlugVisualVertexs> m_Visual;
    CMwNodRef<CHmsZone> m_StaticZone;
    CHmsCamera* m_StaticCamera = nullptr;
    CMwNodRef<CHmsZone> m_PortalZones[3];
    std::vector<std::pair<CMwNodRef<CHmsZone>, CMwNodRef<CHmsItem>>> m_Placed;
    std::vector<CMwNodRef<CPlugSolid>> m_PortalSolids;
    std::vector<CMwNodRef<CHmsPortal>> m_Portals;
    std::vector<CMwNodRef<CHmsCamera>> m_Cameras;
};

SWorld& World()
{
    static SWorld world;
    return world;
}

// The trees one camera draws from the static zone in the mode.
u64 DrawStatic(CNullViewport::EZoneMode mode)
{
    SWorld& w = World();
    w.m_View->m_ZoneMode = mode;
    w.m_View->m_TreesDrawn = 0;
    w.m_View->RenderCamera(w.m_StaticCamera);
    return w.m_View->m_TreesDrawn;
}

void Fail(const char* what, u64 a, u64 b)
{
    std::fprintf(stderr, "%s: %llu / %llu\n", what, static_cast<unsigned long long>(a),
                 static_cast<unsigned long long>(b));
    std::abort();
}

// Both ways draw part of the field, neither culls what the other keeps
// by much (the tree's sphere tests are looser than the corpus box test).
void CheckStatic()
{
    static const bool checked = []
    {
        const u64 corpuses = DrawStatic(CNullViewport::ZoneMode_Corpuses);
        const u64 tree = DrawStatic(CNullViewport::ZoneMode_StaticTree);
        if (corpuses == 0 || corpuses >= GridSide * GridSide || tree < corpuses || tree > corpuses * 2)
            Fail("static field drawn (corpus by corpus / static tree)", corpuses, tree);
        return true;
    }();
    benchmark::DoNotOptimize(checked);
}

double s_CorpusSeconds = 0.0;

void BM_StaticFieldCorpusByCorpus(benchmark::State& state)
{
    CheckStatic();
    CBenchLoopClock clock;
    for (auto _ : state)
        benchmark::DoNotOptimize(DrawStatic(CNullViewport::ZoneMode_Corpuses));
    const double items = static_cast<double>(state.iterations()) * GridSide * GridSide;
    s_CorpusSeconds = clock.SecondsPer(items);
    state.SetItemsProcessed(static_cast<s64>(items));
}
BENCHMARK(BM_StaticFieldCorpusByCorpus)->Unit(benchmark::kMillisecond);

void BM_StaticFieldStaticTree(benchmark::State& state)
{
    CheckStatic();
    CBenchLoopClock clock;
    for (auto _ : state)
        benchmark::DoNotOptimize(DrawStatic(CNullViewport::ZoneMode_StaticTree));
    const double items = static_cast<double>(state.iterations()) * GridSide * GridSide;
    const double seconds = clock.SecondsPer(items);
    state.SetItemsProcessed(static_cast<s64>(items));
    // Corpuses per second through the static tree over those drawn one by one.
    state.counters["tree_gain"] = RatioCounter(s_CorpusSeconds, seconds);
}
BENCHMARK(BM_StaticFieldStaticTree)->Unit(benchmark::kMillisecond);

// The trees of one frame pass over the portal zones (collected when asked).
u64 PortalFrame(std::vector<CPlugTree*>* collect)
{
    SWorld& w = World();
    w.m_View->m_ZoneMode = CNullViewport::ZoneMode_Corpuses;
    w.m_View->m_TreesDrawn = 0;
    w.m_View->m_ZonesDrawn = 0;
    w.m_View->m_Collect = collect;
    w.m_View->RenderFrame();
    w.m_View->m_Collect = nullptr;
    return w.m_View->m_TreesDrawn;
}

const std::vector<CPlugTree*>& PortalTrees()
{
    static const std::vector<CPlugTree*> trees = []
    {
        std::vector<CPlugTree*> collected;
        PortalFrame(&collected);
        // Every camera draws the three zones (two portal levels).
        if (World().m_View->m_ZonesDrawn != 12 || collected.empty())
            Fail("portal frame (zones drawn / trees drawn)", World().m_View->m_ZonesDrawn, collected.size());
        return collected;
    }();
    return trees;
}

double s_DirectSeconds = 0.0;

void BM_PortalTreesDirect(benchmark::State& state)
{
    const std::vector<CPlugTree*>& trees = PortalTrees();
    CNullViewport* view = World().m_View.Get();
    CBenchLoopClock clock;
    for (auto _ : state)
        for (CPlugTree* tree : trees)
            view->RenderTree(tree);
    const double items = static_cast<double>(state.iterations()) * static_cast<double>(trees.size());
    s_DirectSeconds = clock.SecondsPer(items);
    state.SetItemsProcessed(static_cast<s64>(items));
}
BENCHMARK(BM_PortalTreesDirect);

void BM_PortalFramePass(benchmark::State& state)
{
    const double drawn = static_cast<double>(PortalTrees().size());
    CBenchLoopClock clock;
    for (auto _ : state)
        benchmark::DoNotOptimize(PortalFrame(nullptr));
    const double items = static_cast<double>(state.iterations()) * drawn;
    const double seconds = clock.SecondsPer(items);
    state.SetItemsProcessed(static_cast<s64>(items));
    // Time per corpus drawn by the frame pass over the time per tree handed
    // straight to the renderer.
    state.counters["frame_overhead"] = RatioCounter(seconds, s_DirectSeconds);
}
BENCHMARK(BM_PortalFramePass)->Unit(benchmark::kMicrosecond);
} // namespace
