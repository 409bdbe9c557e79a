// Boxes, frustums, ray-triangle and quad flatness tests, and angles between directions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "geometry/GmBox.h"
#include "geometry/GmBoxOriented.h"
#include "geometry/GmFrustum.h"
#include "geometry/GmIntersect.h"
#include "geometry/GmIso4.h"
#include "geometry/GmPlane.h"

#include "GmExpectNear.h"

namespace
{
// Starts from GmIso4Identity so only the offset is set; tests add turns afterwards with RotateX,
// RotateY or RotateZ, which act on this same iso.
GmIso4 Translation(f32 x, f32 y, f32 z)
{
    GmIso4 iso = GmIso4Identity;
    iso.m_Trans.Set(x, y, z);
    return iso;
}

// The four x/y arguments are the slope limits, and near and far are view depths.
// StorageOrderAndBuilders shows they are stored in a different order from this argument order.
GmFrustum Perspective(f32 minX, f32 minY, f32 maxX, f32 maxY, f32 near, f32 far)
{
    GmFrustum f;
    f.SetPerspective(minX, minY, maxX, maxY, near, far);
    return f;
}

// The orthographic volume is the box itself. GetBox hands it back, and ContainsPoint and GetPlanes
// use its faces directly.
GmFrustum Ortho(const GmBox& box)
{
    GmFrustum f;
    f.SetOrtho(box);
    return f;
}
} // namespace

// ---------------------------------------------------------------- GmBox

TEST(GmBox, CornersAddAndInside)
{
    // SetCorners keeps centre and half-size, not the corners: (0,0,0)-(1,1,1) gives centre 0.5 and
    // half-size 0.5 on each axis.
    GmBox a;
    a.SetCorners({0, 0, 0}, {1, 1, 1});
    ExpectVec(a.m_Center, 0.5f, 0.5f, 0.5f);
    ExpectVec(a.m_HalfSize, 0.5f, 0.5f, 0.5f);
    GmVec3 out;
    // GetMax with an output argument returns a reference to that same vector, checked here by
    // address.
    EXPECT_EQ(&a.GetMax(out), &out);
    ExpectVec(out, 1, 1, 1);

    GmBox b;
    b.SetCorners({-1, 0.5f, 0.5f}, {0.5f, 2, 0.5f});
    // Add widens a to enclose b per axis: min becomes (min(0,-1), min(0,0.5), min(0,0.5)) =
    // (-1,0,0), and max becomes (max(1,0.5), max(1,2), max(1,0.5)) = (1,2,1).
    a.Add(b);
    ExpectVec(a.GetMin(), -1, 0, 0);
    ExpectVec(a.GetMax(), 1, 2, 1);

    // A box already inside leaves the box as it was.
    const GmBox before = a;
    // Box(...) takes centre then half-size. This one spans x -0.1..0.1, y 0.9..1.1, z 0.4..0.6,
    // well within (-1,0,0)-(1,2,1), so Add must not move the centre or the half-size.
    a.Add(Box(0, 1, 0.5f, 0.1f, 0.1f, 0.1f));
    ExpectVec(a.m_Center, before.m_Center.x, before.m_Center.y, before.m_Center.z);
    ExpectVec(a.m_HalfSize, before.m_HalfSize.x, before.m_HalfSize.y, before.m_HalfSize.z);

    // Bounds included; any axis sticking out refuses.
    EXPECT_TRUE(a.IsInside(a));
    // This box spans x -0.5..0.5, y 0.5..1.5, z 0..1. Its z faces lie exactly on a's, which still
    // counts as inside.
    EXPECT_TRUE(Box(0, 1, 0.5f, 0.5f, 0.5f, 0.5f).IsInside(a));
    // Moving the centre to z 0.6 puts its top at 1.1, past a's max z of 1, so one axis alone is
    // enough to refuse.
    EXPECT_FALSE(Box(0, 1, 0.6f, 0.5f, 0.5f, 0.5f).IsInside(a));
    // IsInside asks whether the caller lies within the argument, so the large box is not inside
    // the small one.
    EXPECT_FALSE(a.IsInside(Box(0, 1, 0.5f, 0.5f, 0.5f, 0.5f)));

    // Swapped corners give a negative half-size that is not repaired: Add
    // works on the corners as they are (min (1, 1, 1), max (-1, -1, -1)).
    GmBox swapped;
    swapped.SetCorners({1, 1, 1}, {-1, -1, -1});
    // Half-size is (max - min) / 2 per axis, here (-1 - 1) / 2 = -1.
    ExpectVec(swapped.m_HalfSize, -1, -1, -1);
    // The added box spans 0..0.5. Per axis the new min is min(1, 0) = 0 and the new max is max(-1,
    // 0.5) = 0.5, so the inverted box simply disappears into the result.
    swapped.Add(Box(0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f));
    ExpectVec(swapped.GetMin(), 0, 0, 0);
    ExpectVec(swapped.GetMax(), 0.5f, 0.5f, 0.5f);
}

TEST(GmBox, Lerp)
{
    GmBox box;
    // Centre and half-size are interpolated separately. The centre becomes 0 + (2,4,6)·0.25 =
    // (0.5,1,1.5), and the half-size becomes 1 + (3 - 1)·0.25 = 1.5.
    box.SetLerp(Box(0, 0, 0, 1, 1, 1), Box(2, 4, 6, 3, 3, 3), 0.25f);
    ExpectVec(box.m_Center, 0.5f, 1, 1.5f);
    ExpectVec(box.m_HalfSize, 1.5f, 1.5f, 1.5f);
}

