// Mesh surfaces: the box tree, archives (both tree versions, malformed input),
// segment queries beside an exhaustive walk, weld, merge, transform, edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "geometry/GmExpectNear.h"
#include "geometry/GmRecordBytes.h"
#include "geometry/GmSolve.h"
#include "geometry/GmSurf.h"
#include "geometry/GmSurfTestUtil.h"

namespace
{

// Deterministic values in [lo, hi).
class CValues
{
public:
    // A linear congruential step that wraps modulo 2³². The top 24 bits over 2²⁴ give a fraction
    // in [0, 1), which is then scaled into [lo, hi).
    f32 Next(f32 lo, f32 hi)
    {
        m_State = m_State * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<f32>(m_State >> 8) / static_cast<f32>(1u << 24);
    }

private:
    // A fixed seed gives every run the same sequence, so failures can be repeated.
    u32 m_State = 777u;
};

// A grid of n x n quads with a bumpy height.
GmSurf MakeBumpyGrid(u32 n)
{
    // The heights change z, so each triangle plane must be recomputed before the tree is rebuilt
    // from the new positions.
    GmSurf s = MakeGrid(n);
    for (GmVec3& v : s.m_Vertices)
        v.z = 0.3f * std::sin(v.x * 1.3f) * std::cos(v.y * 0.7f);
    for (u32 t = 0; t < s.m_Triangles.GetCount(); ++t)
        s.ComputeTrianglePlane(t);
    s.BuildMeshTree();
    return s;
}

// The same mesh with a flat tree: every triangle a leaf of the root, so the
// segment walk meets every triangle.
GmSurf WithFlatTree(const GmSurf& mesh)
{
    GmSurf flat = mesh;
    const u32 n = flat.m_Triangles.GetCount();
    std::vector<GmBoxTreeItem> items(n);
    for (u32 i = 0; i < n; ++i)
        items[i] = {0, flat.m_Tree[0].m_Box, static_cast<s32>(i)};
    flat.m_Tree.m_Nodes.SetCount(1);
    GmBoxTree::Build(flat.m_Tree.m_Nodes, n, items.data(), 0, 0, n, 0.0f);
    // The root's skip must span every node after it, which is the invariant
    // TreeOfAGridHoldsItsInvariants checks.
    flat.m_Tree[0].m_Skip = flat.m_Tree.GetCount();
    return flat;
}

// The archive bytes of the mesh, binary or text.
std::string WriteMesh(GmSurf& mesh, bool text)
{
    // The stream is owned here and deleted once its bytes are copied into the string.
    CClassicBufferMemory* stream = new CClassicBufferMemory();
    CClassicArchive archive;
    archive.OpenWrite(stream);
    archive.SetText(text);
    mesh.ArchiveMesh(archive);
    archive.CloseWrite();
    // The size is read before Rewind, then the whole buffer is read back from the start.
    std::string bytes(stream->GetSize(), '\0');
    stream->Rewind();
    if (!bytes.empty())
        stream->Read(bytes.data(), static_cast<u32>(bytes.size()));
    delete stream;
    return bytes;
}

// Reads the bytes into mesh; returns false when the read failed.
bool ReadMesh(GmSurf& mesh, const std::string& bytes, bool text)
{
    CClassicBufferMemory* stream = new CClassicBufferMemory();
    if (!bytes.empty())
        stream->Write(bytes.data(), static_cast<u32>(bytes.size()));
    CClassicArchive archive;
    archive.OpenRead(stream);
    archive.SetText(text);
    bool ok = true;
    // Read failures surface as CClassicBufferException. They are caught so callers can inspect
    // what the mesh was left holding.
    try
    {
        mesh.ArchiveMesh(archive);
    }
    catch (const CClassicBufferException&)
    {
        ok = false;
    }
    // CloseRead hands back the stream, which is deleted on both the success and failure paths.
    delete archive.CloseRead();
    return ok;
}

// Keeps bytes as a seed of the mesh reader's fuzz target when
// SALVORIN_FUZZ_SEED_DIR names a folder (selector byte, then the bytes).
void KeepSeed(const char* name, u8 selector, const std::string& bytes)
{
    const char* dir = std::getenv("SALVORIN_FUZZ_SEED_DIR");
    if (!dir)
        return;
    std::ofstream out(std::string(dir) + "/" + name, std::ios::binary);
    // The selector byte tells the fuzz target which reader to use. This file uses 0 for binary
    // meshes, 1 for text meshes and 0x80 for the polygon record.
    out.put(static_cast<char>(selector));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Triangles and nodes are compared through their 32-byte encodings, so padding and every stored
// field must match exactly.
void ExpectSameMesh(const GmSurf& a, const GmSurf& b)
{
    ASSERT_EQ(a.m_Vertices.GetCount(), b.m_Vertices.GetCount());
    ASSERT_EQ(a.m_Triangles.GetCount(), b.m_Triangles.GetCount());
    ASSERT_EQ(a.m_Tree.GetCount(), b.m_Tree.GetCount());
    for (u32 i = 0; i < a.m_Vertices.GetCount(); ++i)
        EXPECT_EQ(a.m_Vertices[i], b.m_Vertices[i]);
    for (u32 i = 0; i < a.m_Triangles.GetCount(); ++i)
    {
        u8 x[32];
        u8 y[32];
        a.m_Triangles[i].Encode(x);
        b.m_Triangles[i].Encode(y);
        EXPECT_TRUE(std::equal(x, x + 32, y)) << "triangle " << i;
    }
    for (u32 i = 0; i < a.m_Tree.GetCount(); ++i)
    {
        u8 x[32];
        u8 y[32];
        a.m_Tree[i].Encode(x);
        b.m_Tree[i].Encode(y);
        EXPECT_TRUE(std::equal(x, x + 32, y)) << "node " << i;
    }
}

TEST(BoxTreeTest, OneTriangleGivesTheRootAndOneLeaf)
{
    // The corners (0,0,0) and (2,4,1) give a root center and half size of (1, 2, 0.5). A root skip
    // of 2 covers itself plus one leaf, and an item of -1 marks an inner node.
    const GmSurf m = MakeMesh({{0, 0, 0}, {2, 0, 0}, {0, 4, 1}}, {0, 1, 2});
    ASSERT_EQ(m.m_Tree.GetCount(), 2u);
    EXPECT_EQ(m.m_Tree[0].m_Skip, 2u);
    EXPECT_EQ(m.m_Tree[0].m_Item, -1);
    EXPECT_TRUE(VecNear(m.m_Tree[0].m_Box.m_Center, 1, 2, 0.5f));
    EXPECT_TRUE(VecNear(m.m_Tree[0].m_Box.m_HalfSize, 1, 2, 0.5f));
    EXPECT_EQ(m.m_Tree[1].m_Skip, 1u);
    EXPECT_EQ(m.m_Tree[1].m_Item, 0);

    // An empty mesh still gets a root node, whose skip of 1 covers only itself.
    GmSurf empty;
    empty.InitMesh();
    empty.BuildMeshTree();
    ASSERT_EQ(empty.m_Tree.GetCount(), 1u);
    EXPECT_EQ(empty.m_Tree[0].m_Skip, 1u);
}

TEST(BoxTreeTest, ItemsThatCannotBeSeparatedBecomeLeavesOfOneParent)
{
    // Identical boxes straddle every split.
    const GmSurf same = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2, 0, 1, 2, 0, 1, 2});
    // Three triangles with identical boxes give the root plus three leaves, in item order.
    ASSERT_EQ(same.m_Tree.GetCount(), 4u);
    EXPECT_EQ(same.m_Tree[0].m_Skip, 4u);
    for (u32 i = 1; i < 4; ++i)
        EXPECT_EQ(same.m_Tree[i].m_Item, static_cast<s32>(i - 1));

