// The fixed-function vertex stage on the CPU: a vertex of any flexible
// vertex format, with the device's states, becomes a camera-space position,
// lit colours, a fog factor and the texture coordinates each stage samples
// with, by Direct3D's formulas. No context is needed, so the results are
// checked without a display; the OpenGL device projects, clips, fogs per
// pixel and rasterises what comes out.
#pragma once

#include "platform/render/RecordingDevice.h"

#include <cstdint>
#include <vector>

// Where the parts of a vertex lie in its format.
struct SRenderVertexLayout
{
    uint32_t m_Size = 0;
    bool m_IsTransformed = false; // XYZRHW: already on the target
    uint32_t m_Betas = 0;         // blend weights (and indices) after the position
    bool m_LastBetaIndices = false;
    int32_t m_Normal = -1;
    int32_t m_PointSize = -1;
    int32_t m_Diffuse = -1;
    int32_t m_Specular = -1;
    uint32_t m_TexCount = 0;
    uint32_t m_TexOffset[8] = {};
    uint32_t m_TexDimension[8] = {};
};

enum : uint32_t
{
    RenderFvf_PositionMask = 0xE,
    RenderFvf_LastBetaUByte4 = 0x1000,
};

// False for a format whose position kind is not known.
bool RenderVertexLayoutOf(uint32_t fvf, SRenderVertexLayout& layout);

// Stages whose texture coordinates the pipeline produces.
constexpr uint32_t RenderPipelineStages = 8;

struct SRenderLitVertex
{
    float m_Position[4]; // camera space (w 1), or clip space for XYZRHW
    float m_Diffuse[4];  // RGBA, 0..1
    float m_Specular[4];
    float m_Fog = 1.0f; // 1: no fog, 0: the fog colour
    float m_PointSize = 1.0f;
    float m_Tex[RenderPipelineStages][4]; // s, t, r, q (sampled at s/q, t/q)
};

// The states a batch of vertices is processed with, worked out once.
class CRenderVertexPipeline
{
public:
    CRenderVertexPipeline(const SRecordedState& state, const SRenderVertexLayout& layout);

    // in: the vertex's bytes (layout.m_Size readable).
    void Process(const uint8_t* in, SRenderLitVertex& out) const;

    // Camera-space depth of what vertex fog computes with, and its factor.
    static float FogFactor(uint32_t mode, float distance, float start, float end, float density);

private:
    // A light in camera space.
    struct SLight
    {
        uint32_t m_Type;
        float m_Position[3];
        float m_Direction[3]; // towards the light (directional)
        SRenderColorValue m_Diffuse, m_Specular, m_Ambient;
        float m_Range, m_Attenuation[3];
    };
    // The steps of Process: the camera-space position and normal blended
    // over the world matrices; the lit colours; the vertex fog factor; a
    // stage's coordinates, passed through or generated, then transformed.
    void ToEyeSpace(const uint8_t* in, float* eye, float* eyeNormal) const;
    void Light(const float* eye, const float* eyeNormal, const float* vertexDiffuse,
               const float* vertexSpecular, SRenderLitVertex& out) const;
    float VertexFog(const float* eye) const;
    void TextureCoordinates(const uint8_t* in, uint32_t stage, const float* eye, const float* eyeNormal,
                            float* tex) const;

    const SRecordedState& m_State;
    const SRenderVertexLayout& m_Layout;
    float m_WorldView[4][16];   // blend matrices times view
    float m_NormalMatrix[4][9]; // their inverse transposes (3x3)
    uint32_t m_BlendMatrices = 1;
    bool m_IndexedBlend = false;
    bool m_Lighting = false;
    bool m_VertexFog = false;
    std::vector<SLight> m_Lights;
};

// Row-vector matrix product a * b (both 4x4, row-major).
void RenderMatrixMultiply(const float* a, const float* b, float* out);

// A state's transform (the identity when never set) and a render state's float.
const float* RenderStateTransform(const SRecordedState& state, uint32_t type);
float RenderStateFloat(const SRecordedState& state, uint32_t renderState);

// World matrices a vertex blends over (VERTEXBLEND 1..3 weights: 2..4, else 1).
uint32_t RenderBlendMatrixCount(const SRecordedState& state, const SRenderVertexLayout& layout);
// Blend matrices picked by the byte indices of the last beta: with weights
// (1 to 3) or with none (0WEIGHTS: one matrix of weight 1).
bool RenderIsIndexedBlend(const SRecordedState& state, const SRenderVertexLayout& layout);
