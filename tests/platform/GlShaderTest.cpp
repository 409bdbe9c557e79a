// Pictures drawn with vertex and pixel shaders on the OpenGL backend: each
// side alone beside the fixed-function other side and both together,
// constants changing between draws, declarations loading constants, cube
// textures in pixel programs and the ps.1.x result modifiers, compared with
// what Direct3D's formulas give at each pixel centre.
#include "GlTestHarness.h"

#include "platform/render/RenderReport.h"
#include "platform/render/ShaderAssembler.h"
#include "platform/render/ShaderTokens.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Opaque black in the ARGB layout that Pack and ShaderChannel use, with alpha in the top byte.
constexpr uint32_t Black = 0xFF000000;

// Copies the assembler's output out of its blobs, so the words stay valid after the blob
// references go out of scope.
struct SGlAssembled
{
    // The program's token words, passed straight to CreateVertexShader or CreatePixelShader.
    std::vector<uint32_t> m_Function;
    // Declaration appends these words ahead of its own ShaderDecl_End, so they are loaded with the
    // declaration when the shader is set.
    std::vector<uint32_t> m_Constants; // without an end word
};

// Assembles the text and records a failure together with the source and the assembler's error
// text. It uses EXPECT rather than ASSERT, so a failed assembly still returns, and any blob that
// did not come back leaves its vector empty.
SGlAssembled AssembleForGl(const char* text)
{
    CRenderRef<CRenderBlob> constants;
    CRenderRef<CRenderBlob> tokens;
    CRenderRef<CRenderBlob> errors;
    const RenderResult result =
        AssembleShader(text, static_cast<uint32_t>(std::strlen(text)), 0, &constants, &tokens, &errors);
    EXPECT_EQ(result, RenderOk) << text
                                << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    SGlAssembled out;
    if (tokens)
        out.m_Function.assign(tokens->GetWords(), tokens->GetWords() + tokens->GetBufferSize() / 4);
    if (constants)
        out.m_Constants.assign(constants->GetWords(), constants->GetWords() + constants->GetBufferSize() / 4);
    return out;
}

// A vertex of position (v0, FLOAT3) and diffuse colour (v5, D3DCOLOR).
struct SColorVertex
{
    float m_X, m_Y, m_Z;
    uint32_t m_Diffuse;
};

// Shifting binds tighter than |, so the type is moved into its field before the OR. The low number
// is the input register: 0 here is v0, and 5 in DeclDiffuse is v5, which the programs read with
// mov oD0, v5.
constexpr uint32_t DeclPosition = ShaderDecl_Register | ShaderDeclType_Float3 << ShaderDecl_TypeShift | 0;
constexpr uint32_t DeclDiffuse = ShaderDecl_Register | ShaderDeclType_Color << ShaderDecl_TypeShift | 5;

// Builds a single-stream declaration: the stream token, the register tokens in the order given,
// any constant words, then one end token.
std::vector<uint32_t> Declaration(std::initializer_list<uint32_t> registers,
                                  const std::vector<uint32_t>& constants = {})
{
    std::vector<uint32_t> words{ShaderDecl_Stream};
    words.insert(words.end(), registers);
    words.insert(words.end(), constants.begin(), constants.end());
    words.push_back(ShaderDecl_End);
    return words;
}

// The quad covering the pixels [x0, x1) x [y0, y1) of a w x h target, its
// corners half a pixel outside the outer pixel centres, in clip space.
std::vector<SColorVertex> ClipQuad(int x0, int y0, int x1, int y1, uint32_t w, uint32_t h, uint32_t color)
{
    // Maps a pixel coordinate to clip x, where x = 0 gives -1 and x = w gives +1. Pixel centres
    // fall on whole numbers, so shifting the edges by -0.5 puts them halfway between centres.
    auto cx = [w](float x) { return 2.0f * x / static_cast<float>(w) - 1.0f; };
    auto cy = [h](float y) { return 1.0f - 2.0f * y / static_cast<float>(h); };
    // Worked example for x0 = 0, x1 = 2, w = 8: l = 2*(-0.5)/8 - 1 = -1.125 and r = 2*1.5/8 - 1 =
    // -0.625, so only the centres of pixels 0 and 1 lie inside. cy flips the axis, so row 0 is at
    // the top.
    const float l = cx(x0 - 0.5f), r = cx(x1 - 0.5f), t = cy(y0 - 0.5f), b = cy(y1 - 0.5f);
    // Two triangles share the diagonal from right-top to left-bottom, all at depth 0.5. The tests
    // that use this turn culling off, so the winding does not matter.
    return {{l, t, 0.5f, color}, {r, t, 0.5f, color}, {l, b, 0.5f, color},
            {r, t, 0.5f, color}, {r, b, 0.5f, color}, {l, b, 0.5f, color}};
}

