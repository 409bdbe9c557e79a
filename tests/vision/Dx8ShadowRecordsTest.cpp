// The projector record (placement, texture matrix, the face tests, the
// bitmap reference) and the shadow-group record's start and what the
// receivers' passes read of it.
#include "hms/HmsCorpusLight.h"
#include "hms/HmsLight.h"
#include "light/GxLightDirectional.h"
#include "light/GxLightFrustrum.h"
#include "plug/base/Plug.h"
#include "vision/Dx8ProjectorRecord.h"
#include "vision/ShadowRecord.h"

#include <gtest/gtest.h>

namespace
{
GmBox UnitBoxAt(f32 x, f32 y, f32 z)
{
    return {{x, y, z}, {0.5f, 0.5f, 0.5f}};
}

// A projector light looking along its +z from near 1 to far 10 with a
// 90-degree cone, and the faces given.
CMwNodRef<GxLightFrustrum> Projector(u32 faces)
{
    CMwNodRef<GxLightFrustrum> light = new GxLightFrustrum;
    GmFrustum volume{};
    volume.SetPerspective(-1.f, -1.f, 1.f, 1.f, 1.f, 10.f);
    light->SetFrustum(volume);
    light->m_FrustumFlags = faces;
    return light;
}
} // namespace

TEST(Dx8ProjectorRecord, AnswersAsPlugAndStartsEmpty)
{
    CMwNodRef<Dx8ProjectorRecord> record = new Dx8ProjectorRecord;
    EXPECT_EQ(record->GetClassId(), CPlug::ClassId);
    EXPECT_EQ(record->m_Light, nullptr);
    EXPECT_EQ(record->GetBitmap(), nullptr);
}

TEST(Dx8ProjectorRecord, SetBitmapKeepsOneReferenceAndDestructionReleasesIt)
{
    CMwNodRef<CPlugBitmap> first = new CPlugBitmap;
    CMwNodRef<CPlugBitmap> second = new CPlugBitmap;
    {
        CMwNodRef<Dx8ProjectorRecord> record = new Dx8ProjectorRecord;
        record->SetBitmap(first.Get());
        EXPECT_EQ(first->GetRefCount(), 2u);
        // The stored bitmap again: still one reference of the record's.
        record->SetBitmap(first.Get());
        EXPECT_EQ(first->GetRefCount(), 2u);
        record->SetBitmap(second.Get());
        EXPECT_EQ(first->GetRefCount(), 1u);
        EXPECT_EQ(second->GetRefCount(), 2u);
    }
    EXPECT_EQ(second->GetRefCount(), 1u);
}

TEST(Dx8ProjectorRecord, TextureMatrixIsTheProjectionOfTheInversePlacement)
{
    CMwNodRef<GxLightFrustrum> light = Projector(GxLightFrustrum::Face_PosZ);
    CMwNodRef<Dx8ProjectorRecord> record = new Dx8ProjectorRecord;
    record->m_Light = light.Get();
    GmIso4 placement = GmIso4Identity;
    placement.m_Trans = {5.f, 0.f, 0.f};
    record->SetLocation(placement);
    EXPECT_FLOAT_EQ(record->m_InverseLocation.m_Trans.x, -5.f);
    // A zone point on the axis at the near plane maps to depth 0, at the far
    // plane to depth 1, its x to the centre.
    auto clip = [&](const GmVec3& p)
    {
        const GmMat4& m = record->m_TextureMatrix;
        GmVec4 out;
        f32 v[4] = {};
        for (u32 r = 0; r < 4; ++r)
            v[r] = m.m[4 * r] * p.x + m.m[4 * r + 1] * p.y + m.m[4 * r + 2] * p.z + m.m[4 * r + 3];
        out = {v[0] / v[3], v[1] / v[3], v[2] / v[3], v[3]};
        return out;
    };
    EXPECT_NEAR(clip({5.f, 0.f, 1.f}).z, 0.f, 1e-6f);
    EXPECT_NEAR(clip({5.f, 0.f, 10.f}).z, 1.f, 1e-5f);
    EXPECT_NEAR(clip({5.f, 0.f, 4.f}).x, 0.f, 1e-6f);
    EXPECT_NEAR(clip({9.f, 0.f, 4.f}).x, 1.f, 1e-6f);
}

TEST(Dx8ProjectorRecord, FrontFaceAloneIgnoresABoxBehind)
{
    CMwNodRef<GxLightFrustrum> light = Projector(GxLightFrustrum::Face_PosZ);
    CMwNodRef<Dx8ProjectorRecord> record = new Dx8ProjectorRecord;
    record->m_Light = light.Get();
    record->SetLocation(GmIso4Identity);
    EXPECT_TRUE(record->IntersectsBox(UnitBoxAt(0.f, 0.f, 5.f), GmIso4Identity));
    EXPECT_FALSE(record->IntersectsBox(UnitBoxAt(0.f, 0.f, -5.f), GmIso4Identity));
    // Beyond the far plane.
    EXPECT_FALSE(record->IntersectsBox(UnitBoxAt(0.f, 0.f, 12.f), GmIso4Identity));
    // The box's own placement counts: moved from behind to the front.
    GmIso4 placement = GmIso4Identity;
    placement.m_Trans = {0.f, 0.f, 10.f};
    EXPECT_TRUE(record->IntersectsBox(UnitBoxAt(0.f, 0.f, -5.f), placement));
    // No light: nothing is lit.
    record->m_Light = nullptr;
    EXPECT_FALSE(record->IntersectsBox(UnitBoxAt(0.f, 0.f, 5.f), GmIso4Identity));
}

