// Links between crystal meshes: joining, the canonical vertex order,
// stitching in the rebuild pass, and the partner's lifetime.
#include "CrystalTestUtil.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/Log.h"
#include "modeling/CrystalLink.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace CrystalTest;

namespace
{
// Each test runs ModelingStartup in SetUp before it builds any mesh.
class CrystalLinkTest : public ::testing::Test
{
protected:
    void SetUp() override { ModelingStartup(); }
};

// A row of quads of the kind between x0 and x1 in the plane z = 0, one per
// interval of ys; vertex 2i is (x0, ys[i]), vertex 2i + 1 is (x1, ys[i]).
void MakeStrip(CCrystalMesh& mesh, f32 x0, f32 x1, const std::vector<f32>& ys, u32 kind)
{
    // Two records per y value, one for each side. For the four BorderYs this gives eight records,
    // indices 0 to 7.
    std::vector<SCrystalBuiltVertex> records(2 * ys.size());
    for (u32 i = 0; i < ys.size(); ++i)
    {
        for (u32 s = 0; s < 2; ++s)
        {
            SCrystalBuiltVertex& r = records[2 * i + s];
            // s = 0 puts the vertex on x0 and s = 1 puts it on x1, so even indices lie on the x0
            // side and odd ones on the x1 side, which is the layout AddSideLink relies on.
            r.m_Position.Set(s ? x1 : x0, ys[i], 0.0f);
            r.m_Normal.Set(0.0f, 0.0f, 1.0f);
            for (f32& c : r.m_Color)
                c = 1.0f;
        }
    }
    std::vector<u32> corners;
    std::vector<u32> kinds;
    // One quad per pair of neighbouring ys, with corners 2i, 2i + 1 on row i and 2i + 2, 2i + 3 on
    // row i + 1. Four ys give three quads, the face count the tests later expect after Update.
    for (u32 i = 0; i + 1 < ys.size(); ++i)
    {
        for (u32 c : {2 * i, 2 * i + 1, 2 * i + 2, 2 * i + 3})
            corners.push_back(c);
        kinds.push_back(kind);
    }
    // An ASSERT inside a void helper returns only from the helper, so a failed build ends
    // MakeStrip but the calling test goes on.
    ASSERT_TRUE(mesh.MakeFromVertexRecords(u32(records.size()), records.data(), u32(kinds.size()),
                                           corners.data(), kinds.data(), true));
    // The mesh is rebuilt once here, so every strip starts from an updated state before any link
    // is added to it.
    mesh.Update();
}

// A link over the strip's vertices on the side (0: x0, 1: x1), in the
// order the indices give.
CCrystalLink* AddSideLink(CCrystalMesh& mesh, u32 side, const std::vector<u32>& order)
{
    // Index i in order selects vertex 2i + side. With side 1 and {0, 1, 2, 3} that is vertices 1,
    // 3, 5, 7, the x1 border from y = 0 up to y = 7.
    std::vector<CCrystalVertex*> vertices;
    for (u32 i : order)
        vertices.push_back(mesh.m_Vertices[2 * i + side]);
    CCrystalLink* link = mesh.AddLink(-1);
    link->SetLinkVertices(vertices.data(), u32(vertices.size()));
    return link;
}

// A mesh of loose vertices and a link over all of them.
CCrystalLink* AddPointLink(CCrystalMesh& mesh, const std::vector<GmVec3>& points)
{
    std::vector<CCrystalVertex*> vertices;
    for (const GmVec3& p : points)
        vertices.push_back(mesh.AddVertex(p));
    CCrystalLink* link = mesh.AddLink(-1);
    link->SetLinkVertices(vertices.data(), u32(vertices.size()));
    return link;
}

// Copies positions in the mesh's own vertex order. Tests compare two such snapshots index by
// index, so they rely on that order staying the same between the snapshots.
std::vector<GmVec3> Positions(const CCrystalMesh& mesh)
{
    std::vector<GmVec3> out;
    for (const CCrystalVertex* v : mesh.m_Vertices)
        out.push_back(v->m_Position);
    return out;
}

// The gaps 1, 2, 4 leave every border vertex at a different distance from the border's centroid at
// y = 2.75 (2.75, 1.75, 0.25, 4.25), so the canonical order has no ties.
const std::vector<f32> BorderYs = {0.0f, 1.0f, 3.0f, 7.0f};
} // namespace

