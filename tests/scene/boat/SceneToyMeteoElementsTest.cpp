// Gusts and lulls: their counts, the order and use of the random draws, the
// shape of their effect on the wind, their life and steps, their meshes and
// the cap on their number.
#include "scene/boat/SceneToyMeteoElements.h"

#include "foundation/LogCapture.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads.h"
#include "scene/boat/SceneToyMeteo.h"

#include "../SceneTestUtil.h"
#include "BoatArchiveTestUtil.h"
#include "geometry/GmTestAngles.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace
{
// A random hook answering from a list (then the upper bound) and noting the
// bounds it was asked for.
struct SScriptedRandom
{
    // The answers are used in order. m_Asked records the bounds of every call, including calls
    // made after the answers have run out.
    std::vector<f32> m_Answers;
    std::vector<std::pair<f32, f32>> m_Asked;
    u32 m_Next = 0;

    static f32 Real(void* context, f32 a, f32 b)
    {
        auto& self = *static_cast<SScriptedRandom*>(context);
        self.m_Asked.emplace_back(a, b);
        // Once the list is used up, each draw returns its upper bound.
        return self.m_Next < self.m_Answers.size() ? self.m_Answers[self.m_Next++] : b;
    }
    // Integer draws always return the lower bound, and they are not recorded.
    static s32 Int(void*, s32 a, s32) { return a; }
};

// Installs the scripted hook for the length of a scope. The destructor removes it, so later code
// draws from the process generator again.
class CRandomScope
{
public:
    explicit CRandomScope(SScriptedRandom& random)
    {
        SetMeteoRandomHook(&random, &SScriptedRandom::Int, &SScriptedRandom::Real);
    }
    ~CRandomScope() { SetMeteoRandomHook(nullptr, nullptr, nullptr); }
};

class SceneToyMeteoElementsTest : public CSceneFixture
{
protected:
    CMwNodRef<CSceneToyMeteoElements> m_Gusts{new CSceneToyMeteoElements};
};

// An element of full size (scale 1) centred at (cx, cz).
CMeteoElement Element(f32 cx, f32 cz, f32 hx, f32 hz, bool lull)
{
    // Builds a box around the centre using the half sizes. Any field not set here keeps the value
    // of a default-constructed element.
    CMeteoElement e;
    e.m_X = cx;
    e.m_Z = cz;
    e.m_HalfX = hx;
    e.m_HalfZ = hz;
    e.m_MinX = cx - hx;
    e.m_MaxX = cx + hx;
    e.m_MinZ = cz - hz;
    e.m_MaxZ = cz + hz;
    e.m_bLull = lull ? 1 : 0;
    return e;
}
} // namespace

TEST_F(SceneToyMeteoElementsTest, DefaultsAndIds)
{
    CSceneToyMeteoElements& g = *m_Gusts;
    EXPECT_EQ(g.GetClassId(), 0x0A106000u);
    EXPECT_EQ(g.GetMemberCount(), 26u);
    EXPECT_EQ(g.GetChunkCount(), 16u);
    EXPECT_EQ(g.GetChunkId(15), 0x0A106002u);
    EXPECT_EQ(g.GetChunkFlags(0x0A106001), 1u);
    EXPECT_EQ(g.GetChunkFlags(0x0A011005), 1u);
    EXPECT_EQ(g.m_iNbMeteoElement, 50u);
    EXPECT_EQ(g.m_MaxPosMeteoElement.x, 1500.0f);
    EXPECT_EQ(g.m_MinSizeMeteoElement.y, 50.0f);
    EXPECT_EQ(g.m_LifeTime.y, 10.0f);
    EXPECT_EQ(g.m_RiseeMolleCoef.x, -10.0f);
    EXPECT_EQ(g.m_GustStrength, 3.0f);
    EXPECT_FLOAT_EQ(g.m_VeerAngle, Pi / 36);
    EXPECT_EQ(g.m_Force, 15.0f);
}

