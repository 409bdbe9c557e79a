// Weather particles: the shared kind table, the sprite groups of a set-up,
// and the per-frame recycling and motion around a camera.
#include "scene/toys/SceneMobilSnow.h"
#include "foundation/MwMemberTestUtil.h"
#include "foundation/base/MwRandom.h"
#include "hms/HmsCamera.h"
#include "plug/PlugFuzzSeed.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapApply.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderEnums.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualSprite.h"

#include "SceneTestUtil.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace
{
using CSnow = CSceneMobilSnow;

// One sprite's values, as GetSpriteEx reports them for an index.
struct SSprite
{
    GmVec3 m_Position;
    f32 m_Size = 0.f;
    f32 m_Colour[4] = {};
    f32 m_Angle = 0.f;
    f32 m_Ratio = 0.f;
};

// Takes the tree's visual to be a sprite visual; a null tree gives null.
CPlugVisualSprite* SpriteVisual(CPlugTree* tree)
{
    return tree ? static_cast<CPlugVisualSprite*>(tree->GetVisual()) : nullptr;
}

SSprite ReadSprite(CPlugVisualSprite* visual, u32 index)
{
    SSprite s;
    visual->GetSpriteEx(index, s.m_Position, s.m_Size, s.m_Colour, s.m_Angle, s.m_Ratio);
    return s;
}

// The rows and the rain speed as they were, put back at the end of a test.
class CKindTableGuard
{
public:
    // Copies every kind row and the rain speed at construction; tests that set row members through
    // one mobil change this shared table, and the destructor writes the copies back so later tests
    // see the starting rows.
    CKindTableGuard() : m_Param1(CSnow::RainSpeed())
    {
        for (u32 k = 0; k < CSnow::KindCount; ++k)
            m_Rows[k] = *CSnow::GetKindRow(k);
    }
    ~CKindTableGuard()
    {
        for (u32 k = 0; k < CSnow::KindCount; ++k)
            *CSnow::GetKindRow(k) = m_Rows[k];
        CSnow::RainSpeed() = m_Param1;
    }

private:
    CSnow::SKindRow m_Rows[CSnow::KindCount];
    f32 m_Param1;
};

// A camera at a location with a frustum twice as wide as high (slopes x in
// [-1, 1], y in [-0.5, 0.5]); the generator seeded.
class SceneMobilSnowTest : public CSceneFixture
{
protected:
    // The frustum is asymmetric in width and height only, which is why the volume's half width is
    // twice its half height. Seeding 12345 makes every draw in a test repeatable.
    SceneMobilSnowTest()
    {
        GmFrustum frustum{};
        frustum.SetPerspective(-1.f, -0.5f, 1.f, 0.5f, 0.5f, 1000.f);
        m_Camera->SetFrustum(frustum);
        PlaceCamera(SceneAt(0, 0, 0));
        GetMwRandom().Seed(12345);
    }

    void PlaceCamera(const GmIso4& location) { m_Camera->SetZoneAndLocation(nullptr, location); }

    // Frames of at most 100 ms (the longest a frame counts) up to the game time.
    void RunUntil(u32 time)
    {
        // Each step is capped at 100 ms, so reaching 250 ms from 0 takes frames of 100, 100 and
        // 50; the assert checks the loop landed exactly on the target.
        while (GameTime() < time)
            Frame(std::min(100u, time - GameTime()));
        ASSERT_EQ(GameTime(), time);
    }

    // Half height and half width of the volume of a row at this aspect (2).
    static f32 HalfHeight(u32 kind)
    {
        // The tangent of the half angle, scaled by the row's far distance, is the half height of
        // the far face; tests use twice this value for the half width.
        return std::tan(std::numbers::pi_v<f32> * CSnow::HalfAngleTurns) * CSnow::GetKindRow(kind)->m_FarZ;
    }

    // Where the motion puts particle i of the mobil now (a life of life ms).
    GmVec3 Expected(const CSnow& snow, u32 i, u32 life)
    {
        const CSnow::SParticle& particle = snow.GetParticle(i);
        // A particle ending at m_EndTime began life ms earlier, so t is the elapsed share of its
        // life: with life 3500, end 4000 and game time 1500, t = (1500 + 3500 - 4000) / 3500 ≈
        // 0.29.
        const f32 t = static_cast<f32>(GameTime() + life - particle.m_EndTime) / static_cast<f32>(life);
        GmVec3 position;
        f32 colour[4];
        // The fall motion needs the index and the start position; the colour it writes is ignored
        // here.
        CSnow::MotionSnowFall(i, particle.m_Position, t, position, colour);
        return position;
    }

    // Declared before the camera and the mobil, so it is built first and destroyed last, after
    // they are released.
    CKindTableGuard m_TableGuard;
    CMwNodRef<CHmsCamera> m_Camera{new CHmsCamera};
    CMwNodRef<CSnow> m_Snow{new CSnow};
    // Three distinct bitmaps, so each sprite group's shader can be matched to its own texture.
    CMwNodRef<CPlugBitmap> m_Textures[3] = {CMwNodRef<CPlugBitmap>(new CPlugBitmap),
                                            CMwNodRef<CPlugBitmap>(new CPlugBitmap),
                                            CMwNodRef<CPlugBitmap>(new CPlugBitmap)};
};
} // namespace

