// The cloud generator's per-frame work, each beside a baseline measured in
// the same run: BuildSprites over a 5 000-puff cloud, per puff, beside a
// plain pre-order walk of the same array; UpdateLighting, per puff, beside
// the two mesh segment-crossing queries it makes for each puff.
#include "SameRunRatio.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "plug/image/PlugBitmap.h"
#include "plug/solid/PlugSurfaceCrystal.h"
#include "plug/solid/PlugTreeGenClouds.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualSprite.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// Each top-level puff has four children, so the cloud holds 1000 × (1 + 4) = 5000 puffs.
constexpr u32 TopLevelPuffs = 1000;
constexpr u32 ChildrenPerPuff = 4;
constexpr u32 PuffCount = TopLevelPuffs * (1 + ChildrenPerPuff);

// These hold per-puff seconds from the two baselines, which are registered before the benchmarks
// that divide by them, so the ratios use values measured earlier in the same run.
double s_WalkSecondsPerPuff = 0.0;
double s_CrossingSecondsPerPuff = 0.0;

void InitOnce()
{
    CMwClassInfo::InitAll();
}

// The view keeps an identity rotation and translates by minus the eye, so the eye maps to the
// origin: with the eye at (0, 0, 150), the world origin lands at (0, 0, -150).
GmIso4 ViewFrom(const GmVec3& eye)
{
    GmIso4 view;
    view.SetIdentity();
    view.SetTranslation(GmVec3{0, 0, 0} - eye);
    return view;
}

// Top-level puffs of size 6 spread over a sphere of radius 50, each with
// four leaf children of size 2 around it.
void FillPuffs(CFastBuffer<CPlugCloudPuff>& puffs)
{
    // Each top-level puff is followed directly by its four children. The last field is set to the
    // index just past each puff's subtree: 5 for the first parent, and at + 1 for each leaf.
    puffs.SetCount(PuffCount);
    u32 at = 0;
    for (u32 k = 0; k < TopLevelPuffs; ++k)
    {
        // z steps evenly from 0.999 at k = 0 down to -0.999, and ring = sqrt(1 - z²) keeps the
        // normal unit length, so every parent lies on the radius-50 sphere.
        const f32 z = 1.0f - 2.0f * (static_cast<f32>(k) + 0.5f) / TopLevelPuffs;
        const f32 ring = std::sqrt(1.0f - z * z);
        const f32 angle = 2.39996f * static_cast<f32>(k);
        const GmVec3 normal{ring * std::cos(angle), ring * std::sin(angle), z};
        const u32 parent = at;
        puffs[at++] = CPlugCloudPuff{normal * 50.0f, normal, 6.0f, 0.5f, 0.5f, parent + 1 + ChildrenPerPuff};
        for (u32 c = 0; c < ChildrenPerPuff; ++c, ++at)
        {
            // The bits of c choose the corner: c = 0 gives (-2, -2), 1 gives (2, -2), 2 gives (-2,
            // 2) and 3 gives (2, 2).
            const GmVec3 offset{c & 1 ? 2.0f : -2.0f, c & 2 ? 2.0f : -2.0f, 0.0f};
            puffs[at] = CPlugCloudPuff{normal * 50.0f + offset, normal, 2.0f, 0.5f, 0.5f, at + 1};
        }
    }
}

void BM_PreOrderWalkBaseline(benchmark::State& state)
{
    CFastBuffer<CPlugCloudPuff> puffs;
    FillPuffs(puffs);
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        f32 sum = 0.0f;
        for (u32 i = 0; i < puffs.GetCount(); ++i)
            sum += puffs[i].m_Size * puffs[i].m_Light;
        benchmark::DoNotOptimize(sum);
    }
    // Both this loop and BuildSprites count PuffCount items per iteration, so their per-puff times
    // divide directly.
    const double items = static_cast<double>(state.iterations()) * PuffCount;
    s_WalkSecondsPerPuff = clock.SecondsPer(items);
    state.SetItemsProcessed(static_cast<int64_t>(items));
}
BENCHMARK(BM_PreOrderWalkBaseline);

void BM_BuildSprites(benchmark::State& state)
{
    InitOnce();
    CMwNodRef<CPlugTreeGenClouds> clouds = new CPlugTreeGenClouds;
    FillPuffs(clouds->GetPuffs());
    CMwNodRef<CPlugTree> node = new CPlugTree;
    CMwNodRef<CPlugVisualSprite> sprites = new CPlugVisualSprite;
    sprites->SetRenderMode(CPlugVisualSprite::ERenderMode_RotatedQuad);
    // The sprite visual is attached to the node so BuildSprites has a visual to fill; its vertex
    // count is reported after the loop.
    node->SetVisual(sprites.Get(), nullptr, true);
    const GmIso4 view = ViewFrom({0, 0, 150});
    const CBenchLoopClock clock;
    for (auto _ : state)
        benchmark::DoNotOptimize(clouds->BuildSprites(node.Get(), view, {1, 1, 1}, {0, 0, 0}));
    const double items = static_cast<double>(state.iterations()) * PuffCount;
    state.counters["time_vs_pre_order_walk"] = RatioCounter(clock.SecondsPer(items), s_WalkSecondsPerPuff);
    state.counters["sprites"] = static_cast<double>(sprites->GetVertexCount());
    state.SetItemsProcessed(static_cast<int64_t>(items));
}
BENCHMARK(BM_BuildSprites);

