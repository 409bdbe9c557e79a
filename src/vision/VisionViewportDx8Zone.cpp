// CVisionViewportDx8: one zone of a camera drawn in its fixed order of
// passes: lights and fog, the corpuses queued in the sorted draw lists,
// the shadow receivers, the background following the camera, the cube
// projectors, the translucent and late custom geometry without depth
// writes, the fog planes and the lens flares. The corpuses are drawn by
// CHmsViewport's corpus drawing (RenderCorpus, and RenderZoneStaticTree for
// the static part once the static items are optimised), which hands their
// trees to RenderTree; also the static-item switch.
#include "hms/HmsCamera.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "hms/HmsZone.h"
#include "platform/render/RenderTypes.h"
#include "vision/Dx8StateCache.h"
#include "vision/VisionViewportDx8.h"

#include <bit>

namespace
{
constexpr u32 FogMode_None = 0;

// The lens flares of a zone's ball lights, kept from frame to frame with
// the zone (which deletes it).
class CZoneFlareCache : public CHmsZoneCacheObject
{
public:
    std::vector<SVisionLensFlare> m_Flares;
};

std::vector<SVisionLensFlare>& ZoneFlares(CHmsZone& zone)
{
    std::vector<CHmsZoneCacheObject*>& cache = zone.m_RendererObjects[0];
    for (CHmsZoneCacheObject* object : cache)
        if (auto* flares = dynamic_cast<CZoneFlareCache*>(object))
            return flares->m_Flares;
    auto* flares = new CZoneFlareCache;
    cache.push_back(flares);
    return flares->m_Flares;
}

u32 FloatBits(f32 value)
{
    return std::bit_cast<u32>(value);
}

// The far distance of a frustum: the far plane, or the box's largest z.
f32 FrustumFar(const GmFrustum& frustum)
{
    if (!frustum.IsOrtho())
        return frustum.m_Far;
    const GmBox box = frustum.GetBox();
    return box.m_Center.z + box.m_HalfSize.z;
}

u32 ColorByte(f32 channel)
{
    return static_cast<u32>(static_cast<s64>(channel * 255.f)) & 0xFF;
}
} // namespace

void CVisionViewportDx8::RenderZone(CHmsZone* zone)
{
    if (zone == nullptr)
        return;
    m_CurrentZone = zone;
    ForgetShaderMemo();
    if (CHmsCamera* camera = GetCurrentCamera(); camera != nullptr && CountViewShadows(zone) != 0)
        RenderViewShadows(zone, camera);
    ApplyViewState();
    if (m_IsPortalSeeThrough)
        if (CRenderDevice* device = m_Device.Get())
            device->Clear(0, nullptr, RenderClear_Target, 0xFF000000u, 1.f, 0);
    // Through the operation table: a derived viewport may draw the contents its own way.
    RenderZoneContents(zone);
    m_ProjectorQueues.clear();
}

