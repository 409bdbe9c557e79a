// The recording backend: the calls it records, the state it keeps, the
// memory Clear fills, padded pitches, the profiles' answers and the injected
// failures.
#include "platform/render/RecordingDevice.h"
#include "platform/render/RenderFormat.h"
#include "platform/render/RenderReport.h"
#include "platform/render/RenderStartup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Builds windowed present parameters with one X8R8G8B8 back buffer and a zero size; a depth format
// of 0 turns the automatic depth-stencil surface off, and samples becomes the multisample type, 0
// meaning none.
SRenderPresentParameters Windowed(uint32_t depthFormat = RenderFormat_D24S8, uint32_t samples = 0)
{
    SRenderPresentParameters params{};
    params.m_BackBufferFormat = RenderFormat_X8R8G8B8;
    params.m_BackBufferCount = 1;
    params.m_MultiSampleType = samples;
    params.m_SwapEffect = RenderSwap_Discard;
    params.m_Windowed = 1;
    params.m_EnableAutoDepthStencil = depthFormat != 0;
    params.m_AutoDepthStencilFormat = depthFormat;
    params.m_PresentationInterval = RenderPresentInterval_Immediate;
    return params;
}

// Keeps the reports made while it lives.
class CReportRecorder
{
public:
    // Installs a hook that keeps each report line; the lambda holds this, so the recorder must
    // stay in place while it lives.
    CReportRecorder()
    {
        m_Previous = SetRenderReportHook([this](const char* line) { m_Lines.push_back(line); });
    }
    // Puts the earlier hook back so later tests do not write into a destroyed recorder.
    ~CReportRecorder() { SetRenderReportHook(m_Previous); }

    std::vector<std::string> m_Lines;

private:
    RenderReportHook m_Previous;
};

class RecordingDeviceTest : public testing::Test
{
protected:
    // Replaces the system and device with ones built from profile. An ASSERT here only leaves
    // Make, so loops that call it check HasFatalFailure afterwards.
    void Make(const SRenderProfile& profile, SRenderPresentParameters params = Windowed())
    {
        m_System = RenderCreateRecordingSystem(profile);
        ASSERT_EQ(m_System->CreateDevice(0, RenderDevice_Hal, nullptr, RenderCreate_HardwareVertexProcessing,
                                         params, m_Base),
                  RenderOk);
        // m_Device is a non-owning view of the device that m_Base holds; it stays valid only while
        // m_Base keeps that device.
        m_Device = static_cast<CRecordingDevice*>(m_Base.Get());
    }
    void SetUp() override { Make(RenderProfilePc2()); }

    CRenderRef<CRecordingSystem> m_System;
    CRenderRef<CRenderDevice> m_Base;
    CRecordingDevice* m_Device = nullptr;
};

// Reads a four-byte pixel through memcpy, so rows need no alignment; x counts pixels of a 32-bit
// format only.
uint32_t Pixel32(CRenderSurface& surface, uint32_t x, uint32_t y)
{
    uint32_t value;
    std::memcpy(&value, surface.GetRow(y) + x * 4, 4);
    return value;
}
} // namespace

TEST_F(RecordingDeviceTest, ClearFillsColourAndDepthMemoryInsideTheViewport)
{
    CRenderRef<CRenderSurface> target, depth;
    ASSERT_EQ(m_Device->GetRenderTarget(target), RenderOk);
    ASSERT_EQ(m_Device->GetDepthStencilSurface(depth), RenderOk);
    // The back buffer gets the window's client size because the present parameters leave the size
    // at 0; the test expects 640 by 480.
    EXPECT_EQ(target->GetWidth(), 640u); // windowed size 0 takes the window's client size
    EXPECT_EQ(depth->GetFormat(), static_cast<uint32_t>(RenderFormat_D24S8));

    EXPECT_EQ(m_Device->Clear(0, nullptr, RenderClear_Target | RenderClear_ZBuffer | RenderClear_Stencil,
                              0x80FF4020, 1.0f, 3),
              RenderOk);
    // A target clear writes the colour unchanged, alpha included, into X8R8G8B8 memory.
    EXPECT_EQ(Pixel32(*target, 0, 0), 0x80FF4020u);
    EXPECT_EQ(Pixel32(*target, 639, 479), 0x80FF4020u);
    // D24S8 keeps the stencil in the top byte and depth in the low 24 bits: depth 1.0 fills
    // 0xFFFFFF and stencil 3 gives 0x03FFFFFF.
    EXPECT_EQ(Pixel32(*depth, 10, 10), 0x03FFFFFFu);

    // A smaller viewport limits the next clear; the depth alone keeps the stencil.
    ASSERT_EQ(m_Device->SetViewport({100, 50, 20, 10, 0.0f, 1.0f}), RenderOk);
    EXPECT_EQ(m_Device->Clear(0, nullptr, RenderClear_Target | RenderClear_ZBuffer, 0x00112233, 0.0f, 0),
              RenderOk);
    EXPECT_EQ(Pixel32(*target, 100, 50), 0x00112233u);
    // The viewport at 100,50 of size 20 by 10 covers x 100 to 119 and y 50 to 59, so the checks
    // one pixel outside keep the first colour.
    EXPECT_EQ(Pixel32(*target, 119, 59), 0x00112233u);
    EXPECT_EQ(Pixel32(*target, 120, 59), 0x80FF4020u);
    EXPECT_EQ(Pixel32(*target, 99, 50), 0x80FF4020u);
    // Depth 0.0 clears the low 24 bits while the stencil 3 from the first clear stays, giving
    // 0x03000000.
    EXPECT_EQ(Pixel32(*depth, 100, 50), 0x03000000u);

    // Rectangles are cut to the viewport too.
    const SRenderRect rect{110, 0, 200, 55};
    EXPECT_EQ(m_Device->Clear(1, &rect, RenderClear_Target, 0xFFFFFFFF, 0.0f, 0), RenderOk);
    // The rectangle reaches y 55 but is cut to the viewport's bottom edge, so row 54 is white and
    // row 55 keeps the earlier clear.
    EXPECT_EQ(Pixel32(*target, 110, 54), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel32(*target, 110, 55), 0x00112233u);

    // What was presented comes back from the front buffer.
    CRenderRef<CRenderSurface> shot;
    ASSERT_EQ(m_Device->CreateImageSurface(640, 480, RenderFormat_A8R8G8B8, shot), RenderOk);
    ASSERT_EQ(m_Device->Present(nullptr, nullptr, nullptr), RenderOk);
    ASSERT_EQ(m_Device->GetFrontBuffer(shot.Get()), RenderOk);
    // The front buffer is read back into A8R8G8B8 with alpha forced to 0xFF, since X8R8G8B8 stores
    // no alpha.
    EXPECT_EQ(Pixel32(*shot, 0, 0), 0xFFFF4020u); // X8R8G8B8 reads back opaque
    EXPECT_EQ(Pixel32(*shot, 110, 54), 0xFFFFFFFFu);
}

TEST_F(RecordingDeviceTest, ClearOfSixteenBitFormatsAndMissingDepth)
{
    SRenderPresentParameters params = Windowed(RenderFormat_D16);
    params.m_BackBufferFormat = RenderFormat_R5G6B5;
    SRenderProfile profile = RenderProfilePc2();
    profile.m_DesktopMode.m_Format = RenderFormat_R5G6B5;
    Make(profile, params);
    CRenderRef<CRenderSurface> target, depth;
    m_Device->GetRenderTarget(target);
    m_Device->GetDepthStencilSurface(depth);
    EXPECT_EQ(m_Device->Clear(0, nullptr, RenderClear_Target | RenderClear_ZBuffer, 0xFFFF0000, 0.5f, 0),
              RenderOk);
    // In R5G6B5, red 0xFF becomes the five top bits, 0xF800, read here as a little-endian 16-bit
    // value.
    EXPECT_EQ(target->GetRow(3)[0] | (target->GetRow(3)[1] << 8), 0xF800);
    // D16 depth 0.5 is expected as half of the 16-bit range, 0x8000.
    EXPECT_EQ(depth->GetRow(3)[0] | (depth->GetRow(3)[1] << 8), 0x8000);
    // D16 has no stencil to clear.
    EXPECT_EQ(m_Device->Clear(0, nullptr, RenderClear_Stencil, 0, 0.0f, 1), RenderErr_InvalidCall);

    // A depth format of 0 creates the device without a depth surface, so both the lookup and a
    // depth clear are refused.
    Make(RenderProfilePc2(), Windowed(0));
    CRenderRef<CRenderSurface> none;
    EXPECT_EQ(m_Device->GetDepthStencilSurface(none), RenderErr_NotFound);
    EXPECT_EQ(m_Device->Clear(0, nullptr, RenderClear_ZBuffer, 0, 1.0f, 0), RenderErr_InvalidCall);
}

