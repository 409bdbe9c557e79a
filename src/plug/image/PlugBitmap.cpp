/*
 * Implements CPlugBitmap, a texture that wraps a CPlugFileImg and describes how that image is
 * stored and used. Its state is packed into m_Flags (map store, colour depth, dynamic kind and
 * boolean options) and m_QualityFlags. Reflection members expose that state, and most of them are
 * computed in VirtualGet and VirtualSet with the help of two lookup tables. The dynamic kind owns
 * at most one per-kind structure (copy, blend, video, render target, shader or specular), which
 * only SetDynamicKind creates and frees. SetImage and SetMapStore keep the flags in step with the
 * image, and most edits end in SetDirty, which notifies a process-wide hook once. The class also
 * archives its chunks, builds mip chains and normal maps, quantises normals into a palette and
 * lights sphere maps from cached direction tables.
 */
#include "plug/image/PlugBitmap.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/engine/MwEngineTable.h"
#include "foundation/param/MwParamStruct.h"
#include "geometry/GmRecordBytes.h"
#include "plug/base/PlugEngine.h"
#include "plug/func/FuncShader.h"
#include "plug/image/PlugFileAvi.h"
#include "plug/image/PlugFileGen.h"
#include "plug/image/PlugFileTga.h"
#include "plug/shader/PlugReflect.h"
#include "plug/shader/PlugShader.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "system/SystemNodArchive.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <mutex>

MW_REGISTER_CLASS(CPlugBitmap, CPlug)

namespace
{
// Computed members are read and written only through VirtualGet and VirtualSet. ByField members
// are read from their field but written through VirtualSet. ComputedReadOnly members are only
// read, through VirtualGet.
constexpr u32 Computed = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
constexpr u32 ByField = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
constexpr u32 ComputedReadOnly = MwAccess_Read | MwAccess_VirtualGet;
constexpr const char* s_MapStoreNames[] = {
    "Color",         "Light",       "Height2DuDv", "Render",    "Height2DuDvLumi",
    "Height2NxNyNz", "Height2NxNy", "Depth",       "DispHH1",   "Height2NormPal8b",
    "NxNyNz",        "NxNy",        "NormPal8b",   "NormPal16b"};
constexpr const char* s_ColorDepthNames[] = {"DefaultColorDepth", "Color16b", "Color32b"};
constexpr const char* s_CubeFaceNames[] = {"None", "XPos", "XNeg", "YPos", "YNeg", "ZPos", "ZNeg"};
constexpr const char* s_CompressNames[] = {"None(32b)", "Pal8b", "DXT1(4b)", "Pal16b"};
constexpr const char* s_RenderModeNames[] = {"Never", "Once", "EachFrame", "Shader"};
constexpr const char* s_RenderLocateNames[] = {"Frustrum", "Cube's faces", "Camera"};
// SetMapStore refuses any map store above NxNy.
constexpr u32 MaxMapStore = CPlugBitmap::NxNy;
// A kind read from a chunk at or above this count falls back to Kind_Static.
constexpr u32 KindCount = 8;
// The default near and far distances of a new render target, used both for its frustum and for its
// cube faces.
constexpr f32 TargetNear = 0.5f;
constexpr f32 TargetFar = 1000.0f;

// The flag bits behind the plain boolean members.
struct SFlagMember
{
    // A member id as used by VirtualGet and VirtualSet.
    u32 m_Id;
    u32 m_Flag;
    // True when m_Flag is a bit of m_QualityFlags rather than of m_Flags; VirtualGet and
    // VirtualSet pick the word to use from this field.
    bool m_InG;
};
// FindMember looks members up here in VirtualGet and VirtualSet, so a member listed in this table
// never reaches the switch statements there.
constexpr SFlagMember s_FlagMembers[] = {
    {CPlugBitmap::Member_IsCubeMap, CPlugBitmap::Flag_CubeMap, false},
    {CPlugBitmap::Member_IsOneBitAlpha, CPlugBitmap::Flag_OneBitAlpha, false},
    {CPlugBitmap::Member_WantMipMapping, CPlugBitmap::Flag_WantMipMapping, false},
    {CPlugBitmap::Member_IsMipMapFixedBorderUPos, CPlugBitmap::Flag_FixBorderUPos, false},
    {CPlugBitmap::Member_IsMipMapFixedBorderUNeg, CPlugBitmap::Flag_FixBorderUNeg, false},
    {CPlugBitmap::Member_IsMipMapFixedBorderVPos, CPlugBitmap::Flag_FixBorderVPos, false},
    {CPlugBitmap::Member_IsMipMapFixedBorderVNeg, CPlugBitmap::Flag_FixBorderVNeg, false},
    {CPlugBitmap::Member_IsMipMapLowerAlphaEnable, CPlugBitmap::Flag_LowerAlphaEnable, false},
    {CPlugBitmap::Member_CanBeDeletedFromSystemMemory, CPlugBitmap::Flag_DeleteSystemMem, false},
    {CPlugBitmap::Member_CanBeCompressedInVideoMemory, CPlugBitmap::Flag_CompressInVideo, false},
    {CPlugBitmap::Member_CompressInterpolatedAlpha, CPlugBitmap::Flag_CompInterAlpha, false},
    {CPlugBitmap::Member_QualityLow1Force16b, CPlugBitmap::Q_Low1Force16b, true},
    {CPlugBitmap::Member_QualityLow2Force16b, CPlugBitmap::Q_Low2Force16b, true},
};

// The fields of G behind the numbered members: shift, width, largest value.
struct SQualityMember
{
    u32 m_Id;
    u32 m_Shift;
    u32 m_Bits;
    // On a write, a value above m_Max is clamped to it before being packed into m_Bits bits.
    u32 m_Max;
};
// Each maximum fits its width: the face takes 0..6 in 3 bits, the bump compression 0..2 in 2 bits
// and each mip discard 0..7 in 3 bits.
constexpr SQualityMember s_QualityMembers[] = {
    {CPlugBitmap::Member_CubeMapAuto2dFace, CPlugBitmap::Q_CubeFaceShift, 3, 6},
    {CPlugBitmap::Member_BumpCompressMode, CPlugBitmap::Q_BumpShift, 2, 2},
    {CPlugBitmap::Member_QualityLow1NbMipDiscard, CPlugBitmap::Q_Low1MipShift, 3, 7},
    {CPlugBitmap::Member_QualityLow2NbMipDiscard, CPlugBitmap::Q_Low2MipShift, 3, 7},
};

template <class T, size_t N>
const T* FindMember(const T (&table)[N], u32 id)
{
    // A linear search that returns nullptr when the id is not in the table.
    for (const T& row : table)
        if (row.m_Id == id)
            return &row;
    return nullptr;
}

// Tells whether an image's component count suits a map store; Render also needs a generated image.
// Stores that are not listed, such as NormPal8b and NormPal16b, never match, so SetMapStore can
// never select them.
bool NeedsImage(u32 mapStore, const CPlugFileImg& image)
{
    const u32 n = image.GetNbComp();
    switch (mapStore)
    {
    case CPlugBitmap::Color:
        return n == 3 || n == 4;
    case CPlugBitmap::Light:
        return n == 1 || n == 3;
    case CPlugBitmap::Render:
        return image.IsKindOf(CPlugFileGen::ClassId) && (n == 3 || n == 4);
    case CPlugBitmap::Height2DuDvLumi:
        return n == 2;
    case CPlugBitmap::NxNyNz:
        return n == 3;
    case CPlugBitmap::NxNy:
        return n == 4;
    case CPlugBitmap::Height2DuDv:
    case CPlugBitmap::Height2NxNyNz:
    case CPlugBitmap::Height2NxNy:
    case CPlugBitmap::Depth:
    case CPlugBitmap::DispHH1:
    case CPlugBitmap::Height2NormPal8b:
        return n == 1;
    default:
        return false;
    }
}

void SetPerspective(GmFrustum& frustum, f32 fovDegrees, f32 nearZ, f32 farZ)
{
    // The aspect ratio is always square.
    frustum.SetPerspectiveFov(fovDegrees, 1.0f, nearZ, farZ);
}

// Near and far of a frustum (orthographic: centre z -/+ half z).
f32 FrustumNear(const GmFrustum& f)
{
    // An orthographic frustum keeps its centre z in m_Near and its half depth in m_Far: m_Near 10
    // and m_Far 5 give near 5 and far 15.
    return f.IsOrtho() ? f.m_Near - f.m_Far : f.m_Near;
}
f32 FrustumFar(const GmFrustum& f)
{
    return f.IsOrtho() ? f.m_Near + f.m_Far : f.m_Far;
}
void SetOrthoDepths(GmFrustum& f, f32 nearZ, f32 farZ)
{
    // The inverse of FrustumNear and FrustumFar: near 5 and far 15 give m_Near 10 and m_Far 5.
    f.m_Near = (nearZ + farZ) * 0.5f;
    f.m_Far = (farZ - nearZ) * 0.5f;
}
} // namespace

