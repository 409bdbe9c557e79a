// Transformed geometry drawn by the OpenGL backend: lights, materials, fog,
// user clip planes and generated texture coordinates, compared with the
// colours Direct3D's formulas give, worked out here.
#include "GlTestHarness.h"

#include "platform/render/RenderVertexPipeline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <string>

namespace
{

struct SLitVertex
{
    float m_X, m_Y, m_Z;
    float m_Nx, m_Ny, m_Nz;
    uint32_t m_Diffuse;
};
// The draw calls pass sizeof(SLitVertex) as the stride, so the seven four-byte fields must pack
// with no padding, in the order position, normal, diffuse that LitFvf declares.
static_assert(sizeof(SLitVertex) == 28);
constexpr uint32_t LitFvf = RenderFvf_Xyz | RenderFvf_Normal | RenderFvf_Diffuse;

// Float render states such as fog start, fog end, fog density and point size travel as a uint32_t,
// so the float's bit pattern is copied unchanged rather than converted to an integer; memcpy does
// this without breaking aliasing rules.
uint32_t TransformFloatBits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Sixteen values with 1 on the diagonal; the tests that translate set element 12, which acts as
// the x offset in the shown cases.
SRenderMatrix IdentityMatrix()
{
    return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}

// A device whose world, view and projection are the identity: x and y from
// -1 to 1 cover the target, z is the depth.
CRenderRef<CRenderDevice> TransformDevice(CRecordingSystem* system, uint32_t depthFormat = 0)
{
    // Returns the empty reference unchanged when the 4x4 device can't be made, so every caller
    // asserts on it before use.
    CRenderRef<CRenderDevice> device = GlTestDevice(system, GlTestParameters(4, 4, depthFormat));
    if (!device)
        return device;
    const SRenderMatrix identity = IdentityMatrix();
    // With world 0, view and projection all identity, a vertex's x, y and z reach the rasteriser
    // as they are; the tests below work with pixel centres at x -1, -0.5, 0, 0.5 and y 1, 0.5, 0,
    // -0.5.
    for (uint32_t type :
         {RenderTransformWorld(0), uint32_t{RenderTransform_View}, uint32_t{RenderTransform_Projection}})
        device->SetTransform(type, identity);
    // Culling is off so the strip draws whichever way its triangles wind; stage 0 passes the
    // vertex diffuse through for both colour and alpha, so the read-back shows exactly what the
    // vertex pipeline produced.
    device->SetRenderState(RenderState_CullMode, RenderCull_None);
    device->SetTextureStageState(0, RenderStage_ColorOp, RenderTop_SelectArg1);
    device->SetTextureStageState(0, RenderStage_ColorArg1, RenderTa_Diffuse);
    device->SetTextureStageState(0, RenderStage_AlphaOp, RenderTop_SelectArg1);
    device->SetTextureStageState(0, RenderStage_AlphaArg1, RenderTa_Diffuse);
    return device;
}

// A quad facing the camera (normal towards -z) over x0..x1 and the whole height, at depth z.
RenderResult DrawLitQuad(CRenderDevice& device, uint32_t diffuse, float z = 0.5f, float x0 = -1.0f,
                         float x1 = 1.0f)
{
    // Strip order is top-left, top-right, bottom-left, bottom-right, giving two triangles that
    // cover the rectangle; every vertex shares one normal and one colour, so a lit result is
    // uniform only when each corner is lit alike.
    const SLitVertex quad[4] = {{x0, 1, z, 0, 0, -1, diffuse},
                                {x1, 1, z, 0, 0, -1, diffuse},
                                {x0, -1, z, 0, 0, -1, diffuse},
                                {x1, -1, z, 0, 0, -1, diffuse}};
    device.SetVertexShader(LitFvf);
    device.BeginScene();
    // Two primitives from the four vertices; the result is returned so callers can assert the draw
    // was accepted even though EndScene still runs.
    const RenderResult result = device.DrawPrimitiveUP(RenderPrim_TriangleStrip, 2, quad, sizeof(SLitVertex));
    device.EndScene();
    return result;
}

// Each channel is clamped to 0..1 and rounded to the nearest byte, for example 0.5 gives
// lround(127.5) = 128, then packed as alpha, red, green, blue from the top byte down; the clamp
// mirrors the saturation of lit colours above 1.
uint32_t Pack(const float* rgb, float alpha = 1.0f)
{
    auto byte = [](float v)
    { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return byte(alpha) << 24 | byte(rgb[0]) << 16 | byte(rgb[1]) << 8 | byte(rgb[2]);
}
} // namespace

TEST(GlTransformTest, LightsAndMaterialsByDirect3DsFormula)
{
    GL_TEST_SYSTEM(system);
    CRenderRef<CRenderDevice> device = TransformDevice(system);
    ASSERT_TRUE(device);
    const SRenderMaterial material{
        {1.0f, 0.8f, 0.5f, 1.0f}, {0.5f, 1.0f, 1.0f, 1.0f}, {}, {0.0f, 0.1f, 0.0f, 0.0f}, 0.0f};
    device->SetMaterial(material);
    // Global ambient 0x00204060 gives red 32, green 64, blue 96, which globalAmbient below
    // restates as fractions of 255.
    device->SetRenderState(RenderState_Ambient, 0x00204060);
    const float globalAmbient[3] = {32.0f / 255, 64.0f / 255, 96.0f / 255};
    // 0xFF80C040 gives alpha 255, red 128, green 192, blue 64; vertexRgb holds the same channels
    // as fractions.
    const uint32_t vertexColor = 0xFF80C040;
    const float vertexRgb[3] = {128.0f / 255, 192.0f / 255, 64.0f / 255};

    // Corners (+-1, +-1, 0.5): a light on the axis is as far from each.
    const float distance = std::sqrt(1.0f + 1.0f + 2.5f * 2.5f);
    // One row per light set-up: the attenuation and the Lambert factor at the corners are worked
    // out here rather than by the device, so the expected colour is computed independently of the
    // code under test.
    struct SCase
    {
        const char* m_Name;
        uint32_t m_Type;
        float m_Range;
        bool m_DiffuseFromVertex;
        float m_Attenuation; // of the light at the corners (0: out of range)
        float m_Lambert;
    };
    // Constant 0.5, linear 0.25 and quadratic 0.125 at the corner distance sqrt(8.25), about
    // 2.872, give 1 / (0.5 + 0.718 + 1.031), about 0.445.
    const float pointAttenuation = 1.0f / (0.5f + 0.25f * distance + 0.125f * distance * distance);
    // Directional light shines along +z onto normals facing -z, so the Lambert factor is 1 with no
    // attenuation; the point light at z -2 sees each corner along (±1, ±1, 2.5), a cosine of 2.5 /
    // 2.872, about 0.870; a range of 2.5 is shorter than 2.872, so that light drops out entirely,
    // including its ambient share.
    const SCase cases[] = {
        {"directional", RenderLight_Directional, 0.0f, false, 1.0f, 1.0f},
        {"point", RenderLight_Point, 10.0f, false, pointAttenuation, 2.5f / distance},
        {"point-out-of-range", RenderLight_Point, 2.5f, false, 0.0f, 0.0f},
        {"diffuse-from-vertex", RenderLight_Directional, 0.0f, true, 1.0f, 1.0f},
    };
    for (const SCase& c : cases)
    {
        // Starting from a zeroed light leaves specular and any unset fields at zero; a point light
        // ignores the direction and a directional light ignores the position and range, so one set
        // of values serves all four cases.
        SRenderLight light{};
        light.m_Type = c.m_Type;
        light.m_Diffuse = {0.5f, 0.25f, 1.0f, 1.0f};
        light.m_Ambient = {0.1f, 0.2f, 0.0f, 0.0f};
        light.m_Position = {0.0f, 0.0f, -2.0f};
        light.m_Direction = {0.0f, 0.0f, 1.0f};
        light.m_Range = c.m_Range;
        light.m_Attenuation0 = 0.5f;
        light.m_Attenuation1 = 0.25f;
        light.m_Attenuation2 = 0.125f;
        device->SetLight(0, light);
        device->LightEnable(0, 1);
        // Material source picks where the diffuse reflectance comes from: the material or the
        // vertex's first colour, which is what the diffuse-from-vertex case changes.
        device->SetRenderState(RenderState_DiffuseMaterialSource,
                               c.m_DiffuseFromVertex ? RenderMcs_Color1 : RenderMcs_Material);
        // Clearing to blue each pass means a draw that doesn't land leaves blue, which no expected
        // lit colour equals.
        device->Clear(0, nullptr, RenderClear_Target, kGlBlue, 1.0f, 0);
        ASSERT_EQ(DrawLitQuad(*device, vertexColor), RenderOk);

        const float materialDiffuse[3] = {material.m_Diffuse.r, material.m_Diffuse.g, material.m_Diffuse.b};
        const float* diffuse = c.m_DiffuseFromVertex ? vertexRgb : materialDiffuse;
        const float materialAmbient[3] = {material.m_Ambient.r, material.m_Ambient.g, material.m_Ambient.b};
        const float emissive[3] = {material.m_Emissive.r, material.m_Emissive.g, material.m_Emissive.b};
        const float lightAmbient[3] = {light.m_Ambient.r, light.m_Ambient.g, light.m_Ambient.b};
        const float lightDiffuse[3] = {light.m_Diffuse.r, light.m_Diffuse.g, light.m_Diffuse.b};
        float rgb[3];
        // Emissive, plus material ambient times the sum of global ambient and attenuated light
        // ambient, plus diffuse times light diffuse times attenuation and Lambert factor; for the
        // out-of-range case only emissive and material ambient times global ambient remain.
        for (int k = 0; k < 3; ++k)
            rgb[k] = emissive[k] +
                     materialAmbient[k] * (globalAmbient[k] + c.m_Attenuation * lightAmbient[k]) +
                     diffuse[k] * lightDiffuse[k] * c.m_Attenuation * c.m_Lambert;
        // Lit alpha comes from the diffuse source: the vertex alpha is 0xFF, so both branches give
        // 1 here; the tolerance of 2 allows for rounding differences between this float arithmetic
        // and the device.
        const float alpha = c.m_DiffuseFromVertex ? 1.0f : material.m_Diffuse.a;
        EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device), SGlPicture(4, 4, Pack(rgb, alpha)),
                                  std::string("light-") + c.m_Name, 2));
    }

    // Lighting off: the vertex colour as it comes.
    device->SetRenderState(RenderState_Lighting, 0);
    device->Clear(0, nullptr, RenderClear_Target, kGlBlue, 1.0f, 0);
    ASSERT_EQ(DrawLitQuad(*device, vertexColor), RenderOk);
    EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device), SGlPicture(4, 4, vertexColor), "light-off"));
}