TEST_F(CrystalLinkTest, ConnectRefusesDifferentCounts)
{
    CCrystalMesh a;
    CCrystalMesh b;
    // Four vertices against five, so the counts differ.
    CCrystalLink* la = AddPointLink(a, {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {7, 0, 0}});
    CCrystalLink* lb = AddPointLink(b, {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {7, 0, 0}, {9, 0, 0}});
    CCrystalMesh empty;
    CCrystalLink* none = empty.AddLink(-1);
    CCrystalLink* none2 = empty.AddLink(-1);
    // The collector is emptied first, so the strstr search below sees only text logged by this
    // Connect call.
    GetLog().GetCollector().Reset();
    EXPECT_FALSE(CCrystalLink::Connect(la, GmIso4Identity, lb, GmIso4Identity));
    EXPECT_NE(std::strstr(GetLog().GetCollector().GetText().GetText(), "Link Error : NbVertex is different"),
              nullptr);
    // A refused join leaves both links unpartnered, with no positions saved and no order taken.
    EXPECT_EQ(la->m_Partner, nullptr);
    EXPECT_EQ(lb->m_Partner, nullptr);
    EXPECT_EQ(la->m_PositionsSaved, 0u);
    EXPECT_EQ(la->m_Ordered, 0u);
    // Links without vertices cannot be joined either.
    EXPECT_FALSE(CCrystalLink::Connect(none, GmIso4Identity, none2, GmIso4Identity));
}

// SetTransforms marks both meshes changed, gives each link the map from its partner's frame into
// its own, and stores the optional plane in A's frame.
TEST_F(CrystalLinkTest, SetTransformsMapsPartnerPointsIntoOwnFrame)
{
    CCrystalMesh a;
    CCrystalMesh b;
    CCrystalLink* la = AddPointLink(a, {{0, 0, 0}});
    CCrystalLink* lb = AddPointLink(b, {{0, 0, 0}});
    GmIso4 placeA = GmIso4Identity;
    placeA.RotateZ(0.5f);
    placeA.SetTranslation(1.0f, 2.0f, 3.0f);
    GmIso4 placeB = GmIso4Identity;
    placeB.RotateX(1.1f);
    placeB.SetTranslation(-4.0f, 0.5f, 2.0f);
    GmIso4 plane = GmIso4Identity;
    plane.SetTranslation(0.0f, 0.0f, 5.0f);
    // a's flags are cleared first, so the ChangedGeometry seen afterwards comes from SetTransforms
    // itself.
    a.m_ChangedFlags = 0;
    CCrystalLink::SetTransforms(la, placeA, lb, placeB, &plane);
    EXPECT_EQ(a.m_ChangedFlags, CCrystalMesh::ChangedGeometry);
    EXPECT_EQ(b.m_ChangedFlags, CCrystalMesh::ChangedGeometry);
    const GmVec3 pointOfB = {0.3f, -1.0f, 2.0f};
    GmVec3 world;
    world.SetTransformed(pointOfB, placeB);
    GmVec3 inA;
    // Mapping a point of B with la's m_FromPartner must match taking it to the world with placeB
    // and then back with the inverse of placeA.
    inA.SetTransformed(pointOfB, la->m_FromPartner);
    GmVec3 expected;
    GmIso4 inverseA;
    inverseA.SetInverse(placeA);
    expected.SetTransformed(world, inverseA);
    ExpectNear(inA, expected, 1e-4f);
    GmVec3 back;
    // lb's map takes the point back to where it started, so on this point the two maps undo each
    // other.
    back.SetTransformed(inA, lb->m_FromPartner);
    ExpectNear(back, pointOfB, 1e-4f);
    ASSERT_NE(la->m_Projection, nullptr);
    GmVec3 planeOrigin;
    // The plane's origin, carried from A's frame through placeA, lands on the plane's world
    // translation (0, 0, 5). So m_Projection holds the plane relative to A rather than to the
    // world.
    planeOrigin.SetTransformed({0, 0, 0}, *la->m_Projection);
    GmVec3 planeWorld;
    planeWorld.SetTransformed(planeOrigin, placeA);
    ExpectNear(planeWorld, {0, 0, 5}, 1e-4f);
    // Passing no plane clears the projection on both links.
    CCrystalLink::SetTransforms(la, placeA, lb, placeB, nullptr);
    EXPECT_EQ(la->m_Projection, nullptr);
    EXPECT_EQ(lb->m_Projection, nullptr);
}

