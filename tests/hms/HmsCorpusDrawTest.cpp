// Drawing one corpus through the recording viewport: the visibility mask,
// render callbacks, mirrors, the tree walk (box and clip-plane culling,
// per-view updates, locations, fixed-ratio 2D, portal polygons, the extra
// child), constant screen size, the skinned walk, the wake callback and the
// picking candidates with the picker's nearest-hit rule.
#include "hms/HmsDrawWorld.h"
#include "hms/HmsPicker.h"
#include "hms/HmsPortal.h"
#include "hms/HmsPortalWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using Strings = std::vector<std::string>;

// Combines the gtest fixture with the drawing world: a zone, a recording view and the cameras
// added to it.
class HmsCorpusDraw : public testing::Test, public SDrawWorld
{
protected:
    // One view, frustum and model record as a camera at the origin looking
    // along +z (90 degrees, square) leaves them, for calling the walks alone.
    void SetUpStacks()
    {
        // The walks called directly below need these records on the view's stacks, which a frame
        // would otherwise push.
        PushCameraRecords();
        m_View->PushModel(CHmsModelState());
    }
};

TEST_F(HmsCorpusDraw, VisibilityMaskAndSelect)
{
    struct SCase
    {
        u8 m_Mask;
        u8 m_Select;
        u32 m_VisibleId;
        bool m_Drawn;
    };
    const SCase cases[] = {
        {0, 0, 3, true}, {0, 0xFF, 3, true}, {2, 0, 3, false},
        {2, 0, 4, true}, {2, 2, 3, true},    {2, 2, 4, false},
    };
    CTestDrawTree* root = NewTree();
    CHmsItem* item = Place(root, DrawAt(0.f, 0.f, 10.f));
    CHmsCamera* camera = AddCamera(GmIso4Identity);
    for (const SCase& c : cases)
    {
        camera->m_VisibilityMask = c.m_Mask;
        camera->m_Select = c.m_Select;
        item->SetVisibleId(c.m_VisibleId);
        // Each frame draws through every camera added.
        Frame();
        EXPECT_EQ(Drawn(root), c.m_Drawn ? 1u : 0u)
            << "mask " << +c.m_Mask << " select " << +c.m_Select << " id " << c.m_VisibleId;
    }
}

struct SVetoContext
{
    // The camera whose draw is refused, and the cameras asked, in order.
    CHmsCamera* m_Vetoed = nullptr;
    std::vector<CHmsCamera*> m_Asked;
};

TEST_F(HmsCorpusDraw, RenderCallbackVetoesForOneCameraOnly)
{
    CTestDrawTree* root = NewTree();
    CHmsItem* item = Place(root, DrawAt(0.f, 0.f, 10.f));
    CHmsCamera* first = AddCamera(GmIso4Identity);
    CHmsCamera* second = AddCamera(GmIso4Identity);
    SVetoContext context{first, {}};
    item->SetCallbackContext(&context);
    item->m_RenderCallback = [](void* ctx, CHmsCamera* camera, bool* visible)
    {
        auto* veto = static_cast<SVetoContext*>(ctx);
        veto->m_Asked.push_back(camera);
        // The flag comes in set to true, and the callback only clears it.
        EXPECT_TRUE(*visible); // preset
        if (camera == veto->m_Vetoed)
            *visible = false;
    };
    Frame();
    // The callback is asked once per camera, in camera order.
    EXPECT_EQ(context.m_Asked, (std::vector<CHmsCamera*>{first, second}));
    // Both cameras begin, but the tree is rendered only for the second.
    EXPECT_EQ(m_View->Ops({"BeginCamera", "RenderTree"}),
              (Strings{"BeginCamera", "BeginCamera", "RenderTree"}));
    EXPECT_EQ(m_View->Find("RenderTree")->m_Object, root);
}

