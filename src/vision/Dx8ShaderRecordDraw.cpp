// CDx8ShaderRecord: drawing a visual with the record, all passes at once
// (Draw) or one pass at a time (BeginPass, DrawPass, EndPass): per-frame
// dynamic textures and colour patches, culling, the front depth range,
// lights, world matrices, animated texture values and matrices, shader
// constants, the draw calls and the double-sided second draw. Every step
// appends its entry to the viewport's draw trace first.
#include "foundation/base/Log.h"
#include "platform/render/RenderTypes.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapAddress.h"
#include "plug/shader/PlugShader.h"
#include "plug/shader/PlugShaderGeneric.h"
#include "plug/text/PlugFileVsh.h"
#include "plug/visual/PlugVisual.h"
#include "vision/Dx8Color.h"
#include "vision/Dx8DrawContext.h"
#include "vision/Dx8DrawSteps.h"
#include "vision/Dx8ShaderConstants.h"
#include "vision/Dx8ShaderRecord.h"
#include "vision/Dx8StateCache.h"
#include "vision/Dx8VisualRecord.h"
#include "vision/VisionViewportDx8.h"

namespace
{
// The BiasZ that draws at the front of the depth range.
constexpr u32 BiasZFront = 31;
// A blend bitmap stays due unless its weight is below this limit, so a weight of zero or anything
// down to -0.00001 still counts as due.
constexpr f32 BlendPendingLimit = -0.00001f;

// Gives false when the viewport has no top frustum, so the callers then pass false to
// ChooseVertexShader.
bool IsOrthoCamera(CVisionViewportDx8& viewport)
{
    const GmFrustum* frustum = viewport.GetTopFrustum();
    return frustum != nullptr && frustum->IsOrtho();
}

// Whether a dynamic bitmap of the stages is to be updated this frame.
bool IsUpdateDue(const CPlugBitmap& bitmap)
{
    // Each dynamic kind is checked against its own record, and a missing record makes the bitmap
    // not due. A shader bitmap is due on every frame, and any other kind is never due; specular
    // bitmaps are handled by the caller before this is reached.
    switch (bitmap.GetDynamicKind())
    {
    case CPlugBitmap::Kind_Copy:
    {
        const SPlugBitmapCopy* copy = bitmap.GetCopyRecord();
        return copy != nullptr && copy->m_Sources.GetCount() != 0;
    }
    case CPlugBitmap::Kind_Blend:
    {
        const SPlugBitmapBlend* blend = bitmap.GetBlendRecord();
        // Because the comparison is negated, a NaN weight counts as due.
        return blend != nullptr && blend->m_Source != nullptr && !(blend->m_Weight < BlendPendingLimit);
    }
    case CPlugBitmap::Kind_Video:
    {
        const SPlugBitmapVideo* video = bitmap.GetVideoRecord();
        // Due when a video is attached or the record's first reserved word is non-zero.
        return video != nullptr && (video->m_Video != nullptr || video->m_Reserved0 != 0);
    }
    case CPlugBitmap::Kind_RenderTarget:
    {
        const SPlugBitmapRender* render = bitmap.GetRenderRecord();
        // Due when either of the two low bits of the render record's flags is set.
        return render != nullptr && (render->m_Flags & 3) != 0;
    }
    case CPlugBitmap::Kind_Shader:
        return true;
    default:
        return false;
    }
}
} // namespace

// The context's shader takes precedence over the owner. An owner of another class gives null, and
// Draw, BeginPass and DrawPass then return early.
CPlugShader* CDx8ShaderRecord::GetDrawnShader(const Dx8DrawContext& context) const
{
    if (context.m_Shader != nullptr)
        return context.m_Shader;
    CMwNod* owner = GetOwner();
    return owner != nullptr && owner->IsKindOf(CPlugShader::ClassId) ? static_cast<CPlugShader*>(owner)
                                                                     : nullptr;
}

