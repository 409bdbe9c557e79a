// CHmsViewport: the renderer-independent face of a rendering device on one
// system window. It holds the device and quality settings that the rest of
// the program reads and writes through reflection (menus, the configuration
// archive, scripts), the shadow-texture groups, the lists of cameras and
// overlay zones to draw, the picker, the full-screen display-mode tables and
// the per-frame render command. A renderer derives its viewport from it and
// implements the device side (the pure operations).
//
// The frame pass (HmsViewportFrame.cpp) turns the managed scene into calls
// on those operations once a frame: every enabled camera, the zones it
// reaches through child zones and portals, then the visible overlays, with
// the view, frustum, projection, rectangle and model records on stacks.
//
// Cameras and overlay zones are listed without references. A viewport that
// dies clears the viewport pointer of every camera still listed, so a camera
// that outlives it does not reach back into it.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "geometry/GmBox.h"
#include "geometry/GmFrustum.h"
#include "geometry/GmPlane.h"
#include "hms/HmsDisplayMode.h"
#include "hms/HmsShadowGroup.h"
#include "hms/HmsViewRecords.h"

#include <vector>

class CHmsCamera;
class CHmsCameraDrawer;
class CHmsCorpus;
class CHmsPicker;
class CHmsPortal;
class CHmsZone;
class CHmsZoneOverlay;
class CPlugTree;
class CSystemWindow;
struct SHmsStaticTreeLevel;

// The device facts the renderer keeps in the viewport.
// The lists a frame is drawn from: the cameras, then the overlay zones (not
// counted). The viewport keeps its own; a caller may have one frame drawn
// from another record (SetFrameLists) and put the viewport's own back after.
struct SHmsFrameLists
{
    CFastBuffer<CHmsCamera*> m_Cameras;
    CFastBuffer<CHmsZoneOverlay*> m_Overlays;
};

struct CHmsDeviceInfo
{
    CFastString m_Name;
    u32 m_DeviceKind = 0;
    u32 m_Width = 0;
    u32 m_Height = 0;
    bool m_UseWBuffer = false;
    bool m_IsSoftVertexProcess = false;
    bool m_IsPureDevice = false;
    bool m_IsDeviceLost = true; // cleared by the renderer once it has a working device
};