    // Boxes thinner than the float step around them all fall on one side of
    // the split: they become leaves instead of recursing forever.
    const f32 lo = 1.0f;
    // hi is the next float above 1, so each box is one float step wide and no split point can fall
    // strictly inside it.
    const f32 hi = std::nextafter(1.0f, 2.0f);
    GmBoxTreeItem items[2];
    for (u32 i = 0; i < 2; ++i)
    {
        items[i].m_Box.SetCorners({lo, 0, 0}, {hi, 0, 0});
        items[i].m_Item = static_cast<s32>(i);
    }
    CFastBuffer<GmBoxTreeNode> nodes;
    // The root is pushed before Build. Build must return 3, the root plus the two leaves, instead
    // of splitting forever.
    nodes.Add({0, {}, -1});
    EXPECT_EQ(GmBoxTree::Build(nodes, 2, items, 0, 0, 0, 0.0f), 3u);
    EXPECT_EQ(nodes.GetCount(), 3u);
}

TEST(BoxTreeTest, TreeOfAGridHoldsItsInvariants)
{
    const GmSurf m = MakeBumpyGrid(8);
    const GmBoxTree& tree = m.m_Tree;
    ASSERT_GT(tree.GetCount(), 1u);
    EXPECT_EQ(tree[0].m_Skip, tree.GetCount());
    EXPECT_FALSE(tree[0].IsLeaf());
    std::vector<u32> seen(m.m_Triangles.GetCount(), 0);
    for (u32 i = 0; i < tree.GetCount(); ++i)
    {
        const GmBoxTreeNode& node = tree[i];
        // Each skip is at least 1 and never jumps past the end, so a walk that uses skips always
        // stops.
        ASSERT_GE(node.m_Skip, 1u);
        ASSERT_LE(i + node.m_Skip, tree.GetCount());
        if (node.IsLeaf())
        {
            EXPECT_EQ(node.m_Skip, 1u);
            ++seen[static_cast<u32>(node.m_Item)];
            continue;
        }
        for (u32 j = i + 1; j < i + node.m_Skip; ++j)
        {
            GmBox grown = node.m_Box;
            // The parent box is grown by 1e-5 so rounding in the box math does not fail the
            // containment check.
            grown.m_HalfSize += GmVec3{1e-5f, 1e-5f, 1e-5f};
            EXPECT_TRUE(tree[j].m_Box.IsInside(grown)) << "node " << j << " under " << i;
        }
    }
    // Every triangle must sit in exactly one leaf.
    for (u32 count : seen)
        EXPECT_EQ(count, 1u);

    // Limits: at most four items a leaf group.
    std::vector<GmBoxTreeItem> items;
    for (u32 i = 0; i < m.m_Triangles.GetCount(); ++i)
        items.push_back({0, tree[0].m_Box, static_cast<s32>(i)});
    CFastBuffer<GmBoxTreeNode> nodes;
    nodes.Add({0, {}, -1});
    const u32 n = static_cast<u32>(items.size());
    // Giving every item the root box makes them inseparable, so Build yields the root plus one
    // leaf per item: n + 1 nodes.
    EXPECT_EQ(GmBoxTree::Build(nodes, n, items.data(), 0, 0, n, 0.0f), n + 1);
}