TEST_F(HmsCorpusDraw, MirrorCarrierIsNotDrawnInItsOwnReflection)
{
    // The carrier's own frame is drawn in front of the mirror, and not again
    // in the zone seen through it (the same zone).
    CTestDrawTree* frame = NewTree();
    CHmsItem* carrier = Place(frame, GmIso4Identity);
    CMwNodRef<CPlugSolid> polygon(NewPolygonSolid(UnitSquarePolygon()));
    CHmsPortal* mirror = carrier->AddPortal(nullptr, polygon->GetTree());
    // A portal linked to itself shows the carrier's own zone, as a mirror does.
    mirror->LinkTo(mirror);
    CTestDrawTree* other = NewTree();
    Place(other, DrawAt(1.f, 1.f, 3.f));
    AddCamera(DrawLookingBack(1.f, 1.f, 5.f));
    Frame();

    // The zone is drawn once directly and once through the mirror.
    ASSERT_EQ(m_View->Count("RenderZone"), 2u);
    EXPECT_EQ(Drawn(frame), 1u);
    // Other items appear in both passes.
    EXPECT_EQ(Drawn(other), 2u);
    // The polygon is a portal tree of the carrier's item, not of its solid.
    EXPECT_EQ(Drawn(polygon->GetTree()), 0u);
}

TEST_F(HmsCorpusDraw, ModelRecordsFollowLocationsAndArePopped)
{
    CTestDrawTree* root = NewTree();
    root->SetUseLocation(true);
    root->SetLocation(DrawAt(1.f, 0.f, 0.f));
    CTestDrawTree* child = NewTree(root);
    child->SetUseLocation(true);
    child->SetLocation(DrawAt(0.f, 2.f, 0.f));
    CTestDrawTree* sibling = NewTree(root);
    Place(root, DrawAt(0.f, 0.f, 10.f));
    AddCamera(DrawAt(0.f, 0.f, -1.f));
    Frame();

    const SHmsRecordedCall* rootCall = m_View->Find("RenderTree", 0);
    const SHmsRecordedCall* childCall = m_View->Find("RenderTree", 1);
    const SHmsRecordedCall* siblingCall = m_View->Find("RenderTree", 2);
    ASSERT_NE(siblingCall, nullptr);
    EXPECT_EQ(childCall->m_Object, child);
    EXPECT_EQ(siblingCall->m_Object, sibling);
    // The item at z = 10 with the root's own location at x = 1 gives (1, 0, 10).
    EXPECT_EQ(rootCall->m_Model.m_WorldLocation.m_Trans, (GmVec3{1.f, 0.f, 10.f}));
    // The recorded depth grows by one per pushed model record: 2 at the root and 3 at its located
    // child.
    EXPECT_EQ(rootCall->m_Depths[4], 2u);
    EXPECT_EQ(childCall->m_Model.m_WorldLocation.m_Trans, (GmVec3{1.f, 2.f, 10.f}));
    // The camera sits at z = -1, so the child's depth in camera space is 10 + 1 = 11.
    EXPECT_EQ(childCall->m_Model.m_CameraLocation.m_Trans, (GmVec3{1.f, 2.f, 11.f}));
    EXPECT_EQ(childCall->m_Depths[4], 3u);
    // The sibling is back on its parent's record.
    EXPECT_EQ(siblingCall->m_Model.m_WorldLocation.m_Trans, (GmVec3{1.f, 0.f, 10.f}));
    EXPECT_EQ(siblingCall->m_Depths[4], 2u);
    // Every record pushed on the walk was popped, leaving the base one.
    EXPECT_EQ(m_View->GetModels().size(), 1u);
    // The current corpus is the first movable in the zone's buckets.
    EXPECT_EQ(siblingCall->m_CurrentCorpus,
              m_Zone->GetCorpusBuckets().GetElement(EHmsCorpusCategory_Movable, 0));
}