// The reflection descriptors of the class. Members built with MW_NO_FIELD have no storage of their
// own; VirtualGet and VirtualSet answer them from the flag words and the per-kind data.
struct CPlugBitmap::SMwMembers
{
    using C = CPlugBitmap;
#define PLUG_BOOL(Name, Label, Access) \
    static inline CMwMemberInfo Name = \
        MwMemberValue(EMwType_Bool, Member_##Name, #Name, MW_NO_FIELD, Label, Access)
#define PLUG_ENUM(Name, Label, Access, Names) \
    static inline CMwMemberInfoEnum Name =    \
        MwMemberEnum(Member_##Name, #Name, MW_NO_FIELD, Label, Access, MwToolFlags_Default, "", Names)
#define PLUG_VALUE(Type, Name, Label, Access) \
    static inline CMwMemberInfo Name = MwMemberValue(Type, Member_##Name, #Name, MW_NO_FIELD, Label, Access)
// Actions carry no value; VirtualSet handles them by their member id.
#define PLUG_ACTION(Name, Label)                                                                             \
    static inline CMwMemberInfoAction Name = MwMemberAction(Member_##Name, #Name, MW_VIRTUAL_HANDLER_ACTION, \
                                                            Label, MwAccess_Write | MwAccess_VirtualSet)

    PLUG_ENUM(MapStore, "MapStore", Computed, s_MapStoreNames);
    PLUG_ENUM(WantedColorDepth, "ColorDepth", Computed, s_ColorDepthNames);
    PLUG_BOOL(IsCubeMap, "CubeMap", ComputedReadOnly);
    PLUG_ENUM(CubeMapAuto2dFace, "CubeMap Auto2dFace", Computed, s_CubeFaceNames);
    PLUG_BOOL(IsOneBitAlpha, "OneBitAlpha", ComputedReadOnly);
    PLUG_BOOL(WantMipMapping, "MipMapping", Computed);
    PLUG_BOOL(IsMipMapFixedBorderUPos, "MipFixBorderUPos", Computed);
    PLUG_BOOL(IsMipMapFixedBorderUNeg, "MipFixBorderUNeg", Computed);
    PLUG_BOOL(IsMipMapFixedBorderVPos, "MipFixBorderVPos", Computed);
    PLUG_BOOL(IsMipMapFixedBorderVNeg, "MipFixBorderVNeg", Computed);
    PLUG_BOOL(IsMipMapLowerAlphaEnable, "MipLowerAlpha", Computed);
    static inline CMwMemberInfoRealRange MipMapLowerAlpha =
        MwMemberRealRange(Member_MipMapLowerAlpha, "MipMapLowerAlpha", MW_FIELD(C, m_MipMapLowerAlpha),
                          "MipLowerAlpha", ByField, MwToolFlags_Default, 0.0f, 1.0f);
    PLUG_BOOL(CanBeDeletedFromSystemMemory, "DeleteSytemMem", Computed);
    PLUG_BOOL(CanBeCompressedInVideoMemory, "CompressInVideo", Computed);
    PLUG_BOOL(CompressInterpolatedAlpha, "CompInterAlpha", Computed);
    PLUG_ENUM(BumpCompressMode, "BumpCompress", Computed, s_CompressNames);
    static inline CMwMemberInfo BumpScaleFactor =
        MwMemberValue(EMwType_Real, Member_BumpScaleFactor, "BumpScaleFactor", MW_FIELD(C, m_BumpScaleFactor),
                      "BumpScaleFactor", ByField);
    static inline CMwMemberInfoClass Image =
        MwMemberClass(Member_Image, "Image", MW_FIELD(C, m_Image), "Image",
                      ByField | MwAccess_Add | MwAccess_Sub | MwAccess_VirtualAdd | MwAccess_VirtualSub,
                      MwToolFlags_Default, &CPlugFileImg::s_MwClassInfo);
    PLUG_BOOL(QualityLow1Force16b, "QLow1 Force16b", Computed);
    PLUG_VALUE(EMwType_Natural, QualityLow1NbMipDiscard, "QLow1 MipDiscard", Computed);
    PLUG_BOOL(QualityLow2Force16b, "QLow2 Force16b", Computed);
    PLUG_VALUE(EMwType_Natural, QualityLow2NbMipDiscard, "QLow2 MipDiscard", Computed);
    PLUG_BOOL(DynaSpecular, "DynaSpecular", Computed);
    PLUG_VALUE(EMwType_Color, SpecularRGB, "SpecularRGB", Computed);
    static inline CMwMemberInfoRealRange SpecularExp =
        MwMemberRealRange(Member_SpecularExp, "SpecularExp", MW_NO_FIELD, "SpecularExp", Computed,
                          MwToolFlags_Default, 1.0f, 50.0f);
    PLUG_ACTION(RenderNow, "Render Now");
    PLUG_ACTION(RenderSaveInTga, "Render SaveInFile");
    PLUG_ENUM(RenderMode, "Render when", Computed, s_RenderModeNames);
    PLUG_ENUM(RenderThrough, "Render through", ComputedReadOnly, s_RenderLocateNames);
    PLUG_BOOL(RenderLightOnly, "Render lights only", Computed);
    PLUG_BOOL(RenderUseZBuffer, "Render ZBuffer", Computed);
    PLUG_VALUE(EMwType_Real, RenderNearZ, "RenderNearZ", Computed);
    PLUG_VALUE(EMwType_Real, RenderFarZ, "RenderFarZ", Computed);
    PLUG_VALUE(EMwType_Natural, RenderCubeFaceCount, "RenderFaceCount", Computed);
    static inline CMwMemberInfoVec3 RenderCenterPos =
        MwMemberVec3(Member_RenderCenterPos, "RenderCenterPos", MW_NO_FIELD, "RenderCenter", Computed);
    PLUG_VALUE(EMwType_Color, RenderClearRGB, "Render clear RGB", Computed);
    static inline CMwMemberInfoRealRange RenderClearAlpha =
        MwMemberRealRange(Member_RenderClearAlpha, "RenderClearAlpha", MW_NO_FIELD, "Render clear Alpha",
                          Computed, MwToolFlags_Default, 0.0f, 1.0f);
    PLUG_ACTION(RenderCubeSwitch2D, "Render 2D/Cube");
    static inline CMwMemberInfoClass RenderCamera =
        MwMemberClass(Member_RenderCamera, "RenderCamera", MW_NO_FIELD, "Render Camera", ComputedReadOnly,
                      MwToolFlags_Default, &CMwNod::s_MwClassInfo);
    static inline CMwMemberInfoClass RenderShader =
        MwMemberClass(Member_RenderShader, "RenderShader", MW_NO_FIELD, "Render Shader", Computed,
                      MwToolFlags_Default, &CPlugShader::s_MwClassInfo);
#undef PLUG_BOOL
#undef PLUG_ENUM
#undef PLUG_VALUE
#undef PLUG_ACTION

    static inline CMwMemberInfo* const Table[] = {&MapStore,
                                                  &WantedColorDepth,
                                                  &IsCubeMap,
                                                  &CubeMapAuto2dFace,
                                                  &IsOneBitAlpha,
                                                  &WantMipMapping,
                                                  &IsMipMapFixedBorderUPos,
                                                  &IsMipMapFixedBorderUNeg,
                                                  &IsMipMapFixedBorderVPos,
                                                  &IsMipMapFixedBorderVNeg,
                                                  &IsMipMapLowerAlphaEnable,
                                                  &MipMapLowerAlpha,
                                                  &CanBeDeletedFromSystemMemory,
                                                  &CanBeCompressedInVideoMemory,
                                                  &CompressInterpolatedAlpha,
                                                  &BumpCompressMode,
                                                  &BumpScaleFactor,
                                                  &Image,
                                                  &QualityLow1Force16b,
                                                  &QualityLow1NbMipDiscard,
                                                  &QualityLow2Force16b,
                                                  &QualityLow2NbMipDiscard,
                                                  &DynaSpecular,
                                                  &SpecularRGB,
                                                  &SpecularExp,
                                                  &RenderNow,
                                                  &RenderSaveInTga,
                                                  &RenderMode,
                                                  &RenderThrough,
                                                  &RenderLightOnly,
                                                  &RenderUseZBuffer,
                                                  &RenderNearZ,
                                                  &RenderFarZ,
                                                  &RenderCubeFaceCount,
                                                  &RenderCenterPos,
                                                  &RenderClearRGB,
                                                  &RenderClearAlpha,
                                                  &RenderCubeSwitch2D,
                                                  &RenderCamera,
                                                  &RenderShader};
};
MW_REGISTER_MEMBERS(CPlugBitmap, CPlugBitmap::SMwMembers::Table)

u32 CPlugBitmap::s_TextureQuality = 0;
// The hook and its context are shared by every bitmap in the process, and SetDirty calls the hook
// only when both are set.
CPlugBitmap::ChangeHook CPlugBitmap::s_ChangeHook = nullptr;
void* CPlugBitmap::s_ChangeContext = nullptr;

CPlugBitmap::CPlugBitmap()
    : m_Flags(DefaultFlags), m_QualityFlags(0), m_MipMapLowerAlpha(0.0f), m_BumpScaleFactor(1.0f),
      m_LinkedBitmap(nullptr)
{
}

// Releases the image, lets SetDynamicKind free any per-kind data (including the shader's frame
// callback) and unregisters this bitmap from its linked bitmap.
CPlugBitmap::~CPlugBitmap()
{
    m_Image = nullptr;
    SetDynamicKind(Kind_Static);
    SetLinkedBitmap(nullptr);
}

// ---------------------------------------------------------------------------
// The "changed" protocol.
void CPlugBitmap::SetDirty(u32 flag)
{
    // Zero clears the changed flag. Any other value sets it, and the hook runs only on the change
    // from clean to changed and only for a bitmap with renderer data. Several edits made before
    // the flag is cleared therefore notify once.
    if (flag == 0)
    {
        m_Flags &= ~Flag_Changed;
        return;
    }
    if (m_Flags & Flag_Changed)
        return;
    m_Flags |= Flag_Changed;
    if (m_RendererData != nullptr && s_ChangeHook != nullptr && s_ChangeContext != nullptr)
        s_ChangeHook(s_ChangeContext, this);
}

void CPlugBitmap::SetChangeHook(ChangeHook hook, void* context)
{
    s_ChangeHook = hook;
    s_ChangeContext = context;
}

void CPlugBitmap::SetQuality(u32 shift, u32 bits, u32 value)
{
    // With shift 4 and 3 bits the mask is 0x70, so a value of 9 would keep only its low 3 bits and
    // store 1; this is why VirtualSet clamps first.
    const u32 mask = ((1u << bits) - 1) << shift;
    m_QualityFlags = (m_QualityFlags & ~mask) | ((value << shift) & mask);
}

void CPlugBitmap::SetKindByte(u32 kind)
{
    // Rewrites only the kind field. SetDynamicKind allocates the per-kind data and calls this
    // last.
    m_Flags = (m_Flags & ~DynamicKindMask) | ((kind << DynamicKindShift) & DynamicKindMask);
}

// ---------------------------------------------------------------------------
// The image.
bool CPlugBitmap::LoadImage(const char* name)
{
    CMwNod* nod = nullptr;
    // Fails unless the loaded node is an image. Unlike SetImage, this only assigns m_Image and
    // does not refresh the size or the flags.
    if (!LoadNodByName(name, nod, CPlugFileImg::ClassId) || !nod || !nod->IsKindOf(CPlugFileImg::ClassId))
        return false;
    m_Image = static_cast<CPlugFileImg*>(nod);
    return true;
}

CGxBicubicGrid* CPlugBitmap::CreateBicubicGrid(u32 orientation, u32 mirrorMode) const
{
    return m_Image ? m_Image->CreateBicubicGrid(orientation, mirrorMode) : nullptr;
}

void CPlugBitmap::SetImage(CPlugFileImg* image)
{
    // A null image is ignored. A new image is reloaded if it holds no texels, then refreshes the
    // size, flags and map store. The video setup runs even for the current image, so a second call
    // with the same video image still makes this a video texture.
    if (!image)
        return;
    if (image != m_Image.Get())
    {
        m_Image = image;
        if (!image->HasData())
            image->Reload();
        UpdateFromImage();
    }
    if (image->IsKindOf(CPlugFileAvi::ClassId))
    {
        // SetDynamicKind allocates m_Video only when the kind changes; an existing video structure
        // is kept and the fields below are set again.
        SetDynamicKind(Kind_Video);
        m_Video->m_Refresh = 1;
        m_Video->m_Video = static_cast<CPlugFileAvi*>(image);
        m_Video->m_FrameFunc = &CPlugFileAvi::FillFrame;
    }
}

bool CPlugBitmap::IsMapStoreCompatible(u32 mapStore) const
{
    return m_Image && NeedsImage(mapStore, *m_Image);
}

void CPlugBitmap::UpdateFromImage()
{
    CPlugFileImg* image = m_Image.Get();
    if (!image)
        return;
    m_ImageWidth = image->GetWidth();
    m_ImageHeight = image->GetHeight();
    // One-bit alpha is dropped while the mips fade their alpha.
    SetFlag(Flag_OneBitAlpha, image->HasOneBitAlpha() && !HasFlag(Flag_LowerAlphaEnable));
    SetFlag(Flag_CubeMap, image->IsCubeMap());
    // Images whose mips cannot be filtered here keep exactly the mips they hold.
    if (image->IsCubeMap() || image->IsBlockCompressed() || image->GetStoreMode() == CPlugFileImg::Pal8)
        SetFlag(Flag_WantMipMapping, image->AreMipMapInSystem());
    // When the current store doesn't suit the image, another one is chosen. An image with texels
    // takes Light if it has one component and Color otherwise; an image without texels tries
    // Render and then Depth. Each SetMapStore call may still fail and leave the store as it was.
    if (!IsMapStoreCompatible(GetMapStore()))
    {
        if (image->HasData())
            SetMapStore(image->GetNbComp() == 1 ? Light : Color);
        else if (!SetMapStore(Render))
            SetMapStore(Depth);
    }
    // Depth textures never take mip maps.
    if (GetMapStore() == Depth)
        SetFlag(Flag_WantMipMapping, false);
    SetDirty(1);
}

bool CPlugBitmap::SetMapStore(u32 mapStore)
{
    // Asking for the current store succeeds without marking the bitmap changed.
    if (mapStore == GetMapStore())
        return true;
    if (mapStore > MaxMapStore || !IsMapStoreCompatible(mapStore))
        return false;
    switch (mapStore)
    {
    // Height stores reset the bump compression field: Pal8b for Height2NormPal8b and None for the
    // others.
    case Height2DuDv:
    case Height2NxNyNz:
    case Height2NxNy:
    case DispHH1:
    case Height2NormPal8b:
        SetQuality(Q_BumpShift, 2, mapStore == Height2NormPal8b ? Compress_Pal8b : Compress_None);
        break;
    case Render:
        SetFlag(Flag_WantMipMapping, false);
        // A render target that moves to Render gets fresh default geometry; this happens only when
        // the store actually changes.
        if (GetDynamicKind() == Kind_RenderTarget)
            ResetRenderGeometry();
        break;
    default:
        break;
    }
    // The store occupies the MapStoreMask bits; values above MaxMapStore were already refused.
    m_Flags = (m_Flags & ~MapStoreMask) | mapStore;
    // Leaving Render drops a render target back to static, which frees its render data.
    if (mapStore != Render && GetDynamicKind() == Kind_RenderTarget)
        SetDynamicKind(Kind_Static);
    SetDirty(1);
    return true;
}

void CPlugBitmap::SetMipMapOptions(bool want, bool fixUPos, bool fixVPos, bool fixUNeg, bool fixVNeg)
{
    // The changed flag is raised only when at least one bit actually changed.
    const u32 before = m_Flags;
    SetFlag(Flag_WantMipMapping, want);
    SetFlag(Flag_FixBorderUPos, fixUPos);
    SetFlag(Flag_FixBorderVPos, fixVPos);
    SetFlag(Flag_FixBorderUNeg, fixUNeg);
    SetFlag(Flag_FixBorderVNeg, fixVNeg);
    if (m_Flags != before)
        SetDirty(1);
}

void CPlugBitmap::SetWantedColorDepth(u32 depth)
{
    if (depth == GetWantedColorDepth())
        return;
    // Bits outside the colour-depth field are masked off; the VirtualSet path clamps the value to
    // 2 first.
    m_Flags = (m_Flags & ~ColorDepthMask) | ((depth << ColorDepthShift) & ColorDepthMask);
    SetDirty(1);
}

void CPlugBitmap::FreeSystemMemory()
{
    // Texels that cannot be read again stay: the texture is made again from
    // them after a device reset or a change of texture quality.
    if (m_Image && m_Image->HasData() && HasFlag(Flag_DeleteSystemMem) && m_Image->CanReload())
        m_Image->FreeData();
}

bool CPlugBitmap::IsReadyForUpload()
{
    // Reloads the texels if needed. When mips are wanted and the image holds none, they are
    // generated here, so this fails for block-compressed, palettised or cube images that store no
    // mips.
    CPlugFileImg* image = m_Image.Get();
    if (!image)
        return false;
    if (!image->HasData() && (image->Reload() == 0 || !image->HasData()))
        return false;
    return !WantMipMapping() || image->AreMipMapInSystem() || GenerateMipMaps();
}

// ---------------------------------------------------------------------------
// Image makers.
bool CPlugBitmap::InitPlainImage(const f32 colour[4], u32 width, u32 height, u32 nbComp, u32 mapStore)
{
    // Returns what SetMapStore answers: false when the generated image's component count does not
    // suit mapStore.
    CMwNodRef<CPlugFileGen> gen = new CPlugFileGen;
    gen->GenPlain(CPlugFileGen::SColor{colour[0], colour[1], colour[2], colour[3]}, width, height, nbComp);
    SetImage(gen.Get());
    return SetMapStore(mapStore);
}

void CPlugBitmap::InitPlainImageLike(u32 width, u32 height, bool wantMips, const CPlugBitmap& model)
{
    // Mips only when both the caller and the model want them. A model without an image implies
    // four components.
    const bool mips = wantMips && model.WantMipMapping();
    const CPlugFileImg* modelImage = model.GetImage();
    const u32 nbComp = modelImage ? modelImage->GetNbComp() : 4;
    // Nothing is rebuilt when the current image already matches the size, component count, map
    // store, colour depth and mip setting.
    if (m_Image && GetMapStore() == model.GetMapStore() &&
        GetWantedColorDepth() == model.GetWantedColorDepth() && m_Image->GetNbComp() == nbComp &&
        WantMipMapping() == mips && m_Image->GetWidth() == width && m_Image->GetHeight() == height)
        return;
    constexpr f32 red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    InitPlainImage(red, width, height, nbComp, model.GetMapStore());
    SetMipMapOptions(mips, false, false, false, false);
    SetWantedColorDepth(model.GetWantedColorDepth());
}

void CPlugBitmap::PrepareCopyTarget(u32 width, u32 height, bool mipMapping, const CPlugBitmap& source)
{
    InitPlainImageLike(width, height, mipMapping, source);
}

void CPlugBitmap::InitEmptyTgaImage(u32 width, u32 height, u32 nbComp, u32 mapStore)
{
    CMwNodRef<CPlugFileTga> tga = new CPlugFileTga;
    // An image with a size and a format but no texel data (null pointer, zero bytes).
    tga->SetData(width, height, nbComp, CPlugFileImg::BGRA, nullptr, 0, false, false, false, nullptr, false);
    SetImage(tga.Get());
    SetMapStore(mapStore);
    // Kept in system memory: FreeSystemMemory leaves it alone.
    SetFlag(Flag_DeleteSystemMem, false);
}

void CPlugBitmap::InitRenderImage(u32 width, u32 height, u32 alpha, bool allowNonPow2, u32 kind)
{
    CMwNodRef<CPlugFileGen> gen = new CPlugFileGen;
    gen->GenRender(width, height, alpha);
    SetImage(gen.Get());
    // The kind is set before the store, so SetMapStore(Render) resets the render geometry only if
    // the store actually changes. Non-power-of-two sizes drop the mips.
    SetDynamicKind(kind);
    SetFlag(Flag_AllowNonPow2, allowNonPow2);
    SetMapStore(Render);
    if (allowNonPow2)
        SetMipMapOptions(false, false, false, false, false);
}

void CPlugBitmap::InitRenderCubeImage(u32 size, u32 alpha)
{
    CMwNodRef<CPlugFileGen> gen = new CPlugFileGen;
    gen->GenRenderCube(size, alpha);
    // SetImage has already set the cube-map flag from the image, so the render target created next
    // starts out rendering through its cube faces.
    SetImage(gen.Get());
    SetDynamicKind(Kind_RenderTarget);
    SetMapStore(Render);
}

void CPlugBitmap::InitDepthImage(u32 width, u32 height, u32 depth)
{
    CMwNodRef<CPlugFileGen> gen = new CPlugFileGen;
    gen->GenDepth(width, height);
    SetImage(gen.Get());
    SetWantedColorDepth(depth);
    SetMapStore(Depth);
}

void CPlugBitmap::InitDepthCubeImage(u32 size, u32 depth)
{
    CMwNodRef<CPlugFileGen> gen = new CPlugFileGen;
    gen->GenDepthCube(size);
    SetImage(gen.Get());
    SetWantedColorDepth(depth);
    SetMapStore(Depth);
}

void CPlugBitmap::InitShadeImage(u32 width, u32 height)
{
    CMwNodRef<CPlugFileGen> gen = new CPlugFileGen;
    gen->GenShade(width, height);
    SetImage(gen.Get());
    SetMapStore(Color);
}

void CPlugBitmap::InitLightMapImage(u32 width, u32 height)
{
    CMwNodRef<CPlugFileGen> gen = new CPlugFileGen;
    gen->GenLightMap(width, height);
    SetImage(gen.Get());
    SetMapStore(Light);
}

void CPlugBitmap::InitPointImage()
{
    CMwNodRef<CPlugFileGen> gen = new CPlugFileGen;
    gen->GenPoint();
    SetImage(gen.Get());
    SetMapStore(Color);
}

void CPlugBitmap::InitCheckerImage(u32 variant)
{
    CMwNodRef<CPlugFileGen> gen = new CPlugFileGen;
    gen->GenChecker(variant);
    SetImage(gen.Get());
    // A checker with one or two components becomes a light map; any other becomes a colour map.
    SetMapStore(gen->GetNbComp() < 3 ? Light : Color);
}

// ---------------------------------------------------------------------------
// The linked bitmap.
void CPlugBitmap::SetLinkedBitmap(CPlugBitmap* bitmap)
{
    // Moves this bitmap's dependant registration from the old linked bitmap to the new one. The
    // destruction or release of the linked bitmap then clears m_LinkedBitmap through the handlers
    // below.
    if (bitmap == m_LinkedBitmap)
        return;
    if (m_LinkedBitmap)
        m_LinkedBitmap->DependantRemoveIfPresent(this);
    m_LinkedBitmap = bitmap;
    if (bitmap)
        bitmap->DependantAdd(this);
}

// Clears the raw pointer before the base class handles the node.
void CPlugBitmap::OnDependencyDestroyed(CMwNod* nod)
{
    if (nod == m_LinkedBitmap)
        m_LinkedBitmap = nullptr;
    CPlug::OnDependencyDestroyed(nod);
}

void CPlugBitmap::OnDependencyReleased(CMwNod* nod)
{
    // The registration goes with the pointer: a released linked bitmap that
    // kept this one as a dependant would never be collected.
    if (nod == m_LinkedBitmap)
        m_LinkedBitmap = nullptr;
    CPlug::OnDependencyReleased(nod);
}

// ---------------------------------------------------------------------------
// Dynamic kinds.
void CPlugBitmap::FreeDynamicData()
{
    // The callback key lives in m_ShaderRender, so the engine callback is removed before that
    // structure is freed.
    if (m_ShaderRender && m_ShaderRender->m_HasCallback)
        if (CPlugEngine* engine = MwGetGlobalEngine<CPlugEngine>())
            engine->RemoveFrameCallback(this, m_ShaderRender->m_CallbackKey);
    // Every per-kind structure is reset whatever the current kind is; SetDynamicKind allocates at
    // most one of them.
    m_Copy.reset();
    m_Blend.reset();
    m_Video.reset();
    m_Render.reset();
    m_ShaderRender.reset();
    m_Specular.reset();
}

void CPlugBitmap::ResetRenderGeometry()
{
    // Needs m_Render, and callers reach this only for a render target. Cube maps render through
    // six faces around the origin; other bitmaps render through a 60-degree square frustum. Both
    // span 0.5 to 1000.
    SPlugBitmapRender& r = *m_Render;
    r.m_Location.SetIdentity();
    if (IsCubeMap())
    {
        r.SetThrough(Through_CubeFaces);
        r.m_FaceCount = 6;
        r.m_CubeNear = TargetNear;
        r.m_CubeFar = TargetFar;
        r.m_Center = GmVec3{0.0f, 0.0f, 0.0f};
    }
    else
    {
        r.SetThrough(Through_Frustrum);
        SetPerspective(r.m_Frustum, 60.0f, TargetNear, TargetFar);
    }
}

u32 CPlugBitmap::SetDynamicKind(u32 kind)
{
    // Asking for the current kind keeps its data. Any change frees all per-kind data first, so
    // switching away and back loses the settings.
    if (kind == GetDynamicKind())
        return kind;
    FreeDynamicData();
    // Static, SphereEnv and any other unlisted kind own no per-kind data.
    switch (kind)
    {
    case Kind_Copy:
        m_Copy = std::make_unique<SPlugBitmapCopy>();
        break;
    case Kind_Blend:
        m_Blend = std::make_unique<SPlugBitmapBlend>();
        break;
    case Kind_Video:
        m_Video = std::make_unique<SPlugBitmapVideo>();
        break;
    case Kind_RenderTarget:
        m_Render = std::make_unique<SPlugBitmapRender>();
        // A new render target renders each frame and draws lights only.
        m_Render->m_Flags = SPlugBitmapRender::Flags_Created | SPlugBitmapRender::Flag_EachFrame |
                            SPlugBitmapRender::Flag_LightOnly;
        ResetRenderGeometry();
        break;
    case Kind_Shader:
    {
        m_ShaderRender = std::make_unique<SPlugBitmapShaderRender>();
        m_ShaderRender->m_Shader = new CPlugShaderMaterial;
        // Without a global engine no frame callback is registered.
        if (CPlugEngine* engine = MwGetGlobalEngine<CPlugEngine>())
        {
            m_ShaderRender->m_CallbackKey = engine->AddFrameCallback(this, &CPlugBitmap::RunShaderFrame);
            m_ShaderRender->m_HasCallback = true;
        }
        break;
    }
    case Kind_Specular:
    {
        // Specular data must stay in system memory.
        SetFlag(Flag_DeleteSystemMem, false);
        m_Specular = std::make_unique<SPlugBitmapSpecular>();
        // Starts with one white entry of exponent 25, which covers the whole image when there is
        // one.
        SPlugSpecularEntry entry{};
        entry.m_Color[0] = entry.m_Color[1] = entry.m_Color[2] = 1.0f;
        entry.m_Exponent = 25.0f;
        m_Specular->m_Entries.Add(entry);
        // Without an image the entry keeps an empty rectangle.
        if (m_Image)
        {
            SetSpecularEntryRect(0, 0, 0, m_Image->GetWidth(), m_Image->GetHeight());
            UpdateSpecularMappings();
        }
        break;
    }
    default:
        break;
    }
    SetKindByte(kind);
    return kind;
}

void CPlugBitmap::SwitchCubeOr2D(bool toCube)
{
    // Only a render target switches. A camera view, or a request for the form already in use,
    // changes nothing.
    if (GetDynamicKind() != Kind_RenderTarget)
        return;
    SPlugBitmapRender& r = *m_Render;
    const u32 through = r.GetThrough();
    if (through == Through_CubeFaces && !toCube)
    {
        // Returns to a frustum of 45 degrees rather than the 60 that ResetRenderGeometry uses,
        // keeping the cube's near and far.
        SetPerspective(r.m_Frustum, 45.0f, r.m_CubeNear, r.m_CubeFar);
        r.m_Location.SetIdentity();
        r.SetThrough(Through_Frustrum);
    }
    else if (through == Through_Frustrum && toCube)
    {
        // Moves to cube faces, keeping the frustum's near and far. The location is left as it was
        // and the centre goes to the origin.
        r.m_CubeNear = FrustumNear(r.m_Frustum);
        r.m_CubeFar = FrustumFar(r.m_Frustum);
        r.m_FaceCount = 6;
        r.m_Center = GmVec3{0.0f, 0.0f, 0.0f};
        r.SetThrough(Through_CubeFaces);
    }
}

bool CPlugBitmap::RequestRenderSave(const CFastString& fileName)
{
    // Needs a render target and a file name; a new request replaces any pending one.
    if (GetDynamicKind() != Kind_RenderTarget || !m_Render || fileName.IsEmpty())
        return false;
    m_Render->m_SaveRequest = std::make_unique<SPlugBitmapSaveRequest>();
    m_Render->m_SaveRequest->m_FileName = fileName;
    return true;
}

bool CPlugBitmap::SetRenderShader(CPlugShader* shader)
{
    // Switches to the shader kind, with its default material, even when shader is null, and then
    // reports false for null.
    if (GetDynamicKind() != Kind_Shader)
        SetDynamicKind(Kind_Shader);
    if (!shader)
        return false;
    m_ShaderRender->m_Shader = shader;
    return true;
}

void CPlugBitmap::RunShaderFrame(u32 frameTime)
{
    // Drives the shader's function at frameTime; this is the frame callback that SetDynamicKind
    // registers for the shader kind.
    if (GetDynamicKind() != Kind_Shader || !m_ShaderRender->m_Shader)
        return;
    CPlugShader* shader = m_ShaderRender->m_Shader.Get();
    if (CFuncShader* func = shader->GetFuncShader())
        func->UpdateAtTime(frameTime, shader);
}

void CPlugBitmap::SetSpecularEntryRect(u32 entry, u32 x0, u32 y0, u32 x1, u32 y1)
{
    // An out-of-range entry is ignored.
    if (!m_Specular || entry >= m_Specular->m_Entries.GetCount())
        return;
    m_Specular->m_Entries[entry].m_Rect = SPlugBitmapRect{x0, y0, x1, y1};
}

void CPlugBitmap::UpdateSpecularMappings()
{
    if (!m_Specular || !m_Image || m_Image->GetWidth() == 0 || m_Image->GetHeight() == 0)
        return;
    const f32 w = static_cast<f32>(m_Image->GetWidth());
    const f32 h = static_cast<f32>(m_Image->GetHeight());
    for (SPlugSpecularEntry& e : m_Specular->m_Entries)
    {
        const SPlugBitmapRect& r = e.m_Rect;
        // Each entry maps to a scale and an offset in texel units. For a 256-wide image and a
        // rectangle from 0 to 256, the x scale is 255 / 256 and the x offset is 0.5 / 256, the
        // centre of the first texel. An empty rectangle gives a scale of -1 / width.
        e.m_Mapping[0] = (static_cast<f32>(r.m_X1) - static_cast<f32>(r.m_X0) - 1.0f) / w;
        e.m_Mapping[1] = 0.0f;
        e.m_Mapping[2] = 0.0f;
        e.m_Mapping[3] = (static_cast<f32>(r.m_Y1) - static_cast<f32>(r.m_Y0) - 1.0f) / h;
        e.m_Mapping[4] = (static_cast<f32>(r.m_X0) + 0.5f) / w;
        e.m_Mapping[5] = (static_cast<f32>(r.m_Y0) + 0.5f) / h;
        e.m_Mark = -FLT_MAX;
    }
}

SPlugSpecularEntry* CPlugBitmap::SingleSpecularEntry() const
{
    // Only a bitmap with exactly one specular entry exposes it. Otherwise SpecularRGB and
    // SpecularExp read as zero and writes to them are dropped.
    if (!m_Specular || m_Specular->m_Entries.GetCount() != 1)
        return nullptr;
    return &m_Specular->m_Entries[0];
}

// ---------------------------------------------------------------------------
// Computed members.
u32 CPlugBitmap::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    // Boolean flag members answer 1 or 0, and quality fields answer their packed value. Every
    // other id goes on to GetMemberValue.
    const u32 id = MwCurrentMemberId(path);
    if (const SFlagMember* flag = FindMember(s_FlagMembers, id))
        return MwAnswerValue<u32>(path, out,
                                  ((flag->m_InG ? m_QualityFlags : m_Flags) & flag->m_Flag) ? 1u : 0u);
    if (const SQualityMember* q = FindMember(s_QualityMembers, id))
        return MwAnswerValue<u32>(path, out, GetQuality(q->m_Shift, q->m_Bits));
    return GetMemberValue(id, path, out);
}

u32 CPlugBitmap::GetMemberValue(u32 id, CMwMemberPath* path, CMwValueHolder* out)
{
    // Render values are read only from a render target. Without one, cube and frustum are both
    // false, the getters below answer zeros and through is reported as frustum.
    const u32 kind = GetDynamicKind();
    const SPlugBitmapRender* r = kind == Kind_RenderTarget ? m_Render.get() : nullptr;
    const u32 through = r ? r->GetThrough() : Through_Frustrum;
    const bool cube = r && through == Through_CubeFaces;
    const bool frustum = r && through == Through_Frustrum;
    switch (id)
    {
    case Member_MapStore:
        return MwAnswerValue<u32>(path, out, GetMapStore());
    case Member_WantedColorDepth:
        return MwAnswerValue<u32>(path, out, GetWantedColorDepth());
    case Member_DynaSpecular:
        return MwAnswerValue<u32>(path, out, kind == Kind_Specular ? 1u : 0u);
    case Member_SpecularRGB:
    {
        const SPlugSpecularEntry* e = SingleSpecularEntry();
        f32 colour[3] = {0.0f, 0.0f, 0.0f};
        if (e)
            std::memcpy(colour, e->m_Color, sizeof(colour));
        // The member is popped so that StructGet resolves the rest of the path against the three
        // floats.
        path->Pop(nullptr);
        return CMwParamStruct::StructGet(colour, 3, false, path, out);
    }
    case Member_SpecularExp:
    {
        const SPlugSpecularEntry* e = SingleSpecularEntry();
        return MwAnswerValue<f32>(path, out, e ? e->m_Exponent : 0.0f);
    }
    case Member_RenderMode:
    {
        // A render target reports Once or EachFrame from its flag, the shader kind reports Shader
        // and every other kind Never.
        u32 mode = RenderMode_Never;
        if (r)
            mode = r->HasFlag(SPlugBitmapRender::Flag_EachFrame) ? RenderMode_EachFrame : RenderMode_Once;
        else if (kind == Kind_Shader)
            mode = RenderMode_Shader;
        return MwAnswerValue<u32>(path, out, mode);
    }
    case Member_RenderThrough:
        return MwAnswerValue<u32>(path, out, through);
    case Member_RenderLightOnly:
        return MwAnswerValue<u32>(path, out, r && r->HasFlag(SPlugBitmapRender::Flag_LightOnly) ? 1u : 0u);
    case Member_RenderUseZBuffer:
        return MwAnswerValue<u32>(path, out, r && r->HasFlag(SPlugBitmapRender::Flag_UseZBuffer) ? 1u : 0u);
    case Member_RenderNearZ:
        return MwAnswerValue<f32>(path, out,
                                  frustum ? FrustumNear(r->m_Frustum)
                                  : cube  ? r->m_CubeNear
                                          : 0.0f);
    case Member_RenderFarZ:
        return MwAnswerValue<f32>(path, out, frustum ? FrustumFar(r->m_Frustum) : cube ? r->m_CubeFar : 0.0f);
    case Member_RenderCubeFaceCount:
        return MwAnswerValue<u32>(path, out, cube ? r->m_FaceCount : 0u);
    case Member_RenderCenterPos:
    {
        f32 centre[3] = {0.0f, 0.0f, 0.0f};
        if (cube)
            centre[0] = r->m_Center.x, centre[1] = r->m_Center.y, centre[2] = r->m_Center.z;
        path->Pop(nullptr);
        return CMwParamStruct::StructGet(centre, 3, false, path, out);
    }
    case Member_RenderClearRGB:
    {
        // The clear colour packs alpha in bits 24-31, red in 16-23, green in 8-15 and blue in 0-7,
        // so 0xFF336699 reads as 0.2, 0.4, 0.6 with alpha 1. Without a render target the answer is
        // red (1, 0, 0) with alpha 1.
        f32 colour[3] = {1.0f, 0.0f, 0.0f};
        if (r)
            for (u32 i = 0; i < 3; ++i)
                colour[i] = static_cast<f32>((r->m_ClearColor >> (16 - 8 * i)) & 0xFF) / 255.0f;
        path->Pop(nullptr);
        return CMwParamStruct::StructGet(colour, 3, false, path, out);
    }
    case Member_RenderClearAlpha:
        return MwAnswerValue<f32>(path, out, r ? static_cast<f32>(r->m_ClearColor >> 24) / 255.0f : 1.0f);
    case Member_RenderCamera:
        return MwAnswerNod(path, out, r && through == Through_Camera ? r->m_Camera : nullptr);
    case Member_RenderShader:
        // m_ShaderRender exists whenever the kind is Kind_Shader.
        return MwAnswerNod(
            path, out, kind == Kind_Shader ? static_cast<CMwNod*>(m_ShaderRender->m_Shader.Get()) : nullptr);
    default:
        return CPlug::VirtualGet(path, out);
    }
}

u32 CPlugBitmap::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    // A path to the image member either continues into the image and is forwarded to its ParamSet,
    // or sets the image itself. A value that is not an image is ignored but still answered as Ok.
    if (id == Member_Image)
    {
        path->Pop(nullptr);
        if (path->HasCurrent())
        {
            if (!m_Image)
                return MwParam_NullOrRange;
            const CMwMemberInfo* member = path->GetCurrentMember();
            // A write to the member whose id equals CPlugFile::ClassId makes the bitmap re-read
            // the image through UpdateFromImage.
            const bool regenerate = member && member->m_MemberId == CPlugFile::ClassId;
            const u32 result = m_Image->ParamSet(path, value);
            if (regenerate)
                UpdateFromImage();
            return result;
        }
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        if (nod && nod->IsKindOf(CPlugFileImg::ClassId))
            SetImage(static_cast<CPlugFileImg*>(nod));
        return MwParam_Ok;
    }
    // The shader can be replaced only while the kind is Kind_Shader; otherwise the value is
    // dropped.
    if (id == Member_RenderShader)
    {
        path->Pop(nullptr);
        const bool isShader = GetDynamicKind() == Kind_Shader;
        if (path->HasCurrent())
            return isShader && m_ShaderRender->m_Shader ? m_ShaderRender->m_Shader->ParamSet(path, value)
                                                        : MwParam_NullOrRange;
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        if (isShader && nod && nod->IsKindOf(CPlugShader::ClassId))
            m_ShaderRender->m_Shader = static_cast<CPlugShader*>(nod);
        return MwParam_Ok;
    }
    if (id == Member_RenderNow || id == Member_RenderSaveInTga || id == Member_RenderCubeSwitch2D)
    {
        path->Pop(nullptr);
        // RenderSaveInTga, and any action on a bitmap that is not a render target, do nothing.
        // RenderCubeSwitch2D toggles between frustum and cube faces and leaves a camera view
        // alone.
        if (GetDynamicKind() != Kind_RenderTarget || id == Member_RenderSaveInTga)
            return MwParam_Ok;
        if (id == Member_RenderNow)
            m_Render->SetFlag(SPlugBitmapRender::Flag_RenderNow, true);
        else if (m_Render->GetThrough() != Through_Camera)
            SwitchCubeOr2D(m_Render->GetThrough() == Through_Frustrum);
        return MwParam_Ok;
    }
    // Past the actions, every member needs a value to read.
    if (!value)
        return MwParam_NullOrRange;
    if (const SFlagMember* flag = FindMember(s_FlagMembers, id))
    {
        u32 on;
        MwTakeValue(path, value, on);
        if (flag->m_InG)
            m_QualityFlags = on ? (m_QualityFlags | flag->m_Flag) : (m_QualityFlags & ~flag->m_Flag);
        else
            SetFlag(flag->m_Flag, on != 0);
        // Lower alpha in the mips replaces the image's one-bit alpha.
        if (id == Member_IsMipMapLowerAlphaEnable)
            SetFlag(Flag_OneBitAlpha, m_Image && m_Image->HasOneBitAlpha() && on == 0);
        SetDirty(1);
        return MwParam_Ok;
    }
    if (const SQualityMember* q = FindMember(s_QualityMembers, id))
    {
        u32 v;
        MwTakeValue(path, value, v);
        // The value is clamped before packing, so 9 for a mip-discard count stores 7.
        SetQuality(q->m_Shift, q->m_Bits, std::min(v, q->m_Max));
        SetDirty(1);
        return MwParam_Ok;
    }
    switch (id)
    {
    case Member_MapStore:
    {
        u32 v;
        MwTakeValue(path, value, v);
        // A store that SetMapStore refuses is silently dropped; the call still answers Ok.
        SetMapStore(v);
        return MwParam_Ok;
    }
    case Member_WantedColorDepth:
    {
        u32 v;
        MwTakeValue(path, value, v);
        // Clamped to 2, the highest colour depth name, whereas SetWantedColorDepth only masks.
        m_Flags = (m_Flags & ~ColorDepthMask) | ((std::min(v, 2u) << ColorDepthShift) & ColorDepthMask);
        SetDirty(1);
        return MwParam_Ok;
    }
    case Member_MipMapLowerAlpha:
        MwTakeValue(path, value, m_MipMapLowerAlpha);
        SetDirty(1);
        return MwParam_Ok;
    case Member_BumpScaleFactor:
        MwTakeValue(path, value, m_BumpScaleFactor);
        SetDirty(1);
        return MwParam_Ok;
    case Member_DynaSpecular:
    {
        u32 on;
        MwTakeValue(path, value, on);
        // Only a static bitmap turns specular and only a specular one turns static; other kinds
        // ignore the switch.
        if (on && GetDynamicKind() == Kind_Static)
            SetDynamicKind(Kind_Specular);
        else if (!on && GetDynamicKind() == Kind_Specular)
            SetDynamicKind(Kind_Static);
        return MwParam_Ok;
    }
    case Member_SpecularRGB:
    {
        SPlugSpecularEntry* e = SingleSpecularEntry();
        path->Pop(nullptr);
        if (!e)
            return MwParam_Ok;
        return CMwParamStruct::StructSet(e->m_Color, 3, path, value);
    }
    case Member_SpecularExp:
    {
        f32 v;
        MwTakeValue(path, value, v);
        if (SPlugSpecularEntry* e = SingleSpecularEntry())
            e->m_Exponent = v;
        return MwParam_Ok;
    }
    case Member_RenderMode:
    {
        u32 v;
        MwTakeValue(path, value, v);
        // Never makes the bitmap static. Once and EachFrame both make a render target and differ
        // by one flag. Shader, or any value above it, makes the shader kind.
        if (v == RenderMode_Never)
            SetDynamicKind(Kind_Static);
        else if (v >= RenderMode_Shader)
            SetDynamicKind(Kind_Shader);
        else
        {
            SetDynamicKind(Kind_RenderTarget);
            m_Render->SetFlag(SPlugBitmapRender::Flag_EachFrame, v == RenderMode_EachFrame);
        }
        return MwParam_Ok;
    }
    default:
        return SetRenderMember(id, path, value);
    }
}

u32 CPlugBitmap::SetRenderMember(u32 id, CMwMemberPath* path, const void* value)
{
    // Only render members reach the code below; anything else goes to the base class.
    switch (id)
    {
    case Member_RenderLightOnly:
    case Member_RenderUseZBuffer:
    case Member_RenderNearZ:
    case Member_RenderFarZ:
    case Member_RenderCubeFaceCount:
    case Member_RenderCenterPos:
    case Member_RenderClearRGB:
    case Member_RenderClearAlpha:
        break;
    default:
        return CPlug::VirtualSet(path, value);
    }
    SPlugBitmapRender* r = GetDynamicKind() == Kind_RenderTarget ? m_Render.get() : nullptr;
    // Without a render target, through is taken as Camera and nothing below writes. The values are
    // still taken from the path and then dropped.
    const u32 through = r ? r->GetThrough() : Through_Camera;
    const bool cube = through == Through_CubeFaces;
    if (id == Member_RenderCenterPos || id == Member_RenderClearRGB)
    {
        path->Pop(nullptr);
        // Clear RGB belongs to any render target, the centre only to cube faces. v starts from the
        // current values, which StructSet then overwrites.
        const bool ours = r && (id == Member_RenderClearRGB || cube);
        f32 v[3] = {0.0f, 0.0f, 0.0f};
        if (ours && id == Member_RenderCenterPos)
            v[0] = r->m_Center.x, v[1] = r->m_Center.y, v[2] = r->m_Center.z;
        else if (ours)
            for (u32 i = 0; i < 3; ++i)
                v[i] = static_cast<f32>((r->m_ClearColor >> (16 - 8 * i)) & 0xFF) / 255.0f;
        const u32 result = CMwParamStruct::StructSet(v, 3, path, value);
        if (result != MwParam_Ok)
            return result;
        if (!ours)
            return MwParam_Ok;
        if (id == Member_RenderCenterPos)
        {
            r->m_Center = GmVec3{v[0], v[1], v[2]};
            return MwParam_Ok;
        }
        // The alpha bits are kept. Each channel is clamped to [0, 1] and truncated, so 0.5 becomes
        // 127.
        u32 colour = r->m_ClearColor & 0xFF000000u;
        for (u32 i = 0; i < 3; ++i)
            colour |= (static_cast<u32>(std::clamp(v[i], 0.0f, 1.0f) * 255.0f) & 0xFF) << (16 - 8 * i);
        r->m_ClearColor = colour;
        SetDirty(1);
        return MwParam_Ok;
    }
    if (id == Member_RenderNearZ || id == Member_RenderFarZ || id == Member_RenderClearAlpha)
    {
        f32 v = 0.0f;
        MwTakeValue(path, value, v);
        if (!r)
            return MwParam_Ok;
        if (id == Member_RenderClearAlpha)
        {
            const u32 a = static_cast<u32>(std::clamp(v, 0.0f, 1.0f) * 255.0f) & 0xFF;
            r->m_ClearColor = (r->m_ClearColor & 0x00FFFFFFu) | (a << 24);
            SetDirty(1);
            return MwParam_Ok;
        }
        const bool isNear = id == Member_RenderNearZ;
        // A near distance is taken only if it is positive and below far, a far distance only if it
        // is positive and above near; other values are ignored.
        if (cube)
        {
            if (isNear && v > 0.0f && v < r->m_CubeFar)
                r->m_CubeNear = v;
            else if (!isNear && v > 0.0f && v > r->m_CubeNear)
                r->m_CubeFar = v;
        }
        else if (through == Through_Frustrum)
        {
            GmFrustum& f = r->m_Frustum;
            const f32 n = FrustumNear(f);
            const f32 fa = FrustumFar(f);
            // An orthographic frustum is rewritten as a centre and a half depth. Near 5 and far 15
            // (m_Near 10, m_Far 5) with a new near of 7 give m_Near 11 and m_Far 4.
            if (isNear && v > 0.0f && v < fa)
                f.IsOrtho() ? SetOrthoDepths(f, v, fa) : void(f.m_Near = v);
            else if (!isNear && v > 0.0f && v > n)
                f.IsOrtho() ? SetOrthoDepths(f, n, v) : void(f.m_Far = v);
        }
        return MwParam_Ok;
    }
    u32 v = 0;
    MwTakeValue(path, value, v);
    if (!r)
        return MwParam_Ok;
    // The light-only and z-buffer flags are set as given, and only the z-buffer one marks the
    // bitmap changed. The face count is kept only for cube faces, clamped to 1..6.
    if (id == Member_RenderLightOnly)
        r->SetFlag(SPlugBitmapRender::Flag_LightOnly, v != 0);
    else if (id == Member_RenderUseZBuffer)
    {
        r->SetFlag(SPlugBitmapRender::Flag_UseZBuffer, v != 0);
        SetDirty(1);
    }
    else if (cube)
        r->m_FaceCount = std::clamp(v, 1u, 6u);
    return MwParam_Ok;
}

u32 CPlugBitmap::VirtualAdd(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Image)
        return CPlug::VirtualAdd(path, value);
    path->Pop(nullptr);
    // Only a path that continues into the image is forwarded; adding to the member itself answers
    // NullOrRange.
    return m_Image && path->HasCurrent() ? m_Image->ParamAdd(path, value) : MwParam_NullOrRange;
}

