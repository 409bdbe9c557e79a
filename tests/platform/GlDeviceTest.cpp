// The OpenGL backend's device life and answers: present (multisampled
// back buffers resolved), the front picture, Reset to a new size, the
// capabilities it declares, and the calls it refuses.
#include "GlTestHarness.h"

#include "platform/render/RenderReport.h"

// Four samples per pixel for A8R8G8B8 must be accepted before a device with them is asked for, so
// a refusal stops here instead of failing later in GlTestDevice.
TEST(GlDeviceTest, MultisampledBackBufferIsResolvedAtPresent)
{
    GL_TEST_SYSTEM(system);
    ASSERT_EQ(system->CheckDeviceMultiSampleType(0, RenderDevice_Hal, RenderFormat_A8R8G8B8, 1, 4), RenderOk);
    CRenderRef<CRenderDevice> device = GlTestDevice(system, GlTestParameters(8, 8, RenderFormat_D24S8, 4));
    ASSERT_TRUE(device);
    // Culling off, so the triangle's winding cannot hide it. With stage 0 disabled, the pixels
    // take the vertices' white, so any channel byte tells coverage: 255 inside, 0 outside.
    device->SetRenderState(RenderState_CullMode, RenderCull_None);
    device->SetTextureStageState(0, RenderStage_ColorOp, RenderTop_Disable);
    device->SetVertexShader(RenderFvf_ScreenQuad);
    device->Clear(0, nullptr, RenderClear_Target | RenderClear_ZBuffer, 0xFF000000, 1.0f, 0);
    // A triangle whose long edge crosses pixels diagonally.
    const SGlQuadVertex triangle[3] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0, 0, 0},
                                       {8, 0, 0, 1, 0xFFFFFFFF, 0, 0, 0, 0},
                                       {0, 8, 0, 1, 0xFFFFFFFF, 0, 0, 0, 0}};
    device->BeginScene();
    ASSERT_EQ(device->DrawPrimitiveUP(RenderPrim_TriangleList, 1, triangle, sizeof(SGlQuadVertex)), RenderOk);
    device->EndScene();
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr), RenderOk);
    EXPECT_EQ(device->EndScene(), RenderErr_InvalidCall); // the EndScene after Present does nothing more

    // Read after Present, so what is checked is the resolved single-sample picture. Pixel (1, 1)
    // has centre (1.5, 1.5), deep inside x + y < 8. Pixel (7, 7) has centre (7.5, 7.5), wholly
    // outside.
    const SGlPicture back = GlReadBackBuffer(*device);
    EXPECT_EQ(back.At(1, 1)[0], 255);
    EXPECT_EQ(back.At(7, 7)[0], 0);
    int partial = 0;
    // Pixel (i, 7 - i) has centre (i + 0.5, 7.5 - i), whose coordinates add to 8. That centre lies
    // on the long edge x + y = 8. For i = 0 it is (0.5, 7.5). Some of its four samples fall inside
    // and some outside, so a resolved value strictly between 0 and 255 must show on at least one
    // of them.
    for (uint32_t i = 0; i < 8; ++i)
    {
        const uint8_t edge = back.At(i, 7 - i)[0];
        partial += edge > 0 && edge < 255;
    }
    EXPECT_GT(partial, 0) << "no pixel on the edge mixes samples";
    // The reference: this white triangle (0, 0), (8, 0), (0, 8) over black,
    // four samples, as llvmpipe resolves it.
    EXPECT_TRUE(GlSameAsReference(back, "multisample-triangle", 2));

    // The front picture is the presented one.
    CRenderRef<CRenderSurface> front;
    // The surface is the back buffer's 8 by 8 size. A smaller one is refused, as the Reset test
    // shows.
    ASSERT_EQ(device->CreateImageSurface(8, 8, RenderFormat_A8R8G8B8, front), RenderOk);
    ASSERT_EQ(device->GetFrontBuffer(front.Get()), RenderOk);
    SGlPicture frontPicture = GlReadSurface(*device, *front);
    // Compared with the back buffer read just after Present, so the front copy must be that same
    // resolved picture.
    EXPECT_TRUE(GlSamePicture(frontPicture, back, "front"));
    // After multisampled drawing and Present the device still reports itself usable.
    EXPECT_EQ(device->TestCooperativeLevel(), RenderOk);
}