TEST(GlTransformTest, TableAndVertexFogLinearExpAndExp2)
{
    GL_TEST_SYSTEM(system);
    CRenderRef<CRenderDevice> device = TransformDevice(system);
    ASSERT_TRUE(device);
    // Lighting is off so the red vertex colour reaches fog unchanged, and fog blends it towards
    // blue.
    device->SetRenderState(RenderState_Lighting, 0);
    device->SetRenderState(RenderState_FogEnable, 1);
    device->SetRenderState(RenderState_FogColor, kGlBlue);
    const float start = 0.25f;
    const float end = 1.5f;
    const float density = 1.2f;
    device->SetRenderState(RenderState_FogStart, TransformFloatBits(start));
    device->SetRenderState(RenderState_FogEnd, TransformFloatBits(end));
    device->SetRenderState(RenderState_FogDensity, TransformFloatBits(density));
    // With identity transforms the fog distance is the vertex z, 0.75, whether fog is computed per
    // vertex or per pixel from depth.
    const float depth = 0.75f;
    for (const bool table : {false, true})
        for (const uint32_t mode :
             {uint32_t{RenderFog_Linear}, uint32_t{RenderFog_Exp}, uint32_t{RenderFog_Exp2}})
        {
            // Exactly one of the two fog modes is set at a time, so each pass tests table fog or
            // vertex fog alone; the one not under test is set to none.
            device->SetRenderState(RenderState_FogTableMode, table ? mode : RenderFog_None);
            device->SetRenderState(RenderState_FogVertexMode, table ? RenderFog_None : mode);
            // Cleared to opaque black rather than blue, so a quad that fogs fully to blue still
            // differs from the background only if drawn.
            device->Clear(0, nullptr, RenderClear_Target, 0xFF000000, 1.0f, 0);
            ASSERT_EQ(DrawLitQuad(*device, kGlRed, depth), RenderOk);
            // f is the share of the vertex colour kept: linear (1.5 - 0.75) / (1.5 - 0.25) = 0.6,
            // exp e^-0.9 about 0.407, exp2 e^-0.81 about 0.445; the picture is f red plus (1 - f)
            // blue, so linear gives red 153, blue 102.
            const float f = mode == RenderFog_Linear ? (end - depth) / (end - start)
                            : mode == RenderFog_Exp  ? std::exp(-depth * density)
                                                     : std::exp(-(depth * density) * (depth * density));
            const float rgb[3] = {f, 0.0f, 1.0f - f};
            EXPECT_TRUE(
                GlSamePicture(GlReadBackBuffer(*device), SGlPicture(4, 4, Pack(rgb)),
                              std::string(table ? "table" : "vertex") + "-fog-" + std::to_string(mode), 2));
        }
}