TEST_F(HmsCorpusDraw, CullingByBoxAndExtraClipPlanes)
{
    SetUpStacks();
    CTestDrawTree* tree = NewLooseTree();
    // Only the parent tests its box; the child does not.
    tree->SetFlag(CPlugTree::Flag_TestBBoxVisibility, true);
    CTestDrawTree* child = NewTree(tree);

    // Behind the camera: culled with its subtree.
    CHmsModelState behind;
    behind.m_WorldLocation = behind.m_CameraLocation = DrawAt(0.f, 0.f, -10.f);
    m_View->PushModel(behind);
    // A culled node returns false and records nothing for itself or its subtree.
    EXPECT_FALSE(m_View->RenderTreeRecursive(tree));
    EXPECT_EQ(m_View->Count("RenderTree"), 0u);
    m_View->PopModel();

    // In front; the extra plane z = 10 keeps z > 10 (distance z - 10).
    struct SCase
    {
        f32 m_Z;
        bool m_Drawn;
        u32 m_Straddle;
    };
    // The plane's normal is +z with offset -10, so a point's distance is z - 10. At 10.5 and 9.5
    // the box crosses the plane (straddle bit 1), at 20 it lies wholly in front and at 8 wholly
    // behind.
    const SCase cases[] = {{20.f, true, 0u}, {10.5f, true, 1u}, {9.5f, true, 1u}, {8.f, false, 0u}};
    m_View->GetExtraClipPlanes().Add(GmPlane{{0.f, 0.f, 1.f}, -10.f});
    for (const SCase& c : cases)
    {
        CHmsModelState at;
        at.m_WorldLocation = at.m_CameraLocation = DrawAt(0.f, 0.f, c.m_Z);
        m_View->PushModel(at);
        // Clearing the log makes each case count only its own draws.
        m_View->ClearLog();
        EXPECT_EQ(m_View->RenderTreeRecursive(tree), c.m_Drawn) << c.m_Z;
        // The tree and its child, two records.
        EXPECT_EQ(m_View->Count("RenderTree"), c.m_Drawn ? 2u : 0u) << c.m_Z;
        if (c.m_Drawn)
        {
            EXPECT_EQ(m_View->GetStraddleMask(), c.m_Straddle) << c.m_Z;
        }
        m_View->PopModel();
    }
    // A child without the box test is not tested against the planes.
    m_View->ClearLog();
    CHmsModelState at;
    at.m_WorldLocation = at.m_CameraLocation = DrawAt(0.f, 0.f, 8.f);
    m_View->PushModel(at);
    // At z = 8 the child alone is drawn because it makes no box test.
    EXPECT_TRUE(m_View->RenderTreeRecursive(child));
    m_View->PopModel();
    // The plane is removed so it does not reach the later walks.
    m_View->GetExtraClipPlanes().SetCount(0);
}

TEST_F(HmsCorpusDraw, PerViewUpdateHidesOrKeepsAndTheExtraChildComesLast)
{
    SetUpStacks();
    CTestDrawTree* tree = NewLooseTree();
    tree->SetFlag(CPlugTree::Flag_HasViewUpdate, true);
    CTestDrawTree* child = NewTree(tree);
    CTestDrawTree* extra = NewLooseTree();
    tree->m_Extra = extra;
    CHmsModelState at;
    at.m_WorldLocation = at.m_CameraLocation = DrawAt(0.f, 0.f, 5.f);
    m_View->PushModel(at);

    EXPECT_TRUE(m_View->RenderTreeRecursive(tree));
    // The extra child is drawn after the ordinary children.
    EXPECT_EQ(m_View->ObjectsOf("RenderTree"), (std::vector<const void*>{tree, child, extra}));
    // The per-view update runs once per walk of the node.
    EXPECT_EQ(tree->m_ViewUpdates, 1u);
    // The box in view space and the model-view given to the update.
    EXPECT_EQ(tree->m_LastViewBox.m_Center, (GmVec3{0.f, 0.f, 5.f}));
    EXPECT_EQ(tree->m_LastModelView.m_Trans, (GmVec3{0.f, 0.f, 5.f}));

    m_View->ClearLog();
    tree->m_ViewAnswer = false;
    // A false answer from the update hides the node, its children and its extra child, yet the
    // update itself still runs.
    EXPECT_FALSE(m_View->RenderTreeRecursive(tree));
    EXPECT_EQ(m_View->Count("RenderTree"), 0u);
    EXPECT_EQ(tree->m_ViewUpdates, 2u);
}