TEST(GlDeviceTest, ResetMakesTheBackBufferAtTheNewSize)
{
    GL_TEST_SYSTEM(system);
    CRenderRef<CRenderDevice> device = GlTestDevice(system, GlTestParameters(4, 4, RenderFormat_D16));
    ASSERT_TRUE(device);
    {
        // The texture lives only inside this block. Its reference ends at the closing brace,
        // before the Reset below, which then succeeds.
        CRenderRef<CRenderTexture> held;
        ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, RenderFormat_A8R8G8B8, RenderPool_Default, held),
                  RenderOk);
        SRenderPresentParameters params = GlTestParameters(6, 3, RenderFormat_D16);
        EXPECT_EQ(device->Reset(params), RenderErr_InvalidCall); // a default-pool texture is still held
    }
    // The new size is deliberately not square (6 wide, 3 high), so swapped or stale dimensions
    // would show in the description and in the picture.
    SRenderPresentParameters params = GlTestParameters(6, 3, RenderFormat_D16, 0, RenderFormat_X8R8G8B8);
    ASSERT_EQ(device->Reset(params), RenderOk);
    CRenderRef<CRenderSurface> back;
    ASSERT_EQ(device->GetBackBuffer(0, 0, back), RenderOk);
    SRenderSurfaceDesc desc{};
    back->GetDesc(desc);
    EXPECT_EQ(desc.m_Width, 6u);
    EXPECT_EQ(desc.m_Height, 3u);
    device->SetTextureStageState(0, RenderStage_ColorOp, RenderTop_Disable);
    device->Clear(0, nullptr, RenderClear_Target | RenderClear_ZBuffer, 0xFF00FF00, 1.0f, 0);
    device->BeginScene();
    // A quad over the last column only, x 5 to 6. That column lies outside the old 4-wide target,
    // so it is drawn only if the viewport followed the new size.
    GlDrawQuad(*device, 5, 0, 6, 3, 0xFFFF0000);
    device->EndScene();
    SGlPicture expected(6, 3, 0xFF00FF00);
    for (uint32_t y = 0; y < 3; ++y)
        expected.Set(5, y, 0xFFFF0000);
    EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device), expected, "reset", 0, 0, true));
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr), RenderOk);
    // A 4 by 4 surface is narrower than the 6-wide picture, though taller than its 3 rows. Too
    // small in either direction is enough to refuse the copy.
    CRenderRef<CRenderSurface> small;
    ASSERT_EQ(device->CreateImageSurface(4, 4, RenderFormat_A8R8G8B8, small), RenderOk);
    EXPECT_EQ(device->GetFrontBuffer(small.Get()), RenderErr_InvalidCall); // smaller than the picture
}