TEST_F(SceneMobilSnowTest, NewMobilMembersAndKindTable)
{
    EXPECT_EQ(m_Snow->GetKind(), CSnow::Kind_None);
    EXPECT_EQ(m_Snow->GetIntensity(), 1.f);
    EXPECT_EQ(m_Snow->GetParticleCount(), 0u);
    EXPECT_EQ(m_Snow->GetTree(), nullptr);

    const CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
    // The snow mobil adds eight members after those of CSceneMobil, with ids counting up from its
    // class id.
    ASSERT_EQ(m_Snow->GetMemberCount(), mobil->GetMemberCount() + 8);
    for (u32 i = 0; i < 8; ++i)
        EXPECT_EQ(m_Snow->GetMemberId(mobil->GetMemberCount() + i), CSnow::ClassId + i);

    struct SRow
    {
        f32 m_FarZ;
        u32 m_LifeSpan;
        f32 m_Diam;
        f32 m_XYRatio;
        bool m_WindRotate;
    };
    // One row per kind, in kind order; rows 0 and 3 hold the same values.
    const SRow expected[] = {{50.f, 3500, 0.3f, 0.9f, false}, {10.f, 200, 2.5f, 0.005f, true},
                             {30.f, 10000, 0.3f, 1.0f, true}, {50.f, 3500, 0.3f, 0.9f, false},
                             {40.f, 4000, 0.3f, 0.9f, true},  {650.f, 6000, 7.0f, 1.0f, false}};
    for (u32 k = 0; k < CSnow::KindCount; ++k)
    {
        // The row members read through the mobil's current kind, so changing the kind changes what
        // each read returns.
        m_Snow->SetKind(k);
        EXPECT_EQ(MemberGet<f32>(*m_Snow, CSnow::Member_FarZ), expected[k].m_FarZ) << k;
        EXPECT_EQ(MemberGet<u32>(*m_Snow, CSnow::Member_LifeSpan), expected[k].m_LifeSpan) << k;
        EXPECT_EQ(MemberGet<f32>(*m_Snow, CSnow::Member_Diam), expected[k].m_Diam) << k;
        EXPECT_EQ(MemberGet<f32>(*m_Snow, CSnow::Member_XYRatio), expected[k].m_XYRatio) << k;
        EXPECT_EQ(MemberGet<u32>(*m_Snow, CSnow::Member_WindRotate) != 0, expected[k].m_WindRotate) << k;
    }
    // Read while the kind is still the last one set by the loop.
    EXPECT_EQ(MemberGet<f32>(*m_Snow, CSnow::Member_Param1), 120.f);
}

