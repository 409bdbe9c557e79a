// CVisionViewportDx8: the Direct3D viewport of one system window: the only
// renderer of the engine. This file gives the class's construction, its
// reflected members and how member writes act on the device, the Direct3D
// side of resource registration (texture, buffer and shader-file records,
// palettes, the video-memory relief) and the shader compilation behind the
// shader-file hooks.
//
// The device's creation, its modes and formats, full screen, gamma and the
// lost-device recovery are in VisionViewportDx8Device.cpp and
// VisionViewportDx8Screen.cpp; render targets and depth buffers in
// VisionViewportDx8Target.cpp; the view matrices, rectangles and the depth
// read in VisionViewportDx8Transform.cpp; the zone's device lights in
// VisionViewportDx8Lights.cpp; screen quads in VisionViewportDx8Quads.cpp;
// specular sphere maps in VisionViewportDx8Specular.cpp; the end of the frame,
// the present and the screenshot in VisionViewportDx8Present.cpp; preloading
// in VisionViewportDx8Preload.cpp; the trees and their sorted draw lists in
// VisionViewportDx8Trees.cpp, the zones and the corpus pass in
// VisionViewportDx8Zone.cpp, the receivers, fog planes and projectors of a
// zone in VisionViewportDx8Receivers.cpp, the overlays in
// VisionViewportDx8Overlays.cpp. Tests that
// need a device without going through creation give one with SetDeviceForTests.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"
#include "foundation/base/RadixSorter.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "hms/HmsLightBuckets.h"
#include "hms/HmsViewRecords.h"
#include "platform/Window.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/RenderRecords.h"
#include "platform/render/RenderRef.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/tree/PlugTree.h"
#include "vision/Dx8DepthBuffer.h"
#include "vision/Dx8DeviceCaps.h"
#include "vision/Dx8DrawRecord.h"
#include "vision/Dx8DrawState.h"
#include "vision/Dx8DrawTrace.h"
#include "vision/Dx8DynamicBuffer.h"
#include "vision/Dx8IndexBuffer.h"
#include "vision/Dx8ProjectorRecord.h"
#include "vision/Dx8RenderTarget.h"
#include "vision/Dx8ShadowResources.h"
#include "vision/Dx8StateSet.h"
#include "vision/ShadowRecord.h"
#include "vision/VisionViewport.h"

#include <memory>
#include <unordered_map>
#include <vector>

class CHmsFogPlane;
class CHmsZoneOverlay;

class CPlugBitmapAddress;
class CPlugFileDds;
class CPlugShaderGeneric;
class CDx8TextureKeeper;
struct GmMat3;
class CSystemWindow;
struct GmBox;
class CVisionViewportDx8;
struct Dx8PixelShaderRecord;
struct Dx8VertexShaderVariants;
struct Dx8VisualRecord;

// The process-wide viewport-defaults hook (null by default): called once
// while a viewport creates its device, after it has listed its display modes,
// with the viewport and a result word.
using VisionViewportDefaultsHook = void (*)(CVisionViewportDx8* viewport, u32* result);
extern VisionViewportDefaultsHook g_VisionViewportDefaultsHook;
// The shader-copy option, read when a shader's device record is made.
extern u32 g_VisionShaderCopy;

class CVisionViewportDx8 : public CVisionViewport
{
    MW_DECLARE_CLASS(CVisionViewportDx8, 0x0C004000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_PointSizeMin = ClassId + 0,
        Member_PointSizeMax = ClassId + 1,
        Member_UseSSE = ClassId + 2,
        Member_ShadowDepthBiasFactor = ClassId + 3,
        Member_ShadowDepthUseBilinear = ClassId + 4,
        Member_ShadowDepthUse32b = ClassId + 5,
        Member_DeviceCaps = ClassId + 6,
    };
    // Render states and texture-stage states the member writes touch.
    enum : u32
    {
        State_ZEnable = 7,
        State_DitherEnable = 26,
        State_SoftwareVertexProcessing = 153,
        State_PointSizeMin = 155,
        State_PointSizeMax = 166,
        StageState_MaxAnisotropy = 21,
    };
    // The highest interface version GetNativeDevice serves.
    static constexpr u32 NativeDeviceVersion = 220;
    // Vertex processing of the device.
    enum : u32
    {
        Processing_Software = 0,
        Processing_Mixed = 1,
        Processing_Hardware = 2,
    };

    // One display size: words 0 and 1 are the width and height; the refresh
    // rates met with 32-bit formats and with all others (duplicates kept).
    struct SDisplayMode
    {
        u32 m_Words[12];
        std::vector<u32> m_Refresh32;
        std::vector<u32> m_RefreshOther;
    };

    CVisionViewportDx8();
    // A viewport that keeps the window from the start (made by a stand-in maker).
    explicit CVisionViewportDx8(CSystemWindow* window);
    ~CVisionViewportDx8() override;

    // ---- Node ----
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // ---- Managed-scene viewport ----
    void* GetNativeDevice(u32 version) override;
    // Keeps the window and its client size, then creates the device.
    void Init(CSystemWindow* window) override;

    // ---- Renderer viewport ----
    u32 ShaderRemove(CMwNod* shader, u32 collect, u32 deviceOnly) override;
    u32 BitmapAdd(CPlugBitmap* bitmap) override;
    void BitmapUpdate(CPlugBitmap* bitmap) override;
    u32 BitmapRemove(CPlugBitmap* bitmap, u32 collect, u32 deviceOnly) override;
    u32 GetBitmapVideoBytes(CPlugBitmap* bitmap) override;
    // After a device reset: every bitmap's texture keeper restores its texture.
    void RestoreBitmapTextures();
    u32 VisualAdd(CMwNod* visual, u32 flag1, u32 flag2) override;
    u32 VisualRemove(CMwNod* visual, u32 collect, u32 deviceOnly) override;
    u32 VertexShaderAdd(CMwNod* file) override;
    u32 VertexShaderRemove(CMwNod* file, u32 collect, u32 deviceOnly) override;
    u32 VertexShaderCompile(IVisionShaderFile* file, s32* errorLine, CFastString* errorText) override;
    u32 PixelShaderAdd(CMwNod* file) override;
    u32 PixelShaderRemove(CMwNod* file, u32 collect, u32 deviceOnly) override;
    u32 PixelShaderCompile(IVisionShaderFile* file, s32* errorLine, CFastString* errorText) override;
    // Makes the Direct3D object and the device; 1 when a device exists afterwards.
    u32 CreateDevice() override;
    // Unregisters every resource and drops the device.
    void ReleaseDevice() override;
    CVisionShaderRecord* NewShaderRecord() override;
    // The back buffer's depth at a normalised point: 0 near, 1 far; 1 off
    // the screen and without a readable depth buffer.
    f32 ReadDepthAt(f32 x, f32 y) override;

