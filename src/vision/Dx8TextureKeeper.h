// CDx8TextureKeeper: the device texture of one registered bitmap. It sizes
// the texture (quality discards, hardware limits, power-of-two and square
// rules, levels given up for memory), chooses its pool and usage, creates,
// fills, releases and re-creates it, and keeps the viewport's texture
// counters exact: a keeper notes whether its texture is counted, so a loss
// followed by a release (or a restore followed by an upload) never counts
// it twice.
//
// Format choice and the pixel copy are in Dx8TextureFormat.* and
// Dx8TextureFill.cpp.
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmVec3.h"
#include "platform/render/RenderRef.h"
#include "platform/render/RenderResources.h"

class CHmsCamera;
class CHmsCorpus;
class CHmsZone;
class CPlugBitmap;
class CPlugBitmapAddress;
class CRenderDevice;
class CVisionViewportDx8;
class Dx8TextureSource;

class CDx8TextureKeeper
{
public:
    enum : u32
    {
        Storage_Managed = 0,    // managed pool, filled directly
        Storage_SystemCopy = 1, // system-memory copy plus default-pool texture
        Storage_Target = 2,     // render target or depth texture, never filled
        Storage_Default = 3,    // default pool, filled directly
    };
    // Fields of m_Flags.
    static constexpr u32 StencilMask = 0x1F;
    static constexpr u32 Flag_DefaultPoolFill = 1u << 5;
    static constexpr u32 PaletteShift = 6;
    static constexpr u32 PaletteMask = 0xFFFFu << PaletteShift;
    static constexpr u32 SkippedShift = 22;
    static constexpr u32 SkippedMask = 0xFu << SkippedShift;
    static constexpr u32 FreedShift = 26;
    static constexpr u32 FreedMask = 0x7u << FreedShift;
    static constexpr u32 NoPalette = 0xFFFF;

    explicit CDx8TextureKeeper(CVisionViewportDx8* viewport) : m_Viewport(viewport) {}
    CDx8TextureKeeper(const CDx8TextureKeeper&) = delete;
    CDx8TextureKeeper& operator=(const CDx8TextureKeeper&) = delete;

    // Chooses the format and size and creates the texture (not filled).
    bool Upload(CPlugBitmap* bitmap);
    // Writes every level and face of FillTexture from the bitmap's image.
    bool Fill(CPlugBitmap* bitmap);
    // Releases both textures and the palette slot; takes the texture off the counters.
    void Release();
    // Release, Upload, then Fill when there is a texture to fill.
    bool Update(CPlugBitmap* bitmap);
    // Drops what the device loses (default-pool textures).
    void OnDeviceLost();
    // After a device reset.
    void Restore(CPlugBitmap* bitmap);
    // Bytes of one level of the texture (all faces of a cube).
    u32 GetLevelBytes(u32 level) const;
    bool CanFreeLevels(const CPlugBitmap* bitmap) const;
    // Gives up count more top levels.
    void FreeVideoBytes(CPlugBitmap* bitmap, u32 count);
    // Takes back count levels given up before.
    void ReallocVideoBytes(CPlugBitmap* bitmap, u32 count);

    // One level of one face of FillTexture (Dx8TextureFill.cpp).
    bool FillLevel(const Dx8TextureSource& source, u32 face, u32 level);

    u32 GetPaletteSlot() const { return (m_Flags & PaletteMask) >> PaletteShift; }
    void SetPaletteSlot(u32 slot)
    {
        m_Flags = (m_Flags & ~PaletteMask) | ((slot << PaletteShift) & PaletteMask);
    }
    u32 GetSkippedLevels() const { return (m_Flags & SkippedMask) >> SkippedShift; }
    u32 GetFreedLevels() const { return (m_Flags & FreedMask) >> FreedShift; }
    u32 GetStencilBits() const { return m_Flags & StencilMask; }
    bool IsDefaultPoolFill() const { return (m_Flags & Flag_DefaultPoolFill) != 0; }
    bool IsCounted() const { return m_IsCounted; }
    CRenderBaseTexture* GetTexture() const { return m_Texture.Get(); }
    CRenderBaseTexture* GetFillTexture() const { return m_FillTexture.Get(); }