u32 CPlugBitmap::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Image)
        return CPlug::VirtualSub(path, value);
    path->Pop(nullptr);
    return m_Image && path->HasCurrent() ? m_Image->ParamSub(path, value) : MwParam_NullOrRange;
}

// ---------------------------------------------------------------------------
// Chunks.
namespace
{
// The bytes of one stored entry: three colour floats and the exponent.
constexpr u32 SpecularEntryBytes = 16;

[[noreturn]] void RefuseRead(const char* why)
{
    throw CClassicBufferException(0, CFastString(why));
}

void ArchiveLocation(CClassicArchive& ar, GmIso4& location)
{
    // The location is archived as 12 floats, so its layout must be exactly that.
    static_assert(sizeof(GmIso4) == 12 * sizeof(f32), "a location is 12 floats");
    f32 reals[12];
    std::memcpy(reals, &location, sizeof(reals));
    ar.ArchiveReal(reals, 12);
    // Copied back only when reading; writing leaves the location untouched.
    if (!ar.IsWriting())
        std::memcpy(&location, reals, sizeof(reals));
}

void ArchiveBoolFlag(CClassicArchive& ar, SPlugBitmapRender& r, u32 flag)
{
    u32 on = r.HasFlag(flag) ? 1u : 0u;
    ar.ArchiveBool(&on);
    if (!ar.IsWriting())
        r.SetFlag(flag, on != 0);
}

void ArchiveCubeFaces(CClassicArchive& ar, SPlugBitmapRender& r)
{
    // Only the count and the two distances are stored. On reading, the count is clamped and the
    // centre is set to the origin.
    ar.ArchiveNat32(&r.m_FaceCount);
    ar.ArchiveReal(&r.m_CubeNear);
    ar.ArchiveReal(&r.m_CubeFar);
    if (!ar.IsWriting())
    {
        // The renderer draws at most the six faces of a cube.
        r.m_FaceCount = std::clamp(r.m_FaceCount, 1u, 6u);
        r.m_Center = GmVec3{0.0f, 0.0f, 0.0f};
    }
}

// The frustum after its orthographic bool, then the location. The oldest
// blocks store an orthographic box as its two corners; the later ones store
// the six floats as they lie in the frustum.
void ArchiveFrustumAndLocation(CClassicArchive& ar, SPlugBitmapRender& r, bool corners)
{
    GmFrustum& f = r.m_Frustum;
    ar.ArchiveBool(&f.m_IsOrtho);
    f32 six[6] = {f.m_MinSlopeX, f.m_MinSlopeY, f.m_Near, f.m_MaxSlopeX, f.m_MaxSlopeY, f.m_Far};
    // When writing the corner form, the box's two corners replace the six frustum floats.
    if (f.IsOrtho() && corners && ar.IsWriting())
    {
        const GmBox box = f.GetBox();
        const GmVec3 lo = box.GetMin();
        const GmVec3 hi = box.GetMax();
        const f32 c[6] = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
        std::memcpy(six, c, sizeof(six));
    }
    // A perspective frustum outside the corner form goes through GmStoreF32 and GmLoadF32 as 24
    // raw bytes instead of as reals.
    if (f.IsOrtho() || corners)
        ar.ArchiveReal(six, 6);
    else
    {
        u8 raw[24];
        for (u32 i = 0; i < 6; ++i)
            GmStoreF32(raw + 4 * i, six[i]);
        ar.ArchiveData(raw, sizeof(raw));
        for (u32 i = 0; i < 6; ++i)
            six[i] = GmLoadF32(raw + 4 * i);
    }
    if (!ar.IsWriting())
    {
        if (f.IsOrtho() && corners)
        {
            const GmVec3 lo{six[0], six[1], six[2]};
            const GmVec3 hi{six[3], six[4], six[5]};
            GmBox box;
            box.m_Center = (lo + hi) * 0.5f;
            box.m_HalfSize = (hi - lo) * 0.5f;
            f.SetOrtho(box);
        }
        else
        {
            f.m_MinSlopeX = six[0], f.m_MinSlopeY = six[1], f.m_Near = six[2];
            f.m_MaxSlopeX = six[3], f.m_MaxSlopeY = six[4], f.m_Far = six[5];
        }
        // Normalises the read bool to 0 or 1.
        f.m_IsOrtho = f.m_IsOrtho ? 1u : 0u;
    }
    ArchiveLocation(ar, r.m_Location);
}
} // namespace