    // ---- Frame begin and view state ----
    // Frame time, state memos, dynamic buffers, BeginScene, the base frame
    // begin, the texture-memory poll, multisampling and the viewport clear.
    // False when no frame may be drawn.
    bool BeginFrame() override;
    // The frame's zones; without a shadow pass every zone's projector and
    // shadow lists are emptied.
    void PrepareFrame() override;
    // The camera begin, its changed rectangle, its clear, and the portal
    // depth and clip planes reset.
    void BeginCamera(CHmsCamera* camera, SHmsClearRecord& clear) override;
    void EndCamera(CHmsCamera* camera) override;
    // Sends the changed view (with its cull mode), projection (with its
    // depth test) and viewport rectangle of the stack tops.
    void ApplyViewState();
    // The rectangle in pixels again (its depth range included), sent to the device.
    void ReapplyViewRect(CHmsViewRect& rect);
    // The device clear flags of a clear record; with stencil bits its depth
    // and stencil flags are first both set to (depth or stencil).
    u32 AlignClearFlags(SHmsClearRecord& clear) const;
    enum : u32
    {
        State_CullMode = 22,
        State_MultiSampleAntialias = 161,
        State_MultiSampleMask = 162,
        RasterCaps_StretchBltMultiSample = 0x00800000,
        Cull_CW = 2,
        Cull_CCW = 3,
    };
    u32 m_CullMode = Cull_CW;
    u32 m_OppositeCullMode = Cull_CCW;
    u32 m_StencilPortalDepth = 0;
    u32 m_ClipPlanesInUse = 0;
    // Shared by every viewport: frame time since the last texture-memory
    // query, and the motion-blur sample written last.
    static f32 s_TextureMemPollTime;
    static u32 s_MotionBlurSample;

    // ---- Managed-scene operations (VisionViewportDx8HmsOps.cpp) ----
    void SetLighting(ELighting lighting) override;
    // A new CVisionCameraDrawer bound to the camera; the caller owns it.
    CHmsCameraDrawer* CreateCameraDrawer(CHmsCamera* camera) override;

    // ---- Portals (VisionViewportDx8Portals.cpp) ----
    // Opens a portal: stencil clipping to its polygon, a user clip plane at
    // its plane, a see-through texture the zone behind is drawn into, as the
    // portal asks and the device allows. False refuses it (nothing was
    // changed then but render states).
    bool BeginPortal(CHmsPortal* portal) override;
    // Closes the portal opened last: undoes what its BeginPortal took, lays
    // the see-through texture, draws or seals the opening.
    void EndPortal(CHmsPortal* portal) override;
    // What one open portal took: the stencil level, a device clip plane, the
    // corpus it put in the mirror list, the see-through texture bound.
    struct SDx8PortalEntry
    {
        bool m_IsStencilUsed = false;
        bool m_IsSeeThrough = false;
        bool m_IsClipPlaneTaken = false;
        CHmsCorpus* m_MirrorCorpus = nullptr;
    };
    std::vector<SDx8PortalEntry> m_PortalStack;
    // Back-buffer sized render images, kept from frame to frame and released
    // at a resize; the index of the next free one.
    std::vector<CMwNodRef<CPlugBitmap>> m_SeeThroughTextures;
    u32 m_SeeThroughFree = 0;
    // The see-through textures released, the portal stack emptied.
    void ReleaseSeeThroughTextures();
    // The portal's model state loaded and its polygon visual registered;
    // none without a polygon visual.
    Dx8VisualRecord* PreparePortalPolygon(CHmsPortal* portal);
    // Draws the prepared polygon with the clip planes in use.
    void DrawPortalPolygon(Dx8VisualRecord* record);
    // The see-through texture at the free index, made and registered when
    // missing; none when it cannot be made.
    CPlugBitmap* TakeSeeThroughTexture();
    // The top entry's see-through word in m_IsPortalSeeThrough, the depth in m_PortalDepth.
    void SyncPortalState();

    // ---- Device form of the view records ----
    void UpdateView(CHmsView& view) override;
    void UpdateProjection(CHmsProjectionMatrix& projection, const CHmsFrustum& frustum) override;
    void UpdateModel(CHmsModelState& model) override;
    void RectToPixels(CHmsViewRect& rect) override;
    void PixelsToRect(CHmsViewRect& rect) override;
    // Cached state setters of the renderer.
    void SetRenderStateCached(u32 state, u32 value);
    // Clears the state's lock; its key bits count as not yet set.
    void UnlockRenderState(u32 state);
    void SetTextureStageStateCached(u32 stage, u32 state, u32 value);
    // Flags of the frame rendering: the screen pass mirrors x, drawing into a
    // shader texture mirrors y. Normalised x = 1 is the left column, so the
    // screen's projection negates x (set from the start: the screen pass is
    // the one a frame draws unless a texture pass clears it for its time).
    bool m_ProjectionMirrorX = true;
    bool m_ProjectionMirrorY = false;

    // ---- Render targets and depth buffers ----
    // Pushes a copy of the top target and of the top viewport rectangle; 0
    // when either stack is empty.
    u32 PushRenderTarget();
    // Pushes a target for the surfaces (applied when they differ from the
    // top's) and a copy of the top rectangle in its pixels; 0, with both
    // stacks unchanged, when the target cannot be applied.
    u32 PushRenderTargetSurfaces(CRenderSurface* color, CRenderSurface* depth);
    // Replaces the top target (when the surfaces differ) and makes the top
    // rectangle the whole target; 0 when the target cannot be applied.
    u32 SetRenderTargetSurfaces(CRenderSurface* color, CRenderSurface* depth, const void* owner);
    // A level of the bitmap's device texture as the colour target, with the
    // back buffer's depth surface when asked; 0 without a device texture.
    u32 SetRenderTargetTexture(CPlugBitmap* bitmap, u32 level, bool withDepth);
    // Level 0 of one face of the bitmap's cube texture as the colour target.
    u32 SetRenderTargetCubeFace(CPlugBitmap* bitmap, u32 face, bool withDepth);
    // Pops the top target (never the back buffer's) and the rectangle it pushed.
    void PopRenderTarget();
    // Sets the target's surfaces on the device, finding a depth buffer of its
    // size when it draws with the back buffer's; 0 on failure.
    u32 ApplyRenderTarget(SDx8RenderTarget& target);
    // The cached depth surface of this size and format, made when absent;
    // none when the video budget or the device refuses it.
    CRenderSurface* GetDepthBuffer(u32 width, u32 height, u32 format);
    void FreeDepthBuffers();
    // The device clear flags of a clear record.
    u32 GetClearFlags(bool clearColor, bool clearDepth, bool clearStencil) const;
    // The record's level-index textures as the render target (level 0 of
    // each, the record as owner); kind receives the clear flags: 1 for a
    // colour texture alone, 2 with a depth texture, 6 when that texture is of
    // the depth kind with stencil bits. 0 without a device texture or when
    // the target cannot be set; 1 at once for a record that is not bound.
    u32 SetShadowRenderTarget(Dx8ShadowGroupRecord& record, u32 index, u32& kind);
    // A colour texture (and, with a depth address, a depth texture linked to
    // it as its partner) of the size, or of the first shadow group's size
    // for a size of 0, made, given to the addresses and registered with the
    // viewport. depthFlag: the 32-bit colour or depth wanted. 0 when a
    // bitmap cannot be registered.
    static u32 CreateShadowTextures(CPlugBitmapAddress* color, CPlugBitmapAddress* depth,
                                    CVisionViewportDx8& viewport, bool depthFlag, u32 width, u32 height);
    // The texture projection of the record's level-index textures: zone
    // space through the light's view (turned by the group's rotation for
    // levels 1 and 2, which then also becomes the top view and the device's
    // view) and the light volume's projection into texel and depth units.
    // Set, in the device's row-vector form, as the UV transform of the
    // level's colour address.
    void SetupShadowDepthMatrix(Dx8ShadowGroupRecord& record, u32 index);
    const std::vector<SDx8RenderTarget>& GetRenderTargets() const { return m_RenderTargets; }
    const std::vector<SDx8DepthBuffer>& GetDepthBuffers() const { return m_DepthBuffers; }

