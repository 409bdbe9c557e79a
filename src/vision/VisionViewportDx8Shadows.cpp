// CVisionViewportDx8: the shadow pass of the frame preparation. Per frame
// zone the casters (bucket 4) are grouped by shadow group, the lights that
// cast their shadows chosen, one record kept per (group, light) (per (first
// caster, light) for group 0 and groups without settings) from frame to
// frame, its textures made and the casters drawn into them from the light,
// grey on white (or depth only), up to three levels of detail.
//
// Static groups: whether a record is static-clean is read from the group
// flags as they stand when the pass starts, and the dirty flags of the
// groups drawn are cleared once every zone has been drawn, so that a
// requested redraw reaches every record of the group (its other lights,
// its entries in other zones).
#include "geometry/GmBoxOriented.h"
#include "hms/HmsCamera.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsCorpusLight.h"
#include "hms/HmsItem.h"
#include "hms/HmsLight.h"
#include "hms/HmsZone.h"
#include "light/GxLight.h"
#include "light/GxLightBall.h"
#include "light/GxLightFrustrum.h"
#include "plug/image/PlugBitmapAddress.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "vision/Dx8ProjectorRecord.h"
#include "vision/Dx8RenderMatrix.h"
#include "vision/Dx8ShaderPass.h"
#include "vision/Dx8ShaderRecord.h"
#include "vision/Dx8ShadowPass.h"
#include "vision/Dx8StateCache.h"
#include "vision/Dx8TextureKeeper.h"
#include "vision/VisionViewportDx8.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr u32 ShadowClearColor = 0x00FFFFFF;
constexpr f32 BallLightReach = 1.5f;
constexpr f32 DepthVolumeLength = 500.f;
constexpr u32 MinLevelSize = 16;
constexpr u32 ColorWriteCap = 0x80; // D3DPMISCCAPS_COLORWRITEENABLE

// The settings of a group id, or none beyond the table.
const CHmsShadowGroup* GroupSettings(CExactArray<CHmsShadowGroup>& groups, u32 id)
{
    return id < groups.GetCount() ? &groups[id] : nullptr;
}

// The light's colour times its intensity, its largest channel.
f32 LightStrength(const CHmsCorpusLight& light)
{
    const GxLight* gx = light.GetGxLight();
    if (gx == nullptr)
        return 0.f;
    const GmVec3 c = gx->m_Color * gx->m_Intensity;
    return std::max({c.x, c.y, c.z});
}

// The next light of an entry: the directional ones in order, then the
// nearest ball within reach (taken off the list); none when no light is left.
CHmsCorpusLight* NextShadowLight(const std::vector<CHmsCorpusLight*>& directional, size_t& nextDirectional,
                                 std::vector<CHmsCorpusLight*>& balls, const GmVec3& centre)
{
    if (nextDirectional < directional.size())
        return directional[nextDirectional++];
    size_t best = balls.size();
    f32 bestRatio = BallLightReach;
    for (size_t i = 0; i < balls.size(); ++i)
    {
        const auto* ball = dynamic_cast<const GxLightBall*>(balls[i]->GetGxLight());
        GmVec3 position;
        if (ball == nullptr || ball->m_Radius <= 0.f || !balls[i]->GetPointPosition(position))
            continue;
        const f32 ratio = (position - centre).GetLength() / ball->m_Radius;
        if (ratio < bestRatio)
        {
            bestRatio = ratio;
            best = i;
        }
    }
    if (best == balls.size())
        return nullptr;
    CHmsCorpusLight* light = balls[best];
    balls[best] = balls.back();
    balls.pop_back();
    return light;
}

// The record listed among the zone's shadows of this frame, the entry
// pointing at it.
void ListShadowRecord(CHmsZone* zone, CVisionViewportDx8::SDx8ShadowCasterGroup& entry,
                      Dx8ShadowGroupRecord& record)
{
    entry.m_RecordIndex = static_cast<s32>(zone->m_FrameShadows.size());
    zone->m_FrameShadows.push_back(&record);
}

// The lights of a bucket of the zone that cast shadows.
void ShadowGenLights(CFastBucketBuffer<CHmsCorpusLight*>& lights, u32 bucket,
                     std::vector<CHmsCorpusLight*>& out)
{
    out.clear();
    if (bucket >= lights.GetBucketCount())
        return;
    for (u32 i = 0; i < lights.GetBucketSize(bucket); ++i)
    {
        CHmsCorpusLight* light = lights.GetElement(bucket, i);
        const GxLight* gx = light != nullptr ? light->GetGxLight() : nullptr;
        if (gx != nullptr && gx->HasFlag(GxLight::Flag_IsShadowGen))
            out.push_back(light);
    }
}

