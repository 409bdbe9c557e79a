/*
 * Exercises light tree nodes. A node starts invisible with no light, and the reflected make
 * actions replace its light with a ball, point or frustum light that keeps the old light's colour,
 * intensity and flags. Setting a real light drops the visual. Copies share the light and the light
 * function until MakeResourcesUnique, a save and read keeps both but leaves the node invisible,
 * and merging yields a childless light node. A test light-function class is registered so it can
 * be recreated by class id.
 */
#include "plug/tree/PlugTreeLight.h"
#include "PlugFuzzSeed.h"
#include "PlugShaderTestUtil.h"
#include "PlugTreeTestUtil.h"
#include "anim/FuncLight.h"
#include "foundation/param/MwMemberPath.h"
#include "light/GxLightBall.h"
#include "light/GxLightFrustrum.h"
#include "light/GxLightPoint.h"
#include "plug/shader/PlugShaderMaterial.h"

#include <gtest/gtest.h>

// A light function that can be made, saved and read.
class CTestFuncLight : public CFuncLight
{
    MW_DECLARE_CLASS(CTestFuncLight, 0x050FC000)
};
// Registered under CFuncLight, so reading and MakeResourcesUnique can create it by its class id.
MW_REGISTER_CLASS(CTestFuncLight, CFuncLight)

namespace
{
using PlugTreeLightTest = CShaderArchiveTest;

u32 CallAction(CMwNod& nod, u32 memberId)
{
    CMwMemberPath path;
    path.SetFromMemberIds({memberId});
    path.ResetCursor();
    // Action members are triggered by ParamSet with no value, and the call returns the parameter
    // status.
    return nod.ParamSet(&path, nullptr);
}
} // namespace

TEST_F(PlugTreeLightTest, MadeLightsKeepTheColourOfTheLightTheyReplace)
{
    CMwNodRef<CPlugTreeLight> node = new CPlugTreeLight;
    EXPECT_FALSE(node->IsVisible());
    EXPECT_EQ(node->GetLight(), nullptr);
    EXPECT_EQ(node->GetMemberCount(), 31u);
    // Pins the reflected member count and the archive chunk count.
    EXPECT_EQ(node->GetChunkCount(), 23u);

    ASSERT_EQ(CallAction(*node, CPlugTreeLight::Member_MakeBall), MwParam_Ok);
    ASSERT_TRUE(node->GetLight() && node->GetLight()->IsKindOf(GxLightBall::ClassId));
    const GxLightBall* ball = static_cast<const GxLightBall*>(node->GetLight());
    // With no earlier light, the ball gets white, intensity 1 and radius 2.
    EXPECT_EQ(ball->m_Color, (GmVec3{1.f, 1.f, 1.f}));
    EXPECT_EQ(ball->m_Intensity, 1.f);
    EXPECT_EQ(ball->m_Radius, 2.f);

    CMwNodRef<GxLightPoint> red = new GxLightPoint;
    red->SetColor({1.f, 0.f, 0.f}, 3.f);
    red->m_Flags = GxLight::Flag_DoSpecular | GxLight::Flag_IsShadowGen;
    node->SetLight(red.Get());
    struct
    {
        u32 action;
        u32 classId;
    } const makers[] = {{CPlugTreeLight::Member_MakePoint, GxLightPoint::ClassId},
                        {CPlugTreeLight::Member_MakeFrustrum, GxLightFrustrum::ClassId},
                        {CPlugTreeLight::Member_MakeBall, GxLightBall::ClassId}};
    for (const auto& m : makers)
    {
        // Each maker copies from the light it replaces, so red's colour, intensity 3 and flags
        // pass down the chain.
        ASSERT_EQ(CallAction(*node, m.action), MwParam_Ok);
        const GxLight* made = node->GetLight();
        ASSERT_EQ(made->GetClassId(), m.classId);
        EXPECT_NE(made, red.Get());
        EXPECT_EQ(made->m_Color, (GmVec3{1.f, 0.f, 0.f}));
        EXPECT_EQ(made->m_Intensity, 3.f);
        EXPECT_EQ(made->m_Flags, red->m_Flags);
    }
    // The node has let go of red, so only the test holds it.
    EXPECT_EQ(red->GetRefCount(), 1u);
}

TEST_F(PlugTreeLightTest, SettingALightDropsTheVisual)
{
    CMwNodRef<CPlugTreeLight> node = new CPlugTreeLight;
    node->SetVisual(NewBoxVisual({0, 0, 0}, {1, 1, 1}), nullptr, true);
    node->SetFlag(CPlugTree::Flag_IsVisible, true);
    node->SetLight(nullptr);
    // A null light leaves the visual in place.
    EXPECT_NE(node->GetVisual(), nullptr);
    node->SetLight(new GxLightPoint);
    EXPECT_EQ(node->GetVisual(), nullptr);
    EXPECT_EQ(node->GetShader(), nullptr);
    // A real light clears the visual and the shader and hides the node.
    EXPECT_FALSE(node->IsVisible());
}

