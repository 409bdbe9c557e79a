// CVisionViewportDx8: the receivers of shadows and projectors among the
// queued draw records, the shadow pairs' and fog planes' passes, the
// per-zone memo.
//
// A shadow pair is one u32: the caster's index in the zone's frame shadows
// in bits 0-6, bits 7-13 set, bit 14 for a receiver drawn through a vertex
// program, the receiver's draw record in bits 15-31 (Dx8DrawKey::Plane).
// Pairs whose indices do not fit are not collected (logged once a run).
#include "foundation/base/Log.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsFogPlane.h"
#include "hms/HmsItem.h"
#include "hms/HmsZone.h"
#include "light/GxLightFrustrum.h"
#include "platform/render/RenderResult.h"
#include "plug/shader/PlugShader.h"
#include "plug/visual/PlugVisual.h"
#include "plug/visual/PlugVisualGrid.h"
#include "vision/Dx8DrawSteps.h"
#include "vision/Dx8ProjectorRecord.h"
#include "vision/Dx8RenderMatrix.h"
#include "vision/Dx8ShaderConstants.h"
#include "vision/Dx8ShaderRecord.h"
#include "vision/Dx8ShadowPass.h"
#include "vision/Dx8StageCursor.h"
#include "vision/Dx8VisualRecord.h"
#include "vision/ShadowRecord.h"
#include "vision/VisionViewportDx8.h"

#include <algorithm>
#include <cmath>

// Shared by all viewports, so each warning is logged once per run.
bool CVisionViewportDx8::s_PairIndexWarned = false;
bool CVisionViewportDx8::s_MissingProgramWarned = false;

namespace
{
const CDx8ShaderRecord* RecordOf(CVisionViewportDx8& viewport, const SDx8DrawRecord& record)
{
    return static_cast<const CDx8ShaderRecord*>(viewport.FindShaderRecord(record.m_Shader));
}

// A shader record flagged for a vertex-shader pass makes its receivers go through vertex programs.
// This sets bit 14 of a pair and picks the program path of the projector draws.
bool IsSecondForm(const CDx8ShaderRecord* record)
{
    return record != nullptr && record->HasFlag(CDx8ShaderRecord::Flag_VertexShaderPass);
}

void WarnOnce(bool& warned, const char* text)
{
    if (warned)
        return;
    warned = true;
    LogLine.Clear();
    LogLine.AppendFormat("%s\r\n", text);
    LogFlush();
}

// Returns null for an index past the frame shadows, or for a shadow that is not a
// Dx8ShadowGroupRecord.
Dx8ShadowGroupRecord* ShadowAt(const CHmsZone& zone, u32 index)
{
    return index < zone.m_FrameShadows.size()
               ? dynamic_cast<Dx8ShadowGroupRecord*>(zone.m_FrameShadows[index])
               : nullptr;
}

// The draw context of a receiver's extra pass.
Dx8DrawContext ReceiverContext(SDx8DrawRecord& record)
{
    Dx8DrawContext context;
    context.m_Model = &record.m_Transform;
    context.m_DrawRecord = &record;
    context.m_Instance = record.m_Tree;
    context.m_VisualRecord = record.m_VisualRecord;
    context.m_SubVisualIndex = record.m_Tree != nullptr ? record.m_Tree->GetSubVisualIndex() : 0;
    context.m_ClipPlaneMask = record.m_ClipPlaneMask;
    context.m_Shader = record.m_Shader;
    // Marks the model matrix as changed, so the world matrices are set again for this extra pass.
    context.m_IsModelMatrixChanged = true;
    context.m_IsShadowPass = true;
    return context;
}
} // namespace

// World, then the inverse camera location, then the projection. With no view the camera step is
// identity, and with no projection the result stays in camera space.
GmMat4 CVisionViewportDx8::VisualToClip(const GmIso4& world)
{
    const CHmsView* view = GetTopView();
    GmIso4 visualToCamera;
    visualToCamera.SetProduct(world, view != nullptr ? view->m_InverseLocation : GmIso4Identity);
    GmMat4 out;
    out.SetIso4(visualToCamera);
    if (const CHmsProjectionMatrix* projection = GetTopProjection())
        out.SetProduct(out, projection->m_Matrix);
    return out;
}