// The archive loader makes the class through its factory; the mobil stores
// nothing of its own, so a loaded one is new.
TEST_F(SceneMobilSnowTest, LoadsThroughTheClassFactoryAsANewMobil)
{
    m_Snow->SetKind(CSnow::Kind_Rain);
    m_Snow->SetIntensity(0.25f);
    // Kind and intensity were changed first, so finding the defaults after loading shows neither
    // value was stored.
    CMwNodRef<CMwNod> back = SaveAndLoadWithSeed(*m_Snow, "scene_mobil_snow.knv");
    ASSERT_TRUE(back && back->IsKindOf(CSnow::ClassId));
    EXPECT_EQ(static_cast<CSnow*>(back.Get())->GetKind(), CSnow::Kind_None);
    EXPECT_EQ(static_cast<CSnow*>(back.Get())->GetIntensity(), 1.f);
}

TEST_F(SceneMobilSnowTest, KindMemberOnlyStoresTheKind)
{
    CPlugBitmap* textures[] = {m_Textures[0].Get()};
    const u32 counts[] = {4};
    m_Snow->SetupKind(CSnow::Kind_Kanji, textures, counts);
    CPlugTree* root = m_Snow->GetTree();
    const u32 rain = CSnow::Kind_Rain;
    // Setting the kind member changes only the kind: the Kanji tree and its additive blend stay in
    // place.
    EXPECT_EQ(MemberSet(*m_Snow, CSnow::Member_Kind, &rain), MwParam_Ok);
    EXPECT_EQ(m_Snow->GetKind(), rain);
    ASSERT_EQ(m_Snow->GetTree(), root);
    EXPECT_EQ(static_cast<CPlugShaderApply*>(root->GetShader())->GetBlendSrc(), u32{GxBlend_One});

    // The update now follows the rain's row.
    m_Snow->UpdateAroundCamera(m_Camera.Get());
    // The next update sizes sprites from the rain row, whose diameter is 2.5.
    EXPECT_EQ(ReadSprite(SpriteVisual(root), 0).m_Size, 2.5f);
}

// A row member set through one mobil is the row of every mobil of that kind;
// Kanji particles fall by the Snow row's life span.
TEST_F(SceneMobilSnowTest, RowMembersAreSharedAndKanjiFallsBySnowsLifeSpan)
{
    CMwNodRef<CSnow> kanji(new CSnow);
    // The kanji mobil gets one plain particle; m_Snow only takes the Snow kind and is never set
    // up, yet its member sets still reach the shared Snow row.
    kanji->SetupKindPlain(CSnow::Kind_Kanji, 1);
    m_Snow->SetKind(CSnow::Kind_Snow);

    const f32 diam = 0.75f;
    EXPECT_EQ(MemberSet(*m_Snow, CSnow::Member_Diam, &diam), MwParam_Ok);
    CMwNodRef<CSnow> other(new CSnow);
    other->SetKind(CSnow::Kind_Snow);
    EXPECT_EQ(MemberGet<f32>(*other, CSnow::Member_Diam), 0.75f);

    // Time moves forward before the first update so the particle gets a start position and an end
    // time.
    Frame(1000);
    kanji->UpdateAroundCamera(m_Camera.Get());
    const CSnow::SParticle particle = kanji->GetParticle(0);
    // Computes t from Snow's 3500 ms life, and the kanji's drop equals 5 t. Once Snow's life span
    // is doubled, the same particle at the same time drops 10 t.
    const f32 t = static_cast<f32>(GameTime() + 3500 - particle.m_EndTime) / 3500.f;
    const f32 drop = particle.m_Position.y - ReadSprite(SpriteVisual(kanji->GetTree()), 0).m_Position.y;
    EXPECT_NEAR(drop, 5.f * t, 1e-4f);

    const u32 longer = 7000; // Snow's row only: Kanji keeps its own life
    EXPECT_EQ(MemberSet(*m_Snow, CSnow::Member_LifeSpan, &longer), MwParam_Ok);
    kanji->UpdateAroundCamera(m_Camera.Get());
    EXPECT_EQ(kanji->GetParticle(0).m_EndTime, particle.m_EndTime) << "same life";
    const f32 longerDrop = particle.m_Position.y - ReadSprite(SpriteVisual(kanji->GetTree()), 0).m_Position.y;
    EXPECT_NEAR(longerDrop, 10.f * t, 1e-4f);
}