    // ---- Direct3D side ----
    // Marks the shaders whose records run this pixel-shader file changed.
    void OnPixelShaderFileChanged(IVisionShaderFile* file);
    // Gives up one mip level of the largest texture that can; 1 when it did.
    u32 FreeVideoMemory();
    // Registers the bitmap on first use and sets its texture on the stage.
    void SetTexture(CPlugBitmap* bitmap, u32 stage);
    u32 AllocPaletteSlot(const SRenderPaletteEntry* entries);
    void FreePaletteSlot(u32 slot);
    void RestorePalettes();

    // Gives the viewport a device (and its Direct3D object) in place of the
    // device creation: reads the capability records, binds the render-state
    // cache and marks the device working.
    void SetDeviceForTests(CRenderSystem* d3d, CRenderDevice* device);
    CRenderDevice* GetDevice() const { return m_Device.Get(); }
    Dx8VisualRecord* FindVisualRecord(CMwNod* visual) const;

    // ---- What the application and the window procedure use ----
    // Full screen in the chosen mode: the viewport's flag, the main window
    // node's and its settings window's full-screen flags to 1, the mode's
    // size into the settings window's SizeX and SizeY, then the device is
    // reset for it; 0 when already full screen or when the reset failed
    // (the viewport is then back in windowed mode).
    u32 StartFullscreen() override;
    // Back to windowed mode; nothing when not in full screen. When the
    // windowed formats cannot be had the viewport stays full screen.
    void StopFullscreen() override;

    // ---- Device creation, modes and formats ----
    // Fills m_PresentParams for the windowed or full-screen state; 0 when no
    // usable format was found (message, when given, may receive why).
    u32 SetupPresentParameters(CFastString* message);
    // Rebuilds the display-mode table from the adapter's modes and resets the
    // full-screen choice to the desktop mode.
    void EnumDisplayModes() override;
    void ReadDeviceSettings();
    // Brings the full-screen mode, bit-depth and refresh indices into their lists.
    void ClampFullScreenChoice();
    void GetDeviceDescription();
    // Local video bytes (0 when unknown); the non-local ones into nonLocal.
    u32 QueryVideoMemory(u32& nonLocal);
    void LogDeviceError(const SRenderPresentParameters& params, s32 result, const char* prefix);
    static u32 IsGenuineIntel();

    // ---- Device life ----
    u32 ResetDevice();
    u32 ResizeDevice();
    void OnWindowChanged() override;
    u32 RestoreLostDevice() override;
    void MarkDeviceLost();
    void OnDeviceReady();
    void ResetStateCache();
    void ReleaseDeviceResources();
    void CreateDeviceResources();
    void SetDefaultRenderStates();
    // Records the built-in state sets not yet closed, for the device's
    // stage count.
    void RecordBuiltinStateSets();
    void CreateDynamicBuffers();
    // The renderer's dynamic vertex and index buffers.
    std::vector<SDx8DynamicBuffer> m_DynamicVertexBuffers;
    std::vector<SDx8DynamicBuffer> m_DynamicIndexBuffers;
    // The screen-quad buffer: six transformed, coloured, twice-textured vertices.
    static constexpr u32 QuadVertexFormat = 0x244;
    static constexpr u32 QuadVertexBytes = 36;
    CRenderRef<CRenderVertexBuffer> m_QuadVB;
    u32 m_QuadVBFormat = 0;
    u32 m_QuadVBBytes = 0;
    u32 EnterFullscreenWindow();
    void SetGamma(f32 brightness, f32 contrast, f32 gamma) override;
    // The frame time summed by every viewport between two restore attempts.
    static f32 s_RestoreTimeSum;

    // Re-creates the device records of the shaders marked for restoration
    // (those whose device state went with the device, ShaderRemove with
    // deviceOnly): each record is built again from its shader for the
    // device in use. 1, or 0 when the device is not usable (no device, or
    // lost; the marks stay for a later call).
    u32 Restore();
    const SDisplayMode* GetFullScreenMode() const;

    // The global texture-filter setting (MaxFiltering + 1) and anisotropy
    // level that the shader code reads.
    static u32 s_MaxFiltering;
    static u32 s_AnisotropicLevel;

    std::vector<SDisplayMode> m_DisplayModes;
    u32 m_IsFullScreen = 0;
    u32 m_FullScreenModeWord = 0; // the full-screen bit-depth index: 1 for 32 bits, 0 for 16
    u32 m_FullScreenMultiSample = 0;
    u32 m_IndexationWord = 0; // the word after BytesUsedByIndexation
    // Whether leaving full screen fails, and the calls made to Restore.
    bool m_FailLeaveFullscreen = false;
    u32 m_RestoreCount = 0;
    // The shaders whose records released their device state, each once, in
    // the order marked; Restore builds their records again.
    std::vector<CMwNod*> m_ShadersToRestore;
    // Restore's work: the marked shaders' records built again (each record
    // once, from its owner); the marks cleared.
    void RestoreShaderRecords();

    f32 m_ShadowDepthBiasFactor = 0.1f;
    u32 m_ShadowDepthUseBilinear = 1;
    u32 m_ShadowDepthUse32b = 1;
    bool m_IsSSEAvailable = false;
    u32 m_AreSSEUsed = 0;
    bool m_RestoreFailed = false;

    u32 m_Adapter = 0;
    u32 m_DeviceType = 1; // hardware
    CDx8DeviceCaps m_DeviceCaps;
    // The device read by Init set the shaders' pixel-shader version.
    bool m_SetsPixelShaderVersion = false;
    const SRenderCaps* m_ActiveCaps;
    SRenderCaps m_RefCaps{};
    u32 m_VertexProcessing = Processing_Hardware;
    bool m_IsPureDeviceSupported = false;
    bool m_AreVertexShadersSupported = false;
    bool m_ArePixelShadersSupported = false;
    std::vector<u32> m_MultiSampleTypes{0};
    u32 m_ClientWidth = 0;
    u32 m_ClientHeight = 0;

    // ---- Device creation state ----
    SRenderPresentParameters m_PresentParams{};
    SRenderDisplayMode m_DesktopMode{};
    PlatformWindowHandle m_DeviceWindow = nullptr;
    PlatformWindowHandle m_FocusWindow = nullptr;
    // The focus window's style and rectangle before full screen.
    u32 m_SavedWindowStyle = 0;
    SPlatformWindowRect m_SavedWindowRect;
    u32 m_DisplayFormat = 0;
    u32 m_RefreshRate = 0;
    u32 m_MultiSampleIndex = 0;
    std::vector<CFastString> m_MultiSampleNames{CFastString("None")};
    std::vector<CFastString> m_DisplayModeNames;
    u32 m_DesktopModeIndex = 0;
    u32 m_DesktopBitDepthIndex = 0;
    s32 m_FullScreenRefreshIndex = -1;
    u32 m_TnLLevel = 0;
    u32 m_ColorBits = 0;
    u32 m_AlphaBits = 0;
    u32 m_DepthBits = 0;
    u32 m_StencilBits = 0;
    bool m_IsDepthReadable = false;
    bool m_HasDepthBuffer = false;
    bool m_AreDepthTexturesSupported = false;
    u32 m_VideoByteAgp = 0;