TEST(GlDeviceTest, DeclaresWhatItDraws)
{
    GL_TEST_SYSTEM(system);
    SRenderAdapterIdentifier id{};
    // The adapter names a description and a driver, while its vendor and device numbers are left
    // at zero.
    ASSERT_EQ(system->GetAdapterIdentifier(0, 0, id), RenderOk);
    EXPECT_GT(std::strlen(id.m_Description), 0u);
    EXPECT_GT(std::strlen(id.m_Driver), 0u);
    EXPECT_EQ(id.m_VendorId, 0u);
    EXPECT_EQ(id.m_DeviceId, 0u);
    EXPECT_EQ(system->GetRuntimeVersion(), 0x801u);

    SRenderCaps caps{};
    ASSERT_EQ(system->GetDeviceCaps(0, RenderDevice_Hal, caps), RenderOk);
    // Hardware transform and lighting, version 1.1 vertex and pixel shaders, and 96 vertex shader
    // constants are declared.
    EXPECT_NE(caps.m_DevCaps & RenderDevCaps_HwTransformAndLight, 0u);
    EXPECT_EQ(caps.m_VertexShaderVersion, RenderVertexShaderVersion(1, 1));
    EXPECT_EQ(caps.m_PixelShaderVersion, RenderPixelShaderVersion(1, 1));
    EXPECT_EQ(caps.m_MaxVertexShaderConst, 96u);
    // Every operation but premodulate and the two bump-map ones.
    EXPECT_EQ(caps.m_TextureOpCaps, 0x3FFFFFFu & ~(RenderTextureOpCap(RenderTop_PreModulate) |
                                                   RenderTextureOpCap(RenderTop_BumpEnvMap) |
                                                   RenderTextureOpCap(RenderTop_BumpEnvMapLuminance)));
    // Eight blend stages, eight textures at once and six user clip planes.
    EXPECT_EQ(caps.m_MaxTextureBlendStages, 8u);
    EXPECT_EQ(caps.m_MaxSimultaneousTextures, 8u);
    EXPECT_EQ(caps.m_MaxUserClipPlanes, 6u);
    EXPECT_NE(caps.m_RasterCaps & RenderRasterCaps_FogTable, 0u);
    EXPECT_NE(caps.m_TextureCaps & RenderTextureCaps_Projected, 0u);
    EXPECT_NE(caps.m_TextureCaps & RenderTextureCaps_MipMap, 0u);
    EXPECT_NE(caps.m_TextureCaps & RenderTextureCaps_CubeMap, 0u);
    // Any size for 2D textures kept to clamp addressing and one level.
    EXPECT_NE(caps.m_TextureCaps & RenderTextureCaps_NonPow2Conditional, 0u);
    // With Pow2 clear and NonPow2Conditional set, the caps declare the conditional
    // non-power-of-two rule described above, not a general power-of-two demand.
    EXPECT_EQ(caps.m_TextureCaps & RenderTextureCaps_Pow2, 0u);

    // Formats: the listed ones pass, bump and HILO formats are refused.
    EXPECT_EQ(system->CheckDeviceFormat(0, RenderDevice_Hal, RenderFormat_X8R8G8B8, 0, RenderResource_Texture,
                                        RenderFormat_A8L8),
              RenderOk);
    // An X8R8G8B8 cube texture used as a render target is accepted.
    EXPECT_EQ(system->CheckDeviceFormat(0, RenderDevice_Hal, RenderFormat_X8R8G8B8, RenderUsage_RenderTarget,
                                        RenderResource_CubeTexture, RenderFormat_X8R8G8B8),
              RenderOk);
    // Each format is cast to uint32_t so the initialiser list has one element type. The number
    // streamed after a failure names the format that passed.
    for (const uint32_t format : {uint32_t(RenderFormat_V8U8), uint32_t(RenderFormat_Q8W8V8U8),
                                  uint32_t(RenderFormat_NVHS), uint32_t(RenderFormat_NVHU)})
        EXPECT_NE(system->CheckDeviceFormat(0, RenderDevice_Hal, RenderFormat_X8R8G8B8, 0,
                                            RenderResource_Texture, format),
                  RenderOk)
            << format;

    // The desktop mode has a real width and the 32-bit X8R8G8B8 format, and at least one mode is
    // listed.
    SRenderDisplayMode desktop{};
    ASSERT_EQ(system->GetAdapterDisplayMode(0, desktop), RenderOk);
    EXPECT_GT(desktop.m_Width, 0u);
    EXPECT_EQ(desktop.m_Format, uint32_t(RenderFormat_X8R8G8B8));
    EXPECT_GE(system->GetAdapterModeCount(0), 1u);

    CRenderRef<CRenderDevice> device = GlTestDevice(system, GlTestParameters(4, 4));
    ASSERT_TRUE(device);
    CRenderRef<CRenderTexture> bump;
    // The same bump format that CheckDeviceFormat refuses is refused at creation too.
    EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, RenderFormat_V8U8, RenderPool_Managed, bump),
              RenderErr_InvalidCall);
    const uint32_t before = device->GetAvailableTextureMem();
    CRenderRef<CRenderTexture> texture;
    ASSERT_EQ(device->CreateTexture(64, 64, 1, 0, RenderFormat_A8R8G8B8, RenderPool_Managed, texture),
              RenderOk);
    // One managed 64 by 64 level of four-byte texels takes 64 x 64 x 4 = 16384 bytes from the
    // reported texture memory. The level description gives the same size.
    EXPECT_EQ(device->GetAvailableTextureMem(), before - 64 * 64 * 4);
    SRenderSurfaceDesc desc{};
    ASSERT_EQ(texture->GetLevelDesc(0, desc), RenderOk);
    EXPECT_EQ(desc.m_Size, 64u * 64 * 4);
}

