/*
 * Turns the bytes of one vertex, together with recorded device state, into a camera-space
 * position, lit colours, a fog factor and texture coordinates for every stage.
 * RenderVertexLayoutOf first decodes a flexible vertex format into byte offsets. The constructor
 * then works out, once per batch, the world-view and normal matrices for each blend matrix and
 * moves the enabled lights into camera space. Process reads each vertex through the layout and
 * runs ToEyeSpace, then Light (or passes the colours through), then VertexFog and
 * TextureCoordinates for every stage. The pipeline keeps references to the state and the layout,
 * so both must outlive it.
 */
#include "platform/render/RenderVertexPipeline.h"

#include "platform/render/RenderTypes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Returned by RenderStateTransform for any transform type missing from the map, so callers always
// get 16 readable floats.
const float Identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

const float* Transform(const SRecordedState& state, uint32_t type)
{
    return RenderStateTransform(state, type);
}

float FloatState(const SRecordedState& state, uint32_t renderState)
{
    return RenderStateFloat(state, renderState);
}

// memcpy lets float fields be read from vertex bytes at any alignment; count is in floats, not
// bytes.
void ReadFloats(const uint8_t* in, float* out, uint32_t count)
{
    std::memcpy(out, in, count * sizeof(float));
}

// Alpha sits in the top byte, then red, green and blue; for example 0x80FF0000 gives r = 1, g = 0,
// b = 0 and a = 128/255, about 0.502.
void ColorOf(uint32_t argb, float* out)
{
    out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
    out[3] = static_cast<float>(argb >> 24) / 255.0f;
}

// v (x, y, z, w) times a row-major matrix.
void TransformPoint(const float* v, const float* m, float* out)
{
    // Component j is the dot product of v with column j; w = 1 picks up the translation row
    // (m[12..14]), while w = 0 treats v as a direction and ignores it.
    for (int j = 0; j < 4; ++j)
        out[j] = v[0] * m[j] + v[1] * m[4 + j] + v[2] * m[8 + j] + v[3] * m[12 + j];
}

float Dot3(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// A zero-length vector is left as it is, so no division by zero happens.
void Normalize3(float* v)
{
    const float length = std::sqrt(Dot3(v, v));
    if (length > 0.0f)
        for (int i = 0; i < 3; ++i)
            v[i] /= length;
}

// The inverse transpose of a row-major 4x4's upper 3x3 (the transpose when singular).
void NormalMatrixOf(const float* m, float* out)
{
    // Only the upper-left 3x3 is used, so the translation never affects normals.
    const float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
    // Row-major cofactor matrix of the 3x3; det below is its expansion along the first row.
    const float cof[9] = {e * i - f * h, f * g - d * i, d * h - e * g, c * h - b * i, a * i - c * g,
                          b * g - a * h, b * f - c * e, c * d - a * f, a * e - b * d};
    const float det = a * cof[0] + b * cof[1] + c * cof[2];
    // Below 1e-20 the determinant counts as zero, and the 3x3 itself is stored so that the result
    // stays finite.
    if (std::fabs(det) < 1e-20f)
    {
        const float t[9] = {a, b, c, d, e, f, g, h, i};
        std::memcpy(out, t, sizeof(t));
        return;
    }
    // Inverse transpose = cofactor matrix / det; used as n (row) times its transpose.
    for (int k = 0; k < 9; ++k)
        out[k] = cof[k] / det;
}

// n (row vector) times the inverse transpose of the matrix whose cofactors are given.
void TransformNormal(const float* n, const float* cof, float* out)
{
    // Example: for a uniform scale of 2, cof[0] = 4 and det = 8, so the diagonal is 0.5 and
    // normals come out at half length; ToEyeSpace renormalises only when NormalizeNormals is set
    // or blending is on.
    for (int j = 0; j < 3; ++j)
        out[j] = n[0] * cof[j] + n[1] * cof[3 + j] + n[2] * cof[6 + j];
}

} // namespace

