// CVisionViewportDx8: render bitmaps: a camera's view, a mirror's view or the
// faces of a cube map drawn by the viewport into the bitmap's texture, with
// sprites for the zone's specular ball lights.
//
// The view a mirror or cube is seen in is noted on the texture record while
// the frame is drawn (NoteRenderBitmap) and used by the end-of-frame update.
// A camera render whose camera is in no zone is treated as one without a
// camera: nothing is drawn and the render-now bit stays set.
#include "hms/HmsCamera.h"
#include "hms/HmsCorpusLight.h"
#include "hms/HmsZone.h"
#include "light/GxLight.h"
#include "light/GxLightPoint.h"
#include "platform/render/RenderTypes.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapAddress.h"
#include "vision/Dx8Color.h"
#include "vision/Dx8RenderMatrix.h"
#include "vision/Dx8StateCache.h"
#include "vision/Dx8TextureKeeper.h"
#include "vision/VisionViewportDx8.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Corpus buckets of the light emitters and background emitters, light bucket
// of the ball lights.
constexpr u32 EmitterBuckets[3] = {1, 5, 6};
constexpr u32 BallLightBucket = 3;
// Face index 4 of the cube target; in s_FaceRotations entry 4 is the identity rotation, so the
// single frustum view in RenderCubeTexture is drawn into the face whose own rotation adds nothing.
constexpr u32 CubeFaceTarget_PositiveZ = 4;

// x . y (matrices on column vectors).
GmMat4 Times(const GmMat4& x, const GmMat4& y)
{
    GmMat4 out;
    out.SetProduct(y, x);
    return out;
}

GmMat4 Mat4Of(const GmIso4& iso)
{
    GmMat4 out;
    out.SetIso4(iso);
    return out;
}

// The unmirrored projection of a frustum, depths 0 to 1.
GmMat4 ProjectionOf(const GmFrustum& frustum)
{
    GmMat4 out;
    out.SetProjection(frustum, true);
    return out;
}

// Returns null both for a null node and for a node that is not a camera, so callers need only one
// null test.
CHmsCamera* AsCamera(CMwNod* nod)
{
    return nod != nullptr && nod->IsKindOf(CHmsCamera::ClassId) ? static_cast<CHmsCamera*>(nod) : nullptr;
}

// True when any of buckets 1, 5 or 6 exists and holds at least one corpus; buckets past the
// buffer's count are skipped rather than indexed, so a zone with only three buckets answers from
// bucket 1 alone.
bool HasEmitters(CHmsZone& zone)
{
    const CFastBucketBuffer<CHmsCorpus*>& buckets = zone.GetCorpusBuckets();
    for (u32 bucket : EmitterBuckets)
        if (bucket < buckets.GetBucketCount() && buckets.GetBucketSize(bucket) != 0)
            return true;
    return false;
}

// Six 3x3 rotations, one per cube face, read by index through CubeFaceRotation; entry 4 is the
// identity and entry 5 a half turn that negates x and z.
const GmMat3 s_FaceRotations[6] = {
    {{0.f, 0.f, 1.f, 0.f, 1.f, 0.f, -1.f, 0.f, 0.f}}, {{0.f, 0.f, -1.f, 0.f, 1.f, 0.f, 1.f, 0.f, 0.f}},
    {{1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, -1.f, 0.f}}, {{1.f, 0.f, 0.f, 0.f, 0.f, -1.f, 0.f, 1.f, 0.f}},
    {{1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f}},  {{-1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, -1.f}},
};
} // namespace

const GmMat3& CVisionViewportDx8::CubeFaceRotation(u32 face)
{
    // Any index wraps, so face 7 gives rotation 1.
    return s_FaceRotations[face % 6];
}