TEST(GlTransformTest, UserClipPlaneGivenInWorldSpace)
{
    GL_TEST_SYSTEM(system);
    CRenderRef<CRenderDevice> device = TransformDevice(system);
    ASSERT_TRUE(device);
    device->SetRenderState(RenderState_Lighting, 0);
    // The view moves the world 0.5 to the left; the quad spans the target on screen.
    SRenderMatrix view = IdentityMatrix();
    // Element 12 is the view's x offset, so screen x = world x - 0.5.
    view.m[12] = -0.5f;
    device->SetTransform(RenderTransform_View, view);
    // Keeps world x >= 0.75: screen x >= 0.25, the last column's centre (0.5) only.
    const float plane[4] = {1.0f, 0.0f, 0.0f, -0.75f};
    ASSERT_EQ(device->SetClipPlane(0, plane), RenderOk);
    device->SetRenderState(RenderState_ClipPlaneEnable, 1);
    device->Clear(0, nullptr, RenderClear_Target, kGlBlue, 1.0f, 0);
    // World x -0.5..1.5 becomes screen -1..1, so without the plane the quad would fill the target.
    ASSERT_EQ(DrawLitQuad(*device, kGlRed, 0.5f, -0.5f, 1.5f), RenderOk);
    SGlPicture expected(4, 4, kGlBlue);
    for (uint32_t y = 0; y < 4; ++y)
        expected.Set(3, y, kGlRed);
    EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device), expected, "clip-plane"));

    // Without clearing, the second draw with the plane off must now cover the blue columns too,
    // proving the enable state switches clipping back off.
    device->SetRenderState(RenderState_ClipPlaneEnable, 0);
    ASSERT_EQ(DrawLitQuad(*device, kGlRed, 0.5f, -0.5f, 1.5f), RenderOk);
    EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device), SGlPicture(4, 4, kGlRed), "clip-plane-off"));
}