// Walks every stage of every pass, not only the stages of the pass being drawn, so a bitmap used
// by several stages is met several times. The lookup before push_back keeps each bitmap in the
// viewport's pending list at most once.
void CDx8ShaderRecord::UpdateDynamicTextures(const CPlugShader& shader, const Dx8DrawContext& context) const
{
    CVisionViewportDx8& viewport = *m_ViewportDx8;
    for (const auto& pass : m_Passes)
        for (u32 s = 0; s < pass->m_StageCount; ++s)
        {
            const CPlugBitmapAddress* address = ResolveStage(&shader, pass->m_Stages[s]);
            CPlugBitmap* bitmap = address != nullptr ? address->GetBitmap() : nullptr;
            if (bitmap == nullptr)
                continue;
            // A specular bitmap with exactly one entry is pointed at the centre of the visual's
            // bounding box. With zero or several entries, or with no visual, nothing is done for
            // it.
            if (bitmap->GetDynamicKind() == CPlugBitmap::Kind_Specular)
            {
                const SPlugBitmapSpecular* specular = bitmap->GetSpecularRecord();
                const CPlugVisual* visual =
                    context.m_VisualRecord != nullptr ? context.m_VisualRecord->m_Visual : nullptr;
                if (specular != nullptr && specular->m_Entries.GetCount() == 1 && visual != nullptr)
                    viewport.UseSpecularEntry(bitmap, visual->GetBBox().m_Center);
            }
            else
            {
                // A render-target bitmap is noted with the model on every call, whether or not it
                // is due.
                if (bitmap->GetDynamicKind() == CPlugBitmap::Kind_RenderTarget)
                    viewport.NoteRenderBitmap(*bitmap, const_cast<CPlugBitmapAddress*>(address),
                                              context.m_Model);
                if (IsUpdateDue(*bitmap) && VisionFindResource(viewport.m_PendingBitmaps, bitmap) < 0)
                    viewport.m_PendingBitmaps.push_back(bitmap);
            }
        }
}

// Runs only for a value-only change. When the full change flag is also set the record is left as
// it is, and a record with no passes has no pass 0 to patch. Only a generic shader's colours are
// written.
void CDx8ShaderRecord::PatchColors(CPlugShader& shader)
{
    if (!shader.HasFlag(CPlugShader::Flag_IsValueChanged) || shader.HasFlag(CPlugShader::Flag_IsChanged) ||
        m_Passes.empty())
        return;
    if (shader.IsKindOf(CPlugShaderGeneric::ClassId))
    {
        const auto& generic = static_cast<const CPlugShaderGeneric&>(shader);
        const f32* diffuse = generic.GetColor(SPlugColorBlock::DiffuseRGB);
        const f32 diffuseAlpha = *generic.GetColor(SPlugColorBlock::DiffuseAlpha);
        const f32* emissive = generic.GetColor(SPlugColorBlock::EmissiveRGB);
        CDx8StateSet& set = m_Passes[0]->m_StateSet;
        // With the texture-factor flag, the colour goes into the texture factor word as the
        // emissive RGB. Its alpha is the diffuse alpha only when Flag_UseDiffuse is set without
        // Flag_UseDiffuseCV, and 1 otherwise. For example, emissive (1, 0.5, 0) with diffuse alpha
        // 0.25 and only Flag_UseDiffuse gives the word of (1, 0.5, 0, 0.25).
        if (HasFlag(Flag_TextureFactorColor))
        {
            const bool ownAlpha = generic.HasGenericFlag(CPlugShaderGeneric::Flag_UseDiffuse) &&
                                  !generic.HasGenericFlag(CPlugShaderGeneric::Flag_UseDiffuseCV);
            set.SetRenderState(RenderState_TextureFactor, Dx8ColorWord(emissive[0], emissive[1], emissive[2],
                                                                       ownAlpha ? diffuseAlpha : 1.f));
        }
        else
        {
            set.SetMaterialDiffuse({diffuse[0], diffuse[1], diffuse[2], diffuseAlpha});
            set.SetMaterialEmissive({emissive[0], emissive[1], emissive[2], 1.f});
        }
    }
    // Reached for every shader that passed the check above, whether generic or not.
    shader.SetDirty(false, false);
}

