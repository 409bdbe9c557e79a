// The viewport's frame pass, driven through the recording viewport: the
// record stacks, the order of a frame, the zone-visit table, the walk through
// child zones and portals (depth limit, mirrors, refused portals, a camera in
// an opening, the pixel-snapped portal rectangle), custom-drawn cameras, the
// overlays and the device-lost frame.
#include "foundation/MwSchedulerTestUtil.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "hms/HmsCamera.h"
#include "hms/HmsItem.h"
#include "hms/HmsPortalWorld.h"
#include "hms/RecordingViewport.h"
#include "system/SystemWindow.h"

#include <cstring>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace
{
using Strings = std::vector<std::string>;

// The polygon of UnitSquarePolygon turned round: the same square facing -z.
const std::vector<GmVec3>& BackSquarePolygon()
{
    static const std::vector<GmVec3> square = {
        {0.f, 0.f, 0.f}, {0.f, 2.f, 0.f}, {2.f, 2.f, 0.f}, {2.f, 0.f, 0.f}};
    return square;
}

// A place at (x, y, z) looking along -z (a half turn about y).
GmIso4 LookingDown(f32 x, f32 y, f32 z)
{
    GmIso4 iso = GmIso4Identity;
    iso.m_Rot.RotateY(std::numbers::pi_v<f32>);
    iso.m_Trans = {x, y, z};
    return iso;
}

// Zones, items carrying square portals or child zones, and the solids.
struct SScene
{
    ~SScene()
    {
        for (SPlaced& placed : m_Placed)
            placed.m_Zone->RemoveItem(placed.m_Item.Get());
    }

    CHmsZone* NewZone()
    {
        m_Zones.emplace_back(new CHmsZone);
        return m_Zones.back().Get();
    }
    // An item at the location in the zone carrying the portals (the square
    // 0..2 x 0..2 facing +z, or -z when turned), in that order.
    CHmsItem* AddCarrier(CHmsZone* zone, const GmIso4& at, std::vector<bool> turned)
    {
        CHmsItem* item = Place(zone, at);
        for (bool back : turned)
        {
            m_Solids.emplace_back(NewPolygonSolid(back ? BackSquarePolygon() : UnitSquarePolygon()));
            m_Portals.emplace_back(new CHmsPortal);
            item->AddPortal(m_Portals.back().Get(), m_Solids.back()->GetTree());
        }
        return item;
    }
    CHmsPortal* AddPortal(CHmsZone* zone, const GmIso4& at, bool turned = false)
    {
        return AddCarrier(zone, at, {turned})->GetPortal(0);
    }
    CHmsItem* AddChildZone(CHmsZone* zone, const GmIso4& at, CHmsZone* child)
    {
        CHmsItem* item = Place(zone, at);
        item->SetChildZone(child);
        return item;
    }

private:
    struct SPlaced
    {
        CMwNodRef<CHmsZone> m_Zone;
        CMwNodRef<CHmsItem> m_Item;
    };
    CHmsItem* Place(CHmsZone* zone, const GmIso4& at)
    {
        CHmsItem* item = new CHmsItem;
        m_Placed.push_back({zone, item});
        zone->AddItem(item, at);
        return item;
    }

    std::vector<CMwNodRef<CHmsZone>> m_Zones;
    std::vector<SPlaced> m_Placed;
    std::vector<CMwNodRef<CPlugSolid>> m_Solids;
    std::vector<CMwNodRef<CHmsPortal>> m_Portals;
};

class HmsFramePass : public testing::Test
{
protected:
    HmsFramePass() { m_View->Init(nullptr); }

    CHmsCamera* AddCamera(CHmsZone* zone, const GmIso4& location)
    {
        m_Cameras.emplace_back(new CHmsCamera);
        CHmsCamera* camera = m_Cameras.back().Get();
        camera->SetViewport(m_View.Get());
        camera->SetZoneAndLocation(zone, location);
        m_View->CameraAdd(camera);
        return camera;
    }
    // One frame with an empty log first.
    void Frame()
    {
        m_View->ClearLog();
        m_View->RenderFrame();
    }
    // Every stack but the models holds one record, as a camera leaves them.
    void ExpectOneRecordEach() const
    {
        EXPECT_EQ(m_View->GetViews().size(), 1u);
        EXPECT_EQ(m_View->GetFrustums().size(), 1u);
        EXPECT_EQ(m_View->GetProjections().size(), 1u);
        EXPECT_EQ(m_View->GetViewRects().size(), 1u);
    }

    CMwNodRef<CHmsRecordingViewport> m_View{new CHmsRecordingViewport};
    SScene m_Scene;
    std::vector<CMwNodRef<CHmsCamera>> m_Cameras;
};

const Strings s_WalkOps = {"BeginCamera", "RenderZone", "BeginPortal", "EndPortal", "EndZone", "EndCamera"};

TEST(HmsRecordStack, FirstCapacitiesGrowthAndPop)
{
    CMwNodRef<CHmsRecordingViewport> view(new CHmsRecordingViewport);
    EXPECT_EQ(view->GetViews().GetCapacity(), 1u);
    EXPECT_EQ(view->GetFrustums().GetCapacity(), 1u);
    EXPECT_EQ(view->GetProjections().GetCapacity(), 1u);
    EXPECT_EQ(view->GetViewRects().GetCapacity(), 1u);
    EXPECT_EQ(view->GetModels().GetCapacity(), 30u);

    // At least one more record, else half as many again.
    const u32 capacities[] = {1, 2, 3, 4, 6, 6, 9};
    for (u32 i = 0; i < std::size(capacities); ++i)
    {
        CHmsView record;
        record.m_MirrorParity = static_cast<s32>(i);
        record.m_IsChanged = false;
        view->PushView(record);
        EXPECT_EQ(view->GetViews().GetCapacity(), capacities[i]) << i;
    }
    // The records survive the growth; a pop marks the new top changed.
    EXPECT_EQ(view->GetViews()[3].m_MirrorParity, 3);
    view->PopView();
    EXPECT_EQ(view->GetViews().size(), 6u);
    EXPECT_TRUE(view->GetTopView()->m_IsChanged);
    EXPECT_FALSE(view->GetViews()[4].m_IsChanged);
    while (!view->GetViews().empty())
        view->PopView();
    view->PopView(); // nothing on an empty stack
    EXPECT_EQ(view->GetViews().GetCapacity(), 9u);

    // The top record pushed again onto a full stack is copied before the
    // stack grows (here from one record to two).
    GmFrustum deep{};
    deep.SetPerspective(-1.f, -1.f, 1.f, 1.f, 0.5f, 750.f);
    view->PushFrustum(deep);
    ASSERT_EQ(view->GetFrustums().size(), view->GetFrustums().GetCapacity());
    view->PushFrustum(view->GetFrustums().back());
    view->PushFrustum(view->GetFrustums().back().m_Frustum);
    ASSERT_EQ(view->GetFrustums().size(), 3u);
    for (u32 i = 1; i < 3; ++i)
        EXPECT_EQ(std::memcmp(&view->GetFrustums()[i].m_Frustum, &deep, sizeof(deep)), 0) << i;
}

TEST_F(HmsFramePass, OneCameraFrameInOrderWithWindowAndBalancedStacks)
{
    CMwNodRef<CSystemWindow> window(new CSystemWindow);
    m_View->Init(window.Get());
    m_View->SetDeviceSize(800, 400);
    CHmsZone* zone = m_Scene.NewZone();
    CHmsCamera* camera = AddCamera(zone, LookingDown(1.f, 2.f, 3.f));
    camera->SetDrawRect(-1.f, -1.f, 0.f, 1.f);

    window->m_HasPosChanged = 1;
    Frame();
    EXPECT_EQ(m_View->Ops(),
              (Strings{"OnWindowChanged", "BeginFrame", "RectToPixels", "UpdateView", "RectToPixels",
                       "UpdateProjection", "BeginCamera", "RenderZone", "EndZone", "EndCamera", "EndFrame"}));
    EXPECT_EQ(window->m_FrameCount, 1u);
    EXPECT_FLOAT_EQ(m_View->GetWindowRatio(), 2.f);
    // Half the window's width, all its height: a ratio of 1.
    EXPECT_FLOAT_EQ(m_View->GetRectRatio(), 1.f);
    EXPECT_FLOAT_EQ(camera->GetRatio(), 1.f);
    ExpectOneRecordEach();

    const SHmsRecordedCall* begin = m_View->Find("BeginCamera");
    EXPECT_EQ(begin->m_Object, camera);
    EXPECT_EQ(begin->m_View.m_MirrorParity, 1);
    EXPECT_EQ(begin->m_View.m_Location.m_Trans, (GmVec3{1.f, 2.f, 3.f}));
    EXPECT_EQ(begin->m_Rect.m_X1, 0.f);
    EXPECT_EQ(begin->m_Rect.m_Width, 400u);
    // The rectangle's 2D transform maps it onto -1..1.
    EXPECT_FLOAT_EQ(begin->m_Rect.m_Transform2D.m_Rot.m[0], 2.f);
    EXPECT_FLOAT_EQ(begin->m_Rect.m_Transform2D.m_Trans.x, 1.f);
    // The frustum's planes are in zone space: the near plane lies 0.5 in
    // front of the camera, which looks along -z.
    EXPECT_NEAR(begin->m_Frustum.m_Planes[0].GetDistance({1.f, 2.f, 2.5f}), 0.f, 1e-5f);
    EXPECT_EQ(m_View->Find("RenderZone")->m_Object, zone);
    EXPECT_EQ(m_View->GetCurrentCamera(), nullptr);

    // No window change: not told again; the frame count goes on.
    window->m_HasPosChanged = 0;
    Frame();
    EXPECT_EQ(m_View->Count("OnWindowChanged"), 0u);
    EXPECT_EQ(window->m_FrameCount, 2u);
}

TEST_F(HmsFramePass, DeviceLostFrameDrawsNothingUntilRestored)
{
    CHmsZone* zone = m_Scene.NewZone();
    AddCamera(zone, GmIso4Identity);
    m_View->m_DeviceInfo.m_IsDeviceLost = true;
    m_View->SetRestoreSucceeds(false);
    Frame();
    EXPECT_EQ(m_View->Ops(), Strings{"RestoreLostDevice"});
    Frame();
    EXPECT_EQ(m_View->Ops(), Strings{"RestoreLostDevice"});

    m_View->SetRestoreSucceeds(true);
    Frame();
    EXPECT_EQ(m_View->Ops(), Strings{"RestoreLostDevice"}); // back, but this frame is over
    EXPECT_FALSE(m_View->m_DeviceInfo.m_IsDeviceLost);
    Frame();
    EXPECT_EQ(m_View->Count("RenderZone"), 1u);

    // A refused frame begin draws no camera and does not end the frame.
    m_View->SetBeginFrameAnswer(false);
    Frame();
    EXPECT_EQ(m_View->Ops(), Strings{"BeginFrame"});
}

TEST_F(HmsFramePass, ZoneVisitTable)
{
    CHmsZone* a = m_Scene.NewZone();
    CHmsZone* b = m_Scene.NewZone();
    CHmsZone* child = m_Scene.NewZone();
    CHmsZone* hidden = m_Scene.NewZone();
    // A portal into b in front of the camera, a child zone, a portal behind
    // the camera, one without a link and one whose link has no zone.
    CHmsPortal* toB = m_Scene.AddPortal(a, GmIso4Identity);
    CHmsPortal::LinkBoth(toB, m_Scene.AddPortal(b, GmIso4Identity));
    m_Scene.AddChildZone(a, At(0.f, 0.f, -3.f), child);
    CHmsPortal* behind = m_Scene.AddPortal(a, At(0.f, 0.f, 20.f));
    CHmsPortal::LinkBoth(behind, m_Scene.AddPortal(hidden, GmIso4Identity));
    m_Scene.AddPortal(a, At(4.f, 0.f, 0.f));
    CMwNodRef<CHmsPortal> loose(new CHmsPortal);
    m_Scene.AddPortal(a, At(-4.f, 0.f, 0.f))->LinkTo(loose.Get());

    CHmsCamera* camera = AddCamera(a, LookingDown(1.f, 1.f, 5.f));
    CHmsCamera* off = AddCamera(hidden, GmIso4Identity);
    off->m_IsEnable = 0;
    Frame();
    // The walk skips the same portals: the child zone, a, then b.
    EXPECT_EQ(m_View->ObjectsOf("RenderZone"), (std::vector<const void*>{child, a, b}));

    const CHmsZoneVisits& visits = m_View->GetZoneVisits();
    ASSERT_EQ(visits.GetZoneCount(), 3u);
    EXPECT_EQ(visits.GetZone(0), a);
    ASSERT_EQ(visits.GetVisitCount(0), 1u);
    EXPECT_EQ(visits.GetVisit(0, 0).m_Camera, camera);
    EXPECT_TRUE(visits.GetVisit(0, 0).m_HasPosition);
    EXPECT_EQ(visits.GetVisit(0, 0).m_Position, (GmVec3{1.f, 1.f, 5.f}));
    // The carriers in their bucket's order: the child zone and the zone behind the portal.
    std::vector<const CHmsZone*> others = {visits.GetZone(1), visits.GetZone(2)};
    const u32 childBucket = others[0] == child ? 1 : 2;
    EXPECT_EQ(visits.GetZone(childBucket), child);
    EXPECT_EQ(visits.GetZone(3 - childBucket), b);
    EXPECT_EQ(visits.GetVisit(childBucket, 0).m_Camera, nullptr);
    EXPECT_EQ(visits.GetVisit(3 - childBucket, 0).m_Camera, camera);
    EXPECT_FALSE(visits.GetVisit(3 - childBucket, 0).m_HasPosition);
    EXPECT_EQ(visits.FindZone(hidden), -1);

    // The next frame keeps this one as the previous table.
    camera->m_IsEnable = 0;
    m_View->PrepareFrame();
    EXPECT_EQ(m_View->GetZoneVisits().GetZoneCount(), 0u);
    EXPECT_EQ(m_View->GetPreviousZoneVisits().GetZoneCount(), 3u);
    EXPECT_EQ(m_View->GetPreviousZoneVisits().GetVisit(0, 0).m_Camera, camera);
}

TEST_F(HmsFramePass, DisabledCameraIsNeitherDrawnNorVisited)
{
    CHmsZone* a = m_Scene.NewZone();
    CHmsZone* b = m_Scene.NewZone();
    CHmsCamera* first = AddCamera(a, GmIso4Identity);
    CHmsCamera* second = AddCamera(b, GmIso4Identity);
    first->m_IsEnable = 0;
    Frame();
    EXPECT_EQ(m_View->ObjectsOf("BeginCamera"), (std::vector<const void*>{second}));
    EXPECT_EQ(m_View->ObjectsOf("RenderZone"), (std::vector<const void*>{b}));
    EXPECT_EQ(m_View->GetZoneVisits().GetZoneCount(), 1u);
    EXPECT_EQ(m_View->GetZoneVisits().GetZone(0), b);
}

// Zone a sees b through a portal, b sees c through another.
struct SChain
{
    explicit SChain(SScene& scene)
    {
        a = scene.NewZone();
        b = scene.NewZone();
        c = scene.NewZone();
        CHmsPortal::LinkBoth(scene.AddPortal(a, GmIso4Identity), scene.AddPortal(b, GmIso4Identity));
        // The camera comes out of b's first portal at (1, 1, -5) looking
        // along +z; b's second portal faces it at z = 10.
        CHmsPortal::LinkBoth(scene.AddPortal(b, At(0.f, 0.f, 10.f), true),
                             scene.AddPortal(c, GmIso4Identity));
    }
    CHmsZone* a;
    CHmsZone* b;
    CHmsZone* c;
};

TEST_F(HmsFramePass, PortalMaxRecurBoundsTheDepth)
{
    SChain chain(m_Scene);
    AddCamera(chain.a, LookingDown(1.f, 1.f, 5.f));
    struct Case
    {
        u32 maxRecur;
        u32 active;
        std::vector<const void*> zones;
    };
    const Case cases[] = {
        {1, 1, {chain.a, chain.b}},
        {0, 1, {chain.a}},
        {2, 1, {chain.a, chain.b, chain.c}},
        {2, 0, {chain.a}},
    };
    for (const Case& c : cases)
    {
        m_View->m_PortalMaxRenderRecursion = c.maxRecur;
        m_View->m_ArePortalsActive = c.active;
        Frame();
        EXPECT_EQ(m_View->ObjectsOf("RenderZone"), c.zones) << c.maxRecur << " " << c.active;
        EXPECT_EQ(m_View->Count("BeginPortal"), c.zones.size() - 1);
        EXPECT_EQ(m_View->Count("EndPortal"), c.zones.size() - 1);
        // Every zone ends; each level down has one more view and frustum.
        EXPECT_EQ(m_View->ObjectsOf("EndZone").size(), c.zones.size());
        for (u32 i = 0; i < c.zones.size(); ++i)
        {
            const SHmsRecordedCall* zone = m_View->Find("RenderZone", i);
            EXPECT_EQ(zone->m_Depths[0], i + 1);
            EXPECT_EQ(zone->m_Depths[1], i + 1);
            // Nothing is picked through a portal.
            EXPECT_EQ(zone->m_IsPickingPossible, i == 0);
        }
        ExpectOneRecordEach();
        EXPECT_EQ(m_View->m_IsPickingPossible, 1u);
    }
}

TEST_F(HmsFramePass, MirrorsFlipTheParityAndTwoRestoreIt)
{
    CHmsZone* room = m_Scene.NewZone();
    CHmsPortal* front = m_Scene.AddPortal(room, GmIso4Identity);
    CHmsPortal* back = m_Scene.AddPortal(room, At(0.f, 0.f, 10.f), true);
    front->LinkTo(front);
    back->LinkTo(back);
    front->m_NeedClipping3D = 1;
    AddCamera(room, LookingDown(1.f, 1.f, 5.f));
    m_View->m_PortalMaxRenderRecursion = 2;
    Frame();

    ASSERT_EQ(m_View->Count("RenderZone"), 3u);
    EXPECT_EQ(m_View->Find("RenderZone", 0)->m_View.m_MirrorParity, 1);
    EXPECT_EQ(m_View->Find("RenderZone", 1)->m_View.m_MirrorParity, 0);
    EXPECT_EQ(m_View->Find("RenderZone", 2)->m_View.m_MirrorParity, 1);
    // Through the first mirror the camera stands reflected behind it.
    EXPECT_NEAR(m_View->Find("RenderZone", 1)->m_View.m_Location.m_Trans.z, -5.f, 1e-4f);
    EXPECT_EQ(m_View->ObjectsOf("BeginPortal"), (std::vector<const void*>{front, back}));
    EXPECT_EQ(m_View->ObjectsOf("EndPortal"), (std::vector<const void*>{back, front}));
    // Behind each mirror its carrier is left out; only the first clips.
    EXPECT_EQ(m_View->Find("RenderZone", 1)->m_ExcludedCount, 1u);
    EXPECT_EQ(m_View->Find("RenderZone", 1)->m_ClipPlaneCount, 1u);
    EXPECT_EQ(m_View->Find("RenderZone", 2)->m_ExcludedCount, 2u);
    EXPECT_EQ(m_View->Find("RenderZone", 2)->m_ClipPlaneCount, 1u);
    // The renderer's mirror set-up was undone portal by portal.
    EXPECT_EQ(m_View->GetExcludedCorpuses().GetCount(), 0u);
    EXPECT_EQ(m_View->GetExtraClipPlanes().GetCount(), 0u);
    ExpectOneRecordEach();
}

TEST_F(HmsFramePass, RefusedPortalDrawsItsOwnPolygonAndNothingBehind)
{
    CHmsZone* a = m_Scene.NewZone();
    CHmsZone* b = m_Scene.NewZone();
    CHmsPortal* portal = m_Scene.AddPortal(a, At(3.f, 0.f, 0.f));
    CHmsPortal::LinkBoth(portal, m_Scene.AddPortal(b, GmIso4Identity));
    portal->GetTree()->SetUseLocation(true);
    portal->GetTree()->SetLocation(At(0.f, 0.5f, 0.f));
    AddCamera(a, LookingDown(4.f, 1.f, 5.f));
    m_View->SetPortalAnswer(false);
    Frame();

    EXPECT_EQ(m_View->Ops(s_WalkOps),
              (Strings{"BeginCamera", "RenderZone", "BeginPortal", "EndZone", "EndCamera"}));
    const SHmsRecordedCall* tree = m_View->Find("RenderTree");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->m_Object, portal->GetTree());
    // Carrier location x the tree's place in its solid.
    EXPECT_EQ(tree->m_Model.m_WorldLocation.m_Trans, (GmVec3{3.f, 0.5f, 0.f}));
    // Seen from the camera: 1 left of it (x turned round), 0.5 down, 5 ahead.
    const GmVec3 inCamera = tree->m_Model.m_CameraLocation.m_Trans;
    EXPECT_NEAR(inCamera.x, 1.f, 1e-4f);
    EXPECT_NEAR(inCamera.y, -0.5f, 1e-4f);
    EXPECT_NEAR(inCamera.z, 5.f, 1e-4f);
    EXPECT_EQ(tree->m_Depths[4], 1u);
    EXPECT_EQ(tree->m_CurrentCorpus, portal->GetCarrierCorpus());
    ExpectOneRecordEach();
}

