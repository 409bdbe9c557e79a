/*
 * Emulates the fixed-function vertex stage with GLSL 1.20 vertex programs. GlFixedProgramKey
 * reduces the recorded state and vertex layout to a byte string holding every choice the program
 * text depends on, and GlFixedProgramText builds the text from that key alone. GlFixedProgramState
 * fills the "u" uniform array with the state's values at the vec4 offsets the text reads.
 * GlFixedProgramWorlds fills the separate world palette that indexed blending reads. The key and
 * the uniforms must come from the same state and layout, because the text reads only the
 * attributes and uniform slots the key says exist.
 */
#include "platform/render/GlFixedProgram.h"

#include "platform/render/RenderTypes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Where each part of the state lies in "u" (vec4 indices).
enum : uint32_t
{
    // Up to four blend matrices, so slots 0 to 15; the lights then take 8 x 6 = 48 vectors (35 to
    // 82) and the texture matrices 8 x 4 (83 to 114).
    U_WorldView = 0,   // 4 matrices of 4 vectors (columns: the rows of world i x view)
    U_View = 16,       // 4
    U_Projection = 20, // 4
    U_Viewport = 24,   // width, height, 1 / width, 1 / height
    U_Ambient = 25,    // global ambient
    U_Material = 26,   // diffuse, ambient, specular, emissive
    U_Lighting = 30,   // power, specular enable, local viewer, light count
    U_Sources = 31,    // material sources of diffuse, ambient, specular, emissive
    U_Fog = 32,        // mode, start, end, density
    U_Point = 33,      // range fog, point size, minimum, maximum
    U_PointScale = 34, // A, B, C, scale enable
    U_Lights = 35,     // 8 x 6: position + type, direction + range, attenuation, diffuse, specular, ambient
    U_Texture = 83,    // 8 matrices of 4 vectors
    U_End = 115,
};
// Keeps the layout inside the u array the program text declares with GlFixedStateVectors entries.
static_assert(U_End <= GlFixedStateVectors);
// Both the shader's loop bound and the cap on lights packed into U_Lights; further enabled lights
// are skipped.
constexpr uint32_t MaxLights = 8;

// Key bytes.
enum : size_t
{
    // Each name is a byte index into the key, counting up from 0; the 8-byte runs put
    // K_BlendMatrices at 16, K_StageGenerate at 21 and K_Size at 53, so a key is 53 bytes.
    K_Transformed,
    K_Weights,
    K_Indexed,
    K_Normal,
    K_PointSize,
    K_Diffuse,
    K_Specular,
    K_TexCount,
    K_TexDimension, // 8
    K_BlendMatrices = K_TexDimension + 8,
    K_Lighting,
    K_VertexFog,
    K_TableFog,
    K_Normalize,
    K_StageGenerate, // 8: 0 pass-through, 1 normal, 2 position, 3 reflection
    K_StageSet = K_StageGenerate + 8,
    K_StageCount = K_StageSet + 8,
    K_StageProjected = K_StageCount + 8,
    K_Size = K_StageProjected + 8,
};

// Row-major identity, used for world slots no transform was recorded for.
const float Identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

const float* Transform(const SRecordedState& state, uint32_t type)
{
    return RenderStateTransform(state, type);
}

float FloatState(const SRecordedState& state, uint32_t renderState)
{
    return RenderStateFloat(state, renderState);
}

// Writes one vec4 at vec4 index "at"; out must already hold at least (at + 1) * 4 floats, which
// GlFixedProgramState's assign provides.
void Put(std::vector<float>& out, uint32_t at, float x, float y, float z, float w)
{
    float* v = &out[static_cast<size_t>(at) * 4];
    v[0] = x;
    v[1] = y;
    v[2] = z;
    v[3] = w;
}

// A row-vector matrix (m[row * 4 + column]) as four vectors that OpenGL reads
// as the columns of a mat4 M, so that M * v is v times the matrix.
void PutMatrix(std::vector<float>& out, uint32_t at, const float* m)
{
    // The 16 floats are copied unchanged, so the translation in m[12..14] lands in M's fourth
    // column and M * (x, y, z, 1) adds it.
    std::memcpy(&out[static_cast<size_t>(at) * 4], m, 16 * sizeof(float));
}

void PutColor(std::vector<float>& out, uint32_t at, const SRenderColorValue& c)
{
    Put(out, at, c.r, c.g, c.b, c.a);
}