TEST_F(HmsCorpusDraw, PortalPolygonsAreNotGeometryWhilePortalsAreActive)
{
    SetUpStacks();
    CTestDrawTree* tree = NewLooseTree();
    tree->SetFlag(CPlugTree::Flag_IsPortal, true);
    m_View->RenderTreeRecursive(tree);
    EXPECT_EQ(m_View->Count("RenderTree"), 0u);
    // Portal polygons are skipped while portals are active; clearing the word makes the polygon
    // drawn geometry.
    m_View->m_ArePortalsActive = 0;
    m_View->RenderTreeRecursive(tree);
    EXPECT_EQ(m_View->Count("RenderTree"), 1u);
}

TEST_F(HmsCorpusDraw, FixedRatio2DOnAFourThreeRectangle)
{
    CTestDrawTree* root = NewTree();
    CTestDrawTree* flat = NewTree(root);
    flat->SetFlag(CPlugTree::Flag_IsFixedRatio2D, true);
    CTestDrawTree* placed = NewTree(root);
    placed->SetFlag(CPlugTree::Flag_IsFixedRatio2D, true);
    placed->SetUseLocation(true);
    placed->SetLocation(DrawAt(0.f, 1.f, 0.f));
    Place(root, DrawAt(0.f, 0.f, 10.f));
    AddCamera(GmIso4Identity); // the whole 640 x 480 window
    Frame();
    ASSERT_FLOAT_EQ(m_View->GetRectRatio(), 4.f / 3.f);

    for (const CPlugTree* tree : {static_cast<CPlugTree*>(flat), static_cast<CPlugTree*>(placed)})
    {
        const std::vector<const void*> drawn = m_View->ObjectsOf("RenderTree");
        u32 n = 0;
        // Finds the tree's place among the rendered objects to fetch its record.
        while (n < drawn.size() && drawn[n] != tree)
            ++n;
        const SHmsRecordedCall* call = m_View->Find("RenderTree", n);
        ASSERT_NE(call, nullptr);
        const f32* m = call->m_Model.m_WorldLocation.m_Rot.m;
        // x is scaled by 0.875 and y by 0.875 x 4/3 = 7/6, so y over x equals the rectangle's 4/3,
        // while z keeps 1.
        EXPECT_FLOAT_EQ(m[0], 0.875f);
        EXPECT_NEAR(m[4], 7.f / 6.f, 1e-6f);
        EXPECT_FLOAT_EQ(m[8], 1.f);
        // The scale applies first: the location's translation is not scaled.
        EXPECT_EQ(call->m_Model.m_WorldLocation.m_Trans, (GmVec3{0.f, tree == placed ? 1.f : 0.f, 10.f}));
        EXPECT_FLOAT_EQ(call->m_Model.m_CameraLocation.m_Rot.m[0], 0.875f);
        // Both flat nodes are drawn at depth 2, the located one included.
        EXPECT_EQ(call->m_Depths[4], 2u);
    }
    // The scaled records are popped after the walk.
    EXPECT_EQ(m_View->GetModels().size(), 1u);
}

