// CVisionViewportDx8: the frame begin, the frame preparation, the camera
// begin and the lazy sending of the view state.
//
// One frame on the device: BeginFrame (BeginScene, queued resource work,
// PrepareFrame, clear), per camera BeginCamera, its zones and EndCamera,
// the overlays, then EndFrame (screenshot, Present, EndScene).
#include "foundation/cmd/MwCmdBufferCore.h"
#include "hms/HmsCamera.h"
#include "hms/HmsZone.h"
#include "vision/Dx8Color.h"
#include "vision/Dx8RenderMatrix.h"
#include "vision/Dx8StateCache.h"
#include "vision/VisionViewportDx8.h"

// Static, so the count is shared by every viewport. It holds the frame seconds summed since the
// last query of free texture memory, and BeginFrame sets it back to 0 each time it queries.
f32 CVisionViewportDx8::s_TextureMemPollTime = 0.f;
// The multisample subsample that motion blur writes this frame. It is static, and BeginFrame moves
// it on by one each frame and wraps it at the sample count of the selected multisample type.
u32 CVisionViewportDx8::s_MotionBlurSample = 0;

namespace
{
// Gives 0 when there is no command-buffer core, so frame time, accumulated time and the texture
// memory poll then stand still.
f32 SchedulerFrameSeconds()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    return core != nullptr ? core->GetTimer().GetFrameSeconds() : 0.f;
}

u32 ClearColorWord(const SHmsClearRecord& clear)
{
    return Dx8ColorWord(clear.m_Red, clear.m_Green, clear.m_Blue, clear.m_Alpha);
}

SRenderViewport ToRenderViewport(const CHmsViewRect& rect)
{
    return {rect.m_Left, rect.m_Top, rect.m_Width, rect.m_Height, rect.m_MinDepth, rect.m_MaxDepth};
}
} // namespace

// With stencil bits, depth and stencil are cleared together or not at all: depth 1 with stencil 0
// becomes 1 and 1. The record itself is changed, and the returned device flags come from the
// aligned values. Without stencil bits the record is left as it is.
u32 CVisionViewportDx8::AlignClearFlags(SHmsClearRecord& clear) const
{
    if (m_StencilBits != 0)
    {
        const u32 both = (clear.m_ClearDepth != 0 || clear.m_ClearStencil != 0) ? 1 : 0;
        clear.m_ClearDepth = both;
        clear.m_ClearStencil = both;
    }
    return GetClearFlags(clear.m_ClearColor != 0, clear.m_ClearDepth != 0, clear.m_ClearStencil != 0);
}

// Returns false with no scene left open: on no device, on a failed BeginScene, or when the base
// frame begin fails, in which case EndScene closes the scene just opened.
bool CVisionViewportDx8::BeginFrame()
{
    CRenderDevice* device = m_Device.Get();
    if (device == nullptr)
        return false;
    const f32 seconds = SchedulerFrameSeconds();
    m_FrameSeconds = seconds;
    // The time is counted before the device is touched, so it is counted even for a frame whose
    // scene fails to begin.
    m_AccumulatedTime += seconds;

    // The first draw of the frame sets all its states again.
    Dx8StateCache::ForgetPixelShader();
    // Setting -1 and then the same material makes the cache see a change and send the material
    // again, instead of skipping it as already set.
    const s32 material = Dx8StateCache::GetMaterial();
    if (material >= 0)
    {
        Dx8StateCache::SetMaterial(-1);
        Dx8StateCache::SetMaterial(material);
    }
    // Each dynamic vertex buffer starts its new frame before any draw of this frame writes to it.
    for (SDx8DynamicBuffer& buffer : m_DynamicVertexBuffers)
        buffer.NewFrame();

    if (device->BeginScene() < 0)
        return false;
    if (!CVisionViewport::BeginFrame())
    {
        device->EndScene();
        return false;
    }

    // Example: at 0.3 s a frame the counter passes 1 s on the fourth frame (1.2 s), the free
    // memory is read and the counter starts again at 0.
    s_TextureMemPollTime += seconds;
    if (s_TextureMemPollTime > 1.f)
    {
        m_VideoByteFreeAndAGP = device->GetAvailableTextureMem();
        s_TextureMemPollTime = 0.f;
    }

    const u32 rasterCaps = m_ActiveCaps != nullptr ? m_ActiveCaps->m_RasterCaps : 0;
    // Only with multisampling selected and no stretch-blit of multisampled surfaces; otherwise the
    // multisample states are left as they are.
    if (m_MultiSampleIndex != 0 && (rasterCaps & RasterCaps_StretchBltMultiSample) == 0)
    {
        if (m_UseMultiSampleForMotionBlur != 0)
        {
            // An index outside the type list gives 0 samples, which keeps the subsample at 0 every
            // frame.
            const u32 samples =
                m_MultiSampleIndex < m_MultiSampleTypes.size() ? m_MultiSampleTypes[m_MultiSampleIndex] : 0;
            // Example with 4 samples: the subsample runs 1, 2, 3, 0, 1 and the mask is 1 <<
            // subsample, so each frame writes a single sample.
            ++s_MotionBlurSample;
            if (s_MotionBlurSample >= samples)
                s_MotionBlurSample = 0;
            SetRenderStateCached(State_MultiSampleAntialias, 0);
            // A shift by 32 or more is undefined, so indices that high give an empty mask.
            SetRenderStateCached(State_MultiSampleMask,
                                 s_MotionBlurSample < 32 ? 1u << s_MotionBlurSample : 0u);
        }
        else
        {
            SetRenderStateCached(State_MultiSampleAntialias, 1);
            SetRenderStateCached(State_MultiSampleMask, 0xFFFFFFFFu);
        }
    }

    // The frame's own clear record is aligned in place. With no flags nothing is cleared and the
    // viewport is not reset.
    const u32 flags = AlignClearFlags(m_Clear);
    if (flags == 0)
        return true;
    u32 width = m_DeviceInfo.m_Width;
    u32 height = m_DeviceInfo.m_Height;
    // The first render target's size, when there is one, replaces the device info size for the
    // clear area.
    if (!m_RenderTargets.empty())
    {
        width = m_RenderTargets.front().m_Width;
        height = m_RenderTargets.front().m_Height;
    }
    // A full-target viewport with depth 0 to 1 makes the clear cover the whole surface, whatever
    // viewport the last frame left.
    device->SetViewport({0, 0, width, height, 0.f, 1.f});
    device->Clear(0, nullptr, flags, ClearColorWord(m_Clear), 1.f, 0);
    return true;
}