TEST(MeshQueryTest, SegmentQueriesAgreeWithTheWalkOverEveryTriangle)
{
    const GmSurf mesh = MakeBumpyGrid(12);
    const GmSurf flat = WithFlatTree(mesh);
    CValues values;
    u32 hits = 0;
    for (u32 k = 0; k < 400; ++k)
    {
        // Starts range beyond the 0..12 grid and deltas point every way, so both hits and misses
        // occur.
        const GmVec3 start = {values.Next(-1, 13), values.Next(-1, 13), values.Next(-2, 2)};
        const GmVec3 delta = {values.Next(-4, 4), values.Next(-4, 4), values.Next(-3, 3)};
        f32 t1;
        f32 t2;
        GmMeshHit h1 = {};
        GmMeshHit h2 = {};
        const bool r1 = mesh.IntersectSegmentMesh(start, delta, t1, &h1);
        const bool r2 = flat.IntersectSegmentMesh(start, delta, t2, &h2);
        ASSERT_EQ(r1, r2) << k;
        if (r1)
        {
            ++hits;
            // Exact equality is expected because the tree only prunes triangles; the surviving
            // triangle test is the same one the flat walk runs.
            EXPECT_EQ(t1, t2);
            EXPECT_EQ(h1.m_Triangle, h2.m_Triangle);
        }
        // Mode 0 counts hits from the front only and mode 1 counts both sides, as
        // SegmentSidesEndsAndTies shows.
        for (u32 mode : {0u, 1u})
        {
            CFastBuffer<f32> p1;
            CFastBuffer<f32> p2;
            // Only the tree query collects hit records; the flat query passes nullptr to exercise
            // that path as well.
            CFastBuffer<GmMeshHit> hits1;
            EXPECT_EQ(mesh.IntersectSegmentMeshAll(start, delta, mode, p1, &hits1),
                      flat.IntersectSegmentMeshAll(start, delta, mode, p2, nullptr));
            ASSERT_EQ(p1.GetCount(), p2.GetCount());
            ASSERT_EQ(hits1.GetCount(), p1.GetCount());
            std::vector<f32> a(p1.begin(), p1.end());
            std::vector<f32> b(p2.begin(), p2.end());
            // The two walks visit triangles in different orders, so the parameters are compared
            // after sorting.
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            EXPECT_EQ(a, b);
            if (r1 && mode == 0)
            {
                // In one-sided mode the smallest of all hits must equal the single-hit result.
                EXPECT_EQ(a.front(), t1);
            }
        }
    }
    // Guards against a random set so sparse that the comparisons above would say little.
    EXPECT_GT(hits, 20u);
}