TEST(GmBox, TransformedEnclosesTheMovedBox)
{
    // A unit cube turned 45 degrees about Z needs half-size (√2, √2, 1).
    GmIso4 iso = Translation(1, 2, 3);
    iso.RotateZ(kGmPi / 4);
    GmBox box;
    // A unit extent in x and in y each projects onto the turned axes as cos45° + sin45° = √2. The
    // z extent is untouched by a turn about z, and the centre lands on the translation.
    box.SetTransformed(Box(0, 0, 0, 1, 1, 1), iso);
    ExpectVec(box.m_Center, 1, 2, 3);
    ExpectVec(box.m_HalfSize, std::sqrt(2.0f), std::sqrt(2.0f), 1);

    // The centre moves as a point; in place through Transform.
    GmIso4 quarter = Translation(10, 0, 0);
    quarter.RotateZ(kGmPi / 2);
    box = Box(1, 0, 0, 3, 1, 2);
    // The quarter turn takes the centre (1,0,0) to (0,1,0), and the translation then moves it to
    // (10,1,0). The x and y half-sizes swap, so (3,1,2) becomes (1,3,2).
    box.Transform(quarter);
    ExpectVec(box.m_Center, 10, 1, 0);
    ExpectVec(box.m_HalfSize, 1, 3, 2);
}

TEST(GmBox, IntersectsSegment)
{
    const GmBox box = Box(0, 0, 0, 1, 1, 1);
    // Each case is a segment given by its two ends and the expected hit.
    struct Case
    {
        const char* name;
        GmVec3 start, end;
        bool hit;
    };
    const Case cases[] = {
        {"through", {-2, 0, 0}, {2, 0, 0}, true},
        {"wholly inside", {-0.5f, 0, 0}, {0.5f, 0.2f, 0}, true},
        {"touches a face from outside", {1, 0, 0}, {2, 0, 0}, true},
        {"parallel to a face, on it", {-2, 1, 0}, {2, 1, 0}, true},
        {"parallel to a face, just outside", {-2, 1.01f, 0}, {2, 1.01f, 0}, false},
        {"short of the box", {1.5f, 0, 0}, {3, 0, 0}, false},
        {"diagonal through the corner edge", {2, 0, 0}, {0, 2, 0}, true},
        // Overlaps the box on every axis but passes the corner: only a cross axis separates.
        {"diagonal past the corner edge", {2.5f, 0, 0}, {0, 2.5f, 0}, false},
        {"diagonal past the corner, in x-z", {2.5f, 0, 0}, {0, 0, 2.5f}, false},
    };
    for (const Case& c : cases)
    {
        // The call takes the midpoint and the full end-minus-start vector. Case "short of the box"
        // then has midpoint x 2.25 and vector 1.5, and it only misses if the segment reaches half
        // of that, 0.75, each way (x 1.5..3). Case "through the corner edge" has midpoint (1,1,0),
        // which projects 2/√2 on the x+y direction, exactly the box's reach there, so it touches.
        // The "past" case projects 2.5/√2 and misses.
        const GmVec3 mid = (c.start + c.end) * 0.5f;
        EXPECT_EQ(box.IntersectsSegment(mid, c.end - c.start), c.hit) << c.name;
    }
}

TEST(GmBox, IntersectsPlacedBox)
{
    // Both boxes are two units wide and centred on their own frame's origin. The iso places b
    // relative to a.
    const GmBox a = Box(0, 0, 0, 1, 1, 1);
    const GmBox b = Box(0, 0, 0, 1, 1, 1);
    // Touching faces intersect; any gap separates.
    EXPECT_TRUE(GmBox::IntersectsPlacedBox(a, b, Translation(2, 0, 0)));
    EXPECT_FALSE(GmBox::IntersectsPlacedBox(a, b, Translation(2.001f, 0, 0)));
    EXPECT_FALSE(GmBox::IntersectsPlacedBox(a, b, Translation(0, 0, -2.001f)));

    // B's centre offset inside its own frame is placed by the iso too.
    EXPECT_FALSE(GmBox::IntersectsPlacedBox(a, Box(0.5f, 0, 0, 1, 1, 1), Translation(1.6f, 0, 0)));
    EXPECT_TRUE(GmBox::IntersectsPlacedBox(Box(0.7f, 0, 0, 1, 1, 1), Box(0.5f, 0, 0, 1, 1, 1),
                                           Translation(1.6f, 0, 0)));

    // Turned 45 degrees about Z, B's corner reaches √2 towards A.
    GmIso4 turned = Translation(2.4f, 0, 0);
    // Turned 45°, b's corner points back along -x to 2.4 - √2 ≈ 0.986, inside a's face at 1. At
    // 2.5 it stops at about 1.086 and misses.
    turned.RotateZ(kGmPi / 4);
    EXPECT_TRUE(GmBox::IntersectsPlacedBox(a, b, turned));
    turned.m_Trans.x = 2.5f;
    EXPECT_FALSE(GmBox::IntersectsPlacedBox(a, b, turned));

    // Edge against edge: with B turned by Rz(45°) Rx(45°) at (-2.5, -0.75, -2.25),
    // every face axis shows overlap (by at least 0.116) and only A_y × B_y
    // separates (gap 0.55); nearer, at (-2, -0.75, -1.75), no axis separates.
    GmIso4 skew = GmIso4Identity;
    skew.RotateX(kGmPi / 4);
    skew.RotateZ(kGmPi / 4);
    skew.m_Trans.Set(-2.5f, -0.75f, -2.25f);
    EXPECT_FALSE(GmBox::IntersectsPlacedBox(a, b, skew));
    skew.m_Trans.Set(-2.0f, -0.75f, -1.75f);
    EXPECT_TRUE(GmBox::IntersectsPlacedBox(a, b, skew));
}

namespace
{
// Copies exactly the bytes written so far so they can be compared as a whole vector.
std::vector<u8> Bytes(const CClassicBufferMemory& mem)
{
    return std::vector<u8>(mem.GetData(), mem.GetData() + mem.GetSize());
}
} // namespace

