// Segments, screen rectangles, oriented boxes and view volumes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "geometry/GmBox.h"
#include "geometry/GmBoxOriented.h"
#include "geometry/GmFrustum.h"
#include "geometry/GmIntersect.h"
#include "geometry/GmIso4.h"
#include "geometry/GmRect.h"
#include "geometry/GmSegment2.h"
#include "geometry/GmSegment3.h"
#include "geometry/GmVec4.h"
#include "geometry/GmViewVolume.h"

#include "GmExpectNear.h"

namespace
{
void ExpectRect(const GmRect& r, f32 x0, f32 y0, f32 x1, f32 y1)
{
    EXPECT_NEAR(r.m_X0, x0, kGmTol);
    EXPECT_NEAR(r.m_Y0, y0, kGmTol);
    EXPECT_NEAR(r.m_X1, x1, kGmTol);
    EXPECT_NEAR(r.m_Y1, y1, kGmTol);
}

GmIso4 Placed(f32 x, f32 y, f32 z, f32 angleZ = 0)
{
    GmIso4 iso = GmIso4Identity;
    iso.RotateZ(angleZ);
    iso.m_Trans.Set(x, y, z);
    return iso;
}
} // namespace

// ---------------------------------------------------------------- segments

TEST(GmSegment3, ParameterAndDistance)
{
    GmSegment3 seg;
    seg.SetFromPoints({0, 0, 0}, {10, 0, 0});
    EXPECT_EQ(seg.m_Length, 10);
    ExpectVec(seg.m_Direction, 1, 0, 0);
    EXPECT_EQ(seg.GetParameter({-5, 3, 0}), 0);
    EXPECT_EQ(seg.GetParameter({4, 3, 0}), 4);
    EXPECT_EQ(seg.GetParameter({20, 0, 0}), 10);
    EXPECT_EQ(seg.GetSquaredDistance({4, 3, 0}), 9);
    EXPECT_EQ(seg.GetSquaredDistance({-3, 4, 0}), 25);
    EXPECT_EQ(seg.GetSquaredDistance({13, 0, 4}), 25);
    GmVec3 p;
    EXPECT_EQ(&seg.GetPoint(2.5f, p), &p);
    ExpectVec(p, 2.5f, 0, 0);

    // A zero-length segment keeps its previous direction and acts as its start point.
    seg.SetFromPoints({1, 1, 1}, {1, 1, 1});
    EXPECT_EQ(seg.m_Length, 0);
    ExpectVec(seg.m_Direction, 1, 0, 0);
    EXPECT_EQ(seg.GetParameter({5, 1, 1}), 0);
    EXPECT_EQ(seg.GetSquaredDistance({1, 3, 1}), 4);

    // The threshold is on the length, not its square: 1e-6 long (squared
    // 1e-12, below GmEpsilon) still gives a direction.
    seg.SetFromPoints({0, 0, 0}, {0, 10, 0});
    seg.SetFromPoints({0, 0, 0}, {1e-6f, 0, 0});
    ExpectVec(seg.m_Direction, 1, 0, 0);
}

TEST(GmSegment2, Direction)
{
    GmVec2 dir;
    f32 length = 0;
    GmSegment2(1, 1, 4, 5).GetDirection(dir, length);
    EXPECT_FLOAT_EQ(length, 5);
    EXPECT_FLOAT_EQ(dir.x, 0.6f);
    EXPECT_FLOAT_EQ(dir.y, 0.8f);

    GmSegment2(2, 3, 2, 3).GetDirection(dir, length);
    EXPECT_EQ(length, 0.00001f);
    EXPECT_EQ(dir.x, 0);
    EXPECT_EQ(dir.y, 0);
}

// ---------------------------------------------------------------- rectangles