void CPlugBitmap::ArchiveRenderBlock(CClassicArchive& ar, u32 chunkId)
{
    // The layout depends on the sub-chunk. Sub-chunk 7 puts the light-only bool before the clear
    // colour; the others store the clear colour, then each-frame and light-only. Sub-chunks 7, 8,
    // 9, 10 and 0 then store the cube-or-frustum choice. The rest store a view byte, with a
    // z-buffer bool before it in 3 and 4. m_Render must exist.
    SPlugBitmapRender& r = *m_Render;
    const u32 sub = chunkId - ClassId;
    const bool blockA = sub == 7;
    const bool blockB = sub == 8 || sub == 9;
    const bool blockC = sub == 10 || sub == 0;
    const bool blockE = sub == 3 || sub == 4;
    if (blockA)
        ArchiveBoolFlag(ar, r, SPlugBitmapRender::Flag_LightOnly);
    ar.ArchiveNat32Hex(&r.m_ClearColor);
    if (!blockA)
    {
        ArchiveBoolFlag(ar, r, SPlugBitmapRender::Flag_EachFrame);
        ArchiveBoolFlag(ar, r, SPlugBitmapRender::Flag_LightOnly);
    }
    if (blockA || blockB || blockC)
    {
        // A cube map tells whether it renders through its faces.
        u32 cubeFaces = r.GetThrough() == Through_CubeFaces ? 1u : 0u;
        // Only cube maps store the bool; for any other bitmap the render target's current view
        // decides.
        if (IsCubeMap())
            ar.ArchiveBool(&cubeFaces);
        if (!ar.IsWriting())
            r.SetThrough(cubeFaces ? Through_CubeFaces : Through_Frustrum);
        // Sub-chunks 7, 8 and 9 store an orthographic frustum as its box corners; sub-chunks 10
        // and 0 store its six floats.
        if (cubeFaces)
            ArchiveCubeFaces(ar, r);
        else
            ArchiveFrustumAndLocation(ar, r, !blockC);
        return;
    }
    if (blockE)
        ArchiveBoolFlag(ar, r, SPlugBitmapRender::Flag_UseZBuffer);
    u8 through = static_cast<u8>(r.GetThrough());
    ar.ArchiveNat8(&through);
    if (!ar.IsWriting())
    {
        // An unknown view refuses the read. A camera is not stored, so a camera view read here
        // starts without one.
        if (through > Through_Camera)
            RefuseRead("render target through an unknown view");
        r.SetThrough(through);
        r.m_Camera = nullptr;
    }
    if (through == Through_Frustrum)
        ArchiveFrustumAndLocation(ar, r, false);
    else if (through == Through_CubeFaces)
        ArchiveCubeFaces(ar, r);
}

