/*
 * Builds and maintains the device state for one shader. Build picks a kind from the shader's class
 * id, resets the flags, writes warnings and registers bitmaps. It then fills a first
 * CDx8ShaderPass with common render states, and a kind-specific builder (material, park or apply)
 * adds lighting, blending and texture stages through a Dx8StageCursor. The cursor can close its
 * stages and open further passes, for a self-illumination glow, for extra pixel-shader passes or
 * for the solid-wired overlay, and Build closes the last one. m_Flags is written in order:
 * lighting sets Flag_Lit and Flag_TextureFactorColor, which later steps read to choose factor
 * stages and culling. ApplyFirstPass applies pass 0 unless the viewport's
 * m_LastAppliedShaderRecord already points here; ReleaseDevice drops the passes and RestoreDevice
 * rebuilds them from the owner.
 */
#include "vision/Dx8ShaderRecord.h"

#include "foundation/base/Log.h"
#include "platform/render/RenderTypes.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapApply.h"
#include "plug/image/PlugFileImg.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderFiles.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/shader/PlugShaderPass.h"
#include "plug/text/PlugFilePsh.h"
#include "plug/text/PlugFileVsh.h"
#include "vision/Dx8CapsWarnings.h"
#include "vision/Dx8Color.h"
#include "vision/Dx8StageCursor.h"
#include "vision/VisionPlugShaderFile.h"
#include "vision/VisionViewportDx8.h"

#include <algorithm>
#include <cmath>
#include <utility>

// Indexed by kind; Build compares the shader's class id with each entry, and a class id found in
// no entry leaves the kind at Kind_Apply.
const u32 CDx8ShaderRecord::s_KindClassIds[Kind_Count] = {0x09026000, 0x09063000, 0x09064000, 0x09066000,
                                                          0x09065000, 0x09068000, 0x09069000};

namespace
{
// IsZero3 treats a component as zero when its magnitude is at most this, so a colour like
// (0.000005, 0, 0) still counts as unused.
constexpr f32 ColorTolerance = 0.00001f;
// Depth biases above this are treated as 0, and the solid-wired pass never raises its bias past
// it.
constexpr u32 BiasZLimit = 16;
// Index into the viewport's built-in bitmaps of the bitmap used for the specular light address.
constexpr u32 SpecularLightBitmap = 5;

// True only when all three of red, green and blue are within ColorTolerance of zero; alpha is not
// looked at.
bool IsZero3(const f32* rgb)
{
    return std::fabs(rgb[0]) <= ColorTolerance && std::fabs(rgb[1]) <= ColorTolerance &&
           std::fabs(rgb[2]) <= ColorTolerance;
}

// Combines an RGB triple with a separately supplied alpha, since the shader's colour blocks keep
// alpha apart from RGB.
SRenderColorValue Color(const f32* rgb, f32 alpha)
{
    return {rgb[0], rgb[1], rgb[2], alpha};
}

constexpr SRenderColorValue Black = {0.f, 0.f, 0.f, 1.f};
constexpr SRenderColorValue White = {1.f, 1.f, 1.f, 1.f};

// SolidWired counts as solid because its solid pass is drawn first and the wire overlay comes as
// an extra pass; plain Wired does not count.
bool IsSolid(u32 fillMode)
{
    return fillMode == CPlugShader::FillMode_Solid || fillMode == CPlugShader::FillMode_SolidWired;
}

// Version words are major * 256 + minor in their low 16 bits.
void AppendVersion(CFastString& text, u32 version)
{
    // Example: version 0x0101 gives 1 from the high byte and 1 from the low byte and is written as
    // "1.1".
    text << ((version >> 8) & 0xFF) << "." << (version & 0xFF);
}

// Returns null both for a null file and for a file that is not a pixel-shader file, so callers can
// pass any pass file.
CPlugFilePsh* AsPsh(CPlugFile* file)
{
    return file != nullptr && file->IsKindOf(CPlugFilePsh::ClassId) ? static_cast<CPlugFilePsh*>(file)
                                                                    : nullptr;
}

// A missing or non-vertex-shader file gives 0, which is never above the device version, so
// AddWarnings writes no warning for it.
u32 VshVersion(const CPlugFile* file)
{
    return file != nullptr && file->IsKindOf(CPlugFileVsh::ClassId)
               ? static_cast<const CPlugFileVsh*>(file)->m_VersionId & 0xFFFF
               : 0;
}

// Only a 4-component image counts as having alpha; a bitmap without an image gives false.
bool HasAlphaChannel(const CPlugBitmap* bitmap)
{
    return bitmap != nullptr && bitmap->GetImage() != nullptr && bitmap->GetImage()->GetNbComp() == 4;
}

// Scans the address's effect values for an entry with the given key; a null address has none.
bool HasFxKey(const CPlugBitmapAddress* address, u32 key)
{
    if (address == nullptr)
        return false;
    for (const SPlugFxValue& value : address->GetFxValues())
        if (value.m_Key == key)
            return true;
    return false;
}

// The operations of one stage, recorded in the order colour argument 0 and
// 1, colour op, colour argument 2, alpha argument 1, alpha op, alpha
// argument 2; NoArg leaves an argument out.
constexpr u32 NoArg = 0xFFFFFFFFu;
// Aggregate initialisation fills the fields in declaration order, so brace lists give colour arg
// 1, colour op, colour arg 2, alpha arg 1, alpha op, alpha arg 2, and only a seventh value sets
// colour arg 0.
struct SStageOps
{
    u32 m_ColorArg1;
    u32 m_ColorOp;
    u32 m_ColorArg2;
    u32 m_AlphaArg1;
    u32 m_AlphaOp;
    u32 m_AlphaArg2;
    u32 m_ColorArg0 = NoArg;
};

// Writes the states in the listed order and skips NoArg entries, so any state already in the set
// for that argument is left as it was.
void SetStageOps(CDx8StateSet& set, u32 stage, const SStageOps& ops)
{
    const std::pair<u32, u32> states[] = {
        {RenderStage_ColorArg0, ops.m_ColorArg0}, {RenderStage_ColorArg1, ops.m_ColorArg1},
        {RenderStage_ColorOp, ops.m_ColorOp},     {RenderStage_ColorArg2, ops.m_ColorArg2},
        {RenderStage_AlphaArg1, ops.m_AlphaArg1}, {RenderStage_AlphaOp, ops.m_AlphaOp},
        {RenderStage_AlphaArg2, ops.m_AlphaArg2},
    };
    for (const auto& [type, value] : states)
        if (value != NoArg)
            set.SetStageState(stage, type, value);
}

// A stage without texture that passes the texture factor on.
void AddFactorStage(Dx8StageCursor& cursor)
{
    // Adds a stage with no texture. When the cursor has no open set, only the stage index
    // advances.
    cursor.AddTextureStage(nullptr, 0);
    if (CDx8StateSet* set = cursor.GetOpenSet())
    {
        // Colour and alpha both select the texture factor, so this stage outputs the factor colour
        // that SetLighting stored for unlit shaders.
        const u32 stage = cursor.GetStage();
        SetStageOps(
            *set, stage,
            {RenderTa_TFactor, RenderTop_SelectArg1, NoArg, RenderTa_TFactor, RenderTop_SelectArg1, NoArg});
    }
    cursor.NextStage();
}

// Gives the map index only when the named map exists and its address is not null, and -1
// otherwise, so callers need to check just the sign.
s32 MapOf(const CPlugShader& shader, const char* name)
{
    const s32 index = shader.FindMapByName(name);
    return index >= 0 && shader.GetMap(static_cast<u32>(index)) != nullptr ? index : -1;
}
} // namespace