// The record's view from the light onto the casters' centre: a point light
// looks at it from its position (false when it stands on the centre), with
// the attenuation of the ball's reach; a parallel light looks along its
// direction from the centre.
bool SetShadowLightView(Dx8ShadowGroupRecord& record, const CHmsCorpusLight& light, bool point,
                        const GmVec3& position, const GmVec3& direction, const GmVec3& centre,
                        f32& attenuation)
{
    GmIso4 location = GmIso4Identity;
    if (point)
    {
        const GmVec3 offset = centre - position;
        const f32 distance2 = offset.Dot(offset);
        if (distance2 < 1e-10f)
            return false;
        location.SetLookAtPoint(position, centre, false);
        const auto* ball = dynamic_cast<const GxLightBall*>(light.GetGxLight());
        const f32 radius2 = ball != nullptr ? ball->m_Radius * ball->m_Radius : 0.f;
        attenuation = radius2 > 0.f ? std::min(1.f, distance2 / radius2) : 1.f;
    }
    else
    {
        location.m_Rot.SetFromDir(direction, false);
        location.m_Trans = centre;
    }
    record.m_LightLocation = location;
    record.m_LightInverse.SetInverse(location);
    return true;
}

// The record kept for (group, light) or (first caster, light), made when
// missing, moved to the cache's slot used (which then counts it).
Dx8ShadowGroupRecord& TakeShadowRecord(std::vector<CMwNodRef<Dx8ShadowGroupRecord>>& cache, u32& used,
                                       CHmsCorpusLight* light, u32 groupId, bool byGroup,
                                       CHmsCorpus* firstCaster)
{
    size_t found = cache.size();
    for (size_t i = used; i < cache.size(); ++i)
    {
        const Dx8ShadowGroupRecord& kept = *cache[i];
        if (kept.m_Light == light &&
            (byGroup ? kept.m_GroupId == static_cast<s32>(groupId) : kept.m_FirstCaster == firstCaster))
        {
            found = i;
            break;
        }
    }
    if (found == cache.size())
    {
        CMwNodRef<Dx8ShadowGroupRecord> made = new Dx8ShadowGroupRecord;
        made->m_Light = light;
        made->m_GroupId = static_cast<s32>(groupId);
        made->m_FirstCaster = firstCaster;
        cache.push_back(made);
    }
    std::swap(cache[used], cache[found]);
    return *cache[used++];
}

// The textures of a record without them: one level, or three with level of
// detail, each smaller by the group's mip skip; a depth texture beside each
// for a self-shadowing group when depth textures are possible.
void MakeShadowTextures(Dx8ShadowGroupRecord& record, const CHmsShadowGroup* settings, u32 flags,
                        bool depthPossible, CVisionViewportDx8& viewport, bool depth32)
{
    u32 width = settings != nullptr ? settings->m_Width : 0;
    u32 height = settings != nullptr ? settings->m_Height : 0;
    const bool self = (flags & CHmsShadowGroup::Flag_Self) != 0;
    const u32 levels = (flags & CHmsShadowGroup::Flag_UseLod) != 0 ? 3 : 1;
    for (u32 k = 0; k < levels; ++k)
    {
        if (k != 0)
        {
            const u32 skip = settings->GetMipSkip(k);
            width = std::max(width >> skip, MinLevelSize);
            height = std::max(height >> skip, MinLevelSize);
        }
        if (!record.m_ColorTextures[k])
            record.m_ColorTextures[k] = new CPlugBitmapAddress;
        if (self && depthPossible && !record.m_DepthTextures[k])
            record.m_DepthTextures[k] = new CPlugBitmapAddress;
        CVisionViewportDx8::CreateShadowTextures(record.m_ColorTextures[k].Get(),
                                                 record.m_DepthTextures[k].Get(), viewport, depth32, width,
                                                 height);
    }
    for (u32 k = levels; k < Dx8ShadowGroupRecord::LevelCount; ++k)
    {
        record.m_ColorTextures[k] = nullptr;
        record.m_DepthTextures[k] = nullptr;
    }
}

// A parallel light's receiver volume in light space: the casters' box seen
// from the light, extended along the light with or without a depth
// texture: a colour-only texture shadows the receivers beyond the casters
// too (the ramp fades it with the distance), and the receiver test, far side
// included, would leave them out of a volume that ends at the casters.
GmBox ParallelVolumeBox(const GmBox& casterBox, const GmIso4& lightInverse)
{
    GmBox inLight;
    inLight.SetTransformed(casterBox, lightInverse);
    inLight = Dx8ShadowVolumeBox(inLight);
    const f32 minZ = inLight.m_Center.z - inLight.m_HalfSize.z;
    inLight.m_Center.z = minZ + DepthVolumeLength * 0.5f;
    inLight.m_HalfSize.z = DepthVolumeLength * 0.5f;
    return inLight;
}