void CPlugBitmap::ArchiveShaderBlock(CClassicArchive& ar)
{
    CMwNod* nod = m_ShaderRender->m_Shader.Get();
    // On reading, a null reference leaves the shader kind's default material in place.
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CPlugShader::ClassId);
    if (!ar.IsWriting())
        SetRenderShader(static_cast<CPlugShader*>(nod));
}

void CPlugBitmap::ArchiveSpecularBlock(CClassicArchive& ar)
{
    SPlugBitmapSpecular& s = *m_Specular;
    u32 count = s.m_Entries.GetCount();
    ar.ArchiveNat32(&count);
    // The count is passed to PlugCheckCount with 16 bytes per entry before the list is resized.
    PlugCheckCount(ar, count, SpecularEntryBytes);
    if (!ar.IsWriting() && count != s.m_Entries.GetCount())
    {
        if (count < s.m_Entries.GetCount())
        {
            // Shrinking the list resets the renderer state words.
            s.m_RendererState[0] = 0;
            s.m_RendererState[1] = 0xFFFFFFFFu;
            s.m_RendererState[2] = 0;
        }
        const u32 before = s.m_Entries.GetCount();
        s.m_Entries.SetCount(count);
        // Entries new to the list have no rectangle nor mapping until the
        // renderer or the material gives them one.
        for (u32 i = before; i < count; ++i)
        {
            s.m_Entries[i] = SPlugSpecularEntry{};
            s.m_Entries[i].m_FirstLight = s.m_Lights.GetCount();
        }
    }
    // Only the colour and the exponent are stored per entry; rectangles, mappings and lights are
    // not.
    for (SPlugSpecularEntry& e : s.m_Entries)
    {
        ar.ArchiveReal(e.m_Color, 3);
        ar.ArchiveReal(&e.m_Exponent);
    }
}

