// CHmsViewport: the frame pass. Once a frame it visits every enabled camera,
// walks the camera's zone, the zones carried by items and the zones seen
// through portals, keeps the view, frustum, projection, view-rectangle and
// model records the renderer reads on their stacks, and finally draws the
// visible overlay zones. Every push of a zone or portal step is popped before
// the step returns, so each camera leaves one record on each of the view,
// frustum, projection and rectangle stacks.
#include "geometry/GmBox.h"
#include "geometry/GmRect.h"
#include "hms/HmsCamera.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "hms/HmsPortal.h"
#include "hms/HmsViewport.h"
#include "hms/HmsZone.h"
#include "hms/HmsZoneOverlay.h"
#include "plug/tree/PlugTree.h"
#include "system/SystemWindow.h"

#include <numbers>

// Rotations for the six cube faces, filled by PrepareDefaultRecords. Faces 0 and 1 turn a quarter
// about Y in opposite directions, faces 2 and 3 a quarter about X, and face 5 a half turn about Y.
// Face 4 stays the identity.
GmIso4 CHmsViewport::s_CubeFaceRotations[6];

namespace
{
// Slope spans and near-to-far depths at or below this size count as collapsed, so IsUsableFrustum
// rejects a perspective frustum that a portal narrowed to a sliver.
constexpr f32 DegenerateExtent = 0.00001f;

// A portal's narrowed frustum is drawn only when it keeps some extent.
bool IsUsableFrustum(const GmFrustum& f)
{
    if (f.IsOrtho())
        return f.m_MaxSlopeX >= 0.f; // the box's half-size x
    return f.m_MaxSlopeX - f.m_MinSlopeX > DegenerateExtent &&
           f.m_MaxSlopeY - f.m_MinSlopeY > DegenerateExtent && f.m_Far - f.m_Near > DegenerateExtent;
}

// The width/height ratio of a rectangle on a window of the given ratio.
f32 RectRatio(f32 x0, f32 y0, f32 x1, f32 y1, f32 windowRatio)
{
    // Gives width over height in window units. Example: a rectangle 0.5 wide and 1 high on a 16:9
    // window gives 0.5 * 1.778 / 1 ≈ 0.889. A zero height would divide by zero, which is why
    // PrepareFrame checks the height before calling it.
    return (x1 - x0) * windowRatio / (y1 - y0);
}

// The zone behind a portal, or none when the portal leads nowhere.
CHmsZone* ZoneBehind(const CHmsPortal* portal)
{
    return portal->IsActive() ? portal->GetLinkedZone() : nullptr;
}

// The visible overlays of the frame; one buffer for the whole process.
CFastBuffer<CHmsZoneOverlay*> s_VisibleOverlays;
} // namespace

void CHmsViewport::OnWindowChanged() {}

void CHmsViewport::EndFrame() {}

// Only records the camera; the clear record passed in is not read here.
void CHmsViewport::BeginCamera(CHmsCamera* camera, SHmsClearRecord&)
{
    m_CurrentCamera = camera;
}

// Builds the records used when no camera is active: a default view, an orthographic frustum over
// the unit box at the identity, and both projection variants. RenderFrame later restores these for
// the overlay pass.
void CHmsViewport::PrepareDefaultRecords()
{
    m_DefaultView = CHmsView();
    UpdateView(m_DefaultView);
    GmFrustum box{};
    box.SetOrtho(GmBox{{0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}});
    m_DefaultFrustum.Set(box, &GmIso4Identity);
    // The flag is 1 only while the alternate record is updated and is 0 for the normal one, so it
    // is left at 0 afterwards.
    m_IsAlternateProjection = 1;
    UpdateProjection(m_DefaultProjectionAlternate, m_DefaultFrustum);
    m_IsAlternateProjection = 0;
    UpdateProjection(m_DefaultProjection, m_DefaultFrustum);

    const f32 quarter = std::numbers::pi_v<f32> / 2.f;
    // Every face restarts from the identity, so calling this again does not pile rotations onto
    // the previous ones.
    for (GmIso4& face : s_CubeFaceRotations)
        face = GmIso4Identity;
    s_CubeFaceRotations[0].RotateY(quarter);
    s_CubeFaceRotations[1].RotateY(-quarter);
    s_CubeFaceRotations[2].RotateX(-quarter);
    s_CubeFaceRotations[3].RotateX(quarter);
    s_CubeFaceRotations[5].RotateY(2.f * quarter);
}