// Keeps the viewport in its DirectX 8 form, for access to caps, built-in bitmaps and the
// last-applied record.
CDx8ShaderRecord::CDx8ShaderRecord(CVisionViewportDx8* viewport)
    : CVisionShaderRecord(viewport), m_ViewportDx8(viewport)
{
}

// Clears the viewport's last-applied pointer so ApplyFirstPass on another record never compares
// against a destroyed one.
CDx8ShaderRecord::~CDx8ShaderRecord()
{
    if (m_ViewportDx8->m_LastAppliedShaderRecord == this)
        m_ViewportDx8->m_LastAppliedShaderRecord = nullptr;
}

// Only shader owners get passes built; any other node gets the base initialisation alone and keeps
// an empty pass list.
void CDx8ShaderRecord::Init(CMwNod* shader, void* parameter)
{
    CVisionShaderRecord::Init(shader, parameter);
    if (shader != nullptr && shader->IsKindOf(CPlugShader::ClassId))
        Build(static_cast<CPlugShader*>(shader), static_cast<CMwNod*>(parameter));
}

// Dropping the last-applied pointer makes the next ApplyFirstPass apply the state again after
// RestoreDevice has rebuilt the passes.
void CDx8ShaderRecord::ReleaseDevice()
{
    if (m_ViewportDx8->m_LastAppliedShaderRecord == this)
        m_ViewportDx8->m_LastAppliedShaderRecord = nullptr;
    m_CurrentPass = -1;
    m_IsFramePending = false;
    m_IsDrawSetUp = false;
    m_Passes.clear();
}

// Rebuilds from the owner with a null visual, because the parameter given to Init is not kept
// here.
void CDx8ShaderRecord::RestoreDevice()
{
    CMwNod* owner = GetOwner();
    if (owner != nullptr && owner->IsKindOf(CPlugShader::ClassId))
        Build(static_cast<CPlugShader*>(owner), nullptr);
}

// Three cases: without Flag_HasAddress there is no address; without Flag_IsMapIndex the stored
// pointer is the address; otherwise m_MapIndex is looked up in the shader's maps, giving null when
// there is no shader.
CPlugBitmapAddress* CDx8ShaderRecord::ResolveStage(const CPlugShader* shader,
                                                   const SDx8ShaderStage& stage) const
{
    if (!stage.HasFlag(SDx8ShaderStage::Flag_HasAddress))
        return nullptr;
    if (!stage.HasFlag(SDx8ShaderStage::Flag_IsMapIndex))
        return stage.m_Address;
    return shader != nullptr ? shader->GetMap(stage.m_MapIndex) : nullptr;
}

// Marks the shader dirty as soon as any stage of any pass resolves to the changed bitmap, and
// stops at that first match; Build clears the dirty state again when it finishes.
void CDx8ShaderRecord::OnBitmapChanged(CMwNod* shader, CPlugBitmap* bitmap)
{
    if (shader == nullptr || !shader->IsKindOf(CPlugShader::ClassId))
        return;
    auto* plugShader = static_cast<CPlugShader*>(shader);
    for (const auto& pass : m_Passes)
        for (u32 i = 0; i < pass->m_StageCount; ++i)
        {
            const CPlugBitmapAddress* address = ResolveStage(plugShader, pass->m_Stages[i]);
            if (address != nullptr && address->GetBitmap() == bitmap)
            {
                plugShader->SetDirty(true, true);
                return;
            }
        }
}

// Compares the kind, the flags, the specular light by pointer identity, the pass count, and per
// pass the stage count and the state set. Texture addresses are compared only as far as the state
// sets hold them.
bool CDx8ShaderRecord::IsEqual(const CVisionShaderRecord& other) const
{
    const auto* record = dynamic_cast<const CDx8ShaderRecord*>(&other);
    // Records of nodes that are not shaders have nothing built to compare.
    if (record == nullptr || m_Passes.empty() || record->m_Passes.empty() || record->m_Kind != m_Kind ||
        record->m_Flags != m_Flags || record->m_SpecularLight.Get() != m_SpecularLight.Get() ||
        record->m_Passes.size() != m_Passes.size())
        return false;
    // Passes must match at the same positions; the same passes in a different order compare
    // unequal.
    for (size_t i = 0; i < m_Passes.size(); ++i)
        if (record->m_Passes[i]->m_StageCount != m_Passes[i]->m_StageCount ||
            !record->m_Passes[i]->m_StateSet.IsEqual(m_Passes[i]->m_StateSet))
            return false;
    return true;
}

// The viewport remembers the last record it applied, so repeated draws with this record skip the
// colour patching and the apply.
void CDx8ShaderRecord::ApplyFirstPass()
{
    if (m_ViewportDx8->m_LastAppliedShaderRecord == this || m_Passes.empty())
        return;
    if (CMwNod* owner = GetOwner(); owner != nullptr && owner->IsKindOf(CPlugShader::ClassId))
        PatchColors(*static_cast<CPlugShader*>(owner));
    // Marks that a frame's first pass has been applied for this record; ReleaseDevice resets this
    // flag.
    m_IsFramePending = true;
    m_Passes[0]->m_StateSet.Apply();
    m_ViewportDx8->m_LastAppliedShaderRecord = this;
}

// Only files adapted as CVisionPshFile can match; the check is by pointer against each pass's
// pixel shader.
bool CDx8ShaderRecord::UsesPixelShaderFile(const IVisionShaderFile* file) const
{
    const auto* adapted = dynamic_cast<const CVisionPshFile*>(file);
    if (adapted == nullptr)
        return false;
    for (const auto& pass : m_Passes)
        if (pass->m_StateSet.GetPixelShader() == &adapted->GetFile())
            return true;
    return false;
}