    CRenderRef<CRenderSystem> m_D3D;
    CRenderRef<CRenderDevice> m_Device;

    // The viewport's own shaders and bitmaps (none where a slot is unused).
    static constexpr u32 BuiltinShaderCount = 7;
    static constexpr u32 BuiltinBitmapCount = 8;
    CMwNodRef<CPlugShaderApply> m_BuiltinShaders[BuiltinShaderCount];
    CMwNodRef<CPlugBitmap> m_BuiltinBitmaps[BuiltinBitmapCount];

    // ---- Full-screen quad and preloading ----
    // A tree whose visual is one white 2 x 2 quad around the origin.
    CMwNodRef<CPlugTree> m_QuadTree;
    // The base preloading, then a record for every registered shader still
    // marked changed, then the commit.
    u32 PreloadZones() override;
    // A visible tree's shader record and visual registration (a visual the
    // registration refuses hides the tree and loses its shader), then its
    // children; nothing with the device lost.
    void PreloadTree(CPlugTree* tree) override;

    // ---- Lights ----
    // The zone's lights as device lights: ambient colour, directional and
    // point lights on for the whole zone, ball lights set but off.
    void SetZoneLights(const SHmsLightBuckets* buckets, bool allowAmbient);
    // Switches the zone's always-on lights (and the ambient colour) off or on.
    void EnableLights(bool on);
    // Lights off, the zone's lights forgotten, numbering restarted at 0.
    void ResetLights();
    // A new Lighting value: every registered shader's device record is made again.
    void SetLighting(u32 lighting);
    // A device light and the corpus light it was made from.
    struct SLightRecord
    {
        const CHmsCorpusLight* m_CorpusLight = nullptr;
        SRenderLight m_Light{};
    };
    const SHmsLightBuckets* m_LightBuckets = nullptr;
    GxLight* m_AmbientLight = nullptr;
    u32 m_LightCount = 0;         // lights set by the last SetZoneLights
    u32 m_AlwaysOnLightCount = 0; // directional and point lights
    u32 m_LightsOnCount = 0;
    s32 m_ObjectLightSlots[2] = {-1, -1};
    std::vector<SLightRecord> m_DirectionalLights;
    std::vector<SLightRecord> m_BallLights;
    const CHmsCorpusLight* m_FirstBallLight = nullptr;
    // The ambient colour kept while lights are off (shared by all viewports).
    static u32 s_AmbientCopy;
    static bool s_IsAmbientOff;
    // Whether the unnormalised-direction warning has been written this run.
    static bool s_DirectionWarned;

    // ---- Screen quads ----
    // One vertex of a screen quad: position in pixels, colour, two texture sets.
    struct SQuadVertex
    {
        f32 m_X, m_Y, m_Z, m_Rhw;
        u32 m_Color;
        f32 m_U0, m_V0, m_U1, m_V1;
    };
    static_assert(sizeof(SQuadVertex) == QuadVertexBytes);
    static constexpr u32 QuadBytes = 6 * QuadVertexBytes;
    // Makes room for count quads and locks the buffer with discard; 0 when
    // the buffer cannot be made or locked (AddQuad must not be called then).
    u32 BeginQuads(u32 count);
    // Rectangle and texture rectangle as {x0, y0, x1, y1} in normalised
    // screen coordinates and texture coordinates; returns the first vertex.
    SQuadVertex* AddQuad(u32 color, const f32 rect[4], f32 z, f32 rhw, const f32 uv[4]);
    void SetQuadUV2(SQuadVertex* quad, const f32 uv[4]);
    // Unlocks and draws the whole quads written since BeginQuads with the set.
    void FlushQuads(const class CDx8StateSet* stateSet);
    // The state layer's memos forgotten and the cached material sent again.
    void ForgetStateMemos();
    u8* m_QuadBase = nullptr;
    u8* m_QuadWrite = nullptr;
    u32 m_QuadVertexCount = 0;

    // ---- Specular sphere maps ----
    static constexpr f32 SpecularEntryFree = -3.4028235e38f;
    static constexpr u32 SpecularAtlasBitmap = 5;
    // A kind-7 bitmap drawn at the object-space position: its first entry
    // without records gathers the zone's lights.
    void UseSpecularEntry(CPlugBitmap* bitmap, const GmVec3& position);
    // The tree's atlas entry (assigned on its first call, kept after) gathers
    // the zone's lights for the shader's colour and exponent; the entry's UV
    // transform goes into the address. False when no entry is free.
    // address: the one through which the shader's device record samples the atlas.
    bool UpdateSpecularEntry(const void* tree, const CPlugShaderGeneric* shader, const GmBox& visualBox,
                             CPlugBitmapAddress* address);
    // Adds one record per light of buckets 1 to 5 to the entry's group.
    void ComputeSpecularLights(const GmVec3& position, SPlugBitmapSpecular& settings, u32 entry);
    // Clears and redraws the entries with records, then sends the union
    // rectangle to the device texture; 0 when nothing could be rebuilt.
    u32 RebuildSpecularBitmap(CPlugBitmap* bitmap);
    struct SAtlasAssignment
    {
        const void* m_Tree;
        u32 m_Entry;
    };
    std::vector<SAtlasAssignment> m_AtlasAssignments;
    // The model and view records the specular directions are taken from
    // (camera-space and world locations; the view's world-to-camera rotation).
    CHmsModelState m_SpecularModel;
    CHmsView m_SpecularView;

    // ---- End of frame ----
    // Screenshot when requested, present, end-of-frame texture updates, EndScene.
    void EndFrame() override;
    // The surface as width x height x 3 bytes blue, green, red (zeroed for
    // formats it does not convert); 0 when the surface cannot be read.
    static u32 ReadSurfaceRgb(CRenderSurface* surface, u8* buffer, bool bottomUp);
    // Writes the back buffer as a TGA file under the program's folder.
    void TakeScreenShot();
    void UpdatePendingBitmaps();

    // ---- Dynamic textures (VisionViewportDx8DynamicTextures.cpp) ----
    // The end-of-frame update of one queued bitmap by its dynamic kind;
    // nothing for a bitmap without a texture record.
    void UpdateDynamicBitmap(CPlugBitmap* bitmap);
    // Kind 1: the pending copies into level 0, then the lists emptied.
    void UpdateCopyBitmap(CPlugBitmap& bitmap, CDx8TextureKeeper& record);
    // Kind 2: the blend of the source's two rectangles into the levels.
    void UpdateBlendBitmap(CPlugBitmap& bitmap, CDx8TextureKeeper& record);
    // Writes the six faces of a cube texture through the DDS image (set up for
    // the cube's edge) to a file; false, writing nothing, when the texture or
    // its image surface is missing, the image's compression cannot start or
    // the file cannot be written.
    bool ExportCubeTexture(CDx8TextureKeeper& record, CPlugFileDds& dds, const CFastString& fileName);
    // Kind 3: the callback writes the system-memory copy, sent with one UpdateTexture.
    void UpdateLockedBitmap(CPlugBitmap& bitmap, CDx8TextureKeeper& record);
    // Draws m_QuadTree with the shader into every level of the bitmap's
    // texture, or once into the current target without a bitmap.
    void RenderShaderTexture(CPlugShader* shader, CPlugBitmap* bitmap);
    // The texture record of a registered bitmap, or none.
    static CDx8TextureKeeper* GetTextureRecord(const CPlugBitmap* bitmap);
    enum : u32
    {
        RasterCaps_MipMapLodBias = 0x2000,
        StateSet_Blend = 6,
        VendorWithClearedLevels = 0x1002,
        ShaderTextureClearColor = 0xFF8080FF,
    };