// Camera-through bitmaps are skipped because they draw from their own camera; for the others each
// call overwrites the record, so when a bitmap is seen several times in a frame the last drawing's
// view, corpus and address are the ones used at the frame's end.
void CVisionViewportDx8::NoteRenderBitmap(CPlugBitmap& bitmap, CPlugBitmapAddress* address,
                                          const CHmsModelState* model)
{
    const SPlugBitmapRender* settings = bitmap.GetRenderRecord();
    CDx8TextureKeeper* record = GetTextureRecord(&bitmap);
    if (settings == nullptr || record == nullptr || settings->GetThrough() == Through_Camera)
        return;
    if (m_CurrentCamera == nullptr || m_CurrentZone == nullptr)
    {
        // Drawn outside a camera's zone: no view to draw the bitmap from
        // (and none kept from an earlier frame).
        record->m_RenderZone = nullptr;
        record->m_RenderCamera = nullptr;
        record->m_RenderCorpus = nullptr;
        record->m_RenderAddress = nullptr;
        return;
    }
    record->m_RenderZone = m_CurrentZone;
    record->m_RenderCamera = m_CurrentCamera;
    record->m_RenderCorpus = m_CurrentCorpus;
    record->m_RenderAddress = address;
    if (settings->GetThrough() == Through_CubeFaces)
    {
        // The cube's centre is taken into world space through the given model, else the top of the
        // model stack, else identity; RenderCubeTexture places every face's view at this point.
        const CHmsModelState* drawn = model != nullptr ? model : GetTopModel();
        record->m_RenderCenter.SetTransformed(settings->m_Center,
                                              drawn != nullptr ? drawn->m_WorldLocation : GmIso4Identity);
    }
}

// Removes only the first match, swapping the last entry into its slot, so list order is not kept;
// this pairs with the single Add made by each render function. A null corpus is ignored.
void CVisionViewportDx8::RemoveMirrorCorpus(CHmsCorpus* corpus)
{
    if (corpus == nullptr)
        return;
    CFastBuffer<CHmsCorpus*>& mirrors = GetExcludedCorpuses();
    for (u32 i = 0; i < mirrors.GetCount(); ++i)
        if (mirrors[i] == corpus)
        {
            mirrors[i] = mirrors[mirrors.GetCount() - 1];
            mirrors.RemoveLast();
            return;
        }
}

// Builds the mirror's frustum and location in the settings. The aspect comes from the box half
// sizes of an orthographic camera or the slope ratio of a perspective one: slopes 1.2 and 0.9 give
// 1.333. The result is a perspective frustum in both cases, using the camera's near and far
// depths.
void CVisionViewportDx8::ComputeMirrorView(SPlugBitmapRender& settings, const CHmsCamera& camera,
                                           const CHmsZone* zone)
{
    const GmFrustum& frustum = camera.m_Frustum;
    f32 aspect;
    f32 nearZ;
    f32 farZ;
    if (frustum.IsOrtho())
    {
        const GmBox box = frustum.GetBox();
        aspect = box.m_HalfSize.x / box.m_HalfSize.y;
        nearZ = box.m_Center.z - box.m_HalfSize.z;
        farZ = box.m_Center.z + box.m_HalfSize.z;
    }
    else
    {
        aspect = frustum.m_MaxSlopeX / frustum.m_MaxSlopeY;
        nearZ = frustum.m_Near;
        farZ = frustum.m_Far;
    }
    // A zero y extent gives an infinite aspect and 0/0 gives NaN; both fall back to a square
    // frustum.
    if (!std::isfinite(aspect))
        aspect = 1.f;
    settings.m_Frustum.SetPerspective(-aspect, -1.f, aspect, 1.f, nearZ, farZ);
    GmIso4 mirror = camera.GetLocation();
    // A forced zone reflects the camera in its own mirror plane; otherwise the plane through the
    // origin with normal +y is used.
    if (zone != nullptr && zone->m_MirrorRenderIsForced != 0)
        mirror.Reflect(zone->m_MirrorRenderPoint, zone->GetMirrorNormal());
    else
        mirror.Reflect({0.f, 0.f, 0.f}, {0.f, 1.f, 0.f});
    settings.m_Location = mirror;
}

