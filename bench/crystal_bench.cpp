// Building and exporting a crystal mesh of 100 x 100 plain quads, each
// figure a ratio to a baseline run in the same iterations: building with
// edges beside building without them (the edges add the pair index), and
// exporting the flat form beside a plain copy of the positions.
// Triangulating every quad of that grid and joining the triangles back into
// quads, beside a flat-form round trip of the same mesh (export, then build
// with edges): the joins' and replacements' scans of the face and edge
// lists show in the ratio.
// Rebuilding patches, as ratios to the flat builds measured in the same run
// (SameRunRatio.h): the rebuild pass of a 32 x 32 sheet of quad patches with
// curved edges at level 4 over the same sheet with straight edges, and a
// triangle patch's curved build at level 5 over its flat build.
// The mesh archive: binary write and read of the 100 x 100 grid (MB/s) over
// a memcpy of the same bytes; the rebuild of two sheets joined by 64-vertex
// borders over the rebuild of the same two sheets unjoined.
// Generating a 16 x 16 x 16 grid mesh from random filled grid points from
// scratch, beside regenerating it after one grid point changed, as a ratio.
#include "SameRunRatio.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "modeling/CrystalLink.h"

#include "modeling/CrystalEdge.h"
#include "modeling/CrystalFace.h"
#include "modeling/CrystalFlat.h"
#include "modeling/CrystalGridCell.h"
#include "modeling/CrystalGridMesh.h"
#include "modeling/CrystalMesh.h"
#include "modeling/CrystalTrianglePatch.h"
#include "modeling/CrystalVertex.h"
#include "modeling/Modeling.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr u32 GridSize = 100;

// The grid's (n + 1)^2 positions and n^2 quads with corners in grid order.
void MakeGridFlat(CCrystalFlatMesh& flat, u32 n)
{
    const u32 row = n + 1;
    flat.AllocPositions(row * row);
    flat.AllocNormals(row * row);
    for (u32 j = 0; j < row; ++j)
    {
        for (u32 i = 0; i < row; ++i)
        {
            flat.m_Positions[j * row + i].Set(f32(i), 0.0f, f32(j));
            flat.m_Normals[j * row + i].Set(0.0f, 1.0f, 0.0f);
        }
    }
    flat.AllocFaces(n * n);
    for (u32 j = 0; j < n; ++j)
    {
        for (u32 i = 0; i < n; ++i)
        {
            SCrystalFlatFace& face = flat.m_Faces[j * n + i];
            face.m_CornerCount = 4;
            const u32 corners[4] = {j * row + i, j * row + i + 1, (j + 1) * row + i, (j + 1) * row + i + 1};
            for (u32 k = 0; k < 4; ++k)
            {
                face.m_PositionIndices[k] = corners[k];
                face.m_NormalIndices[k] = corners[k];
                for (f32& c : face.m_CornerColors[k])
                    c = 1.0f;
            }
        }
    }
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Runs baseline then target in every iteration; the iteration time is the
// target's, the counter "ratio" the target's total over the baseline's.
template <class Target, class Baseline>
void RunWithBaseline(benchmark::State& state, Target target, Baseline baseline)
{
    double targetTotal = 0.0;
    double baselineTotal = 0.0;
    for (auto _ : state)
    {
        const Clock::time_point t0 = Clock::now();
        baseline();
        const Clock::time_point t1 = Clock::now();
        target();
        const Clock::time_point t2 = Clock::now();
        baselineTotal += Seconds(t0, t1);
        targetTotal += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t1, t2));
    }
    state.counters["ratio"] = baselineTotal > 0.0 ? targetTotal / baselineTotal : 0.0;
}