TEST(GmBox, ArchiveWritesCornersAndReadsCentreAndHalfSize)
{
    GmBox box;
    // These corners give centre (0,0,0) and half-size (1,2,3). The write below stores them back as
    // corners.
    box.SetCorners({-1, -2, -3}, {1, 2, 3});

    CClassicBufferMemory mem;
    CClassicArchive ar;
    ar.OpenWrite(&mem);
    box.Archive(ar);
    ar.CloseWrite();
    // min x, y, z then max x, y, z as little-endian IEEE singles.
    const std::vector<u8> expected = {0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x40, 0xC0,
                                      0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40};
    EXPECT_EQ(Bytes(mem), expected);

    // Reading starts from a box filled with 9s, so both fields must be overwritten. The corners
    // read back give centre (min + max) / 2 = 0 and half-size (max - min) / 2 = (1,2,3).
    GmBox read = Box(9, 9, 9, 9, 9, 9);
    ar.OpenRead(&mem);
    read.Archive(ar);
    ar.CloseRead();
    ExpectVec(read.m_Center, 0, 0, 0);
    ExpectVec(read.m_HalfSize, 1, 2, 3);
}

TEST(GmBox, ArchiveTextAndRawForms)
{
    GmBox box = Box(1, 2, 3, 0.5f, 0.25f, 1);
    CClassicBufferMemory mem;
    CClassicArchive ar;
    // In text mode the corners are written one per line: min = centre - half-size = (0.5,1.75,2),
    // then max = (1.5,2.25,4).
    ar.SetText(true);
    ar.OpenWrite(&mem);
    box.Archive(ar);
    ar.CloseWrite();
    const std::string text(reinterpret_cast<const char*>(mem.GetData()), mem.GetSize());
    EXPECT_EQ(text, "0.500000\r\n1.750000\r\n2.000000\r\n1.500000\r\n2.250000\r\n4.000000\r\n");

    GmBox read = {};
    ar.OpenRead(&mem);
    read.Archive(ar);
    ar.CloseRead();
    ExpectVec(read.m_Center, 1, 2, 3);
    ExpectVec(read.m_HalfSize, 0.5f, 0.25f, 1);

    // The raw form writes centre then half-size as held.
    CClassicBufferMemory raw;
    CClassicArchive rawAr;
    rawAr.OpenWrite(&raw);
    box.ArchiveRaw(rawAr);
    rawAr.CloseWrite();
    // Six floats of four bytes each, with no conversion to corners.
    ASSERT_EQ(raw.GetSize(), 24u);
    f32 words[6];
    // Copying into a float array reads the written bytes without casting the buffer pointer to
    // another type.
    std::memcpy(words, raw.GetData(), sizeof(words));
    const f32 expected[6] = {1, 2, 3, 0.5f, 0.25f, 1};
    for (u32 i = 0; i < 6; ++i)
        EXPECT_EQ(words[i], expected[i]) << i;

    GmBox rawRead = {};
    rawAr.OpenRead(&raw);
    rawRead.ArchiveRaw(rawAr);
    rawAr.CloseRead();
    ExpectVec(rawRead.m_Center, 1, 2, 3);
    ExpectVec(rawRead.m_HalfSize, 0.5f, 0.25f, 1);
}

TEST(GmBox, ShortReadThrowsAndLeavesTheBox)
{
    CClassicBufferMemory mem;
    const f32 three[3] = {1, 2, 3};
    // Only three floats, 12 bytes, are written, half of the six values Archive reads.
    mem.Write(three, sizeof(three));
    CClassicArchive ar;
    GmBox box = Box(5, 5, 5, 1, 1, 1);
    ar.OpenRead(&mem);
    // The read fails with CClassicBufferException when the buffer runs dry. The box must then come
    // out exactly as it was, with no mix of old and new values.
    EXPECT_THROW(box.Archive(ar), CClassicBufferException);
    ar.CloseRead();
    ExpectVec(box.m_Center, 5, 5, 5);
    ExpectVec(box.m_HalfSize, 1, 1, 1);
}

// ---------------------------------------------------------------- GmFrustum

TEST(GmFrustum, StorageOrderAndBuilders)
{
    // Slopes first in the arguments, but stored min x, min y, near, max x, max y, far.
    const GmFrustum f = Perspective(-1, -2, 3, 4, 5, 6);
    // The frustum is seven 32-bit words. The leading one, which a perspective frustum leaves at 0,
    // is checked as an integer, and the six after it as floats.
    u32 words[7];
    static_assert(sizeof(words) == sizeof(GmFrustum));
    std::memcpy(words, &f, sizeof(words));
    EXPECT_EQ(words[0], 0u);
    const f32 expected[6] = {-1, -2, 5, 3, 4, 6};
    for (u32 i = 0; i < 6; ++i)
    {
        f32 value;
        // Each stored word is copied into a float before comparison, so the test reads the raw
        // layout rather than named fields.
        std::memcpy(&value, &words[i + 1], sizeof(value));
        EXPECT_EQ(value, expected[i]) << i;
    }

    GmFrustum fov;
    // The field of view is the full vertical angle in degrees: 90 gives y slopes ±tan 45° = ±1,
    // and ratio 1 keeps x equal. With 60 and ratio 2, y is ±0.57735 and x is ±2·0.57735 = ±1.1547.
    fov.SetPerspectiveFov(90, 1, 0.5f, 100);
    EXPECT_FLOAT_EQ(fov.m_MinSlopeX, -1);
    EXPECT_FLOAT_EQ(fov.m_MaxSlopeX, 1);
    EXPECT_FLOAT_EQ(fov.m_MinSlopeY, -1);
    EXPECT_FLOAT_EQ(fov.m_MaxSlopeY, 1);
    EXPECT_EQ(fov.m_Near, 0.5f);
    EXPECT_EQ(fov.m_Far, 100);
    fov.SetPerspectiveFov(60, 2, 1, 10);
    EXPECT_NEAR(fov.m_MaxSlopeY, 0.577350f, kGmTol);
    EXPECT_NEAR(fov.m_MinSlopeX, -1.154701f, kGmTol);

    // Any non-zero flag reads as orthographic.
    GmFrustum ortho = Ortho(Box(1, 2, 3, 4, 5, 6));
    EXPECT_TRUE(ortho.IsOrtho());
    // Any non-zero value in the flag still reads as orthographic.
    ortho.m_IsOrtho = 7;
    EXPECT_TRUE(ortho.IsOrtho());
    ExpectVec(ortho.GetBox().m_HalfSize, 4, 5, 6);
}