TEST(GlTransformTest, CameraSpacePositionThroughAProjectedThreeCoordinateTransform)
{
    GL_TEST_SYSTEM(system);
    CRenderRef<CRenderDevice> device = TransformDevice(system);
    ASSERT_TRUE(device);
    device->SetRenderState(RenderState_Lighting, 0);
    std::array<uint32_t, 16> colors{};
    for (uint32_t i = 0; i < 16; ++i)
        colors[i] = 0xFF000000 | (i * 16) << 16 | (255 - i * 16) << 8 | (i * 37 % 256);
    CRenderRef<CRenderTexture> texture = GlColorTexture(*device, colors.data());
    ASSERT_TRUE(texture);
    device->SetTexture(0, texture.Get());
    device->SetTextureStageState(0, RenderStage_ColorArg1, RenderTa_Texture);
    // Camera-space position as the texture coordinate: with an identity view this is the vertex
    // position (x, y, z, 1).
    device->SetTextureStageState(0, RenderStage_TexCoordIndex, RenderTci_CameraSpacePosition);
    // Count3 with Projected takes three transformed coordinates and divides the first two by the
    // third, so the 4 z in the third column becomes the divisor.
    device->SetTextureStageState(0, RenderStage_TextureTransformFlags,
                                 RenderTtff_Count3 | RenderTtff_Projected);
    // (x, y, z, 1) -> (x + 2.5z, -y + 2.5z, 4z): at z 0.5, u = (x + 1.25) / 2 and
    // v = (1.25 - y) / 2, each pixel centre on its own texel's centre once divided.
    const SRenderMatrix transform{{1, 0, 0, 0, 0, -1, 0, 0, 2.5f, 2.5f, 4, 0, 0, 0, 0, 0}};
    // Checking pixel 0: x = -1 at z 0.5 gives u = (-1 + 1.25) / 2 = 0.125, the centre of texel 0
    // in a four-texel row, and x = 0.5 gives 0.875, the centre of texel 3.
    device->SetTransform(RenderTransform_Texture0, transform);
    device->Clear(0, nullptr, RenderClear_Target, kGlBlue, 1.0f, 0);
    ASSERT_EQ(DrawLitQuad(*device, kGlRed, 0.5f), RenderOk);
    SGlPicture expected(4, 4);
    // Row-major: texel i lands on column i % 4, row i / 4, so v running down matches the rows of
    // colors.
    for (uint32_t i = 0; i < 16; ++i)
        expected.Set(i % 4, i / 4, colors[i]);
    EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device), expected, "texgen-projected"));
}

TEST(GlTransformTest, CubeTextureSampledByTheReflectionVector)
{
    GL_TEST_SYSTEM(system);
    CRenderRef<CRenderDevice> device = TransformDevice(system);
    ASSERT_TRUE(device);
    device->SetRenderState(RenderState_Lighting, 0);
    const uint32_t faces[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    CRenderRef<CRenderCubeTexture> cube;
    // Edge length 2, one level, usage 0, managed pool.
    ASSERT_EQ(device->CreateCubeTexture(2, 1, 0, RenderFormat_A8R8G8B8, RenderPool_Managed, cube), RenderOk);
    // The loop index serves as both the face to lock and the index into faces, so faces[k] is the
    // colour of face k, as the RenderCubeFace_ lookups below rely on.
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
    device->SetTextureStageState(0, RenderStage_ColorArg1, RenderTa_Texture);
    // The reflection vector mirrors the view ray about the normal; with the normal along -z only
    // the ray's z changes sign.
    device->SetTextureStageState(0, RenderStage_TexCoordIndex, RenderTci_CameraSpaceReflectionVector);
    // x seen 0.8 times as wide: pixel centres at camera x -1.25, -0.625, 0, 0.625 and
    // y 1, 0.5, 0, -0.5 on a quad at z 0.9 facing the camera. The view ray
    // (x, y, 0.9) leaves as (x, y, -0.9): the -X face on the first column, +Y on the
    // rest of the first row, -Z elsewhere.
    SRenderMatrix projection = IdentityMatrix();
    // Clip x = 0.8 times camera x, so the quad's camera x -1.25..1.25 fills the target and column
    // 0's centre sits at camera x -1.25, beyond the 0.9 z magnitude.
    projection.m[0] = 0.8f;
    device->SetTransform(RenderTransform_Projection, projection);
    device->Clear(0, nullptr, RenderClear_Target, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(DrawLitQuad(*device, kGlRed, 0.9f, -1.25f, 1.25f), RenderOk);
    SGlPicture expected(4, 4);
    // Cube lookups follow the largest component: |x| 1.25 > 0.9 on column 0 picks -X, |y| 1 > 0.9
    // with |x| at most 0.625 on the rest of row 0 picks +Y, and elsewhere |z| 0.9 wins, picking
    // -Z.
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            expected.Set(x, y,
                         x == 0   ? faces[RenderCubeFace_NegativeX]
                         : y == 0 ? faces[RenderCubeFace_PositiveY]
                                  : faces[RenderCubeFace_NegativeZ]);
    EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device), expected, "cube-reflection"));
}

