/*
 * Builds the passes and texture stages of a CDx8ShaderRecord for a CPlugShader, one stage at a
 * time. A caller places a stage with AddTextureStage, gives it an operation with SetTextureOp and
 * moves on with NextStage, or uses the Add*Stage helpers that do all three; CloseStages finishes
 * the last pass. The cursor keeps the current stage index and the number of passes it has closed,
 * and a pass counts as open while the record's last pass is not closed. Engine operations, blend
 * factors and filtering are turned into device states through the tables below, and the device
 * caps decide the stage limit and which operations are refused.
 */
#include "vision/Dx8StageCursor.h"

#include "foundation/base/Log.h"
#include "platform/render/RenderTypes.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapAddress.h"
#include "plug/image/PlugBitmapApply.h"
#include "plug/shader/PlugShader.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderEnums.h"
#include "vision/Dx8CapsWarnings.h"
#include "vision/Dx8DeviceCaps.h"
#include "vision/Dx8TextureKeeper.h"
#include "vision/VisionViewportDx8.h"

#include <algorithm>
#include <bit>

namespace
{
// Marks a texture operation that has no frame-buffer blend equivalent, so it cannot stand on stage
// 0 of a later pass.
constexpr s32 NoBlend = -1;

// One engine texture operation: the colour and alpha operations and arguments used inside a pass,
// and the source and destination blend factors used when the operation falls on stage 0 of a pass
// after the first.
struct STexOpEntry
{
    u32 m_ColorOp;
    u32 m_AlphaOp;
    u32 m_Arg1;
    u32 m_Arg2;
    s32 m_BlendSrc; // EGxBlendFactor, or NoBlend
    s32 m_BlendDst;
};

// Indexed by EGxTexOp, so the order must follow that enum. Only the row with RenderTa_Texture as
// second argument needs the device's reversible-operation support checked in SetTextureOp.
constexpr STexOpEntry s_TexOps[GxTexOp_Count] = {
    {RenderTop_SelectArg1, RenderTop_SelectArg1, RenderTa_Texture, RenderTa_Current, GxBlend_One,
     GxBlend_Zero},
    {RenderTop_Modulate, RenderTop_Modulate, RenderTa_Texture, RenderTa_Current, GxBlend_DstColor,
     GxBlend_Zero},
    {RenderTop_Modulate2x, RenderTop_Modulate2x, RenderTa_Texture, RenderTa_Current, GxBlend_DstColor,
     GxBlend_SrcColor},
    {RenderTop_Add, RenderTop_SelectArg2, RenderTa_Texture, RenderTa_Current, GxBlend_One, GxBlend_One},
    {RenderTop_BlendTextureAlpha, RenderTop_SelectArg2, RenderTa_Texture, RenderTa_Current, GxBlend_SrcAlpha,
     GxBlend_InvSrcAlpha},
    {RenderTop_ModulateAlphaAddColor, RenderTop_SelectArg1, RenderTa_Texture, RenderTa_Current, GxBlend_One,
     GxBlend_SrcAlpha},
    {RenderTop_ModulateAlphaAddColor, RenderTop_SelectArg1, RenderTa_Current, RenderTa_Texture,
     GxBlend_DstAlpha, GxBlend_One},
    {RenderTop_BumpEnvMap, RenderTop_SelectArg2, RenderTa_Texture, RenderTa_Current, NoBlend, NoBlend},
    {RenderTop_BumpEnvMapLuminance, RenderTop_SelectArg2, RenderTa_Texture, RenderTa_Current, NoBlend,
     NoBlend},
    {RenderTop_DotProduct3, RenderTop_SelectArg2, RenderTa_Texture, RenderTa_Current, NoBlend, NoBlend},
    {RenderTop_AddSigned, RenderTop_SelectArg2, RenderTa_Texture, RenderTa_Current, NoBlend, NoBlend},
    {RenderTop_AddSigned2x, RenderTop_SelectArg2, RenderTa_Texture, RenderTa_Current, NoBlend, NoBlend},
    {RenderTop_Subtract, RenderTop_SelectArg2, RenderTa_Texture, RenderTa_Current, NoBlend, NoBlend},
    {RenderTop_AddSmooth, RenderTop_SelectArg2, RenderTa_Texture, RenderTa_Current, NoBlend, NoBlend},
};

// Indexed by EGxBlendFactor; Dx8BlendFactor maps any value past the end to One.
constexpr u32 s_BlendFactors[GxBlend_Count] = {
    RenderBlend_Zero,      RenderBlend_One,          RenderBlend_SrcColor,    RenderBlend_InvSrcColor,
    RenderBlend_SrcAlpha,  RenderBlend_InvSrcAlpha,  RenderBlend_DestColor,   RenderBlend_InvDestColor,
    RenderBlend_DestAlpha, RenderBlend_InvDestAlpha, RenderBlend_SrcAlphaSat,
};

// Sampler states by effective filtering: Point, Bilinear, Trilinear, Anisotropic.
constexpr u32 s_MagFilters[4] = {RenderFilter_Point, RenderFilter_Linear, RenderFilter_Linear,
                                 RenderFilter_Linear};
// Indexed by the 0 to 3 result of EffectiveFiltering. Bilinear and trilinear differ only in the
// mip filter, and anisotropic only in the min filter.
constexpr u32 s_MinFilters[4] = {RenderFilter_Point, RenderFilter_Linear, RenderFilter_Linear,
                                 RenderFilter_Anisotropic};
constexpr u32 s_MipFilters[4] = {RenderFilter_Point, RenderFilter_Point, RenderFilter_Linear,
                                 RenderFilter_Linear};

// Engine coordinate-generation codes tested by NeedsTransform and TexCoordIndex; codes not named
// here take the default branches there.
enum : u32
{
    Uv_NoGenerate = 0,
    Uv_CameraVertex = 1,
    Uv_CameraNormal = 6,
    Uv_WorldNormal = 7,
    Uv_CameraReflectionVector = 8,
    Uv_WorldReflectionVector = 9,
    Uv_WorldNormalNeg = 10,
    Uv_WaterReflectionVector = 11,
    Uv_MapTexel = 13,
};

// Used only to warn that the blend reads destination alpha.
bool IsDstAlpha(u32 blend)
{
    return blend == GxBlend_DstAlpha || blend == GxBlend_InvDstAlpha;
}

// A cube map whose device texture is a cube texture.
bool IsCubeKind(const CPlugBitmap* bitmap)
{
    // A cube map whose device texture is not yet made, or is kept as another resource type, counts
    // as a flat texture.
    if (bitmap == nullptr || !bitmap->IsCubeMap())
        return false;
    const auto* keeper = static_cast<const CDx8TextureKeeper*>(bitmap->m_RendererData);
    return keeper != nullptr && keeper->m_ResourceType == RenderResource_CubeTexture;
}

// An explicit coordinate transform always needs the texture transform. Otherwise, for a flat
// texture any generated coordinates except map texels need it; for a cube texture the camera-space
// vertex, normal and reflection vector are used untransformed. Example: Uv_WorldNormal on a cube
// texture returns true, Uv_CameraNormal returns false.
bool NeedsTransform(const CPlugBitmapAddress& address)
{
    const bool hasTransform =
        address.GetTexCoordTransfo() != nullptr || address.GetTexCoordTransfoMat4() != nullptr;
    if (hasTransform)
        return true;
    const u32 generate = address.GetGenerateUV();
    if (!IsCubeKind(address.GetBitmap()))
        return generate != Uv_NoGenerate && generate != Uv_MapTexel;
    return generate != Uv_NoGenerate && generate != Uv_CameraVertex && generate != Uv_CameraNormal &&
           generate != Uv_CameraReflectionVector && generate != Uv_MapTexel;
}

// Plain and map-texel coordinates use the address's own coordinate set; generated ones combine the
// stage number with the device's generation flag. Example: stage 2 with Uv_WorldReflectionVector
// gives 2 | RenderTci_CameraSpaceReflectionVector; Uv_CameraVertex and any unknown code fall to
// camera-space position.
u32 TexCoordIndex(const CPlugBitmapAddress& address, u32 stage)
{
    switch (address.GetGenerateUV())
    {
    case Uv_NoGenerate:
    case Uv_MapTexel:
        return static_cast<u32>(address.GetTexCoordIndex());
    case Uv_CameraNormal:
    case Uv_WorldNormal:
    case Uv_WorldNormalNeg:
        return stage | RenderTci_CameraSpaceNormal;
    case Uv_CameraReflectionVector:
    case Uv_WorldReflectionVector:
    case Uv_WaterReflectionVector:
        return stage | RenderTci_CameraSpaceReflectionVector;
    default:
        return stage | RenderTci_CameraSpacePosition;
    }
}

// The filtering a stage gets: the wanted one under the viewport's setting
// (kept as the setting plus one; 0 before any is set means Trilinear).
u32 EffectiveFiltering(u32 wanted)
{
    // At this setting or above, every filtered mode is raised to anisotropic while point stays
    // point. Below it, the wanted mode is capped by the setting: wanted Anisotropic under a
    // Trilinear setting gives Trilinear. The result never exceeds Filtering_Anisotropic, so it
    // stays within the four-entry filter tables.
    constexpr u32 ForceAniso = 4;
    u32 setting = CVisionViewportDx8::s_MaxFiltering;
    if (setting == 0)
        setting = CPlugBitmap::Filtering_Trilinear;
    wanted = std::min<u32>(wanted, CPlugBitmap::Filtering_Anisotropic);
    if (setting >= ForceAniso)
        return wanted > CPlugBitmap::Filtering_Point ? u32(CPlugBitmap::Filtering_Anisotropic) : wanted;
    return std::min(wanted, setting);
}

u32 AddressMode(u32 mode)
{
    // Engine address modes are clamped at Border and shifted so that engine mode 0 becomes
    // RenderAddress_Wrap; this relies on both enums keeping the same order.
    return std::min<u32>(mode, GxTexAddress_Border) + RenderAddress_Wrap;
}

const char* TexOpName(u32 op)
{
    // Names for warning lines; an operation past the end prints as an empty name.
    return op < GxTexOp_Count ? g_GxTexOpNames[op] : "";
}
} // namespace