// The returned pointer points into the state's map; it stays valid only while that entry is left
// untouched.
const float* RenderStateTransform(const SRecordedState& state, uint32_t type)
{
    auto it = state.m_Transforms.find(type);
    return it == state.m_Transforms.end() ? Identity : it->second.m;
}

// Render states are stored as 32-bit words, and float states keep their IEEE bits, so memcpy
// reinterprets them; for example 0x3F800000 reads as 1.0.
float RenderStateFloat(const SRecordedState& state, uint32_t renderState)
{
    float value = 0.0f;
    std::memcpy(&value, &state.m_RenderStates[renderState], sizeof(value));
    return value;
}

// Blending needs both a weight mode in the 1..3 range and a format that carries betas; in any
// other case one world matrix is used. With 2 weights the result is 3 matrices.
uint32_t RenderBlendMatrixCount(const SRecordedState& state, const SRenderVertexLayout& layout)
{
    const uint32_t blend = state.m_RenderStates[RenderState_VertexBlend];
    if (blend < RenderVbf_1Weights || blend > RenderVbf_3Weights || layout.m_Betas == 0)
        return 1;
    return blend + 1;
}

// All four conditions are needed: byte indices in the last beta, at least one beta, the
// indexed-blend state enabled, and a blend mode of 0 to 3 weights.
bool RenderIsIndexedBlend(const SRecordedState& state, const SRenderVertexLayout& layout)
{
    const uint32_t blend = state.m_RenderStates[RenderState_VertexBlend];
    return layout.m_LastBetaIndices && layout.m_Betas != 0 &&
           state.m_RenderStates[RenderState_IndexedVertexBlendEnable] != 0 &&
           ((blend >= RenderVbf_1Weights && blend <= RenderVbf_3Weights) || blend == RenderVbf_0Weights);
}

// Each row of a is multiplied by b. out must not alias a or b, because rows are written while the
// inputs are still being read.
void RenderMatrixMultiply(const float* a, const float* b, float* out)
{
    for (int r = 0; r < 4; ++r)
        TransformPoint(a + r * 4, b, out + r * 4);
}

// Offsets of absent parts are -1. The format's parts follow the position in a fixed order: betas,
// normal, point size, diffuse, specular, then texture sets.
bool RenderVertexLayoutOf(uint32_t fvf, SRenderVertexLayout& layout)
{
    // Reset first, so a rejected format leaves a default layout behind.
    layout = {};
    const uint32_t position = fvf & RenderFvf_PositionMask;
    if (position == 0)
        return false;
    // XYZ takes three floats (12 bytes); XYZRHW adds a fourth float, so it takes 16.
    uint32_t offset = 12;
    if (position == RenderFvf_XyzRhw)
    {
        layout.m_IsTransformed = true;
        offset = 16;
    }
    else if (position != RenderFvf_Xyz)
    {
        // Example: XYZB3 (0xA) gives (0xA - 4) / 2 = 3 betas, which take 12 bytes, so the normal
        // starts at byte 24.
        layout.m_Betas = (position - RenderFvf_XyzRhw) / 2; // XYZB1 (6) .. XYZB5 (0xE)
        layout.m_LastBetaIndices = (fvf & RenderFvf_LastBetaUByte4) != 0;
        offset += 4 * layout.m_Betas;
    }
    // Returns the current offset and advances it only when the part is present, so the order of
    // the calls below fixes the layout order.
    auto take = [&offset](bool present, uint32_t bytes)
    {
        const int32_t at = present ? static_cast<int32_t>(offset) : -1;
        offset += present ? bytes : 0;
        return at;
    };
    layout.m_Normal = take((fvf & RenderFvf_Normal) != 0, 12);
    layout.m_PointSize = take((fvf & RenderFvf_PSize) != 0, 4);
    layout.m_Diffuse = take((fvf & RenderFvf_Diffuse) != 0, 4);
    layout.m_Specular = take((fvf & RenderFvf_Specular) != 0, 4);
    // The texture-set count is a 4-bit field capped at 8 so that it fits the m_TexOffset and
    // m_TexDimension arrays.
    layout.m_TexCount = std::min(8u, (fvf >> RenderFvf_TexCountShift) & 0xF);
    for (uint32_t set = 0; set < layout.m_TexCount; ++set)
    {
        // Each set has a two-bit size code starting at bit 16: 0 means 2 floats, 1 means 3, 2
        // means 4 and 3 means 1. For example, a code of 1 for set 0 gives a 12-byte set.
        static const uint32_t floats[] = {2, 3, 4, 1};
        layout.m_TexOffset[set] = offset;
        layout.m_TexDimension[set] = floats[(fvf >> (16 + set * 2)) & 3];
        offset += 4 * layout.m_TexDimension[set];
    }
    // The stride is the end of the last part present.
    layout.m_Size = offset;
    return true;
}

