// The numbering of the render layer: the values its calls take and answer.
// The numbers follow the Direct3D 8 programming model the renderer is written
// against (docs/render-device.md lists them). Values the renderer packs into
// its state keys keep within the widths it gives them: blend values in 4 bits,
// compare values - 1 in 3 bits, cull and fill modes in 2 bits, addressing
// values - 1 in 2 bits, texture operations in 5 bits, arguments in their low
// 3 bits.
#pragma once

#include <cstdint>

// Builds a four-character format code from its letters (first letter lowest).
constexpr uint32_t RenderFourCC(char a, char b, char c, char d)
{
    // Example: 'D', 'X', 'T', '1' gives 0x31545844, so the letters run from the lowest byte up.
    // The uint8_t casts stop a negative char from spreading sign bits into the higher bytes.
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

// Pixel, depth, index and compressed formats.
enum ERenderFormat : uint32_t
{
    // Unknown 0 means no format. The values are sparse and the four-character codes are very
    // large, so format values cannot index a dense array.
    RenderFormat_Unknown = 0,
    RenderFormat_R8G8B8 = 20,
    RenderFormat_A8R8G8B8 = 21,
    RenderFormat_X8R8G8B8 = 22,
    RenderFormat_R5G6B5 = 23,
    RenderFormat_X1R5G5B5 = 24,
    RenderFormat_A1R5G5B5 = 25,
    RenderFormat_A4R4G4B4 = 26,
    RenderFormat_R3G3B2 = 27,
    RenderFormat_A8 = 28,
    RenderFormat_A8R3G3B2 = 29,
    RenderFormat_X4R4G4B4 = 30,
    RenderFormat_A8P8 = 40,
    RenderFormat_P8 = 41,
    RenderFormat_L8 = 50,
    RenderFormat_A8L8 = 51,
    RenderFormat_A4L4 = 52,
    RenderFormat_V8U8 = 60,
    RenderFormat_L6V5U5 = 61,
    RenderFormat_X8L8V8U8 = 62,
    RenderFormat_Q8W8V8U8 = 63,
    RenderFormat_V16U16 = 64,
    RenderFormat_W11V11U10 = 65,
    // Depth and stencil formats run from 70 to 80; the texel functions neither expand nor pack any
    // of them.
    RenderFormat_D16Lockable = 70,
    RenderFormat_D32 = 71,
    RenderFormat_D15S1 = 73,
    RenderFormat_D24S8 = 75,
    RenderFormat_D24X8 = 77,
    RenderFormat_D24X4S4 = 79,
    RenderFormat_D16 = 80,
    // CRenderVertexBuffer always reports VertexData as its format, while an index buffer keeps
    // whichever index format it was given.
    RenderFormat_VertexData = 100,
    RenderFormat_Index16 = 101,
    RenderFormat_Index32 = 102,
    // Four-character codes lie far above the numbered formats, so they never collide with them.
    RenderFormat_UYVY = RenderFourCC('U', 'Y', 'V', 'Y'),
    RenderFormat_YUY2 = RenderFourCC('Y', 'U', 'Y', '2'),
    RenderFormat_DXT1 = RenderFourCC('D', 'X', 'T', '1'),
    RenderFormat_DXT2 = RenderFourCC('D', 'X', 'T', '2'),
    RenderFormat_DXT3 = RenderFourCC('D', 'X', 'T', '3'),
    RenderFormat_DXT4 = RenderFourCC('D', 'X', 'T', '4'),
    RenderFormat_DXT5 = RenderFourCC('D', 'X', 'T', '5'),
    RenderFormat_NVHS = RenderFourCC('N', 'V', 'H', 'S'),
    RenderFormat_NVHU = RenderFourCC('N', 'V', 'H', 'U'),
};

// Render states (the renderer's tables are indexed 0..171).
enum ERenderState : uint32_t
{
    // States are sparse: a value skipped here has no name, but a table indexed by state still
    // keeps a slot for it, up to RenderStateCount.
    RenderState_ZEnable = 7,
    RenderState_FillMode = 8,
    RenderState_ShadeMode = 9,
    RenderState_LinePattern = 10,
    RenderState_ZWriteEnable = 14,
    RenderState_AlphaTestEnable = 15,
    RenderState_LastPixel = 16,
    RenderState_SrcBlend = 19,
    RenderState_DestBlend = 20,
    RenderState_CullMode = 22,
    RenderState_ZFunc = 23,
    RenderState_AlphaRef = 24,
    RenderState_AlphaFunc = 25,
    RenderState_DitherEnable = 26,
    RenderState_AlphaBlendEnable = 27,
    RenderState_FogEnable = 28,
    RenderState_SpecularEnable = 29,
    RenderState_ZVisible = 30,
    RenderState_FogColor = 34,
    RenderState_FogTableMode = 35,
    RenderState_FogStart = 36,
    RenderState_FogEnd = 37,
    RenderState_FogDensity = 38,
    RenderState_EdgeAntialias = 40,
    RenderState_ZBias = 47,
    RenderState_RangeFogEnable = 48,
    RenderState_StencilEnable = 52,
    RenderState_StencilFail = 53,
    RenderState_StencilZFail = 54,
    RenderState_StencilPass = 55,
    RenderState_StencilFunc = 56,
    RenderState_StencilRef = 57,
    RenderState_StencilMask = 58,
    RenderState_StencilWriteMask = 59,
    RenderState_TextureFactor = 60,
    // The wrap state of stage n is RenderState_Wrap0 + n for n from 0 to 7; stage 3, for example,
    // is 131.
    RenderState_Wrap0 = 128, // Wrap0..Wrap7: 128..135
    RenderState_Clipping = 136,
    RenderState_Lighting = 137,
    RenderState_Ambient = 139,
    RenderState_FogVertexMode = 140,
    RenderState_ColorVertex = 141,
    RenderState_LocalViewer = 142,
    RenderState_NormalizeNormals = 143,
    RenderState_DiffuseMaterialSource = 145,
    RenderState_SpecularMaterialSource = 146,
    RenderState_AmbientMaterialSource = 147,
    RenderState_EmissiveMaterialSource = 148,
    RenderState_VertexBlend = 151,
    RenderState_ClipPlaneEnable = 152,
    RenderState_SoftwareVertexProcessing = 153,
    RenderState_PointSize = 154,
    RenderState_PointSizeMin = 155,
    RenderState_PointSpriteEnable = 156,
    RenderState_PointScaleEnable = 157,
    RenderState_PointScaleA = 158,
    RenderState_PointScaleB = 159,
    RenderState_PointScaleC = 160,
    RenderState_MultisampleAntialias = 161,
    RenderState_MultisampleMask = 162,
    RenderState_PatchEdgeStyle = 163,
    RenderState_PatchSegments = 164,
    RenderState_DebugMonitorToken = 165,
    RenderState_PointSizeMax = 166,
    RenderState_IndexedVertexBlendEnable = 167,
    RenderState_ColorWriteEnable = 168,
    RenderState_TweenFactor = 170,
    RenderState_BlendOp = 171,
};
// One past the highest state, BlendOp at 171. A state added above 171 needs this raised, or tables
// sized by it would be indexed past their end.
constexpr uint32_t RenderStateCount = 172;

// Texture-stage states (index 0 carries no state).
enum ERenderStageState : uint32_t
{
    // Stage states start at 1, so an array of RenderStageStateCount entries can be indexed by the
    // value with slot 0 unused; value 12 is skipped as well.
    RenderStage_ColorOp = 1,
    RenderStage_ColorArg1 = 2,
    RenderStage_ColorArg2 = 3,
    RenderStage_AlphaOp = 4,
    RenderStage_AlphaArg1 = 5,
    RenderStage_AlphaArg2 = 6,
    RenderStage_BumpEnvMat00 = 7,
    RenderStage_BumpEnvMat01 = 8,
    RenderStage_BumpEnvMat10 = 9,
    RenderStage_BumpEnvMat11 = 10,
    RenderStage_TexCoordIndex = 11,
    RenderStage_AddressU = 13,
    RenderStage_AddressV = 14,
    RenderStage_BorderColor = 15,
    RenderStage_MagFilter = 16,
    RenderStage_MinFilter = 17,
    RenderStage_MipFilter = 18,
    RenderStage_MipMapLodBias = 19,
    RenderStage_MaxMipLevel = 20,
    RenderStage_MaxAnisotropy = 21,
    RenderStage_BumpEnvLScale = 22,
    RenderStage_BumpEnvLOffset = 23,
    RenderStage_TextureTransformFlags = 24,
    RenderStage_AddressW = 25,
    RenderStage_ColorArg0 = 26,
    RenderStage_AlphaArg0 = 27,
    RenderStage_ResultArg = 28,
};
// One past ResultArg, which is 28.
constexpr uint32_t RenderStageStateCount = 29;
// Stages 0 to 7, matching the eight Wrap states and the eight texture transforms Texture0 + 0 to
// 7, which are 16 to 23.
constexpr uint32_t RenderMaxStages = 8;

// Texture operations 1..26 (TextureOpCaps reports operation k as bit k - 1).
enum ERenderTextureOp : uint32_t
{
    // Only Disable has an explicit value; the rest count up by one to Lerp at 26. Inserting an
    // operation in the middle would renumber every later one and move its TextureOpCaps bit. 26
    // also stays within the 5 bits the renderer packs operations into.
    RenderTop_Disable = 1,
    RenderTop_SelectArg1,
    RenderTop_SelectArg2,
    RenderTop_Modulate,
    RenderTop_Modulate2x,
    RenderTop_Modulate4x,
    RenderTop_Add,
    RenderTop_AddSigned,
    RenderTop_AddSigned2x,
    RenderTop_Subtract,
    RenderTop_AddSmooth,
    RenderTop_BlendDiffuseAlpha,
    RenderTop_BlendTextureAlpha,
    RenderTop_BlendFactorAlpha,
    RenderTop_BlendTextureAlphaPM,
    RenderTop_BlendCurrentAlpha,
    RenderTop_PreModulate,
    RenderTop_ModulateAlphaAddColor,
    RenderTop_ModulateColorAddAlpha,
    RenderTop_ModulateInvAlphaAddColor,
    RenderTop_ModulateInvColorAddAlpha,
    RenderTop_BumpEnvMap,
    RenderTop_BumpEnvMapLuminance,
    RenderTop_DotProduct3,
    RenderTop_MultiplyAdd,
    RenderTop_Lerp,
};
// Equal to Lerp's value, since the operations run from 1 to 26 without gaps.
constexpr uint32_t RenderTextureOpCount = 26;

// Texture arguments: a selector in the low 3 bits and two modifier bits.
enum : uint32_t
{
    // Selectors 0 to 5 fit the low 3 bits. For example, RenderTa_Texture | RenderTa_Complement is
    // 0x12, and 0x12 & RenderTa_SelectMask gives 2 back. The modifiers sit above bit 3, so they
    // never change the selector.
    RenderTa_Diffuse = 0,
    RenderTa_Current = 1,
    RenderTa_Texture = 2,
    RenderTa_TFactor = 3,
    RenderTa_Specular = 4,
    RenderTa_Temp = 5,
    RenderTa_SelectMask = 7,
    RenderTa_Complement = 0x10,
    RenderTa_AlphaReplicate = 0x20,
};

// Texture coordinate index: the set in the low bits, the generation mode in bits 16-17.
enum : uint32_t
{
    // Example: CameraSpaceNormal | 1 is 0x10001, meaning coordinate set 1 with camera-space
    // normals. Masking with 0x30000 gives the mode, and the low 16 bits give the set.
    RenderTci_PassThru = 0,
    RenderTci_CameraSpaceNormal = 0x10000,
    RenderTci_CameraSpacePosition = 0x20000,
    RenderTci_CameraSpaceReflectionVector = 0x30000,
};

// Texture transform flags: a count 0..4 and the projected bit.
enum : uint32_t
{
    // Example: Count3 | Projected is 0x103; the count stays in the low byte and the projected flag
    // sits above it.
    RenderTtff_Disable = 0,
    RenderTtff_Count1 = 1,
    RenderTtff_Count2 = 2,
    RenderTtff_Count3 = 3,
    RenderTtff_Count4 = 4,
    RenderTtff_Projected = 0x100,
};

enum : uint32_t
{
    // Fill and cull values 1 to 3 fit their 2 bits as they stand; neither group uses 0.
    RenderFill_Point = 1,
    RenderFill_Wireframe = 2,
    RenderFill_Solid = 3,

    RenderShade_Flat = 1,
    RenderShade_Gouraud = 2,

    RenderCull_None = 1,
    RenderCull_CW = 2,
    RenderCull_CCW = 3,

    // Compare values are packed minus 1, so Never becomes 0 and Always becomes 7. 7 is the largest
    // 3-bit value, so a ninth compare value would not fit.
    RenderCmp_Never = 1,
    RenderCmp_Less = 2,
    RenderCmp_Equal = 3,
    RenderCmp_LessEqual = 4,
    RenderCmp_Greater = 5,
    RenderCmp_NotEqual = 6,
    RenderCmp_GreaterEqual = 7,
    RenderCmp_Always = 8,

    // Blend values 1 to 11 fit the 4 bits they are given, leaving 12 to 15 free.
    RenderBlend_Zero = 1,
    RenderBlend_One = 2,
    RenderBlend_SrcColor = 3,
    RenderBlend_InvSrcColor = 4,
    RenderBlend_SrcAlpha = 5,
    RenderBlend_InvSrcAlpha = 6,
    RenderBlend_DestAlpha = 7,
    RenderBlend_InvDestAlpha = 8,
    RenderBlend_DestColor = 9,
    RenderBlend_InvDestColor = 10,
    RenderBlend_SrcAlphaSat = 11,

    RenderBlendOp_Add = 1,

    RenderStencilOp_Keep = 1,

    // UseW is a third depth mode beside true and false, so the ZEnable state is not a plain
    // boolean.
    RenderZb_False = 0,
    RenderZb_True = 1,
    RenderZb_UseW = 2,

    RenderFog_None = 0,
    RenderFog_Exp = 1,
    RenderFog_Exp2 = 2,
    RenderFog_Linear = 3,

    // Vertex blending: DISABLE one world matrix; nWEIGHTS n weights over
    // n + 1 matrices; 0WEIGHTS one matrix (weight 1), picked by the vertex's
    // first blend index when indexed blending is on; TWEENING not drawn.
    RenderVbf_Disable = 0,
    // 0Weights is 256 rather than 0, which keeps it apart from Disable and from Tweening at 255.
    RenderVbf_1Weights = 1,
    RenderVbf_2Weights = 2,
    RenderVbf_3Weights = 3,
    RenderVbf_Tweening = 255,
    RenderVbf_0Weights = 256,

    RenderMcs_Material = 0,
    RenderMcs_Color1 = 1,
    RenderMcs_Color2 = 2,

    // Addressing is packed minus 1, so Wrap becomes 0 and Border becomes 3, filling the 2 bits.
    RenderAddress_Wrap = 1,
    RenderAddress_Mirror = 2,
    RenderAddress_Clamp = 3,
    RenderAddress_Border = 4,

    // Filters start at None 0, while the fill, cull, compare, blend and addressing groups start at
    // 1.
    RenderFilter_None = 0,
    RenderFilter_Point = 1,
    RenderFilter_Linear = 2,
    RenderFilter_Anisotropic = 3,
};

// Resource kinds (CheckDeviceFormat's resource type; also GetType of a resource).
enum ERenderResourceType : uint32_t
{
    // CRenderVertexBuffer and CRenderIndexBuffer pass 6 and 7 as their type, and GetType gives
    // these values back.
    RenderResource_Surface = 1,
    RenderResource_Volume = 2,
    RenderResource_Texture = 3,
    RenderResource_VolumeTexture = 4,
    RenderResource_CubeTexture = 5,
    RenderResource_VertexBuffer = 6,
    RenderResource_IndexBuffer = 7,
};

enum ERenderPool : uint32_t
{
    // Default-pool resources are the ones a resource's CountAsDefaultPool adds to
    // SRenderDeviceShared::m_DefaultPoolResources.
    RenderPool_Default = 0,
    RenderPool_Managed = 1,
    RenderPool_SystemMem = 2,
};

// Usage bits.
enum : uint32_t
{
    // Single bits combined with |; for example, RenderUsage_Dynamic | RenderUsage_WriteOnly is
    // 0x208.
    RenderUsage_RenderTarget = 0x1,
    RenderUsage_DepthStencil = 0x2,
    RenderUsage_WriteOnly = 0x8,
    RenderUsage_SoftwareProcessing = 0x10,
    RenderUsage_DoNotClip = 0x20,
    RenderUsage_Points = 0x40,
    RenderUsage_Dynamic = 0x200,
};

// Lock flags.
enum : uint32_t
{
    // ReadOnly is the only flag that keeps a buffer lock from raising the buffer's version.
    // NoOverwrite decides whether a lock is checked against the bytes written since the last
    // discard in the same frame.
    RenderLock_ReadOnly = 0x10,
    RenderLock_NoSysLock = 0x800,
    RenderLock_NoOverwrite = 0x1000,
    RenderLock_Discard = 0x2000,
};

// Clear flags.
enum : uint32_t
{
    // Combined with |: Target | ZBuffer | Stencil is 7.
    RenderClear_Target = 1,
    RenderClear_ZBuffer = 2,
    RenderClear_Stencil = 4,
};

enum ERenderDeviceType : uint32_t
{
    RenderDevice_Hal = 1,
    RenderDevice_Ref = 2,
    RenderDevice_Sw = 3,
};

// CreateDevice behaviour flags.
enum : uint32_t
{
    // These combine with | in the CreateDevice behaviour argument; each is a separate bit.
    RenderCreate_PureDevice = 0x10,
    RenderCreate_SoftwareVertexProcessing = 0x20,
    RenderCreate_HardwareVertexProcessing = 0x40,
    RenderCreate_MixedVertexProcessing = 0x80,
};

enum : uint32_t
{
    // Swap effects run from 1 to 3. The present intervals share this enum as a separate group:
    // Default 0, One 1, and Immediate on the top bit.
    RenderSwap_Discard = 1,
    RenderSwap_Flip = 2,
    RenderSwap_Copy = 3,

    RenderPresentInterval_Default = 0,
    RenderPresentInterval_One = 1,
    RenderPresentInterval_Immediate = 0x80000000,
};

enum ERenderPrimitive : uint32_t
{
    // Primitive types run from 1 to 6 in order; 0 is not a primitive.
    RenderPrim_PointList = 1,
    RenderPrim_LineList = 2,
    RenderPrim_LineStrip = 3,
    RenderPrim_TriangleList = 4,
    RenderPrim_TriangleStrip = 5,
    RenderPrim_TriangleFan = 6,
};

// Transform slots: view, projection, the eight texture transforms, world matrices 256..511.
enum : uint32_t
{
    // View is 2 and Projection is 3; texture transform n is Texture0 + n, so 16 to 23.
    RenderTransform_View = 2,
    RenderTransform_Projection = 3,
    RenderTransform_Texture0 = 16,
    RenderTransform_World = 256,
};
// RenderTransformWorld(3) is 259. The index is not checked and must stay from 0 to 255 to land in
// the world range 256 to 511.
constexpr uint32_t RenderTransformWorld(uint32_t index)
{
    return RenderTransform_World + index;
}

// Flexible vertex format bits.
enum : uint32_t
{
    // TexCountShift is a shift amount, not a bit. The count of texture-coordinate sets is stored
    // from bit 8, so Tex1 is 1 << 8 and Tex2 is 2 << 8.
    RenderFvf_Xyz = 0x2,
    RenderFvf_XyzRhw = 0x4,
    RenderFvf_Normal = 0x10,
    RenderFvf_PSize = 0x20,
    RenderFvf_Diffuse = 0x40,
    RenderFvf_Specular = 0x80,
    RenderFvf_TexCountShift = 8,
    RenderFvf_Tex1 = 0x100,
    RenderFvf_Tex2 = 0x200,
    // 36 bytes: four floats of position and rhw (16), a 4-byte diffuse colour, and two sets of two
    // floats (16).
    RenderFvf_ScreenQuad = RenderFvf_XyzRhw | RenderFvf_Diffuse | RenderFvf_Tex2, // 0x244, 36-byte vertices
};

enum ERenderCubeFace : uint32_t
{
    // Faces count up from 0 in this order and give the face index that the cube texture's lock and
    // surface calls take.
    RenderCubeFace_PositiveX = 0,
    RenderCubeFace_NegativeX,
    RenderCubeFace_PositiveY,
    RenderCubeFace_NegativeY,
    RenderCubeFace_PositiveZ,
    RenderCubeFace_NegativeZ,
};

enum ERenderLightType : uint32_t
{
    // Light types run from 1 to 3; 0 names no light.
    RenderLight_Point = 1,
    RenderLight_Spot = 2,
    RenderLight_Directional = 3,
};

enum ERenderStateBlockType : uint32_t
{
    // Values start at 1, like most of this layer's enumerations.
    RenderStateBlock_All = 1,
    RenderStateBlock_PixelState = 2,
    RenderStateBlock_VertexState = 3,
};

// Capability bits the renderer reads.
enum : uint32_t
{
    // Each capability is a single bit tested with &; for example, a RasterCaps of 0x4100 has both
    // ZBias and FogTable.
    RenderDevCaps_HwTransformAndLight = 0x10000,
    RenderDevCaps_PureDevice = 0x100000,

    RenderRasterCaps_Dither = 0x1,
    RenderRasterCaps_FogTable = 0x100,
    RenderRasterCaps_MipMapLodBias = 0x2000,
    RenderRasterCaps_ZBias = 0x4000,
    RenderRasterCaps_ZBufferLessHsr = 0x8000,
    RenderRasterCaps_WBuffer = 0x40000,

    // Texture capability bits, also tested one at a time with &.
    RenderTextureCaps_Perspective = 0x1,
    RenderTextureCaps_Pow2 = 0x2,
    RenderTextureCaps_Alpha = 0x4,
    RenderTextureCaps_SquareOnly = 0x20,
    RenderTextureCaps_NonPow2Conditional = 0x100,
    RenderTextureCaps_Projected = 0x400,
    RenderTextureCaps_CubeMap = 0x800,
    RenderTextureCaps_VolumeMap = 0x2000,
    RenderTextureCaps_MipMap = 0x4000,
    RenderTextureCaps_MipVolumeMap = 0x8000,
    RenderTextureCaps_MipCubeMap = 0x10000,
    RenderTextureCaps_CubeMapPow2 = 0x20000,
};

// Bit of operation op (1..26) in TextureOpCaps.
constexpr uint32_t RenderTextureOpCap(uint32_t op)
{
    // Op 1 is bit 0 (value 1) and Lerp 26 is bit 25 (0x2000000). Op must be from 1 to 26, since 0
    // would wrap to a shift count of 4294967295.
    return 1u << (op - 1);
}

// Shader versions: the version in the low 16 bits (major << 8 | minor); the high bits mark the kind.
constexpr uint32_t RenderVertexShaderVersion(uint32_t major, uint32_t minor)
{
    // Example: (1, 1) gives 0xFFFE0101. Major and minor must each stay below 256, or they spill
    // into each other or into the kind bits.
    return 0xFFFE0000u | (major << 8) | minor;
}
constexpr uint32_t RenderPixelShaderVersion(uint32_t major, uint32_t minor)
{
    // (1, 4) gives 0xFFFF0104; only the high half differs from a vertex shader version with the
    // same numbers.
    return 0xFFFF0000u | (major << 8) | minor;
}

// DirectDraw-style memory masks of GetAvailableVidMem.
enum : uint32_t
{
    RenderVidMem_Local3dTextures = 0x10007000,
    RenderVidMem_LocalTextures = 0x10005000,
    RenderVidMem_LocalOffscreen = 0x10004040,
    RenderVidMem_NonLocalTextures = 0x20005000,
};

// The only SDK version the layer answers (Direct3DCreate8's argument).
constexpr uint32_t RenderSdkVersion = 220;