class CHmsViewport : public CMwNod
{
    MW_DECLARE_CLASS(CHmsViewport, 0x06010000)
    MW_DECLARE_MEMBERS();

public:
    enum EDeviceKind : u32
    {
        EDeviceKind_PC0 = 0,
        EDeviceKind_PC1 = 1,
        EDeviceKind_PC2 = 2,
    };
    enum ELighting : u32
    {
        ELighting_DynamicAndStatic = 0,
        ELighting_DynamicOnly = 1,
    };
    // Member ids, in table order.
    enum : u32
    {
        Member_DeviceKind = ClassId + 0x00,
        Member_BitmapQuality = ClassId + 0x01,
        Member_IsDithering = ClassId + 0x02,
        Member_MultiSampleType = ClassId + 0x03,
        Member_UseMultiSampleForMotionBlur = ClassId + 0x04,
        Member_MaxFiltering = ClassId + 0x05,
        Member_AnisotropicLevel = ClassId + 0x06,
        Member_UseWBuffer = ClassId + 0x07,
        Member_Lighting = ClassId + 0x08,
        Member_ArePortalsActive = ClassId + 0x09,
        Member_WantExtraClipping = ClassId + 0x0A,
        Member_PortalMaxRecur = ClassId + 0x0B,
        Member_EnableShadows = ClassId + 0x0C,
        Member_EnableShadowDepths = ClassId + 0x0D,
        Member_ShadowGrpIndex = ClassId + 0x0E,
        Member_ShadowGrpWidth = ClassId + 0x0F,
        Member_ShadowGrpHeight = ClassId + 0x10,
        Member_ShadowGrpEnable = ClassId + 0x11,
        Member_ShadowGrpSelf = ClassId + 0x12,
        Member_ShadowIsStatic = ClassId + 0x13,
        Member_ShadowIsStaticDirty = ClassId + 0x14,
        Member_ShadowGrpViewDependant = ClassId + 0x15,
        Member_ShadowGrpIFactor = ClassId + 0x16,
        Member_ShadowGrpUseLOD = ClassId + 0x17,
        Member_ShadowGrpLOD1MipSkip = ClassId + 0x18,
        Member_ShadowGrpLOD2MipSkip = ClassId + 0x19,
        Member_ShadowGrpLOD0Factor = ClassId + 0x1A,
        Member_ShadowGrpLOD1Factor = ClassId + 0x1B,
        Member_ShadowGrpLOD2Factor = ClassId + 0x1C,
        Member_ShadowGrpLOD1Rotate = ClassId + 0x1D,
        Member_ShadowGrpLOD2Rotate = ClassId + 0x1E,
        Member_AreStaticItemOptimized = ClassId + 0x1F,
        Member_IsSoftVertexProcess = ClassId + 0x20,
        Member_IsVshEmulEnable = ClassId + 0x21,
        Member_IsBlendingSoft = ClassId + 0x22,
        Member_IsPureDevice = ClassId + 0x23,
        Member_FullScreenModeIndex = ClassId + 0x24,
        Member_FullScreenBitDepth = ClassId + 0x25,
        Member_FullScreenRefreshRate = ClassId + 0x26,
        Member_FullScreenMultiSample = ClassId + 0x27,
        Member_FullScreenWantVSync = ClassId + 0x28,
        Member_FullScreenBrightness = ClassId + 0x29,
        Member_FullScreenContrast = ClassId + 0x2A,
        Member_FullScreenGamma = ClassId + 0x2B,
        Member_IsPickingPossible = ClassId + 0x2C,
        Member_ScreenShotFileName = ClassId + 0x2D,
        Member_ScreenShotDoCapture = ClassId + 0x2E,
        Member_VideoCardTotalBytes = ClassId + 0x2F,
        Member_VideoTotalAvaiBytes = ClassId + 0x30,
        Member_VideoFrontBackDepth = ClassId + 0x31,
        Member_VideoFreeBytes = ClassId + 0x32,
        Member_FreeVideoBytes = ClassId + 0x33,
        Member_UsedTextureCount = ClassId + 0x34,
        Member_BytesWantedByTextures = ClassId + 0x35,
        Member_BytesUsedByTextures = ClassId + 0x36,
        Member_UsedVBCount = ClassId + 0x37,
        Member_BytesUsedByGeometry = ClassId + 0x38,
        Member_UsedIBCount = ClassId + 0x39,
        Member_BytesUsedByIndexation = ClassId + 0x3A,
        Member_Cameras = ClassId + 0x3B,
        Member_Overlays = ClassId + 0x3C,
        Member_Picker = ClassId + 0x3D,
        Member_EnableTextureRender = ClassId + 0x3E,
    };
    static constexpr u32 OwnMemberCount = 63;

    CHmsViewport();
    // Uninstalls the render command, stops depending on the registered
    // resources and clears the viewport of every listed camera.
    ~CHmsViewport() override;

    // ---- Members ----
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    // Adding to or removing from Cameras and Overlays is accepted and changes nothing.
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;

    // ---- Registered resources ----
    // The renderer's resources in one of the two lists; the viewport becomes
    // a dependant of each and forgets it when it dies.
    static constexpr u32 ResourceListCount = 2;
    void RegisterResource(u32 list, CMwNod* resource);
    // Drops the nod from whichever list holds it (the last entry moves into
    // the hole); false when no list holds it.
    bool ForgetNod(CMwNod* nod);
    const CFastBuffer<CMwNod*>& GetResources(u32 list) const { return m_Resources[list]; }
    void OnDependencyDestroyed(CMwNod* nod) override;
    void OnDependencyReleased(CMwNod* nod) override;

    // The renderer's device object for the interface versions it serves; none here.
    virtual void* GetNativeDevice(u32 version);
    // Keeps the window, installs the render command and prepares the frame
    // pass's default records. The renderer calls it first, then makes its device.
    virtual void Init(CSystemWindow* window);
    CMwCmdFastCall* GetRenderCommand() const { return m_RenderCommand.Get(); }
    // Puts the render command into its scheme when it is not installed.
    void InstallRenderCommand();

    // ---- Settings ----
    // Deletes the renderer objects cached by the zones of the frame.
    void FreeZoneRenderCaches();

