// The wind indicator: a toy of CSceneToy's class named "WindIndicator"; its
// model file missing (logged, no tree); the arrow placed upwind and turned
// downwind, coloured through a generic shader only.
#include "scene/toys/SceneToyWindIndicator.h"
#include "../foundation/LogCapture.h"
#include "SceneTestUtil.h"
#include "plug/shader/PlugShaderGeneric.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/shader/PlugShaderParkSI.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualTriangles.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
class CWindIndicatorTest : public CSceneFixture
{
protected:
    CWindIndicatorTest() : m_Indicator(new CSceneToyWindIndicator) {}

    // The arrow's tree as a loaded model gives it: located, with a shader.
    CPlugTree* GiveArrow(CPlugShader* shader)
    {
        auto* tree = new CPlugTree;
        tree->SetUseLocation(true);
        tree->SetVisual(CMwNodRef<CPlugVisualTriangles>(new CPlugVisualTriangles).Get(), shader, false);
        m_Indicator->SetTree(tree);
        return m_Indicator->GetTree();
    }

    CMwNodRef<CSceneToyWindIndicator> m_Indicator;
};

TEST_F(CWindIndicatorTest, AnswersAsAToyNamedWindIndicator)
{
    EXPECT_EQ(m_Indicator->GetClassId(), CSceneToy::ClassId);
    EXPECT_EQ(m_Indicator->m_Length, 6.f);
    EXPECT_EQ(m_Indicator->m_Height, 2.f);
    const MwId* id = m_Indicator->GetMwIdPtr();
    ASSERT_TRUE(id->IsName());
    EXPECT_STREQ(id->GetName().GetText(), "WindIndicator");
}

TEST_F(CWindIndicatorTest, MissingModelIsLoggedAndLeavesNoTree)
{
    CLogCapture capture;
    m_Indicator->LoadModel(); // no search folder: the file is not found
    EXPECT_NE(capture.Text().find("Wind Indicator file not found !\r\n"), std::string::npos)
        << capture.Text();
    EXPECT_EQ(m_Indicator->GetTree(), nullptr);
    m_Indicator->SetWind(GmVec3{0.f, 0.f, 1.f}, GmVec3{1.f, 0.f, 0.f}); // nothing without a tree
    EXPECT_EQ(m_Indicator->GetTree(), nullptr);
}

TEST_F(CWindIndicatorTest, ArrowStandsUpwindAndPointsDownwind)
{
    CMwNodRef<CPlugShaderMaterial> shader(new CPlugShaderMaterial);
    CPlugTree* tree = GiveArrow(shader.Get());
    ASSERT_NE(tree, nullptr);
    m_Indicator->SetWind(GmVec3{0.f, 0.f, 1.f}, GmVec3{0.25f, 0.75f, 0.f});
    EXPECT_EQ(tree->GetLocation().m_Trans, (GmVec3{0.f, 2.f, -6.f}));
    EXPECT_EQ(tree->GetLocation().m_Rot.GetColumn(2), (GmVec3{0.f, 0.f, 1.f}));
    EXPECT_EQ(tree->GetLocation().m_Rot.GetColumn(1), (GmVec3{0.f, 1.f, 0.f}));
    const f32* diffuse = shader->GetColor(SPlugColorBlock::DiffuseRGB);
    const f32* ambient = shader->GetColor(SPlugColorBlock::AmbientRGB);
    EXPECT_EQ(diffuse[0], 0.25f);
    EXPECT_EQ(diffuse[1], 0.75f);
    EXPECT_EQ(ambient[0], 0.25f);
    EXPECT_EQ(ambient[1], 0.75f);
    // A vertical component moves the arrow by -6 times it, without a tilt.
    m_Indicator->SetWind(GmVec3{0.f, 0.5f, 1.f}, GmVec3{1.f, 0.f, 0.f});
    EXPECT_EQ(tree->GetLocation().m_Trans, (GmVec3{0.f, 2.f - 3.f, -6.f}));
    EXPECT_EQ(tree->GetLocation().m_Rot.GetColumn(1), (GmVec3{0.f, 1.f, 0.f}));
    EXPECT_EQ(tree->GetLocation().m_Rot.GetColumn(2), (GmVec3{0.f, 0.f, 1.f}));
}

TEST_F(CWindIndicatorTest, OnlyAGenericShaderIsColoured)
{
    CMwNodRef<CPlugShaderParkSI> other(new CPlugShaderParkSI);
    CPlugTree* tree = GiveArrow(other.Get());
    m_Indicator->SetWind(GmVec3{1.f, 0.f, 0.f}, GmVec3{0.f, 1.f, 0.f}); // placed, not coloured
    EXPECT_EQ(tree->GetShader(), other.Get());
    EXPECT_NEAR(tree->GetLocation().m_Trans.x, -6.f, 1e-6f);
    EXPECT_NEAR(tree->GetLocation().m_Rot.GetColumn(2).x, 1.f, 1e-6f);
}
} // namespace
