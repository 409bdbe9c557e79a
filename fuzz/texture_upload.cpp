// Fuzz target: a bitmap's texture made and filled on the recording backend
// from an image description and pixels taken from the input. Header bytes:
// width and height (1..64), bytes per pixel (1..4), store mode (0..6), flags
// (bit 0 levels held, bit 1 cube, bit 2 mip-mapping wanted, bit 3
// non-power-of-two allowed, bits 4-5 wanted colour depth), map store (0..13),
// capability profile, texture quality, budget in 4 KiB; then the pixels (and a
// palette), zero where the input ends. Upload, fill, update, device loss and
// restore, then removal must leave the counters at zero. A recording system,
// its device and a viewport are made once a process for each profile (their
// format tables take a while to fill) and left by each input as it found
// them.
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "platform/render/RecordingDevice.h"
#include "platform/render/RenderStartup.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugFileTga.h"
#include "vision/Dx8StateCache.h"
#include "vision/VisionViewportDx8.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
SRenderProfile ProfileOf(uint8_t index)
{
    switch (index % 8)
    {
    case 0:
        return RenderProfilePc2();
    case 1:
        return RenderProfilePc0();
    case 2:
        return RenderProfileNoDxt();
    case 3:
        return RenderProfilePow2Conditional();
    case 4:
        return RenderProfileSquareOnly();
    case 5:
        return RenderProfileNoCube();
    case 6:
        return RenderProfileVendor1002();
    default:
    {
        SRenderProfile profile = RenderProfileMax2048();
        profile.m_HalCaps.m_MaxTextureWidth = 16;
        profile.m_HalCaps.m_MaxTextureHeight = 16;
        profile.m_RowPadding = 3;
        return profile;
    }
    }
}

constexpr u32 ProfileCount = 8;

struct SUploadTarget
{
    CRenderRef<CRecordingSystem> m_System;
    CRenderRef<CRenderDevice> m_Device;
    CMwNodRef<CVisionViewportDx8> m_Viewport;
};

// The viewport of the profile, made on first use, its device the one the
// state cache works on.
CVisionViewportDx8& ViewportOf(uint8_t profile)
{
    static const bool s_Ready = []
    {
        CMwClassInfo::InitAll();
        return true;
    }();
    static_cast<void>(s_Ready);
    static SUploadTarget s_Targets[ProfileCount];
    static CRenderDevice* s_Current = nullptr;
    SUploadTarget& target = s_Targets[profile % ProfileCount];
    if (!target.m_Viewport)
    {
        target.m_System = RenderCreateRecordingSystem(ProfileOf(profile));
        SRenderPresentParameters params{};
        params.m_BackBufferFormat = RenderFormat_X8R8G8B8;
        params.m_Windowed = 1;
        target.m_System->CreateDevice(0, RenderDevice_Hal, nullptr, RenderCreate_HardwareVertexProcessing,
                                      params, target.m_Device);
        target.m_Viewport = new CVisionViewportDx8;
        target.m_Viewport->SetDeviceForTests(target.m_System.Get(), target.m_Device.Get());
        s_Current = target.m_Device.Get();
    }
    if (s_Current != target.m_Device.Get())
    {
        Dx8StateCache::SetDevice(target.m_Device.Get());
        target.m_Viewport->ResetStateCache();
        s_Current = target.m_Device.Get();
    }
    return *target.m_Viewport.Get();
}

u64 ImageBytes(const CPlugFileImg& image)
{
    return image.IsBlockCompressed() ? image.GetDataSize() : image.GetImageByteSize();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 9)
        return 0;
    const u32 width = 1 + data[0] % 64;
    const u32 flags = data[4];
    const bool cube = (flags & 2) != 0;
    const u32 height = cube ? width : 1 + data[1] % 64;
    const u32 storeMode = data[3] % 7;
    const u32 nbComp = storeMode == CPlugFileImg::Pal8 ? 1 : 1 + data[2] % 4;

    // The palette follows the pixels of level 0 in the input (zero where it ends).
    const size_t given = size - 9;
    u8* palette = nullptr;
    if (storeMode == CPlugFileImg::Pal8)
    {
        palette = new u8[CPlugFileImg::PaletteBytes]();
        const size_t at = static_cast<size_t>(width) * height;
        if (given > at)
            std::memcpy(palette, data + 9 + at, std::min<size_t>(given - at, CPlugFileImg::PaletteBytes));
    }
    CMwNodRef<CPlugFileTga> image = new CPlugFileTga;
    image->SetData(width, height, nbComp, static_cast<CPlugFileImg::ECompressMode>(storeMode), nullptr, 0,
                   (flags & 1) != 0, false, cube, palette, false);
    u8* pixels = image->GetData();
    if (pixels == nullptr)
        return 0;
    std::memcpy(pixels, data + 9, static_cast<size_t>(std::min<u64>(given, ImageBytes(*image))));

    CMwNodRef<CPlugBitmap> bitmap = new CPlugBitmap;
    bitmap->SetImage(image.Get());
    u32 bitmapFlags =
        bitmap->GetFlags() & ~(CPlugBitmap::MapStoreMask | CPlugBitmap::Flag_WantMipMapping |
                               CPlugBitmap::Flag_AllowNonPow2 | CPlugBitmap::Flag_DeleteSystemMem);
    bitmapFlags |= data[5] % 14;
    if ((flags & 4) != 0)
        bitmapFlags |= CPlugBitmap::Flag_WantMipMapping;
    if ((flags & 8) != 0)
        bitmapFlags |= CPlugBitmap::Flag_AllowNonPow2;
    bitmap->SetFlags(bitmapFlags);
    bitmap->SetWantedColorDepth((flags >> 4) % 3);
    CPlugBitmap::s_TextureQuality = data[7] % 3;

    {
        CVisionViewportDx8& viewport = ViewportOf(data[6]);
        viewport.m_VideoByteFree = static_cast<s32>(data[8]) << 12;
        const s32 budget = viewport.m_VideoByteFree;
        if (viewport.BitmapAdd(bitmap.Get()) != 0)
        {
            viewport.BitmapUpdate(bitmap.Get());
            viewport.RemoveAllResources(1);
            viewport.RestoreBitmapTextures();
        }
        viewport.RemoveAllResources(0);
        if (viewport.m_UsedTextureCount != 0 || viewport.m_BytesUsedByTextures != 0 ||
            viewport.m_VideoByteFree != budget)
            __builtin_trap();
    }
    CPlugBitmap::s_TextureQuality = 0;
    return 0;
}
