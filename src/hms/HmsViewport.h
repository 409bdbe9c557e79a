// CHmsViewport: the renderer-independent face of a rendering device on one
// system window. It holds the device and quality settings that the rest of
// the program reads and writes through reflection; a renderer derives its
// viewport from it and implements the device side.
//
// Least form, kept until the managed scene's own viewport work completes it
// in place: the class record, its 63 reflected members with their fields,
// the device record and the window; the reads that the base answers itself
// (device record, texture quality) and the plain stores. The frame pass, the
// camera and overlay lists, the shadow-group table and the display-mode
// tables come with that work. The picker pointer and the overlay list are
// here: SetPicker, OverlayAdd, OverlayRemove.
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "geometry/GmFrustum.h"
#include "hms/HmsViewRecords.h"

#include <vector>

class CHmsCamera;
class CHmsCorpus;
class CHmsPicker;
class CHmsZone;
class CHmsZoneOverlay;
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

    // ---- Device life ----
    // One attempt to get a lost device back; 1 when it is usable again.
    virtual u32 RestoreLostDevice() = 0;
    // The device branch of the frame: while the device is lost the frame
    // tries to restore it instead of drawing. True when the frame may draw.
    bool BeginFrameDevice()
    {
        if (!m_DeviceInfo.m_IsDeviceLost)
            return true;
        RestoreLostDevice();
        return false;
    }

    // ---- Device form of the view records ----
    // The record's matrix from its location; changed flag set.
    virtual void UpdateView(SHmsViewRecord& view) = 0;
    // The record's matrices from the frustum; changed flag set.
    virtual void UpdateProjection(SHmsProjectionRecord& projection, const GmFrustum& frustum) = 0;
    virtual void UpdateModel(SHmsModelState& model) = 0;
    // The rectangle's pixel rectangle and depths from its normalised corners.
    virtual void RectToPixels(CHmsViewRect& rect) = 0;
    // The rectangle's normalised corners from its pixel rectangle.
    virtual void PixelsToRect(CHmsViewRect& rect) = 0;

    // ---- Frame ----
    // The per-frame command: while the device is lost one restore attempt;
    // else BeginFrame, each enabled camera through RenderCamera,
    // RenderOverlays and EndFrame.
    void RenderFrame();
    // The camera's view, rectangle, frustum and projection pushed, then
    // BeginCamera and EndCamera (the least form walks no zones), then popped.
    void RenderCamera(CHmsCamera* camera);
    // Puts RenderFrame into the render scheme (once); taken out when the
    // viewport ends.
    void InstallRenderCommand();
    virtual void RenderOverlays() {}
    virtual void EndFrame() {}
    // The base frame begin: the whole-target rectangle (converted to pixels)
    // becomes the only one on the rectangle stack, then PrepareFrame. False
    // when no frame may be drawn.
    virtual bool BeginFrame();
    // Collects the frame's zone list; the least form keeps no zones.
    virtual void PrepareFrame() {}
    // The camera becomes the current one.
    // The clear settings are the camera's; the renderer may align their
    // depth and stencil flags.
    virtual void BeginCamera(CHmsCamera* camera, SHmsClearRecord& clear);
    virtual void EndCamera(CHmsCamera* camera);
    CHmsCamera* GetCurrentCamera() const { return m_CurrentCamera; }

    // The picker filled during the frame render (not counted); none when
    // the member holds another kind of node.

    // ---- View, projection and frustum stacks ----
    void PushView(const SHmsViewRecord& view) { m_Views.push_back(view); }
    void PushProjection(const SHmsProjectionRecord& projection) { m_Projections.push_back(projection); }
    void PushFrustum(const GmFrustum& frustum) { m_Frustums.push_back(frustum); }
    void PopView()
    {
        if (!m_Views.empty())
            m_Views.pop_back();
    }
    void PopProjection()
    {
        if (!m_Projections.empty())
            m_Projections.pop_back();
    }
    void PopFrustum()
    {
        if (!m_Frustums.empty())
            m_Frustums.pop_back();
    }
    void PushModel(const SHmsModelState& model) { m_Models.push_back(model); }
    void PopModel()
    {
        if (!m_Models.empty())
            m_Models.pop_back();
    }
    SHmsModelState* GetTopModel() { return m_Models.empty() ? nullptr : &m_Models.back(); }
    SHmsViewRecord* GetTopView() { return m_Views.empty() ? nullptr : &m_Views.back(); }
    SHmsProjectionRecord* GetTopProjection()
    {
        return m_Projections.empty() ? nullptr : &m_Projections.back();
    }
    const GmFrustum* GetTopFrustum() const { return m_Frustums.empty() ? nullptr : &m_Frustums.back(); }

    // ---- Viewport-rectangle stack ----
    void PushViewRect(const CHmsViewRect& rect) { m_ViewRects.push_back(rect); }
    // Nothing when the stack is empty.
    void PopViewRect()
    {
        if (!m_ViewRects.empty())
            m_ViewRects.pop_back();
    }
    // The top rectangle, or none.
    CHmsViewRect* GetTopViewRect() { return m_ViewRects.empty() ? nullptr : &m_ViewRects.back(); }
    size_t GetViewRectCount() const { return m_ViewRects.size(); }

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
    std::vector<CHmsViewRect> m_ViewRects;
    std::vector<SHmsViewRecord> m_Views;
    std::vector<SHmsProjectionRecord> m_Projections;
    std::vector<GmFrustum> m_Frustums;
    std::vector<SHmsModelState> m_Models;
    CHmsCamera* m_CurrentCamera = nullptr;

public:
    // The zones seen this frame (not counted).
    std::vector<CHmsZone*> m_FrameZones;
    // What is being drawn: the overlay zone and the corpus (not counted).
    CHmsZoneOverlay* m_CurrentOverlay = nullptr;
    CHmsCorpus* m_CurrentCorpus = nullptr;
    CHmsZone* m_CurrentZone = nullptr;
    // The cameras drawn each frame, in order (not counted).
    std::vector<CHmsCamera*> m_Cameras;

private:
    CMwNodRef<CMwCmdFastCall> m_RenderCommand;
    std::vector<CHmsZoneOverlay*> m_Overlays;
};