TEST(GlTransformTest, VertexBlendingWeighsTwoWorldMatrices)
{
    GL_TEST_SYSTEM(system);
    CRenderRef<CRenderDevice> device = TransformDevice(system);
    ASSERT_TRUE(device);
    device->SetRenderState(RenderState_Lighting, 0);
    // World 0 moves right by 2, world 1 leaves in place: weight 0.25 of world 0
    // moves a quad over the left half by half a unit, onto columns 1 and 2.
    SRenderMatrix right = IdentityMatrix();
    right.m[12] = 2.0f;
    device->SetTransform(RenderTransformWorld(0), right);
    device->SetTransform(RenderTransformWorld(1), IdentityMatrix());
    // One blend weight: the vertex's weight goes to world 0 and the remainder, 1 minus weight, to
    // world 1.
    device->SetRenderState(RenderState_VertexBlend, 1);
    struct SBlendVertex
    {
        // Layout must match the declared format: position, the single weight, then the colour,
        // with no normal.
        float m_X, m_Y, m_Z, m_Weight;
        uint32_t m_Diffuse;
    };
    // Blended x = 0.25 (x + 2) + 0.75 x = x + 0.5, so the quad's -1.25..-0.25 lands at -0.75..0.25
    // on screen.
    const SBlendVertex quad[4] = {{-1.25f, 1, 0.5f, 0.25f, kGlRed},
                                  {-0.25f, 1, 0.5f, 0.25f, kGlRed},
                                  {-1.25f, -1, 0.5f, 0.25f, kGlRed},
                                  {-0.25f, -1, 0.5f, 0.25f, kGlRed}};
    device->SetVertexShader(0x6 | RenderFvf_Diffuse); // one blend weight
    device->Clear(0, nullptr, RenderClear_Target, kGlBlue, 1.0f, 0);
    device->BeginScene();
    ASSERT_EQ(device->DrawPrimitiveUP(RenderPrim_TriangleStrip, 2, quad, sizeof(SBlendVertex)), RenderOk);
    device->EndScene();
    // Camera x -0.75..0.25 covers the centres at -0.5 and 0.
    SGlPicture expected(4, 4, kGlBlue);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 1; x < 3; ++x)
            expected.Set(x, y, kGlRed);
    EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device), expected, "vertex-blend"));
}

TEST(GlTransformTest, StencilIncrementSaturatesThenEqualClips)
{
    GL_TEST_SYSTEM(system);
    // D24S8 gives the depth buffer an 8-bit stencil, so 255 is its ceiling.
    CRenderRef<CRenderDevice> device = TransformDevice(system, RenderFormat_D24S8);
    ASSERT_TRUE(device);
    device->SetRenderState(RenderState_Lighting, 0);
    // Depth testing is off so only stencil decides which pixels pass.
    device->SetRenderState(RenderState_ZEnable, RenderZb_False);
    // Stencil starts at 254, one below the ceiling, so a single saturating increment already
    // reaches 255 and any further increment would overflow if it wrapped.
    device->Clear(0, nullptr, RenderClear_Target | RenderClear_Stencil, kGlBlue, 1.0f, 254);
    device->SetRenderState(RenderState_StencilEnable, 1);
    device->SetRenderState(RenderState_StencilFunc, RenderCmp_Always);
    device->SetRenderState(RenderState_StencilPass, 4); // increment, saturating
    // Colour writes are masked while the stencil is built, so the target stays blue until the
    // final test draw.
    device->SetRenderState(RenderState_ColorWriteEnable, 0);
    // Three increments over the left half push it past 255 if it isn't held there; the full-width
    // draw after it raises the right half from 254 to 255 as well, so every pixel should read 255.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(DrawLitQuad(*device, kGlRed, 0.5f, -1.0f, 0.0f), RenderOk);
    ASSERT_EQ(DrawLitQuad(*device, kGlRed, 0.5f, -1.0f, 1.0f), RenderOk);
    // Left held at 255 (254 + 4 wrapping would give 2), right 255: equal to 255 everywhere.
    device->SetRenderState(RenderState_ColorWriteEnable, 0xF);
    // Keep leaves the stencil unchanged; the red draw is then visible only where the stored value
    // equals the reference 255, and any blue pixel would show a wrapped or missed value.
    device->SetRenderState(RenderState_StencilPass, 1); // keep
    device->SetRenderState(RenderState_StencilFunc, RenderCmp_Equal);
    device->SetRenderState(RenderState_StencilRef, 255);
    ASSERT_EQ(DrawLitQuad(*device, kGlRed), RenderOk);
    EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device), SGlPicture(4, 4, kGlRed), "stencil-saturated"));
}

TEST(GlTransformTest, MultisampleMaskWritesOneSampleOfFour)
{
    GL_TEST_SYSTEM(system);
    // A 4x4 target with four samples per pixel and no depth buffer.
    CRenderRef<CRenderDevice> device = GlTestDevice(system, GlTestParameters(4, 4, 0, 4));
    ASSERT_TRUE(device);
    device->SetRenderState(RenderState_CullMode, RenderCull_None);
    device->SetRenderState(RenderState_MultisampleAntialias, 1);
    // Only bit 0 is set, so a draw writes the first sample of each pixel and leaves the other
    // three at the cleared black.
    device->SetRenderState(RenderState_MultisampleMask, 0x1);
    device->SetTextureStageState(0, RenderStage_ColorOp, RenderTop_SelectArg1);
    device->SetTextureStageState(0, RenderStage_ColorArg1, RenderTa_Diffuse);
    device->Clear(0, nullptr, RenderClear_Target, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    // Beyond the target: every sample of every pixel covered.
    ASSERT_EQ(GlDrawQuad(*device, -1, -1, 5, 5, 0xFFFFFFFF), RenderOk);
    device->EndScene();
    // A quarter of white over black once resolved.
    EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device), SGlPicture(4, 4, 0xFF404040), "sample-mask", 2));
}