TEST_F(SceneMobilSnowTest, SetupBuildsOneSpriteGroupPerTexture)
{
    CPlugBitmap* textures[] = {m_Textures[0].Get(), m_Textures[1].Get()};
    // 300 plus 100 sprites give 400 particles, all with end time 0 until the first update places
    // them.
    const u32 counts[] = {300, 100};
    m_Snow->SetupKind(CSnow::Kind_Snow, textures, counts);
    ASSERT_EQ(m_Snow->GetParticleCount(), 400u);
    for (u32 i = 0; i < 400; ++i)
        ASSERT_EQ(m_Snow->GetParticle(i).m_EndTime, 0u);

    CPlugTree* root = m_Snow->GetTree();
    ASSERT_NE(root, nullptr);
    // The first group's sprites sit on the root visual and each later group is a child, so two
    // textures give one child.
    ASSERT_EQ(root->GetChildCount(), 1u);
    CPlugTree* trees[] = {root, root->GetChild(0)};
    const u32 expectedCounts[] = {300, 100};
    for (u32 g = 0; g < 2; ++g)
    {
        CPlugVisualSprite* visual = SpriteVisual(trees[g]);
        ASSERT_NE(visual, nullptr);
        // The sprite visuals are rotated quads and are not flagged static.
        EXPECT_EQ(visual->GetRenderMode(), u32{CPlugVisualSprite::ERenderMode_RotatedQuad});
        EXPECT_FALSE(visual->HasFlag(CPlugVisual::Flag_IsGeometryStatic));
        ASSERT_EQ(visual->GetVertexCount(), expectedCounts[g]);
        const SSprite s = ReadSprite(visual, expectedCounts[g] - 1);
        EXPECT_EQ(s.m_Size, 0.3f);
        EXPECT_EQ(s.m_Angle, 0.f);
        EXPECT_EQ(s.m_Ratio, 0.9f);
        EXPECT_EQ(s.m_Colour[1], g == 0 ? 1.f : 0.f) << "further groups start red";

        ASSERT_TRUE(trees[g]->GetShader()->IsKindOf(CPlugShaderApply::ClassId));
        auto* shader = static_cast<CPlugShaderApply*>(trees[g]->GetShader());
        EXPECT_FALSE(shader->HasGenericFlag(CPlugShaderGeneric::Flag_UseAmbient));
        EXPECT_FALSE(shader->HasGenericFlag(CPlugShaderGeneric::Flag_UseDiffuse));
        // Textured groups blend by source alpha, with one bitmap apply per group that modulates by
        // its texture.
        EXPECT_EQ(shader->GetBlendSrc(), u32{GxBlend_SrcAlpha});
        EXPECT_EQ(shader->GetBlendDst(), u32{GxBlend_InvSrcAlpha});
        ASSERT_EQ(shader->GetBitmapApplyCount(), 1u);
        EXPECT_EQ(shader->GetBitmapApply(0)->GetBitmap(), textures[g]);
        EXPECT_EQ(shader->GetBitmapApply(0)->GetTextureOp(), u32{GxTexOp_Modulate});
    }

    // Kanji adds; the plain set-up has no texture and always blends by alpha.
    m_Snow->SetupKind(CSnow::Kind_Kanji, textures, counts);
    // Kanji switches the blend to One and One.
    auto* kanji = static_cast<CPlugShaderApply*>(m_Snow->GetTree()->GetShader());
    EXPECT_EQ(kanji->GetBlendSrc(), u32{GxBlend_One});
    EXPECT_EQ(kanji->GetBlendDst(), u32{GxBlend_One});
    // The plain set-up replaces the textured tree and holds exactly the requested 5 particles.
    m_Snow->SetupKindPlain(CSnow::Kind_Kanji, 5);
    auto* plain = static_cast<CPlugShaderApply*>(m_Snow->GetTree()->GetShader());
    EXPECT_EQ(plain->GetBlendSrc(), u32{GxBlend_SrcAlpha});
    EXPECT_EQ(plain->GetBitmapApplyCount(), 0u);
    EXPECT_EQ(m_Snow->GetParticleCount(), 5u);
}