// The receiver volume in light space around the casters' box.
void SetShadowReceiverVolume(Dx8ShadowGroupRecord& record, const GmBox& casterBox, bool point, bool depth)
{
    if (point)
    {
        GmBoxOriented obox;
        obox.SetFromBox(Dx8ShadowVolumeBox(casterBox), record.m_LightInverse);
        record.m_ReceiverVolume.SetAroundBox(obox);
        if (depth)
            record.m_ReceiverVolume.m_Far = record.m_ReceiverVolume.m_Near + DepthVolumeLength;
    }
    else
        record.m_ReceiverVolume.SetOrtho(ParallelVolumeBox(casterBox, record.m_LightInverse));
}

// The newest texture number of the record's colour and depth levels (0
// without textures): it changes whenever one of them is made again.
u32 ShadowNewestTextureSerial(const Dx8ShadowGroupRecord& record)
{
    u32 newest = 0;
    for (u32 k = 0; k < Dx8ShadowGroupRecord::LevelCount; ++k)
        for (const CPlugBitmapAddress* address :
             {record.m_ColorTextures[k].Get(), record.m_DepthTextures[k].Get()})
        {
            const CPlugBitmap* bitmap = address != nullptr ? address->GetBitmap() : nullptr;
            const CDx8TextureKeeper* keeper =
                bitmap != nullptr ? CVisionViewportDx8::GetTextureRecord(bitmap) : nullptr;
            if (keeper != nullptr)
                newest = std::max(newest, keeper->m_TextureSerial);
        }
    return newest;
}
} // namespace

bool CVisionViewportDx8::GatherShadowSights(const CHmsZone* zone, std::vector<SShadowSight>& out) const
{
    out.clear();
    const SHmsFrameLists* lists = GetFrameLists();
    if (lists == nullptr)
        return false;
    for (u32 i = 0; i < lists->m_Cameras.GetCount(); ++i)
    {
        const CHmsCamera* camera = lists->m_Cameras[i];
        if (camera == nullptr || !camera->IsEnabled())
            continue;
        if (camera->GetZone() != zone || (camera->HasCustomDraw() && m_EnableTextureRender != 0))
            return false;
        SShadowSight& sight = out.emplace_back();
        sight.m_Frustum.Set(camera->m_Frustum, &camera->GetLocation());
        sight.m_Position = camera->GetLocation().m_Trans;
    }
    return !out.empty();
}

f32 CVisionViewportDx8::ShadowSightFade(const std::vector<SShadowSight>& sights,
                                        const Dx8ShadowGroupRecord& record, const GmBox& casterBox,
                                        bool point) const
{
    f32 strength = 0.f;
    const GmBox volume = point ? GmBox{} : ParallelVolumeBox(casterBox, record.m_LightInverse);
    for (const SShadowSight& sight : sights)
    {
        if (!point && m_ShadowSightRule &&
            Dx8ShadowPass::BoxOutsidePlanes(volume, record.m_LightLocation, sight.m_Frustum.m_Planes,
                                            CHmsFrustum::PlaneCount))
            continue;
        const f32 distance = std::max(0.f, (casterBox.m_Center - sight.m_Position).GetLength() -
                                               casterBox.m_HalfSize.GetLength());
        strength =
            std::max(strength, Dx8ShadowPass::ShadowFade(distance, m_ShadowFadeStart, m_ShadowFadeEnd));
    }
    return strength;
}