// Linear gives (end - d) / (end - start); for example start 10, end 20 and d 15 give 0.5. When
// start equals end, linear becomes a step: 1 before end and 0 from end on. Exp with density 0.1 at
// d 10 gives e^-1, about 0.368. An unknown mode leaves 1 (no fog), and every result is clamped to
// 0..1.
float CRenderVertexPipeline::FogFactor(uint32_t mode, float distance, float start, float end, float density)
{
    float f = 1.0f;
    switch (mode)
    {
    case RenderFog_Linear:
        f = end != start ? (end - distance) / (end - start) : (distance < end ? 1.0f : 0.0f);
        break;
    case RenderFog_Exp:
        f = std::exp(-distance * density);
        break;
    case RenderFog_Exp2:
        f = std::exp(-(distance * density) * (distance * density));
        break;
    default:
        break;
    }
    return std::clamp(f, 0.0f, 1.0f);
}

CRenderVertexPipeline::CRenderVertexPipeline(const SRecordedState& state, const SRenderVertexLayout& layout)
    : m_State(state), m_Layout(layout)
{
    const auto& rs = state.m_RenderStates;
    const float* view = Transform(state, RenderTransform_View);
    // Only the first m_BlendMatrices entries of m_WorldView and m_NormalMatrix are filled, and
    // ToEyeSpace reads no others.
    m_BlendMatrices = RenderBlendMatrixCount(state, layout);
    m_IndexedBlend = RenderIsIndexedBlend(state, layout);
    for (uint32_t i = 0; i < m_BlendMatrices; ++i)
    {
        RenderMatrixMultiply(Transform(state, RenderTransformWorld(i)), view, m_WorldView[i]);
        NormalMatrixOf(m_WorldView[i], m_NormalMatrix[i]);
    }
    m_Lighting = rs[RenderState_Lighting] != 0;
    // Table fog takes precedence: vertex fog is computed only when the table mode is none and a
    // vertex mode is set.
    m_VertexFog = rs[RenderState_FogEnable] != 0 && rs[RenderState_FogTableMode] == RenderFog_None &&
                  rs[RenderState_FogVertexMode] != RenderFog_None;
    // Lights are gathered only when lighting is on, because Process calls Light only in that case.
    if (!m_Lighting)
        return;
    // A light that is disabled, or enabled but never set, is skipped.
    for (const auto& [index, enabled] : state.m_LightEnabled)
    {
        auto it = state.m_Lights.find(index);
        if (!enabled || it == state.m_Lights.end())
            continue;
        const SRenderLight& l = it->second;
        SLight light{};
        light.m_Type = l.m_Type;
        // w = 1 lets the view's translation move the position.
        const float position[4] = {l.m_Position.x, l.m_Position.y, l.m_Position.z, 1.0f};
        float eye[4];
        TransformPoint(position, view, eye);
        std::memcpy(light.m_Position, eye, sizeof(light.m_Position));
        // Directions turn with the view's rotation only; the light goes along it.
        const float direction[4] = {-l.m_Direction.x, -l.m_Direction.y, -l.m_Direction.z, 0.0f};
        TransformPoint(direction, view, eye);
        std::memcpy(light.m_Direction, eye, sizeof(light.m_Direction));
        // Normalising makes the stored direction a unit vector pointing towards the light, the
        // same convention as toLight in Light, even when the view scales.
        Normalize3(light.m_Direction);
        light.m_Diffuse = l.m_Diffuse;
        light.m_Specular = l.m_Specular;
        light.m_Ambient = l.m_Ambient;
        light.m_Range = l.m_Range;
        light.m_Attenuation[0] = l.m_Attenuation0;
        light.m_Attenuation[1] = l.m_Attenuation1;
        light.m_Attenuation[2] = l.m_Attenuation2;
        m_Lights.push_back(light);
    }
}