TEST(GmFrustum, BuiltFromBoxes)
{
    GmBox box;
    box.SetCorners({-1, -2, 2}, {3, 4, 6});
    GmFrustum f;
    // Near and far come from the box's z range, 2..6. The slopes are the near corner coordinates
    // over the near depth: x -1/2 and 3/2, y -2/2 and 4/2.
    f.SetPerspectiveFromBox(box);
    EXPECT_FALSE(f.IsOrtho());
    EXPECT_FLOAT_EQ(f.m_Near, 2);
    EXPECT_FLOAT_EQ(f.m_Far, 6);
    EXPECT_FLOAT_EQ(f.m_MinSlopeX, -0.5f);
    EXPECT_FLOAT_EQ(f.m_MaxSlopeX, 1.5f);
    EXPECT_FLOAT_EQ(f.m_MinSlopeY, -1);
    EXPECT_FLOAT_EQ(f.m_MaxSlopeY, 2);

    // The symmetric form takes the larger magnitude on each axis: x max(1,3)/2 = 1.5 and y
    // max(2,4)/2 = 2.
    f.SetSymmetricFromBox(box);
    EXPECT_FLOAT_EQ(f.m_MinSlopeX, -1.5f);
    EXPECT_FLOAT_EQ(f.m_MaxSlopeX, 1.5f);
    EXPECT_FLOAT_EQ(f.m_MinSlopeY, -2);
    EXPECT_FLOAT_EQ(f.m_MaxSlopeY, 2);
    // Left of and below the axis the far side is h - c.
    box.SetCorners({-3, -1, 2}, {1, 0.5f, 6});
    // Here the x centre is -1 with half-size 2, giving 3/2 = 1.5. The y centre is -0.25 with
    // half-size 0.75, giving 1/2 = 0.5.
    f.SetSymmetricFromBox(box);
    EXPECT_FLOAT_EQ(f.m_MinSlopeX, -1.5f);
    EXPECT_FLOAT_EQ(f.m_MaxSlopeX, 1.5f);
    EXPECT_FLOAT_EQ(f.m_MinSlopeY, -0.5f);
    EXPECT_FLOAT_EQ(f.m_MaxSlopeY, 0.5f);

    // Around an oriented box off the axis: corners x in {1, 3}, y in {-1, 1}, z in {4, 6}.
    GmBoxOriented obox;
    obox.m_Location = Translation(2, 0, 5);
    obox.m_Extents.Set(1, 1, 1);
    // Each slope is the extreme over all eight corners. The smallest x slope is x 1 at the far
    // depth 6, giving 1/6, and the largest is x 3 at the near depth 4, giving 0.75. The y slopes
    // are ±1/4, also at depth 4.
    f.SetAroundBox(obox);
    EXPECT_FLOAT_EQ(f.m_Near, 4);
    EXPECT_FLOAT_EQ(f.m_Far, 6);
    EXPECT_FLOAT_EQ(f.m_MinSlopeX, 1.0f / 6);
    EXPECT_FLOAT_EQ(f.m_MaxSlopeX, 0.75f);
    EXPECT_FLOAT_EQ(f.m_MinSlopeY, -0.25f);
    EXPECT_FLOAT_EQ(f.m_MaxSlopeY, 0.25f);
    // The symmetric form mirrors the larger x magnitude, 0.75, and y stays ±0.25.
    f.SetSymmetricAroundBox(obox);
    EXPECT_FLOAT_EQ(f.m_MinSlopeX, -0.75f);
    EXPECT_FLOAT_EQ(f.m_MaxSlopeX, 0.75f);
    EXPECT_FLOAT_EQ(f.m_MaxSlopeY, 0.25f);

    // A turned box: its corners are placed by the rotation too.
    obox.m_Location = Translation(0, 0, 5);
    // A quarter turn about y sends the extent of 2 along z, making the depths 5 ± 2 = 3..7. The x
    // extent becomes 0.5, giving x slope 0.5/3, and y stays 1, giving -1/3.
    obox.m_Location.RotateY(kGmPi / 2);
    obox.m_Extents.Set(2, 1, 0.5f);
    f.SetAroundBox(obox);
    EXPECT_NEAR(f.m_Near, 3, kGmTol);
    EXPECT_NEAR(f.m_Far, 7, kGmTol);
    EXPECT_NEAR(f.m_MaxSlopeX, 0.5f / 3, kGmTol);
    EXPECT_NEAR(f.m_MinSlopeY, -1.0f / 3, kGmTol);
}