// Needs both the device's z-bias raster cap and no refusal recorded on the viewport.
bool CDx8ShaderRecord::IsZBiasUsable() const
{
    return (m_ViewportDx8->m_ActiveCaps->m_RasterCaps & RenderRasterCaps_ZBias) != 0 &&
           !m_ViewportDx8->m_IsZBiasRefused;
}

// With z-bias usable, a bias of 20 is written as 0 and a bias of 5 as 5. Without it nothing is
// set, and a warning is written only for biases 1 to 16.
void CDx8ShaderRecord::SetZBias(CDx8StateSet& set, u32 bias) const
{
    if (IsZBiasUsable())
        set.SetRenderState(RenderState_ZBias, bias > BiasZLimit ? 0 : bias);
    else if (bias >= 1 && bias <= BiasZLimit)
        Dx8CapsWarnings::s_StateText << "\tRenderState D3DRS_ZBIAS=" << static_cast<f32>(bias)
                                     << " is ignored (not supported).\r\n";
}

// Writes two kinds of warning: vertex shaders newer than the device, which is only checked when
// the device has hardware transform and lighting, and a pixel shader that stopped all passes from
// being chosen.
void CDx8ShaderRecord::AddWarnings(const CPlugShader& shader) const
{
    const SRenderCaps& caps = *m_ViewportDx8->m_ActiveCaps;
    const u32 deviceVsh = caps.m_VertexShaderVersion & 0xFFFF;
    // The supported passes are the ones the shader chose for this device; their count can be lower
    // than GetPassCount.
    const u32 chosen = shader.GetSupportedPassCount();
    if ((caps.m_DevCaps & RenderDevCaps_HwTransformAndLight) != 0)
        for (u32 i = 0; i < chosen; ++i)
        {
            const CPlugShaderPass* pass = shader.GetSupportedPass(i);
            const CPlugFile* vsh = pass != nullptr ? pass->GetVertexShader() : nullptr;
            if (vsh == nullptr || VshVersion(vsh) <= deviceVsh)
                continue;
            CFastString& text = Dx8CapsWarnings::s_StateText;
            text << "\tVertexShader ";
            AppendVersion(text, VshVersion(vsh));
            text << " is not supported, and will be emulated.\r\n";
        }
    const u32 count = shader.GetPassCount();
    // Passes exist but none was chosen; the last pass's pixel shader is the one reported.
    if (count > 0 && chosen == 0)
    {
        const CPlugShaderPass* last = shader.GetPass(count - 1);
        if (last != nullptr && last->GetPixelShader() != nullptr)
        {
            CFastString& text = Dx8CapsWarnings::s_OperationText;
            text << "\tPixelShader ";
            AppendVersion(text, PlugPshVersion(last->GetPixelShader()));
            text << " is not supported.\r\n";
        }
    }
}

// Registers with the viewport every map, bitmap address and the solid-wired apply whose bitmap has
// no renderer data yet. Null addresses and null bitmaps are skipped.
void CDx8ShaderRecord::RegisterBitmaps(const CPlugShader& shader) const
{
    auto add = [this](const CPlugBitmapAddress* address)
    {
        CPlugBitmap* bitmap = address != nullptr ? address->GetBitmap() : nullptr;
        if (bitmap != nullptr && bitmap->m_RendererData == nullptr)
            m_ViewportDx8->BitmapAdd(bitmap);
    };
    for (u32 i = 0; i < shader.GetMapCount(); ++i)
        add(shader.GetMap(i));
    for (u32 i = 0; i < shader.GetBitmapAddressCount(); ++i)
        add(shader.GetBitmapAddress(i));
    add(shader.GetSolidWiredApply());
}

// Non-generic shaders return before anything is set, which leaves lighting and the texture factor
// alone. Otherwise lighting is enabled only for solid fill when some colour term contributes, and
// the result is kept in Flag_Lit for BuildCulling.
void CDx8ShaderRecord::SetLighting(CDx8StateSet& set, const CPlugShader& shader, bool materialLit)
{
    if (!shader.IsKindOf(CPlugShaderGeneric::ClassId))
        return;
    const auto& generic = static_cast<const CPlugShaderGeneric&>(shader);
    auto has = [&generic](u32 flag) { return generic.HasGenericFlag(flag); };
    const f32* ambient = generic.GetColor(SPlugColorBlock::AmbientRGB);
    const f32* diffuse = generic.GetColor(SPlugColorBlock::DiffuseRGB);
    // Alpha is stored as a single value after the RGB triples, so one dereference reads it.
    const f32 diffuseAlpha = *generic.GetColor(SPlugColorBlock::DiffuseAlpha);
    const f32* emissive = generic.GetColor(SPlugColorBlock::EmissiveRGB);
    const f32* added = generic.GetColor(SPlugColorBlock::HighlightRGB);

    set.SetRenderState(RenderState_NormalizeNormals, has(CPlugShaderGeneric::Flag_NormalizeNs) ? 1 : 0);
    const bool useAmbient = has(CPlugShaderGeneric::Flag_UseAmbient);
    const bool useDiffuse = has(CPlugShaderGeneric::Flag_UseDiffuse);
    const bool useEmissive = has(CPlugShaderGeneric::Flag_UseEmissive);
    // A vertex-colour flag counts as used even when the constant colour is black; without that
    // flag the constant must be non-zero.
    const bool ambientUsed = useAmbient && (has(CPlugShaderGeneric::Flag_UseAmbientCV) || !IsZero3(ambient));
    const bool diffuseUsed = useDiffuse && (has(CPlugShaderGeneric::Flag_UseDiffuseCV) || !IsZero3(diffuse));
    // The highlight term has no enable flag; any non-zero highlight makes lighting needed.
    const bool addedUsed = !IsZero3(added);
    const bool solid = IsSolid(shader.GetFillMode());
    const bool lit = solid && (ambientUsed || diffuseUsed || addedUsed || materialLit);
    set.SetRenderState(RenderState_Lighting, lit ? 1 : 0);
    m_Flags = lit ? (m_Flags | Flag_Lit) : (m_Flags & ~Flag_Lit);

    // Unlit path: the colour goes through the texture factor instead of a material, and
    // Flag_TextureFactorColor tells later steps to add a factor stage when no texture stage
    // exists.
    if (!lit)
    {
        bool hasFactor = true;
        u32 factor = 0;
        if (solid)
        {
            // Diffuse alpha from vertex colours cannot be placed in the factor, so an alpha of 1
            // is used instead.
            const f32 alpha = useDiffuse && !has(CPlugShaderGeneric::Flag_UseDiffuseCV) ? diffuseAlpha : 1.f;
            // Emissive from vertex colours cannot be placed in the factor either. With no constant
            // emissive, ambient or diffuse use gives black with the chosen alpha, and with none of
            // them no factor is set.
            if (useEmissive && !has(CPlugShaderGeneric::Flag_UseEmissiveCV))
                factor = Dx8ColorWord(emissive[0], emissive[1], emissive[2], alpha);
            else if (useAmbient || useDiffuse)
                factor = Dx8ColorWord(0.f, 0.f, 0.f, alpha);
            else
                hasFactor = false;
        }
        else
        {
            // Wired fill uses the wire colour and wire alpha as the factor.
            const f32* wire = generic.GetColor(SPlugColorBlock::WireRGB);
            factor = Dx8ColorWord(wire[0], wire[1], wire[2], *generic.GetColor(SPlugColorBlock::WireAlpha));
        }
        if (hasFactor)
        {
            set.SetRenderState(RenderState_TextureFactor, factor);
            m_Flags |= Flag_TextureFactorColor;
        }
        return;
    }

    // Lit path. The highlight is folded into the emissive colour; for example emissive (0.2, 0, 0)
    // plus highlight (0.1, 0.1, 0) gives (0.3, 0.1, 0).
    SRenderMaterial material{};
    material.m_Diffuse = useDiffuse ? Color(diffuse, diffuseAlpha) : Black;
    material.m_Ambient = useAmbient ? Color(ambient, 1.f) : Black;
    if (useEmissive)
        material.m_Emissive = {emissive[0] + added[0], emissive[1] + added[1], emissive[2] + added[2], 1.f};
    else
        material.m_Emissive = addedUsed ? Color(added, 1.f) : Black;
    material.m_Specular = {0.f, 0.f, 0.f, 0.f};
    material.m_Power = 0.f;
    set.SetMaterial(material);
    const bool applyKind = m_Kind != Kind_Material;
    set.SetRenderState(RenderState_AmbientMaterialSource,
                       useAmbient && has(CPlugShaderGeneric::Flag_UseAmbientCV) ? RenderMcs_Color1
                                                                                : RenderMcs_Material);
    set.SetRenderState(RenderState_DiffuseMaterialSource,
                       useDiffuse && has(CPlugShaderGeneric::Flag_UseDiffuseCV) ? RenderMcs_Color1
                                                                                : RenderMcs_Material);
    // Emissive comes from vertex colour only for the material kind or when there is no highlight;
    // otherwise it stays on the material so the highlight added to the material emissive is kept.
    const bool emissiveCV =
        useEmissive && has(CPlugShaderGeneric::Flag_UseEmissiveCV) && (!applyKind || !addedUsed);
    set.SetRenderState(RenderState_EmissiveMaterialSource,
                       emissiveCV ? RenderMcs_Color1 : RenderMcs_Material);
}

