// The enumerations the shaders, their passes and texture stages store as u32,
// with the value names their members show.
#pragma once

#include "foundation/base/MwTypes.h"

// Blend factors of a pass or shader.
enum EGxBlendFactor : u32
{
    // The numeric values index g_GxBlendFactorNames.
    GxBlend_Zero = 0,
    GxBlend_One = 1,
    GxBlend_SrcColor = 2,
    GxBlend_InvSrcColor = 3,
    GxBlend_SrcAlpha = 4,
    GxBlend_InvSrcAlpha = 5,
    GxBlend_DstColor = 6,
    GxBlend_InvDstColor = 7,
    GxBlend_DstAlpha = 8,
    GxBlend_InvDstAlpha = 9,
    GxBlend_SrcAlphaSat = 10,
    // Count is the bound PlugEnumInRange checks loaded factors against.
    GxBlend_Count = 11,
};
// Zero and One are shown as "0" and "1", and the names starting with "1-" are the inverse factors.
inline constexpr const char* g_GxBlendFactorNames[] = {"0",        "1",          "SrcColor",   "1-SrcColor",
                                                       "SrcAlpha", "1-SrcAlpha", "DstColor",   "1-DstColor",
                                                       "DstAlpha", "1-DstAlpha", "SrcAlphaSat"};

// Texture operations of a texture stage.
enum EGxTexOp : u32
{
    // The numeric values index g_GxTexOpNames.
    GxTexOp_Replace = 0,
    // The op SetMap gives an apply made from a plain bitmap address.
    GxTexOp_Modulate = 1,
    GxTexOp_Modulate2X = 2,
    GxTexOp_Add = 3,
    GxTexOp_BlendAlpha = 4,
    GxTexOp_AddDstColorModBySrcAlpha = 5,
    GxTexOp_AddSrcColorModByDstAlpha = 6,
    GxTexOp_BumpEnvMap = 7,
    GxTexOp_BumpEnvMapLumi = 8,
    GxTexOp_DotProduct3 = 9,
    GxTexOp_AddSigned = 10,
    GxTexOp_AddSigned2X = 11,
    GxTexOp_Subtract = 12,
    GxTexOp_AddSmooth = 13,
    GxTexOp_Count = 14,
};
inline constexpr const char* g_GxTexOpNames[] = {"Replace",
                                                 "Modulate",
                                                 "Modulate2X",
                                                 "Add",
                                                 "BlendAlpha",
                                                 "AddDstColorModBySrcAlpha",
                                                 "AddSrcColorModByDstAlpha",
                                                 "BumpEnvMap",
                                                 "BumpEnvMapLumi",
                                                 "DotProduct3",
                                                 "AddSigned",
                                                 "AddSigned2X",
                                                 "Subtract",
                                                 "AddSmooth"};

// Generation of texture coordinates.
enum EGxUVGenerate : u32
{
    // Only some values have enumerators, but the names table covers every value from 0 to 13. For
    // example, value 2 is "WorldVertex", 9 is "WorldReflectionVector" and 13 is "MapTexel".
    GxUVGenerate_None = 0,
    GxUVGenerate_WorldVertex = 2,
    GxUVGenerate_CameraNormal = 6,
    GxUVGenerate_WorldReflectionVector = 9,
    GxUVGenerate_MapTexel = 13,
    // Count is one past the last value, not the number of enumerators.
    GxUVGenerate_Count = 14,
};
// Indexed by numeric value. Value 0 shows as "NoGenerate" although its enumerator is
// GxUVGenerate_None.
inline constexpr const char* g_GxUVGenerateNames[] = {"NoGenerate",
                                                      "CameraVertex",
                                                      "WorldVertex",
                                                      "WorldVertexXY",
                                                      "WorldVertexXZ",
                                                      "WorldVertexYZ",
                                                      "CameraNormal",
                                                      "WorldNormal",
                                                      "CameraReflectionVector",
                                                      "WorldReflectionVector",
                                                      "WorldNormalNeg",
                                                      "WaterReflectionVector",
                                                      "Hack1Vertex",
                                                      "MapTexel"};

// Addressing of a texture axis.
enum EGxTexAddress : u32
{
    // The numeric values index g_GxTexAddressNames.
    GxTexAddress_Wrap = 0,
    GxTexAddress_Mirror = 1,
    GxTexAddress_Clamp = 2,
    GxTexAddress_Border = 3,
    GxTexAddress_Count = 4,
};
inline constexpr const char* g_GxTexAddressNames[] = {"Wrap", "Mirror", "Clamp", "Border"};

// Each names table must have exactly Count entries, so an enumerator added without a name fails to
// compile.
static_assert(sizeof(g_GxBlendFactorNames) / sizeof(*g_GxBlendFactorNames) == GxBlend_Count);
static_assert(sizeof(g_GxTexOpNames) / sizeof(*g_GxTexOpNames) == GxTexOp_Count);
static_assert(sizeof(g_GxUVGenerateNames) / sizeof(*g_GxUVGenerateNames) == GxUVGenerate_Count);
static_assert(sizeof(g_GxTexAddressNames) / sizeof(*g_GxTexAddressNames) == GxTexAddress_Count);