    // ---- Render textures (VisionViewportDx8RenderTextures.cpp) ----
    // Bits of the kind-4 flags word beyond the ones the bitmap names.
    enum : u32
    {
        Render_Flip = 1u << 5,
        Render_ClearDepth = 1u << 7,
        Render_Border = 1u << 8,
        Render_MaskShift = 9,
        Render_SelectShift = 17,
        Render_ClearFirst = 1u << 25,
        Through_Frustum = 0,
        Through_CubeFaces = 1,
        Through_Camera = 2,
        // The mirror-computed flag, in the settings' first renderer word.
        Render_MirrorComputed = 1,
    };
    // Notes the view a render bitmap is seen in (not in Camera mode) on its
    // texture record: the current zone, camera and corpus, the address, and
    // in Cube's faces mode the cube centre through the model.
    void NoteRenderBitmap(CPlugBitmap& bitmap, CPlugBitmapAddress* address, const CHmsModelState* model);
    // A camera view or a mirror view into level 0 of a 2D texture, with the
    // bitmap's own settings (none) or the given ones and tree list.
    // The only view, frustum and projection records of a render texture's
    // pass: from the location and frustum, sent to the device, memos forgotten.
    void SetRenderTextureView(CRenderDevice* device, const GmIso4& location, const GmIso4& inverse,
                              const GmFrustum& frustumSettings);
    void RenderCameraTexture(CPlugBitmap* bitmap, SPlugBitmapRender* settings = nullptr,
                             CPlugTree* const* trees = nullptr, u32 treeCount = 0);
    // The faces of a cube texture.
    void RenderCubeTexture(CPlugBitmap* bitmap);
    // The 90-degree frustum with the camera's aspect and depth range, and
    // the camera's location reflected about the zone's mirror plane (y = 0
    // unless the zone forces its own).
    static void ComputeMirrorView(SPlugBitmapRender& settings, const CHmsCamera& camera,
                                  const CHmsZone* zone);
    // The projective UV mapping of the mirror texture: S . P . R4 with row 2
    // replaced by row 3.
    static GmMat4 MirrorUVMapping(const GmIso4& mirror, const GmIso4& camera, const GmMat4& projection);
    // The rotation of cube face f (rows as stored).
    static const GmMat3& CubeFaceRotation(u32 face);
    // The ball lights' sprites of a mirror or cube render: half-width
    // halfWidth (the light's flare radius when 0) and half-height that times
    // stretch, drawn only beyond zmin.
    void DrawMirrorLightSprites(CHmsZone& zone, const GmMat4& viewProjection, f32 halfWidth, f32 stretch,
                                f32 zmin);
    // Takes the corpus out of the mirror list (the last entry takes its place).
    void RemoveMirrorCorpus(CHmsCorpus* corpus);
    // The flag that keeps shader records from setting D3DRS_ZBIAS; the shader
    // record applied last.
    bool m_IsZBiasRefused = false;
    const CVisionShaderRecord* m_LastAppliedShaderRecord = nullptr;

    // ---- Draw trace ----
    // While m_DrawTraceEnabled is set (tests only), every drawing step
    // appends its entry to m_DrawTrace before it does anything else.
    void TraceDraw(EDx8DrawOp op, const CDx8ShaderRecord* record, s32 pass, const void* target)
    {
        if (m_DrawTraceEnabled)
            m_DrawTrace.push_back({op, record, pass, target});
    }
    bool m_DrawTraceEnabled = false;
    std::vector<SDx8DrawTraceEntry> m_DrawTrace;

    // ---- Trees and draw lists ----
    // How RenderTree treats a tree.
    enum EDeferredMode : u32
    {
        Deferred_DrawNow = 0,
        Deferred_Queue = 1,
        Deferred_ShadowCasters = 2,
    };
    // The corpus pass's tree hook: draws the tree at once or queues it in
    // the zone's draw lists by the deferred mode.
    void RenderTree(CPlugTree* tree) override;
    // Draws the tree at once whatever the deferred mode.
    void RenderTreeDirect(CPlugTree* tree) override;
    // Sort and draw one list (each does nothing for an empty list).
    void FlushOpaqueList(std::vector<u32>& keys);
    void FlushTranslucentList(std::vector<u32>& keys);
    void FlushCustomList(std::vector<u32>& keys);
    // The shader a tree is drawn with: none when the forced shader skips it.
    CPlugShader* ChooseShader(CPlugTree* tree) const;
    // The pool, the lists and the cube projectors emptied (the shadow
    // casters are left to the shadow pass).
    void ClearDrawLists();
    // Sorts the keys ascending by their low 15 bits; the order is in the
    // sorter's ranks.
    const u32* SortDrawKeys(std::vector<u32>& keys);

    u32 m_DeferredMode = Deferred_DrawNow;
    // Set while shadow casters and projector occluders are drawn.
    CPlugShader* m_ForcedShader = nullptr;
    std::vector<SDx8DrawRecord> m_DrawRecords;
    std::vector<u32> m_CustomLists[3];
    std::vector<u32> m_OpaqueList;
    std::vector<u32> m_TranslucentList;
    std::vector<u32> m_ShadowReceiverList;
    std::vector<u32> m_FogPlaneList;
    std::vector<u32> m_ShadowCasterList;
    std::vector<u32> m_SortScratch;
    CRadixSorter m_DrawSorter;
    // The picking context (m_PickContextTree), the clip planes a corpus
    // crosses (m_CorpusClipPlaneMask) and the world box of a static-tree
    // node (m_TreeWorldBox) come from CHmsViewport's corpus drawing.

    // ---- State-layer calls of the tree drawing ----
    // Draws the tree with all passes of the shader record (the record binds
    // the visual's buffers); the draw trace names the draw record when
    // there is one, else the tree.
    void DrawTreeWithRecord(CPlugTree* tree, CPlugShader* shader, Dx8VisualRecord* visual,
                            CVisionShaderRecord* record, u32 clipPlaneMask,
                            const SDx8DrawRecord* drawRecord = nullptr);
    void BeginShaderPass(CVisionShaderRecord* record, u32 pass, SDx8DrawRecord& drawRecord);
    void DrawInShaderPass(CVisionShaderRecord* record, SDx8DrawRecord& drawRecord);
    void EndShaderPass(CVisionShaderRecord* record);

