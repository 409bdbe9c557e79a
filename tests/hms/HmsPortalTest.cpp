/*
 * Checks CHmsPortal's geometry and links. Tests cover the frame, half sizes and plane derived from
 * a polygon, crossing within five units behind the rectangle, mirror and paired transfers,
 * visibility and frustum narrowing from a camera, vertex welding, and CHmsPortalProperty copying.
 * SPortalFixture places an item with one corpus in a new zone and attaches a portal to that item
 * and to a polygon solid's tree, and its destructor detaches the portal. Zone-space results are
 * read through the carrier corpus, so moving that corpus moves the opening.
 */
#include "hms/HmsPortal.h"
#include "geometry/GmFrustum.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsExpectNear.h"
#include "hms/HmsItem.h"
#include "hms/HmsPortalProperty.h"
#include "hms/HmsPortalWorld.h"
#include "hms/HmsZone.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualVertexs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Applies iso to a single point through SetTransformed, so transfers can be checked on positions.
GmVec3 Apply(const GmIso4& iso, const GmVec3& p)
{
    GmVec3 out;
    out.SetTransformed(p, iso);
    return out;
}

// The square 0..2 x 0..2 in the plane z = 0, facing +z.
const std::vector<GmVec3>& s_Square = UnitSquarePolygon();

// A solid whose root tree holds the polygon, an item placing it with one
// corpus at a location, and the portal attached to both.
struct SPortalFixture
{
    // The item is added to the zone before Attach, which gives the item the corpus the portal then
    // reads as its carrier.
    explicit SPortalFixture(const std::vector<GmVec3>& polygon, const GmIso4& location = GmIso4Identity)
    {
        m_Solid = NewPolygonSolid(polygon);
        m_Zone = new CHmsZone;
        m_Item = new CHmsItem;
        m_Zone->AddItem(m_Item.Get(), location);
        m_Portal = new CHmsPortal;
        m_Portal->Attach(m_Item.Get(), m_Solid->GetTree());
    }
    // The portal is detached before the members' references are released in reverse declaration
    // order.
    ~SPortalFixture() { m_Portal->Detach(); }

    CMwNodRef<CHmsZone> m_Zone;
    CMwNodRef<CPlugSolid> m_Solid;
    CMwNodRef<CHmsItem> m_Item;
    CMwNodRef<CHmsPortal> m_Portal;
};
} // namespace

// The wall lies at x = 5, spans z 0..4 and y 0..2, and has its normal along -x. Its centre is (5,
// 1, 2), its half width is 4 / 2 = 2, and its half height is 2 / 2 = 1. The plane is n·p + D = 0,
// which gives -5 + 5 = 0 and so D = 5.
TEST(HmsPortal, FramesOfVerticalAndHorizontalPolygons)
{
    CMwNodRef<CHmsPortal> portal(new CHmsPortal);
    // A vertical square: y is world up, x lies in the plane.
    const GmVec3 wall[] = {{5.f, 0.f, 0.f}, {5.f, 0.f, 4.f}, {5.f, 2.f, 4.f}, {5.f, 2.f, 0.f}};
    ASSERT_TRUE(portal->ComputePlaneFromPositions(wall, 4));
    const GmMat3& r = portal->GetLocalFrame().m_Rot;
    ExpectNear(r.GetColumn(1), {0.f, 1.f, 0.f});
    ExpectNear(r.GetColumn(2), {-1.f, 0.f, 0.f});
    // Traced: (0, 1, 0) × (-1, 0, 0) = (0, 0, 1).
    ExpectNear(r.GetColumn(0), {0.f, 0.f, 1.f}); // x = y x n
    ExpectNear(portal->GetLocalFrame().m_Trans, {5.f, 1.f, 2.f});
    EXPECT_NEAR(2.f, portal->GetHalfWidth(), 1e-5f);
    EXPECT_NEAR(1.f, portal->GetHalfHeight(), 1e-5f);
    EXPECT_NEAR(5.f, portal->GetPlane().m_D, 1e-5f);

    // A horizontal polygon keeps its first edge (after a repeated first
    // vertex) as its x axis.
    const f32 c = std::sqrt(0.5f);
    const GmVec3 floor[] = {
        {0.f, 3.f, 0.f}, {0.f, 3.f, 0.f}, {1.f, 3.f, 1.f}, {0.f, 3.f, 2.f}, {-1.f, 3.f, 1.f}};
    // The repeated vertex is skipped, so the first edge runs from (0, 3, 0) to (1, 3, 1),
    // normalised to (c, 0, c). Projected on that axis, the corners span 0..2c about the centre (0,
    // 3, 1), which gives a half width of c.
    ASSERT_TRUE(portal->ComputePlaneFromPositions(floor, 5));
    ExpectNear(portal->GetLocalFrame().m_Rot.GetColumn(0), {c, 0.f, c});
    ExpectNear(portal->GetLocalFrame().m_Rot.GetColumn(2), {0.f, -1.f, 0.f});
    ExpectNear(portal->GetLocalFrame().m_Trans, {0.f, 3.f, 1.f});
    EXPECT_NEAR(c, portal->GetHalfWidth(), 1e-5f);
}