    u32 m_ResourceType = 3; // RenderResource_Texture, or the cube texture kind
    u32 m_Usage = 0;
    CRenderRef<CRenderBaseTexture> m_FillTexture;
    CRenderRef<CRenderBaseTexture> m_Texture;
    u32 m_StorageMode = 0;
    u32 m_Format = 0;
    u32 m_PixelLayout = 0;
    u32 m_Flags = 0;
    u32 m_Width = 0;
    u32 m_Height = 0;
    u32 m_VideoBytes = 0;
    u32 m_WantedBytes = 0;

    // A render bitmap's view, noted when a surface using it is drawn while a
    // camera and a zone are current (none counted; forgotten after each
    // end-of-frame update): that zone, camera, the corpus carrying the
    // surface, the address it was drawn through and the cube centre in zone
    // space; and the next cube face to draw (0 to 5).
    CHmsZone* m_RenderZone = nullptr;
    CHmsCamera* m_RenderCamera = nullptr;
    CHmsCorpus* m_RenderCorpus = nullptr;
    CPlugBitmapAddress* m_RenderAddress = nullptr;
    GmVec3 m_RenderCenter{0.f, 0.f, 0.f};
    u32 m_NextCubeFace = 0;
    // Set once the log said that the locked update of this bitmap is skipped.
    bool m_IsLockedUpdateLogged = false;
    // The number of the device texture: every texture made (an upload, a
    // restore after a reset, a quality change) takes a number above those
    // of all textures made before it (0: none made yet). What was drawn
    // into a render target is gone once its number changed.
    u32 m_TextureSerial = 0;

private:
    void SetSkippedLevels(u32 n) { m_Flags = (m_Flags & ~SkippedMask) | ((n << SkippedShift) & SkippedMask); }
    void SetFreedLevels(u32 n) { m_Flags = (m_Flags & ~FreedMask) | ((n << FreedShift) & FreedMask); }
    // The layout, stencil bits and default-pool-fill flag of the chosen format.
    void SetLayoutOfFormat(u32 format);
    // Adds the texture to the viewport's counters, or takes it off.
    void Count();
    void Uncount();
    // Bytes of a chain of levels (0: down to 1x1) at a size.
    u32 ChainBytes(u32 width, u32 height, u32 levels) const;
    // The steps of Upload. The usage, storage mode and pool of the bitmap's
    // kind (depth textures have one level; some dynamic kinds are filled
    // through a system-memory copy).
    void ChooseStorage(const CPlugBitmap& bitmap, u32& pool, bool& oneLevel, bool& systemCopy);
    // Halves w x h for the levels skipped (quality, memory, the linked
    // bitmap, the hardware's largest size) and notes them; too big a bitmap
    // without mipmaps gets them.
    void SkipLevels(CPlugBitmap* bitmap, u32 quality, u32 levels, u32& w, u32& h);
    // The power-of-two and square rules (false: the texture cannot be made)
    // and a render target's level count.
    bool FitToCaps(const CPlugBitmap& bitmap, bool mipCapable, u32& w, u32& h, u32& levels) const;
    // Creates the texture (and its system-memory copy) at m_Width x m_Height;
    // out of memory, before any try, when levels can be given up first.
    RenderResult CreateTextures(CRenderDevice& device, const CPlugBitmap* bitmap, bool cube, bool systemCopy,
                                u32 pool, u32 levels, bool retry);
    // The fill texture, the bytes counted, and a render target asked to render.
    void FinishUpload(CPlugBitmap* bitmap, u32 kind);

    CVisionViewportDx8* m_Viewport;
    bool m_IsCounted = false;
};