bool CVisionViewportDx8::KeepShadowTextures(Dx8ShadowGroupRecord& record, const SDx8ShadowCasterGroup& entry,
                                            f32 fade)
{
    const CHmsCorpus* first = entry.m_Casters.front();
    if (m_ShadowRedrawPasses < 2 || record.m_DrawnPass == 0 || record.m_FirstCaster != first ||
        record.m_DrawnTextureSerial != ShadowNewestTextureSerial(record) ||
        record.m_DrawnCasterCount != entry.m_Casters.size() ||
        m_ShadowPassCount - record.m_DrawnPass >= m_ShadowRedrawPasses ||
        std::fabs(fade - record.m_DrawnFade) > 0.1f)
        return false;
    // The light's direction as drawn.
    for (u32 i = 0; i < 9; ++i)
        if (record.m_LightLocation.m_Rot.m[i] != record.m_DrawnLight.m_Rot.m[i])
            return false;
    const GmIso4& now = first->GetLocation();
    for (u32 i = 0; i < 9; ++i)
        if (std::fabs(now.m_Rot.m[i] - record.m_DrawnCaster.m_Rot.m[i]) >= m_ShadowRedrawTurn)
            return false;
    const GmVec3 grown = entry.m_Box.m_HalfSize - record.m_DrawnBox.m_HalfSize;
    const f32 allowed = 0.05f * record.m_DrawnBox.m_HalfSize.GetLength();
    if (std::fabs(grown.x) > allowed || std::fabs(grown.y) > allowed || std::fabs(grown.z) > allowed)
        return false;
    // Moved with the first caster: the volume stays as drawn.
    const GmVec3 shift = now.m_Trans - record.m_DrawnCaster.m_Trans;
    record.m_LightLocation = record.m_DrawnLight;
    record.m_LightLocation.m_Trans = record.m_DrawnLight.m_Trans + shift;
    record.m_LightInverse.SetInverse(record.m_LightLocation);
    record.m_CasterBox = record.m_DrawnBox;
    record.m_CasterBox.m_Center = record.m_DrawnBox.m_Center + shift;
    for (u32 k = 0; k < Dx8ShadowGroupRecord::LevelCount; ++k)
        SetupShadowDepthMatrix(record, k);
    return true;
}

void CVisionViewportDx8::NoteShadowDrawing(Dx8ShadowGroupRecord& record, const SDx8ShadowCasterGroup& entry,
                                           f32 fade) const
{
    record.m_DrawnPass = m_ShadowPassCount;
    record.m_DrawnCaster = entry.m_Casters.front()->GetLocation();
    record.m_DrawnLight = record.m_LightLocation;
    record.m_DrawnBox = entry.m_Box;
    record.m_DrawnCasterCount = static_cast<u32>(entry.m_Casters.size());
    record.m_DrawnFade = fade;
    record.m_DrawnTextureSerial = ShadowNewestTextureSerial(record);
}

u32 CVisionViewportDx8::ShadowGreyFactor(f32 strength)
{
    const u32 g = static_cast<u32>(static_cast<s64>((1.f - strength) * 255.f)) & 0xFFu;
    return 0xFF000000u | g << 16 | g << 8 | g;
}

const CVisionViewportDx8::SDx8ZoneShadows* CVisionViewportDx8::FindZoneShadows(const CHmsZone* zone) const
{
    const auto it = m_ZoneShadows.find(zone);
    return it == m_ZoneShadows.end() ? nullptr : &it->second;
}

u32 CVisionViewportDx8::CountViewShadows(const CHmsZone* zone) const
{
    const SDx8ZoneShadows* shadows = FindZoneShadows(zone);
    return shadows != nullptr ? shadows->m_ViewDependentCount : 0;
}

void CVisionViewportDx8::MakeFrustumProjectors(CHmsZone* zone)
{
    // Every lighting frustum light of the zone that has a bitmap to project
    // takes the zone's next cached record; the cache only grows.
    SDx8ZoneShadows& shadows = m_ZoneShadows[zone];
    CFastBucketBuffer<CHmsCorpusLight*>& lights = zone->GetLightBuckets();
    if (lights.GetBucketCount() <= FrustumLightBucket)
        return;
    u32 used = 0;
    for (u32 i = 0; i < lights.GetBucketSize(FrustumLightBucket); ++i)
    {
        CHmsCorpusLight* corpus = lights.GetElement(FrustumLightBucket, i);
        auto* light = corpus != nullptr ? dynamic_cast<GxLightFrustrum*>(corpus->GetGxLight()) : nullptr;
        CHmsLight* point = corpus != nullptr ? corpus->GetLight() : nullptr;
        if (light == nullptr || !light->HasFlag(GxLight::Flag_DoLighting) || point == nullptr ||
            point->GetProjectorBitmap() == nullptr)
            continue;
        if (used == shadows.m_Projectors.size())
            shadows.m_Projectors.emplace_back(new Dx8ProjectorRecord);
        Dx8ProjectorRecord* record = shadows.m_Projectors[used++].Get();
        record->m_Light = light;
        record->SetBitmap(point->GetProjectorBitmap());
        record->SetLocation(corpus->GetLocation());
        zone->m_FrameProjectors.push_back(record);
    }
}

