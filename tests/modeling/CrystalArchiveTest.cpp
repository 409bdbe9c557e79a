// The crystal mesh archive body: round trips in binary and text archives,
// bodies of older versions written field by field, and damaged bodies.
#include "CrystalTestUtil.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/FastString.h"
#include "foundation/base/Log.h"
#include "foundation/base/MwRandom.h"
#include "modeling/CrystalLink.h"
#include "modeling/CrystalQuadPatch.h"
#include "modeling/CrystalSelection.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

using namespace CrystalTest;

namespace
{
class CrystalArchiveTest : public ::testing::Test
{
protected:
    // Runs ModelingStartup before every test in this fixture, so each test starts after it.
    void SetUp() override { ModelingStartup(); }
};

// Copies the whole memory stream into a byte vector, sized from GetSize.
std::vector<u8> BytesOf(CClassicBufferMemory& stream)
{
    std::vector<u8> bytes(stream.GetSize());
    // Rewinds so the copy starts at byte 0 and not at the position the last write left.
    stream.Rewind();
    // An empty stream gives an empty vector, and no Read is made into a vector with no storage.
    if (!bytes.empty())
        stream.Read(bytes.data(), u32(bytes.size()));
    return bytes;
}

// Archives the mesh into a fresh memory stream, in binary by default or in text when asked, and
// returns the bytes. The stream belongs to this function and is deleted once the bytes are copied.
std::vector<u8> Write(CCrystalMesh& mesh, bool text = false)
{
    auto* stream = new CClassicBufferMemory();
    CClassicArchive archive;
    archive.OpenWrite(stream);
    archive.SetText(text);
    mesh.Archive(archive);
    // The bytes are copied only after CloseWrite, so they hold the complete body.
    archive.CloseWrite();
    std::vector<u8> bytes = BytesOf(*stream);
    delete stream;
    return bytes;
}

// Reads the bytes into the mesh; false when the body was refused.
bool Read(CCrystalMesh& mesh, const std::vector<u8>& bytes, bool text = false)
{
    // The bytes go into the stream first, and only then is the archive opened to read them back
    // into the mesh.
    auto* stream = new CClassicBufferMemory();
    if (!bytes.empty())
        stream->Write(bytes.data(), u32(bytes.size()));
    CClassicArchive archive;
    archive.OpenRead(stream);
    archive.SetText(text);
    bool ok = true;
    try
    {
        mesh.Archive(archive);
    }
    catch (const CClassicBufferException&)
    {
        ok = false;
    }
    // CloseRead hands back the stream it read from, and deleting that result frees the stream made
    // above.
    delete archive.CloseRead();
    return ok;
}

// Writes a body field by field, the way an older writer did.
class CBodyWriter
{
public:
    // Owns the memory stream and opens the archive on it at once. Each helper below appends one
    // field in archive encoding: U for unsigned 32-bit, S for signed 32-bit, F for a real, Str for
    // a default-constructed string, and Raw for bytes copied as they are. Bytes closes the
    // archive, so call it once, after the last field.
    CBodyWriter() : m_Stream(new CClassicBufferMemory()) { m_Archive.OpenWrite(m_Stream); }
    ~CBodyWriter() { delete m_Stream; }
    void U(u32 v) { m_Archive.WriteNat32(&v); }
    void S(s32 v) { m_Archive.WriteInt32(&v); }
    void F(f32 v) { m_Archive.WriteReal(&v); }
    void Str()
    {
        const CFastString s;
        m_Archive.WriteString(&s);
    }
    void Raw(const void* p, u32 n) { m_Archive.WriteData(p, n); }
    std::vector<u8> Bytes()
    {
        m_Archive.CloseWrite();
        return BytesOf(*m_Stream);
    }

private:
    CClassicBufferMemory* m_Stream;
    CClassicArchive m_Archive;
};

// The per-edge fields of an old body, each written only from the version that carries it. m_A and
// m_B are vertex indices, m_LineFlag is written from version 7, m_Orientation from version 8 and
// m_Guide from version 14. m_Guide is the index of the guiding edge, or -1 for none.
struct SOldEdge
{
    u32 m_A, m_B;
    u32 m_LineFlag;
    u32 m_Orientation;
    s32 m_Guide;
};

// One quad of the kind over four vertices (0 1 / 2 3) with its four sides
// as edges, written at the version; surfaceId and the grid flag for the
// versions that carry them.
std::vector<u8> OldBody(u32 version, u32 kind, const std::vector<SOldEdge>& edges, u32 surfaceId = 5,
                        u32 gridFlag = 0)
{
    // Order matters: each field must sit exactly where the reader of that version expects it, or
    // every later field is read shifted.
    CBodyWriter w;
    w.U(version);
    // From version 13 the body carries the level data: default level 3, a table count of 1 and one
    // raw 8-byte entry whose first word is 7. Other tests patch offset 4 as the default level and
    // offset 8 as the table count.
    if (version >= 13)
    {
        w.U(3);
        w.U(1);
        const u32 level[2] = {7, 0x42000000u};
        w.Raw(level, 8);
    }
    w.U(u32(edges.size()));
    // Each edge gives its two vertex indices, two 1 words and a raw 4-byte key of 77. The reader
    // turns this into one face key per edge.
    for (const SOldEdge& e : edges)
    {
        w.U(e.m_A);
        w.U(e.m_B);
        w.U(1);
        w.U(1);
        const u32 key = 77;
        w.Raw(&key, 4);
        if (version >= 7)
            w.U(e.m_LineFlag);
        if (version >= 8)
            w.U(e.m_Orientation);
        if (version >= 14)
        {
            w.S(e.m_Guide);
            // A guide range (0.25 to 0.75) follows only when the edge has a guide, so a -1 guide
            // is one word shorter.
            if (e.m_Guide != -1)
            {
                w.F(0.25f);
                w.F(0.75f);
            }
        }
    }
    // Flat body.
    w.U(0);
    // Four positions laid out as (i & 1, i >> 1, 0). Vertex 0 is at (0,0), 1 at (1,0), 2 at (0,1)
    // and 3 at (1,1), which matches the 0 1 / 2 3 layout.
    w.U(4);
    for (u32 i = 0; i < 4; ++i)
    {
        w.F(f32(i & 1));
        w.F(f32(i >> 1));
        w.F(0.0f);
    }
    w.U(4);
    for (u32 i = 0; i < 4; ++i)
    {
        w.F(0.0f);
        w.F(0.0f);
        w.F(1.0f);
    }
    // One group of four corner records. Each record holds the vertex index twice, then alpha 0.5
    // and the colours 0.1, 0.2 and 0.3. Before version 11 the vertex red read back as 0.1 comes
    // from these records.
    w.U(1);
    w.U(4);
    for (u32 i = 0; i < 4; ++i)
    {
        w.U(i);
        w.U(i);
        w.F(0.5f); // alpha
        w.F(0.1f);
        w.F(0.2f);
        w.F(0.3f);
    }
    w.U(0);
    w.U(kind);
    // Face body.
    w.S(-1);
    if (version >= 11)
    {
        w.U(0);
        w.U(0);
    }
    if (version >= 12)
        w.U(surfaceId);
    if (version >= 15)
        w.U(0);
    // The grid flag is written only from version 5 and only for a quad patch. A version 4 body
    // therefore lacks it, which GridFlagFromVersionFive depends on.
    if (version >= 5 && kind == ECrystalFace_QuadPatch)
        w.U(gridFlag);
    // From version 11 each vertex also carries four 0.9 values, and the test reads the vertex red
    // as 0.9 from these.
    for (u32 i = 0; i < 4; ++i)
    {
        w.F(0.5f);
        if (version >= 11)
            for (u32 c = 0; c < 4; ++c)
                w.F(0.9f);
    }
    w.U(3);
    if (version >= 7)
    {
        // From version 7 the body has one link over two vertices, 1 and 3. Version 9 adds a
        // string. Version 10 and later add the id 4, while older links read back with id -1.
        w.U(1);
        w.U(2);
        w.U(1);
        w.U(3);
        if (version == 9)
            w.Str();
        if (version >= 10)
            w.S(4);
    }
    if (version >= 10)
    {
        w.U(0);
        w.Str();
    }
    if (version >= 15)
    {
        // From version 15 the body carries one smoothing weight, 0.25, written raw. Older bodies
        // read back with the first weight 0.5.
        w.U(1);
        const f32 weight = 0.25f;
        w.Raw(&weight, 4);
    }
    if (version >= 16)
        w.U(0);
    return w.Bytes();
}

// The square's four sides: 0-1, 1-3, 2-3 and 0-2. Line flags are 1, 0, 1, 1 and orientations are
// 0, 0, 2, 1, with no guides. OldVersionsRead overrides the guide of edge 1.
const std::vector<SOldEdge> SquareEdges = {
    {0, 1, 1, 0, -1}, {1, 3, 0, 0, -1}, {2, 3, 1, 2, -1}, {0, 2, 1, 1, -1}};

// A mesh with every kind of face, curves, face keys, guides, lines, links,
// selections, colours, weights and levels, drawn from the seed.
void MakeRandomMesh(CCrystalMesh& mesh, u32 seed, bool guides = true)
{
    std::mt19937 random(seed);
    auto uniform = [&](f32 lo, f32 hi) { return std::uniform_real_distribution<f32>(lo, hi)(random); };
    auto pick = [&](u32 n) { return u32(random() % n); };
    // Columns and rows are each 2 to 4, so the grid has (columns + 1) x (rows + 1) vertices,
    // stored row by row.
    const u32 columns = 2 + pick(3);
    const u32 rows = 2 + pick(3);
    std::vector<CCrystalVertex*> grid;
    for (u32 j = 0; j <= rows; ++j)
        for (u32 i = 0; i <= columns; ++i)
        {
            CCrystalVertex* v = mesh.AddVertex(
                {f32(i) + uniform(-0.2f, 0.2f), f32(j) + uniform(-0.2f, 0.2f), uniform(-0.5f, 0.5f)});
            for (f32& c : v->m_Color)
                c = uniform(0.0f, 1.0f);
            grid.push_back(v);
        }
    u32 key = 1;
    for (u32 j = 0; j < rows; ++j)
        for (u32 i = 0; i < columns; ++i)
        {
            CCrystalVertex* a = grid[j * (columns + 1) + i];
            CCrystalVertex* b = grid[j * (columns + 1) + i + 1];
            CCrystalVertex* c = grid[(j + 1) * (columns + 1) + i];
            CCrystalVertex* d = grid[(j + 1) * (columns + 1) + i + 1];
            // One cell in three (shape 0) becomes a quad a b c d. The others become the two
            // triangles a b d and a d c. Face keys count up from 1 across all faces.
            const u32 shape = pick(3);
            const bool curved = pick(2) == 0;
            CCrystalFace* face = nullptr;
            if (shape == 0)
                face = AddKeyedFace(mesh, curved ? 1 : 0, {a, b, c, d}, key++, curved);
            else
            {
                face = AddKeyedFace(mesh, curved ? 3 : 2, {a, b, d}, key++, curved);
                AddKeyedFace(mesh, curved ? 3 : 2, {a, d, c}, key++, curved);
            }
            // These settings go only to the first face of the cell, so the second triangle keeps
            // its defaults.
            face->m_FlatGroup = pick(2) ? -1 : s32(pick(3));
            face->m_HasColor = pick(2);
            face->m_UseVertexColors = pick(2);
            face->m_Color[0] = uniform(0.0f, 1.0f);
            face->m_Color[3] = uniform(0.0f, 1.0f);
            face->m_SurfaceId = pick(1000);
            face->m_SmoothGroup = pick(2);
            const s32 channel = face->AddTexCoordChannel();
            // A channel is filled only when AddTexCoordChannel gave a valid index and a coin flip
            // allows it. Four pairs are drawn even for triangles.
            if (channel >= 0 && pick(2))
            {
                GmVec2 pairs[4];
                for (GmVec2& p : pairs)
                    p.Set(uniform(-1.0f, 1.0f), uniform(-1.0f, 1.0f));
                mesh.SetChannelCoords(face, u32(channel), pairs);
            }
        }
    const u32 edgeCount = mesh.m_Edges.GetCount();
    for (u32 e = 0; e < edgeCount; ++e)
    {
        CCrystalEdge* edge = mesh.m_Edges[e];
        // About one edge in four gets a line id of e + 1, which is never 0.
        if (pick(4) == 0)
            edge->m_LineId = e + 1;
        edge->m_Orientation = pick(3);
        // Guides point only to earlier edges: no cycles.
        if (guides && e > 0 && pick(4) == 0)
        {
            // pick(e) lies in 0 to e - 1. Every guide is therefore an earlier edge, and following
            // guides always ends.
            edge->m_Guide = mesh.m_Edges[pick(e)];
            edge->m_Guide->m_IsGuide = 1;
            edge->m_GuideStart = uniform(0.0f, 0.5f);
            edge->m_GuideEnd = uniform(0.5f, 1.0f);
        }
    }
    CCrystalLink* link = mesh.AddLink(s32(pick(100)));
    // The link runs over the bottom row of the grid: columns + 1 vertices, in order.
    std::vector<CCrystalVertex*> border(grid.begin(), grid.begin() + columns + 1);
    link->SetLinkVertices(border.data(), u32(border.size()));
    auto* selection = new CCrystalSelection(&mesh);
    selection->m_Name = "picked";
    selection->m_Value = pick(50);
    selection->m_Weight = uniform(0.0f, 2.0f);
    // The selection names one random face, one random edge and one random vertex, so the selection
    // block in the body is never empty.
    selection->AddFace(mesh.m_Faces[pick(mesh.m_Faces.GetCount())]);
    selection->AddEdge(mesh.m_Edges[pick(edgeCount)]);
    selection->AddVertex(grid[pick(u32(grid.size()))]);
    mesh.m_Selections.Add(selection);
    mesh.m_SmoothWeights.Add(uniform(0.0f, 1.0f));
    mesh.m_NextFlatGroupId = 3 + pick(10);
    mesh.SetDefaultSubdivLevel(1 + pick(3));
    // Writes entry 1 of the level table, so this assumes the table already holds at least two
    // entries.
    mesh.m_LodTable[1].m_Distance = uniform(100.0f, 200.0f);
    // Marks the geometry as changed before Update, so the mesh is rebuilt from the random
    // settings.
    mesh.m_ChangedFlags = CCrystalMesh::ChangedGeometry;
    mesh.Update();
}

// The index of each element in its list.
template <class T, class List>
s64 IndexIn(const List& list, const T* element)
{
    // Linear search by pointer. Returns -1 when the element is absent, which includes nullptr, so
    // a missing guide on both sides compares equal.
    for (u32 i = 0; i < list.GetCount(); ++i)
        if (list[i] == element)
            return i;
    return -1;
}

// Orientation as the ordered pair of vertex indices it runs between.
std::pair<s64, s64> Direction(const CCrystalMesh& mesh, const CCrystalEdge* e)
{
    // The stored order of A and B alone can differ after a round trip. This pair depends only on
    // the direction the edge runs.
    const s64 a = IndexIn(mesh.m_Vertices, e->m_VertexA);
    const s64 b = IndexIn(mesh.m_Vertices, e->m_VertexB);
    if (e->m_Orientation == ECrystalOrientation_AToB)
        return {a, b};
    if (e->m_Orientation == ECrystalOrientation_BToA)
        return {b, a};
    // An edge with neither orientation becomes (lower index, -1). For example, edges stored as
    // (5,2) and (2,5) both give (2,-1).
    return {std::min(a, b), -1};
}

// The rebuild that ends a read places the vertices of guided edges on their
// guides again, which moves them and their ranges a little each time: those
// positions and ranges are left out of the comparison.
void ExpectSameMesh(const CCrystalMesh& x, const CCrystalMesh& y, f32 tol)
{
    // Collects both endpoints of every guided edge in x, and the position check skips them. Their
    // colours are still compared.
    std::vector<const CCrystalVertex*> placed;
    for (const CCrystalEdge* e : x.m_Edges)
        if (e->m_Guide)
        {
            placed.push_back(e->m_VertexA);
            placed.push_back(e->m_VertexB);
        }
    auto isPlaced = [&](const CCrystalVertex* v)
    { return std::find(placed.begin(), placed.end(), v) != placed.end(); };
    // A tolerance of 0 means bit-for-bit equality through memcmp, so 0.0 and -0.0 differ. The text
    // round trip passes 1e-5 instead.
    auto near = [tol](f32 a, f32 b)
    { return tol == 0.0f ? std::memcmp(&a, &b, 4) == 0 : std::fabs(a - b) <= tol; };
    auto nearVec = [&](const GmVec3& a, const GmVec3& b)
    { return near(a.x, b.x) && near(a.y, b.y) && near(a.z, b.z); };
    // The counts are checked with ASSERT first, so the index loops below never run past y's lists.
    // A failed ASSERT leaves only this helper, not the calling test.
    ASSERT_EQ(x.m_Vertices.GetCount(), y.m_Vertices.GetCount());
    ASSERT_EQ(x.m_Edges.GetCount(), y.m_Edges.GetCount());
    ASSERT_EQ(x.m_Faces.GetCount(), y.m_Faces.GetCount());
    ASSERT_EQ(x.m_Links.GetCount(), y.m_Links.GetCount());
    ASSERT_EQ(x.m_Selections.GetCount(), y.m_Selections.GetCount());
    for (u32 i = 0; i < x.m_Vertices.GetCount(); ++i)
    {
        if (!isPlaced(x.m_Vertices[i]))
        {
            EXPECT_TRUE(nearVec(x.m_Vertices[i]->m_Position, y.m_Vertices[i]->m_Position)) << "vertex " << i;
        }
        for (u32 c = 0; c < 4; ++c)
            EXPECT_TRUE(near(x.m_Vertices[i]->m_Color[c], y.m_Vertices[i]->m_Color[c]));
    }
    for (u32 i = 0; i < x.m_Edges.GetCount(); ++i)
    {
        const CCrystalEdge* a = x.m_Edges[i];
        const CCrystalEdge* b = y.m_Edges[i];
        // The sums of the endpoint indices must match, while Direction checks the order only where
        // the edge has one.
        EXPECT_EQ(IndexIn(x.m_Vertices, a->m_VertexA) + IndexIn(x.m_Vertices, a->m_VertexB),
                  IndexIn(y.m_Vertices, b->m_VertexA) + IndexIn(y.m_Vertices, b->m_VertexB));
        EXPECT_EQ(Direction(x, a), Direction(y, b)) << "edge " << i;
        EXPECT_EQ(a->m_IsCurved, b->m_IsCurved);
        EXPECT_EQ(a->m_LineId, b->m_LineId);
        EXPECT_EQ(a->m_IsGuide, b->m_IsGuide);
        EXPECT_EQ(IndexIn(x.m_Edges, a->m_Guide), IndexIn(y.m_Edges, b->m_Guide));
        ASSERT_EQ(a->m_FaceKeys.GetCount(), b->m_FaceKeys.GetCount());
        for (u32 k = 0; k < a->m_FaceKeys.GetCount(); ++k)
            EXPECT_EQ(a->m_FaceKeys[k], b->m_FaceKeys[k]);
    }
    for (u32 i = 0; i < x.m_Faces.GetCount(); ++i)
    {
        const CCrystalFace* a = x.m_Faces[i];
        const CCrystalFace* b = y.m_Faces[i];
        ASSERT_EQ(a->GetKind(), b->GetKind());
        for (u32 k = 0; k < a->GetVertexCount(); ++k)
            EXPECT_EQ(IndexIn(x.m_Vertices, a->GetCorner(k)), IndexIn(y.m_Vertices, b->GetCorner(k)));
        EXPECT_EQ(a->m_FlatGroup, b->m_FlatGroup);
        EXPECT_EQ(a->m_HasColor, b->m_HasColor);
        EXPECT_EQ(a->m_UseVertexColors, b->m_UseVertexColors);
        if (a->m_HasColor)
        {
            for (u32 c = 0; c < 4; ++c)
                EXPECT_TRUE(near(a->m_Color[c], b->m_Color[c]));
        }
        EXPECT_EQ(a->m_SurfaceId, b->m_SurfaceId);
        EXPECT_EQ(a->m_SmoothGroup, b->m_SmoothGroup);
        // Only the x component of each texture coordinate is compared.
        ASSERT_EQ(a->m_TexCoordChannels.GetCount(), b->m_TexCoordChannels.GetCount());
        for (u32 e = 0; e < a->m_TexCoordChannels.GetCount(); ++e)
            for (u32 k = 0; k < a->GetVertexCount(); ++k)
                EXPECT_TRUE(
                    near(a->m_TexCoordChannels[e].m_Corners[k].x, b->m_TexCoordChannels[e].m_Corners[k].x));
    }
    for (u32 l = 0; l < x.m_Links.GetCount(); ++l)
    {
        EXPECT_EQ(x.m_Links[l]->m_Id, y.m_Links[l]->m_Id);
        ASSERT_EQ(x.m_Links[l]->m_VertexCount, y.m_Links[l]->m_VertexCount);
        for (u32 i = 0; i < x.m_Links[l]->m_VertexCount; ++i)
            EXPECT_EQ(IndexIn(x.m_Vertices, x.m_Links[l]->m_Vertices[i]),
                      IndexIn(y.m_Vertices, y.m_Links[l]->m_Vertices[i]));
    }
    for (u32 s = 0; s < x.m_Selections.GetCount(); ++s)
    {
        const CCrystalSelection* a = x.m_Selections[s];
        const CCrystalSelection* b = y.m_Selections[s];
        EXPECT_STREQ(a->m_Name.GetText(), b->m_Name.GetText());
        EXPECT_EQ(a->m_Value, b->m_Value);
        EXPECT_TRUE(near(a->m_Weight, b->m_Weight));
        ASSERT_EQ(a->m_Faces.GetCount(), b->m_Faces.GetCount());
        ASSERT_EQ(a->m_Edges.GetCount(), b->m_Edges.GetCount());
        ASSERT_EQ(a->m_Vertices.GetCount(), b->m_Vertices.GetCount());
        for (u32 i = 0; i < a->m_Faces.GetCount(); ++i)
            EXPECT_EQ(IndexIn(x.m_Faces, a->m_Faces[i]), IndexIn(y.m_Faces, b->m_Faces[i]));
        for (u32 i = 0; i < a->m_Edges.GetCount(); ++i)
            EXPECT_EQ(IndexIn(x.m_Edges, a->m_Edges[i]), IndexIn(y.m_Edges, b->m_Edges[i]));
        for (u32 i = 0; i < a->m_Vertices.GetCount(); ++i)
            EXPECT_EQ(IndexIn(x.m_Vertices, a->m_Vertices[i]), IndexIn(y.m_Vertices, b->m_Vertices[i]));
    }
    EXPECT_EQ(x.m_DefaultSubdivLevel, y.m_DefaultSubdivLevel);
    EXPECT_EQ(x.m_NextFlatGroupId, y.m_NextFlatGroupId);
    ASSERT_EQ(x.m_LodTable.GetCount(), y.m_LodTable.GetCount());
    for (u32 i = 0; i < x.m_LodTable.GetCount(); ++i)
    {
        EXPECT_EQ(x.m_LodTable[i].m_Level, y.m_LodTable[i].m_Level);
        EXPECT_TRUE(near(x.m_LodTable[i].m_Distance, y.m_LodTable[i].m_Distance));
    }
    ASSERT_EQ(x.m_SmoothWeights.GetCount(), y.m_SmoothWeights.GetCount());
    for (u32 i = 0; i < x.m_SmoothWeights.GetCount(); ++i)
        EXPECT_TRUE(near(x.m_SmoothWeights[i], y.m_SmoothWeights[i]));
}
} // namespace

