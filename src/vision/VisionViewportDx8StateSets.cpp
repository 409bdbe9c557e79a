// The viewport's seven built-in state sets, recorded with the device
// resources: blending and fill for overlays, lens flares, screen quads,
// projector faces and bitmap blends.
#include "vision/VisionViewportDx8.h"

#include <initializer_list>

namespace
{
// Holds the render-state and texture-stage tables of the built-in state sets and replays them into
// m_StateSets. For each set not in State_Closed, RecordBuiltinStateSets records its render states,
// then its stage 0 and stage 1 lists. It then switches off every stage from m_FirstFree up to the
// device's texture count, capped by the cache's stage count. The projector set is recorded
// afterwards by RecordProjectorStateSet. s_RenderStates and s_Stages are indexed by the same set
// number, so their rows must stay in the same order.
struct SStatePair
{
    // A render-state or stage-state identifier, depending on the table that holds the pair.
    u32 m_State;
    // The value recorded for that state.
    u32 m_Value;
};

// Render states of each set.
const std::initializer_list<SStatePair> s_RenderStates[CVisionViewportDx8::BuiltinStateSetCount] = {
    {{RenderState_Lighting, 0},
     {RenderState_AlphaTestEnable, 0},
     {RenderState_AlphaBlendEnable, 1},
     {RenderState_SrcBlend, 5},
     {RenderState_DestBlend, 6}},
    {{RenderState_Lighting, 0},
     {RenderState_AlphaTestEnable, 0},
     {RenderState_AlphaBlendEnable, 1},
     {RenderState_SrcBlend, 5},
     {RenderState_DestBlend, 6}},
    {{RenderState_FillMode, 3}, {RenderState_CullMode, 1}, {RenderState_AlphaBlendEnable, 0}},
    {{RenderState_FillMode, 3},
     {RenderState_CullMode, 1},
     {RenderState_AlphaBlendEnable, 1},
     {RenderState_SrcBlend, 5},
     {RenderState_DestBlend, 6}},
    {{RenderState_FillMode, 3}, {RenderState_CullMode, 1}, {RenderState_AlphaBlendEnable, 0}},
    {{RenderState_FillMode, 3},
     {RenderState_CullMode, 1},
     {RenderState_AlphaBlendEnable, 1},
     {RenderState_SrcBlend, 2},
     {RenderState_DestBlend, 2}},
    {{RenderState_FillMode, 3}, {RenderState_CullMode, 1}, {RenderState_AlphaBlendEnable, 0}},
};

// Used only by set 1, stage 0. Unlike the other stage lists, it sets no filter or address modes.
const std::initializer_list<SStatePair> s_TextureModulate = {
    {RenderStage_TexCoordIndex, 0}, {RenderStage_ColorArg1, 3}, {RenderStage_ColorOp, 2},
    {RenderStage_AlphaArg1, 3},     {RenderStage_AlphaOp, 2},
};
// Texture times diffuse, bilinear, clamped (sets 4 and 5).
const std::initializer_list<SStatePair> s_TextureTimesDiffuse = {
    {RenderStage_ColorArg1, 2},
    {RenderStage_AlphaArg1, 2},
    {RenderStage_ColorOp, 4},
    {RenderStage_AlphaOp, 4},
    {RenderStage_ColorArg2, 1},
    {RenderStage_AlphaArg2, 1},
    {RenderStage_MagFilter, 2},
    {RenderStage_MinFilter, 2},
    {RenderStage_MipFilter, 2},
    {RenderStage_AddressU, 1},
    {RenderStage_AddressV, 1},
    {RenderStage_TexCoordIndex, 0},
    {RenderStage_TextureTransformFlags, 0},
    {RenderStage_MipMapLodBias, 0},
};
// The texture alone, point sampled (set 6, stage 0).
const std::initializer_list<SStatePair> s_TexturePoint = {
    {RenderStage_ColorArg1, 2},
    {RenderStage_AlphaArg1, 2},
    {RenderStage_ColorOp, 2},
    {RenderStage_AlphaOp, 2},
    {RenderStage_ColorArg2, 1},
    {RenderStage_AlphaArg2, 1},
    {RenderStage_MagFilter, 1},
    {RenderStage_MinFilter, 1},
    {RenderStage_MipFilter, 1},
    {RenderStage_AddressU, 1},
    {RenderStage_AddressV, 1},
    {RenderStage_TexCoordIndex, 0},
    {RenderStage_TextureTransformFlags, 0},
    {RenderStage_MipMapLodBias, 0},
};
// Blend with the stage before by the diffuse alpha (set 6, stage 1).
const std::initializer_list<SStatePair> s_BlendDiffuseAlpha = {
    {RenderStage_ColorArg1, 2},
    {RenderStage_AlphaArg1, 2},
    {RenderStage_ColorOp, 12},
    {RenderStage_AlphaOp, 12},
    {RenderStage_ColorArg2, 1},
    {RenderStage_AlphaArg2, 1},
    {RenderStage_MagFilter, 1},
    {RenderStage_MinFilter, 1},
    {RenderStage_MipFilter, 1},
    {RenderStage_AddressU, 1},
    {RenderStage_AddressV, 1},
    {RenderStage_TexCoordIndex, 1},
    {RenderStage_TextureTransformFlags, 0},
    {RenderStage_MipMapLodBias, 0},
};

// The empty list used for stages a set does not configure.
const std::initializer_list<SStatePair> s_None = {};

// Per set: the lists applied to stages 0 and 1, and the first stage left to be switched off.
struct SStages
{
    const std::initializer_list<SStatePair>* m_Stage0;
    const std::initializer_list<SStatePair>* m_Stage1;
    // Equals the number of stages the set configures, for example 2 for set 6. Every stage from
    // here up is given no texture, its own coordinate index and disabled colour and alpha
    // operations.
    u32 m_FirstFree;
};

// Row i belongs to set i, matching s_RenderStates.
const SStages s_Stages[CVisionViewportDx8::BuiltinStateSetCount] = {
    {&s_None, &s_None, 0},
    {&s_TextureModulate, &s_None, 1},
    {&s_None, &s_None, 0},
    {&s_None, &s_None, 0},
    {&s_TextureTimesDiffuse, &s_None, 1},
    {&s_TextureTimesDiffuse, &s_None, 1},
    {&s_TexturePoint, &s_BlendDiffuseAlpha, 2},
};
} // namespace