// A clear of the depth alone or the stencil alone leaves every other bit of
// each pixel as it was, the pixels around the rectangle too; a sixteen-bit
// back buffer presents opaque.
TEST_F(RecordingDeviceTest, ClearKeepsTheDepthBitsItDoesNotClear)
{
    // Each case clears one part of a depth format over memory filled with 0xA5 and gives the
    // expected pixel value.
    struct SCase
    {
        uint32_t m_Format;
        uint32_t m_Flags;
        float m_Z;
        uint32_t m_Stencil;
        uint32_t m_Expected; // over a pixel that was 0xA5A5A5A5
    };
    // D24X4S4 keeps four stencil bits, so 0xF6 stores only 6 and the top nibble stays 0xA. For
    // D15S1 the pixel is the 16-bit 0xA5A5: a stencil clear drops the top bit to 0x25A5, and a
    // depth clear zeroes the low 15 bits to 0x8000.
    const SCase cases[] = {
        {RenderFormat_D24S8, RenderClear_Stencil, 0.0f, 0x3C, 0x3CA5A5A5},
        {RenderFormat_D24S8, RenderClear_ZBuffer, 1.0f, 0, 0xA5FFFFFF},
        {RenderFormat_D24X8, RenderClear_ZBuffer, 0.0f, 0, 0xA5000000},
        {RenderFormat_D24X4S4, RenderClear_Stencil, 0.0f, 0xF6, 0xA6A5A5A5},
        {RenderFormat_D15S1, RenderClear_Stencil, 0.0f, 0, 0x000025A5},
        {RenderFormat_D15S1, RenderClear_ZBuffer, 0.0f, 0, 0xA5A58000},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Format);
        SRenderProfile profile = RenderProfilePc2();
        // Pc2 may not list every depth format, so the case's format is added as a depth-stencil
        // surface before the device is made.
        profile.AddSupport(c.m_Format, RenderSupport_DsSurface);
        Make(profile, Windowed(c.m_Format));
        // Make's failed ASSERT leaves only Make, so the test stops here instead of using a stale
        // device.
        ASSERT_FALSE(HasFatalFailure());
        CRenderRef<CRenderSurface> depth;
        ASSERT_EQ(m_Device->GetDepthStencilSurface(depth), RenderOk);
        const uint32_t bpp = RenderFormatBytesPerPixel(c.m_Format);
        for (uint32_t y = 0; y < depth->GetHeight(); ++y)
            std::memset(depth->GetRow(y), 0xA5, static_cast<size_t>(depth->GetWidth()) * bpp);
        // Rectangle edges are left, top, right, bottom with the far edges excluded, so it covers x
        // 3 to 8 and y 2 to 4.
        const SRenderRect rect{3, 2, 9, 5};
        ASSERT_EQ(m_Device->Clear(1, &rect, c.m_Flags, 0, c.m_Z, c.m_Stencil), RenderOk);
        // Two-byte formats compare only the low 16 bits, since memcpy filled only bpp bytes of
        // value.
        const uint32_t mask = bpp == 4 ? 0xFFFFFFFFu : 0xFFFFu;
        // The checked area is one pixel wider on each side than the rectangle, to prove the clear
        // stays inside it.
        for (uint32_t y = 1; y < 6; ++y)
            for (uint32_t x = 2; x < 10; ++x)
            {
                uint32_t value = 0;
                std::memcpy(&value, depth->GetRow(y) + x * bpp, bpp);
                const bool inside = x >= 3 && x < 9 && y >= 2 && y < 5;
                EXPECT_EQ(value, (inside ? c.m_Expected : 0xA5A5A5A5u) & mask) << x << "," << y;
            }
    }

    SRenderPresentParameters params = Windowed();
    params.m_BackBufferFormat = RenderFormat_R5G6B5;
    SRenderProfile profile = RenderProfilePc2();
    profile.m_DesktopMode.m_Format = RenderFormat_R5G6B5;
    Make(profile, params);
    ASSERT_EQ(m_Device->Clear(0, nullptr, RenderClear_Target, 0x00FF8000, 0.0f, 0), RenderOk);
    CRenderRef<CRenderSurface> shot;
    ASSERT_EQ(m_Device->CreateImageSurface(640, 480, RenderFormat_A8R8G8B8, shot), RenderOk);
    ASSERT_EQ(m_Device->Present(nullptr, nullptr, nullptr), RenderOk);
    ASSERT_EQ(m_Device->GetFrontBuffer(shot.Get()), RenderOk);
    // 0x00FF8000 stored as R5G6B5 keeps green as 32 of 63; widened back it becomes 0x82 (32
    // shifted left by two, plus its top two bits), and the sixteen-bit buffer presents with alpha
    // 0xFF.
    EXPECT_EQ(Pixel32(*shot, 0, 0), 0xFFFF8200u);
    EXPECT_EQ(Pixel32(*shot, 639, 479), 0xFFFF8200u);
}

