// The bow spray: its reflected shape, the point interval and when a point is
// added, the ribbon's fades and widths, the spray size and its cap, side
// sheets that land and then follow the waves, rebuilding on NbPointZ and
// UseWaveProjection (and the count's limits), a game clock going back, the
// rules without a holding link or out of the water, the boat handing its sea
// on, and the archive.
#include "scene/boat/SceneToyStem.h"

#include "foundation/LogCapture.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "hms/HmsItem.h"
#include "plug/shader/PlugShader.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualGrid.h"
#include "scene/boat/SceneToySea.h"

#include "BoatArchiveTestUtil.h"
#include "BoatSceneTestUtil.h"

#include <cmath>
#include <string>

namespace
{
using ToyStem = CSceneToyStem;

// The pulsing factor at phase 0: 1 - sin(1) x 0.3.
const f32 PulseAtZero = 1.0f - std::sin(1.0f) * 0.3f;

// A wavy sea for the height source: the water at height m_Level.
struct SLevelSea
{
    static u32 Height(const void* context, f32, f32, f32& height)
    {
        height = static_cast<const SLevelSea*>(context)->m_Level;
        return 1;
    }
    f32 m_Level = 0.0f;
};

class SceneToyStemTest : public CBoatSceneFixture
{
protected:
    // A hull in the sector at the origin carrying a stem built with the
    // defaults; the stem enters the scene with it and starts.
    SceneToyStemTest() : m_Hull(new CSceneMobil), m_Stem(new CSceneToyStem)
    {
        m_Stem->BuildGeometry(m_Stem->m_NbPointZ, m_Stem->m_Gravity, m_Stem->m_StemDuration);
        m_Hull->AttachObject(m_Stem.Get());
        m_Sector->AddMobil(m_Hull.Get(), SceneAt(0, 0, 0));
    }

    void MoveHull(f32 z) { m_Hull->SetLocation(SceneAt(0, 0, z), nullptr); }
    const CPlugVertex& Vertex(u32 column, u32 row) const
    {
        const CPlugVisualGrid* grid = m_Stem->GetGrid();
        return grid->GetVertices()[column + row * grid->GetNbPointX()];
    }
    f32 V(u32 column, u32 row) const
    {
        const CPlugVisualGrid* grid = m_Stem->GetGrid();
        return grid->GetTexCoordSet(0)[column + row * grid->GetNbPointX()].y;
    }
    // Moves the hull on by step along z in each of count emissions (51 ms apart).
    void Sail(u32 count, f32 step)
    {
        for (u32 i = 0; i < count; ++i)
        {
            m_Z += step;
            MoveHull(m_Z);
            Frame(51);
        }
    }

    CMwNodRef<CSceneMobil> m_Hull;
    CMwNodRef<CSceneToyStem> m_Stem;
    f32 m_Z = 0.0f;
};

class SceneToyStemArchiveTest : public CBoatArchiveTest
{
protected:
    static void SetUpTestSuite()
    {
        CreateMwIdNameTable();
        CMwClassInfo::InitAll();
    }
};
} // namespace