// Collects the extra passes of one draw record: a shadow pair for each caster that may shadow it,
// and a queued draw for each projector that reaches it. Nothing is collected without a current
// zone or a shader, or when the shader uses vertex point size.
void CVisionViewportDx8::RegisterReceiver(u32 number)
{
    SDx8DrawRecord& record = m_DrawRecords[number];
    CHmsZone* zone = m_CurrentZone;
    CPlugShader* shader = record.m_Shader;
    if (zone == nullptr || shader == nullptr || shader->HasFlag(CPlugShader::Flag_UsesVertexPointSize))
        return;
    const CDx8ShaderRecord* shaderRecord = RecordOf(*this, record);
    const bool secondForm = IsSecondForm(shaderRecord);
    const GmIso4& world = record.m_Transform.m_WorldLocation;
    const GmBox localBox = record.m_Tree != nullptr ? record.m_Tree->GetBBox() : GmBox{};
    GmBox worldBox;
    worldBox.SetTransformed(localBox, world);
    const CHmsItem* item = record.m_Corpus != nullptr ? record.m_Corpus->GetItem() : nullptr;

    if (shader->HasFlag(CPlugShader::Flag_ShadowReceiver) && m_EnableShadows != 0)
    {
        const u32 shadows = static_cast<u32>(zone->m_FrameShadows.size());
        for (u32 i = 0; i < shadows; ++i)
        {
            const Dx8ShadowGroupRecord* caster = ShadowAt(*zone, i);
            if (caster == nullptr)
                continue;
            // A caster never shadows the corpus it starts from.
            if (caster->m_FirstCaster != nullptr && caster->m_FirstCaster == record.m_Corpus)
                continue;
            const bool sameGroup = item != nullptr && caster->m_GroupId != 0 &&
                                   caster->m_GroupId == static_cast<s32>(item->GetShadowCasterGroupId());
            // Within the same non-zero caster group, a receiver is shadowed only by a caster with
            // a depth texture, and only if its item can self-shadow.
            if (sameGroup && !(caster->HasDepthTexture() && item->GetCanSelfShadow()))
                continue;
            // Receivers small next to the caster are skipped. For example, with part 0.1 and a
            // caster half-diagonal of 20, any receiver whose local half-diagonal is under 2 gets
            // no pair.
            if (m_ShadowReceiverMinPart > 0.f &&
                localBox.m_HalfSize.GetLength() <
                    m_ShadowReceiverMinPart * caster->m_CasterBox.m_HalfSize.GetLength())
                continue;
            if (!caster->VolumeMeetsBox(worldBox))
                continue;
            // Past the ramp's end the shadow has faded to nothing.
            if (caster->IsParallel() && !caster->HasDepthTexture() && !caster->HasOwnMatrix() &&
                Dx8ShadowPass::DrawsWithRamp(secondForm) && caster->BoxBeyondRamp(worldBox))
                continue;
            // Indices that do not fit the pair's fields are dropped, and this is logged once a
            // run.
            if (i >= Dx8DrawKey::MaxPlanes || number >= Dx8DrawKey::MaxRecords)
            {
                WarnOnce(s_PairIndexWarned,
                         "ShadowReceivers : a zone has more shadow casters or receivers than "
                         "the pair list can number; the others are not drawn");
                continue;
            }
            m_ShadowReceiverList.push_back(Dx8DrawKey::Plane(i, secondForm, number));
        }
    }

    const Dx8VisualRecord* visual = record.m_VisualRecord;
    const bool skinned =
        visual != nullptr && visual->m_Visual != nullptr && visual->m_Visual->GetSkinCode() != 0;
    // Skinned visuals and shaders not flagged as projector receivers get no projector draw.
    if (!shader->HasFlag(CPlugShader::Flag_ProjectorReceiver) || skinned)
        return;
    for (CMwNod* nod : zone->m_FrameProjectors)
    {
        auto* projector = dynamic_cast<Dx8ProjectorRecord*>(nod);
        if (projector == nullptr || !projector->IntersectsBox(localBox, world))
            continue;
        // A program-form receiver needs the compiled projector program. Without it, the receiver
        // is skipped for this projector, with one warning a run.
        if (secondForm && (!m_ShadowResources.m_ProjectorProgram ||
                           m_ShadowResources.m_ProjectorProgram->m_IsCompiled == 0))
        {
            WarnOnce(s_MissingProgramWarned, "ShadowReceivers : a built-in vertex program is missing; the "
                                             "receivers that need it are not drawn");
            continue;
        }
        // The entry casts shadows only for a shadow-receiving shader whose item casts no shadow
        // textures, under a light flagged to generate shadows.
        const bool shadow = shader->HasFlag(CPlugShader::Flag_ShadowReceiver) &&
                            (item == nullptr || item->GetCountShadowTexCasted() == 0) &&
                            projector->m_Light != nullptr &&
                            projector->m_Light->HasFlag(GxLight::Flag_IsShadowGen);
        // Queues are keyed by projector and shadow flag, so one projector can have two queues: one
        // drawing casters and one not.
        SDx8ProjectorQueue* queue = nullptr;
        for (SDx8ProjectorQueue& q : m_ProjectorQueues)
            if (q.m_Projector == projector && q.m_Shadow == shadow)
                queue = &q;
        if (queue == nullptr)
        {
            m_ProjectorQueues.push_back({projector, shadow, {}});
            // The pointer is taken after push_back, since the push may move the queues.
            queue = &m_ProjectorQueues.back();
        }
        SDx8ProjectorDraw draw;
        draw.m_Record = number;
        draw.m_VisualRecord = record.m_VisualRecord;
        draw.m_VertexProgram = secondForm;
        draw.m_Model = world;
        // The program form stores visual-to-clip, which DrawProjectorReceivers sends as constants
        // 0-3.
        if (secondForm)
            draw.m_Matrix = VisualToClip(world);
        else
            draw.m_Matrix.SetIso4(world);
        queue->m_Draws.push_back(draw);
        TraceDraw(EDx8DrawOp::ProjectorReceiver, shaderRecord, -1, &record);
    }
}