TEST_F(CrystalLinkTest, FourDistancesOrderedByDistance)
{
    // Distances to the centroid (2.75, 0, 0): 4.25, 0.25, 1.75, 2.75.
    for (const std::vector<u32>& order : {std::vector<u32>{0, 1, 2, 3}, {3, 1, 0, 2}, {2, 3, 1, 0}})
    {
        const GmVec3 points[4] = {{7, 0, 0}, {3, 0, 0}, {1, 0, 0}, {0, 0, 0}};
        std::vector<GmVec3> listed;
        for (u32 i : order)
            listed.push_back(points[i]);
        CCrystalMesh a;
        CCrystalMesh b;
        CCrystalLink* la = AddPointLink(a, listed);
        CCrystalLink* lb = AddPointLink(b, listed);
        ASSERT_TRUE(CCrystalLink::Connect(la, GmIso4Identity, lb, GmIso4Identity));
        // The join keeps all four vertices.
        ASSERT_EQ(la->m_VertexCount, 4u);
        // Sorted by rising distance: (3,0,0) at 0.25, (1,0,0) at 1.75, (0,0,0) at 2.75, (7,0,0) at
        // 4.25. All three listing orders must give this same result.
        const GmVec3 expected[4] = {{3, 0, 0}, {1, 0, 0}, {0, 0, 0}, {7, 0, 0}};
        for (u32 i = 0; i < 4; ++i)
            ExpectNear(la->m_Vertices[i]->m_Position, expected[i]);
        // A successful Connect marks the link as ordered.
        EXPECT_EQ(la->m_Ordered, 1u);
    }
}

TEST_F(CrystalLinkTest, EqualDistancesOrderedByDistanceToNearest)
{
    // Distances 1, 2, 2, 3 from the centroid (the origin); of the two at 2,
    // (2, 0, 0) is the nearer to the nearest vertex.
    const f32 h = std::sqrt(0.5f);
    // Squared, p4 lies at (2 + h)^2 + (2 - h)^2 = 8 + 2h^2 = 9 from the origin, so its distance is
    // 3. The four points sum to zero, so the origin is the centroid.
    const GmVec3 p1 = {h, -h, 0}, p2 = {0, 2, 0}, p3 = {2, 0, 0}, p4 = {-2 - h, -2 + h, 0};
    for (const std::vector<GmVec3>& listed :
         {std::vector<GmVec3>{p4, p2, p3, p1}, {p2, p3, p1, p4}, {p1, p2, p3, p4}})
    {
        CCrystalMesh a;
        CCrystalMesh b;
        CCrystalLink* la = AddPointLink(a, listed);
        CCrystalLink* lb = AddPointLink(b, listed);
        ASSERT_TRUE(CCrystalLink::Connect(la, GmIso4Identity, lb, GmIso4Identity));
        // Squared distances from p1 (the nearest, at 1) are 5 - 4h, about 2.17, for p3 and 5 + 4h,
        // about 7.83, for p2. So p3 comes before p2.
        const GmVec3 expected[4] = {p1, p3, p2, p4};
        for (u32 i = 0; i < 4; ++i)
            ExpectNear(la->m_Vertices[i]->m_Position, expected[i]);
    }
}