TEST_F(SceneToyStemTest, ShapeAndDefaults)
{
    CMwNodRef<ToyStem> stem(new ToyStem);
    EXPECT_EQ(stem->GetMemberCount(), 38u);
    EXPECT_EQ(stem->GetMemberId(18), 0x0A104000u);
    EXPECT_EQ(stem->GetMemberId(37), 0x0A104013u);
    EXPECT_EQ(stem->GetChunkCount(), 18u);
    EXPECT_EQ(stem->GetChunkId(13), 0x0A104000u);
    EXPECT_EQ(stem->GetChunkId(17), 0x0A104004u);
    EXPECT_EQ(stem->GetChunkFlags(0x0A011005), 1u) << "read, never written";
    EXPECT_EQ(stem->GetChunkFlags(0x0A104003), 3u);
    for (u32 kind : {0x0A104000u, 0x0A012000u, 0x0A011000u, 0x0A005000u, 0x01001000u})
        EXPECT_TRUE(stem->IsKindOf(kind)) << std::hex << kind;

    EXPECT_EQ(MemberGet<u32>(*stem, ToyStem::Member_NbPointZ), 80u);
    EXPECT_EQ(MemberGet<u32>(*stem, ToyStem::Member_StemDuration), 4000u);
    EXPECT_EQ(MemberGet<u32>(*stem, ToyStem::Member_UseWaveProjection), 1u);
    EXPECT_EQ(MemberGet<GmVec3>(*stem, ToyStem::Member_Gravity), (GmVec3{-0.1f, -10.0f, 0.0f}));
    EXPECT_EQ(MemberGet<GmVec3>(*stem, ToyStem::Member_RelativePos), (GmVec3{0.0f, 0.0f, 9.0f}));
    EXPECT_EQ(MemberGet<f32>(*stem, ToyStem::Member_TextureSizeInMeter), 100.0f);
    EXPECT_EQ(stem->GetPointInterval(), 50u) << "4000 / 79, truncated";
    EXPECT_EQ(stem->GetGap(), 9.0f);
    EXPECT_FALSE(stem->m_IsActive);

    // The built geometry: a grid of 4 columns and 81 rows in the stem's
    // tree, a double-sided shader with bias 11, collision group 0, the
    // emission at scheme 34.
    const CPlugVisualGrid* grid = m_Stem->GetGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetNbPointX(), 4u);
    EXPECT_EQ(grid->GetNbPointZ(), 81u);
    EXPECT_EQ(m_Stem->GetTree(), m_Stem->GetStemTree());
    const CPlugShader* shader = m_Stem->GetStemTree()->GetShader();
    ASSERT_NE(shader, nullptr);
    EXPECT_TRUE(shader->HasFlag(CPlugShader::Flag_IsDoubleSided));
    EXPECT_EQ(shader->GetBiasZ(), 11u);
    EXPECT_EQ(m_Stem->GetItem()->GetCollisionGroup(), 0u);
    ASSERT_NE(m_Stem->GetEmitCmd(), nullptr);
    EXPECT_EQ(m_Stem->GetPointCount(), 80u);
}

// Entering the scene with its hull started the spray; leaving stops it.
TEST_F(SceneToyStemTest, StartsInTheSceneAndStopsOutOfIt)
{
    EXPECT_TRUE(m_Stem->m_IsActive);
    EXPECT_TRUE(m_Stem->IsVisible());
    EXPECT_TRUE(m_Stem->m_Mechs.IsActive());
    EXPECT_EQ(m_Stem->GetLastEmissionTime(), GameTime());
    const f32 phase = m_Stem->GetRandomPhase();
    EXPECT_GE(phase, 0.0f);
    EXPECT_LE(phase, 100.0f);

    m_Stem->Stop();
    EXPECT_FALSE(m_Stem->m_IsActive);
    EXPECT_FALSE(m_Stem->IsVisible());
    EXPECT_FALSE(m_Stem->m_Mechs.IsActive());
    m_Stem->Stop(); // only while running
    m_Stem->Start();
    EXPECT_TRUE(m_Stem->m_IsActive);
    EXPECT_TRUE(m_Stem->m_Mechs.IsActive());
}

// A point when strictly more than 50 ms passed since the last one: the ring
// index moves back by one (0 to 79), and the count starts again.
TEST_F(SceneToyStemTest, PointOnlyStrictlyAfterTheInterval)
{
    const u32 start = GameTime();
    Frame(50);
    EXPECT_EQ(m_Stem->GetRingIndex(), 0u) << "50 ms: not yet";
    EXPECT_EQ(m_Stem->GetLastEmissionTime(), start);
    Frame(1);
    EXPECT_EQ(m_Stem->GetRingIndex(), 79u);
    EXPECT_EQ(m_Stem->GetLastEmissionTime(), start + 51);
    Frame(50);
    EXPECT_EQ(m_Stem->GetRingIndex(), 79u);
    Frame(1);
    EXPECT_EQ(m_Stem->GetRingIndex(), 78u);
}