// Fills the 2D transform so that the rectangle maps onto -1..1 on each axis: scale by 2 / size,
// then move the centre to 0. Example: x0 = 0.25 and x1 = 0.75 give sx = 4 and an x shift of -4 *
// 0.5 = -2, so 0.25 goes to -1 and 0.75 to 1. The off-diagonal terms are zeroed. The rectangle
// needs a nonzero width and height.
void CHmsViewport::ComputeRectTransform(CHmsViewRect& record, f32 x0, f32 y0, f32 x1, f32 y1)
{
    const f32 sx = 2.f / (x1 - x0);
    const f32 sy = 2.f / (y1 - y0);
    f32* m = record.m_Transform2D.m_Rot.m;
    m[0] = sx;
    m[1] = 0.f;
    m[2] = 0.f;
    m[3] = sy;
    record.m_Transform2D.m_Trans.Set(-sx * (x0 + x1) / 2.f, -sy * (y0 + y1) / 2.f);
}

// Runs one frame. Each enabled camera is handled in list order, either by its own draw callback or
// by RenderCamera. The visible overlays are then drawn with the default records, and EndFrame
// closes the frame.
void CHmsViewport::RenderFrame()
{
    // A moved or resized window is reported before anything else in the frame.
    if (m_Window != nullptr && (m_Window->m_HasSizeChanged != 0 || m_Window->m_HasPosChanged != 0))
        OnWindowChanged();
    // A zero-height device keeps the previous ratio instead of dividing by zero.
    if (m_DeviceInfo.m_Height != 0)
        m_WindowRatio = static_cast<f32>(m_DeviceInfo.m_Width) / static_cast<f32>(m_DeviceInfo.m_Height);
    // While the device is lost, the frame only tries to restore it and draws nothing.
    if (m_DeviceInfo.m_IsDeviceLost)
    {
        RestoreLostDevice();
        return;
    }
    // Per-frame state starts clean, so no camera, zone, overlay or mask from the previous frame's
    // last step carries over.
    m_CurrentCamera = nullptr;
    m_CurrentOverlay = nullptr;
    m_CurrentZone = nullptr;
    m_Mask = 0;
    m_SelectFlag = 0;
    m_CurrentCorpus = nullptr;
    m_RendererFlag = 1;
    m_FrameWord = 0;
    if (!BeginFrame())
        return;

    for (u32 i = 0; i < m_FrameLists->m_Cameras.GetCount(); ++i)
    {
        CHmsCamera* camera = m_FrameLists->m_Cameras[i];
        if (!camera->IsEnabled())
            continue;
        // A camera with its own draw callback hands its target and drawer to that callback, but
        // only while texture rendering is enabled. Otherwise the camera goes through the normal
        // zone walk.
        if (camera->HasCustomDraw() && m_EnableTextureRender != 0)
            camera->GetCustomDraw()(camera->GetCustomDrawTarget(), camera->GetDrawer());
        else
            RenderCamera(camera);
    }
    m_CurrentCamera = nullptr;

    // The shared buffer is emptied rather than freed, then refilled with this frame's visible
    // overlays.
    s_VisibleOverlays.SetCount(0);
    for (CHmsZoneOverlay* overlay : m_FrameLists->m_Overlays)
        if (overlay->IsVisible())
            s_VisibleOverlays.Add(overlay);
    if (s_VisibleOverlays.GetCount() != 0)
    {
        // Overlays draw with the default records. Each stack is cut back to a single record and
        // its changed flag is cleared, so nothing a camera left behind applies to them.
        m_Views.SetOnly(m_DefaultView).m_IsChanged = false;
        m_Frustums.SetOnly(m_DefaultFrustum);
        m_Projections.SetOnly(m_DefaultProjection).m_IsChanged = false;
        // The bottom rectangle is kept, but its depth range is reopened to the whole 0..1 span.
        m_ViewRects.CutTo(1);
        if (CHmsViewRect* bottom = m_ViewRects.Top())
        {
            bottom->m_ZMin = 0.f;
            bottom->m_ZMax = 1.f;
        }
        m_Mask = 0;
        m_SelectFlag = 0;
        m_OverlayWord = 0;
        RenderOverlays(s_VisibleOverlays);
        m_CurrentOverlay = nullptr;
        m_CurrentZone = nullptr;
    }
    EndFrame();
}