// Particles 0 to 299 drive the root visual, 300 to 399 the child's.
TEST_F(SceneMobilSnowTest, ParticlesDriveTheRootVisualThenTheChildren)
{
    CPlugBitmap* textures[] = {m_Textures[0].Get(), m_Textures[1].Get()};
    const u32 counts[] = {300, 100};
    m_Snow->SetupKind(CSnow::Kind_Snow, textures, counts);
    // Time moves forward so particles get end times; Expected then replays the fall motion for
    // each checked index.
    Frame(500);
    m_Snow->UpdateAroundCamera(m_Camera.Get());

    CPlugTree* root = m_Snow->GetTree();
    const u32 checked[] = {0, 299, 300, 399};
    for (u32 i : checked)
    {
        const GmVec3 expected = Expected(*m_Snow, i, 3500);
        // Index i - 300 finds particle i within the child's visual.
        const SSprite s = i < 300 ? ReadSprite(SpriteVisual(root), i)
                                  : ReadSprite(SpriteVisual(root->GetChild(0)), i - 300);
        EXPECT_NEAR(s.m_Position.x, expected.x, 1e-5f) << i;
        EXPECT_NEAR(s.m_Position.y, expected.y, 1e-5f) << i;
        EXPECT_NEAR(s.m_Position.z, expected.z, 1e-5f) << i;
        EXPECT_EQ(s.m_Colour[1], 1.f) << "written over the red start " << i;
    }
}

TEST_F(SceneMobilSnowTest, IntensityLeavesTheFirstShareDrawn)
{
    struct SCase
    {
        f32 m_Intensity;
        u32 m_Count;
        u32 m_LastDrawn;
    };
    // The last drawn index matches min(count × intensity, count - 1): 0 × 10 gives 0, 0.5 × 400
    // gives 200, and 1 × 20 is held at 19. All later sprites keep alpha 0.
    const SCase cases[] = {{0.f, 10, 0}, {0.5f, 400, 200}, {1.f, 20, 19}};
    for (const SCase& c : cases)
    {
        // Each case redoes the set-up, so no sprite carries over from the case before.
        m_Snow->SetupKindPlain(CSnow::Kind_Snow, c.m_Count);
        m_Snow->SetIntensity(c.m_Intensity);
        m_Snow->UpdateAroundCamera(m_Camera.Get());
        CPlugVisualSprite* visual = SpriteVisual(m_Snow->GetTree());
        for (u32 i = 0; i < c.m_Count; ++i)
        {
            const f32 alpha = ReadSprite(visual, i).m_Colour[3];
            if (i <= c.m_LastDrawn)
                ASSERT_GT(alpha, 0.f) << c.m_Intensity << " " << i;
            else
                ASSERT_EQ(alpha, 0.f) << c.m_Intensity << " " << i;
        }
    }
}

// After seeding: y from the first draw, x from the second, a point of the far
// face; the end time from the third.
TEST_F(SceneMobilSnowTest, FirstPositionsComeFromTheSeededGenerator)
{
    m_Snow->SetupKindPlain(CSnow::Kind_Snow, 2);
    // Reseeding after the set-up means only the update's draws are compared, against a second
    // generator seeded the same way.
    GetMwRandom().Seed(7);
    CMwRandom expected(7);
    Frame(100);
    const u32 now = GameTime();
    m_Snow->UpdateAroundCamera(m_Camera.Get());

    const f32 h = HalfHeight(CSnow::Kind_Snow);
    for (u32 i = 0; i < 2; ++i)
    {
        const f32 r1 = static_cast<f32>(expected.Next());
        const f32 r2 = static_cast<f32>(expected.Next());
        const u32 r3 = expected.Next();
        const CSnow::SParticle& particle = m_Snow->GetParticle(i);
        // Each draw is mapped with the same expressions the test expects from the mobil. Y spans
        // ±h and x spans ±2h because the aspect is 2, and z is Snow's far distance of 50.
        EXPECT_FLOAT_EQ(particle.m_Position.y, -h + 2.f * h * r1 / 32767.f) << i;
        EXPECT_FLOAT_EQ(particle.m_Position.x, -2.f * h + 4.f * h * r2 / 32767.f) << i;
        EXPECT_EQ(particle.m_Position.z, 50.f) << i;
        // The end time scales the third draw to the 3500 ms life and adds 1 ms.
        EXPECT_EQ(particle.m_EndTime, now + static_cast<u32>(r3 / 32768.0 * 3500 + 1.0)) << i;
    }
    // After two particles, the mobil's generator and the copy line up, so each particle used
    // exactly three draws.
    EXPECT_EQ(GetMwRandom().Next(), expected.Next()) << "three draws a particle";
}