void CRenderVertexPipeline::Process(const uint8_t* in, SRenderLitVertex& out) const
{
    const SRenderVertexLayout& layout = m_Layout;
    // A format without colours is treated as white diffuse and black specular.
    float vertexDiffuse[4] = {1, 1, 1, 1};
    float vertexSpecular[4] = {0, 0, 0, 0};
    if (layout.m_Diffuse >= 0)
    {
        uint32_t argb = 0;
        std::memcpy(&argb, in + layout.m_Diffuse, 4);
        ColorOf(argb, vertexDiffuse);
    }
    if (layout.m_Specular >= 0)
    {
        uint32_t argb = 0;
        std::memcpy(&argb, in + layout.m_Specular, 4);
        ColorOf(argb, vertexSpecular);
    }
    // The point-size render state is the default; a per-vertex size overrides it.
    out.m_PointSize = FloatState(m_State, RenderState_PointSize);
    if (layout.m_PointSize >= 0)
        ReadFloats(in + layout.m_PointSize, &out.m_PointSize, 1);

    float eye[4];
    float eyeNormal[3];
    // The camera-space position and normal are computed first because lighting, fog and texture
    // generation all use them.
    ToEyeSpace(in, eye, eyeNormal);
    std::memcpy(out.m_Position, eye, sizeof(eye));
    // Without lighting, the vertex colours (or their defaults) pass straight through.
    if (!m_Lighting)
    {
        std::memcpy(out.m_Diffuse, vertexDiffuse, sizeof(vertexDiffuse));
        std::memcpy(out.m_Specular, vertexSpecular, sizeof(vertexSpecular));
    }
    else
        Light(eye, eyeNormal, vertexDiffuse, vertexSpecular, out);
    out.m_Fog = m_VertexFog ? VertexFog(eye) : 1.0f;
    // Coordinates are produced for all eight stages, whether or not a stage samples.
    for (uint32_t stage = 0; stage < RenderPipelineStages; ++stage)
        TextureCoordinates(in, stage, eye, eyeNormal, out.m_Tex[stage]);
}