    // ---- Receivers, fog planes and the per-zone memo ----
    // The shadow pairs and projector draws of a queued record: a pair for
    // every frame shadow of the zone whose volume meets the record's box
    // (not its own corpus's, not its own group's unless the caster has a
    // depth texture and the item shadows itself), a projector draw for
    // every frame projector whose faces meet it.
    void RegisterReceiver(u32 record);
    // Draws the shadow pairs, sorted, each receiver once more per caster;
    // a parallel caster's pass is drawn only over the pixels its texture
    // can reach on the receiver (Dx8ShadowPass::ShadowArea) unless
    // m_ShadowPassesWhole is set.
    // A grid receiver's pass draws only the rows of cells under its area
    // unless m_ShadowPassRowsWhole is set.
    void DrawShadowReceivers();
    bool m_ShadowPassesWhole = false;
    bool m_ShadowPassRowsWhole = false;
    bool m_ShadowRampReachWhole = false;
    // The pixels the shadow pairs' passes may draw: the whole view, or a
    // pass's area through the device's scissor rectangle (taken off again
    // after it).
    struct SShadowAreaState
    {
        explicit SShadowAreaState(CVisionViewportDx8& viewport);
        // False when the pass changes no pixel; else the device is set for it.
        // A pass drawn with the depth ramp (ramp set) reaches only the part
        // of the receiver's box within the ramp's reach
        // (Dx8ShadowGroupRecord::RampReachBox) unless m_ShadowRampReachWhole
        // is set.
        bool Narrow(const Dx8ShadowGroupRecord& caster, const SDx8DrawRecord& record, bool ramp);
        void Restore();

        CVisionViewportDx8& m_Viewport;
        bool m_Usable = false;
        bool m_Narrowed = false;
        SRenderViewport m_Whole{};
        GmMat4 m_ZoneToClip = GmMat4Identity;
        // The pixel rows of the last grid receiver's vertex rows (the pairs
        // come sorted by receiver: computed once for all its casters).
        const SDx8DrawRecord* m_GridRecord = nullptr;
        std::vector<f32> m_GridSpans;

    private:
        // The cell rows of a grid receiver under the area (m_GridPassRows).
        void LimitGridRows(const SDx8DrawRecord& record, const SRenderViewport& area);
    };
    // A shadow pass over a grid receiver draws only these rows of cells
    // (DrawVisual); a count of 0 draws the whole grid.
    struct SGridRows
    {
        u32 m_First = 0;
        u32 m_Count = 0;
    };
    SGridRows m_GridPassRows;
    // Draws the records of the fog-plane list through their fog planes.
    void DrawFogPlanes();
    // Visual space to clip space for a visual placed at world, under the
    // top view and projection.
    GmMat4 VisualToClip(const GmIso4& world);
    // The fog plane's texture matrix in column form for a camera placed at
    // cameraToWorld: u = n . P + h (the signed distance of the world point
    // P), v = the camera depth times the plane's density.
    static GmMat4 FogPlaneTextureMatrix(const CHmsFogPlane& plane, const GmIso4& cameraToWorld);
    // One projector draw: the draw record, its visual record, whether it
    // draws through a vertex program, the matrix (the receiver's world
    // matrix, or visual to clip for a vertex program) and the model placement.
    struct SDx8ProjectorDraw
    {
        u32 m_Record = 0;
        Dx8VisualRecord* m_VisualRecord = nullptr;
        bool m_VertexProgram = false;
        GmMat4 m_Matrix = GmMat4Identity;
        GmIso4 m_Model = GmIso4Identity;
    };
    // The draws of one (projector, shadow flag) bucket.
    struct SDx8ProjectorQueue
    {
        Dx8ProjectorRecord* m_Projector = nullptr;
        bool m_Shadow = false;
        std::vector<SDx8ProjectorDraw> m_Draws;
    };
    std::vector<SDx8ProjectorQueue> m_ProjectorQueues;
    // Set once the log said that pairs were dropped, or that a program was missing.
    static bool s_PairIndexWarned;
    static bool s_MissingProgramWarned;
    void ResetZoneMemo();
    // The zone's cube projectors (VisionViewportDx8Projectors.cpp): nothing
    // inside a portal; each entry of m_ProjectorQueues lays its bitmap in
    // the cube faces its light selects (casters black over it for an
    // occluder entry), then draws its receivers with the cube projected.
    void RenderCubeProjectors(CHmsZone* zone);
    // The receivers' texture transform in column form: camera space into the
    // projector's clip space, as (x, y, w) (z replaced by 1 for an
    // orthographic frustum), w = 1.
    static GmMat4 ProjectorTextureMatrix(const Dx8ProjectorRecord& projector, const GmIso4& cameraToWorld);
    // The zone's shadow-texture casters drawn black from the light.
    void DrawProjectorOccluders(const Dx8ProjectorRecord& projector, CHmsZone* zone);
    // Parts of RenderCubeProjectors for one entry: the cube faces its light
    // selects (the others cleared black once), the light added to the
    // receivers, then the receivers drawn with the cube projected.
    void DrawProjectorCubeFaces(const SDx8ProjectorQueue& entry, CPlugBitmap* cube, bool hasCasters,
                                CHmsZone* zone);
    void SetProjectorLight(const Dx8ProjectorRecord& projector, const GxLightFrustrum& light);
    void DrawProjectorReceivers(const SDx8ProjectorQueue& entry, const GmMat4& rowForm);
    // The projector pass's states, recorded with the built-in sets.
    void RecordProjectorStateSet();
    CDx8StateSet m_ProjectorStateSet;
    // The faces of built-in bitmap 1 known black (bits 0-5), valid for the
    // device texture they were cleared on.
    u32 m_BlackCubeFaces = 0;
    const void* m_BlackFacesTexture = nullptr;
    // Its view-dependent shadow textures.
    void RenderViewShadows(CHmsZone* zone, CHmsCamera* camera);
    // The number of view-dependent shadow records of the zone this frame.
    u32 CountViewShadows(const CHmsZone* zone) const;