// Takes the picture by value and returns the painted copy, so callers reassign the result. The
// rectangle is half-open: x1 and y1 are not painted.
SGlPicture Rectangle(SGlPicture picture, int x0, int y0, int x1, int y1, uint32_t color)
{
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            picture.Set(static_cast<uint32_t>(x), static_cast<uint32_t>(y), color);
    return picture;
}

// The rows of a translation by (tx, ty) in clip space, as m4x4 reads them.
void SetTranslation(CRenderDevice& device, uint32_t first, float tx, float ty)
{
    // m4x4 takes the dot product of v0 with each of four consecutive constants. Putting tx and ty
    // in the w column of the first two rows adds them to x and y, because a FLOAT3 input has w =
    // 1.
    const float rows[16] = {1, 0, 0, tx, 0, 1, 0, ty, 0, 0, 1, 0, 0, 0, 0, 1};
    device.SetVertexShaderConstant(first, rows, 4);
}

// Extracts one 8-bit channel of an ARGB colour: shift 16 for red, 8 for green, 0 for blue and 24
// for alpha.
uint8_t ShaderChannel(uint32_t color, int shift)
{
    return static_cast<uint8_t>((color >> shift) & 0xFF);
}

uint32_t Pack(float r, float g, float b, float a)
{
    auto byte = [](float v)
    { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Float render states such as the point sizes are passed as a 32-bit word holding the float's bit
// pattern. memcpy reads that pattern without a type-punning cast.
uint32_t FloatBitsOf(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The transform program shared by several tests: the position is multiplied by c4..c7 and the
// diffuse colour is passed through unchanged.
const char* const TransformText = "vs.1.1\n"
                                  "m4x4 oPos, v0, c4\n"
                                  "mov oD0, v5\n";
} // namespace

// Draws one quad three times within a single scene, rewriting c4..c7 before each draw, and checks
// that every draw used the constants current at that moment. It then checks that a deleted shader
// handle can no longer draw.
TEST(GlShaderTest, VertexProgramTransformsByConstantsThatChangeBetweenDraws)
{
    GL_TEST_SYSTEM(system);
    CRenderRef<CRenderDevice> device = GlTestDevice(system, GlTestParameters(8, 8));
    ASSERT_TRUE(device);
    const SGlAssembled program = AssembleForGl(TransformText);
    const std::vector<uint32_t> declaration = Declaration({DeclPosition, DeclDiffuse});
    uint32_t shader = 0;
    ASSERT_EQ(device->CreateVertexShader(declaration.data(), program.m_Function.data(), shader, 0), RenderOk);
    ASSERT_EQ(device->SetVertexShader(shader), RenderOk);
    // With culling off, the quads' winding cannot hide them. With lighting off, the vertex colour
    // reaches the pixels as written.
    device->SetRenderState(RenderState_CullMode, RenderCull_None);
    device->SetRenderState(RenderState_Lighting, 0);
    uint32_t passes = 0;
    // Only the result is checked; the number of passes it reports is not examined.
    EXPECT_EQ(device->ValidateDevice(passes), RenderOk);

    device->Clear(0, nullptr, RenderClear_Target, kGlBlue, 1.0f, 0);
    device->BeginScene();
    // On the 8x8 target this quad covers columns 0..1 and rows 0..2.
    const std::vector<SColorVertex> red = ClipQuad(0, 0, 2, 3, 8, 8, kGlRed);
    const std::vector<SColorVertex> green = ClipQuad(0, 0, 2, 3, 8, 8, kGlGreen);
    // The same quad three times: in place, moved right by 4 pixels, then down by 4.
    SetTranslation(*device, 4, 0.0f, 0.0f);
    EXPECT_EQ(device->DrawPrimitiveUP(RenderPrim_TriangleList, 2, red.data(), sizeof(SColorVertex)),
              RenderOk);
    // One clip unit is w/2 = 4 pixels on an 8-wide target, so tx = 1 moves the quad to columns
    // 4..5.
    SetTranslation(*device, 4, 1.0f, 0.0f);
    EXPECT_EQ(device->DrawPrimitiveUP(RenderPrim_TriangleList, 2, green.data(), sizeof(SColorVertex)),
              RenderOk);
    // Clip y grows upward, so ty = -1 moves the quad four rows down, to rows 4..6, as the third
    // Rectangle call below expects.
    SetTranslation(*device, 4, 1.0f, -1.0f);
    EXPECT_EQ(device->DrawPrimitiveUP(RenderPrim_TriangleList, 2, red.data(), sizeof(SColorVertex)),
              RenderOk);
    device->EndScene();
    SGlPicture expected = Rectangle(SGlPicture(8, 8, kGlBlue), 0, 0, 2, 3, kGlRed);
    expected = Rectangle(expected, 4, 0, 6, 3, kGlGreen);
    expected = Rectangle(expected, 4, 4, 6, 7, kGlRed);
    EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device), expected, "vs-constants"));

    // Deleted, the shader no longer draws.
    EXPECT_EQ(device->DeleteVertexShader(shader), RenderOk);
    // Drawing after the delete must fail rather than draw with the freed program. The scene has
    // already ended, and the picture was read back before this draw.
    EXPECT_NE(device->DrawPrimitiveUP(RenderPrim_TriangleList, 2, red.data(), sizeof(SColorVertex)),
              RenderOk);
}