void CRenderVertexPipeline::ToEyeSpace(const uint8_t* in, float* eye, float* eyeNormal) const
{
    const SRenderVertexLayout& layout = m_Layout;
    float position[4] = {0, 0, 0, 1};
    // The position is always the first three floats of the vertex; w is 1.
    ReadFloats(in, position, 3);
    float normal[3] = {0, 0, 0};
    if (layout.m_Normal >= 0)
        ReadFloats(in + layout.m_Normal, normal, 3);
    // The default of one weight of 1 and identity indices means a single matrix, taken from world
    // slot 0.
    float weights[4] = {1, 0, 0, 0};
    uint8_t indices[4] = {0, 1, 2, 3};
    const bool indexed = m_IndexedBlend;
    // With byte indices the last beta holds four matrix numbers, not a weight.
    if (indexed)
        std::memcpy(indices, in + 12 + 4 * (layout.m_Betas - 1), 4);
    // The first n - 1 weights come from the betas and the last is 1 minus their sum. For example,
    // 3 matrices with betas 0.2 and 0.3 give weights 0.2, 0.3 and 0.5. With indexed blending the
    // last beta holds indices, so weights beyond weightCount are 0.
    if (m_BlendMatrices > 1)
    {
        float betas[5] = {};
        ReadFloats(in + 12, betas, layout.m_Betas);
        const uint32_t weightCount = indexed ? layout.m_Betas - 1 : layout.m_Betas;
        float sum = 0.0f;
        for (uint32_t i = 0; i + 1 < m_BlendMatrices; ++i)
        {
            weights[i] = i < weightCount ? betas[i] : 0.0f;
            sum += weights[i];
        }
        weights[m_BlendMatrices - 1] = 1.0f - sum;
    }
    // Accumulators for the weighted sum over the blend matrices.
    std::fill(eye, eye + 4, 0.0f);
    std::fill(eyeNormal, eyeNormal + 3, 0.0f);
    for (uint32_t i = 0; i < m_BlendMatrices; ++i)
    {
        float p[4];
        float n[3];
        const float* worldView = m_WorldView[i];
        const float* normalMatrix = m_NormalMatrix[i];
        float indexedWorldView[16];
        float indexedNormal[9];
        // Indexed blending picks world matrices per vertex, so the world-view and normal matrices
        // are rebuilt here rather than taken from the precomputed slots.
        if (indexed)
        {
            RenderMatrixMultiply(Transform(m_State, RenderTransformWorld(indices[i])),
                                 Transform(m_State, RenderTransform_View), indexedWorldView);
            NormalMatrixOf(indexedWorldView, indexedNormal);
            worldView = indexedWorldView;
            normalMatrix = indexedNormal;
        }
        TransformPoint(position, worldView, p);
        TransformNormal(normal, normalMatrix, n);
        for (int k = 0; k < 4; ++k)
            eye[k] += weights[i] * p[k];
        for (int k = 0; k < 3; ++k)
            eyeNormal[k] += weights[i] * n[k];
    }
    // A weighted sum of unit normals is not unit length in general, so blending always
    // renormalises.
    if (m_State.m_RenderStates[RenderState_NormalizeNormals] || m_BlendMatrices > 1)
        Normalize3(eyeNormal);
}