void CPlugBitmap::ArchiveFlagChunk(CClassicArchive& ar, u32 chunkId)
{
    // The layout is: image reference, flag word (raw in sub-chunks 0 to 4, byte form in later
    // ones), quality word (only in sub-chunk 4), lower alpha and bump scale, and then the block of
    // the dynamic kind.
    const u32 sub = chunkId - ClassId;
    CMwNod* imageNod = m_Image.Get();
    CSystemNodArchive::ArchiveNodRefOfClass(ar, imageNod, CPlugFileImg::ClassId);
    u32 flags = m_Flags;
    u32 quality = m_QualityFlags;
    if (sub <= 4)
        GxArchiveRawWord(ar, flags);
    else
        PlugArchiveByteWord(ar, flags);
    if (sub == 4)
        GxArchiveRawWord(ar, quality);
    f32 reals[2] = {m_MipMapLowerAlpha, m_BumpScaleFactor};
    ar.ArchiveReal(reals, 2);

    u32 kind = GetDynamicKind();
    if (!ar.IsWriting())
    {
        CPlugFileImg* image = static_cast<CPlugFileImg*>(imageNod);
        // The kind comes from the flags just read but is applied through SetDynamicKind, so its
        // per-kind data gets allocated.
        kind = (flags & DynamicKindMask) >> DynamicKindShift;
        // A video texture comes only from a video image; unknown kinds are static.
        if (kind >= KindCount || (kind == Kind_Video && !(image && image->IsKindOf(CPlugFileAvi::ClassId))))
            kind = Kind_Static;
        if (sub != 4)
        {
            // A chunk without a quality word keeps the bump compression and takes 1 mip discarded
            // at low quality 1 and 2 at low quality 2. Every other quality field is cleared.
            quality =
                (m_QualityFlags & (3u << Q_BumpShift)) | (1u << Q_Low1MipShift) | (2u << Q_Low2MipShift);
            if (sub >= 8)
            {
                // From sub-chunk 8 on, a positive-side border flag also sets the negative side.
                if (flags & Flag_FixBorderUPos)
                    flags |= Flag_FixBorderUNeg;
                if (flags & Flag_FixBorderVPos)
                    flags |= Flag_FixBorderVNeg;
            }
            if (sub == 0 || sub >= 8)
                flags |= Flag_OldChunk;
        }
        // The old kind bits are kept, so SetDynamicKind below compares against the kind in memory
        // and allocates what the read kind needs.
        m_Flags = (flags & ~DynamicKindMask) | (m_Flags & DynamicKindMask);
        m_QualityFlags = quality;
        m_MipMapLowerAlpha = reals[0];
        m_BumpScaleFactor = reals[1];
        // A generated 1024 x 1024 image read from sub-chunk 0 has mip mapping turned off.
        if (sub == 0 && image && image->IsKindOf(CPlugFileGen::ClassId) && image->GetWidth() == 1024 &&
            image->GetHeight() == 1024)
            SetMipMapOptions(false, false, false, false, false);
        // SetImage runs before the kind is set. For sub-chunks 1 to 4 it runs again afterwards,
        // and that second call re-applies the video setup for a video image.
        SetImage(image);
        SetDynamicKind(kind);
        if (sub >= 1 && sub <= 4)
            SetImage(image);
        kind = GetDynamicKind();
    }
    // The kind's block follows: always for render targets, for shaders except in sub-chunk 8, and
    // for specular data only in sub-chunks 2 to 4.
    if (kind == Kind_RenderTarget)
        ArchiveRenderBlock(ar, chunkId);
    else if (kind == Kind_Shader && sub != 8)
        ArchiveShaderBlock(ar);
    else if (kind == Kind_Specular && sub >= 2 && sub <= 4)
        ArchiveSpecularBlock(ar);
}

void CPlugBitmap::ReadOldestChunk(CClassicArchive& ar)
{
    // Sub-chunk 7, read only. It holds the image, map store, cube bool, map kind (1 sphere
    // environment, 2 specular), colour depth, mip bool, seven flag bools, lower alpha and bump
    // scale, plus a render mode for a Render store.
    CMwNod* imageNod = m_Image.Get();
    CSystemNodArchive::ArchiveNodRefOfClass(ar, imageNod, CPlugFileImg::ClassId);
    u32 mapStore = 0, cube = 0, mapKind = 0, depth = 0, mips = 0;
    u32 bools[7] = {};
    f32 reals[2] = {0.0f, 1.0f};
    ar.ArchiveNat32(&mapStore);
    ar.ArchiveBool(&cube);
    ar.ArchiveNat32(&mapKind);
    ar.ArchiveNat32(&depth);
    ar.ArchiveBool(&mips);
    ar.ArchiveBool(bools, 7);
    ar.ArchiveReal(reals, 2);
    u32 renderMode = 0;
    if (mapStore == Render)
        ar.ArchiveNat32(&renderMode);

    SetImage(static_cast<CPlugFileImg*>(imageNod));
    // The store is applied first and may be refused if the image doesn't suit it.
    SetMapStore(mapStore);
    SetDynamicKind(mapKind == 1 ? Kind_SphereEnv : mapKind == 2 ? Kind_Specular : Kind_Static);
    SetWantedColorDepth(std::min(depth, 2u));
    SetMipMapOptions(mips != 0, false, false, false, false);
    SetFlag(Flag_CubeMap, cube != 0);
    SetFlag(Flag_OneBitAlpha, bools[0] != 0);
    SetFlag(Flag_DeleteSystemMem, bools[1] != 0);
    SetFlag(Flag_CompressInVideo, bools[2] != 0);
    SetFlag(Flag_CompInterAlpha, bools[3] != 0);
    // Each old border bool sets both the positive and the negative side.
    SetFlag(Flag_FixBorderUPos | Flag_FixBorderUNeg, bools[4] != 0);
    SetFlag(Flag_FixBorderVPos | Flag_FixBorderVNeg, bools[5] != 0);
    SetFlag(Flag_LowerAlphaEnable, bools[6] != 0);
    SetFlag(Flag_OldChunk, true);
    m_MipMapLowerAlpha = reals[0];
    m_BumpScaleFactor = reals[1];
    if (mapStore == Render)
    {
        SetDynamicKind(Kind_RenderTarget);
        // Render mode 2 means each frame. The render block follows in the sub-chunk 7 layout.
        m_Render->SetFlag(SPlugBitmapRender::Flag_EachFrame, renderMode == 2);
        ArchiveRenderBlock(ar, ClassId + 7);
    }
}

u32 CPlugBitmap::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Only ClassId to ClassId + 10 are handled here. Only sub-chunk 4 is ever written; a write of
    // any other sub-chunk returns 1 without writing anything.
    if (chunkId < ClassId || chunkId > ClassId + 10)
        return CPlug::ArchiveChunk(ar, chunkId);
    if (ar.IsWriting() && chunkId != ClassId + 4)
        return 1;
    if (chunkId == ClassId + 7)
        ReadOldestChunk(ar);
    else
        ArchiveFlagChunk(ar, chunkId);
    return 0;
}

// ---------------------------------------------------------------------------
// Mip maps and normal maps.
namespace
{
u32 LevelCount(u32 w, u32 h)
{
    // For example, 256 x 64 gives 9 levels, one for each halving of the larger side down to 1.
    u32 levels = 1;
    for (u32 side = std::max(w, h); side > 1; side >>= 1)
        ++levels;
    return levels;
}

u8 NormalByte(f32 v)
{
    // Maps -1 to 0, 0 to 127 and 1 to 255, truncating.
    return static_cast<u8>(std::clamp((v + 1.0f) * 127.5f, 0.0f, 255.0f));
}

// Normalises v when its squared length exceeds 1e-10.
void Renormalise(f32 v[3])
{
    // Shorter vectors are left as they are.
    const f32 sq = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (sq > 1e-10f)
    {
        const f32 inv = 1.0f / std::sqrt(sq);
        v[0] *= inv, v[1] *= inv, v[2] *= inv;
    }
}
} // namespace

// A 4 x 4 Gaussian over offsets of ±0.5 and ±1.5, normalised to sum to 1. The four inner weights
// are about 0.227, the eight edge weights about 0.0113 and the four corners about 0.00056. It is
// built once, on the first call.
const f32 (&CPlugBitmap::GetMipKernel())[4][4]
{
    struct SKernel
    {
        f32 m_K[4][4];
        SKernel()
        {
            f64 sum = 0.0;
            f64 k[4][4];
            for (u32 j = 0; j < 4; ++j)
                for (u32 i = 0; i < 4; ++i)
                {
                    const f64 di = i - 1.5, dj = j - 1.5;
                    k[j][i] = std::exp(-1.501 * (di * di + dj * dj));
                    sum += k[j][i];
                }
            for (u32 j = 0; j < 4; ++j)
                for (u32 i = 0; i < 4; ++i)
                    m_K[j][i] = static_cast<f32>(k[j][i] / sum);
        }
    };
    static const SKernel s_Kernel;
    return s_Kernel.m_K;
}