// The lull count is computed again from m_RiseeMolleCoef on every Rebuild.
TEST_F(SceneToyMeteoElementsTest, LullsAndGustsCountedFromMolleVsRisee)
{
    struct SCase
    {
        f32 m_Min, m_Max;
        u32 m_Lulls;
    };
    // Every case agrees with 50 × (−min) / (max − min), truncated and held within 0..50. For
    // example, (−1, 3) gives 12.5, which becomes 12, and (−10, 10) gives 25.
    const SCase cases[] = {
        {-10, 10, 25}, {0, 10, 0}, {-10, 0, 50}, {-1, 3, 12}, {10, -10, 0}, // max below min: no lulls
        {5, 5, 0},                                                          // no range
        {5, 10, 0},   // min above 0 would give a negative count
        {-10, -5, 50} // max below 0 would give more lulls than elements
    };
    for (const SCase& c : cases)
    {
        m_Gusts->m_RiseeMolleCoef = GmVec2{c.m_Min, c.m_Max};
        m_Gusts->Rebuild();
        EXPECT_EQ(m_Gusts->GetLullCount(), c.m_Lulls) << c.m_Min << " " << c.m_Max;
        EXPECT_EQ(m_Gusts->GetGustCount(), 50u - c.m_Lulls) << c.m_Min << " " << c.m_Max;
    }
    // Gust slots never hold a lull, whatever the coefficients are.
    for (u32 i = 0; i < m_Gusts->GetGustCount(); ++i)
        EXPECT_EQ(m_Gusts->GetGust(i).m_bLull, 0u);
}

TEST_F(SceneToyMeteoElementsTest, RespawnDrawsInOrderAndDriftsWithTheWind)
{
    SScriptedRandom random;
    // Respawn makes six draws in this order: z, then x (both within ±1500), a draw within (−10,
    // 10), the life within (5, 10), and the two sizes within (50, 250). The drawn sizes 100 and 60
    // become half sizes of 50 and 30.
    random.m_Answers = {-200.0f, 300.0f, 0.0f, 8.0f, 100.0f, 60.0f};
    CRandomScope scope(random);
    m_Gusts->m_Direction = Pi / 2;
    m_Gusts->m_Force = 10.0f;
    CMeteoElement e;
    e.m_bLull = 1;
    // A lull takes its colour from m_MolleColour when it respawns.
    m_Gusts->m_MolleColour[0] = 0.25f;
    m_Gusts->Respawn(e);

    const std::vector<std::pair<f32, f32>> asked = {{-1500.0f, 1500.0f}, {-1500.0f, 1500.0f},
                                                    {-10.0f, 10.0f},     {5.0f, 10.0f},
                                                    {50.0f, 250.0f},     {50.0f, 250.0f}};
    EXPECT_EQ(random.m_Asked, asked);
    EXPECT_EQ(e.m_Z, -200.0f);
    EXPECT_EQ(e.m_X, 300.0f);
    // A new element's box collapses onto its centre, so MinX equals x and MaxZ equals z.
    EXPECT_EQ(e.m_MinX, 300.0f);
    EXPECT_EQ(e.m_MaxZ, -200.0f);
    EXPECT_EQ(e.m_Life, 8.0f);
    EXPECT_EQ(e.m_TotalLife, 8.0f);
    // From the life of 8 come the fade-in threshold 8 × 0.8 = 6.4, the fade length 8 × 0.2 = 1.6,
    // and a fade-out threshold equal to that length.
    EXPECT_FLOAT_EQ(e.m_FadeInThreshold, 6.4f);
    EXPECT_FLOAT_EQ(e.m_FadeLength, 1.6f);
    EXPECT_FLOAT_EQ(e.m_FadeOutThreshold, 1.6f);
    EXPECT_EQ(e.m_HalfX, 50.0f);
    EXPECT_EQ(e.m_HalfZ, 30.0f);
    EXPECT_EQ(e.m_Colour[0], 0.25f);
    // 0.6 x force along (sin d, -cos d).
    EXPECT_NEAR(e.m_VelocityX, 6.0f, 1e-5f);
    EXPECT_NEAR(e.m_VelocityZ, 0.0f, 1e-5f);
}

