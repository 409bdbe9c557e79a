// CVisionViewportDx8: the end of a frame: the screenshot when one was asked
// for, the present, the lost-device check, the end-of-frame texture updates
// and the end of the scene; and the conversion of a device surface into
// 24-bit rows.
#include "foundation/base/Log.h"
#include "plug/image/PlugFileTga.h"
#include "system/SystemFids.h"
#include "system/SystemFileSystem.h"
#include "vision/Dx8StateCache.h"
#include "vision/VisionViewportDx8.h"

#include <cstring>

namespace
{
void WriteLogLine(const char* text)
{
    LogLine.Clear();
    LogLine << text << "\r\n";
    LogFlush();
}
} // namespace

void CVisionViewportDx8::EndFrame()
{
    if (m_ScreenShotRequest)
    {
        m_ScreenShotRequest = false;
        TakeScreenShot();
    }
    if (m_Device && m_Device->Present(nullptr, nullptr, nullptr) == RenderErr_DeviceLost)
    {
        WriteLogLine("!! DEVICE LOST !!");
        ReleaseDeviceResources();
        MarkDeviceLost();
    }
    if (!m_DeviceInfo.m_IsDeviceLost && PushRenderTarget())
    {
        const u32 dither = Dx8StateCache::GetRenderState(State_DitherEnable);
        SetRenderStateCached(State_DitherEnable, 0);
        UpdatePendingBitmaps();
        SetRenderStateCached(State_DitherEnable, dither);
        PopRenderTarget();
    }
    if (m_Device)
        m_Device->EndScene();
}

void CVisionViewportDx8::UpdatePendingBitmaps()
{
    // By index: a render texture's drawing may queue bitmaps not listed yet,
    // which this pass updates too (each bitmap is listed once).
    for (size_t i = 0; i < m_PendingBitmaps.size(); ++i)
        UpdateDynamicBitmap(static_cast<CPlugBitmap*>(m_PendingBitmaps[i]));
    m_PendingBitmaps.clear();
}

void CVisionViewportDx8::TakeScreenShot()
{
    // The name comes from data: it stays inside the program's folder.
    const char* name = m_ScreenShotFileName.GetText();
    if (!IsValidDataName(name))
    {
        LogLine.Clear();
        LogLine << "Screen shot file name refused : " << name << "\r\n";
        LogFlush();
        return;
    }
    CSystemFids* data = GetSystemFileSystem()->GetGameDataFolder();
    if (!data || !data->GetParent() || m_RenderTargets.empty() || !m_RenderTargets.front().m_Color)
    {
        WriteLogLine("Screen shot file can't be written");
        return;
    }
    CFastString path;
    data->GetParent()->GetFullPath(path);
    path << name << ".tga";

    CRenderSurface* back = m_RenderTargets.front().m_Color.Get();
    SRenderSurfaceDesc desc{};
    back->GetDesc(desc);
    const size_t size = size_t(desc.m_Width) * desc.m_Height * 3;
    u8* pixels = new u8[size];
    CRenderRef<CRenderSurface> image;
    bool read = false;
    if (RenderSucceeded(m_Device->CreateImageSurface(desc.m_Width, desc.m_Height, desc.m_Format, image)) &&
        RenderSucceeded(m_Device->CopyRects(back, nullptr, 0, image.Get(), nullptr)))
        read = ReadSurfaceRgb(image.Get(), pixels, true) != 0;
    image = nullptr;
    if (!read)
        std::memset(pixels, 0, size);

    CMwNodRef<CPlugFileTga> tga(new CPlugFileTga);
    tga->SetData(desc.m_Width, desc.m_Height, 3, CPlugFileImg::BGRA, pixels, u32(size), false, false, false,
                 nullptr, false);
    if (tga->ExportToFile(path) == 0)
        WriteLogLine("Screen shot file can't be written");
}

u32 CVisionViewportDx8::ReadSurfaceRgb(CRenderSurface* surface, u8* buffer, bool bottomUp)
{
    SRenderSurfaceDesc desc{};
    if (!surface || !RenderSucceeded(surface->GetDesc(desc)))
        return 0;
    const u32 w = desc.m_Width;
    const u32 h = desc.m_Height;
    // Formats without a conversion leave zeroes, never stale memory.
    std::memset(buffer, 0, size_t(w) * h * 3);
    SRenderLockedRect locked{};
    if (!RenderSucceeded(surface->LockRect(locked, nullptr, RenderLock_ReadOnly)))
        return 0;
    const auto* first = static_cast<const u8*>(locked.m_Bits);
    const ptrdiff_t pitch = locked.m_Pitch;
    u8* out = buffer;
    for (u32 y = 0; y < h; ++y)
    {
        const u8* row = first + (bottomUp ? ptrdiff_t(h - 1 - y) : ptrdiff_t(y)) * pitch;
        switch (desc.m_Format)
        {
        case RenderFormat_A8R8G8B8:
        case RenderFormat_X8R8G8B8:
            for (u32 x = 0; x < w; ++x, out += 3, row += 4)
            {
                out[0] = row[0];
                out[1] = row[1];
                out[2] = row[2];
            }
            break;
        case RenderFormat_R5G6B5:
        case RenderFormat_X1R5G5B5:
        {
            // Green has 6 bits in R5G6B5, 5 in X1R5G5B5; red lies above it.
            const u32 greenBits = desc.m_Format == RenderFormat_R5G6B5 ? 6 : 5;
            const u32 greenMask = (1u << greenBits) - 1;
            for (u32 x = 0; x < w; ++x, out += 3, row += 2)
            {
                const u32 c = u32(row[0]) | u32(row[1]) << 8;
                out[0] = u8((c & 0x1F) << 3);
                out[1] = u8(((c >> 5) & greenMask) << (8 - greenBits));
                out[2] = u8(((c >> (5 + greenBits)) & 0x1F) << 3);
            }
            break;
        }
        default:
            out += size_t(w) * 3;
            break;
        }
    }
    surface->UnlockRect();
    return 1;
}