TEST(Dx8ProjectorRecord, EachFaceLightsItsOwnSideUpToItsFarPlane)
{
    struct SCase
    {
        u32 m_Face;
        GmVec3 m_Centre;
    };
    const SCase cases[] = {
        {GxLightFrustrum::Face_PosZ, {0.f, 0.f, 5.f}}, {GxLightFrustrum::Face_NegZ, {0.f, 0.f, -5.f}},
        {GxLightFrustrum::Face_PosX, {5.f, 0.f, 0.f}}, {GxLightFrustrum::Face_NegX, {-5.f, 0.f, 0.f}},
        {GxLightFrustrum::Face_PosY, {0.f, 5.f, 0.f}}, {GxLightFrustrum::Face_NegY, {0.f, -5.f, 0.f}},
    };
    GmIso4 location = GmIso4Identity;
    location.m_Trans = {100.f, 50.f, -20.f};
    for (const SCase& c : cases)
    {
        CMwNodRef<GxLightFrustrum> light = Projector(c.m_Face);
        CMwNodRef<Dx8ProjectorRecord> record = new Dx8ProjectorRecord;
        record->m_Light = light.Get();
        record->SetLocation(location);
        u32 hits = 0;
        for (const SCase& other : cases)
        {
            const GmVec3 zone = other.m_Centre + location.m_Trans;
            const bool hit = record->IntersectsBox(UnitBoxAt(zone.x, zone.y, zone.z), GmIso4Identity);
            EXPECT_EQ(hit, other.m_Face == c.m_Face)
                << "face " << c.m_Face << " box of face " << other.m_Face;
            hits += hit ? 1u : 0u;
        }
        EXPECT_EQ(hits, 1u);
        // Every face has its far plane: its own side beyond 10 is not lit.
        const GmVec3 beyond = c.m_Centre * 2.4f + location.m_Trans;
        EXPECT_FALSE(record->IntersectsBox(UnitBoxAt(beyond.x, beyond.y, beyond.z), GmIso4Identity))
            << "face " << c.m_Face;
    }
}

TEST(Dx8ProjectorRecord, SixFacesLightABoxAnywhereAround)
{
    CMwNodRef<GxLightFrustrum> light = Projector(0x3F);
    CMwNodRef<Dx8ProjectorRecord> record = new Dx8ProjectorRecord;
    record->m_Light = light.Get();
    record->SetLocation(GmIso4Identity);
    for (const GmVec3& p : {GmVec3{3.f, 2.f, 4.f}, GmVec3{-6.f, 1.f, -2.f}, GmVec3{1.f, -7.f, 3.f},
                            GmVec3{2.f, 8.f, -1.f}, GmVec3{-3.f, -3.f, -5.f}, GmVec3{0.f, 0.f, 9.f}})
        EXPECT_TRUE(record->IntersectsBox(UnitBoxAt(p.x, p.y, p.z), GmIso4Identity)) << p.x << " " << p.y;
    // Beyond every far plane.
    EXPECT_FALSE(record->IntersectsBox(UnitBoxAt(20.f, 20.f, 20.f), GmIso4Identity));
}

TEST(Dx8ShadowGroupRecord, StartsWithoutKeyAndAnswersAsPlug)
{
    CMwNodRef<Dx8ShadowGroupRecord> record = new Dx8ShadowGroupRecord;
    EXPECT_EQ(record->GetClassId(), CPlug::ClassId);
    EXPECT_EQ(record->m_OwnerKey, nullptr);
    EXPECT_EQ(record->m_GroupId, -1);
    EXPECT_EQ(record->m_KeyWord, 0u);
    EXPECT_EQ(record->m_Flags[0], 0u);
    EXPECT_EQ(record->m_Flags[1], 0u);
    EXPECT_EQ(record->m_Word, 0u);
    EXPECT_EQ(record->GetShadowBitmap(), nullptr);
    EXPECT_FALSE(record->HasDepthTexture());
    EXPECT_FALSE(record->HasDepthLevels());
}