TEST_F(PlugTreeLightTest, CopiesShareTheLightUntilMadeUnique)
{
    CMwNodRef<CPlugTreeLight> node = new CPlugTreeLight;
    node->MakePoint();
    node->SetFuncLight(new CTestFuncLight);
    CMwNodRef<CPlugTree> copy = node->CopyNode();
    ASSERT_TRUE(copy->IsKindOf(CPlugTreeLight::ClassId));
    auto* light = static_cast<CPlugTreeLight*>(copy.Get());
    EXPECT_EQ(light->GetLight(), node->GetLight());
    // A copy points at the same light and the same function.
    EXPECT_EQ(light->GetFuncLight(), node->GetFuncLight());

    light->MakeResourcesUnique(true);
    ASSERT_NE(light->GetLight(), nullptr);
    EXPECT_NE(light->GetLight(), node->GetLight());
    EXPECT_EQ(light->GetLight()->GetClassId(), GxLightPoint::ClassId);
    ASSERT_NE(light->GetFuncLight(), nullptr);
    // After the call both are new objects of the same classes.
    EXPECT_NE(light->GetFuncLight(), node->GetFuncLight());
    EXPECT_EQ(light->GetFuncLight()->GetClassId(), CTestFuncLight::ClassId);
}

TEST_F(PlugTreeLightTest, ReadLightNodesStayInvisible)
{
    CMwNodRef<CPlugTreeLight> node = new CPlugTreeLight;
    node->MakeBall();
    static_cast<GxLightBall*>(node->GetLight())->SetColor({0.f, 1.f, 0.f}, 0.5f);
    node->SetFuncLight(new CTestFuncLight);
    node->SetFlag(CPlugTree::Flag_IsVisible, true);
    WriteKnvReadSeedBytes("tree_light", Save(node.Get()));
    CMwNodRef<CPlugTreeLight> back = RoundTrip(node.Get());
    ASSERT_TRUE(back);
    // The visible flag set before saving does not survive reading.
    EXPECT_FALSE(back->IsVisible());
    ASSERT_TRUE(back->GetLight() && back->GetLight()->IsKindOf(GxLightBall::ClassId));
    EXPECT_EQ(back->GetLight()->m_Intensity, 0.5f);
    ASSERT_NE(back->GetFuncLight(), nullptr);
    EXPECT_EQ(back->GetFuncLight()->GetClassId(), CTestFuncLight::ClassId);

    // Through the reflection: only lights and light functions are taken.
    CMwMemberPath path;
    path.SetFromMemberIds({CPlugTreeLight::Member_FuncLight});
    path.ResetCursor();
    CMwNodRef<GxLightPoint> notAFunction = new GxLightPoint;
    // A point light is not a light function, so the set is refused and the function stays.
    EXPECT_EQ(back->ParamSet(&path, notAFunction.Get()), MwParam_NullOrRange);
    EXPECT_NE(back->GetFuncLight(), nullptr);
}

TEST_F(PlugTreeLightTest, MergingKeepsTheLightNodeAlone)
{
    CMwNodRef<CPlugTree> root = new CPlugTree;
    // AddChild hands the raw node to root, which keeps it alive.
    CPlugTreeLight* node = new CPlugTreeLight;
    node->MakePoint();
    GmIso4 location = GmIso4Identity;
    location.m_Trans.Set(1.f, 2.f, 3.f);
    node->SetLocation(location);
    node->SetUseLocation(true);
    root->AddChild(node);
    CMwNodRef<CPlugShaderMaterial> shader = new CPlugShaderMaterial;
    CPlugTree* below = AddNamedChild(*node, 4);
    below->SetVisual(NewBoxVisual({0, 0, 0}, {1, 1, 1}), shader.Get(), false);

    CPlugTree* out = nullptr;
    root->Merge(out, TreeMergeParams{});
    CMwNodRef<CPlugTree> merged = out;
    ASSERT_TRUE(merged && merged->IsKindOf(CPlugTreeLight::ClassId));
    EXPECT_NE(merged.Get(), node);
    EXPECT_EQ(merged->GetChildCount(), 0u);
    // Merging from the root gives a copy of the light node that shares its light, keeps its
    // location and drops the shaded child.
    EXPECT_EQ(static_cast<CPlugTreeLight*>(merged.Get())->GetLight(), node->GetLight());
    EXPECT_TRUE(merged->UsesLocation());
    EXPECT_EQ(merged->GetLocation().m_Trans.z, 3.f);
}
