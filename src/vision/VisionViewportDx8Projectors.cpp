// CVisionViewportDx8: the cube projectors of a zone. Every entry of the
// cube-projector list (m_ProjectorQueues: one per projector and occluder
// flag, with the receivers queued for it) draws its projector's bitmap into
// the faces of the shared cube texture (built-in bitmap 1) that the light's
// face flags select, the zone's shadow-texture casters black over it when
// the entry is flagged, clears the other faces to black (once: a memo marks
// the black faces), then draws its receivers once more, looking the cube up
// with their position in the light's clip space, their light added.
#include "hms/HmsItem.h"
#include "hms/HmsZone.h"
#include "light/GxLightFrustrum.h"
#include "plug/shader/PlugShaderApply.h"
#include "vision/Dx8ProjectorRecord.h"
#include "vision/Dx8RenderMatrix.h"
#include "vision/Dx8StateCache.h"
#include "vision/Dx8TextureKeeper.h"
#include "vision/Dx8VertexShaderVariants.h"
#include "vision/Dx8VisualRecord.h"
#include "vision/VisionViewportDx8.h"

namespace
{
// Slot in m_BuiltinBitmaps of the cube texture that every projector entry draws into and every
// receiver then samples.
constexpr u32 BuiltinBitmap_ProjectorCube = 1;
// Slot in m_BuiltinShaders of the shader forced on the shadow casters drawn into a cube face.
constexpr u32 BuiltinShader_Black = 1;
// Slot in m_StateSets applied when the full-face quad is flushed into a cube face.
constexpr u32 StateSet_ScreenQuad = 4;
constexpr u32 CubeFaceCount = 6;
// Bit i selects face i, so only the low six frustum flags of the light count as face flags.
constexpr u32 FaceMask = 0x3F;
// Value written to stage 0's mag and min filter states of the projector state set.
constexpr u32 Filter_Linear = 2;

// Scales a 0..1 channel to a byte, truncating toward zero and keeping the low 8 bits. For example,
// 1.0 gives 255 and 0.5 gives 127. Values are not clamped: 1.5 gives 382, kept as 382 & 0xFF =
// 126.
u32 ColorByte(f32 channel)
{
    return static_cast<u32>(static_cast<s64>(channel * 255.f)) & 0xFF;
}

// Turns an isometry into a full 4x4 matrix so it can take part in GmMat4 products.
GmMat4 Iso4Matrix(const GmIso4& iso)
{
    GmMat4 out;
    out.SetIso4(iso);
    return out;
}
} // namespace

// Records the fixed states that Apply later sets before each entry's receivers. Nothing is
// recorded when the set already reports State_Closed. The steps between Begin and End make up the
// set.
void CVisionViewportDx8::RecordProjectorStateSet()
{
    CDx8StateSet& set = m_ProjectorStateSet;
    if (set.GetState() == CDx8StateSet::State_Closed)
        return;
    set.Begin();
    // The projected light is added to what is drawn, depth tested, not written.
    set.SetRenderState(RenderState_ZEnable, 1);
    set.SetRenderState(RenderState_ZWriteEnable, 0);
    set.SetRenderState(RenderState_ZFunc, RenderCmp_LessEqual);
    set.SetRenderState(RenderState_AlphaBlendEnable, 1);
    set.SetRenderState(RenderState_SrcBlend, RenderBlend_One);
    set.SetRenderState(RenderState_DestBlend, RenderBlend_One);
    set.SetRenderState(RenderState_AlphaTestEnable, 0);
    // Stage 0: the cube texture times argument 2 (set per entry).
    set.SetStageState(0, RenderStage_ColorOp, RenderTop_Modulate);
    set.SetStageState(0, RenderStage_ColorArg1, RenderTa_Texture);
    set.SetStageState(0, RenderStage_ColorArg2, RenderTa_Current);
    set.SetStageState(0, RenderStage_AlphaOp, RenderTop_Modulate);
    set.SetStageState(0, RenderStage_AlphaArg1, RenderTa_Texture);
    set.SetStageState(0, RenderStage_AlphaArg2, RenderTa_Current);
    set.SetStageState(0, RenderStage_AddressU, RenderAddress_Clamp);
    set.SetStageState(0, RenderStage_AddressV, RenderAddress_Clamp);
    set.SetStageState(0, RenderStage_MagFilter, Filter_Linear);
    set.SetStageState(0, RenderStage_MinFilter, Filter_Linear);
    set.SetStageState(0, RenderStage_MipFilter, 0);
    // The stages above 0, up to the device's texture count and the cache's stage count, are
    // unbound and disabled, so only the cube texture reaches the output. With no active caps, no
    // stage above 0 is touched.
    const u32 textures = m_ActiveCaps ? m_ActiveCaps->m_MaxSimultaneousTextures : 0;
    for (u32 stage = 1; stage < textures && stage < Dx8StateCache::StageCount; ++stage)
    {
        set.SetTextureRecord(stage, nullptr);
        set.SetStageState(stage, RenderStage_ColorOp, RenderTop_Disable);
        set.SetStageState(stage, RenderStage_AlphaOp, RenderTop_Disable);
    }
    set.End();
}