TEST(MeshQueryTest, SegmentSidesEndsAndTies)
{
    const GmSurf m = MakeMesh({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {0, 1, 2});
    f32 t;
    GmMeshHit hit;
    // Dropping from z = 1 by 2 reaches the plane at t = 0.5. The point (0.5, 0.5) on legs of
    // length 2 gives u = v = 0.5 / 2 = 0.25.
    ASSERT_TRUE(m.IntersectSegmentMesh({0.5f, 0.5f, 1}, {0, 0, -2}, t, &hit));
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_EQ(hit.m_Triangle, 0u);
    EXPECT_NEAR(hit.m_U, 0.25f, 1e-6f);
    EXPECT_NEAR(hit.m_V, 0.25f, 1e-6f);
    // Ending exactly on the plane: h = 1 is found, but t < 1 is required.
    EXPECT_FALSE(m.IntersectSegmentMesh({0.5f, 0.5f, 1}, {0, 0, -1}, t, nullptr));
    // t is still written with 1 even though the call reports no hit.
    EXPECT_EQ(t, 1.0f);
    // From behind: one-sided misses, two-sided hits.
    EXPECT_FALSE(m.IntersectSegmentMesh({0.5f, 0.5f, -1}, {0, 0, 2}, t, nullptr));
    CFastBuffer<f32> params;
    EXPECT_FALSE(m.IntersectSegmentMeshAll({0.5f, 0.5f, -1}, {0, 0, 2}, 0, params, nullptr));
    EXPECT_TRUE(m.IntersectSegmentMeshAll({0.5f, 0.5f, -1}, {0, 0, 2}, 1, params, nullptr));
    ASSERT_EQ(params.GetCount(), 1u);
    EXPECT_FLOAT_EQ(params[0], 0.5f);

    // Two triangles hit at the same parameter: the later one in walk order wins.
    const GmSurf twice = MakeMesh({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {0, 1, 2, 0, 1, 2});
    ASSERT_TRUE(twice.IntersectSegmentMesh({0.5f, 0.5f, 1}, {0, 0, -2}, t, &hit));
    EXPECT_EQ(hit.m_Triangle, 1u);
}

TEST(MeshArchiveTest, RoundTripsInBinaryAndTextAndRebuildsTheTree)
{
    GmSurf mesh = MakeBumpyGrid(3);
    // A nonzero padding value checks that the archive keeps this field.
    mesh.m_Triangles[4].m_Padding = 0xABCD;
    for (bool text : {false, true})
    {
        const std::string bytes = WriteMesh(mesh, text);
        if (!text)
        {
            // u32 version 2, u32 V, 12-byte vertices, u32 T, 32-byte triangles,
            // u32 tree version 2, u32 N, 32-byte nodes.
            const u32 V = mesh.m_Vertices.GetCount();
            const u32 T = mesh.m_Triangles.GetCount();
            const u32 N = mesh.m_Tree.GetCount();
            // For example, the version and V take 8 bytes, the triangle count 4, and the tree
            // version and N together 8.
            ASSERT_EQ(bytes.size(), 4 + 4 + 12 * V + 4 + 32 * T + 8 + 32 * N);
            const u8* p = reinterpret_cast<const u8*>(bytes.data());
            EXPECT_EQ(GmLoadU32(p), 2u);
            EXPECT_EQ(GmLoadU32(p + 4), V);
            // Vertex 5 begins at 8 + 12 · 5, and its y is 4 bytes in.
            EXPECT_EQ(GmLoadF32(p + 8 + 12 * 5 + 4), mesh.m_Vertices[5].y);
            // Triangle 4 starts after the 12 bytes of version and counts, the V vertices, and four
            // 32-byte triangles.
            const u8* tri = p + 12 + 12 * V + 32 * 4;
            // Indices start at byte 16 of a triangle, so index 1 is at 20. The material is at 28
            // and the padding at 30.
            EXPECT_EQ(GmLoadU32(tri + 20), mesh.m_Triangles[4].m_Indices[1]);
            EXPECT_EQ(GmLoadU16(tri + 28), mesh.m_Triangles[4].m_Material);
            EXPECT_EQ(GmLoadU16(tri + 30), 0xABCD);
            KeepSeed("grid3_binary", 0, bytes);
        }
        else
        {
            KeepSeed("grid3_text", 1, bytes);
        }
        GmSurf back;
        back.InitMesh();
        ASSERT_TRUE(ReadMesh(back, bytes, text));
        ExpectSameMesh(mesh, back);
    }

    // A stored tree that does not match is replaced by the rebuilt one.
    GmSurf stale = mesh;
    // Corrupting the stored tree must not matter, because the reader rebuilds it and the result
    // equals the original.
    stale.m_Tree[0].m_Skip = 1;
    stale.m_Tree[1].m_Box.m_Center.Set(99, 99, 99);
    GmSurf back;
    ASSERT_TRUE(ReadMesh(back, WriteMesh(stale, false), false));
    ExpectSameMesh(mesh, back);
}

TEST(MeshArchiveTest, TreeVersionOneHoldsNoNodesAndIsRebuilt)
{
    GmSurf mesh = MakeBumpyGrid(2);
    for (bool text : {false, true})
    {
        CClassicBufferMemory* stream = new CClassicBufferMemory();
        CClassicArchive archive;
        archive.OpenWrite(stream);
        archive.SetText(text);
        // Written by hand: mesh version 1, then the vertex count.
        u32 words[] = {1, mesh.m_Vertices.GetCount()};
        archive.WriteNat32(words, 2);
        for (const GmVec3& v : mesh.m_Vertices)
        {
            u8 b[12];
            GmStoreVec3(b, v);
            archive.WriteData(b, 12);
        }
        u32 count = mesh.m_Triangles.GetCount();
        archive.WriteNat32(&count);
        for (const GmMeshTriangle& t : mesh.m_Triangles)
        {
            u8 b[32];
            t.Encode(b);
            archive.WriteData(b, 32);
        }
        // Tree version 1 followed by two further words. The read must still succeed and give the
        // same rebuilt tree.
        u32 tree[] = {1, 10, 57};
        archive.WriteNat32(tree, 3);
        archive.CloseWrite();
        std::string bytes(stream->GetSize(), '\0');
        stream->Rewind();
        stream->Read(bytes.data(), static_cast<u32>(bytes.size()));
        delete stream;
        if (!text)
            KeepSeed("grid2_tree1", 0, bytes);

        GmSurf back;
        ASSERT_TRUE(ReadMesh(back, bytes, text));
        ExpectSameMesh(mesh, back);
    }
}

TEST(MeshArchiveTest, MalformedArchivesFailAndLeaveAnEmptyMesh)
{
    GmSurf mesh = MakeBumpyGrid(2);
    const std::string good = WriteMesh(mesh, false);
    const u32 V = mesh.m_Vertices.GetCount();
    const u32 T = mesh.m_Triangles.GetCount();
    const u32 vertexCountAt = 4;
    // The triangle count follows the version, the vertex count and the 12-byte vertices.
    const u32 triangleCountAt = 8 + 12 * V;
    const u32 firstTriangleAt = triangleCountAt + 4;
    const u32 treeAt = firstTriangleAt + 32 * T;
    const struct
    {
        const char* m_Name;
        u32 m_Offset;
        u32 m_Value;
    } cases[] = {
        {"mesh version 3", 0, 3},
        {"mesh version 0", 0, 0},
        {"vertex count beyond the stream", vertexCountAt, 0x10000000},
        {"vertex count all ones", vertexCountAt, 0xFFFFFFFF},
        {"triangle count beyond the stream", triangleCountAt, 0x08000000},
        {"triangle index equal to the vertex count", firstTriangleAt + 16, V},
        {"triangle index far out", firstTriangleAt + 24, 0xFFFFFFF0},
        {"tree version 3", treeAt, 3},
        {"tree node count beyond the stream", treeAt + 4, 0x40000000},
    };
    for (const auto& c : cases)
    {
        std::string bytes = good;
        GmStoreU32(reinterpret_cast<u8*>(bytes.data()) + c.m_Offset, c.m_Value);
        // The target starts non-empty, so the checks below show that a failed read clears it.
        GmSurf back = MakeBumpyGrid(1);
        EXPECT_FALSE(ReadMesh(back, bytes, false)) << c.m_Name;
        EXPECT_EQ(back.m_Vertices.GetCount(), 0u) << c.m_Name;
        EXPECT_EQ(back.m_Triangles.GetCount(), 0u) << c.m_Name;
        EXPECT_EQ(back.m_Tree.GetCount(), 0u) << c.m_Name;
    }
    // Cut short anywhere.
    for (size_t cut : {size_t(2), size_t(7), size_t(30), good.size() - 1})
    {
        GmSurf back = MakeBumpyGrid(1);
        // Truncating at any point, including one byte short, must fail.
        EXPECT_FALSE(ReadMesh(back, good.substr(0, cut), false)) << cut;
        EXPECT_EQ(back.m_Vertices.GetCount(), 0u);
        EXPECT_EQ(back.m_Tree.GetCount(), 0u);
    }
    // The text form checks its counts the same way.
    GmSurf back;
    // In text form, version 2 followed by a vertex count far larger than the stream is refused.
    EXPECT_FALSE(ReadMesh(back, "2\r\n99999999\r\n", true));
}

TEST(PolygonRecordTest, RoundTripsAndRefusesBadCountsAndTypes)
{
    GmSurf p = MakePolygon({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, 1, 0x1234);
    CClassicBufferMemory* stream = new CClassicBufferMemory();
    CClassicArchive archive;
    archive.OpenWrite(stream);
    p.ArchivePolygonRecord(archive);
    archive.CloseWrite();
    // Byte layout as read below: the material at 0, vertices from byte 4 at 12 bytes each, the
    // vertex count at byte 52, 1.0f at 64 and the two-sided flag at 68.
    ASSERT_EQ(stream->GetSize(), 72u);
    std::string bytes(72, '\0');
    stream->Rewind();
    stream->Read(bytes.data(), 72);
    delete stream;
    const u8* b = reinterpret_cast<const u8*>(bytes.data());
    EXPECT_EQ(GmLoadU16(b), 0x1234);
    EXPECT_EQ(b[2], 5);
    EXPECT_EQ(GmLoadF32(b + 4 + 12 * 2), 2.0f);
    EXPECT_EQ(b[52], 4);
    EXPECT_EQ(GmLoadF32(b + 64), 1.0f);
    EXPECT_EQ(GmLoadU32(b + 68), 1u);
    // The seed gets selector 0x80 and four more bytes in front of the record.
    KeepSeed("polygon_quad", 0x80, std::string("\x01\x00\x00\x00", 4) + bytes);

    auto read = [](GmSurf& into, const std::string& data)
    {
        CClassicBufferMemory* in = new CClassicBufferMemory();
        in->Write(data.data(), static_cast<u32>(data.size()));
        CClassicArchive ar;
        ar.OpenRead(in);
        try
        {
            into.ArchivePolygonRecord(ar);
        }
        catch (const CClassicBufferException&)
        {
            delete ar.CloseRead();
            return false;
        }
        delete ar.CloseRead();
        return true;
    };
    GmSurf back;
    ASSERT_TRUE(read(back, bytes));
    EXPECT_EQ(back.m_Type, GmSurfType_Polygon);
    EXPECT_EQ(back.m_Material, 0x1234);
    EXPECT_EQ(back.m_Polygon.m_Count, 4);
    EXPECT_TRUE(VecNear(back.m_Polygon.m_Vertices[2], 2, 2, 0));
    EXPECT_TRUE(VecNear(back.m_Polygon.m_Normal, 0, 0, 1));
    EXPECT_EQ(back.m_Polygon.m_TwoSided, 1u);

    // Vertex counts of 5 and 2, or a 6 at byte 2, are refused, and the surface keeps its earlier
    // sphere type.
    for (const auto& [offset, value] : {std::pair{52, 5}, std::pair{52, 2}, std::pair{2, 6}})
    {
        std::string bad = bytes;
        bad[offset] = static_cast<char>(value);
        GmSurf kept = MakeSphere(3.0f);
        EXPECT_FALSE(read(kept, bad)) << offset << " = " << value;
        EXPECT_EQ(kept.m_Type, GmSurfType_Sphere);
    }
    // A record one byte short fails as well.
    EXPECT_FALSE(read(back, bytes.substr(0, 71)));
}

TEST(MeshEditTest, WeldMergesNearVerticesAndDropsCollapsedTriangles)
{
    // Vertex 3 lies 0.001 from vertex 0, and the tolerance is compared with the squared distance
    // 1e-6, so they merge. The third triangle then has two equal corners and is dropped.
    GmSurf m = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.001f, 0, 0}}, {0, 1, 2, 3, 1, 2, 0, 3, 1});
    m.WeldVertices(1e-5f);
    // The list runs in decreasing x: (1,0,0), (0,0,0), (0,1,0); vertex 3 joins vertex 0.
    ASSERT_EQ(m.m_Vertices.GetCount(), 3u);
    EXPECT_TRUE(VecNear(m.m_Vertices[0], 1, 0, 0));
    EXPECT_TRUE(VecNear(m.m_Vertices[1], 0, 0, 0));
    EXPECT_TRUE(VecNear(m.m_Vertices[2], 0, 1, 0));
    ASSERT_EQ(m.m_Triangles.GetCount(), 2u);
    for (const GmMeshTriangle& t : m.m_Triangles)
    {
        EXPECT_EQ(t.m_Indices[0], 1u);
        EXPECT_EQ(t.m_Indices[1], 0u);
        EXPECT_EQ(t.m_Indices[2], 2u);
    }
    EXPECT_EQ(m.m_Triangles[1].m_Material, 11);
}