// Row 0 sits at the emitter; the newest point's row is invisible, the next
// one half visible, older ones fade as 1 - i/N; sprayed rows are as wide as
// start + growth x (3e below 0.1, else 0.8e + 0.22) on each side.
TEST_F(SceneToyStemTest, RibbonFadesAndWidths)
{
    Sail(12, 0.204f); // 4 units a second: normalised speed 1
    const f32 alpha = 1.0f;
    for (u32 c = 0; c < 4; ++c)
    {
        EXPECT_NEAR(Vertex(c, 0).m_Position.z, m_Z + 9.0f, 1e-4f);
        EXPECT_EQ(Vertex(c, 0).m_Color[0], 0.0f);
        EXPECT_EQ(Vertex(c, 0).m_Color[3], alpha);
    }
    struct
    {
        u32 age;
        f32 fade;
    } const rows[] = {
        {0, 0.0f}, {1, 0.5f}, {2, 1.0f - 2.0f / 80}, {5, 1.0f - 5.0f / 80}, {11, 1.0f - 11.0f / 80}};
    for (const auto& row : rows)
    {
        const u32 r = row.age + 1;
        EXPECT_FLOAT_EQ(Vertex(1, r).m_Color[0], row.fade) << "age " << row.age;
        EXPECT_FLOAT_EQ(Vertex(2, r).m_Color[1], row.fade) << "age " << row.age;
        EXPECT_EQ(Vertex(0, r).m_Color[0], 0.0f) << "outer vertices stay dark";
        EXPECT_EQ(Vertex(1, r).m_Color[3], alpha);
        const ToyStem::SPoint& point = m_Stem->GetPointByAge(row.age);
        EXPECT_EQ(point.m_Splash, 1.0f);
        const f32 e = row.age / 80.0f;
        const f32 w = 0.25f + 5.75f * 0.5f * (e < 0.1f ? 3.0f * e : 0.8f * e + 0.22f);
        EXPECT_NEAR(Vertex(1, r).m_Position.x - Vertex(2, r).m_Position.x, 2.0f * w, 1e-3f) << row.age;
        EXPECT_NEAR(Vertex(1, r).m_Position.y, 0.1f, 1e-6f) << "on the water";
        EXPECT_EQ(V(1, r), point.m_TextureOffset);
    }
    // Rows of the reset ring (no spray yet) stay invisible.
    EXPECT_EQ(Vertex(1, 20).m_Color[0], 0.0f);
    // The u coordinates are those the grid was made with.
    const GmVec2* uvs = m_Stem->GetGrid()->GetTexCoordSet(0);
    EXPECT_EQ(uvs[1].x, uvs[1 + 4 * 30].x);
}

// At s x SpeedCoef the spray size is s (depth 1), never above MaxCoefSize:
// with the phase held at 0 the side sheet starts at size x variation x
// InitialSpeedDir, variation = pulse(0) x VarCoef x size.
TEST_F(SceneToyStemTest, SprayGrowsWithSpeedUpToItsCap)
{
    m_Stem->m_SplashCoef = 0.0f;
    m_Stem->m_VarCoef = 1.0f;
    m_Stem->m_Gravity = GmVec3{0.0f, -10.0f, 0.0f}; // no sideways pull on the new sheets
    struct
    {
        f32 speedFactor;
        f32 size;
    } const cases[] = {{0.5f, 0.5f}, {1.0f, 1.0f}, {3.0f, 1.5f}};
    for (const auto& c : cases)
    {
        Sail(1, c.speedFactor * 4.0f * 0.051f);
        const ToyStem::SPoint& point = m_Stem->GetPointByAge(0);
        EXPECT_NEAR(point.m_LeftVelocity.x / 0.6f, c.size * c.size * PulseAtZero, 1e-3f) << c.speedFactor;
        EXPECT_NEAR(point.m_RightVelocity.x, -point.m_LeftVelocity.x, 1e-6f);
        EXPECT_NEAR(point.m_WidthGrowth, std::min(0.5f * c.speedFactor, 1.0f) * 5.75f, 1e-3f);
    }
}