// Checks that a constant defined in the program and carried by the declaration overwrites a value
// set earlier, once SetVertexShader is called. Also checks that indexed user-pointer draws fetch
// the right vertices and refuse out-of-range indices.
TEST(GlShaderTest, DeclarationConstantsLoadWhenTheShaderIsSetAndIndexedDrawsReadTheirVertices)
{
    GL_TEST_SYSTEM(system);
    CRenderRef<CRenderDevice> device = GlTestDevice(system, GlTestParameters(8, 8));
    ASSERT_TRUE(device);
    // The colour comes from c1, defined by the program's def line, and the
    // translation by c4..c7 set afterwards.
    const SGlAssembled program = AssembleForGl("vs.1.1\n"
                                               "def c1, 0.0, 1.0, 0.0, 1.0\n"
                                               "m4x4 oPos, v0, c4\n"
                                               "mov oD0, c1\n");
    // Without constant words, the declaration would load nothing, and c1 would keep the stale red
    // set below.
    ASSERT_FALSE(program.m_Constants.empty());
    const std::vector<uint32_t> declaration = Declaration({DeclPosition, DeclDiffuse}, program.m_Constants);
    uint32_t shader = 0;
    ASSERT_EQ(device->CreateVertexShader(declaration.data(), program.m_Function.data(), shader, 0), RenderOk);
    // c1 is set to red before the shader is bound. Since the expected picture is green, binding
    // the shader must load the declaration's c1 over this value.
    const float stale[4] = {1, 0, 0, 1};
    device->SetVertexShaderConstant(1, stale, 1);
    ASSERT_EQ(device->SetVertexShader(shader), RenderOk);
    // The identity translation goes into c4..c7 after binding, and the declaration's constants
    // only touch c1, so nothing overwrites it.
    SetTranslation(*device, 4, 0.0f, 0.0f);
    device->SetRenderState(RenderState_CullMode, RenderCull_None);

    // The vertex colour is red, but the program writes c1 to oD0, so the red must not appear.
    const std::vector<SColorVertex> quad = ClipQuad(1, 1, 7, 5, 8, 8, kGlRed);
    // Keeps the four distinct corners: quad[0] left-top, quad[1] right-top, quad[2] left-bottom
    // and quad[4] right-bottom. The indices 0,1,2 and 1,3,2 rebuild the same two triangles.
    const SColorVertex corners[4] = {quad[0], quad[1], quad[2], quad[4]};
    const uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
    device->Clear(0, nullptr, RenderClear_Target, kGlBlue, 1.0f, 0);
    device->BeginScene();
    // The call passes minimum index 0, 4 vertices and 2 triangles, with 16-bit indices into
    // corners.
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(RenderPrim_TriangleList, 0, 4, 2, indices, RenderFormat_Index16,
                                             corners, sizeof(SColorVertex)),
              RenderOk);
    // An index past the vertices refuses the draw.
    const uint16_t beyond[3] = {0, 1, 9};
    // Index 9 lies past the 4 corners, so the draw must return InvalidCall. Because the expected
    // picture holds only the green rectangle, the refused draw must also leave nothing behind.
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(RenderPrim_TriangleList, 0, 4, 1, beyond, RenderFormat_Index16,
                                             corners, sizeof(SColorVertex)),
              RenderErr_InvalidCall);
    device->EndScene();
    EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device),
                              Rectangle(SGlPicture(8, 8, kGlBlue), 1, 1, 7, 5, kGlGreen),
                              "vs-declaration-constants"));
}