TEST(GlDeviceTest, RefusesWhatItDoesNotDrawAndSizesBeyondItsResources)
{
    GL_TEST_SYSTEM(system);
    CRenderRef<CRenderDevice> device = GlTestDevice(system, GlTestParameters(4, 4));
    ASSERT_TRUE(device);
    std::vector<std::string> reports;
    // The hook captures the local reports vector by reference, so the previous hook is put back at
    // the end of the test, before that vector is gone.
    RenderReportHook previous = SetRenderReportHook([&](const char* line) { reports.emplace_back(line); });
    device->SetRenderState(RenderState_CullMode, RenderCull_None);
    device->SetTextureStageState(0, RenderStage_ColorOp, RenderTop_Disable);
    device->Clear(0, nullptr, RenderClear_Target, 0xFF0000FF, 1.0f, 0);
    uint32_t passes = 0;
    // With the stage disabled the state validates.
    EXPECT_EQ(device->ValidateDevice(passes), RenderOk);

    // An operation outside TextureOpCaps: not valid, drawn with the stage disabled.
    device->BeginScene();
    // BumpEnvMap is outside the declared TextureOpCaps, so validation names the colour operation.
    device->SetTextureStageState(0, RenderStage_ColorOp, RenderTop_BumpEnvMap);
    EXPECT_EQ(device->ValidateDevice(passes), RenderErr_UnsupportedColorOperation);
    // Both draws still succeed. The stage is drawn as disabled, leaving the quad's red diffuse.
    // The unsupported operation is reported once for the two draws.
    EXPECT_EQ(GlDrawQuad(*device, 0, 0, 4, 4, 0xFFFF0000), RenderOk);
    EXPECT_EQ(GlDrawQuad(*device, 0, 0, 4, 4, 0xFFFF0000), RenderOk);
    EXPECT_EQ(reports.size(), 1u); // once
    EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device), SGlPicture(4, 4, 0xFFFF0000), "stage-disabled"));
    // Restores a valid stage and the blue background, so the refused draws below can be seen to
    // draw nothing.
    device->SetTextureStageState(0, RenderStage_ColorOp, RenderTop_Disable);
    device->Clear(0, nullptr, RenderClear_Target, 0xFF0000FF, 1.0f, 0);

    // Vertices and indices beyond their buffers: refused, nothing drawn.
    CRenderRef<CRenderVertexBuffer> vertices;
    ASSERT_EQ(device->CreateVertexBuffer(4 * sizeof(SGlQuadVertex), 0, RenderFvf_ScreenQuad,
                                         RenderPool_Managed, vertices),
              RenderOk);
    uint8_t* bytes = nullptr;
    // Offset 0 and size 0 lock the whole buffer; all four vertices are written through it.
    ASSERT_EQ(vertices->Lock(0, 0, &bytes, RenderLock_Discard), RenderOk);
    const SGlQuadVertex green[4] = {{0, 0, 0, 1, 0xFF00FF00, 0, 0, 0, 0},
                                    {4, 0, 0, 1, 0xFF00FF00, 0, 0, 0, 0},
                                    {0, 4, 0, 1, 0xFF00FF00, 0, 0, 0, 0},
                                    {4, 4, 0, 1, 0xFF00FF00, 0, 0, 0, 0}};
    std::memcpy(bytes, green, sizeof(green));
    vertices->Unlock();
    device->SetStreamSource(0, vertices.Get(), sizeof(SGlQuadVertex));
    // A strip of two triangles from vertex 1 needs vertices 1 to 4, but the buffer holds only 0 to
    // 3.
    EXPECT_EQ(device->DrawPrimitive(RenderPrim_TriangleStrip, 1, 2), RenderErr_InvalidCall);
    CRenderRef<CRenderIndexBuffer> indices;
    // 12 bytes hold six 16-bit indices. The fifth index, 4, names a vertex the four-vertex buffer
    // lacks.
    ASSERT_EQ(device->CreateIndexBuffer(12, 0, RenderFormat_Index16, RenderPool_Managed, indices), RenderOk);
    ASSERT_EQ(indices->Lock(0, 0, &bytes, 0), RenderOk);
    const uint16_t beyond[6] = {0, 1, 2, 1, 3, 4};
    std::memcpy(bytes, beyond, sizeof(beyond));
    indices->Unlock();
    device->SetIndices(indices.Get(), 0);
    // Two triangles from index 0 read indices 0 to 5, which include the 4.
    EXPECT_EQ(device->DrawIndexedPrimitive(RenderPrim_TriangleList, 0, 4, 0, 2), RenderErr_InvalidCall);
    // One triangle from index 4 reads indices 4 to 6, past the six-index buffer.
    EXPECT_EQ(device->DrawIndexedPrimitive(RenderPrim_TriangleList, 0, 4, 4, 1), RenderErr_InvalidCall);
    device->EndScene();
    // The target is still the blue clear, so no refused call drew anything.
    EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device), SGlPicture(4, 4, 0xFF0000FF), "refused-draws"));
    // The same buffers in range draw.
    device->BeginScene();
    // Indices 0, 1 and 2 are all in range. The strip from vertex 0 then covers the whole 4 by 4
    // target in green.
    EXPECT_EQ(device->DrawIndexedPrimitive(RenderPrim_TriangleList, 0, 4, 0, 1), RenderOk);
    EXPECT_EQ(device->DrawPrimitive(RenderPrim_TriangleStrip, 0, 2), RenderOk);
    device->EndScene();
    EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device), SGlPicture(4, 4, 0xFF00FF00), "drawn-buffers"));

    // Locks and copies outside a surface.
    CRenderRef<CRenderSurface> back;
    device->GetBackBuffer(0, 0, back);
    CRenderRef<CRenderSurface> image;
    ASSERT_EQ(device->CreateImageSurface(4, 4, RenderFormat_A8R8G8B8, image), RenderOk);
    SRenderLockedRect locked{};
    // The rectangle runs left, top, right, bottom with exclusive ends, so right 5 passes the
    // 4-pixel width.
    const SRenderRect outside{2, 2, 5, 4};
    EXPECT_EQ(image->LockRect(locked, &outside, 0), RenderErr_InvalidCall);
    EXPECT_EQ(device->CopyRects(back.Get(), &outside, 1, image.Get(), nullptr), RenderErr_InvalidCall);
    // The rectangle inside is 2 by 2. Placed at (3, 3) it would cover up to pixel 4, past the 4 by
    // 4 image. With no point given, the same copy fits.
    const SRenderRect inside{1, 1, 3, 3};
    const SRenderPoint past{3, 3};
    EXPECT_EQ(device->CopyRects(back.Get(), &inside, 1, image.Get(), &past), RenderErr_InvalidCall);
    EXPECT_EQ(device->CopyRects(back.Get(), &inside, 1, image.Get(), nullptr), RenderOk);
    // The hook from before the test is put back.
    SetRenderReportHook(previous);
}