// Draws each collected shadow pair as an extra pass of its receiver, with the ramp on stage 1 and
// lights off, inside a scissor area narrowed per pair where possible.
void CVisionViewportDx8::DrawShadowReceivers()
{
    std::vector<u32>& pairs = m_ShadowReceiverList;
    if (pairs.empty() || m_CurrentZone == nullptr)
        return;
    // The record number lies in the high bits, so sorting puts each receiver's pairs next to each
    // other. This lets LimitGridRows reuse its row spans.
    std::sort(pairs.begin(), pairs.end());
    Dx8ShadowResources& resources = m_ShadowResources;
    if (CPlugBitmap* ramp = resources.GetRamp())
        SetTexture(ramp, 1);
    EnableLights(false);
    const CHmsView* view = GetTopView();
    const GmIso4 cameraToWorld = view != nullptr ? view->m_Location : GmIso4Identity;
    SShadowAreaState areas(*this);
    for (const u32 key : pairs)
    {
        SDx8DrawRecord& record = m_DrawRecords[Dx8DrawKey::Record(key)];
        // The low bits of the key give the caster's index in the zone's frame shadows.
        const u32 casterIndex = key & (Dx8DrawKey::MaxPlanes - 1);
        TraceDraw(EDx8DrawOp::ShadowReceiver, RecordOf(*this, record), static_cast<s32>(casterIndex),
                  &record);
        const Dx8ShadowGroupRecord* caster = ShadowAt(*m_CurrentZone, casterIndex);
        if (caster == nullptr || record.m_Shader == nullptr || record.m_VisualRecord == nullptr)
            continue;
        const bool vertexProgram = (key & Dx8DrawKey::SecondFormBit) != 0;
        CPlugFileVsh* program = nullptr;
        if (vertexProgram)
        {
            CPlugFileVsh* needed = caster->HasDepthTexture() ? resources.m_VertexProgram.Get()
                                                             : resources.m_ShadowSmoothProgram.Get();
            program = resources.m_ShadowSmoothProgram ? resources.m_ShadowSmoothProgram.Get() : needed;
            // A pair whose needed program is missing or not compiled is skipped, with one warning
            // a run.
            if (needed == nullptr || needed->m_IsCompiled == 0)
            {
                WarnOnce(s_MissingProgramWarned,
                         "ShadowReceivers : a built-in vertex program is missing; the "
                         "receivers that need it are not drawn");
                continue;
            }
        }
        Dx8DrawContext context = ReceiverContext(record);
        if (!PrepareVisual(record.m_VisualRecord, record.m_Tree, record.m_Shader->GetFillMode(), program,
                           context.m_SubVisualIndex, 0))
            continue;
        // Narrow returns false when the pair can cover nothing on screen. The draw is then
        // skipped.
        if (!areas.Narrow(*caster, record, Dx8ShadowPass::DrawsWithRamp(vertexProgram)))
            continue;
        // Begin runs for every pair, with that pair's form and depth texture. End runs once, after
        // the loop.
        Dx8ShadowPass::Begin(vertexProgram, caster->HasDepthTexture());
        if (vertexProgram)
            Dx8ShadowPass::DrawVertexProgram(*this, *caster, VisualToClip(record.m_Transform.m_WorldLocation),
                                             record.m_Transform.m_WorldLocation, context);
        else
        {
            Dx8SetWorldMatrices(*this, context);
            Dx8ShadowPass::DrawFixed(*this, *caster, cameraToWorld, context);
        }
    }
    // Removes the last scissor, so later draws see the whole viewport.
    areas.Restore();
    Dx8ShadowPass::End();
    EnableLights(true);
}

