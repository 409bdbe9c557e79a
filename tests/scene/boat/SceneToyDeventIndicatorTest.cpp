// The wind-shadow indicator: the wind left at points of its area, and its
// geometry, built hidden on the first hand-over and rewritten while shown.
#include "scene/boat/SceneToyDeventIndicator.h"

#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads.h"

#include "../SceneTestUtil.h"

namespace
{
class SceneToyDeventIndicatorTest : public CSceneFixture
{
protected:
    // A (0, 0), B (10, 0), C (20, 0), D (20, 10), E (10, 10), F (0, 10).
    SceneToyDeventIndicatorTest()
    {
        m_Indicator->SetShadowArea(GmVec3{0, 0, 0}, GmVec3{10, 0, 0}, GmVec3{20, 0, 0}, GmVec3{20, 0, 10},
                                   GmVec3{10, 0, 10}, GmVec3{0, 0, 10});
    }

    // The factor answered at (x, z); -1 when the point is outside.
    f32 FactorAt(f32 x, f32 z) const
    {
        f32 factor = -1.0f;
        const u32 found = m_Indicator->GetWindFactor(GmVec3{x, 5, z}, nullptr, factor);
        EXPECT_EQ(found != 0, factor != -1.0f) << x << " " << z;
        return factor;
    }

    CMwNodRef<CSceneToyDeventIndicator> m_Indicator{new CSceneToyDeventIndicator};
};
} // namespace

TEST_F(SceneToyDeventIndicatorTest, WindLeftAcrossTheArea)
{
    struct SCase
    {
        const char* m_What;
        f32 m_X, m_Z, m_Factor;
    };
    const SCase cases[] = {
        {"B", 10, 0, 0.2f},
        {"A", 0, 0, 0.4f},
        {"C", 20, 0, 0.4f},
        {"D", 20, 10, 1.0f},
        {"E", 10, 10, 1.0f},
        {"F", 0, 10, 1.0f},
        {"midpoint of A and B", 5, 0, 0.3f},
        {"inside ABE", 6, 2, 1.0f - (0.4f * 0.6f + 0.4f * 0.8f)},
        {"outside", 25, 5, -1.0f},
        {"behind the sails", 5, -0.5f, -1.0f},
    };
    for (const SCase& c : cases)
        EXPECT_NEAR(FactorAt(c.m_X, c.m_Z), c.m_Factor, 1e-5f) << c.m_What;

    // On the edge A-E, shared by ABE and AEF, the edge's own value.
    m_Indicator->m_fCoefF = 0.5f;
    EXPECT_NEAR(FactorAt(5, 5), 1.0f - 0.5f * 0.6f, 1e-5f);
    EXPECT_NEAR(FactorAt(2, 8), 1.0f - (0.2f * 0.6f + 0.6f * 0.5f), 1e-5f);
    // A coefficient changed answers at once.
    m_Indicator->m_fCoefB = 0.5f;
    EXPECT_NEAR(FactorAt(10, 0), 0.5f, 1e-5f);
}

TEST_F(SceneToyDeventIndicatorTest, CornersInALineAnswerNothing)
{
    m_Indicator->SetShadowArea(GmVec3{0, 0, 0}, GmVec3{1, 0, 0}, GmVec3{2, 0, 0}, GmVec3{3, 0, 0},
                               GmVec3{4, 0, 0}, GmVec3{5, 0, 0});
    for (f32 x : {0.0f, 1.0f, 2.5f, 5.0f})
        EXPECT_EQ(FactorAt(x, 0), -1.0f) << x;
}

TEST_F(SceneToyDeventIndicatorTest, GeometryBuiltHiddenAndRewrittenWhileShown)
{
    CSceneToyDeventIndicator& ind = *m_Indicator;
    EXPECT_EQ(ind.GetClassId(), 0x0A107000u);
    EXPECT_EQ(ind.GetMemberCount(), 24u);
    CFastString name;
    ind.GetMwIdPtr()->GetNameInto(name);
    EXPECT_STREQ(name.GetText(), "DeventIndicator");

    CPlugTree* area = ind.GetAreaTree();
    ASSERT_NE(area, nullptr);
    EXPECT_FALSE(ind.IsVisible());
    auto* quads = static_cast<CPlugVisualQuads*>(area->GetVisual());
    ASSERT_NE(quads, nullptr);
    ASSERT_EQ(quads->GetVertexCount(), 8u);
    // Vertex order F, E, A, B, B, C, E, D; red = the corner's coefficient.
    const f32 xs[8] = {0, 10, 0, 10, 10, 20, 10, 20};
    const f32 reds[8] = {0.0f, 0.0f, 0.6f, 0.8f, 0.8f, 0.6f, 0.0f, 0.0f};
    for (u32 i = 0; i < 8; ++i)
    {
        EXPECT_EQ(quads->GetVertices()[i].m_Position.x, xs[i]) << i;
        EXPECT_FLOAT_EQ(quads->GetVertices()[i].m_Color[0], reds[i]) << i;
    }
    EXPECT_EQ(quads->GetTexCoordSet(0)[7].x, 1.0f);

    // Hidden: only the corners move.
    ind.m_fCoefA = 0.9f;
    ind.SetShadowArea(GmVec3{1, 0, 0}, GmVec3{10, 0, 0}, GmVec3{20, 0, 0}, GmVec3{20, 0, 10},
                      GmVec3{10, 0, 10}, GmVec3{0, 0, 10});
    EXPECT_EQ(ind.GetCornerX(CSceneToyDeventIndicator::Corner_A), 1.0f);
    EXPECT_EQ(quads->GetVertices()[2].m_Position.x, 0.0f);
    // Shown: the vertices follow.
    ind.Show();
    ind.SetShadowArea(GmVec3{2, 0, 0}, GmVec3{10, 0, 0}, GmVec3{20, 0, 0}, GmVec3{20, 0, 10},
                      GmVec3{10, 0, 10}, GmVec3{0, 0, 10});
    EXPECT_EQ(area, ind.GetAreaTree());
    EXPECT_EQ(quads->GetVertices()[2].m_Position.x, 2.0f);
    EXPECT_FLOAT_EQ(quads->GetVertices()[2].m_Color[0], 0.9f);
}