TEST_F(HmsCorpusDraw, ConstantScreenSizeGrowsWithDistance)
{
    // 90 degrees, square: at depth d the view is 2d wide and high. The box
    // diagonal is sqrt(12); with the whole window and reference size 1 the
    // scale is d / (2 sqrt(3)).
    CTestDrawTree* root = NewTree();
    CHmsItem* item = Place(root, DrawAt(0.f, 0.f, 10.f));
    auto* record = new SHmsConstantScreenSize;
    record->m_Enabled = 1;
    record->m_Active = 1;
    record->m_ReferenceSize = 1.f;
    record->m_Pivot = {0.f, 1.f, 0.f};
    item->SetConstantScreenSize(record);
    // A square device, so with the square frustum the view is 2d wide and high at depth d.
    m_View->SetDeviceSize(480, 480);
    CHmsCamera* camera = AddCamera(GmIso4Identity);
    // Otherwise the frustum's ratio would be reset from the viewport.
    camera->SetRatioFollowsViewport(false);
    GmFrustum frustum{};
    frustum.SetPerspective(-1.f, -1.f, 1.f, 1.f, 0.5f, 100.f);
    camera->SetFrustum(frustum);

    f32 scales[2] = {};
    for (u32 i = 0; i < 2; ++i)
    {
        const f32 depth = i == 0 ? 10.f : 20.f;
        item->GetCorpus(0)->SetLocation(DrawAt(0.f, 0.f, depth));
        Frame();
        const SHmsRecordedCall* call = m_View->Find("RenderTree");
        ASSERT_NE(call, nullptr);
        const GmIso4& location = call->m_Model.m_WorldLocation;
        scales[i] = location.m_Rot.m[0];
        // At d = 10 the scale is 10 / 3.464, about 2.887, and at d = 20 about 5.774: the view
        // width 2d over the diagonal sqrt(12), times reference size 1.
        EXPECT_NEAR(scales[i], depth / (2.f * std::sqrt(3.f)), 1e-4f);
        // Scaled about the pivot: the pivot stays where it was.
        EXPECT_NEAR(location.m_Trans.y, 1.f - scales[i], 1e-4f);
        EXPECT_NEAR(location.m_Trans.z, depth, 1e-4f);
        EXPECT_NEAR(call->m_Model.m_CameraLocation.m_Rot.m[4], scales[i], 1e-4f);
        // The plain record, then the scaled one.
        EXPECT_EQ(m_View->Count("UpdateModel"), 2u);
    }
    EXPECT_NEAR(scales[1] / scales[0], 2.f, 1e-4f);

    // Without both enabling words the corpus keeps its size.
    record->m_Active = 0;
    Frame();
    EXPECT_FLOAT_EQ(m_View->Find("RenderTree")->m_Model.m_WorldLocation.m_Rot.m[0], 1.f);
}

TEST_F(HmsCorpusDraw, SkinnedWalkRecordsEveryTransformAndDefersBoneNodes)
{
    // root (at x = 1) { hidden (y = 2) { under }, shown, boned (z = 3) }
    CTestDrawTree* root = NewTree();
    root->SetUseLocation(true);
    root->SetLocation(DrawAt(1.f, 0.f, 0.f));
    CTestDrawTree* hidden = NewTree(root);
    hidden->SetFlag(CPlugTree::Flag_IsVisible, false);
    hidden->SetUseLocation(true);
    hidden->SetLocation(DrawAt(0.f, 2.f, 0.f));
    CTestDrawTree* under = NewTree(hidden);
    CTestDrawTree* shown = NewTree(root);
    CTestDrawTree* boned = NewTree(root);
    boned->SetUseLocation(true);
    boned->SetLocation(DrawAt(0.f, 0.f, 3.f));
    boned->AddBone(hidden);
    boned->AddBone(shown);
    CHmsItem* item = Place(root, DrawAt(0.f, 0.f, 10.f));
    // Tree references on the solid turn on the skinned walk.
    item->GetSolid()->SetHasTreeRefs(true);
    AddCamera(GmIso4Identity);
    Frame();

    EXPECT_EQ(m_View->Ops({"RenderTree", "RenderTreeDirect"}),
              (Strings{"RenderTree", "RenderTree", "RenderTreeDirect"}));
    EXPECT_EQ(m_View->ObjectsOf("RenderTree"), (std::vector<const void*>{root, shown}));
    const SHmsRecordedCall* direct = m_View->Find("RenderTreeDirect");
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(direct->m_Object, boned);
    // Every node has its place in the transform list, in walk order.
    EXPECT_EQ(root->GetRenderIndex(), 0);
    EXPECT_EQ(hidden->GetRenderIndex(), 1);
    EXPECT_EQ(under->GetRenderIndex(), 2);
    EXPECT_EQ(shown->GetRenderIndex(), 3);
    EXPECT_EQ(boned->GetRenderIndex(), 4);
    // The deferred node stays current after its direct draw.
    EXPECT_EQ(m_View->GetCurrentDeferredTree(), boned);
    // The lists are emptied after the corpus.
    EXPECT_EQ(m_View->GetNodeTransforms().GetCount(), 0u);
    EXPECT_EQ(m_View->GetDeferredTrees().GetCount(), 0u);
}