    // ---- Cameras ----
    // Told before a camera joins the list and after one leaves it.
    virtual void OnCameraAdded(CHmsCamera* camera);
    virtual void OnCameraRemoved(CHmsCamera* camera, bool deviceOnly);
    // The cameras drawn each frame, in insertion order (not counted). Adding
    // does not check for a duplicate; removing moves the last entry into
    // the hole and answers false for a camera not in the list.
    void CameraAdd(CHmsCamera* camera);
    bool CameraRemove(CHmsCamera* camera);
    void CamerasRemoveAll();
    bool HasCamera(const CHmsCamera* camera) const;
    const CFastBuffer<CHmsCamera*>& GetCameras() const { return m_OwnLists.m_Cameras; }
    // Every camera whose viewport this is, listed or not (CHmsCamera::SetViewport
    // keeps it): the viewport detaches them all when it dies, and
    // CamerasRemoveAll detaches the cameras it removes.
    void CameraAttach(CHmsCamera* camera);
    void CameraDetach(CHmsCamera* camera);
    const CFastBuffer<CHmsCamera*>& GetAttachedCameras() const { return m_AttachedCameras; }

    // ---- Overlay zones ----
    // Told before an overlay zone joins the list and after one leaves it.
    virtual void OnOverlayAdded(CHmsZoneOverlay* overlay);
    virtual void OnOverlayRemoved(CHmsZoneOverlay* overlay, bool deviceOnly);
    // The overlay zones drawn over the cameras, as the cameras are kept.
    CHmsZoneOverlay* OverlayAdd(CHmsZoneOverlay* overlay);
    bool OverlayRemove(CHmsZoneOverlay* overlay);
    void OverlaysRemoveAll();
    std::vector<CHmsZoneOverlay*> GetOverlays() const
    {
        return {m_OwnLists.m_Overlays.begin(), m_OwnLists.m_Overlays.end()};
    }

    // ---- The record a frame is drawn from ----
    // The cameras and overlays of the next frames come from the record (null:
    // the viewport's own, which CameraAdd and OverlayAdd fill).
    void SetFrameLists(SHmsFrameLists* lists) { m_FrameLists = lists ? lists : &m_OwnLists; }
    SHmsFrameLists* GetFrameLists() const { return m_FrameLists; }
    SHmsFrameLists* GetOwnFrameLists() { return &m_OwnLists; }

    // The picking record filled while a frame is drawn (not counted).
    void SetPicker(CHmsPicker* picker) { m_Picker = picker; }
    CHmsPicker* GetPicker() const { return m_Picker; }

    // ---- Shadow groups ----
    CExactArray<CHmsShadowGroup>& GetShadowGroups() { return m_ShadowGroups; }
    // The group the shadow members address.
    CHmsShadowGroup& GetSelectedShadowGroup() { return m_ShadowGroups[m_ShadowGroupIndex]; }

    // ---- Display modes (HmsDisplayMode.cpp) ----
    // Adds the rate to the mode of that size (the first in table order; a
    // new mode at the end when none has it).
    void AddDisplayMode(u32 width, u32 height, bool is32Bit, u32 rate);
    // The mode names ("%dx%d"), the renderer's preferred mode and depth as
    // the selection, the default rate, then the refresh names.
    virtual void EnumDisplayModes();
    // "Default", then each non-zero rate of the selected mode and depth.
    void RebuildRefreshRateNames();
    // The FullScreenModeIndex write: false (nothing changed) for an index
    // outside the table; else the mode, the depth it offers, the refresh names.
    bool SelectFullScreenMode(u32 index);
    // The FullScreenBitDepth write: 32-bit exactly for 1.
    void SelectFullScreenBitDepth(u32 value);
    const CExactArray<CHmsDisplayMode>& GetDisplayModes() const { return m_DisplayModes; }
    const CExactArray<CFastString>& GetModeNames() const { return m_ModeNames; }
    const CExactArray<CFastString>& GetRefreshRateNames() const { return m_RefreshRateNames; }
    CExactArray<CFastString>& GetAntialiasNames() { return m_AntialiasNames; }
    bool IsFullScreen32Bit() const { return m_FullScreenIs32Bit; }
    s32 GetFullScreenRefreshIndex() const { return m_FullScreenRefreshIndex; }
    // What the renderer prefers, copied into the selection by EnumDisplayModes.
    u32 m_PreferredModeIndex = 0;
    bool m_PreferredIs32Bit = false;

    // ==== Operations the renderer implements, and the frame pass ====
    // (The renderer implements the pure ones; the frame pass calls them.)