void PutArgb(std::vector<float>& out, uint32_t at, uint32_t argb)
{
    // Unpacks a packed ARGB word into r, g, b, a in 0..1; 0x80FF0000 gives (1, 0, 0, about 0.502).
    Put(out, at, static_cast<float>((argb >> 16) & 0xFF) / 255.0f,
        static_cast<float>((argb >> 8) & 0xFF) / 255.0f, static_cast<float>(argb & 0xFF) / 255.0f,
        static_cast<float>(argb >> 24) / 255.0f);
}

// Decimal text of a number, for splicing indices and constants into the GLSL.
std::string N(uint32_t value)
{
    return std::to_string(value);
}

} // namespace

std::string GlFixedProgramKey(const SRecordedState& state, const SRenderVertexLayout& layout)
{
    // Starts zero-filled, so bytes for features the layout lacks stay 0 and states that differ
    // only in unused values give the same key.
    std::string key(K_Size, '\0');
    // Each value is cut to one char; the ones stored are flags, counts up to 8 and small
    // dimensions.
    auto set = [&key](size_t at, uint32_t value) { key[at] = static_cast<char>(value); };
    const auto& rs = state.m_RenderStates;
    const bool fogEnabled = rs[RenderState_FogEnable] != 0;
    // Table fog wins: when a table mode is set, K_VertexFog below stays 0 even if a vertex mode is
    // set too.
    const bool tableFog = fogEnabled && rs[RenderState_FogTableMode] != RenderFog_None;
    set(K_Transformed, layout.m_IsTransformed);
    set(K_Specular, layout.m_Specular >= 0);
    set(K_Diffuse, layout.m_Diffuse >= 0);
    set(K_PointSize, layout.m_PointSize >= 0);
    set(K_TableFog, tableFog);
    set(K_TexCount, layout.m_TexCount);
    for (uint32_t s = 0; s < layout.m_TexCount; ++s)
        set(K_TexDimension + s, layout.m_TexDimension[s]);
    // The set index is the low 16 bits of TexCoordIndex, clamped to 8; any set at or past the
    // layout's count makes the text use a default coordinate.
    for (uint32_t stage = 0; stage < RenderPipelineStages; ++stage)
        set(K_StageSet + stage,
            std::min<uint32_t>(state.m_StageStates[stage][RenderStage_TexCoordIndex] & 0xFFFF, 8));
    // Pre-transformed vertices skip blending, lighting, vertex fog, generation and texture
    // matrices, so those bytes stay 0.
    if (layout.m_IsTransformed)
        return key;
    const bool indexed = RenderIsIndexedBlend(state, layout);
    const uint32_t matrices = RenderBlendMatrixCount(state, layout);
    set(K_BlendMatrices, matrices);
    set(K_Indexed, indexed);
    set(K_Weights, matrices > 1 ? layout.m_Betas - (indexed ? 1 : 0) : 0);
    set(K_Normal, layout.m_Normal >= 0);
    set(K_Lighting, rs[RenderState_Lighting] != 0);
    set(K_VertexFog, fogEnabled && !tableFog && rs[RenderState_FogVertexMode] != RenderFog_None);
    set(K_Normalize, rs[RenderState_NormalizeNormals] != 0 || matrices > 1);
    for (uint32_t stage = 0; stage < RenderPipelineStages; ++stage)
    {
        const auto& s = state.m_StageStates[stage];
        // The low byte of the flags is the coordinate count; anything above Count4 is stored as 0,
        // which StageCoordinates treats as no texture matrix.
        const uint32_t count = s[RenderStage_TextureTransformFlags] & 0xFF;
        set(K_StageGenerate + stage, (s[RenderStage_TexCoordIndex] >> 16) & 3);
        set(K_StageCount + stage, count <= RenderTtff_Count4 ? count : 0);
        set(K_StageProjected + stage, (s[RenderStage_TextureTransformFlags] & RenderTtff_Projected) != 0);
    }
    return key;
}

bool GlFixedProgramIsIndexed(const std::string& key)
{
    // Only a full-length key counts; a key built from a transformed layout leaves this byte 0.
    return key.size() == K_Size && key[K_Indexed] != 0;
}