TEST(GlTransformTest, PointSpriteCoversItsSizeWithTheTextureUpright)
{
    GL_TEST_SYSTEM(system);
    CRenderRef<CRenderDevice> device = GlTestDevice(system, GlTestParameters(4, 4));
    ASSERT_TRUE(device);
    uint32_t colors[16];
    for (uint32_t i = 0; i < 16; ++i)
        colors[i] = 0xFF000000 | (i * 16) << 16 | (i * 53 % 256) << 8 | (255 - i * 16);
    CRenderRef<CRenderTexture> texture = GlColorTexture(*device, colors);
    ASSERT_TRUE(texture);
    device->SetTexture(0, texture.Get());
    device->SetTextureStageState(0, RenderStage_ColorOp, RenderTop_SelectArg1);
    device->SetTextureStageState(0, RenderStage_ColorArg1, RenderTa_Texture);
    device->SetRenderState(RenderState_PointSpriteEnable, 1);
    // Sizes are float states, so the bit patterns are passed; the 64 maximum is above the 4
    // requested.
    device->SetRenderState(RenderState_PointSize, TransformFloatBits(4.0f));
    device->SetRenderState(RenderState_PointSizeMax, TransformFloatBits(64.0f));
    // Centred between the four middle pixels: the square -0.5..3.5 covers all sixteen centres.
    const SGlQuadVertex point = {1.5f, 1.5f, 0.0f, 1.0f, 0xFFFFFFFF, 0, 0, 0, 0};
    // Screen-space vertex format, so (1.5, 1.5) is a pixel position taken as it is, with no
    // transform applied.
    device->SetVertexShader(RenderFvf_ScreenQuad);
    device->Clear(0, nullptr, RenderClear_Target, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    ASSERT_EQ(device->DrawPrimitiveUP(RenderPrim_PointList, 1, &point, sizeof(point)), RenderOk);
    device->EndScene();
    // Texel i expected at column i % 4, row i / 4: texel row 0 on the top row means the sprite's v
    // runs downward, the upright case.
    SGlPicture expected(4, 4);
    for (uint32_t i = 0; i < 16; ++i)
        expected.Set(i % 4, i / 4, colors[i]);
    EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device), expected, "point-sprite"));
}

