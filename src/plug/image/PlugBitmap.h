// CPlugBitmap: the texture resource: one image and what the renderer needs
// to know to turn it into a device texture.
//
// Least form: the flag word with its one-bit-alpha bit and dynamic kind, the
// image held by a counted reference, the renderer's record link, the image
// size, the class-wide change hook and texture quality, and the dirty and
// reload requests the renderer relies on. The map stores, the mip-map and
// cube settings and the dynamic kinds come with the bitmap's own work.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "plug/base/PlugFile.h"

class CPlugBitmap : public CPlug
{
    MW_DECLARE_CLASS(CPlugBitmap, 0x09011000)
public:
    // Texture filtering: 0 "Point", 1 "Bilinear", 2 "Trilinear", 3 "Anisotropic".
    enum EFiltering : u32
    {
        Filtering_Point = 0,
        Filtering_Bilinear = 1,
        Filtering_Trilinear = 2,
        Filtering_Anisotropic = 3,
        Filtering_Count = 4,
    };
    // The change hook: called by SetDirty (flag 1) while the bitmap has a
    // renderer record.
    using ChangeHook = void (*)(void* context, CPlugBitmap* bitmap);

    static constexpr u32 DefaultFlags = 0x01D00000;
    static constexpr u32 Flag_Changed = 1u << 18;
    static constexpr u32 Flag_WantMipMapping = 1u << 20;
    static constexpr u32 Flag_OneBitAlpha = 1u << 21;
    static constexpr u32 DynamicKindShift = 8;
    static constexpr u32 DynamicKindMask = 0xFFu << DynamicKindShift;

    CPlugBitmap();
    ~CPlugBitmap() override;

    u32 GetFlags() const { return m_Flags; }
    void SetFlags(u32 flags) { m_Flags = flags; }
    bool IsOneBitAlpha() const { return (m_Flags & Flag_OneBitAlpha) != 0; }
    u32 GetDynamicKind() const { return (m_Flags & DynamicKindMask) >> DynamicKindShift; }
    // Stores the kind in bits 8-15 (no side record here).
    void SetDynamicKind(u32 kind);

    CPlugFile* GetImage() const { return m_Image.Get(); }
    void SetImage(CPlugFile* image) { m_Image = image; }

    // Sets (1) or clears (0) the changed bit; setting it calls the change
    // hook when the bitmap has a renderer record.
    void SetDirty(u32 flag);
    bool IsDirty() const { return (m_Flags & Flag_Changed) != 0; }
    // Asks for the image to be read again (the texture quality changed): the
    // bitmap is marked changed, so the renderer uploads it again.
    void Reload() { SetDirty(1); }
    bool WantMipMapping() const { return (m_Flags & Flag_WantMipMapping) != 0; }

    static void SetChangeHook(ChangeHook hook, void* context);

    // The class-wide texture quality (0 to 2).
    static u32 s_TextureQuality;

    void* m_RendererData = nullptr; // the renderer's texture record, owned by the renderer
    u32 m_ImageWidth = 0;           // the image's size; 0 x 0 without image
    u32 m_ImageHeight = 0;

private:
    static ChangeHook s_ChangeHook;
    static void* s_ChangeContext;

    u32 m_Flags;
    CMwNodRef<CPlugFile> m_Image;
};