// The portal's model alone on the model stack: carrier location x the
// tree's place in its solid, seen through the top view, given to the
// renderer.
TEST_F(HmsFramePass, LoadPortalModelLeavesThePolygonAloneOnTheModelStack)
{
    CHmsZone* a = m_Scene.NewZone();
    CHmsPortal* portal = m_Scene.AddPortal(a, At(3.f, 0.f, 0.f));
    portal->GetTree()->SetUseLocation(true);
    portal->GetTree()->SetLocation(At(0.f, 0.5f, 0.f));
    m_View->PushModel(CHmsModelState{});
    m_View->PushModel(CHmsModelState{});
    CHmsView view;
    view.m_InverseLocation = At(-1.f, 0.f, 2.f);
    m_View->PushView(view);

    m_View->LoadPortalModel(portal);
    ASSERT_EQ(m_View->GetModels().size(), 1u);
    const CHmsModelState& model = m_View->GetModels().back();
    EXPECT_EQ(model.m_WorldLocation.m_Trans, (GmVec3{3.f, 0.5f, 0.f}));
    EXPECT_EQ(model.m_CameraLocation.m_Trans, (GmVec3{2.f, 0.5f, 2.f}));
    const SHmsRecordedCall* update = m_View->Find("UpdateModel");
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->m_Model.m_WorldLocation.m_Trans, model.m_WorldLocation.m_Trans);
    EXPECT_NE(portal->GetVisual(), nullptr);
    m_View->PopView();
}

