// CVisionViewportDx8: the overlay zones drawn over the cameras: each in its
// own rectangle of the screen, without fog or culling, with depth only
// when it asks for it, under the default view and projection, its corpuses
// drawn at once; the picker's point is turned into the pick ray of the
// overlay that contains it.
#include "hms/HmsCorpus.h"
#include "hms/HmsPicker.h"
#include "hms/HmsZoneOverlay.h"
#include "platform/render/RenderTypes.h"
#include "vision/Dx8Color.h"
#include "vision/Dx8RenderMatrix.h"
#include "vision/Dx8StateCache.h"
#include "vision/VisionViewportDx8.h"

#include <algorithm>

namespace
{
enum : u32
{
    Cull_None = 1,
    ZBuffer_Off = 0,
    ZBuffer_On = 1,
    ZBuffer_W = 2,
};
} // namespace

void CVisionViewportDx8::ComputeOverlayRect(const CHmsZoneOverlay& overlay, f32 aspect, f32 r[4])
{
    overlay.GetRectForRatio(aspect, r);
    if (!overlay.m_IsFixedRatio)
        return;
    // Back onto the screen by the overflow, then clamped.
    const f32 dx = std::max(r[2] - 1.f, 0.f) + std::min(r[0] + 1.f, 0.f);
    const f32 dy = std::max(r[3] - 1.f, 0.f) + std::min(r[1] + 1.f, 0.f);
    r[0] = std::max(r[0] - dx, -1.f);
    r[1] = std::max(r[1] - dy, -1.f);
    r[2] = std::min(r[2] - dx, 1.f);
    r[3] = std::min(r[3] - dy, 1.f);
}

void CVisionViewportDx8::RenderOverlays(const CFastBuffer<CHmsZoneOverlay*>& overlays)
{
    CRenderDevice* device = m_Device.Get();
    if (device == nullptr)
        return;
    ForgetShaderMemo();
    const u32 cullMode = Dx8StateCache::GetRenderState(RenderState_CullMode);
    SetRenderStateCached(RenderState_CullMode, Cull_None);

    // The default view (identity) and projection (the unit box, through the
    // screen pass's mirror flags) of the abstract viewport.
    device->SetTransform(RenderTransform_View, Dx8RenderMatrix(GetDefaultView().m_Matrix));
    device->SetTransform(RenderTransform_Projection, Dx8RenderMatrix(GetDefaultProjection().m_Transposed));

    Dx8StateCache::LockRenderState(RenderState_FogEnable, 0);
    const u32 z0 = m_DeviceInfo.m_UseWBuffer ? ZBuffer_W : ZBuffer_On;
    const f32 aspect = m_DeviceInfo.m_Height != 0
                           ? static_cast<f32>(m_DeviceInfo.m_Width) / static_cast<f32>(m_DeviceInfo.m_Height)
                           : 1.f;
    if (m_ViewRects.empty())
        m_ViewRects.Push(CHmsViewRect{});
    m_DeferredMode = Deferred_DrawNow;

    for (CHmsZoneOverlay* overlay : overlays)
    {
        if (overlay == nullptr)
            continue;
        m_CurrentOverlay = overlay;
        CHmsViewRect& rect = m_ViewRects.front();
        f32 r[4];
        ComputeOverlayRect(*overlay, aspect, r);
        rect.m_X0 = r[0];
        rect.m_Y0 = r[1];
        rect.m_X1 = r[2];
        rect.m_Y1 = r[3];
        m_RectAspect = (r[2] - r[0]) * aspect / (r[3] - r[1]);
        ComputeRectTransform(rect, r[0], r[1], r[2], r[3]);
        RectToPixels(rect);
        device->SetViewport(
            {rect.m_Left, rect.m_Top, rect.m_Width, rect.m_Height, rect.m_MinDepth, rect.m_MaxDepth});
        rect.m_IsChanged = false;

        SetRenderStateCached(RenderState_ZEnable, overlay->m_UseZBuffer != 0 ? z0 : ZBuffer_Off);

        const CHmsZoneOverlay::SClear& settings = overlay->m_Clear;
        SHmsClearRecord clear{settings.m_ClearColor, settings.m_ClearDepth, settings.m_ClearStencil,
                              settings.m_Red,        settings.m_Green,      settings.m_Blue,
                              settings.m_Alpha};
        if (const u32 flags = AlignClearFlags(clear); flags != 0)
            device->Clear(0, nullptr, flags,
                          Dx8ColorWord(clear.m_Red, clear.m_Green, clear.m_Blue, clear.m_Alpha), 1.f, 0);

        const CHmsPicker* picker = GetPicker();
        if (picker != nullptr && picker->m_IsEnabled != 0)
        {
            const GmVec2 p = picker->m_InputPosInViewport;
            m_IsPickInRect = r[0] < p.x && p.x < r[2] && r[1] < p.y && p.y < r[3];
            if (m_IsPickInRect)
            {
                m_PickPoint = Mat2MulVec2(rect.m_Transform2D.m_Rot.m, p) + rect.m_Transform2D.m_Trans;
                m_PickRayPos.Set(m_PickPoint.x, m_PickPoint.y, -1.f);
                m_PickRayDir.Set(0.f, 0.f, 1.f);
            }
        }

        CFastBucketBuffer<CHmsCorpus*>& corpuses = overlay->GetCorpusBuckets();
        for (u32 i = 0; i < corpuses.GetCount(); ++i)
            DrawCorpus(corpuses.GetData()[i]);
    }

    UnlockRenderState(RenderState_FogEnable);
    SetRenderStateCached(RenderState_ZEnable, z0);
    SetRenderStateCached(RenderState_CullMode, cullMode);
}
