// Overlay zones and their rectangle for a window ratio; fog planes.
#include "HmsZoneTestUtil.h"

#include "hms/HmsFogPlane.h"
#include "hms/HmsZoneOverlay.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <new>
#include <vector>

TEST(HmsZoneOverlay, StartsVisibleWithTheWholeWindow)
{
    CMwNodRef<CHmsZoneOverlay> overlay(new CHmsZoneOverlay);
    EXPECT_TRUE(overlay->IsVisible());
    EXPECT_EQ(overlay->GetMemberCount(), 17u);
    EXPECT_TRUE(overlay->IsKindOf(CHmsZone::ClassId));
    f32 rect[4];
    overlay->GetRectForRatio(4.0f / 3.0f, rect);
    EXPECT_EQ((std::vector<f32>(rect, rect + 4)), (std::vector<f32>{-1.0f, -1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(overlay->m_Clear.m_Alpha, 1.0f);

    EXPECT_EQ(SetMember(*overlay, CHmsZoneOverlay::Member_DrawRectMin, GmVec2{-0.5f, -0.25f}), MwParam_Ok);
    EXPECT_EQ(overlay->m_Rect[0], -0.5f);
    EXPECT_EQ(overlay->m_Rect[1], -0.25f);
}

// UseZBuffer is a 32-bit boolean: on storage full of other bytes, false reads
// back as exactly 0, and a write through the member changes nothing beside
// the field.
TEST(HmsZoneOverlay, UseZBufferReadsAndWritesItsOwnWordOnly)
{
    alignas(CHmsZoneOverlay) unsigned char storage[sizeof(CHmsZoneOverlay)];
    std::memset(storage, 0xAB, sizeof(storage));
    CHmsZoneOverlay* overlay = new (storage) CHmsZoneOverlay;
    overlay->m_Rect[0] = -0.75f;
    const std::vector<unsigned char> before(storage, storage + sizeof(storage));

    EXPECT_EQ(MemberGet<u32>(*overlay, CHmsZoneOverlay::Member_UseZBuffer), 0u);

    EXPECT_EQ(SetMember(*overlay, CHmsZoneOverlay::Member_UseZBuffer, 1u), MwParam_Ok);
    EXPECT_EQ(MemberGet<u32>(*overlay, CHmsZoneOverlay::Member_UseZBuffer), 1u);
    EXPECT_EQ(overlay->m_UseZBuffer, 1u);
    EXPECT_EQ(overlay->m_Rect[0], -0.75f);
    // Every byte outside the field is as it was.
    const std::size_t field = reinterpret_cast<unsigned char*>(&overlay->m_UseZBuffer) - storage;
    for (std::size_t i = 0; i < sizeof(storage); ++i)
    {
        if (i < field || i >= field + sizeof(overlay->m_UseZBuffer))
        {
            EXPECT_EQ(storage[i], before[i]) << "byte " << i;
        }
    }
    overlay->~CHmsZoneOverlay();
}

// With a fixed ratio both corners are scaled about the anchor: on a 4:3
// window by 0.875 in x and 7/6 in y.
TEST(HmsZoneOverlay, FixedRatioScalesTheCornersAboutTheAnchor)
{
    struct SCase
    {
        f32 m_Ratio;
        GmVec2 m_Anchor;
        f32 m_Rect[4];
    };
    const SCase cases[] = {
        {4.0f / 3.0f, {0.0f, 0.0f}, {-0.875f, -7.0f / 6.0f, 0.875f, 7.0f / 6.0f}},
        {1.0f, {0.0f, 0.0f}, {-1.0f, -1.0f, 1.0f, 1.0f}},
        {4.0f / 3.0f, {-1.0f, -1.0f}, {-1.0f, -1.0f, 0.75f, 4.0f / 3.0f}},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CHmsZoneOverlay> overlay(new CHmsZoneOverlay);
        overlay->m_IsFixedRatio = true;
        overlay->m_Anchor = c.m_Anchor;
        f32 rect[4];
        overlay->GetRectForRatio(c.m_Ratio, rect);
        for (u32 i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(rect[i], c.m_Rect[i]) << c.m_Ratio << " corner " << i;
    }
}

TEST(HmsFogPlane, NegativeDensityFlipsThePlane)
{
    CHmsFogPlane plane;
    EXPECT_EQ(plane.GetPlane().m_Normal.y, 1.0f);
    plane.SetPlane(GmVec3{0.0f, 2.0f, 0.0f}, GmVec3{0.0f, 1.0f, 0.0f}, -0.5f);
    EXPECT_EQ(plane.GetPlane().m_Normal.y, -1.0f);
    EXPECT_EQ(plane.GetPlane().m_D, 2.0f);
    EXPECT_EQ(plane.GetDensity(), 0.5f);
    EXPECT_EQ(plane.GetScaledPlane()[1], -0.5f);
    EXPECT_EQ(plane.GetScaledPlane()[3], 1.0f);
}

// The three chunk forms; the two newer ones rebuild the scaled plane from
// the plane and the density; the oldest gives the density as the factor
// between the two planes, also for a plane through the origin.
TEST(HmsFogPlane, ChunkFormsRebuildTheScaledPlane)
{
    auto reals = [](std::initializer_list<f32> values)
    {
        std::vector<u8> bytes;
        for (f32 v : values)
            for (u8 b : Words({std::bit_cast<u32>(v)}))
                bytes.push_back(b);
        return bytes;
    };
    CHmsFogPlane current;
    std::vector<u8> bytes = reals({0.0f, 0.0f, 1.0f, -3.0f, 2.0f, 0.5f, 0.1f, 0.2f, 0.3f});
    for (u8 b : Words({1, 6}))
        bytes.push_back(b);
    ReadChunk(current, CHmsFogPlane::ClassId + 2, bytes);
    EXPECT_EQ(current.GetScaledPlane()[2], 2.0f);
    EXPECT_EQ(current.GetScaledPlane()[3], -6.0f);
    EXPECT_EQ(current.m_RangeFactor, 0.5f);
    EXPECT_EQ(current.m_DstBlend, 6u);

    CHmsFogPlane older;
    ReadChunk(older, CHmsFogPlane::ClassId + 1,
              reals({1.0f, 0.0f, 0.0f, 0.0f, 3.0f, 0.5f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(older.GetScaledPlane()[0], 3.0f);
    EXPECT_EQ(older.m_SrcBlend, 4u);

    CHmsFogPlane oldest;
    ReadChunk(oldest, CHmsFogPlane::ClassId,
              reals({0.0f, -1.0f, 0.0f, 0.0f, 0.0f, -4.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(oldest.GetDensity(), 4.0f);
    EXPECT_EQ(oldest.m_RangeFactor, 4.0f);
}

using HmsFogPlaneArchive = CHmsArchiveTest;

TEST_F(HmsFogPlaneArchive, FogPlaneRoundTripsAsItsCurrentChunk)
{
    CMwNodRef<CHmsFogPlane> plane(new CHmsFogPlane);
    plane->SetPlane(GmVec3{0.0f, 0.0f, 5.0f}, GmVec3{0.0f, 0.0f, 1.0f}, 0.125f);
    plane->m_Color = GmVec3{0.5f, 0.5f, 1.0f};
    plane->m_RangeFactor = 2.0f;
    const std::string bytes = Save(plane.Get());
    WriteKnvReadSeed("hms_fog_plane", bytes);
    CMwNodRef<CHmsFogPlane> back = Load<CHmsFogPlane>(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetPlane().m_D, -5.0f);
    EXPECT_EQ(back->GetDensity(), 0.125f);
    EXPECT_EQ(back->GetScaledPlane()[2], 0.125f);
    EXPECT_EQ(back->m_Color.z, 1.0f);
    EXPECT_EQ(back->m_RangeFactor, 2.0f);
}