// Counts the frame on the window, makes sure a bottom view rectangle exists, converts it to pixels
// and rebuilds the zone visits. RenderFrame goes on only when this returns true.
bool CHmsViewport::BeginFrame()
{
    if (m_Window != nullptr)
        ++m_Window->m_FrameCount;
    if (m_ViewRects.empty())
        m_ViewRects.Push(CHmsViewRect());
    RectToPixels(m_ViewRects.front());
    PrepareFrame();
    return true;
}

void CHmsViewport::PrepareFrame()
{
    // The last frame's visits are copied aside before the map is rebuilt, so both frames' visits
    // stay readable.
    m_PreviousZoneVisits.CopyFrom(m_ZoneVisits);
    m_ZoneVisits.Clear();
    for (CHmsCamera* camera : m_FrameLists->m_Cameras)
    {
        if (!camera->IsEnabled() || camera->GetZone() == nullptr)
            continue;
        CHmsZone* zone = camera->GetZone();
        // A camera's own zone is recorded with the camera, true and the camera position. Zones
        // carried by items get an empty record. Zones behind portals get the camera, false and a
        // zero position.
        m_ZoneVisits.Add(zone, {camera, true, camera->GetLocation().m_Trans});
        const GmRect& rect = camera->GetDrawRect();
        // A zero-height rectangle is skipped because RectRatio would divide by zero. The ratio is
        // set here, before the portal test below reads the camera frustum.
        if (camera->DoesRatioFollowViewport() && rect.m_Y1 != rect.m_Y0)
            camera->m_Frustum.SetRatio(RectRatio(rect.m_X0, rect.m_Y0, rect.m_X1, rect.m_Y1, m_WindowRatio));

        CFastBucketBuffer<CHmsCorpus*>& buckets = zone->GetCorpusBuckets();
        for (u32 i = 0; i < buckets.GetBucketSize(EHmsCorpusCategory_PortalCarrier); ++i)
        {
            const CHmsItem* item = buckets.GetElement(EHmsCorpusCategory_PortalCarrier, i)->GetItem();
            if (item == nullptr)
                continue;
            if (item->GetChildZone() != nullptr)
                m_ZoneVisits.Add(item->GetChildZone(), {});
            // Only portals in the camera's own zone are tested here, one level deep. Deeper
            // portals are reached while rendering.
            if (m_ArePortalsActive == 0)
                continue;
            for (u32 p = 0; p < item->GetPortalCount(); ++p)
            {
                CHmsPortal* portal = item->GetPortal(p);
                CHmsZone* behind = ZoneBehind(portal);
                bool inOpening = false;
                if (behind != nullptr &&
                    portal->IsVisibleFrom(camera->m_Frustum, camera->GetInverseLocation(), inOpening))
                    m_ZoneVisits.Add(behind, {camera, false, {0.f, 0.f, 0.f}});
            }
        }
    }
}