// A side sheet falls until it meets the water; then it keeps its offset from
// the inner vertex and rides the waves instead of falling further.
TEST_F(SceneToyStemTest, LandedSheetFollowsTheWaves)
{
    SLevelSea sea;
    m_Stem->SetHeightSource(&sea, &SLevelSea::Height);
    Sail(1, 0.204f);
    const u32 index = m_Stem->GetRingIndex();
    const ToyStem::SPoint& point = m_Stem->GetPoint(index);
    // The row of that point now (a point an interval, moving or not).
    const auto row = [&] { return (index + 80 - m_Stem->GetRingIndex()) % 80 + 1; };
    for (u32 i = 0; i < 60; ++i)
        Frame(16);
    ASSERT_TRUE(point.m_LeftLanded);
    ASSERT_TRUE(point.m_RightLanded);
    const GmVec3 offset = point.m_LeftOffset;
    EXPECT_NE(offset.x, 0.0f) << "thrown sideways";

    sea.m_Level = 2.0f; // a crest
    Frame(16);
    const CPlugVertex& outer = Vertex(0, row());
    const CPlugVertex& inner = Vertex(1, row());
    EXPECT_FLOAT_EQ(outer.m_Position.y, 2.1f);
    EXPECT_FLOAT_EQ(inner.m_Position.y, 2.1f);
    EXPECT_FLOAT_EQ(outer.m_Position.x, inner.m_Position.x + offset.x);
    EXPECT_FLOAT_EQ(outer.m_Position.z, inner.m_Position.z + offset.z);
    sea.m_Level = -3.0f; // a trough: it goes down with the water
    Frame(16);
    EXPECT_FLOAT_EQ(Vertex(0, row()).m_Position.y, -2.9f);
    EXPECT_FLOAT_EQ(Vertex(0, row()).m_Position.x, Vertex(1, row()).m_Position.x + offset.x);
    EXPECT_FLOAT_EQ(Vertex(3, row()).m_Position.x, Vertex(2, row()).m_Position.x + point.m_RightOffset.x);
}

// The side sheets fall along Gravity given in world axes, turned into the
// boat's: g = transpose(rotation) x Gravity.
TEST_F(SceneToyStemTest, GravityTurnsIntoTheBoatsAxes)
{
    m_Stem->m_Gravity = GmVec3{1.0f, 0.0f, 0.0f};
    GmIso4 turned = SceneAt(0, 0, 0);
    turned.m_Rot.RotateY(1.2f);
    m_Hull->SetLocation(turned, nullptr);
    Frame(51); // a point at rest (no speed, no size), then one step of 51 ms
    const ToyStem::SPoint& point = m_Stem->GetPointByAge(0);
    ASSERT_FALSE(point.m_LeftLanded);
    const GmMat3& r = turned.m_Rot;
    const GmVec3 g{r.GetColumn(0).x, r.GetColumn(1).x, r.GetColumn(2).x};
    EXPECT_NEAR(point.m_LeftVelocity.x, 0.051f * g.x, 1e-6f);
    EXPECT_NEAR(point.m_LeftVelocity.z, 0.051f * g.z, 1e-6f);
    EXPECT_NEAR(point.m_RightVelocity.z, 0.051f * g.z, 1e-6f);
    EXPECT_NE(g.z, 0.0f);
}