TEST_F(CrystalLinkTest, TiedAngularKeysKeepEveryVertexOnce)
{
    // A square about its centroid: one distance, equal angular gaps.
    const std::vector<GmVec3> square = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
    CCrystalMesh a;
    CCrystalMesh b;
    CCrystalLink* la = AddPointLink(a, square);
    CCrystalLink* lb = AddPointLink(b, square);
    ASSERT_TRUE(CCrystalLink::Connect(la, GmIso4Identity, lb, GmIso4Identity));
    for (CCrystalLink* link : {la, lb})
    {
        // The pointers are sorted so std::unique can find repeats. unique returning end() together
        // with a size of 4 means each of the four vertices appears exactly once, whatever order
        // the ties took.
        std::vector<CCrystalVertex*> seen(link->m_Vertices.begin(), link->m_Vertices.end());
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
        EXPECT_EQ(seen.size(), 4u);
    }
}

TEST_F(CrystalLinkTest, BordersInDifferentOrdersPairedByPosition)
{
    CCrystalMesh a;
    CCrystalMesh b;
    MakeStrip(a, 0.0f, 1.0f, BorderYs, ECrystalFace_Quad);
    MakeStrip(b, 1.0f, 2.0f, BorderYs, ECrystalFace_Quad);
    // Both borders lie on x = 1. B's list is shuffled to 3, 0, 2, 1, yet after the join the two
    // lists must pair up index by index by position.
    CCrystalLink* la = AddSideLink(a, 1, {0, 1, 2, 3});
    CCrystalLink* lb = AddSideLink(b, 0, {3, 0, 2, 1});
    ASSERT_TRUE(CCrystalLink::Connect(la, GmIso4Identity, lb, GmIso4Identity));
    for (u32 i = 0; i < 4; ++i)
        ExpectNear(la->m_Vertices[i]->m_Position, lb->m_Vertices[i]->m_Position);

    // The same with B's mesh moved rigidly and its list permuted again.
    CCrystalMesh c;
    // c is built in the inverse of place, so placing it with place puts its border back on x = 1
    // in the world, where it meets la's.
    GmIso4 place = GmIso4Identity;
    place.RotateZ(0.7f);
    place.SetTranslation(5.0f, -3.0f, 1.0f);
    GmIso4 inverse;
    inverse.SetInverse(place);
    MakeStrip(c, 1.0f, 2.0f, BorderYs, ECrystalFace_Quad);
    c.TransformVertices(inverse);
    CCrystalLink* lc = AddSideLink(c, 0, {1, 3, 2, 0});
    ASSERT_TRUE(CCrystalLink::Connect(la, GmIso4Identity, lc, place));
    // Joining la to lc detaches lb, so a link keeps at most one partner here.
    EXPECT_EQ(lb->m_Partner, nullptr);
    EXPECT_EQ(la->m_Partner, lc);
    for (u32 i = 0; i < 4; ++i)
    {
        GmVec3 mapped;
        // Carried into A's frame, each of lc's vertices lands on the la vertex at the same index.
        mapped.SetTransformed(lc->m_Vertices[i]->m_Position, la->m_FromPartner);
        ExpectNear(la->m_Vertices[i]->m_Position, mapped, 1e-4f);
    }
    // Rebuilt, the borders still meet in a common frame and each mesh keeps
    // its elements.
    const u32 counts[3] = {a.m_Faces.GetCount(), a.m_Edges.GetCount(), a.m_Vertices.GetCount()};
    a.Update();
    c.Update();
    EXPECT_EQ(a.m_Faces.GetCount(), counts[0]);
    EXPECT_EQ(a.m_Edges.GetCount(), counts[1]);
    EXPECT_EQ(a.m_Vertices.GetCount(), counts[2]);
    // c keeps the three quads MakeStrip gave it.
    EXPECT_EQ(c.m_Faces.GetCount(), 3u);
    for (u32 i = 0; i < 4; ++i)
    {
        GmVec3 mapped;
        mapped.SetTransformed(lc->m_Vertices[i]->m_Position, la->m_FromPartner);
        ExpectNear(la->m_Vertices[i]->m_Position, mapped, 1e-4f);
    }
}