void CVisionViewportDx8::RenderZoneContents(CHmsZone* zone)
{
    m_CurrentZone = zone;
    // 1. Lights, the ambient light allowed.
    m_ZoneLightBuckets = {};
    CFastBucketBuffer<CHmsCorpusLight*>& lights = zone->GetLightBuckets();
    for (u32 bucket = 0; bucket < lights.GetBucketCount() && bucket < SHmsLightBuckets::BucketCount; ++bucket)
        for (u32 i = 0; i < lights.GetBucketSize(bucket); ++i)
            m_ZoneLightBuckets.m_Buckets[bucket].push_back(lights.GetElement(bucket, i));
    SetZoneLights(&m_ZoneLightBuckets, true);

    // 2-3. The zone's fog.
    m_ZoneFog = zone;
    ApplyZoneFog(*zone);

    // 4. Nothing queued yet.
    ClearDrawLists();
    ResetZoneMemo();

    CFastBucketBuffer<CHmsCorpus*>& buckets = zone->GetCorpusBuckets();
    auto bucketRange = [&](u32 first, u32 last)
    {
        const u32 start = buckets.GetBucketStart(first);
        const u32 end = buckets.GetBucketStart(last) + buckets.GetBucketSize(last);
        DrawCorpusRange(zone, start, end - start);
    };
    if (m_IsEmittersOnly)
    {
        // 5. Light emitters only, drawn at once.
        m_DeferredMode = Deferred_DrawNow;
        bucketRange(EHmsCorpusCategory_BackgroundEmitter, EHmsCorpusCategory_BackgroundEmitter);
        bucketRange(EHmsCorpusCategory_StaticEmitter, EHmsCorpusCategory_StaticEmitter);
        bucketRange(EHmsCorpusCategory_MovableEmitter, EHmsCorpusCategory_MovableEmitter);
    }
    else
    {
        // 6. The corpuses into the draw lists.
        m_DeferredMode = Deferred_Queue;
        if (m_AreStaticItemOptimized != 0)
        {
            RenderStaticItems(zone);
            bucketRange(EHmsCorpusCategory_PortalCarrier, EHmsCorpusCategory_MovableEmitter);
        }
        else
            bucketRange(EHmsCorpusCategory_Static, EHmsCorpusCategory_MovableEmitter);

        // 7. The opaque part of the lists.
        m_DeferredMode = Deferred_DrawNow;
        FlushCustomList(m_CustomLists[0]);
        FlushOpaqueList(m_OpaqueList);
        DrawShadowReceivers();
        FlushCustomList(m_CustomLists[1]);

        // 8. The background follows the camera horizontally.
        const CHmsView* view = GetTopView();
        const u32 start = buckets.GetBucketStart(EHmsCorpusCategory_BackgroundEmitter);
        const u32 end = buckets.GetBucketStart(EHmsCorpusCategory_Background) +
                        buckets.GetBucketSize(EHmsCorpusCategory_Background);
        for (u32 i = start; i < end; ++i)
        {
            CHmsCorpus* corpus = buckets.GetData()[i];
            if (view != nullptr)
            {
                GmIso4 location = corpus->GetLocation();
                location.m_Trans.x = view->m_Location.m_Trans.x;
                location.m_Trans.z = view->m_Location.m_Trans.z;
                corpus->SetLocation(location);
            }
            DrawCorpus(corpus);
        }

        // 9. Nothing below is fogged.
        if (!Dx8StateCache::IsRenderStateLocked(RenderState_FogEnable))
            Dx8StateCache::LockRenderState(RenderState_FogEnable, 0);

        // 10. Cube projectors, never picked.
        const u32 picking = m_IsPickingPossible;
        m_IsPickingPossible = 0;
        RenderCubeProjectors(zone);
        m_IsPickingPossible = picking;

        // 11. Translucent and late custom geometry without depth writes.
        SetRenderStateCached(RenderState_ZWriteEnable, 0);
        FlushTranslucentList(m_TranslucentList);
        FlushCustomList(m_CustomLists[2]);
        SetRenderStateCached(RenderState_ZWriteEnable, 1);

        // 12. Fog planes.
        DrawFogPlanes();

        // 13. Lens flares, in the camera's own view only.
        if (m_Frustums.size() == 1)
            DrawZoneFlares(*zone);
    }
    // 14.
    if (Dx8StateCache::IsRenderStateLocked(RenderState_FogEnable))
        UnlockRenderState(RenderState_FogEnable);
}