// Only a shader at BiasZ 31 moves the depth range: the top view rect's ZMin and ZMax are saved,
// set to 0 and reapplied. m_IsDepthAtFront keeps a second call before RestoreDraw from overwriting
// the saved range with the zeros.
void CDx8ShaderRecord::SetUpDraw(const CPlugShader& shader)
{
    CVisionViewportDx8& viewport = *m_ViewportDx8;
    if (HasFlag(Flag_CullPerDraw))
        Dx8StateCache::SetRenderState(RenderState_CullMode, viewport.m_CullMode);
    CHmsViewRect* rect = viewport.GetTopViewRect();
    if (shader.GetBiasZ() == BiasZFront && rect != nullptr && !m_IsDepthAtFront)
    {
        m_SavedMinZ = rect->m_ZMin;
        m_SavedMaxZ = rect->m_ZMax;
        rect->m_ZMin = 0.f;
        rect->m_ZMax = 0.f;
        viewport.ReapplyViewRect(*rect);
        m_IsDepthAtFront = true;
    }
    // The fog states are read from the state cache on each call, so the values kept are those in
    // force before this draw applies its passes.
    m_SavedFogEnable = Dx8StateCache::GetRenderState(RenderState_FogEnable);
    m_SavedFogVertexMode = Dx8StateCache::GetRenderState(RenderState_FogVertexMode);
    m_SavedFogTableMode = Dx8StateCache::GetRenderState(RenderState_FogTableMode);
    // Pairs this call with one RestoreDraw; any further RestoreDraw returns at once.
    m_IsDrawSetUp = true;
}

void CDx8ShaderRecord::RestoreDraw()
{
    // Nothing to restore after a pass that was not set up (none past the last).
    if (!m_IsDrawSetUp)
        return;
    // Cleared first, so the restore runs only once per set-up.
    m_IsDrawSetUp = false;
    CHmsViewRect* rect = m_ViewportDx8->GetTopViewRect();
    // The range is put back only when it was moved. Without a top view rect, the saved values are
    // dropped along with the flag.
    if (m_IsDepthAtFront && rect != nullptr)
    {
        rect->m_ZMin = m_SavedMinZ;
        rect->m_ZMax = m_SavedMaxZ;
        m_ViewportDx8->ReapplyViewRect(*rect);
    }
    m_IsDepthAtFront = false;
    Dx8StateCache::SetRenderState(RenderState_FogVertexMode, m_SavedFogVertexMode);
    Dx8StateCache::SetRenderState(RenderState_FogTableMode, m_SavedFogTableMode);
}

// For each stage that resolves to an address, the address's animated values are applied when it
// has any, giving a scale (1 when it has none). That scale goes into the texture matrix, which is
// set only for stages flagged as needing a transform. The stage index s is used as the device
// stage.
void CDx8ShaderRecord::SetStageValues(const CPlugShader& shader, u32 pass) const
{
    const CDx8ShaderPass& record = *m_Passes[pass];
    for (u32 s = 0; s < record.m_StageCount; ++s)
    {
        CPlugBitmapAddress* address = ResolveStage(&shader, record.m_Stages[s]);
        if (address == nullptr)
            continue;
        const f32 scale =
            address->GetFxValues().GetCount() != 0 ? Dx8ApplyFxValues(*m_ViewportDx8, s, *address) : 1.f;
        if (record.m_Stages[s].HasFlag(SDx8ShaderStage::Flag_NeedsTransform))
            Dx8SetTextureMatrix(*m_ViewportDx8, s, *address, scale);
    }
}

// The fog formula depends on the program, so it is computed on each call before the viewport
// prepares the visual with the shader's fill mode and the context's instance and sub-visual.
bool CDx8ShaderRecord::PrepareVisual(const CPlugShader& shader, Dx8DrawContext& context,
                                     CPlugFileVsh* program) const
{
    const u32 fogMode = Dx8ShaderConstants::GetVertexFogFormula(*m_ViewportDx8, *this, program);
    return m_ViewportDx8->PrepareVisual(context.m_VisualRecord, context.m_Instance, shader.GetFillMode(),
                                        program, context.m_SubVisualIndex, fogMode);
}

void CDx8ShaderRecord::ChooseLights(const CPlugShader& shader, Dx8DrawContext& context) const
{
    // Lights are chosen only for a lit record or one with a vertex-shader pass. keep is true only
    // for a static-lit shader while the viewport's lighting is on.
    if (!HasFlag(Flag_Lit) && !HasFlag(Flag_VertexShaderPass))
        return;
    const bool keep = shader.HasFlag(CPlugShader::Flag_StaticLighting) && m_ViewportDx8->m_Lighting != 0;
    Dx8ChooseLights(*m_ViewportDx8, context, keep, HasFlag(Flag_Lit));
}

