/*
 * Checks how CPlugTree nodes are copied: instances of a solid's model and which id they carry,
 * CopyFrom with and without location, CopyTree and Clone of generated content, refreshing
 * instances from their model, making shared resources unique, and baking a transform into a
 * subtree. The fixture is the shader archive test fixture. Turn and WorldOfFirstVertex supply
 * rotated placements and world-space points, and ExpectSameVec compares points with a small
 * tolerance.
 */
#include "PlugShaderTestUtil.h"
#include "PlugTreeTestUtil.h"
#include "plug/solid/PlugSolid.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using PlugTreeCopyTest = CShaderArchiveTest;

// Applies RotateX, RotateY and RotateZ to the identity in that order, leaving the translation at
// zero.
GmIso4 Turn(f32 x, f32 y, f32 z)
{
    GmIso4 iso = GmIso4Identity;
    iso.RotateX(x);
    iso.RotateY(y);
    iso.RotateZ(z);
    return iso;
}

// Where the visual's first vertex lies in the root's frame.
GmVec3 WorldOfFirstVertex(const CPlugTree& node)
{
    GmIso4 global;
    node.GetGlobalLocation(global, true);
    GmVec3 out;
    // The cast assumes the node's visual is a 3D visual, which holds for the box visuals used
    // here.
    out.SetTransformed(static_cast<CPlugVisual3D*>(node.GetVisual())->GetVertices()[0].m_Position, global);
    return out;
}

// A tolerance of 1e-5 per axis absorbs the rounding from composing several rotations.
void ExpectSameVec(const GmVec3& a, const GmVec3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}
} // namespace

// Instantiating from the root gives no model-node id when the root has the number id 7, and keeps
// a name id as it is. Instantiating from the child gives the child's id 5. In every case
// FindModelNode returns the node the instance was made from.
TEST_F(PlugTreeCopyTest, InstanceTakesTheModelNodeId)
{
    CMwNodRef<CPlugSolid> model = new CPlugSolid;
    // Number ids stay as they are only below the solid's next id.
    model->SetNextId(100);
    CPlugTree* root = new CPlugTree;
    CPlugTree* child = AddNamedChild(*root, 5);
    model->SetTree(root);

    struct
    {
        MwId rootId;
        bool fromRoot;
        MwId expected;
    } const cases[] = {
        {MwId(7), true, MwId()},
        {MwId(MwId::KindName | 3), true, MwId(MwId::KindName | 3)},
        {MwId(7), false, MwId(5)},
    };
    for (const auto& c : cases)
    {
        root->SetId(c.rootId);
        // The root's id is set again before each instance is made, so each case depends only on
        // its own row.
        CMwNodRef<CPlugTree> instance = (c.fromRoot ? root : child)->Instantiate();
        EXPECT_EQ(instance->GetModel(), model.Get());
        EXPECT_EQ(instance->GetModelNodeId(), c.expected) << c.rootId.GetValue() << c.fromRoot;
        EXPECT_EQ(instance->FindModelNode(), c.fromRoot ? root : child);
    }
}

// Without location, CopyFrom shares the visual and shader and keeps the user and shadow flags.
// Placement, visibility, picking, collision and the id stay at their defaults. With location,
// placement, visibility, picking and collision are copied as well.
TEST_F(PlugTreeCopyTest, CopyFromTakesResourcesAndChosenFlags)
{
    CMwNodRef<CPlugTree> source = new CPlugTree;
    source->SetVisual(NewBoxVisual({0, 0, 0}, {1, 1, 1}), nullptr, true);
    source->SetFlag(CPlugTree::Flag_UserFlagA | CPlugTree::Flag_DisableShadowGen |
                        CPlugTree::Flag_IsPickable | CPlugTree::Flag_IsCollidable,
                    true);
    source->SetFlag(CPlugTree::Flag_IsVisible, false);
    source->SetLocation(Turn(0.f, 1.f, 0.f));
    source->SetUseLocation(true);
    source->SetId(MwId(3));

    CMwNodRef<CPlugTree> kept = new CPlugTree;
    kept->CopyFrom(source.Get(), false);
    EXPECT_EQ(kept->GetVisual(), source->GetVisual());
    EXPECT_EQ(kept->GetShader(), source->GetShader());
    EXPECT_TRUE(kept->HasFlag(CPlugTree::Flag_UserFlagA));
    EXPECT_TRUE(kept->HasFlag(CPlugTree::Flag_DisableShadowGen));
    // Without location: placement, visibility, collision and picking stay.
    EXPECT_FALSE(kept->UsesLocation());
    EXPECT_TRUE(kept->GetLocation().IsNear(GmIso4Identity));
    EXPECT_TRUE(kept->IsVisible());
    EXPECT_FALSE(kept->HasFlag(CPlugTree::Flag_IsPickable));
    EXPECT_FALSE(kept->HasFlag(CPlugTree::Flag_IsCollidable));
    EXPECT_TRUE(kept->GetId().IsUnassigned());

    CMwNodRef<CPlugTree> placed = new CPlugTree;
    placed->CopyFrom(source.Get(), true);
    EXPECT_TRUE(placed->UsesLocation());
    EXPECT_TRUE(placed->GetLocation().IsNear(source->GetLocation()));
    EXPECT_FALSE(placed->IsVisible());
    EXPECT_TRUE(placed->HasFlag(CPlugTree::Flag_IsPickable | CPlugTree::Flag_IsCollidable));

    // CopyNode keeps the id and the rootedness.
    CMwNodRef<CPlugTree> copy = source->CopyNode();
    // CopyNode keeps the source id and marks the copy as rooted, unlike CopyFrom.
    EXPECT_EQ(copy->GetId(), MwId(3));
    EXPECT_TRUE(copy->HasFlag(CPlugTree::Flag_IsRooted));
}