// Lights are reset after the base preparation. The shadow pass needs a render-target texture
// format, shadows enabled and a successfully pushed target, and it pops that target when done.
void CVisionViewportDx8::PrepareFrame()
{
    CVisionViewport::PrepareFrame();
    ResetLights();
    if (m_DeviceCaps.m_RenderTargetTextureFormats.GetCount() != 0 && m_EnableShadows != 0 &&
        PushRenderTarget() != 0)
    {
        RenderShadowTextures();
        PopRenderTarget();
        return;
    }
    // No shadow pass: no zone shows shadows or frustum projectors.
    for (CHmsZone* zone : m_ZoneVisits)
    {
        // Without this, each zone would keep the projector and shadow lists from the last frame
        // that had a shadow pass.
        zone->m_FrameProjectors.clear();
        zone->m_FrameShadows.clear();
        // Zones with no entry in the shadow map are skipped, and no entry is added for them.
        if (auto it = m_ZoneShadows.find(zone); it != m_ZoneShadows.end())
        {
            it->second.m_Groups.clear();
            it->second.m_ViewDependentCount = 0;
        }
    }
}

// After the base camera begin, a changed top view rect is sent and marked sent. The camera's clear
// record is aligned in place and applied, and the stencil portal level and the clip-plane count
// start again at 0 for this camera.
void CVisionViewportDx8::BeginCamera(CHmsCamera* camera, SHmsClearRecord& clear)
{
    CVisionViewport::BeginCamera(camera, clear);
    CRenderDevice* device = m_Device.Get();
    if (device == nullptr)
        return;
    if (CHmsViewRect* rect = GetTopViewRect(); rect != nullptr && rect->m_IsChanged)
    {
        device->SetViewport(ToRenderViewport(*rect));
        rect->m_IsChanged = false;
    }
    if (const u32 flags = AlignClearFlags(clear); flags != 0)
        device->Clear(0, nullptr, flags, ClearColorWord(clear), 1.f, 0);
    m_StencilPortalDepth = 0;
    m_ClipPlanesInUse = 0;
}

void CVisionViewportDx8::EndCamera(CHmsCamera*) {}

// The rect's pixels are recomputed first, so a change to its depth range reaches the device. The
// rect is marked sent even when there is no device.
void CVisionViewportDx8::ReapplyViewRect(CHmsViewRect& rect)
{
    RectToPixels(rect);
    if (m_Device)
        m_Device->SetViewport(ToRenderViewport(rect));
    rect.m_IsChanged = false;
}

// Sends only the parts marked changed (view, projection, viewport) and clears each mark after
// sending. It is called again before drawing whenever those stacks may have changed.
void CVisionViewportDx8::ApplyViewState()
{
    CRenderDevice* device = m_Device.Get();
    if (device == nullptr)
        return;
    if (CHmsView* view = GetTopView(); view != nullptr && view->m_IsChanged)
    {
        // The view's mirror parity XOR the projection's X mirror gives the winding. One mirror
        // turns culling to CCW, and two cancel out.
        const bool mirrored = (view->m_MirrorParity != 0) != m_ProjectionMirrorX;
        m_CullMode = mirrored ? Cull_CCW : Cull_CW;
        m_OppositeCullMode = mirrored ? Cull_CW : Cull_CCW;
        device->SetTransform(RenderTransform_View, Dx8RenderMatrix(view->m_Matrix));
        SetRenderStateCached(State_CullMode, m_CullMode);
        view->m_IsChanged = false;
    }
    if (CHmsProjectionMatrix* projection = GetTopProjection();
        projection != nullptr && projection->m_IsChanged)
    {
        // Depth stays off unless there is a depth buffer and the current camera uses z. Then it is
        // W buffering (2) for a perspective frustum when the device uses a W buffer, else Z (1);
        // an ortho frustum, or none, gives 1.
        u32 zEnable = 0;
        const CHmsCamera* camera = GetCurrentCamera();
        if (m_HasDepthBuffer && camera != nullptr && camera->m_UseZBuffer != 0)
        {
            const GmFrustum* frustum = GetTopFrustum();
            const bool perspective = frustum != nullptr && !frustum->IsOrtho();
            zEnable = m_DeviceInfo.m_UseWBuffer && perspective ? 2 : 1;
        }
        SetRenderStateCached(State_ZEnable, zEnable);
        device->SetTransform(RenderTransform_Projection, Dx8RenderMatrix(projection->m_Transposed));
        projection->m_IsChanged = false;
    }
    if (CHmsViewRect* rect = GetTopViewRect(); rect != nullptr && rect->m_IsChanged)
    {
        device->SetViewport(ToRenderViewport(*rect));
        rect->m_IsChanged = false;
    }
}