// With a declaration and a null program, vertices go through the fixed-function pipeline. The
// declaration still has to list its registers in an accepted order.
TEST(GlShaderTest, DeclarationWithoutProgramDrawsThroughTheFixedFunctionPipeline)
{
    GL_TEST_SYSTEM(system);
    CRenderRef<CRenderDevice> device = GlTestDevice(system, GlTestParameters(8, 8));
    ASSERT_TRUE(device);
    // Diffuse declared before the position's register reads from its own offset.
    struct SVertex
    {
        uint32_t m_Diffuse;
        float m_X, m_Y, m_Z;
    };
    // The diffuse register is listed before the position register; creating a shader from this
    // declaration is expected to fail with InvalidCall.
    const std::vector<uint32_t> swapped = {ShaderDecl_Stream, DeclDiffuse, DeclPosition, ShaderDecl_End};
    uint32_t refused = 0;
    EXPECT_EQ(device->CreateVertexShader(swapped.data(), nullptr, refused, 0), RenderErr_InvalidCall);

    const std::vector<uint32_t> declaration = Declaration({DeclPosition, DeclDiffuse});
    uint32_t shader = 0;
    // A null function pointer means no vertex program, so only the declaration describes the
    // vertex layout.
    ASSERT_EQ(device->CreateVertexShader(declaration.data(), nullptr, shader, 0), RenderOk);
    ASSERT_EQ(device->SetVertexShader(shader), RenderOk);
    device->SetRenderState(RenderState_CullMode, RenderCull_None);
    device->SetRenderState(RenderState_Lighting, 0);
    // Identity transforms: camera space is clip space.
    device->Clear(0, nullptr, RenderClear_Target, kGlBlue, 1.0f, 0);
    device->BeginScene();
    // Spans columns 2..5 and rows 2..7. y1 equals h, so the quad reaches the bottom edge.
    const std::vector<SColorVertex> quad = ClipQuad(2, 2, 6, 8, 8, 8, kGlRed);
    EXPECT_EQ(device->DrawPrimitiveUP(RenderPrim_TriangleList, 2, quad.data(), sizeof(SColorVertex)),
              RenderOk);
    device->EndScene();
    EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device),
                              Rectangle(SGlPicture(8, 8, kGlBlue), 2, 2, 6, 8, kGlRed),
                              "declaration-fixed-function"));
}

// For each pixel program, computes the expected colour at every pixel from the texel, the diffuse
// colour and c0, using the per-channel formula in each case. It then checks that a constant
// changed between two draws of one program reaches the second draw.
TEST(GlShaderTest, PixelProgramsModulateTextureAndConstantsWithTheResultModifiers)
{
    GL_TEST_SYSTEM(system);
    CRenderRef<CRenderDevice> device = GlTestDevice(system, GlTestParameters(4, 4));
    ASSERT_TRUE(device);
    uint32_t texels[16];
    for (uint32_t i = 0; i < 16; ++i)
        texels[i] = (0x30 + i * 12) << 24 | (i * 16) << 16 | (255 - i * 16) << 8 | (0x40 + i * 8);
    CRenderRef<CRenderTexture> texture = GlColorTexture(*device, texels);
    ASSERT_TRUE(texture);
    device->SetTexture(0, texture.Get());
    // Point filtering makes each pixel take a single texel. The expected picture assumes texel i
    // reaches pixel (i % 4, i / 4).
    device->SetTextureStageState(0, RenderStage_MinFilter, RenderFilter_Point);
    device->SetTextureStageState(0, RenderStage_MagFilter, RenderFilter_Point);
    device->SetRenderState(RenderState_CullMode, RenderCull_None);
    // In ARGB this is alpha 0xC0, red 0x80, green 0x40 and blue 0x20.
    const uint32_t diffuse = 0xC0804020;
    // Indexed by channel k in r, g, b, a order, the same order the expected-colour loop uses.
    const float constant[4] = {0.75f, 0.5f, 0.25f, 1.0f};
    ASSERT_EQ(device->SetPixelShaderConstant(0, constant, 1), RenderOk);

    // Each channel k (r, g, b, a) from the texel t, the diffuse colour v and c0.
    using FColor = std::function<float(float t, float v, float c, int k)>;
    struct SCase
    {
        const char* m_Name;
        const char* m_Text;
        FColor m_Color;
    };
    const SCase cases[] = {
        {"modulate", "ps.1.1\ntex t0\nmul r0, t0, v0\n", [](float t, float v, float, int) { return t * v; }},
        {"constant", "ps.1.1\ntex t0\nmul r0, t0, c0\n", [](float t, float, float c, int) { return t * c; }},
        // mul_x4 of the signed texel by c1, held within -1..1, then 0..1 as the
        // colour; the co-issued alpha halves its sum and saturates.
        {"modifiers",
         "ps.1.1\ndef c1, 0.25, 0.125, 0.0625, 0.5\ntex t0\nmul_x4 r0.rgb, t0_bx2, c1\n"
         "+add_d2_sat r0.a, v0, 1-c0\n",
         [](float t, float v, float c, int k)
         {
             const float defined[3] = {0.25f, 0.125f, 0.0625f};
             // The co-issued alpha line computes (v.a + (1 - c0.a)) / 2 and saturates it. With v.a
             // = 192/255 and c0.a = 1 the result is about 0.376, which packs to 96.
             if (k == 3)
                 return std::clamp((v + (1.0f - c)) * 0.5f, 0.0f, 1.0f);
             // _bx2 gives 2t - 1, and the result is multiplied by c1 and by 4. It is kept within
             // -1..1 and then clamped to 0..1 for the colour. For red with i = 15: t = 240/255, so
             // (2t - 1) * 0.25 * 4 ≈ 0.882, which packs to 225; for i = 0 the value is -1, which
             // gives 0.
             return std::clamp(std::clamp((2.0f * t - 1.0f) * defined[k] * 4.0f, -1.0f, 1.0f), 0.0f, 1.0f);
         }},
    };
    for (const SCase& c : cases)
    {
        const SGlAssembled program = AssembleForGl(c.m_Text);
        uint32_t shader = 0;
        ASSERT_EQ(device->CreatePixelShader(program.m_Function.data(), shader), RenderOk) << c.m_Name;
        ASSERT_EQ(device->SetPixelShader(shader), RenderOk);
        uint32_t passes = 0;
        EXPECT_EQ(device->ValidateDevice(passes), RenderOk);
        device->Clear(0, nullptr, RenderClear_Target, Black, 1.0f, 0);
        device->BeginScene();
        // The quad runs from -0.5 to 3.5, so its edges lie halfway outside the outer pixel centres
        // and it covers all 16 pixels of the 4x4 target.
        EXPECT_EQ(GlDrawQuad(*device, -0.5f, -0.5f, 3.5f, 3.5f, diffuse), RenderOk) << c.m_Name;
        device->EndScene();
        SGlPicture expected(4, 4);
        for (uint32_t i = 0; i < 16; ++i)
        {
            float out[4];
            const int shifts[4] = {16, 8, 0, 24}; // r g b a
            for (int k = 0; k < 4; ++k)
            {
                // Bytes are divided by 255 so that the case formulas work in 0..1, as the pixel
                // program does.
                out[k] = c.m_Color(ShaderChannel(texels[i], shifts[k]) / 255.0f,
                                   ShaderChannel(diffuse, shifts[k]) / 255.0f, constant[k], k);
            }
            expected.Set(i % 4, i / 4, Pack(out[0], out[1], out[2], out[3]));
        }
        EXPECT_TRUE(
            GlSamePicture(GlReadBackBuffer(*device), expected, std::string("ps-") + c.m_Name, 2, 0, true));
        // The program is unbound before it is deleted, so it is no longer the current pixel
        // shader.
        device->SetPixelShader(0);
        EXPECT_EQ(device->DeletePixelShader(shader), RenderOk);
    }

    // Constants changed between two draws of one program reach the second.
    const SGlAssembled program = AssembleForGl("ps.1.1\nmov r0, c0\n");
    uint32_t shader = 0;
    ASSERT_EQ(device->CreatePixelShader(program.m_Function.data(), shader), RenderOk);
    device->SetPixelShader(shader);
    device->Clear(0, nullptr, RenderClear_Target, Black, 1.0f, 0);
    device->BeginScene();
    // Covers columns 0..1 using the first c0.
    GlDrawQuad(*device, -0.5f, -0.5f, 1.5f, 3.5f, diffuse);
    const float second[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    // c0 is changed inside the same scene, between the two draws.
    device->SetPixelShaderConstant(0, second, 1);
    GlDrawQuad(*device, 1.5f, -0.5f, 3.5f, 3.5f, diffuse);
    device->EndScene();
    // Pack(0.75, 0.5, 0.25, 1) gives red 191, green 128 and blue 64, with full alpha.
    SGlPicture expected = Rectangle(SGlPicture(4, 4), 0, 0, 2, 4, Pack(0.75f, 0.5f, 0.25f, 1.0f));
    expected = Rectangle(expected, 2, 0, 4, 4, kGlGreen);
    EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device), expected, "ps-constants-between-draws", 2, 0, true));
}