// NbPointZ rebuilds with the new count (held at 2 at least, refused above
// the limit with a log line); UseWaveProjection rebuilds with 2 or 4 columns.
TEST_F(SceneToyStemTest, NbPointZAndWaveProjectionRebuild)
{
    Sail(3, 0.2f);
    struct
    {
        u32 asked;
        u32 kept;
        u32 interval;
        bool refused;
    } const cases[] = {{10, 10, 444, false},
                       {1, 2, 4000, false},
                       {0, 2, 4000, false},
                       {ToyStem::MaxPointCount, ToyStem::MaxPointCount, 0, false},
                       {ToyStem::MaxPointCount + 1, ToyStem::MaxPointCount, 0, true},
                       {0xFFFFFFFFu, ToyStem::MaxPointCount, 0, true}};
    for (const auto& c : cases)
    {
        CLogCapture log;
        const u32 result = MemberSet(*m_Stem, ToyStem::Member_NbPointZ, &c.asked);
        EXPECT_EQ(result, c.refused ? u32(MwParam_NullOrRange) : u32(MwParam_Ok)) << c.asked;
        EXPECT_EQ(log.Text().find("NbPointZ") != std::string::npos, c.refused) << c.asked;
        EXPECT_EQ(m_Stem->m_NbPointZ, c.kept);
        EXPECT_EQ(m_Stem->GetPointCount(), c.kept);
        EXPECT_EQ(m_Stem->GetGrid()->GetNbPointZ(), c.kept + 1);
        if (!c.refused)
        {
            EXPECT_EQ(m_Stem->GetPointInterval(), 4000u / (c.kept - 1));
            EXPECT_EQ(m_Stem->GetRingIndex(), 0u) << "the ribbon restarts";
        }
    }
    m_Stem->BuildGeometry(12, m_Stem->m_Gravity, 1100); // built again without being destroyed
    EXPECT_EQ(m_Stem->m_Mechs.GetCmdCount(), 1u) << "one emission command, whatever the rebuilds";
    EXPECT_EQ(m_Stem->GetPointCount(), 12u);
    m_Stem->Stop();
    m_Stem->BuildGeometry(ToyStem::MaxPointCount, m_Stem->m_Gravity, 4000);
    EXPECT_FALSE(m_Stem->IsVisible()) << "a stopped spray stays hidden";
    m_Stem->Start();

    const u32 off = 0;
    ASSERT_EQ(MemberSet(*m_Stem, ToyStem::Member_UseWaveProjection, &off), u32(MwParam_Ok));
    EXPECT_EQ(m_Stem->GetGrid()->GetNbPointX(), 2u);
    Sail(3, 0.2f); // the narrow ribbon runs too
    const u32 index = m_Stem->GetRingIndex();
    ASSERT_EQ(MemberSet(*m_Stem, ToyStem::Member_UseWaveProjection, &off), u32(MwParam_Ok));
    EXPECT_EQ(m_Stem->GetRingIndex(), index) << "unchanged: no rebuild";
    EXPECT_NEAR(Vertex(0, 2).m_Position.y, 0.1f, 1e-6f);

    const u32 duration = 1000;
    ASSERT_EQ(MemberSet(*m_Stem, ToyStem::Member_StemDuration, &duration), u32(MwParam_Ok));
    EXPECT_EQ(m_Stem->GetPointInterval(), 1000u / (ToyStem::MaxPointCount - 1));
    const GmVec3 second{0.0f, 0.0f, 5.0f};
    ASSERT_EQ(MemberSet(*m_Stem, ToyStem::Member_RelativePos2, &second), u32(MwParam_Ok));
    EXPECT_EQ(m_Stem->GetGap(), 4.0f);
}

// A game clock set back restarts the count from the new time instead of
// seeing an enormous interval.
TEST_F(SceneToyStemTest, ClockGoingBack)
{
    Frame(200);
    Sail(2, 0.2f);
    const u32 index = m_Stem->GetRingIndex();
    m_Core->GetClock().SetTime(GameTime() - 150);
    Frame(1);
    EXPECT_EQ(m_Stem->GetRingIndex(), index) << "no point out of a negative interval";
    EXPECT_EQ(m_Stem->GetLastEmissionTime(), GameTime());
    Frame(50);
    EXPECT_EQ(m_Stem->GetRingIndex(), index);
    Frame(1);
    EXPECT_EQ(m_Stem->GetRingIndex(), index - 1);
}

// Without a holding link the spray neither starts nor emits.
TEST_F(SceneToyStemTest, NoHoldingLink)
{
    CMwNodRef<ToyStem> loose(new ToyStem);
    loose->BuildGeometry(10, loose->m_Gravity, 900);
    m_Sector->AddMobil(loose.Get(), SceneAt(0, 0, 0));
    EXPECT_FALSE(loose->m_IsActive);
    loose->Start();
    EXPECT_FALSE(loose->m_IsActive);
    loose->m_Mechs.InstallAll();
    Frame(500);
    EXPECT_EQ(loose->GetRingIndex(), 0u);

    // The held stem loses its link: it emits no more.
    EXPECT_EQ(m_Stem->GetRingIndex(), 79u) << "the held one did";
    const u32 index = m_Stem->GetRingIndex();
    m_Hull->RemoveObjectLink(m_Stem.Get());
    m_Stem->Emit();
    Frame(500);
    EXPECT_EQ(m_Stem->GetRingIndex(), index);
}