TEST(Dx8ShadowGroupRecord, OwnsItsTexturesAndReadsAsACaster)
{
    CMwNodRef<CPlugBitmap> color = new CPlugBitmap;
    CMwNodRef<CPlugBitmap> depth[3] = {new CPlugBitmap, new CPlugBitmap, new CPlugBitmap};
    {
        CMwNodRef<Dx8ShadowGroupRecord> record = new Dx8ShadowGroupRecord;
        record->m_ColorTextures[0] = new CPlugBitmapAddress;
        record->m_ColorTextures[0]->SetBitmap(color.Get());
        record->m_DepthTextures[0] = new CPlugBitmapAddress;
        record->m_DepthTextures[0]->SetBitmap(depth[0].Get());
        EXPECT_EQ(record->GetShadowBitmap(), color.Get());
        EXPECT_TRUE(record->HasDepthTexture());
        EXPECT_FALSE(record->HasDepthLevels());
        for (u32 level = 1; level < 3; ++level)
        {
            record->m_DepthTextures[level] = new CPlugBitmapAddress;
            record->m_DepthTextures[level]->SetBitmap(depth[level].Get());
        }
        EXPECT_TRUE(record->HasDepthLevels());
        EXPECT_EQ(color->GetRefCount(), 2u);
        // Extents and position from the caster box.
        record->m_CasterBox = {{1.f, 2.f, 3.f}, {0.5f, 4.f, 2.f}};
        EXPECT_FLOAT_EQ(record->GetLargestExtent(), 4.f);
        // Perspective volume from depth 2: the ramp starts there.
        record->m_ReceiverVolume.SetPerspective(-1.f, -1.f, 1.f, 1.f, 2.f, 50.f);
        EXPECT_FLOAT_EQ(record->GetRampStart(), 2.f);
        EXPECT_FALSE(record->IsParallel());
        // The volume meets zone boxes in light space: the light at z = -10
        // looking along +z.
        record->m_LightLocation.m_Trans = {0.f, 0.f, -10.f};
        record->m_LightInverse.SetInverse(record->m_LightLocation);
        EXPECT_TRUE(record->VolumeMeetsBox(UnitBoxAt(0.f, 0.f, 0.f)));
        EXPECT_FALSE(record->VolumeMeetsBox(UnitBoxAt(0.f, 0.f, -20.f)));
    }
    EXPECT_EQ(color->GetRefCount(), 1u);
    for (const CMwNodRef<CPlugBitmap>& d : depth)
        EXPECT_EQ(d->GetRefCount(), 1u);
}

TEST(Dx8ShadowGroupRecord, ParallelLightStartsTheRampBeforeNearByTheOffset)
{
    CMwNodRef<CHmsCorpusLight> corpusLight = new CHmsCorpusLight;
    CMwNodRef<CHmsLight> light = new CHmsLight;
    CMwNodRef<Dx8ShadowGroupRecord> record = new Dx8ShadowGroupRecord;
    record->m_ReceiverVolume.SetOrtho({{0.f, 0.f, 5.f}, {2.f, 2.f, 3.f}});
    record->m_Offset = 1.5f;
    record->m_Light = corpusLight.Get();
    // Without a directional light behind it the record is not parallel.
    EXPECT_FALSE(record->IsParallel());
    EXPECT_FLOAT_EQ(record->GetRampStart(), 2.f);
    light->SetGxLight(new GxLightDirectional);
    corpusLight->SetLight(light.Get());
    EXPECT_TRUE(record->IsParallel());
    EXPECT_FLOAT_EQ(record->GetRampStart(), 0.5f);
    corpusLight->SetLight(nullptr);
}

// The slab a ramp-drawn parallel shadow can darken: the casters' box across
// the light, from the ramp's start to five of their largest extents past it,
// placed back in the zone by the light's location.
TEST(Dx8ShadowGroupRecord, RampReachBoxSpansTheRampAlongTheLight)
{
    CMwNodRef<CHmsCorpusLight> corpusLight = new CHmsCorpusLight;
    CMwNodRef<CHmsLight> light = new CHmsLight;
    light->SetGxLight(new GxLightDirectional);
    corpusLight->SetLight(light.Get());
    CMwNodRef<Dx8ShadowGroupRecord> record = new Dx8ShadowGroupRecord;
    record->m_Light = corpusLight.Get();
    // The light looks along the zone's z from 100 m back: light z = zone z + 100.
    record->m_LightLocation = GmIso4Identity;
    record->m_LightLocation.m_Trans = {0.f, 0.f, -100.f};
    record->m_LightInverse.SetInverse(record->m_LightLocation);
    record->m_CasterBox = {{3.f, 0.f, 0.f}, {1.f, 2.f, 0.5f}};
    // The volume starts at the casters' near side (light z 99.5); offset 0.5.
    record->m_ReceiverVolume.SetOrtho({{3.f, 0.f, 349.5f}, {1.f, 2.f, 250.f}});
    record->m_Offset = 0.5f;
    ASSERT_FLOAT_EQ(record->GetRampStart(), 99.f);
    const GmBox reach = record->RampReachBox();
    // Zone z from -1 to -1 + 5 x 2 (the largest extent).
    EXPECT_NEAR(reach.m_Center.z - reach.m_HalfSize.z, -1.f, 1e-3f);
    EXPECT_NEAR(reach.m_Center.z + reach.m_HalfSize.z, 9.f, 1e-3f);
    EXPECT_NEAR(reach.m_Center.x, 3.f, 1e-3f);
    EXPECT_NEAR(reach.m_HalfSize.x, 1.f, 1e-3f);
    EXPECT_NEAR(reach.m_HalfSize.y, 2.f, 1e-3f);
    corpusLight->SetLight(nullptr);
}