    // ---- Shadow textures (VisionViewportDx8Shadows.cpp, ...ViewShadows.cpp) ----
    // One group of casters of a zone: its casters (consecutive corpuses of
    // bucket 4), its frame shadow record (-1 none), its group id, the lights
    // it wants and the zone-space box of its casters.
    struct SDx8ShadowCasterGroup
    {
        std::vector<CHmsCorpus*> m_Casters;
        s32 m_RecordIndex = -1;
        u32 m_GroupId = 0;
        u32 m_LightsWanted = 0;
        GmBox m_Box{};
    };
    // The shadow state of one zone: this frame's caster groups, the records
    // kept from frame to frame and this frame's count of view-dependent ones.
    struct SDx8ZoneShadows
    {
        std::vector<SDx8ShadowCasterGroup> m_Groups;
        std::vector<CMwNodRef<Dx8ShadowGroupRecord>> m_Cache;
        u32 m_ViewDependentCount = 0;
        // The frustum projector records, reused from frame to frame.
        std::vector<CMwNodRef<Dx8ProjectorRecord>> m_Projectors;
    };
    // The zone's light bucket of the frustum lights.
    static constexpr u32 FrustumLightBucket = GxLight::Kind_Frustrum;
    // The shadow pass of the frame preparation (a render target is pushed):
    // every frame zone's caster groups and shadow records, their textures
    // drawn from their lights.
    void RenderShadowTextures();
    // Its parts: a zone's caster groups (its frustum projectors made first
    // with cube projectors), then per zone the records of every group's
    // lights, listed and drawn level by level.
    void CollectShadowCasterGroups(CHmsZone* zone, CExactArray<CHmsShadowGroup>& groups, bool cubeProjectors);
    void RenderZoneShadowRecords(CHmsZone* zone, CExactArray<CHmsShadowGroup>& groups,
                                 const std::vector<u32>& flagsAtStart, std::vector<bool>& drawnGroups,
                                 bool depthPossible, bool colorWriteCap);
    // Its steps per group and light: the record taken, its textures made,
    // listed in the zone's frame shadows and drawn (or kept as it is).
    struct SDx8ShadowZonePass;
    void RenderShadowRecord(SDx8ShadowZonePass& pass, SDx8ShadowCasterGroup& entry,
                            const CHmsShadowGroup* settings, u32 flags, CHmsCorpusLight& light);
    void DrawShadowLevels(Dx8ShadowGroupRecord& record, const SDx8ShadowCasterGroup& entry, u32 clearFlags,
                          bool depth, u32 cull, u32 grey, bool colorWriteCap);
    // The zone's frustum projector records (filled by the projector pass).
    void MakeFrustumProjectors(CHmsZone* zone);
    // The zone's shadow state, or none.
    const SDx8ZoneShadows* FindZoneShadows(const CHmsZone* zone) const;
    // Per zone, kept by the shadow pass.
    std::unordered_map<const CHmsZone*, SDx8ZoneShadows> m_ZoneShadows;
    // The shadow pass's draw of the group's casters into the bound level:
    // collected and sorted when collect is set (false: nothing queued),
    // else the last sorted casters again.
    bool DrawShadowCasters(const SDx8ShadowCasterGroup& group, bool collect, u32 cull, u32 grey);
    // The border viewport (1, 1, width - 2, height - 2) of the bound target;
    // false when the target is narrower or lower than 3 texels.
    bool SetShadowLevelViewport();
    std::vector<u32> m_ShadowCasterOrder;
    // The texture factor of a shadow drawn by a light of that strength (its
    // largest channel): grey 255 x (1 - strength), truncated, modulo 256.
    static u32 ShadowGreyFactor(f32 strength);
    // ---- Shadows out of sight ----
    // A record is left out for the frame (no texture drawn, no receiver
    // pass) when, for every camera of the frame that looks into its zone,
    // the volume its shadow can fall in (a parallel light's) lies outside
    // the camera's frustum (under m_ShadowSightRule only) or its casters lie
    // at m_ShadowFadeEnd or beyond (0: no limit); from m_ShadowFadeStart on
    // its grey fades to nothing. A frame with a camera in another zone, or
    // one drawn by its own code, leaves every record in (the sight is not
    // known).
    struct SShadowSight
    {
        CHmsFrustum m_Frustum;
        GmVec3 m_Position{};
    };
    // The cameras of the frame that look into the zone; false when the sight is not known.
    bool GatherShadowSights(const CHmsZone* zone, std::vector<SShadowSight>& out) const;
    // The strength left to the record's shadow (0: left out) for the sights.
    f32 ShadowSightFade(const std::vector<SShadowSight>& sights, const Dx8ShadowGroupRecord& record,
                        const GmBox& casterBox, bool point) const;
    f32 m_ShadowFadeStart = 0.f;
    f32 m_ShadowFadeEnd = 0.f;
    // Set (the race's choice): a record out of every camera's sight is left
    // out. Clear, as in a new viewport: every caster group gets its records,
    // in sight or not (the fade still applies).
    bool m_ShadowSightRule = false;
    // ---- Shadow textures kept ----
    // A parallel record's textures drawn in one of the last
    // m_ShadowRedrawPasses shadow passes (0 or 1: every pass draws) are kept
    // and moved with the first caster while the same casters have turned by
    // less than m_ShadowRedrawTurn (the largest change of an element of the
    // first caster's rotation), their box kept its size within a twentieth
    // and the fade its strength within a tenth.
    u32 m_ShadowRedrawPasses = 0;
    f32 m_ShadowRedrawTurn = 0.02f;
    // ---- Small parts left out of the shadow textures ----
    // A caster's tree whose box (its half diagonal) is smaller than
    // m_ShadowCasterMinPart times the half diagonal of its group's casters'
    // box is not drawn into the group's shadow texture (0: every tree is):
    // a boat's crew and fittings, whose shadow the texture barely shows.
    f32 m_ShadowCasterMinPart = 0.f;
    // A tree whose box (its half diagonal) is smaller than
    // m_ShadowReceiverMinPart times the half diagonal of a shadow record's
    // casters' box gets no pass of that record (0: every tree meeting the
    // record's volume does): another boat's crew and fittings under a sail's
    // shadow, each a draw of its own for a shade barely seen.
    f32 m_ShadowReceiverMinPart = 0.f;
    // The half diagonal below which a tree is left out while casters are
    // collected (0: none).
    f32 m_ShadowCasterPartLimit = 0.f;
    // Shadow passes run (the first is 1).
    u32 m_ShadowPassCount = 0;
    // True when the record is kept: listed with its view moved, not drawn.
    bool KeepShadowTextures(Dx8ShadowGroupRecord& record, const SDx8ShadowCasterGroup& entry, f32 fade);
    // Notes the drawing just made, for KeepShadowTextures.
    void NoteShadowDrawing(Dx8ShadowGroupRecord& record, const SDx8ShadowCasterGroup& entry, f32 fade) const;
    // The camera-space light direction v in the post-perspective space of
    // the projection: true with the point (P00 v.x / v.z, P11 v.y / v.z,
    // P22), false with the direction (P00 v.x, P11 v.y, P22 v.z) when v is
    // parallel to the image plane.
    static bool ViewShadowLight(const GmMat4& projection, const GmVec3& v, GmVec3& out);

    // ---- Zones ----
    // The camera pass's zone hook: view state, see-through clear, contents.
    void RenderZone(CHmsZone* zone) override;
    // The zone's lights, fog and corpuses through the draw lists, then its
    // background, projectors, translucent geometry, fog planes and flares.
    virtual void RenderZoneContents(CHmsZone* zone);
    void EndZone(CHmsZone* zone) override;
    // Builds the frame zones' static structures when switched from off to on.
    void SetStaticItemOptimized(bool optimized) override;
    // The state layer's memo of the last shader set-up forgotten.
    void ForgetShaderMemo() { m_LastAppliedShaderRecord = nullptr; }
    // The zone's fog settings on the device, or fog off and locked.
    void ApplyZoneFog(const CHmsZone& zone);
    // The lens flares of the zone's ball lights as screen quads.
    void DrawZoneFlares(CHmsZone& zone);
    // The static-item pass: the zone's static tree walk (RenderZoneStaticTree).
    void RenderStaticItems(CHmsZone* zone);
    // The corpuses [first, first + count) of the zone's bucket array, each
    // through the corpus pass.
    void DrawCorpusRange(CHmsZone* zone, u32 first, u32 count);
    // The corpus pass: RenderCorpus, which hands the corpus's visible trees
    // to RenderTree with their model records.
    void DrawCorpus(CHmsCorpus* corpus);
    // The zone's fog settings as the state layer reads them; none outside a zone.
    const CHmsZone* m_ZoneFog = nullptr;
    SHmsLightBuckets m_ZoneLightBuckets;
    // Set while a cube texture of light emitters only is drawn.
    bool m_IsEmittersOnly = false;
    // Whether the top portal draws into a see-through texture.
    bool m_IsPortalSeeThrough = false;
    u32 m_PortalDepth = 0;
    enum : u32
    {
        RasterCaps_FogVertex = 0x80,
        RasterCaps_FogTable = 0x100,
        StateSet_Flares = 5,
        BuiltinBitmap_Flare = 0,
        BuiltinShader_ShadowCaster = 2,
        BuiltinShader_DoubleSidedCaster = 3,
    };
    static constexpr f32 MinFlareIntensity = 0.00001f;