void CHmsViewport::RenderCamera(CHmsCamera* camera)
{
    // SetOnly drops whatever earlier cameras left, so this camera's record becomes the only one on
    // each stack.
    CHmsView& view = m_Views.SetOnly(CHmsView());
    view.m_Location = camera->GetLocation();
    view.m_InverseLocation = camera->GetInverseLocation();
    UpdateView(view);

    const GmRect& drawRect = camera->GetDrawRect();
    CHmsViewRect& rect = m_ViewRects.SetOnly(CHmsViewRect());
    rect.m_X0 = drawRect.m_X0;
    rect.m_Y0 = drawRect.m_Y0;
    rect.m_X1 = drawRect.m_X1;
    rect.m_Y1 = drawRect.m_Y1;
    // This record's transform and pixel size are set before the frustum. ComputePortalViewRect
    // later reads this record as the bottom reference.
    ComputeRectTransform(rect, rect.m_X0, rect.m_Y0, rect.m_X1, rect.m_Y1);
    RectToPixels(rect);

    CHmsFrustum& frustum = m_Frustums.SetOnly(CHmsFrustum());
    frustum.Set(camera->m_Frustum, &view.m_Location);
    m_RectRatio = RectRatio(drawRect.m_X0, drawRect.m_Y0, drawRect.m_X1, drawRect.m_Y1, m_WindowRatio);
    UpdateProjection(m_Projections.SetOnly(CHmsProjectionMatrix()), frustum);

    BeginCamera(camera, camera->m_Clear);
    m_Mask = camera->m_VisibilityMask;
    // Selection applies only where the camera's select bits meet its visibility mask, cut to eight
    // bits.
    m_SelectFlag = static_cast<u8>(m_Mask & camera->m_Select);
    if (camera->GetZone() != nullptr)
        RenderZoneRecursive(camera->GetZone());
    // EndCamera runs even when the camera has no zone.
    EndCamera(camera);
}

// Draws a zone and everything it reaches, in this order: first the zones carried by its items,
// then the zone itself, then, while portals are active, the zones behind each visible portal. Each
// nested step pushes its own view and pops it again.
u32 CHmsViewport::RenderZoneRecursive(CHmsZone* zone)
{
    m_CurrentZone = zone;
    CFastBucketBuffer<CHmsCorpus*>& buckets = zone->GetCorpusBuckets();
    constexpr u32 carriers = EHmsCorpusCategory_PortalCarrier;

    // Child zones first, seen from the top view carried into the corpus.
    for (u32 i = 0; i < buckets.GetBucketSize(carriers); ++i)
    {
        CHmsCorpus* corpus = buckets.GetElement(carriers, i);
        const CHmsItem* item = corpus->GetItem();
        if (item == nullptr || item->GetChildZone() == nullptr)
            continue;
        CHmsView view;
        // A carried zone keeps the mirror parity of the view it is seen from.
        view.m_MirrorParity = m_Views.back().m_MirrorParity;
        // Top view transform x corpus location (the corpus location first).
        view.m_InverseLocation.SetProduct(corpus->GetLocation(), m_Views.back().m_InverseLocation);
        view.m_Location.SetInverse(view.m_InverseLocation);
        UpdateView(m_Views.Push(view));
        RenderZoneRecursive(item->GetChildZone());
        m_Views.Pop();
        // The nested call changed m_CurrentZone, so it is restored before the next carrier and
        // before RenderZone.
        m_CurrentZone = zone;
    }

    RenderZone(zone);

    if (m_ArePortalsActive != 0)
    {
        for (u32 i = 0; i < buckets.GetBucketSize(carriers); ++i)
        {
            // The frustum stack starts at one record for the camera and grows by one per portal
            // level, so this caps the nesting depth. Example: with m_PortalMaxRenderRecursion = 2,
            // the camera zone (size 1) and the first linked zone (size 2) still open portals,
            // while the second linked zone (size 3) stops. That allows two nested levels in all.
            if (m_Frustums.size() > m_PortalMaxRenderRecursion)
                break;
            CHmsCorpus* corpus = buckets.GetElement(carriers, i);
            const CHmsItem* item = corpus->GetItem();
            for (u32 p = 0; item != nullptr && p < item->GetPortalCount(); ++p)
            {
                CHmsPortal* portal = item->GetPortal(p);
                if (ZoneBehind(portal) == nullptr)
                    continue;
                // Each portal starts from a copy of the current top frustum, so narrowing it for
                // one portal never affects its siblings.
                const GmIso4 viewTransform = m_Views.back().m_InverseLocation;
                GmFrustum narrowed = m_Frustums.back().m_Frustum;
                bool inOpening = false;
                // Besides testing visibility, this reports whether the view stands inside the
                // opening.
                if (!portal->IsVisibleFrom(narrowed, viewTransform, inOpening))
                    continue;
                // Narrows the copy to the portal's extent on screen. A collapsed result is skipped
                // below.
                portal->ProjectToScreen(viewTransform, narrowed);
                if (!IsUsableFrustum(narrowed))
                    continue;
                m_CurrentCorpus = corpus;
                RenderThroughPortal(portal, narrowed, inOpening);
                // When the view is inside the opening, the walk of this zone stops here. Its
                // remaining portals and its EndZone are skipped, and 1 is returned.
                if (inOpening)
                    return 1;
            }
        }
    }

    m_CurrentZone = zone;
    EndZone(zone);
    return 0;
}