void BM_MakeFromFlatWithEdges(benchmark::State& state)
{
    CCrystalFlatMesh flat;
    MakeGridFlat(flat, GridSize);
    std::unique_ptr<CCrystalMesh> withEdges;
    std::unique_ptr<CCrystalMesh> without;
    RunWithBaseline(
        state,
        [&]
        {
            withEdges = std::make_unique<CCrystalMesh>();
            withEdges->MakeFromFlat(flat, nullptr, true);
            benchmark::DoNotOptimize(withEdges->m_Edges.GetData());
        },
        [&]
        {
            without = std::make_unique<CCrystalMesh>();
            without->MakeFromFlat(flat, nullptr, false);
            benchmark::DoNotOptimize(without->m_Faces.GetData());
        });
    state.counters["edges"] = withEdges ? double(withEdges->m_Edges.GetCount()) : 0.0;
}
BENCHMARK(BM_MakeFromFlatWithEdges)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ExportToFlat(benchmark::State& state)
{
    CCrystalFlatMesh grid;
    MakeGridFlat(grid, GridSize);
    CCrystalMesh mesh;
    mesh.MakeFromFlat(grid, nullptr, true);
    std::vector<GmVec3> copy(mesh.m_Vertices.GetCount());
    RunWithBaseline(
        state,
        [&]
        {
            CCrystalFlatMesh out;
            mesh.ExportToFlat(out);
            benchmark::DoNotOptimize(out.m_Faces.get());
        },
        [&]
        {
            for (u32 i = 0; i < mesh.m_Vertices.GetCount(); ++i)
                copy[i] = mesh.m_Vertices[i]->m_Position;
            benchmark::DoNotOptimize(copy.data());
        });
}
BENCHMARK(BM_ExportToFlat)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr u32 SheetSize = 32;

// The module's shared tables, built once for the whole run.
const bool s_ModelingStarted = (ModelingStartup(), true);

// A face of the kind over the corners with its sides' edges, each curved
// when asked and carrying the face's key, as a file holds them.
CCrystalFace* AddKeyedFace(CCrystalMesh& mesh, u32 kind, CCrystalVertex* const* corners, u32 count, u32 key,
                           bool curved)
{
    CCrystalFace* face = mesh.AddFace(kind);
    for (u32 i = 0; i < count; ++i)
        face->SetVertex(corners[i], i);
    face->UpdateNormal();
    static constexpr u32 QuadSides[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
    static constexpr u32 TriangleSides[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    for (u32 s = 0; s < count; ++s)
    {
        const u32* side = count == 4 ? QuadSides[s] : TriangleSides[s];
        CCrystalEdge* edge = mesh.EnsureEdge(corners[side[0]], corners[side[1]]);
        edge->m_IsCurved = curved;
        if (curved && !edge->HasFaceKey(key))
            edge->AddFaceKey(key);
    }
    return face;
}

// n x n quad patches over a gently rolling grid.
void MakeSheet(CCrystalMesh& mesh, u32 n, bool curved)
{
    const u32 row = n + 1;
    std::vector<CCrystalVertex*> grid(row * row);
    for (u32 j = 0; j < row; ++j)
        for (u32 i = 0; i < row; ++i)
            grid[j * row + i] = mesh.AddVertex({f32(i), 0.25f * f32((i * 7 + j * 3) % 5), f32(j)});
    u32 key = 1;
    for (u32 j = 0; j < n; ++j)
    {
        for (u32 i = 0; i < n; ++i)
        {
            CCrystalVertex* const corners[4] = {grid[j * row + i], grid[j * row + i + 1],
                                                grid[(j + 1) * row + i], grid[(j + 1) * row + i + 1]};
            AddKeyedFace(mesh, ECrystalFace_QuadPatch, corners, 4, key++, curved);
        }
    }
    mesh.SetDefaultSubdivLevel(4);
}

// Rebuilds the mesh every iteration; returns the seconds per rebuild.
double TimeRebuilds(benchmark::State& state, CCrystalMesh& mesh)
{
    u64 rebuilds = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        mesh.m_ChangedFlags = CCrystalMesh::ChangedGeometry;
        mesh.Update();
        benchmark::DoNotOptimize(mesh.m_Faces[0]->GetBuiltVertices());
        ++rebuilds;
    }
    state.counters["faces"] = double(mesh.m_Faces.GetCount());
    return clock.SecondsPer(double(rebuilds));
}

double s_FlatSheetSeconds = 0.0;

void BM_SheetUpdateFlat(benchmark::State& state)
{
    CCrystalMesh mesh;
    MakeSheet(mesh, SheetSize, false);
    s_FlatSheetSeconds = TimeRebuilds(state, mesh);
}
BENCHMARK(BM_SheetUpdateFlat)->Unit(benchmark::kMillisecond);

void BM_SheetUpdateCurved(benchmark::State& state)
{
    CCrystalMesh mesh;
    MakeSheet(mesh, SheetSize, true);
    const double seconds = TimeRebuilds(state, mesh);
    state.counters["ratio_to_flat"] = RatioCounter(seconds, s_FlatSheetSeconds);
    state.counters["vertices"] = double(mesh.m_Faces[0]->GetBuiltVertexCount());
}
BENCHMARK(BM_SheetUpdateCurved)->Unit(benchmark::kMillisecond);

// A triangle patch at level 5, curved by three bordering triangle patches
// lifted out of its plane, or flat; rebuilt once so that its sides are known.
CCrystalFace* MakeTrianglePatch(CCrystalMesh& mesh, bool curved)
{
    CCrystalVertex* const corners[3] = {mesh.AddVertex({0, 0, 0}), mesh.AddVertex({4, 0, 0}),
                                        mesh.AddVertex({0, 4, 0})};
    CCrystalFace* patch = AddKeyedFace(mesh, ECrystalFace_TrianglePatch, corners, 3, 1, curved);
    if (curved)
    {
        const GmVec3 beyond[3] = {{2, -2, 1.5f}, {3, 3, 1}, {-2, 2, -1}};
        for (u32 s = 0; s < 3; ++s)
        {
            CCrystalVertex* const outer[3] = {corners[(s + 1) % 3], corners[s], mesh.AddVertex(beyond[s])};
            AddKeyedFace(mesh, ECrystalFace_TrianglePatch, outer, 3, 2 + s, true);
        }
    }
    mesh.SetDefaultSubdivLevel(5);
    mesh.Update();
    return patch;
}

double TimeBuilds(benchmark::State& state, CCrystalFace* patch)
{
    u64 builds = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        patch->BuildVertices();
        benchmark::DoNotOptimize(patch->GetBuiltVertices());
        ++builds;
    }
    state.counters["vertices"] = double(patch->GetBuiltVertexCount());
    return clock.SecondsPer(double(builds));
}