u32 Dx8BlendFactor(u32 engineBlend)
{
    // Unknown engine factors become One.
    return engineBlend < GxBlend_Count ? s_BlendFactors[engineBlend] : u32(RenderBlend_One);
}

// The caps are taken from the viewport's active caps once and held by reference, so they must
// outlive the cursor.
Dx8StageCursor::Dx8StageCursor(CDx8ShaderRecord& record, CPlugShader& shader)
    : m_Record(record), m_Shader(shader), m_Caps(*record.GetViewportDx8()->m_ActiveCaps)
{
}

u32 Dx8StageCursor::GetStageLimit() const
{
    // Clamped so that a device reporting no simultaneous textures still gets one stage per pass,
    // and no device gets more than a pass holds.
    return std::clamp<u32>(m_Caps.m_MaxSimultaneousTextures, 1, CDx8ShaderPass::StageCount);
}

bool Dx8StageCursor::IsDeviceOpSupported(u32 deviceOp) const
{
    // Device operation n is supported when bit n - 1 of TextureOpCaps is set; operations outside 1
    // to 32 have no bit and count as unsupported.
    return deviceOp >= 1 && deviceOp <= 32 && (m_Caps.m_TextureOpCaps & (1u << (deviceOp - 1))) != 0;
}

CDx8ShaderPass* Dx8StageCursor::GetOpenPass() const
{
    // The cursor only ever writes into the record's last pass.
    if (m_Record.m_Passes.empty() || m_Record.m_Passes.back()->IsClosed())
        return nullptr;
    return m_Record.m_Passes.back().get();
}

