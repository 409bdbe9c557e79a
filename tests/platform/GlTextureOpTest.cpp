// The texture-stage operations of the OpenGL backend's combiners: every
// operation the caps report, drawn over fixed argument values and compared
// with Direct3D's formula; operations outside the caps fail validation and
// draw with their stage disabled.
#include "GlTestHarness.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>

namespace
{
// Keeps a colour as four floats from 0 to 1 in r, g, b, a order, so the index c from 0 to 2 that
// the formulas take is red, green, blue.
struct SColor
{
    float m_C[4]; // r, g, b, a
};

// Each byte of the 0xAARRGGBB value is divided by 255. For example 0x99C06633 gives r = 192/255 ≈
// 0.753, g = 0.4, b = 0.2, a = 0.6.
SColor ColorOf(uint32_t argb)
{
    return {{static_cast<float>((argb >> 16) & 0xFF) / 255.0f,
             static_cast<float>((argb >> 8) & 0xFF) / 255.0f, static_cast<float>(argb & 0xFF) / 255.0f,
             static_cast<float>(argb >> 24) / 255.0f}};
}
} // namespace

TEST(GlTextureOpTest, OperationsOfTheCapsOverArgumentValues)
{
    GL_TEST_SYSTEM(system);
    // The 4x4 back buffer is covered whole by the quad drawn below, so every case expects one
    // uniform colour.
    CRenderRef<CRenderDevice> device = GlTestDevice(system, GlTestParameters(4, 4));
    ASSERT_TRUE(device);
    SRenderCaps caps{};
    ASSERT_EQ(device->GetDeviceCaps(caps), RenderOk);
    // Stage 0 selects the diffuse colour and alpha unchanged, so stage 1's Current argument is
    // exactly this value. Its alpha 0x99 (0.6) is the da of the formulas.
    const uint32_t diffuseArgb = 0x99C06633; // arg 1 (current, from stage 0)
    const uint32_t factorArgb = 0x4D3399E6;  // arg 2
    const uint32_t textureArgb = 0xB3805A20; // arg 0
    const SColor d = ColorOf(diffuseArgb);
    const SColor f = ColorOf(factorArgb);
    const SColor t = ColorOf(textureArgb);

    // All sixteen texels share one colour, so the sample is textureArgb whatever the filtering or
    // coordinates.
    uint32_t uniform[16];
    std::fill(std::begin(uniform), std::end(uniform), textureArgb);
    CRenderRef<CRenderTexture> texture = GlColorTexture(*device, uniform);
    ASSERT_TRUE(texture);

    // Culling is turned off so the strip's winding cannot drop the quad.
    device->SetRenderState(RenderState_CullMode, RenderCull_None);
    device->SetRenderState(RenderState_TextureFactor, factorArgb);
    device->SetTextureStageState(0, RenderStage_ColorOp, RenderTop_SelectArg1);
    device->SetTextureStageState(0, RenderStage_ColorArg1, RenderTa_Diffuse);
    device->SetTextureStageState(0, RenderStage_AlphaOp, RenderTop_SelectArg1);
    device->SetTextureStageState(0, RenderStage_AlphaArg1, RenderTa_Diffuse);
    // Only stage 1's colour operation changes from case to case. Its alpha selects Current, so the
    // picture's alpha stays da except where an operation writes alpha itself.
    device->SetTexture(1, texture.Get());
    device->SetTextureStageState(1, RenderStage_ColorArg0, RenderTa_Texture);
    device->SetTextureStageState(1, RenderStage_ColorArg1, RenderTa_Current);
    device->SetTextureStageState(1, RenderStage_ColorArg2, RenderTa_TFactor);
    device->SetTextureStageState(1, RenderStage_AlphaOp, RenderTop_SelectArg1);
    device->SetTextureStageState(1, RenderStage_AlphaArg1, RenderTa_Current);

    using FOp = std::function<float(int)>; // channel 0..2 -> result before saturation
    // After stage 0 the current alpha is the diffuse alpha, so BlendDiffuseAlpha and
    // BlendCurrentAlpha share one formula below.
    const float da = d.m_C[3];
    // Pairs an operation with its per-channel result before saturation. Clamping to 0..1 happens
    // where the expected colour is built.
    struct SCase
    {
        uint32_t m_Op;
        FOp m_Formula;
    };
    const SCase cases[] = {
        {RenderTop_SelectArg1, [&](int c) { return d.m_C[c]; }},
        {RenderTop_SelectArg2, [&](int c) { return f.m_C[c]; }},
        {RenderTop_Modulate, [&](int c) { return d.m_C[c] * f.m_C[c]; }},
        {RenderTop_Modulate2x, [&](int c) { return 2 * d.m_C[c] * f.m_C[c]; }},
        {RenderTop_Modulate4x, [&](int c) { return 4 * d.m_C[c] * f.m_C[c]; }},
        {RenderTop_Add, [&](int c) { return d.m_C[c] + f.m_C[c]; }},
        {RenderTop_AddSigned, [&](int c) { return d.m_C[c] + f.m_C[c] - 0.5f; }},
        {RenderTop_AddSigned2x, [&](int c) { return 2 * (d.m_C[c] + f.m_C[c] - 0.5f); }},
        {RenderTop_Subtract, [&](int c) { return d.m_C[c] - f.m_C[c]; }},
        {RenderTop_AddSmooth, [&](int c) { return d.m_C[c] + f.m_C[c] - d.m_C[c] * f.m_C[c]; }},
        {RenderTop_BlendDiffuseAlpha, [&](int c) { return d.m_C[c] * da + f.m_C[c] * (1 - da); }},
        {RenderTop_BlendTextureAlpha, [&](int c) { return d.m_C[c] * t.m_C[3] + f.m_C[c] * (1 - t.m_C[3]); }},
        {RenderTop_BlendFactorAlpha, [&](int c) { return d.m_C[c] * f.m_C[3] + f.m_C[c] * (1 - f.m_C[3]); }},
        {RenderTop_BlendTextureAlphaPM, [&](int c) { return d.m_C[c] + f.m_C[c] * (1 - t.m_C[3]); }},
        {RenderTop_BlendCurrentAlpha, [&](int c) { return d.m_C[c] * da + f.m_C[c] * (1 - da); }},
        {RenderTop_ModulateAlphaAddColor, [&](int c) { return d.m_C[c] + da * f.m_C[c]; }},
        {RenderTop_ModulateColorAddAlpha, [&](int c) { return d.m_C[c] * f.m_C[c] + da; }},
        {RenderTop_ModulateInvAlphaAddColor, [&](int c) { return d.m_C[c] + (1 - da) * f.m_C[c]; }},
        {RenderTop_ModulateInvColorAddAlpha, [&](int c) { return (1 - d.m_C[c]) * f.m_C[c] + da; }},
        {RenderTop_DotProduct3,
         [&](int)
         {
             // The channel argument is ignored: the result is the same for red, green and blue.
             // With these values the biased products sum to about -0.21, so 4 * sum ≈ -0.83, and
             // every channel, and the alpha it fills, clamps to 0.
             float sum = 0;
             for (int k = 0; k < 3; ++k)
                 sum += (d.m_C[k] - 0.5f) * (f.m_C[k] - 0.5f);
             return 4 * sum;
         }},
        {RenderTop_MultiplyAdd, [&](int c) { return t.m_C[c] + d.m_C[c] * f.m_C[c]; }},
        {RenderTop_Lerp, [&](int c) { return t.m_C[c] * d.m_C[c] + (1 - t.m_C[c]) * f.m_C[c]; }},
        // Outside the caps: the stage is left out, the current colour stays.
        {RenderTop_PreModulate, [&](int c) { return d.m_C[c]; }},
        {RenderTop_BumpEnvMap, [&](int c) { return d.m_C[c]; }},
    };
    for (const SCase& c : cases)
    {
        // Only PreModulate and BumpEnvMap are expected to be missing from the caps. Every other
        // listed operation must be reported.
        const bool inCaps = (caps.m_TextureOpCaps & RenderTextureOpCap(c.m_Op)) != 0;
        EXPECT_EQ(inCaps, c.m_Op != RenderTop_PreModulate && c.m_Op != RenderTop_BumpEnvMap) << c.m_Op;
        device->SetTextureStageState(1, RenderStage_ColorOp, c.m_Op);
        uint32_t passes = 0;
        // Validation must succeed exactly when the operation is in the caps. When it is out, the
        // draw still runs, and the formulas expect the stage to pass the current colour through.
        EXPECT_EQ(RenderSucceeded(device->ValidateDevice(passes)), inCaps) << c.m_Op;
        // The target is cleared to opaque black before each draw, so no earlier case's picture can
        // survive in it.
        device->Clear(0, nullptr, RenderClear_Target, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        EXPECT_EQ(GlDrawQuad(*device, 0, 0, 4, 4, diffuseArgb), RenderOk);
        device->EndScene();
        // The dot product fills alpha too.
        const float alpha = c.m_Op == RenderTop_DotProduct3 ? std::clamp(c.m_Formula(0), 0.0f, 1.0f) : da;
        // The expected colour is built as alpha in the top byte, then each channel clamped and
        // rounded to 0..255, with k = 0 red at shift 16 and k = 2 blue at shift 0. For Modulate,
        // red is 0.753 * 0.2 ≈ 0.151, and lround(38.4) = 38, which is 0x26.
        uint32_t expected = static_cast<uint32_t>(std::lround(alpha * 255.0f)) << 24;
        for (int k = 0; k < 3; ++k)
            expected |= static_cast<uint32_t>(std::lround(std::clamp(c.m_Formula(k), 0.0f, 1.0f) * 255.0f))
                        << (16 - 8 * k);
        // Alpha is compared too, with three steps of tolerance and no outliers. The operation's
        // number in the name keeps each case's failure pictures apart.
        EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device), SGlPicture(4, 4, expected),
                                  "texture-op-" + std::to_string(c.m_Op), 3, 0, true))
            << "operation " << c.m_Op;
    }
}