void CRenderVertexPipeline::Light(const float* eye, const float* eyeNormal, const float* vertexDiffuse,
                                  const float* vertexSpecular, SRenderLitVertex& out) const
{
    const SRenderVertexLayout& layout = m_Layout;
    const auto& rs = m_State.m_RenderStates;
    const SRenderMaterial& m = m_State.m_Material;
    const bool colorVertex = rs[RenderState_ColorVertex] != 0;
    // Picks a material colour's source. Vertex colours are used only when ColorVertex is on, the
    // state names Color1 or Color2, and the format actually has that colour; otherwise the
    // material value is used.
    auto source = [&](uint32_t renderState, const SRenderColorValue& material, float* out4)
    {
        const uint32_t from = colorVertex ? rs[renderState] : RenderMcs_Material;
        if (from == RenderMcs_Color1 && layout.m_Diffuse >= 0)
            std::memcpy(out4, vertexDiffuse, 16);
        else if (from == RenderMcs_Color2 && layout.m_Specular >= 0)
            std::memcpy(out4, vertexSpecular, 16);
        else
        {
            out4[0] = material.r;
            out4[1] = material.g;
            out4[2] = material.b;
            out4[3] = material.a;
        }
    };
    float diffuse[4], ambient[4], specular[4], emissive[4];
    source(RenderState_DiffuseMaterialSource, m.m_Diffuse, diffuse);
    source(RenderState_AmbientMaterialSource, m.m_Ambient, ambient);
    source(RenderState_SpecularMaterialSource, m.m_Specular, specular);
    source(RenderState_EmissiveMaterialSource, m.m_Emissive, emissive);
    float globalAmbient[4];
    // The global ambient comes from a packed ARGB state and seeds the ambient sum before any light
    // is added.
    ColorOf(rs[RenderState_Ambient], globalAmbient);
    float sumAmbient[3] = {globalAmbient[0], globalAmbient[1], globalAmbient[2]};
    float sumDiffuse[3] = {0, 0, 0};
    float sumSpecular[3] = {0, 0, 0};
    const bool wantsSpecular = rs[RenderState_SpecularEnable] != 0;
    // A non-local viewer uses a fixed direction; a local viewer uses the direction from the vertex
    // to the camera origin.
    float toEye[3] = {0.0f, 0.0f, -1.0f};
    if (rs[RenderState_LocalViewer])
    {
        toEye[0] = -eye[0];
        toEye[1] = -eye[1];
        toEye[2] = -eye[2];
        Normalize3(toEye);
    }
    for (const SLight& light : m_Lights)
    {
        float toLight[3];
        float attenuation = 1.0f;
        // Directional lights have attenuation 1 and ignore range.
        if (light.m_Type == RenderLight_Directional)
            std::memcpy(toLight, light.m_Direction, sizeof(toLight));
        else
        {
            for (int k = 0; k < 3; ++k)
                toLight[k] = light.m_Position[k] - eye[k];
            const float distance = std::sqrt(Dot3(toLight, toLight));
            // A vertex beyond the range gets nothing from that light, including its ambient term.
            if (distance > light.m_Range)
                continue;
            // Example: with attenuation factors 1, 0 and 0.1 at distance 2, the divisor is 1.4 and
            // the attenuation is about 0.714; a divisor of 0 or less falls back to 1.
            const float divisor = light.m_Attenuation[0] + light.m_Attenuation[1] * distance +
                                  light.m_Attenuation[2] * distance * distance;
            attenuation = divisor > 0.0f ? 1.0f / divisor : 1.0f;
            Normalize3(toLight);
        }
        // Surfaces facing away from the light get no diffuse light.
        const float lambert = std::max(0.0f, Dot3(eyeNormal, toLight));
        const float la[3] = {light.m_Ambient.r, light.m_Ambient.g, light.m_Ambient.b};
        const float ld[3] = {light.m_Diffuse.r, light.m_Diffuse.g, light.m_Diffuse.b};
        const float ls[3] = {light.m_Specular.r, light.m_Specular.g, light.m_Specular.b};
        float specularTerm = 0.0f;
        // Blinn-Phong: the half vector between the eye and light directions, raised to the
        // material power. It is skipped on the unlit side so that back faces get no highlight.
        if (wantsSpecular && lambert > 0.0f)
        {
            float half[3] = {toEye[0] + toLight[0], toEye[1] + toLight[1], toEye[2] + toLight[2]};
            Normalize3(half);
            specularTerm = std::pow(std::max(0.0f, Dot3(eyeNormal, half)), m.m_Power);
        }
        // The light's ambient term is scaled by attenuation too, not by lambert.
        for (int k = 0; k < 3; ++k)
        {
            sumAmbient[k] += attenuation * la[k];
            sumDiffuse[k] += attenuation * ld[k] * lambert;
            sumSpecular[k] += attenuation * ls[k] * specularTerm;
        }
    }
    // Diffuse is emissive + ambient * sumAmbient + diffuse * sumDiffuse; each term is clamped per
    // channel after summing.
    for (int k = 0; k < 3; ++k)
    {
        out.m_Diffuse[k] =
            std::clamp(emissive[k] + ambient[k] * sumAmbient[k] + diffuse[k] * sumDiffuse[k], 0.0f, 1.0f);
        out.m_Specular[k] = std::clamp(specular[k] * sumSpecular[k], 0.0f, 1.0f);
    }
    // Alphas come from the chosen diffuse and specular sources, not from the lights.
    out.m_Diffuse[3] = std::clamp(diffuse[3], 0.0f, 1.0f);
    out.m_Specular[3] = std::clamp(specular[3], 0.0f, 1.0f);
}

