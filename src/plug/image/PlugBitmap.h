// CPlugBitmap: the texture resource: one image and what the renderer needs
// to know to turn it into a device texture: how the texels are read (the map
// store), the wanted colour depth and compression, the mip-map and cube-map
// settings, the quality reductions of the lower detail levels, and a dynamic
// kind with an owned side record for textures whose texels change at run
// time. Every change the renderer must see goes through one class-wide
// "changed" hook that the renderer installs.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmFrustum.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec3.h"
#include "plug/base/PlugFile.h"
#include "plug/image/PlugFileImg.h"

#include <memory>
#include <vector>

class CPlugFileImg;
class CPlugShader;
class CPlugBitmap;

// Kind 1: sub-rectangle copies from other bitmaps.
struct SPlugBitmapCopySource
{
    CPlugBitmap* m_Source; // not counted
    u32 m_RectCount;       // rectangles taken from the rectangle list (0: the whole source)
    u32 m_PointCount;      // destination points taken from the point list (0: the origin)
    u32 m_Reserved;
};
struct SPlugBitmapRect
{
    u32 m_X0, m_Y0, m_X1, m_Y1;
};
struct SPlugBitmapPoint
{
    u32 m_X, m_Y;
};
struct SPlugBitmapCopy
{
    CFastBuffer<SPlugBitmapCopySource> m_Sources;
    CFastBuffer<SPlugBitmapRect> m_Rects;
    CFastBuffer<SPlugBitmapPoint> m_Points;
};

// Kind 2: the blend of two sub-rectangles of another bitmap.
struct SPlugBitmapBlend
{
    CPlugBitmap* m_Source = nullptr; // not counted
    SPlugBitmapRect m_RectA{0, 0, 0, 0};
    SPlugBitmapRect m_RectB{0, 0, 0, 0};
    f32 m_Weight = -1.0f; // -1: nothing pending
    s32 m_Last = -1;
};

// Kind 3: a video texture, or a texture its frame function fills. A filler
// may list dirty rectangles (SPlugBitmapRect) in m_FrameBuffer: m_Reserved0
// of them are pending (the renderer clears the count once it served them),
// with room for m_Reserved1.
class CPlugFileAvi;
using PlugVideoFrameFunc = void (*)(CPlugFileAvi* video, CPlugBitmap* bitmap, u32 texelStride, bool hasAlpha,
                                    u8* dst, u32 pitch);
struct SPlugBitmapVideo
{
    u32 m_Reserved0 = 0;
    std::unique_ptr<u8[]> m_FrameBuffer;
    u32 m_Reserved1 = 0;
    u32 m_Refresh = 0;
    CPlugFileAvi* m_Video = nullptr; // not counted
    PlugVideoFrameFunc m_FrameFunc = nullptr;
    // The frame function's own context when it fills the texture itself
    // (no video): whatever its maker keeps there, not counted.
    void* m_UserData = nullptr;
};

// A request to export a cube render texture to a file; the renderer serves it
// once, after the cube's next update, and drops it.
struct SPlugBitmapSaveRequest
{
    CFastString m_FileName;
};

// Kind 4: a render target.
struct SPlugBitmapRender
{
    static constexpr u32 Flag_EachFrame = 1u << 0;
    static constexpr u32 Flag_RenderNow = 1u << 1;
    static constexpr u32 Flag_LightOnly = 1u << 2;
    static constexpr u32 ThroughShift = 3;
    static constexpr u32 ThroughMask = 3u << ThroughShift;
    static constexpr u32 Flag_UseZBuffer = 1u << 6;
    static constexpr u32 Flags_Created = (1u << 7) | (1u << 8) | (1u << 25);

    u32 m_ClearColor = 0; // bytes B, G, R, A
    // Geometry by RenderThrough: "Frustrum" the frustum; "Cube's faces" the
    // face count, depths and centre; "Camera" the camera node.
    GmFrustum m_Frustum{};
    u32 m_FaceCount = 0;
    f32 m_CubeNear = 0.0f;
    f32 m_CubeFar = 0.0f;
    GmVec3 m_Center{0.0f, 0.0f, 0.0f};
    CMwNod* m_Camera = nullptr; // not counted; never read from files
    GmIso4 m_Location{};
    u32 m_RendererState0 = 0;
    u32 m_Flags = 0;
    u32 m_RendererState1 = 0;
    std::unique_ptr<SPlugBitmapSaveRequest> m_SaveRequest; // cube textures only

