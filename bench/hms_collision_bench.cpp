// Queries of a rigid-body zone's collision against brute force, on a rough
// terrain of 100 000 triangles held as 400 crystal surfaces of 250
// triangles in the Build group, flattened into its static tree:
//   - segment casts through CHmsCollisionZone::CastSegment beside a loop
//     over every triangle (front faces, as the mesh test sees them);
//   - contact queries of an Actor sphere through CollideCorpus beside the
//     sphere-triangle test over every triangle.
// The answers (hit or miss, nearest parameter) are checked equal before
// timing; each brute-force benchmark is the baseline of the tree one that
// follows it, which reports the ratio of their queries per second.
#include "HmsBenchWorld.h"
#include "SameRunRatio.h"

#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "geometry/GmCollideMesh.h"
#include "geometry/GmIntersect.h"
#include "hms/HmsCollisionManager.h"
#include "hms/HmsCollisionZone.h"
#include "hms/HmsContactList.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "hms/HmsZoneDynamic.h"
#include "plug/tree/PlugTree.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
constexpr u32 TilesX = 20;
constexpr u32 TilesZ = 20;
constexpr u32 QuadsX = 25; // per tile: 25 x 5 quads = 250 triangles
constexpr u32 QuadsZ = 5;
constexpr u32 QueryCount = 10000;
constexpr f32 SphereRadius = 0.5f;

f32 Height(f32 x, f32 z)
{
    return 2.0f * std::sin(x * 0.11f) * std::cos(z * 0.07f) + 0.5f * std::sin(x * 0.53f + z * 0.31f);
}

// A deterministic generator of floats in [0, 1).
struct SRandom
{
    u32 m_State = 12345u;
    f32 Next()
    {
        m_State = m_State * 1664525u + 1013904223u;
        return static_cast<f32>(m_State >> 8) / static_cast<f32>(1u << 24);
    }
};

struct SWorld
{
    SWorld()
    {
        CMwClassInfo::InitAll();
        CPlugSurface::InitPairTables();
        m_Zone = new CHmsZoneDynamic;

        CPlugTree* root = new CPlugTree;
        root->SetFlag(CPlugTree::Flag_IsCollidable, true);
        for (u32 z = 0; z < TilesZ; ++z)
            for (u32 x = 0; x < TilesX; ++x)
                root->AddChild(
                    NewCollidableNode(NewTerrainSurface(x * QuadsX, z * QuadsZ, QuadsX, QuadsZ, &Height)));
        root->UpdateBBox(true);
        CPlugSolid* solid = new CPlugSolid;
        solid->SetTree(root);
        m_Ground = new CHmsItem;
        m_Ground->SetSolid(solid);
        m_Ground->SetCollisionGroup(EHmsCollisionGroup_Build);
        m_Ground->SetIsCollisionStatic(true);
        m_Zone->AddItem(m_Ground.Get(), GmIso4Identity);

        m_Ball = new CHmsItem;
        m_Ball->SetSolid(NewBallSolid(SphereRadius));
        m_Ball->SetCollisionGroup(EHmsCollisionGroup_Actor);
        m_Zone->AddItem(m_Ball.Get(), GmIso4Identity);
        m_BallCorpus = m_Ball->FindCorpus(m_Zone.Get());

        CHmsCollisionManager::GetShared()->BuildStaticCollision();
        m_Zone->GetCollisionZone()->PrepareStep();

        // Every triangle in world space, for the brute-force loops.
        for (const CPlugTree* tile : root->GetChilds())
        {
            const GmSurf& mesh = static_cast<const CPlugSurfaceCrystal*>(tile->GetSurface())->GetMesh();
            for (const GmMeshTriangle& tri : mesh.m_Triangles)
                m_Triangles.push_back({tri.m_Normal, mesh.m_Vertices[tri.m_Indices[0]],
                                       mesh.m_Vertices[tri.m_Indices[1]], mesh.m_Vertices[tri.m_Indices[2]]});
        }

        SRandom random;
        const f32 sizeX = static_cast<f32>(TilesX * QuadsX);
        const f32 sizeZ = static_cast<f32>(TilesZ * QuadsZ);
        for (u32 i = 0; i < QueryCount; ++i)
        {
            const f32 x = 1.0f + random.Next() * (sizeX - 2.0f);
            const f32 z = 1.0f + random.Next() * (sizeZ - 2.0f);
            // Slanted segments from above to below the terrain.
            m_Starts.push_back({x, 10.0f, z});
            m_Vectors.push_back({random.Next() - 0.5f, -20.0f, random.Next() - 0.5f});
            // Sphere centres near the surface, about half of them touching.
            m_Centres.push_back({x, Height(x, z) + SphereRadius * (2.0f * random.Next()), z});
        }
    }

    struct STriangle
    {
        GmVec3 m_Normal;
        GmVec3 m_P0;
        GmVec3 m_P1;
        GmVec3 m_P2;
    };

    CMwNodRef<CHmsZoneDynamic> m_Zone;
    CMwNodRef<CHmsItem> m_Ground;
    CMwNodRef<CHmsItem> m_Ball;
    CHmsCorpus* m_BallCorpus = nullptr;
    std::vector<STriangle> m_Triangles;
    std::vector<GmVec3> m_Starts;
    std::vector<GmVec3> m_Vectors;
    std::vector<GmVec3> m_Centres;
};

SWorld& World()
{
    static SWorld world;
    return world;
}

bool CastTree(u32 i, f32& t)
{
    SWorld& w = World();
    return w.m_Zone->GetCollisionZone()->CastSegment(EHmsCollisionGroup_Build, w.m_Starts[i], w.m_Vectors[i],
                                                     t);
}