TEST(GmFrustum, ZoomRatioAndReciprocal)
{
    GmFrustum f = Perspective(-1, -0.5f, 3, 1.5f, 1, 10);
    // Zoom scales each slope range about its middle. X runs -1..3, with middle 1 and half-width 2,
    // and becomes 1 ± 4 = -3..5. Y runs -0.5..1.5, with middle 0.5 and half-width 1, and becomes
    // 0.5 ± 0.5 = 0..1.
    f.SetZoom(2, 0.5f);
    EXPECT_FLOAT_EQ(f.m_MinSlopeX, -3);
    EXPECT_FLOAT_EQ(f.m_MaxSlopeX, 5);
    EXPECT_FLOAT_EQ(f.m_MinSlopeY, 0);
    EXPECT_FLOAT_EQ(f.m_MaxSlopeY, 1);

    f = Perspective(-1, -0.5f, 3, 1.5f, 1, 10);
    // The x width is set to the ratio times the y width, keeping the x middle. The y width 2 gives
    // x width 6 centred on 1, so -2..4, and y is left alone.
    f.SetRatio(3);
    EXPECT_FLOAT_EQ(f.m_MinSlopeX, -2);
    EXPECT_FLOAT_EQ(f.m_MaxSlopeX, 4);
    EXPECT_FLOAT_EQ(f.m_MinSlopeY, -0.5f);

    GmFrustum o = Ortho(Box(1, 1, 5, 2, 1, 5));
    // For the orthographic box, zoom scales the x and y half-sizes (2 to 4, 1 to 3). The z
    // half-size and the centre are kept.
    o.SetZoom(2, 3);
    ExpectVec(o.GetBox().m_HalfSize, 4, 3, 5);
    ExpectVec(o.GetBox().m_Center, 1, 1, 5);
    // The x half-size becomes the ratio times the y half-size: 0.5·3 = 1.5.
    o.SetRatio(0.5f);
    ExpectVec(o.GetBox().m_HalfSize, 1.5f, 3, 5);

    // Slopes ±tan 30° become ±tan 60°; depths and the other axis kept.
    const f32 t30 = std::tan(kGmPi / 6);
    const GmFrustum light = Perspective(-t30, -0.25f, t30, 2, 0.5f, 10);
    GmFrustum r;
    // Each new limit is the negative reciprocal of the opposite old one: min becomes -1/max and
    // max becomes -1/min. For ±tan 30° that gives ±tan 60°.
    r.SetReciprocalX(light);
    EXPECT_NEAR(r.m_MinSlopeX, -std::tan(kGmPi / 3), 1e-4f);
    EXPECT_NEAR(r.m_MaxSlopeX, std::tan(kGmPi / 3), 1e-4f);
    EXPECT_EQ(r.m_MinSlopeY, -0.25f);
    EXPECT_EQ(r.m_MaxSlopeY, 2);
    EXPECT_EQ(r.m_Near, 0.5f);
    EXPECT_EQ(r.m_Far, 10);
    // On y, -0.25..2 becomes -1/2 = -0.5 and -1/(-0.25) = 4. The x slopes set by the previous call
    // stay as they were.
    r.SetReciprocalY(light);
    EXPECT_FLOAT_EQ(r.m_MinSlopeY, -0.5f);
    EXPECT_FLOAT_EQ(r.m_MaxSlopeY, 4);
    EXPECT_EQ(r.m_MinSlopeX, -t30);

    // From an orthographic volume the depths are its z range.
    r.SetReciprocalX(Ortho(Box(0, 0, 5, 1, 1, 3)));
    EXPECT_FALSE(r.IsOrtho());
    EXPECT_EQ(r.m_Near, 2);
    EXPECT_EQ(r.m_Far, 8);
}