// Runs a vertex program that feeds a direction to a pixel program sampling a cube texture, one
// quad per direction, and checks the face colour each quad receives.
TEST(GlShaderTest, VertexAndPixelProgramsTogetherAndCubeTexturesInPixelPrograms)
{
    GL_TEST_SYSTEM(system);
    CRenderRef<CRenderDevice> device = GlTestDevice(system, GlTestParameters(4, 4));
    ASSERT_TRUE(device);
    // A cube texture, one colour a face: +X, -X, +Y, -Y, +Z, -Z.
    const uint32_t faces[6] = {kGlRed, kGlGreen, kGlBlue, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    CRenderRef<CRenderCubeTexture> cube;
    // A 2x2 cube with one level, in A8R8G8B8 format.
    ASSERT_EQ(device->CreateCubeTexture(2, 1, 0, RenderFormat_A8R8G8B8, RenderPool_Managed, cube), RenderOk);
    for (uint32_t face = 0; face < 6; ++face)
    {
        SRenderLockedRect locked{};
        ASSERT_EQ(cube->LockRect(face, 0, locked, nullptr, 0), RenderOk);
        for (uint32_t y = 0; y < 2; ++y)
            for (uint32_t x = 0; x < 2; ++x)
                std::memcpy(static_cast<uint8_t*>(locked.m_Bits) + y * locked.m_Pitch + x * 4, &faces[face],
                            4);
        cube->UnlockRect(face, 0);
    }
    device->SetTexture(0, cube.Get());
    device->SetRenderState(RenderState_CullMode, RenderCull_None);

    // The vertex program writes the direction of each quad into oT0.
    const SGlAssembled vertex = AssembleForGl("vs.1.1\nm4x4 oPos, v0, c4\nmov oT0, c0\n");
    const std::vector<uint32_t> declaration = Declaration({DeclPosition, DeclDiffuse});
    uint32_t vs = 0;
    ASSERT_EQ(device->CreateVertexShader(declaration.data(), vertex.m_Function.data(), vs, 0), RenderOk);
    const SGlAssembled pixel = AssembleForGl("ps.1.1\ntex t0\nmov r0, t0\n");
    uint32_t ps = 0;
    ASSERT_EQ(device->CreatePixelShader(pixel.m_Function.data(), ps), RenderOk);
    device->SetVertexShader(vs);
    device->SetPixelShader(ps);
    SetTranslation(*device, 4, 0.0f, 0.0f);
    // The largest component chooses the face: +x gives face 0 (red), -x gives face 1 (green), +y
    // gives face 2 (blue) and -z gives face 5. This is why seen lists faces 0, 1, 2 and 5.
    const float directions[4][4] = {
        {1, 0.2f, 0.1f, 1}, {-1, 0.1f, 0.2f, 1}, {0.1f, 1, 0.2f, 1}, {0.2f, 0.1f, -1, 1}};
    const uint32_t seen[4] = {faces[0], faces[1], faces[2], faces[5]};
    device->Clear(0, nullptr, RenderClear_Target, Black, 1.0f, 0);
    device->BeginScene();
    for (int q = 0; q < 4; ++q)
    {
        // c0 is rewritten inside the scene before each quad, so each draw uses its own direction.
        device->SetVertexShaderConstant(0, directions[q], 1);
        // Quad q fills column q over the full height. Its vertex colour is black, and the pixel
        // program ignores it.
        const std::vector<SColorVertex> quad = ClipQuad(q, 0, q + 1, 4, 4, 4, Black);
        EXPECT_EQ(device->DrawPrimitiveUP(RenderPrim_TriangleList, 2, quad.data(), sizeof(SColorVertex)),
                  RenderOk);
    }
    device->EndScene();
    SGlPicture expected(4, 4);
    for (int q = 0; q < 4; ++q)
        expected = Rectangle(expected, q, 0, q + 1, 4, seen[q]);
    EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device), expected, "vs-ps-cube"));
}