TEST_F(SceneToyMeteoElementsTest, DisplayScaleGrowsInAndFadesOut)
{
    CMeteoElement e;
    e.m_TotalLife = 10.0f;
    e.m_FadeInThreshold = 8.0f;
    e.m_FadeLength = 2.0f;
    e.m_FadeOutThreshold = 2.0f;
    // The scale grows linearly from the total life down to the fade-in threshold over the fade
    // length: a life of 9 gives (10 − 9) / 2 = 0.5. Below the fade-out threshold it shrinks: a
    // life of 1 gives 1 / 2 = 0.5.
    const f32 cases[][2] = {{10.0f, 0.0f}, {9.0f, 0.5f}, {8.0f, 1.0f},
                            {5.0f, 1.0f},  {1.0f, 0.5f}, {0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        e.m_Life = c[0];
        EXPECT_FLOAT_EQ(e.GetDisplayScale(), c[1]) << c[0];
    }
}

TEST_F(SceneToyMeteoElementsTest, GustShapesOnTheFlow)
{
    // A range of (−10, 10) with two elements gives one gust and one lull. The lull is then moved
    // far away so it has no effect.
    m_Gusts->m_RiseeMolleCoef = GmVec2{-10.0f, 10.0f};
    m_Gusts->m_iNbMeteoElement = 2;
    m_Gusts->Rebuild();
    ASSERT_EQ(m_Gusts->GetGustCount(), 1u);
    ASSERT_EQ(m_Gusts->GetLullCount(), 1u);
    CMeteoElement& gust = m_Gusts->GetGust(0);
    CMeteoElement& lull = m_Gusts->GetLull(0);
    gust = Element(0, 0, 100, 50, false);
    lull = Element(5000, 5000, 10, 10, true);

    // Returns only the speed the gusts add. The direction must come back unchanged.
    const auto speedAt = [this](f32 x, f32 z)
    {
        f32 direction = 0.4f;
        f32 speed = 10.0f;
        m_Gusts->ApplyToFlow(x, z, direction, speed);
        EXPECT_EQ(direction, 0.4f);
        return speed - 10.0f;
    };
    struct SCase
    {
        const char* m_What;
        f32 m_X, m_Z, m_Added;
    };
    // The cases agree with strength × (1 − (dx/halfX)²) × (1 − (dz/halfZ)²), with the default
    // strength of 3. Halfway along x this gives 3 × 0.75 = 2.25, and it gives 0 on an edge.
    const SCase cases[] = {
        {"centre", 0, 0, 3.0f},    {"halfway to the x edge", 50, 0, 2.25f},
        {"x edge", 100, 0, 0.0f},  {"corner", -100, 50, 0.0f},
        {"outside", 101, 0, 0.0f}, {"inside along both", 50, 25, 3.0f * 0.75f * 0.75f},
    };
    for (const SCase& c : cases)
        EXPECT_NEAR(speedAt(c.m_X, c.m_Z), c.m_Added, 1e-5f) << c.m_What;

    // A lull on the same spot cancels in proportion.
    lull = Element(0, 0, 100, 50, true);
    // A lull with the same box subtracts exactly what the gust adds.
    EXPECT_NEAR(speedAt(50, 0), 0.0f, 1e-6f);
    lull = Element(50, 0, 100, 50, true);
    // At x = 50 the lull is at its centre and removes 3, while the gust adds 2.25, so the net
    // change is −0.75.
    EXPECT_NEAR(speedAt(50, 0), 2.25f - 3.0f, 1e-5f);

    // Just spawned: a box on the centre, acting there only.
    lull = Element(5000, 5000, 10, 10, true);
    gust = Element(0, 0, 100, 50, false);
    // A collapsed box still acts at its centre point, with full strength there and nothing one
    // unit away.
    gust.m_MinX = gust.m_MaxX = 0.0f;
    gust.m_MinZ = gust.m_MaxZ = 0.0f;
    EXPECT_NEAR(speedAt(0, 0), 3.0f, 1e-6f);
    EXPECT_EQ(speedAt(1, 0), 0.0f);
    // Half sizes of zero act nowhere.
    gust = Element(0, 0, 0, 50, false);
    // A half size of zero stops the element from acting even at its centre.
    EXPECT_EQ(speedAt(0, 0), 0.0f);
}

TEST_F(SceneToyMeteoElementsTest, StepsMoveRespawnAndRewriteTheQuads)
{
    m_Gusts->m_Direction = 0.0f; // drift along -z
    m_Gusts->m_Force = 10.0f;
    m_Gusts->m_iNbMeteoElement = 4;
    m_Gusts->Rebuild();
    ASSERT_NE(m_Gusts->GetTreeRisee(), nullptr);
    ASSERT_NE(m_Gusts->GetTreeMolle(), nullptr);
    EXPECT_EQ(m_Gusts->GetTreeRisee()->GetId(), MwId::CreateFromName("TreeRisee"));
    EXPECT_EQ(m_Gusts->GetTreeMolle()->GetId(), MwId::CreateFromName("TreeMolle"));
    CPlugTree* root = m_Gusts->GetTree();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->GetChildCount(), 2u);
    EXPECT_EQ(root->GetChild(0), m_Gusts->GetTreeRisee());
    EXPECT_EQ(root->GetChild(1), m_Gusts->GetTreeMolle());

    // The first Step takes the clock as its reference time. The next Step then sees 1000 ms pass,
    // which takes one second off the life.
    m_Core->GetClock().SetTime(10000);
    m_Gusts->Step(); // takes the clock
    CMeteoElement& gust = m_Gusts->GetGust(0);
    gust.m_Life = 5.0f;
    gust.m_TotalLife = 10.0f;
    gust.m_FadeInThreshold = 8.0f;
    gust.m_FadeLength = 2.0f;
    gust.m_FadeOutThreshold = 2.0f;
    const f32 x = gust.m_X;
    const f32 z = gust.m_Z;
    m_Core->GetClock().SetTime(11000);
    ASSERT_EQ(GameTime(), 11000u);
    m_Gusts->Step();
    EXPECT_FLOAT_EQ(gust.m_Life, 4.0f);
    EXPECT_NEAR(gust.m_X, x, 1e-3f);
    // A direction of 0 gives the velocity 0.6 × 10 along −z, so the element moves 6 units in one
    // second.
    EXPECT_NEAR(gust.m_Z, z - 6.0f, 1e-3f);
    EXPECT_FLOAT_EQ(gust.m_MaxX, gust.m_X + gust.m_HalfX);
    auto* quads = static_cast<CPlugVisualQuads*>(m_Gusts->GetTreeRisee()->GetVisual());
    // Each gust has four vertices. The first sits at the (+halfX, +halfZ) corner, and the fourth
    // lies on the −halfX side.
    ASSERT_EQ(quads->GetVertexCount(), 4u * m_Gusts->GetGustCount());
    const CPlugVertex& first = quads->GetVertices()[gust.m_FirstVertex];
    EXPECT_FLOAT_EQ(first.m_Position.x, gust.m_X + gust.m_HalfX);
    EXPECT_FLOAT_EQ(first.m_Position.z, gust.m_Z + gust.m_HalfZ);
    const CPlugVertex& fourth = quads->GetVertices()[gust.m_FirstVertex + 3];
    EXPECT_FLOAT_EQ(fourth.m_Position.x, gust.m_X - gust.m_HalfX);

    // A frame longer than the remaining life respawns at once.
    m_Core->GetClock().SetTime(15500);
    // The step of 4.5 s is longer than the 4 s of life left, so the gust respawns in the same step
    // with a full life.
    m_Gusts->Step();
    EXPECT_GT(gust.m_Life, 0.0f);
    EXPECT_EQ(gust.m_Life, gust.m_TotalLife);
}