TEST_F(HmsFramePass, CameraInAnOpeningGoesThroughAndStops)
{
    CHmsZone* a = m_Scene.NewZone();
    CHmsZone* b = m_Scene.NewZone();
    CHmsZone* c = m_Scene.NewZone();
    // Two portals on one item: the camera stands in the first one's opening,
    // the second would be seen next.
    CHmsItem* item = m_Scene.AddCarrier(a, GmIso4Identity, {false, false});
    CHmsPortal::LinkBoth(item->GetPortal(0), m_Scene.AddPortal(b, GmIso4Identity));
    CHmsPortal::LinkBoth(item->GetPortal(1), m_Scene.AddPortal(c, GmIso4Identity));
    AddCamera(a, LookingDown(1.f, 1.f, 0.2f));
    Frame();

    EXPECT_EQ(m_View->Ops(s_WalkOps),
              (Strings{"BeginCamera", "RenderZone", "RenderZone", "EndZone", "EndCamera"}));
    EXPECT_EQ(m_View->ObjectsOf("RenderZone"), (std::vector<const void*>{a, b}));
    EXPECT_EQ(m_View->ObjectsOf("EndZone"), (std::vector<const void*>{b}));
    ExpectOneRecordEach();
}

TEST_F(HmsFramePass, ChildZoneSeenFromTheCorpusWithoutItsOwnFrustum)
{
    CHmsZone* a = m_Scene.NewZone();
    CHmsZone* inside = m_Scene.NewZone();
    m_Scene.AddChildZone(a, At(0.f, 0.f, 7.f), inside);
    AddCamera(a, GmIso4Identity);
    Frame();

    EXPECT_EQ(m_View->ObjectsOf("RenderZone"), (std::vector<const void*>{inside, a}));
    EXPECT_EQ(m_View->ObjectsOf("EndZone"), (std::vector<const void*>{inside, a}));
    const SHmsRecordedCall* child = m_View->Find("RenderZone");
    EXPECT_EQ(child->m_Depths[0], 2u);
    EXPECT_EQ(child->m_Depths[1], 1u);
    // View transform = camera's view x corpus location.
    EXPECT_EQ(child->m_View.m_InverseLocation.m_Trans, (GmVec3{0.f, 0.f, 7.f}));
    EXPECT_EQ(m_View->Find("RenderZone", 1)->m_CurrentZone, a);
    ExpectOneRecordEach();
}