// Lighting with a white diffuse and ambient material, so lit vertex colour comes from the lights
// alone, and with emissive taken from the given source. Flag_Lit is only ever added here, never
// cleared.
void CDx8ShaderRecord::SetFixedLighting(CDx8StateSet& set, u32 emissiveSource)
{
    m_Flags |= Flag_Lit;
    SRenderMaterial material{};
    material.m_Diffuse = White;
    material.m_Ambient = White;
    material.m_Specular = {0.f, 0.f, 0.f, 0.f};
    material.m_Emissive = Black;
    material.m_Power = 0.f;
    set.SetMaterial(material);
    set.SetRenderState(RenderState_Lighting, 1);
    set.SetRenderState(RenderState_AmbientMaterialSource, RenderMcs_Material);
    set.SetRenderState(RenderState_DiffuseMaterialSource, RenderMcs_Material);
    set.SetRenderState(RenderState_EmissiveMaterialSource, emissiveSource);
    set.SetRenderState(RenderState_NormalizeNormals, 1);
}

// Everything here goes into the first pass. Blending follows the apply's source and destination
// factors, and alpha testing follows the first bitmap apply's one-bit alpha and the apply's own
// test-alpha setting.
void CDx8ShaderRecord::BuildApply(Dx8StageCursor& cursor, CPlugShader& shader)
{
    auto& apply = static_cast<CPlugShaderApply&>(shader);
    CDx8StateSet& set = m_Passes[0]->m_StateSet;
    if (!HasFlag(Flag_VertexShaderPass))
        SetLighting(set, shader, false);
    const u32 applyCount = apply.GetBitmapApplyCount();
    const CPlugBitmapApply* first = applyCount > 0 ? apply.GetBitmapApply(0) : nullptr;
    const bool oneBit =
        first != nullptr && first->GetBitmap() != nullptr && first->GetBitmap()->IsOneBitAlpha();
    u32 src = apply.GetBlendSrc();
    u32 dst = apply.GetBlendDst();
    if (shader.IsTranslucentBlended())
    {
        // A one-bit-alpha texture is tested at 0x80 so its transparent texels are discarded rather
        // than blended.
        set.SetRenderState(RenderState_AlphaTestEnable, oneBit ? 1 : 0);
        if (oneBit)
        {
            set.SetRenderState(RenderState_AlphaRef, 0x80);
            set.SetRenderState(RenderState_AlphaFunc, RenderCmp_Greater);
            // Without the apply's own alpha test, the alpha test alone handles coverage, so
            // SrcAlpha becomes One and InvSrcAlpha becomes Zero.
            if (!apply.GetTestAlpha())
            {
                src = src == GxBlend_SrcAlpha ? u32(GxBlend_One) : src;
                src = src == GxBlend_InvSrcAlpha ? u32(GxBlend_Zero) : src;
            }
        }
        set.SetRenderState(RenderState_AlphaBlendEnable, 1);
        set.SetRenderState(RenderState_SrcBlend, Dx8BlendFactor(src));
        set.SetRenderState(RenderState_DestBlend, Dx8BlendFactor(dst));
        auto dstAlpha = [](u32 b) { return b == GxBlend_DstAlpha || b == GxBlend_InvDstAlpha; };
        if (dstAlpha(src) || dstAlpha(dst))
            Dx8CapsWarnings::s_StateText
                << "\tAlphaBlending is using DstAlpha which may not be available.\r\n";
    }
    else
    {
        // An opaque apply still tests one-bit alpha when its source factor is SrcAlpha.
        const bool test = oneBit && src == GxBlend_SrcAlpha;
        set.SetRenderState(RenderState_AlphaTestEnable, test ? 1 : 0);
        set.SetRenderState(RenderState_AlphaBlendEnable, 0);
        if (test)
        {
            set.SetRenderState(RenderState_AlphaRef, 0x80);
            set.SetRenderState(RenderState_AlphaFunc, RenderCmp_Greater);
        }
    }
    // The apply's own alpha test comes last and overrides the 0x80 reference set above with its
    // own reference.
    if (apply.GetTestAlpha())
    {
        set.SetRenderState(RenderState_AlphaTestEnable, 1);
        set.SetRenderState(RenderState_AlphaRef, apply.GetAlphaRef());
        set.SetRenderState(RenderState_AlphaFunc, RenderCmp_Greater);
    }
    // Non-solid fill stops here with no texture stages, so wire drawing uses only the states set
    // so far.
    if (!IsSolid(shader.GetFillMode()))
        return;
    if (shader.HasFlag(CPlugShader::Flag_UsesVertexPointSize))
        set.SetRenderState(RenderState_PointSpriteEnable, applyCount > 0 ? 1 : 0);
    // A pixel-shader version word above 0x100, which is 1.1 or later in the major*256+minor
    // layout. If the first chosen pass has a pixel shader, Build adds pixel-shader passes instead
    // of fixed-function stages; otherwise any pixel shader is cleared.
    if ((m_ViewportDx8->m_ActiveCaps->m_PixelShaderVersion & 0xFFFF) > 0x100)
    {
        const CPlugShaderPass* pass = shader.GetSupportedPass(0);
        if (pass != nullptr && pass->GetPixelShader() != nullptr)
            m_Flags |= Flag_PixelShaderPasses;
        else
            set.SetPixelShader(nullptr);
    }
    if (HasFlag(Flag_PixelShaderPasses))
        return;
    // One fixed-function stage per bitmap apply, in apply order.
    for (u32 i = 0; i < applyCount; ++i)
        cursor.AddApplyStage(i, apply.GetBitmapApply(i)->GetTextureOp());
    // No stage was added and no pass was closed, so a factor stage is needed to output the factor
    // colour.
    if (HasFlag(Flag_TextureFactorColor) && cursor.GetStage() == 0 && cursor.GetClosedPasses() == 0)
        AddFactorStage(cursor);
}

