// Test helper for pictures drawn by the OpenGL backend: one Direct3D object
// per test process (its window and context made on first use and kept until
// the process ends), devices with small back buffers, the read-back of
// surfaces through the layer (the screenshot path: an image surface,
// CopyRects, LockRect) and the comparison of pictures.
//
// Without a display the GL tests report themselves skipped; with
// SALVORIN_REQUIRE_GL=1 (./test.sh sets it beside its own X server) they
// fail instead, so that a broken install cannot pass as skipped.
#pragma once

#include "platform/render/RenderFormat.h"
#include "platform/render/RenderStartup.h"
#include "SalvorinPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// Colours of the pictures the GL tests draw and read back (0xAARRGGBB).
inline constexpr uint32_t kGlRed = 0xFFFF0000;
inline constexpr uint32_t kGlGreen = 0xFF00FF00;
inline constexpr uint32_t kGlBlue = 0xFF0000FF;

inline CRecordingSystem* GlTestSystem(std::string& why)
{
    static std::string s_Why;
    static CRenderRef<CRecordingSystem> s_System = RenderCreateGlSystem(s_Why);
    why = s_Why;
    return s_System.Get();
}

inline bool GlTestRequired()
{
    const char* value = std::getenv("SALVORIN_REQUIRE_GL");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

// Declares `system`: the OpenGL Direct3D object, or ends the test (skipped,
// or failed under SALVORIN_REQUIRE_GL=1).
#define GL_TEST_SYSTEM(system)                                                              \
    std::string system##Why;                                                                \
    CRecordingSystem* system = GlTestSystem(system##Why);                                   \
    do                                                                                      \
    {                                                                                       \
        if (system == nullptr)                                                              \
        {                                                                                   \
            if (GlTestRequired())                                                           \
                GTEST_FAIL() << "OpenGL required (SALVORIN_REQUIRE_GL=1): " << system##Why; \
            else                                                                            \
                GTEST_SKIP() << "no OpenGL: " << system##Why;                               \
        }                                                                                   \
    } while (false)

inline SRenderPresentParameters GlTestParameters(uint32_t width, uint32_t height, uint32_t depthFormat = 0,
                                                 uint32_t samples = 0,
                                                 uint32_t format = RenderFormat_A8R8G8B8)
{
    SRenderPresentParameters params{};
    params.m_BackBufferWidth = width;
    params.m_BackBufferHeight = height;
    params.m_BackBufferFormat = format;
    params.m_BackBufferCount = 1;
    params.m_MultiSampleType = samples;
    params.m_SwapEffect = RenderSwap_Discard;
    params.m_Windowed = 1;
    params.m_EnableAutoDepthStencil = depthFormat != 0;
    params.m_AutoDepthStencilFormat = depthFormat;
    params.m_PresentationInterval = RenderPresentInterval_Immediate;
    return params;
}

inline CRenderRef<CRenderDevice> GlTestDevice(CRecordingSystem* system, SRenderPresentParameters params)
{
    CRenderRef<CRenderDevice> device;
    const RenderResult result = system->CreateDevice(0, RenderDevice_Hal, nullptr,
                                                     RenderCreate_SoftwareVertexProcessing, params, device);
    EXPECT_EQ(result, RenderOk);
    return device;
}

// A picture: 4 bytes a pixel, B, G, R, A, top row first.
struct SGlPicture
{
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    std::vector<uint8_t> m_Bgra;

    SGlPicture() = default;
    SGlPicture(uint32_t width, uint32_t height, uint32_t bgra = 0)
        : m_Width(width), m_Height(height), m_Bgra(static_cast<size_t>(width) * height * 4)
    {
        for (uint32_t i = 0; i < width * height; ++i)
            Set(i % width, i / width, bgra);
    }
    uint8_t* At(uint32_t x, uint32_t y) { return m_Bgra.data() + (static_cast<size_t>(y) * m_Width + x) * 4; }
    const uint8_t* At(uint32_t x, uint32_t y) const
    {
        return m_Bgra.data() + (static_cast<size_t>(y) * m_Width + x) * 4;
    }
    // color: 0xAARRGGBB.
    void Set(uint32_t x, uint32_t y, uint32_t color)
    {
        uint8_t* p = At(x, y);
        p[0] = static_cast<uint8_t>(color);
        p[1] = static_cast<uint8_t>(color >> 8);
        p[2] = static_cast<uint8_t>(color >> 16);
        p[3] = static_cast<uint8_t>(color >> 24);
    }
};

// Reads a 32-bit colour surface through the layer: a system-memory image
// surface of its size and format, CopyRects of the whole, LockRect.
inline SGlPicture GlReadSurface(CRenderDevice& device, CRenderSurface& surface)
{
    SRenderSurfaceDesc desc{};
    surface.GetDesc(desc);
    SGlPicture picture(desc.m_Width, desc.m_Height);
    CRenderRef<CRenderSurface> image;
    EXPECT_EQ(device.CreateImageSurface(desc.m_Width, desc.m_Height, desc.m_Format, image), RenderOk);
    EXPECT_EQ(device.CopyRects(&surface, nullptr, 0, image.Get(), nullptr), RenderOk);
    SRenderLockedRect locked{};
    EXPECT_EQ(image->LockRect(locked, nullptr, RenderLock_ReadOnly), RenderOk);
    EXPECT_EQ(RenderFormatBytesPerPixel(desc.m_Format), 4u);
    for (uint32_t y = 0; y < desc.m_Height; ++y)
        std::memcpy(picture.At(0, y), static_cast<const uint8_t*>(locked.m_Bits) + y * locked.m_Pitch,
                    static_cast<size_t>(desc.m_Width) * 4);
    image->UnlockRect();
    return picture;
}

inline SGlPicture GlReadBackBuffer(CRenderDevice& device)
{
    CRenderRef<CRenderSurface> back;
    EXPECT_EQ(device.GetBackBuffer(0, 0, back), RenderOk);
    return GlReadSurface(device, *back);
}

inline void GlWritePpm(const std::string& path, const SGlPicture& picture)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << picture.m_Width << " " << picture.m_Height << "\n255\n";
    for (uint32_t y = 0; y < picture.m_Height; ++y)
        for (uint32_t x = 0; x < picture.m_Width; ++x)
        {
            const uint8_t* p = picture.At(x, y);
            const char rgb[3] = {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0])};
            out.write(rgb, 3);
        }
}