// For each fog mode, a vertex program writes oFog from the depth, and each column is checked
// against red mixed toward the fog colour by the factor the same plane gives on the CPU.
TEST(GlShaderTest, VertexProgramFogOfEachModeTurnsTowardTheFogColourWithDepth)
{
    GL_TEST_SYSTEM(system);
    CRenderRef<CRenderDevice> device = GlTestDevice(system, GlTestParameters(4, 4));
    ASSERT_TRUE(device);
    device->SetRenderState(RenderState_CullMode, RenderCull_None);
    device->SetRenderState(RenderState_Lighting, 0);
    // Vertex fog from the program's oFog alone: both modes none.
    device->SetRenderState(RenderState_FogEnable, 1);
    // With both fog modes set to none, the fog factor comes only from what the program writes to
    // oFog.
    device->SetRenderState(RenderState_FogVertexMode, RenderFog_None);
    device->SetRenderState(RenderState_FogTableMode, RenderFog_None);
    constexpr uint32_t FogColor = 0xFF4080FF;
    device->SetRenderState(RenderState_FogColor, FogColor);
    const std::vector<uint32_t> declaration = Declaration({DeclPosition, DeclDiffuse});
    const double ln2 = 0.6931471805599453;
    const float density = 1.5f;
    // The fog lines appended to a program (position v0, fog plane c10): the
    // plane is the depth's, scaled as each mode needs.
    const struct
    {
        const char* m_Name;
        const char* m_Lines;
        float m_PlaneZ, m_PlaneW;
        std::function<double(double)> m_Factor; // of the plane's value
    } modes[] = {
        {"exp", "dp4 r0, v0, c10\nexpp r0, r0\nmov oFog.x, r0.z\n", static_cast<float>(-density / ln2), 0.0f,
         [](double d) { return std::exp2(d); }},
        {"exp2", "dp4 r0, v0, c10\nmul r0, r0, r0\nexpp r0, -r0\nmov oFog.x, r0.z\n",
         static_cast<float>(-density / ln2), 0.0f, [](double d) { return std::exp2(-d * d); }},
        // Linear from 0.1 to 0.9: the plane x -1 / (end - start), w (end - 0) / (end - start).
        {"linear", "dp4 oFog.x, v0, c10\n", -1.25f, 1.125f, [](double d) { return d; }},
    };
    const float depths[4] = {0.05f, 0.35f, 0.65f, 0.95f};
    for (const auto& mode : modes)
    {
        // The position is passed through unchanged, so each column's clip z is exactly the depth
        // the fog plane reads.
        const std::string text = std::string("vs.1.1\nmov oPos, v0\nmov oD0, v5\n") + mode.m_Lines;
        const SGlAssembled program = AssembleForGl(text.c_str());
        uint32_t shader = 0;
        ASSERT_EQ(device->CreateVertexShader(declaration.data(), program.m_Function.data(), shader, 0),
                  RenderOk)
            << mode.m_Name;
        device->SetVertexShader(shader);
        const float plane[4] = {0.0f, 0.0f, mode.m_PlaneZ, mode.m_PlaneW};
        device->SetVertexShaderConstant(10, plane, 1);
        device->Clear(0, nullptr, RenderClear_Target, Black, 1.0f, 0);
        device->BeginScene();
        SGlPicture expected(4, 4);
        // A column per depth, nearest on the left.
        for (int column = 0; column < 4; ++column)
        {
            std::vector<SColorVertex> quad = ClipQuad(column, 0, column + 1, 4, 4, 4, kGlRed);
            for (SColorVertex& v : quad)
                v.m_Z = depths[column];
            EXPECT_EQ(device->DrawPrimitiveUP(RenderPrim_TriangleList, 2, quad.data(), sizeof(SColorVertex)),
                      RenderOk);
            const float f =
                static_cast<float>(std::clamp(mode.m_Factor(plane[2] * depths[column] + plane[3]), 0.0, 1.0));
            // The factor f weights the red vertex colour and 1 - f weights the fog colour, channel
            // by channel.
            auto mix = [f](int shift)
            {
                return f * static_cast<float>(ShaderChannel(kGlRed, shift)) / 255.0f +
                       (1.0f - f) * static_cast<float>(ShaderChannel(FogColor, shift)) / 255.0f;
            };
            expected = Rectangle(expected, column, 0, column + 1, 4, Pack(mix(16), mix(8), mix(0), 1.0f));
        }
        device->EndScene();
        EXPECT_TRUE(
            GlSamePicture(GlReadBackBuffer(*device), expected, std::string("vs-fog-") + mode.m_Name, 2));
        // An FVF is set first, so the shader being deleted is no longer the current vertex shader.
        device->SetVertexShader(RenderFvf_Xyz);
        device->DeleteVertexShader(shader);
    }
}