bool CastBrute(u32 i, f32& best)
{
    SWorld& w = World();
    bool hit = false;
    for (const SWorld::STriangle& tri : w.m_Triangles)
    {
        f32 u = 0.0f;
        f32 v = 0.0f;
        f32 t = 0.0f;
        if (GmIntersectRayTriangle(w.m_Starts[i], w.m_Vectors[i], tri.m_P0, tri.m_P1, tri.m_P2, u, v, t) &&
            t >= 0.0f && t <= 1.0f && (!hit || t < best))
        {
            hit = true;
            best = t;
        }
    }
    return hit;
}

bool TouchTree(u32 i, CHmsContactList& list)
{
    SWorld& w = World();
    GmIso4 location = GmIso4Identity;
    location.m_Trans = w.m_Centres[i];
    w.m_BallCorpus->SetLocation(location);
    list.Reset();
    w.m_Zone->GetCollisionZone()->CollideCorpus(list, w.m_BallCorpus);
    return list.GetCount() != 0;
}

bool TouchBrute(u32 i, CHmsContactList& list)
{
    SWorld& w = World();
    list.Reset();
    for (const SWorld::STriangle& tri : w.m_Triangles)
        GmCollideSphereTriangle(w.m_Centres[i], SphereRadius, tri.m_Normal, tri.m_P0, tri.m_P1, tri.m_P2, 0,
                                0, list);
    return list.GetCount() != 0;
}

// Stops the program when the two answers differ for any query.
void CheckSameAnswers()
{
    static const bool checked = []
    {
        CHmsContactList treeList;
        CHmsContactList bruteList;
        for (u32 i = 0; i < QueryCount; ++i)
        {
            f32 treeT = -1.0f;
            f32 bruteT = -1.0f;
            const bool treeHit = CastTree(i, treeT);
            const bool bruteHit = CastBrute(i, bruteT);
            if (treeHit != bruteHit || (treeHit && std::fabs(treeT - bruteT) > 1e-4f))
            {
                std::fprintf(stderr, "cast %u differs: %d %g / %d %g\n", i, treeHit, treeT, bruteHit, bruteT);
                std::abort();
            }
            if (TouchTree(i, treeList) != TouchBrute(i, bruteList))
            {
                std::fprintf(stderr, "contact query %u differs\n", i);
                std::abort();
            }
        }
        return true;
    }();
    benchmark::DoNotOptimize(checked);
}

double s_CastBruteSeconds = 0.0;
double s_TouchBruteSeconds = 0.0;

// The brute-force loop covers a slice of the queries per iteration: the
// rate is per query either way.
constexpr u32 BruteSlice = 100;

void BM_CastSegmentBrute(benchmark::State& state)
{
    CheckSameAnswers();
    CBenchLoopClock clock;
    u32 next = 0;
    for (auto _ : state)
        for (u32 k = 0; k < BruteSlice; ++k, next = (next + 1) % QueryCount)
        {
            f32 t = 0.0f;
            benchmark::DoNotOptimize(CastBrute(next, t));
        }
    s_CastBruteSeconds = clock.SecondsPer(static_cast<double>(state.iterations()) * BruteSlice);
    state.SetItemsProcessed(state.iterations() * BruteSlice);
}
BENCHMARK(BM_CastSegmentBrute)->Unit(benchmark::kMillisecond);

void BM_CastSegmentTree(benchmark::State& state)
{
    CheckSameAnswers();
    CBenchLoopClock clock;
    for (auto _ : state)
        for (u32 i = 0; i < QueryCount; ++i)
        {
            f32 t = 0.0f;
            benchmark::DoNotOptimize(CastTree(i, t));
        }
    const double seconds = clock.SecondsPer(static_cast<double>(state.iterations()) * QueryCount);
    state.SetItemsProcessed(state.iterations() * QueryCount);
    // Queries per second of the tree over those of brute force.
    state.counters["tree_over_brute"] = RatioCounter(s_CastBruteSeconds, seconds);
}
BENCHMARK(BM_CastSegmentTree)->Unit(benchmark::kMillisecond);

void BM_CollideCorpusBrute(benchmark::State& state)
{
    CheckSameAnswers();
    CHmsContactList list;
    CBenchLoopClock clock;
    u32 next = 0;
    for (auto _ : state)
        for (u32 k = 0; k < BruteSlice; ++k, next = (next + 1) % QueryCount)
            benchmark::DoNotOptimize(TouchBrute(next, list));
    s_TouchBruteSeconds = clock.SecondsPer(static_cast<double>(state.iterations()) * BruteSlice);
    state.SetItemsProcessed(state.iterations() * BruteSlice);
}
BENCHMARK(BM_CollideCorpusBrute)->Unit(benchmark::kMillisecond);

void BM_CollideCorpusTree(benchmark::State& state)
{
    CheckSameAnswers();
    CHmsContactList list;
    CBenchLoopClock clock;
    for (auto _ : state)
        for (u32 i = 0; i < QueryCount; ++i)
            benchmark::DoNotOptimize(TouchTree(i, list));
    const double seconds = clock.SecondsPer(static_cast<double>(state.iterations()) * QueryCount);
    state.SetItemsProcessed(state.iterations() * QueryCount);
    state.counters["tree_over_brute"] = RatioCounter(s_TouchBruteSeconds, seconds);
}
BENCHMARK(BM_CollideCorpusTree)->Unit(benchmark::kMillisecond);
} // namespace