bool CVisionViewportDx8::SetShadowLevelViewport()
{
    if (m_RenderTargets.empty() || !m_Device)
        return false;
    const u32 width = m_RenderTargets.back().m_Width;
    const u32 height = m_RenderTargets.back().m_Height;
    // The one-texel border keeps the clear colour: sampling clamped outside
    // the volume reads no shadow. Below 3 texels nothing is left inside.
    if (width < 3 || height < 3)
        return false;
    if (CHmsViewRect* rect = GetTopViewRect())
    {
        rect->m_Left = 1;
        rect->m_Top = 1;
        rect->m_Width = width - 2;
        rect->m_Height = height - 2;
        rect->m_MinDepth = 0.f;
        rect->m_MaxDepth = 1.f;
        rect->m_X0 = -1.f + 2.f / static_cast<f32>(width);
        rect->m_X1 = 1.f - 2.f / static_cast<f32>(width);
        rect->m_Y0 = -1.f + 2.f / static_cast<f32>(height);
        rect->m_Y1 = 1.f - 2.f / static_cast<f32>(height);
        rect->m_ZMin = 0.f;
        rect->m_ZMax = 1.f;
        rect->m_IsChanged = false;
    }
    m_Device->SetViewport({1, 1, width - 2, height - 2, 0.f, 1.f});
    return true;
}

bool CVisionViewportDx8::DrawShadowCasters(const SDx8ShadowCasterGroup& group, bool collect, u32 cull,
                                           u32 grey)
{
    if (collect)
    {
        ForgetShaderMemo();
        const u32 deferred = m_DeferredMode;
        m_DeferredMode = Deferred_ShadowCasters;
        m_DrawRecords.clear();
        m_ShadowCasterList.clear();
        m_ShadowCasterPartLimit =
            m_ShadowCasterMinPart > 0.f ? m_ShadowCasterMinPart * group.m_Box.m_HalfSize.GetLength() : 0.f;
        for (CHmsCorpus* corpus : group.m_Casters)
            DrawCorpus(corpus);
        m_ShadowCasterPartLimit = 0.f;
        m_DeferredMode = deferred;
        m_ShadowCasterOrder.clear();
        if (m_ShadowCasterList.empty())
            return false;
        m_DrawSorter.SortIntegers(m_ShadowCasterList.data(), static_cast<u32>(m_ShadowCasterList.size()),
                                  false);
        const u32* ranks = m_DrawSorter.GetRanks();
        m_ShadowCasterOrder.assign(ranks, ranks + m_ShadowCasterList.size());
    }
    if (m_ShadowCasterOrder.empty())
        return false;
    CPlugShader* doubleSided = m_BuiltinShaders[BuiltinShader_DoubleSidedCaster].Get();
    CVisionShaderRecord* previous = nullptr;
    for (const u32 index : m_ShadowCasterOrder)
    {
        if (index >= m_DrawRecords.size())
            continue;
        SDx8DrawRecord& record = m_DrawRecords[index];
        CVisionShaderRecord* shaderRecord = FindShaderRecord(record.m_Shader);
        if (shaderRecord == nullptr)
            continue;
        m_CurrentCorpus = record.m_Corpus;
        m_Models.SetOnly(record.m_Transform).m_IsChanged = true;
        if (shaderRecord != previous)
        {
            if (previous != nullptr)
                EndShaderPass(previous);
            auto* dx8 = static_cast<CDx8ShaderRecord*>(shaderRecord);
            if (record.m_Shader == m_ForcedShader && dx8->GetPassCount() != 0)
                dx8->GetPass(0).m_StateSet.SetRenderState(RenderState_TextureFactor, grey);
            BeginShaderPass(shaderRecord, 0, record);
            if (record.m_Shader != doubleSided)
                SetRenderStateCached(State_CullMode, cull);
            previous = shaderRecord;
        }
        DrawInShaderPass(shaderRecord, record);
    }
    if (previous != nullptr)
        EndShaderPass(previous);
    return true;
}