// Checks the size of a single point when the program writes oPts and when it does not, including
// clamping by the point-size maximum.
TEST(GlShaderTest, VertexProgramSizesItsPointsWithinTheLimits)
{
    GL_TEST_SYSTEM(system);
    CRenderRef<CRenderDevice> device = GlTestDevice(system, GlTestParameters(8, 8));
    ASSERT_TRUE(device);
    device->SetRenderState(RenderState_Lighting, 0);
    const std::vector<uint32_t> declaration = Declaration({DeclPosition, DeclDiffuse});
    const SGlAssembled sized = AssembleForGl("vs.1.1\nmov oPos, v0\nmov oD0, v5\nmov oPts.x, c0.x\n");
    const SGlAssembled unsized = AssembleForGl("vs.1.1\nmov oPos, v0\nmov oD0, v5\n");
    uint32_t sizedShader = 0;
    uint32_t unsizedShader = 0;
    ASSERT_EQ(device->CreateVertexShader(declaration.data(), sized.m_Function.data(), sizedShader, 0),
              RenderOk);
    ASSERT_EQ(device->CreateVertexShader(declaration.data(), unsized.m_Function.data(), unsizedShader, 0),
              RenderOk);
    // One point on the centre of pixel (3, 3).
    const SColorVertex point = {2.0f * 3.0f / 8.0f - 1.0f, 1.0f - 2.0f * 3.0f / 8.0f, 0.5f, kGlRed};
    // A size s covers centres within s/2 of the point. Size 3 spans ±1.5, giving half 1. Size 5
    // spans ±2.5, giving half 2. Size 5 clamped by a maximum of 3 gives half 1. The program
    // without oPts falls back to the 5-pixel state size, giving half 2.
    const struct
    {
        const char* m_Name;
        uint32_t m_Shader;
        float m_Size;     // c0.x
        float m_StateMax; // POINTSIZE_MAX
        int m_Half;       // pixels either side of the centre
    } cases[] = {
        {"oPts-3", sizedShader, 3.0f, 64.0f, 1},
        {"oPts-5", sizedShader, 5.0f, 64.0f, 2},
        {"oPts-clamped", sizedShader, 5.0f, 3.0f, 1},
        // Without oPts the render state sizes the point (5 pixels).
        {"state-size", unsizedShader, 1.0f, 64.0f, 2},
    };
    for (const auto& c : cases)
    {
        const float size[4] = {c.m_Size, 0.0f, 0.0f, 0.0f};
        device->SetVertexShaderConstant(0, size, 1);
        // The point-size state is set to 5 in every case; it is the only size source for the
        // program without oPts.
        device->SetRenderState(RenderState_PointSize, FloatBitsOf(5.0f));
        device->SetRenderState(RenderState_PointSizeMax, FloatBitsOf(c.m_StateMax));
        device->SetVertexShader(c.m_Shader);
        device->Clear(0, nullptr, RenderClear_Target, kGlBlue, 1.0f, 0);
        device->BeginScene();
        EXPECT_EQ(device->DrawPrimitiveUP(RenderPrim_PointList, 1, &point, sizeof(SColorVertex)), RenderOk);
        device->EndScene();
        // The rectangle runs from 3 - half up to, but not including, 4 + half. For half 1 this
        // paints pixels 2..4 on each axis.
        const SGlPicture expected = Rectangle(SGlPicture(8, 8, kGlBlue), 3 - c.m_Half, 3 - c.m_Half,
                                              4 + c.m_Half, 4 + c.m_Half, kGlRed);
        EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device), expected, c.m_Name));
    }
}

