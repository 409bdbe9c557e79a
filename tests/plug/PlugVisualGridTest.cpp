// Grid, height-field and path visuals: layout and indices, the member
// setters, copies, neighbours, cylinders, curving, heights and paths, and
// their archives.
#include "PlugFuzzSeed.h"
#include "PlugShaderTestUtil.h"
#include "PlugTestColors.h"
#include "foundation/param/MwMemberPath.h"
#include "geometry/GmRecordBytes.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugFileImg.h"
#include "plug/visual/PlugVisualHeightField.h"
#include "plug/visual/PlugVisualPath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

namespace
{
// Exercises CPlugVisualGrid and its height-field and path forms: building, member writes through
// ParamSet, curving, copies and the engine archive. It checks vertex layout, triangle and quad
// indices, neighbour lists and bounding boxes against traced values. SetGridMember writes one
// member through a single-id path, Indices sizes a vector by GetIndexCount before CopyIndices
// fills it, and Neighbours copies a vertex's neighbour buffer out. Empty grids and counts larger
// than the stored vertices are shown to yield no indices and no neighbours. The archive cases also
// write their bytes out as read seeds.
u32 SetGridMember(CMwNod& nod, u32 id, const void* value)
{
    CMwMemberPath path;
    // ResetCursor rewinds the path to its first id before ParamSet walks it. CurvingUses628
    // repeats these steps inline.
    path.SetFromMemberIds({id});
    path.ResetCursor();
    // The ParamSet status is returned for comparison with MwParam_Ok.
    return nod.ParamSet(&path, value);
}

std::vector<u16> Indices(CPlugVisualGrid& grid)
{
    // Sized by GetIndexCount, so CopyIndices fills exactly that many entries.
    std::vector<u16> out(grid.GetIndexCount(nullptr));
    grid.CopyIndices(out.data());
    return out;
}

std::vector<u16> Neighbours(CPlugVisualGrid& grid, u16 v)
{
    CFastBuffer<u16> list;
    grid.GetVertexNeighbours(v, list);
    // The neighbour buffer is copied into a vector so whole lists compare with EXPECT_EQ.
    return {list.begin(), list.end()};
}

// The default tolerance is 1e-5; callers loosen it where values come from differences or
// trigonometry.
void ExpectGridVec(const GmVec3& v, f32 x, f32 y, f32 z, f32 tolerance = 1e-5f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

using PlugVisualGridFile = CShaderArchiveTest;
} // namespace

TEST(PlugVisualGrid, DefaultsAndEmptyGridWalksNothing)
{
    CMwNodRef<CPlugVisualGrid> grid = new CPlugVisualGrid;
    // Defaults: kind 0, both curving factors 1, no points and zero range.
    EXPECT_EQ(grid->GetKind(), 0u);
    EXPECT_EQ(grid->GetCourbifiant(), 1.0f);
    EXPECT_EQ(grid->GetCourbifiant2(), 1.0f);
    EXPECT_EQ(grid->GetNbPointX(), 0u);
    EXPECT_EQ(grid->GetRangeX(), 0.0f);
    // Counts 0 would wrap the unsigned (count - 1).
    EXPECT_EQ(grid->GetIndexCount(nullptr), 0u);
    EXPECT_EQ(grid->GetQuadIndexCount(), 0u);
    // The neighbour walk of vertex 0 finds nothing on an empty grid.
    EXPECT_TRUE(Neighbours(*grid, 0).empty());
    EXPECT_EQ(grid->GetChunkCount(), 11u);
}

TEST(PlugVisualGrid, BuildLayoutAndIndices)
{
    CMwNodRef<CPlugVisualGrid> grid = new CPlugVisualGrid;
    // Build(3, 2, 2, 4) makes 3 points across and 2 deep, spanning 2 in x and 4 in z. x runs -1,
    // 0, 1, row 0 sits at z = +2 and row 1 at z = -2, and every normal points up.
    grid->Build(3, 2, 2, 4);
    ASSERT_EQ(grid->GetVertexCount(), 6u);
    const f32 xs[3] = {-1, 0, 1};
    for (u32 i = 0; i < 2; ++i)
        for (u32 j = 0; j < 3; ++j)
        {
            ExpectGridVec(grid->GetVertices()[j + i * 3].m_Position, xs[j], 0, i == 0 ? 2.0f : -2.0f);
            ExpectGridVec(grid->GetVertices()[j + i * 3].m_Normal, 0, 1, 0);
        }
    // For each cell, with a = j and b = j + 1 in row 0 and c = j + 3 and d = j + 4 in row 1, the
    // triangles are (c, a, d) and (a, b, d). Two cells give 12 indices.
    EXPECT_EQ(Indices(*grid), (std::vector<u16>{3, 0, 4, 0, 1, 4, 4, 1, 5, 1, 2, 5}));
    std::vector<u16> quads(grid->GetQuadIndexCount());
    grid->CopyQuadIndices(quads.data());
    // Four quad indices per cell, in the order c, a, d, b.
    EXPECT_EQ(quads, (std::vector<u16>{3, 0, 4, 1, 4, 1, 5, 2}));
    EXPECT_TRUE(grid->HasFlag(CPlugVisual::Flag_GeometryChanged | CPlugVisual::Flag_IndexationChanged));

    GmVec2* uv = nullptr;
    // No texture set was added, so the copy holds layout coordinates. Vertex 4 is column 1 of 2
    // steps and row 1 of 1, giving (0.5, 1). The caller frees the array.
    grid->GetTexCoordsCopy(uv, 7);
    EXPECT_EQ(uv[4].x, 0.5f);
    EXPECT_EQ(uv[4].y, 1.0f);
    delete[] uv;
}

TEST(PlugVisualGrid, RowsInUseLimitTheIndices)
{
    CMwNodRef<CPlugVisualGrid> grid = new CPlugVisualGrid;
    grid->Build(2, 4, 1, 1);
    EXPECT_EQ(grid->GetRowsInUse(), 4u);
    grid->SetRowsInUse(2);
    // Two rows in use leave one strip of one cell: 6 triangle indices and 4 quad indices. With 2
    // points per row, c = j + 2.
    EXPECT_EQ(Indices(*grid), (std::vector<u16>{2, 0, 3, 0, 1, 3}));
    EXPECT_EQ(grid->GetQuadIndexCount(), 4u);
    // A single row in use has no cell below it, so both counts fall to 0.
    grid->SetRowsInUse(1);
    EXPECT_EQ(grid->GetIndexCount(nullptr), 0u);
    EXPECT_EQ(grid->GetQuadIndexCount(), 0u);
    grid->SetRowsInUse(9);
    EXPECT_EQ(grid->GetRowsInUse(), 4u) << "never more than the grid's rows";
    // 0 is set just before the rebuild, yet Build resets the rows in use to the new row count.
    grid->SetRowsInUse(0);
    grid->Build(2, 3, 1, 1);
    EXPECT_EQ(grid->GetRowsInUse(), 3u) << "a new layout draws all its rows";
}

TEST(PlugVisualGrid, MemberSettersApplyMinimumsAndSkipSameValue)
{
    CMwNodRef<CPlugVisualGrid> grid = new CPlugVisualGrid;
    // Member id, the u32 or f32 value written, and the expected counts, ranges and vertex count
    // after that write.
    struct SCase
    {
        u32 m_Member;
        u32 m_Natural;
        f32 m_Real;
        u32 m_NbX, m_NbZ;
        f32 m_RangeX, m_RangeZ;
    };
    // The writes apply in turn to one grid, so each row inherits earlier results. A point count of
    // 0 or 1 becomes 2, and a range of -5 becomes 0.001. The first row keeps NbPointZ at 0 and so
    // 0 vertices.
    const SCase cases[] = {
        {CPlugVisualGrid::Member_NbPointX, 0, 0, 2, 0, 0, 0},
        {CPlugVisualGrid::Member_NbPointZ, 1, 0, 2, 2, 0, 0},
        {CPlugVisualGrid::Member_RangeX, 0, -5.0f, 2, 2, 0.001f, 0},
        {CPlugVisualGrid::Member_RangeZ, 0, 3.0f, 2, 2, 0.001f, 3.0f},
        {CPlugVisualGrid::Member_NbPointX, 4, 0, 4, 2, 0.001f, 3.0f},
    };
    for (const SCase& c : cases)
    {
        // The u32 value is passed for the two count members and the f32 for the ranges. This
        // requires both range ids to exceed Member_NbPointZ.
        const bool natural = c.m_Member <= CPlugVisualGrid::Member_NbPointZ;
        EXPECT_EQ(
            SetGridMember(*grid, c.m_Member, natural ? static_cast<const void*>(&c.m_Natural) : &c.m_Real),
            MwParam_Ok);
        EXPECT_EQ(grid->GetNbPointX(), c.m_NbX);
        EXPECT_EQ(grid->GetNbPointZ(), c.m_NbZ);
        EXPECT_EQ(grid->GetRangeX(), c.m_RangeX);
        EXPECT_EQ(grid->GetRangeZ(), c.m_RangeZ);
        // Each accepted write re-lays the grid, since the vertex count tracks NbPointX × NbPointZ.
        EXPECT_EQ(grid->GetVertexCount(), c.m_NbX * c.m_NbZ);
    }
    // The same value again: no rebuild, no changed bits.
    grid->GetVertices()[0].m_Position.y = 7;
    grid->ClearChangedFlags(CPlugVisual::Flags_Changed);
    const u32 four = 4;
    const f32 three = 3.0f;
    // Values equal to the current 4 points and range 3.
    EXPECT_EQ(SetGridMember(*grid, CPlugVisualGrid::Member_NbPointX, &four), MwParam_Ok);
    EXPECT_EQ(SetGridMember(*grid, CPlugVisualGrid::Member_RangeZ, &three), MwParam_Ok);
    EXPECT_EQ(grid->GetVertices()[0].m_Position.y, 7.0f);
    EXPECT_FALSE(grid->HasFlag(CPlugVisual::Flag_GeometryChanged));
}

TEST(PlugVisualGrid, NeighboursOfCornersAndMiddle)
{
    CMwNodRef<CPlugVisualGrid> grid = new CPlugVisualGrid;
    grid->Build(3, 3, 1, 1);
    // Cell diagonals run from a row's vertex j to the next row's j + 1, so corner 0 links to 4,
    // and corner 8 links to 4 as well.
    EXPECT_EQ(Neighbours(*grid, 0), (std::vector<u16>{1, 4, 3}));
    EXPECT_EQ(Neighbours(*grid, 8), (std::vector<u16>{7, 4, 5}));
    // The centre links to 0 and 8 through those diagonals but not to 2 or 6: six neighbours, in
    // this order.
    EXPECT_EQ(Neighbours(*grid, 4), (std::vector<u16>{3, 0, 5, 8, 1, 7}));
}

TEST(PlugVisualGrid, CopiesAndInverse)
{
    CMwNodRef<CPlugVisualHeightField> field = new CPlugVisualHeightField;
    EXPECT_EQ(field->GetFlags() & 0xFF, 0xF8u);
    EXPECT_EQ(field->GetChunkCount(), 12u);
    field->Generate(3, 3, 2, 2, -5, 9, &CPlugVisualHeightField::HeightRipple, 0);
    // The copy keeps the height-field class and the grid layout: 3 points, range 2, 9 vertices.
    CMwNodRef<CPlugVisual> copy = field->CreateCopy();
    ASSERT_TRUE(copy->IsKindOf(CPlugVisualHeightField::ClassId));
    auto* fieldCopy = static_cast<CPlugVisualHeightField*>(copy.Get());
    EXPECT_EQ(fieldCopy->GetMinHeight(), -1.0f);
    EXPECT_EQ(fieldCopy->GetMaxHeight(), 1.0f);
    EXPECT_EQ(fieldCopy->GetNbPointX(), 3u);
    EXPECT_EQ(fieldCopy->GetRangeX(), 2.0f);
    EXPECT_EQ(fieldCopy->GetVertexCount(), 9u);

    CMwNodRef<CPlugVisualPath> path = new CPlugVisualPath;
    // Without a head: 5 ring points × 2 sections = 10 vertices, and 4 cells × 6 = 24 indices.
    path->SetArrow({0, 0, 0}, {0, 0, 10}, false, 1, White);
    CMwNodRef<CPlugVisual> pathCopy = path->CreateCopy();
    // Copying a path yields a plain grid, not a path.
    EXPECT_EQ(pathCopy->GetClassId(), CPlugVisualGrid::ClassId);
    EXPECT_EQ(pathCopy->GetVertexCount(), 10u);
    EXPECT_EQ(pathCopy->GetIndexCount(nullptr), 24u);

    path->ClearChangedFlags(CPlugVisual::Flags_Changed);
    // Inverse turns vertex 0's upward normal (0, 1, 0) to (0, -1, 0) and raises both change bits.
    path->Inverse();
    ExpectGridVec(path->GetVertices()[0].m_Normal, 0, -1, 0);
    EXPECT_TRUE(path->HasFlag(CPlugVisual::Flag_GeometryChanged | CPlugVisual::Flag_IndexationChanged));
}

TEST(PlugVisualGrid, SetGridVerticesKeepsOwnArray)
{
    CMwNodRef<CPlugVisualGrid> grid = new CPlugVisualGrid;
    grid->Build(2, 3, 1, 1);
    CPlugVertex* own = grid->GetVertices();
    // The grid's own six vertices are re-laid as 3 × 2. The pointer is kept, 2 cells give 12
    // indices, and the range stays Build's 1.
    grid->SetGridVertices(3, 2, own);
    EXPECT_EQ(grid->GetVertices(), own);
    EXPECT_EQ(grid->GetNbPointX(), 3u);
    EXPECT_EQ(grid->GetIndexCount(nullptr), 12u);
    EXPECT_EQ(grid->GetRangeX(), 1.0f);

    CPlugVertex* fresh = new CPlugVertex[4]{};
    fresh[3].m_Position.Set(5, 6, 7);
    // Three vertices at the origin and one at (5, 6, 7) give a box half-size of (2.5, 3, 3.5). The
    // test does not free fresh.
    grid->SetGridVertices(2, 2, fresh);
    EXPECT_EQ(grid->GetVertexCount(), 4u);
    ExpectGridVec(grid->GetBBox().m_HalfSize, 2.5f, 3, 3.5f);
}

TEST(PlugVisualGrid, CylinderAndSkinnedCylinder)
{
    CMwNodRef<CPlugVisualGrid> grid = new CPlugVisualGrid;
    // 4 around gives 5 columns, the last repeating the first, and 2 sections give 3 rows: 15
    // vertices. The ring has radius 2 and y runs from -3 to 3.
    grid->SetSkinnedCylinder(4, 2, 2, 6);
    ASSERT_EQ(grid->GetVertexCount(), 15u);
    EXPECT_EQ(grid->GetNbPointX(), 5u);
    EXPECT_EQ(grid->GetNbPointZ(), 3u);
    const CPlugVertex* v = grid->GetVertices();
    // Column 1: theta = 2pi * 3/4.
    ExpectGridVec(v[1].m_Position, 0, -3, -2);
    ExpectGridVec(v[1].m_Normal, 0, 0, -1);
    // The seam: column 4 repeats column 0's position.
    ExpectGridVec(v[0].m_Position, v[4].m_Position.x, v[4].m_Position.y, v[4].m_Position.z);
    ExpectGridVec(v[1 + 2 * 5].m_Position, 0, 3, -2);
    ExpectGridVec(grid->GetBBox().m_HalfSize, 2, 3, 2);

    EXPECT_EQ(grid->GetSkinCode(), 2u);
    const u8* skin = grid->GetSkinData();
    for (u32 j = 0; j <= 2; ++j)
    {
        // Eight-byte skin records, one per vertex. Column 3 of row j has bytes 0 and 1, then a
        // float at offset 4 that runs 0, 0.5, 1 down the rows.
        const u8* record = skin + (3 + j * 5) * 8;
        EXPECT_EQ(record[0], 0);
        EXPECT_EQ(record[1], 1);
        EXPECT_EQ(GmLoadF32(record + 4), static_cast<f32>(j) / 2);
    }
    ASSERT_EQ(grid->GetSkinBindLocations().GetCount(), 2u);
    EXPECT_EQ(grid->GetSkinBindLocations()[1].m_Trans, (GmVec3{0, 0, 0}));
    EXPECT_EQ(grid->GetSkinBindLocations()[1].m_Rot.m[0], 1.0f);
}

TEST(PlugVisualGrid, CurvingUses628)
{
    CMwNodRef<CPlugVisualGrid> grid = new CPlugVisualGrid;
    grid->Build(5, 2, 1, 1);
    // Curving happens only when the Courbificateur member is written below; the null value is
    // passed as is.
    grid->SetCourbifiant(1, 2);
    CMwMemberPath path;
    path.SetFromMemberIds({CPlugVisualGrid::Member_Courbificateur});
    path.ResetCursor();
    grid->ParamSet(&path, nullptr);
    EXPECT_EQ(grid->GetVertices()[0].m_Position.y, 0.0f);
    // The factor is 6.28, not 2π. With 2π, vertex 5 would land on sin(π) ≈ 0, which the EXPECT_NE
    // rules out.
    EXPECT_FLOAT_EQ(grid->GetVertices()[5].m_Position.y, 2 * std::sin(0.5f * 6.28f));
    EXPECT_NE(grid->GetVertices()[5].m_Position.y, 0.0f);
    EXPECT_FLOAT_EQ(grid->GetVertices()[2].m_Position.y, 2 * std::sin(0.2f * 6.28f));
}

TEST(PlugVisualHeightField, HeightFunctionsAndFill)
{
    using H = CPlugVisualHeightField;
    EXPECT_FLOAT_EQ(H::HeightRipple(0.5f, 0.3f, 0), 1.0f);
    EXPECT_NEAR(H::HeightRipple(1.0f, 0.0f, 0), (std::cos(0.5f * 6.2831855f * 4) + 1) / 2, 1e-6f);
    EXPECT_FLOAT_EQ(H::HeightWave(1.0f, 0.5f, 0), 1.0f);
    EXPECT_FLOAT_EQ(H::HeightWave(0.0f, 0.0f, 0), 0.0f);
    // At the centre: cos(0 - c) / 1.
    EXPECT_FLOAT_EQ(H::HeightSpiral(0.5f, 0.5f, std::bit_cast<u32>(0.5f)), std::cos(-0.5f));

    CMwNodRef<H> field = new H;
    // 3 × 2 points spanning 4 in x and 2 in z, heights from 10 to 20: box centre y 15 and
    // half-size (2, 5, 1).
    field->Generate(3, 2, 4, 2, 10, 20, &H::HeightWave, 0);
    EXPECT_EQ(field->GetMinHeight(), 10.0f);
    ExpectGridVec(field->GetBBox().m_Center, 0, 15, 0);
    ExpectGridVec(field->GetBBox().m_HalfSize, 2, 5, 1);
    const CPlugVertex* v = field->GetVertices();
    // (u, v) = (1, 0): sample 0 -> minimum; (0.5, 0): 0.
    EXPECT_FLOAT_EQ(v[2].m_Position.y, 10.0f);
    EXPECT_FLOAT_EQ(v[2].m_Position.x, 2.0f);
    // Normal from the differences, scaled by the ranges: at (1, 0) the
    // wave's slope along u is 0 (cos at v=0 is -1, so the sample is 0 along u).
    EXPECT_NEAR(v[2].m_Normal.GetLength(), 1.0f, 1e-5f);
    // At (0.5, 1): d/du = (cos(pi) + 1) = 0 -> straight up.
    ExpectGridVec(v[4].m_Normal, 0, 1, 0, 1e-3f);
}

TEST(PlugVisualHeightField, HeightsFromImages)
{
    struct SCase
    {
        u32 m_NbComp;
        u32 m_SampleByte;
    };
    // Only the sample byte of each pixel varies. Byte 0 is sampled for 1 and 3 components, byte 3
    // (the fourth in BGRA order) for 4. Reading any other byte would give a flat 255.
    for (const SCase c : {SCase{1, 0}, SCase{3, 0}, SCase{4, 3}})
    {
        CMwNodRef<CPlugBitmap> bitmap = new CPlugBitmap;
        ASSERT_TRUE(bitmap->InitPlainImage(White, 4, 2, c.m_NbComp, 0) || bitmap->GetImage());
        CPlugFileImg* image = bitmap->GetImage();
        ASSERT_TRUE(image && image->GetData());
        ASSERT_EQ(image->GetNbComp(), c.m_NbComp);
        ASSERT_EQ(image->GetStoreMode(), CPlugFileImg::BGRA);
        ASSERT_EQ(image->GetWidth(), 4u);
        for (u32 p = 0; p < 8; ++p)
            for (u32 b = 0; b < c.m_NbComp; ++b)
                image->GetData()[p * c.m_NbComp + b] = static_cast<u8>(b == c.m_SampleByte ? p * 30 : 255);
        CMwNodRef<CPlugVisualHeightField> field = new CPlugVisualHeightField;
        field->Build(2, 2, 1, 1);
        field->FillHeightsFromImage(*bitmap);
        // Vertex (j, i): pixel x = floor(4 * 0.99999 * (1 - i)), y = floor(2 * 0.99999 * j).
        const u32 pixel[4] = {3, 7, 0, 4};
        // Pixel index is y × 4 + x. Vertex 1 (j = 1, i = 0) gives x = 3 and y = 1, pixel 7, byte
        // 210 and height 210 / 255 × 2 − 1 ≈ 0.647.
        for (u32 k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(field->GetVertices()[k].m_Position.y, pixel[k] * 30 / 255.0f * 2 - 1)
                << c.m_NbComp << " components, vertex " << k;
        EXPECT_NEAR(field->GetVertices()[0].m_Normal.GetLength(), 1.0f, 1e-4f);
    }
}

TEST_F(PlugVisualGridFile, ImageHeightsRefusedWithoutTexels)
{
    CMwNodRef<CPlugVisualHeightField> field = new CPlugVisualHeightField;
    field->Build(2, 2, 1, 1);
    // A marker height that must survive both refused fills.
    field->GetVertices()[0].m_Position.y = 5;
    CMwNodRef<CPlugBitmap> none = new CPlugBitmap;
    // The log is cleared so the count below covers only these two calls.
    ClearLog();
    field->FillHeightsFromImage(*none);
    CMwNodRef<CPlugBitmap> dxt = new CPlugBitmap;
    dxt->InitPlainImage(White, 4, 4, 4, 0);
    ASSERT_TRUE(dxt->GetImage());
    // A block-compressed store mode, refused like the missing image.
    dxt->GetImage()->SetStoreMode(CPlugFileImg::DXT1);
    field->FillHeightsFromImage(*dxt);
    EXPECT_EQ(field->GetVertices()[0].m_Position.y, 5.0f);
    EXPECT_EQ(CountInLog("height field not filled from image"), 2u);
}

TEST(PlugVisualPath, StraightPathSections)
{
    CMwNodRef<CPlugVisualPath> path = new CPlugVisualPath;
    const f32 red[4] = {1, 0, 0, 1};
    // Ring radius 1 around the z axis: points (0, 1, 0), (-1, 0, 0), (0, -1, 0), (1, 0, 0) and (0,
    // 1, 0) again. The normals equal the points, and the second ring sits at z = 10.
    path->SetArrow({0, 0, 0}, {0, 0, 10}, false, 1, red);
    ASSERT_EQ(path->GetVertexCount(), 10u);
    EXPECT_EQ(path->GetNbPointX(), 5u);
    EXPECT_EQ(path->GetNbPointZ(), 2u);
    EXPECT_EQ(path->GetIndexCount(nullptr), 24u);
    EXPECT_TRUE(path->HasFlag(CPlugVisual::Flag_UseColorVertex));
    const f32 expected[5][3] = {{0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 1, 0}};
    for (u32 k = 0; k < 5; ++k)
    {
        ExpectGridVec(path->GetVertices()[k].m_Position, expected[k][0], expected[k][1], expected[k][2]);
        ExpectGridVec(path->GetVertices()[k].m_Normal, expected[k][0], expected[k][1], expected[k][2]);
        ExpectGridVec(path->GetVertices()[5 + k].m_Position, expected[k][0], expected[k][1],
                      expected[k][2] + 10);
        EXPECT_EQ(path->GetVertices()[k].m_Color[1], 0.0f);
    }
    const f32 blue[4] = {0, 0, 1, 1};
    path->ClearChangedFlags(CPlugVisual::Flags_Changed);
    // Recolouring touches every vertex, vertex 9 included, without raising GeometryChanged.
    path->SetPathColor(blue);
    EXPECT_EQ(path->GetVertices()[9].m_Color[2], 1.0f);
    EXPECT_FALSE(path->HasFlag(CPlugVisual::Flag_GeometryChanged));

    // Vertical: v = d x (1, 0, 0) = (0, 0, -5) -> (0, 0, -1); u = v x d -> (1, 0, 0).
    path->SetArrow({0, 0, 0}, {0, 5, 0}, false, 1, red);
    ExpectGridVec(path->GetVertices()[0].m_Position, 0, 0, -1);
    ExpectGridVec(path->GetVertices()[1].m_Position, -1, 0, 0);
}

TEST(PlugVisualPath, ArrowHead)
{
    CMwNodRef<CPlugVisualPath> path = new CPlugVisualPath;
    path->SetArrow({0, 0, 0}, {0, 0, 100}, true, 1, White);
    // A head gives 5 sections of 5 points: 25 vertices.
    ASSERT_EQ(path->GetVertexCount(), 25u);
    EXPECT_EQ(path->GetNbPointZ(), 5u);
    const f32 centres[5] = {0, 40, 60, 60, 100};
    const f32 widths[5] = {1, 1, 8, 1, 1};
    for (u32 s = 0; s < 5; ++s)
        ExpectGridVec(path->GetVertices()[5 * s].m_Position, 0, widths[s], centres[s]);
}

TEST(PlugVisualPath, CurvedPaths)
{
    CMwNodRef<CPlugVisualPath> path = new CPlugVisualPath;
    const GmVec3 two[2] = {{0, 0, 0}, {0, 0, 4}};
    // Two points, 2 sections, half-width 1: 10 vertices.
    path->SetCurvedPath(two, 2, 2, 1, White);
    ASSERT_EQ(path->GetVertexCount(), 10u);
    // Direction (0, 0, 1): u = (1, 0, 0), v = (0, 1, 0); corner 0 at c + (u + v).
    ExpectGridVec(path->GetVertices()[0].m_Position, 1, 1, 0);
    ExpectGridVec(path->GetVertices()[5].m_Position, 1, 1, 4);
    ExpectGridVec(path->GetVertices()[6].m_Position, -1, 1, 4);
    const f32 r = std::sqrt(0.5f);
    ExpectGridVec(path->GetVertices()[6].m_Normal, r, r, 0);

    const GmVec3 three[3] = {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}};
    // Three collinear points 4 apart, 5 sections and half-width 0.5. Sections are 4 / (5 − 1) = 1
    // apart, so section s is centred at x = s.
    path->SetCurvedPath(three, 3, 5, 0.5f, White);
    ASSERT_EQ(path->GetVertexCount(), 25u);
    for (u32 s = 0; s < 5; ++s)
    {
        // Corner 0 = centre + 0.5 (u + v), u = (0, 0, -1), v = (0, 1, 0).
        ExpectGridVec(path->GetVertices()[5 * s].m_Position, static_cast<f32>(s), 0.5f, -0.5f);
    }
}

TEST_F(PlugVisualGridFile, RoundTripsAndBadCounts)
{
    CMwNodRef<CPlugVisualGrid> grid = new CPlugVisualGrid;
    grid->Build(3, 2, 2, 4);
    // Saved bytes are kept: they are also written as a seed, loaded, and altered further down.
    std::string bytes = Save(grid.Get());
    WriteKnvReadSeedBytes("grid", bytes);
    CMwNodRef<CMwNod> back = Load(bytes);
    ASSERT_TRUE(back && back->IsKindOf(CPlugVisualGrid::ClassId));
    auto* loaded = static_cast<CPlugVisualGrid*>(back.Get());
    EXPECT_EQ(loaded->GetNbPointX(), 3u);
    EXPECT_EQ(loaded->GetRangeZ(), 4.0f);
    // 2 cells × 6 indices survive the reload.
    EXPECT_EQ(Indices(*loaded).size(), 12u);

    CMwNodRef<CPlugVisualHeightField> field = new CPlugVisualHeightField;
    field->Generate(2, 2, 1, 1, 3, 4, &CPlugVisualHeightField::HeightRipple, 0);
    const std::string fieldBytes = Save(field.Get());
    WriteKnvReadSeedBytes("height_field", fieldBytes);
    CMwNodRef<CPlugVisualHeightField> fieldBack = RoundTrip(field.Get());
    ASSERT_TRUE(fieldBack);
    EXPECT_EQ(fieldBack->GetMinHeight(), 3.0f);
    EXPECT_EQ(fieldBack->GetMaxHeight(), 4.0f);

    CMwNodRef<CPlugVisualPath> path = new CPlugVisualPath;
    path->SetArrow({0, 0, 0}, {1, 2, 3}, true, 0.1f, White);
    WriteKnvReadSeedBytes("path", Save(path.Get()));
    CMwNodRef<CPlugVisualPath> pathBack = RoundTrip(path.Get());
    ASSERT_TRUE(pathBack);
    // 4 columns × 4 section gaps × 6 = 96 indices after the reload.
    EXPECT_EQ(pathBack->GetIndexCount(nullptr), 96u);

    // Counts that claim more points than the vertices: nothing walks them.
    const u32 three = 3, two = 2;
    // The NbPointX and NbPointZ pair (3, 2) as two consecutive host-order u32s. The ASSERT_NE
    // makes sure the pair is found in the saved bytes.
    const std::string counts = std::string(reinterpret_cast<const char*>(&three), 4) +
                               std::string(reinterpret_cast<const char*>(&two), 4);
    const size_t at = bytes.find(counts);
    ASSERT_NE(at, std::string::npos);
    const u32 big = 70000;
    // 3 becomes 70000, claiming far more points than the six vertices stored.
    bytes.replace(at, 4, reinterpret_cast<const char*>(&big), 4);
    WriteKnvReadSeedBytes("grid_bad_counts", bytes);
    CMwNodRef<CMwNod> bad = Load(bytes);
    ASSERT_TRUE(bad && bad->IsKindOf(CPlugVisualGrid::ClassId));
    auto* badGrid = static_cast<CPlugVisualGrid*>(bad.Get());
    // The loaded count is kept as read, yet neither index list nor neighbour walk uses it.
    EXPECT_EQ(badGrid->GetNbPointX(), 70000u);
    EXPECT_EQ(badGrid->GetIndexCount(nullptr), 0u);
    EXPECT_EQ(badGrid->GetQuadIndexCount(), 0u);
    EXPECT_TRUE(Neighbours(*badGrid, 5).empty());
}