TEST_F(CrystalLinkTest, StitchMovesPatchVertexOntoPlainBorder)
{
    struct SCase
    {
        u32 m_KindA;
        u32 m_KindB;
        // A plain border stays where it is and a patch border moves onto it. Two patch borders
        // meet halfway: (1.0 + 1.2) / 2 = 1.1.
        f32 m_Expected; // x of the joined border in both meshes
    };
    const SCase cases[] = {
        {ECrystalFace_Quad, ECrystalFace_QuadPatch, 1.0f},
        {ECrystalFace_QuadPatch, ECrystalFace_Quad, 1.2f},
        {ECrystalFace_QuadPatch, ECrystalFace_QuadPatch, 1.1f},
    };
    for (const SCase& c : cases)
    {
        CCrystalMesh a;
        CCrystalMesh b;
        MakeStrip(a, 0.0f, 1.0f, BorderYs, c.m_KindA);
        MakeStrip(b, 1.2f, 2.0f, BorderYs, c.m_KindB);
        CCrystalLink* la = AddSideLink(a, 1, {0, 1, 2, 3});
        CCrystalLink* lb = AddSideLink(b, 0, {0, 1, 2, 3});
        // Snapshots taken before the join. After Disconnect both meshes must return to them
        // exactly, with zero tolerance.
        const std::vector<GmVec3> ownA = Positions(a);
        const std::vector<GmVec3> ownB = Positions(b);
        const u32 counts[3] = {a.m_Faces.GetCount(), a.m_Edges.GetCount(), a.m_Vertices.GetCount()};
        ASSERT_TRUE(CCrystalLink::Connect(la, GmIso4Identity, lb, GmIso4Identity));
        a.Update();
        // After stitching, a's rebuild leaves no changed flag, the same counts, and no face or
        // edge created by a link. So stitching only moves existing vertices.
        EXPECT_EQ(a.m_ChangedFlags, 0u);
        EXPECT_EQ(a.m_Faces.GetCount(), counts[0]);
        EXPECT_EQ(a.m_Edges.GetCount(), counts[1]);
        EXPECT_EQ(a.m_Vertices.GetCount(), counts[2]);
        for (const CCrystalFace* face : a.m_Faces)
            EXPECT_EQ(face->m_CreatorLink, nullptr);
        for (const CCrystalEdge* edge : a.m_Edges)
            EXPECT_EQ(edge->m_CreatorLink, nullptr);
        for (u32 i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(la->m_Vertices[i]->m_Position.x, c.m_Expected, 1e-5f);
            // Only a has been rebuilt at this point, yet lb's vertices already sit on the same
            // points as la's.
            ExpectNear(la->m_Vertices[i]->m_Position, lb->m_Vertices[i]->m_Position);
        }
        b.Update();
        EXPECT_EQ(b.m_Faces.GetCount(), 3u);
        for (u32 i = 0; i < 4; ++i)
            ExpectNear(la->m_Vertices[i]->m_Position, lb->m_Vertices[i]->m_Position);

        // Disconnect clears both partners and puts every vertex of both meshes back where it was
        // before Connect.
        CCrystalLink::Disconnect(la, lb);
        EXPECT_EQ(la->m_Partner, nullptr);
        EXPECT_EQ(lb->m_Partner, nullptr);
        const std::vector<GmVec3> backA = Positions(a);
        const std::vector<GmVec3> backB = Positions(b);
        for (u32 i = 0; i < backA.size(); ++i)
            ExpectNear(backA[i], ownA[i], 0.0f);
        for (u32 i = 0; i < backB.size(); ++i)
            ExpectNear(backB[i], ownB[i], 0.0f);
    }
}