void CVisionViewportDx8::RenderShadowTextures()
{
    CRenderDevice* device = m_Device.Get();
    if (device == nullptr)
        return;
    CExactArray<CHmsShadowGroup>& groups = GetShadowGroups();
    const bool depthPossible = m_DeviceCaps.m_DepthTextureFormats.GetCount() != 0 &&
                               m_EnableTextureRender != 0 && m_EnableShadowDepths != 0;
    const bool colorWriteCap =
        m_ActiveCaps != nullptr && (m_ActiveCaps->m_PrimitiveMiscCaps & ColorWriteCap) != 0;

    // The static flags as the pass starts; the groups drawn lose their dirty flag at the end.
    std::vector<u32> flagsAtStart(groups.GetCount());
    for (u32 i = 0; i < groups.GetCount(); ++i)
        flagsAtStart[i] = groups[i].m_Flags;
    std::vector<bool> drawnGroups(groups.GetCount(), false);

    // Set-up.
    const u32 picking = m_IsPickingPossible;
    m_IsPickingPossible = 0;
    m_DeferredMode = Deferred_DrawNow;
    CHmsView view;
    view.m_MirrorParity = 1;
    PushView(view);
    PushFrustum(CHmsFrustum{});
    PushProjection(CHmsProjectionMatrix{});
    m_CullMode = Cull_CW;
    m_OppositeCullMode = Cull_CCW;
    SetRenderStateCached(State_CullMode, Cull_CW);
    const u32 dither = Dx8StateCache::GetRenderState(RenderState_DitherEnable);
    SetRenderStateCached(State_DitherEnable, 0);
    Dx8StateCache::LockRenderState(RenderState_FogEnable, 0);

    ++m_ShadowPassCount;
    if (m_ShadowPassCount == 0)
        m_ShadowPassCount = 1;

    // Pass A: the caster groups of every zone.
    const bool cubeProjectors = m_DeviceCaps.m_RenderTargetCubeFormats.GetCount() != 0;
    for (CHmsZone* zone : m_ZoneVisits)
        CollectShadowCasterGroups(zone, groups, cubeProjectors);

    // Pass B: the records of every entry, their textures drawn.
    for (CHmsZone* zone : m_ZoneVisits)
        RenderZoneShadowRecords(zone, groups, flagsAtStart, drawnGroups, depthPossible, colorWriteCap);
    for (u32 i = 0; i < groups.GetCount() && i < drawnGroups.size(); ++i)
        if (drawnGroups[i])
            groups[i].SetFlag(CHmsShadowGroup::Flag_StaticDirty, false);

    // Teardown.
    PopView();
    PopFrustum();
    PopProjection();
    m_ForcedShader = nullptr;
    SetRenderStateCached(State_DitherEnable, dither);
    m_IsPickingPossible = picking;
    Dx8StateCache::UnlockRenderState(RenderState_FogEnable);
}

void CVisionViewportDx8::CollectShadowCasterGroups(CHmsZone* zone, CExactArray<CHmsShadowGroup>& groups,
                                                   bool cubeProjectors)
{
    SDx8ZoneShadows& shadows = m_ZoneShadows[zone];
    zone->m_FrameProjectors.clear();
    zone->m_FrameShadows.clear();
    shadows.m_ViewDependentCount = 0;
    shadows.m_Groups.clear();
    if (cubeProjectors)
        MakeFrustumProjectors(zone);
    CFastBucketBuffer<CHmsCorpus*>& buckets = zone->GetCorpusBuckets();
    if (buckets.GetBucketCount() <= EHmsCorpusCategory_ShadowCaster)
        return;
    const u32 first = buckets.GetBucketStart(EHmsCorpusCategory_ShadowCaster);
    const u32 count = buckets.GetBucketSize(EHmsCorpusCategory_ShadowCaster);
    for (u32 i = first; i < first + count; ++i)
    {
        CHmsCorpus* corpus = buckets.GetData()[i];
        CHmsItem* item = corpus != nullptr ? corpus->GetItem() : nullptr;
        if (item == nullptr)
            continue;
        const u32 id = item->GetShadowCasterGroupId();
        if (const CHmsShadowGroup* settings = GroupSettings(groups, id);
            settings != nullptr && !settings->HasFlag(CHmsShadowGroup::Flag_Enable))
            continue;
        GmBox box{};
        const CPlugSolid* solid = item->GetSolid();
        if (const CPlugTree* root = solid != nullptr ? solid->GetTree() : nullptr)
            box.SetTransformed(root->GetBBox(), corpus->GetLocation());
        else
            box.m_Center = corpus->GetLocation().m_Trans;
        SDx8ShadowCasterGroup* entry = nullptr;
        if (id != 0)
            for (SDx8ShadowCasterGroup& existing : shadows.m_Groups)
                if (existing.m_GroupId == id)
                    entry = &existing;
        if (entry != nullptr)
        {
            entry->m_Box.Add(box);
            entry->m_LightsWanted = std::max(entry->m_LightsWanted, item->GetCountShadowTexCasted());
        }
        else
        {
            entry = &shadows.m_Groups.emplace_back();
            entry->m_GroupId = id;
            entry->m_LightsWanted = item->GetCountShadowTexCasted();
            entry->m_Box = box;
        }
        entry->m_Casters.push_back(corpus);
    }
}

// What the records of one zone share while they are taken and drawn.
struct CVisionViewportDx8::SDx8ShadowZonePass
{
    CHmsZone* m_Zone;
    SDx8ZoneShadows& m_Shadows;
    std::vector<bool>& m_DrawnGroups;
    bool m_DepthPossible;
    bool m_ColorWriteCap;
    // The records found again this frame, moved to the front of the cache.
    u32 m_Used = 0;
    std::vector<SShadowSight> m_Sights;
    bool m_SightKnown = false;
};