// Setting the generator on child 2 produces two children right away. An authored child 3 is then
// added after them.
TEST_F(PlugTreeCopyTest, CloneCopiesAuthoredNodesAndRegenerates)
{
    CMwNodRef<CTestGenerator> generator = new CTestGenerator;
    CMwNodRef<CPlugTree> root = new CPlugTree;
    AddNamedChild(*root, 1);
    CPlugTree* made = AddNamedChild(*root, 2);
    made->SetGenerator(generator.Get(), true);
    ASSERT_EQ(made->GetChildCount(), 2u);
    AddNamedChild(*made, 3);

    CMwNodRef<CPlugTree> copy = root->CopyTree();
    ASSERT_EQ(copy->GetChildCount(), 2u);
    CPlugTree* madeCopy = copy->GetChildById(MwId(2));
    ASSERT_NE(madeCopy, nullptr);
    EXPECT_EQ(madeCopy->GetGenerator(), generator.Get());

    // The default copy of generated content: same generator and generated
    // children with their ids; the rooted child comes from the clone walk.
    std::vector<MwId> ids;
    for (CPlugTree* child : ChildsOf(*madeCopy))
        ids.push_back(child->GetId());
    // The order shows the two generated children (ids 100 and 101) first, followed by the authored
    // child.
    EXPECT_EQ(ids, (std::vector<MwId>{MwId(100), MwId(101), MwId(3)}));

    const u32 before = generator->m_Generated;
    CMwNodRef<CPlugTree> clone = root->Clone();
    EXPECT_EQ(clone->GetChildById(MwId(2))->GetChildCount(), 3u);
    // Clone gives child 2 its three children without running the generator again.
    EXPECT_EQ(generator->m_Generated, before);
}

TEST_F(PlugTreeCopyTest, InstancesFollowTheirModel)
{
    CMwNodRef<CPlugSolid> model = new CPlugSolid;
    CPlugTree* modelRoot = new CPlugTree;
    CPlugTree* wheel = AddNamedChild(*modelRoot, 5);
    wheel->SetVisual(NewBoxVisual({0, 0, 0}, {1, 1, 1}), nullptr, true);
    model->SetTree(modelRoot);

    // An instance shares the model node's visual. Copying an instance gives another instance of
    // the same model.
    CMwNodRef<CPlugTree> instance = wheel->Instantiate();
    EXPECT_EQ(instance->GetVisual(), wheel->GetVisual());
    CMwNodRef<CPlugTree> second = instance->CopyOrInstantiateNode();
    EXPECT_EQ(second->GetModel(), model.Get());
    EXPECT_EQ(second->GetVisual(), wheel->GetVisual());

    // Refreshing follows the model node's new resources.
    CMwNodRef<CPlugVisual> bigger = NewBoxVisual({0, 0, 0}, {2, 2, 2});
    wheel->SetVisual(bigger.Get(), nullptr, true);
    // A recursive refresh picks up the visual newly set on the model node.
    instance->RefreshFromModelRecursive();
    EXPECT_EQ(instance->GetVisual(), bigger.Get());

    // A model node that is gone: refresh leaves the node, a copy is plain.
    instance->SetModelNodeId(MwId(77));
    // With an id that names no model node, the refresh leaves the current visual in place. A copy
    // then becomes a plain node with no model that still shares that visual.
    instance->RefreshFromModel();
    EXPECT_EQ(instance->GetVisual(), bigger.Get());
    CMwNodRef<CPlugTree> plain = instance->CopyOrInstantiateNode();
    EXPECT_EQ(plain->GetModel(), nullptr);
    EXPECT_EQ(plain->GetVisual(), bigger.Get());
}