namespace
{
// One byte of a program key as a number.
uint32_t KeyAt(const std::string& key, size_t i)
{
    // Goes through uint8_t so a byte above 127 does not sign-extend into a huge number.
    return static_cast<uint32_t>(static_cast<uint8_t>(key[i]));
}

// The state uniforms and the vertex inputs the key's layout has, with the
// matrix reader.
std::string InputDeclarations(const std::string& key)
{
    // Attributes are named v plus their input number: v0, the position, always exists, and the
    // others only when the key names them.
    std::string text = "#version 120\nuniform vec4 u[" + N(GlFixedStateVectors) + "];\n";
    text += "attribute vec4 v0;\n";
    if (KeyAt(key, K_Weights) != 0)
        text += "attribute vec4 v1;\n";
    if (KeyAt(key, K_Indexed) != 0)
        text += "attribute vec4 v2;\nuniform vec4 u_World[" + N(GlFixedWorldVectors) + "];\n";
    if (KeyAt(key, K_Normal) != 0)
        text += "attribute vec3 v3;\n";
    if (KeyAt(key, K_PointSize) != 0)
        text += "attribute float v4;\n";
    if (KeyAt(key, K_Diffuse) != 0)
        text += "attribute vec4 v5;\n";
    if (KeyAt(key, K_Specular) != 0)
        text += "attribute vec4 v6;\n";
    for (uint32_t s = 0; s < KeyAt(key, K_TexCount); ++s)
        text += "attribute vec4 v" + N(GlFixedInput_Tex0 + s) + ";\n";
    // M(i) takes four consecutive u vectors as a mat4's columns, matching how PutMatrix lays out a
    // matrix.
    text += "mat4 M(int i) { return mat4(u[i], u[i + 1], u[i + 2], u[i + 3]); }\n";
    return text;
}

// The whole main of pre-transformed vertices: a position on the target
// taken to clip space, the colours and coordinates as they come.
std::string TransformedMain(const std::string& key, const std::string& diffuse, const std::string& specular,
                            const std::string& pointSize)
{
    std::string text = "void main()\n{\n";
    // v0.w is the reciprocal w; multiplying all of gl_Position by its inverse gives the same point
    // after the divide but lets interpolation be perspective-correct. A zero w is treated as 1.
    text += "    float w = v0.w != 0.0 ? 1.0 / v0.w : 1.0;\n";
    text += "    vec4 vp = u[" + N(U_Viewport) + "];\n";
    // Pixel to clip space: with vp.x = 640 and v0.x = 319.5, 2 * 320 / 640 - 1 = 0, the centre.
    text += "    gl_Position = vec4((2.0 * (v0.x + 0.5) / vp.x - 1.0) * w, (2.0 * (v0.y + 0.5) / vp.y - "
            "1.0) * w, "
            "v0.z * w, w);\n";
    text += "    gl_ClipVertex = gl_Position;\n";
    text += "    gl_FrontColor = " + diffuse + ";\n    gl_FrontSecondaryColor = " + specular + ";\n";
    // Table fog reads the depth; pre-transformed vertices carry their
    // fog factor in the specular alpha.
    text += KeyAt(key, K_TableFog) ? "    gl_FogFragCoord = abs(v0.z * w);\n"
                                   : "    gl_FogFragCoord = 1.0 - " + specular + ".a;\n";
    text +=
        "    gl_PointSize = clamp(" + pointSize + ", u[" + N(U_Point) + "].z, u[" + N(U_Point) + "].w);\n";
    const uint32_t texCount = KeyAt(key, K_TexCount);
    for (uint32_t stage = 0; stage < RenderPipelineStages; ++stage)
    {
        const uint32_t set = KeyAt(key, K_StageSet + stage);
        // Pre-transformed coordinates pass through as xyz with w set to 1; a stage whose set the
        // layout lacks, such as the clamped 8, gets (0, 0, 0, 1).
        text += "    gl_TexCoord[" + N(stage) + "] = " +
                (set < texCount ? "vec4(v" + N(GlFixedInput_Tex0 + set) + ".xyz, 1.0)"
                                : std::string("vec4(0.0, 0.0, 0.0, 1.0)")) +
                ";\n";
    }
    text += "}\n";
    return text;
}

// The camera-space position and normal ("eye", "eyeNormal"): the blend of
// up to four world-view matrices (indexed: the view times the worlds the
// vertex names) by the vertex's weights, the last weight one minus the others.
std::string EyeSpace(const std::string& key)
{
    std::string text = "    vec4 position = vec4(v0.xyz, 1.0);\n";
    text += KeyAt(key, K_Normal) ? "    vec3 normal = v3;\n" : "    vec3 normal = vec3(0.0);\n";
    // A key byte of 0, meaning no blending, still emits one matrix.
    const uint32_t matrices = std::max(1u, KeyAt(key, K_BlendMatrices));
    const uint32_t weights = KeyAt(key, K_Weights);
    text += "    float weights[4];\n";
    text += "    float sum = 0.0;\n";
    // Emits matrices - 1 weights, with the last one 1 - sum; with 3 matrices and 1 weight, weights
    // are v1[0], 0.0 and 1 - v1[0].
    for (uint32_t i = 0; i + 1 < matrices; ++i)
    {
        text +=
            "    weights[" + N(i) + "] = " + (i < weights ? "v1[" + N(i) + "]" : std::string("0.0")) + ";\n";
        text += "    sum += weights[" + N(i) + "];\n";
    }
    text += "    weights[" + N(matrices - 1) + "] = 1.0 - sum;\n";
    text += "    vec4 eye = vec4(0.0);\n    vec3 eyeNormal = vec3(0.0);\n";
    for (uint32_t i = 0; i < matrices; ++i)
    {
        if (KeyAt(key, K_Indexed))
        {
            // The index is a float attribute rounded to the nearest int and scaled to a vec4
            // offset: index 2.0 gives k = 8. View times world here applies the world first, then
            // the view.
            text += "    {\n        int k = int(v2[" + N(i) + "] + 0.5) * 4;\n";
            text += "        mat4 wv = M(" + N(U_View) +
                    ") * mat4(u_World[k], u_World[k + 1], u_World[k + 2], u_World[k + 3]);\n";
        }
        else
            text += "    {\n        mat4 wv = M(" + N(U_WorldView + 4 * i) + ");\n";
        text += "        eye += weights[" + N(i) + "] * (wv * position);\n";
        // Normals go through NormalMatrix, the inverse transpose, so they stay perpendicular under
        // non-uniform scale.
        text += "        eyeNormal += weights[" + N(i) + "] * (NormalMatrix(wv) * normal);\n    }\n";
    }
    // A zero normal is left alone, since normalize of a zero vector is undefined.
    if (KeyAt(key, K_Normalize))
        text += "    if (dot(eyeNormal, eyeNormal) > 0.0) eyeNormal = normalize(eyeNormal);\n";
    return text;
}

// The lit colours: the material (or the vertex colour each source names)
// under the global ambient and up to eight lights, with specular highlights.
std::string Lighting()
{
    const std::string L = N(U_Lighting);
    std::string text = "    vec4 sources = u[" + N(U_Sources) + "];\n";
    // The exact float compares hold because GlFixedProgramState writes only 0, 1 or 2 into these
    // slots.
    text += "    vec4 diffuse = sources.x == 1.0 ? vertexDiffuse : sources.x == 2.0 ? vertexSpecular : u[" +
            N(U_Material) + "];\n";
    text += "    vec4 ambient = sources.y == 1.0 ? vertexDiffuse : sources.y == 2.0 ? vertexSpecular : u[" +
            N(U_Material + 1) + "];\n";
    text += "    vec4 specular = sources.z == 1.0 ? vertexDiffuse : sources.z == 2.0 ? vertexSpecular : u[" +
            N(U_Material + 2) + "];\n";
    text += "    vec4 emissive = sources.w == 1.0 ? vertexDiffuse : sources.w == 2.0 ? vertexSpecular : u[" +
            N(U_Material + 3) + "];\n";
    text += "    vec3 sumAmbient = u[" + N(U_Ambient) + "].rgb;\n";
    text += "    vec3 sumDiffuse = vec3(0.0);\n    vec3 sumSpecular = vec3(0.0);\n";
    // Without a local viewer (U_Lighting.z is 0) the eye direction is the constant -z; with one,
    // it is the normalised vector from the vertex to the camera origin.
    text += "    vec3 toEye = vec3(0.0, 0.0, -1.0);\n    if (u[" + L +
            "].z != 0.0)\n    {\n        toEye = -eye.xyz;\n"
            "        if (dot(toEye, toEye) > 0.0) toEye = normalize(toEye);\n    }\n";
    text += "    for (int i = 0; i < " + N(MaxLights) + "; ++i)\n    {\n";
    // The loop has a constant bound, and the light count in U_Lighting.w ends it early.
    text += "        if (float(i) >= u[" + L + "].w) break;\n";
    text += "        int li = " + N(U_Lights) + " + i * 6;\n";
    text += "        vec3 toLight = u[li + 1].xyz;\n        float attenuation = 1.0;\n";
    // Directional lights use the stored to-light direction with no attenuation; other lights take
    // theirs from the position and are skipped wholly past their range.
    text += "        if (u[li].w != " + N(RenderLight_Directional) + ".0)\n        {\n";
    text += "            toLight = u[li].xyz - eye.xyz;\n";
    text += "            float distance = length(toLight);\n";
    text += "            if (distance > u[li + 1].w) continue;\n";
    // Attenuation factors (1, 0.5, 0) at distance 2 give a divisor of 2 and an attenuation of 0.5;
    // a divisor of 0 or less gives 1.
    text += "            float divisor = u[li + 2].x + u[li + 2].y * distance + u[li + 2].z * distance * "
            "distance;\n";
    text += "            attenuation = divisor > 0.0 ? 1.0 / divisor : 1.0;\n";
    text += "            toLight = distance > 0.0 ? toLight / distance : toLight;\n        }\n";
    text += "        float lambert = max(0.0, dot(eyeNormal, toLight));\n";
    text += "        float specularTerm = 0.0;\n";
    text += "        if (u[" + L + "].y != 0.0 && lambert > 0.0)\n        {\n";
    // Blinn's halfway vector, raised to the material power in U_Lighting.x, and only on lit faces
    // when specular is enabled.
    text += "            vec3 halfway = toEye + toLight;\n";
    text += "            if (dot(halfway, halfway) > 0.0) halfway = normalize(halfway);\n";
    text += "            specularTerm = pow(max(0.0, dot(eyeNormal, halfway)), u[" + L + "].x);\n        }\n";
    // Each light's ambient is also attenuated and added to the global ambient.
    text += "        sumAmbient += attenuation * u[li + 5].rgb;\n";
    text += "        sumDiffuse += attenuation * u[li + 3].rgb * lambert;\n";
    text += "        sumSpecular += attenuation * u[li + 4].rgb * specularTerm;\n    }\n";
    // Colour is emissive + ambient * light ambient + diffuse * light diffuse, clamped, with alpha
    // from the diffuse source; the specular sum goes to the secondary colour.
    text += "    gl_FrontColor = vec4(clamp(emissive.rgb + ambient.rgb * sumAmbient + diffuse.rgb * "
            "sumDiffuse, "
            "0.0, 1.0), clamp(diffuse.a, 0.0, 1.0));\n";
    text += "    gl_FrontSecondaryColor = vec4(clamp(specular.rgb * sumSpecular, 0.0, 1.0), "
            "clamp(specular.a, 0.0, "
            "1.0));\n";
    return text;
}

// Fog: the vertex's factor as the coordinate 1 - factor, or the depth for
// table fog.
std::string Fog(const std::string& key)
{
    if (KeyAt(key, K_VertexFog))
    {
        const std::string F = N(U_Fog);
        std::string text =
            "    float fogDistance = u[" + N(U_Point) + "].x != 0.0 ? length(eye.xyz) : abs(eye.z);\n";
        text += "    vec4 fog = u[" + F + "];\n    float factor = 1.0;\n";
        // Linear fog with start 10, end 110 and distance 60 gives factor 0.5; when start equals
        // end, the factor steps from 1 to 0 at the end.
        text += "    if (fog.x == " + N(RenderFog_Linear) +
                ".0) factor = fog.z != fog.y ? (fog.z - fogDistance) / (fog.z - fog.y) : (fogDistance < "
                "fog.z ? 1.0 "
                ": 0.0);\n";
        // Density 0.1 at distance 10 gives exp(-1), about 0.37.
        text += "    else if (fog.x == " + N(RenderFog_Exp) + ".0) factor = exp(-fogDistance * fog.w);\n";
        text += "    else if (fog.x == " + N(RenderFog_Exp2) +
                ".0) factor = exp(-(fogDistance * fog.w) * (fogDistance * fog.w));\n";
        // The factor is stored as 1 - factor, the same encoding as the pre-transformed path.
        text += "    gl_FogFragCoord = 1.0 - clamp(factor, 0.0, 1.0);\n";
        return text;
    }
    if (KeyAt(key, K_TableFog))
        return "    gl_FogFragCoord = abs(eye.z);\n";
    return "    gl_FogFragCoord = 0.0;\n";
}

// Points: the vertex's size or the state's, scaled by the camera distance.
std::string PointSize(const std::string& pointSize)
{
    const std::string P = N(U_Point);
    const std::string S = N(U_PointScale);
    std::string text = "    float size = " + pointSize + ";\n";
    // With scaling on, height 480, size 1, A = 1 and B = C = 0 give 480. The max with 1e-30 keeps
    // the square root finite when A + Bd + Cd² is 0.
    text += "    if (u[" + S + "].w != 0.0)\n    {\n        float d = length(eye.xyz);\n";
    text += "        size = u[" + N(U_Viewport) + "].y * size * sqrt(1.0 / max(u[" + S + "].x + u[" + S +
            "].y * d + u[" + S + "].z * d * d, 1e-30));\n    }\n";
    text += "    gl_PointSize = clamp(size, u[" + P + "].z, u[" + P + "].w);\n";
    return text;
}

// A stage's texture coordinates: generated (normal, position, reflection)
// or the vertex's set, through the stage's matrix when it has a count,
// projected when asked.
std::string StageCoordinates(const std::string& key, uint32_t stage)
{
    const uint32_t generate = KeyAt(key, K_StageGenerate + stage);
    const uint32_t set = KeyAt(key, K_StageSet + stage);
    // Generated coordinates count as three-dimensional.
    uint32_t dimension = 3;
    std::string coord;
    switch (generate)
    {
    case 1:
        coord = "vec4(eyeNormal, 1.0)";
        break;
    case 2:
        coord = "vec4(eye.xyz, 1.0)";
        break;
    case 3:
        coord = "vec4(reflection, 1.0)";
        break;
    default:
    {
        const std::string v = "v" + N(GlFixedInput_Tex0 + set);
        // A set the layout lacks gets dimension 0, and so the shape (1, 0, 0, 0).
        dimension = set < KeyAt(key, K_TexCount) ? KeyAt(key, K_TexDimension + set) : 0;
        // The first missing coordinate is 1, the others 0.
        static const char* const shapes[] = {"vec4(1.0, 0.0, 0.0, 0.0)", "vec4(%.x, 1.0, 0.0, 0.0)",
                                             "vec4(%.xy, 1.0, 0.0)", "vec4(%.xyz, 1.0)", "%"};
        // Dimension 2 yields "vec4(v.xy, 1.0, 0.0)" once the placeholder is replaced by the
        // attribute name; dimension 4 or more uses the attribute whole.
        coord = shapes[std::min(dimension, 4u)];
        for (size_t p = coord.find('%'); p != std::string::npos; p = coord.find('%'))
            coord.replace(p, 1, v);
        break;
    }
    }
    const uint32_t count = KeyAt(key, K_StageCount + stage);
    const std::string t = "gl_TexCoord[" + N(stage) + "]";
    // Without a texture matrix the coordinates pass through, with components past the dimension
    // zeroed and w set to 1.
    if (count < 1 || count > 4)
    {
        std::string text = "    {\n        vec4 c = " + coord + ";\n";
        text += "        " + t + " = vec4(c.x, " + (dimension >= 2 ? "c.y" : "0.0") + ", " +
                (dimension >= 3 ? "c.z" : "0.0") + ", 1.0);\n    }\n";
        return text;
    }
    // With count n, the coordinates go through the stage's matrix; the first n are kept and the
    // rest stay (0, 0, 0, 1).
    std::string text = "    {\n        vec4 c = M(" + N(U_Texture + 4 * stage) + ") * " + coord + ";\n";
    text += "        vec4 t = vec4(0.0, 0.0, 0.0, 1.0);\n";
    for (uint32_t k = 0; k < count; ++k)
        text += "        t[" + N(k) + "] = c[" + N(k) + "];\n";
    // Projected: the last coordinate divides the others.
    if (KeyAt(key, K_StageProjected + stage) && count >= 2)
    {
        text += "        t.w = c[" + N(count - 1) + "];\n";
        if (count < 4)
            text += "        t[" + N(count - 1) + "] = 0.0;\n";
    }
    text += "        " + t + " = t;\n    }\n";
    return text;
}

// The texture coordinates of every stage, with the reflection vector first
// when a stage generates it.
std::string TextureCoordinates(const std::string& key)
{
    std::string text;
    bool usesReflection = false;
    for (uint32_t stage = 0; stage < RenderPipelineStages; ++stage)
        usesReflection |= KeyAt(key, K_StageGenerate + stage) == 3;
    if (usesReflection)
    {
        // The reflection vector is computed once for all stages. The incident vector is the
        // normalised eye position with a local viewer and +z otherwise, reflected about the
        // normal.
        text += "    vec3 incident = u[" + N(U_Lighting) +
                "].z != 0.0 && dot(eye.xyz, eye.xyz) > 0.0 ? "
                "normalize(eye.xyz) : vec3(0.0, 0.0, 1.0);\n";
        text += "    vec3 reflection = incident - 2.0 * dot(eyeNormal, incident) * eyeNormal;\n";
    }
    for (uint32_t stage = 0; stage < RenderPipelineStages; ++stage)
        text += StageCoordinates(key, stage);
    return text;
}
} // namespace