TEST_F(RecordingDeviceTest, PaddedPitchesAndLevelSizes)
{
    SRenderProfile profile = RenderProfilePc2();
    // The padding adds 12 bytes to each row's pitch, for the pitch checks below.
    profile.m_RowPadding = 12;
    // Removing the power-of-two cap lets non-square and odd sizes carry full mip chains.
    profile.m_HalCaps.m_TextureCaps &= ~RenderTextureCaps_Pow2; // any size, with mip-maps
    Make(profile);

    CRenderRef<CRenderTexture> texture;
    ASSERT_EQ(m_Device->CreateTexture(64, 32, 0, 0, RenderFormat_A8R8G8B8, RenderPool_Managed, texture),
              RenderOk);
    // Level count 0 asks for the full chain; a width of 64 halves down to 1 in seven levels.
    EXPECT_EQ(texture->GetLevelCount(), 7u);
    SRenderSurfaceDesc desc{};
    ASSERT_EQ(texture->GetLevelDesc(2, desc), RenderOk);
    EXPECT_EQ(desc.m_Width, 16u);
    EXPECT_EQ(desc.m_Height, 8u);
    EXPECT_EQ(desc.m_Size, 16u * 8u * 4u); // the level's bytes, not the padded memory
    EXPECT_EQ(texture->GetLevelDesc(7, desc), RenderErr_InvalidCall);

    // Rows are padded: writing through the pitch lands row by row.
    SRenderLockedRect locked{};
    ASSERT_EQ(texture->LockRect(0, locked, nullptr, 0), RenderOk);
    // The pitch is 64 pixels of 4 bytes plus the 12 padding bytes, 268.
    EXPECT_EQ(locked.m_Pitch, 64 * 4 + 12);
    // A second lock of a level that is already locked is refused.
    EXPECT_EQ(texture->LockRect(0, locked, nullptr, 0), RenderErr_InvalidCall); // already locked
    for (uint32_t y = 0; y < 32; ++y)
        std::memset(static_cast<uint8_t*>(locked.m_Bits) + y * locked.m_Pitch, static_cast<int>(y), 64 * 4);
    ASSERT_EQ(texture->UnlockRect(0), RenderOk);
    const SRenderRect rect{8, 5, 16, 9};
    ASSERT_EQ(texture->LockRect(0, locked, &rect, RenderLock_ReadOnly), RenderOk);
    // Locking the rectangle at x 8, y 5 points m_Bits at row 5, and one pitch on is row 6.
    EXPECT_EQ(static_cast<uint8_t*>(locked.m_Bits)[0], 5);
    EXPECT_EQ(static_cast<uint8_t*>(locked.m_Bits)[locked.m_Pitch], 6);
    texture->UnlockRect(0);

    // Compressed levels count 4x4 blocks: 8 bytes each for DXT1, 16 for the others.
    CRenderRef<CRenderTexture> dxt1, dxt5;
    ASSERT_EQ(m_Device->CreateTexture(10, 6, 0, 0, RenderFormat_DXT1, RenderPool_Managed, dxt1), RenderOk);
    ASSERT_EQ(m_Device->CreateTexture(10, 6, 0, 0, RenderFormat_DXT5, RenderPool_Managed, dxt5), RenderOk);
    dxt1->GetLevelDesc(0, desc);
    // 10 by 6 texels round up to 3 by 2 blocks of 4x4, 8 bytes each for DXT1: 48.
    EXPECT_EQ(desc.m_Size, 3u * 2u * 8u);
    dxt5->GetLevelDesc(3, desc);
    EXPECT_EQ(desc.m_Width, 1u);
    // DXT5 widths run 10, 5, 2, 1; even level 3 at 1 by 1 takes one whole 16-byte block.
    EXPECT_EQ(desc.m_Size, 16u);
    ASSERT_EQ(dxt5->LockRect(0, locked, nullptr, 0), RenderOk);
    // The pitch counts one row of blocks: 3 blocks of 16 bytes plus the padding.
    EXPECT_EQ(locked.m_Pitch, 3 * 16 + 12);

    // A cube has six faces of the same chain.
    CRenderRef<CRenderCubeTexture> cube;
    ASSERT_EQ(m_Device->CreateCubeTexture(32, 1, RenderUsage_RenderTarget, RenderFormat_X8R8G8B8,
                                          RenderPool_Default, cube),
              RenderOk);
    CRenderRef<CRenderSurface> face;
    ASSERT_EQ(cube->GetCubeMapSurface(RenderCubeFace_NegativeZ, 0, face), RenderOk);
    EXPECT_EQ(face->GetWidth(), 32u);
    // Face numbers run 0 to 5, so 6 is refused.
    EXPECT_EQ(cube->GetCubeMapSurface(6, 0, face), RenderErr_InvalidCall);
    // Video memory counts each chain: 64x32 down to 1x1, the two DXT chains (4 levels each), the cube.
    const uint32_t chain = 8192 + 2048 + 512 + 128 + 32 + 8 + 4;
    // DXT1 levels are 48, 16, 8 and 8 bytes; DXT5 levels are 96, 32, 16 and 16, each at least one
    // block.
    const uint32_t dxt = (48 + 16 + 8 + 8) + (96 + 32 + 16 + 16);
    EXPECT_EQ(m_Device->GetVideoBytesUsed(), chain + dxt + 6u * 32 * 32 * 4);
}

TEST_F(RecordingDeviceTest, CallsAndStateAtEachDrawAreRecorded)
{
    // Starts from an empty log and draw list so device creation calls do not count.
    m_Device->ClearRecords();
    CRenderRef<CRenderTexture> texture;
    CRenderRef<CRenderVertexBuffer> buffer;
    ASSERT_EQ(m_Device->CreateTexture(8, 8, 1, 0, RenderFormat_A8R8G8B8, RenderPool_Managed, texture),
              RenderOk);
    ASSERT_EQ(m_Device->CreateVertexBuffer(216, RenderUsage_WriteOnly | RenderUsage_Dynamic,
                                           RenderFvf_ScreenQuad, RenderPool_Default, buffer),
              RenderOk);
    uint8_t* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 216, &data, RenderLock_Discard), RenderOk);
    buffer->Unlock();
    // Offset 200 plus 20 bytes passes the buffer's 216, so the lock is refused and still logged.
    EXPECT_EQ(buffer->Lock(200, 20, &data, 0), RenderErr_InvalidCall);

    m_Device->SetRenderState(RenderState_CullMode, RenderCull_CW);
    m_Device->SetTextureStageState(1, RenderStage_ColorOp, RenderTop_Add);
    m_Device->SetTexture(0, texture.Get());
    m_Device->SetStreamSource(0, buffer.Get(), 36);
    m_Device->SetVertexShader(RenderFvf_ScreenQuad);
    SRenderMatrix world{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}};
    m_Device->SetTransform(RenderTransformWorld(0), world);
    // A draw before BeginScene is refused.
    EXPECT_EQ(m_Device->DrawPrimitive(RenderPrim_TriangleList, 0, 2),
              RenderErr_InvalidCall); // outside a scene
    ASSERT_EQ(m_Device->BeginScene(), RenderOk);
    ASSERT_EQ(m_Device->DrawPrimitive(RenderPrim_TriangleList, 0, 2), RenderOk);
    m_Device->SetRenderState(RenderState_CullMode, RenderCull_None);
    m_Device->SetTexture(0, nullptr);
    ASSERT_EQ(m_Device->EndScene(), RenderOk);

    const CRenderCallLog& log = m_Device->GetLog();
    const SRenderCall* call = log.Last("SetTextureStageState");
    ASSERT_NE(call, nullptr);
    // ToText prints the call's arguments as numbers and names its result.
    EXPECT_EQ(call->ToText(), "SetTextureStageState(1, 1, 7) = D3D_OK");
    EXPECT_EQ(log.Count("SetRenderState"), 2u);
    // Both locks are logged, the refused one included, and Last returns the most recent.
    EXPECT_EQ(log.Count("Buffer::Lock"), 2u);
    EXPECT_EQ(log.Last("Buffer::Lock")->m_Result, RenderErr_InvalidCall);
    EXPECT_EQ(log.Last("CreateVertexBuffer")->m_Args[0], 216u);
    EXPECT_EQ(log.Last("DrawPrimitive")->m_Result, RenderOk);

    ASSERT_EQ(m_Device->GetDraws().size(), 1u);
    const SRecordedDraw& draw = m_Device->GetDraws()[0];
    EXPECT_EQ(draw.m_PrimitiveCount, 2u);
    // A draw keeps a copy of the state at the moment it is made, so the later cull and texture
    // changes do not reach it.
    EXPECT_EQ(draw.m_State.m_RenderStates[RenderState_CullMode], static_cast<uint32_t>(RenderCull_CW));
    EXPECT_EQ(draw.m_State.m_Textures[0].Get(), texture.Get());
    EXPECT_EQ(draw.m_State.m_StageStates[1][RenderStage_ColorOp], static_cast<uint32_t>(RenderTop_Add));
    EXPECT_EQ(draw.m_State.m_Streams[0].m_Stride, 36u);
    EXPECT_EQ(draw.m_State.m_VertexShader, static_cast<uint32_t>(RenderFvf_ScreenQuad));
    EXPECT_EQ(draw.m_State.m_Transforms.at(RenderTransformWorld(0)).m[13], 6.0f);
    // The changes after the draw are in the device's current state instead.
    EXPECT_EQ(m_Device->GetState().m_RenderStates[RenderState_CullMode],
              static_cast<uint32_t>(RenderCull_None));
    EXPECT_FALSE(m_Device->GetState().m_Textures[0]);

    // Draws not kept are still counted; refused ones are not.
    m_Device->SetKeepsDraws(false);
    ASSERT_EQ(m_Device->BeginScene(), RenderOk);
    EXPECT_EQ(m_Device->DrawPrimitive(RenderPrim_TriangleList, 0, 2), RenderOk);
    // Primitive type 0 is refused and is not counted.
    EXPECT_EQ(m_Device->DrawPrimitive(0, 0, 2), RenderErr_InvalidCall);
    ASSERT_EQ(m_Device->EndScene(), RenderOk);
    EXPECT_EQ(m_Device->GetDraws().size(), 1u);
    EXPECT_EQ(m_Device->GetDrawCount(), 2u);

    // Out-of-range numbers are refused and recorded as such.
    EXPECT_EQ(m_Device->SetRenderState(172, 0), RenderErr_InvalidCall);
    EXPECT_EQ(m_Device->SetTextureStageState(8, RenderStage_ColorOp, 1), RenderErr_InvalidCall);
    EXPECT_EQ(m_Device->SetTransform(4, world), RenderErr_InvalidCall);
}

