// CVisionViewportDx8: the view-dependent shadow textures of a zone, drawn
// for the current camera just before the zone's contents. The casters and
// the light are taken into the camera's post-perspective space and the
// texture fitted there; the record's texture matrix takes a point from that
// space to the texture. Only directional lights have such a form: the
// shadow pass lists no record of a point light in a view-dependent group.
#include "geometry/GmBoxOriented.h"
#include "hms/HmsCorpusLight.h"
#include "hms/HmsZone.h"
#include "light/GxLight.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapAddress.h"
#include "vision/Dx8RenderMatrix.h"
#include "vision/Dx8StateCache.h"
#include "vision/Dx8TextureKeeper.h"
#include "vision/VisionViewportDx8.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr u32 ShadowClearColor = 0x00FFFFFF;
constexpr f32 ParallelTolerance = 0.00001f;

const CDx8TextureKeeper* DeviceTexture(const CMwNodRef<CPlugBitmapAddress>& address)
{
    const CPlugBitmap* bitmap = address ? address->GetBitmap() : nullptr;
    if (bitmap == nullptr || bitmap->m_RendererData == nullptr)
        return nullptr;
    const auto* texture = static_cast<const CDx8TextureKeeper*>(bitmap->m_RendererData);
    return texture->GetTexture() != nullptr ? texture : nullptr;
}

// Column-form product: a applied first, then b.
GmMat4 Then(const GmMat4& a, const GmMat4& b)
{
    GmMat4 out;
    out.SetProduct(a, b);
    return out;
}

GmMat4 IsoMatrix(const GmIso4& iso)
{
    GmMat4 out;
    out.SetIso4(iso);
    return out;
}

// The box of the caster box's corners taken through c, divided by |w|.
GmBox ViewReceiverBox(const GmBox& box, const GmMat4& c)
{
    GmVec3 low{1e30f, 1e30f, 1e30f};
    GmVec3 high{-1e30f, -1e30f, -1e30f};
    for (u32 corner = 0; corner < 8; ++corner)
    {
        const GmVec4 at{box.m_Center.x + ((corner & 1) != 0 ? box.m_HalfSize.x : -box.m_HalfSize.x),
                        box.m_Center.y + ((corner & 2) != 0 ? box.m_HalfSize.y : -box.m_HalfSize.y),
                        box.m_Center.z + ((corner & 4) != 0 ? box.m_HalfSize.z : -box.m_HalfSize.z), 1.f};
        GmVec4 q;
        q.SetTransformed(at, c);
        const f32 w = std::fabs(q.w) > 0.f ? std::fabs(q.w) : 1.f;
        const GmVec3 r{q.x / w, q.y / w, q.z / w};
        low = {std::min(low.x, r.x), std::min(low.y, r.y), std::min(low.z, r.z)};
        high = {std::max(high.x, r.x), std::max(high.y, r.y), std::max(high.z, r.z)};
    }
    GmBox receivers;
    receivers.m_Center = (low + high) * 0.5f;
    receivers.m_HalfSize = (high - low) * 0.5f;
    return receivers;
}

// From the light volume's clip space to the texture: x and y into the
// texels inside the one-texel border, z scaled to the depth texture's bits
// (one bit without it) less the depth bias.
GmMat4 ShadowScaleBias(const CDx8TextureKeeper& color, const CDx8TextureKeeper* depthTexture,
                       f32 depthBiasFactor)
{
    u32 bits = 1;
    if (depthTexture != nullptr)
        bits = ((depthTexture->m_PixelLayout >> 24) & 0x3F) != 0 ? (depthTexture->m_PixelLayout >> 24) & 0x3F
                                                                 : 1;
    const f32 w = static_cast<f32>(color.m_Width);
    const f32 h = static_cast<f32>(color.m_Height);
    const f32 range = static_cast<f32>(std::ldexp(1.0, static_cast<s32>(bits)) - 1.0);
    GmMat4 scaleBias = GmMat4Identity;
    scaleBias.SetRow(0, {(w - 2.f) * -0.5f / w, 0.f, 0.f, 0.5f / w + 0.5f});
    scaleBias.SetRow(1, {0.f, (h - 2.f) * -0.5f / h, 0.f, 0.5f / h + 0.5f});
    scaleBias.SetRow(2, {0.f, 0.f, range, -range * depthBiasFactor * 2.f / (w + h)});
    scaleBias.SetRow(3, {0.f, 0.f, 0.f, 1.f});
    return scaleBias;
}
} // namespace

