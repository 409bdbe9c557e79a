// The grid mesh: cells and their state words, the linking of shared faces,
// incremental generation and the extra layers.
#include "modeling/CrystalGridMesh.h"
#include "modeling/CrystalCellTables.h"
#include "modeling/CrystalEdge.h"
#include "modeling/CrystalFace.h"
#include "modeling/CrystalGridCell.h"
#include "modeling/CrystalVertex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <vector>

namespace
{
using Filled = std::function<bool(u32, u32, u32)>;

// Every slot of the grid (extra layers included) gets a cell whose state is
// taken from its eight grid points, so neighbouring cells agree on the
// corners they share.
void FillFromPoints(CCrystalGridMesh& mesh, const Filled& filled)
{
    // The loops run up to and including each count, so the extra layer past each axis is filled as
    // well.
    for (u32 c = 0; c <= mesh.m_CellCount[2]; ++c)
        for (u32 b = 0; b <= mesh.m_CellCount[1]; ++b)
            for (u32 a = 0; a <= mesh.m_CellCount[0]; ++a)
            {
                u32 state = 0;
                for (u32 corner = 0; corner < 8; ++corner)
                {
                    // Bit 0 of the corner number is x, bit 1 is z and bit 2 is y. For example,
                    // corner 5 = 0b101 is (x+1, y+1, z+0).
                    const u32 x = corner & 1, z = (corner >> 1) & 1, y = (corner >> 2) & 1;
                    if (filled(a + x, b + y, c + z))
                        state |= 1u << corner;
                }
                CCrystalGridCell* cell = mesh.GetSlotCell(a, b, c);
                // A missing cell is created even when its state is 0, so every slot holds a cell
                // afterwards, and later loops dereference m_Cells without a null check. Existing
                // cells are only set when their state differs, so repeating a fill with the same
                // points calls no SetState.
                if (!cell || cell->GetState() != state)
                    mesh.EnsureSlotCell(a, b, c)->SetState(state);
            }
}

using FaceKey = std::vector<std::array<f32, 3>>;

// Turns each face into its list of corner positions, with a far-off sentinel for a null corner,
// then sorts the lists. Two meshes then compare equal regardless of face order, though corner
// order within a face still matters.
std::vector<FaceKey> FaceKeys(const CCrystalMesh& mesh)
{
    std::vector<FaceKey> keys;
    for (const CCrystalFace* face : mesh.m_Faces)
    {
        FaceKey key;
        for (u32 c = 0; c < face->GetVertexCount(); ++c)
        {
            const CCrystalVertex* v = face->GetCorner(c);
            key.push_back(v ? std::array<f32, 3>{v->m_Position.x, v->m_Position.y, v->m_Position.z}
                            : std::array<f32, 3>{-1e9f, -1e9f, -1e9f});
        }
        keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

void ExpectNoNullCorners(const CCrystalMesh& mesh)
{
    for (const CCrystalFace* face : mesh.m_Faces)
        for (u32 c = 0; c < face->GetVertexCount(); ++c)
            EXPECT_NE(face->GetCorner(c), nullptr);
    for (const CCrystalEdge* edge : mesh.m_Edges)
    {
        EXPECT_NE(edge->m_VertexA, nullptr);
        EXPECT_NE(edge->m_VertexB, nullptr);
    }
}

TEST(CrystalGridMeshDeath, FirstGridMeshBuildsTheTables)
{
    // The threadsafe style re-runs the test binary in the child, so the static tables there have
    // never been built. The child exits 0 only if the tables were unbuilt before the mesh and
    // built with one reference after.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process starts afresh: the grid mesh is the tables' first user.
    EXPECT_EXIT(
        {
            const bool before = AreCellTablesBuilt();
            CCrystalGridMesh mesh;
            const bool after =
                AreCellTablesBuilt() && GetCellTablesRefCount() == 1 && GetCellPolygons(1).m_Count == 1;
            std::exit(!before && after ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(CrystalGridMesh, DefaultsAndCellWords)
{
    const u32 refs = GetCellTablesRefCount();
    {
        CCrystalGridMesh mesh;
        // Each grid mesh holds one reference to the tables for its lifetime, which is dropped when
        // it is destroyed at the closing brace.
        EXPECT_EQ(GetCellTablesRefCount(), refs + 1);
        EXPECT_EQ(mesh.m_CellSize[0] + mesh.m_CellSize[1] + mesh.m_CellSize[2], 3.0f);
        EXPECT_EQ(mesh.m_ChannelCorners[2], 1.0f);
        EXPECT_EQ(mesh.m_ChannelCorners[5], 1.0f);
        EXPECT_EQ(mesh.m_GenFlags, 0u);
        EXPECT_EQ(mesh.m_LayerSize, 1u);
        // Before ResetGrid there is a single slot and it holds no cell.
        EXPECT_EQ(mesh.m_SlotCount, 1u);
        ASSERT_EQ(mesh.m_Cells.GetCount(), 1u);
        EXPECT_EQ(mesh.m_Cells[0], nullptr);
    }
    EXPECT_EQ(GetCellTablesRefCount(), refs);

    CCrystalGridCell cell;
    // A fresh cell starts with the low five dirty bits set (31 = 0b11111).
    EXPECT_EQ(cell.m_Dirty, 31u);
    EXPECT_EQ(cell.m_PointFractions[1], 0.5f);
    cell.m_Dirty = 0;
    cell.SetState(9);
    // The state sits from bit 8 up: 9 << 8. A state change sets dirty bits 0 and 1 (value 3).
    EXPECT_EQ(cell.m_StateWord, 9u << 8);
    EXPECT_EQ(cell.m_Dirty, 3u);
    // Setting state 0 right after clears those bits again instead of leaving them set.
    cell.SetState(0);
    EXPECT_EQ(cell.m_Dirty, 0u);
    cell.SetSideMask(32);
    // The side mask sits from bit 22 up, and changing it sets dirty bit 2 (value 4).
    EXPECT_EQ(cell.m_StateWord >> 22, 32u);
    EXPECT_EQ(cell.m_Dirty, 4u);

    // The top two bits are preset to 3. The offsets -512 and 511 are the extremes of a 10-bit
    // signed field, and three such fields fit below those two bits, which must survive SetOffset.
    cell.m_PatternOffset = 0xC0000000u;
    cell.SetOffset(-512, 511, -1);
    EXPECT_EQ(cell.GetOffsetI(), -512);
    EXPECT_EQ(cell.GetOffsetJ(), 511);
    EXPECT_EQ(cell.GetOffsetK(), -1);
    EXPECT_EQ(cell.m_PatternOffset >> 30, 3u);
}

TEST(CrystalGridMesh, CellBlockLeavesOutFlaggedSteps)
{
    CCrystalGridMesh mesh;
    // A 1×1×1 grid has 2×2×2 slots once the extra layer is counted, so the loop below fills all
    // eight.
    mesh.ResetGrid(1, 1, 1);
    for (u32 slot = 0; slot < 8; ++slot)
        mesh.EnsureSlotCell(slot & 1, (slot >> 1) & 1, slot >> 2);
    CCrystalGridMesh::SCellBlock block;
    mesh.GetCellBlock(0, block);
    EXPECT_EQ(block.m_Cells[0], mesh.GetSlotCell(0, 0, 0));
    EXPECT_EQ(block.m_Cells[1], mesh.GetSlotCell(1, 0, 0));
    EXPECT_EQ(block.m_Cells[2], mesh.GetSlotCell(0, 1, 0));
    EXPECT_EQ(block.m_Cells[3], mesh.GetSlotCell(0, 0, 1));
    EXPECT_EQ(block.m_Cells[4], mesh.GetSlotCell(1, 0, 1));
    EXPECT_EQ(block.m_Cells[5], mesh.GetSlotCell(1, 1, 0));
    EXPECT_EQ(block.m_Cells[6], mesh.GetSlotCell(0, 1, 1));
    // Passing true for the first flag leaves out every neighbour reached by a step along i
    // (entries 1, 4 and 5), while the j+k neighbour stays.
    mesh.GetCellBlock(0, block, true, false, false);
    EXPECT_EQ(block.m_Cells[1], nullptr);
    EXPECT_EQ(block.m_Cells[4], nullptr);
    EXPECT_EQ(block.m_Cells[5], nullptr);
    EXPECT_NE(block.m_Cells[6], nullptr);
    EXPECT_EQ(block.m_StepI.x, -1.0f);
}

TEST(CrystalGridMesh, InnerStateOneCell)
{
    CCrystalGridMesh mesh;
    mesh.m_WorldOrigin[0] = 10.0f;
    mesh.m_CellSize[1] = 2.0f;
    mesh.ResetGrid(1, 1, 1);
    // State 1 fills only corner 0, which yields one triangle across the three edges meeting there.
    mesh.EnsureSlotCell(0, 0, 0)->SetState(1);
    mesh.Generate();
    EXPECT_EQ(mesh.m_GenFlags, 0u);
    ASSERT_EQ(mesh.m_Faces.GetCount(), 1u);
    EXPECT_EQ(mesh.m_Edges.GetCount(), 3u);
    EXPECT_EQ(mesh.m_Vertices.GetCount(), 3u);
    const CCrystalFace* face = mesh.m_Faces[0];
    EXPECT_EQ(face->GetKind(), u32(ECrystalFace_Triangle));
    const CCrystalGridCell* cell = mesh.GetSlotCell(0, 0, 0);
    EXPECT_EQ(face->GetCorner(0), cell->m_Points[0]);
    EXPECT_EQ(face->GetCorner(1), cell->m_Points[1]);
    EXPECT_EQ(face->GetCorner(2), cell->m_Points[2]);
    // The default fractions of 0.5 put each point half a cell along its axis: y = 0.5·2 = 1 and z
    // = 0.5·1. Along x the point sits at 10 - 0.5.
    EXPECT_EQ(cell->m_Points[0]->m_Position, (GmVec3{9.5f, 0.0f, 0.0f}));
    EXPECT_EQ(cell->m_Points[1]->m_Position, (GmVec3{10.0f, 1.0f, 0.0f}));
    EXPECT_EQ(cell->m_Points[2]->m_Position, (GmVec3{10.0f, 0.0f, 0.5f}));
    // After Generate the dirty bits are clear and the built state records the generated state 1.
    EXPECT_EQ(cell->m_Dirty, 0u);
    EXPECT_EQ(cell->GetBuiltState(), 1u);
    ExpectNoNullCorners(mesh);
}

TEST(CrystalGridMesh, ChannelCornersGoToEveryFace)
{
    CCrystalGridMesh mesh;
    const f32 corners[8] = {0.25f, 0.5f, 2.0f, 0.5f, 0.25f, 3.0f, 2.0f, 3.0f};
    // The eight values are four (x, y) pairs, one per face corner: corner c gets corners[2c] and
    // corners[2c+1].
    std::copy(corners, corners + 8, mesh.m_ChannelCorners);
    mesh.ResetGrid(3, 3, 3);
    FillFromPoints(mesh, [](u32 x, u32 y, u32 z) { return (x + y + z) % 2 == 1; });
    mesh.Generate();
    u32 quads = 0;
    ASSERT_GT(mesh.m_Faces.GetCount(), 0u);
    for (const CCrystalFace* face : mesh.m_Faces)
    {
        ASSERT_EQ(face->m_TexCoordChannels.GetCount(), 1u);
        const u32 n = face->GetVertexCount();
        quads += n == 4;
        for (u32 c = 0; c < n; ++c)
        {
            EXPECT_EQ(face->m_TexCoordChannels[0].m_Corners[c].x, corners[2 * c]);
            EXPECT_EQ(face->m_TexCoordChannels[0].m_Corners[c].y, corners[2 * c + 1]);
        }
    }
    // At least one quad is required, so all four corner pairs get checked and not only the first
    // three.
    EXPECT_GT(quads, 0u);
    ExpectNoNullCorners(mesh);
}

// Cells A (0,0,0) and B (0,1,0) share B's face j at world z = 1. B's state
// is 246 (its face j marked); A's upper corners match it and its lower ones
// vary: B generates its quad on the face exactly when A does not mark its
// face j+1, and A never generates one there.
TEST(CrystalGridMesh, SharedFaceGeneratedByTheUpperCellWhenOneMarksIt)
{
    u32 seen[2] = {0, 0};
    // The loop covers all 16 patterns of A's four lower corners. seen counts how often A marks the
    // face and how often it does not, and both outcomes must occur.
    for (u32 lower = 0; lower < 16; ++lower)
    {
        SCOPED_TRACE(lower);
        CCrystalGridMesh mesh;
        mesh.ResetGrid(1, 2, 1);
        const Filled filled = [lower](u32 x, u32 y, u32 z)
        {
            // Points outside the two stacked cells are empty, so the extra-layer cells see empty
            // far corners.
            if (x > 1 || z > 1 || y > 2)
                return false;
            if (y == 0)
                return ((lower >> (x + 2 * z)) & 1) != 0;
            if (y == 1) // corners 1 and 2 of B filled, 0 and 3 empty
                return x + z == 1;
            // All of B's top points are filled.
            return true;
        };
        FillFromPoints(mesh, filled);
        const u32 stateA = mesh.GetSlotCell(0, 0, 0)->GetState();
        ASSERT_EQ(mesh.GetSlotCell(0, 1, 0)->GetState(), 246u);
        mesh.Generate();
        ExpectNoNullCorners(mesh);
        // Bit 4 of the polygon side mask is A's face j+1, the face it shares with B.
        const bool aMarks = (GetCellPolygons(stateA).m_SideMask & 4) != 0;
        ++seen[aMarks];
        // A face lies on the shared face exactly when every corner sits at world z = 1.
        auto onFace = [](const CCrystalFace* face)
        {
            for (u32 c = 0; c < face->GetVertexCount(); ++c)
                if (face->GetCorner(c)->m_Position.z != 1.0f)
                    return false;
            return true;
        };
        u32 inB = 0, inA = 0;
        for (const CCrystalFace* face : mesh.GetSlotCell(0, 1, 0)->m_Faces)
            inB += onFace(face);
        for (const CCrystalFace* face : mesh.GetSlotCell(0, 0, 0)->m_Faces)
            inA += onFace(face) && face->GetVertexCount() == 4;
        EXPECT_EQ(inB, aMarks ? 0u : 1u);
        EXPECT_EQ(inA, 0u);
        EXPECT_EQ(mesh.GetSlotCell(0, 0, 0)->GetSideMask() & 4, 0u);
        // Bit 32 of B's built side mask is its face j, and it is set exactly when A leaves that
        // face unmarked.
        EXPECT_EQ((mesh.GetSlotCell(0, 1, 0)->GetSideMask() & 32) != 0, !aMarks);
    }
    EXPECT_GT(seen[0], 0u);
    EXPECT_GT(seen[1], 0u);
}

TEST(CrystalGridMesh, RegeneratingKeepsElementsAndOneChangeRebuildsOnlyItsCells)
{
    CCrystalGridMesh mesh;
    mesh.ResetGrid(4, 4, 4);
    std::vector<u8> points(6 * 6 * 6);
    // A fixed seed keeps the random fill the same on every run.
    std::mt19937 random(7);
    for (u8& p : points)
        p = random() % 2;
    auto filled = [&points](u32 x, u32 y, u32 z) { return points[x + 6 * y + 36 * z] != 0; };
    FillFromPoints(mesh, filled);
    mesh.Generate();
    ASSERT_GT(mesh.m_Faces.GetCount(), 0u);

    // Pointers are compared, not positions, so regeneration must reuse the very same faces, edges
    // and vertices.
    auto snapshot = [&mesh]
    {
        std::vector<void*> all;
        for (auto* p : mesh.m_Faces)
            all.push_back(p);
        for (auto* p : mesh.m_Edges)
            all.push_back(p);
        for (auto* p : mesh.m_Vertices)
            all.push_back(p);
        return all;
    };
    const std::vector<void*> before = snapshot();
    const std::vector<FaceKey> keys = FaceKeys(mesh);
    mesh.Generate();
    EXPECT_EQ(snapshot(), before);
    // Refilling with the same points calls no SetState, so the following Generate has nothing to
    // rebuild.
    FillFromPoints(mesh, filled); // the same states: nothing changes
    mesh.Generate();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(FaceKeys(mesh), keys);

    // Flip grid point (2, 2, 2): only the eight cells around it change.
    std::vector<std::vector<void*>> cellsBefore;
    std::vector<u32> masksBefore;
    for (CCrystalGridCell* cell : mesh.m_Cells)
    {
        masksBefore.push_back(cell->GetBuiltSideMask());
        std::vector<void*> own(cell->m_Faces.begin(), cell->m_Faces.end());
        own.insert(own.end(), cell->m_Edges.begin(), cell->m_Edges.end());
        own.insert(own.end(), cell->m_Points, cell->m_Points + 3);
        cellsBefore.push_back(own);
    }
    // Point (2,2,2) is a corner of eight cells, and each of their states changes.
    points[2 + 6 * 2 + 36 * 2] ^= 1;
    FillFromPoints(mesh, filled);
    std::vector<bool> changed(mesh.m_SlotCount);
    for (u32 slot = 0; slot < mesh.m_SlotCount; ++slot)
        changed[slot] = (mesh.m_Cells[slot]->m_Dirty & 3) != 0;
    mesh.Generate();
    u32 kept = 0;
    for (u32 slot = 0; slot < mesh.m_SlotCount; ++slot)
    {
        CCrystalGridCell* cell = mesh.m_Cells[slot];
        std::vector<void*> own(cell->m_Faces.begin(), cell->m_Faces.end());
        own.insert(own.end(), cell->m_Edges.begin(), cell->m_Edges.end());
        own.insert(own.end(), cell->m_Points, cell->m_Points + 3);
        // A cell whose state and built side mask both stayed the same must keep the exact faces,
        // edges and points it had.
        if (!changed[slot] && cell->GetBuiltSideMask() == masksBefore[slot])
        {
            EXPECT_EQ(own, cellsBefore[slot]) << "slot " << slot;
            ++kept;
        }
    }
    // The eight cells around the point, and at most the few whose shared-face
    // marks moved, are rebuilt.
    EXPECT_GE(kept, mesh.m_SlotCount - 8 - 6);
    EXPECT_EQ(std::count(changed.begin(), changed.end(), true), 8);

    CCrystalGridMesh fresh;
    fresh.ResetGrid(4, 4, 4);
    FillFromPoints(fresh, filled);
    fresh.Generate();
    // The incremental result must match a fresh generation of the same points in face geometry.
    EXPECT_EQ(FaceKeys(mesh), FaceKeys(fresh));
    ExpectNoNullCorners(mesh);
}

TEST(CrystalGridMesh, GenerateWithoutFlagsOnlyUpdates)
{
    CCrystalGridMesh mesh;
    mesh.ResetGrid(1, 1, 1);
    mesh.EnsureSlotCell(0, 0, 0)->SetState(1);
    mesh.Generate();
    const CCrystalFace* face = mesh.m_Faces[0];
    // A state change without the cells-changed flag is not generated.
    mesh.GetSlotCell(0, 0, 0)->SetState(3);
    mesh.m_ChangedFlags = CCrystalMesh::ChangedGeometry;
    // A later SetState alone does not set GenCellsChanged, so this Generate only clears
    // m_ChangedFlags and keeps the old face and built state 1.
    ASSERT_EQ(mesh.m_GenFlags, 0u);
    mesh.Generate();
    EXPECT_EQ(mesh.m_ChangedFlags, 0u);
    ASSERT_EQ(mesh.m_Faces.GetCount(), 1u);
    EXPECT_EQ(mesh.m_Faces[0], face);
    EXPECT_EQ(mesh.GetSlotCell(0, 0, 0)->GetBuiltState(), 1u);
    // With the flag set by hand, state 3 is picked up.
    mesh.m_GenFlags = CCrystalGridMesh::GenCellsChanged;
    mesh.Generate();
    EXPECT_EQ(mesh.GetSlotCell(0, 0, 0)->GetBuiltState(), 3u);
}

// Checkerboard grid points give states 150 and 105 alternately; every face
// between two cells is marked by exactly one of them.
TEST(CrystalGridMesh, ExtraLayerCells)
{
    CCrystalGridMesh mesh;
    // With the extra layer, the 1×1×1 grid holds eight cells, seven of them beyond the grid.
    mesh.ResetGrid(1, 1, 1);
    FillFromPoints(mesh, [](u32 x, u32 y, u32 z) { return (x + y + z) % 2 == 1; });
    const CCrystalGridCell* beyondI = mesh.GetSlotCell(1, 0, 0);
    ASSERT_EQ(beyondI->GetState(), 105u);
    mesh.Generate();
    ExpectNoNullCorners(mesh);

    // The cell beyond i keeps no point on its own edge along i, but does hold its points along j
    // and k.
    EXPECT_EQ(beyondI->m_Points[0], nullptr);
    EXPECT_NE(beyondI->m_Points[1], nullptr);
    EXPECT_NE(beyondI->m_Points[2], nullptr);
    const SCrystalCellSides& sides = GetCellSides(105);
    u32 onFaceI = 0;
    for (u32 n = 0; n < sides.m_Count; ++n)
        onFaceI += (sides.m_Sides[n].m_LowFaces & 1) != 0;
    // This cell's edges are exactly the sides of state 105 that lie on its low face i.
    EXPECT_EQ(beyondI->m_Edges.GetCount(), onFaceI);
    ASSERT_EQ(beyondI->m_Faces.GetCount(), 1u);
    const CCrystalFace* face = beyondI->m_Faces[0];
    EXPECT_EQ(face->GetKind(), u32(ECrystalFace_Quad));
    for (u32 c = 0; c < 4; ++c)
        EXPECT_EQ(face->GetCorner(c)->m_Position.x, -1.0f); // the plane of face i of cell a = 1

    // Cells beyond two or three axes hold no edges or faces.
    for (const CCrystalGridCell* corner : {mesh.GetSlotCell(1, 1, 0), mesh.GetSlotCell(1, 0, 1),
                                           mesh.GetSlotCell(0, 1, 1), mesh.GetSlotCell(1, 1, 1)})
    {
        EXPECT_EQ(corner->m_Edges.GetCount(), 0u);
        EXPECT_EQ(corner->m_Faces.GetCount(), 0u);
    }
    // A corner cell beyond i and j keeps only its point along k.
    EXPECT_EQ(mesh.GetSlotCell(1, 1, 0)->m_Points[0], nullptr);
    EXPECT_EQ(mesh.GetSlotCell(1, 1, 0)->m_Points[2], nullptr);
}

// Cells read from a file may disagree on shared corners: what would use a
// point its owner lacks is left out, and is built once the owner has it.
TEST(CrystalGridMesh, DisagreeingNeighboursLeaveOutMissingPoints)
{
    CCrystalGridMesh mesh;
    mesh.ResetGrid(1, 1, 1);
    mesh.EnsureSlotCell(0, 0, 0)->SetState(2); // polygon (5, 2, 0): edges 2, 5 owned by (1, 0, 0)
    mesh.Generate();
    ExpectNoNullCorners(mesh);
    EXPECT_EQ(mesh.m_Faces.GetCount(), 0u);
    EXPECT_EQ(mesh.GetSlotCell(0, 0, 0)->m_Edges.GetCount(), 0u);

    // The new owner has state 0 and so holds no corner 0, and nothing is built yet.
    mesh.EnsureSlotCell(1, 0, 0)->SetState(0);
    mesh.Generate();
    EXPECT_EQ(mesh.m_Faces.GetCount(), 0u);
    ExpectNoNullCorners(mesh);

    // The owner now holds corner 0: its points on edges 1 and 4 appear.
    mesh.GetSlotCell(1, 0, 0)->SetState(1);
    // SetState on an existing cell does not raise the generation flag, so it is set by hand.
    mesh.m_GenFlags |= CCrystalGridMesh::GenCellsChanged;
    mesh.Generate();
    ExpectNoNullCorners(mesh);
    EXPECT_EQ(mesh.GetSlotCell(0, 0, 0)->m_Faces.GetCount(), 1u);
    // Its side (5, 2) lies on face i+1 and belongs to the cell beyond it.
    EXPECT_EQ(mesh.GetSlotCell(0, 0, 0)->m_Edges.GetCount(), 2u);

    // And drop them again: the user cell lets go of them.
    mesh.GetSlotCell(1, 0, 0)->SetState(0);
    mesh.m_GenFlags |= CCrystalGridMesh::GenCellsChanged;
    mesh.Generate();
    ExpectNoNullCorners(mesh);
    // With the owner's points gone, the face and both edges it used are removed as well.
    EXPECT_EQ(mesh.m_Faces.GetCount(), 0u);
    EXPECT_EQ(mesh.m_Edges.GetCount(), 0u);
}

TEST(CrystalGridMesh, RandomEditsMatchAFreshGeneration)
{
    // The extra layer adds one cell per axis, so the grid points run from 0 to N + 1, which is 7
    // per axis.
    constexpr u32 N = 5; // cells per axis; grid points N + 2
    constexpr u32 P = N + 2;
    std::vector<u8> points(P * P * P, 0);
    auto filled = [&points](u32 x, u32 y, u32 z) { return points[x + P * y + P * P * z] != 0; };
    CCrystalGridMesh mesh;
    mesh.ResetGrid(N, N, N);
    FillFromPoints(mesh, filled);
    mesh.Generate();
    std::mt19937 random(1234);
    for (u32 edit = 0; edit < 60; ++edit)
    {
        // Each edit flips one grid point, and the refill and Generate after it apply the change
        // incrementally. After 60 edits, faces, edge count and vertex count must all equal those
        // of a fresh build.
        points[random() % points.size()] ^= 1;
        FillFromPoints(mesh, filled);
        mesh.Generate();
    }
    ExpectNoNullCorners(mesh);
    CCrystalGridMesh fresh;
    fresh.ResetGrid(N, N, N);
    FillFromPoints(fresh, filled);
    fresh.Generate();
    EXPECT_GT(fresh.m_Faces.GetCount(), 0u);
    EXPECT_EQ(FaceKeys(mesh), FaceKeys(fresh));
    EXPECT_EQ(mesh.m_Edges.GetCount(), fresh.m_Edges.GetCount());
    EXPECT_EQ(mesh.m_Vertices.GetCount(), fresh.m_Vertices.GetCount());
}
} // namespace