// Derives the opacity, shininess and specular use from the material flags and the diffuse bitmap's
// alpha, sets blending and alpha test on the first pass, then adds stages in a fixed order: light
// map, diffuse, specular and environment map, then self-illumination.
void CDx8ShaderRecord::BuildMaterial(Dx8StageCursor& cursor, CPlugShader& shader)
{
    using Mat = CPlugShaderMaterial;
    auto& material = static_cast<Mat&>(shader);
    CDx8StateSet& set = m_Passes[0]->m_StateSet;
    const CPlugBitmapAddress* diffuseMap = material.GetMap(Mat::Map_Diffuse);
    const CPlugBitmapAddress* lightMap = material.GetMap(Mat::Map_LightMap);
    const CPlugBitmapAddress* selfIllum = material.GetMap(Mat::Map_SelfIllum);
    const CPlugBitmapAddress* envMap = material.GetMap(Mat::Map_EnvMap);
    const CPlugBitmap* diffuseBitmap = diffuseMap != nullptr ? diffuseMap->GetBitmap() : nullptr;
    const bool alpha = HasAlphaChannel(diffuseBitmap);
    // Diffuse-alpha features need a 4-component diffuse image; without alpha the opacity and
    // shininess flags are ignored.
    const bool opacityFromDiffuse = alpha && material.HasMaterialFlag(Mat::Flag_HasOpacityInDiffuse);
    const bool oneBit = opacityFromDiffuse && diffuseBitmap->IsOneBitAlpha();
    const bool shinyInDiffuse = alpha && material.HasMaterialFlag(Mat::Flag_HasShinynessInDiffuse);
    const bool envShiny = shinyInDiffuse && material.HasMaterialFlag(Mat::Flag_DoesEnvMapUseShinyness);
    const bool specularShiny = shinyInDiffuse && material.HasMaterialFlag(Mat::Flag_DoesSpecularUseShinyness);
    const bool useDiffuse = material.HasGenericFlag(CPlugShaderGeneric::Flag_UseDiffuse);
    const bool useSpecular = material.HasGenericFlag(CPlugShaderGeneric::Flag_UseSpecular);
    // Constant opacity means alpha that varies per vertex or a constant diffuse alpha below 1;
    // either one forces blending.
    const bool constantOpacity =
        material.HasMaterialFlag(Mat::Flag_HasOpacityInVertexColors) ||
        (useDiffuse && !material.HasGenericFlag(CPlugShaderGeneric::Flag_UseDiffuseCV) &&
         *material.GetColor(SPlugColorBlock::DiffuseAlpha) < 1.f);

    // The self-illumination map pointer converts to true when present, so an emissive material
    // with a glow map is lit even when its other colours are zero.
    if (!HasFlag(Flag_VertexShaderPass))
        SetLighting(set, shader, material.HasGenericFlag(CPlugShaderGeneric::Flag_UseEmissive) && selfIllum);
    if (shader.HasFlag(CPlugShader::Flag_UsesVertexPointSize))
        set.SetRenderState(RenderState_PointSpriteEnable,
                           diffuseMap || lightMap || envMap || selfIllum ? 1 : 0);

    const bool solid = IsSolid(shader.GetFillMode());
    bool blend = false;
    bool test = false;
    if (solid)
    {
        // A missing self-illumination map counts as one-bit, so one-bit diffuse opacity alone
        // allows alpha testing.
        const bool selfIllumOneBit = selfIllum == nullptr || (selfIllum->GetBitmap() != nullptr &&
                                                              selfIllum->GetBitmap()->IsOneBitAlpha());
        if (constantOpacity)
            blend = true;
        else if (oneBit && selfIllumOneBit)
            test = true;
        else
            blend = opacityFromDiffuse;
    }
    else
        blend = *material.GetColor(SPlugColorBlock::WireAlpha) < 1.f;
    const bool additive = material.HasMaterialFlag(Mat::Flag_IsFrameAdditive);
    // With blend alone the result is SrcAlpha / InvSrcAlpha, with additive alone One / One, and
    // with both SrcAlpha / One.
    if (blend || additive)
    {
        set.SetRenderState(RenderState_AlphaBlendEnable, 1);
        set.SetRenderState(RenderState_SrcBlend, blend ? RenderBlend_SrcAlpha : RenderBlend_One);
        set.SetRenderState(RenderState_DestBlend, additive ? RenderBlend_One : RenderBlend_InvSrcAlpha);
    }
    else
        set.SetRenderState(RenderState_AlphaBlendEnable, 0);
    set.SetRenderState(RenderState_AlphaTestEnable, test ? 1 : 0);
    if (test)
    {
        set.SetRenderState(RenderState_AlphaRef, 0x80);
        set.SetRenderState(RenderState_AlphaFunc, RenderCmp_Greater);
    }
    if (!solid)
        return;
    // The material path uses fixed-function stages only, so on devices reporting pixel shaders any
    // pixel shader is cleared.
    if ((m_ViewportDx8->m_ActiveCaps->m_PixelShaderVersion & 0xFFFF) >= 0x101)
        set.SetPixelShader(nullptr);

    // The multiply-add texture op, if the device supports it, lets the light map and glow be added
    // in one stage.
    const bool multiplyAdd = cursor.IsDeviceOpSupported(RenderTop_MultiplyAdd);
    if (lightMap != nullptr)
        AddMaterialLightMapStage(cursor, *lightMap, multiplyAdd);
    if (diffuseMap != nullptr)
        cursor.AddMapStage(Mat::Map_Diffuse, GxTexOp_Modulate);
    u32 envOp = material.GetEnvMapTexOp();
    // With shininess in the diffuse alpha, an additive environment map is scaled by the
    // destination alpha.
    if (envOp == GxTexOp_Add && envShiny)
        envOp = GxTexOp_AddSrcColorModByDstAlpha;
    // Shiny specular is added first with its destination-alpha op, then the environment map;
    // otherwise the environment map comes first and specular is added plainly.
    if (useSpecular && specularShiny)
    {
        cursor.AddAddressStage(m_SpecularLight.Get(), GxTexOp_AddSrcColorModByDstAlpha);
        if (envMap != nullptr)
            cursor.AddMapStage(Mat::Map_EnvMap, envOp);
    }
    else
    {
        if (envMap != nullptr)
            cursor.AddMapStage(Mat::Map_EnvMap, envOp);
        if (useSpecular)
            cursor.AddAddressStage(m_SpecularLight.Get(), GxTexOp_Add);
    }
    if (selfIllum != nullptr)
        AddMaterialSelfIllumStages(cursor, multiplyAdd);
    if (HasFlag(Flag_TextureFactorColor) && cursor.GetStage() == 0 && cursor.GetClosedPasses() == 0)
        AddFactorStage(cursor);
}

