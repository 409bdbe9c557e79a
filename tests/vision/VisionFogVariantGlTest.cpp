// Program variants on the OpenGL backend: each fog mode's text (the program
// with its fog lines) assembles, is translated, created and bound, and a
// triangle is drawn with it.
#include "../platform/GlTestHarness.h"

#include "platform/render/RecordingDevice.h"
#include "platform/render/ShaderAssembler.h"
#include "plug/text/PlugFileVsh.h"
#include "vision/Dx8VertexShaderVariants.h"
#include "vision/Dx8VisualRecord.h"

#include <cstring>

namespace
{
TEST(VisionFogVariantGl, EachFogModeVariantIsCreatedBoundAndDrawn)
{
    GL_TEST_SYSTEM(system);
    CRenderRef<CRenderDevice> device = GlTestDevice(system, GlTestParameters(8, 8));
    ASSERT_TRUE(device);

    // The text reads position from v0 and texture coordinates from v1, and writes constant c5 as
    // the diffuse colour.
    const char* text = "vs.1.1\nmov oPos, v0\nmov oT0, v1\nmov oD0, c5\n";
    CMwNodRef<CPlugFileVsh> file = new CPlugFileVsh;
    file->m_ProcessedText = text;
    file->m_Decl[Dx8VisualRecord::Element_Position] = {1, 0};
    file->m_Decl[Dx8VisualRecord::Element_TexCoord0] = {1, 1};
    file->m_FogMode = 2; // oFog
    file->m_FogRegister = 4;
    CRenderRef<CRenderBlob> tokens;
    ASSERT_TRUE(RenderSucceeded(AssembleShader(text, u32(std::strlen(text)), 0, nullptr, &tokens, nullptr)));
    // The token array counts 32-bit words, so the blob's byte size is divided by 4 before the
    // bytes are copied in.
    file->m_ShaderTokens.SetCount(tokens->GetBufferSize() / 4);
    std::memcpy(file->m_ShaderTokens.GetData(), tokens->GetBufferPointer(), tokens->GetBufferSize());

    // The mask names the same two elements as the declaration set above.
    constexpr u32 mask = 1u << Dx8VisualRecord::Element_Position | 1u << Dx8VisualRecord::Element_TexCoord0;
    // Five floats per vertex (position, then texture) make the 20-byte stride passed to the draw.
    // The corners (-1, -1), (-1, 3) and (3, -1) cover the whole clip square.
    const f32 vertices[3][5] = {
        {-1.f, -1.f, 0.5f, 0.f, 0.f}, {-1.f, 3.f, 0.5f, 0.f, 1.f}, {3.f, -1.f, 0.5f, 1.f, 0.f}};
    Dx8VertexShaderVariants variants(file.Get());
    ASSERT_EQ(device->BeginScene(), RenderOk);
    // Fog modes 0 to 3 each add a new variant rather than reusing one, so the entry count grows by
    // one per mode.
    for (u32 fog = 0; fog < 4; ++fog)
    {
        ASSERT_TRUE(variants.Apply(device.Get(), mask, fog, true)) << fog;
        ASSERT_EQ(variants.GetEntries().size(), fog + 1);
        // The last SetVertexShader must bind the newest entry's handle and must succeed.
        const SRenderCall* set =
            static_cast<CRecordingDevice*>(device.Get())->GetLog().Last("SetVertexShader");
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->m_Args[0], variants.GetEntries().back().m_Handle) << fog;
        EXPECT_EQ(set->m_Result, RenderOk) << fog;
        EXPECT_EQ(device->DrawPrimitiveUP(RenderPrim_TriangleList, 1, vertices, 20), RenderOk) << fog;
    }
    device->EndScene();
    // The variants are cleared with the device only after the scene has ended.
    variants.Clear(device.Get());
}
} // namespace