CDx8StateSet* Dx8StageCursor::GetOpenSet() const
{
    CDx8ShaderPass* pass = GetOpenPass();
    return pass != nullptr ? &pass->m_StateSet : nullptr;
}

bool Dx8StageCursor::OpenPass()
{
    // An open pass is reused, so calling this for every stage is harmless.
    if (GetOpenPass() != nullptr)
        return true;
    if (m_Record.m_Passes.size() >= CDx8ShaderRecord::MaxPasses)
    {
        // Logs once per cursor; each later stage that does not fit is dropped without a line.
        if (!m_IsFullLogged)
        {
            m_IsFullLogged = true;
            LogLine.Clear();
            LogLine << "ShaderDx8 : the shader needs more than " << CDx8ShaderRecord::MaxPasses
                    << " passes; the textures that do not fit are not drawn.\r\n";
            LogFlush();
        }
        return false;
    }
    auto pass = std::make_unique<CDx8ShaderPass>();
    // Recording starts here and ends in ClosePass. Blending is on by default, since a later pass's
    // first stage combines with the frame buffer.
    pass->m_StateSet.Begin();
    pass->m_StateSet.SetRenderState(RenderState_AlphaBlendEnable, 1);
    pass->m_StateSet.SetRenderState(RenderState_AlphaTestEnable, 0);
    pass->m_StateSet.SetRenderState(RenderState_Lighting, 0);
    m_Record.m_Passes.push_back(std::move(pass));
    return true;
}