double s_FlatTriangleSeconds = 0.0;

void BM_TrianglePatchFlat(benchmark::State& state)
{
    CCrystalMesh mesh;
    s_FlatTriangleSeconds = TimeBuilds(state, MakeTrianglePatch(mesh, false));
}
BENCHMARK(BM_TrianglePatchFlat)->Unit(benchmark::kMicrosecond);

void BM_TrianglePatchCurved(benchmark::State& state)
{
    CCrystalMesh mesh;
    const double seconds = TimeBuilds(state, MakeTrianglePatch(mesh, true));
    state.counters["ratio_to_flat"] = RatioCounter(seconds, s_FlatTriangleSeconds);
}
BENCHMARK(BM_TrianglePatchCurved)->Unit(benchmark::kMicrosecond);

// The grid mesh written to a memory stream.
std::vector<u8> WriteMesh(CCrystalMesh& mesh)
{
    CClassicBufferMemory stream;
    CClassicArchive archive;
    archive.OpenWrite(&stream);
    mesh.Archive(archive);
    archive.CloseWrite();
    std::vector<u8> bytes(stream.GetSize());
    stream.Rewind();
    stream.Read(bytes.data(), u32(bytes.size()));
    return bytes;
}

void BM_ArchiveWrite(benchmark::State& state)
{
    CCrystalFlatMesh grid;
    MakeGridFlat(grid, GridSize);
    CCrystalMesh mesh;
    mesh.MakeFromFlat(grid, nullptr, true);
    mesh.Update();
    const std::vector<u8> bytes = WriteMesh(mesh);
    std::vector<u8> copy(bytes.size());
    CClassicBufferMemory stream;
    RunWithBaseline(
        state,
        [&]
        {
            CClassicArchive archive;
            archive.OpenWrite(&stream);
            mesh.Archive(archive);
            archive.CloseWrite();
            benchmark::DoNotOptimize(stream.GetSize());
        },
        [&]
        {
            std::memcpy(copy.data(), bytes.data(), bytes.size());
            benchmark::DoNotOptimize(copy.data());
        });
    state.SetBytesProcessed(s64(state.iterations()) * s64(bytes.size()));
    state.counters["faces"] = double(mesh.m_Faces.GetCount());
}
BENCHMARK(BM_ArchiveWrite)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ArchiveRead(benchmark::State& state)
{
    CCrystalFlatMesh grid;
    MakeGridFlat(grid, GridSize);
    CCrystalMesh mesh;
    mesh.MakeFromFlat(grid, nullptr, true);
    mesh.Update();
    const std::vector<u8> bytes = WriteMesh(mesh);
    std::vector<u8> copy(bytes.size());
    CClassicBufferMemory stream;
    stream.Write(bytes.data(), u32(bytes.size()));
    RunWithBaseline(
        state,
        [&]
        {
            CCrystalMesh read;
            CClassicArchive archive;
            archive.OpenRead(&stream);
            read.Archive(archive);
            archive.CloseRead();
            benchmark::DoNotOptimize(read.m_Faces.GetData());
        },
        [&]
        {
            std::memcpy(copy.data(), bytes.data(), bytes.size());
            benchmark::DoNotOptimize(copy.data());
        });
    state.SetBytesProcessed(s64(state.iterations()) * s64(bytes.size()));
}
BENCHMARK(BM_ArchiveRead)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr u32 BorderVertices = 64;