// A cloud generated from an octahedron of radius 10.
struct SLitCloud
{
    // The six corners sit at ±10 on each axis, and the eight triangles are one per octant, each
    // joining one corner from each axis pair.
    SLitCloud()
    {
        InitOnce();
        GmSurf& mesh = m_Surface->GetMesh();
        mesh.InitMesh();
        mesh.m_Vertices.SetCount(6);
        const GmVec3 corners[6] = {{10, 0, 0}, {-10, 0, 0}, {0, 10, 0}, {0, -10, 0}, {0, 0, 10}, {0, 0, -10}};
        for (u32 i = 0; i < 6; ++i)
            mesh.m_Vertices[i] = corners[i];
        mesh.m_Triangles.SetCount(8);
        u32 t = 0;
        for (u32 x : {0u, 1u})
            for (u32 y : {2u, 3u})
                for (u32 z : {4u, 5u})
                {
                    GmMeshTriangle& tri = mesh.m_Triangles[t];
                    tri = GmMeshTriangle{};
                    // Counter-clockwise seen from outside when the signs multiply to +1.
                    const bool flip = ((x == 1) != (y == 3)) != (z == 5);
                    tri.m_Indices[0] = x;
                    tri.m_Indices[1] = flip ? z : y;
                    tri.m_Indices[2] = flip ? y : z;
                    mesh.ComputeTrianglePlane(t++);
                }
        // The mesh tree is built only after all eight triangle planes are computed.
        mesh.BuildMeshTree();
        m_Surface->UpdateBBox();
        const f32 white[4] = {1, 1, 1, 1};
        m_Texture->InitPlainImage(white, 2, 2, 4, CPlugBitmap::Color);
        m_Clouds->SetTexture(m_Texture.Get());
        m_Clouds->SetSurface(m_Surface.Get());
        // Generate fills the puffs from the surface; both lit benchmarks read them afterwards.
        m_Clouds->Generate(m_Node.Get());
    }

    CMwNodRef<CPlugSurfaceCrystal> m_Surface = new CPlugSurfaceCrystal;
    CMwNodRef<CPlugBitmap> m_Texture = new CPlugBitmap;
    CMwNodRef<CPlugTreeGenClouds> m_Clouds = new CPlugTreeGenClouds;
    CMwNodRef<CPlugTree> m_Node = new CPlugTree;
};

const GmVec3 s_Eye{0, 0, 60};
const GmVec3 s_Light{0, 100, 0};

void BM_CrossingQueriesBaseline(benchmark::State& state)
{
    SLitCloud cloud;
    const CFastBuffer<CPlugCloudPuff>& puffs = cloud.m_Clouds->GetPuffs();
    // h is twice the half-diagonal, that is the full diagonal of the node's box.
    const f32 h = 2.0f * cloud.m_Node->GetBBox().m_HalfSize.GetLength();
    CFastBuffer<GmVec3> segments;
    for (const CPlugCloudPuff& p : puffs)
    {
        // Two segments are stored per puff, at 2i and 2i + 1: one continuing along the eye-to-puff
        // direction, and one toward the light.
        segments.Add((p.m_Position - s_Eye).GetNormalized() * h);
        segments.Add((s_Light - p.m_Position).GetNormalized() * h);
    }
    const GmSurf& mesh = cloud.m_Surface->GetMesh();
    CFastBuffer<f32> params;
    CFastBuffer<GmMeshHit> hits;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        for (u32 i = 0; i < puffs.GetCount(); ++i)
            for (u32 k = 0; k < 2; ++k)
            {
                // The buffers are emptied before each query so they do not grow across calls.
                params.SetCount(0);
                hits.SetCount(0);
                benchmark::DoNotOptimize(
                    mesh.IntersectSegmentMeshAll(puffs[i].m_Position, segments[2 * i + k], 1, params, &hits));
            }
    }
    const double items = static_cast<double>(state.iterations()) * puffs.GetCount();
    // This is read by BM_UpdateLighting as the cost of its crossing queries per puff.
    s_CrossingSecondsPerPuff = clock.SecondsPer(items);
    state.counters["puffs"] = static_cast<double>(puffs.GetCount());
    state.SetItemsProcessed(static_cast<int64_t>(items));
}
BENCHMARK(BM_CrossingQueriesBaseline);

void BM_UpdateLighting(benchmark::State& state)
{
    SLitCloud cloud;
    const u32 count = cloud.m_Clouds->GetPuffs().GetCount();
    const GmIso4 view = ViewFrom(s_Eye);
    const CBenchLoopClock clock;
    for (auto _ : state)
        cloud.m_Clouds->UpdateLighting(cloud.m_Node.Get(), view, s_Light, count);
    const double items = static_cast<double>(state.iterations()) * count;
    state.counters["time_vs_crossing_queries"] =
        RatioCounter(clock.SecondsPer(items), s_CrossingSecondsPerPuff);
    state.SetItemsProcessed(static_cast<int64_t>(items));
}
BENCHMARK(BM_UpdateLighting);
} // namespace