namespace
{
// The box cut to the other; false when they do not meet.
bool ClipToBox(GmBox& box, const GmBox& other)
{
    const GmVec3 lo = box.m_Center - box.m_HalfSize, hi = box.m_Center + box.m_HalfSize;
    const GmVec3 olo = other.m_Center - other.m_HalfSize, ohi = other.m_Center + other.m_HalfSize;
    const GmVec3 a{std::max(lo.x, olo.x), std::max(lo.y, olo.y), std::max(lo.z, olo.z)};
    const GmVec3 b{std::min(hi.x, ohi.x), std::min(hi.y, ohi.y), std::min(hi.z, ohi.z)};
    if (!(a.x <= b.x) || !(a.y <= b.y) || !(a.z <= b.z))
        return false;
    box.m_Center = (a + b) * 0.5f;
    box.m_HalfSize = (b - a) * 0.5f;
    return true;
}
} // namespace

// Narrowing becomes usable only with a device, a view and a projection, with m_ShadowPassesWhole
// off, and once the viewport has been read into m_Whole. m_ZoneToClip is the inverse camera
// location times the projection.
CVisionViewportDx8::SShadowAreaState::SShadowAreaState(CVisionViewportDx8& viewport) : m_Viewport(viewport)
{
    CRenderDevice* device = viewport.m_Device.Get();
    const CHmsView* view = viewport.GetTopView();
    const CHmsProjectionMatrix* projection = viewport.GetTopProjection();
    if (device == nullptr || view == nullptr || projection == nullptr || viewport.m_ShadowPassesWhole ||
        !RenderSucceeded(device->GetViewport(m_Whole)))
        return;
    m_ZoneToClip.SetIso4(view->m_InverseLocation);
    m_ZoneToClip.SetProduct(m_ZoneToClip, projection->m_Matrix);
    m_Usable = true;
}

