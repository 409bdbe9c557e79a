// CPlugBitmap: the texture resource: one image and what the renderer needs
// to know to turn it into a device texture.
//
// Least form: the class record, the renderer's record link, the flag word,
// the image size, the class-wide change hook and texture quality, and the
// dirty and reload requests the renderer relies on. The image file, the map
// stores, the mip-map and cube settings and the dynamic kinds come with the
// bitmap's own work.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "plug/base/Plug.h"

class CPlugBitmap : public CPlug
{
    MW_DECLARE_CLASS(CPlugBitmap, 0x09011000)

public:
    // The change hook: called by SetDirty (flag 1) while the bitmap has a
    // renderer record.
    using ChangeHook = void (*)(void* context, CPlugBitmap* bitmap);

    enum : u32
    {
        Flag_Changed = 1u << 18,
        Flag_WantMipMapping = 1u << 20,
        DefaultFlags = 0x01D00000,
    };

    CPlugBitmap();
    ~CPlugBitmap() override;

    // Sets (1) or clears (0) the changed bit; setting it calls the change
    // hook when the bitmap has a renderer record.
    void SetDirty(u32 flag);
    bool IsDirty() const { return (m_BitmapFlags & Flag_Changed) != 0; }
    // Asks for the image to be read again (the texture quality changed): the
    // bitmap is marked changed, so the renderer uploads it again.
    void Reload() { SetDirty(1); }
    bool WantMipMapping() const { return (m_BitmapFlags & Flag_WantMipMapping) != 0; }

    static void SetChangeHook(ChangeHook hook, void* context);

    // The class-wide texture quality (0 to 2).
    static u32 s_TextureQuality;

    void* m_RendererData = nullptr; // the renderer's texture record, owned by the renderer
    u32 m_BitmapFlags = DefaultFlags;
    u32 m_ImageWidth = 0; // the image's size; 0 x 0 without image
    u32 m_ImageHeight = 0;

private:
    static ChangeHook s_ChangeHook;
    static void* s_ChangeContext;
};