// Each open set is recorded between Begin and End. With no active caps the texture count is 0, so
// no stages are switched off.
void CVisionViewportDx8::RecordBuiltinStateSets()
{
    const u32 textures = m_ActiveCaps ? m_ActiveCaps->m_MaxSimultaneousTextures : 0;
    for (u32 i = 0; i < BuiltinStateSetCount; ++i)
    {
        CDx8StateSet& set = m_StateSets[i];
        if (set.GetState() == CDx8StateSet::State_Closed)
            continue;
        set.Begin();
        for (const SStatePair& pair : s_RenderStates[i])
            set.SetRenderState(pair.m_State, pair.m_Value);
        for (const SStatePair& pair : *s_Stages[i].m_Stage0)
            set.SetStageState(0, pair.m_State, pair.m_Value);
        for (const SStatePair& pair : *s_Stages[i].m_Stage1)
            set.SetStageState(1, pair.m_State, pair.m_Value);
        // The stages the set leaves free are switched off.
        for (u32 stage = s_Stages[i].m_FirstFree; stage < textures && stage < Dx8StateCache::StageCount;
             ++stage)
        {
            // Clearing the texture keeps a switched-off stage from sampling anything left bound
            // there.
            set.SetTextureRecord(stage, nullptr);
            set.SetStageState(stage, RenderStage_TexCoordIndex, stage);
            set.SetStageState(stage, RenderStage_ColorOp, RenderTop_Disable);
            set.SetStageState(stage, RenderStage_AlphaOp, RenderTop_Disable);
        }
        set.End();
    }
    RecordProjectorStateSet();
}