TEST_F(CrystalLinkTest, ProjectionMovesBothOntoThePlane)
{
    CCrystalMesh a;
    CCrystalMesh b;
    MakeStrip(a, 0.0f, 1.0f, BorderYs, ECrystalFace_QuadPatch);
    MakeStrip(b, 1.2f, 2.0f, BorderYs, ECrystalFace_QuadPatch);
    CCrystalLink* la = AddSideLink(a, 1, {0, 1, 2, 3});
    CCrystalLink* lb = AddSideLink(b, 0, {0, 1, 2, 3});
    // The plane x = 1.05 (its z axis along x).
    GmIso4 plane = GmIso4Identity;
    // A quarter turn about y carries the plane's z axis onto x. Both patch borders, at 1.0 and
    // 1.2, then end on x = 1.05 instead of on their midpoint 1.1.
    plane.RotateY(1.5707964f);
    plane.SetTranslation(1.05f, 0.0f, 0.0f);
    ASSERT_TRUE(CCrystalLink::Connect(la, GmIso4Identity, lb, GmIso4Identity, &plane));
    // Only a is rebuilt, and both links' vertices already agree on the plane.
    a.Update();
    for (u32 i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(la->m_Vertices[i]->m_Position.x, 1.05f, 1e-4f);
        ExpectNear(la->m_Vertices[i]->m_Position, lb->m_Vertices[i]->m_Position, 1e-4f);
    }
}

TEST_F(CrystalLinkTest, DestroyingAMeshDetachesItsPartner)
{
    CCrystalMesh b;
    MakeStrip(b, 1.2f, 2.0f, BorderYs, ECrystalFace_QuadPatch);
    CCrystalLink* lb = AddSideLink(b, 0, {0, 1, 2, 3});
    // b's own positions, for comparison after its partner is gone.
    const std::vector<GmVec3> ownB = Positions(b);
    {
        CCrystalMesh a;
        MakeStrip(a, 0.0f, 1.0f, BorderYs, ECrystalFace_QuadPatch);
        CCrystalLink* la = AddSideLink(a, 1, {0, 1, 2, 3});
        ASSERT_TRUE(CCrystalLink::Connect(la, GmIso4Identity, lb, GmIso4Identity));
        a.Update();
        b.Update();
    }
    // Destroying a at the end of the scope clears lb's partner and its saved flag, and puts b's
    // vertices back exactly.
    EXPECT_EQ(lb->m_Partner, nullptr);
    EXPECT_EQ(lb->m_PositionsSaved, 0u);
    const std::vector<GmVec3> now = Positions(b);
    for (u32 i = 0; i < now.size(); ++i)
        ExpectNear(now[i], ownB[i], 0.0f);
    // Marking the geometry changed asks for another rebuild, which the detached b must still get
    // through with its three quads.
    b.m_ChangedFlags = CCrystalMesh::ChangedGeometry;
    b.Update();
    EXPECT_EQ(b.m_Faces.GetCount(), 3u);
}