TEST_F(RecordingDeviceTest, DrawStatesOfTheRendererAreKeptWithinTheirRanges)
{
    const SRenderMatrix matrix{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 3, 4, 1}};
    const float registers[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Each entry makes one call at or just past a range's edge and gives the result it must
    // return.
    const struct
    {
        const char* m_Name;
        std::function<RenderResult()> m_Call;
        RenderResult m_Result;
    } calls[] = {
        {"world matrix 255", [&] { return m_Device->SetTransform(RenderTransformWorld(255), matrix); },
         RenderOk},
        {"world matrix 256", [&] { return m_Device->SetTransform(RenderTransformWorld(256), matrix); },
         RenderErr_InvalidCall},
        {"texture 7", [&] { return m_Device->SetTransform(RenderTransform_Texture0 + 7, matrix); }, RenderOk},
        {"texture 8", [&] { return m_Device->SetTransform(RenderTransform_Texture0 + 8, matrix); },
         RenderErr_InvalidCall},
        {"depth range 0..0",
         [&] {
             // A viewport whose depth range is 0 to 0 is accepted.
             return m_Device->SetViewport({0, 0, 64, 32, 0.0f, 0.0f});
         },
         RenderOk},
        {"vertex constants 254..255", [&] { return m_Device->SetVertexShaderConstant(254, registers, 2); },
         RenderOk},
        {"vertex constants 255..256", [&] { return m_Device->SetVertexShaderConstant(255, registers, 2); },
         RenderErr_InvalidCall},
        {"pixel constants 6..7", [&] { return m_Device->SetPixelShaderConstant(6, registers, 2); }, RenderOk},
        {"blend 0 weights",
         [&] { return m_Device->SetRenderState(RenderState_VertexBlend, RenderVbf_0Weights); }, RenderOk},
        {"bump matrix",
         [&] { return m_Device->SetTextureStageState(1, RenderStage_BumpEnvMat11, 0x3F000000); }, RenderOk},
    };
    for (const auto& call : calls)
        EXPECT_EQ(call.m_Call(), call.m_Result) << call.m_Name;
    const SRecordedState& state = m_Device->GetState();
    // The matrix set at world index 255 is stored, while the refused index 256 left no entry.
    EXPECT_EQ(state.m_Transforms.at(RenderTransformWorld(255)).m[13], 3.0f);
    EXPECT_EQ(state.m_Transforms.count(RenderTransformWorld(256)), 0u);
    EXPECT_EQ(state.m_Viewport.m_MaxZ, 0.0f);
    EXPECT_EQ(state.m_VertexConstants[255][3], 8.0f);
    EXPECT_EQ(state.m_PixelConstants[7][0], 5.0f);
    EXPECT_EQ(state.m_RenderStates[RenderState_VertexBlend], static_cast<uint32_t>(RenderVbf_0Weights));
    EXPECT_EQ(state.m_StageStates[1][RenderStage_BumpEnvMat11], 0x3F000000u);
    const SRenderCall* viewport = m_Device->GetLog().Last("SetViewport");
    ASSERT_NE(viewport, nullptr);
    // The viewport's MaxZ is logged as its float bits in the sixth argument.
    EXPECT_EQ(viewport->m_Args[5], RenderFloatBits(0.0f)); // MaxZ logged
}

TEST_F(RecordingDeviceTest, NewDeviceStartsFromTheDefaultTables)
{
    const SRecordedState& state = m_Device->GetState();
    // A new device begins with depth testing on and counter-clockwise culling.
    EXPECT_EQ(state.m_RenderStates[RenderState_ZEnable], 1u);
    EXPECT_EQ(state.m_RenderStates[RenderState_CullMode], static_cast<uint32_t>(RenderCull_CCW));
    // Stage 0 modulates and the later stages are disabled; each stage's texture coordinate index
    // equals its own number.
    EXPECT_EQ(state.m_StageStates[0][RenderStage_ColorOp], static_cast<uint32_t>(RenderTop_Modulate));
    EXPECT_EQ(state.m_StageStates[1][RenderStage_ColorOp], static_cast<uint32_t>(RenderTop_Disable));
    EXPECT_EQ(state.m_StageStates[3][RenderStage_TexCoordIndex], 3u);
    EXPECT_EQ(state.m_Viewport.m_Width, 640u);
    // The gamma ramp starts as the identity, ending at 65535.
    EXPECT_EQ(m_Device->GetGamma().m_Red[255], 65535);
}

TEST_F(RecordingDeviceTest, StateBlocksRecordCaptureAndApply)
{
    CRenderRef<CRenderStateBlock> recorded;
    // Between BeginStateBlock and EndStateBlock the settings are stored in the block, not applied
    // to the device.
    ASSERT_EQ(m_Device->BeginStateBlock(), RenderOk);
    m_Device->SetRenderState(RenderState_AlphaBlendEnable, 1);
    m_Device->SetTextureStageState(0, RenderStage_ColorOp, RenderTop_SelectArg1);
    ASSERT_EQ(m_Device->EndStateBlock(recorded), RenderOk);
    EXPECT_EQ(m_Device->GetState().m_RenderStates[RenderState_AlphaBlendEnable], 0u); // recorded, not applied
    ASSERT_EQ(m_Device->ApplyStateBlock(recorded.Get()), RenderOk);
    EXPECT_EQ(m_Device->GetState().m_RenderStates[RenderState_AlphaBlendEnable], 1u);
    EXPECT_EQ(m_Device->GetState().m_StageStates[0][RenderStage_ColorOp],
              static_cast<uint32_t>(RenderTop_SelectArg1));

    CRenderRef<CRenderStateBlock> all;
    // A block made with RenderStateBlock_All takes the current state, including the blend and
    // colour op just applied and the default LessEqual depth compare.
    ASSERT_EQ(m_Device->CreateStateBlock(RenderStateBlock_All, all), RenderOk);
    m_Device->SetRenderState(RenderState_AlphaBlendEnable, 0);
    m_Device->SetRenderState(RenderState_ZFunc, RenderCmp_Always);
    ASSERT_EQ(m_Device->ApplyStateBlock(all.Get()), RenderOk);
    EXPECT_EQ(m_Device->GetState().m_RenderStates[RenderState_AlphaBlendEnable], 1u);
    EXPECT_EQ(m_Device->GetState().m_RenderStates[RenderState_ZFunc],
              static_cast<uint32_t>(RenderCmp_LessEqual));
    m_Device->SetRenderState(RenderState_ZFunc, RenderCmp_Always);
    // Capture refreshes the block from the device, so it now holds the Always compare set just
    // before.
    ASSERT_EQ(m_Device->CaptureStateBlock(all.Get()), RenderOk);
    m_Device->SetRenderState(RenderState_ZFunc, RenderCmp_Less);
    m_Device->ApplyStateBlock(all.Get());
    EXPECT_EQ(m_Device->GetState().m_RenderStates[RenderState_ZFunc],
              static_cast<uint32_t>(RenderCmp_Always));
    // EndStateBlock with no BeginStateBlock open is refused.
    EXPECT_EQ(m_Device->EndStateBlock(recorded), RenderErr_InvalidCall);
}