TEST_F(CrystalArchiveTest, RandomMeshesRoundTrip)
{
    // Even seeds build guides and odd seeds build none. Each mesh goes through both the binary and
    // the text archive.
    for (u32 seed = 1; seed <= 16; ++seed)
    {
        SCOPED_TRACE(seed);
        const bool guides = seed % 2 == 0;
        CCrystalMesh mesh;
        MakeRandomMesh(mesh, seed, guides);
        for (bool text : {false, true})
        {
            SCOPED_TRACE(text);
            const std::vector<u8> bytes = Write(mesh, text);
            CCrystalMesh copy;
            ASSERT_TRUE(Read(copy, bytes, text));
            // Text may round reals slightly, so text copies are compared with a tolerance and
            // binary copies bit for bit.
            ExpectSameMesh(mesh, copy, text ? 1e-5f : 0.0f);
            // Only binary meshes without guides must rewrite to identical bytes. Guided vertices
            // move a little on each rebuild, as noted above ExpectSameMesh.
            if (!text && !guides)
            {
                EXPECT_EQ(Write(copy), bytes);
            }
        }
    }
}

TEST_F(CrystalArchiveTest, DefaultShapeBytesRewriteUnchanged)
{
    CCrystalMesh mesh;
    mesh.ResetToDefaultShape();
    const std::vector<u8> bytes = Write(mesh);
    u32 version = 0;
    // The first word of a body is its version, and the writer emits 16. This reads it in host byte
    // order.
    std::memcpy(&version, bytes.data(), 4);
    EXPECT_EQ(version, 16u);
    CCrystalMesh copy;
    ASSERT_TRUE(Read(copy, bytes));
    EXPECT_EQ(Write(copy), bytes);
    CCrystalMesh viaCopy;
    // CopyFromArchive must give the same mesh as a write followed by a read, with positions exact.
    viaCopy.CopyFromArchive(mesh);
    ExpectSameMesh(mesh, viaCopy, 0.0f);
}