void CVisionViewportDx8::RenderZoneShadowRecords(CHmsZone* zone, CExactArray<CHmsShadowGroup>& groups,
                                                 const std::vector<u32>& flagsAtStart,
                                                 std::vector<bool>& drawnGroups, bool depthPossible,
                                                 bool colorWriteCap)
{
    SDx8ShadowZonePass pass{zone, m_ZoneShadows[zone], drawnGroups, depthPossible, colorWriteCap, 0, {},
                            false};
    // The zone's shadow-casting lights, listed once: each group takes the
    // balls it uses off its own copy of their list.
    std::vector<CHmsCorpusLight*> directional;
    std::vector<CHmsCorpusLight*> zoneBalls;
    CFastBucketBuffer<CHmsCorpusLight*>& lights = zone->GetLightBuckets();
    ShadowGenLights(lights, GxLight::Kind_Directional, directional);
    ShadowGenLights(lights, GxLight::Kind_Ball, zoneBalls);
    std::vector<CHmsCorpusLight*> balls;
    pass.m_SightKnown = GatherShadowSights(zone, pass.m_Sights);
    for (SDx8ShadowCasterGroup& entry : pass.m_Shadows.m_Groups)
    {
        const CHmsShadowGroup* settings = GroupSettings(groups, entry.m_GroupId);
        const u32 flags = settings != nullptr ? flagsAtStart[entry.m_GroupId] : 0;
        balls = zoneBalls;
        size_t nextDirectional = 0;
        for (u32 wanted = 0; wanted < entry.m_LightsWanted; ++wanted)
        {
            // The next light: the directional ones in order, then the nearest ball.
            CHmsCorpusLight* light =
                NextShadowLight(directional, nextDirectional, balls, entry.m_Box.m_Center);
            if (light == nullptr)
                break;
            RenderShadowRecord(pass, entry, settings, flags, *light);
        }
    }
    // The records not found this frame go, with their textures.
    pass.m_Shadows.m_Cache.resize(pass.m_Used);
}

void CVisionViewportDx8::RenderShadowRecord(SDx8ShadowZonePass& pass, SDx8ShadowCasterGroup& entry,
                                            const CHmsShadowGroup* settings, u32 flags,
                                            CHmsCorpusLight& light)
{
    // 1. The light's kind.
    GmVec3 position;
    GmVec3 direction;
    const bool point = light.GetPointPosition(position);
    if (!point && !light.GetDirection(direction))
        return;
    const bool viewDependent = (flags & CHmsShadowGroup::Flag_ViewDependant) != 0;
    // A view-dependent texture is drawn in the camera's post-perspective
    // space, where only a direction keeps its form: point lights cast none.
    if (point && viewDependent)
        return;

    // 2. The record kept for (group, light) or (first caster, light).
    const bool byGroup = settings != nullptr && entry.m_GroupId != 0;
    CHmsCorpus* firstCaster = entry.m_Casters.front();
    Dx8ShadowGroupRecord& record =
        TakeShadowRecord(pass.m_Shadows.m_Cache, pass.m_Used, &light, entry.m_GroupId, byGroup, firstCaster);

    // 3. The textures of a record without them.
    const bool staticClean =
        (flags & CHmsShadowGroup::Flag_Static) != 0 && (flags & CHmsShadowGroup::Flag_StaticDirty) == 0;
    const bool hadTextures = record.GetShadowBitmap() != nullptr;
    if (!hadTextures)
        MakeShadowTextures(record, settings, flags, pass.m_DepthPossible, *this, m_ShadowDepthUse32b != 0);

    // 4. A static record already drawn is listed as it is; one whose
    // textures were made again since (a reset, a quality change) is drawn
    // again (view-dependent ones are drawn for each camera).
    if (hadTextures && staticClean &&
        (viewDependent || record.m_DrawnTextureSerial == ShadowNewestTextureSerial(record)))
    {
        ListShadowRecord(pass.m_Zone, entry, record);
        return;
    }

    // 5. The light's view.
    f32 attenuation = 0.f;
    if (!SetShadowLightView(record, light, point, position, direction, entry.m_Box.m_Center, attenuation))
        return;
    record.m_IsViewDependent = viewDependent;
    // Out of every camera's sight: no shadow this frame (the record and its
    // textures stay for when it comes back).
    const f32 fade = pass.m_SightKnown && !viewDependent
                         ? ShadowSightFade(pass.m_Sights, record, entry.m_Box, point)
                         : 1.f;
    if (!(fade > 0.f))
        return;
    // Drawn lately for casters that barely changed: kept, moved with them.
    if (!point && !viewDependent && hadTextures && KeepShadowTextures(record, entry, fade))
    {
        ListShadowRecord(pass.m_Zone, entry, record);
        return;
    }

    // 6. Level 0 bound (view-dependent records are bound per camera).
    u32 clearFlags = RenderClear_Target;
    if (!viewDependent && SetShadowRenderTarget(record, 0, clearFlags) == 0)
        return;

    // 7. Listed.
    record.m_Light = &light;
    record.m_GroupId = static_cast<s32>(entry.m_GroupId);
    record.m_FirstCaster = firstCaster;
    record.m_CasterBox = entry.m_Box;
    ListShadowRecord(pass.m_Zone, entry, record);
    if (viewDependent)
        ++pass.m_Shadows.m_ViewDependentCount;
    if (settings != nullptr)
        pass.m_DrawnGroups[entry.m_GroupId] = true;

    // 8. The receiver volume in light space.
    const bool depth = record.HasDepthTexture();
    SetShadowReceiverVolume(record, entry.m_Box, point, depth);

    // 9. The level-0 projection; view-dependent records stop here.
    SetupShadowDepthMatrix(record, 0);
    if (viewDependent)
        return;

    // 10. The levels drawn.
    const u32 grey = ShadowGreyFactor(LightStrength(light) * (point ? 1.f - attenuation : 1.f) * fade);
    const u32 cull = depth ? m_OppositeCullMode : m_CullMode;
    DrawShadowLevels(record, entry, clearFlags, depth, cull, grey, pass.m_ColorWriteCap);
    NoteShadowDrawing(record, entry, fade);
}