void Dx8StageCursor::ClosePass(CDx8ShaderPass& pass)
{
    pass.m_StateSet.End();
    // Resetting m_Stage makes the next texture start at stage 0 of a new pass, and the raised
    // m_ClosedPasses makes SetTextureOp blend that stage with the frame buffer.
    pass.m_StageCount = m_Stage;
    m_Stage = 0;
    ++m_ClosedPasses;
}

void Dx8StageCursor::AddTextureStage(const CPlugBitmapAddress* address, u32 value)
{
    // Vertex-shader passes never flag a transform and use the stage number as coordinate index.
    const bool vertexShaderPass = m_Record.HasFlag(CDx8ShaderRecord::Flag_VertexShaderPass);
    const bool needsTransform = address != nullptr && !vertexShaderPass && NeedsTransform(*address);
    // With the record full the stage is dropped; SetTextureOp and NextStage then find no open pass
    // and do nothing.
    if (!OpenPass())
        return;
    CDx8ShaderPass& pass = *GetOpenPass();
    SDx8ShaderStage& record = pass.m_Stages[m_Stage];
    // Clears whatever an earlier record left in this slot.
    record = SDx8ShaderStage();
    record.m_Flags = (value & SDx8ShaderStage::ValueMask) |
                     (needsTransform ? u32(SDx8ShaderStage::Flag_NeedsTransform) : 0u);
    // A stage without address keeps only its value; no texture or sampler state is recorded for
    // it.
    if (address == nullptr)
        return;
    record.m_Flags |= SDx8ShaderStage::Flag_HasAddress;
    // Maps of the shader are kept by index, other addresses by pointer.
    const s32 mapIndex = m_Shader.FindMap(address);
    if (mapIndex >= 0)
    {
        record.m_MapIndex = static_cast<u32>(mapIndex);
        record.m_Flags |= SDx8ShaderStage::Flag_IsMapIndex;
    }
    else
        record.m_Address = const_cast<CPlugBitmapAddress*>(address);

    CDx8StateSet& set = pass.m_StateSet;
    const u32 stage = m_Stage;
    const CPlugBitmap* bitmap = address->GetBitmap();
    set.SetTexture(stage, bitmap);

    const u32 filtering = EffectiveFiltering(address->GetWantedFiltering());
    set.SetStageState(stage, RenderStage_MagFilter, s_MagFilters[filtering]);
    set.SetStageState(stage, RenderStage_MinFilter, s_MinFilters[filtering]);
    // Without mip-mapping the mip filter is None whatever the filtering.
    const bool hasMips = bitmap != nullptr && bitmap->WantMipMapping();
    set.SetStageState(stage, RenderStage_MipFilter,
                      hasMips ? s_MipFilters[filtering] : u32(RenderFilter_None));

    const f32 bias = address->GetMipMapLodBias();
    // The bias is stored as its float bits. Without the cap, only a non-zero bias is warned about.
    if ((m_Caps.m_RasterCaps & RenderRasterCaps_MipMapLodBias) != 0)
        set.SetStageState(stage, RenderStage_MipMapLodBias, std::bit_cast<u32>(bias));
    else if (bias != 0.f)
        Dx8CapsWarnings::s_StateText << "\tStageState D3DTSS_MIPMAPLODBIAS value " << bias
                                     << " is ignored (not supported).\r\n";

    set.SetStageState(stage, RenderStage_AddressU, AddressMode(address->GetTexAddressU()));
    set.SetStageState(stage, RenderStage_AddressV, AddressMode(address->GetTexAddressV()));
    set.SetStageState(stage, RenderStage_TexCoordIndex,
                      vertexShaderPass ? stage : TexCoordIndex(*address, stage));

    // Projected coordinates send three components with the projected flag; otherwise cube textures
    // send three and flat ones two; with no transform the flags are Disable.
    u32 transformFlags = RenderTtff_Disable;
    if (needsTransform)
    {
        if (address->AreUVProjected())
            transformFlags = RenderTtff_Count3 | RenderTtff_Projected;
        else
            transformFlags = IsCubeKind(bitmap) ? RenderTtff_Count3 : RenderTtff_Count2;
    }
    set.SetStageState(stage, RenderStage_TextureTransformFlags, transformFlags);
}