TEST(GlTransformTest, LitVisualWithTwoStagesUnderAPointLight)
{
    GL_TEST_SYSTEM(system);
    CRenderRef<CRenderDevice> device = TransformDevice(system);
    ASSERT_TRUE(device);
    // Stage 0 modulates a texture of four colours by the lit diffuse, stage 1
    // adds a second texture; each target pixel reads its own texel.
    const uint32_t texels[4] = {0xFFFF8040, 0xFF40FF80, 0xFF8040FF, 0xFFFFFFFF};
    uint32_t first[16];
    for (uint32_t i = 0; i < 16; ++i)
        first[i] = texels[(i % 4) / 2 + 2 * ((i / 4) / 2)];
    uint32_t second[16];
    // A single colour, 0xFF201000, so the add is 32 / 255 red and 16 / 255 green at every pixel
    // whatever the sampled coordinate.
    std::fill(std::begin(second), std::end(second), 0xFF201000u);
    CRenderRef<CRenderTexture> modulated = GlColorTexture(*device, first);
    CRenderRef<CRenderTexture> added = GlColorTexture(*device, second);
    ASSERT_TRUE(modulated && added);
    device->SetTexture(0, modulated.Get());
    device->SetTexture(1, added.Get());
    device->SetTextureStageState(0, RenderStage_ColorOp, RenderTop_Modulate);
    device->SetTextureStageState(0, RenderStage_ColorArg1, RenderTa_Texture);
    device->SetTextureStageState(0, RenderStage_ColorArg2, RenderTa_Diffuse);
    device->SetTextureStageState(1, RenderStage_ColorOp, RenderTop_Add);
    device->SetTextureStageState(1, RenderStage_ColorArg1, RenderTa_Texture);
    device->SetTextureStageState(1, RenderStage_ColorArg2, RenderTa_Current);
    device->SetTextureStageState(1, RenderStage_AlphaOp, RenderTop_SelectArg1);
    device->SetTextureStageState(1, RenderStage_AlphaArg1, RenderTa_Current);
    // Stage 1 reuses coordinate set 0, since each vertex carries only one set of coordinates.
    device->SetTextureStageState(1, RenderStage_TexCoordIndex, 0);

    const SRenderMaterial material{{0.9f, 0.8f, 1.0f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f}, {}, {}, 0.0f};
    device->SetMaterial(material);
    device->SetRenderState(RenderState_Ambient, 0x00402000);
    SRenderLight light{};
    light.m_Type = RenderLight_Point;
    light.m_Diffuse = {1.0f, 0.75f, 0.5f, 1.0f};
    light.m_Position = {0.0f, 0.0f, -2.0f};
    light.m_Range = 10.0f;
    light.m_Attenuation0 = 0.5f;
    light.m_Attenuation1 = 0.1f;
    // Light index 3 shows the device honours lights at any index, not just 0; enabling it after
    // setting it makes it contribute to this draw.
    device->SetLight(3, light);
    device->LightEnable(3, 1);

    struct SVertex
    {
        float m_X, m_Y, m_Z, m_Nx, m_Ny, m_Nz, m_U, m_V;
    };
    const SVertex quad[4] = {{-1, 1, 0.5f, 0, 0, -1, 0, 0},
                             {1, 1, 0.5f, 0, 0, -1, 1, 0},
                             {-1, -1, 0.5f, 0, 0, -1, 0, 1},
                             {1, -1, 0.5f, 0, 0, -1, 1, 1}};
    // Position, normal and one texture coordinate set, matching SVertex; no diffuse, so the lit
    // diffuse comes from the material.
    device->SetVertexShader(RenderFvf_Xyz | RenderFvf_Normal | (1u << RenderFvf_TexCountShift));
    device->Clear(0, nullptr, RenderClear_Target, kGlBlue, 1.0f, 0);
    device->BeginScene();
    ASSERT_EQ(device->DrawPrimitiveUP(RenderPrim_TriangleStrip, 2, quad, sizeof(SVertex)), RenderOk);
    device->EndScene();

    // Every corner lies as far from the light, at the same angle: the lit
    // colour is the same at each, and so across the quad.
    const float distance = std::sqrt(1.0f + 1.0f + 2.5f * 2.5f);
    // Only constant 0.5 and linear 0.1 terms are set: 1 / (0.5 + 0.1 × 2.872), about 1.270.
    const float attenuation = 1.0f / (light.m_Attenuation0 + light.m_Attenuation1 * distance);
    const float lambert = 2.5f / distance;
    // Global ambient 0x00402000 gives red 64, green 32, blue 0; the light's own ambient is zero
    // from the zeroed struct, so only the material ambient 0.5 times this remains.
    const float globalAmbient[3] = {64.0f / 255, 32.0f / 255, 0.0f};
    const float materialDiffuse[3] = {material.m_Diffuse.r, material.m_Diffuse.g, material.m_Diffuse.b};
    const float lightDiffuse[3] = {light.m_Diffuse.r, light.m_Diffuse.g, light.m_Diffuse.b};
    float lit[3];
    // Lit colour saturates at 1 before stage 0 modulates it: red is 0.9 × 1.0 × 1.270 × 0.870,
    // about 0.995, plus 0.5 × 0.251, giving 1.12 clamped to 1; green is about 0.663 + 0.063 =
    // 0.726 and blue about 0.553.
    for (int k = 0; k < 3; ++k)
        lit[k] = std::min(1.0f, 0.5f * globalAmbient[k] +
                                    materialDiffuse[k] * lightDiffuse[k] * attenuation * lambert);
    const float add[3] = {32.0f / 255, 16.0f / 255, 0.0f};
    SGlPicture expected(4, 4);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
        {
            const uint32_t texel = first[y * 4 + x];
            const float t[3] = {static_cast<float>((texel >> 16) & 0xFF) / 255.0f,
                                static_cast<float>((texel >> 8) & 0xFF) / 255.0f,
                                static_cast<float>(texel & 0xFF) / 255.0f};
            float rgb[3];
            // Modulate then add, with Pack clamping the sum the way the add operation saturates.
            for (int k = 0; k < 3; ++k)
                rgb[k] = t[k] * lit[k] + add[k];
            expected.Set(x, y, Pack(rgb));
        }
    EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device), expected, "lit-two-stages", 2));
}

TEST(GlTransformTest, DepthRangeOfTheViewportPlacesDrawsInFrontOrBehind)
{
    GL_TEST_SYSTEM(system);
    CRenderRef<CRenderDevice> device = TransformDevice(system, RenderFormat_D24S8);
    ASSERT_TRUE(device);
    device->SetRenderState(RenderState_Lighting, 0);
    // Each row pairs a viewport depth range with the colour expected after a blue quad at z 0.9 is
    // drawn over a red one at depth 0.5.
    const struct
    {
        float m_MinZ, m_MaxZ;
        uint32_t m_Seen; // a far quad drawn over a nearer one, with this depth range
    } cases[] = {{0.0f, 0.0f, kGlBlue}, {0.0f, 1.0f, kGlRed}, {1.0f, 1.0f, kGlRed}, {0.0f, 0.5f, kGlBlue}};
    for (const auto& c : cases)
    {
        // The full range is restored for the red quad each pass, so it always sits at depth 0.5
        // however the previous case left the viewport.
        device->SetViewport({0, 0, 4, 4, 0.0f, 1.0f});
        // Depth clears to 1, the far limit, so the red quad always passes.
        device->Clear(0, nullptr, RenderClear_Target | RenderClear_ZBuffer, 0, 1.0f, 0);
        ASSERT_EQ(DrawLitQuad(*device, kGlRed, 0.5f), RenderOk);
        device->SetViewport({0, 0, 4, 4, c.m_MinZ, c.m_MaxZ});
        ASSERT_EQ(DrawLitQuad(*device, kGlBlue, 0.9f), RenderOk);
        EXPECT_TRUE(
            GlSamePicture(GlReadBackBuffer(*device), SGlPicture(4, 4, c.m_Seen),
                          "depth-range-" + std::to_string(c.m_MinZ) + "-" + std::to_string(c.m_MaxZ)));
    }
}