TEST_F(RecordingDeviceTest, ShadersPalettesLightsAndCopies)
{
    const uint32_t declaration[] = {0x20000000, 0x40020000, 0xFFFFFFFF};
    const uint32_t function[] = {0xFFFE0101, 0x00000001, 0x0000FFFF};
    uint32_t vs = 0, ps = 0;
    ASSERT_EQ(m_Device->CreateVertexShader(declaration, function, vs, 0), RenderOk);
    // Shader handles are odd while vertex formats are even, so SetVertexShader can tell them
    // apart; vs + 2 names no shader and is refused.
    EXPECT_EQ(vs & 1, 1u); // handles are odd, vertex formats even
    ASSERT_EQ(m_Device->CreatePixelShader(function, ps), RenderOk);
    EXPECT_EQ(m_Device->SetVertexShader(vs), RenderOk);
    EXPECT_EQ(m_Device->SetVertexShader(vs + 2), RenderErr_InvalidCall);
    const float constants[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(m_Device->SetVertexShaderConstant(94, constants, 2), RenderOk);
    EXPECT_EQ(m_Device->GetState().m_VertexConstants[95][3], 8.0f);
    // Pixel constants stop at register 7, so two registers from 7 are refused.
    EXPECT_EQ(m_Device->SetPixelShaderConstant(7, constants, 2), RenderErr_InvalidCall);
    EXPECT_EQ(m_Device->SetPixelShader(ps), RenderOk);
    EXPECT_EQ(m_Device->DeletePixelShader(ps), RenderOk);
    // Deleting the pixel shader that is in use also clears it from the state.
    EXPECT_EQ(m_Device->GetState().m_PixelShader, 0u);

    SRenderPaletteEntry palette[256] = {};
    palette[3] = {1, 2, 3, 4};
    // A palette must have entries before it can be made current.
    EXPECT_EQ(m_Device->SetCurrentTexturePalette(5), RenderErr_InvalidCall);
    ASSERT_EQ(m_Device->SetPaletteEntries(5, palette), RenderOk);
    EXPECT_EQ(m_Device->SetCurrentTexturePalette(5), RenderOk);
    EXPECT_EQ((*m_Device->GetPalette(5))[3].m_Blue, 3);

    SRenderLight light{};
    light.m_Type = RenderLight_Point;
    light.m_Range = 10.0f;
    ASSERT_EQ(m_Device->SetLight(2, light), RenderOk);
    ASSERT_EQ(m_Device->LightEnable(2, 1), RenderOk);
    EXPECT_TRUE(m_Device->GetState().m_LightEnabled.at(2));
    const float plane[4] = {0, 1, 0, -2};
    EXPECT_EQ(m_Device->SetClipPlane(5, plane), RenderOk);
    // Clip planes 0 to 5 are accepted and 6 is refused.
    EXPECT_EQ(m_Device->SetClipPlane(6, plane), RenderErr_InvalidCall);

    // CopyRects: count 0 copies the whole surface; UpdateTexture copies system memory into video memory.
    CRenderRef<CRenderSurface> a, b;
    m_Device->CreateImageSurface(4, 4, RenderFormat_A8R8G8B8, a);
    m_Device->CreateImageSurface(8, 8, RenderFormat_A8R8G8B8, b);
    std::memset(a->GetRow(3), 0x5A, 16);
    // With no rectangles the whole 4x4 source goes to the destination's corner, so column 4 of b
    // stays zero.
    ASSERT_EQ(m_Device->CopyRects(a.Get(), nullptr, 0, b.Get(), nullptr), RenderOk);
    EXPECT_EQ(Pixel32(*b, 3, 3), 0x5A5A5A5Au);
    EXPECT_EQ(Pixel32(*b, 4, 3), 0u);
    const SRenderRect part{0, 3, 2, 4};
    const SRenderPoint at{6, 7};
    // The one-row, two-pixel rectangle lands at x 6 and 7 of row 7; placed at x 7 it would reach x
    // 8, past the 8-pixel width, and is refused.
    ASSERT_EQ(m_Device->CopyRects(a.Get(), &part, 1, b.Get(), &at), RenderOk);
    EXPECT_EQ(Pixel32(*b, 7, 7), 0x5A5A5A5Au);
    const SRenderPoint outside{7, 7};
    EXPECT_EQ(m_Device->CopyRects(a.Get(), &part, 1, b.Get(), &outside), RenderErr_InvalidCall);

    CRenderRef<CRenderTexture> system, video;
    m_Device->CreateTexture(4, 4, 0, 0, RenderFormat_A8R8G8B8, RenderPool_SystemMem, system);
    m_Device->CreateTexture(4, 4, 0, 0, RenderFormat_A8R8G8B8, RenderPool_Default, video);
    std::memset(system->GetSurface(0, 2)->GetRow(0), 0x77, 4);
    // UpdateTexture copies a system-memory texture into a default-pool one; the reverse is
    // refused.
    ASSERT_EQ(m_Device->UpdateTexture(system.Get(), video.Get()), RenderOk);
    EXPECT_EQ(Pixel32(*video->GetSurface(0, 2), 0, 0), 0x77777777u);
    EXPECT_EQ(m_Device->UpdateTexture(video.Get(), system.Get()), RenderErr_InvalidCall);
}

TEST(RecordingProfiles, FormatAndDeviceChecksFollowTheProfile)
{
    struct SCase
    {
        SRenderProfile m_Profile;
        uint32_t m_Usage;
        uint32_t m_Type;
        uint32_t m_Format;
        RenderResult m_Expected;
    };
    // Each case asks whether the profile supports a format for a usage and resource type over an
    // X8R8G8B8 display; asking for render target and depth stencil at once is an invalid call, not
    // a missing format.
    const SCase cases[] = {
        {RenderProfilePc2(), 0, RenderResource_Texture, RenderFormat_DXT1, RenderOk},
        {RenderProfileNoDxt(), 0, RenderResource_Texture, RenderFormat_DXT5, RenderErr_NotAvailable},
        {RenderProfilePc2(), 0, RenderResource_CubeTexture, RenderFormat_A8R8G8B8, RenderOk},
        {RenderProfileNoCube(), 0, RenderResource_CubeTexture, RenderFormat_A8R8G8B8, RenderErr_NotAvailable},
        {RenderProfileNoCube(), RenderUsage_RenderTarget, RenderResource_CubeTexture, RenderFormat_X8R8G8B8,
         RenderErr_NotAvailable},
        {RenderProfilePc2(), RenderUsage_DepthStencil, RenderResource_Texture, RenderFormat_D24S8, RenderOk},
        {RenderProfileNoStencil(), RenderUsage_DepthStencil, RenderResource_Surface, RenderFormat_D24S8,
         RenderErr_NotAvailable},
        {RenderProfileDepth16Only(), RenderUsage_DepthStencil, RenderResource_Surface, RenderFormat_D24X8,
         RenderErr_NotAvailable},
        {RenderProfileDepth16Only(), RenderUsage_DepthStencil, RenderResource_Surface, RenderFormat_D16,
         RenderOk},
        {RenderProfilePc0(), RenderUsage_RenderTarget, RenderResource_Texture, RenderFormat_X8R8G8B8,
         RenderErr_NotAvailable},
        {RenderProfilePc2(), RenderUsage_RenderTarget | RenderUsage_DepthStencil, RenderResource_Surface,
         RenderFormat_X8R8G8B8, RenderErr_InvalidCall},
    };
    for (const SCase& c : cases)
    {
        CRenderRef<CRecordingSystem> system = RenderCreateRecordingSystem(c.m_Profile);
        EXPECT_EQ(system->CheckDeviceFormat(0, RenderDevice_Hal, RenderFormat_X8R8G8B8, c.m_Usage, c.m_Type,
                                            c.m_Format),
                  c.m_Expected)
            << c.m_Profile.m_Name << " " << c.m_Format;
    }

    CRenderRef<CRecordingSystem> pc2 = RenderCreateRecordingSystem(RenderProfilePc2());
    EXPECT_EQ(pc2->CheckDeviceType(0, RenderDevice_Hal, RenderFormat_X8R8G8B8, RenderFormat_X8R8G8B8, 1),
              RenderOk);
    EXPECT_EQ(pc2->CheckDeviceType(0, RenderDevice_Hal, RenderFormat_R8G8B8, RenderFormat_X8R8G8B8, 1),
              RenderErr_NotAvailable);
    EXPECT_EQ(pc2->CheckDeviceType(0, RenderDevice_Hal, RenderFormat_X8R8G8B8, RenderFormat_R5G6B5, 1),
              RenderErr_NotAvailable);
    EXPECT_EQ(pc2->CheckDepthStencilMatch(0, RenderDevice_Hal, RenderFormat_X8R8G8B8, RenderFormat_X8R8G8B8,
                                          RenderFormat_D24S8),
              RenderOk);
    // Four samples are supported and three are not; 17 is outside the multisample range and counts
    // as an invalid call.
    EXPECT_EQ(pc2->CheckDeviceMultiSampleType(0, RenderDevice_Hal, RenderFormat_X8R8G8B8, 1, 4), RenderOk);
    EXPECT_EQ(pc2->CheckDeviceMultiSampleType(0, RenderDevice_Hal, RenderFormat_X8R8G8B8, 1, 3),
              RenderErr_NotAvailable);
    EXPECT_EQ(pc2->CheckDeviceMultiSampleType(0, RenderDevice_Hal, RenderFormat_X8R8G8B8, 1, 17),
              RenderErr_InvalidCall);

    // The four memory masks, the runtime, the desktops.
    uint32_t total = 0, free = 0;
    ASSERT_EQ(pc2->GetAvailableVidMem(RenderVidMem_LocalTextures, total, free), RenderOk);
    // Pc2 reports 62 MiB of local and 128 MiB of non-local texture memory; an unknown mask is an
    // invalid argument.
    EXPECT_EQ(total, 62u << 20);
    ASSERT_EQ(pc2->GetAvailableVidMem(RenderVidMem_NonLocalTextures, total, free), RenderOk);
    EXPECT_EQ(total, 128u << 20);
    EXPECT_EQ(pc2->GetAvailableVidMem(0x1234, total, free), RenderErr_InvalidArg);
    EXPECT_EQ(pc2->GetRuntimeVersion(), 0x801u);
    SRenderDisplayMode mode{};
    RenderCreateRecordingSystem(RenderProfileDesktop24())->GetAdapterDisplayMode(0, mode);
    EXPECT_EQ(mode.m_Format, static_cast<uint32_t>(RenderFormat_R8G8B8));
    RenderCreateRecordingSystem(RenderProfileDesktop8())->GetAdapterDisplayMode(0, mode);
    EXPECT_EQ(mode.m_Format, static_cast<uint32_t>(RenderFormat_P8));
    // Pc2 lists 24 modes, so index 23, 1280 wide, is the last and 24 is refused.
    EXPECT_EQ(pc2->GetAdapterModeCount(0), 24u);
    ASSERT_EQ(pc2->EnumAdapterModes(0, 23, mode), RenderOk);
    EXPECT_EQ(mode.m_Width, 1280u);
    EXPECT_EQ(pc2->EnumAdapterModes(0, 24, mode), RenderErr_InvalidCall);
}

TEST(RecordingProfiles, TextureShapesFollowTheCaps)
{
    struct SCase
    {
        SRenderProfile m_Profile;
        uint32_t m_Width;
        uint32_t m_Height;
        uint32_t m_Levels;
        RenderResult m_Expected;
    };
    // Pow2Conditional accepts a non-power-of-two size with one level but refuses a full chain;
    // SquareOnly needs equal sides.
    const SCase cases[] = {
        {RenderProfileMax2048(), 2048, 2048, 1, RenderOk},
        {RenderProfileMax2048(), 4096, 16, 1, RenderErr_InvalidCall},
        {RenderProfilePow2Only(), 100, 64, 1, RenderErr_InvalidCall},
        {RenderProfilePow2Conditional(), 100, 64, 1, RenderOk},
        {RenderProfilePow2Conditional(), 100, 64, 0, RenderErr_InvalidCall},
        {RenderProfileSquareOnly(), 64, 32, 1, RenderErr_InvalidCall},
        {RenderProfileSquareOnly(), 64, 64, 0, RenderOk},
    };
    CReportRecorder reports;
    for (const SCase& c : cases)
    {
        CRenderRef<CRecordingSystem> system = RenderCreateRecordingSystem(c.m_Profile);
        SRenderPresentParameters params = Windowed();
        CRenderRef<CRenderDevice> device;
        ASSERT_EQ(system->CreateDevice(0, RenderDevice_Hal, nullptr, RenderCreate_SoftwareVertexProcessing,
                                       params, device),
                  RenderOk);
        CRenderRef<CRenderTexture> texture;
        EXPECT_EQ(device->CreateTexture(c.m_Width, c.m_Height, c.m_Levels, 0, RenderFormat_A8R8G8B8,
                                        RenderPool_Managed, texture),
                  c.m_Expected)
            << c.m_Profile.m_Name << " " << c.m_Width << "x" << c.m_Height;
        EXPECT_EQ(static_cast<bool>(texture), RenderSucceeded(c.m_Expected));
    }
    // Only the 4096-wide texture sends a report line; the other refusals are silent.
    ASSERT_EQ(reports.m_Lines.size(), 1u); // the refused 4096-texel size
    EXPECT_EQ(reports.m_Lines[0], "Recording device: texture 4096x16 beyond the maximum 2048x2048.\r\n");
}

TEST(RecordingProfiles, DeviceCreationChecksProcessingAndPresentation)
{
    CRenderRef<CRecordingSystem> pc0 = RenderCreateRecordingSystem(RenderProfilePc0());
    CRenderRef<CRenderDevice> device;
    SRenderPresentParameters params = Windowed();
    // Pc0 lacks hardware transform and lighting, so only software vertex processing can create a
    // device.
    EXPECT_EQ(pc0->CreateDevice(0, RenderDevice_Hal, nullptr, RenderCreate_HardwareVertexProcessing, params,
                                device),
              RenderErr_InvalidCall); // no hardware transform and lighting
    EXPECT_EQ(pc0->CreateDevice(0, RenderDevice_Hal, nullptr, RenderCreate_SoftwareVertexProcessing, params,
                                device),
              RenderOk);

    CRenderRef<CRecordingSystem> pc2 = RenderCreateRecordingSystem(RenderProfilePc2());
    // Mixed processing cannot be combined with a pure device.
    EXPECT_EQ(pc2->CreateDevice(0, RenderDevice_Hal, nullptr,
                                RenderCreate_MixedVertexProcessing | RenderCreate_PureDevice, params, device),
              RenderErr_InvalidCall);
    SRenderPresentParameters full = Windowed();
    full.m_Windowed = 0;
    full.m_BackBufferWidth = 800;
    full.m_BackBufferHeight = 600;
    full.m_FullScreenRefreshRate = 75;
    full.m_PresentationInterval = RenderPresentInterval_One;
    // Full screen needs a listed mode; 800 by 600 at 75 Hz is accepted, and 801 wide is refused.
    EXPECT_EQ(pc2->CreateDevice(0, RenderDevice_Hal, nullptr,
                                RenderCreate_HardwareVertexProcessing | RenderCreate_PureDevice, full,
                                device),
              RenderOk);
    full.m_BackBufferWidth = 801;
    EXPECT_EQ(
        pc2->CreateDevice(0, RenderDevice_Hal, nullptr, RenderCreate_HardwareVertexProcessing, full, device),
        RenderErr_InvalidCall);

    // Mixed processing answers the software record while state 153 is on.
    ASSERT_EQ(
        pc2->CreateDevice(0, RenderDevice_Hal, nullptr, RenderCreate_MixedVertexProcessing, params, device),
        RenderOk);
    SRenderCaps caps{};
    // The caps of a mixed device follow the software-processing render state: hardware transform
    // and lighting shows while it is off and is gone once it is on.
    device->GetDeviceCaps(caps);
    EXPECT_NE(caps.m_DevCaps & RenderDevCaps_HwTransformAndLight, 0u);
    device->SetRenderState(RenderState_SoftwareVertexProcessing, 1);
    device->GetDeviceCaps(caps);
    EXPECT_EQ(caps.m_DevCaps & RenderDevCaps_HwTransformAndLight, 0u);
    EXPECT_EQ(caps.m_MaxVertexBlendMatrixIndex, 255u);
}

TEST(RecordingFaults, InjectedFailuresAnswerAsConfigured)
{
    CReportRecorder reports;
    CRenderRef<CRecordingSystem> system = RenderCreateRecordingSystem(RenderProfilePc2());
    SRenderFaults& faults = system->m_Profile.m_Faults;
    CRenderRef<CRenderDevice> device;

    // Out of memory while multisampling, fine without.
    faults.m_OutOfMemoryWhenMultisampled = true;
    SRenderPresentParameters params = Windowed(RenderFormat_D24S8, 4);
    EXPECT_EQ(system->CreateDevice(0, RenderDevice_Hal, nullptr, RenderCreate_HardwareVertexProcessing,
                                   params, device),
              RenderErr_OutOfMemory);
    // A failed creation leaves the output reference empty.
    EXPECT_FALSE(device);
    params.m_MultiSampleType = 0;
    ASSERT_EQ(system->CreateDevice(0, RenderDevice_Hal, nullptr, RenderCreate_HardwareVertexProcessing,
                                   params, device),
              RenderOk);
    faults.m_OutOfMemoryWhenMultisampled = false;

    // Lost for two tests, then resettable; a failing Reset keeps it lost.
    faults.m_CooperativeLostCalls = 2;
    faults.m_ResetFailures = 1;
    faults.m_ResetResult = RenderErr_OutOfVideoMemory;
    EXPECT_EQ(device->TestCooperativeLevel(), RenderErr_DeviceLost);
    EXPECT_EQ(device->TestCooperativeLevel(), RenderErr_DeviceLost);
    EXPECT_EQ(device->TestCooperativeLevel(), RenderErr_DeviceNotReset);
    EXPECT_EQ(device->Reset(params), RenderErr_OutOfVideoMemory);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr), RenderErr_DeviceLost);
    EXPECT_EQ(device->Reset(params), RenderOk);
    EXPECT_EQ(device->TestCooperativeLevel(), RenderOk);

    // Present loses the device once.
    faults.m_PresentLostCalls = 1;
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr), RenderErr_DeviceLost);
    EXPECT_EQ(device->TestCooperativeLevel(), RenderErr_DeviceNotReset);
    ASSERT_EQ(device->Reset(params), RenderOk);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr), RenderOk);

    // BeginScene fails once; ValidateDevice fails while asked.
    faults.m_BeginSceneFailures = 1;
    // BeginScene fails once with some negative result, then succeeds.
    EXPECT_LT(device->BeginScene(), 0);
    EXPECT_EQ(device->BeginScene(), RenderOk);
    EXPECT_EQ(device->EndScene(), RenderOk);
    uint32_t passes = 0;
    EXPECT_EQ(device->ValidateDevice(passes), RenderOk);
    // A valid setup takes one pass; with the fault on, validation fails with the colour-operation
    // error.
    EXPECT_EQ(passes, 1u);
    faults.m_ValidateDeviceFails = true;
    EXPECT_EQ(device->ValidateDevice(passes), RenderErr_UnsupportedColorOperation);
    faults.m_ValidateDeviceFails = false;

    // One depth surface out of video memory.
    faults.m_DepthStencilOutOfVideoMemory = 1;
    CRenderRef<CRenderSurface> depth;
    EXPECT_EQ(device->CreateDepthStencilSurface(256, 256, RenderFormat_D24S8, 0, depth),
              RenderErr_OutOfVideoMemory);
    EXPECT_EQ(device->CreateDepthStencilSurface(256, 256, RenderFormat_D24S8, 0, depth), RenderOk);

    // A texture budget: the default and managed pools share it, system memory does not count.
    faults.m_TextureBudget = 256 * 1024 + 300 * 1024;
    CRenderRef<CRenderTexture> a, b, c;
    EXPECT_EQ(device->CreateTexture(256, 256, 1, 0, RenderFormat_A8R8G8B8, RenderPool_Managed, a), RenderOk);
    EXPECT_EQ(device->CreateTexture(256, 256, 1, 0, RenderFormat_A8R8G8B8, RenderPool_Default, b),
              RenderErr_OutOfVideoMemory);
    // System-memory textures are outside the budget.
    EXPECT_EQ(device->CreateTexture(256, 256, 1, 0, RenderFormat_A8R8G8B8, RenderPool_SystemMem, c),
              RenderOk);
    depth.Reset();
    EXPECT_EQ(device->CreateTexture(256, 256, 1, 0, RenderFormat_A8R8G8B8, RenderPool_Default, b), RenderOk);
    // Available memory falls from 190 MiB by the two budgeted textures only.
    EXPECT_EQ(device->GetAvailableTextureMem(), (190u << 20) - 2 * 256 * 1024);

    EXPECT_EQ(reports.m_Lines.size(), 7u);
    EXPECT_EQ(reports.m_Lines[0], "Recording device: out of memory with 4 samples (injected).\r\n");
}