TEST_F(HmsFramePass, PortalRectangleSnapsToPixelsAndRebuildsItsFrustum)
{
    CHmsZone* a = m_Scene.NewZone();
    CHmsZone* b = m_Scene.NewZone();
    CHmsPortal::LinkBoth(m_Scene.AddPortal(a, GmIso4Identity), m_Scene.AddPortal(b, GmIso4Identity));
    CHmsCamera* camera = AddCamera(a, LookingDown(1.f, 1.f, 5.f));
    Frame();

    // The camera: fov 60, ratio 640/480; the portal spans slopes -0.2..0.2
    // at depth 5. Unsnapped x runs over +-0.2598 (pixels 236.9 to 403.1).
    const GmFrustum& cam = camera->GetFrustum();
    EXPECT_NEAR(cam.m_MaxSlopeX, std::tan(std::numbers::pi_v<f32> / 6.f) * 4.f / 3.f, 1e-5f);
    const SHmsRecordedCall* behind = m_View->Find("RenderZone", 1);
    ASSERT_NE(behind, nullptr);
    EXPECT_EQ(behind->m_Depths[2], 2u);
    EXPECT_EQ(behind->m_Depths[3], 2u);
    const CHmsViewRect& r = behind->m_Rect;
    EXPECT_EQ(r.m_Left, 237u);
    EXPECT_EQ(r.m_Width, 166u);
    EXPECT_FLOAT_EQ(r.m_X0, 2.f * 237.f / 640.f - 1.f);
    EXPECT_FLOAT_EQ(r.m_X1, 2.f * 403.f / 640.f - 1.f);
    EXPECT_FLOAT_EQ(r.m_Transform2D.m_Rot.m[0], 2.f / (r.m_X1 - r.m_X0));
    // Depth starts where the portal stands: (5 - 0.5) x 1500 / (1499.5 x 5).
    EXPECT_NEAR(r.m_ZMin, 4.5f * 1500.f / (1499.5f * 5.f), 1e-5f);
    EXPECT_EQ(r.m_ZMax, 1.f);
    // The frustum is widened to the snapped pixels: the same slope per unit.
    const GmFrustum& f = behind->m_Frustum.m_Frustum;
    const f32 kx = 2.f / (cam.m_MaxSlopeX - cam.m_MinSlopeX);
    EXPECT_NEAR(f.m_MaxSlopeX, cam.m_MaxSlopeX + (r.m_X1 - 1.f) / kx, 1e-5f);
    EXPECT_NEAR(f.m_MaxSlopeX - f.m_MinSlopeX, (r.m_X1 - r.m_X0) / kx, 1e-5f);
    EXPECT_NEAR(f.m_Near, 5.f, 1e-4f);
    EXPECT_EQ(f.m_Far, cam.m_Far);
    // Its planes are those of the view behind the portal.
    const SHmsRecordedCall* projection = m_View->Find("UpdateProjection", 1);
    EXPECT_EQ(projection->m_Frustum.m_Frustum.m_MaxSlopeX, f.m_MaxSlopeX);

    // Without extra clipping only the view and the frustum are pushed.
    m_View->m_WantExtraClipping = 0;
    Frame();
    behind = m_View->Find("RenderZone", 1);
    EXPECT_EQ(behind->m_Depths[1], 2u);
    EXPECT_EQ(behind->m_Depths[2], 1u);
    EXPECT_EQ(behind->m_Depths[3], 1u);
    EXPECT_NEAR(behind->m_Frustum.m_Frustum.m_MaxSlopeX, 0.2f, 1e-5f);
    ExpectOneRecordEach();
}