// With the effect key present and multiply-add available, the stage computes diffuse plus a white
// factor times the light-map texture, with alpha from diffuse. Otherwise the light map is added by
// a plain add stage.
void CDx8ShaderRecord::AddMaterialLightMapStage(Dx8StageCursor& cursor, const CPlugBitmapAddress& lightMap,
                                                bool multiplyAdd)
{
    using Mat = CPlugShaderMaterial;
    constexpr u32 FxKey_LightFactor = 3;
    if (HasFxKey(&lightMap, FxKey_LightFactor) && multiplyAdd)
    {
        cursor.AddMapTexture(Mat::Map_LightMap);
        // The factor is set to opaque white so the multiply-add scales the texture by one.
        if (CDx8StateSet* open = cursor.GetOpenSet())
        {
            const u32 stage = cursor.GetStage();
            open->SetRenderState(RenderState_TextureFactor, 0xFFFFFFFF);
            SetStageOps(*open, stage,
                        {RenderTa_TFactor, RenderTop_MultiplyAdd, RenderTa_Texture, RenderTa_Diffuse,
                         RenderTop_SelectArg1, NoArg, RenderTa_Diffuse});
        }
        cursor.NextStage();
    }
    else
        cursor.AddMapStage(Mat::Map_LightMap, GxTexOp_Add);
}

// Adds the glow either as its own additive pass, when no stage exists yet, or as a stage over the
// current result, using the best op the device offers.
void CDx8ShaderRecord::AddMaterialSelfIllumStages(Dx8StageCursor& cursor, bool multiplyAdd)
{
    using Mat = CPlugShaderMaterial;
    if (cursor.GetStage() == 0)
    {
        // The lit pass is drawn alone; the glow is added over it.
        cursor.CloseStages();
        cursor.OpenPass();
        cursor.AddMapTexture(Mat::Map_SelfIllum);
        if (CDx8StateSet* open = cursor.GetOpenSet())
        {
            // Additive One / One blending adds the glow texture, modulated by the white factor,
            // onto the lit pass already drawn.
            const u32 stage = cursor.GetStage();
            open->SetRenderState(RenderState_TextureFactor, 0xFFFFFFFF);
            open->SetRenderState(RenderState_AlphaBlendEnable, 1);
            open->SetRenderState(RenderState_SrcBlend, RenderBlend_One);
            open->SetRenderState(RenderState_DestBlend, RenderBlend_One);
            SetStageOps(*open, stage,
                        {RenderTa_Texture, RenderTop_Modulate, RenderTa_TFactor, RenderTa_Texture,
                         RenderTop_SelectArg1, NoArg});
        }
        cursor.NextStage();
    }
    else
    {
        // The index is read before adding the texture because the ops must go to the stage being
        // added. It is at least 1 here, since the first branch handles stage 0.
        const u32 stage = cursor.GetStage();
        cursor.AddMapTexture(Mat::Map_SelfIllum);
        if (CDx8StateSet* open = cursor.GetOpenSet())
        {
            open->SetRenderState(RenderState_TextureFactor, 0xFFFFFFFF);
            // Multiply-add gives current plus white factor times texture, keeping the current
            // alpha.
            if (multiplyAdd)
            {
                SetStageOps(*open, stage,
                            {RenderTa_TFactor, RenderTop_MultiplyAdd, RenderTa_Texture, RenderTa_Current,
                             RenderTop_SelectArg1, NoArg, RenderTa_Current});
            }
            else if ((m_ViewportDx8->m_DeviceCaps.m_ReversibleTextureOps &
                      (1u << (RenderTop_ModulateAlphaAddColor - 1))) != 0)
            {
                // The previous stage's alpha is set to the white factor's alpha, so the
                // modulate-alpha term adds the glow at full strength.
                open->SetStageState(stage - 1, RenderStage_AlphaArg1, RenderTa_TFactor);
                open->SetStageState(stage - 1, RenderStage_AlphaOp, RenderTop_SelectArg1);
                SetStageOps(*open, stage,
                            {RenderTa_Current, RenderTop_ModulateAlphaAddColor, RenderTa_Texture,
                             RenderTa_Current, RenderTop_SelectArg2, RenderTa_Texture});
            }
            else
            {
                // Fallback: a plain add of the texture to the current colour.
                SetStageOps(*open, stage,
                            {RenderTa_Current, RenderTop_Add, RenderTa_Texture, RenderTa_Current,
                             RenderTop_SelectArg1, RenderTa_Texture});
            }
        }
        cursor.NextStage();
    }
}