void CVisionViewportDx8::ApplyZoneFog(const CHmsZone& zone)
{
    const u32 formula = zone.GetFogFormula();
    SetRenderStateCached(RenderState_FogEnable, formula);
    const u32 rasterCaps = m_ActiveCaps != nullptr ? m_ActiveCaps->m_RasterCaps : 0;
    const bool hasTable = (rasterCaps & RasterCaps_FogTable) != 0;
    const bool hasVertex = (rasterCaps & RasterCaps_FogVertex) != 0;
    if (formula == EHmsFogFormula_None || !(hasTable || hasVertex))
    {
        // Nothing drawn in this zone may switch fog on.
        Dx8StateCache::LockRenderState(RenderState_FogEnable, 0);
        return;
    }
    SetRenderStateCached(RenderState_FogEnable, 1);
    const GmVec3& rgb = zone.m_FogRGB;
    SetRenderStateCached(RenderState_FogColor,
                         0xFF000000u | ColorByte(rgb.x) << 16 | ColorByte(rgb.y) << 8 | ColorByte(rgb.z));
    const bool byVertex = zone.GetFogByVertex();
    if ((byVertex && hasVertex) || (!byVertex && !hasTable))
    {
        SetRenderStateCached(RenderState_FogTableMode, FogMode_None);
        SetRenderStateCached(RenderState_FogVertexMode, formula);
    }
    else
    {
        SetRenderStateCached(RenderState_FogVertexMode, FogMode_None);
        SetRenderStateCached(RenderState_FogTableMode, formula);
    }
    // The camera's own depth range, also behind portals.
    const f32 range = m_Frustums.empty() ? 1.f : FrustumFar(m_Frustums.front().m_Frustum);
    if (formula == EHmsFogFormula_Linear)
    {
        SetRenderStateCached(RenderState_FogStart, FloatBits(range * zone.m_FogLinearStart));
        SetRenderStateCached(RenderState_FogEnd, FloatBits(range * zone.m_FogLinearEnd));
    }
    else
        SetRenderStateCached(RenderState_FogDensity, FloatBits(zone.m_FogLinearDensity / range));
}

void CVisionViewportDx8::DrawZoneFlares(CHmsZone& zone)
{
    std::vector<SVisionLensFlare>& flares = ZoneFlares(zone);
    UpdateLensFlares(flares);
    if (flares.empty())
        return;
    SetRenderStateCached(RenderState_ZWriteEnable, 0);
    if (BeginQuads(static_cast<u32>(flares.size())) != 0)
    {
        constexpr f32 uv[4] = {0.f, 0.f, 1.f, 1.f};
        for (SVisionLensFlare& flare : flares)
        {
            if (!(flare.m_Intensity >= MinFlareIntensity))
                continue;
            const f32 x0 = flare.m_X0;
            flare.m_X0 = -flare.m_X1;
            flare.m_X1 = -x0;
            const f32 rect[4] = {flare.m_X0, flare.m_Y0, flare.m_X1, flare.m_Y1};
            AddQuad(flare.m_Color, rect, 0.f, 1.f, uv);
        }
        // Without its system file the flare bitmap is missing: untextured quads.
        if (CPlugBitmap* bitmap = m_BuiltinBitmaps[BuiltinBitmap_Flare].Get())
            SetTexture(bitmap, 0);
        else
            Dx8StateCache::SetStageTexture(nullptr, 0);
        FlushQuads(&m_StateSets[StateSet_Flares]);
    }
    SetRenderStateCached(RenderState_ZWriteEnable, 1);
}

void CVisionViewportDx8::EndZone(CHmsZone* zone)
{
    ForgetShaderMemo();
    ApplyViewState();
    RenderCubeProjectors(zone);
}

void CVisionViewportDx8::SetStaticItemOptimized(bool optimized)
{
    const bool was = m_AreStaticItemOptimized != 0;
    m_AreStaticItemOptimized = optimized ? 1 : 0;
    if (!was && optimized)
        for (CHmsZone* zone : m_ZoneVisits)
            zone->BuildStaticTree();
}

void CVisionViewportDx8::RenderStaticItems(CHmsZone* zone)
{
    // The static corpuses through the zone's static tree (built when the
    // option was switched on): culled and drawn in one walk.
    m_CurrentZone = zone;
    RenderZoneStaticTree();
}

void CVisionViewportDx8::DrawCorpusRange(CHmsZone* zone, u32 first, u32 count)
{
    CFastBucketBuffer<CHmsCorpus*>& buckets = zone->GetCorpusBuckets();
    for (u32 i = first; i < first + count && i < buckets.GetCount(); ++i)
        DrawCorpus(buckets.GetData()[i]);
}

void CVisionViewportDx8::DrawCorpus(CHmsCorpus* corpus)
{
    if (corpus != nullptr)
        RenderCorpus(corpus);
}