bool CPlugBitmap::GenerateMipMaps()
{
    CPlugFileImg* image = m_Image.Get();
    // Block-compressed and palettised texels cannot be filtered, and a cube
    // map keeps the mips it holds.
    if (!image || image->IsBlockCompressed() || image->GetStoreMode() == CPlugFileImg::Pal8 ||
        image->IsCubeMap())
        return false;
    if (!image->HasData())
    {
        image->Reload();
        if (!image->HasData())
            return false;
    }
    const u32 w = image->GetWidth();
    const u32 h = image->GetHeight();
    // An image that already holds mips, or a 1 x 1 image, needs nothing.
    if (image->AreMipMapInSystem() || (w == 1 && h == 1))
        return true;
    const u32 n = image->GetNbComp();
    const u64 size = static_cast<u64>(CPlugFileImg::GetMipChainPixelCount(w, h, 0, 0)) * n;
    // The whole chain must fit in a 32-bit size.
    if (n == 0 || size > 0xFFFFFFFFu)
        return false;
    u8* data = new u8[size];
    // Level 0 is copied first. Each later level is filtered from the level written just before it,
    // in the same buffer.
    const u32 level0 = w * h * n;
    std::memcpy(data, image->GetData(), level0);
    u8* src = data;
    u8* dst = data + level0;
    const u32 levels = LevelCount(w, h);
    for (u32 level = 1; level < levels; ++level)
    {
        const u32 written = BuildMipLevel(level, dst, src);
        src = dst;
        dst += written;
    }
    image->SetData(w, h, n, image->GetStoreMode(), data, static_cast<u32>(size), true,
                   image->HasOneBitAlpha(), false, nullptr, false);
    return true;
}

u32 CPlugBitmap::BuildMipLevel(u32 level, u8* dst, const u8* src) const
{
    const CPlugFileImg& image = *m_Image;
    // The source is level - 1, halved on each side but never below 1: for an 8 x 1 image, level 1
    // reads 8 x 1 and writes 4 x 1.
    const u32 sw = std::max(image.GetWidth() >> (level - 1), 1u);
    const u32 sh = std::max(image.GetHeight() >> (level - 1), 1u);
    const u32 dw = std::max(sw / 2, 1u);
    const u32 dh = std::max(sh / 2, 1u);
    const u32 n = image.GetNbComp();
    const u32 levels = LevelCount(image.GetWidth(), image.GetHeight());
    const f32(&k)[4][4] = GetMipKernel();
    // t falls from near 1 to 0 across the chain. With 9 levels, level 1 has t = 7/8 and level 8
    // has t = 0, where alpha becomes exactly m_MipMapLowerAlpha x 255.
    const f32 t = levels > 1 ? static_cast<f32>(levels - level - 1) / static_cast<f32>(levels - 1) : 0.0f;
    const f32 lowTerm = (1.0f - t) * m_MipMapLowerAlpha * 255.0f;
    const bool fadeAlpha = n == 4 && HasFlag(Flag_LowerAlphaEnable);
    const bool normals = GetMapStore() == NxNyNz && n >= 3;
    for (u32 y = 0; y < dh; ++y)
        for (u32 x = 0; x < dw; ++x)
        {
            u8* out = dst + (static_cast<size_t>(y) * dw + x) * n;
            const bool fixed =
                (HasFlag(Flag_FixBorderUPos) && x == dw - 1) || (HasFlag(Flag_FixBorderUNeg) && x == 0) ||
                (HasFlag(Flag_FixBorderVPos) && y == dh - 1) || (HasFlag(Flag_FixBorderVNeg) && y == 0);
            // A border texel under a border flag copies one source texel instead of filtering: the
            // first column copies source column 0, the last column copies sw - 1 and other columns
            // copy 2x.
            if (fixed)
            {
                const u32 sx = x == 0 ? 0 : x == dw - 1 ? sw - 1 : 2 * x;
                const u32 sy = y == 0 ? 0 : y == dh - 1 ? sh - 1 : 2 * y;
                std::memcpy(out, src + (static_cast<size_t>(sy) * sw + sx) * n, n);
            }
            else
                for (u32 c = 0; c < n; ++c)
                {
                    f32 sum = 0.0f;
                    for (u32 j = 0; j < 4; ++j)
                    {
                        // The taps cover source rows 2y - 1 to 2y + 2 and wrap around. Adding sh x
                        // 4 keeps the sum positive, so y = 0 with sh = 8 reads rows 7, 0, 1 and 2.
                        const u32 row = (2 * y + sh * 4 - 1 + j) % sh;
                        for (u32 i = 0; i < 4; ++i)
                        {
                            const u32 col = (2 * x + sw * 4 - 1 + i) % sw;
                            sum += k[j][i] * src[(static_cast<size_t>(row) * sw + col) * n + c];
                        }
                    }
                    // The weights sum to 1 within rounding: a uniform level stays uniform.
                    out[c] = static_cast<u8>(std::min(sum + 1e-3f, 255.0f));
                }
            if (fadeAlpha)
                out[3] = static_cast<u8>(std::min(out[3] * t + lowTerm, 255.0f));
            // Normals are decoded from bytes, renormalised and encoded again, since averaging
            // shortens them.
            if (normals)
            {
                f32 v[3];
                for (u32 c = 0; c < 3; ++c)
                    v[c] = out[c] * (2.0f / 255.0f) - 1.0f;
                Renormalise(v);
                for (u32 c = 0; c < 3; ++c)
                    out[c] = NormalByte(v[c]);
            }
        }
    return dw * dh * n;
}

bool CPlugBitmap::BuildNormalMap(std::vector<u8>* bytes, u32& width, u32& height, u32& bytesPerTexel,
                                 u32 target, std::vector<f32>* anglePairs, std::vector<f32>* floats,
                                 u32 firstLevel, bool wantChain)
{
    // A first level above 0 needs mips, so mip mapping is turned on and IsReadyForUpload generates
    // them.
    if (firstLevel > 0 && !WantMipMapping())
        SetMipMapOptions(true, false, false, false, false);
    if (!IsReadyForUpload())
        return false;
    const CPlugFileImg& image = *m_Image;
    // Only one-component BGRA height maps are accepted.
    if (image.GetNbComp() != 1 || image.GetStoreMode() != CPlugFileImg::BGRA ||
        (firstLevel > 0 && !image.AreMipMapInSystem()))
        return false;
    // Shifts are capped at 31, because shifting a 32-bit value by 32 or more is undefined.
    const u32 w0 = std::max(image.GetWidth() >> std::min(firstLevel, 31u), 1u);
    const u32 h0 = std::max(image.GetHeight() >> std::min(firstLevel, 31u), 1u);
    width = w0;
    height = h0;
    // The whole chain from firstLevel is produced only when mips are wanted, asked for and held by
    // the image.
    const bool chain = WantMipMapping() && wantChain && image.AreMipMapInSystem();
    const u32 levels = chain ? LevelCount(w0, h0) : 1;
    const u32 texels = chain ? CPlugFileImg::GetMipChainPixelCount(w0, h0, 0, 0) : w0 * h0;
    // Exactly one output form is filled: floats, or else angle pairs, or else bytes. With angle
    // pairs the byte buffer is sized at one byte per texel but left at zero.
    if (floats)
        floats->assign(static_cast<size_t>(texels) * 3, 0.0f);
    else
    {
        bytesPerTexel = anglePairs ? 1 : target == NxNy ? 4 : 3;
        if (bytes)
            bytes->assign(static_cast<size_t>(texels) * bytesPerTexel, 0);
        if (anglePairs)
            anglePairs->assign(static_cast<size_t>(texels) * 2, 0.0f);
    }
    const f32 s = m_BumpScaleFactor;
    size_t at = 0;
    for (u32 i = 0; i < levels; ++i)
    {
        u32 lw = 0, lh = 0;
        const u8* heights = image.GetMipLevelOffset(0, firstLevel + i, nullptr, &lw, &lh);
        // Indices wrap, so edge texels take their neighbours from the opposite side; x + lw - 1
        // stands for x - 1 without going below zero.
        const auto hAt = [&](u32 x, u32 y)
        { return heights[static_cast<size_t>(y % lh) * lw + x % lw] / 255.0f; };
        for (u32 y = 0; y < lh; ++y)
            for (u32 x = 0; x < lw; ++x, ++at)
            {
                const f32 dU = hAt(x + 1, y) - hAt(x + lw - 1, y);
                const f32 dV = hAt(x, y + 1) - hAt(x, y + lh - 1);
                // Central differences scaled by the bump factor. A flat area gives (0, 0, 1); dU =
                // 0.5 with s = 1 gives (-1, 0, 4) / √17, about (-0.243, 0, 0.970).
                f32 v[3] = {-2.0f * s * dU, -2.0f * s * dV, 4.0f};
                const f32 len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                if (len > 0.00001f)
                    v[0] /= len, v[1] /= len, v[2] /= len;
                else
                    v[0] = 0.0f, v[1] = 0.0f, v[2] = 1.0f;
                if (floats)
                    std::memcpy(&(*floats)[at * 3], v, sizeof(v));
                else if (anglePairs)
                {
                    (*anglePairs)[at * 2] = std::asin(std::clamp(v[0], -1.0f, 1.0f));
                    (*anglePairs)[at * 2 + 1] = std::asin(std::clamp(v[1], -1.0f, 1.0f));
                }
                else if (bytes && target == NxNy)
                {
                    // NxNy packs two 16-bit values per texel, y first; a component of 0 stores
                    // 32767.
                    const u16 ny = static_cast<u16>((v[1] + 1.0f) * 32767.0f);
                    const u16 nx = static_cast<u16>((v[0] + 1.0f) * 32767.0f);
                    GmStoreU16(&(*bytes)[at * 4], ny);
                    GmStoreU16(&(*bytes)[at * 4 + 2], nx);
                }
                else if (bytes)
                {
                    (*bytes)[at * 3] = NormalByte(v[2]);
                    (*bytes)[at * 3 + 1] = NormalByte(v[1]);
                    (*bytes)[at * 3 + 2] = NormalByte(v[0]);
                }
            }
    }
    return true;
}

bool CPlugBitmap::GetNormalsAsFloats(std::vector<f32>& floats, u32& width, u32& height, u32 firstLevel,
                                     bool wantChain)
{
    // Height stores compute their normals from the heights, NxNyNz decodes the stored ones, NxNy
    // yields zeros and any other store returns false.
    switch (GetMapStore())
    {
    case Height2NxNyNz:
    case Height2NxNy:
    case Height2NormPal8b:
    {
        u32 bytesPerTexel = 0;
        return BuildNormalMap(nullptr, width, height, bytesPerTexel, NxNyNz, nullptr, &floats, firstLevel,
                              wantChain);
    }
    case NxNyNz:
    case NxNy:
        break;
    default:
        return false;
    }
    CPlugFileImg* image = m_Image.Get();
    if (!image || !image->HasData() || image->IsBlockCompressed() ||
        (firstLevel > 0 && !image->AreMipMapInSystem()))
        return false;
    u32 w = 0, h = 0;
    const u8* texels = image->GetMipLevelOffset(0, firstLevel, nullptr, &w, &h);
    width = w;
    height = h;
    floats.assign(static_cast<size_t>(w) * h * 3, 0.0f);
    // NxNy texels, and images with fewer than three components, leave every normal at zero.
    if (GetMapStore() == NxNy || image->GetNbComp() < 3)
        return true;
    const u32 n = image->GetNbComp();
    for (size_t t = 0; t < static_cast<size_t>(w) * h; ++t)
    {
        f32* v = &floats[t * 3];
        const u8* texel = texels + t * n;
        // Texels hold z, y and x in bytes 0, 1 and 2.
        v[0] = texel[2] * (2.0f / 255.0f) - 1.0f;
        v[1] = texel[1] * (2.0f / 255.0f) - 1.0f;
        v[2] = texel[0] * (2.0f / 255.0f) - 1.0f;
        Renormalise(v);
    }
    return true;
}