void Dx8StageCursor::SetTextureOp(u32 op)
{
    CDx8StateSet* set = GetOpenSet();
    if (set == nullptr)
        return;
    const u32 stage = m_Stage;
    const STexOpEntry unknown = {RenderTop_Disable, RenderTop_Disable, RenderTa_Texture,
                                 RenderTa_Current,  NoBlend,           NoBlend};
    const STexOpEntry& entry = op < GxTexOp_Count ? s_TexOps[op] : unknown;

    // On stage 0 of a later pass there is nothing earlier in the pass to combine with, so the
    // stage outputs the texture and blending combines it with what earlier passes drew. Example:
    // Modulate gives source DstColor and destination Zero, i.e. texture times frame buffer. An
    // operation with no blend equivalent keeps Zero and One, which leaves the frame buffer
    // unchanged.
    if (m_ClosedPasses > 0 && stage == 0)
    {
        // The texture is combined with what the earlier passes drew.
        u32 src = GxBlend_Zero;
        u32 dst = GxBlend_One;
        if (entry.m_BlendSrc == NoBlend || entry.m_BlendDst == NoBlend)
            Dx8CapsWarnings::s_OperationText << "\tTextureOp " << TexOpName(op)
                                             << " non simulable via aplha-blending.\r\n";
        else
        {
            src = static_cast<u32>(entry.m_BlendSrc);
            dst = static_cast<u32>(entry.m_BlendDst);
        }
        if (IsDstAlpha(src) || IsDstAlpha(dst))
            Dx8CapsWarnings::s_StateText
                << "\tAlphaBlending is using DstAlpha which may not be available.\r\n";
        set->SetRenderState(RenderState_AlphaBlendEnable, 1);
        set->SetRenderState(RenderState_SrcBlend, Dx8BlendFactor(src));
        set->SetRenderState(RenderState_DestBlend, Dx8BlendFactor(dst));
        set->SetStageState(stage, RenderStage_ColorArg1, RenderTa_Texture);
        set->SetStageState(stage, RenderStage_ColorOp, RenderTop_SelectArg1);
        set->SetStageState(stage, RenderStage_AlphaArg1, RenderTa_Texture);
        set->SetStageState(stage, RenderStage_AlphaOp, RenderTop_SelectArg1);
        return;
    }

    u32 colorOp = entry.m_ColorOp;
    u32 alphaOp = entry.m_AlphaOp;
    // Bit n - 1 is set when device operation n also works with the texture as second argument.
    const u32 reversible = m_Record.GetViewportDx8()->m_DeviceCaps.m_ReversibleTextureOps;
    CFastString& text = Dx8CapsWarnings::s_OperationText;
    bool refused = true;
    // The checks run in this order and only the first failure is logged; any failure disables both
    // colour and alpha for the stage.
    if (!IsDeviceOpSupported(colorOp))
        text << "\tStageState D3DTSS_COLOROP value " << Dx8TextureOpName(colorOp) << " is not supported.\r\n";
    else if (entry.m_Arg2 == RenderTa_Texture && (reversible & (1u << (colorOp - 1))) == 0)
        text << "\tStageState D3DTSS_COLOROP value " << Dx8TextureOpName(colorOp)
             << " is not supported (in reverse mode).\r\n";
    else if (!IsDeviceOpSupported(alphaOp))
        text << "\tStageState D3DTSS_ALPHAOP value " << Dx8TextureOpName(alphaOp) << " is not supported.\r\n";
    else
        refused = false;
    if (refused)
        colorOp = alphaOp = RenderTop_Disable;

    u32 arg1 = entry.m_Arg1;
    u32 arg2 = entry.m_Arg2;
    // For a texture-factor record, only the first stage of the first pass reads the texture factor
    // where it would read the current colour.
    if (m_Record.HasFlag(CDx8ShaderRecord::Flag_TextureFactorColor) && stage == 0 && m_ClosedPasses == 0)
    {
        arg1 = arg1 == RenderTa_Current ? u32(RenderTa_TFactor) : arg1;
        arg2 = arg2 == RenderTa_Current ? u32(RenderTa_TFactor) : arg2;
    }
    set->SetStageState(stage, RenderStage_ColorArg1, arg1);
    set->SetStageState(stage, RenderStage_ColorOp, colorOp);
    // SelectArg1 ignores the second argument, so it is left unset.
    if (colorOp != RenderTop_SelectArg1)
        set->SetStageState(stage, RenderStage_ColorArg2, arg2);
    set->SetStageState(stage, RenderStage_AlphaArg1, arg1);
    set->SetStageState(stage, RenderStage_AlphaOp, alphaOp);
    if (alphaOp != RenderTop_SelectArg1)
        set->SetStageState(stage, RenderStage_AlphaArg2, arg2);
}