// Compares two pictures of the same size: a pixel differs when one of the
// compared channels (B, G, R, and A when withAlpha) is further than
// tolerance from the expected one; up to outliers such pixels are allowed.
// On failure names the first differing pixels and writes name-actual.ppm,
// name-expected.ppm and name-difference.ppm into the working folder.
inline ::testing::AssertionResult GlSamePicture(const SGlPicture& actual, const SGlPicture& expected,
                                                const std::string& name, int tolerance = 0,
                                                uint32_t outliers = 0, bool withAlpha = false)
{
    if (actual.m_Width != expected.m_Width || actual.m_Height != expected.m_Height)
        return ::testing::AssertionFailure()
               << name << ": size " << actual.m_Width << "x" << actual.m_Height << " instead of "
               << expected.m_Width << "x" << expected.m_Height;
    SGlPicture difference(actual.m_Width, actual.m_Height);
    uint32_t differing = 0;
    std::string first;
    for (uint32_t y = 0; y < actual.m_Height; ++y)
        for (uint32_t x = 0; x < actual.m_Width; ++x)
        {
            const uint8_t* a = actual.At(x, y);
            const uint8_t* e = expected.At(x, y);
            bool differs = false;
            for (int c = 0; c < (withAlpha ? 4 : 3); ++c)
            {
                const int delta = std::abs(static_cast<int>(a[c]) - static_cast<int>(e[c]));
                differs |= delta > tolerance;
                difference.At(x, y)[c] = static_cast<uint8_t>(std::min(255, delta * 16));
            }
            if (differs && ++differing <= 4)
            {
                char line[128];
                std::snprintf(line, sizeof(line), " (%u,%u) %02X%02X%02X%02X instead of %02X%02X%02X%02X;", x,
                              y, a[3], a[2], a[1], a[0], e[3], e[2], e[1], e[0]);
                first += line;
            }
        }
    if (differing <= outliers)
        return ::testing::AssertionSuccess();
    GlWritePpm(name + "-actual.ppm", actual);
    GlWritePpm(name + "-expected.ppm", expected);
    GlWritePpm(name + "-difference.ppm", difference);
    return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ (ARGB):" << first;
}