void CHmsViewport::RenderThroughPortal(CHmsPortal* portal, const GmFrustum& narrowed, bool inOpening)
{
    const CHmsView& top = m_Views.back();
    CHmsView view;
    u32 parity = 0;
    // Carries the top view through the portal into the linked zone's space. The portal may also
    // flip the mirror parity.
    portal->TransferLocation(view.m_Location, parity, top.m_Location, static_cast<u32>(top.m_MirrorParity));
    view.m_MirrorParity = static_cast<s32>(parity);
    view.m_InverseLocation.SetInverse(view.m_Location);
    UpdateView(view);
    CHmsFrustum frustum;
    frustum.m_Frustum = narrowed;

    // The nested walk overwrites the current zone and corpus, so both are saved here and restored
    // at the end.
    CHmsZone* const zone = m_CurrentZone;
    CHmsCorpus* const corpus = m_CurrentCorpus;
    // When the view is inside the opening, both BeginPortal and EndPortal are skipped, which keeps
    // them paired.
    if (!inOpening && !BeginPortal(portal))
    {
        // Refused: the opening's own polygon, nothing behind it.
        CPlugTree* tree = portal->GetTree();
        if (tree == nullptr)
            return;
        // The model record is set first so that RenderTree places the opening's polygon where the
        // portal is.
        LoadPortalModel(portal);
        RenderTree(tree);
        return;
    }

    const bool extraClipping = m_WantExtraClipping != 0;
    m_Views.Push(view);
    m_Frustums.Push(frustum);
    // Only with extra clipping does the portal get its own projection and pixel rectangle. Without
    // it, inner zones keep the outer projection and rectangle, and only the view and the frustum
    // change.
    if (extraClipping)
    {
        m_Projections.Push(CHmsProjectionMatrix());
        m_ViewRects.Push(CHmsViewRect());
        ComputePortalViewRect(m_ViewRects.back(), m_Projections.back(), m_Frustums.back());
    }
    // The planes are built after ComputePortalViewRect, because that call can reshape the frustum
    // to the pixel-snapped rectangle.
    m_Frustums.back().SetPlanes(&m_Views.back().m_Location);

    const u32 picking = m_IsPickingPossible;
    // Picking is turned off inside the linked zone, and the earlier value is restored afterwards.
    m_IsPickingPossible = 0;
    RenderZoneRecursive(portal->GetLinkedZone());
    m_IsPickingPossible = picking;

    // These pops match the pushes above one for one, so each stack returns to the depth it had
    // before the portal.
    m_Views.Pop();
    m_Frustums.Pop();
    if (extraClipping)
    {
        m_Projections.Pop();
        m_ViewRects.Pop();
    }
    m_CurrentCorpus = corpus;
    m_CurrentZone = zone;
    if (!inOpening)
        EndPortal(portal);
}