TEST(GlTransformTest, IndexedVertexBlendingInBothProcessingSlots)
{
    GL_TEST_SYSTEM(system);
    // Built directly rather than by TransformDevice so mixed vertex processing can be requested,
    // which the software-processing render state below toggles.
    CRenderRef<CRenderDevice> device;
    SRenderPresentParameters params = GlTestParameters(4, 4);
    ASSERT_EQ(system->CreateDevice(0, RenderDevice_Hal, nullptr, RenderCreate_MixedVertexProcessing, params,
                                   device),
              RenderOk);
    const SRenderMatrix identity = IdentityMatrix();
    for (uint32_t type : {uint32_t{RenderTransform_View}, uint32_t{RenderTransform_Projection}})
        device->SetTransform(type, identity);
    device->SetRenderState(RenderState_CullMode, RenderCull_None);
    device->SetRenderState(RenderState_Lighting, 0);
    device->SetTextureStageState(0, RenderStage_ColorOp, RenderTop_SelectArg1);
    device->SetTextureStageState(0, RenderStage_ColorArg1, RenderTa_Diffuse);
    // World 0 and 1 stay in place: a quad over the left half moves onto the
    // right half only through the matrices its indices pick.
    auto translation = [&identity](float x)
    {
        SRenderMatrix m = identity;
        m.m[12] = x;
        return m;
    };
    // Worlds 0 and 1 are identity, so a quad drawn without its indices taking effect stays on the
    // left half; 255, the largest index a byte can name, moves -4 so wrongly including it pushes
    // the quad off screen.
    device->SetTransform(RenderTransformWorld(0), identity);
    device->SetTransform(RenderTransformWorld(1), identity);
    device->SetTransform(RenderTransformWorld(7), translation(2.0f));
    device->SetTransform(RenderTransformWorld(9), translation(1.0f));
    device->SetTransform(RenderTransformWorld(200), identity);
    device->SetTransform(RenderTransformWorld(255), translation(-4.0f));
    device->SetRenderState(RenderState_IndexedVertexBlendEnable, 1);
    struct SBlendVertex
    {
        float m_X, m_Y, m_Z, m_Weight;
        uint8_t m_Indices[4];
        uint32_t m_Diffuse;
    };
    // The first index matrix receives the weight and the second 1 minus the weight; with no
    // weights the first index takes everything, so the 0.75 in the data must be ignored there.
    const struct
    {
        const char* m_Name;
        uint32_t m_Blend;
        uint8_t m_Indices[2];
        float m_Weight;
    } cases[] = {
        {"no-weights", RenderVbf_0Weights, {9, 255}, 0.75f}, // matrix 9 alone
        {"one-weight", RenderVbf_1Weights, {7, 200}, 0.5f},  // half of +2, half of nothing
    };
    // Both cases move the quad's -1..0 to 0..1, covering the centres at 0 and 0.5, which are
    // columns 2 and 3.
    SGlPicture expected(4, 4, kGlBlue);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 2; x < 4; ++x)
            expected.Set(x, y, kGlRed);
    // Each case runs once with hardware and once with software processing, and both must give the
    // same picture.
    for (const uint32_t software : {0u, 1u})
        for (const auto& c : cases)
        {
            device->SetRenderState(RenderState_SoftwareVertexProcessing, software);
            device->SetRenderState(RenderState_VertexBlend, c.m_Blend);
            SBlendVertex quad[4] = {{-1, 1, 0.5f, c.m_Weight, {}, kGlRed},
                                    {0, 1, 0.5f, c.m_Weight, {}, kGlRed},
                                    {-1, -1, 0.5f, c.m_Weight, {}, kGlRed},
                                    {0, -1, 0.5f, c.m_Weight, {}, kGlRed}};
            // Only the first two index bytes are used; the brace initialiser leaves the other two
            // at zero.
            for (SBlendVertex& v : quad)
            {
                v.m_Indices[0] = c.m_Indices[0];
                v.m_Indices[1] = c.m_Indices[1];
            }
            // XYZB2: one weight, then the indices.
            device->SetVertexShader(0x8 | RenderFvf_LastBetaUByte4 | RenderFvf_Diffuse);
            device->Clear(0, nullptr, RenderClear_Target, kGlBlue, 1.0f, 0);
            device->BeginScene();
            ASSERT_EQ(device->DrawPrimitiveUP(RenderPrim_TriangleStrip, 2, quad, sizeof(SBlendVertex)),
                      RenderOk);
            device->EndScene();
            EXPECT_TRUE(
                GlSamePicture(GlReadBackBuffer(*device), expected,
                              std::string("indexed-blend-") + c.m_Name + (software ? "-software" : "")));
        }
}