TEST_F(CrystalArchiveTest, OldVersionsRead)
{
    struct SCase
    {
        u32 m_Version;
        u32 m_Levels; // level table count expected
        u32 m_LineIds[4];
        u32 m_Orientations[4];
        u32 m_Links;
        f32 m_Weight;    // first smoothing weight
        f32 m_VertexRed; // vertex colour: the body's from version 11, the corners' before
    };
    const SCase cases[] = {
        {6, 3, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0.5f, 0.1f},
        {7, 3, {2, 0, 3, 4}, {1, 0, 1, 1}, 1, 0.5f, 0.1f},
        {9, 3, {2, 0, 3, 4}, {1, 0, 2, 1}, 1, 0.5f, 0.1f},
        {10, 3, {2, 0, 3, 4}, {1, 0, 2, 1}, 1, 0.5f, 0.1f},
        {12, 3, {1, 0, 1, 1}, {0, 0, 2, 1}, 1, 0.5f, 0.9f},
        {13, 1, {1, 0, 1, 1}, {0, 0, 2, 1}, 1, 0.5f, 0.9f},
        {15, 1, {1, 0, 1, 1}, {0, 0, 2, 1}, 1, 0.25f, 0.9f},
        {16, 1, {1, 0, 1, 1}, {0, 0, 2, 1}, 1, 0.25f, 0.9f},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Version);
        std::vector<SOldEdge> edges = SquareEdges;
        // Every case writes edge 1 with edge 0 as its guide, but only bodies from version 14 carry
        // guides, so older versions read back with none.
        edges[1].m_Guide = 0;
        CCrystalMesh mesh;
        ASSERT_TRUE(Read(mesh, OldBody(c.m_Version, ECrystalFace_Quad, edges)));
        ASSERT_EQ(mesh.m_Edges.GetCount(), 4u);
        ASSERT_EQ(mesh.m_Faces.GetCount(), 1u);
        EXPECT_EQ(mesh.m_LodTable.GetCount(), c.m_Levels);
        // Bodies before version 13 have no level data and read back with a three-entry table and
        // default level 4. Newer bodies give the single entry written by OldBody.
        if (c.m_Levels == 3)
        {
            EXPECT_EQ(mesh.m_DefaultSubdivLevel, 4u);
            EXPECT_EQ(mesh.m_LodTable[0].m_Level, 4u);
            EXPECT_EQ(mesh.m_LodTable[2].m_Distance, 192.0f);
        }
        else
        {
            EXPECT_EQ(mesh.m_DefaultSubdivLevel, 3u);
            EXPECT_EQ(mesh.m_LodTable[0].m_Level, 7u);
            EXPECT_EQ(mesh.m_LodTable[0].m_Distance, 32.0f);
        }
        for (u32 e = 0; e < 4; ++e)
        {
            EXPECT_EQ(mesh.m_Edges[e]->m_LineId, c.m_LineIds[e]) << e;
            EXPECT_EQ(mesh.m_Edges[e]->m_Orientation, c.m_Orientations[e]) << e;
            EXPECT_EQ(mesh.m_Edges[e]->m_FaceKeys.GetCount(), 1u);
        }
        // Guides only from version 14.
        EXPECT_EQ(mesh.m_Edges[1]->m_Guide, c.m_Version >= 14 ? mesh.m_Edges[0] : nullptr);
        EXPECT_EQ(mesh.m_Faces[0]->m_SmoothGroup, 0u);
        EXPECT_EQ(mesh.m_Faces[0]->m_SurfaceId, c.m_Version >= 12 ? 5u : 0u);
        EXPECT_EQ(mesh.m_Links.GetCount(), c.m_Links);
        if (c.m_Links)
        {
            EXPECT_EQ(mesh.m_Links[0]->m_VertexCount, 2u);
            EXPECT_EQ(mesh.m_Links[0]->m_Vertices[1], mesh.m_Vertices[3]);
            EXPECT_EQ(mesh.m_Links[0]->m_Id, c.m_Version >= 10 ? 4 : -1);
        }
        ASSERT_GE(mesh.m_SmoothWeights.GetCount(), 1u);
        EXPECT_EQ(mesh.m_SmoothWeights[0], c.m_Weight);
        EXPECT_NEAR(mesh.m_Vertices[0]->m_Color[0], c.m_VertexRed, 1e-6f);
        // A read must leave no change flags set.
        EXPECT_EQ(mesh.m_ChangedFlags, 0u);
    }
}