TEST(GmFrustum, ContainsPointBoundsIncluded)
{
    // The perspective frustum allows x/z from -0.5 to 2, y/z from -1 to 1, and z from 1 to 10. The
    // ortho box spans x -2..2, y -1..1, z 0..10. Cases sit on and just past these limits, and
    // (20,10,10) lies on the x and y limits at once.
    const GmFrustum f = Perspective(-0.5f, -1, 2, 1, 1, 10);
    const GmFrustum o = Ortho(Box(0, 0, 5, 2, 1, 5));
    struct Case
    {
        const GmFrustum* frustum;
        GmVec3 p;
        bool inside;
    };
    const Case cases[] = {
        {&f, {0, 0, 5}, true},       {&f, {0, 0, 1}, true},       {&f, {0, 0, 10}, true},
        {&f, {0, 0, 0.999f}, false}, {&f, {0, 0, 10.01f}, false}, {&f, {-1, 0, 2}, true},
        {&f, {-1.01f, 0, 2}, false}, {&f, {4, 0, 2}, true},       {&f, {4.01f, 0, 2}, false},
        {&f, {20, 10, 10}, true},    {&f, {0, -2.01f, 2}, false}, {&f, {0, 2.01f, 2}, false},
        {&o, {2, 1, 10}, true},      {&o, {-2, -1, 0}, true},     {&o, {2.01f, 0, 5}, false},
        {&o, {0, 0, -0.01f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.frustum->ContainsPoint(c.p.x, c.p.y, c.p.z), c.inside)
            << "(" << c.p.x << ", " << c.p.y << ", " << c.p.z << ")"
            << (c.frustum->IsOrtho() ? " ortho" : "");
}

TEST(GmFrustum, IntersectsBox)
{
    const GmFrustum f = Perspective(-1, -1, 1, 1, 1, 10);
    const GmFrustum offAxis = Perspective(0.5f, -1, 1, 1, 1, 10);
    const GmFrustum offAxisLeft = Perspective(-1, -1, -0.5f, 1, 1, 10);
    const GmFrustum o = Ortho(Box(0, 0, 5, 2, 1, 5));
    struct Case
    {
        const char* name;
        const GmFrustum* frustum;
        GmBox box;
        bool noFar;
        bool hit;
    };
    // The side planes are tested at the depth where they reach furthest towards the box. A left
    // slope of -1 reaches x -6 at the box's far depth 6, so a box spanning x -6..-5 and z 4..6
    // touches there. A left slope of +0.5 reaches x 2 at the near depth 4, so a box spanning
    // 1.5..2.5 hits and one spanning 0.5..1.5 misses. Boundary contact counts as a hit, and noFar
    // has no effect on the ortho box's z range.
    const Case cases[] = {
        {"inside", &f, Box(0, 0, 5, 1, 1, 1), false, true},
        {"wholly nearer", &f, Box(0, 0, 0.25f, 0.5f, 0.5f, 0.5f), false, false},
        {"touching near", &f, Box(0, 0, 0.5f, 0.5f, 0.5f, 0.5f), false, true},
        {"straddling near", &f, Box(0, 0, 1, 0.5f, 0.5f, 0.5f), false, true},
        {"beyond far", &f, Box(0, 0, 12, 1, 1, 1), false, false},
        {"beyond far, far skipped", &f, Box(0, 0, 12, 1, 1, 1), true, true},
        {"left of the pyramid", &f, Box(-8, 0, 5, 1, 1, 1), false, false},
        {"touching the left side at its far depth", &f, Box(-7, 0, 5, 1, 1, 1), false, true},
        {"left side, tested at the far depth", &f, Box(-5.5f, 0, 5, 0.5f, 1, 1), false, true},
        {"right of the pyramid", &f, Box(8, 0, 5, 1, 1, 1), false, false},
        {"above", &f, Box(0, 8, 5, 1, 1, 1), false, false},
        {"below", &f, Box(0, -8, 5, 1, 1, 1), false, false},
        {"positive min slope, tested at the near depth", &offAxis, Box(2, 0, 5, 0.5f, 1, 1), false, true},
        {"positive min slope, left of it", &offAxis, Box(1, 0, 5, 0.5f, 1, 1), false, false},
        // The right side x = -0.5 z lies furthest out at the box's near depth 4: x = -2.
        {"negative max slope, tested at the near depth", &offAxisLeft, Box(-2, 0, 5, 0.5f, 1, 1), false,
         true},
        {"negative max slope, right of it", &offAxisLeft, Box(-1.4f, 0, 5, 0.5f, 1, 1), false, false},
        {"ortho overlap", &o, Box(2.5f, 0, 5, 1, 1, 1), false, true},
        {"ortho touching", &o, Box(3, 0, 5, 1, 1, 1), false, true},
        {"ortho apart", &o, Box(3.01f, 0, 5, 1, 1, 1), false, false},
        {"ortho beyond its z range whatever noFar", &o, Box(0, 0, 20, 1, 1, 1), true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.frustum->IntersectsBox(c.box, c.noFar), c.hit) << c.name;
}

TEST(GmFrustum, DepthRangeAt)
{
    const GmFrustum f = Perspective(-1, -1, 1, 1, 1, 10);
    f32 near = 0;
    f32 far = 0;
    // The results are not clamped to the near and far depths, so a negative near such as -1 can
    // come back. For the orthographic box, x and y are ignored and the box's z range 2..8 is
    // returned.
    f.GetDepthRangeAt(2, 1, near, far);
    EXPECT_FLOAT_EQ(near, -1); // larger of 2 / -1 and 1 / -1
    EXPECT_FLOAT_EQ(far, 1);   // smaller of 2 / 1 and 1 / 1
    Ortho(Box(0, 0, 5, 2, 1, 3)).GetDepthRangeAt(7, 7, near, far);
    EXPECT_EQ(near, 2);
    EXPECT_EQ(far, 8);
}

TEST(GmFrustum, PointsAtDepth)
{
    GmFrustum f;
    f.SetPerspectiveFov(90, 2, 1, 101);
    GmVec3 p;
    // A ratio of 2 on 90° gives x slopes ±2 and y slopes ±1. Screen (0.5,-1) at depth 4 is
    // (0.5·2·4, -1·1·4, 4) = (4,-4,4), and the call returns the output reference.
    EXPECT_EQ(&f.GetPointAtDepth(0.5f, -1, 4, p), &p);
    ExpectVec(p, 4, -4, 4);

    f = Perspective(-1, -1, 1, 1, 1, 101);
    // Ratio 0 is the near depth 1 and ratio 1 the far depth 101, with screen (1,-1) scaled by the
    // depth each time.
    ExpectVec(f.GetPointAtDepthRatio(1, -1, 0, p, false), 1, -1, 1);
    ExpectVec(f.GetPointAtDepthRatio(1, -1, 1, p, false), 101, -101, 101, 1e-3f);
    // With the linear flag the depth is near + (far - near)·0.5 = 51, and x is 0.5·1·51 = 25.5.
    ExpectVec(f.GetPointAtDepthRatio(0.5f, 0, 0.5f, p, true), 25.5f, 0, 51);
    // Projective depth 0.5 lies at z = near·far / (far - (far - near)·0.5) = 101 / 51.
    ExpectVec(f.GetPointAtDepthRatio(1, -1, 0.5f, p, false), 101.0f / 51, -101.0f / 51, 101.0f / 51);

    // Orthographic: screen coordinates span the box, depth linear over its z range.
    const GmFrustum o = Ortho(Box(1, 2, 5, 2, 1, 5));
    // Screen coordinates span the box: x = 1 + 1·2 = 3 and y = 2 - 1·1 = 1. Depth 0 + 10·0.25 =
    // 2.5 is the same with or without the linear flag.
    ExpectVec(o.GetPointAtDepthRatio(1, -1, 0.25f, p, false), 3, 1, 2.5f);
    ExpectVec(o.GetPointAtDepthRatio(1, -1, 0.25f, p, true), 3, 1, 2.5f);
    // X is 1 - 1·2 = -1 and y is 2 + 0.5·1 = 2.5, and the depth is taken as given.
    ExpectVec(o.GetPointAtDepth(-1, 0.5f, 7, p), -1, 2.5f, 7);
}

namespace
{
// The normal is checked with ExpectVec's tolerance and D to 1e-4, and SCOPED_TRACE names the plane
// in any failure.
void ExpectPlane(const GmPlane& p, f32 nx, f32 ny, f32 nz, f32 d, const char* name)
{
    SCOPED_TRACE(name);
    ExpectVec(p.m_Normal, nx, ny, nz);
    EXPECT_NEAR(p.m_D, d, 1e-4f);
}
} // namespace

TEST(GmFrustum, PlanesInViewSpace)
{
    const GmFrustum f = Perspective(-1, -2, 1, 0.5f, 1, 10);
    GmPlane planes[6];
    // Without an iso the planes stay in view space. The normals point outward, so distances are
    // positive outside. A side through the origin with slope s has normal along (±1, -s) in its
    // axis and z, normalised: right x = z gives (1,0,-1)/√2, and bottom y = -2z gives
    // (0,-1,-2)/√5.
    f.GetPlanes(planes, nullptr);
    const f32 r2 = 1 / std::sqrt(2.0f);
    const f32 r5 = 1 / std::sqrt(5.0f);
    const f32 r125 = 1 / std::sqrt(1.25f);
    ExpectPlane(planes[0], 0, 0, -1, 1, "near");
    ExpectPlane(planes[1], 0, 0, 1, -10, "far");
    ExpectPlane(planes[2], r2, 0, -r2, 0, "right");
    ExpectPlane(planes[3], -r2, 0, -r2, 0, "left");
    ExpectPlane(planes[4], 0, r125, -0.5f * r125, 0, "top");
    ExpectPlane(planes[5], 0, -r5, -2 * r5, 0, "bottom");

    // Inside all six exactly where ContainsPoint says so.
    const GmVec3 points[] = {{0, 0, 5.5f}, {0.9f, 0, 1}, {0, -19, 10},
                             {0, 0, 0.5f}, {2.1f, 0, 2}, {0, 1.1f, 2}};
    for (const GmVec3& p : points)
    {
        bool inside = true;
        for (const GmPlane& plane : planes)
            inside = inside && plane.GetDistance(p) <= 1e-6f;
        EXPECT_EQ(inside, f.ContainsPoint(p.x, p.y, p.z)) << p.x << " " << p.y << " " << p.z;
    }
}

TEST(GmFrustum, PlanesPlacedByAnIso)
{
    // The camera looks along world +X (view +Z turned by 90° about Y) from (5, 0, 0).
    GmIso4 iso = Translation(5, 0, 0);
    iso.RotateY(kGmPi / 2);
    const GmFrustum f = Perspective(-1, -1, 1, 1, 1, 10);
    GmPlane planes[6];
    // With the iso, the near plane lies at world x 6 (normal -1, D 6) and the far plane at x 15. A
    // point at x 4 is then 2 outside the near plane.
    f.GetPlanes(planes, &iso);
    const f32 r2 = 1 / std::sqrt(2.0f);
    ExpectPlane(planes[0], -1, 0, 0, 6, "near");
    ExpectPlane(planes[1], 1, 0, 0, -15, "far");
    ExpectPlane(planes[2], -r2, 0, -r2, 5 * r2, "right");
    ExpectPlane(planes[3], -r2, 0, r2, 5 * r2, "left");
    for (const GmPlane& plane : planes)
        EXPECT_LT(plane.GetDistance({10.5f, 0, 0}), 0);
    EXPECT_GT(planes[0].GetDistance({4, 0, 0}), 0);
}

TEST(GmFrustum, OrthographicPlanesAreTheBoxFaces)
{
    const GmFrustum o = Ortho(Box(1, 2, 5, 2, 1, 5));
    GmPlane planes[6];
    o.GetPlanes(planes, nullptr);
    // The box spans x -1..3, y 1..3, z 0..10. Each plane's D is minus the face coordinate along
    // the outward normal, for example left gives -x - 1.
    ExpectPlane(planes[0], 0, 0, -1, 0, "near");
    ExpectPlane(planes[1], 0, 0, 1, -10, "far");
    ExpectPlane(planes[2], 1, 0, 0, -3, "right");
    ExpectPlane(planes[3], -1, 0, 0, -1, "left");
    ExpectPlane(planes[4], 0, 1, 0, -3, "top");
    ExpectPlane(planes[5], 0, -1, 0, 1, "bottom");
    for (const GmPlane& plane : planes)
    {
        EXPECT_LT(plane.GetDistance({1, 2, 5}), 0);
        // (3,3,10) is the max corner, lying on three faces at distance 0, hence LE rather than LT.
        EXPECT_LE(plane.GetDistance({3, 3, 10}), 0);
    }
}

// ---------------------------------------------------------------- ray-triangle

TEST(GmIntersect, RayTriangle)
{
    // Triangle in z = 0 facing +Z; rays come down from z = 1 unless stated.
    const GmVec3 p0 = {0, 0, 0};
    const GmVec3 p1 = {1, 0, 0};
    const GmVec3 p2 = {0, 1, 0};
    const GmVec3 down = {0, 0, -1};
    const GmVec3 up = {0, 0, 1};
    struct Case
    {
        const char* name;
        GmVec3 o, dir;
        bool reversed;
        bool oneSided, twoSided;
        f32 u, v, t;
    };
    // A reversed case swaps p1 and p2, turning the winding so the one-sided test sees a back face.
    // The "behind the origin" case shows a hit with negative t is still reported.
    const Case cases[] = {
        {"inside", {0.25f, 0.25f, 1}, down, false, true, true, 0.25f, 0.25f, 1},
        {"through P0", {0, 0, 1}, down, false, true, true, 0, 0, 1},
        {"through P1", {1, 0, 2}, down, false, true, true, 1, 0, 2},
        {"on edge P1-P2", {0.5f, 0.5f, 1}, down, false, true, true, 0.5f, 0.5f, 1},
        {"past edge P1-P2", {0.6f, 0.5f, 1}, down, false, false, false, 0, 0, 0},
        {"past edge P0-P2", {-0.01f, 0.5f, 1}, down, false, false, false, 0, 0, 0},
        {"past edge P0-P1", {0.5f, -0.01f, 1}, down, false, false, false, 0, 0, 0},
        {"back face", {0.25f, 0.25f, -1}, up, false, false, true, 0.25f, 0.25f, 1},
        {"listed the other way", {0, 0, 1}, down, true, false, true, 0, 0, 1},
        {"parallel", {0, 0, 1}, {1, 0, 0}, false, false, false, 0, 0, 0},
        {"behind the origin", {0.25f, 0.25f, -1}, down, false, true, true, 0.25f, 0.25f, -1},
    };
    for (const Case& c : cases)
    {
        const GmVec3& b = c.reversed ? p2 : p1;
        const GmVec3& d = c.reversed ? p1 : p2;
        // The outputs are preset to -9 and reset before the second call, so a stale value from the
        // first call cannot pass for the second.
        f32 u = -9, v = -9, t = -9;
        EXPECT_EQ(GmIntersectRayTriangle(c.o, c.dir, p0, b, d, u, v, t), c.oneSided) << c.name;
        if (c.oneSided)
        {
            EXPECT_NEAR(u, c.u, kGmTol) << c.name;
            EXPECT_NEAR(v, c.v, kGmTol) << c.name;
            EXPECT_NEAR(t, c.t, kGmTol) << c.name;
        }
        u = v = t = -9;
        EXPECT_EQ(GmIntersectRayTriangleTwoSided(c.o, c.dir, p0, b, d, u, v, t), c.twoSided) << c.name;
        if (c.twoSided)
        {
            EXPECT_NEAR(u, c.u, kGmTol) << c.name;
            EXPECT_NEAR(v, c.v, kGmTol) << c.name;
            EXPECT_NEAR(t, c.t, kGmTol) << c.name;
        }
    }
}

TEST(GmIntersect, RayTriangleHitPointOnASlantedTriangle)
{
    const GmVec3 p0 = {1, 0, 0};
    const GmVec3 p1 = {0, 2, 0};
    const GmVec3 p2 = {0, 0, 3};
    const GmVec3 o = {2, 2, 2};
    const GmVec3 dir = GmVec3{-1, -1, -1}.GetNormalized();
    f32 u, v, t;
    ASSERT_TRUE(GmIntersectRayTriangle(o, dir, p0, p1, p2, u, v, t));
    // U weights p1 - p0 and v weights p2 - p0, so this rebuilds the hit point from the triangle
    // side.
    const GmVec3 onTriangle = p0 + (p1 - p0) * u + (p2 - p0) * v;
    const GmVec3 onRay = o + dir * t;
    ExpectVec(onTriangle, onRay.x, onRay.y, onRay.z, 1e-4f);
    // The plane x + y/2 + z/3 = 1 meets the diagonal at x = y = z = 6/11.
    ExpectVec(onRay, 6.0f / 11, 6.0f / 11, 6.0f / 11, 1e-4f);
}

// ---------------------------------------------------------------- angles

TEST(GmIntersect, QuadPlanar)
{
    struct Case
    {
        const char* name;
        GmVec3 p0, p1, p2, p3;
        bool planar;
    };
    const Case cases[] = {
        {"flat square", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, true},
        {"p3 lifted by 0.1", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0.1f}, false},
        {"p3 lifted by 0.01", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0.01f}, true},
        {"folded over", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, -1, 0}, false},
        {"degenerate first triangle", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}, false},
        {"degenerate second triangle", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GmIsQuadPlanar(c.p1 - c.p0, c.p2 - c.p0, c.p2 - c.p3, c.p1 - c.p3), c.planar) << c.name;
}