void CVisionViewportDx8::DrawShadowLevels(Dx8ShadowGroupRecord& record, const SDx8ShadowCasterGroup& entry,
                                          u32 clearFlags, bool depth, u32 cull, u32 grey, bool colorWriteCap)
{
    CRenderDevice* device = m_Device.Get();
    bool collected = false;
    bool depthStates = false;
    bool colorWriteUsed = false;
    for (u32 k = 0; k < Dx8ShadowGroupRecord::LevelCount; ++k)
    {
        if (k != 0)
        {
            if (!record.m_ColorTextures[k] || SetShadowRenderTarget(record, k, clearFlags) == 0)
                break;
            SetupShadowDepthMatrix(record, k);
        }
        // The clear flags are those of the bound target: the colour
        // alone, or its depth texture's depth (with stencil when that
        // format has stencil bits).
        device->Clear(0, nullptr, clearFlags, ShadowClearColor, 1.f, 0);
        if (!SetShadowLevelViewport())
            continue;
        if (depth && !depthStates)
        {
            depthStates = true;
            if (colorWriteCap)
            {
                Dx8StateCache::LockRenderState(RenderState_ColorWriteEnable, 0);
                colorWriteUsed = true;
            }
            Dx8StateCache::LockRenderState(RenderState_AlphaBlendEnable, 1);
            Dx8StateCache::LockRenderState(RenderState_SrcBlend, RenderBlend_Zero);
            Dx8StateCache::LockRenderState(RenderState_DestBlend, RenderBlend_One);
        }
        if (!collected)
        {
            CHmsView* top = GetTopView();
            top->m_Location = record.m_LightLocation;
            top->m_InverseLocation = record.m_LightInverse;
            UpdateView(*top);
            device->SetTransform(RenderTransform_View, Dx8RenderMatrix(top->m_Matrix));
            top->m_IsChanged = false;
            CHmsFrustum* frustum = m_Frustums.Top();
            frustum->Set(record.m_ReceiverVolume, &record.m_LightLocation);
            CHmsProjectionMatrix* projection = GetTopProjection();
            UpdateProjection(*projection, *frustum);
            device->SetTransform(RenderTransform_Projection, Dx8RenderMatrix(projection->m_Transposed));
            projection->m_IsChanged = false;
            m_ForcedShader = m_BuiltinShaders[BuiltinShader_ShadowCaster].Get();
        }
        const bool drew = DrawShadowCasters(entry, !collected, cull, grey);
        collected = true;
        if (!drew)
            break;
    }
    // 14. The depth-only states undone.
    if (depthStates)
    {
        if (colorWriteUsed)
        {
            Dx8StateCache::UnlockRenderState(RenderState_ColorWriteEnable);
            SetRenderStateCached(RenderState_ColorWriteEnable, 15);
        }
        Dx8StateCache::UnlockRenderState(RenderState_AlphaBlendEnable);
        Dx8StateCache::UnlockRenderState(RenderState_SrcBlend);
        Dx8StateCache::UnlockRenderState(RenderState_DestBlend);
    }
}