namespace
{
// A box covers the range m_First .. m_First + m_Count of order. It keeps that range's bounds,
// means and variances per axis, and m_Key, the sum of the squared variances, which picks the next
// box to split.
struct SNormalBox
{
    f32 m_Min[2], m_Max[2];
    u32 m_First, m_Count;
    f32 m_Mean[2], m_Var[2];
    f32 m_Key;
};

// Means, variances and key of a box; its extent on the axis given (or both).
void MeasureBox(SNormalBox& box, const f32* pairs, const std::vector<u32>& order, int extentAxis)
{
    // With extentAxis at -1 both extents are recomputed. Otherwise only the axis that was not
    // split is recomputed, since the split already set the bounds of the other. The variances are
    // population variances, so a single pair gives zero.
    f64 sum[2] = {0.0, 0.0};
    for (u32 i = 0; i < box.m_Count; ++i)
        for (u32 a = 0; a < 2; ++a)
        {
            const f32 v = pairs[order[box.m_First + i] * 2 + a];
            sum[a] += v;
            if (extentAxis < 0 || static_cast<int>(a) == extentAxis)
            {
                if (i == 0)
                    box.m_Min[a] = box.m_Max[a] = v;
                box.m_Min[a] = std::min(box.m_Min[a], v);
                box.m_Max[a] = std::max(box.m_Max[a], v);
            }
        }
    for (u32 a = 0; a < 2; ++a)
    {
        box.m_Mean[a] = static_cast<f32>(sum[a] / box.m_Count);
        f64 dev = 0.0;
        for (u32 i = 0; i < box.m_Count; ++i)
        {
            const f64 d = pairs[order[box.m_First + i] * 2 + a] - box.m_Mean[a];
            dev += d * d;
        }
        box.m_Var[a] = static_cast<f32>(box.m_Count > 1 ? dev / box.m_Count : dev);
    }
    box.m_Key = box.m_Var[0] * box.m_Var[0] + box.m_Var[1] * box.m_Var[1];
}
} // namespace

void CPlugBitmap::QuantizeNormals(const f32* pairs, u32 count, u8* indices, u32* palette)
{
    // Splits the angle pairs into at most 256 boxes. Each round halves the box with the largest
    // key at the midpoint of its extent, on the axis of larger variance. It then writes each
    // pair's box number into indices and one packed normal per box into palette. With count 0
    // nothing is written.
    if (count == 0)
        return;
    std::vector<u32> order(count);
    for (u32 i = 0; i < count; ++i)
        order[i] = i;
    std::vector<SNormalBox> boxes(1);
    boxes[0].m_First = 0;
    boxes[0].m_Count = count;
    MeasureBox(boxes[0], pairs, order, -1);
    std::vector<u32> scratch(count);
    // Stops at 256 boxes, since indices are bytes, at one box per pair, or when no box has any
    // spread left.
    while (boxes.size() < count && boxes.size() < 256)
    {
        // The box of the largest key; among equal keys the highest number.
        u32 pick = 0;
        for (u32 b = 1; b < boxes.size(); ++b)
            if (boxes[b].m_Key >= boxes[pick].m_Key)
                pick = b;
        SNormalBox& box = boxes[pick];
        if (box.m_Key == 0.0f)
            break;
        const u32 axis = box.m_Var[0] > box.m_Var[1] ? 0 : 1;
        const f32 split = (box.m_Min[axis] + box.m_Max[axis]) * 0.5f;
        u32 front = 0, back = box.m_Count;
        f32 lowMax = box.m_Min[axis], highMin = box.m_Max[axis];
        for (u32 i = 0; i < box.m_Count; ++i)
        {
            const u32 p = order[box.m_First + i];
            const f32 v = pairs[p * 2 + axis];
            // Low pairs fill scratch from the front and high pairs from the back, so one copy
            // rewrites the box's range of order.
            if (v < split)
            {
                scratch[front++] = p;
                lowMax = front == 1 ? v : std::max(lowMax, v);
            }
            else
            {
                scratch[--back] = p;
                highMin = back == box.m_Count - 1 ? v : std::min(highMin, v);
            }
        }
        // A split that leaves one side empty ends the whole loop, not just the work on this box.
        if (front == 0 || front == box.m_Count)
            break; // no spread left on the axis
        std::copy(scratch.begin(), scratch.begin() + box.m_Count, order.begin() + box.m_First);
        SNormalBox high = box;
        high.m_First = box.m_First + front;
        high.m_Count = box.m_Count - front;
        high.m_Min[axis] = highMin;
        box.m_Count = front;
        box.m_Max[axis] = lowMax;
        MeasureBox(box, pairs, order, 1 - static_cast<int>(axis));
        MeasureBox(high, pairs, order, 1 - static_cast<int>(axis));
        boxes.push_back(high);
    }
    for (u32 b = 0; b < boxes.size(); ++b)
    {
        const SNormalBox& box = boxes[b];
        for (u32 i = 0; i < box.m_Count; ++i)
            indices[order[box.m_First + i]] = static_cast<u8>(b);
        // The means are angles from asin, so sin gives back x and y, and z follows from unit
        // length. A mean longer than unit length is rescaled in the plane with z = 0. A flat mean
        // of (0, 0) packs as 0xFFFF7F7F.
        f32 x = std::sin(box.m_Mean[0]), y = std::sin(box.m_Mean[1]), z = 0.0f;
        const f32 sq = x * x + y * y;
        if (sq <= 1.0f)
            z = std::sqrt(1.0f - sq);
        else if (sq > 1e-10f)
        {
            const f32 inv = 1.0f / std::sqrt(sq);
            x *= inv, y *= inv;
        }
        palette[b] = 0xFF000000u | static_cast<u32>(NormalByte(z)) << 16 |
                     static_cast<u32>(NormalByte(y)) << 8 | NormalByte(x);
    }
}

// ---------------------------------------------------------------------------
// Sphere maps.
namespace
{
// A process-wide cache of n x n tables; the tables never move once made.
class CSphereTableCache
{
public:
    // Returns the table of side n, building it under the lock on the first request. Each table is
    // its own heap array, so returned pointers stay valid as the list grows. Tables live until the
    // process exits.
    template <class Make>
    const GmVec3* Get(u32 n, Make make)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const auto& [size, table] : m_Tables)
            if (size == n)
                return table.get();
        auto table = std::make_unique<GmVec3[]>(static_cast<size_t>(n) * n);
        make(table.get());
        m_Tables.emplace_back(n, std::move(table));
        return m_Tables.back().second.get();
    }

private:
    std::mutex m_Mutex;
    std::vector<std::pair<u32, std::unique_ptr<GmVec3[]>>> m_Tables;
};

// Normals and reflections use separate caches, since both are keyed on n alone.
CSphereTableCache& NormalTables()
{
    static CSphereTableCache s_Cache;
    return s_Cache;
}

CSphereTableCache& ReflectionTables()
{
    static CSphereTableCache s_Cache;
    return s_Cache;
}

bool InsideMap(const GmVec3& v)
{
    // Texels outside the disc hold x = 2, which no unit vector reaches.
    return v.x <= 1.0f;
}

u8 AddClamped(u8 byte, u32 gain)
{
    // For example, 200 + 100 gives 255.
    return static_cast<u8>(std::min<u32>(byte + gain, 255));
}

// Adds a light into the width x height texels of a sphere map read through
// a table of n x n directions: each texel inside the map facing the light
// (d > 0) gains trunc(gain x weight(d)) on bytes 0, 1, 2, clamped to 255.
template <class Weight>
void SplatLight(const GmVec3* table, u32 n, u32 width, u32 height, u32 bytesPerTexel, u8* dst, u32 pitch,
                const GmVec3& direction, const f32 gains[3], Weight weight)
{
    for (u32 y = 0; y < height; ++y)
        for (u32 x = 0; x < width; ++x)
        {
            // Tables are n texels wide; width and height may be smaller, and then only the
            // top-left part of the table is read.
            const GmVec3& v = table[static_cast<size_t>(y) * n + x];
            if (!InsideMap(v))
                continue;
            const f32 d = v.x * direction.x + v.y * direction.y + v.z * direction.z;
            if (d <= 0.0f)
                continue;
            const f32 w = weight(d);
            u8* texel = dst + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * bytesPerTexel;
            for (u32 c = 0; c < 3; ++c)
                texel[c] = AddClamped(texel[c], static_cast<u32>(gains[c] * w));
        }
}
} // namespace

const GmVec3* CPlugBitmap::GetSphereMapNormals(u32 n)
{
    // Texel centres map onto [-1, 1], and those inside the unit disc get the hemisphere normal (e,
    // d, sqrt(1 - e² - d²)). A texel whose centre lies outside but one of whose corners, at ±1/n,
    // lies inside gets a rim normal in the plane. The rest are marked as outside. With n = 4 the
    // corner texel's centre (-0.75, -0.75) is outside but its corner (-0.5, -0.5) is inside,
    // giving about (-0.707, -0.707, 0).
    return NormalTables().Get(n,
                              [n](GmVec3* table)
                              {
                                  const f32 inv = 1.0f / static_cast<f32>(n);
                                  for (u32 y = 0; y < n; ++y)
                                      for (u32 x = 0; x < n; ++x)
                                      {
                                          const f32 e = -1.0f + (x + 0.5f) * 2.0f * inv;
                                          const f32 d = -1.0f + (y + 0.5f) * 2.0f * inv;
                                          GmVec3& out = table[static_cast<size_t>(y) * n + x];
                                          if (e * e + d * d <= 1.0f)
                                          {
                                              out = GmVec3{e, d, std::sqrt(1.0f - e * e - d * d)};
                                              continue;
                                          }
                                          bool corner = false;
                                          for (f32 se : {-inv, inv})
                                              for (f32 sd : {-inv, inv})
                                                  corner = corner ||
                                                           (e + se) * (e + se) + (d + sd) * (d + sd) <= 1.0f;
                                          if (!corner)
                                          {
                                              out = GmVec3{2.0f, 0.0f, 0.0f};
                                              continue;
                                          }
                                          f32 v[3] = {e, d, 0.0f};
                                          Renormalise(v);
                                          out = GmVec3{v[0], v[1], v[2]};
                                      }
                              });
}

const GmVec3* CPlugBitmap::GetSphereMapReflections(u32 n)
{
    const GmVec3* normals = GetSphereMapNormals(n);
    return ReflectionTables().Get(n,
                                  [n, normals](GmVec3* table)
                                  {
                                      // Each normal reflects the direction (0, 0, 1) about itself
                                      // as 2 (n·z) n - z. A rim normal with z = 0 gives (0, 0,
                                      // -1), and the centre normal (0, 0, 1) gives (0, 0, 1).
                                      for (size_t i = 0; i < static_cast<size_t>(n) * n; ++i)
                                      {
                                          const GmVec3& v = normals[i];
                                          table[i] = InsideMap(v) ? GmVec3{2 * v.x * v.z, 2 * v.y * v.z,
                                                                           2 * v.z * v.z - 1}
                                                                  : GmVec3{2.0f, 0.0f, 0.0f};
                                      }
                                  });
}

void CPlugBitmap::ClearTexels(u32 width, u32 height, u32 bytesPerTexel, u8* dst, u32 pitch)
{
    const size_t row = static_cast<size_t>(width) * bytesPerTexel;
    // Rows that touch each other are cleared in one call. Otherwise the bytes between the end of
    // each row and the pitch are left alone.
    if (pitch == row)
    {
        std::memset(dst, 0, row * height);
        return;
    }
    for (u32 y = 0; y < height; ++y)
        std::memset(dst + static_cast<size_t>(y) * pitch, 0, row);
}

void CPlugBitmap::AddDiffuseLight(u32 size, u32 bytesPerTexel, u8* dst, u32 pitch, const GmVec3& direction,
                                  const f32 colour[3])
{
    // The colour is given red first, but texels store blue at byte 0, hence the reversed gains;
    // the weight is the cosine d. Colour (1, 0.5, 0) on a texel facing the light adds 0, 127 and
    // 255 to bytes 0, 1 and 2.
    const f32 gains[3] = {colour[2] * 255.0f, colour[1] * 255.0f, colour[0] * 255.0f};
    SplatLight(GetSphereMapNormals(size), size, size, size, bytesPerTexel, dst, pitch, direction, gains,
               [](f32 d) { return d; });
}

void CPlugBitmap::AddSpecularLight(u32 width, u32 height, u32 bytesPerTexel, u8* dst, u32 pitch,
                                   const GmVec3& direction, u32 colour, f32 exponent)
{
    // The table of the larger side covers every texel of the entry.
    const u32 n = std::max(width, height);
    // Byte 0 of a texel gains from the low byte of colour and byte 2 from bits 16-23. The weight
    // is d raised to exponent: with exponent 25 and d = 0.9, a gain of 255 adds 18.
    const f32 gains[3] = {static_cast<f32>(colour & 0xFF), static_cast<f32>((colour >> 8) & 0xFF),
                          static_cast<f32>((colour >> 16) & 0xFF)};
    SplatLight(GetSphereMapReflections(n), n, width, height, bytesPerTexel, dst, pitch, direction, gains,
               [exponent](f32 d) { return std::pow(d, exponent); });
}