TEST_F(CrystalArchiveTest, SurfaceIdAllOnesReadAsZero)
{
    CCrystalMesh mesh;
    // A surface id with every bit set is written as the last argument, and the reader must turn it
    // into 0.
    ASSERT_TRUE(Read(mesh, OldBody(16, ECrystalFace_Quad, SquareEdges, 0xFFFFFFFFu)));
    EXPECT_EQ(mesh.m_Faces[0]->m_SurfaceId, 0u);
}

TEST_F(CrystalArchiveTest, GridFlagFromVersionFive)
{
    // Versions 5 and 16 carry the grid flag of 1, so the patch must build a grid. Version 4 has no
    // flag in the body.
    for (u32 version : {4u, 5u, 16u})
    {
        CCrystalMesh mesh;
        ASSERT_TRUE(Read(mesh, OldBody(version, ECrystalFace_QuadPatch, SquareEdges, 5, 1))) << version;
        auto* patch = static_cast<CCrystalQuadPatch*>(mesh.m_Faces[0]);
        if (version == 4)
        {
            // The flag is not in the body: the 1 that follows is read as the
            // first vertex's reserved value and the body ends one word early.
            EXPECT_EQ(patch->GetGrid(), nullptr);
        }
        else
            EXPECT_NE(patch->GetGrid(), nullptr) << version;
    }
}