TEST_F(CrystalLinkTest, JoinedMeshWrittenUnstitchedAndJoinedAgain)
{
    CCrystalMesh a;
    CCrystalMesh b;
    MakeStrip(a, 0.0f, 1.0f, BorderYs, ECrystalFace_QuadPatch);
    MakeStrip(b, 1.2f, 2.0f, BorderYs, ECrystalFace_QuadPatch);
    // The shuffled order and the id 7 must both survive the archive, since the copy is found by
    // this id and joined again.
    CCrystalLink* la = AddSideLink(a, 1, {2, 0, 3, 1});
    la->m_Id = 7;
    CCrystalLink* lb = AddSideLink(b, 0, {0, 1, 2, 3});
    const std::vector<GmVec3> ownA = Positions(a);
    ASSERT_TRUE(CCrystalLink::Connect(la, GmIso4Identity, lb, GmIso4Identity));
    a.Update();
    const std::vector<GmVec3> stitched = Positions(a);

    // CloseRead hands the stream back, and the test deletes it.
    CClassicBufferMemory* stream = new CClassicBufferMemory();
    CClassicArchive archive;
    archive.OpenWrite(stream);
    a.Archive(archive);
    archive.CloseWrite();
    // Writing leaves the live positions alone.
    const std::vector<GmVec3> after = Positions(a);
    for (u32 i = 0; i < after.size(); ++i)
        ExpectNear(after[i], stitched[i], 0.0f);

    CCrystalMesh copy;
    archive.OpenRead(stream);
    copy.Archive(archive);
    delete archive.CloseRead();
    // The archive holds a's positions from before stitching (ownA), not the stitched ones.
    const std::vector<GmVec3> read = Positions(copy);
    ASSERT_EQ(read.size(), ownA.size());
    for (u32 i = 0; i < read.size(); ++i)
        ExpectNear(read[i], ownA[i], 0.0f);
    CCrystalLink* lcopy = nullptr;
    ASSERT_TRUE(copy.FindLinkById(7, lcopy));
    // Joining the copy's link to lb takes lb away from la. The copy's rebuild then reproduces the
    // stitched positions within 1e-6.
    ASSERT_TRUE(CCrystalLink::Connect(lcopy, GmIso4Identity, lb, GmIso4Identity));
    EXPECT_EQ(la->m_Partner, nullptr);
    copy.Update();
    const std::vector<GmVec3> again = Positions(copy);
    for (u32 i = 0; i < again.size(); ++i)
        ExpectNear(again[i], stitched[i], 1e-6f);
}

TEST_F(CrystalLinkTest, WeldEdgesRefusesShortEdges)
{
    CCrystalMesh mesh;
    CCrystalVertex* a = mesh.AddVertex({0, 0, 0});
    // The edge is 0.0001 long, shorter than the weld distance of 0.001.
    CCrystalVertex* b = mesh.AddVertex({0.0001f, 0, 0});
    mesh.AddEdge(a, b);
    for (CCrystalEdge* edge : mesh.m_Edges)
        edge->m_Mark = 3;
    // No weld is reported and both vertices remain.
    EXPECT_EQ(mesh.WeldEdges(0.001f), 0u);
    EXPECT_EQ(mesh.m_Vertices.GetCount(), 2u);
}

TEST_F(CrystalLinkTest, CopyFromCopiesFacesEdgesAndData)
{
    CCrystalMesh source;
    source.ResetToDefaultShape();
    // A line id, a reversed orientation, a surface id, and a loose vertex with its own edge, all
    // of which the copy must keep.
    source.m_Edges[0]->m_LineId = 3;
    source.m_Edges[0]->m_Orientation = ECrystalOrientation_BToA;
    source.m_Faces[1]->m_SurfaceId = 9;
    CCrystalVertex* loose = source.AddVertex({5, 5, 5});
    source.AddEdge(source.m_Vertices[0], loose);
    CCrystalMesh copy;
    copy.CopyFrom(source);
    ASSERT_EQ(copy.m_Faces.GetCount(), source.m_Faces.GetCount());
    ASSERT_EQ(copy.m_Vertices.GetCount(), source.m_Vertices.GetCount());
    ASSERT_EQ(copy.m_Edges.GetCount(), source.m_Edges.GetCount());
    EXPECT_EQ(copy.m_Faces[1]->m_SurfaceId, 9u);
    for (u32 k = 0; k < copy.m_Faces.GetCount(); ++k)
        EXPECT_EQ(copy.m_Faces[k]->GetKind(), source.m_Faces[k]->GetKind());
    CCrystalEdge* line = copy.FindEdgeByLineId(3);
    ASSERT_NE(line, nullptr);
    // The copy may store the edge's ends the other way round. So the start position is picked
    // through each edge's own orientation rather than compared field by field.
    const CCrystalEdge* original = source.m_Edges[0];
    // The same direction between positions.
    const GmVec3 from = original->m_Orientation == ECrystalOrientation_AToB ? original->m_VertexA->m_Position
                                                                            : original->m_VertexB->m_Position;
    const GmVec3 copiedFrom = line->m_Orientation == ECrystalOrientation_AToB ? line->m_VertexA->m_Position
                                                                              : line->m_VertexB->m_Position;
    ExpectNear(copiedFrom, from, 0.0f);
}