// Maps camera-space positions into the projector's texture space: camera to world, then the
// projector's texture matrix. The cube lookup reads three coordinates as a direction, so the third
// one is the w row for a perspective light. This keeps x and y in proportion to w without a
// divide. An orthographic light gets a constant 1 there. The last row is reset to (0,0,0,1).
GmMat4 CVisionViewportDx8::ProjectorTextureMatrix(const Dx8ProjectorRecord& projector,
                                                  const GmIso4& cameraToWorld)
{
    GmMat4 t;
    t.SetProduct(Iso4Matrix(cameraToWorld), projector.m_TextureMatrix);
    // A projector with no light counts as perspective.
    const bool ortho = projector.m_Light != nullptr && projector.m_Light->m_Volume.IsOrtho();
    t.SetRow(2, ortho ? GmVec4{0.f, 0.f, 0.f, 1.f} : t.GetRow(3));
    t.SetRow(3, {0.f, 0.f, 0.f, 1.f});
    return t;
}

// Draws the zone's shadow casters in black into the bound cube face, seen from the projector
// through its light's volume. The view, frustum and projection are pushed first and popped in
// reverse order. The device transforms, cull modes and mirror flag the caller had are then put
// back.
void CVisionViewportDx8::DrawProjectorOccluders(const Dx8ProjectorRecord& projector, CHmsZone* zone)
{
    CRenderDevice* device = m_Device.Get();
    GxLightFrustrum* light = projector.m_Light;
    if (device == nullptr || light == nullptr)
        return;
    CHmsView view;
    view.m_Location = projector.m_Location;
    view.m_InverseLocation = projector.m_InverseLocation;
    PushView(view);
    PushFrustum(light->m_Volume);
    // The frustum planes take the pushed view's location, so culling during the caster draw uses
    // the projector's viewpoint, not the camera's.
    m_Frustums.back().SetPlanes(&m_Views.back().m_Location);
    PushProjection(CHmsProjectionMatrix());
    const bool mirrorX = m_ProjectionMirrorX;
    // Mirroring is turned off while the projector's projection is built and drawn. The caller's
    // value is restored at the end.
    m_ProjectionMirrorX = false;
    UpdateView(*GetTopView());
    UpdateProjection(*GetTopProjection(), m_Frustums.back());
    device->SetTransform(RenderTransform_View, Dx8RenderMatrix(GetTopView()->m_Matrix));
    device->SetTransform(RenderTransform_Projection, Dx8RenderMatrix(GetTopProjection()->m_Transposed));
    const u32 cull = m_CullMode;
    const u32 opposite = m_OppositeCullMode;
    // Both cull fields and the device state are forced for the caster draw. The saved pair is
    // written back afterwards.
    m_CullMode = Cull_CCW;
    m_OppositeCullMode = Cull_CW;
    SetRenderStateCached(State_CullMode, Cull_CCW);

    const u32 mode = m_DeferredMode;
    // Casters are drawn at once into the current face rather than queued, since the face is left
    // as soon as this returns.
    m_DeferredMode = Deferred_DrawNow;
    // Every caster is drawn with the black built-in shader. Clearing it afterwards lets later
    // draws use their own shaders again.
    m_ForcedShader = m_BuiltinShaders[BuiltinShader_Black].Get();
    CFastBucketBuffer<CHmsCorpus*>& buckets = zone->GetCorpusBuckets();
    DrawCorpusRange(zone, buckets.GetBucketStart(EHmsCorpusCategory_ShadowCaster),
                    buckets.GetBucketSize(EHmsCorpusCategory_ShadowCaster));
    m_ForcedShader = nullptr;
    m_DeferredMode = mode;

    PopProjection();
    PopFrustum();
    PopView();
    // After the pops, the view and projection below are sent to the device again. With an empty
    // stack, the device keeps the projector's transforms.
    if (CHmsView* below = GetTopView())
        device->SetTransform(RenderTransform_View, Dx8RenderMatrix(below->m_Matrix));
    if (CHmsProjectionMatrix* below = GetTopProjection())
        device->SetTransform(RenderTransform_Projection, Dx8RenderMatrix(below->m_Transposed));
    m_CullMode = cull;
    m_OppositeCullMode = opposite;
    SetRenderStateCached(State_CullMode, cull);
    m_ProjectionMirrorX = mirrorX;
}