// Sets the scissor area for one pair and returns false when it would cover nothing. The grid row
// limit is cleared first, so it never carries over from the previous pair.
bool CVisionViewportDx8::SShadowAreaState::Narrow(const Dx8ShadowGroupRecord& caster,
                                                  const SDx8DrawRecord& record, bool ramp)
{
    m_Viewport.m_GridPassRows = {};
    SRenderViewport area = m_Whole;
    Dx8ShadowPass::EShadowArea kind = Dx8ShadowPass::EShadowArea::Whole;
    // A point light's texture projection divides by depth and a depth
    // texture's border is not the clear white: those passes stay whole.
    if (m_Usable && caster.IsParallel() && !caster.HasOwnMatrix() && !caster.HasDepthTexture() &&
        record.m_Tree != nullptr)
    {
        GmBox box;
        box.SetTransformed(record.m_Tree->GetBBox(), record.m_Transform.m_WorldLocation);
        // A receiver far larger than the shadow (the sky, the far sea)
        // is cut to the ramp's reach: the area stays near the casters.
        if (ramp && !m_Viewport.m_ShadowRampReachWhole && !ClipToBox(box, caster.RampReachBox()))
            return false;
        // The caster's first projection level bounds the box's shadow on screen. The result is
        // nothing, the whole viewport, or a smaller area.
        kind = Dx8ShadowPass::ShadowArea(caster.GetLevelProjection(0), box, m_ZoneToClip, m_Whole, area);
    }
    if (kind == Dx8ShadowPass::EShadowArea::Nothing)
        return false;
    if (kind == Dx8ShadowPass::EShadowArea::Whole)
    {
        Restore();
        return true;
    }
    // The scissor rect is relative to the viewport's origin. For example, with the viewport at
    // (100, 50) and the area at (150, 80) sized 200x100, the rect is (50, 30, 250, 130).
    const s32 left = static_cast<s32>(area.m_X - m_Whole.m_X), top = static_cast<s32>(area.m_Y - m_Whole.m_Y);
    const SRenderRect rect{left, top, left + static_cast<s32>(area.m_Width),
                           top + static_cast<s32>(area.m_Height)};
    m_Narrowed = RenderSucceeded(m_Viewport.m_Device->SetScissorRect(&rect));
    // Rows are limited only when the scissor is really set.
    if (m_Narrowed && !m_Viewport.m_ShadowPassRowsWhole)
        LimitGridRows(record, area);
    return true;
}

void CVisionViewportDx8::SShadowAreaState::LimitGridRows(const SDx8DrawRecord& record,
                                                         const SRenderViewport& area)
{
    const Dx8VisualRecord* visual = record.m_VisualRecord;
    // Only plain grids are limited: no edge mode and not skinned.
    if (visual == nullptr || visual->m_Visual == nullptr ||
        !visual->HasKindFlag(Dx8VisualRecord::KindFlag_Grid) || visual->m_EdgeMode != 0 ||
        visual->HasKindFlag(Dx8VisualRecord::KindFlag_Skinned))
        return;
    auto* grid = static_cast<CPlugVisualGrid*>(visual->m_Visual);
    const u32 columns = grid->GetNbPointX();
    const u32 rows = grid->GetRowsInUse();
    // The product is taken in 64 bits so a large grid cannot wrap past the vertex count check.
    if (columns < 2 || rows < 2 || static_cast<u64>(columns) * rows > grid->GetVertexCount() ||
        grid->GetVertices() == nullptr)
        return;
    // Row spans are computed once per record and reused while the sorted pairs stay on the same
    // receiver.
    if (m_GridRecord != &record)
    {
        GmMat4 visualToClip;
        visualToClip.SetIso4(record.m_Transform.m_WorldLocation);
        visualToClip.SetProduct(visualToClip, m_ZoneToClip);
        Dx8ShadowPass::GridRowSpans(grid->GetVertices(), columns, rows, visualToClip,
                                    static_cast<f32>(m_Whole.m_Height), m_GridSpans);
        m_GridRecord = &record;
    }
    const f32 top = static_cast<f32>(area.m_Y - m_Whole.m_Y);
    SGridRows part;
    Dx8ShadowPass::GridCellRowsIn(m_GridSpans, top, top + static_cast<f32>(area.m_Height), part.m_First,
                                  part.m_Count);
    // No cell row under the area: the whole grid, as without the limit.
    if (part.m_Count != 0 && part.m_Count + 1 < rows)
        m_Viewport.m_GridPassRows = part;
}

void CVisionViewportDx8::SShadowAreaState::Restore()
{
    m_Viewport.m_GridPassRows = {};
    if (!m_Narrowed)
        return;
    // The scissor is reset only if one was set, but the row limit above is cleared in both cases.
    m_Viewport.m_Device->SetScissorRect(nullptr);
    m_Narrowed = false;
}

