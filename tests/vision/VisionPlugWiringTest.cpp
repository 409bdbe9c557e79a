// The viewport with the real resource classes: shader change reports, the
// record order by the shaders' first bitmaps, and the shader-file classes
// compiled through the viewport.
#include "VisionTestViewport.h"

#include "platform/render/ShaderAssembler.h"
#include "platform/render/ShaderTokens.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/text/PlugFilePsh.h"
#include "plug/text/PlugFileVsh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Copies the buffer into a vector so that gtest can compare and print it with EXPECT_EQ.
std::vector<u32> Words(const CFastBuffer<u32>& buffer)
{
    return std::vector<u32>(buffer.begin(), buffer.end());
}

TEST(VisionPlugWiring, ShaderChangesReachTheViewportOncePerRecord)
{
    SVisionTestViewport viewport(RenderProfilePc2());
    CMwNodRef<CPlugShaderApply> shader = new CPlugShaderApply;
    CMwNodRef<CPlugBitmap> bitmap = new CPlugBitmap;
    shader->AddBitmapApply(bitmap.Get(), 1, 0); // changed before its first use

    viewport->GetShaderRecord(shader.Get(), nullptr);
    // The bitmap was added before any record existed, so that change leaves nothing in the dirty
    // list.
    EXPECT_TRUE(viewport->m_DirtyShaders.empty());
    shader->SetDirty(true, true);
    shader->SetDirty(true, true); // still changed: reported once
    EXPECT_EQ(viewport->m_DirtyShaders, CVisionViewport::ResourceList{shader.Get()});

    // Frame begin processes the dirty list: the changed shader loses its record and the viewport's
    // shader set is emptied.
    viewport->BeginFrameResources();
    EXPECT_EQ(viewport->FindShaderRecord(shader.Get()), nullptr);
    EXPECT_TRUE(viewport->m_Shaders.empty());

    // A fresh record takes the changes again; the member writes mark it through the class.
    CVisionShaderRecord* second = viewport->GetShaderRecord(shader.Get(), nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(viewport->m_ShaderRecords, std::vector<CVisionShaderRecord*>{second});
    // Setting the filtering member through the class marks every recorded shader changed.
    viewport.Set<u32>(CHmsViewport::Member_MaxFiltering, 1);
    EXPECT_EQ(viewport->m_DirtyShaders, CVisionViewport::ResourceList{shader.Get()});
    // The filtering value is static and shared between viewports, so it is put back for later
    // tests.
    CVisionViewportDx8::s_MaxFiltering = 0;
    viewport->RemoveAllResources(0);
}

TEST(VisionPlugWiring, RecordsAreSortedByTheShadersFirstBitmap)
{
    // The sorted-record count is static, so it is zeroed before this test's viewport is built.
    CVisionViewport::s_LastSortedRecordCount = 0;
    SVisionTestViewport viewport(RenderProfilePc2());
    CMwNodRef<CPlugBitmap> bitmaps[2] = {WithImage(new CPlugBitmap), WithImage(new CPlugBitmap)};
    for (auto& bitmap : bitmaps)
        viewport->BitmapAdd(bitmap.Get());
    CMwNodRef<CPlugShaderApply> shaders[3] = {new CPlugShaderApply, new CPlugShaderApply,
                                              new CPlugShaderApply};
    shaders[0]->AddBitmapApply(bitmaps[1].Get(), 1, 0);
    shaders[0]->AddBitmapApply(bitmaps[0].Get(), 1, 1); // only the first counts
    shaders[1]->AddBitmapApply(bitmaps[0].Get(), 1, 0);

    std::vector<CVisionShaderRecord*> records;
    for (auto& shader : shaders)
        records.push_back(viewport->GetShaderRecord(shader.Get(), nullptr));
    viewport->ProcessDirtyShaders();
    // Shader 2 has no bitmap and sorts first; shader 1's first bitmap is bitmaps[0], added first,
    // and shader 0's is bitmaps[1], added second, so records follow the bitmaps' add order.
    EXPECT_EQ(viewport->m_ShaderRecords,
              (std::vector<CVisionShaderRecord*>{records[2], records[1], records[0]}));
    viewport->RemoveAllResources(0);
}

TEST(VisionPlugWiring, VertexShaderFileIsCompiledByTheViewport)
{
    SVisionTestViewport viewport(RenderProfilePc2());
    CMwNodRef<CPlugFileVsh> vsh = new CPlugFileVsh;
    const char* const text = "vs.1.1\n// Decl(Position, v0)\n// Decl(Diffuse, v5)\n"
                             "def c4, 1.0, 0.0, 0.0, 1.0\nmov oPos, v0\nmov oD0, v5\n";
    vsh->SetText(text);
    ASSERT_EQ(vsh->Parse(), 1u);
    EXPECT_EQ(vsh->m_IsCompiled, 1u);

    CRenderRef<CRenderBlob> constants;
    CRenderRef<CRenderBlob> tokens;
    // Parse's output is compared word for word with a direct assembly of the same processed text.
    ASSERT_TRUE(RenderSucceeded(AssembleShader(
        vsh->m_ProcessedText.GetText(), vsh->m_ProcessedText.GetLength(), 0, &constants, &tokens, nullptr)));
    EXPECT_EQ(Words(vsh->m_ShaderTokens),
              std::vector<u32>(tokens->GetWords(), tokens->GetWords() + tokens->GetWordCount()));
    EXPECT_EQ(Words(vsh->m_ConstantTokens),
              std::vector<u32>(constants->GetWords(), constants->GetWords() + constants->GetWordCount()));
    // Exactly one vertex shader is created on the device.
    EXPECT_EQ(viewport.Recording().GetLog().Count("CreateVertexShader"), 1u);

    // An assembly error: 0, and the file keeps what it had.
    const std::vector<u32> kept = Words(vsh->m_ShaderTokens);
    vsh->SetText("vs.1.1\n// Decl(Position, v0)\nbogus oPos, v0\n");
    // The unknown instruction fails assembly: Parse returns 0 and the earlier tokens stay in
    // place.
    EXPECT_EQ(vsh->Parse(), 0u);
    EXPECT_EQ(Words(vsh->m_ShaderTokens), kept);
}

TEST(VisionPlugWiring, PixelShaderFileIsAssembledWithoutDeviceCall)
{
    SVisionTestViewport viewport(RenderProfilePc2());
    CMwNodRef<CPlugFilePsh> psh = new CPlugFilePsh;
    psh->SetText("ps.1.1\n// Decl(t0, Base)\ntex t0\nmov r0, t0\n");
    ASSERT_EQ(psh->Parse(), 1u);
    EXPECT_EQ(psh->m_IsCompiled, 1u);
    ASSERT_GT(psh->m_ShaderTokens.GetCount(), 1u);
    EXPECT_EQ(psh->m_ShaderTokens[0], ShaderToken_PixelVersion | 0x101u);
    // A pixel shader file is assembled into tokens only; no device pixel shader is made.
    EXPECT_EQ(viewport.Recording().GetLog().Count("CreatePixelShader"), 0u);
}

TEST(VisionPlugWiring, HooksLeaveWithTheirViewport)
{
    {
        SVisionTestViewport viewport(RenderProfilePc2());
        // While the viewport lives, all three static hooks point at it.
        EXPECT_EQ(CPlugFileVsh::s_CompileHook.m_Context, viewport.m_Viewport.Get());
        EXPECT_EQ(CPlugFilePsh::s_CompileHook.m_Context, viewport.m_Viewport.Get());
        EXPECT_EQ(CPlugShader::s_ChangedHook.m_Context,
                  static_cast<CVisionViewport*>(viewport.m_Viewport.Get()));
    }
    // Leaving the scope destroys the viewport, which clears every hook it set.
    EXPECT_EQ(CPlugFileVsh::s_CompileHook.m_Function, nullptr);
    EXPECT_EQ(CPlugFilePsh::s_CompileHook.m_Function, nullptr);
    EXPECT_EQ(CPlugFilePsh::s_AfterCompileHook.m_Function, nullptr);
    EXPECT_EQ(CPlugShader::s_ChangedHook.m_Callback, nullptr);

    // Without a renderer the files only parse.
    CMwNodRef<CPlugFilePsh> psh = new CPlugFilePsh;
    psh->SetText("ps.1.1\ntex t0\nmov r0, t0\n");
    EXPECT_EQ(psh->Parse(), 1u);
    // With no hook, parsing still succeeds, but nothing is compiled.
    EXPECT_EQ(psh->m_IsCompiled, 0u);
}
} // namespace