// Draws all queued projector entries of the zone. It returns early while portals are pushed, or
// with no entries, device or zone. Each entry refills the cube faces its light selects, then its
// receivers are drawn again with the cube added through light 0 or the texture factor. The
// TraceDraw at the start runs even when nothing is drawn.
void CVisionViewportDx8::RenderCubeProjectors(CHmsZone* zone)
{
    TraceDraw(EDx8DrawOp::Other, nullptr, -1, &m_ProjectorQueues);
    CRenderDevice* device = m_Device.Get();
    if (!m_PortalStack.empty() || m_ProjectorQueues.empty() || device == nullptr || zone == nullptr)
        return;
    ResetLights();
    device->LightEnable(0, 1);
    // A white diffuse material with black other terms lets lit vertices carry light 0's colour
    // unchanged into stage 0.
    SRenderMaterial material{};
    material.m_Diffuse = {1.f, 1.f, 1.f, 1.f};
    material.m_Ambient = {0.f, 0.f, 0.f, 1.f};
    material.m_Specular = {0.f, 0.f, 0.f, 1.f};
    material.m_Emissive = {0.f, 0.f, 0.f, 1.f};
    material.m_Power = 0.f;
    device->SetMaterial(material);
    // The state layer's material memo no longer matches the device.
    Dx8StateCache::SetMaterial(-1);
    Dx8StateCache::SetRenderState(RenderState_VertexBlend, 0);
    Dx8StateCache::SetRenderState(RenderState_IndexedVertexBlendEnable, 0);

    CPlugBitmap* cube = m_BuiltinBitmaps[BuiltinBitmap_ProjectorCube].Get();
    // The cube gets its renderer data on first use. If BitmapAdd fails, cubeTexture stays null and
    // no face is drawn.
    if (cube != nullptr && cube->m_RendererData == nullptr)
        BitmapAdd(cube);
    const void* cubeTexture = cube != nullptr && cube->m_RendererData != nullptr
                                  ? static_cast<const CDx8TextureKeeper*>(cube->m_RendererData)->GetTexture()
                                  : nullptr;
    // A cube texture made again holds nothing known: no face is black yet.
    if (cubeTexture != m_BlackFacesTexture)
    {
        // The memo belongs to one texture object: a new texture starts with every face counted as
        // not yet black, so each is cleared once.
        m_BlackCubeFaces = 0;
        m_BlackFacesTexture = cubeTexture;
    }
    // Computed once for all entries, since the zone's casters do not change during this loop.
    const bool hasCasters = zone->GetCorpusBuckets().GetBucketSize(EHmsCorpusCategory_ShadowCaster) != 0;
    const CHmsView* topView = GetTopView();
    const GmIso4 cameraToWorld = topView != nullptr ? topView->m_Location : GmIso4Identity;

    for (SDx8ProjectorQueue& entry : m_ProjectorQueues)
    {
        Dx8ProjectorRecord* projector = entry.m_Projector;
        GxLightFrustrum* light = projector != nullptr ? projector->m_Light : nullptr;
        // An entry without a projector or a light is skipped entirely: no faces, no receivers.
        if (light == nullptr)
            continue;
        // Faces are drawn on a pushed render target, so the receivers below go to the target in
        // use before. If the push fails, the faces keep their earlier content, but the receivers
        // are still drawn.
        if (cube != nullptr && PushRenderTarget() != 0)
        {
            DrawProjectorCubeFaces(entry, cube, hasCasters, zone);
            PopRenderTarget();
        }

        if (Dx8StateCache::GetPixelShader() != nullptr)
            Dx8StateCache::SetPixelShader(nullptr);
        m_ProjectorStateSet.Apply();

        // Must follow Apply: it overrides stage 0's second arguments, which the state set records
        // as the current colour.
        SetProjectorLight(*projector, *light);
        if (cube != nullptr)
            SetTexture(cube, 0);
        GmMat4 rowForm;
        // Transposed into the row form the device's texture transform takes.
        rowForm.SetTranspose(ProjectorTextureMatrix(*projector, cameraToWorld));
        SetRenderStateCached(State_CullMode, m_CullMode);

        DrawProjectorReceivers(entry, rowForm);
        // Stage 0's generated coordinates and their transform are turned off after every entry, so
        // the next entry and later draws start from plain coordinates.
        Dx8StateCache::SetStageState(0, RenderStage_TextureTransformFlags, 0);
        Dx8StateCache::SetStageState(0, RenderStage_TexCoordIndex, 0);
    }
    // Light 0 goes off again, and the shader memo is dropped, since the states set here changed
    // without it.
    device->LightEnable(0, 0);
    ForgetShaderMemo();
}