// Maps the narrowed frustum onto the bottom (camera) frustum and rectangle along a straight line.
// kx and ky are rectangle units per unit of slope.
void CHmsViewport::ComputePortalViewRect(CHmsViewRect& rect, CHmsProjectionMatrix& projection,
                                         CHmsFrustum& frustum)
{
    const GmFrustum& b = m_Frustums.front().m_Frustum;
    const CHmsViewRect& bRect = m_ViewRects.front();
    GmFrustum& f = frustum.m_Frustum;
    const f32 kx = (bRect.m_X1 - bRect.m_X0) / (b.m_MaxSlopeX - b.m_MinSlopeX);
    const f32 ky = (bRect.m_Y1 - bRect.m_Y0) / (b.m_MaxSlopeY - b.m_MinSlopeY);
    // Example: bottom slopes -1..1 over a rectangle 0..1 give kx = 0.5. Narrowed slopes 0..0.5
    // then give X1 = 1 + (0.5 - 1) * 0.5 = 0.75 and X0 = 0.75 - 0.5 * 0.5 = 0.5.
    rect.m_X1 = bRect.m_X1 + (f.m_MaxSlopeX - b.m_MaxSlopeX) * kx;
    rect.m_Y1 = bRect.m_Y1 + (f.m_MaxSlopeY - b.m_MaxSlopeY) * ky;
    rect.m_X0 = rect.m_X1 - (f.m_MaxSlopeX - f.m_MinSlopeX) * kx;
    rect.m_Y0 = rect.m_Y1 - (f.m_MaxSlopeY - f.m_MinSlopeY) * ky;

    f32 bNear = 0.f;
    f32 bFar = 0.f;
    f32 fNear = 0.f;
    f32 fFar = 0.f;
    b.GetDepths(bNear, bFar);
    f.GetDepths(fNear, fFar);
    // ZMin is the narrowed near depth expressed in the bottom frustum's depth mapping, (d - n) * f
    // / ((f - n) * d). Example: bNear 1, bFar 100 and fNear 2 give 1 * 100 / (99 * 2) ≈ 0.505.
    rect.m_ZMin = (fNear - bNear) * bFar / ((bFar - bNear) * fNear);
    rect.m_ZMax = 1.f;

    // The round trip through pixels snaps the rectangle to whole pixels.
    RectToPixels(rect);
    PixelsToRect(rect);
    ComputeRectTransform(rect, rect.m_X0, rect.m_Y0, rect.m_X1, rect.m_Y1);

    // The slopes are rebuilt from the snapped rectangle by inverting the mapping above, so the
    // frustum covers exactly the pixels the rectangle covers.
    const f32 right = b.m_MaxSlopeX + (rect.m_X1 - bRect.m_X1) / kx;
    const f32 top = b.m_MaxSlopeY + (rect.m_Y1 - bRect.m_Y1) / ky;
    const f32 left = right - (rect.m_X1 - rect.m_X0) / kx;
    const f32 bottom = top - (rect.m_Y1 - rect.m_Y0) / ky;
    f.SetPerspective(left, bottom, right, top, fNear, fFar);
    UpdateProjection(projection, frustum);
}

void CHmsViewport::LoadPortalModel(CHmsPortal* portal)
{
    if (portal == nullptr)
        return;
    // The polygon visual is built the first time it is needed.
    if (portal->GetVisual() == nullptr)
        portal->BuildPolygonVisual();
    GmIso4 treeLocation = GmIso4Identity;
    if (CPlugTree* tree = portal->GetTree())
        tree->GetGlobalLocation(treeLocation, true);
    CHmsModelState model;
    // Carrier location x tree location; top view transform x that.
    model.m_WorldLocation.SetProduct(treeLocation, portal->GetCarrierLocation());
    // With no view on the stack, the camera location falls back to the world location.
    if (!m_Views.empty())
        model.m_CameraLocation.SetProduct(model.m_WorldLocation, m_Views.back().m_InverseLocation);
    else
        model.m_CameraLocation = model.m_WorldLocation;
    // SetOnly leaves this model as the only record on the model stack.
    UpdateModel(m_Models.SetOnly(model));
}