TEST(HmsPortal, DegeneratePolygonHasNoFrameAndNothingCrossesIt)
{
    // The cases are an empty polygon, three coincident points and four collinear points, and none
    // of them defines a plane.
    const std::vector<std::vector<GmVec3>> cases = {
        {},
        {{1.f, 1.f, 1.f}, {1.f, 1.f, 1.f}, {1.f, 1.f, 1.f}},
        {{0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {2.f, 0.f, 0.f}, {3.f, 0.f, 0.f}},
    };
    for (const std::vector<GmVec3>& polygon : cases)
    {
        SCOPED_TRACE(polygon.size());
        SPortalFixture f(polygon);
        EXPECT_FALSE(f.m_Portal->HasFrame());
        EXPECT_EQ(0.f, f.m_Portal->GetHalfWidth());
        EXPECT_EQ(0.f, f.m_Portal->GetHalfHeight());
        EXPECT_FALSE(f.m_Portal->IsCrossedBy({0.f, 0.f, -1.f}));
        GmFrustum frustum{};
        frustum.SetPerspective(-1.f, -1.f, 1.f, 1.f, 0.1f, 100.f);
        // inOpening starts true to show that IsVisibleFrom writes false into it instead of leaving
        // it untouched.
        bool inOpening = true;
        EXPECT_FALSE(f.m_Portal->IsVisibleFrom(frustum, GmIso4Identity, inOpening));
        EXPECT_FALSE(inOpening);
    }
}

TEST(HmsPortal, CarrierIsTheItemsFirstCorpusAtEveryUse)
{
    GmIso4 moved = GmIso4Identity;
    moved.m_Trans = {0.f, 0.f, 10.f};
    SPortalFixture f(s_Square, moved);
    EXPECT_EQ(f.m_Item->GetCorpus(0), f.m_Portal->GetCarrierCorpus());
    // The item's corpus is moved by z = 10, so the opening centre (1, 1, 0) becomes (1, 1, 10).
    // With the normal along +z, 10 + D = 0 gives D = -10.
    ExpectNear(f.m_Portal->GetOpeningInZone().m_Trans, {1.f, 1.f, 10.f});
    GmPlane plane;
    f.m_Portal->GetPlaneInZone(plane);
    EXPECT_NEAR(-10.f, plane.m_D, 1e-5f);
    // The carrier's location is read through the corpus, never kept.
    f.m_Item->GetCorpus(0)->SetLocation(GmIso4Identity, 0);
    ExpectNear(f.m_Portal->GetOpeningInZone().m_Trans, {1.f, 1.f, 0.f});

    // An item with no corpus, attached with a null tree, gives the portal no carrier and no zone.
    CMwNodRef<CHmsItem> bare(new CHmsItem);
    CMwNodRef<CHmsPortal> portal(new CHmsPortal);
    portal->Attach(bare.Get(), nullptr);
    EXPECT_EQ(nullptr, portal->GetCarrierCorpus());
    EXPECT_EQ(nullptr, portal->GetZone());
    portal->Detach();
}

TEST(HmsPortal, CrossingNeedsDepthUnderFiveInsideTheRectangle)
{
    SPortalFixture f(s_Square);
    const struct
    {
        GmVec3 m_Position;
        bool m_Crossed;
    } cases[] = {
        {{1.f, 1.f, -4.9f}, true},  {{1.f, 1.f, -5.f}, false}, {{1.f, 1.f, -5.1f}, false},
        {{1.f, 1.f, 0.f}, false},   {{1.f, 1.f, 0.5f}, false}, {{2.f, 1.f, -1.f}, false},
        {{1.9f, 0.1f, -1.f}, true}, {{1.f, 2.f, -1.f}, false}, {{3.f, 1.f, -1.f}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_Position.x + c.m_Position.y * 10.f + c.m_Position.z * 100.f);
        EXPECT_EQ(c.m_Crossed, f.m_Portal->IsCrossedBy(c.m_Position));
    }
}

TEST(HmsPortal, SelfLinkIsAMirrorAndLinkedPairTurnsHalfAboutY)
{
    SPortalFixture mirror(s_Square);
    // Linking a portal to itself makes it a mirror that reflects z about its plane, so (0.5, 1.5,
    // 2) maps to (0.5, 1.5, -2). Transferring a location through it sets the parity to 1 and
    // mirrors the rotation.
    mirror.m_Portal->LinkTo(mirror.m_Portal.Get());
    EXPECT_TRUE(mirror.m_Portal->IsMirror());
    EXPECT_EQ(mirror.m_Portal.Get(), mirror.m_Portal->GetLinkedPortal());
    ExpectNear(Apply(mirror.m_Portal->GetTransfer(), {0.5f, 1.5f, 2.f}), {0.5f, 1.5f, -2.f});
    u32 parity = 0;
    GmIso4 location = GmIso4Identity;
    mirror.m_Portal->TransferLocationInPlace(location, parity);
    EXPECT_EQ(1u, parity);
    EXPECT_TRUE(location.m_Rot.IsMirror());

    // The other opening faces -x at x = 20 in its zone.
    GmIso4 turned = GmIso4Identity;
    // The quarter turn about y at x = 20 makes B's opening face -x.
    turned.RotateY(1.5707964f);
    turned.m_Trans = {20.f, 0.f, 0.f};
    SPortalFixture a(s_Square);
    SPortalFixture b(s_Square, turned);
    CHmsPortal::LinkBoth(a.m_Portal.Get(), b.m_Portal.Get());
    EXPECT_FALSE(a.m_Portal->IsMirror());
    EXPECT_FALSE(b.m_Portal->IsMirror());
    EXPECT_EQ(a.m_Portal.Get(), b.m_Portal->GetLinkedPortal());
    const GmIso4 opening = b.m_Portal->GetOpeningInZone();
    const GmVec3 bNormal = opening.m_Rot.GetColumn(2);
    const GmVec3 bX = opening.m_Rot.GetColumn(0);
    // Half a unit in front of A, 0.25 along A's x: half a unit behind B,
    // 0.25 along B's -x.
    const GmVec3 carried = Apply(a.m_Portal->GetTransfer(), {1.25f, 1.f, 0.5f});
    ExpectNear(carried, opening.m_Trans - bNormal * 0.5f - bX * 0.25f);
    // The other side carries it back.
    ExpectNear(Apply(b.m_Portal->GetTransfer(), carried), {1.25f, 1.f, 0.5f});
    GmIso4 pairLocation = GmIso4Identity;
    u32 pairParity = 0;
    a.m_Portal->TransferLocationInPlace(pairLocation, pairParity);
    // A linked pair that is not a mirror leaves the parity at 0 and the rotation unmirrored.
    EXPECT_EQ(0u, pairParity);
    EXPECT_FALSE(pairLocation.m_Rot.IsMirror());
}

TEST(HmsPortal, VisibilityFromEyeBehindInOpeningAndAway)
{
    SPortalFixture f(s_Square);
    GmFrustum frustum{};
    frustum.SetPerspective(-1.f, -1.f, 1.f, 1.f, 0.1f, 100.f);
    // Builds a view matrix by turning a camera by yaw about y, placing it at eye, and inverting
    // the result.
    auto view = [](f32 yaw, const GmVec3& eye)
    {
        GmIso4 camera = GmIso4Identity;
        camera.RotateY(yaw);
        camera.m_Trans = eye;
        GmIso4 v;
        v.SetInverse(camera);
        return v;
    };
    const f32 pi = 3.14159265f;
    struct
    {
        const char* m_Name;
        GmIso4 m_View;
        bool m_Visible;
        bool m_InOpening;
    } cases[] = {
        // The camera looks along its +z; the portal faces +z, so a camera
        // in front looks along -z (yaw pi) to face it.
        {"in front, facing it", view(pi, {1.f, 1.f, 5.f}), true, false},
        {"behind", view(pi, {1.f, 1.f, -0.01f}), false, false},
        {"in the opening, facing it", view(pi, {1.f, 1.f, 0.05f}), true, true},
        {"in the opening, turned 60 degrees", view(pi + pi / 3.f, {1.f, 1.f, 0.05f}), true, false},
        {"in front, looking away", view(0.f, {1.f, 1.f, 5.f}), false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        bool inOpening = false;
        EXPECT_EQ(c.m_Visible, f.m_Portal->IsVisibleFrom(frustum, c.m_View, inOpening));
        EXPECT_EQ(c.m_InOpening, inOpening);
    }
}

TEST(HmsPortal, ProjectToScreenNarrowsOrOpensTheFrustum)
{
    SPortalFixture f(s_Square);
    GmIso4 camera = GmIso4Identity;
    camera.RotateY(3.14159265f);
    camera.m_Trans = {1.f, 1.f, 4.f};
    GmIso4 view;
    view.SetInverse(camera);
    GmFrustum frustum{};
    frustum.SetPerspective(-1.f, -1.f, 1.f, 1.f, 0.1f, 100.f);
    // Traced: the camera at z = 4 faces the square, whose corners lie ±1 off-axis at depth 4. That
    // gives slopes of ±1 / 4 = ±0.25, and the near plane moves out to 4.
    EXPECT_TRUE(f.m_Portal->ProjectToScreen(view, frustum));
    EXPECT_NEAR(-0.25f, frustum.m_MinSlopeX, 1e-5f);
    EXPECT_NEAR(0.25f, frustum.m_MaxSlopeX, 1e-5f);
    EXPECT_NEAR(-0.25f, frustum.m_MinSlopeY, 1e-5f);
    EXPECT_NEAR(4.f, frustum.m_Near, 1e-5f);

    // Close and oblique: the corners at x = 2 lie nearer than the near
    // plane; the bound on the side the normal points away from opens.
    camera = GmIso4Identity;
    camera.RotateY(-2.3561945f);
    camera.m_Trans = {2.05f, 1.f, 0.02f};
    view.SetInverse(camera);
    GmFrustum partly{};
    partly.SetPerspective(-1.f, -1.f, 1.f, 1.f, 0.1f, 100.f);
    EXPECT_TRUE(f.m_Portal->ProjectToScreen(view, partly));
    const f32 nx = view.m_Rot.GetColumn(2).x; // the normal (0, 0, 1) in camera space
    ASSERT_GT(std::fabs(nx), 0.00001f);
    // Which x bound reopens to the full slope of ±1 depends on the sign of the normal's x in
    // camera space. The y bounds and the near distance of 0.1 stay as set.
    EXPECT_EQ(nx < 0.f ? 1.f : -1.f, nx < 0.f ? partly.m_MaxSlopeX : partly.m_MinSlopeX);
    EXPECT_NEAR(0.1f, partly.m_Near, 1e-6f);
    EXPECT_EQ(-1.f, partly.m_MinSlopeY);
    EXPECT_EQ(1.f, partly.m_MaxSlopeY);

    // Every corner behind the near plane: unchanged.
    camera.m_Trans = {1.f, 1.f, -3.f};
    view.SetInverse(camera);
    GmFrustum all{};
    all.SetPerspective(-1.f, -1.f, 1.f, 1.f, 0.1f, 100.f);
    const GmFrustum before = all;
    EXPECT_TRUE(f.m_Portal->ProjectToScreen(view, all));
    // With every corner behind the near plane, the call still returns true and leaves every byte
    // of the frustum as it was.
    EXPECT_EQ(0, std::memcmp(&before, &all, sizeof(GmFrustum)));
}

TEST(HmsPortal, WeldAveragesNearestVertices)
{
    SPortalFixture a(s_Square);
    std::vector<GmVec3> shifted = s_Square;
    for (GmVec3& p : shifted)
        p += {0.1f, 0.f, 0.2f};
    // B's vertices are A's shifted by (0.1, 0, 0.2). Welding moves each pair of nearest vertices
    // to their average, A + (0.05, 0, 0.1), in both visuals.
    SPortalFixture b(shifted);
    a.m_Portal->WeldToPortal(b.m_Portal.Get());
    auto* va = static_cast<CPlugVisualVertexs*>(a.m_Portal->GetVisual());
    auto* vb = static_cast<CPlugVisualVertexs*>(b.m_Portal->GetVisual());
    for (u32 i = 0; i < 4; ++i)
    {
        ExpectNear(va->GetVertices()[i].m_Position, s_Square[i] + GmVec3{0.05f, 0.f, 0.1f});
        ExpectNear(vb->GetVertices()[i].m_Position, va->GetVertices()[i].m_Position);
    }
    // A portal without a visual welds nothing.
    CMwNodRef<CHmsPortal> empty(new CHmsPortal);
    // A portal with no visual welds nothing in either direction, so A's first vertex stays at its
    // welded (0.05, 0, 0.1).
    empty->WeldToPortal(a.m_Portal.Get());
    a.m_Portal->WeldToPortal(empty.Get());
    ExpectNear(va->GetVertices()[0].m_Position, {0.05f, 0.f, 0.1f});
}

TEST(HmsPortal, PropertyCopiesAndComparesItsFourFields)
{
    CMwNodRef<CHmsPortal> p1(new CHmsPortal);
    CMwNodRef<CHmsPortalProperty> a(new CHmsPortalProperty);
    CMwNodRef<CHmsPortalProperty> b(new CHmsPortalProperty);
    a->SetPortal1(p1.Get());
    a->SetVisibility(true);
    // Setting portal 1 and the visibility on a makes it differ from the default b, and CopyFields
    // makes them compare equal again.
    EXPECT_FALSE(a->HasSameFields(*b));
    b->CopyFields(*a);
    EXPECT_TRUE(a->HasSameFields(*b));
    EXPECT_EQ(p1.Get(), b->GetPortal1());
    // The count of 3 is the test's own reference plus one from each of the two properties naming
    // p1.
    EXPECT_EQ(3u, p1->GetRefCount());
}