TEST_F(HmsCorpusDraw, SkinnedTransformsAreTheNodesPlacements)
{
    SetUpStacks();
    CTestDrawTree* root = NewLooseTree();
    CTestDrawTree* hidden = NewTree(root);
    hidden->SetFlag(CPlugTree::Flag_IsVisible, false);
    hidden->SetUseLocation(true);
    hidden->SetLocation(DrawAt(0.f, 2.f, 0.f));
    CTestDrawTree* under = NewTree(hidden);
    under->SetUseLocation(true);
    under->SetLocation(DrawAt(3.f, 0.f, 0.f));
    m_View->RenderTreeSkinned(root, true);
    const CFastBuffer<GmIso4>& transforms = m_View->GetNodeTransforms();
    ASSERT_EQ(transforms.GetCount(), 3u);
    // Each transform is the node's placement within the root: under's (3, 0, 0) inside hidden's
    // (0, 2, 0) gives (3, 2, 0).
    EXPECT_EQ(transforms[0].m_Trans, (GmVec3{0.f, 0.f, 0.f}));
    EXPECT_EQ(transforms[1].m_Trans, (GmVec3{0.f, 2.f, 0.f}));
    EXPECT_EQ(transforms[2].m_Trans, (GmVec3{3.f, 2.f, 0.f}));
    // The hidden branch adds transforms but no draws.
    EXPECT_EQ(m_View->ObjectsOf("RenderTree"), (std::vector<const void*>{root}));
    EXPECT_EQ(m_View->GetModels().size(), 1u);
}

struct SWakeCount
{
    // Counts wake calls through the callback context.
    u32 m_Calls = 0;
};

TEST_F(HmsCorpusDraw, WakeCallbackOrUnseenFlagOnlyWhenDrawn)
{
    CTestDrawTree* root = NewTree();
    CHmsItem* item = Place(root, DrawAt(0.f, 0.f, 10.f));
    SWakeCount wake;
    item->SetCallbackContext(&wake);
    item->m_WakeCallback = [](void* ctx) { ++static_cast<SWakeCount*>(ctx)->m_Calls; };
    AddCamera(GmIso4Identity);

    item->m_IsUnseen = 1;
    Frame();
    // Drawing an item that is not frozen clears its unseen flag and does not wake it.
    EXPECT_EQ(item->m_IsUnseen, 0u);
    EXPECT_EQ(wake.m_Calls, 0u);

    item->m_IsFrozen = 1;
    item->m_IsUnseen = 1;
    Frame();
    // A frozen item is woken instead, and its unseen flag is left set.
    EXPECT_EQ(wake.m_Calls, 1u);
    EXPECT_EQ(item->m_IsUnseen, 1u);

    // Culled: the root's box lies behind the camera.
    root->SetFlag(CPlugTree::Flag_TestBBoxVisibility, true);
    item->GetCorpus(0)->SetLocation(DrawAt(0.f, 0.f, -10.f));
    Frame();
    EXPECT_EQ(Drawn(root), 0u);
    EXPECT_EQ(wake.m_Calls, 1u);
}

TEST_F(HmsCorpusDraw, ItemWithoutSolidTreeIsNotDrawn)
{
    // Placed with no tree: this item has no solid at all.
    CHmsItem* bare = Place(nullptr, DrawAt(0.f, 0.f, 10.f));
    CMwNodRef<CPlugSolid> empty(new CPlugSolid);
    CHmsItem* treeless = Place(nullptr, DrawAt(0.f, 0.f, 10.f));
    treeless->SetSolid(empty.Get());
    SWakeCount wake;
    for (CHmsItem* item : {bare, treeless})
    {
        item->SetCallbackContext(&wake);
        item->m_WakeCallback = [](void* ctx) { ++static_cast<SWakeCount*>(ctx)->m_Calls; };
        // Frozen, so any draw of either item would wake it.
        item->m_IsFrozen = 1;
    }
    AddCamera(GmIso4Identity);
    Frame();
    EXPECT_EQ(m_View->Count("RenderTree"), 0u);
    EXPECT_EQ(m_View->Count("UpdateModel"), 0u);
    // Neither item is drawn, no model records are pushed, and neither is woken.
    EXPECT_EQ(wake.m_Calls, 0u);
}

// ---------------------------------------------------------------- picking