// Covers the park kinds and Kind_Build. All use fixed lighting and turn off alpha testing and
// blending; they differ in how the diffuse and self-illumination maps are combined.
void CDx8ShaderRecord::BuildPark(Dx8StageCursor& cursor, CPlugShader& shader)
{
    CDx8StateSet& set = m_Passes[0]->m_StateSet;
    set.SetRenderState(RenderState_AlphaTestEnable, 0);
    set.SetRenderState(RenderState_AlphaBlendEnable, 0);
    const s32 diffuse = MapOf(shader, "Diffuse");
    const s32 selfIllum = MapOf(shader, "SelfIllum");
    if (m_Kind == Kind_ParkSI)
    {
        // This kind always uses fixed-function lighting, so a vertex-shader pass chosen in Build
        // is dropped.
        m_Flags &= ~Flag_VertexShaderPass;
        SetFixedLighting(set, RenderMcs_Color1);
        if (diffuse >= 0)
            cursor.AddMapStage(static_cast<u32>(diffuse), GxTexOp_Modulate);
        if (selfIllum >= 0)
            cursor.AddMapStage(static_cast<u32>(selfIllum), GxTexOp_AddSrcColorModByDstAlpha);
        return;
    }
    if (m_Kind == Kind_ParkEnv)
    {
        // Devices below pixel-shader 1.1 get a lit diffuse-only fallback; others get pixel-shader
        // passes, with Flag_Lit cleared.
        if ((m_ViewportDx8->m_ActiveCaps->m_PixelShaderVersion & 0xFFFF) < 0x101)
        {
            if (!HasFlag(Flag_VertexShaderPass))
                SetFixedLighting(set, RenderMcs_Material);
            if (diffuse >= 0)
                cursor.AddMapStage(static_cast<u32>(diffuse), GxTexOp_Modulate);
        }
        else
        {
            m_Flags |= Flag_PixelShaderPasses;
            m_Flags &= ~Flag_Lit;
        }
        return;
    }
    if (!HasFlag(Flag_VertexShaderPass))
        SetFixedLighting(set, RenderMcs_Color1);
    if (diffuse >= 0)
        cursor.AddMapStage(static_cast<u32>(diffuse), GxTexOp_Modulate);
    if (selfIllum >= 0)
    {
        // The stage index is read before the texture is added, so the ops go to the
        // self-illumination stage.
        const u32 stage = cursor.GetStage();
        cursor.AddMapTexture(static_cast<u32>(selfIllum));
        if (CDx8StateSet* open = cursor.GetOpenSet())
        {
            // Adds the glow texture scaled by one minus the current alpha to the current colour,
            // and takes alpha from the texture.
            SetStageOps(*open, stage,
                        {RenderTa_Current, RenderTop_ModulateInvAlphaAddColor, RenderTa_Texture,
                         RenderTa_Current, RenderTop_SelectArg2, RenderTa_Texture});
        }
        cursor.NextStage();
    }
}

// Builds one device pass per chosen shader pass. Pass 0 reuses the first set; each later pass
// closes the stages, opens a new pass and takes its blend factors. Maps are bound in order across
// all passes through nextMap.
void CDx8ShaderRecord::BuildPixelShaderPasses(Dx8StageCursor& cursor, CPlugShader& shader)
{
    u32 nextMap = 0;
    const u32 count = shader.GetSupportedPassCount();
    for (u32 p = 0; p < count; ++p)
    {
        const CPlugShaderPass* pass = shader.GetSupportedPass(p);
        if (pass == nullptr)
            continue;
        if (p > 0)
        {
            cursor.CloseStages();
            // When the cursor cannot open another pass, the remaining shader passes are not built.
            if (!cursor.OpenPass())
                return;
            CDx8StateSet& set = *cursor.GetOpenSet();
            set.SetRenderState(RenderState_SrcBlend, Dx8BlendFactor(pass->GetBlendSrc()));
            set.SetRenderState(RenderState_DestBlend, Dx8BlendFactor(pass->GetBlendDst()));
        }
        CDx8StateSet* set = cursor.GetOpenSet();
        if (set == nullptr)
            return;
        // Inverse-culling passes draw the opposite faces with a strict Less depth test.
        if (pass->GetMode() == CPlugShaderPass::Mode_InverseCulling)
        {
            set->SetRenderState(RenderState_ZFunc, RenderCmp_Less);
            set->SetRenderState(RenderState_CullMode, m_ViewportDx8->m_OppositeCullMode);
        }
        CPlugFilePsh* psh = AsPsh(pass->GetPixelShader());
        // The viewport gets each pixel-shader file once; files it already lists are not added
        // again.
        if (psh != nullptr && VisionFindResource(m_ViewportDx8->m_PixelShaderFiles, psh) < 0)
            m_ViewportDx8->PixelShaderAdd(psh);
        set->SetPixelShader(psh);
        // Every pixel-shader stage slot gets a stage. A declared slot takes the next shader map,
        // so if pass 0 declares two slots and pass 1 one, they get maps 0, 1 and 2. Other slots
        // become empty stages with their own coordinate index and no texture transform.
        for (u32 t = 0; t < CPlugFilePsh::StageCount; ++t)
        {
            const char* name = PlugPshStageName(pass->GetPixelShader(), t);
            const bool declared = name != nullptr && *name != 0;
            if (declared && nextMap < shader.GetMapCount())
                cursor.AddMapTexture(nextMap++);
            else if (CDx8StateSet* open = cursor.GetOpenSet())
            {
                const u32 stage = cursor.GetStage();
                cursor.AddTextureStage(nullptr, 0);
                open->SetTextureRecord(stage, nullptr);
                open->SetStageState(stage, RenderStage_TexCoordIndex, stage);
                open->SetStageState(stage, RenderStage_TextureTransformFlags, RenderTtff_Disable);
            }
            cursor.NextStage();
        }
    }
}

// Needs Flag_Lit from the kind builders, so it runs after them. Point sprites, or double-sided
// shaders that are unlit, get CullMode None on the first pass; all other shaders are culled per
// draw, and double-sided lit ones also get Flag_DoubleSidedLighting.
void CDx8ShaderRecord::BuildCulling(const CPlugShader& shader)
{
    const bool pointSprite = shader.HasFlag(CPlugShader::Flag_UsesVertexPointSize);
    const bool doubleSided = shader.HasFlag(CPlugShader::Flag_IsDoubleSided);
    const bool lit = HasFlag(Flag_Lit);
    if (!pointSprite && (!doubleSided || lit))
    {
        m_Flags |= Flag_CullPerDraw;
        m_Flags =
            doubleSided && lit ? (m_Flags | Flag_DoubleSidedLighting) : (m_Flags & ~Flag_DoubleSidedLighting);
        return;
    }
    m_Passes[0]->m_StateSet.SetRenderState(RenderState_CullMode, RenderCull_None);
    m_Flags &= ~(Flag_CullPerDraw | Flag_DoubleSidedLighting);
}