// Gives the texture-coordinate transform for the mirror surface. It applies the rotation from
// mirror axes to camera axes (camera rotation times the transposed mirror rotation), then the
// mirror projection, then the scale. Reading the scale's rows as written, u = -0.5x + 0.5w and v =
// -0.5y + 0.5w, so x = w maps to u = 0 and x = -w maps to u = 1.
GmMat4 CVisionViewportDx8::MirrorUVMapping(const GmIso4& mirror, const GmIso4& camera,
                                           const GmMat4& projection)
{
    GmMat3 mirrorToCamera = mirror.m_Rot;
    mirrorToCamera.Transpose();
    GmIso4 r = GmIso4Identity;
    r.m_Rot.SetProduct(camera.m_Rot, mirrorToCamera);
    const GmMat4 scale{
        {-0.5f, 0.f, 0.f, 0.5f, 0.f, -0.5f, 0.f, 0.5f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f}};
    GmMat4 t = Times(Times(scale, projection), Mat4Of(r));
    // Copies entries 12 to 15 over 8 to 11, so the third output equals w; a projective lookup
    // dividing by that coordinate then gets u/w and v/w.
    for (u32 c = 0; c < 4; ++c)
        t.m[8 + c] = t.m[12 + c];
    return t;
}

// Adds one quad per specular light in the ball-light bucket, centred on its projected position. A
// negative halfWidth means: use the point light's flare radius, or 0 for other light kinds. The
// height is the width times stretch, and both are divided by w, so sprites shrink with distance:
// hw 5 at w 10 gives a half width of 0.5.
void CVisionViewportDx8::DrawMirrorLightSprites(CHmsZone& zone, const GmMat4& viewProjection, f32 halfWidth,
                                                f32 stretch, f32 zmin)
{
    const CFastBucketBuffer<CHmsCorpusLight*>& lights = zone.GetLightBuckets();
    if (BallLightBucket >= lights.GetBucketCount())
        return;
    const u32 count = lights.GetBucketSize(BallLightBucket);
    // Space is asked for every light in the bucket; lights skipped below simply add no quad. A
    // zero from BeginQuads ends the call with nothing drawn.
    if (count == 0 || BeginQuads(count) == 0)
        return;
    constexpr f32 uv[4] = {0.f, 0.f, 1.f, 1.f};
    for (u32 i = 0; i < count; ++i)
    {
        const CHmsCorpusLight* corpusLight =
            const_cast<CFastBucketBuffer<CHmsCorpusLight*>&>(lights).GetElement(BallLightBucket, i);
        const GxLight* light = corpusLight != nullptr ? corpusLight->GetGxLight() : nullptr;
        if (light == nullptr || !light->HasFlag(GxLight::Flag_DoSpecular))
            continue;
        const GmVec3& at = corpusLight->GetLocation().m_Trans;
        GmVec4 p{at.x, at.y, at.z, 1.f};
        p.Transform(viewProjection);
        // A light behind the view would be turned over by the division.
        if (!(p.w > zmin) || !(p.w > 0.f))
            continue;
        f32 hw = halfWidth;
        if (hw < 0.f)
            hw = light->IsKindOf(GxLightPoint::ClassId)
                     ? static_cast<const GxLightPoint*>(light)->m_FlareRadius
                     : 0.f;
        const f32 hh = hw * stretch;
        const f32 rect[4] = {(p.x - hw) / p.w, (p.y - hh) / p.w, (p.x + hw) / p.w, (p.y + hh) / p.w};
        const GmVec3& c = light->m_Color;
        // Alpha is forced to 0xFF, with red packed in bits 16 to 23, green in bits 8 to 15 and
        // blue in bits 0 to 7.
        AddQuad(0xFF000000u | Dx8ColorByte(c.x) << 16 | Dx8ColorByte(c.y) << 8 | Dx8ColorByte(c.z), rect,
                p.z / p.w, p.w, uv);
    }
    // Without its system file the flare bitmap is missing: untextured sprites.
    if (CPlugBitmap* flare = m_BuiltinBitmaps[BuiltinBitmap_Flare].Get())
        SetTexture(flare, 0);
    else
        Dx8StateCache::SetStageTexture(nullptr, 0);
    FlushQuads(&m_StateSets[StateSet_Flares]);
}