std::string GlFixedProgramText(const std::string& key)
{
    std::string text = InputDeclarations(key);
    // Missing vertex colours default to opaque white diffuse and zero specular; a missing point
    // size reads the state's U_Point.y.
    const std::string diffuse = KeyAt(key, K_Diffuse) ? "v5" : "vec4(1.0)";
    const std::string specular = KeyAt(key, K_Specular) ? "v6" : "vec4(0.0)";
    const std::string pointSize = KeyAt(key, K_PointSize) ? "v4" : "u[" + N(U_Point) + "].y";
    // The pre-transformed path has no eye space, lighting or texture matrices.
    if (KeyAt(key, K_Transformed) != 0)
        return text + TransformedMain(key, diffuse, specular, pointSize);

    // The inverse transpose of a matrix's upper 3 x 3 (itself when singular).
    text += "mat3 NormalMatrix(mat4 m)\n{\n"
            "    vec3 a0 = m[0].xyz;\n    vec3 a1 = m[1].xyz;\n    vec3 a2 = m[2].xyz;\n"
            "    float det = dot(a0, cross(a1, a2));\n"
            "    if (abs(det) < 1e-20) return mat3(a0, a1, a2);\n"
            "    return mat3(cross(a1, a2), cross(a2, a0), cross(a0, a1)) / det;\n}\n";
    text += "void main()\n{\n";
    text += EyeSpace(key);
    text += "    vec4 vertexDiffuse = " + diffuse + ";\n    vec4 vertexSpecular = " + specular + ";\n";
    if (KeyAt(key, K_Lighting))
        text += Lighting();
    else
        text += "    gl_FrontColor = vertexDiffuse;\n    gl_FrontSecondaryColor = vertexSpecular;\n";
    text += Fog(key);
    text += PointSize(pointSize);
    text += TextureCoordinates(key);
    // Projection, with Direct3D's pixel centres and rows top-down.
    text += "    vec4 clip = M(" + N(U_Projection) + ") * eye;\n";
    text += "    vec4 vp = u[" + N(U_Viewport) + "];\n";
    // clip.w * vp.z shifts x by 1/width in NDC, half a pixel since NDC spans 2 over the width; y
    // is negated.
    text += "    gl_Position = vec4(clip.x + clip.w * vp.z, -clip.y + clip.w * vp.w, clip.z, clip.w);\n";
    // User clip planes are kept in camera space.
    text += "    gl_ClipVertex = eye;\n";
    text += "}\n";
    return text;
}