class HmsCorpusPick : public HmsCorpusDraw
{
protected:
    HmsCorpusPick()
    {
        // Picking is enabled, at a fixed input position, for the camera cases below.
        m_Picker->m_IsEnabled = 1;
        m_Picker->m_InputPosInViewport = {0.1f, 0.1f};
        m_View->SetPicker(m_Picker.Get());
    }
    CMwNodRef<CHmsPicker> m_Picker{new CHmsPicker};
};

TEST_F(HmsCorpusPick, CandidateTreeIsThePickableAncestorRestoredAfterEachChild)
{
    // root { pickable { inner }, plain }: only the pickable subtree offers hits.
    CTestDrawTree* root = NewTree();
    CTestDrawTree* pickable = NewTree(root);
    pickable->SetFlag(CPlugTree::Flag_IsPickable, true);
    CTestDrawTree* inner = NewTree(pickable);
    CTestDrawTree* plain = NewTree(root);
    CHmsItem* item = Place(root, DrawAt(0.f, 0.f, 10.f));
    // The recording view reports a hit on the pickable node at distance 9.
    m_View->SetHitDistance(pickable, 9.f);
    AddCamera(GmIso4Identity);
    Frame();

    ASSERT_EQ(Drawn(inner), 1u);
    ASSERT_EQ(Drawn(plain), 1u);
    // Hits are given to the pickable node, while plain, drawn after it, offers none.
    EXPECT_EQ(m_Picker->m_TreePicked, pickable);
    EXPECT_EQ(m_Picker->m_CorpusPicked, item->GetCorpus(0));
    EXPECT_FLOAT_EQ(m_Picker->m_PickZInCamera, 9.f);
    // The candidate is cleared once the walk is over.
    EXPECT_EQ(m_View->GetCandidateTree(), nullptr);
}

TEST_F(HmsCorpusPick, NearestHitOverCamerasWinsAndNothingBehindAPortal)
{
    SPortalWorld world;
    // Two cameras in zone A looking at the opening from z = 5; each sees its
    // own pickable item (selected by the visibility mask).
    CTestDrawTree* far = NewTree();
    far->SetFlag(CPlugTree::Flag_IsPickable, true);
    CHmsItem* farItem = Place(far, DrawAt(1.f, 1.f, 3.f), world.A());
    farItem->SetVisibleId(1);
    CTestDrawTree* near = NewTree();
    near->SetFlag(CPlugTree::Flag_IsPickable, true);
    CHmsItem* nearItem = Place(near, DrawAt(1.f, 1.f, 4.f), world.A());
    nearItem->SetVisibleId(2);
    // Behind the opening, nearest of all but seen through the portal only.
    CTestDrawTree* behind = NewTree();
    behind->SetFlag(CPlugTree::Flag_IsPickable, true);
    Place(behind, DrawAt(1.f, 1.f, -1.f), world.B())->SetVisibleId(3);
    // Hit distances: far 2, near 1, behind 0.5.
    m_View->SetHitDistance(far, 2.f);
    m_View->SetHitDistance(near, 1.f);
    m_View->SetHitDistance(behind, 0.5f);

    CHmsCamera* first = AddCamera(DrawLookingBack(1.f, 1.f, 5.f), world.A());
    first->m_VisibilityMask = 1;
    first->m_Select = 1;
    CHmsCamera* second = AddCamera(DrawLookingBack(1.f, 1.f, 5.f), world.A());
    second->m_VisibilityMask = 2;
    second->m_Select = 2;
    Frame();

    ASSERT_EQ(Drawn(behind), 2u); // drawn by both cameras, never picked
    // near's 1 beats far's 2 across the two cameras, and behind's 0.5 does not count because it is
    // seen only through the portal.
    EXPECT_EQ(m_Picker->m_TreePicked, near);
    // The picker keeps the camera that made the winning hit.
    EXPECT_EQ(m_Picker->m_Camera, second);
    EXPECT_EQ(m_Picker->m_CorpusPicked, nearItem->GetCorpus(0));
    EXPECT_FLOAT_EQ(m_Picker->m_PickZInCamera, 1.f);
}
} // namespace