TEST(GmVec3Angle, AngleAndSignedAngle)
{
    const GmVec3 x = {1, 0, 0};
    // The expected values show the cosine held within ±0.99999 before acos, so identical and
    // opposite vectors give slightly more than 0 and slightly less than π.
    const f32 small = std::acos(0.99999f);
    EXPECT_GT(GmVec3::GetAngle(x, x), 0);
    EXPECT_NEAR(GmVec3::GetAngle(x, x), small, 1e-4f);
    EXPECT_NEAR(GmVec3::GetAngle(x, -x), kGmPi - small, 1e-4f);
    EXPECT_LT(GmVec3::GetAngle(x, -x), kGmPi);
    EXPECT_NEAR(GmVec3::GetAngle(x, {0, 1, 0}), kGmPi / 2, 1e-4f);

    // X to Z turns clockwise seen from above: (X × Z)·Y < 0.
    EXPECT_NEAR(GmVec3::GetSignedAngle(x, {0, 0, 1}), -kGmPi / 2, 1e-4f);
    EXPECT_NEAR(GmVec3::GetSignedAngle(x, {0, 0, -1}), kGmPi / 2, 1e-4f);
    EXPECT_NEAR(GmVec3::GetSignedAngle({0, 0, 1}, x), kGmPi / 2, 1e-4f);
}

