/*
 * Builds the initial render-state and texture-stage-state tables at compile time and answers a
 * stage's initial value. Both tables come from constexpr makers and are fixed with constinit, so
 * they are ready before any dynamic initialisation runs. RenderInitialStageState lays the
 * per-stage exceptions over the one stage table that all stages share.
 */
#include "platform/render/RenderDefaults.h"

#include <array>
#include <bit>

namespace
{
// Float-valued states live in the uint32 slots as their bit patterns, matching what
// RenderFloatBits logs.
constexpr uint32_t Float(float value)
{
    return std::bit_cast<uint32_t>(value);
}

constexpr std::array<uint32_t, RenderStateCount> MakeRenderStates()
{
    // Value-initialised, so every render state not named below starts at zero.
    std::array<uint32_t, RenderStateCount> s{};
    s[RenderState_ZEnable] = RenderZb_True;
    s[RenderState_FillMode] = RenderFill_Solid;
    s[RenderState_ShadeMode] = RenderShade_Gouraud;
    s[RenderState_ZWriteEnable] = 1;
    s[RenderState_LastPixel] = 1;
    s[RenderState_SrcBlend] = RenderBlend_One;
    s[RenderState_DestBlend] = RenderBlend_Zero;
    s[RenderState_CullMode] = RenderCull_CCW;
    s[RenderState_ZFunc] = RenderCmp_LessEqual;
    s[RenderState_AlphaFunc] = RenderCmp_Always;
    s[RenderState_FogEnd] = Float(1.0f);
    s[RenderState_FogDensity] = Float(1.0f);
    s[RenderState_StencilFail] = RenderStencilOp_Keep;
    s[RenderState_StencilZFail] = RenderStencilOp_Keep;
    s[RenderState_StencilPass] = RenderStencilOp_Keep;
    s[RenderState_StencilFunc] = RenderCmp_Always;
    s[RenderState_StencilMask] = 0xFFFFFFFF;
    s[RenderState_StencilWriteMask] = 0xFFFFFFFF;
    s[RenderState_TextureFactor] = 0xFFFFFFFF;
    s[RenderState_Clipping] = 1;
    s[RenderState_Lighting] = 1;
    s[RenderState_ColorVertex] = 1;
    s[RenderState_LocalViewer] = 1;
    s[RenderState_DiffuseMaterialSource] = RenderMcs_Color1;
    s[RenderState_SpecularMaterialSource] = RenderMcs_Color2;
    s[RenderState_AmbientMaterialSource] = RenderMcs_Material;
    s[RenderState_EmissiveMaterialSource] = RenderMcs_Material;
    s[RenderState_PointSize] = Float(1.0f);
    s[RenderState_PointSizeMin] = Float(0.0f);
    s[RenderState_PointScaleA] = Float(1.0f);
    s[RenderState_MultisampleAntialias] = 1;
    s[RenderState_MultisampleMask] = 0xFFFFFFFF;
    s[RenderState_PatchSegments] = Float(1.0f);
    s[RenderState_PointSizeMax] = Float(1.0f);
    // The four low bits set; a value with fewer bits would leave some colour channels unwritten by
    // default.
    s[RenderState_ColorWriteEnable] = 0xF;
    s[RenderState_BlendOp] = RenderBlendOp_Add;
    return s;
}

constexpr std::array<uint32_t, RenderStageStateCount> MakeStageStates()
{
    // Holds the values common to every stage. TexCoordIndex and stage 0's colour and alpha ops
    // differ per stage, so RenderInitialStageState supplies those instead.
    std::array<uint32_t, RenderStageStateCount> s{};
    s[RenderStage_ColorOp] = RenderTop_Disable;
    s[RenderStage_ColorArg1] = RenderTa_Texture;
    s[RenderStage_ColorArg2] = RenderTa_Current;
    s[RenderStage_AlphaOp] = RenderTop_Disable;
    s[RenderStage_AlphaArg1] = RenderTa_Texture;
    s[RenderStage_AlphaArg2] = RenderTa_Current;
    s[RenderStage_AddressU] = RenderAddress_Wrap;
    s[RenderStage_AddressV] = RenderAddress_Wrap;
    s[RenderStage_AddressW] = RenderAddress_Wrap;
    s[RenderStage_MagFilter] = RenderFilter_Point;
    s[RenderStage_MinFilter] = RenderFilter_Point;
    s[RenderStage_MipFilter] = RenderFilter_None;
    s[RenderStage_MaxAnisotropy] = 1;
    s[RenderStage_ColorArg0] = RenderTa_Current;
    s[RenderStage_AlphaArg0] = RenderTa_Current;
    s[RenderStage_ResultArg] = RenderTa_Current;
    return s;
}

} // namespace

constinit const std::array<uint32_t, RenderStateCount> RenderDefaultRenderStates = MakeRenderStates();
constinit const std::array<uint32_t, RenderStageStateCount> RenderDefaultStageStates = MakeStageStates();

// An out-of-range type returns 0 instead of reading past the table. Then TexCoordIndex follows the
// stage number, so stage 2 gives 2. Only stage 0 starts with Modulate colour and SelectArg1 alpha.
// For example, (0, ColorOp) gives Modulate while (1, ColorOp) falls through to the table's
// Disable.
uint32_t RenderInitialStageState(uint32_t stage, uint32_t type)
{
    if (type >= RenderStageStateCount)
        return 0;
    if (type == RenderStage_TexCoordIndex)
        return stage;
    if (stage == 0 && type == RenderStage_ColorOp)
        return RenderTop_Modulate;
    if (stage == 0 && type == RenderStage_AlphaOp)
        return RenderTop_SelectArg1;
    return RenderDefaultStageStates[type];
}