// A node with no model has nothing to make unique and returns false. An instance is detached from
// its model but keeps its model-node id, and receives a duplicated visual and a new shader.
TEST_F(PlugTreeCopyTest, MakeResourcesUniqueDuplicatesForInstances)
{
    CMwNodRef<CPlugTree> alone = new CPlugTree;
    CMwNodRef<CPlugVisual> visual = NewBoxVisual({0, 0, 0}, {1, 1, 1});
    alone->SetVisual(visual.Get(), nullptr, true);
    EXPECT_FALSE(alone->MakeResourcesUnique(false));
    EXPECT_EQ(alone->GetVisual(), visual.Get());

    CMwNodRef<CPlugSolid> model = new CPlugSolid;
    CMwNodRef<CPlugTree> instance = new CPlugTree;
    instance->SetVisual(visual.Get(), nullptr, true);
    CPlugShader* shader = instance->GetShader();
    instance->SetModel(model.Get());
    instance->SetModelNodeId(MwId(4));
    EXPECT_TRUE(instance->MakeResourcesUnique(false));
    EXPECT_EQ(instance->GetModel(), nullptr);
    EXPECT_EQ(instance->GetModelNodeId(), MwId(4));
    ASSERT_NE(instance->GetVisual(), nullptr);
    EXPECT_NE(instance->GetVisual(), visual.Get());
    // The duplicate keeps the box visual's two vertices.
    EXPECT_EQ(instance->GetVisual()->GetVertexCount(), 2u);
    EXPECT_NE(instance->GetShader(), shader);
}

// A pure shift only changes the root's location and leaves the child's turn and vertices as they
// were. A shift with rotation must carry every point of the subtree to where the transform sends
// it.
TEST_F(PlugTreeCopyTest, BakeTransformMovesTheSubtreeRigidly)
{
    // Translation only: the location moves, geometry and children stay.
    CMwNodRef<CPlugTree> root = new CPlugTree;
    CPlugTree* child = root->AddVisualChild(NewBoxVisual({1, 2, 3}, {2, 3, 4}));
    child->SetLocation(Turn(0.3f, 0.f, 0.f));
    child->SetUseLocation(true);
    GmIso4 shift = GmIso4Identity;
    shift.m_Trans.Set(5.f, 0.f, 0.f);
    root->BakeTransform(shift);
    EXPECT_TRUE(root->UsesLocation());
    EXPECT_EQ(root->GetLocation().m_Trans.x, 5.f);
    EXPECT_TRUE(child->GetLocation().IsNear(Turn(0.3f, 0.f, 0.f)));
    EXPECT_EQ(static_cast<CPlugVisual3D*>(child->GetVisual())->GetVertices()[0].m_Position.x, 1.f);

    // With rotations in the node and below it, every point of the subtree
    // ends where the transform takes it, and the locations keep their turns.
    CMwNodRef<CPlugTree> top = new CPlugTree;
    CPlugTree* node = top->AddVisualChild(NewBoxVisual({1, 0, 0}, {1, 1, 0}));
    node->SetLocation(Turn(0.f, 0.7f, 0.f));
    node->SetUseLocation(true);
    CPlugTree* leaf = node->AddVisualChild(NewBoxVisual({0, 2, 1}, {1, 2, 1}));
    GmIso4 leafPlace = Turn(0.2f, 0.f, 0.4f);
    leafPlace.m_Trans.Set(0.f, 1.f, 0.f);
    leaf->SetLocation(leafPlace);
    leaf->SetUseLocation(true);
    GmIso4 m = Turn(1.1f, 0.f, 0.5f);
    m.m_Trans.Set(0.f, 0.f, 2.f);
    GmVec3 nodeExpected, leafExpected;
    // The expected points are taken before the bake, as the current world points mapped by m.
    nodeExpected.SetTransformed(WorldOfFirstVertex(*node), m);
    leafExpected.SetTransformed(WorldOfFirstVertex(*leaf), m);
    node->BakeTransform(m);
    ExpectSameVec(WorldOfFirstVertex(*node), nodeExpected);
    ExpectSameVec(WorldOfFirstVertex(*leaf), leafExpected);
    // The first rotation entry is compared exactly, so the node's own turn must be left unchanged.
    EXPECT_TRUE(node->GetLocation().m_Rot.m[0] == Turn(0.f, 0.7f, 0.f).m_Rot.m[0]);
}