// The weld as a plain walk of the list from its start with positions bumped
// one by one: the reference the faster weld must match.
void PlainWeld(std::vector<GmVec3>& vertices, std::vector<u32>& remap, f32 tolerance)
{
    // The list is kept in decreasing x. The scan stops at the first entry with smaller x, which is
    // also where a new vertex is inserted.
    std::vector<GmVec3> list;
    remap.assign(vertices.size(), 0);
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        const GmVec3 p = vertices[i];
        size_t k = 0;
        bool placed = false;
        for (; k < list.size(); ++k)
        {
            // The tolerance is compared with the squared distance, not the distance.
            if ((p - list[k]).GetSquaredLength() <= tolerance)
            {
                remap[i] = static_cast<u32>(k);
                placed = true;
                break;
            }
            if (p.x > list[k].x)
                break;
        }
        if (placed)
            continue;
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(k), p);
        // Inserting at k shifts every later list entry by one, so earlier remaps at or after k are
        // bumped to match.
        for (size_t j = 0; j < i; ++j)
            if (remap[j] >= k)
                ++remap[j];
        remap[i] = static_cast<u32>(k);
    }
    vertices = list;
}

TEST(MeshEditTest, WeldMatchesThePlainWalk)
{
    CValues values;
    for (f32 tolerance : {1e-5f, 0.01f, 0.5f})
    {
        GmSurf m;
        m.InitMesh();
        const u32 n = 600;
        m.m_Vertices.SetCount(n);
        for (u32 i = 0; i < n; ++i)
        {
            // Coarse x values give many ties and near neighbours.
            m.m_Vertices[i] = {std::round(values.Next(0, 20)) * 0.05f, values.Next(0, 1), values.Next(0, 1)};
            if (i % 7 == 3)
                m.m_Vertices[i] = m.m_Vertices[i / 2] + GmVec3{0.001f, 0, 0};
        }
        m.m_Triangles.SetCount(n / 3);
        for (u32 t = 0; t < n / 3; ++t)
            m.m_Triangles[t] = {{0, 0, 1}, 0, {3 * t, 3 * t + 1, 3 * t + 2}, static_cast<u16>(t), 0};
        std::vector<GmVec3> expected(m.m_Vertices.begin(), m.m_Vertices.end());
        std::vector<u32> remap;
        PlainWeld(expected, remap, tolerance);
        std::vector<GmMeshTriangle> triangles;
        for (GmMeshTriangle t : m.m_Triangles)
        {
            for (u32& i : t.m_Indices)
                i = remap[i];
            // Triangles with any two corners merged are dropped, as the weld must do.
            if (t.m_Indices[0] != t.m_Indices[1] && t.m_Indices[1] != t.m_Indices[2] &&
                t.m_Indices[0] != t.m_Indices[2])
                triangles.push_back(t);
        }

        m.WeldVertices(tolerance);
        ASSERT_EQ(m.m_Vertices.GetCount(), expected.size()) << tolerance;
        for (u32 i = 0; i < expected.size(); ++i)
            EXPECT_EQ(m.m_Vertices[i], expected[i]);
        ASSERT_EQ(m.m_Triangles.GetCount(), triangles.size());
        for (u32 t = 0; t < triangles.size(); ++t)
            for (u32 k = 0; k < 3; ++k)
                EXPECT_EQ(m.m_Triangles[t].m_Indices[k], triangles[t].m_Indices[k]);
    }
}