    // ---- Overlays ----
    // Draws the visible overlay zones over the cameras, each in its rectangle.
    void RenderOverlays(const CFastBuffer<CHmsZoneOverlay*>& overlays) override;
    // The overlay's screen rectangle {x0, y0, x1, y1} on a window of
    // width/height ratio a.
    static void ComputeOverlayRect(const CHmsZoneOverlay& overlay, f32 aspect, f32 out[4]);
    // The rectangle aspect of the overlay being drawn.
    f32 m_RectAspect = 1.f;

    std::vector<u32> m_PaletteSlots;                  // bit set of used slots
    std::vector<SRenderPaletteEntry> m_PaletteCopies; // 256 entries a slot
    ResourceList m_PendingBitmaps;                    // updated at the end of the frame

    // ---- Visual streams, indices and draw calls ----
    // Binds the visual's vertex stream and indices for a draw: nothing when
    // it is the visual prepared last in this frame. fillMode: the shader's
    // (2 draws the edges as lines); program: the vertex-shader file of the
    // shader's first pass, or none; subVisualIndex: the drawing tree's;
    // fogMode: 0 to 3 for the program's variant. False when nothing can be
    // drawn (DrawVisual then draws nothing).
    bool PrepareVisual(Dx8VisualRecord* record, const void* instance, u32 fillMode, CMwNod* program,
                       u32 subVisualIndex, u32 fogMode = 0);
    // The draw call of the prepared visual with the user clip planes of the mask.
    void DrawVisual(Dx8VisualRecord* record, u32 clipPlaneMask);
    // Merges the static buffers of all registered visuals (called before
    // the first draw of a visual whose static buffer was deferred).
    void OptimizeStaticGeometry();
    // The indices a visual draws: (count, data or none when they are built).
    u32 GetIndexList(Dx8VisualRecord& record, u16** data);
    // Writes count indices of the list into out (built for grids and edges).
    void FillIndexList(Dx8VisualRecord& record, u32 count, const u16* data, u16* out);
    // The dynamic buffers by slot, the point-sprite buffer (null when absent).
    SDx8DynamicBuffer* GetDynamicVertexBuffer(u32 slot);
    SDx8DynamicBuffer* GetPointSpriteBuffer();
    SDx8DynamicBuffer* GetDynamicIndexBuffer(u32 slot);
    // The shared quad indices of the slot, made on first use.
    Dx8IndexBuffer* GetSharedQuadIndices(u32 slot);
    Dx8VertexShaderVariants* FindVertexShaderVariants(CMwNod* file) const;
    Dx8PixelShaderRecord* FindPixelShaderRecord(CMwNod* file) const;
    // On device loss: shared quad indices, declaration shaders, program
    // variants, pixel shaders and instance buffers.
    void ReleaseVisualDeviceBuffers();
    // The camera's size of one pixel at unit distance.
    f32 GetCameraPixelSize() const;
    static constexpr u32 SharedQuadCount = 16384;
    static constexpr u32 ClipPlaneCount = 8;
    SDx8DrawState m_DrawState;
    // The visual whose streams and vertex shader are bound, with the program
    // it was prepared for, in this frame (forgotten when anything else binds
    // stream 0 or the vertex shader).
    const CMwNod* m_PreparedVisual = nullptr;
    const CMwNod* m_PreparedProgram = nullptr;
    u32 m_PreparedFrame = 0;
    // The current skeleton: its bones' world matrices and, per bind entry,
    // the index of its bone (empty: bind entry i is bone i).
    std::vector<GmIso4> m_SkeletonBones;
    std::vector<u32> m_SkeletonBindBones;
    // The current zone's light level (read by animated texture values).
    f32 m_ZoneLightLevel = 1.f;
    // The clip bitmap of the planes beyond the device's, and the user clip
    // planes in world space (a, b, c, d: a x + b y + c z + d >= 0 is kept).
    CPlugBitmap* m_ClipBitmap = nullptr;
    f32 m_ClipPlanes[ClipPlaneCount][4] = {};
    std::unique_ptr<Dx8IndexBuffer> m_SharedQuadIndices[2];

private:
    void PrepareStreams(Dx8VisualRecord& record, const void* instance, bool ownShader, u32 subVisualIndex);
    void PrepareIndices(Dx8VisualRecord& record, u32 subVisualIndex);
    // Binds the static buffer of the record's slot (made again when the
    // geometry changed); false without one.
    bool BindStaticVertices(Dx8VisualRecord& record);
    void PrepareSprites(Dx8VisualRecord& record);
    // Writes the point sprites or thick-line segments from first on (as many
    // as one draw takes); the next first into m_ChunkNext.
    void WritePointSprites(Dx8VisualRecord& record, u32 first);
    void WriteThickLines(Dx8VisualRecord& record, u32 first);
    void SkinInstance(Dx8VisualRecord& record, const void* instance);
    void UploadDynamic(Dx8VisualRecord& record, bool ownShader);
    void ApplyClipPlanes(u32 mask);
    std::vector<u32> m_SpriteOrder; // sorted sprites, farthest first
    std::vector<f32> m_SpriteKeys;
    std::vector<u16> m_IndexScratch;
    // Chunked draws (point sprites, thick lines): the next element and the total.
    u32 m_ChunkNext = 0;
    u32 m_ChunkTotal = 0;

public:
    static constexpr u32 BuiltinStateSetCount = 7;
    CDx8StateSet m_StateSets[BuiltinStateSetCount];
    // The state sets, programs and ramps of the shadow, projector and
    // fog-plane passes (built with the device resources).
    Dx8ShadowResources m_ShadowResources;

private:
    // The render target's size and the depth surface's real format, after a
    // creation or a reset.
    void ReadTargetFacts();
    // Device resources exist while the render-target stack holds the back
    // buffer's record.
    bool HasDeviceResources() const { return !m_RenderTargets.empty(); }
    std::vector<SDx8RenderTarget> m_RenderTargets;
    std::vector<SDx8DepthBuffer> m_DepthBuffers;

    // Sets a member of this viewport by id through the member path.
    u32 SetOwnMember(u32 memberId, u32 value);
    void MarkAllShadersChanged();
    void InstallShaderFileHooks();
    void MakeBuiltinResources();

    // Records kept beside the visuals and the shader files.
    std::unordered_map<CMwNod*, Dx8VisualRecord*> m_VisualRecords;
    std::unordered_map<CMwNod*, Dx8VertexShaderVariants*> m_VertexShaderRecords;
    std::unordered_map<CMwNod*, Dx8PixelShaderRecord*> m_PixelShaderRecords;
};