void CountDraw(void* target, CHmsCameraDrawer* drawer)
{
    static_cast<std::vector<CHmsCameraDrawer*>*>(target)->push_back(drawer);
}

TEST_F(HmsFramePass, CustomDrawCallbackOnlyWithTextureRendering)
{
    CHmsZone* zone = m_Scene.NewZone();
    CHmsCamera* camera = AddCamera(zone, GmIso4Identity);
    std::vector<CHmsCameraDrawer*> draws;
    camera->SetCustomDraw(&CountDraw, &draws);
    m_View->RenderFrame();
    m_View->RenderFrame();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_NE(draws[0], nullptr);
    EXPECT_EQ(draws[0], draws[1]);
    EXPECT_EQ(m_View->Count("BeginCamera"), 0u);
    EXPECT_EQ(m_View->ObjectsOf("CreateCameraDrawer"), (std::vector<const void*>{camera}));

    // The drawer draws the camera as the viewport does.
    m_View->ClearLog();
    draws[0]->RenderCamera();
    EXPECT_EQ(m_View->Ops({"Drawer.RenderCamera", "BeginCamera", "RenderZone", "EndCamera"}),
              (Strings{"Drawer.RenderCamera", "BeginCamera", "RenderZone", "EndCamera"}));

    m_View->m_EnableTextureRender = 0;
    Frame();
    EXPECT_EQ(draws.size(), 2u);
    EXPECT_EQ(m_View->ObjectsOf("BeginCamera"), (std::vector<const void*>{camera}));
}

