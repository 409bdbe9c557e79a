// Fuzz target: a bitmap's texture made and filled on the recording backend
// from an image description and pixels taken from the input. Header bytes:
// width and height (1..64), bytes per pixel (1..4), store mode (0..6), flags
// (bit 0 levels held, bit 1 cube, bit 2 mip-mapping wanted, bit 3
// non-power-of-two allowed, bits 4-5 wanted colour depth), map store (0..13),
// capability profile, texture quality, budget in 4 KiB; then the pixels (and a
// palette), zero where the input ends. Upload, fill, update, device loss and
// restore, then removal must leave the counters at zero.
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
bool SetUpOnce()
{
    CMwClassInfo::InitAll();
    return true;
}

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

u64 ImageBytes(const CPlugFileImg& image)
{
    return image.IsBlockCompressed() ? image.GetDataSize() : image.GetImageByteSize();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Ready = SetUpOnce();
    static_cast<void>(s_Ready);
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
        CRenderRef<CRecordingSystem> system = RenderCreateRecordingSystem(ProfileOf(data[6]));
        CRenderRef<CRenderDevice> device;
        SRenderPresentParameters params{};
        params.m_BackBufferFormat = RenderFormat_X8R8G8B8;
        params.m_Windowed = 1;
        system->CreateDevice(0, RenderDevice_Hal, nullptr, RenderCreate_HardwareVertexProcessing, params,
                             device);
        CMwNodRef<CVisionViewportDx8> viewport = new CVisionViewportDx8;
        viewport->SetDeviceForTests(system.Get(), device.Get());
        viewport->m_VideoByteFree = static_cast<s32>(data[8]) << 12;
        const s32 budget = viewport->m_VideoByteFree;
        if (viewport->BitmapAdd(bitmap.Get()) != 0)
        {
            viewport->BitmapUpdate(bitmap.Get());
            viewport->RemoveAllResources(1);
            viewport->RestoreBitmapTextures();
        }
        viewport->RemoveAllResources(0);
        if (viewport->m_UsedTextureCount != 0 || viewport->m_BytesUsedByTextures != 0 ||
            viewport->m_VideoByteFree != budget)
            __builtin_trap();
        viewport = nullptr;
        Dx8StateCache::SetDevice(nullptr);
    }
    CPlugBitmap::s_TextureQuality = 0;
    return 0;
}