TEST(GmRect, IntersectsSegment)
{
    const GmRect r = {0, 0, 1, 1};
    struct Case
    {
        const char* name;
        GmVec2 a, b;
        bool hit;
    };
    const Case cases[] = {
        {"crossing left to right", {-1, 0.5f}, {2, 0.5f}, true},
        {"above, level", {-1, 2}, {2, 2}, false},
        {"left, rising", {-1, 0.5f}, {-0.5f, 3}, false},
        {"one end inside", {0.5f, 0.5f}, {5, 5}, true},
        {"one end on the border", {1, 0.2f}, {3, 3}, true},
        {"crossing bottom to top", {0.5f, -1}, {0.5f, 2}, true},
        {"from above, out through the right", {0.5f, 2}, {1.5f, -1}, true},
        {"from above, passing right of it", {0.5f, 2}, {3, 0.5f}, false},
        {"from beside, passing below it", {-0.5f, -2}, {2, 0.6f}, false},
        {"touching a corner", {-1, 1}, {1, -1}, true},
        {"corner to opposite corner", {-1, -1}, {2, 2}, true},
        {"corner region to the region above", {-2, -0.5f}, {0.5f, 3}, false},
        {"opposite corner regions, in through the bottom", {-0.5f, -1}, {2, 3}, true},
        {"opposite corner regions, in through the left", {-1, -0.5f}, {2, 3}, true},
        {"opposite corner regions, missing", {-3, -0.5f}, {1.5f, 4}, false},
        {"point outside", {2, 2}, {2, 2}, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(r.IntersectsSegment(c.a, c.b), c.hit) << c.name;
        EXPECT_EQ(r.IntersectsSegment(c.b, c.a), c.hit) << c.name << " (reversed)";
    }
}

TEST(GmRect, IntersectsTriangle)
{
    const GmRect r = {0, 0, 1, 1};
    u32 inside = 9;
    f32 u = -9, v = -9;
    u32 solved = 9;

    // The triangle holds the centre (0.5, 0.5) at u = v = 0.375.
    EXPECT_TRUE(r.IntersectsTriangle({-1, -1}, {3, -1}, {-1, 3}, inside, &u, &v, &solved));
    EXPECT_EQ(inside, 1u);
    EXPECT_FLOAT_EQ(u, 0.375f);
    EXPECT_FLOAT_EQ(v, 0.375f);
    EXPECT_EQ(solved, 1u);

    // A small triangle inside, away from the centre: an edge lies inside.
    EXPECT_TRUE(r.IntersectsTriangle({0.1f, 0.1f}, {0.3f, 0.1f}, {0.1f, 0.3f}, inside, &u, &v, &solved));
    EXPECT_EQ(inside, 0u);
    EXPECT_EQ(solved, 1u);
    // With edge coordinates: the centre's foot on edge p0-p1 lies past p1 (t = 2, clamped).
    EXPECT_TRUE(
        r.IntersectsTriangle({0.1f, 0.1f}, {0.3f, 0.1f}, {0.1f, 0.3f}, inside, &u, &v, &solved, true));
    EXPECT_FLOAT_EQ(u, 1);
    EXPECT_FLOAT_EQ(v, 0);

    // Only edge p2-p1 (x = 0.2) crosses; the centre's foot on it is halfway.
    u = v = -9;
    EXPECT_TRUE(r.IntersectsTriangle({-3, 0.5f}, {0.2f, 2}, {0.2f, -1}, inside, &u, &v, &solved, true));
    EXPECT_EQ(inside, 0u);
    EXPECT_FLOAT_EQ(u, 0.5f);
    EXPECT_FLOAT_EQ(v, 0.5f);
    // Only edge p0-p2 crosses (the same triangle listed from its top corner).
    EXPECT_TRUE(r.IntersectsTriangle({0.2f, 2}, {-3, 0.5f}, {0.2f, -1}, inside, &u, &v, &solved, true));
    EXPECT_EQ(inside, 0u);
    EXPECT_FLOAT_EQ(u, 0);
    EXPECT_FLOAT_EQ(v, 0.5f);

    // Apart.
    EXPECT_FALSE(r.IntersectsTriangle({2, 2}, {3, 2}, {2, 3}, inside, &u, &v, &solved));
    EXPECT_EQ(inside, 0u);

    // A flat triangle cannot be solved but its edges still cross.
    EXPECT_TRUE(r.IntersectsTriangle({-1, 0.5f}, {2, 0.5f}, {0.5f, 0.5f}, inside, &u, &v, &solved));
    EXPECT_EQ(inside, 0u);
    EXPECT_EQ(solved, 0u);

    // The optional outputs may be left out.
    EXPECT_TRUE(r.IntersectsTriangle({-1, -1}, {3, -1}, {-1, 3}, inside));
    EXPECT_TRUE(r.IntersectsTriangle({0.1f, 0.1f}, {0.3f, 0.1f}, {0.1f, 0.3f}, inside, nullptr, nullptr,
                                     nullptr, true));
}

TEST(GmRect, ProjectOnEdge)
{
    f32 t = -9;
    EXPECT_TRUE(GmProjectOnEdge({0, 0}, {2, 0}, {1, 5}, t));
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_TRUE(GmProjectOnEdge({0, 0}, {2, 0}, {-2, 1}, t));
    EXPECT_FLOAT_EQ(t, -1);
    t = -9;
    EXPECT_FALSE(GmProjectOnEdge({1, 1}, {1, 1}, {3, 3}, t));
    EXPECT_EQ(t, -9);
}

TEST(GmRect, NormalizePoints)
{
    GmVec2 points[3] = {{1, 1}, {3, 2}, {2, 5}};
    GmRect r;
    EXPECT_EQ(r.NormalizePoints(3, points), 3u);
    ExpectRect(r, 1, 1, 3, 5);
    // Height 4 is the larger side: s = 1/4.
    EXPECT_FLOAT_EQ(points[0].x, 0);
    EXPECT_FLOAT_EQ(points[1].x, 0.5f);
    EXPECT_FLOAT_EQ(points[1].y, 0.25f);
    EXPECT_FLOAT_EQ(points[2].y, 1);

    // On a vertical line the height alone gives the scale.
    GmVec2 line[2] = {{2, 1}, {2, 5}};
    r.NormalizePoints(2, line);
    EXPECT_EQ(line[1].x, 0);
    EXPECT_FLOAT_EQ(line[1].y, 1);

    // All on one spot: no finite scale, the points collapse onto the origin.
    GmVec2 spot[2] = {{2, 3}, {2, 3}};
    r.NormalizePoints(2, spot);
    ExpectRect(r, 2, 3, 2, 3);
    for (const GmVec2& p : spot)
    {
        EXPECT_EQ(p.x, 0);
        EXPECT_EQ(p.y, 0);
    }
}

TEST(GmRect, ProjectedRectOfABox)
{
    GmFrustum f;
    f.SetPerspective(-1, -1, 1, 1, 1, 10);
    GmRect r;
    GmBox::GetProjectedRect(Box(0, 0, 5, 1, 1, 1), f, r);
    ExpectRect(r, -0.25f, -0.25f, 0.25f, 0.25f);

    // Wholly nearer than near, or beyond far (touching counts as outside): empty.
    const GmBox outside[] = {Box(0, 0, 0.5f, 0.5f, 0.5f, 0.5f), Box(0, 0, 12, 1, 1, 1),
                             Box(0, 0, 11, 1, 1, 1)};
    for (const GmBox& box : outside)
    {
        r = {-5, -5, 5, 5};
        GmBox::GetProjectedRect(box, f, r);
        ExpectRect(r, 1, 1, 0, 0);
    }

    // Straddling near: measured from the near plane, not from z = 0.
    GmBox::GetProjectedRect(Box(0, 0, 1, 1, 1, 1), f, r);
    ExpectRect(r, -1, -1, 1, 1);

    // Right of the axis: the near edge is divided by the far depth.
    // An off-centre window x/z in [0, 2] recentres the result.
    GmBox::GetProjectedRect(Box(3, -3, 5, 1, 1, 1), f, r);
    ExpectRect(r, 2.0f / 6, -1, 1, -2.0f / 6);
    f.SetPerspective(0, -1, 2, 1, 1, 10);
    GmBox::GetProjectedRect(Box(3, 0, 5, 1, 1, 1), f, r);
    ExpectRect(r, 2.0f / 6 - 1, -0.25f, 0, 0.25f);

    GmFrustum o;
    o.SetOrtho(Box(0, 0, 5, 2, 1, 5));
    GmBox::GetProjectedRect(Box(1, 0.5f, 5, 1, 0.5f, 1), o, r);
    ExpectRect(r, 0, 0, 1, 1);
    GmBox::GetProjectedRect(Box(0, 0, 11, 1, 1, 1), o, r);
    ExpectRect(r, 1, 1, 0, 0);
}

// ---------------------------------------------------------------- oriented boxes

TEST(GmBoxOriented, FromBoxAndContains)
{
    GmBoxOriented obox;
    obox.SetFromBox(Box(1, 2, 3, 4, 5, 6));
    EXPECT_TRUE(obox.m_Location.m_Rot.IsNear(GmMat3Identity));
    ExpectVec(obox.m_Location.m_Trans, 1, 2, 3);
    ExpectVec(obox.m_Extents, 4, 5, 6);

    obox.SetFromBox(Box(1, 0, 0, 2, 1, 1), Placed(10, 0, 0, kGmPi / 2));
    ExpectVec(obox.m_Location.m_Trans, 10, 1, 0);
    ExpectVec(obox.m_Extents, 2, 1, 1);

    // The box's local X (extent 2) lies along world Y.
    obox.m_Location = Placed(0, 0, 0, kGmPi / 2);
    EXPECT_TRUE(obox.Contains({0, 1.9f, 0}));
    EXPECT_FALSE(obox.Contains({1.5f, 0, 0}));
    EXPECT_TRUE(obox.Contains({0.9f, -1.9f, 0.9f}));
    // Strict: a point on a face is outside.
    EXPECT_FALSE(obox.Contains({0, 2, 0}));
    EXPECT_FALSE(obox.Contains({0, 0, 1}));

    // The axis-aligned box around it.
    GmBox around;
    around.SetFromOriented(obox);
    ExpectVec(around.m_Center, 0, 0, 0);
    ExpectVec(around.m_HalfSize, 1, 2, 1);
}

TEST(GmBoxOriented, Intersects)
{
    GmBoxOriented a;
    a.m_Location = GmIso4Identity;
    a.m_Extents.Set(1, 1, 1);
    GmBoxOriented b = a;
    struct Case
    {
        const char* name;
        GmIso4 locA, locB;
        bool hit;
    };
    const f32 c30 = std::cos(kGmPi / 6);
    const f32 s30 = std::sin(kGmPi / 6);
    const Case cases[] = {
        {"touching faces", GmIso4Identity, Placed(2, 0, 0), true},
        {"apart by 0.001", GmIso4Identity, Placed(2.001f, 0, 0), false},
        {"turned corner reaching in", GmIso4Identity, Placed(2.4f, 0, 0, kGmPi / 4), true},
        {"turned corner short", GmIso4Identity, Placed(2.5f, 0, 0, kGmPi / 4), false},
        // Both turned by 30°: 2.001 apart along A's own X separates, 1.999 does not.
        {"both turned, apart", Placed(1, 1, 0, kGmPi / 6),
         Placed(1 + 2.001f * c30, 1 + 2.001f * s30, 0, kGmPi / 6), false},
        {"both turned, overlapping", Placed(1, 1, 0, kGmPi / 6),
         Placed(1 + 1.999f * c30, 1 + 1.999f * s30, 0, kGmPi / 6), true},
        {"same place", Placed(3, 3, 3, 1), Placed(3, 3, 3, 2), true},
    };
    for (const Case& c : cases)
    {
        a.m_Location = c.locA;
        b.m_Location = c.locB;
        EXPECT_EQ(a.Intersects(b), c.hit) << c.name;
        EXPECT_EQ(b.Intersects(a), c.hit) << c.name << " (swapped)";
    }

    // Edge against edge: only the cross axis A_y × B_y separates.
    a.m_Location = GmIso4Identity;
    b.m_Location = GmIso4Identity;
    b.m_Location.RotateX(kGmPi / 4);
    b.m_Location.RotateZ(kGmPi / 4);
    b.m_Location.m_Trans.Set(-2.5f, -0.75f, -2.25f);
    EXPECT_FALSE(a.Intersects(b));
    b.m_Location.m_Trans.Set(-2.0f, -0.75f, -1.75f);
    EXPECT_TRUE(a.Intersects(b));
}

TEST(GmBoxOriented, ArchiveFifteenFloatsInMemoryOrder)
{
    GmBoxOriented obox;
    for (u32 i = 0; i < 9; ++i)
        obox.m_Location.m_Rot.m[i] = f32(i + 1);
    obox.m_Location.m_Trans.Set(10, 11, 12);
    obox.m_Extents.Set(13, 14, 15);

    CClassicBufferMemory mem;
    CClassicArchive ar;
    ar.OpenWrite(&mem);
    obox.Archive(ar);
    ar.CloseWrite();
    ASSERT_EQ(mem.GetSize(), 60u);
    for (u32 i = 0; i < 15; ++i)
    {
        f32 value;
        std::memcpy(&value, mem.GetData() + 4 * i, 4);
        EXPECT_EQ(value, f32(i + 1)) << i;
    }

    GmBoxOriented read = {};
    ar.OpenRead(&mem);
    read.Archive(ar);
    ar.CloseRead();
    EXPECT_EQ(std::memcmp(&read, &obox, sizeof(obox)), 0);
}

// ---------------------------------------------------------------- view volumes

namespace
{
// A volume at (0, 0, -1) looking along world +Z, slopes ±1, near 1, far 101.
GmViewVolume ForwardVolume()
{
    GmViewVolume vol;
    vol.m_Frustum.SetPerspective(-1, -1, 1, 1, 1, 101);
    vol.SetLocation(Placed(0, 0, -1));
    return vol;
}
} // namespace

TEST(GmViewVolume, UpdateMatrixScalesAfterProjecting)
{
    GmViewVolume vol = ForwardVolume();
    ExpectVec(vol.m_InvLocation.m_Trans, 0, 0, 1);

    // Texture space: x and y from -1..1 to 0..1 with y flipped.
    vol.UpdateMatrix(true, {0.5f, -0.5f, 1}, {0.5f, 0.5f, 0});
    ExpectVec(Project(vol.m_Matrix, 0, 0, 0), 0.5f, 0.5f, 0);
    ExpectVec(Project(vol.m_Matrix, 1, 1, 0), 1, 0, 0);
    ExpectVec(Project(vol.m_Matrix, -101, 101, 100), 0, 0, 1);

    vol.UpdateMatrix(false, {1, 1, 1}, {0, 0, 0});
    ExpectVec(Project(vol.m_Matrix, 0, 0, 0), 0, 0, -1);
    ExpectVec(Project(vol.m_Matrix, 0, 0, 100), 0, 0, 1);
}

TEST(GmViewVolume, IntersectsBox)
{
    // Looking along world +X from the origin (view +Z turned by 90° about Y).
    GmViewVolume vol;
    vol.m_Frustum.SetPerspective(-1, -1, 1, 1, 1, 10);
    GmIso4 loc = GmIso4Identity;
    loc.RotateY(kGmPi / 2);
    vol.SetLocation(loc);

    const GmBox unit = Box(0, 0, 0, 0.5f, 0.5f, 0.5f);
    struct Case
    {
        const char* name;
        GmBox box;
        GmIso4 placement;
        bool hit;
    };
    const Case cases[] = {
        {"ahead", Box(5, 0, 0, 0.5f, 0.5f, 0.5f), GmIso4Identity, true},
        {"behind", Box(-5, 0, 0, 0.5f, 0.5f, 0.5f), GmIso4Identity, false},
        {"beyond far: far not tested", Box(50, 0, 0, 0.5f, 0.5f, 0.5f), GmIso4Identity, true},
        {"placed ahead", unit, Placed(5, 0, 0), true},
        {"placed touching the top side", unit, Placed(5, 6, 0), true},
        {"placed above the top side", unit, Placed(5, 7, 0), false},
        {"placed to the side", unit, Placed(5, 0, 7), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vol.IntersectsBox(c.box, c.placement), c.hit) << c.name;
}