TEST_F(CrystalArchiveTest, SelfGuidesAndGuideCyclesCleared)
{
    struct SCase
    {
        s32 m_Guides[4];
        u32 m_Cleared;
    };
    const SCase cases[] = {
        {{-1, 1, -1, -1}, 1}, // edge 1 guided by itself
        {{1, 0, -1, -1}, 1},  // two-edge cycle
        {{1, 2, 0, -1}, 1},   // three-edge cycle
        {{1, 2, 3, -1}, 0},   // chain without a cycle
    };
    for (const SCase& c : cases)
    {
        std::vector<SOldEdge> edges = SquareEdges;
        for (u32 e = 0; e < 4; ++e)
            edges[e].m_Guide = c.m_Guides[e];
        // Clears the log collector before each read, so the message check sees only that read's
        // output.
        GetLog().GetCollector().Reset();
        CCrystalMesh mesh;
        ASSERT_TRUE(Read(mesh, OldBody(16, ECrystalFace_QuadPatch, edges)));
        u32 cleared = 0;
        // Counts the edges that were written with a guide and read back without one. In each cycle
        // case one cleared edge is enough to break the cycle, while the plain chain 0, 1, 2, 3
        // keeps every guide.
        for (u32 e = 0; e < 4; ++e)
            cleared += c.m_Guides[e] != -1 && !mesh.m_Edges[e]->m_Guide;
        EXPECT_EQ(cleared, c.m_Cleared);
        // Every chain ends.
        for (CCrystalEdge* edge : mesh.m_Edges)
        {
            u32 steps = 0;
            // Walks at most 10 guide steps from each edge. A chain that reaches 10 would mean a
            // cycle survived the read.
            for (CCrystalEdge* e = edge; e && steps < 10; e = e->m_Guide)
                ++steps;
            EXPECT_LT(steps, 10u);
        }
        const bool logged = std::strstr(GetLog().GetCollector().GetText().GetText(),
                                        "Error : Self guide -> Guide cleaned.") != nullptr;
        // The error line must be logged exactly when some guide was cleared.
        EXPECT_EQ(logged, c.m_Cleared != 0);
    }
}