void CDx8ShaderRecord::Draw(Dx8DrawContext& context)
{
    CVisionViewportDx8& viewport = *m_ViewportDx8;
    viewport.TraceDraw(EDx8DrawOp::Draw, this, -1, context.m_DrawRecord);
    CPlugShader* shader = GetDrawnShader(context);
    // Nothing is drawn without a shader, passes or a visual record, but the trace entry above is
    // still written.
    if (shader == nullptr || m_Passes.empty() || context.m_VisualRecord == nullptr)
        return;
    // Dynamic textures are updated at most once per pending frame, however many visuals draw with
    // the record.
    if (m_IsFramePending)
    {
        UpdateDynamicTextures(*shader, context);
        m_IsFramePending = false;
    }
    SetUpDraw(*shader);
    const bool vertexShader = HasFlag(Flag_VertexShaderPass);
    const bool ortho = IsOrthoCamera(viewport);
    // The visual is prepared once, with the program chosen for pass 0, whatever the pass count.
    PrepareVisual(*shader, context,
                  vertexShader ? Dx8ShaderConstants::ChooseVertexShader(shader, 0, ortho) : nullptr);
    ChooseLights(*shader, context);

    const u32 passCount = GetPassCount();
    // With a single pass, pass 0 was already applied by ApplyFirstPass, so state sets are applied
    // here only when there are several passes.
    const bool applyEachPass = passCount > 1;
    Dx8ConstantBuffer& buffer = Dx8ShaderConstants::GetDrawBuffer();
    u32 vertexCount = 0;
    u32 pixelCount = 0;
    // On the vertex-shader path the inputs are gathered and the draw buffer emptied once; then
    // each pass computes its constants into that buffer before it draws.
    if (vertexShader)
    {
        const Dx8ConstantInputs inputs = Dx8ShaderConstants::Gather(viewport, shader, context);
        Dx8ShaderConstants::ResetDrawBuffer();
        for (u32 i = 0; i < passCount; ++i)
        {
            Dx8ShaderConstants::Compute(viewport, *this, inputs, i, buffer, vertexCount, pixelCount);
            if (applyEachPass)
                m_Passes[i]->m_StateSet.Apply();
            viewport.DrawVisual(context.m_VisualRecord, context.m_ClipPlaneMask);
        }
    }
    else
    {
        // On the fixed-function or pixel-shader path, the world matrices are set once for all
        // passes.
        Dx8SetWorldMatrices(viewport, context);
        for (u32 i = 0; i < passCount; ++i)
        {
            if (applyEachPass)
                m_Passes[i]->m_StateSet.Apply();
            // With pixel-shader passes, the inputs are gathered and the buffer is emptied again
            // for each pass, so every pass computes into an empty buffer.
            if (UsesPixelShaders())
            {
                const Dx8ConstantInputs inputs = Dx8ShaderConstants::Gather(viewport, shader, context);
                Dx8ShaderConstants::ResetDrawBuffer();
                Dx8ShaderConstants::Compute(viewport, *this, inputs, i, buffer, vertexCount, pixelCount);
            }
            SetStageValues(*shader, i);
            viewport.DrawVisual(context.m_VisualRecord, context.m_ClipPlaneMask);
            // The double-sided second draw follows pass 0 only.
            if (i == 0 && HasFlag(Flag_DoubleSidedLighting))
                Dx8DrawDoubleSided(viewport, context);
        }
    }
    RestoreDraw();
}

// m_CurrentPass is set even for an out-of-range pass; DrawPass then returns early, and EndPass
// still traces and resets it.
void CDx8ShaderRecord::BeginPass(u32 pass, Dx8DrawContext& context)
{
    CVisionViewportDx8& viewport = *m_ViewportDx8;
    viewport.TraceDraw(EDx8DrawOp::BeginPass, this, s32(pass), context.m_DrawRecord);
    m_CurrentPass = s32(pass);
    CPlugShader* shader = GetDrawnShader(context);
    if (shader == nullptr || pass >= GetPassCount())
        return;
    // Only pass 0 updates the dynamic textures and patches a colour-only change, so both happen
    // once per visual.
    if (pass == 0)
    {
        UpdateDynamicTextures(*shader, context);
        PatchColors(*shader);
    }
    SetUpDraw(*shader);
    m_Passes[pass]->m_StateSet.Apply();
    // The record counts as the last one applied only after pass 0. A later pass leaves other
    // states on the device, so the pointer is cleared.
    viewport.m_LastAppliedShaderRecord = pass == 0 ? this : nullptr;
}