// Row 0 gives a camera-space point's signed distance to the plane n·x + D. A camera-space p lies
// at R p + t in world, so n·(R p + t) + D = (Rᵀn)·p + (D + n·t). Row 1 gives the density times the
// camera-space z.
GmMat4 CVisionViewportDx8::FogPlaneTextureMatrix(const CHmsFogPlane& plane, const GmIso4& cameraToWorld)
{
    const GmVec3& n = plane.GetPlane().m_Normal;
    const GmMat3& r = cameraToWorld.m_Rot;
    // n' = Rᵀ n: the normal in camera axes.
    const GmVec3 nc{r.m[0] * n.x + r.m[3] * n.y + r.m[6] * n.z, r.m[1] * n.x + r.m[4] * n.y + r.m[7] * n.z,
                    r.m[2] * n.x + r.m[5] * n.y + r.m[8] * n.z};
    const f32 h = plane.GetPlane().m_D + n.Dot(cameraToWorld.m_Trans);
    GmMat4 out = GmMat4Identity;
    out.SetRow(0, {nc.x, nc.y, nc.z, h});
    out.SetRow(1, {0.f, 0.f, plane.GetDensity(), 0.f});
    out.SetRow(2, {0.f, 0.f, 0.f, 0.f});
    out.SetRow(3, {0.f, 0.f, 0.f, 1.f});
    return out;
}

void CVisionViewportDx8::DrawFogPlanes()
{
    std::vector<u32>& keys = m_FogPlaneList;
    if (keys.empty() || m_CurrentZone == nullptr)
        return;
    if (Dx8StateCache::GetPixelShader() != nullptr)
        Dx8StateCache::SetPixelShader(nullptr);
    Dx8ShadowResources& resources = m_ShadowResources;
    resources.m_FogPlane.Apply();
    if (CPlugBitmap* ramp = resources.GetFogRamp())
        SetTexture(ramp, 0);
    // Keys are visited in the order of the returned ranks.
    const u32* ranks = SortDrawKeys(keys);
    const CHmsView* view = GetTopView();
    const GmIso4 cameraToWorld = view != nullptr ? view->m_Location : GmIso4Identity;
    const CFastBuffer<CHmsFogPlane*>& planes = m_CurrentZone->GetFogPlanes();
    for (size_t i = 0; i < keys.size(); ++i)
    {
        const u32 key = keys[ranks[i]];
        SDx8DrawRecord& record = m_DrawRecords[Dx8DrawKey::Record(key)];
        const u32 index = key & (Dx8DrawKey::MaxPlanes - 1);
        TraceDraw(EDx8DrawOp::FogPlane, RecordOf(*this, record), static_cast<s32>(index), &record);
        // Only fixed-form keys whose plane index lies within the zone's fog planes are drawn.
        if ((key & Dx8DrawKey::SecondFormBit) != 0 || index >= planes.GetCount() ||
            record.m_Shader == nullptr || record.m_VisualRecord == nullptr)
            continue;
        const CHmsFogPlane& plane = *planes[index];
        Dx8DrawContext context = ReceiverContext(record);
        if (!PrepareVisual(record.m_VisualRecord, record.m_Tree, record.m_Shader->GetFillMode(), nullptr,
                           context.m_SubVisualIndex, 0))
            continue;
        // Same byte packing as the projector colour. For example, 0.5 gives 127, and values are
        // not clamped.
        auto channel = [](f32 v) { return static_cast<u32>(static_cast<s64>(v * 255.f)) & 0xFFu; };
        const u32 factor = 0xFF000000u | channel(plane.m_Color.x) << 16 | channel(plane.m_Color.y) << 8 |
                           channel(plane.m_Color.z);
        Dx8StateCache::SetRenderState(RenderState_TextureFactor, factor);
        // Each plane sets its own blend factors before its draw.
        Dx8StateCache::SetRenderState(RenderState_SrcBlend, Dx8BlendFactor(plane.m_SrcBlend));
        Dx8StateCache::SetRenderState(RenderState_DestBlend, Dx8BlendFactor(plane.m_DstBlend));
        Dx8SetWorldMatrices(*this, context);
        if (CRenderDevice* device = m_Device.Get())
        {
            GmMat4 rowForm;
            rowForm.SetTranspose(FogPlaneTextureMatrix(plane, cameraToWorld));
            device->SetTransform(RenderTransform_Texture0, Dx8RenderMatrix(rowForm));
        }
        DrawVisual(record.m_VisualRecord, record.m_ClipPlaneMask);
    }
}

void CVisionViewportDx8::ResetZoneMemo()
{
    Dx8ShaderConstants::ResetPassBuffer();
    TraceDraw(EDx8DrawOp::Other, nullptr, -1, nullptr);
}