TEST_F(HmsFramePass, OverlaysOnlyWhenOneIsVisible)
{
    CHmsZone* zone = m_Scene.NewZone();
    CHmsCamera* camera = AddCamera(zone, LookingDown(0.f, 0.f, 2.f));
    camera->SetDrawRect(-0.5f, -0.5f, 0.5f, 0.5f);
    CMwNodRef<CHmsZoneOverlay> hidden(new CHmsZoneOverlay);
    CMwNodRef<CHmsZoneOverlay> shown(new CHmsZoneOverlay);
    hidden->SetVisible(false);
    shown->SetVisible(true);
    shown->m_IsFixedRatio = true;
    shown->SetRect(-1.f, -1.f, 0.f, 0.f);
    m_View->OverlayAdd(hidden.Get());

    // None visible: nothing drawn, the stacks as the camera left them.
    Frame();
    EXPECT_EQ(m_View->Count("RenderOverlays"), 0u);
    ExpectOneRecordEach();
    EXPECT_EQ(m_View->GetTopView()->m_Location.m_Trans, (GmVec3{0.f, 0.f, 2.f}));
    EXPECT_EQ(m_View->GetTopViewRect()->m_X0, -0.5f);

    m_View->OverlayAdd(shown.Get());
    Frame();
    const SHmsRecordedCall* overlays = m_View->Find("RenderOverlays");
    ASSERT_NE(overlays, nullptr);
    EXPECT_EQ(overlays->m_Objects, (std::vector<const void*>{shown.Get()}));
    // The default view, frustum and projection; the camera's rectangle.
    EXPECT_TRUE(overlays->m_View.m_Location.IsNear(GmIso4Identity));
    EXPECT_FALSE(overlays->m_View.m_IsChanged);
    EXPECT_TRUE(overlays->m_Frustum.m_Frustum.IsOrtho());
    EXPECT_EQ(overlays->m_Frustum.m_Frustum.GetBox().m_HalfSize, (GmVec3{1.f, 1.f, 1.f}));
    EXPECT_EQ(overlays->m_Rect.m_X0, -0.5f);
    EXPECT_EQ(overlays->m_Rect.m_ZMin, 0.f);
    EXPECT_EQ(overlays->m_Depths[0] + overlays->m_Depths[1] + overlays->m_Depths[2] + overlays->m_Depths[3],
              4u);
    EXPECT_FALSE(m_View->GetTopProjection()->m_IsChanged);
    // Each overlay is drawn in its fixed-ratio rectangle on the 4/3 window.
    const SHmsRecordedCall* drawn = m_View->Find("Overlay");
    EXPECT_EQ(drawn->m_Object, shown.Get());
    f32 expected[4];
    shown->GetRectForRatio(4.f / 3.f, expected);
    EXPECT_FLOAT_EQ(drawn->m_Rect.m_X0, expected[0]);
    EXPECT_FLOAT_EQ(drawn->m_Rect.m_Y1, expected[3]);
    EXPECT_EQ(m_View->m_CurrentOverlay, nullptr);
    EXPECT_EQ(m_View->m_CurrentZone, nullptr);
    EXPECT_EQ(m_View->Ops().back(), "EndFrame");
}