// OnlyUnderSea with the emitter out of the water: points still come but are
// invisible and already landed; with a second emitter, no point at all while
// the hull moved less than the gap since an emission from the first.
TEST_F(SceneToyStemTest, OutOfTheWater)
{
    SLevelSea sea{-1.0f};
    m_Stem->SetHeightSource(&sea, &SLevelSea::Height);
    m_Stem->m_OnlyUnderSea = 1;
    Sail(2, 0.2f);
    EXPECT_EQ(m_Stem->GetRingIndex(), 78u);
    const ToyStem::SPoint& point = m_Stem->GetPointByAge(0);
    EXPECT_TRUE(m_Stem->IsOutOfWater());
    EXPECT_EQ(point.m_Splash, 0.0f);
    EXPECT_TRUE(point.m_LeftLanded && point.m_RightLanded);
    EXPECT_EQ(Vertex(1, 2).m_Color[0], 0.0f) << "invisible";

    // Under the water again: depth sets the size and the start half-width.
    sea.m_Level = 0.5f;
    Sail(1, 0.204f);
    EXPECT_FALSE(m_Stem->IsOutOfWater());
    EXPECT_EQ(m_Stem->GetPointByAge(0).m_Splash, 1.0f);
    EXPECT_NEAR(m_Stem->GetPointByAge(0).m_StartHalfWidth, 0.5f * 0.25f, 1e-6f);

    m_Stem->m_bUseRelativePos2 = 1;
    m_Stem->SetRelativePos2(0.0f, -2.0f, 4.0f); // deeper: in the water at level -1
    sea.m_Level = -1.0f;
    const u32 index = m_Stem->GetRingIndex();
    Sail(3, 1.0f); // less than the gap (about 5.4) since the first emitter's point
    EXPECT_EQ(m_Stem->GetRingIndex(), index) << "nothing added";
    Sail(1, 6.0f);
    EXPECT_EQ(m_Stem->GetRingIndex(), index - 1);
    EXPECT_TRUE(m_Stem->IsEmittingFromSecond());
    EXPECT_EQ(m_Stem->GetPointByAge(0).m_Emitter, (GmVec3{0.0f, -2.0f, 4.0f}));
}

// The boat hands its sea to every stem its links carry; the stem then reads
// the water from that sea.
TEST_F(SceneToyStemTest, BoatHandsItsSeaToItsStems)
{
    CMwNodRef<CSceneToyBoat> boat(new CSceneToyBoat);
    CMwNodRef<ToyStem> stem(new ToyStem);
    CMwNodRef<CSceneMobil> other(new CSceneMobil);
    boat->AttachObject(stem.Get());
    boat->AttachObject(other.Get());
    CMwNodRef<CSceneToySea> sea(new CSceneToySea);
    boat->SetSea(sea.Get());
    EXPECT_EQ(stem->GetSea(), sea.Get());
    EXPECT_EQ(BoatGetNod(*stem, ToyStem::Member_Sea), sea.Get());
    boat->SetSea(nullptr);
    EXPECT_EQ(stem->GetSea(), nullptr);

    // Through the member: a node that is not a sea is refused.
    EXPECT_EQ(MemberSet(*stem, ToyStem::Member_Sea, boat.Get()), u32(MwParam_NullOrRange));
    EXPECT_EQ(MemberSet(*stem, ToyStem::Member_Sea, sea.Get()), u32(MwParam_Ok));
    EXPECT_EQ(stem->GetSea(), sea.Get());
}