// Draws a camera-through bitmap from its settings' camera, or a mirror from the view noted by
// NoteRenderBitmap. The noted corpus is put on the excluded list for the call, and every return
// after the Add removes it again.
void CVisionViewportDx8::RenderCameraTexture(CPlugBitmap* bitmap, SPlugBitmapRender* settings,
                                             CPlugTree* const* trees, u32 treeCount)
{
    if (bitmap == nullptr || !m_Device)
        return;
    // A bitmap with no renderer data yet is added before its texture record is looked up.
    if (bitmap->m_RendererData == nullptr)
        BitmapAdd(bitmap);
    CDx8TextureKeeper* record = GetTextureRecord(bitmap);
    if (settings == nullptr)
        settings = bitmap->GetRenderRecord();
    if (record == nullptr || settings == nullptr)
        return;
    CRenderDevice* device = m_Device.Get();
    const u32 flags = settings->m_Flags;
    const bool useZ = (flags & SPlugBitmapRender::Flag_UseZBuffer) != 0;
    SetRenderTargetTexture(bitmap, 0, useZ);
    CHmsCorpus* corpus = record->m_RenderCorpus;
    if (corpus != nullptr)
        GetExcludedCorpuses().Add(corpus);
    // 2 enables W-buffering and 1 plain Z-buffering, as in the Direct3D 8 Z-enable values.
    const u32 zEnable = m_DeviceInfo.m_UseWBuffer ? 2 : 1;
    SHmsClearRecord noClear{0, 0, 0, 0.f, 0.f, 0.f, 0.f};

    if (settings->GetThrough() == Through_Camera)
    {
        CHmsCamera* camera = AsCamera(settings->m_Camera);
        if (camera == nullptr || camera->GetZone() == nullptr)
        {
            RemoveMirrorCorpus(corpus);
            return;
        }
        // Mirroring the projection in Y reverses triangle winding, so the cull modes are swapped:
        // CCW is culled when flipped and CW otherwise.
        const bool flip = (flags & Render_Flip) != 0;
        m_ProjectionMirrorY = flip;
        SetRenderTextureView(device, camera->GetLocation(), camera->GetInverseLocation(), camera->GetFrustum());
        m_CullMode = flip ? Cull_CCW : Cull_CW;
        m_OppositeCullMode = flip ? Cull_CW : Cull_CCW;
        SetRenderStateCached(State_CullMode, m_CullMode);
        SetRenderStateCached(State_ZEnable, zEnable);
        if ((flags & Render_ClearFirst) != 0)
        {
            // The target is cleared whenever ClearFirst is set; depth is cleared only when the Z
            // buffer is used and ClearDepth is also set.
            const u32 clearFlags =
                RenderClear_Target |
                (useZ && (flags & Render_ClearDepth) != 0 ? GetClearFlags(false, true, false) : 0u);
            device->Clear(0, nullptr, clearFlags, settings->m_ClearColor, 1.f, 0);
        }
        CHmsViewRect* rect = GetTopViewRect();
        // Insets the viewport by one pixel on every side: a 256x256 device draws into 254x254 at
        // (1,1). The size test keeps the inner width and height positive.
        if ((flags & Render_Border) != 0 && rect != nullptr && m_DeviceInfo.m_Width > 2 &&
            m_DeviceInfo.m_Height > 2)
        {
            rect->m_Left = 1;
            rect->m_Top = 1;
            rect->m_Width = m_DeviceInfo.m_Width - 2;
            rect->m_Height = m_DeviceInfo.m_Height - 2;
            rect->m_MinDepth = 0.f;
            rect->m_MaxDepth = 1.f;
            PixelsToRect(*rect);
            ComputeRectTransform(*rect, rect->m_X0, rect->m_Y0, rect->m_X1, rect->m_Y1);
            device->SetViewport({1, 1, rect->m_Width, rect->m_Height, 0.f, 1.f});
            rect->m_IsChanged = false;
        }
        // A no-clear record is passed because any clearing was already done on the device above.
        BeginCamera(camera, noClear);
        // Saved because the tree path forces immediate drawing; it is restored after both paths.
        const u32 deferred = m_DeferredMode;
        if (trees != nullptr && treeCount != 0)
        {
            // Given trees, these are drawn directly under a single fresh model placed at the
            // camera, with mask and select zero, instead of walking the zone.
            m_Mask = 0;
            m_SelectFlag = 0;
            m_DeferredMode = Deferred_DrawNow;
            m_CurrentCorpus = nullptr;
            CHmsModelState& model = m_Models.SetOnly(CHmsModelState());
            model.m_CameraLocation = camera->GetInverseLocation();
            UpdateModel(model);
            for (u32 i = 0; i < treeCount; ++i)
                if (trees[i] != nullptr)
                    RenderTreeRecursive(trees[i]);
        }
        else
        {
            // The select bits are limited to the mask: mask 0x05 with select bits 0x07 gives
            // select 0x05.
            const u32 mask = (flags >> Render_MaskShift) & 0xFF;
            m_Mask = static_cast<u8>(mask);
            m_SelectFlag = static_cast<u8>(((flags >> Render_SelectShift) & 0xFF) & mask);
            RenderZoneRecursive(camera->GetZone());
        }
        m_DeferredMode = deferred;
        EndCamera(camera);
        // Reset so later drawing in the frame is not mirrored.
        m_ProjectionMirrorY = false;
    }
    else
    {
        CHmsCamera* camera = record->m_RenderCamera;
        CHmsZone* zone = record->m_RenderZone;
        CPlugBitmapAddress* address = record->m_RenderAddress;
        if (camera == nullptr || zone == nullptr || address == nullptr)
        {
            RemoveMirrorCorpus(corpus);
            return;
        }
        // The view is recomputed each time for a forced zone; otherwise it is computed once and
        // then kept in the settings across frames.
        if (zone->m_MirrorRenderIsForced != 0 || (settings->m_RendererState0 & Render_MirrorComputed) == 0)
            ComputeMirrorView(*settings, *camera, zone);
        settings->m_RendererState0 |= Render_MirrorComputed;
        m_ProjectionMirrorX = true;
        const GmIso4 mirror = settings->m_Location;
        GmIso4 mirrorInverse;
        mirrorInverse.SetInverse(mirror);
        const GmMat4 mirrorProjection = ProjectionOf(settings->m_Frustum);
        const GmMat4 viewProjection = Times(mirrorProjection, Mat4Of(mirrorInverse));
        // The surface's texture coordinates are mapped through the mirror projection, so the
        // surface samples the drawn image where it is seen.
        if (GmMat4* uv = address->GetTexCoordTransfoMat4())
            *uv = MirrorUVMapping(mirror, camera->GetLocation(), mirrorProjection);
        // The mirror path always clears the target, and also the depth when the Z buffer is used.
        device->Clear(0, nullptr, RenderClear_Target | (useZ ? GetClearFlags(false, true, false) : 0u),
                      settings->m_ClearColor, 1.f, 0);
        // Scales the sprite height: m = 0.5 gives a stretch of 1 + 4 * 0.5 = 3.
        const f32 m = std::fabs(mirror.m_Rot.m[4]);
        // LightOnly skips drawing the zone, but the light sprites are still added.
        if ((flags & SPlugBitmapRender::Flag_LightOnly) == 0)
        {
            SetRenderTextureView(device, mirror, mirrorInverse, settings->m_Frustum);
            m_CullMode = Cull_CCW;
            m_OppositeCullMode = Cull_CW;
            SetRenderStateCached(State_CullMode, m_CullMode);
            SetRenderStateCached(State_ZEnable, zEnable);
            BeginCamera(camera, noClear);
            RenderZoneRecursive(zone);
            EndCamera(camera);
        }
        DrawMirrorLightSprites(*zone, viewProjection, 5.f, 1.f + 4.f * m, -std::numeric_limits<f32>::max());
    }
    RemoveMirrorCorpus(corpus);
    // Cleared only when drawing reached this point; the early returns above leave it set.
    settings->SetFlag(SPlugBitmapRender::Flag_RenderNow, false);
}