// Visits all six faces of the cube. A face the light selects gets a full-face quad of the
// projector's bitmap, then black casters when the entry is flagged. A face it does not select is
// cleared to black only if the memo does not already mark it black.
void CVisionViewportDx8::DrawProjectorCubeFaces(const SDx8ProjectorQueue& entry, CPlugBitmap* cube,
                                                bool hasCasters, CHmsZone* zone)
{
    CRenderDevice* device = m_Device.Get();
    Dx8ProjectorRecord* projector = entry.m_Projector;
    // For example, frustum flags 0x45 keep 0x05: faces 0 and 2 are drawn and the other four are
    // cleared.
    const u32 faces = projector->m_Light->m_FrustumFlags & FaceMask;
    for (u32 face = 0; face < CubeFaceCount; ++face)
    {
        const u32 bit = 1u << face;
        if ((faces & bit) != 0)
        {
            // The black mark is dropped before drawing, even if the face then cannot be bound. A
            // later entry that leaves this face out will then clear it again.
            m_BlackCubeFaces &= ~bit;
            if (SetRenderTargetCubeFace(cube, face, false) == 0)
                continue;
            if (BeginQuads(1) != 0)
            {
                // The rectangle spans -1..1 on both axes, covering the whole face, and the texture
                // corners span the bitmap's full 0..1 range. The quad is drawn white with z 0 and
                // rhw 1.
                constexpr f32 Whole[4] = {-1.f, -1.f, 1.f, 1.f};
                constexpr f32 Uv[4] = {0.f, 0.f, 1.f, 1.f};
                AddQuad(0xFFFFFFFFu, Whole, 0.f, 1.f, Uv);
                if (CPlugBitmap* bitmap = projector->GetBitmap())
                    SetTexture(bitmap, 0);
                FlushQuads(&m_StateSets[StateSet_ScreenQuad]);
            }
            // Casters are drawn only for entries queued with the shadow flag, and only when the
            // zone has shadow casters.
            if (entry.m_Shadow && hasCasters)
                DrawProjectorOccluders(*projector, zone);
        }
        else if ((m_BlackCubeFaces & bit) == 0 && SetRenderTargetCubeFace(cube, face, false) != 0)
        {
            // Clears the colour target only, to 0: black with zero alpha. Depth is not touched.
            device->Clear(0, nullptr, RenderClear_Target, 0, 1.f, 0);
            m_BlackCubeFaces |= bit;
        }
    }
}

// Chooses where stage 0's second argument, the light colour, comes from. With Face_DoAttenuation,
// a point light 0 at the projector lights the receivers per vertex and fades with distance.
// Without it, lighting is off and the colour goes in as a constant texture factor.
void CVisionViewportDx8::SetProjectorLight(const Dx8ProjectorRecord& projector, const GxLightFrustrum& light)
{
    CRenderDevice* device = m_Device.Get();
    // For example, colour (1, 0.5, 0) at intensity 2 gives (2, 1, 0). That becomes the light's
    // diffuse, or it is byte-packed below, where 2 turns into 254.
    const GmVec3 colour = light.m_Color * light.m_Intensity;
    if ((light.m_FrustumFlags & GxLightFrustrum::Face_DoAttenuation) != 0)
    {
        Dx8StateCache::SetRenderState(RenderState_Lighting, 1);
        Dx8StateCache::SetRenderState(RenderState_AmbientMaterialSource, RenderMcs_Material);
        Dx8StateCache::SetRenderState(RenderState_DiffuseMaterialSource, RenderMcs_Material);
        Dx8StateCache::SetRenderState(RenderState_EmissiveMaterialSource, RenderMcs_Material);
        SRenderLight point{};
        point.m_Type = RenderLight_Point;
        point.m_Diffuse = {colour.x, colour.y, colour.z, 1.f};
        point.m_Specular = {0.f, 0.f, 0.f, 1.f};
        point.m_Ambient = {0.f, 0.f, 0.f, 1.f};
        const GmVec3& p = projector.m_Location.m_Trans;
        point.m_Position = {p.x, p.y, p.z};
        point.m_Range = light.m_Radius;
        // A constant term of 1 gives full colour at distance 0. The light's linear and quadratic
        // terms then reduce it up to the range.
        point.m_Attenuation0 = 1.f;
        point.m_Attenuation1 = light.m_Attenuation1;
        point.m_Attenuation2 = light.m_Attenuation2;
        device->SetLight(0, point);
        Dx8StateCache::SetStageState(0, RenderStage_ColorArg2, RenderTa_Current);
        Dx8StateCache::SetStageState(0, RenderStage_AlphaArg2, RenderTa_Current);
    }
    else
    {
        Dx8StateCache::SetRenderState(RenderState_Lighting, 0);
        // Alpha 255 plus the RGB bytes. For example, (1, 0.5, 0) packs as 0xFFFF7F00.
        Dx8StateCache::SetRenderState(RenderState_TextureFactor, 0xFF000000u | ColorByte(colour.x) << 16 |
                                                                     ColorByte(colour.y) << 8 |
                                                                     ColorByte(colour.z));
        Dx8StateCache::SetStageState(0, RenderStage_ColorArg2, RenderTa_TFactor);
        Dx8StateCache::SetStageState(0, RenderStage_AlphaArg2, RenderTa_TFactor);
    }
}