float CRenderVertexPipeline::VertexFog(const float* eye) const
{
    const auto& rs = m_State.m_RenderStates;
    // Range fog uses the Euclidean distance to the eye; otherwise the distance is the absolute
    // camera-space depth.
    const float distance = rs[RenderState_RangeFogEnable] ? std::sqrt(Dot3(eye, eye)) : std::fabs(eye[2]);
    return FogFactor(rs[RenderState_FogVertexMode], distance, FloatState(m_State, RenderState_FogStart),
                     FloatState(m_State, RenderState_FogEnd), FloatState(m_State, RenderState_FogDensity));
}

void CRenderVertexPipeline::TextureCoordinates(const uint8_t* in, uint32_t stage, const float* eye,
                                               const float* eyeNormal, float* tex) const
{
    const SRenderVertexLayout& layout = m_Layout;
    const auto& s = m_State.m_StageStates[stage];
    // The low 16 bits select the vertex's texture set; the high 16 bits select a generation mode,
    // which ignores the set.
    const uint32_t index = s[RenderStage_TexCoordIndex];
    const uint32_t set = index & 0xFFFF;
    float coord[4] = {0, 0, 0, 0};
    uint32_t dimension = 0;
    switch (index & 0xFFFF0000)
    {
    case RenderTci_CameraSpaceNormal:
        std::memcpy(coord, eyeNormal, 12);
        dimension = 3;
        break;
    case RenderTci_CameraSpacePosition:
        std::memcpy(coord, eye, 12);
        dimension = 3;
        break;
    case RenderTci_CameraSpaceReflectionVector:
    {
        // Computes r = i - 2 (n . i) n. For example, i = (0, 0, 1) with n = (0, 0, -1) gives d =
        // -2 and r = (0, 0, -1).
        float incident[3] = {0.0f, 0.0f, 1.0f};
        if (m_State.m_RenderStates[RenderState_LocalViewer])
        {
            std::memcpy(incident, eye, 12);
            Normalize3(incident);
        }
        const float d = 2.0f * Dot3(eyeNormal, incident);
        for (int k = 0; k < 3; ++k)
            coord[k] = incident[k] - d * eyeNormal[k];
        dimension = 3;
        break;
    }
    default:
        // A set the format lacks leaves dimension 0, so the coordinates become (1, 0, 0) with q =
        // 1.
        if (set < layout.m_TexCount)
        {
            dimension = layout.m_TexDimension[set];
            ReadFloats(in + layout.m_TexOffset[set], coord, dimension);
        }
        break;
    }
    // The first missing coordinate is 1, the others 0.
    if (dimension < 4)
        coord[dimension] = 1.0f;
    // The low byte is the number of transformed components kept, 1 to 4; any other value passes
    // the coordinates through untransformed.
    const uint32_t flags = s[RenderStage_TextureTransformFlags];
    const uint32_t count = flags & 0xFF;
    if (count >= RenderTtff_Count1 && count <= RenderTtff_Count4)
    {
        float transformed[4];
        // The stage's texture matrix (the identity if never set) multiplies the padded 4-component
        // coordinate.
        TransformPoint(coord, Transform(m_State, RenderTransform_Texture0 + stage), transformed);
        // Components beyond count are 0 and q defaults to 1.
        tex[0] = tex[1] = tex[2] = 0.0f;
        tex[3] = 1.0f;
        for (uint32_t k = 0; k < count; ++k)
            tex[k] = transformed[k];
        // Projected: the last coordinate divides the others.
        if ((flags & RenderTtff_Projected) && count >= 2)
        {
            // Example: count 3 moves the third component into q and zeroes its slot, giving (s, t,
            // 0, r').
            tex[3] = transformed[count - 1];
            if (count < 4)
                tex[count - 1] = 0.0f;
        }
    }
    else
    {
        // Pass-through keeps only as many components as the source had; the rest are 0 and q is 1.
        tex[0] = coord[0];
        tex[1] = dimension >= 2 ? coord[1] : 0.0f;
        tex[2] = dimension >= 3 ? coord[2] : 0.0f;
        tex[3] = 1.0f;
    }
}