// A mesh of more than 65535 vertices: the copy's corners past that bound
// name their own vertices, not ones 65536 places earlier.
TEST_F(CrystalLinkTest, CopyFromKeepsCornersPastSixteenBits)
{
    // 2 × 32770 = 65540 vertices and 32769 quads. The last face, index 32768, has corner 3 on
    // vertex 65539, which is records.back().
    constexpr u32 Rows = 32770; // 65540 vertices
    std::vector<SCrystalBuiltVertex> records(2 * Rows);
    for (u32 i = 0; i < records.size(); ++i)
    {
        // x = i & 1 and y = i >> 1 give every vertex its own position, so equal positions identify
        // equal vertices.
        records[i].m_Position.Set(f32(i & 1), f32(i >> 1), 0.0f);
        records[i].m_Normal.Set(0.0f, 0.0f, 1.0f);
    }
    std::vector<u32> corners;
    std::vector<u32> kinds(Rows - 1, ECrystalFace_Quad);
    for (u32 i = 0; i + 1 < Rows; ++i)
        for (u32 c : {2 * i, 2 * i + 1, 2 * i + 2, 2 * i + 3})
            corners.push_back(c);
    CCrystalMesh source;
    ASSERT_TRUE(source.MakeFromVertexRecords(u32(records.size()), records.data(), u32(kinds.size()),
                                             corners.data(), kinds.data(), true));
    ASSERT_GT(source.m_Vertices.GetCount(), 65536u);
    // The last face's corners lie past the 16-bit bound in the source too.
    EXPECT_EQ(source.m_Faces[Rows - 2]->GetCorner(3)->m_Position, records.back().m_Position);

    CCrystalMesh copy;
    copy.CopyFrom(source);
    ASSERT_EQ(copy.m_Faces.GetCount(), source.m_Faces.GetCount());
    ASSERT_EQ(copy.m_Vertices.GetCount(), source.m_Vertices.GetCount());
    EXPECT_EQ(copy.m_Edges.GetCount(), source.m_Edges.GetCount());
    // Counts corners whose position in the copy differs from the source face's corner at the same
    // index.
    u32 misplaced = 0;
    for (u32 k = 0; k < copy.m_Faces.GetCount(); ++k)
        for (u32 m = 0; m < 4; ++m)
            if (!(copy.m_Faces[k]->GetCorner(m)->m_Position == source.m_Faces[k]->GetCorner(m)->m_Position))
                ++misplaced;
    EXPECT_EQ(misplaced, 0u);
    EXPECT_EQ(copy.m_Faces[Rows - 2]->GetCorner(3)->m_Position, records.back().m_Position);
}

TEST_F(CrystalLinkTest, LinkVerticesOutliveRemovedEdges)
{
    CCrystalMesh mesh;
    CCrystalVertex* a = mesh.AddVertex({0, 0, 0});
    CCrystalVertex* b = mesh.AddVertex({1, 0, 0});
    CCrystalVertex* c = mesh.AddVertex({2, 0, 0});
    CCrystalEdge* ab = mesh.AddEdge(a, b);
    mesh.AddEdge(b, c);
    CCrystalLink* link = mesh.AddLink(-1);
    CCrystalVertex* held[1] = {a};
    // The link holds a, which will soon have no edge.
    link->SetLinkVertices(held, 1);
    mesh.RemoveEdge(ab);
    mesh.RemoveUnusedVertices();
    // a stays for the link; b still has an edge.
    ASSERT_EQ(mesh.m_Vertices.GetCount(), 3u);
    // a is still the mesh's first vertex and the same object the link holds.
    EXPECT_EQ(mesh.m_Vertices[0], link->m_Vertices[0]);
    mesh.RemoveLink(link);
    // Once the link is removed, a is unused and goes, leaving b and c.
    mesh.RemoveUnusedVertices();
    EXPECT_EQ(mesh.m_Vertices.GetCount(), 2u);
}