TEST(RecordingFaults, ValidationRefusesWhatTheCapsLack)
{
    SRenderProfile profile = RenderProfileTextures(2);
    // The unvalidated op passes validation only with the texture as its first argument, and Lerp
    // is taken out of the caps.
    profile.m_UnvalidatedTextureOps = RenderTextureOpCap(RenderTop_ModulateAlphaAddColor);
    profile.m_HalCaps.m_TextureOpCaps &= ~RenderTextureOpCap(RenderTop_Lerp);
    CRenderRef<CRecordingSystem> system = RenderCreateRecordingSystem(profile);
    SRenderPresentParameters params = Windowed();
    CRenderRef<CRenderDevice> device;
    ASSERT_EQ(system->CreateDevice(0, RenderDevice_Hal, nullptr, RenderCreate_HardwareVertexProcessing,
                                   params, device),
              RenderOk);
    uint32_t passes = 0;
    device->SetTextureStageState(1, RenderStage_ColorOp, RenderTop_ModulateAlphaAddColor);
    device->SetTextureStageState(1, RenderStage_AlphaOp, RenderTop_SelectArg1);
    device->SetTextureStageState(1, RenderStage_ColorArg1, RenderTa_Texture);
    device->SetTextureStageState(1, RenderStage_ColorArg2, RenderTa_Current);
    EXPECT_EQ(device->ValidateDevice(passes), RenderOk); // texture as the first argument
    device->SetTextureStageState(1, RenderStage_ColorArg1, RenderTa_Current);
    device->SetTextureStageState(1, RenderStage_ColorArg2, RenderTa_Texture);
    EXPECT_EQ(device->ValidateDevice(passes), RenderErr_UnsupportedColorOperation);
    device->SetTextureStageState(1, RenderStage_ColorOp, RenderTop_Lerp);
    EXPECT_EQ(device->ValidateDevice(passes), RenderErr_UnsupportedColorOperation);
    device->SetTextureStageState(1, RenderStage_ColorOp, RenderTop_Add);
    // Using a third stage goes past the profile's two stages and gives too many operations.
    device->SetTextureStageState(2, RenderStage_ColorOp, RenderTop_Add);
    device->SetTextureStageState(2, RenderStage_AlphaOp, RenderTop_SelectArg1);
    EXPECT_EQ(device->ValidateDevice(passes), RenderErr_TooManyOperations);
}