TEST_F(SceneMobilSnowTest, RecyclingOnLeavingTheBoxAndAtTheEndOfALife)
{
    m_Snow->SetupKindPlain(CSnow::Kind_Snow, 1);
    Frame(100);
    m_Snow->UpdateAroundCamera(m_Camera.Get());
    const CSnow::SParticle first = m_Snow->GetParticle(0);

    // Still alive and inside: kept as it is, no draw.
    CMwRandom before = GetMwRandom();
    m_Snow->UpdateAroundCamera(m_Camera.Get());
    EXPECT_EQ(m_Snow->GetParticle(0).m_Position.x, first.m_Position.x);
    EXPECT_EQ(GetMwRandom().Next(), before.Next());

    // The camera turns away: the particle reappears on the far face with a
    // fresh age (three draws).
    GmIso4 turned = SceneAt(0, 0, 0);
    // A half turn about y moves the camera's volume behind it, so the particle now lies outside
    // the box and is placed again on the far face at z = -50.
    turned.RotateY(std::numbers::pi_v<f32>);
    PlaceCamera(turned);
    CMwRandom expected = GetMwRandom();
    m_Snow->UpdateAroundCamera(m_Camera.Get());
    const CSnow::SParticle moved = m_Snow->GetParticle(0);
    EXPECT_NEAR(moved.m_Position.z, -50.f, 1e-4f) << "far face of the turned camera";
    // The first two draws place the particle; the third sets its fresh end time.
    expected.Next();
    expected.Next();
    EXPECT_EQ(moved.m_EndTime, GameTime() + static_cast<u32>(expected.Next() / 32768.0 * 3500 + 1.0));

    // Its life ends: the next follows on from the end (two draws), aged by
    // the time since.
    const u32 sinceEnd = 700;
    // The particle's life runs out and 700 ms pass.
    RunUntil(moved.m_EndTime + sinceEnd);
    expected = GetMwRandom();
    m_Snow->UpdateAroundCamera(m_Camera.Get());
    const CSnow::SParticle next = m_Snow->GetParticle(0);
    // The next particle's end follows on from the old end plus Snow's life, not from a draw, so
    // only two draws are made, for position.
    EXPECT_EQ(next.m_EndTime, moved.m_EndTime + 3500);
    EXPECT_NEAR(next.m_Position.z, -50.f, 1e-4f);
    expected.Next();
    expected.Next();
    EXPECT_EQ(GetMwRandom().Next(), expected.Next());
    const SSprite sprite = ReadSprite(SpriteVisual(m_Snow->GetTree()), 0);
    // t = 700 / 3500 = 0.2, so the sprite has fallen 5 × 0.2 = 1 below its start.
    const f32 t = static_cast<f32>(sinceEnd) / 3500.f;
    EXPECT_NEAR(sprite.m_Position.y, next.m_Position.y - 5.f * t, 1e-4f);
}

TEST_F(SceneMobilSnowTest, StarsAreRecycledOnlyAtTheEndOfTheirLife)
{
    // Fifty star particles all lie on a sphere of radius 650 around the camera, and each has y at
    // least 650·cos(√2).
    m_Snow->SetupKindPlain(CSnow::Kind_Stars, 50);
    Frame(100);
    m_Snow->UpdateAroundCamera(m_Camera.Get());
    for (u32 i = 0; i < 50; ++i)
    {
        const GmVec3& p = m_Snow->GetParticle(i).m_Position;
        EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 650.f, 0.01f) << i;
        EXPECT_GE(p.y, 650.f * std::cos(std::sqrt(2.f)) - 0.01f) << i;
    }

    // Far from the camera's volume, but alive: kept.
    PlaceCamera(SceneAt(5000, 0, 0));
    const GmVec3 kept = m_Snow->GetParticle(0).m_Position;
    const u32 end = m_Snow->GetParticle(0).m_EndTime;
    m_Snow->UpdateAroundCamera(m_Camera.Get());
    EXPECT_EQ(m_Snow->GetParticle(0).m_Position.x, kept.x);

    // One millisecond past its end, the star is placed anew, and its new end follows on by the
    // 6000 ms life.
    RunUntil(end + 1);
    m_Snow->UpdateAroundCamera(m_Camera.Get());
    EXPECT_NE(m_Snow->GetParticle(0).m_Position.x, kept.x);
    EXPECT_EQ(m_Snow->GetParticle(0).m_EndTime, end + 6000);
}