TEST(GmVec3Angle, Slerp)
{
    const GmVec3 a = {1, 0, 0};
    const GmVec3 b = {0, 1, 0};
    GmVec3 out = {9, 9, 9};
    ASSERT_TRUE(out.SetSlerp(a, b, 0));
    ExpectVec(out, 1, 0, 0);
    ASSERT_TRUE(out.SetSlerp(a, b, 1));
    ExpectVec(out, 0, 1, 0);
    ASSERT_TRUE(out.SetSlerp(a, b, 0.5f));
    ExpectVec(out, std::sqrt(0.5f), std::sqrt(0.5f), 0);
    const GmVec3 c = GmVec3{0, 1, 1}.GetNormalized();
    // A factor beyond 1 extrapolates along the same arc. B to c is 45°, so factor 2 turns 90° from
    // b, to (0,0,1).
    ASSERT_TRUE(out.SetSlerp(b, c, 2));
    ExpectVec(out, 0, 0, 1);

    // Parallel and opposite vectors refuse and leave the output alone.
    out.Set(9, 9, 9);
    // Both refusals return false, and the 9s must survive them.
    EXPECT_FALSE(out.SetSlerp(a, a, 0.5f));
    EXPECT_FALSE(out.SetSlerp(a, -a, 0.5f));
    ExpectVec(out, 9, 9, 9);
}