// Each refused creation must return InvalidCall and send exactly one report line containing
// "refused" through the hook. The hook is then restored, and a valid shader must still be created.
TEST(GlShaderTest, ProgramsTheTranslatorRefusesAreNotCreated)
{
    GL_TEST_SYSTEM(system);
    CRenderRef<CRenderDevice> device = GlTestDevice(system, GlTestParameters(4, 4));
    ASSERT_TRUE(device);
    std::vector<std::string> reports;
    // The lambda collects every report line. The previous hook is kept so it can be restored once
    // the refusals have been checked.
    const RenderReportHook previous =
        SetRenderReportHook([&reports](const char* line) { reports.emplace_back(line); });
    const SGlAssembled pixel = AssembleForGl("ps.1.1\ntex t0\nmov r0, t0\n");
    const SGlAssembled vertex = AssembleForGl(TransformText);
    const std::vector<uint32_t> declaration = Declaration({DeclPosition, DeclDiffuse});
    // The first instruction of each made an opcode no version has.
    std::vector<uint32_t> unknownPixel = pixel.m_Function;
    // Word 0 is the version token, so word 1 is the first instruction. Its opcode field is
    // replaced by 0x7F, and the other bits of the token are kept.
    unknownPixel[1] = (unknownPixel[1] & ~ShaderInstr_OpcodeMask) | 0x7F;
    std::vector<uint32_t> unknownVertex = vertex.m_Function;
    unknownVertex[1] = (unknownVertex[1] & ~ShaderInstr_OpcodeMask) | 0x7F;
    // A declaration reading an unknown type, and one reading a second stream.
    const std::vector<uint32_t> badType = {ShaderDecl_Stream, ShaderDecl_Register | 9u << 16, ShaderDecl_End};
    // The second stream token selects stream 1 for the diffuse register, so the declaration reads
    // from two streams.
    const std::vector<uint32_t> twoStreams = {ShaderDecl_Stream, DeclPosition, ShaderDecl_Stream | 1,
                                              DeclDiffuse, ShaderDecl_End};
    // Every lambda captures this handle by reference, and the final creation writes to it as well.
    uint32_t handle = 0;
    const struct
    {
        const char* m_Name;
        std::function<RenderResult()> m_Create;
    } refusals[] = {
        {"unknown pixel token", [&] { return device->CreatePixelShader(unknownPixel.data(), handle); }},
        {"unknown vertex token",
         [&] { return device->CreateVertexShader(declaration.data(), unknownVertex.data(), handle, 0); }},
        // A vertex program where a pixel one is asked for, and the reverse.
        {"vertex as pixel", [&] { return device->CreatePixelShader(vertex.m_Function.data(), handle); }},
        {"pixel as vertex",
         [&] { return device->CreateVertexShader(declaration.data(), pixel.m_Function.data(), handle, 0); }},
        {"unknown input type",
         [&] { return device->CreateVertexShader(badType.data(), vertex.m_Function.data(), handle, 0); }},
        {"second stream",
         [&] { return device->CreateVertexShader(twoStreams.data(), vertex.m_Function.data(), handle, 0); }},
    };
    for (const auto& refusal : refusals)
    {
        reports.clear();
        EXPECT_EQ(refusal.m_Create(), RenderErr_InvalidCall) << refusal.m_Name;
        // An ASSERT is used here because the next line indexes reports[0].
        ASSERT_EQ(reports.size(), 1u) << refusal.m_Name;
        EXPECT_NE(reports[0].find("refused"), std::string::npos) << reports[0];
    }
    SetRenderReportHook(previous);
    // Runs after the hook is restored and checks that the device still accepts a valid vertex
    // shader after all the refusals.
    EXPECT_EQ(device->CreateVertexShader(declaration.data(), vertex.m_Function.data(), handle, 0), RenderOk);
}