void CDx8ShaderRecord::DrawPass(Dx8DrawContext& context)
{
    CVisionViewportDx8& viewport = *m_ViewportDx8;
    viewport.TraceDraw(EDx8DrawOp::DrawPass, this, m_CurrentPass, context.m_DrawRecord);
    CPlugShader* shader = GetDrawnShader(context);
    if (shader == nullptr || m_CurrentPass < 0 || static_cast<u32>(m_CurrentPass) >= GetPassCount() ||
        context.m_VisualRecord == nullptr)
        return;
    const u32 pass = static_cast<u32>(m_CurrentPass);
    const bool vertexShader = HasFlag(Flag_VertexShaderPass);
    CPlugFileVsh* program =
        vertexShader ? Dx8ShaderConstants::ChooseVertexShader(shader, pass, IsOrthoCamera(viewport))
                     : nullptr;
    PrepareVisual(*shader, context, program);
    Dx8ConstantBuffer& buffer = Dx8ShaderConstants::GetPassBuffer();
    // Pass 0 chooses the lights and computes its constants into the pass buffer, starting at the
    // buffer's current end. With one pass, the buffer is cut back to that end straight away; with
    // more, the start and the counts are kept in the context for the later passes.
    if (pass == 0)
    {
        ChooseLights(*shader, context);
        if (vertexShader || UsesPixelShaders())
        {
            const Dx8ConstantInputs inputs = Dx8ShaderConstants::Gather(viewport, shader, context);
            const u32 first = buffer.GetCount();
            u32 vertexCount = 0;
            u32 pixelCount = 0;
            Dx8ShaderConstants::Compute(viewport, *this, inputs, 0, buffer, vertexCount, pixelCount);
            if (GetPassCount() == 1)
                buffer.SetCount(first);
            else
                context.SetPackedConstants(first, vertexCount, pixelCount);
        }
    }
    else if (vertexShader)
    {
        // The registers of pass 0 are still in the pass buffer (unless the
        // buffer was emptied since: then nothing is sent again).
        const u32 first = context.GetFirstRegister();
        const u32 vertexCount = context.GetVertexConstantCount();
        const u32 pixelCount = context.GetPixelConstantCount();
        CRenderDevice* device = viewport.GetDevice();
        const Dx8ConstantInputs inputs = Dx8ShaderConstants::Gather(viewport, shader, context);
        // The constants are sent only while the buffer still holds all of pass 0's registers from
        // first on. For example, first 10 with 8 vertex and 2 pixel constants needs a buffer count
        // of at least 20.
        if (first + vertexCount + pixelCount <= buffer.GetCount())
        {
            Dx8ShaderConstants::ApplyVertexShader(viewport, *this, program, inputs, buffer, first,
                                                  vertexCount);
            // Both sets go to register 0 on the device: the vertex constants are read from first,
            // and the pixel constants right after them.
            if (device != nullptr && vertexCount != 0)
                device->SetVertexShaderConstant(0, buffer.GetData() + first, vertexCount);
            if (device != nullptr && pixelCount != 0)
                device->SetPixelShaderConstant(0, buffer.GetData() + first + vertexCount, pixelCount);
        }
    }
    // Without a vertex shader, each pass sets the world matrices and its own stage values.
    if (!vertexShader)
    {
        Dx8SetWorldMatrices(viewport, context);
        SetStageValues(*shader, pass);
    }
    viewport.DrawVisual(context.m_VisualRecord, context.m_ClipPlaneMask);
    if (pass == 0 && HasFlag(Flag_DoubleSidedLighting))
        Dx8DrawDoubleSided(viewport, context);
}

// Traces the end of the pass, then resets the pass index and restores the draw state at most once.
void CDx8ShaderRecord::EndPass()
{
    m_ViewportDx8->TraceDraw(EDx8DrawOp::EndPass, this, m_CurrentPass, nullptr);
    m_CurrentPass = -1;
    RestoreDraw();
}