    u32 GetThrough() const { return (m_Flags & ThroughMask) >> ThroughShift; }
    void SetThrough(u32 t) { m_Flags = (m_Flags & ~ThroughMask) | ((t << ThroughShift) & ThroughMask); }
    void SetFlag(u32 flag, bool on) { m_Flags = on ? (m_Flags | flag) : (m_Flags & ~flag); }
    bool HasFlag(u32 flag) const { return (m_Flags & flag) != 0; }
};

// Kind 5: rendered by a shader each frame.
struct SPlugBitmapShaderRender
{
    u32 m_CallbackKey = 0;
    bool m_HasCallback = false;
    CMwNodRef<CPlugShader> m_Shader;
};

// Kind 7: dynamic specular sphere maps.
struct SPlugSpecularEntry
{
    u32 m_FirstLight;
    u32 m_LightCount;
    SPlugBitmapRect m_Rect;
    f32 m_Mapping[6]; // 2x2 matrix then translation
    f32 m_Color[3];
    f32 m_Exponent;
    f32 m_Mark;
};
struct SPlugSpecularLight
{
    u32 m_Color;
    GmVec3 m_Direction;
};
struct SPlugBitmapSpecular
{
    CFastBuffer<SPlugSpecularEntry> m_Entries;
    CFastBuffer<SPlugSpecularLight> m_Lights;
    u32 m_RendererState[3] = {0, 0xFFFFFFFFu, 0};
};