TEST_F(SceneMobilSnowTest, WindAngleAndBoundingBox)
{
    CPlugBitmap* textures[] = {m_Textures[0].Get(), m_Textures[1].Get()};
    const u32 counts[] = {3, 2};
    // Rain has wind rotation; Frame(4000) gives a game time at which the angle is not zero.
    m_Snow->SetupKind(CSnow::Kind_Rain, textures, counts);
    Frame(4000);
    GmIso4 camera = SceneAt(10, 2, 0);
    camera.RotateY(std::numbers::pi_v<f32> / 2);
    PlaceCamera(camera);
    m_Snow->UpdateAroundCamera(m_Camera.Get());

    const f32 now = static_cast<f32>(GameTime());
    // The wind angle is the signed square of the mean of two sines of game time, scaled by 0.25,
    // so it keeps w's sign.
    const f32 w = (std::sin(0.0005f * now + 2.f) + std::sin(0.0008f * now)) * 0.5f;
    const f32 angle = (w >= 0 ? 1.f : -1.f) * w * w * 0.25f;
    EXPECT_NE(angle, 0.f);
    CPlugTree* root = m_Snow->GetTree();
    // The angle is checked on the last sprite of each group, one on the root visual and one on the
    // child's.
    EXPECT_FLOAT_EQ(ReadSprite(SpriteVisual(root), 2).m_Angle, angle);
    EXPECT_FLOAT_EQ(ReadSprite(SpriteVisual(root->GetChild(0)), 1).m_Angle, angle);

    // The camera's box (x and z swapped by the quarter turn) around the point
    // half the depth ahead.
    const f32 h = HalfHeight(CSnow::Kind_Rain);
    GmVec3 centre;
    // The box centres on the point 5 ahead of the camera, half of rain's far distance of 10. After
    // the quarter turn about y, the camera's depth and width lie along world x and z, giving half
    // sizes 5, h and 2h.
    centre.SetTransformed(GmVec3{0.f, 0.f, 5.f}, camera);
    for (CPlugTree* tree : {root, root->GetChild(0)})
    {
        const GmBox& box = tree->GetBBox();
        EXPECT_NEAR(box.m_Center.x, centre.x, 1e-4f);
        EXPECT_NEAR(box.m_Center.y, 2.f, 1e-4f);
        EXPECT_NEAR(box.m_Center.z, centre.z, 1e-4f);
        EXPECT_NEAR(box.m_HalfSize.x, 5.f, 1e-4f);
        EXPECT_NEAR(box.m_HalfSize.y, h, 1e-4f);
        EXPECT_NEAR(box.m_HalfSize.z, 2.f * h, 1e-4f);
    }

    // No wind for the snow.
    m_Snow->SetKind(CSnow::Kind_Snow);
    m_Snow->UpdateAroundCamera(m_Camera.Get());
    EXPECT_EQ(ReadSprite(SpriteVisual(root), 0).m_Angle, 0.f);
}