// A strip of quad patches 63 long and 4 wide along z, starting at x0.
void MakeStrip(CCrystalMesh& mesh, f32 x0)
{
    const u32 n = BorderVertices - 1;
    const u32 across = 4;
    std::vector<CCrystalVertex*> grid((n + 1) * (across + 1));
    for (u32 j = 0; j <= n; ++j)
        for (u32 i = 0; i <= across; ++i)
            grid[j * (across + 1) + i] =
                mesh.AddVertex({x0 + f32(i), 0.25f * f32((i * 7 + j * 3) % 5), f32(j) + 0.01f * f32(j * j)});
    u32 key = 1;
    for (u32 j = 0; j < n; ++j)
        for (u32 i = 0; i < across; ++i)
        {
            CCrystalVertex* const corners[4] = {grid[j * (across + 1) + i], grid[j * (across + 1) + i + 1],
                                                grid[(j + 1) * (across + 1) + i],
                                                grid[(j + 1) * (across + 1) + i + 1]};
            AddKeyedFace(mesh, ECrystalFace_QuadPatch, corners, 4, key++, true);
        }
    mesh.SetDefaultSubdivLevel(2);
}

// The link over the strip's vertices at x = x0 + side * 4.
CCrystalLink* AddBorderLink(CCrystalMesh& mesh, u32 side)
{
    std::vector<CCrystalVertex*> border;
    for (u32 j = 0; j < BorderVertices; ++j)
        border.push_back(mesh.m_Vertices[j * 5 + side * 4]);
    CCrystalLink* link = mesh.AddLink(-1);
    link->SetLinkVertices(border.data(), u32(border.size()));
    return link;
}

void BM_UpdateJoined(benchmark::State& state)
{
    CCrystalMesh a, b, plainA, plainB;
    MakeStrip(a, 0.0f);
    MakeStrip(b, 4.0f);
    MakeStrip(plainA, 0.0f);
    MakeStrip(plainB, 4.0f);
    CCrystalLink::Connect(AddBorderLink(a, 1), GmIso4Identity, AddBorderLink(b, 0), GmIso4Identity);
    auto rebuild = [](CCrystalMesh& x, CCrystalMesh& y)
    {
        x.m_ChangedFlags = CCrystalMesh::ChangedGeometry;
        y.m_ChangedFlags = CCrystalMesh::ChangedGeometry;
        x.Update();
        y.Update();
        benchmark::DoNotOptimize(x.m_Faces[0]->GetBuiltVertices());
    };
    RunWithBaseline(
        state, [&] { rebuild(a, b); }, [&] { rebuild(plainA, plainB); });
    state.counters["faces"] = double(a.m_Faces.GetCount());
}
BENCHMARK(BM_UpdateJoined)->UseManualTime()->Unit(benchmark::kMillisecond);
constexpr u32 GridCells = 16;
constexpr u32 GridPoints = GridCells + 2;