class CPlugBitmap : public CPlug
{
    MW_DECLARE_CLASS(CPlugBitmap, 0x09011000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CPlug, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read}, {ClassId + 2, MwChunk_Read},
                  {ClassId + 3, MwChunk_Read}, {ClassId + 4, MwChunk_ReadWrite}, {ClassId + 5, MwChunk_Read},
                  {ClassId + 6, MwChunk_Read}, {ClassId + 7, MwChunk_Read}, {ClassId + 8, MwChunk_Read},
                  {ClassId + 9, MwChunk_Read}, {ClassId + 10, MwChunk_Read})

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
    enum EMapStore : u32
    {
        Color = 0,
        Light = 1,
        Height2DuDv = 2,
        Render = 3,
        Height2DuDvLumi = 4,
        Height2NxNyNz = 5,
        Height2NxNy = 6,
        Depth = 7,
        DispHH1 = 8,
        Height2NormPal8b = 9,
        NxNyNz = 10,
        NxNy = 11,
        NormPal8b = 12,
        NormPal16b = 13,
    };
    enum ECompressMode : u32
    {
        Compress_None = 0,
        Compress_Pal8b = 1,
        Compress_DXT1 = 2,
        Compress_Pal16b = 3,
    };
    enum ERenderMode : u32
    {
        RenderMode_Never = 0,
        RenderMode_Once = 1,
        RenderMode_EachFrame = 2,
        RenderMode_Shader = 3,
    };
    enum EPixelRenderLocate : u32
    {
        Through_Frustrum = 0,
        Through_CubeFaces = 1,
        Through_Camera = 2,
    };
    enum EDynamicKind : u32
    {
        Kind_Static = 0,
        Kind_Copy = 1,
        Kind_Blend = 2,
        Kind_Video = 3,
        Kind_RenderTarget = 4,
        Kind_Shader = 5,
        Kind_SphereEnv = 6,
        Kind_Specular = 7,
    };
    enum : u32
    {
        Member_MapStore = ClassId,
        Member_WantedColorDepth,
        Member_IsCubeMap,
        Member_CubeMapAuto2dFace,
        Member_IsOneBitAlpha,
        Member_WantMipMapping,
        Member_IsMipMapFixedBorderUPos,
        Member_IsMipMapFixedBorderUNeg,
        Member_IsMipMapFixedBorderVPos,
        Member_IsMipMapFixedBorderVNeg,
        Member_IsMipMapLowerAlphaEnable,
        Member_MipMapLowerAlpha,
        Member_CanBeDeletedFromSystemMemory,
        Member_CanBeCompressedInVideoMemory,
        Member_CompressInterpolatedAlpha,
        Member_BumpCompressMode,
        Member_BumpScaleFactor,
        Member_Image,
        Member_QualityLow1Force16b,
        Member_QualityLow1NbMipDiscard,
        Member_QualityLow2Force16b,
        Member_QualityLow2NbMipDiscard,
        Member_DynaSpecular,
        Member_SpecularRGB,
        Member_SpecularExp,
        Member_RenderNow,
        Member_RenderSaveInTga,
        Member_RenderMode,
        Member_RenderThrough,
        Member_RenderLightOnly,
        Member_RenderUseZBuffer,
        Member_RenderNearZ,
        Member_RenderFarZ,
        Member_RenderCubeFaceCount,
        Member_RenderCenterPos,
        Member_RenderClearRGB,
        Member_RenderClearAlpha,
        Member_RenderCubeSwitch2D,
        Member_RenderCamera,
        Member_RenderShader,
    };
    // The change hook: called by SetDirty (flag 1) while the bitmap has a
    // renderer record.
    using ChangeHook = void (*)(void* context, CPlugBitmap* bitmap);

    // Flag word F.
    static constexpr u32 DefaultFlags = 0x01D00000;
    static constexpr u32 MapStoreMask = 0xFF;
    static constexpr u32 DynamicKindShift = 8;
    static constexpr u32 DynamicKindMask = 0xFFu << DynamicKindShift;
    static constexpr u32 ColorDepthShift = 16;
    static constexpr u32 ColorDepthMask = 3u << ColorDepthShift;
    static constexpr u32 Flag_Changed = 1u << 18;
    static constexpr u32 Flag_CubeMap = 1u << 19;
    static constexpr u32 Flag_WantMipMapping = 1u << 20;
    static constexpr u32 Flag_OneBitAlpha = 1u << 21;
    static constexpr u32 Flag_DeleteSystemMem = 1u << 22;
    static constexpr u32 Flag_CompressInVideo = 1u << 23;
    static constexpr u32 Flag_CompInterAlpha = 1u << 24;
    static constexpr u32 Flag_FixBorderUPos = 1u << 25;
    static constexpr u32 Flag_FixBorderVPos = 1u << 26;
    static constexpr u32 Flag_LowerAlphaEnable = 1u << 27;
    static constexpr u32 Flag_FixBorderUNeg = 1u << 28;
    static constexpr u32 Flag_FixBorderVNeg = 1u << 29;
    static constexpr u32 Flag_OldChunk = 1u << 30;
    static constexpr u32 Flag_AllowNonPow2 = 1u << 31;
    // Flag word G.
    static constexpr u32 Q_Low1Force16b = 1u << 0;
    static constexpr u32 Q_Low1MipShift = 1;
    static constexpr u32 Q_Low2Force16b = 1u << 4;
    static constexpr u32 Q_Low2MipShift = 5;
    static constexpr u32 Q_BumpShift = 12;
    static constexpr u32 Q_CubeFaceShift = 14;

    CPlugBitmap();
    ~CPlugBitmap() override;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void OnDependencyDestroyed(CMwNod* nod) override;
    void OnDependencyReleased(CMwNod* nod) override;

    // ---- Flags ----
    u32 GetFlags() const { return m_Flags; }
    void SetFlags(u32 flags) { m_Flags = flags; }
    u32 GetQualityFlags() const { return m_QualityFlags; }
    bool HasFlag(u32 flag) const { return (m_Flags & flag) != 0; }
    bool IsOneBitAlpha() const { return HasFlag(Flag_OneBitAlpha); }
    bool IsCubeMap() const { return HasFlag(Flag_CubeMap); }
    bool WantMipMapping() const { return HasFlag(Flag_WantMipMapping); }
    u32 GetMapStore() const { return m_Flags & MapStoreMask; }
    u32 GetWantedColorDepth() const { return (m_Flags & ColorDepthMask) >> ColorDepthShift; }
    u32 GetDynamicKind() const { return (m_Flags & DynamicKindMask) >> DynamicKindShift; }
    // A field of G: the bits at shift, count bits wide.
    u32 GetQuality(u32 shift, u32 bits) const { return (m_QualityFlags >> shift) & ((1u << bits) - 1); }
    f32 GetMipMapLowerAlpha() const { return m_MipMapLowerAlpha; }
    f32 GetBumpScaleFactor() const { return m_BumpScaleFactor; }

    // ---- The image ----
    CPlugFileImg* GetImage() const { return m_Image.Get(); }
    // Takes the image; null does nothing.
    void SetImage(CPlugFileImg* image);
    // Loads the image file of that name through the image search folders and
    // holds it as the image, without updating the bitmap from it; false (the
    // image kept) when none loads.
    bool LoadImage(const char* name);
    // A bicubic grid of the image (null without one); the caller owns it.
    CGxBicubicGrid* CreateBicubicGrid(u32 orientation, u32 mirrorMode) const;
    void UpdateFromImage();
    bool IsMapStoreCompatible(u32 mapStore) const;
    bool SetMapStore(u32 mapStore);
    void SetMipMapOptions(bool want, bool fixUPos, bool fixVPos, bool fixUNeg, bool fixVNeg);
    void SetWantedColorDepth(u32 depth);
    void ShareImage(const CPlugBitmap& other) { SetImage(other.GetImage()); }
    bool IsSameImage(const CPlugBitmap& other) const { return m_Image.Get() == other.m_Image.Get(); }
    // Frees the image's texels once uploaded, when they may be and the image
    // can read them again (CPlugFileImg::CanReload).
    void FreeSystemMemory();
    // The image's texels (read again when freed) and its mip chain are there.
    bool IsReadyForUpload();

    // ---- Mip maps and normal maps ----
    // Builds the image's mip chain in place; false (nothing changed) for
    // block-compressed, "Pal8" and cube images and images without data.
    bool GenerateMipMaps();
    // Level L (at least 1) of face 0 from level L-1; the bytes written.
    u32 BuildMipLevel(u32 level, u8* dst, const u8* src) const;
    // Normals of the one-component height image: bytes (target "NxNyNz":
    // B, G, R; "NxNy": two u16), or one byte a texel waiting for
    // QuantizeNormals when angle pairs are asked, or floats x, y, z.
    bool BuildNormalMap(std::vector<u8>* bytes, u32& width, u32& height, u32& bytesPerTexel, u32 target,
                        std::vector<f32>* anglePairs, std::vector<f32>* floats, u32 firstLevel,
                        bool wantChain);
    bool GetNormalsAsFloats(std::vector<f32>& floats, u32& width, u32& height, u32 firstLevel,
                            bool wantChain);
    // Median-cut quantisation of (asin x, asin y) pairs into at most 256
    // palette entries (bytes x, y, z, 255 in memory).
    static void QuantizeNormals(const f32* pairs, u32 count, u8* indices, u32* palette);
    // The 4x4 Gaussian filter of the mip levels, computed once.
    static const f32 (&GetMipKernel())[4][4];

    // ---- Image makers ----
    bool InitPlainImage(const f32 colour[4], u32 width, u32 height, u32 nbComp, u32 mapStore);
    void InitPlainImageLike(u32 width, u32 height, bool wantMips, const CPlugBitmap& model);
    // Prepares the bitmap as the target of sub-rectangle copies from the
    // source: an image of width x height in the source's map store, colour
    // depth and components, mip-mapped when asked and the source wants it
    // (InitPlainImageLike: kept when it already is one).
    void PrepareCopyTarget(u32 width, u32 height, bool mipMapping, const CPlugBitmap& source);
    void InitEmptyTgaImage(u32 width, u32 height, u32 nbComp, u32 mapStore);
    void InitRenderImage(u32 width, u32 height, u32 alpha, bool allowNonPow2, u32 kind);
    void InitRenderTarget(u32 width, u32 height)
    {
        InitRenderImage(width, height, 0, false, Kind_RenderTarget);
    }
    void InitRenderCubeImage(u32 size, u32 alpha);
    void InitDepthImage(u32 width, u32 height, u32 depth);
    void InitDepthCubeImage(u32 size, u32 depth);
    void InitShadeImage(u32 width, u32 height);
    void InitLightMapImage(u32 width, u32 height);
    void InitPointImage();
    void InitCheckerImage(u32 variant);

    // ---- The linked bitmap (a dependency, not a reference) ----
    CPlugBitmap* GetLinkedBitmap() const { return m_LinkedBitmap; }
    void SetLinkedBitmap(CPlugBitmap* bitmap);

    // ---- Dynamic kinds ----
    u32 SetDynamicKind(u32 kind);
    void SwitchCubeOr2D(bool toCube);
    bool SetRenderShader(CPlugShader* shader);
    // The per-frame callback of kind 5.
    void RunShaderFrame(u32 frameTime);
    void SetSpecularEntryRect(u32 entry, u32 x0, u32 y0, u32 x1, u32 y1);
    void UpdateSpecularMappings();
    // Sphere-map tables of n x n texels (row-major), computed once per size:
    // the unit normal of each texel, or (2, 0, 0) outside the map, and the
    // view axis reflected about it.
    static const GmVec3* GetSphereMapNormals(u32 n);
    static const GmVec3* GetSphereMapReflections(u32 n);
    static void ClearTexels(u32 width, u32 height, u32 bytesPerTexel, u8* dst, u32 pitch);
    // Adds a light into a sphere map; colour r, g, b floats (diffuse) or a
    // u32 of bytes B, G, R (specular).
    static void AddDiffuseLight(u32 size, u32 bytesPerTexel, u8* dst, u32 pitch, const GmVec3& direction,
                                const f32 colour[3]);
    static void AddSpecularLight(u32 width, u32 height, u32 bytesPerTexel, u8* dst, u32 pitch,
                                 const GmVec3& direction, u32 colour, f32 exponent);
    SPlugBitmapCopy* GetCopyRecord() const { return m_Copy.get(); }
    SPlugBitmapBlend* GetBlendRecord() const { return m_Blend.get(); }
    SPlugBitmapVideo* GetVideoRecord() const { return m_Video.get(); }
    SPlugBitmapRender* GetRenderRecord() const { return m_Render.get(); }
    // Asks for the render texture to be exported to fileName after its next
    // update (a cube texture only); replaces an earlier request. False, asking
    // nothing, for a bitmap that is not a render target or an empty name.
    bool RequestRenderSave(const CFastString& fileName);
    SPlugBitmapShaderRender* GetShaderRecord() const { return m_ShaderRender.get(); }
    SPlugBitmapSpecular* GetSpecularRecord() const { return m_Specular.get(); }

    // ---- The "changed" protocol ----
    // Sets (1) or clears (0) the changed bit; setting a clear bit calls the
    // change hook when the bitmap has a renderer record.
    void SetDirty(u32 flag);
    bool IsDirty() const { return HasFlag(Flag_Changed); }
    // Asks for the image to be read again (the texture quality changed): the
    // bitmap is marked changed, so the renderer uploads it again.
    void Reload() { SetDirty(1); }
    static void SetChangeHook(ChangeHook hook, void* context);

    // The class-wide texture quality (0 to 2).
    static u32 s_TextureQuality;

    void* m_RendererData = nullptr; // the renderer's texture record, owned by the renderer
    u32 m_ImageWidth = 0;           // the image's size; 0 x 0 without image
    u32 m_ImageHeight = 0;