// No kind: nothing set up or updated, the row members read 0 and refuse sets.
TEST_F(SceneMobilSnowTest, WithoutAKindNothingHappens)
{
    CPlugBitmap* textures[] = {m_Textures[0].Get()};
    const u32 counts[] = {4};
    // No kind, an out-of-range kind, and empty texture and count arrays each leave the mobil with
    // no tree and no particles.
    m_Snow->SetupKind(CSnow::Kind_None, textures, counts);
    m_Snow->SetupKind(9, textures, counts);
    m_Snow->SetupKind(CSnow::Kind_Snow, {}, {});
    EXPECT_EQ(m_Snow->GetTree(), nullptr);
    EXPECT_EQ(m_Snow->GetParticleCount(), 0u);

    const f32 farZ = 99.f;
    // Kind_None and the out-of-range 7 have no row, so row reads give 0 and sets fail; the loop
    // after this confirms no row took the refused value.
    for (u32 kind : {u32{CSnow::Kind_None}, 7u})
    {
        m_Snow->SetKind(kind);
        EXPECT_EQ(MemberGet<f32>(*m_Snow, CSnow::Member_FarZ), 0.f);
        EXPECT_EQ(MemberGet<u32>(*m_Snow, CSnow::Member_LifeSpan), 0u);
        EXPECT_NE(MemberSet(*m_Snow, CSnow::Member_FarZ, &farZ), MwParam_Ok);
    }
    for (u32 k = 0; k < CSnow::KindCount; ++k)
        EXPECT_NE(CSnow::GetKindRow(k)->m_FarZ, farZ);

    m_Snow->SetupKind(CSnow::Kind_Snow, textures, counts);
    // With the kind cleared, the update leaves particles untouched, so particle 0 keeps end time
    // 0.
    m_Snow->SetKind(CSnow::Kind_None);
    m_Snow->UpdateAroundCamera(m_Camera.Get());
    EXPECT_EQ(m_Snow->GetParticle(0).m_EndTime, 0u);
}

// A second set-up replaces the first visuals; a group of 0 sprites is passed
// over; a life span of 0 gives no endless age.
TEST_F(SceneMobilSnowTest, SecondSetupEmptyGroupAndZeroLifeSpan)
{
    CPlugBitmap* textures[] = {m_Textures[0].Get(), m_Textures[1].Get(), m_Textures[2].Get()};
    const u32 many[] = {5, 5, 5};
    m_Snow->SetupKind(CSnow::Kind_Snow, textures, many);
    const u32 counts[] = {2, 0, 3};
    // The second set-up replaces the first. Counts 2, 0 and 3 give a root with 2 sprites and two
    // children; the empty group still has a child, with 0 vertices.
    m_Snow->SetupKind(CSnow::Kind_Snow, textures, counts);
    CPlugTree* root = m_Snow->GetTree();
    ASSERT_EQ(root->GetChildCount(), 2u);
    EXPECT_EQ(m_Snow->GetParticleCount(), 5u);
    EXPECT_EQ(SpriteVisual(root)->GetVertexCount(), 2u);
    EXPECT_EQ(SpriteVisual(root->GetChild(0))->GetVertexCount(), 0u);

    m_Snow->UpdateAroundCamera(m_Camera.Get());
    CPlugVisualSprite* last = SpriteVisual(root->GetChild(1));
    for (u32 k = 0; k < 3; ++k)
    {
        // The empty group takes no particle indices, so particles 2 to 4 drive the last child's
        // sprites 0 to 2.
        const GmVec3 expected = Expected(*m_Snow, 2 + k, 3500);
        EXPECT_NEAR(ReadSprite(last, k).m_Position.x, expected.x, 1e-5f) << k;
        EXPECT_NEAR(ReadSprite(last, k).m_Position.z, expected.z, 1e-5f) << k;
    }

    const u32 zero = 0;
    // Sets the shared Snow row's life span to 0; the table guard restores it after the test.
    EXPECT_EQ(MemberSet(*m_Snow, CSnow::Member_LifeSpan, &zero), MwParam_Ok);
    for (u32 frame = 0; frame < 3; ++frame)
    {
        Frame(10);
        m_Snow->UpdateAroundCamera(m_Camera.Get());
        for (u32 i = 0; i < 2; ++i)
        {
            const SSprite s = ReadSprite(SpriteVisual(root), i);
            // Over three short frames, positions and alpha must stay finite even though a life of
            // 0 ms is the divisor of the age share.
            EXPECT_TRUE(std::isfinite(s.m_Position.x) && std::isfinite(s.m_Position.y) &&
                        std::isfinite(s.m_Colour[3]))
                << frame << " " << i;
        }
    }
}