// Written and read back: every stored value, no item-and-solid chunk, the
// geometry built on loading; a file asking for too many points is refused.
TEST_F(SceneToyStemArchiveTest, RoundTripAndPointLimit)
{
    CMwNodRef<ToyStem> stem(new ToyStem);
    stem->m_OnlyUnderSea = 1;
    stem->m_UseWaveProjection = 0;
    stem->m_bUseRelativePos2 = 1;
    stem->SetRelativePos(1.0f, 2.0f, 3.0f);
    stem->SetRelativePos2(1.0f, 2.0f, 0.5f);
    stem->m_InitialSpeedDir = GmVec3{0.1f, 0.2f, 0.3f};
    stem->m_SpeedCoef = 5.0f;
    stem->m_VarCoef = 1.5f;
    stem->m_TextureSize = 50.0f;
    stem->m_SplashCoef = 8.0f;
    stem->m_fStartWidth = 0.5f;
    stem->m_fEndWidth = 3.0f;
    stem->m_fMaxCoefSize = 2.0f;
    stem->BuildGeometry(20, GmVec3{0.0f, -9.0f, 0.0f}, 1900);

    const auto has = [](const std::string& bytes, u32 word)
    { return bytes.find(std::string(reinterpret_cast<const char*>(&word), 4)); };
    EXPECT_EQ(has(Save(stem.Get()), ToyStem::MobilSolidChunk), std::string::npos) << "never written";

    CMwNodRef<CSceneToySea> sea(new CSceneToySea);
    stem->SetSea(sea.Get());
    const std::string bytes = Save(stem.Get(), "scene_toy_stem");
    CMwNodRef<CMwNod> loaded = Load(bytes);
    ASSERT_TRUE(loaded && loaded->IsKindOf(ToyStem::ClassId));
    auto* copy = static_cast<ToyStem*>(loaded.Get());
    EXPECT_TRUE(copy->m_OnlyUnderSea);
    EXPECT_FALSE(copy->m_UseWaveProjection);
    EXPECT_TRUE(copy->m_bUseRelativePos2);
    EXPECT_EQ(copy->m_RelativePos, (GmVec3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(copy->m_RelativePos2, (GmVec3{1.0f, 2.0f, 0.5f}));
    EXPECT_EQ(copy->GetGap(), 2.5f);
    EXPECT_EQ(copy->m_InitialSpeedDir, (GmVec3{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(copy->m_SpeedCoef, 5.0f);
    EXPECT_EQ(copy->m_VarCoef, 1.5f);
    EXPECT_EQ(copy->m_TextureSize, 50.0f);
    EXPECT_EQ(copy->m_SplashCoef, 8.0f);
    EXPECT_EQ(copy->m_fStartWidth, 0.5f);
    EXPECT_EQ(copy->m_fEndWidth, 3.0f);
    EXPECT_EQ(copy->m_fMaxCoefSize, 2.0f);
    EXPECT_EQ(copy->m_Gravity, (GmVec3{0.0f, -9.0f, 0.0f}));
    EXPECT_EQ(copy->m_NbPointZ, 20u);
    EXPECT_EQ(copy->m_StemDuration, 1900u);
    EXPECT_EQ(copy->GetPointInterval(), 100u);
    ASSERT_NE(copy->GetSea(), nullptr);
    EXPECT_NE(copy->GetSea(), sea.Get());
    ASSERT_NE(copy->GetGrid(), nullptr) << "built on loading";
    EXPECT_EQ(copy->GetGrid()->GetNbPointX(), 2u);
    EXPECT_EQ(copy->GetPointCount(), 20u);
    EXPECT_NE(copy->GetStemTree()->GetShader(), nullptr);

    // The same file asking for 2^30 points: the count is refused with a log
    // line and the stem keeps its own; everything else is read.
    const size_t at = has(bytes, ToyStem::Chunk_Values);
    ASSERT_NE(at, std::string::npos);
    std::string huge = bytes;
    const u32 count = 0x40000000u;
    huge.replace(at + 4 + 4 + 16 * 4, 4, reinterpret_cast<const char*>(&count), 4);
    WriteKnvReadSeedBytes("scene_toy_stem_huge_count", huge);
    CLogCapture log;
    loaded = Load(huge);
    ASSERT_TRUE(loaded && loaded->IsKindOf(ToyStem::ClassId));
    copy = static_cast<ToyStem*>(loaded.Get());
    EXPECT_NE(log.Text().find("NbPointZ 1073741824 refused"), std::string::npos) << log.Text();
    EXPECT_EQ(copy->m_NbPointZ, 80u);
    EXPECT_EQ(copy->GetPointCount(), 80u);
    EXPECT_EQ(copy->m_StemDuration, 1900u);
    EXPECT_EQ(copy->m_SpeedCoef, 5.0f);
}