private:
    void SetFlag(u32 flag, bool on) { m_Flags = on ? (m_Flags | flag) : (m_Flags & ~flag); }
    void SetQuality(u32 shift, u32 bits, u32 value);
    void SetKindByte(u32 kind);
    void FreeDynamicData();
    void ResetRenderGeometry();
    // The side data of the stored kind in the chunk's form.
    void ArchiveRenderBlock(CClassicArchive& ar, u32 chunkId);
    void ArchiveFrustum(CClassicArchive& ar, bool rawPerspective);
    void ArchiveSpecularBlock(CClassicArchive& ar);
    void ArchiveShaderBlock(CClassicArchive& ar);
    void ReadOldestChunk(CClassicArchive& ar);
    void ArchiveFlagChunk(CClassicArchive& ar, u32 chunkId);
    u32 GetMemberValue(u32 id, CMwMemberPath* path, CMwValueHolder* out);
    u32 SetRenderMember(u32 id, CMwMemberPath* path, const void* value);
    SPlugSpecularEntry* SingleSpecularEntry() const;

    static ChangeHook s_ChangeHook;
    static void* s_ChangeContext;

    u32 m_Flags;
    u32 m_QualityFlags;
    f32 m_MipMapLowerAlpha;
    f32 m_BumpScaleFactor;
    CMwNodRef<CPlugFileImg> m_Image;
    CPlugBitmap* m_LinkedBitmap;
    std::unique_ptr<SPlugBitmapCopy> m_Copy;
    std::unique_ptr<SPlugBitmapBlend> m_Blend;
    std::unique_ptr<SPlugBitmapVideo> m_Video;
    std::unique_ptr<SPlugBitmapRender> m_Render;
    std::unique_ptr<SPlugBitmapShaderRender> m_ShaderRender;
    std::unique_ptr<SPlugBitmapSpecular> m_Specular;
};