// Draws each queued receiver of an entry once more, with stage 0 reading the cube. Program-form
// draws get their matrices as vertex shader constants. Fixed-form draws get the camera-space
// position as texture coordinate, transformed by rowForm. A draw whose visual cannot be prepared
// is skipped.
void CVisionViewportDx8::DrawProjectorReceivers(const SDx8ProjectorQueue& entry, const GmMat4& rowForm)
{
    CRenderDevice* device = m_Device.Get();
    const Dx8ProjectorRecord* projector = entry.m_Projector;
    for (const SDx8ProjectorDraw& draw : entry.m_Draws)
    {
        // A record index beyond the draw records gives no record, which means no instance,
        // sub-visual 0 and clip mask 0.
        SDx8DrawRecord* record =
            draw.m_Record < m_DrawRecords.size() ? &m_DrawRecords[draw.m_Record] : nullptr;
        const void* instance = record != nullptr ? static_cast<const void*>(record->m_Tree) : nullptr;
        const u32 subVisual =
            record != nullptr && record->m_Tree != nullptr ? record->m_Tree->GetSubVisualIndex() : 0;
        if (draw.m_VertexProgram)
        {
            CPlugFileVsh* program = m_ShadowResources.m_ProjectorProgram.Get();
            if (program == nullptr || !PrepareVisual(draw.m_VisualRecord, instance, 0, program, subVisual, 0))
                continue;
            Dx8StateCache::SetStageState(0, RenderStage_TexCoordIndex, 0);
            Dx8StateCache::SetStageState(0, RenderStage_TextureTransformFlags, 0);
            GmMat4 toLight;
            toLight.SetProduct(Iso4Matrix(draw.m_Model), projector->m_TextureMatrix);
            // Rows 0, 1 and 3 of model-to-light (x, y and w) go into constants 4-6. Constants 0-3
            // hold draw.m_Matrix, the visual-to-clip matrix RegisterReceiver stored.
            const GmVec4 rows[3] = {toLight.GetRow(0), toLight.GetRow(1), toLight.GetRow(3)};
            device->SetVertexShaderConstant(0, draw.m_Matrix.m, 4);
            device->SetVertexShaderConstant(4, rows, 3);
        }
        else
        {
            if (!PrepareVisual(draw.m_VisualRecord, instance, 0, nullptr, subVisual, 0))
                continue;
            // The device feeds the camera-space position as texture coordinate, and the Count3
            // flag below keeps three of its transformed components for the cube lookup.
            Dx8StateCache::SetStageState(0, RenderStage_TexCoordIndex, RenderTci_CameraSpacePosition);
            GmMat4 world;
            world.SetIso4Transposed(draw.m_Model);
            device->SetTransform(RenderTransform_World, Dx8RenderMatrix(world));
            device->SetTransform(RenderTransform_Texture0, Dx8RenderMatrix(rowForm));
            Dx8StateCache::SetStageState(0, RenderStage_TextureTransformFlags, RenderTtff_Count3);
        }
        TraceDraw(EDx8DrawOp::ProjectorReceiver, nullptr, 1, record);
        DrawVisual(draw.m_VisualRecord, record != nullptr ? record->m_ClipPlaneMask : 0);
    }
}