    // ---- Settings and device ----
    // Stores Lighting and applies it.
    virtual void SetLighting(ELighting lighting) = 0;
    // Stores AreStaticItemOptimized and applies it.
    virtual void SetStaticItemOptimized(bool optimized) = 0;
    // Switches the device to the selected full-screen mode; 1 on success.
    virtual u32 StartFullscreen() = 0;
    virtual void StopFullscreen() = 0;
    // Stores brightness, contrast and gamma (-1..1) and applies a gamma ramp.
    virtual void SetGamma(f32 brightness, f32 contrast, f32 gamma) = 0;
    // Loads the render data of a tree; finishes a preload.
    virtual void PreloadTree(CPlugTree* tree) = 0;
    virtual void PreloadCommit() = 0;
    // The object a camera keeps (and deletes) and hands to its custom draw
    // callback.
    virtual CHmsCameraDrawer* CreateCameraDrawer(CHmsCamera* camera) = 0;
    // Called each frame instead of drawing while the device is lost; clears
    // the device-lost flag once the device works again (1 then).
    virtual u32 RestoreLostDevice() = 0;
    // At the start of a frame whose window changed size or position; nothing here.
    virtual void OnWindowChanged();

    // ---- Drawing ----
    // Draws the tree's visual with the top model record.
    virtual void RenderTree(CPlugTree* tree) = 0;
    // Draws a deferred node of a skinned corpus.
    virtual void RenderTreeDirect(CPlugTree* tree) = 0;
    // Raises the window's frame count, makes sure the rectangle stack holds
    // the whole window, converts its bottom rectangle to pixels, then
    // PrepareFrame. False skips the frame's drawing.
    virtual bool BeginFrame();
    // Starts a camera: clears its rectangle as the clear record says, makes
    // it the current camera (this base part) and sets up picking.
    virtual void BeginCamera(CHmsCamera* camera, SHmsClearRecord& clear) = 0;
    // Draws the zone's own contents.
    virtual void RenderZone(CHmsZone* zone) = 0;
    // Prepares drawing what lies behind a portal; false refuses it and the
    // frame pass draws the portal's own tree instead.
    virtual bool BeginPortal(CHmsPortal* portal) = 0;
    virtual void EndPortal(CHmsPortal* portal) = 0;
    virtual void EndZone(CHmsZone* zone) = 0;
    virtual void EndCamera(CHmsCamera* camera) = 0;
    // Draws the visible overlay zones with the default view, frustum and
    // projection on top of their stacks.
    virtual void RenderOverlays(const CFastBuffer<CHmsZoneOverlay*>& overlays) = 0;
    // Ends the frame; nothing here.
    virtual void EndFrame();
    // The device form of a record: the view in use, the projection of a
    // frustum, the object transform in use.
    virtual void UpdateView(CHmsView& view) = 0;
    virtual void UpdateProjection(CHmsProjectionMatrix& projection, const CHmsFrustum& frustum) = 0;
    virtual void UpdateModel(CHmsModelState& model) = 0;
    // The pixel rectangle from the normalised one, and back (the pair snaps
    // a rectangle to whole pixels).
    virtual void RectToPixels(CHmsViewRect& rect) = 0;
    virtual void PixelsToRect(CHmsViewRect& rect) = 0;
    // Fills the zone-visit table from the enabled cameras.
    virtual void PrepareFrame();

    // ---- Frame pass ----
    // The render command's body: one frame of every enabled camera, then the
    // visible overlays.
    void RenderFrame();
    // Draws one camera from its zone down, its stacks rebuilt from one record each.
    void RenderCamera(CHmsCamera* camera);
    // Child zones, the zone itself, then what its portals show; non-zero
    // when the walk stopped early because the camera stands in an opening.
    u32 RenderZoneRecursive(CHmsZone* zone);
    // The zone behind the portal, seen through the narrowed frustum.
    void RenderThroughPortal(CHmsPortal* portal, const GmFrustum& narrowed, bool inOpening);
    // The pixel-snapped rectangle of a portal's narrowed frustum, the
    // frustum rebuilt to match it and its projection.
    void ComputePortalViewRect(CHmsViewRect& rect, CHmsProjectionMatrix& projection, CHmsFrustum& frustum);
    // The record's 2D transform that maps the rectangle onto -1..1.
    static void ComputeRectTransform(CHmsViewRect& record, f32 x0, f32 y0, f32 x1, f32 y1);
    // Prepares the default view, frustum and projection records (Init does).
    void PrepareDefaultRecords();
    // The model stack becomes one record placing the portal's polygon (its
    // visual built first when it has none): carrier location x the tree's
    // place in its solid, seen through the top view; the renderer is given
    // it through UpdateModel.
    void LoadPortalModel(CHmsPortal* portal);