// A frustum-through bitmap is drawn once, mirror-style, into face 4. Any other kind renders cube
// faces around the noted centre, resuming at the record's next face. Picking is turned off for the
// call and restored afterwards.
void CVisionViewportDx8::RenderCubeTexture(CPlugBitmap* bitmap)
{
    CDx8TextureKeeper* record = GetTextureRecord(bitmap);
    SPlugBitmapRender* settings = bitmap != nullptr ? bitmap->GetRenderRecord() : nullptr;
    if (record == nullptr || settings == nullptr || !m_Device)
        return;
    CRenderDevice* device = m_Device.Get();
    const u32 picking = m_IsPickingPossible;
    m_IsPickingPossible = 0;
    m_ProjectionMirrorX = false;
    CHmsCorpus* corpus = record->m_RenderCorpus;
    if (corpus != nullptr)
        GetExcludedCorpuses().Add(corpus);
    CHmsZone* zone = record->m_RenderZone;
    CHmsCamera* camera = record->m_RenderCamera;
    const u32 flags = settings->m_Flags;
    const bool useZ = (flags & SPlugBitmapRender::Flag_UseZBuffer) != 0;
    const u32 zEnable = m_DeviceInfo.m_UseWBuffer ? 2 : 1;

    if (zone != nullptr && settings->GetThrough() == Through_Frustum)
    {
        // Without a noted camera, the location and frustum already in the settings are used.
        if (camera != nullptr &&
            (zone->m_MirrorRenderIsForced != 0 || (settings->m_RendererState0 & Render_MirrorComputed) == 0))
            ComputeMirrorView(*settings, *camera, zone);
        settings->m_RendererState0 |= Render_MirrorComputed;
        CHmsView& view = m_Views.SetOnly(CHmsView());
        view.m_Location = settings->m_Location;
        view.m_InverseLocation.SetInverse(settings->m_Location);
        UpdateView(view);
        CHmsFrustum& frustum = m_Frustums.SetOnly(CHmsFrustum());
        frustum.Set(settings->m_Frustum, &view.m_Location);
        CHmsProjectionMatrix& projection = m_Projections.SetOnly(CHmsProjectionMatrix());
        UpdateProjection(projection, frustum);
        // Computed before the X-mirrored projection is rebuilt, so the sprites are placed with the
        // unmirrored projection.
        const GmMat4 viewProjection = Times(projection.m_Matrix, Mat4Of(view.m_InverseLocation));

        SetRenderTargetCubeFace(bitmap, CubeFaceTarget_PositiveZ, useZ);
        device->Clear(0, nullptr, RenderClear_Target | (useZ ? GetClearFlags(false, true, false) : 0u),
                      settings->m_ClearColor, 1.f, 0);
        f32 zmin = 0.f;
        f32 zmax = 0.f;
        frustum.m_Frustum.GetDepths(zmin, zmax);
        // Half the stretch of the camera-texture mirror: m = 0.5 gives 2.
        const f32 stretch = 1.f + 2.f * std::fabs(settings->m_Location.m_Rot.m[4]);
        // The zone is drawn only when it holds emitters, but the light sprites are drawn either
        // way.
        if (HasEmitters(*zone))
        {
            m_ProjectionMirrorX = true;
            UpdateProjection(projection, frustum);
            device->SetTransform(RenderTransform_View, Dx8RenderMatrix(view.m_Matrix));
            device->SetTransform(RenderTransform_Projection, Dx8RenderMatrix(projection.m_Transposed));
            view.m_IsChanged = false;
            projection.m_IsChanged = false;
            m_CullMode = Cull_CCW;
            m_OppositeCullMode = Cull_CW;
            SetRenderStateCached(State_CullMode, m_CullMode);
            // LightOnly limits the zone's drawing to emitters; the flag is reset right after.
            m_IsEmittersOnly = (flags & SPlugBitmapRender::Flag_LightOnly) != 0;
            RenderZoneRecursive(zone);
            m_IsEmittersOnly = false;
        }
        DrawMirrorLightSprites(*zone, viewProjection, -1.f, stretch, zmin);
    }
    else if (zone != nullptr)
    {
        GmFrustum cube{};
        cube.SetPerspective(-1.f, -1.f, 1.f, 1.f, settings->m_CubeNear, settings->m_CubeFar);
        // RenderNow refreshes all six faces. Otherwise m_FaceCount, capped at 6, sets how many
        // faces this call draws: with a count of 2, a full cube takes three calls, continuing from
        // m_NextCubeFace.
        const u32 count =
            settings->HasFlag(SPlugBitmapRender::Flag_RenderNow) ? 6u : std::min(settings->m_FaceCount, 6u);
        for (u32 i = 0; i < count; ++i)
        {
            // One record each: the zone's drawing may grow the stacks.
            const u32 face = record->m_NextCubeFace % 6;
            SetRenderTargetCubeFace(bitmap, face, true);
            CHmsView& view = m_Views.SetOnly(CHmsView());
            view.m_Location.SetRotationTranslation(CubeFaceRotation(face), record->m_RenderCenter);
            view.m_InverseLocation.SetInverse(view.m_Location);
            UpdateView(view);
            device->SetTransform(RenderTransform_View, Dx8RenderMatrix(view.m_Matrix));
            view.m_IsChanged = false;
            CHmsFrustum& frustum = m_Frustums.SetOnly(CHmsFrustum());
            frustum.Set(cube, &view.m_Location);
            CHmsProjectionMatrix& projection = m_Projections.SetOnly(CHmsProjectionMatrix());
            UpdateProjection(projection, frustum);
            m_CullMode = Cull_CCW;
            m_OppositeCullMode = Cull_CW;
            SetRenderStateCached(State_CullMode, m_CullMode);
            device->SetTransform(RenderTransform_Projection, Dx8RenderMatrix(projection.m_Transposed));
            SetRenderStateCached(State_ZEnable, zEnable);
            projection.m_IsChanged = false;
            SHmsClearRecord clear{1, 1, 0, 0.f, 0.f, 0.f, 0.f};
            BeginCamera(nullptr, clear);
            RenderZoneRecursive(zone);
            EndCamera(nullptr);
            // Stored per face, so the next call resumes after the last face drawn.
            record->m_NextCubeFace = (face + 1) % 6;
        }
    }
    // Left set on exit whatever its value was on entry.
    m_ProjectionMirrorX = true;
    m_IsPickingPossible = picking;
    RemoveMirrorCorpus(corpus);
    settings->SetFlag(SPlugBitmapRender::Flag_RenderNow, false);
}

