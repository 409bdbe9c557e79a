// CDx8TextureKeeper: makes, fills and drops the device textures of bitmaps.
//
// Least form: the texture record and the calls the viewport makes; Upload
// answers true without making a texture, the counters and the video bytes
// stay 0, and no texture can give up a mip level.
#pragma once

#include "foundation/base/MwTypes.h"

class CPlugBitmap;
class CRenderBaseTexture;

class CDx8TextureKeeper
{
public:
    // The texture record of a bitmap.
    struct SRecord
    {
        u32 m_Kind = 3; // 2D 3, cube 5
        CRenderBaseTexture* m_SystemTexture = nullptr;
        CRenderBaseTexture* m_VideoTexture = nullptr;
        u32 m_AllocatedBytes = 0;
        u32 m_WantedBytes = 0;
        u32 m_SkippedLevels = 0;
        u16 m_PaletteSlot = 0xFFFF; // the palette a palettised texture uses, 0xFFFF none
        bool m_WantsExtraUpload = false;
    };

    // Makes and fills the record's texture; true on success.
    static bool Upload(SRecord& record, CPlugBitmap* bitmap, u32 flag);
    // The record's extra upload step, when it asks for one.
    static void UploadExtra(SRecord& record, CPlugBitmap* bitmap);
    // Releases the record's textures (device-only removal).
    static void ReleaseDevice(SRecord& record);
    static bool CanDropLevel(const SRecord& record);
    static void DropLevel(SRecord& record);

    static u32 GetTextureCount() { return s_TextureCount; }
    static u32 GetVideoBytes() { return s_VideoBytes; }

private:
    static u32 s_TextureCount;
    static u32 s_VideoBytes;
};