void GlFixedProgramState(const SRecordedState& state, const SRenderVertexLayout& layout, float viewportWidth,
                         float viewportHeight, float pointMin, float pointMax, std::vector<float>& out)
{
    // Zeroing the whole array leaves unused world-view matrices, lights and other unwritten slots
    // at 0.
    out.assign(static_cast<size_t>(GlFixedStateVectors) * 4, 0.0f);
    const auto& rs = state.m_RenderStates;
    // The reciprocals feed the half-pixel offset in the position.
    Put(out, U_Viewport, viewportWidth, viewportHeight, 1.0f / viewportWidth, 1.0f / viewportHeight);
    Put(out, U_Point, rs[RenderState_RangeFogEnable] != 0 ? 1.0f : 0.0f,
        FloatState(state, RenderState_PointSize), pointMin, pointMax);
    // Pre-transformed programs read only the viewport and point slots.
    if (layout.m_IsTransformed)
        return;
    const float* view = Transform(state, RenderTransform_View);
    const uint32_t matrices = RenderBlendMatrixCount(state, layout);
    // One world x view product per blend matrix, in row-vector order, at four vectors apart.
    for (uint32_t i = 0; i < matrices; ++i)
    {
        float worldView[16];
        RenderMatrixMultiply(Transform(state, RenderTransformWorld(i)), view, worldView);
        PutMatrix(out, U_WorldView + 4 * i, worldView);
    }
    PutMatrix(out, U_View, view);
    PutMatrix(out, U_Projection, Transform(state, RenderTransform_Projection));
    PutArgb(out, U_Ambient, rs[RenderState_Ambient]);
    const SRenderMaterial& m = state.m_Material;
    PutColor(out, U_Material, m.m_Diffuse);
    PutColor(out, U_Material + 1, m.m_Ambient);
    PutColor(out, U_Material + 2, m.m_Specular);
    PutColor(out, U_Material + 3, m.m_Emissive);
    // Material sources: 0 the material, 1 the vertex diffuse, 2 the vertex specular.
    const bool colorVertex = rs[RenderState_ColorVertex] != 0;
    // With ColorVertex off, every source is the material; a vertex colour that is named but absent
    // from the layout also falls back to the material.
    auto source = [&](uint32_t renderState)
    {
        const uint32_t from = colorVertex ? rs[renderState] : RenderMcs_Material;
        if (from == RenderMcs_Color1 && layout.m_Diffuse >= 0)
            return 1.0f;
        if (from == RenderMcs_Color2 && layout.m_Specular >= 0)
            return 2.0f;
        return 0.0f;
    };
    Put(out, U_Sources, source(RenderState_DiffuseMaterialSource), source(RenderState_AmbientMaterialSource),
        source(RenderState_SpecularMaterialSource), source(RenderState_EmissiveMaterialSource));
    // The vertex fog mode is stored as a number that the shader compares against the RenderFog
    // constants.
    Put(out, U_Fog, static_cast<float>(rs[RenderState_FogVertexMode]),
        FloatState(state, RenderState_FogStart), FloatState(state, RenderState_FogEnd),
        FloatState(state, RenderState_FogDensity));
    Put(out, U_PointScale, FloatState(state, RenderState_PointScaleA),
        FloatState(state, RenderState_PointScaleB), FloatState(state, RenderState_PointScaleC),
        rs[RenderState_PointScaleEnable] != 0 ? 1.0f : 0.0f);
    uint32_t lights = 0;
    // Disabled lights and enabled indices with no light data are skipped; once 8 are packed, the
    // rest are passed over.
    for (const auto& [index, enabled] : state.m_LightEnabled)
    {
        auto it = state.m_Lights.find(index);
        if (!enabled || it == state.m_Lights.end() || lights == MaxLights)
            continue;
        const SRenderLight& l = it->second;
        // In camera space; directions turn with the view's rotation and point towards the light.
        const float position[4] = {l.m_Position.x, l.m_Position.y, l.m_Position.z, 1.0f};
        // w = 0 so that the view's translation does not move a direction.
        const float direction[4] = {-l.m_Direction.x, -l.m_Direction.y, -l.m_Direction.z, 0.0f};
        float eye[4];
        float toLight[4];
        for (int j = 0; j < 4; ++j)
        {
            // Row vector times view: eye[j] = sum over i of p[i] * view[i * 4 + j].
            eye[j] =
                position[0] * view[j] + position[1] * view[4 + j] + position[2] * view[8 + j] + view[12 + j];
            toLight[j] = direction[0] * view[j] + direction[1] * view[4 + j] + direction[2] * view[8 + j];
        }
        const float length =
            std::sqrt(toLight[0] * toLight[0] + toLight[1] * toLight[1] + toLight[2] * toLight[2]);
        // A zero-length direction is left unnormalised.
        if (length > 0.0f)
            for (int j = 0; j < 3; ++j)
                toLight[j] /= length;
        const uint32_t at = U_Lights + 6 * lights;
        Put(out, at, eye[0], eye[1], eye[2], static_cast<float>(l.m_Type));
        Put(out, at + 1, toLight[0], toLight[1], toLight[2], l.m_Range);
        Put(out, at + 2, l.m_Attenuation0, l.m_Attenuation1, l.m_Attenuation2, 0.0f);
        PutColor(out, at + 3, l.m_Diffuse);
        PutColor(out, at + 4, l.m_Specular);
        PutColor(out, at + 5, l.m_Ambient);
        ++lights;
    }
    // Written after the loop, so the count is the number of lights actually packed, or 0 with
    // lighting off.
    Put(out, U_Lighting, m.m_Power, rs[RenderState_SpecularEnable] != 0 ? 1.0f : 0.0f,
        rs[RenderState_LocalViewer] != 0 ? 1.0f : 0.0f,
        rs[RenderState_Lighting] != 0 ? static_cast<float>(lights) : 0.0f);
    // All eight texture matrices are written whatever the stages' counts.
    for (uint32_t stage = 0; stage < RenderPipelineStages; ++stage)
        PutMatrix(out, U_Texture + 4 * stage, Transform(state, RenderTransform_Texture0 + stage));
}

void GlFixedProgramWorlds(const SRecordedState& state, std::vector<float>& out)
{
    // Every one of the 256 slots starts as the identity, so indices with no world transform
    // recorded blend with the identity.
    out.resize(static_cast<size_t>(GlFixedWorldVectors) * 4);
    for (uint32_t i = 0; i < 256; ++i)
        PutMatrix(out, 4 * i, Identity);
    // m_Transforms is ordered by key, so starting at lower_bound visits the world transforms in
    // index order and stops at the first key past world 255.
    for (auto it = state.m_Transforms.lower_bound(RenderTransformWorld(0));
         it != state.m_Transforms.end() && it->first < RenderTransformWorld(256); ++it)
        PutMatrix(out, 4 * (it->first - RenderTransformWorld(0)), it->second.m);
}