TEST(RenderStartup, CreatesTheRecordingObjectForSdk220)
{
    // Only version 220 creates the object; 219 returns none.
    EXPECT_FALSE(RenderCreateSystem(219));
    SRenderProfile profile = RenderProfilePc1();
    profile.m_RuntimeVersion = 0x800;
    // The startup profile decides what the created object reports; it is put back to Pc2 at the
    // end for later tests.
    SetRenderStartupProfile(profile);
    {
        CRenderRef<CRenderSystem> system = RenderCreateSystem(220);
        ASSERT_TRUE(system);
        EXPECT_EQ(system->GetRuntimeVersion(), 0x800u);
        // While it lives, the created object is also the startup system.
        EXPECT_EQ(GetRenderStartupSystem(), system.Get());
        SRenderAdapterIdentifier id{};
        ASSERT_EQ(system->GetAdapterIdentifier(0, 0, id), RenderOk);
        EXPECT_EQ(id.m_VendorId, 0x1002u);

        // The device holds the object; the caller's handles hold the device.
        SRenderPresentParameters params = Windowed();
        CRenderRef<CRenderDevice> device;
        ASSERT_EQ(system->CreateDevice(0, RenderDevice_Hal, nullptr, RenderCreate_SoftwareVertexProcessing,
                                       params, device),
                  RenderOk);
        // The device holds a reference to the system, so the count is 2.
        EXPECT_EQ(system->GetRefCount(), 2u);
        CRenderRef<CRenderDevice> second = device;
        EXPECT_EQ(device->GetRefCount(), 2u);
        second.Reset();
        EXPECT_EQ(device->GetRefCount(), 1u);
        CRenderRef<CRenderTexture> texture;
        ASSERT_EQ(device->CreateTexture(4, 4, 0, 0, RenderFormat_A8R8G8B8, RenderPool_Managed, texture),
                  RenderOk);
        CRenderRef<CRenderSurface> level;
        ASSERT_EQ(texture->GetSurfaceLevel(1, level), RenderOk);
        texture.Reset();
        device.Reset();
        // The level keeps its own memory after its texture and device go; the system count back at
        // 1 shows the device released its reference.
        EXPECT_EQ(level->GetWidth(), 2u); // a held level outlives its texture and its device
        EXPECT_EQ(system->GetRefCount(), 1u);
    }
    // Once the last handle goes, the startup system is cleared.
    EXPECT_EQ(GetRenderStartupSystem(), nullptr);
    SetRenderStartupProfile(RenderProfilePc2());
}

