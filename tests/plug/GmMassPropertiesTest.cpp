#include "plug/solid/GmMassProperties.h"
#include "geometry/GmIso4.h"
#include "plug/solid/PlugSurface.h"
#include "plug/tree/PlugTree.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// A weighing surface of a chosen volume.
class CVolumeSurface : public CPlugSurface
{
public:
    explicit CVolumeSurface(f32 volume) : m_Volume(volume) {}
    f32 GetVolume() const override { return m_Volume; }
    f32 m_Volume;
};

// A node placed at p carrying a surface; collidable unless told otherwise.
CPlugTree* NodeAt(GmVec3 p, CPlugSurface* surface, bool collidable = true)
{
    CPlugTree* node = new CPlugTree;
    GmIso4 location;
    location.SetIdentity();
    location.SetTranslation(p);
    node->SetLocation(location);
    node->SetUseLocation(true);
    node->SetSurface(surface);
    node->SetFlag(CPlugTree::Flag_IsCollidable, collidable);
    return node;
}

void ExpectMatrix(const GmMat3& m, const f32 (&expected)[9])
{
    for (u32 i = 0; i < 9; ++i)
        EXPECT_NEAR(m.m[i], expected[i], 1e-6f) << "element " << i;
}
} // namespace

TEST(GmMassProperties, Defaults)
{
    GmMassProperties mass;
    const f32 ball = 3.0f / (4.0f * 3.1415927f);
    ExpectMatrix(mass.m_InverseInertia, {ball, 0, 0, 0, ball, 0, 0, 0, ball});
    EXPECT_EQ(mass.m_Mass, 1.0f);
    EXPECT_EQ(mass.m_LinearFluidFriction, 0.1f);
    EXPECT_EQ(mass.m_AngularFluidFriction, 0.3f);
    EXPECT_EQ(mass.m_MaxDistPerStep, 0.3f);
    EXPECT_EQ(mass.m_FourthFactor, 1.0f);
    EXPECT_EQ(mass.m_CentreOfMass.x, 0.0f);
    EXPECT_EQ(mass.m_Tree, nullptr);

    // Radius 2 and mass 4: 3 / (4 pi 8) / 4.
    mass.m_Mass = 4.0f;
    mass.SetInverseInertiaFromRadius(2.0f);
    EXPECT_NEAR(mass.m_InverseInertia.m[4], ball / 32.0f, 1e-7f);
}

TEST(GmMassProperties, BoxInverseInertia)
{
    GmMassProperties mass;
    mass.SetBoxInverseInertia(12.0f, {1.0f, 1.0f, 1.0f});
    ExpectMatrix(mass.m_InverseInertia, {0.125f, 0, 0, 0, 0.125f, 0, 0, 0, 0.125f});
    EXPECT_EQ(mass.m_Mass, 1.0f);
    // Full sides 2, 4, 6: each axis takes the two other sides.
    mass.SetBoxInverseInertia(12.0f, {1.0f, 2.0f, 3.0f});
    ExpectMatrix(mass.m_InverseInertia, {1.0f / 52.0f, 0, 0, 0, 1.0f / 40.0f, 0, 0, 0, 1.0f / 20.0f});
}

TEST(GmMassProperties, CentreFromCollidableWeighingSurfaces)
{
    std::unique_ptr<CPlugTree> root(new CPlugTree);
    root->AddChild(NodeAt({2, 0, 0}, new CVolumeSurface(1.0f)));
    root->AddChild(NodeAt({-1, 0, 0}, new CVolumeSurface(3.0f)));
    // Not collidable, or not weighing: ignored.
    root->AddChild(NodeAt({100, 0, 0}, new CVolumeSurface(5.0f), false));
    CPlugSurface* light = new CVolumeSurface(5.0f);
    light->SetIsWeight(false);
    root->AddChild(NodeAt({-100, 0, 0}, light));

    GmMassProperties mass;
    mass.m_Tree = root.get();
    mass.ComputeCentreOfMass(true);
    EXPECT_FLOAT_EQ(mass.m_CentreOfMass.x, -0.25f);
    mass.ComputeCentreOfMass(false);
    EXPECT_FLOAT_EQ(mass.m_CentreOfMass.x, 0.5f);
}

TEST(GmMassProperties, InertiaOfSamplesAboutTheCentre)
{
    // Six unit samples one unit away on each axis, one of them through a
    // placed parent: centre at the origin, inertia diag(4, 4, 4) scaled by
    // scale / volume x mass = 3 / 6, so the inverse is 0.5.
    std::unique_ptr<CPlugTree> root(new CPlugTree);
    const GmVec3 points[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, -1}};
    for (const GmVec3& p : points)
        root->AddChild(NodeAt(p, new CVolumeSurface(1.0f)));
    CPlugTree* parent = NodeAt({0, 0, 0.5f}, nullptr);
    parent->AddChild(NodeAt({0, 0, 0.5f}, new CVolumeSurface(1.0f)));
    root->AddChild(parent);

    GmMassProperties mass;
    mass.m_Tree = root.get();
    mass.m_Mass = 3.0f;
    mass.ComputeFromSurfaces(1.0f, true);
    EXPECT_NEAR(mass.m_CentreOfMass.z, 0.0f, 1e-6f);
    ExpectMatrix(mass.m_InverseInertia, {0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f});
}

TEST(GmMassProperties, NothingToWeighOrNothingToInvert)
{
    // No collidable weighing node: centre and inverse inertia stay.
    std::unique_ptr<CPlugTree> root(new CPlugTree);
    root->AddChild(NodeAt({1, 0, 0}, new CVolumeSurface(1.0f), false));
    GmMassProperties mass;
    mass.m_Tree = root.get();
    mass.SetCentreOfMass({1, 2, 3});
    mass.SetBoxInverseInertia(12.0f, {1, 1, 1});
    mass.ComputeFromSurfaces(1.0f, true);
    EXPECT_EQ(mass.m_CentreOfMass.y, 2.0f);
    EXPECT_EQ(mass.m_InverseInertia.m[0], 0.125f);

    // One weighing sphere at the origin: a zero tensor, left as copied.
    std::unique_ptr<CPlugTree> one(new CPlugTree);
    one->AddChild(NodeAt({0, 0, 0}, new CVolumeSurface(1.0f)));
    mass.m_Tree = one.get();
    mass.SetCentreOfMass({0, 0, 0});
    mass.ComputeFromSurfaces(1.0f, true);
    ExpectMatrix(mass.m_InverseInertia, {0, 0, 0, 0, 0, 0, 0, 0, 0});
}

TEST(GmMassProperties, CopyKeepsTheTree)
{
    std::unique_ptr<CPlugTree> mine(new CPlugTree);
    GmMassProperties a;
    a.m_Tree = mine.get();
    GmMassProperties b;
    b.m_Mass = 7.0f;
    b.m_FourthFactor = 2.0f;
    b.m_Tree = nullptr;
    a.CopyFrom(b);
    EXPECT_EQ(a.m_Mass, 7.0f);
    EXPECT_EQ(a.m_FourthFactor, 2.0f);
    EXPECT_EQ(a.m_Tree, mine.get());
}