    // ---- Corpus drawing (HmsViewportDraw.cpp) ----
    // Draws one corpus of the current zone: excluded corpuses, the item's
    // render callback, the visibility mask and an invisible root are left
    // out; the model stack becomes the corpus's one record (scaled for a
    // constant apparent size when the item asks), then the solid's tree is
    // walked (the skinned walk for a solid whose nodes name bones).
    void RenderCorpus(CHmsCorpus* corpus);
    // Draws a tree and its descendants with the top model record; false
    // when the tree was culled (invisible, outside the frustum or an extra
    // clip plane, or hidden by its per-view update).
    bool RenderTreeRecursive(CPlugTree* tree);
    // The walk of a skinned solid: every node records its transform (its
    // render index is its place in the node-transform list), invisible ones
    // included; visible nodes that name bones are deferred.
    void RenderTreeSkinned(CPlugTree* tree, bool visible);
    // Walks the current zone's static tree in one forward pass: culled
    // subtrees skipped, fully visible ones not tested again, one level of
    // detail chosen per mip node.
    void RenderZoneStaticTree();
    // The alternative a level-of-detail record picks for the half height of
    // the view at a node's nearest point: with t = (half height - start) x
    // scale, the first below 0.00001, the last above 0.99999, else the entry
    // of t's bucket, the last when the entry is past them. A record without
    // buckets picks the last alternative and one without alternatives the
    // first.
    static u32 ChooseLevelAlternative(const SHmsStaticTreeLevel& level, f32 halfHeight);
    // Whether a box (object space) with the model location passes the extra
    // clip planes; the straddle mask gets a bit for each plane that cuts it.
    bool PassesExtraClipPlanes(const GmBox& box, const GmIso4& location);

    // The picking candidates the drawing sets: the corpus drawn while picking
    // is possible and the pickable tree it is inside of (not counted).
    CHmsCorpus* GetCandidateCorpus() const { return m_CandidateCorpus; }
    CPlugTree* GetCandidateTree() const { return m_PickContextTree; }
    // Bit i set when extra clip plane i cuts the box tested last.
    u32 GetStraddleMask() const { return m_CorpusClipPlaneMask; }
    // The skinned walk's deferred nodes and node transforms (empty between
    // corpuses) and the deferred node being drawn.
    const CFastBuffer<CPlugTree*>& GetDeferredTrees() const { return m_DeferredTrees; }
    const CFastBuffer<GmIso4>& GetNodeTransforms() const { return m_NodeTransforms; }
    CPlugTree* GetCurrentDeferredTree() const { return m_CurrentDeferredTree; }
    // The box (zone space) of the static-tree node being drawn; none outside
    // the static-tree walk.
    const GmBox* GetCurrentStaticBox() const { return m_TreeWorldBox; }

    // ---- Record stacks ----
    void PushView(const CHmsView& view) { m_Views.Push(view); }
    void PopView() { m_Views.Pop(); }
    // A frustum record with its planes in camera space.
    void PushFrustum(const GmFrustum& frustum) { m_Frustums.Push(CHmsFrustum(frustum)); }
    void PushFrustum(const CHmsFrustum& frustum) { m_Frustums.Push(frustum); }
    void PopFrustum() { m_Frustums.Pop(); }
    void PushProjection(const CHmsProjectionMatrix& projection) { m_Projections.Push(projection); }
    void PopProjection() { m_Projections.Pop(); }
    void PushModel(const CHmsModelState& model) { m_Models.Push(model); }
    void PopModel() { m_Models.Pop(); }
    void PushViewRect(const CHmsViewRect& rect) { m_ViewRects.Push(rect); }
    void PopViewRect() { m_ViewRects.Pop(); }
    // The top records, or none.
    CHmsView* GetTopView() { return m_Views.Top(); }
    const GmFrustum* GetTopFrustum() const
    {
        return m_Frustums.empty() ? nullptr : &m_Frustums.back().m_Frustum;
    }
    const CHmsFrustum* GetTopFrustumRecord() const { return m_Frustums.Top(); }
    CHmsProjectionMatrix* GetTopProjection() { return m_Projections.Top(); }
    CHmsModelState* GetTopModel() { return m_Models.Top(); }
    CHmsViewRect* GetTopViewRect() { return m_ViewRects.Top(); }
    const CHmsRecordStack<CHmsView>& GetViews() const { return m_Views; }
    const CHmsRecordStack<CHmsFrustum>& GetFrustums() const { return m_Frustums; }
    const CHmsRecordStack<CHmsProjectionMatrix>& GetProjections() const { return m_Projections; }
    const CHmsRecordStack<CHmsViewRect>& GetViewRects() const { return m_ViewRects; }
    const CHmsRecordStack<CHmsModelState>& GetModels() const { return m_Models; }
    u32 GetViewRectCount() const { return m_ViewRects.size(); }