TEST_F(CrystalArchiveTest, SavedPositionsWrittenLivePositionsKept)
{
    CCrystalMesh a;
    CCrystalMesh b;
    for (CCrystalMesh* mesh : {&a, &b})
        ASSERT_TRUE(Read(*mesh, OldBody(16, ECrystalFace_QuadPatch, SquareEdges)));
    CCrystalLink* la = a.m_Links[0];
    CCrystalLink* lb = b.m_Links[0];
    GmIso4 place = GmIso4Identity;
    place.SetTranslation(0.0f, 0.0f, 0.5f);
    // Connects the two links with b raised 0.5 in z. After Update, a's link vertices sit at a live
    // position off the saved z of 0.
    ASSERT_TRUE(CCrystalLink::Connect(la, GmIso4Identity, lb, place));
    a.Update();
    const GmVec3 live = la->m_Vertices[0]->m_Position;
    ASSERT_NE(live.z, 0.0f);
    CCrystalMesh copy;
    // Writing must store the saved positions, so every vertex of the copy has z 0. Writing must
    // also leave a's live position in place and must not leave its positions swapped.
    ASSERT_TRUE(Read(copy, Write(a)));
    for (const CCrystalVertex* v : copy.m_Vertices)
        EXPECT_EQ(v->m_Position.z, 0.0f);
    EXPECT_EQ(la->m_Vertices[0]->m_Position.z, live.z);
    EXPECT_EQ(la->m_PositionsSwapped, 0u);
}