TEST_F(SceneToyMeteoElementsTest, LifeTimeWithoutPositiveMaximumStillEnds)
{
    // When the lifetime range has no positive maximum, every life is set to MinLifeTime. A step
    // longer than that life respawns the element at MinLifeTime again.
    m_Gusts->m_LifeTime = GmVec2{-2.0f, 0.0f};
    m_Gusts->m_iNbMeteoElement = 3;
    m_Gusts->Rebuild();
    for (u32 i = 0; i < m_Gusts->GetGustCount(); ++i)
        EXPECT_EQ(m_Gusts->GetGust(i).m_Life, CSceneToyMeteoElements::MinLifeTime);
    Frame(1000);
    m_Gusts->Step();
    EXPECT_EQ(m_Gusts->GetGust(0).m_Life, CSceneToyMeteoElements::MinLifeTime);
}

TEST_F(SceneToyMeteoElementsTest, ElementCountIsCapped)
{
    CLogCapture log;
    const u32 many = CSceneToyMeteoElements::MaxElementCount + 1;
    // A count above the cap is refused: the setter still answers 0, keeps 50 and logs a line
    // ending in "\r\n".
    EXPECT_EQ(BoatSet(*m_Gusts, CSceneToyMeteoElements::Member_NbMeteoElement, &many), 0u);
    EXPECT_EQ(m_Gusts->m_iNbMeteoElement, 50u);
    EXPECT_NE(log.Text().find("\r\n"), std::string::npos);
    const u32 some = 8;
    // An accepted count rebuilds the elements straight away, splitting the 8 elements between
    // gusts and lulls.
    EXPECT_EQ(BoatSet(*m_Gusts, CSceneToyMeteoElements::Member_NbMeteoElement, &some), 0u);
    EXPECT_EQ(m_Gusts->GetGustCount() + m_Gusts->GetLullCount(), 8u);
}