    // ---- Frame-pass state ----
    CHmsCamera* GetCurrentCamera() const { return m_CurrentCamera; }
    const CHmsZoneVisits& GetZoneVisits() const { return m_ZoneVisits; }
    const CHmsZoneVisits& GetPreviousZoneVisits() const { return m_PreviousZoneVisits; }
    // The corpuses the renderer leaves out while it draws (a mirror's
    // carrier) and the extra clip planes it applies (a portal's plane).
    CFastBuffer<CHmsCorpus*>& GetExcludedCorpuses() { return m_ExcludedCorpuses; }
    CFastBuffer<GmPlane>& GetExtraClipPlanes() { return m_ExtraClipPlanes; }
    // Device pixel width over height, taken at the start of every frame.
    f32 GetWindowRatio() const { return m_WindowRatio; }
    // (x1 - x0) x window ratio / (y1 - y0) of the current camera's rectangle.
    f32 GetRectRatio() const { return m_RectRatio; }
    const CHmsView& GetDefaultView() const { return m_DefaultView; }
    const CHmsFrustum& GetDefaultFrustum() const { return m_DefaultFrustum; }
    const CHmsProjectionMatrix& GetDefaultProjection() const { return m_DefaultProjection; }
    // The six cube-face rotations shared by every viewport: a quarter turn
    // about y, minus a quarter turn about y, minus a quarter turn about x, a
    // quarter turn about x, identity, a half turn about y.
    static const GmIso4* GetCubeFaceRotations() { return s_CubeFaceRotations; }

    // The camera's visibility mask and its select flag (mask AND the
    // camera's select byte) while it is drawn.
    u8 m_Mask = 0;
    u8 m_SelectFlag = 0;
    // Renderer words: one cleared at the start of every frame, one cleared
    // before the overlays; the renderer flag, set at the start of every
    // frame; the alternate-projection flag (clear after Init).
    u32 m_FrameWord = 0;
    u32 m_OverlayWord = 0;
    u32 m_RendererFlag = 0;
    u32 m_IsAlternateProjection = 0;

    CSystemWindow* GetWindow() const { return m_Window; }
    const CFastString& GetStatusText() const { return m_StatusText; }

    CHmsDeviceInfo m_DeviceInfo;
    CFastString m_StatusText; // the text that describes the device in the window's status

    u32 m_WindowedMultiSampleIndex = 0;
    u32 m_UseMultiSampleForMotionBlur = 0;
    u32 m_Lighting = ELighting_DynamicAndStatic;
    u32 m_ArePortalsActive = 1;
    u32 m_WantExtraClipping = 1;
    u32 m_PortalMaxRenderRecursion = 1;
    u32 m_EnableShadows = 1;
    u32 m_EnableShadowDepths = 1;
    u32 m_ShadowGroupIndex = 0;
    u32 m_AreStaticItemOptimized = 0;
    u32 m_IsVertexShaderEmulationEnable = 1;
    u32 m_IsSkinningDoneByKernova = 1;
    u32 m_FullScreenModeIndex = 0;
    u32 m_FullScreenMultiSampleIndex = 0;
    u32 m_FullScreenWantVSync = 0;
    f32 m_FullScreenBrightness = 0.f;
    f32 m_FullScreenContrast = 0.f;
    f32 m_FullScreenGamma = 0.f;
    u32 m_IsPickingPossible = 1;
    CFastString m_ScreenShotFileName;
    bool m_ScreenShotRequest = false;
    u32 m_VideoByteCardTotal = 0;
    s32 m_VideoByteWindTotal = 0; // the card total less the desktop: may fall below zero
    u32 m_VideoByteFrontBackDepth = 0;
    s32 m_VideoByteFree = 0;
    u32 m_VideoByteFreeAndAGP = 0;
    u32 m_UsedTextureCount = 0;
    u32 m_BytesWantedByTextures = 0;
    u32 m_BytesUsedByTextures = 0;
    u32 m_UsedVBCount = 0;
    u32 m_BytesUsedByGeometry = 0;
    u32 m_UsedIBCount = 0;
    u32 m_BytesUsedByIndexation = 0;
    CHmsPicker* m_Picker = nullptr; // not counted
    // The frame clear record: what the renderer clears the whole window with
    // at the start of a frame; the cameras' clear members address it.
    SHmsClearRecord m_Clear{1, 1, 1, 0.4f, 0.4f, 0.4f, 1.f};
    u32 m_EnableTextureRender = 1;

