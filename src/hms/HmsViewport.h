// CHmsViewport: the renderer-independent face of a rendering device on one
// system window. It holds the device and quality settings that the rest of
// the program reads and writes through reflection; a renderer derives its
// viewport from it and implements the device side (the pure operations).
//
// The frame pass (HmsViewportFrame.cpp) turns the managed scene into calls
// on those operations once a frame: every enabled camera, the zones it
// reaches through child zones and portals, then the visible overlays, with
// the view, frustum, projection, rectangle and model records on stacks.
//
// Least form for the rest, kept until the managed scene's own viewport work
// completes it in place: the class record, its 63 reflected members with
// their fields, the device record and the window; the reads that the base
// answers itself and the plain stores. The picker pointer and the overlay
// list are here: SetPicker, OverlayAdd, OverlayRemove.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "geometry/GmFrustum.h"
#include "geometry/GmPlane.h"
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

// The device facts the renderer keeps in the viewport.
struct SHmsDeviceInfo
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
    // Member ids of the members the renderer handles.
    enum : u32
    {
        Member_DeviceKind = ClassId + 0x00,
        Member_BitmapQuality = ClassId + 0x01,
        Member_IsDithering = ClassId + 0x02,
        Member_MultiSampleType = ClassId + 0x03,
        Member_MaxFiltering = ClassId + 0x05,
        Member_AnisotropicLevel = ClassId + 0x06,
        Member_UseWBuffer = ClassId + 0x07,
        Member_AreStaticItemOptimized = ClassId + 0x1F,
        Member_IsSoftVertexProcess = ClassId + 0x20,
        Member_IsVshEmulEnable = ClassId + 0x21,
        Member_IsBlendingSoft = ClassId + 0x22,
        Member_IsPureDevice = ClassId + 0x23,
    };
    static constexpr u32 OwnMemberCount = 63;

    CHmsViewport();
    ~CHmsViewport() override;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    // Stores the members whose writes the renderer also acts on.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // The renderer's device object for the interface versions it serves; none here.
    virtual void* GetNativeDevice(u32 version);
    // Keeps the window.
    virtual void Init(CSystemWindow* window);
    // Told before an overlay zone joins the list and after one leaves it.
    virtual void OnOverlayAdded(CHmsZoneOverlay* overlay);
    virtual void OnOverlayRemoved(CHmsZoneOverlay* overlay, bool deviceOnly);

    // The overlay zones drawn over the cameras, in insertion order (not
    // counted). Adding does not check for a duplicate; removing moves the
    // last entry into the hole and answers false for a zone not in the list.
    CHmsZoneOverlay* OverlayAdd(CHmsZoneOverlay* overlay);
    bool OverlayRemove(CHmsZoneOverlay* overlay);
    void OverlaysRemoveAll();
    const std::vector<CHmsZoneOverlay*>& GetOverlays() const { return m_Overlays; }

    // The picking record filled while a frame is drawn (not counted).
    void SetPicker(CHmsPicker* picker) { m_Picker = picker; }
    CHmsPicker* GetPicker() const { return m_Picker; }

    // Deletes the renderer objects cached by the zones of the frame. The
    // least form keeps no zone-visit table, so there is nothing to delete.
    void FreeZoneRenderCaches() {}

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
    // Told as a camera joins the list and after one leaves it; nothing here.
    virtual void OnCameraAdded(CHmsCamera* camera);
    virtual void OnCameraRemoved(CHmsCamera* camera, bool deviceOnly);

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
    // Puts RenderFrame into the render scheme (once); taken out when the
    // viewport ends.
    void InstallRenderCommand();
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

    // ---- Record stacks ----
    void PushView(const CHmsView& view) { m_Views.Push(view); }
    void PopView() { m_Views.Pop(); }
    // A frustum record with its planes in camera space.
    void PushFrustum(const GmFrustum& frustum) { m_Frustums.Push(CHmsFrustum()).Set(frustum, nullptr); }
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

    SHmsDeviceInfo m_DeviceInfo;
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
    u32 m_VideoByteWindTotal = 0;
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
    SHmsClearRecord m_Clear;        // the viewport's clear settings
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
    // The cameras drawn each frame, in order (not counted).
    std::vector<CHmsCamera*> m_Cameras;

private:
    CMwNodRef<CMwCmdFastCall> m_RenderCommand;
    std::vector<CHmsZoneOverlay*> m_Overlays;
};