TEST(MeshEditTest, MergeTransformFlip)
{
    const GmSurf a = MakeBumpyGrid(2);
    GmIso4 at = MakeTranslation(10, 0, 0);
    at.RotateZ(0.5f);
    const GmMeshPlacement entries[] = {{&a, GmIso4Identity}, {&a, at}};
    GmSurf merged;
    merged.InitMesh();
    merged.MergeMeshes(2, entries);
    ASSERT_EQ(merged.m_Vertices.GetCount(), 2 * a.m_Vertices.GetCount());
    ASSERT_EQ(merged.m_Triangles.GetCount(), 2 * a.m_Triangles.GetCount());
    const u32 T = a.m_Triangles.GetCount();
    // The second copy's indices are shifted by the first copy's vertex count.
    EXPECT_EQ(merged.m_Triangles[T].m_Indices[0], a.m_Triangles[0].m_Indices[0] + a.m_Vertices.GetCount());
    for (const GmMeshTriangle& t : merged.m_Triangles)
    {
        const GmVec3& v0 = merged.m_Vertices[t.m_Indices[0]];
        const GmVec3& v2 = merged.m_Vertices[t.m_Indices[2]];
        // Both corners must satisfy n·v + d = 0, so each plane must be recomputed for the
        // transformed copy.
        EXPECT_NEAR(t.m_Normal.Dot(v0) + t.m_D, 0.0f, 1e-5f);
        EXPECT_NEAR(t.m_Normal.Dot(v2) + t.m_D, 0.0f, 1e-5f);
    }
    EXPECT_EQ(merged.m_Tree[0].m_Skip, merged.m_Tree.GetCount());

    // A mirror keeps every triangle facing the same side of the surface.
    GmSurf mirrored = MakeGrid(2);
    GmIso4 mirror = MakeTranslation(0, 0, 5);
    // Negating the first rotation entry mirrors x. The normals must stay (0, 0, 1), so the winding
    // is reversed, and the plane z = 5 gives d = -5.
    mirror.m_Rot.m[0] = -1.0f;
    mirrored.TransformMesh(mirror);
    for (const GmMeshTriangle& t : mirrored.m_Triangles)
    {
        EXPECT_TRUE(VecNear(t.m_Normal, 0, 0, 1));
        EXPECT_NEAR(t.m_D, -5.0f, 1e-6f);
    }
    EXPECT_TRUE(VecNear(mirrored.m_Tree[0].m_Box.m_Center, -1, 1, 5));

    // FlipTriangles reverses each normal to (0, 0, -1).
    mirrored.FlipTriangles();
    for (const GmMeshTriangle& t : mirrored.m_Triangles)
        EXPECT_TRUE(VecNear(t.m_Normal, 0, 0, -1));
}