void Dx8StageCursor::NextStage()
{
    CDx8ShaderPass* pass = GetOpenPass();
    if (pass == nullptr)
        return;
    // Example: with a limit of 2, the second stage's NextStage closes the pass, and the third
    // texture opens a new pass at stage 0 that blends.
    ++m_Stage;
    if (m_Stage >= GetStageLimit())
        ClosePass(*pass);
}

void Dx8StageCursor::CloseStages()
{
    CDx8ShaderPass* pass = GetOpenPass();
    if (pass == nullptr)
        return;
    const bool pixelShader = m_Record.HasFlag(CDx8ShaderRecord::Flag_PixelShaderPasses);
    CDx8StateSet& set = pass->m_StateSet;
    // Every stage from the cursor up to the limit loses its texture, gets an identity coordinate
    // index and no transform, so states from earlier draws do not reach it. Operations are
    // disabled only without pixel shaders.
    for (u32 stage = m_Stage; stage < GetStageLimit(); ++stage)
    {
        set.SetTextureRecord(stage, nullptr);
        if (!pixelShader)
        {
            set.SetStageState(stage, RenderStage_ColorOp, RenderTop_Disable);
            set.SetStageState(stage, RenderStage_AlphaOp, RenderTop_Disable);
        }
        set.SetStageState(stage, RenderStage_TexCoordIndex, stage);
        set.SetStageState(stage, RenderStage_TextureTransformFlags, RenderTtff_Disable);
    }
    ClosePass(*pass);
}

void Dx8StageCursor::AddMapStage(u32 mapIndex, u32 op)
{
    // The map index goes into the stage record's value.
    AddTextureStage(m_Shader.GetMap(mapIndex), mapIndex);
    SetTextureOp(op);
    NextStage();
}

void Dx8StageCursor::AddAddressStage(const CPlugBitmapAddress* address, u32 op)
{
    AddTextureStage(address, AddressValue);
    SetTextureOp(op);
    NextStage();
}

void Dx8StageCursor::AddApplyStage(u32 applyIndex, u32 op)
{
    // The shader must be a CPlugShaderApply; the cast is not checked.
    const auto& apply = static_cast<const CPlugShaderApply&>(m_Shader);
    const CPlugBitmapAddress* address = apply.GetBitmapApply(applyIndex);
    AddTextureStage(address, AddressValue);
    SetTextureOp(op);
    NextStage();
}

void Dx8StageCursor::AddMapTexture(u32 mapIndex)
{
    // No operation is set and the cursor does not move; the caller does both.
    AddTextureStage(m_Shader.GetMap(mapIndex), mapIndex);
}