TEST_F(RecordingDeviceTest, RecordsStayBounded)
{
    m_Device->ClearRecords();
    ASSERT_EQ(m_Device->BeginScene(), RenderOk);
    // One draw past RecordingDrawLimit proves the list stops growing at the limit.
    for (size_t i = 0; i <= RecordingDrawLimit; ++i)
        m_Device->DrawPrimitive(RenderPrim_PointList, 0, 1);
    EXPECT_EQ(m_Device->GetDraws().size(), RecordingDrawLimit);
    // The loop fills the log to one past CRenderCallLog::Limit, counting from its current size.
    for (size_t i = m_Device->GetLog().GetCalls().size(); i <= CRenderCallLog::Limit; ++i)
        m_Device->SetRenderState(RenderState_ZEnable, 1);
    EXPECT_EQ(m_Device->GetLog().GetCalls().size(), CRenderCallLog::Limit);
    // Calls past the log's limit are still applied, only not recorded.
    EXPECT_EQ(m_Device->GetState().m_RenderStates[RenderState_ZEnable], 1u); // still applied
}

TEST_F(RecordingDeviceTest, ResetNeedsTheDefaultPoolReleased)
{
    CReportRecorder reports;
    CRenderRef<CRenderTexture> managed, target;
    CRenderRef<CRenderVertexBuffer> buffer;
    ASSERT_EQ(m_Device->CreateTexture(16, 16, 1, 0, RenderFormat_A8R8G8B8, RenderPool_Managed, managed),
              RenderOk);
    ASSERT_EQ(m_Device->CreateTexture(16, 16, 1, RenderUsage_RenderTarget, RenderFormat_X8R8G8B8,
                                      RenderPool_Default, target),
              RenderOk);
    ASSERT_EQ(m_Device->CreateVertexBuffer(64, RenderUsage_Dynamic, 0, RenderPool_Default, buffer), RenderOk);
    CRenderRef<CRenderSurface> level;
    target->GetSurfaceLevel(0, level);
    m_Device->SetRenderTarget(level.Get(), nullptr);
    m_Device->SetStreamSource(0, buffer.Get(), 16);
    ASSERT_EQ(m_Device->BeginScene(), RenderOk);
    m_Device->DrawPrimitive(RenderPrim_TriangleList, 0, 1);
    m_Device->EndScene();

    SRenderPresentParameters params = Windowed();
    // Reset is refused while the caller still holds default-pool resources: the render-target
    // texture and the vertex buffer.
    EXPECT_EQ(m_Device->Reset(params), RenderErr_InvalidCall);
    ASSERT_EQ(reports.m_Lines.size(), 1u);
    EXPECT_EQ(reports.m_Lines[0],
              "Recording device: Reset refused, 2 default-pool resources still held.\r\n");
    // A refused Reset leaves the device lost, yet Clear still finds a target.
    EXPECT_TRUE(m_Device->IsLost());
    EXPECT_EQ(m_Device->Clear(0, nullptr, RenderClear_Target, 0, 1.0f, 0),
              RenderOk); // still a target to clear

    // The device's bindings and the recorded draws do not hold the reset back; the caller's handles do.
    level.Reset();
    target.Reset();
    buffer.Reset();
    EXPECT_EQ(m_Device->Reset(params), RenderOk);
    // After a successful Reset the recorded draw no longer holds its vertex buffer.
    EXPECT_FALSE(m_Device->GetDraws()[0].m_State.m_Streams[0].m_Buffer);
    EXPECT_FALSE(m_Device->IsLost());
}

TEST_F(RecordingDeviceTest, NoOverwriteLockOverBytesWrittenThisFrameIsFlagged)
{
    CReportRecorder reports;
    CRenderRef<CRenderVertexBuffer> buffer;
    ASSERT_EQ(m_Device->CreateVertexBuffer(100, RenderUsage_WriteOnly | RenderUsage_Dynamic, 0,
                                           RenderPool_Default, buffer),
              RenderOk);
    uint8_t* data = nullptr;
    auto lock = [&](uint32_t offset, uint32_t size, uint32_t flags)
    {
        ASSERT_EQ(buffer->Lock(offset, size, &data, flags), RenderOk);
        buffer->Unlock();
    };
    // A discard write marks bytes 0 to 39 as written this frame.
    lock(0, 40, RenderLock_Discard);
    lock(40, 20, RenderLock_NoOverwrite); // behind what was written: fine
    EXPECT_EQ(m_Device->GetOverwriteLocks(), 0u);
    // Bytes 50 to 69 overlap the 50 to 59 written by the last lock, so this no-overwrite lock is
    // counted and reported.
    lock(50, 20, RenderLock_NoOverwrite); // over bytes 50..60
    EXPECT_EQ(m_Device->GetOverwriteLocks(), 1u);
    ASSERT_EQ(reports.m_Lines.size(), 1u);
    EXPECT_NE(reports.m_Lines[0].find("no-overwrite lock of bytes 50..70"), std::string::npos);

    // Discard gives fresh storage, and Present starts a new frame, so the no-overwrite lock of 0
    // to 39 after it is not counted.
    lock(0, 40, RenderLock_Discard); // fresh storage
    lock(40, 20, RenderLock_NoOverwrite);
    ASSERT_EQ(m_Device->BeginScene(), RenderOk);
    ASSERT_EQ(m_Device->EndScene(), RenderOk);
    ASSERT_EQ(m_Device->Present(nullptr, nullptr, nullptr), RenderOk);
    lock(0, 40, RenderLock_NoOverwrite); // another frame
    EXPECT_EQ(m_Device->GetOverwriteLocks(), 1u);
}