    void ScreenShotDoCapture() { m_ScreenShotRequest = true; }

protected:
    CSystemWindow* m_Window = nullptr;
    // ---- Frame-pass state ----
    // The five record stacks (first capacity one record, thirty models).
    CHmsRecordStack<CHmsViewRect> m_ViewRects{1};
    CHmsRecordStack<CHmsView> m_Views{1};
    CHmsRecordStack<CHmsProjectionMatrix> m_Projections{1};
    CHmsRecordStack<CHmsFrustum> m_Frustums{1};
    CHmsRecordStack<CHmsModelState> m_Models{30};
    CHmsCamera* m_CurrentCamera = nullptr;
    f32 m_WindowRatio = 1.f;
    f32 m_RectRatio = 1.f;
    CHmsView m_DefaultView;
    CHmsFrustum m_DefaultFrustum;
    CHmsProjectionMatrix m_DefaultProjection;
    CHmsProjectionMatrix m_DefaultProjectionAlternate;
    CFastBuffer<CHmsCorpus*> m_ExcludedCorpuses; // not counted
    CFastBuffer<GmPlane> m_ExtraClipPlanes;
    CHmsCorpus* m_CandidateCorpus = nullptr; // not counted
    CFastBuffer<CPlugTree*> m_DeferredTrees;
    CFastBuffer<GmIso4> m_NodeTransforms;
    CPlugTree* m_CurrentDeferredTree = nullptr;
    static GmIso4 s_CubeFaceRotations[6];

public:
    // The zones of this frame and of the previous one, with who sees them.
    CHmsZoneVisits m_ZoneVisits;
    CHmsZoneVisits m_PreviousZoneVisits;
    // What is being drawn: the overlay zone, the corpus (the one carrying the
    // portal being crossed, or the one drawn) and the zone (not counted).
    CHmsZoneOverlay* m_CurrentOverlay = nullptr;
    CHmsCorpus* m_CurrentCorpus = nullptr;
    CHmsZone* m_CurrentZone = nullptr;
    // What the drawing of a corpus tells the renderer's RenderTree: the
    // candidate pickable tree (the innermost pickable tree above the one
    // drawn, or none; not counted), the straddle mask (bit i set when extra
    // clip plane i cuts the box tested last: the planes to clip with) and
    // the zone-space box of the static-tree node being drawn (none outside
    // the static-tree walk).
    CPlugTree* m_PickContextTree = nullptr;
    u32 m_CorpusClipPlaneMask = 0;
    const GmBox* m_TreeWorldBox = nullptr;

private:
    // The members' handlers for the shadow group and full-screen members.
    u32 GetShadowGroupMember(u32 id, CMwMemberPath* path, CMwValueHolder* out);
    u32 SetShadowGroupMember(u32 id, CMwMemberPath* path, const void* value);
    // After a change of mode or depth: the refresh names, and the default
    // rate when the chosen one is gone.
    void RefreshAfterSelection();

    CMwNodRef<CMwCmdFastCall> m_RenderCommand;
    SHmsFrameLists m_OwnLists;
    SHmsFrameLists* m_FrameLists = &m_OwnLists;
    CFastBuffer<CHmsCamera*> m_AttachedCameras; // not counted
    CFastBuffer<CMwNod*> m_Resources[ResourceListCount];
    CExactArray<CHmsShadowGroup> m_ShadowGroups;
    CExactArray<CHmsDisplayMode> m_DisplayModes;
    CExactArray<CFastString> m_ModeNames;
    CExactArray<CFastString> m_RefreshRateNames;
    CExactArray<CFastString> m_AntialiasNames;
    bool m_FullScreenIs32Bit = false;
    s32 m_FullScreenRefreshIndex = -1; // -1: the default rate
};