// Reads a binary PPM (as GlWritePpm writes it); an empty picture when absent or malformed.
inline SGlPicture GlReadPpm(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t maximum = 0;
    in >> magic >> width >> height >> maximum;
    in.get();
    if (!in || magic != "P6" || maximum != 255 || width == 0 || height == 0 || width > 64 || height > 64)
        return {};
    SGlPicture picture(width, height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            char rgb[3] = {};
            in.read(rgb, 3);
            picture.Set(x, y,
                        0xFF000000u | static_cast<uint8_t>(rgb[0]) << 16 | static_cast<uint8_t>(rgb[1]) << 8 |
                            static_cast<uint8_t>(rgb[2]));
        }
    return in ? picture : SGlPicture{};
}

// Compares a picture with the reference tests/data/render/<name>.ppm (B, G,
// R). With SALVORIN_UPDATE_REFERENCES=1 the reference is written from the
// picture instead (to be looked at once, then committed beside a comment
// naming the drawing that made it).
inline ::testing::AssertionResult GlSameAsReference(const SGlPicture& actual, const std::string& name,
                                                    int tolerance = 0, uint32_t outliers = 0)
{
    const std::string path = std::string(SALVORIN_TEST_DATA) + "/render/" + name + ".ppm";
    const char* update = std::getenv("SALVORIN_UPDATE_REFERENCES");
    if (update != nullptr && std::strcmp(update, "1") == 0)
    {
        GlWritePpm(path, actual);
        return ::testing::AssertionSuccess();
    }
    const SGlPicture expected = GlReadPpm(path);
    if (expected.m_Width == 0)
        return ::testing::AssertionFailure() << "no reference picture " << path;
    return GlSamePicture(actual, expected, name, tolerance, outliers);
}

// A pre-transformed vertex of the screen quads: position in pixels, z,
// reciprocal w, diffuse colour (0xAARRGGBB), two texture pairs (36 bytes).
struct SGlQuadVertex
{
    float m_X, m_Y, m_Z, m_Rhw;
    uint32_t m_Diffuse;
    float m_U0, m_V0, m_U1, m_V1;
};
static_assert(sizeof(SGlQuadVertex) == 36);

// Draws the rectangle (x0, y0)-(x1, y1) as a two-triangle strip with
// texture coordinates (u0, v0)-(u1, v1) on both pairs.
inline RenderResult GlDrawQuad(CRenderDevice& device, float x0, float y0, float x1, float y1,
                               uint32_t diffuse, float z = 0.0f, float u0 = 0.0f, float v0 = 0.0f,
                               float u1 = 1.0f, float v1 = 1.0f)
{
    const SGlQuadVertex quad[4] = {{x0, y0, z, 1.0f, diffuse, u0, v0, u0, v0},
                                   {x1, y0, z, 1.0f, diffuse, u1, v0, u1, v0},
                                   {x0, y1, z, 1.0f, diffuse, u0, v1, u0, v1},
                                   {x1, y1, z, 1.0f, diffuse, u1, v1, u1, v1}};
    device.SetVertexShader(RenderFvf_ScreenQuad);
    return device.DrawPrimitiveUP(RenderPrim_TriangleStrip, 2, quad, sizeof(SGlQuadVertex));
}

// A 4x4 A8R8G8B8 managed texture whose texel (x, y) is colors[y * 4 + x].
inline CRenderRef<CRenderTexture> GlColorTexture(CRenderDevice& device, const uint32_t* colors)
{
    CRenderRef<CRenderTexture> texture;
    EXPECT_EQ(device.CreateTexture(4, 4, 1, 0, RenderFormat_A8R8G8B8, RenderPool_Managed, texture), RenderOk);
    SRenderLockedRect locked{};
    if (!texture || texture->LockRect(0, locked, nullptr, 0) != RenderOk)
        return {};
    for (uint32_t y = 0; y < 4; ++y)
        std::memcpy(static_cast<uint8_t*>(locked.m_Bits) + y * locked.m_Pitch, colors + y * 4, 16);
    texture->UnlockRect(0);
    return texture;
}