// Replaces the view, frustum and projection stacks with single entries and sends both matrices to
// the device. Each entry is then marked unchanged so later updates do not send them again. The
// shader and state memos are forgotten so later settings are not skipped as already set.
void CVisionViewportDx8::SetRenderTextureView(CRenderDevice* device, const GmIso4& location,
                                              const GmIso4& inverse, const GmFrustum& frustumSettings)
{
    CHmsView& view = m_Views.SetOnly(CHmsView());
    view.m_Location = location;
    view.m_InverseLocation = inverse;
    UpdateView(view);
    device->SetTransform(RenderTransform_View, Dx8RenderMatrix(view.m_Matrix));
    view.m_IsChanged = false;
    // The top view rect is also marked unchanged, as the border step in RenderCameraTexture does
    // after setting its own viewport.
    if (CHmsViewRect* rect = GetTopViewRect())
        rect->m_IsChanged = false;
    CHmsFrustum& frustum = m_Frustums.SetOnly(CHmsFrustum());
    frustum.Set(frustumSettings, &view.m_Location);
    CHmsProjectionMatrix& projection = m_Projections.SetOnly(CHmsProjectionMatrix());
    UpdateProjection(projection, frustum);
    device->SetTransform(RenderTransform_Projection, Dx8RenderMatrix(projection.m_Transposed));
    projection.m_IsChanged = false;
    ForgetShaderMemo();
    ForgetStateMemos();
}