TEST_F(CrystalArchiveTest, DamagedBodiesRefused)
{
    CCrystalMesh source;
    MakeRandomMesh(source, 99);
    const std::vector<u8> good = Write(source);
    // Overwrites the word at the offset.
    auto patched = [&](u32 offset, u32 value)
    {
        std::vector<u8> bytes = good;
        std::memcpy(&bytes[offset], &value, 4);
        return bytes;
    };
    struct SCase
    {
        const char* m_Name;
        std::vector<u8> m_Bytes;
    };
    // Offset of the edge count: the version word, the default level, the table count and 8 bytes
    // per table entry. For a three-entry table that is 12 + 24 = 36, and the first edge's vertex A
    // follows at 40.
    const u32 edgeCountAt = 4 + 4 + 4 + 8 * source.m_LodTable.GetCount();
    const std::vector<SCase> cases = {
        {"version 17", patched(0, 17)},
        {"huge level table", patched(8, 0x10000000u)},
        {"huge edge count", patched(edgeCountAt, 0xFFFFFFF0u)},
        {"edge vertex out of range", patched(edgeCountAt + 4, 100000)},
        {"truncated", std::vector<u8>(good.begin(), good.begin() + good.size() / 2)},
    };
    for (const SCase& c : cases)
    {
        CCrystalMesh mesh;
        EXPECT_FALSE(Read(mesh, c.m_Bytes)) << c.m_Name;
    }
    // Selections that name missing elements skip them.
    CCrystalMesh withMissing;
    ASSERT_TRUE(Read(withMissing, good));
    CCrystalSelection* selection = withMissing.m_Selections[0];
    // The stray vertex belongs to no vertex list of the mesh, so the writer cannot name it. The
    // read copy keeps only the selection's one real vertex.
    CCrystalVertex* stray = new CCrystalVertex(&withMissing);
    selection->AddVertex(stray);
    CCrystalMesh read;
    ASSERT_TRUE(Read(read, Write(withMissing)));
    EXPECT_EQ(read.m_Selections[0]->m_Vertices.GetCount(), 1u);
    // The stray vertex leaves the selection before it is deleted, so the selection keeps no
    // pointer to freed memory.
    selection->RemoveVertex(stray);
    delete stray;
}

TEST_F(CrystalArchiveTest, DefaultLevelAboveFiveClamped)
{
    CCrystalMesh source;
    source.ResetToDefaultShape();
    std::vector<u8> bytes = Write(source);
    const u32 level = 40;
    // Offset 4 holds the default subdivision level. A value of 40 must read back clamped to 5.
    std::memcpy(&bytes[4], &level, 4);
    CCrystalMesh mesh;
    ASSERT_TRUE(Read(mesh, bytes));
    EXPECT_EQ(mesh.m_DefaultSubdivLevel, 5u);
}