class HmsFramePassScheduler : public CSchedulerFixture
{
};

TEST_F(HmsFramePassScheduler, RenderCommandRunsAfterThePointObjects)
{
    CMwNodRef<CHmsRecordingViewport> view(new CHmsRecordingViewport);
    view->Init(nullptr);
    view->InstallRenderCommand();
    CMwNodRef<CHmsZone> zone(new CHmsZone);
    CMwNodRef<CHmsCamera> camera(new CHmsCamera);
    camera->SetViewport(view.Get());
    camera->SetZoneAndLocation(zone.Get(), GmIso4Identity);
    camera->SwitchOn();

    // How many frames the viewport had begun when the point objects ran.
    std::vector<u32> framesBegun;
    CMwNodRef<CTestCmd> early(
        new CTestCmd("points", [&](CTestCmd&) { framesBegun.push_back(view->Count("BeginFrame")); }));
    early->SetScheme(EMwScheme_PointObjects);
    early->Install();
    // Written during the frame, drawn in the same frame.
    camera->SetLocation(At(0.f, 0.f, 9.f));
    Frame(20);
    const SHmsRecordedCall* begin = view->Find("BeginCamera");
    ASSERT_NE(begin, nullptr);
    EXPECT_EQ(framesBegun, std::vector<u32>{0});
    EXPECT_EQ(view->Count("BeginFrame"), 1u);
    EXPECT_EQ(begin->m_View.m_Location.m_Trans.z, 9.f);
    EXPECT_EQ(begin->m_View.m_InverseLocation.m_Trans.z, -9.f);
    early->Uninstall();
    camera->SwitchOff();
}
} // namespace