bool CVisionViewportDx8::ViewShadowLight(const GmMat4& projection, const GmVec3& v, GmVec3& out)
{
    const f32 p00 = projection.m[0];
    const f32 p11 = projection.m[5];
    const f32 p22 = projection.m[10];
    const f32 z = std::fabs(v.z);
    if (z > ParallelTolerance * std::fabs(p00 * v.x) && z > ParallelTolerance * std::fabs(p11 * v.y))
    {
        out = {p00 * v.x / v.z, p11 * v.y / v.z, p22};
        return true;
    }
    out = {p00 * v.x, p11 * v.y, p22 * v.z};
    return false;
}

void CVisionViewportDx8::RenderViewShadows(CHmsZone* zone, CHmsCamera* camera)
{
    TraceDraw(EDx8DrawOp::Other, nullptr, -1, camera);
    CRenderDevice* device = m_Device.Get();
    auto found = m_ZoneShadows.find(zone);
    if (device == nullptr || zone == nullptr || found == m_ZoneShadows.end() || PushRenderTarget() == 0)
        return;
    SDx8ZoneShadows& shadows = found->second;

    // The camera's view state, as the stacks hold it now.
    const CHmsView cameraView = GetTopView() != nullptr ? *GetTopView() : CHmsView{};
    const CHmsFrustum cameraFrustum =
        GetTopFrustumRecord() != nullptr ? *GetTopFrustumRecord() : CHmsFrustum{};
    const GmMat4 p = GetTopProjection() != nullptr ? GetTopProjection()->m_Matrix : GmMat4Identity;
    const GmMat4 c = Then(IsoMatrix(cameraView.m_InverseLocation), p);

    const u32 picking = m_IsPickingPossible;
    m_IsPickingPossible = 0;
    m_DeferredMode = Deferred_DrawNow;
    CHmsView view = cameraView;
    view.m_MirrorParity = 1;
    PushView(view);
    PushFrustum(cameraFrustum);
    PushProjection(CHmsProjectionMatrix{});
    m_CullMode = Cull_CW;
    m_OppositeCullMode = Cull_CCW;
    SetRenderStateCached(State_CullMode, Cull_CW);
    const u32 dither = Dx8StateCache::GetRenderState(RenderState_DitherEnable);
    SetRenderStateCached(State_DitherEnable, 0);
    Dx8StateCache::LockRenderState(RenderState_FogEnable, 0);

    for (const SDx8ShadowCasterGroup& entry : shadows.m_Groups)
    {
        if (entry.m_RecordIndex < 0 ||
            static_cast<size_t>(entry.m_RecordIndex) >= zone->m_FrameShadows.size())
            continue;
        auto* record = dynamic_cast<Dx8ShadowGroupRecord*>(zone->m_FrameShadows[entry.m_RecordIndex]);
        if (record == nullptr || !record->m_IsViewDependent || record->m_Light == nullptr)
            continue;
        const CDx8TextureKeeper* color = DeviceTexture(record->m_ColorTextures[0]);
        if (color == nullptr)
            continue;
        u32 clearFlags = RenderClear_Target;
        if (SetShadowRenderTarget(*record, 0, clearFlags) == 0)
            continue;

        // The light in post-perspective space.
        GmVec3 direction;
        if (!record->m_Light->GetDirection(direction))
            continue;
        GmVec3 v;
        v.SetInverseRotated(direction, cameraView.m_InverseLocation);
        GmVec3 light;
        const bool point = ViewShadowLight(p, v, light);

        // The receivers' box: the caster box's corners through C, divided by |w|.
        const GmBox receivers = ViewReceiverBox(record->m_CasterBox, c);

        // The light's view and volume.
        GmIso4 location = GmIso4Identity;
        if (point)
        {
            const GmVec3 offset = receivers.m_Center - light;
            if (offset.Dot(offset) < 1e-10f)
                continue;
            location.SetLookAtPoint(light, receivers.m_Center, true);
        }
        else
        {
            location.m_Rot.SetFromDir(light, true);
            location.m_Trans = receivers.m_Center;
        }
        GmIso4 inverse;
        inverse.SetInverse(location);
        GmFrustum volume{};
        if (point)
        {
            GmBoxOriented obox;
            obox.SetFromBox(Dx8ShadowVolumeBox(receivers), inverse);
            volume.SetAroundBox(obox);
        }
        else
        {
            GmBox inLight;
            inLight.SetTransformed(receivers, inverse);
            inLight = Dx8ShadowVolumeBox(inLight);
            volume.SetOrtho(inLight);
        }
        // The record keeps its zone-space volume (the receivers are found with
        // it); the post-perspective one lives in its texture matrix.

        // Texture scale and bias, and the matrices.
        const bool depth = record->HasDepthTexture();
        const GmMat4 scaleBias =
            ShadowScaleBias(*color, DeviceTexture(record->m_DepthTextures[0]), m_ShadowDepthBiasFactor);
        GmMat4 volumeProjection;
        volumeProjection.SetProjection(volume, true);
        const GmMat4 lightToVolume = Then(IsoMatrix(inverse), volumeProjection);
        const GmMat4 t = Then(lightToVolume, scaleBias);
        GmMat4 deviceProjection = Then(p, lightToVolume);
        for (u32 column = 0; column < 4; ++column)
            deviceProjection.m[column] = -deviceProjection.m[column];
        record->m_TextureMatrix = Then(p, t);

        CHmsView* top = GetTopView();
        *top = cameraView;
        device->SetTransform(RenderTransform_View, Dx8RenderMatrix(top->m_Matrix));
        top->m_IsChanged = false;
        *m_Frustums.Top() = cameraFrustum;
        CHmsProjectionMatrix* projection = GetTopProjection();
        projection->m_Matrix = deviceProjection;
        projection->m_Transposed.SetTranspose(deviceProjection);
        device->SetTransform(RenderTransform_Projection, Dx8RenderMatrix(projection->m_Transposed));
        projection->m_IsChanged = false;

        // The clear and the depth-only states: with a depth texture its depth
        // (and stencil when the format has it, as the binding says), else the colour.
        if (depth)
        {
            Dx8StateCache::LockRenderState(RenderState_AlphaBlendEnable, 1);
            Dx8StateCache::LockRenderState(RenderState_SrcBlend, RenderBlend_Zero);
            Dx8StateCache::LockRenderState(RenderState_DestBlend, RenderBlend_One);
        }
        device->Clear(0, nullptr, depth ? clearFlags : u32(RenderClear_Target), ShadowClearColor, 1.f, 0);
        if (SetShadowLevelViewport())
        {
            const GxLight* gx = record->m_Light->GetGxLight();
            const GmVec3 strength = gx != nullptr ? gx->m_Color * gx->m_Intensity : GmVec3{};
            m_ForcedShader = m_BuiltinShaders[BuiltinShader_ShadowCaster].Get();
            DrawShadowCasters(entry, true, depth ? m_OppositeCullMode : m_CullMode,
                              ShadowGreyFactor(std::max({strength.x, strength.y, strength.z})));
        }
        if (depth)
        {
            Dx8StateCache::UnlockRenderState(RenderState_AlphaBlendEnable);
            Dx8StateCache::UnlockRenderState(RenderState_SrcBlend);
            Dx8StateCache::UnlockRenderState(RenderState_DestBlend);
        }
    }

    PopView();
    PopFrustum();
    PopProjection();
    m_ForcedShader = nullptr;
    SetRenderStateCached(State_DitherEnable, dither);
    m_IsPickingPossible = picking;
    Dx8StateCache::UnlockRenderState(RenderState_FogEnable);
    PopRenderTarget();
}