// Adds the wire overlay as its own pass, blended additively by source alpha. With z-bias usable,
// the bias is the shader's bias plus 2, capped at 16: a bias of 3 gives 5, a bias of 15 gives 16,
// and a bias over 16 counts as 0 and gives 2.
void CDx8ShaderRecord::BuildSolidWired(Dx8StageCursor& cursor, CPlugShader& shader)
{
    cursor.CloseStages();
    if (!cursor.OpenPass())
        return;
    CDx8StateSet& set = *cursor.GetOpenSet();
    set.SetRenderState(RenderState_FillMode, RenderFill_Wireframe);
    set.SetRenderState(RenderState_AlphaBlendEnable, 1);
    set.SetRenderState(RenderState_SrcBlend, RenderBlend_SrcAlpha);
    set.SetRenderState(RenderState_DestBlend, RenderBlend_One);
    if (IsZBiasUsable())
    {
        const u32 bias = shader.GetBiasZ() > BiasZLimit ? 0 : shader.GetBiasZ();
        set.SetRenderState(RenderState_ZBias, std::min(BiasZLimit, bias + 2));
    }
    if (const CPlugBitmapApply* apply = shader.GetSolidWiredApply())
        cursor.AddAddressStage(apply, apply->GetTextureOp());
}

// Must be given a non-null shader. Each step writes state that later steps read, so their order
// matters.
void CDx8ShaderRecord::Build(CPlugShader* shader, CMwNod* visual)
{
    // 1-2: the shader, the warnings of this build, the kind.
    CVisionShaderRecord::Init(shader, visual);
    // Translucency is updated before any builder asks IsTranslucentBlended.
    shader->UpdateTranslucency();
    // Warnings are cleared so the warning text holds only this build's messages.
    Dx8CapsWarnings::Clear();
    const u32 classId = shader->GetClassId();
    m_Kind = Kind_Apply;
    // Each matching entry overwrites the kind; a class id found in no entry keeps Kind_Apply.
    for (u32 kind = 0; kind < Kind_Count; ++kind)
        if (s_KindClassIds[kind] == classId)
            m_Kind = kind;

    // 3-4: the vertex-shader pass and what the device lacks.
    const SRenderCaps& caps = *m_ViewportDx8->m_ActiveCaps;
    const bool pointSprite = shader->HasFlag(CPlugShader::Flag_UsesVertexPointSize);
    // The flags are reset before any step sets them, so nothing from an earlier build carries
    // over.
    m_Flags = 0;
    const CPlugShaderPass* chosen = shader->GetSupportedPass(0);
    // A vertex-shader pass is used when the first chosen pass has a vertex shader, unless
    // emulation is off, the device's vertex-shader version is below 0x101 and there are no point
    // sprites.
    if (chosen != nullptr && chosen->GetVertexShader() != nullptr &&
        !(m_ViewportDx8->m_IsVertexShaderEmulationEnable == 0 &&
          (caps.m_VertexShaderVersion & 0xFFFF) < 0x101 && !pointSprite))
        m_Flags |= Flag_VertexShaderPass;
    AddWarnings(*shader);

    // 5-6: device records of the bitmaps; the specular light.
    RegisterBitmaps(*shader);
    const bool material = m_Kind == Kind_Material;
    if (material &&
        static_cast<CPlugShaderGeneric*>(shader)->HasGenericFlag(CPlugShaderGeneric::Flag_UseSpecular))
    {
        // The specular light address is created once and reused by later builds, and released when
        // the shader no longer needs it.
        if (m_SpecularLight.Get() == nullptr)
        {
            m_SpecularLight = new CPlugBitmapAddress;
            m_SpecularLight->SetBitmap(m_ViewportDx8->m_BuiltinBitmaps[SpecularLightBitmap].Get());
            m_SpecularLight->SetGenerateUV(GxUVGenerate_CameraNormal, false);
        }
        CPlugBitmap* light = m_SpecularLight->GetBitmap();
        if (light != nullptr && light->m_RendererData == nullptr)
            m_ViewportDx8->BitmapAdd(light);
    }
    else
        m_SpecularLight = nullptr;

    // 7-8: one pass with the common states.
    m_Passes.clear();
    // The pass list is rebuilt from scratch. The first set is cleared and begun, then takes the
    // fill mode, fog and z-bias shared by every kind.
    m_Passes.push_back(std::make_unique<CDx8ShaderPass>());
    CDx8StateSet& first = m_Passes[0]->m_StateSet;
    first.Clear();
    first.Begin();
    first.SetRenderState(RenderState_FillMode, shader->GetFillMode() == CPlugShader::FillMode_Wired
                                                   ? RenderFill_Wireframe
                                                   : RenderFill_Solid);
    first.SetRenderState(RenderState_FogEnable, shader->HasFlag(CPlugShader::Flag_IsFogEyeZEnable) ? 1 : 0);
    SetZBias(first, shader->GetBiasZ());

    // 9-10: the kind's states and stages, then the pixel-shader passes.
    Dx8StageCursor cursor(*this, *shader);
    // Kinds with no case of their own get apply stages only when the shader is an apply shader;
    // otherwise the first pass keeps only the common states.
    switch (m_Kind)
    {
    case Kind_Material:
        BuildMaterial(cursor, *shader);
        break;
    case Kind_ParkSI:
    case Kind_ParkEnv:
    case Kind_Build:
        BuildPark(cursor, *shader);
        break;
    default:
        if (shader->IsKindOf(CPlugShaderApply::ClassId))
            BuildApply(cursor, *shader);
        break;
    }
    // Flag_PixelShaderPasses, set by BuildApply or BuildPark, adds the pixel-shader passes after
    // the kind's first pass.
    if (HasFlag(Flag_PixelShaderPasses) && !material)
        BuildPixelShaderPasses(cursor, *shader);

    // 11-13: culling, the wire pass, closing.
    BuildCulling(*shader);
    // The wire overlay comes after culling, so the culling states go on the first pass rather than
    // on the overlay.
    if (shader->GetFillMode() == CPlugShader::FillMode_SolidWired)
        BuildSolidWired(cursor, *shader);
    // Closes the last open pass so the final stages are recorded.
    cursor.CloseStages();
    SetPassCount(GetPassCount());
    // The record now matches the shader, so the dirty state set by OnBitmapChanged is cleared.
    shader->SetDirty(false, false);
}
