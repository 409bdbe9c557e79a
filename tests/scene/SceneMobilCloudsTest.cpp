// The cloud mobil: its two commands, the camera it follows, the light set-up
// from the scene's lights and the walk over its visible nodes.
#include "scene/toys/SceneMobilClouds.h"
#include "hms/HmsCamera.h"
#include "plug/solid/PlugTreeGenClouds.h"
#include "plug/tree/PlugTree.h"
#include "scene/SceneLight.h"

#include "SceneTestUtil.h"

#include <vector>

namespace
{
using CClouds = CSceneMobilClouds;

struct SCloudCall
{
    CPlugTree* m_Node;
    GmIso4 m_C;
    GmVec3 m_A;   // diffuse, or the light in the node's frame
    GmVec3 m_B;   // ambient
    u32 m_Budget; // 0 for shading
};

// Records what each node is handed instead of drawing puffs.
class CRecordingClouds : public CSceneMobilClouds
{
public:
    std::vector<SCloudCall> m_Shaded;
    std::vector<SCloudCall> m_Relit;

protected:
    void ShadeNode(CPlugTree* node, const GmIso4& c, const GmVec3& diffuse, const GmVec3& ambient) override
    {
        m_Shaded.push_back({node, c, diffuse, ambient, 0});
    }
    void RelightNode(CPlugTree* node, const GmIso4& c, const GmVec3& light, u32 budget) override
    {
        m_Relit.push_back({node, c, light, {}, budget});
    }
};

void ExpectCloudVec(const GmVec3& a, const GmVec3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

class SceneMobilCloudsTest : public CSceneFixture
{
protected:
    SceneMobilCloudsTest()
    {
        // Root at the mobil; child A moved by (0, 0, 5); its child A1 and a
        // hidden child B (whose subtree is skipped).
        m_Root = new CPlugTree;
        m_A = new CPlugTree;
        m_A->SetUseLocation(true);
        m_A->SetLocation(SceneAt(0.f, 0.f, 5.f));
        m_A1 = new CPlugTree;
        m_A->AddChild(m_A1);
        m_B = new CPlugTree;
        m_B->SetFlag(CPlugTree::Flag_IsVisible, false);
        m_B->AddChild(new CPlugTree);
        m_Root->AddChild(m_A);
        m_Root->AddChild(m_B);
        m_Mobil->SetTree(m_Root);
        m_Camera->SetLocation(SceneAt(0.f, 0.f, -10.f));
        m_Camera->Update();
    }
    void Place() { m_Sector->AddMobil(m_Mobil.Get(), SceneAt(1.f, 2.f, 3.f)); }
    void Draw(CHmsCamera* camera)
    {
        bool visible = false;
        m_Mobil->OnCameraRender(camera, &visible);
        EXPECT_TRUE(visible);
    }
    CSceneLight* AddLight(bool point, const GmVec3& colour, const GmVec3& at)
    {
        CMwNodRef<CSceneLight> light(new CSceneLight);
        if (point)
            light->CreatePoint(colour);
        else
            light->CreateDirectional(colour);
        m_Sector->AddObject(light.Get(), SceneAt(at.x, at.y, at.z));
        return light.Get();
    }

    CMwNodRef<CRecordingClouds> m_Mobil{new CRecordingClouds};
    CMwNodRef<CHmsCamera> m_Camera{new CHmsCamera};
    CPlugTree* m_Root;
    CPlugTree* m_A;
    CPlugTree* m_A1;
    CPlugTree* m_B;
};

TEST_F(SceneMobilCloudsTest, BothCommandsAreInstalledAtConstructionAndWaitForACamera)
{
    ASSERT_NE(m_Mobil->GetShadingCommand(), nullptr);
    EXPECT_TRUE(m_Mobil->GetShadingCommand()->IsInstalled());
    EXPECT_TRUE(m_Mobil->GetLightingCommand()->IsInstalled());
    EXPECT_NE(m_Mobil->GetItem()->m_RenderCallback, nullptr);
    EXPECT_TRUE(m_Mobil->IsCameraChanged());
    Place();
    Frame(250);
    EXPECT_TRUE(m_Mobil->m_Shaded.empty());
    EXPECT_TRUE(m_Mobil->m_Relit.empty());
}

TEST_F(SceneMobilCloudsTest, NothingRunsOutsideASectorEvenWithACamera)
{
    Draw(m_Camera.Get());
    Frame(250);
    EXPECT_TRUE(m_Mobil->m_Shaded.empty());
    EXPECT_TRUE(m_Mobil->m_Relit.empty());
    EXPECT_TRUE(m_Mobil->IsCameraChanged());
}

TEST_F(SceneMobilCloudsTest, ACameraChangeRelightsAllThenFifteenAStep)
{
    Place();
    Draw(m_Camera.Get());
    m_Mobil->UpdateLighting();
    ASSERT_EQ(m_Mobil->m_Relit.size(), 3u); // root, A, A1; B hidden
    for (const SCloudCall& call : m_Mobil->m_Relit)
        EXPECT_EQ(call.m_Budget, CClouds::RelightAll);
    EXPECT_FALSE(m_Mobil->IsCameraChanged());
    m_Mobil->m_Relit.clear();
    Draw(m_Camera.Get()); // the same camera again: no change
    m_Mobil->UpdateLighting();
    ASSERT_EQ(m_Mobil->m_Relit.size(), 3u);
    EXPECT_EQ(m_Mobil->m_Relit[0].m_Budget, CClouds::RelightSome);

    const CMwNodRef<CHmsCamera> other(new CHmsCamera);
    Draw(other.Get());
    EXPECT_TRUE(m_Mobil->IsCameraChanged());
    EXPECT_EQ(m_Mobil->GetCamera(), other.Get());
    m_Mobil->m_Relit.clear();
    m_Mobil->UpdateLighting();
    EXPECT_EQ(m_Mobil->m_Relit[0].m_Budget, CClouds::RelightAll);

    // Through the scheduler: the 100 ms buffer relights, each frame shades.
    m_Mobil->m_Relit.clear();
    m_Mobil->m_Shaded.clear();
    for (u32 i = 0; i < 10; ++i)
        Frame(25);
    EXPECT_FALSE(m_Mobil->m_Relit.empty());
    EXPECT_EQ(m_Mobil->m_Shaded.size(), 10u * 3u);
}

TEST_F(SceneMobilCloudsTest, TheWalkCarriesPlacementsIntoTheCameraAndTheLightIntoEachNode)
{
    Place();
    Draw(m_Camera.Get());
    m_Mobil->UpdateShading();
    m_Mobil->UpdateLighting();
    ASSERT_EQ(m_Mobil->m_Shaded.size(), 3u);
    EXPECT_EQ(m_Mobil->m_Shaded[0].m_Node, m_Root);
    EXPECT_EQ(m_Mobil->m_Shaded[1].m_Node, m_A);
    EXPECT_EQ(m_Mobil->m_Shaded[2].m_Node, m_A1);
    // The camera at z = -10: A (mobil at (1, 2, 3), then 5 along z) is at (1, 2, 18) in its frame.
    ExpectCloudVec(m_Mobil->m_Shaded[0].m_C.m_Trans, {1.f, 2.f, 13.f});
    ExpectCloudVec(m_Mobil->m_Shaded[1].m_C.m_Trans, {1.f, 2.f, 18.f});
    ExpectCloudVec(m_Mobil->m_Shaded[2].m_C.m_Trans, {1.f, 2.f, 18.f}); // A1 uses no location
    // No light at all: ambient 0.2, white at (10, 10, 10).
    ExpectCloudVec(m_Mobil->m_Shaded[0].m_A, {1.f, 1.f, 1.f});
    ExpectCloudVec(m_Mobil->m_Shaded[0].m_B, {0.2f, 0.2f, 0.2f});
    ExpectCloudVec(m_Mobil->m_Relit[0].m_A, {9.f, 8.f, 7.f});
    ExpectCloudVec(m_Mobil->m_Relit[1].m_A, {9.f, 8.f, 2.f});
}

TEST_F(SceneMobilCloudsTest, LightSetUpFromTheSceneLights)
{
    Place();
    // One light: its colour is the ambient, the light white at (10, 10, 10).
    AddLight(true, {0.3f, 0.4f, 0.5f}, {0.f, 0.f, 0.f});
    CClouds::SLightSetup setup = m_Mobil->GetLightSetup();
    ExpectCloudVec(setup.m_Ambient, {0.3f, 0.4f, 0.5f});
    ExpectCloudVec(setup.m_Diffuse, {1.f, 1.f, 1.f});
    ExpectCloudVec(setup.m_LightPosition, {10.f, 10.f, 10.f});

    // A directional second light is passed over.
    CSceneLight* sun = AddLight(false, {0.9f, 0.9f, 0.1f}, {5.f, 5.f, 5.f});
    setup = m_Mobil->GetLightSetup();
    ExpectCloudVec(setup.m_Diffuse, {1.f, 1.f, 1.f});
    ExpectCloudVec(setup.m_LightPosition, {10.f, 10.f, 10.f});

    // A point second light gives its place and colour.
    m_Sector->RemoveObject(sun);
    AddLight(true, {0.7f, 0.6f, 0.5f}, {-4.f, 6.f, 1.f});
    setup = m_Mobil->GetLightSetup();
    ExpectCloudVec(setup.m_Ambient, {0.3f, 0.4f, 0.5f});
    ExpectCloudVec(setup.m_Diffuse, {0.7f, 0.6f, 0.5f});
    ExpectCloudVec(setup.m_LightPosition, {-4.f, 6.f, 1.f});
}

TEST_F(SceneMobilCloudsTest, AReleasedCameraIsForgotten)
{
    Place();
    {
        CMwNodRef<CHmsCamera> passing(new CHmsCamera);
        Draw(passing.Get());
        EXPECT_EQ(m_Mobil->GetCamera(), passing.Get());
    }
    EXPECT_EQ(m_Mobil->GetCamera(), nullptr);
    Frame(250);
    EXPECT_TRUE(m_Mobil->m_Shaded.empty());
    EXPECT_TRUE(m_Mobil->m_Relit.empty());
}

TEST_F(SceneMobilCloudsTest, ACloudNodeIsShadedThroughItsGenerator)
{
    // A real cloud generator without puffs: the calls reach it and draw nothing.
    const CMwNodRef<CSceneMobilClouds> clouds(new CSceneMobilClouds);
    auto* root = new CPlugTree;
    const CMwNodRef<CPlugTreeGenClouds> generator(new CPlugTreeGenClouds);
    root->SetGenerator(generator.Get(), false);
    clouds->SetTree(root);
    m_Sector->AddMobil(clouds.Get(), SceneAt(0.f, 0.f, 0.f));
    bool visible = false;
    clouds->OnCameraRender(m_Camera.Get(), &visible);
    EXPECT_TRUE(visible);
    generator->SetLightingCursor(3);
    clouds->UpdateShading();
    clouds->UpdateLighting();
    EXPECT_EQ(generator->GetLightingCursor(), 3u);
    EXPECT_FALSE(clouds->IsCameraChanged());
}
} // namespace