// Every slot's state from its eight grid points (neighbours agree on shared
// corners); only the cells whose state differs are touched.
void FillGrid(CCrystalGridMesh& mesh, const std::vector<u8>& points)
{
    for (u32 c = 0; c <= GridCells; ++c)
        for (u32 b = 0; b <= GridCells; ++b)
            for (u32 a = 0; a <= GridCells; ++a)
            {
                u32 state = 0;
                for (u32 corner = 0; corner < 8; ++corner)
                {
                    const u32 x = a + (corner & 1), z = c + ((corner >> 1) & 1), y = b + (corner >> 2);
                    state |= points[x + GridPoints * (y + GridPoints * z)] ? 1u << corner : 0u;
                }
                CCrystalGridCell* cell = mesh.GetSlotCell(a, b, c);
                if (!cell || cell->GetState() != state)
                    mesh.EnsureSlotCell(a, b, c)->SetState(state);
            }
}

std::vector<u8> RandomPoints()
{
    std::vector<u8> points(GridPoints * GridPoints * GridPoints);
    std::mt19937 random(99);
    for (u8& p : points)
        p = random() % 2;
    return points;
}

double s_GridScratchSeconds = 0.0;

void BM_GridGenerateFromScratch(benchmark::State& state)
{
    const std::vector<u8> points = RandomPoints();
    u64 runs = 0;
    double seconds = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto mesh = std::make_unique<CCrystalGridMesh>();
        mesh->ResetGrid(GridCells, GridCells, GridCells);
        FillGrid(*mesh, points);
        state.ResumeTiming();
        const CBenchLoopClock clock;
        mesh->Generate();
        seconds += clock.SecondsPer(1.0);
        ++runs;
        state.PauseTiming();
        mesh.reset();
        state.ResumeTiming();
    }
    s_GridScratchSeconds = runs ? seconds / double(runs) : 0.0;
}
BENCHMARK(BM_GridGenerateFromScratch)->Unit(benchmark::kMillisecond);

void BM_GridRegenerateOnePoint(benchmark::State& state)
{
    std::vector<u8> points = RandomPoints();
    CCrystalGridMesh mesh;
    mesh.ResetGrid(GridCells, GridCells, GridCells);
    FillGrid(mesh, points);
    mesh.Generate();
    const u32 centre = 8 + GridPoints * (8 + GridPoints * 8);
    u64 runs = 0;
    double seconds = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        points[centre] ^= 1;
        FillGrid(mesh, points);
        state.ResumeTiming();
        const CBenchLoopClock clock;
        mesh.Generate();
        seconds += clock.SecondsPer(1.0);
        ++runs;
    }
    state.counters["ratio_to_scratch"] =
        RatioCounter(runs ? seconds / double(runs) : 0.0, s_GridScratchSeconds);
}
BENCHMARK(BM_GridRegenerateOnePoint)->Unit(benchmark::kMillisecond);

void BM_TriangulateAndJoin(benchmark::State& state)
{
    CCrystalFlatMesh grid;
    MakeGridFlat(grid, GridSize);
    CCrystalMesh mesh;
    mesh.MakeFromFlat(grid, nullptr, true);
    double editSeconds = 0.0;
    double roundTripSeconds = 0.0;
    for (auto _ : state)
    {
        const CBenchLoopClock baseline;
        {
            CCrystalFlatMesh flat;
            mesh.ExportToFlat(flat);
            CCrystalMesh copy;
            copy.MakeFromFlat(flat, nullptr, true);
            benchmark::DoNotOptimize(copy.m_Edges.GetData());
        }
        roundTripSeconds += baseline.SecondsPer(1.0);
        const CBenchLoopClock target;
        mesh.TriangulateAll();
        mesh.JoinAllTriangles();
        benchmark::DoNotOptimize(mesh.m_Faces.GetData());
        const double seconds = target.SecondsPer(1.0);
        editSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["ratio"] = RatioCounter(editSeconds, roundTripSeconds);
    state.counters["quads"] = double(mesh.m_Faces.GetCount());
}
BENCHMARK(BM_TriangulateAndJoin)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