class SceneToyMeteoElementsArchiveTest : public CBoatArchiveTest
{
};

TEST_F(SceneToyMeteoElementsArchiveTest, RoundTripAndCappedChunk)
{
    CMwNodRef<CSceneToyMeteoElements> gusts(new CSceneToyMeteoElements);
    gusts->m_iNbMeteoElement = 6;
    gusts->m_MeteoElementsHeight = 2.0f;
    gusts->m_LifeTime = GmVec2{3.0f, 4.0f};
    gusts->m_RiseeMolleCoef = GmVec2{0.0f, 1.0f};
    gusts->m_GustStrength = 5.0f;
    // A range of (0, 1) gives no lulls, so all 6 elements come back as gusts.
    CMwNodRef<CSceneToyMeteoElements> back = RoundTrip(gusts.Get(), "meteo_elements");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetGustCount(), 6u);
    EXPECT_EQ(back->GetLullCount(), 0u);
    EXPECT_EQ(back->m_MeteoElementsHeight, 2.0f);
    EXPECT_EQ(back->m_LifeTime.x, 3.0f);
    EXPECT_EQ(back->m_GustStrength, 5.0f);

    // The count sits after thirteen reals.
    std::string bytes = ChunkBytes(*gusts, CSceneToyMeteoElements::ChunkMain);
    // Thirteen reals take 52 bytes, so bytes 52 to 55 hold the count. Setting its last byte to
    // 0x7F pushes the count far beyond the cap.
    bytes[52 + 3] = 0x7F;
    CMwNodRef<CSceneToyMeteoElements> target(new CSceneToyMeteoElements);
    CLogCapture log;
    CClassicArchive ar;
    ReadChunk(ar, *target, CSceneToyMeteoElements::ChunkMain, bytes);
    // The oversized count is refused without an exception. The default of 50 elements is kept and
    // "refused" is logged.
    EXPECT_EQ(target->m_iNbMeteoElement, 50u);
    EXPECT_EQ(target->GetGustCount() + target->GetLullCount(), 50u);
    EXPECT_NE(log.Text().find("refused"), std::string::npos);
}