TEST(MeshEditTest, EdgeListIsSortedDistinctAndNeedsNoSquareTable)
{
    GmSurf quad = MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3});
    quad.BuildEdgeList();
    // Each edge is stored as (larger, smaller) index, without duplicates, sorted by the larger
    // index and then the smaller.
    const std::vector<GmMeshEdge> expected = {{1, 0}, {2, 0}, {2, 1}, {3, 0}, {3, 2}};
    ASSERT_EQ(quad.m_Edges.GetCount(), expected.size());
    for (u32 i = 0; i < expected.size(); ++i)
        EXPECT_EQ(quad.m_Edges[i], expected[i]);

    // Vertex numbers far above what a table of V(V+1)/2 marks could hold.
    GmSurf big;
    big.InitMesh();
    big.m_Vertices.SetCount(200000);
    big.m_Triangles.SetCount(2);
    // Indices near 200000 would need about 2·10¹⁰ marks in a table of V(V+1)/2 entries.
    big.m_Triangles[0] = {{0, 0, 1}, 0, {199999, 5, 100000}, 0, 0};
    big.m_Triangles[1] = {{0, 0, 1}, 0, {5, 199999, 7}, 0, 0};
    big.BuildEdgeList();
    const std::vector<GmMeshEdge> bigExpected = {
        {7, 5}, {100000, 5}, {199999, 5}, {199999, 7}, {199999, 100000}};
    ASSERT_EQ(big.m_Edges.GetCount(), bigExpected.size());
    for (u32 i = 0; i < bigExpected.size(); ++i)
        EXPECT_EQ(big.m_Edges[i], bigExpected[i]);
}

TEST(MeshEditTest, DivideGuarded)
{
    f32 t = 7.0f;
    // On success t receives numerator over denominator: 1 / 4 = 0.25.
    EXPECT_TRUE(GmDivideGuarded(t, 1.0f, 4.0f));
    EXPECT_EQ(t, 0.25f);
    t = 7.0f;
    // A denominator of 1e-5, or one of zero, is refused and t keeps its earlier 7.
    EXPECT_FALSE(GmDivideGuarded(t, 1.0f, 0.00001f));
    EXPECT_FALSE(GmDivideGuarded(t, 0.0f, 0.0f));
    EXPECT_EQ(t, 7.0f);
}

} // namespace
